// The landscape generator on a 1024 x 1024 grid: generating the terrain
// with the most octaves (10) and every feature, and recolouring the
// preview with shading. Each benchmark also times its peer in the same run
// and reports the ratio (ours / peer):
// - generation against libnoise's Perlin module (10 octaves) sampled at the
//   same grid points, the same number of noise samples;
// - recolouring against a plain pass that maps each height through the
//   same colour map without shading.
#include <benchmark/benchmark.h>

#include <libnoise/noise.h>

#include <chrono>
#include <vector>

#include "app/install.h"
#include "environment/colour_maps.h"
#include "landscape/landscape_preview.h"
#include "landscape/landscape_state.h"
#include "landscape/terrain.h"

namespace {

using Clock = std::chrono::steady_clock;

void SetUpLargeTerrain() {
  using namespace hv;
  static bool installed = [] {
    InstallAllHooks();
    return true;
  }();
  (void)installed;
  InitialiseLandscapeState();
  auto& p = LandscapeParameters;
  p.RESOLUTION = 1024;
  p.ITERATION = 10;
  p.CRATER = p.CRACKS = p.TERRACE = p.DUNES = p.PEAK = p.PLATEAU = 1;
  ApplyLandscapeResolution();
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_GenerateTerrain1024(benchmark::State& state) {
  SetUpLargeTerrain();
  noise::module::Perlin perlin;
  perlin.SetOctaveCount(10);
  perlin.SetFrequency(0.05);
  double ours = 0, peer = 0;
  double sink = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    hv::GenerateTerrain();
    ours += Seconds(start);
    start = Clock::now();
    for (int z = 0; z < 1024; ++z)
      for (int x = 0; x < 1024; ++x) sink += perlin.GetValue(x, 0.5, z);
    peer += Seconds(start);
  }
  benchmark::DoNotOptimize(sink);
  state.counters["ours_s"] = ours / double(state.iterations());
  state.counters["peer_s"] = peer / double(state.iterations());
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_GenerateTerrain1024)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecolourPreview1024(benchmark::State& state) {
  SetUpLargeTerrain();
  hv::GenerateTerrain();
  hv::PreviewShading = 1;
  std::vector<std::uint8_t> plain(1024 * 1024 * 3);
  double ours = 0, peer = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    hv::RecolourLandscapePreview();
    ours += Seconds(start);
    start = Clock::now();
    const double lo = hv::LandscapeBounds[2], range = hv::LandscapeBounds[3] - lo;
    std::uint8_t* out = plain.data();
    for (int z = 1; z <= 1024; ++z)
      for (int x = 1; x <= 1024; ++x, out += 3)
        hv::EvaluateColorMap(hv::LandscapeColorMap, (hv::LandscapeHeight(x, z) - lo) / range, out[0], out[1], out[2]);
    peer += Seconds(start);
  }
  benchmark::DoNotOptimize(plain.data());
  state.counters["ours_s"] = ours / double(state.iterations());
  state.counters["peer_s"] = peer / double(state.iterations());
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_RecolourPreview1024)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
