// Motion paths of animated objects, shown while an animation frame is on:
// a square at each position key, the path between keys (straight, or
// bent along the Catmull-Rom curve as far as the keys' spline values
// ask) and a dot for every frame in between, spaced by the keys' eases.
//
// Axis views draw them into the view (OpenGL or the pixel buffers, with
// depth while OverlayDepthOn) and the camera's own path onto the window
// with GDI; camera views draw them in camera space through the clipped
// camera primitives. Main thread only.
#pragma once

#include <cstdint>

#include "core/scene.h"

namespace hv {

// Whether the object's position track makes a path: at least one key, and
// not only key 1 lying at frame 1 (one point is no path).
bool ObjectHasMotionPath(int object);

// The path's points into KeyPathPoints (world space, after the animated
// scale of the object's ancestors); returns how many (0 when none) and the
// first key in `firstKey` (1 when key 1 lies at frame 1 and the base state
// is left out, else 0).
int ComputeMotionPath(int object, int& firstKey);
// Moves KeyPathPoints 0..last by the animated scale of the ancestors of the
// object at tree position `position`, topmost first; only at frames > 0.
void ApplyAncestorScaleToPath(int position, int object, int last);

// Builds the path of the object at tree position `position` and draws it
// in the current viewport: an axis view in `mode` (0 into the view, 1 on
// CurrentDrawDc with GDI), a camera view in camera space.
void BuildMotionPath(int position, int object, int mode);

// Axis views. Mode 0 during the view's drawing: every qualifying object but
// the camera; mode 1 after the copy to the window: the camera's path alone.
void DrawMotionPaths(int mode);
void DrawMotionPathAxisView(int object, int last, bool startsAtKey1, int mode, int firstKey);

// Camera views: the paths of all qualifying objects while CurrentFrame > 0.
void DrawMotionPathsCameraView();
void DrawMotionPathCameraView(int object, int last, bool startsAtKey1, int firstKey);

}  // namespace hv
