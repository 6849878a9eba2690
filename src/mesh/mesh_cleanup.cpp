// Mesh clean-up (mesh_cleanup.h).
#include "mesh/mesh_cleanup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "core/scene.h"
#include "platform/large_blocks.h"

namespace hv {

namespace {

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
  std::vector<std::int32_t> remap(static_cast<std::size_t>(last - first + 1), 0);
  int next = first;
  for (int p = first; p <= last; ++p) {
    if (!keep[std::size_t(p - first)]) continue;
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
  for (int p = last + 1; p <= end; ++p) CopyPoint(p - removed, p);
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

namespace {

// The points of the object in the weld's order: by x, equal x by number.
std::vector<std::int32_t> PointsByX(int first, int count) {
  struct Entry {
    double x;
    std::int32_t point;
  };
  std::vector<Entry> entries(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) entries[std::size_t(k)] = {PointX[first + k], first + k};
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.x < b.x || (a.x == b.x && a.point < b.point); });
  std::vector<std::int32_t> order(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) order[std::size_t(k)] = entries[std::size_t(k)].point;
  return order;
}

// The weld's choice for the point at order[i]: among the points before it
// in the order whose x lies less than the distance below its own, that are
// not merged yet and whose y and z differ by less than the distance, the
// lowest number; 0 for none. `first` numbers target.
int LowestNearByScan(const std::vector<std::int32_t>& order, std::size_t i, int first,
                     const std::vector<std::int32_t>& target) {
  const int p = order[i];
  int best = 0;
  for (std::size_t j = i; j-- > 0;) {
    const int q = order[j];
    if (PointX[p] - PointX[q] >= WeldDistance) break;
    if (target[std::size_t(q - first)] != q) continue;  // merged already
    if (std::fabs(PointY[p] - PointY[q]) < WeldDistance && std::fabs(PointZ[p] - PointZ[q]) < WeldDistance &&
        (best == 0 || q < best))
      best = q;
  }
  return best;
}

// The same choice through a hash of (y, z) cells twice the distance wide,
// over the points of the sliding x window: a point near p lies in p's cell
// or one of its eight neighbours. Only for coordinates small enough that
// the cell numbers are exact to far better than a cell.
class NearPointCells {
 public:
  static bool Suitable(int first, int count) {
    constexpr double limit = 2 * WeldDistance * 1099511627776.0;  // 2^40 cells
    for (int p = first; p < first + count; ++p)
      if (!(std::fabs(PointX[p]) < limit && std::fabs(PointY[p]) < limit && std::fabs(PointZ[p]) < limit))
        return false;
    return true;
  }

  NearPointCells(int first, int count) : first_(first) {
    std::size_t size = 16;
    while (size < 2 * std::size_t(count)) size *= 2;
    mask_ = size - 1;
    head_.assign(size, -1);
    next_.assign(std::size_t(count), -1);
    previous_.assign(std::size_t(count), -1);
    slot_.assign(std::size_t(count), 0);
  }

  void Add(int point) {
    const std::size_t k = std::size_t(point - first_);
    const std::size_t slot = Slot(Cell(PointY[point]), Cell(PointZ[point]));
    slot_[k] = slot;
    previous_[k] = -1;
    next_[k] = head_[slot];
    if (head_[slot] >= 0) previous_[std::size_t(head_[slot])] = std::int32_t(k);
    head_[slot] = std::int32_t(k);
  }

  void Remove(int point) {
    const std::size_t k = std::size_t(point - first_);
    if (previous_[k] >= 0) next_[std::size_t(previous_[k])] = next_[k];
    else head_[slot_[k]] = next_[k];
    if (next_[k] >= 0) previous_[std::size_t(next_[k])] = previous_[k];
  }

  // The points of the window are exactly those added and not removed.
  int LowestNear(int p, const std::vector<std::int32_t>& target) const {
    const std::int64_t cy = Cell(PointY[p]), cz = Cell(PointZ[p]);
    int best = 0;
    for (std::int64_t dy = -1; dy <= 1; ++dy)
      for (std::int64_t dz = -1; dz <= 1; ++dz) {
        const std::size_t slot = Slot(cy + dy, cz + dz);
        // Two neighbouring cells may share a slot: looking twice is harmless.
        for (std::int32_t k = head_[slot]; k >= 0; k = next_[std::size_t(k)]) {
          const int q = first_ + k;
          if (target[std::size_t(k)] != q) continue;
          if (std::fabs(PointY[p] - PointY[q]) < WeldDistance && std::fabs(PointZ[p] - PointZ[q]) < WeldDistance &&
              (best == 0 || q < best))
            best = q;
        }
      }
    return best;
  }

 private:
  static std::int64_t Cell(double v) { return std::int64_t(std::floor(v / (2 * WeldDistance))); }
  std::size_t Slot(std::int64_t y, std::int64_t z) const {
    std::uint64_t h = std::uint64_t(y) * 0x9E3779B97F4A7C15ull ^ (std::uint64_t(z) + 0x632BE59BD9B4E019ull);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return std::size_t(h) & mask_;
  }

  int first_;
  std::size_t mask_ = 0;
  std::vector<std::int32_t> head_, next_, previous_;
  std::vector<std::size_t> slot_;
};

}  // namespace

void WeldObjectPoints(int object) {
  if (object < 1 || object > ObjectCount || ObjectPointCount[object] < 2) return;
  const int first = ObjectFirstPoint[object];
  const int count = ObjectPointCount[object];
  const std::vector<std::int32_t> order = PointsByX(first, count);
  // target[p - first]: the point p merges into (itself when kept).
  std::vector<std::int32_t> target(static_cast<std::size_t>(count));
  for (int p = 0; p < count; ++p) target[std::size_t(p)] = first + p;
  // Points of one x column would each be compared with the whole column:
  // the cells find the near ones at once.
  const bool cells = count > 64 && NearPointCells::Suitable(first, count);
  NearPointCells window(first, cells ? count : 0);
  std::size_t oldest = 0;
  if (cells) window.Add(order[0]);
  for (std::size_t i = 1; i < order.size(); ++i) {
    const int p = order[i];
    int best = 0;
    if (cells) {
      while (PointX[p] - PointX[order[oldest]] >= WeldDistance) window.Remove(order[oldest++]);
      best = window.LowestNear(p, target);
      window.Add(p);
    } else {
      best = LowestNearByScan(order, i, first, target);
    }
    if (best != 0 && best < p) {
      target[std::size_t(p - first)] = best;
    } else if (best != 0) {
      // Keep the lower number: p takes over, best follows it.
      target[std::size_t(best - first)] = p;
    }
  }
  // Chains resolve to the kept point.
  for (int p = 0; p < count; ++p) {
    int t = target[std::size_t(p)];
    while (target[std::size_t(t - first)] != t) t = target[std::size_t(t - first)];
    target[std::size_t(p)] = t;
  }
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
    FacetV1[f] = target[std::size_t(FacetV1[f] - first)];
    FacetV2[f] = target[std::size_t(FacetV2[f] - first)];
    FacetV3[f] = target[std::size_t(FacetV3[f] - first)];
  }
  RemoveDegenerateFacets(object);
  RemoveUnusedPoints(object);
}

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

namespace {

// The unit normal of a facet (0 for a facet without area).
void FacetUnitNormal(int f, double n[3]) {
  const int a = FacetV1[f], b = FacetV2[f], c = FacetV3[f];
  const double ux = PointX[b] - PointX[a], uy = PointY[b] - PointY[a], uz = PointZ[b] - PointZ[a];
  const double vx = PointX[c] - PointX[a], vy = PointY[c] - PointY[a], vz = PointZ[c] - PointZ[a];
  double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (length > 1e-30) {
    nx /= length;
    ny /= length;
    nz /= length;
  }
  n[0] = nx;
  n[1] = ny;
  n[2] = nz;
}

// The corners of edge e (0: V1-V2, 1: V2-V3, 2: V3-V1) of facet f, the
// lower number first.
std::pair<std::uint32_t, std::uint32_t> EdgeCorners(int f, int e) {
  const std::int32_t corners[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
  const std::uint32_t p = std::uint32_t(corners[e]), q = std::uint32_t(corners[(e + 1) % 3]);
  return p < q ? std::pair{p, q} : std::pair{q, p};
}

// The edges of the facets first..first + count - 1, each as
// (facet - first) * 4 + edge in an Edge (32 bits hold up to 2^30 facets),
// sorted by (low corner, high corner) and, among equal corners, in facet
// and edge order. Each edge after the first of its corners is compared with
// that first one. Only the facet and edge are stored: the corners are read
// back from the facet, so the list is a quarter of what (corners, facet)
// pairs would take, and a fresh list's pages, not the sorting, are most of
// the cost on a large mesh.
template <class Edge>
void MarkSortedEdges(int first, std::size_t count, double cosine, bool showOthers) {
  const auto facetOf = [first](Edge edge) { return first + int(edge >> 2); };
  const auto highOf = [&](Edge edge) { return EdgeCorners(facetOf(edge), int(edge & 3)).second; };
  std::uint32_t low = ~0u, high = 0;
  for (std::size_t k = 0; k < count; ++k)
    for (int e = 0; e < 3; ++e) {
      const std::uint32_t corner = EdgeCorners(first + int(k), e).first;
      low = std::min(low, corner);
      high = std::max(high, corner);
    }
  // A counting sort on the low corner, straight from the facets in facet
  // order; the few edges of one low corner are then put in order of the
  // high corner, stably.
  const std::size_t edgeCount = count * 3;
  const auto edges = MakeLargeArray<Edge>(edgeCount);
  std::vector<std::uint32_t> starts(std::size_t(high - low) + 2, 0);
  for (std::size_t k = 0; k < count; ++k)
    for (int e = 0; e < 3; ++e) ++starts[std::size_t(EdgeCorners(first + int(k), e).first - low) + 1];
  for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
  {
    std::vector<std::uint32_t> at(starts.begin(), starts.end() - 1);
    for (std::size_t k = 0; k < count; ++k)
      for (int e = 0; e < 3; ++e)
        edges[at[std::size_t(EdgeCorners(first + int(k), e).first - low)]++] = Edge(k * 4 + std::size_t(e));
  }
  for (std::size_t b = 0; b + 1 < starts.size(); ++b) {
    if (starts[b + 1] - starts[b] > 32) {  // a fan around one corner
      std::stable_sort(edges.get() + starts[b], edges.get() + starts[b + 1],
                       [&](Edge x, Edge y) { return highOf(x) < highOf(y); });
      continue;
    }
    for (std::uint32_t i = starts[b] + 1; i < starts[b + 1]; ++i) {
      const Edge moving = edges[i];
      const std::uint32_t key = highOf(moving);
      std::uint32_t j = i;
      for (; j > starts[b] && key < highOf(edges[j - 1]); --j) edges[j] = edges[j - 1];
      edges[j] = moving;
    }
  }
  for (std::size_t k = 0; k < edgeCount;) {
    const Edge firstEdge = edges[k];
    const int other = facetOf(firstEdge);
    const int otherEdge = int(firstEdge & 3);
    const auto corners = EdgeCorners(other, otherEdge);
    double n2[3];
    bool n2Known = false;
    for (++k; k < edgeCount && EdgeCorners(facetOf(edges[k]), int(edges[k] & 3)) == corners; ++k) {
      const int f = facetOf(edges[k]);
      const int e = int(edges[k] & 3);
      if (!n2Known) FacetUnitNormal(other, n2);
      n2Known = true;
      double n1[3];
      FacetUnitNormal(f, n1);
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

}  // namespace

void MarkEdgesByAngle(int object, double cosine, bool showOthers) {
  if (object < 1 || object > ObjectCount) return;
  const int firstFacet = ObjectFirstFacet[object];
  const int lastFacet = ObjectLastFacet[object];
  if (lastFacet < firstFacet) return;
  const std::size_t count = std::size_t(lastFacet - firstFacet + 1);
  if (count <= (std::size_t(1) << 30))
    MarkSortedEdges<std::uint32_t>(firstFacet, count, cosine, showOthers);
  else
    MarkSortedEdges<std::uint64_t>(firstFacet, count, cosine, showOthers);
}

// ---- Degenerate facets ----------------------------------------------------------------

namespace {

void MoveFacet(int to, int from) {
  FacetV1[to] = FacetV1[from];
  FacetV2[to] = FacetV2[from];
  FacetV3[to] = FacetV3[from];
  FacetEdgeLines[to] = FacetEdgeLines[from];
  FacetSmoothOff[to] = FacetSmoothOff[from];
  FacetFlags[to] = FacetFlags[from];
  for (int k = 0; k < 6; ++k) {
    FacetUvA[k][to] = FacetUvA[k][from];
    FacetUvB[k][to] = FacetUvB[k][from];
  }
}

}  // namespace

void RemoveDegenerateFacets(int object) {
  if (object < 1 || object > ObjectCount) return;
  const int first = ObjectFirstFacet[object];
  const int last = ObjectLastFacet[object];
  int kept = first;
  for (int f = first; f <= last; ++f) {
    if (FacetV1[f] == FacetV2[f] || FacetV2[f] == FacetV3[f] || FacetV1[f] == FacetV3[f]) continue;
    if (kept != f) MoveFacet(kept, f);
    ++kept;
  }
  const int removed = last + 1 - kept;
  if (removed == 0) return;
  ObjectFacetCount[object] -= removed;
  ObjectLastFacet[object] -= removed;
  const int end = ObjectLastFacet[ObjectCount];
  for (int f = last + 1; f <= end; ++f) MoveFacet(f - removed, f);
  for (int later = object + 1; later <= ObjectCount; ++later) {
    ObjectFirstFacet[later] -= removed;
    ObjectLastFacet[later] -= removed;
  }
}

}  // namespace hv
