// The camera view (kind 0): the projection of the view being drawn (the
// record, cone tests and clippers of core/view_projection.h), the segment
// registers, and the small primitives (lines, dots, squares) the
// camera-view drawers draw with through OpenGL or the pixel buffers.
#pragma once

#include <array>
#include <cstdint>

#include "core/scene.h"
#include "core/view_projection.h"

namespace hv {

// ---- Projection of the region being drawn ----------------------------------------

// The camera view being drawn. It is the views' own: the render traces
// with View (raytrace/face_clip.h), which its workers read while the main
// thread pumps events and may draw a view between rows; the render's set-up
// copies this one there whole.
inline ViewProjection ViewportView{1, 0, 0, 1, 1, {0, 0, 0, 0}};
constexpr double CameraDepthOffset = 0.5;

// The eye of the view and its rotation: camera space is
// TransformPoint(p - ViewPosition) with CurrentMatrix loaded.
inline Coords3 ViewPosition{};

// Sets ViewportView from element `index` of DrawRegion and the camera's
// zoom: f = image distance / 100 x zoom x min(width / 800, height / 600).
void SetupViewportProjection(int index);
// Loads the view camera's rotation into CurrentMatrix and its display
// centre into ViewPosition.
void ComputeViewMatrices();
// A world point to camera space with the loaded view.
Coords3 WorldToCamera(const Coords3& p);

// ---- Segment registers ---------------------------------------------------------------

inline Coords3 SegmentStart{}, SegmentEnd{};
inline std::int16_t ClipPlane = 0;
inline Coords3 ClipIntersection{};
inline double ClipParameter = 0;
inline Coords3 SegmentDelta{};
// The object the camera-view drawers are drawing (its ObjectRenderFlag is
// marked by the object line primitives).
inline std::int16_t CurrentDrawObject = 0;

// ---- Projection and clipping ---------------------------------------------------------

// The screen position when z > 1 and the point lies inside the cone.
bool ProjectCameraPoint(double x, double y, double z, std::int32_t& sx, std::int32_t& sy);
// The projection alone, for a point known to lie at z > 1.
void ProjectCameraPointUnchecked(double x, double y, double z, std::int32_t& sx, std::int32_t& sy);
// Clips the segment to the cone and projects the visible part, ends in
// their order; false when nothing is visible. Any thread.
bool ProjectClippedCameraLine(double x1, double y1, double z1, double x2, double y2, double z2,
                              std::int32_t& sx1, std::int32_t& sy1, std::int32_t& sx2,
                              std::int32_t& sy2);
// The intersection of SegmentStart..SegmentEnd with ClipPlane into the
// registers.
void IntersectSegmentWithViewPlane();
// The same on arguments; the outputs stay as they were for a segment
// parallel to the plane. Any thread.
void IntersectLineWithViewPlane(int plane, double x1, double y1, double z1, double x2, double y2,
                                double z2, double& x, double& y, double& z);
// Depth of a camera-space distance in the software depth buffer, computed
// in 64 bits and kept above the empty value for far points.
std::int32_t CameraDepth(double z);

// ---- Primitives (camera-space arguments; OpenGL colour or RasterColour) ---------------

void DrawCameraLine();
void DrawObjectCameraLine();
void DrawObjectCameraLineUnchecked();
void DrawCameraDot(double x, double y, double z);
void DrawCameraDotUnchecked(double x, double y, double z);
void DrawCameraSquare(int halfSize, double x, double y, double z);
void DrawCameraSquareUnchecked(int halfSize, double x, double y, double z);
// The 5 x 5 marker of a selected point (pixel path only; nothing with
// OpenGL).
void DrawCameraSelectedPoint(double x, double y, double z);
void DrawCameraSelectedPointUnchecked(double x, double y, double z);
// On a shading thread, in its facet colour and always depth-tested: a
// segment clipped to the cone, and the 3 x 3 outline of a dot at a point
// inside it. Any thread; they read only the projection.
void DrawCameraLineThread(int thread, double x1, double y1, double z1, double x2, double y2, double z2);
void DrawCameraDotThread(int thread, double x, double y, double z);
// Edge i..j of BoxCorners (the ends already in SegmentStart/SegmentEnd):
// marks ObjectRenderFlag always, draws only while CameraBoxesOnly.
void DrawBoxEdge(int i, int j);
// A new box: forgets which corners were found inside.
void ResetBoxCornerCache();

}  // namespace hv
