// Facet planes and the clipping and projection of one facet to the screen
// of the image being rendered; the record, the cone tests and the one
// polygon clipper are core/view_projection.h's.
//
// All points are camera space: the eye at the origin looking along +z, x to
// the right, y up. The five cone planes: 1 top, 2 right, 3 bottom, 4 left,
// 5 near (z = 1).
//
// Threads: the shared clipper (ProjectFaceClipped and its kin) uses the
// global work lists and belongs to one thread at a time, normally the main
// thread. ClipPolygonPerThread touches only the calling thread's RayContext.
#pragma once

#include <array>
#include <cstdint>

#include "core/scene.h"
#include "core/view_projection.h"

namespace hv {

// ---- The view --------------------------------------------------------------
// The image being traced: set by the render control's projection set-up
// (a copy of the camera view it was set up from) or by SetViewForImage.
inline ViewProjection View;

// Sets the projection for a w x h image with its centre in the middle.
void SetViewForImage(int width, int height, double focalFactor);

// The facet planes ComputeFacePlane and ComputeFacePlaneAlt are in
// core/bounds.h.

// ---- Shared clipper --------------------------------------------------------

inline std::array<std::int32_t, 9> ProjectedX{}, ProjectedY{}, ProjectedDepth{};
inline std::uint8_t ProjectDepthOn = 0;
inline std::int16_t ProjectedBoxMinX = 0, ProjectedBoxMaxX = 0;
inline std::int16_t ProjectedBoxMinY = 0, ProjectedBoxMaxY = 0;
// Bit k: the edge from corner k to k + 1 is not drawn; the caller puts the
// facet's edge bits here before ProjectFaceClippedAlt.
inline std::uint8_t ClipEdgeMask = 0;
// Corner values carried through the clip when the flags are set; the caller
// fills corners 0..2 of the inputs.
inline std::uint8_t ClipCarryNormals = 0, ClipCarryUv = 0;
inline std::array<std::array<double, 3>, 8> ClipNormalsIn{}, ClipNormalsOut{};
inline std::array<std::array<double, 2>, 8> ClipUvIn{}, ClipUvOut{};
// The corner point numbers of the facet loaded last.
inline std::array<std::int32_t, 3> ClipFacetCorners{};

// Loads, clips against the five planes and projects; count 0 when fewer
// than three corners remain.
void ProjectFaceClipped(int facet, std::int32_t& count);
// The same, keeping ClipEdgeMask up to date for edge drawing.
void ProjectFaceClippedAlt(int facet, std::int32_t& count);
// Projects the three corners unclipped (all must lie inside the cone).
void ProjectFaceToScreen(int facet, std::int32_t& count);
// Bounds of ProjectedX/Y over corners 0..n-1.
void ComputeScreenBoundingBox(int count);
void ComputeScreenYRange(int count);

// A screen position held in 16 bits, as the bounding boxes hold it.
inline std::int16_t ClampToScreenShort(std::int32_t v) {
  return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}
// The box (min x, max x, min y, max y) that ProjectFaceClipped and
// ComputeScreenBoundingBox give facet f, on a polygon of the caller's own:
// any thread may call it. False when fewer than three corners are left.
bool ClippedFacetScreenBox(int facet, std::int16_t box[4]);

// Screen position of a camera-space point (z > 0): x f / z rounded half to
// even (clamped into the 32-bit range), then the centre added.
std::int32_t ProjectToColumn(double x, double z);
std::int32_t ProjectToRow(double y, double z);
// The same from the point's scale View.FocalFactor / z, for a caller that
// places one point in both directions (and so divides once): the same bits
// as ProjectToColumn and ProjectToRow.
std::int32_t ColumnAtScale(double x, double scale);
std::int32_t RowAtScale(double y, double scale);

// ---- Per-thread clipper ----------------------------------------------------

// Clips the triangle in the thread's Clip.InX/InY/InZ (three corners)
// against the five planes of View into Clip.ResultX/Y/Z with
// ClipPolygonToViewCone; count 0 when fewer than three corners remain. The
// flags are tested on bit 0.
void ClipPolygonPerThread(int thread, int carryNormals, int carryUv, int useEdgeMask,
                          std::int32_t& count);

}  // namespace hv
