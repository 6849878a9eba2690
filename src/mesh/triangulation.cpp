// Profile polygon triangulation (triangulation.h).
#include "generators/triangulation.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/geometry_shift.h"
#include "core/scene.h"
#include "generators/new_object.h"

namespace hv {

namespace {

double Cross(double ax, double ay, double bx, double by) { return ax * by - bx * ay; }

// Removes element k (1-based, of n) from the array, later elements moving down.
template <class Array>
void RemoveAt(Array& values, int k, int n) {
  for (int i = k; i < n; ++i) values[i] = values[i + 1];
}

// The ear test of the triple (a, m, c) of the first n vertices of x/y: a
// convex corner that holds none of the later vertices. *blocker is the
// first later vertex inside when there is one, 0 otherwise.
template <class Reals>
bool IsEar(const Reals& x, const Reals& y, int a, int m, int c, int n, double tolerance, int* blocker) {
  *blocker = 0;
  const double cross = Cross(x[a] - x[m], y[a] - y[m], x[c] - x[m], y[c] - y[m]);
  if (!(cross > 0)) return false;
  for (int t = c + 1; t <= n; ++t) {
    const double C = Cross(x[t] - x[m], y[t] - y[m], x[c] - x[m], y[c] - y[m]);
    const double D = Cross(x[a] - x[m], y[a] - y[m], x[t] - x[m], y[t] - y[m]);
    if (C > 0 && D > 0 && C + D <= cross + tolerance) {
      *blocker = t;
      return false;
    }
  }
  return true;
}

// Ear clipping without wrap-around, restarting at the first triple after
// every ear: the rule of the winding test, the caps and the nesting test.
// onEar(m, c, a) sees the ear's corners before m is removed (remove(m)
// takes it out of every array); returns the ears clipped.
//
// Each restart meets the same failed triples again, so what made a triple
// fail is kept by the vertex it starts at: a corner that is not convex
// stays so while its three vertices are the same, and a corner that holds
// a later vertex stays blocked while that vertex is left (clipping only
// removes vertices; those after a corner stay after it). Such a triple is
// passed over without its test, which gives the ears of the plain walk in
// about the square of the vertex count instead of its cube.
template <class Reals, class OnEar, class Remove>
int ClipEarsInOrder(const Reals& x, const Reals& y, int n, double tolerance, const OnEar& onEar, const Remove& remove) {
  struct Failed {
    int m = 0, c = 0;  // the triple's other vertices when it failed
    int blocker = 0;   // the vertex inside it; 0: not convex
  };
  const std::size_t size = std::size_t(std::max(n, 0)) + 1;
  std::vector<int> id(size);  // a vertex's place before any clipping, by its place now
  std::vector<std::uint8_t> left(size, 1);
  std::vector<Failed> failed(size);
  for (std::size_t i = 0; i < size; ++i) id[i] = int(i);
  int clipped = 0;
  bool stuck = false;
  while (n >= 3 && !stuck) {
    for (int a = 1, m = 2, c = 3;; ++a, ++m, ++c) {
      Failed& known = failed[std::size_t(id[std::size_t(a)])];
      const bool stillFails = known.m == id[std::size_t(m)] && known.c == id[std::size_t(c)] &&
                              (known.blocker == 0 || left[std::size_t(known.blocker)]);
      int blocker = 0;
      if (!stillFails && IsEar(x, y, a, m, c, n, tolerance, &blocker)) {
        onEar(m, c, a);
        left[std::size_t(id[std::size_t(m)])] = 0;
        remove(m, n);
        RemoveAt(id, m, n);
        --n;
        ++clipped;
        break;
      }
      if (!stillFails) known = {id[std::size_t(m)], id[std::size_t(c)], blocker ? id[std::size_t(blocker)] : 0};
      if (c >= n) {
        stuck = true;
        break;
      }
    }
  }
  return clipped;
}

}  // namespace

bool RemoveCollinearPoints() {
  bool removed = false;
  for (int polygon = 0; polygon <= ProfileLastPolygon; ++polygon) {
    for (int k = ProfilePolygonFirst[polygon]; k <= ProfilePolygonLast[polygon];) {
      const int first = ProfilePolygonFirst[polygon], last = ProfilePolygonLast[polygon];
      const int prev = k == first ? last : k - 1;
      const int next = k == last ? first : k + 1;
      const double cross = Cross(ProfileAllX[prev] - ProfileAllX[k], ProfileAllY[prev] - ProfileAllY[k],
                                 ProfileAllX[next] - ProfileAllX[k], ProfileAllY[next] - ProfileAllY[k]);
      if (!(std::fabs(cross) < 0.00001) || last - first + 1 <= 3) {
        ++k;
        continue;
      }
      RemoveAt(ProfileAllX, k, ProfileTotalPoints);
      RemoveAt(ProfileAllY, k, ProfileTotalPoints);
      RemoveAt(ProfileAllPointKind, k, ProfileTotalPoints);
      RemoveAt(ProfileAllSplineSteps, k, ProfileTotalPoints);
      --ProfileTotalPoints;
      --ProfilePolygonLast[polygon];
      for (int later = polygon + 1; later <= ProfileLastPolygon; ++later) {
        --ProfilePolygonFirst[later];
        --ProfilePolygonLast[later];
      }
      if (polygon == ProfileCurrentPolygon) {
        const int position = k - first + 1;
        RemoveAt(ProfileX, position, ProfilePointCount);
        RemoveAt(ProfileY, position, ProfilePointCount);
        --ProfilePointCount;
      }
      removed = true;
    }
  }
  return removed;
}

bool HasPositiveWinding(int n) {
  const int clipped = ClipEarsInOrder(ProfileX, ProfileY, n, 0.0, [](int, int, int) {}, [](int m, int count) {
    RemoveAt(ProfileX, m, count);
    RemoveAt(ProfileY, m, count);
  });
  return clipped == n - 2;
}

void OrientProfilePolygons() {
  ProfileReversed = 0;
  for (int b = 0; b <= ProfileLastPolygon; ++b) {
    const int first = ProfilePolygonFirst[b], last = ProfilePolygonLast[b];
    const int count = last - first + 1;
    if (count < 1) continue;
    for (int i = 0; i < count; ++i) {
      ProfileX[i + 1] = ProfileAllX[first + i];
      ProfileY[i + 1] = ProfileAllY[first + i];
    }
    const bool positive = HasPositiveWinding(count);
    if (positive == (b == 0)) continue;
    for (int i = 0; i < count / 2; ++i) {
      std::swap(ProfileAllX[first + i], ProfileAllX[last - i]);
      std::swap(ProfileAllY[first + i], ProfileAllY[last - i]);
      std::swap(ProfileAllPointKind[first + i], ProfileAllPointKind[last - i]);
      std::swap(ProfileAllSplineSteps[first + i], ProfileAllSplineSteps[last - i]);
    }
    ProfileReversed = 255;
  }
  const int c = ProfileCurrentPolygon;
  for (int p = ProfilePolygonFirst[c], i = 1; p <= ProfilePolygonLast[c]; ++p, ++i) {
    ProfileX[i] = ProfileAllX[p];
    ProfileY[i] = ProfileAllY[p];
  }
}

bool BridgeCrossesProfile(int n, double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  bool anyCrossing = false;
  for (int polygon = 0; polygon <= n; ++polygon) {
    const int first = ProfilePolygonFirst[polygon], last = ProfilePolygonLast[polygon];
    for (int k = first; k <= last; ++k) {
      const int next = k == last ? first : k + 1;
      const double ax = ProfileAllX[k], ay = ProfileAllY[k];
      const double ex = ProfileAllX[next] - ax, ey = ProfileAllY[next] - ay;
      const double D = Cross(dx, dy, ex, ey);
      if (D == 0) continue;
      anyCrossing = true;
      const double s = Cross(ax - x1, ay - y1, ex, ey) / D;
      const double r = Cross(ax - x1, ay - y1, dx, dy) / D;
      const bool sInside = s > 0.0001 && s < 0.9999;
      const bool rInside = r > 0.0001 && r < 0.9999;
      if (sInside && rInside) return true;
      if (sInside && (r == 0 || r == 1)) return true;
      if (rInside && (s == 0 || s == 1)) return true;
    }
  }
  return !anyCrossing;
}

bool BridgeHoles() {
  int h = ProfileLastPolygon;
  for (int p = 1; p <= ProfileTotalPoints; ++p) {
    ProfileX[p] = ProfileAllX[p];
    ProfileY[p] = ProfileAllY[p];
  }
  std::vector<double> newX, newY;
  std::vector<std::uint8_t> newKind, newSteps;
  while (h > 0) {
    int bridgeE = 0, bridgeHole = 0, bridgeW = 0;
    const int first0 = ProfilePolygonFirst[0], last0 = ProfilePolygonLast[0];
    for (int e = first0; e <= last0 && bridgeE == 0; ++e) {
      bool duplicate = false;
      for (int o = first0; o <= last0 && !duplicate; ++o)
        duplicate = o != e && ProfileAllX[o] == ProfileAllX[e] && ProfileAllY[o] == ProfileAllY[e];
      if (duplicate) continue;
      for (int j = 1; j <= h && bridgeE == 0; ++j) {
        for (int w = ProfilePolygonFirst[j]; w <= ProfilePolygonLast[j]; ++w) {
          if (BridgeCrossesProfile(h, ProfileAllX[e], ProfileAllY[e], ProfileAllX[w], ProfileAllY[w])) continue;
          bridgeE = e, bridgeHole = j, bridgeW = w;
          break;
        }
      }
    }
    // No outline vertex sees a remaining hole: the hole crosses the outline.
    if (bridgeE == 0) return false;
    if (ProfileTotalPoints + 2 > ProfilePointBound) return false;

    const int holeFirst = ProfilePolygonFirst[bridgeHole], holeLast = ProfilePolygonLast[bridgeHole];
    const int holeSize = holeLast - holeFirst + 1;
    newX.clear(), newY.clear(), newKind.clear(), newSteps.clear();
    auto take = [&](int p) {
      newX.push_back(ProfileAllX[p]);
      newY.push_back(ProfileAllY[p]);
      newKind.push_back(ProfileAllPointKind[p]);
      newSteps.push_back(ProfileAllSplineSteps[p]);
    };
    for (int p = first0; p <= bridgeE; ++p) take(p);
    for (int i = 0; i < holeSize; ++i) take(holeFirst + (bridgeW - holeFirst + i) % holeSize);
    take(bridgeW);
    take(bridgeE);
    for (int p = bridgeE + 1; p <= last0; ++p) take(p);
    for (int j = 1; j <= h; ++j) {
      if (j == bridgeHole) continue;
      for (int p = ProfilePolygonFirst[j]; p <= ProfilePolygonLast[j]; ++p) take(p);
    }
    ProfilePolygonLast[0] = std::int16_t(last0 + holeSize + 2);
    for (int j = 1; j <= h; ++j) {
      const int shift = j < bridgeHole ? holeSize + 2 : 2;
      ProfilePolygonFirst[j] = std::int16_t(ProfilePolygonFirst[j] + shift);
      ProfilePolygonLast[j] = std::int16_t(ProfilePolygonLast[j] + shift);
    }
    for (int j = bridgeHole; j < h; ++j) {
      ProfilePolygonFirst[j] = ProfilePolygonFirst[j + 1];
      ProfilePolygonLast[j] = ProfilePolygonLast[j + 1];
    }
    --h;
    ProfileTotalPoints += 2;
    for (int p = 1; p <= ProfileTotalPoints; ++p) {
      ProfileAllX[p] = ProfileX[p] = newX[std::size_t(p - 1)];
      ProfileAllY[p] = ProfileY[p] = newY[std::size_t(p - 1)];
      ProfileAllPointKind[p] = newKind[std::size_t(p - 1)];
      ProfileAllSplineSteps[p] = newSteps[std::size_t(p - 1)];
    }
  }
  ProfilePointCount = ProfileTotalPoints;
  return true;
}

namespace {

// Whether edge i crosses edge k (i < k) inside both, edge j running from
// point j of ProfileX/ProfileY to the next one (point n closes to point 1).
bool OutlineEdgesCross(int i, int k, int n) {
  const int iEnd = i == n ? 1 : i + 1, kEnd = k == n ? 1 : k + 1;
  const double px = ProfileX[i], py = ProfileY[i];
  const double dx = ProfileX[iEnd] - px, dy = ProfileY[iEnd] - py;
  const double ax = ProfileX[k], ay = ProfileY[k];
  const double ex = ProfileX[kEnd] - ax, ey = ProfileY[kEnd] - ay;
  const double D = Cross(dx, dy, ex, ey);
  if (D == 0) return false;
  const double t = Cross(ax - px, ay - py, ex, ey) / D;
  const double u = Cross(ax - px, ay - py, dx, dy) / D;
  return t > 0.00001 && t < 0.99999 && u > 0.00001 && u < 0.99999;
}

}  // namespace

void CheckProfileOutline() {
  ProfileBuildOk = 1;
  const int n = ProfilePointCount;
  const int m = ProfileOpen == 1 ? n - 1 : n;
  // Edges 1..m are tested pairwise. An outline whose edges are all
  // parallel (or of no length) has no pair to test and is refused.
  bool anyPair = false;
  for (int i = 1; i <= n - 1 && !anyPair; ++i) {
    const double dx = ProfileX[i + 1] - ProfileX[i], dy = ProfileY[i + 1] - ProfileY[i];
    for (int k = i + 1; k <= m && !anyPair; ++k) {
      const int end = k == n ? 1 : k + 1;
      anyPair = Cross(dx, dy, ProfileX[end] - ProfileX[k], ProfileY[end] - ProfileY[k]) != 0;
    }
  }
  if (!anyPair) {
    ProfileBuildOk = 0;
    return;
  }
  // Two edges can cross inside both only where their boxes overlap (the
  // crossing lies in both), so the edges are swept in the order of their
  // left ends and each is tested against those whose box still reaches
  // it. An outline with a point that is not a number is tested pair by
  // pair, as no order holds for it.
  struct Box {
    double minX, maxX, minY, maxY;
    int edge;
  };
  std::vector<Box> boxes;
  boxes.reserve(std::size_t(std::max(m, 0)));
  bool ordered = true;
  for (int j = 1; j <= m; ++j) {
    const int end = j == n ? 1 : j + 1;
    const double x0 = ProfileX[j], x1 = ProfileX[end], y0 = ProfileY[j], y1 = ProfileY[end];
    if (std::isnan(x0) || std::isnan(x1) || std::isnan(y0) || std::isnan(y1)) ordered = false;
    boxes.push_back({std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1), j});
  }
  if (!ordered) {
    for (int i = 1; i <= n - 1; ++i)
      for (int k = i + 1; k <= m; ++k)
        if (OutlineEdgesCross(i, k, n)) {
          ProfileBuildOk = 0;
          return;
        }
    return;
  }
  std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.minX < b.minX; });
  std::vector<const Box*> reaching;
  for (const Box& box : boxes) {
    std::size_t kept = 0;
    for (const Box* other : reaching) {
      if (other->maxX < box.minX) continue;  // ends left of this and every later box
      reaching[kept++] = other;
      if (other->maxY < box.minY || box.maxY < other->minY) continue;
      if (OutlineEdgesCross(std::min(box.edge, other->edge), std::max(box.edge, other->edge), n)) {
        ProfileBuildOk = 0;
        return;
      }
    }
    reaching.resize(kept);
    reaching.push_back(&box);
  }
}

int FindRingPointIndex(bool front, int v) {
  const bool bevelled = (front ? ExtrusionFrontBevel : ExtrusionBackBevel) == 1 && !BevelInsetIgnored;
  const ProfileReals& xs = bevelled ? ProfileInsetPoints[0] : ProfileWorkX;
  const ProfileReals& ys = bevelled ? ProfileInsetPoints[1] : ProfileWorkY;
  const int total = ProfileWorkCounts[1];
  for (int j = 1; j <= total; ++j)
    if (xs[j] == ProfileX[v] && ys[j] == ProfileY[v]) return j;
  return 1;
}

bool IsInnerCapEdge(int i, int j, int a, int b) {
  const int d = std::abs(CapVertexMap[j] - CapVertexMap[i]);
  if (d != 1 && d != ProfilePointCount - 1) return true;
  if (ProfileLastPolygon <= 0) return false;
  for (int polygon = 0; polygon <= ProfileLastPolygon; ++polygon) {
    const bool aIn = a >= ProfileWorkFirst[polygon] && a <= ProfileWorkLast[polygon];
    const bool bIn = b >= ProfileWorkFirst[polygon] && b <= ProfileWorkLast[polygon];
    if (aIn && !bIn) return true;
  }
  return false;
}

void TriangulateCap(bool front) {
  // The map keeps each vertex's place in the outline before clipping; the
  // point count the edge test compares with is the outline's.
  const int n = ProfilePointCount;
  for (int v = 1; v <= n; ++v) CapVertexMap[v] = v;
  CapTriangleCount = 0;
  const std::int32_t backOffset =
      std::int32_t(std::lround(double(ProfileWorkCounts[1]) * ObjectSegments[ObjectCount]));
  // Each outline vertex's ring point, found once (the first ring point at
  // its place, as FindRingPointIndex finds it) and kept by the vertex's
  // place in the outline, which the clipping does not change.
  std::vector<int> ring(std::size_t(n) + 1, 1);
  {
    const bool bevelled = (front ? ExtrusionFrontBevel : ExtrusionBackBevel) == 1 && !BevelInsetIgnored;
    const ProfileReals& xs = bevelled ? ProfileInsetPoints[0] : ProfileWorkX;
    const ProfileReals& ys = bevelled ? ProfileInsetPoints[1] : ProfileWorkY;
    // The ring's places sorted (a stable sort keeps the first point of
    // each place first), then looked up by halving.
    struct Place {
      double x, y;
      int point;
    };
    const auto before = [](const Place& a, const Place& b) { return a.x < b.x || (!(b.x < a.x) && a.y < b.y); };
    std::vector<Place> places;
    places.reserve(std::size_t(std::max(ProfileWorkCounts[1], 0)));
    for (int j = 1; j <= ProfileWorkCounts[1]; ++j)
      if (!std::isnan(xs[j]) && !std::isnan(ys[j])) places.push_back({xs[j], ys[j], j});
    std::stable_sort(places.begin(), places.end(), before);
    for (int v = 1; v <= n; ++v) {
      if (std::isnan(ProfileX[v]) || std::isnan(ProfileY[v])) continue;
      const Place wanted{ProfileX[v], ProfileY[v], 0};
      const auto found = std::lower_bound(places.begin(), places.end(), wanted, before);
      if (found != places.end() && !before(wanted, *found)) ring[std::size_t(v)] = found->point;
    }
  }
  auto onEar = [&](int m, int c, int a) {
    ++CapTriangleCount;
    const int A = ring[std::size_t(CapVertexMap[m])];
    const int B = ring[std::size_t(CapVertexMap[c])];
    const int C = ring[std::size_t(CapVertexMap[a])];
    std::uint8_t edges = 0;
    if (IsInnerCapEdge(m, c, A, B)) edges |= front ? 1 : 2;
    if (IsInnerCapEdge(c, a, B, C)) edges |= front ? 2 : 1;
    if (IsInnerCapEdge(a, m, C, A)) edges |= 4;
    if (front) {
      WriteNewFacet(BuildCursor, A + NewPointBase, B + NewPointBase, C + NewPointBase, edges);
    } else {
      const std::int32_t base = NewPointBase + backOffset;
      WriteNewFacet(BuildCursor, C + base, B + base, A + base, edges);
    }
    ++BuildCursor;
  };
  ClipEarsInOrder(ProfileX, ProfileY, n, 0.0001, onEar, [](int m, int count) {
    RemoveAt(ProfileX, m, count);
    RemoveAt(ProfileY, m, count);
    RemoveAt(CapVertexMap, m, count);
  });
}

std::vector<std::array<int, 3>> EarClipPolygon(const std::vector<double>& x, const std::vector<double>& y) {
  const int n = int(std::min(x.size(), y.size()));
  std::vector<double> px(std::size_t(n) + 1), py(std::size_t(n) + 1);
  std::vector<int> index(std::size_t(n) + 1);
  for (int i = 1; i <= n; ++i) px[std::size_t(i)] = x[std::size_t(i - 1)], py[std::size_t(i)] = y[std::size_t(i - 1)], index[std::size_t(i)] = i - 1;
  std::vector<std::array<int, 3>> triangles;
  ClipEarsInOrder(px, py, n, 0.0001,
                  [&](int m, int c, int a) { triangles.push_back({index[std::size_t(m)], index[std::size_t(c)], index[std::size_t(a)]}); },
                  [&](int m, int count) {
                    RemoveAt(px, m, count);
                    RemoveAt(py, m, count);
                    RemoveAt(index, m, count);
                  });
  return triangles;
}

}  // namespace hv
