// Mesh clean-up (mesh_cleanup.h).
#include "edit/mesh_cleanup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "core/scene.h"
#include "persist/scene_reset.h"

namespace hv {

namespace {

// Tidies one object's mesh inside the global point and facet arrays: it welds coincident points,
// drops points that no facet uses, and marks facet edges by the angle between the facets that
// share them. Welding redirects facet corners to the kept points, then removes degenerate facets
// and at last the unused points. Dropping points closes the gap by moving the later objects'
// points down, so point numbers held elsewhere can go stale, even those of other objects. Marking
// edges moves nothing and changes only FacetEdgeLines.
constexpr double WeldDistance = 0.00001;

void CopyPoint(int to, int from) {
  PointX[to] = PointX[from];
  PointY[to] = PointY[from];
  PointZ[to] = PointZ[from];
  PointFrame0X[to] = PointFrame0X[from];
  PointFrame0Y[to] = PointFrame0Y[from];
  PointFrame0Z[to] = PointFrame0Z[from];
  PointDisplayX[to] = PointDisplayX[from];
  PointDisplayY[to] = PointDisplayY[from];
  PointDisplayZ[to] = PointDisplayZ[from];
  PointFlags[to] = PointFlags[from];
}

// Keeps the object's points whose entry in `keep` (indexed from the first
// point) is set, in order; corners of the object's facets are renumbered by
// `remap` (old global number -> new global number), later objects shift.
void CompactPoints(int object, const std::vector<std::uint8_t>& keep) {
  const int first = ObjectFirstPoint[object];
  const int last = ObjectLastPoint[object];
  // Dropped points keep 0 here, and the facet loop below writes what it finds. No facet may
  // therefore use a dropped point; RemoveUnusedPoints ensures this by flagging each corner.
  std::vector<std::int32_t> remap(static_cast<std::size_t>(last - first + 1), 0);
  int next = first;
  for (int p = first; p <= last; ++p) {
    if (!keep[std::size_t(p - first)]) continue;
    // next never runs ahead of p, so no point is overwritten before it has been read. With points
    // 10 to 12 and keep 1, 0, 1, point 12 moves to 11, next ends at 12, and removed is 13 - 12 =
    // 1.
    if (next != p) CopyPoint(next, p);
    remap[std::size_t(p - first)] = next;
    ++next;
  }
  const int removed = last + 1 - next;
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
    FacetV1[f] = remap[std::size_t(FacetV1[f] - first)];
    FacetV2[f] = remap[std::size_t(FacetV2[f] - first)];
    FacetV3[f] = remap[std::size_t(FacetV3[f] - first)];
  }
  if (removed == 0) return;
  // The later objects' points, not yet moved: up to the last object's end.
  const int end = ObjectLastPoint[ObjectCount];
  ObjectPointCount[object] -= removed;
  ObjectLastPoint[object] -= removed;
  // Rising order keeps each source intact until it is copied. last still holds the old end, so the
  // copy starts at the next object's points.
  for (int p = last + 1; p <= end; ++p) CopyPoint(p - removed, p);
  // One offset serves all later objects, which relies on points being stored in object order
  // without overlap.
  for (int later = object + 1; later <= ObjectCount; ++later) {
    ObjectFirstPoint[later] -= removed;
    ObjectLastPoint[later] -= removed;
    for (int f = ObjectFirstFacet[later]; f <= ObjectLastFacet[later]; ++f) {
      FacetV1[f] -= removed;
      FacetV2[f] -= removed;
      FacetV3[f] -= removed;
    }
  }
}

}  // namespace

void WeldObjectPoints(int object) {
  if (object < 1 || object > ObjectCount || ObjectPointCount[object] < 2) return;
  const int first = ObjectFirstPoint[object];
  const int count = ObjectPointCount[object];
  std::vector<std::int32_t> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), first);
  // Sorting by X lets the scan below stop at the first point too far away in X. Equal X falls back
  // to the point number, which makes the order definite.
  std::sort(order.begin(), order.end(), [](std::int32_t a, std::int32_t b) {
    return PointX[a] < PointX[b] || (PointX[a] == PointX[b] && a < b);
  });
  // target[p - first]: the point p merges into (itself when kept).
  std::vector<std::int32_t> target(static_cast<std::size_t>(count));
  for (int p = 0; p < count; ++p) target[std::size_t(p)] = first + p;
  for (std::size_t i = 1; i < order.size(); ++i) {
    const int p = order[i];
    // 0 stands for no match, so point numbers must start above 0.
    int best = 0;
    for (std::size_t j = i; j-- > 0;) {
      const int q = order[j];
      if (PointX[p] - PointX[q] >= WeldDistance) break;
      if (target[std::size_t(q - first)] != q) continue;  // merged already
      if (std::fabs(PointY[p] - PointY[q]) < WeldDistance && std::fabs(PointZ[p] - PointZ[q]) < WeldDistance &&
          (best == 0 || q < best))
        best = q;
    }
    // Example: points 5 and 3 have X 0 and 0.000005 and equal Y and Z. Point 3 comes second in the
    // order and finds 5; as 5 is the higher number, 5 is redirected to 3.
    if (best != 0 && best < p) {
      target[std::size_t(p - first)] = best;
    } else if (best != 0) {
      // Keep the lower number: p takes over, best follows it.
      target[std::size_t(best - first)] = p;
    }
  }
  // Chains resolve to the kept point.
  for (int p = 0; p < count; ++p) {
    // Each link leads to a lower number, so the walk ends. With 7 to 5 and 5 to 3, point 7
    // resolves to 3.
    int t = target[std::size_t(p)];
    while (target[std::size_t(t - first)] != t) t = target[std::size_t(t - first)];
    target[std::size_t(p)] = t;
  }
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
    FacetV1[f] = target[std::size_t(FacetV1[f] - first)];
    FacetV2[f] = target[std::size_t(FacetV2[f] - first)];
    FacetV3[f] = target[std::size_t(FacetV3[f] - first)];
  }
  // Merging can leave a facet with two equal corners. Facets go before points, so that points used
  // only by removed facets count as unused.
  RemoveDegenerateFacets(object);
  RemoveUnusedPoints(object);
}

// An object without facets loses all its points here.
void RemoveUnusedPoints(int object) {
  if (object < 1 || object > ObjectCount || ObjectPointCount[object] < 1) return;
  const int first = ObjectFirstPoint[object];
  std::vector<std::uint8_t> used(static_cast<std::size_t>(ObjectPointCount[object]), 0);
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
    used[std::size_t(FacetV1[f] - first)] = 1;
    used[std::size_t(FacetV2[f] - first)] = 1;
    used[std::size_t(FacetV3[f] - first)] = 1;
  }
  CompactPoints(object, used);
}

// Compares the cosine with the dot product of the facets' unit normals, so flatter pairs give
// higher values. With cosine 0.5, a pair at 30 degrees (0.87) gets its edge bits set in both
// facets. A pair at 90 degrees (0) has them cleared if showOthers is set and left alone otherwise.
// An edge with a single facet keeps its bit.
void MarkEdgesByAngle(int object, double cosine, bool showOthers) {
  if (object < 1 || object > ObjectCount) return;
  const int firstFacet = ObjectFirstFacet[object];
  const int lastFacet = ObjectLastFacet[object];
  if (lastFacet < firstFacet) return;
  const std::size_t count = std::size_t(lastFacet - firstFacet + 1);
  std::vector<double> normals(count * 3);
  for (int f = firstFacet; f <= lastFacet; ++f) {
    const int a = FacetV1[f], b = FacetV2[f], c = FacetV3[f];
    const double ux = PointX[b] - PointX[a], uy = PointY[b] - PointY[a], uz = PointZ[b] - PointZ[a];
    const double vx = PointX[c] - PointX[a], vy = PointY[c] - PointY[a], vz = PointZ[c] - PointZ[a];
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A facet with practically no area keeps its tiny vector, which avoids a division by zero and
    // makes its dot products about 0.
    if (length > 1e-30) {
      nx /= length;
      ny /= length;
      nz /= length;
    }
    double* n = &normals[std::size_t(f - firstFacet) * 3];
    n[0] = nx;
    n[1] = ny;
    n[2] = nz;
  }
  // Every facet edge as (low corner, high corner) and (facet, edge bit),
  // sorted by corners and, among equal corners, in facet order: each edge
  // after the first of its corners is compared with that first one.
  struct EdgeEntry {
    // key holds the low corner in its upper 32 bits and the high corner below. here is facet * 4 +
    // edge: facet 6, edge 1 gives 25, and 25 >> 2 is 6, 25 & 3 is 1.
    std::uint64_t key, here;
  };
  std::vector<EdgeEntry> edges;
  edges.reserve(count * 3);
  for (int f = firstFacet; f <= lastFacet; ++f) {
    const std::int32_t corners[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
    for (int e = 0; e < 3; ++e) {
      std::uint32_t p = std::uint32_t(corners[e]), q = std::uint32_t(corners[(e + 1) % 3]);
      // Neighbouring facets may run along a shared edge in opposite directions; ordering the
      // corners gives both the same key.
      if (p > q) std::swap(p, q);
      edges.push_back({(std::uint64_t(p) << 32) | q, (std::uint64_t(std::uint32_t(f)) << 2) | std::uint64_t(e)});
    }
  }
  // A counting sort on the low corner keeps facet order; the few edges of
  // one low corner are then put in order of the high corner, stably.
  std::uint32_t low = ~0u, high = 0;
  for (const EdgeEntry& e : edges) {
    low = std::min(low, std::uint32_t(e.key >> 32));
    high = std::max(high, std::uint32_t(e.key >> 32));
  }
  if (!edges.empty()) {
    // Counts go one place up, so that the running sum turns them into start positions. Low corners
    // 4, 4 and 6 give 0, 2, 2, 3: the bucket of 5 is empty and the last entry is the end.
    std::vector<std::uint32_t> starts(std::size_t(high - low) + 2, 0);
    for (const EdgeEntry& e : edges) ++starts[std::size_t(std::uint32_t(e.key >> 32) - low) + 1];
    for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    std::vector<EdgeEntry> sorted(edges.size());
    std::vector<std::uint32_t> at(starts.begin(), starts.end() - 1);
    for (const EdgeEntry& e : edges) sorted[at[std::size_t(std::uint32_t(e.key >> 32) - low)]++] = e;
    for (std::size_t b = 0; b + 1 < starts.size(); ++b) {
      // The insertion sort below is quadratic, so big buckets take the library sort. Both keep
      // equal keys in facet order.
      if (starts[b + 1] - starts[b] > 32) {  // a fan around one corner
        std::stable_sort(sorted.begin() + starts[b], sorted.begin() + starts[b + 1],
                         [](const EdgeEntry& x, const EdgeEntry& y) { return x.key < y.key; });
        continue;
      }
      for (std::uint32_t i = starts[b] + 1; i < starts[b + 1]; ++i)
        for (std::uint32_t j = i; j > starts[b] && sorted[j].key < sorted[j - 1].key; --j)
          std::swap(sorted[j], sorted[j - 1]);
    }
    edges.swap(sorted);
  }
  for (std::size_t k = 0; k < edges.size();) {
    const std::size_t start = k;
    const int other = int(edges[start].here >> 2);
    const int otherEdge = int(edges[start].here & 3);
    // Where three or more facets share an edge, each later one is compared with the first, so the
    // last comparison decides the first facet's bit when showOthers is set.
    for (++k; k < edges.size() && edges[k].key == edges[start].key; ++k) {
      const int f = int(edges[k].here >> 2);
      const int e = int(edges[k].here & 3);
      const double* n1 = &normals[std::size_t(f - firstFacet) * 3];
      const double* n2 = &normals[std::size_t(other - firstFacet) * 3];
      const double dot = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
      if (showOthers ? dot > cosine : dot >= cosine) {
        FacetEdgeLines[f] = std::uint8_t(FacetEdgeLines[f] | (1 << e));
        FacetEdgeLines[other] = std::uint8_t(FacetEdgeLines[other] | (1 << otherEdge));
      } else if (showOthers) {
        FacetEdgeLines[f] = std::uint8_t(FacetEdgeLines[f] & ~(1 << e));
        FacetEdgeLines[other] = std::uint8_t(FacetEdgeLines[other] & ~(1 << otherEdge));
      }
    }
  }
}

}  // namespace hv
