// Mesh modelling beside a plain peer doing the same work in the same run;
// "ratio" is ours over the peer.
// - Loop subdivision of a closed 100,352-facet mesh (a torus grid) to levels
//   1, 2 and 3 through the subdivision cache, on one thread and on eight
//   (the peer always on one); the peer refines the same
//   mesh with the same rules, pairing edges in a hash map.
// - Weld of 1,000,000 points (every point twice); the peer sorts the points
//   by x and merges exact neighbours within the same box tolerance.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "app/install.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/mesh_edit_state.h"
#include "mesh/subdivision_cache.h"
#include "mesh/weld.h"
#include "persist/scene_reset.h"
#include "platform/system.h"

namespace hv {
namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Both inputs are totals over all passes, so the counters show per-pass means, while the ratio
// needs no division because the pass count cancels out. A peer total of zero gives a ratio of 0
// instead of a division by zero.
void ReportTimes(benchmark::State& state, double ours, double peer, std::int64_t passes) {
  state.counters["ours_ms"] = ours / double(passes);
  state.counters["peer_ms"] = peer / double(passes);
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}

// Facet corners are zero-based indices into this mesh's own points; AddObject shifts them to scene
// point numbers.
struct Mesh {
  std::vector<Vec3d> points;
  std::vector<std::array<int, 3>> facets;
};

// A torus of n x m quads, two facets each.
Mesh Torus(int n, int m) {
  Mesh mesh;
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      // i runs round the ring and j round the tube, stored row by row, so point (i, j) has index j
      // * n + i.
      const double u = 2 * std::numbers::pi * i / n, v = 2 * std::numbers::pi * j / m;
      mesh.points.push_back({(100 + 30 * std::cos(v)) * std::cos(u), 30 * std::sin(v), (100 + 30 * std::cos(v)) * std::sin(u)});
    }
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      // The modulo joins the last column and row back to the first, which closes the surface. With
      // n = 224, i = 223 and j = 0 the corners are a = 223, b = 0, c = 224, d = 447.
      const int a = j * n + i, b = j * n + (i + 1) % n, c = ((j + 1) % m) * n + (i + 1) % n, d = ((j + 1) % m) * n + i;
      mesh.facets.push_back({a, b, c});
      mesh.facets.push_back({a, c, d});
    }
  return mesh;
}

// The static's initialiser runs only on the first call, so hooks and the memory override are set
// once per process, while the clearing below it runs before each pass.
void EmptyScene() {
  static bool ready = [] {
    InstallAllHooks();
    SetAvailableMemoryOverride(std::int64_t{1} << 34);
    return true;
  }();
  (void)ready;
  ClearScene();
  ObjectCount = 0;
  EnsureGeometryCapacity(-1, 0);
}

// Appends the mesh behind the last object's point and facet ranges and returns its number, counted
// from 1. Capacity is ensured first because the loops below write straight into the scene arrays.
int AddObject(const Mesh& mesh) {
  EnsureGeometryCapacity(int(mesh.points.size()), int(mesh.facets.size()));
  const int n = ObjectCount + 1;
  ResetObjectSlot(n);
  ObjectCount = n;
  ObjectKind[n] = KindMesh;
  ObjectPointCount[n] = int(mesh.points.size());
  // The first object reads slot 0 as its predecessor. If that slot's last point is 0, a mesh of
  // 50,176 points takes numbers 1 to 50,176.
  ObjectFirstPoint[n] = ObjectLastPoint[n - 1] + 1;
  ObjectLastPoint[n] = ObjectFirstPoint[n] + ObjectPointCount[n] - 1;
  ObjectFacetCount[n] = int(mesh.facets.size());
  ObjectFirstFacet[n] = ObjectLastFacet[n - 1] + 1;
  ObjectLastFacet[n] = ObjectFirstFacet[n] + ObjectFacetCount[n] - 1;
  for (std::size_t k = 0; k < mesh.points.size(); ++k) {
    const int p = ObjectFirstPoint[n] + int(k);
    PointX[p] = PointFrame0X[p] = PointDisplayX[p] = mesh.points[k].X;
    PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = mesh.points[k].Y;
    PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = mesh.points[k].Z;
    PointFlags[p] = 0;
  }
  for (std::size_t k = 0; k < mesh.facets.size(); ++k) {
    const int f = ObjectFirstFacet[n] + int(k);
    FacetV1[f] = ObjectFirstPoint[n] + mesh.facets[k][0];
    FacetV2[f] = ObjectFirstPoint[n] + mesh.facets[k][1];
    FacetV3[f] = ObjectFirstPoint[n] + mesh.facets[k][2];
    FacetFlags[f] = 0;
    FacetEdgeLines[f] = FacetSmoothOff[f] = 0;
  }
  ObjectShownInGroup[n][CurrentObjectGroup] = 1;
  // WeldSelection is called without an object number, so the new object has to be marked as
  // selected here.
  ObjectSelectedInGroup[n][CurrentObjectGroup] = 1;
  return n;
}

// One Loop level the plain way: edges found through a hash map of point
// pairs, neighbour sums through per-point lists.
Mesh PeerLoopLevel(const Mesh& in) {
  const int n = int(in.points.size());
  std::unordered_map<std::uint64_t, int> edgeOf;
  std::vector<std::array<int, 4>> edges;  // a, b, opposite 1, opposite 2
  std::vector<std::vector<int>> ring(static_cast<std::size_t>(n));
  // The smaller index goes into the high 32 bits, so both directions of an edge share a key: (5,
  // 2) and (2, 5) both give 2 in the high half and 5 in the low.
  auto key = [](int a, int b) { return (std::uint64_t(std::min(a, b)) << 32) | std::uint32_t(std::max(a, b)); };
  std::vector<std::array<int, 3>> facetEdges(in.facets.size());
  for (std::size_t f = 0; f < in.facets.size(); ++f)
    for (int s = 0; s < 3; ++s) {
      const int a = in.facets[f][std::size_t(s)], b = in.facets[f][std::size_t((s + 1) % 3)],
                c = in.facets[f][std::size_t((s + 2) % 3)];
      // emplace leaves an existing entry alone, so on the second visit the iterator leads to the
      // number the edge got on the first.
      auto [it, added] = edgeOf.emplace(key(a, b), int(edges.size()));
      if (added) {
        // The -1 stands until the edge's second facet supplies its opposite corner. The edge-point
        // loop indexes with it unchecked, so the input must be closed.
        edges.push_back({a, b, c, -1});
        // Neighbours are recorded only when an edge is new, so each appears once in the ring and
        // the ring's size is the point's valence.
        ring[std::size_t(a)].push_back(b);
        ring[std::size_t(b)].push_back(a);
      } else {
        edges[std::size_t(it->second)][3] = c;
      }
      facetEdges[f][std::size_t(s)] = it->second;
    }
  Mesh out;
  // Old points keep their indices and the point of edge e goes to n + e, which the facet loop
  // relies on.
  out.points.resize(std::size_t(n) + edges.size());
  for (int p = 0; p < n; ++p) {
    const int k = int(ring[std::size_t(p)].size());
    // Every point of the torus has six neighbours, at each level, so this mesh takes the constant:
    // the point keeps 1 - 6 * 0.0625 = 0.625 of itself.
    const double beta = k == 6 ? 0.0625 : LoopBeta(k);
    Vec3d sum;
    for (int q : ring[std::size_t(p)]) {
      sum.X += in.points[std::size_t(q)].X;
      sum.Y += in.points[std::size_t(q)].Y;
      sum.Z += in.points[std::size_t(q)].Z;
    }
    const double self = 1 - k * beta;
    const Vec3d& v = in.points[std::size_t(p)];
    out.points[std::size_t(p)] = {self * v.X + beta * sum.X, self * v.Y + beta * sum.Y, self * v.Z + beta * sum.Z};
  }
  for (std::size_t e = 0; e < edges.size(); ++e) {
    const auto& [a, b, c, d] = edges[e];
    const Vec3d &A = in.points[std::size_t(a)], &B = in.points[std::size_t(b)], &C = in.points[std::size_t(c)],
                &D = in.points[std::size_t(d)];
    // The weights add up to 1: three eighths for each end of the edge and one eighth for each
    // opposite corner.
    out.points[std::size_t(n) + e] = {0.375 * (A.X + B.X) + 0.125 * (C.X + D.X), 0.375 * (A.Y + B.Y) + 0.125 * (C.Y + D.Y),
                                      0.375 * (A.Z + B.Z) + 0.125 * (C.Z + D.Z)};
  }
  out.facets.reserve(in.facets.size() * 4);
  for (std::size_t f = 0; f < in.facets.size(); ++f) {
    const auto& [a, b, c] = in.facets[f];
    const int ab = n + facetEdges[f][0], bc = n + facetEdges[f][1], ca = n + facetEdges[f][2];
    // Three corner facets and a middle one replace each facet, all listed in the parent's winding.
    out.facets.push_back({a, ab, ca});
    out.facets.push_back({ab, bc, ca});
    out.facets.push_back({ab, b, bc});
    out.facets.push_back({ca, bc, c});
  }
  return out;
}

void BM_LoopSubdivision100kFacets(benchmark::State& state) {
  const int level = int(state.range(0));
  const int threads = int(state.range(1));
  const Mesh torus = Torus(224, 224);  // 100,352 facets
  double ours = 0, peer = 0;
  std::int64_t passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyScene();
    const int o = AddObject(torus);
    ObjectRecords[o].SubdivisionOn = 1;
    ObjectRecords[o].SubdivisionEditLevel = std::uint8_t(level);
    ObjectRecords[o].SubdivisionRenderLevel = std::uint8_t(level);
    RenderWorkerCount = threads;
    state.ResumeTiming();
    const auto start = Clock::now();
    BuildSubdivisionCache(o);
    ours += Ms(start);
    state.PauseTiming();
    // Set back to one so that the thread count under test applies to our build alone.
    RenderWorkerCount = 1;
    int points = 0, facets = 0;
    // Each level multiplies the facets by four, hence the shift by two bits per level: level 3
    // must give 100,352 * 64 = 6,422,528.
    if (!SubdivisionLevelCounts(o, level, &points, &facets) || facets != int(torus.facets.size()) << (2 * level))
      state.SkipWithError("wrong facet count");
    const auto peerStart = Clock::now();
    // The copy of the input mesh counts towards the peer's time.
    Mesh m = torus;
    for (int l = 0; l < level; ++l) m = PeerLoopLevel(m);
    peer += Ms(peerStart);
    if (int(m.points.size()) != points) state.SkipWithError("peer point count differs");
    FreeAllSubdivisionCaches();
    ++passes;
    state.ResumeTiming();
  }
  ReportTimes(state, ours, peer, passes);
}
BENCHMARK(BM_LoopSubdivision100kFacets)
    ->ArgsProduct({{1, 2, 3}, {1, 8}})
    ->ArgNames({"level", "threads"})
    ->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer weld: sort by x, scan the band, first point of a cluster keeps.
int PeerWeld(const Mesh& mesh, double tolerance) {
  std::vector<int> order(mesh.points.size());
  std::iota(order.begin(), order.end(), 0);
  // Indices are sorted, not points, so target can be kept by original point number.
  std::sort(order.begin(), order.end(), [&](int a, int b) { return mesh.points[std::size_t(a)].X < mesh.points[std::size_t(b)].X; });
  std::vector<int> target(mesh.points.size(), -1);
  int welded = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Vec3d& p = mesh.points[std::size_t(order[i])];
    // A welded point never becomes a keeper, so clusters do not chain. With points at x = 0, 0.6
    // and 1.2 tolerances, the first takes the second and the third stays.
    if (target[std::size_t(order[i])] >= 0) continue;
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      const Vec3d& q = mesh.points[std::size_t(order[j])];
      // The order is by x, so every later point is at least as far away and the scan can stop.
      if (q.X - p.X >= tolerance) break;
      if (target[std::size_t(order[j])] < 0 && std::fabs(q.Y - p.Y) < tolerance && std::fabs(q.Z - p.Z) < tolerance) {
        target[std::size_t(order[j])] = order[i];
        ++welded;
      }
    }
  }
  return welded;
}

void BM_Weld1MPoints(benchmark::State& state) {
  // 500,000 points of a torus, each stored twice, one facet per pair of
  // copies so that every point is used.
  const Mesh torus = Torus(1000, 500);
  Mesh doubled;
  for (const Vec3d& p : torus.points) {
    doubled.points.push_back(p);
    doubled.points.push_back(p);
  }
  for (std::size_t f = 0; f < torus.facets.size(); f += 2) {
    const auto& t = torus.facets[f];
    // Point k has its copies at 2k and 2k + 1. Stepping by two takes the first facet of each quad,
    // where every torus point is once each of the three corners, so both copies are used.
    doubled.facets.push_back({2 * t[0], 2 * t[1] + 1, 2 * t[2]});
  }
  double ours = 0, peer = 0;
  std::int64_t passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyScene();
    const int o = AddObject(doubled);
    // Must equal the tolerance passed to PeerWeld below, or the two welds would do different work.
    WeldTolerance = 0.00001;
    SelectionMode = 0;
    BooleanRunning = 255;  // no undo step in the timing
    state.ResumeTiming();
    const auto start = Clock::now();
    WeldSelection();
    ours += Ms(start);
    state.PauseTiming();
    BooleanRunning = 0;
    // Neighbouring torus points lie far more than the tolerance apart, so only the twins merge and
    // 500,000 points should remain.
    if (ObjectPointCount[o] > 500000) state.SkipWithError("points not welded");
    const auto peerStart = Clock::now();
    const int welded = PeerWeld(doubled, 0.00001);
    peer += Ms(peerStart);
    if (welded != 500000) state.SkipWithError("peer weld count");
    ++passes;
    state.ResumeTiming();
  }
  ReportTimes(state, ours, peer, passes);
}
BENCHMARK(BM_Weld1MPoints)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace hv
