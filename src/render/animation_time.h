// The time axis of an animation render with fields or motion blur. The
// scene is never evaluated between frames: before the frame loop the key
// frames of the objects that take part, the render's frame range and the
// particle systems' frame numbers, durations, rates and accelerations are
// stretched by q (2 for fields, in-between steps + 1 for motion blur), so
// that every field or sub-frame is a whole frame number; afterwards they
// are shrunk back. Fields are stretched first and restored last.
//
// With factor q: a frame f becomes (f - 1) q + 1 and comes back as
// (f - 1) div q + 1; a duration d becomes d q; a rate r becomes r / q; an
// acceleration a becomes a / q^2. Key frames, frame numbers and durations
// come back by the inverse mapping; the particle rates and accelerations
// come back as the exact values they had before the stretch (kept aside),
// so a render never changes the project.
//
// Main thread only; the steps of RenderAnimation.
#pragma once

#include <cstdint>

#include "core/scene.h"

namespace hv {

enum class AnimationTimeKind { Fields, MotionBlur };

// 1 for the objects whose keys are stretched (MarkObjectsForAnimationRender).
inline PerObject<std::uint8_t> ObjectInAnimationRender{};
// Set while a ray-traced render blends sub-frames.
inline std::uint8_t MotionBlurActive = 0;
// ParticlesInUse (particle_emission.h) is set while particle systems take
// part in the render.
// The motion-blur window: sub-frames blended into one stored frame; the
// counter of rendered sub-frames (-1 before the first); the stretched first
// frame of the render.
inline std::int32_t MotionBlurWindow = 1;
inline std::int32_t MotionBlurSubframeCounter = -1;
inline std::int32_t MotionBlurFirstSubframe = 1;

// The frame mappings (div truncates toward zero).
inline std::int32_t StretchFrame(std::int32_t f, int q) { return (f - 1) * q + 1; }
inline std::int32_t ShrinkFrame(std::int32_t f, int q) { return (f - 1) / q + 1; }

// Fills ObjectInAnimationRender for every object of the hierarchy: shown,
// a light on in the render, the camera, the shown background, the animated
// focus object, a parent of something rendered, a particle source, below
// a deforming ancestor, or a bone with a skin and bound points.
void MarkObjectsForAnimationRender();
// Some row below hierarchy row k (deeper, before the first row that is not)
// is shown, a light on in the render, the camera or the animated focus
// object.
bool HasRenderedDescendant(int row);
// With deformers shown, a mesh or patch below the top level whose rows from
// its top-level ancestor down to itself hold a non-neutral deformer key.
bool HasDeformingAncestorKeys(int object);
// Some track-5 key of the object bends, twists or tapers.
bool HasNonNeutralDeformKey(int object);
// The systems the stretch changes: on, with a plain mesh as reference.
bool ParticleSystemTakesPart(int system);

// The q of a kind at the current settings.
int AnimationTimeFactor(AnimationTimeKind kind);
// Stretches the frame range, the marked objects' keys and, with
// ParticlesInUse, the systems' values. Motion blur also sets the window,
// the counter (-1) and the first sub-frame, and starts the range early
// enough that the first stored frame has a full window when it can.
void StretchAnimationTime(AnimationTimeKind kind);
// Undoes the stretch of that kind: the range to the values saved before
// any stretch (savedStart, savedEnd), the keys by the inverse mapping and
// the particle values exactly as they were.
void RestoreAnimationTime(AnimationTimeKind kind, std::int32_t savedStart, std::int32_t savedEnd);

}  // namespace hv
