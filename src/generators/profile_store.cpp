// The profile store (profile_store.h).
#include "generators/profile_store.h"

#include <algorithm>

#include "core/curves.h"

namespace hv {

// Packs polygon 0 to the last one in order, taking the current one from ProfileX/ProfileY and the
// others from their old ranges. The work arrays hold the result because a polygon that grew or
// shrank shifts those behind it: with sizes 4 and 3, growing the first to 5 moves the second from
// 5..7 to 6..8. ProfileTotalPoints is not set here.
void CommitProfilePolygon() {
  int next = 1;
  for (int c = 0; c <= ProfileLastPolygon; ++c) {
    const int first = next;
    auto take = [&](double x, double y, std::uint8_t kind, std::uint8_t steps) {
      if (next > ProfilePointBound) return;
      ProfileWorkX[next] = x;
      ProfileWorkY[next] = y;
      ProfileWorkBytes[0][next] = kind;
      ProfileWorkBytes[1][next] = steps;
      ++next;
    };
    if (c == ProfileCurrentPolygon) {
      for (int p = 1; p <= ProfilePointCount; ++p)
        take(ProfileX[p], ProfileY[p], ProfilePointKind[p], ProfileSplineSteps[p]);
    } else {
      for (int p = ProfilePolygonFirst[c]; p <= ProfilePolygonLast[c]; ++p)
        take(ProfileAllX[p], ProfileAllY[p], ProfileAllPointKind[p], ProfileAllSplineSteps[p]);
    }
    ProfilePolygonFirst[c] = std::int16_t(first);
    ProfilePolygonLast[c] = std::int16_t(next - 1);
  }
  for (int p = 1; p < next; ++p) {
    ProfileAllX[p] = ProfileWorkX[p];
    ProfileAllY[p] = ProfileWorkY[p];
    ProfileAllPointKind[p] = ProfileWorkBytes[0][p];
    ProfileAllSplineSteps[p] = ProfileWorkBytes[1][p];
  }
}

int SplineEdgePoints(const ProfileReals& px, const ProfileReals& py, const ProfileBytes& kinds,
                     const ProfileBytes& steps, int p, int first, int last, bool open,
                     ProfileReals& x, ProfileReals& y, int at) {
  // A closed polygon runs round, so in 1..4 index 0 becomes 4 and 5 becomes 1; an open one repeats
  // its end point.
  auto wrap = [&](int index) {
    if (index < first) return open ? first : last - (first - index) + 1;
    if (index > last) return open ? last : first + (index - last - 1);
    return index;
  };
  const int p1 = p;
  const int p2 = wrap(p + 1);
  const int before = wrap(p - 1);
  const int after = wrap(p2 + 1);
  // A neighbour counts only if the edge on its side is a spline too. Beside a straight edge the
  // end point is doubled, so the curve takes no direction from across the corner.
  const int p0 = kinds[before] != 0 ? before : p1;
  const int p3 = kinds[p2] != 0 ? after : p2;
  const int s = steps[p];
  int written = 0;
  // Both end points are left out: 4 steps write t = 0.25, 0.5 and 0.75, while 0 or 1 steps write
  // nothing.
  for (int h = 1; h < s && at + written <= ProfilePointBound; ++h) {
    const double t = double(h) / s;
    const double t2 = t * t, t3 = t2 * t;
    x[at + written] = CatmullRomValue(t, t2, t3, px[p0], px[p1], px[p2], px[p3]);
    y[at + written] = CatmullRomValue(t, t2, t3, py[p0], py[p1], py[p2], py[p3]);
    ++written;
  }
  return written;
}

void FlattenProfileSplines() {
  CommitProfilePolygon();
  // Flattening expands the coordinates in place and would overwrite points still to be read, so it
  // reads them from this copy. Kinds and steps are not expanded and stay indexed by the old p.
  for (int p = 1; p <= ProfileTotalPoints; ++p) {
    ProfileWorkX[p] = ProfileAllX[p];
    ProfileWorkY[p] = ProfileAllY[p];
  }
  int v = 1;
  int previousLast = 0;
  for (int i = 0; i <= ProfileLastPolygon; ++i) {
    const int first = ProfilePolygonFirst[i], last = ProfilePolygonLast[i];
    const int newFirst = previousLast + 1;
    const bool curved = last - first + 1 >= 3;
    for (int p = first; p <= last && v <= ProfilePointBound; ++p) {
      ProfileAllX[v] = ProfileWorkX[p];
      ProfileAllY[v] = ProfileWorkY[p];
      ++v;
      if (ProfileAllPointKind[p] == 0 || !curved) continue;
      if (ProfileOpen == 1 && p == last) continue;
      v += SplineEdgePoints(ProfileWorkX, ProfileWorkY, ProfileAllPointKind, ProfileAllSplineSteps, p,
                            first, last, ProfileOpen == 1, ProfileAllX, ProfileAllY, v);
    }
    ProfilePolygonFirst[i] = std::int16_t(newFirst);
    ProfilePolygonLast[i] = std::int16_t(v - 1);
    previousLast = v - 1;
  }
  ProfileTotalPoints = v - 1;
  const int c = ProfileCurrentPolygon;
  int n = 0;
  // Only the coordinates are reloaded. ProfilePointKind and ProfileSplineSteps still describe the
  // unflattened points, so another commit would pair them with the wrong ones.
  for (int p = ProfilePolygonFirst[c]; p <= ProfilePolygonLast[c]; ++p) {
    ++n;
    ProfileX[n] = ProfileAllX[p];
    ProfileY[n] = ProfileAllY[p];
  }
  ProfilePointCount = n;
}

std::int32_t CountProfileCurvePoints() {
  std::int32_t count = 0;
  for (int i = 0; i <= ProfileLastPolygon; ++i) {
    const int first = ProfilePolygonFirst[i], last = ProfilePolygonLast[i];
    const bool curved = last - first + 1 >= 3;
    for (int p = first; p <= last; ++p) {
      // Every kind but 0 is flattened as a spline, so every such kind counts.
      const bool spline = ProfileAllPointKind[p] != 0 && curved && !(ProfileOpen == 1 && p == last);
      // A spline point stands for itself plus steps - 1 curve points: a closed triangle with 4
      // steps at each point gives 12, an open one 4 + 4 + 1 = 9.
      count += spline ? std::max<int>(1, ProfileAllSplineSteps[p]) : 1;
    }
  }
  return count;
}

// The points reach the stored arrays only with the next commit, and ProfileOpen keeps its value.
void SetSingleProfilePolygon(const double* x, const double* y, int n) {
  n = std::clamp(n, 0, ProfilePointBound);
  for (int k = 1; k <= n; ++k) {
    ProfileX[k] = x[k - 1];
    ProfileY[k] = y[k - 1];
    ProfilePointKind[k] = 0;
    ProfileSplineSteps[k] = 0;
  }
  ProfilePointCount = ProfileTotalPoints = n;
  ProfileLastPolygon = ProfileCurrentPolygon = 0;
  ProfilePolygonFirst[0] = 1;
  ProfilePolygonLast[0] = std::int16_t(n);
  ProfileCurrentPoint = n;
}

void ClearProfileStore() {
  ProfilePointCount = ProfileTotalPoints = 0;
  ProfileCurrentPoint = 0;
  ProfileLastPolygon = ProfileCurrentPolygon = 0;
  // The range 1..0 is empty, so loops from first to last do nothing.
  ProfilePolygonFirst[0] = 1;
  ProfilePolygonLast[0] = 0;
}

void NormaliseProfilePointKinds() {
  for (int p = 1; p <= ProfilePointBound; ++p) {
    ProfileAllPointKind[p] = ProfileAllPointKind[p] != 0 ? 1 : 0;
    ProfilePointKind[p] = ProfilePointKind[p] != 0 ? 1 : 0;
  }
}

}  // namespace hv
