// Springs (spring.h).
#include "generators/spring.h"

#include <algorithm>
#include <cmath>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/geometry_shift.h"
#include "core/objects.h"
#include "core/scene.h"
#include "generators/new_object.h"
#include "generators/profile_store.h"
#include "ui/alerts.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Builds helical geometry as rings of points, each ring one step further round the y axis and the
// later ones lower. The spring builder appends a complete object, with points, facets and closing
// caps, while the profile sweep only fills in the points of the object already counted last. Both
// take their step count and whole-degree angles from the same two helpers, so a ring's index alone
// fixes its place. The ellipse routine fills the profile editor's polygon instead.
constexpr double DegreesToRadians = M_PI / 180;

int HelixSteps() { return int(std::lround(double(SpringTurns) * SpringSegments)); }

}  // namespace

// Rounding to whole degrees makes steps slightly uneven: with 16 segments, step 1 is 22.5 and
// becomes 23. The remainder brings the step that ends a turn back to exactly 0, so it lines up
// with the start ring.
double SpringStepAngle(int j) {
  return double(std::lround(j * 360.0 / SpringSegments) % 360) * DegreesToRadians;
}

void MakeEllipseProfile() {
  const int n = SpringSegments;
  for (int k = 0; k < n; ++k) {
    // A full ellipse divides by n, since its last point must not repeat the first. The half
    // ellipse divides by n - 1 so that both ends land on the axis: 16 points run from 90 down to
    // -90 in steps of 12 degrees.
    const double a = EllipseOffset > 0 ? (90 - k * 360.0 / n) * DegreesToRadians
                                       : (90 - k * 180.0 / (n - 1)) * DegreesToRadians;
    ProfileX[k + 1] = std::cos(a) * SpringRadiusX + (EllipseOffset > 0 ? EllipseOffset : 0);
    ProfileY[k + 1] = std::sin(a) * SpringRadiusZ;
    ProfilePointKind[k + 1] = 0;
    ProfileSplineSteps[k + 1] = 0;
  }
  ProfilePointCount = ProfileTotalPoints = n;
  ProfileCurrentPoint = n;
  CommitProfilePolygon();
}

void BuildSpringObject() {
  const int S = SpringSectionPoints;
  const int N = HelixSteps();
  // One ring more than there are steps: 16 segments, 1 turn and 3 section points give 51 points.
  // Walls and caps need 2 * S * N + 2 * (S - 2) facets, here 98, which 2 * P = 102 covers.
  const std::int32_t P = std::int32_t(std::lround((double(SpringSegments) * SpringTurns + 1) * S));
  // Tested before the object count rises, so a refusal leaves the scene's count as it was.
  if (ObjectCount >= MaxObjectCount || !EnsureGeometryCapacity(P, 2 * P)) {
    ReportOutOfMemory();
    LastErrorCode = 0;
    return;
  }
  const int n = ++ObjectCount;
  ResetObjectSlot(n);
  ObjectPointCount[n] = P;
  OpenRunningBounds();
  ObjectFirstPoint[n] = LastPointBefore(n) + 1;
  const int first = ObjectFirstPoint[n];
  const double H = double(SpringTurns) * SpringPitch;
  const double r = SpringSectionRadius;
  for (int m = 0; m < S; ++m) {
    const double a = m * (360.0 / S) * DegreesToRadians;
    const int p = first + m;
    PointX[p] = SpringRadiusX + r * std::cos(a);
    PointY[p] = H / 2 - r * std::sin(a);
    PointZ[p] = SpringRadiusZ + r * std::cos(a);
    ObjectBoundsMinY = std::min(ObjectBoundsMinY, PointY[p]);
    ObjectBoundsMaxY = std::max(ObjectBoundsMaxY, PointY[p]);
  }
  for (int j = 1; j <= N; ++j) {
    const double theta = SpringStepAngle(j);
    const double drop = j * SpringPitch / SpringSegments;
    for (int m = 0; m < S; ++m) {
      const int from = first + m;
      WriteNewPoint(first + j * S + m, std::cos(theta) * PointX[from], PointY[from] - drop,
                    std::sin(theta) * PointZ[from]);
    }
  }
  // The start section's z only served as the z radius of the later rings.
  for (int m = 0; m < S; ++m) {
    const int p = first + m;
    PointFrame0X[p] = PointDisplayX[p] = PointX[p];
    PointFrame0Y[p] = PointDisplayY[p] = PointY[p];
    PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = 0;
    PointFlags[p] = 0;
  }
  ObjectLastPoint[n] = first + P - 1;
  SetNewObjectBoxAndAxes();

  const std::int32_t b = first - 1;
  int f = ObjectFirstFacet[n] = LastFacetBefore(n) + 1;
  const int capStart = f;
  for (int l = 1; l <= S - 2; ++l) WriteNewFacet(f++, b + 1, b + l + 1, b + l + 2, 0);
  const int capEnd = f;
  ObjectSegments[n] = N;
  for (int u = 1; u <= N; ++u) {
    // The last section point wraps to the first of its ring: with S = 3, u = 1, m = 3 the corners
    // are a = 3, c = 1, d = 4, e = 6.
    for (int m = 1; m <= S; ++m) {
      const int a = (u - 1) * S + m;
      const int c = m == S ? (u - 1) * S + 1 : a + 1;
      const int d = m == S ? u * S + 1 : u * S + m + 1;
      const int e = u * S + m;
      WriteNewFacet(f++, b + a, b + e, b + c, 2);
      WriteNewFacet(f++, b + e, b + d, b + c, 4);
    }
  }
  const std::int32_t w = S * N;
  // The end cap is the start cap moved to the last ring with its corners reversed, so it faces the
  // other way: 1, 2, 3 becomes 51, 50, 49 when w is 48.
  for (int cap = capStart; cap < capEnd; ++cap)
    WriteNewFacet(f++, FacetV3[cap] + w, FacetV2[cap] + w, FacetV1[cap] + w, 0);
  ObjectLastFacet[n] = f - 1;
  ObjectFacetCount[n] = ObjectLastFacet[n] - ObjectFirstFacet[n] + 1;
  ObjectOpen[n] = 0;
  FinishNewObject();
  if (SpringSectionPoints > 5 || SpringSegments > 5) {
    ObjectRecords[n].SmoothShading = 1;
    ObjectRecords[n].SmoothAngle = 80;
  }
}

// Needs the last object's centre and first point set beforehand.
void SweepProfileAlongHelix() {
  const int n = ObjectCount;
  const int T = ProfileTotalPoints;
  const int N = HelixSteps();
  const double H = double(SpringTurns) * SpringPitch;
  const Coords3 centre = ObjectCentre[n];
  const int first = ObjectFirstPoint[n];
  for (int k = 1; k <= T; ++k) {
    const int p = first + k - 1;
    PointX[p] = PointFrame0X[p] = PointDisplayX[p] = ProfileAllX[k] - centre[0] + SpringRadiusX;
    PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = ProfileAllY[k] - centre[1] + H / 2;
    PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = 0;
    PointFlags[p] = 0;
  }
  OpenRunningBounds();
  for (int k = 0; k < T; ++k) WidenRunningBounds(PointX[first + k], PointY[first + k], 0);
  const double turns = double(SpringTurns) * SpringSegments;
  for (int j = 1; j <= N; ++j) {
    const double drop = (j - 1) * SpringPitch / SpringSegments;
    const double tau = double(std::lround(ExtrusionTwist * j) % 360) * DegreesToRadians;
    const double theta = SpringStepAngle(j);
    for (int k = 1; k <= T; ++k) {
      double e = ProfileAllX[k] - centre[0], g = ProfileAllY[k] - centre[1];
      if (ExtrusionScale != 1) {
        // Scale moves linearly from 1 at the start ring to its full value at the last; `turns` is
        // the step count here. A scale of 0.5 over 16 steps gives 0.75 at step 8.
        e -= j * (e - e * ExtrusionScale) / turns;
        g -= j * (g - g * ExtrusionScale) / turns;
      }
      if (ExtrusionTwist != 0) {
        // Both results need the old e and g, hence the temporaries. A positive twist turns the
        // section clockwise in its own plane.
        const double te = std::cos(tau) * e + std::sin(tau) * g, tg = -std::sin(tau) * e + std::cos(tau) * g;
        e = te, g = tg;
      }
      WriteNewPoint(first + j * T + k - 1, std::cos(theta) * (e + SpringRadiusX), g + H / 2 - drop,
                    std::sin(theta) * (e + SpringRadiusZ));
    }
  }
  ObjectPointCount[n] = std::int32_t(std::lround(T * (turns + 1)));
  ObjectLastPoint[n] = first + ObjectPointCount[n] - 1;
  SetNewObjectBoxAndAxes();
}

}  // namespace hv
