// View-cone tests, clipping and projection (face_clip.h).
//
// One clipper body serves the shared and the per-thread forms: it works on
// a polygon record with its carried values and mask, and the two entry
// points only differ in where that record lives.
#include "raytrace/face_clip.h"

#include <algorithm>
#include <cmath>

#include "core/scene.h"
#include "raytrace/ray_context.h"

namespace hv {

void SetViewForImage(int width, int height, double focalFactor) {
  View.FocalFactor = focalFactor;
  View.ProjectionCentreX = static_cast<std::int16_t>(width / 2);
  View.ProjectionCentreY = static_cast<std::int16_t>(height / 2);
  View.ViewConeSlopeX = width / (2.0 * focalFactor);
  View.ViewConeSlopeY = height / (2.0 * focalFactor);
  View.DrawRegion = {0, static_cast<std::int16_t>(width - 1), 0,
                     static_cast<std::int16_t>(height - 1)};
}

// ---- View-cone tests -------------------------------------------------------

std::int16_t ViewConeOutcode(double x, double y, double z) {
  if (std::fabs(y) > z * View.ViewConeSlopeY + 0.001) return 1;
  if (std::fabs(x) > z * View.ViewConeSlopeX + 0.001) return 2;
  if (z < 1.001) return 5;
  return 0;
}

std::int16_t ClipTestAgainstPlane(std::int16_t plane, double x, double y, double z) {
  switch (plane) {
    case 1: return z * View.ViewConeSlopeY < y ? 1 : 0;
    case 2: return z * View.ViewConeSlopeX < x ? 2 : 0;
    case 3: return z * View.ViewConeSlopeY < -y ? 3 : 0;
    case 4: return z * View.ViewConeSlopeX < -x ? 4 : 0;
    case 5: return z < 1.001 ? 5 : 0;
    default: return 0;
  }
}

// ---- The clipper -----------------------------------------------------------

bool ConePlaneCrossing(int plane, const Coords3& a, const Coords3& b, double& t) {
  const double sx = View.ViewConeSlopeX, sy = View.ViewConeSlopeY;
  const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
  double num = 0, den = 0;
  switch (plane) {
    case 1: num = -(a[1] - a[2] * sy); den = dy - dz * sy; break;
    case 2: num = -(a[0] - a[2] * sx); den = dx - dz * sx; break;
    case 3: num = -(a[1] + a[2] * sy); den = dy + dz * sy; break;
    case 4: num = -(a[0] + a[2] * sx); den = dx + dz * sx; break;
    default: num = 1 - a[2]; den = dz; break;
  }
  if (std::fabs(den) <= 1e-9) return false;
  t = num / den;
  return true;
}

namespace {

struct Polygon {
  int count = 0;
  double x[9], y[9], z[9];
  double normal[9][3];
  double uv[9][2];
  std::uint8_t mask = 0;
};

bool CrossingParameter(int plane, const Polygon& p, int s, int e, double& t) {
  return ConePlaneCrossing(plane, {p.x[s], p.y[s], p.z[s]}, {p.x[e], p.y[e], p.z[e]}, t);
}

void Append(Polygon& out, const Polygon& in, int corner, bool maskBit) {
  const int k = out.count++;
  out.x[k] = in.x[corner];
  out.y[k] = in.y[corner];
  out.z[k] = in.z[corner];
  for (int c = 0; c < 3; ++c) out.normal[k][c] = in.normal[corner][c];
  for (int c = 0; c < 2; ++c) out.uv[k][c] = in.uv[corner][c];
  if (maskBit) out.mask |= static_cast<std::uint8_t>(1u << k);
}

// Appends the crossing of S->E; when the edge is parallel to the plane the
// inside end stands in for it.
void AppendCrossing(Polygon& out, const Polygon& in, int plane, int s, int e, bool sInside,
                    bool maskBit) {
  double t = 0;
  if (!CrossingParameter(plane, in, s, e, t)) {
    Append(out, in, sInside ? s : e, maskBit);
    return;
  }
  const int k = out.count++;
  out.x[k] = in.x[s] + t * (in.x[e] - in.x[s]);
  out.y[k] = in.y[s] + t * (in.y[e] - in.y[s]);
  out.z[k] = plane == 5 ? 1.0 : in.z[s] + t * (in.z[e] - in.z[s]);
  for (int c = 0; c < 3; ++c)
    out.normal[k][c] = in.normal[s][c] * (1 - t) + in.normal[e][c] * t;
  for (int c = 0; c < 2; ++c) out.uv[k][c] = in.uv[s][c] * (1 - t) + in.uv[e][c] * t;
  if (maskBit) out.mask |= static_cast<std::uint8_t>(1u << k);
}

// Sutherland-Hodgman over the planes 1..5; false when fewer than three
// corners remain.
bool ClipAgainstCone(Polygon& poly) {
  for (std::int16_t plane = 1; plane <= 5; ++plane) {
    Polygon out;
    out.count = 0;
    out.mask = 0;
    const int n = poly.count;
    for (int s = 0; s < n; ++s) {
      const int e = s + 1 < n ? s + 1 : 0;
      const bool sIn = ClipTestAgainstPlane(plane, poly.x[s], poly.y[s], poly.z[s]) == 0;
      const bool eIn = ClipTestAgainstPlane(plane, poly.x[e], poly.y[e], poly.z[e]) == 0;
      const bool sBit = (poly.mask >> s) & 1u;
      if (sIn && eIn) {
        Append(out, poly, s, sBit);
      } else if (sIn) {
        Append(out, poly, s, sBit);
        AppendCrossing(out, poly, plane, s, e, true, true);
      } else if (eIn) {
        AppendCrossing(out, poly, plane, s, e, false, sBit);
      }
    }
    if (out.count < 3) return false;
    poly = out;
  }
  return true;
}

void LoadFacet(int facet, Polygon& poly) {
  ClipFacetCorners = {FacetV1[facet], FacetV2[facet], FacetV3[facet]};
  poly.count = 3;
  for (int k = 0; k < 3; ++k) {
    const int p = ClipFacetCorners[k];
    poly.x[k] = PointDisplayX[p];
    poly.y[k] = PointDisplayY[p];
    poly.z[k] = PointDisplayZ[p];
    for (int c = 0; c < 3; ++c) poly.normal[k][c] = ClipNormalsIn[k][c];
    for (int c = 0; c < 2; ++c) poly.uv[k][c] = ClipUvIn[k][c];
  }
}

std::int32_t ClampedRound(double v) {
  if (!(v == v)) return 0;
  v = std::clamp(v, -2147483648.0, 2147483647.0);
  return static_cast<std::int32_t>(std::nearbyint(v));
}

void ProjectPolygon(const Polygon& poly) {
  for (int i = 0; i < poly.count; ++i) {
    ProjectedX[i] = ProjectToColumn(poly.x[i], poly.z[i]);
    ProjectedY[i] = ProjectToRow(poly.y[i], poly.z[i]);
    if (ProjectDepthOn) ProjectedDepth[i] = -ClampedRound(poly.z[i]);
  }
}

void ProjectClipped(int facet, std::int32_t& count, bool keepMask) {
  Polygon poly;
  LoadFacet(facet, poly);
  poly.mask = keepMask ? ClipEdgeMask : 0;
  if (!ClipAgainstCone(poly)) {
    count = 0;
    return;
  }
  if (keepMask) ClipEdgeMask = poly.mask;
  for (int k = 0; k < poly.count && k < 8; ++k) {
    if (ClipCarryNormals)
      for (int c = 0; c < 3; ++c) ClipNormalsOut[k][c] = poly.normal[k][c];
    if (ClipCarryUv)
      for (int c = 0; c < 2; ++c) ClipUvOut[k][c] = poly.uv[k][c];
  }
  ProjectPolygon(poly);
  count = poly.count;
}

}  // namespace

// The centre is an integer, so adding it before rounding changes nothing
// but lets the clamp cover the sum.
std::int32_t ProjectToColumn(double x, double z) {
  return ClampedRound(x * (View.FocalFactor / z) + View.ProjectionCentreX);
}

std::int32_t ProjectToRow(double y, double z) {
  return ClampedRound(View.ProjectionCentreY - y * (View.FocalFactor / z));
}

void ProjectFaceClipped(int facet, std::int32_t& count) { ProjectClipped(facet, count, false); }

void ProjectFaceClippedAlt(int facet, std::int32_t& count) { ProjectClipped(facet, count, true); }

void ProjectFaceToScreen(int facet, std::int32_t& count) {
  Polygon poly;
  LoadFacet(facet, poly);
  ProjectPolygon(poly);
  count = 3;
}

void ComputeScreenBoundingBox(int count) {
  if (count <= 0) return;
  const auto [minX, maxX] = std::minmax_element(ProjectedX.begin(), ProjectedX.begin() + count);
  ProjectedBoxMinX = static_cast<std::int16_t>(std::clamp(*minX, -32768, 32767));
  ProjectedBoxMaxX = static_cast<std::int16_t>(std::clamp(*maxX, -32768, 32767));
  ComputeScreenYRange(count);
}

void ComputeScreenYRange(int count) {
  if (count <= 0) return;
  const auto [minY, maxY] = std::minmax_element(ProjectedY.begin(), ProjectedY.begin() + count);
  ProjectedBoxMinY = static_cast<std::int16_t>(std::clamp(*minY, -32768, 32767));
  ProjectedBoxMaxY = static_cast<std::int16_t>(std::clamp(*maxY, -32768, 32767));
}

void ClipPolygonPerThread(int thread, int carryNormals, int carryUv, int useEdgeMask,
                          std::int32_t& count) {
  ClipLists& lists = RayContexts[thread].Clip;
  Polygon poly;
  poly.count = 3;
  for (int k = 0; k < 3; ++k) {
    poly.x[k] = lists.InX[k];
    poly.y[k] = lists.InY[k];
    poly.z[k] = lists.InZ[k];
    for (int c = 0; c < 3; ++c) poly.normal[k][c] = lists.NormalsIn[k][c];
    for (int c = 0; c < 2; ++c) poly.uv[k][c] = lists.UvIn[k][c];
  }
  poly.mask = (useEdgeMask & 1) ? lists.EdgeMask : 0;
  if (!ClipAgainstCone(poly)) {
    count = 0;
    return;
  }
  for (int k = 0; k < poly.count; ++k) {
    lists.ResultX[k] = poly.x[k];
    lists.ResultY[k] = poly.y[k];
    lists.ResultZ[k] = poly.z[k];
    if (k >= 8) continue;
    if (carryNormals & 1)
      for (int c = 0; c < 3; ++c) lists.NormalsOut[k][c] = poly.normal[k][c];
    if (carryUv & 1)
      for (int c = 0; c < 2; ++c) lists.UvOut[k][c] = poly.uv[k][c];
  }
  if (useEdgeMask & 1) lists.EdgeMask = poly.mask;
  count = poly.count;
}

}  // namespace hv
