// The move of the scene into camera space and back: the camera at the
// origin looking along +z, x to the right, y up. Every display point,
// centre, axis frame and render box is overwritten in place while a frame
// is prepared and traced; p' = CurrentMatrix (p - C), applied as
// TransformPoint applies it, with C the camera position.
//
// On the way in each object also gets its bounding sphere, box planes and
// (in world space, before the move) its cell grid; culled objects lying
// across the view axis come back with ObjectRenderFlag 16.
#pragma once

#include <cstdint>

#include "core/scene.h"

namespace hv {

// The camera position of the frame, written with the derived geometry.
inline double ViewCameraPosX = 0, ViewCameraPosY = 0, ViewCameraPosZ = 0;

// Moves the scene in. CurrentMatrix must hold the view rotation.
void TransformSceneToCamera();
// Moves it back and leaves CurrentMatrix holding the view rotation again.
void TransformSceneToWorld();
// A grid plane treated as unbounded: mode 0 stretches its x and z extents
// to 2^30, mode 1 shrinks them to WorldHalfLimit; other modes do nothing.
void ScalePlaneObject(int object, int mode);
// The same on the editable points, box limits and box frame: a stretch and
// then a shrink give a loaded plane the world's half-extent, as a new one
// has.
void ScalePlaneObjectBase(int object, int mode);

// The render-time position and direction of one light (LightRenderPosition,
// LightRenderDirection): in camera space with the view rotation CurrentMatrix
// holds, or in world space. `centre` is the light's centre in that space
// already; a parallel light is put far out against its direction instead.
// The render does this on its way into camera space; the shaded views light
// with the same copies.
void PlaceRenderLight(int light, const Coords3& centre, bool cameraSpace);

// One point or direction of the frame into camera space and back, with
// the rotation CurrentMatrix holds (the stored photons use these).
Coords3 WorldPointToCamera(const Coords3& p);
// The same map for an eye at `eye`: the viewports' camera views, whose eye
// is the view camera's display centre.
Coords3 CameraSpacePoint(const Coords3& p, const Coords3& eye);
Coords3 CameraPointToWorld(const Coords3& p);
Coords3 WorldDirectionToCamera(const Coords3& d);
Coords3 CameraDirectionToWorld(const Coords3& d);

// The live particles belong to the particle engine above the tracer; it
// installs this to move each position with `move`. The scene moves call it
// while ParticlesExist is set.
inline void (*MoveParticlePositionsCall)(Coords3 (*move)(const Coords3&)) = nullptr;

}  // namespace hv
