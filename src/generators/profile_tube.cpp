// The tube builder (profile_tube.h): a circle swept along the current
// profile polygon, cut at every corner by the plane that bisects it.
#include "generators/profile_tube.h"

#include <array>
#include <cmath>
#include <vector>

#include "core/capacity.h"
#include "core/geometry_shift.h"
#include "core/maths.h"
#include "core/objects.h"
#include "core/scene.h"
#include "generators/new_object.h"
#include "generators/profile_store.h"
#include "generators/spring.h"
#include "ui/alerts.h"
#include "ui/reports.h"

namespace hv {

namespace {

using Ring = std::vector<std::array<double, 3>>;

// Projects every ring point along v onto the plane through e with normal
// nrm; false when the edge is degenerate or lies in the plane.
bool ProjectRing(Ring& ring, double ex, double ey, double vx, double vy, double nx, double ny) {
  // The point moves to p + t * v, with t chosen so that it meets the plane; the length of the
  // normal cancels out. With e = (10, 0), v = (10, 0) and normal (1, 1), point (0, 5) gets t = 0.5
  // and lands on (5, 5). z stays, since edge and normal both lie in the profile's plane.
  const double nv = nx * vx + ny * vy;
  if (std::fabs(nv) < 1e-6) return false;
  for (auto& p : ring) {
    const double t = (nx * ex + ny * ey - nx * p[0] - ny * p[1]) / nv;
    p[0] += t * vx;
    p[1] += t * vy;
  }
  return true;
}

}  // namespace

// Computes all rings locally, one per profile point, and only then claims an object slot, so a
// refused profile leaves no half-built object. Each ring is the previous one carried along the
// edge, which makes ExtrusionScale compound: 0.5 turns radius 10 into 5, then 2.5.
void BuildProfileTubeObject() {
  const int n = ProfilePointCount;
  const int s = SpringSegments;
  if (n < 2 || s < 3) {
    ReportInvalidProfile();
    return;
  }
  // An open tube with caps has 2s(n - 1) + 2(s - 2) = 2ns - 4 facets and a closed one 2ns, so 2ns
  // covers both.
  if (ObjectCount >= MaxObjectCount || !EnsureGeometryCapacity(n * s, 2 * n * s)) {
    ReportOutOfMemory();
    LastErrorCode = 0;
    return;
  }
  const bool open = ProfileOpen == 1;
  const int segments = open ? n - 1 : n;
  const double radius = TubeRadius, k = ExtrusionScale;
  auto P = [](int i) { return std::array<double, 2>{ProfileX[i], ProfileY[i]}; };

  // Ring 1 stands perpendicular to the first edge, centred on P1.
  std::vector<Ring> rings(std::size_t(n) + 1);
  const double theta0 = -AngleOfVector(ProfileX[2] - ProfileX[1], ProfileY[2] - ProfileY[1]);
  Ring ring(static_cast<std::size_t>(s));
  for (int j = 0; j < s; ++j) {
    // With radius 10 and 4 segments (cy, cz) runs through (0, 10), (-10, 0), (0, -10) and (10, 0).
    // The facets' corner order below depends on this direction.
    const double a = -j * (360.0 / s) * M_PI / 180;
    const double cy = radius * std::sin(a), cz = radius * std::cos(a);
    ring[std::size_t(j)] = {ProfileX[1] + std::sin(theta0) * cy, ProfileY[1] + std::cos(theta0) * cy, cz};
  }
  rings[1] = ring;
  bool ok = true;
  for (int i = 1; i <= segments && ok; ++i) {
    const int endIndex = i < n ? i + 1 : 1;
    const auto start = P(i), end = P(endIndex);
    const bool hasNext = !open || i < segments;
    double nx = 0, ny = 0;
    if (hasNext) {
      const int nextIndex = endIndex == n ? 1 : endIndex + 1;
      const auto next = P(nextIndex);
      const double a1 = AngleOfVector(start[0] - end[0], start[1] - end[1]);
      const double a2 = AngleOfVector(next[0] - end[0], next[1] - end[1]);
      // The normal is at right angles to the corner's bisector: directions of 180 and 90 degrees
      // from the corner give 45, and a straight run of 180 and 0 gives 0, a square cut. Where the
      // path folds back on itself the plane contains the edge, and ProjectRing refuses it.
      const double b = (a2 - a1) / 2 + a1 - M_PI / 2;
      nx = std::cos(b);
      ny = std::sin(b);
    } else {
      nx = start[0] - end[0];
      ny = start[1] - end[1];
    }
    Ring next = rings[std::size_t(i)];
    ok = ProjectRing(next, end[0], end[1], end[0] - start[0], end[1] - start[1], nx, ny);
    if (ok && k != 1) {
      for (auto& p : next) {
        p[0] = end[0] + (p[0] - end[0]) * k;
        p[1] = end[1] + (p[1] - end[1]) * k;
        p[2] *= k;
      }
    }
    // The last edge of a closed path replaces the square starting ring with one on the bisecting
    // plane at point 1.
    if (i < n) rings[std::size_t(i) + 1] = next;
    else rings[1] = next;
  }
  if (!ok) {
    ReportInvalidProfile();
    return;
  }

  const int object = ++ObjectCount;
  ResetObjectSlot(object);
  ObjectPointCount[object] = n * s;
  ObjectSegments[object] = segments;
  const std::int32_t first = ObjectFirstPoint[object] = LastPointBefore(object) + 1;
  // The base is one below the first point, so facets can add ring positions counted from 1.
  NewPointBase = first - 1;
  OpenRunningBounds();
  for (int r = 1; r <= n; ++r)
    for (int j = 0; j < s; ++j) {
      const auto& p = rings[std::size_t(r)][std::size_t(j)];
      WriteNewPoint(first + (r - 1) * s + j, p[0], p[1], p[2]);
    }
  ObjectOpen[object] = open && TubeCaps == 0 ? 1 : 0;
  ObjectLastPoint[object] = first + n * s - 1;
  SetNewObjectBoxAndAxes();

  const std::int32_t b = NewPointBase;
  int f = ObjectFirstFacet[object] = LastFacetBefore(object) + 1;
  const bool caps = open && TubeCaps == 1;
  const int capStart = f;
  if (caps)
    for (int j = 1; j <= s - 2; ++j) WriteNewFacet(f++, b + j + 2, b + j + 1, b + 1, 0);
  const int capEnd = f;
  for (int m = 1; m <= segments; ++m) {
    const bool closing = !open && m == segments;
    for (int j = 1; j <= s; ++j) {
      const int a = (m - 1) * s + j;
      // With s = 10, m = 2 and j = 10 this gives a = 20, bb = 30, c1 = 11 and c2 = 21, wrapping
      // round both rings. The closing segment joins ring n back to ring 1.
      const int bb = closing ? j : m * s + j;
      int c1 = a + 1, c2 = bb + 1;
      if (j == s) {
        c1 = (m - 1) * s + 1;
        c2 = closing ? 1 : m * s + 1;
      }
      WriteNewFacet(f++, b + c1, b + bb, b + a, 1);
      WriteNewFacet(f++, b + c1, b + c2, b + bb, 4);
    }
  }
  if (caps) {
    // Adding w leads from ring 1 to the last ring. The start cap's facets are repeated there with
    // their corners reversed, so that the two caps face opposite ways.
    const std::int32_t w = s * segments;
    for (int cap = capStart; cap < capEnd; ++cap)
      WriteNewFacet(f++, FacetV3[cap] + w, FacetV2[cap] + w, FacetV1[cap] + w, 0);
  }
  ObjectLastFacet[object] = f - 1;
  ObjectFacetCount[object] = f - ObjectFirstFacet[object];
  FinishNewObject();
  if (s > 5) {
    ObjectRecords[object].SmoothShading = 1;
    ObjectRecords[object].SmoothAngle = 80;
  }
}

}  // namespace hv
