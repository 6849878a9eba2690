// The clipping and projection of facets (face_clip.h).
//
// The one clipper (ClipPolygonToViewCone, core/view_projection.h) serves
// the shared and the per-thread forms: they only differ in where the
// polygon's corners, carried values and mask come from and go to.
#include "raytrace/face_clip.h"

#include <algorithm>
#include <cmath>

#include "core/scene.h"
#include "raytrace/ray_context.h"

namespace hv {

// Turns camera-space triangles into integer screen corners and 16-bit bounding boxes, using the
// projection held in the global View, which must be set first. The shared route loads a facet by
// number, clips it, copies the carried values out and leaves the corners in ProjectedX, ProjectedY
// and, on request, ProjectedDepth; the box functions then read those arrays with the count it
// returned. Because these steps hand results on through globals, a second facet overwrites the
// first. The per-thread route stops after clipping and leaves camera-space corners in the thread's
// own lists.
void SetViewForImage(int width, int height, double focalFactor) {
  View.FocalFactor = focalFactor;
  View.ProjectionCentreX = static_cast<std::int16_t>(width / 2);
  View.ProjectionCentreY = static_cast<std::int16_t>(height / 2);
  // Half the image width over the focal factor: for width 640 and focal factor 320 the slope is 1,
  // so a point with x = z lands 320 columns right of the centre.
  View.ViewConeSlopeX = width / (2.0 * focalFactor);
  View.ViewConeSlopeY = height / (2.0 * focalFactor);
  // Both ends are inclusive, so 640 x 480 gives columns 0..639 and rows 0..479.
  View.DrawRegion = {0, static_cast<std::int16_t>(width - 1), 0,
                     static_cast<std::int16_t>(height - 1)};
}

// ---- The clipper -----------------------------------------------------------

namespace {

// Also records the corner numbers in the global ClipFacetCorners, which ties every caller to the
// shared clipper's one thread.
void LoadFacet(int facet, ClipPolygon& poly) {
  ClipFacetCorners = {FacetV1[facet], FacetV2[facet], FacetV3[facet]};
  poly.Count = 3;
  for (int k = 0; k < 3; ++k) {
    const int p = ClipFacetCorners[k];
    poly.X[k] = PointDisplayX[p];
    poly.Y[k] = PointDisplayY[p];
    poly.Z[k] = PointDisplayZ[p];
    // Copied whether or not the carry flags are set; the flags only decide what is written back
    // after the clip.
    for (int c = 0; c < 3; ++c) poly.Carry3[k][c] = ClipNormalsIn[k][c];
    for (int c = 0; c < 2; ++c) poly.Carry2[k][c] = ClipUvIn[k][c];
  }
}

std::int32_t ClampedRound(double v) {
  // Only NaN differs from itself; std::clamp would let it through, and converting it to an integer
  // is undefined.
  if (!(v == v)) return 0;
  v = std::clamp(v, -2147483648.0, 2147483647.0);
  return static_cast<std::int32_t>(std::nearbyint(v));
}

void ProjectPolygon(const ClipPolygon& poly) {
  for (int i = 0; i < poly.Count; ++i) {
    ProjectedX[i] = ProjectToColumn(poly.X[i], poly.Z[i]);
    ProjectedY[i] = ProjectToRow(poly.Y[i], poly.Z[i]);
    // Negated, so nearer corners get larger values: z = 10 gives -10, z = 20 gives -20.
    if (ProjectDepthOn) ProjectedDepth[i] = -ClampedRound(poly.Z[i]);
  }
}

void ProjectClipped(int facet, std::int32_t& count, bool keepMask) {
  ClipPolygon poly;
  LoadFacet(facet, poly);
  poly.EdgeMask = keepMask ? ClipEdgeMask : 0;
  // A facet clipped away reports 0 and leaves ClipEdgeMask and the projected arrays as they were.
  if (!ClipPolygonToViewCone(View, poly)) {
    count = 0;
    return;
  }
  if (keepMask) ClipEdgeMask = poly.EdgeMask;
  // The carried output arrays have eight places, one fewer than the projected ones.
  for (int k = 0; k < poly.Count && k < 8; ++k) {
    if (ClipCarryNormals)
      for (int c = 0; c < 3; ++c) ClipNormalsOut[k][c] = poly.Carry3[k][c];
    if (ClipCarryUv)
      for (int c = 0; c < 2; ++c) ClipUvOut[k][c] = poly.Carry2[k][c];
  }
  ProjectPolygon(poly);
  count = poly.Count;
}

}  // namespace

// Rounded before the centre is added, as the views and the effects place a
// point (ProjectToScreen): rounding the sum moves a half with an odd centre
// to the other side. The sum is held in the 32-bit range.
namespace {

std::int32_t ClampedSum(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -2147483648LL, 2147483647LL));
}

}  // namespace

std::int32_t ColumnAtScale(double x, double scale) {
  // With x * scale = 0.5 and centre 321, the half rounds to 0 and the column is 321; rounding
  // 321.5 would give 322. The 64-bit sum cannot overflow before it is clamped.
  return ClampedSum(std::int64_t{ClampedRound(x * scale)} + View.ProjectionCentreX);
}

std::int32_t RowAtScale(double y, double scale) {
  // Subtracted because y points up while rows count downwards: 10 above centre 240 is row 230.
  return ClampedSum(View.ProjectionCentreY - std::int64_t{ClampedRound(y * scale)});
}

// Divides before multiplying, as callers of ColumnAtScale do; x * FocalFactor / z could differ in
// the last bit.
std::int32_t ProjectToColumn(double x, double z) { return ColumnAtScale(x, View.FocalFactor / z); }

std::int32_t ProjectToRow(double y, double z) { return RowAtScale(y, View.FocalFactor / z); }

void ProjectFaceClipped(int facet, std::int32_t& count) { ProjectClipped(facet, count, false); }

void ProjectFaceClippedAlt(int facet, std::int32_t& count) { ProjectClipped(facet, count, true); }

void ProjectFaceToScreen(int facet, std::int32_t& count) {
  ClipPolygon poly;
  LoadFacet(facet, poly);
  ProjectPolygon(poly);
  count = 3;
}

void ComputeScreenBoundingBox(int count) {
  // An empty polygon leaves the previous box in place, so callers must check the count before
  // using it.
  if (count <= 0) return;
  const auto [minX, maxX] = std::minmax_element(ProjectedX.begin(), ProjectedX.begin() + count);
  ProjectedBoxMinX = ClampToScreenShort(*minX);
  ProjectedBoxMaxX = ClampToScreenShort(*maxX);
  ComputeScreenYRange(count);
}

bool ClippedFacetScreenBox(int facet, std::int16_t box[4]) {
  // Keeps the corners in locals instead of calling LoadFacet, which would write shared state.
  ClipPolygon poly{};
  poly.Count = 3;
  const int corners[3] = {FacetV1[facet], FacetV2[facet], FacetV3[facet]};
  for (int k = 0; k < 3; ++k) {
    poly.X[k] = PointDisplayX[corners[k]];
    poly.Y[k] = PointDisplayY[corners[k]];
    poly.Z[k] = PointDisplayZ[corners[k]];
  }
  if (!ClipPolygonToViewCone(View, poly) || poly.Count <= 2) return false;
  // Starts inverted, so the first corner sets both limits.
  std::int32_t lo[2] = {2147483647, 2147483647}, hi[2] = {-2147483647 - 1, -2147483647 - 1};
  for (int k = 0; k < poly.Count; ++k) {
    const std::int32_t at[2] = {ProjectToColumn(poly.X[k], poly.Z[k]), ProjectToRow(poly.Y[k], poly.Z[k])};
    for (int a = 0; a < 2; ++a) {
      lo[a] = std::min(lo[a], at[a]);
      hi[a] = std::max(hi[a], at[a]);
    }
  }
  box[0] = ClampToScreenShort(lo[0]), box[1] = ClampToScreenShort(hi[0]);
  box[2] = ClampToScreenShort(lo[1]), box[3] = ClampToScreenShort(hi[1]);
  return true;
}

void ComputeScreenYRange(int count) {
  if (count <= 0) return;
  const auto [minY, maxY] = std::minmax_element(ProjectedY.begin(), ProjectedY.begin() + count);
  ProjectedBoxMinY = ClampToScreenShort(*minY);
  ProjectedBoxMaxY = ClampToScreenShort(*maxY);
}

void ClipPolygonPerThread(int thread, int carryNormals, int carryUv, int useEdgeMask,
                          std::int32_t& count) {
  ClipLists& lists = RayContexts[thread].Clip;
  ClipPolygon poly;
  poly.Count = 3;
  for (int k = 0; k < 3; ++k) {
    poly.X[k] = lists.InX[k];
    poly.Y[k] = lists.InY[k];
    poly.Z[k] = lists.InZ[k];
    for (int c = 0; c < 3; ++c) poly.Carry3[k][c] = lists.NormalsIn[k][c];
    for (int c = 0; c < 2; ++c) poly.Carry2[k][c] = lists.UvIn[k][c];
  }
  // Only bit 0 counts: a flag of 2 is off, and the clip then starts from an empty mask.
  poly.EdgeMask = (useEdgeMask & 1) ? lists.EdgeMask : 0;
  if (!ClipPolygonToViewCone(View, poly)) {
    count = 0;
    return;
  }
  for (int k = 0; k < poly.Count; ++k) {
    lists.ResultX[k] = poly.X[k];
    lists.ResultY[k] = poly.Y[k];
    lists.ResultZ[k] = poly.Z[k];
    // Positions are stored for each corner, carried values only for the first eight.
    if (k >= 8) continue;
    if (carryNormals & 1)
      for (int c = 0; c < 3; ++c) lists.NormalsOut[k][c] = poly.Carry3[k][c];
    if (carryUv & 1)
      for (int c = 0; c < 2; ++c) lists.UvOut[k][c] = poly.Carry2[k][c];
  }
  if (useEdgeMask & 1) lists.EdgeMask = poly.EdgeMask;
  count = poly.Count;
}

}  // namespace hv
