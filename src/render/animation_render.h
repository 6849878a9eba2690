// The animation render: the frames RenderStartFrame..RenderEndFrame one
// after another, drawn with the viewport display code (target 1) or ray
// traced (target 2), each shown in the render window and appended to the
// frame files (frame_files.h). Fields and motion blur stretch the time axis
// before the loop and shrink it back afterwards (animation_time.h); a
// pre-roll simulates the frames before the first when particles, a moving
// star field or precipitation need their history. The user stops between
// frames and, through the tracer's stop word, within one.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "core/capacity.h"

namespace hv {

// Phase flags the status strip reads.
inline std::uint8_t RenderRunning = 0;
inline std::uint8_t PreRollRunning = 0;
inline std::uint8_t AnimationLoopRunning = 0;
// GeometryKeepSpareRoom (core/capacity.h) is set for the whole render: the
// point and facet arrays keep their spare room. (ParticleObjectsRemoved,
// particle_dynamics.h, tells that the particle dynamics deleted objects.)
// The frame shown before the render, and the end frame asked for (before
// any stretch), which the status strip shows.
inline std::int32_t StoredFrameSavedFrame = 0;
inline std::int32_t RequestedEndFrame = 0;

// The bytes of one frame as a 24-bit bitmap (rows padded to 4 bytes); the
// render refuses a range whose frames pass 2,147,483,647 bytes.
std::int64_t AnimationFrameBitmapBytes(int width, int height);

// The whole animation render; called by DispatchRenderRequest after the
// buffers were made, with AnimationRenderRunning and AnimationRenderTarget
// set. Reports its failures (sections 143, 185, 248, 297) at its end.
void RenderAnimation();
// One ray-traced frame at CurrentFrame into RenderBuffer.
void RenderFrame();
// The difference a - b of two angles in degrees, in -180..180.
double AngleDifference(double a, double b);

// The frame counter of the status strip while an animation renders: the
// real frame (and the in-between step or the field mark) over the end
// frame asked for; "Prec." and the frame during the pre-roll; "" otherwise.
std::string AnimationFrameCounterText();

// The title of a stored animation: the project name with "avi" for its
// extension, the size, the frame count and the duration with one decimal.
std::string StoredAnimationTitle(const std::string& projectName);

}  // namespace hv
