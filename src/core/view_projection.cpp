// View-cone tests, crossings, clippers and projection (view_projection.h).
#include "core/view_projection.h"

#include <cmath>

#include "core/numbers.h"

namespace hv {

// ---- Point tests -----------------------------------------------------------------------

std::int16_t ViewConeOutcode(const ViewProjection& view, double x, double y, double z) {
  if (std::fabs(y) > z * view.ViewConeSlopeY + 0.001) return 1;
  if (std::fabs(x) > z * view.ViewConeSlopeX + 0.001) return 2;
  // Written so that a depth that is not a number fails: every caller
  // divides by z next.
  if (!(z >= 1.001)) return 5;
  return 0;
}

std::int16_t ClipTestAgainstPlane(const ViewProjection& view, int plane, double x, double y, double z) {
  switch (plane) {
    case 1: return z * view.ViewConeSlopeY < y ? 1 : 0;
    case 2: return z * view.ViewConeSlopeX < x ? 2 : 0;
    case 3: return z * view.ViewConeSlopeY < -y ? 3 : 0;
    case 4: return z * view.ViewConeSlopeX < -x ? 4 : 0;
    case 5: return z < 1.001 ? 5 : 0;
    default: return 0;
  }
}

// ---- Crossings and segments ------------------------------------------------------------

bool ConePlaneCrossing(const ViewProjection& view, int plane, const Coords3& a, const Coords3& b, double& t) {
  const double sx = view.ViewConeSlopeX, sy = view.ViewConeSlopeY;
  const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
  double num = 0, den = 0;
  switch (plane) {
    case 1: num = -(a[1] - a[2] * sy); den = dy - dz * sy; break;
    case 2: num = -(a[0] - a[2] * sx); den = dx - dz * sx; break;
    case 3: num = -(a[1] + a[2] * sy); den = dy + dz * sy; break;
    case 4: num = -(a[0] + a[2] * sx); den = dx + dz * sx; break;
    case 5: num = 1 - a[2]; den = dz; break;
    default: return false;
  }
  if (std::fabs(den) <= 1e-9) return false;
  t = num / den;
  return true;
}

bool ConePlaneCrossingPoint(const ViewProjection& view, int plane, const Coords3& a, const Coords3& b,
                            Coords3& at) {
  double t = 0;
  if (!ConePlaneCrossing(view, plane, a, b, t)) return false;
  Coords3 p{};
  for (std::size_t k = 0; k < 3; ++k) p[k] = a[k] + t * (b[k] - a[k]);
  at = p;
  return true;
}

namespace {

// Moves `end` onto each plane it lies outside of, in plane order, along the
// segment towards `other`; true when the near plane moved it last.
bool ClipEnd(const ViewProjection& view, Coords3& end, const Coords3& other) {
  bool onNear = false;
  for (int plane = 1; plane <= 5; ++plane) {
    if (ClipTestAgainstPlane(view, plane, end[0], end[1], end[2]) == 0) continue;
    ConePlaneCrossingPoint(view, plane, end, other, end);
    onNear = plane == 5;
  }
  return onNear;
}

}  // namespace

SegmentClip ClipSegmentToViewCone(const ViewProjection& view, Coords3& a, Coords3& b) {
  if (!(a[2] > 1) && !(b[2] > 1)) return SegmentClip::Hidden;
  const int ca = ViewConeOutcode(view, a[0], a[1], a[2]), cb = ViewConeOutcode(view, b[0], b[1], b[2]);
  if (ca == 0 && cb == 0) return SegmentClip::Inside;
  if (ca != 0 && cb != 0) {
    for (int plane = 1; plane <= 5; ++plane)
      if (ClipTestAgainstPlane(view, plane, a[0], a[1], a[2]) != 0 &&
          ClipTestAgainstPlane(view, plane, b[0], b[1], b[2]) != 0)
        return SegmentClip::Hidden;
    // The moved end tells whether the segment reaches the cone. An end the
    // near plane moved lies on z = 1, which the outcode's 1.001 counts as
    // outside: only its sides decide, or a segment entering through the
    // near plane and leaving through a side would be lost.
    const bool onNear = ClipEnd(view, a, b);
    const int moved = ViewConeOutcode(view, a[0], a[1], a[2]);
    if (moved != 0 && !(onNear && moved == 5 && std::fabs(a[2] - 1) < 1e-6)) return SegmentClip::Hidden;
    ClipEnd(view, b, a);
  } else if (ca != 0) {
    ClipEnd(view, a, b);
  } else {
    ClipEnd(view, b, a);
  }
  return SegmentClip::Clipped;
}

// ---- Polygons ------------------------------------------------------------------------------

namespace {

void Append(ClipPolygon& out, const ClipPolygon& in, int corner, bool maskBit) {
  const int k = out.Count++;
  out.X[k] = in.X[corner];
  out.Y[k] = in.Y[corner];
  out.Z[k] = in.Z[corner];
  for (int c = 0; c < 3; ++c) out.Carry3[k][c] = in.Carry3[corner][c];
  for (int c = 0; c < 2; ++c) out.Carry2[k][c] = in.Carry2[corner][c];
  if (maskBit) out.EdgeMask |= static_cast<std::uint8_t>(1u << k);
}

// Appends the crossing of s -> e; when the edge runs parallel to the plane
// the inside end stands in for it.
void AppendCrossing(const ViewProjection& view, ClipPolygon& out, const ClipPolygon& in, int plane, int s, int e,
                    bool sInside, bool maskBit) {
  double t = 0;
  if (!ConePlaneCrossing(view, plane, {in.X[s], in.Y[s], in.Z[s]}, {in.X[e], in.Y[e], in.Z[e]}, t)) {
    Append(out, in, sInside ? s : e, maskBit);
    return;
  }
  const int k = out.Count++;
  out.X[k] = in.X[s] + t * (in.X[e] - in.X[s]);
  out.Y[k] = in.Y[s] + t * (in.Y[e] - in.Y[s]);
  out.Z[k] = plane == 5 ? 1.0 : in.Z[s] + t * (in.Z[e] - in.Z[s]);
  for (int c = 0; c < 3; ++c) out.Carry3[k][c] = in.Carry3[s][c] * (1 - t) + in.Carry3[e][c] * t;
  for (int c = 0; c < 2; ++c) out.Carry2[k][c] = in.Carry2[s][c] * (1 - t) + in.Carry2[e][c] * t;
  if (maskBit) out.EdgeMask |= static_cast<std::uint8_t>(1u << k);
}

}  // namespace

bool ClipPolygonToViewCone(const ViewProjection& view, ClipPolygon& polygon) {
  for (int plane = 1; plane <= 5; ++plane) {
    ClipPolygon out;
    out.Count = 0;
    out.EdgeMask = 0;
    const int n = polygon.Count;
    for (int s = 0; s < n; ++s) {
      const int e = s + 1 < n ? s + 1 : 0;
      const bool sIn = ClipTestAgainstPlane(view, plane, polygon.X[s], polygon.Y[s], polygon.Z[s]) == 0;
      const bool eIn = ClipTestAgainstPlane(view, plane, polygon.X[e], polygon.Y[e], polygon.Z[e]) == 0;
      const bool sBit = (polygon.EdgeMask >> s) & 1u;
      if (sIn && eIn) {
        Append(out, polygon, s, sBit);
      } else if (sIn) {
        // Leaving: the polygon runs along the plane from the crossing.
        Append(out, polygon, s, sBit);
        AppendCrossing(view, out, polygon, plane, s, e, true, true);
      } else if (eIn) {
        // Coming back: the rest of this edge.
        AppendCrossing(view, out, polygon, plane, s, e, false, sBit);
      }
    }
    if (out.Count < 3) {
      polygon.Count = 0;
      return false;
    }
    polygon = out;
  }
  return true;
}

// ---- Projection ------------------------------------------------------------------------------

Coords3 PixelRayDirection(const ViewProjection& view, double column, double row) {
  return {column - view.ProjectionCentreX, view.ProjectionCentreY - row, view.FocalFactor};
}

void ProjectToScreen(const ViewProjection& view, const Coords3& p, std::int32_t& sx, std::int32_t& sy) {
  const double k = view.FocalFactor / p[2];
  sx = RoundToInt32(p[0] * k) + view.ProjectionCentreX;
  sy = view.ProjectionCentreY - RoundToInt32(p[1] * k);
}

}  // namespace hv
