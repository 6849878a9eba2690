// The camera view (kind 0): the classification of every drawable object by
// its box against the view cone, the boxes-only display of camera drags,
// the wireframe of display modes 0 and 1, and the camera-space copy of the
// drawn points the camera drawers share.
#pragma once

#include <vector>

#include "platform/window.h"
#include "viewport/shaded_view.h"

namespace hv {

// Camera-space positions of the points of the classified objects (indexed
// like the point arrays), filled by TransformDrawnPointsToCamera.
inline std::vector<double> PointCameraX, PointCameraY, PointCameraZ;

// ComputeViewMatrices, then PrepareCameraView for the window.
void DrawCameraViews(WindowId window);
// ObjectRenderFlag of every object from its box against the view cone (1
// inside, 16 crossing the border, 0 unseen); an object whose box holds the
// eye counts as crossing. With CameraBoxesOnly the whole view is drawn as
// boxes and shown in the window.
void PrepareCameraView(WindowId window);
// The points of the objects with ObjectRenderFlag set, into camera space.
void TransformDrawnPointsToCamera();
// The point numbers of the objects the view draws (ObjectRenderFlag set)
// and of the area lights shown, one range per object.
std::vector<IndexRange> DrawnPointRanges();
// Swaps the display points of those objects with their camera-space
// copies, for the shaded camera views, which read camera space there and
// light with the area lights' points. Called twice, it gives the scene
// back exactly.
void SwapDrawnPointsWithCameraSpace();
// Display modes 0 and 1 for the region of DrawRegion[0].
void DrawWireframeView();
// The OpenGL shaded camera view, display modes 2..4.
void DrawOpenGlPreview();
// The OpenGL shaded axis view, display modes 2..4.
void DrawAxisShadedGl();

}  // namespace hv
