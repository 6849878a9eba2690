// The world tree's build phases on a bumpy-sphere mesh of 250,000,
// 1,000,000 and 4,000,000 facets, on 8 render threads and on 1: the split
// of the tree (BuildSpaceFaceTree) and its runs' balls and corners
// (BuildSpaceTreeChunks), each timed alone after one whole render set-up.
// The peer in the same run is a plain pass over the mesh's facets that
// reads each one's three corners into a box, so that the ratios say
// something whatever the machine's load; "split_ratio" and "chunks_ratio"
// are ours over it. A digest of the tree, its balls and corners prints on
// stderr so that a change to the build can be seen to make the same tree.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "bumpy_sphere_mesh.h"
#include "core/capacity.h"
#include "core/maths.h"
#include "core/scene.h"
#include "platform/system.h"
#include "raytrace/camera_space.h"
#include "raytrace/face_clip.h"
#include "raytrace/face_trees.h"
#include "raytrace/object_bounds.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_scene.h"
#include "raytrace/render_setup.h"

namespace hv {
namespace {

int BuiltRings = 0;

void BuildSphereScene(int rings) {
  if (BuiltRings == rings) return;
  BuiltRings = rings;
  const int segments = 2 * rings;
  SetAvailableMemoryOverride(std::int64_t{1} << 40);
  BuildBumpySphereMesh(rings, segments);
  CurrentMatrix = LoadedMatrix{};
  SetViewForImage(640, 480, 700);
}

std::uint64_t SpaceTreeDigest() {
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
  for (int i = 0; i <= SpaceTreeNodeCount; ++i) {
    const SpaceTreeNode& n = SpaceTreeNodes[std::size_t(i)];
    for (double v : {n.MinX, n.MinY, n.MinZ, n.MaxX, n.MaxY, n.MaxZ}) mix(std::bit_cast<std::uint64_t>(v));
    mix(std::uint64_t(n.FaceCount));
    mix(std::uint64_t(n.LowerChild));
    mix(std::uint64_t(n.UpperChild));
    const int runs = (n.FaceCount + SpaceChunkFacets - 1) / SpaceChunkFacets;
    for (int k = 0; k < n.FaceCount; ++k) mix(std::uint64_t(n.FaceList[k].Facet) << 8 | n.FaceList[k].Copies);
    if (n.ChunkSpheres != nullptr)
      for (int k = 0; k < 4 * runs; ++k) mix(std::bit_cast<std::uint32_t>(n.ChunkSpheres[k]));
    if (n.FacetSpheres != nullptr)
      for (int k = 0; k < 4 * SpaceChunkFacets * runs; ++k)
        mix(std::bit_cast<std::uint32_t>(n.FacetSpheres[k]));
    if (n.FacetCorners != nullptr)
      for (int k = 0; k < FacetCornerBytes * SpaceChunkFacets * runs; ++k)
        mix(std::uint8_t(n.FacetCorners[k]));
  }
  return h;
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The peer: every facet's corners' box, summed so that none is dropped.
double PeerMs() {
  const auto start = std::chrono::steady_clock::now();
  double sum = 0;
  for (int f = 1; f <= ObjectFacetCount[1]; ++f) {
    const int p[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
    double lo = 1e300, hi = -1e300;
    for (int c : p) {
      lo = std::min({lo, PointDisplayX[c], PointDisplayY[c], PointDisplayZ[c]});
      hi = std::max({hi, PointDisplayX[c], PointDisplayY[c], PointDisplayZ[c]});
    }
    sum += hi - lo;
  }
  benchmark::DoNotOptimize(sum);
  return Ms(start, std::chrono::steady_clock::now());
}

void BM_SpaceTreePhases(benchmark::State& state) {
  BuildSphereScene(static_cast<int>(state.range(0)));
  const int threads = static_cast<int>(state.range(1));
  RenderWorkerCount = threads;
  Trace.MultiThreadOn = 1;
  FreeRenderTrees();
  GroupSmallObjectsForRender();
  TransformSceneToCamera();
  PrepareSceneForRender();
  double split = 0, chunks = 0, peer = 0;
  std::int64_t passes = 0;
  for (auto _ : state) {
    FreeRenderTrees();
    const auto a = std::chrono::steady_clock::now();
    BuildSpaceFaceTree();
    const auto b = std::chrono::steady_clock::now();
    BuildSpaceTreeChunks();
    const auto c = std::chrono::steady_clock::now();
    split += Ms(a, b);
    chunks += Ms(b, c);
    state.PauseTiming();
    peer += PeerMs();
    ++passes;
    state.ResumeTiming();
  }
  state.counters["split_ms"] = split / double(passes);
  state.counters["chunks_ms"] = chunks / double(passes);
  state.counters["peer_ms"] = peer / double(passes);
  state.counters["split_ratio"] = split / peer;
  state.counters["chunks_ratio"] = chunks / peer;
  state.counters["nodes"] = SpaceTreeNodeCount + 1;
  std::fprintf(stderr, "space tree %d rings %d threads: digest %016llx\n", int(state.range(0)), threads,
               static_cast<unsigned long long>(SpaceTreeDigest()));
}
// The first row is small enough to count under callgrind.
BENCHMARK(BM_SpaceTreePhases)
    ->Args({250, 1})
    ->Args({500, 8})
    ->Args({500, 1})
    ->Args({1000, 8})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace hv
