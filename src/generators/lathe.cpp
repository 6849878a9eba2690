// The lathe builder (lathe.h).
#include "generators/lathe.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geometry_shift.h"
#include "core/objects.h"
#include "core/scene.h"
#include "generators/extrusion.h"
#include "generators/new_object.h"
#include "generators/profile_caps.h"
#include "generators/profile_store.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Largest distance from the turning axis at which a point still counts as lying on it.
constexpr double OnAxis = 1e-9;

bool FullTurn() { return LatheAngle >= 360; }

// The lathe's own reading of the bevel switches: no bevel applies to it.
struct NoBevels {
  // The members take the current switches before the constructor body clears them, and the
  // destructor puts them back. BuildLatheObject therefore needs one local object and no restoring
  // code.
  std::int16_t front = ExtrusionFrontBevel, back = ExtrusionBackBevel;
  NoBevels() { ExtrusionFrontBevel = ExtrusionBackBevel = 0; }
  ~NoBevels() { ExtrusionFrontBevel = front, ExtrusionBackBevel = back; }
};

}  // namespace

// Moves the points on the axis that lie between the lowest and the highest one slightly outwards.
// With axis points at heights 0, 5 and 10, the one at 5 gets x = 0.0001. That is no longer on the
// axis by OnAxis, but BuildLatheRings still treats it as an axis point when it chooses facets.
void NudgeInnerAxisPoints() {
  AxisPointCount = 0;
  double lowest = 0, highest = 0;
  for (int p = 1; p <= ProfileTotalPoints; ++p) {
    if (!(std::fabs(ProfileAllX[p]) < OnAxis)) continue;
    // The first axis point sets both limits; starting from 0 would be wrong for a profile that
    // lies wholly above or below height 0.
    lowest = AxisPointCount == 0 ? ProfileAllY[p] : std::min(lowest, ProfileAllY[p]);
    highest = AxisPointCount == 0 ? ProfileAllY[p] : std::max(highest, ProfileAllY[p]);
    ++AxisPointCount;
  }
  if (AxisPointCount <= 2) return;
  for (int p = 1; p <= ProfileTotalPoints; ++p) {
    // Exact comparison works here because both limits were copied from these same values. Several
    // points sharing an end height all stay on the axis.
    if (!(std::fabs(ProfileAllX[p]) < OnAxis) || ProfileAllY[p] == lowest || ProfileAllY[p] == highest) continue;
    ProfileAllX[p] = ProfileWorkX[p] = 0.0001;
  }
  const int c = ProfileCurrentPolygon;
  // The current polygon has its own copy counted from 1, which must follow the change.
  for (int p = ProfilePolygonFirst[c], i = 1; p <= ProfilePolygonLast[c]; ++p, ++i) ProfileX[i] = ProfileAllX[p];
}

// Makes the end cap from the triangles that TriangulateCap left directly before BuildCursor, so it
// must run before other facets are added. Adding G moves each corner to the ring numbered
// LatheSegments, the last one of a partial turn: with 4 profile points and 10 segments, corner 3
// becomes 43. The corner order is reversed so that the cap faces the other way.
void AddLatheEndCap() {
  const int n = ObjectCount;
  const std::int32_t G = std::int32_t(std::lround(double(ProfileTotalPoints) * ObjectSegments[n]));
  const int first = BuildCursor - CapTriangleCount;
  // Reversing the corners exchanges the first and second edges and leaves the third in place, so
  // bits 1 and 2 trade places while bit 4 stays.
  auto swapBits = [](std::uint8_t bits) {
    return std::uint8_t((bits & 4) | ((bits & 1) << 1) | ((bits & 2) >> 1));
  };
  for (int f = first; f < first + CapTriangleCount; ++f) {
    // With a front cap the copies are appended; without one they replace the triangles in place.
    // All values of a facet are therefore read before it is written.
    const int target = ProfileFrontCap == 1 ? BuildCursor + (f - first) : f;
    const std::uint8_t bits = swapBits(FacetEdgeLines[f]);
    const std::int32_t v1 = FacetV1[f], v2 = FacetV2[f], v3 = FacetV3[f];
    WriteNewFacet(target, v3 + G, v2 + G, v1 + G, bits);
  }
  if (ProfileFrontCap == 1) BuildCursor += CapTriangleCount;
}

// Writes the side facets first and the points after them, using BuildCursor for facet numbers and
// then for point numbers. The facets can come first because point numbers follow from a formula:
// ring j, profile point p is NewPointBase + j * T + p, with p counted from 1.
void BuildLatheRings() {
  const int n = ObjectCount;
  const int T = ProfileTotalPoints;
  const int L = LatheSegments;
  const bool full = FullTurn();
  for (int i = 0; i <= ProfileLastPolygon; ++i) {
    const int first = ProfilePolygonFirst[i], last = ProfilePolygonLast[i];
    // An open profile has one edge fewer than points; a closed polygon also has the edge from its
    // last point back to its first.
    const int edges = ProfileOpen == 1 ? ProfilePointCount - 1 : last - first + 1;
    for (int e = 0; e < edges; ++e) {
      const int k = first + e;
      const int next = k == last ? first : k + 1;
      const double xk = std::fabs(ProfileAllX[k]), xn = std::fabs(ProfileAllX[next]);
      for (int j = 0; j < L; ++j) {
        auto r = [&](int p) { return j * T + p + NewPointBase; };
        // In a full turn the last segment joins ring 0 again. With T = 4 and L = 10, point 3 of
        // the ring after j = 9 is 3, not 43.
        auto r2 = [&](int p) { return (full && j == L - 1 ? p : (j + 1) * T + p) + NewPointBase; };
        // An edge along the axis sweeps no area. An edge with one end on the axis gives one
        // triangle per segment, using that point's copy in ring 0, and other edges give two. A
        // closed square away from the axis with 10 segments thus gets 4 * 10 * 2 = 80 facets.
        if (xk <= 0.0001 && xn <= 0.0001) continue;
        if (xk < 0.0002) {
          WriteNewFacet(BuildCursor++, k + NewPointBase, r2(next), r(next), 0);
        } else if (xn < 0.0002) {
          WriteNewFacet(BuildCursor++, r(k), r2(k), next + NewPointBase, 0);
        } else {
          // The bits 2 and 4 mark the diagonal shared by the two triangles: it is the second edge
          // of this one and the third edge of the next.
          WriteNewFacet(BuildCursor++, r(k), r2(k), r(next), 2);
          WriteNewFacet(BuildCursor++, r2(k), r2(next), r(next), 4);
        }
      }
    }
  }
  ObjectOpen[n] = ((LatheAngle < 360 && (ProfileFrontCap == 0 || ProfileBackCap == 0)) || ProfileOpen == 1) ? 1 : 0;
  ObjectLastFacet[n] = BuildCursor - 1;
  ObjectFacetCount[n] = ObjectLastFacet[n] - ObjectFirstFacet[n] + 1;

  ObjectFirstPoint[n] = LastPointBefore(n) + 1;
  BuildCursor = ObjectFirstPoint[n];
  // A partial turn needs one more ring than segments, because its end does not meet its start.
  const int rings = full ? L : L + 1;
  const double step = LatheAngle / L * M_PI / 180;
  OpenRunningBounds();
  for (int ring = 0; ring < rings; ++ring) {
    const double a = ring * step;
    const double c = std::cos(a), s = std::sin(a);
    double offset = 0;
    if (PatternLatheActive) {
      // The pattern's phase in degrees, with a half wave every PatternPeriod rings. For a period
      // of 6, ring 3 gives 90 and ring 9 gives 270. At ring 9, mode 0 shifts outwards by the full
      // amplitude, mode 1 inwards by it, and mode 2 follows the whole wave and gives the negative
      // amplitude.
      const long w = std::lround(ring * 180.0 / PatternPeriod);
      if (PatternMode == 0) offset = std::fabs(std::sin(double(w % 180) * M_PI / 180) * PatternAmplitude);
      if (PatternMode == 1) offset = -std::fabs(std::sin(double(w % 180) * M_PI / 180) * PatternAmplitude);
      if (PatternMode == 2) offset = std::sin(double(w % 360) * M_PI / 180) * PatternAmplitude;
    }
    for (int k = 1; k <= T; ++k) {
      double x0 = ProfileAllX[k];
      // Points on the axis are left out of the pattern, since a shift would pull the closed ends
      // apart.
      if (PatternLatheActive && k >= PatternRange[0] && k <= PatternRange[1] && std::fabs(x0) > OnAxis) x0 += offset;
      double z = s * x0;
      if (EllipsoidZScaleOn && !PatternLatheActive) z *= EllipsoidZScale;
      WriteNewPoint(BuildCursor++, c * x0, ProfileAllY[k], z);
    }
  }
  ObjectPointCount[n] = BuildCursor - ObjectFirstPoint[n];
  ObjectLastPoint[n] = BuildCursor - 1;
}

// Marks the duplicate axis points first, then closes the gaps in the point arrays and renumbers
// the facet corners. Marking is finished before any point moves, so the heights in the sorted list
// stay valid.
void WeldAxisPoints() {
  const int n = ObjectCount;
  const int first = ObjectFirstPoint[n], last = ObjectLastPoint[n];
  const int count = last - first + 1;
  if (count <= 0) return;
  std::vector<std::uint8_t> marked(std::size_t(count), 0);
  // A point on the axis is welded into the first earlier unwelded one
  // within the tolerance. Only points on the axis take part, and of those
  // only the ones whose height lies near: they are found in a list sorted
  // by height (a window a little wider than the tolerance, then the exact
  // test), not by a walk over every later point of the object for each.
  constexpr double Tolerance = 0.0002;
  std::vector<int> byHeight;
  for (int p = first; p <= last; ++p)
    if (std::fabs(PointX[p]) < OnAxis && !std::isnan(PointY[p])) byHeight.push_back(p);
  // NaN heights were left out above because they would break the ordering that this sort and the
  // binary search rely on.
  std::stable_sort(byHeight.begin(), byHeight.end(), [](int a, int b) { return PointY[a] < PointY[b]; });
  for (int j = first; j <= last; ++j) {
    // A marked point takes in no others, so welding does not chain. Of the heights 0, 0.00015 and
    // 0.0003, the second joins the first, and the third stays because it is 0.0003 from the first.
    if (marked[std::size_t(j - first)] || !(std::fabs(PointX[j]) < OnAxis) || std::isnan(PointY[j])) continue;
    const double y = PointY[j], reach = Tolerance * 1.5 + std::fabs(y) * 1e-12;
    auto from = std::lower_bound(byHeight.begin(), byHeight.end(), y - reach,
                                 [](int p, double v) { return PointY[p] < v; });
    for (auto it = from; it != byHeight.end() && PointY[*it] <= y + reach; ++it) {
      const int i = *it;
      if (i <= j || marked[std::size_t(i - first)]) continue;
      // The depth test is needed because x is also near 0 for rings at a quarter turn. A point of
      // radius 10 has z = 10 at 90 degrees and z = -10 at 270, and the two must stay apart.
      if (std::fabs(PointY[j] - PointY[i]) <= Tolerance && std::fabs(PointZ[j] - PointZ[i]) <= Tolerance)
        marked[std::size_t(i - first)] = 1;
    }
  }
  std::vector<std::int32_t> remap(std::size_t(count), 0);
  int removed = 0, to = first;
  for (int p = first; p <= last; ++p) {
    if (marked[std::size_t(p - first)]) {
      ++removed;
      PointFlags[p] = 0;
    } else {
      // The target index never passes the source index, so moving forwards overwrites no point
      // that is still to be read.
      PointX[to] = PointX[p], PointY[to] = PointY[p], PointZ[to] = PointZ[p];
      PointFrame0X[to] = PointFrame0X[p], PointFrame0Y[to] = PointFrame0Y[p], PointFrame0Z[to] = PointFrame0Z[p];
      PointDisplayX[to] = PointDisplayX[p], PointDisplayY[to] = PointDisplayY[p];
      PointDisplayZ[to] = PointDisplayZ[p];
      PointFlags[to] = PointFlags[p];
      ++to;
    }
    // Counts the points removed so far. A kept point moves down by that number: if only 103 is
    // removed from 101 to 105, point 104 becomes 103.
    remap[std::size_t(p - first)] = removed;
  }
  ObjectPointCount[n] -= removed;
  ObjectLastPoint[n] -= removed;
  auto fix = [&](std::int32_t v) { return v >= first && v <= last ? v - remap[std::size_t(v - first)] : v; };
  for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) {
    FacetV1[f] = fix(FacetV1[f]);
    FacetV2[f] = fix(FacetV2[f]);
    FacetV3[f] = fix(FacetV3[f]);
  }
}

void BuildLatheObject() {
  // Returns before BeginProfileBuild, so that call and EndProfileBuild stay paired on every path.
  if (ProfilePointCount <= 1) return;
  const NoBevels noBevels;
  BeginProfileBuild();
  SaveBuildProfile();
  ProfileBuildOk = 0;
  const bool capped = ProfileFrontCap == 1 || ProfileBackCap == 1;
  bool reserved = ReserveBuildCapacity();
  if (reserved && ObjectCount >= MaxObjectCount) {
    ReportOutOfMemory();
    reserved = false;
  }
  if (reserved) {
    ProfileBuildOk = 1;
    NudgeInnerAxisPoints();
    // Saved again so that the RestoreBuildProfile call after the caps brings back the nudged
    // points.
    SaveBuildProfile();
    // Orientation, hole bridging and the outline check apply only to creator kind 0. Holes are
    // bridged only when a cap has to be filled.
    if (ProfileCreatorKind == 0) {
      OrientProfilePolygons();
      if (ProfileReversed) SaveBuildProfile();
      if (capped && ProfileLastPolygon > 0 && !BridgeHoles()) ProfileBuildOk = 0;
      if (ProfileBuildOk == 1 && (capped || (ProfileOpen == 0 && LatheAngle == 360))) CheckProfileOutline();
    }
    if (ProfileBuildOk == 1) {
      // The object is counted only after the checks have passed, so a rejected profile leaves no
      // empty slot behind.
      const int n = ++ObjectCount;
      ResetObjectSlot(n);
      ObjectSegments[n] = LatheSegments;
      ObjectFirstFacet[n] = LastFacetBefore(n) + 1;
      NewPointBase = LastPointBefore(n);
      BuildCursor = ObjectFirstFacet[n];
      CapTriangleCount = 0;
      // The order is fixed: AddLatheEndCap copies the triangles made here, and BuildLatheRings
      // carries on from the facet number the caps leave. This also runs when only the back cap is
      // wanted, and the triangles are then overwritten.
      if (capped) TriangulateCap(true);
      RestoreBuildProfile();
      if (ProfileBackCap == 1) AddLatheEndCap();
      BuildLatheRings();
      SetNewObjectBoxAndAxes();
      // Runs after the points and facets are complete, since it renumbers both, and before
      // FinishNewObject, which then sees the reduced point count.
      if (AxisPointCount > 0) WeldAxisPoints();
      FinishNewObject();
      ObjectRecords[n].SmoothShading = 1;
    } else {
      ReportInvalidProfile();
    }
  }
  EndProfileBuild();
}

}  // namespace hv
