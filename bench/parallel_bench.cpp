// What sharing a loop out costs: a loop over the pool of core/parallel.h,
// whose workers are parked between loops, beside the same loop on threads
// started and joined for it (as the render passes, the photon shooting and
// the boolean blocks did), for a loop of almost no work and one of some.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/parallel.h"
#include "core/scene.h"

namespace hv {
namespace {

// A few hundred nanoseconds of arithmetic per index.
std::uint64_t Work(std::int64_t i, int rounds) {
  std::uint64_t x = std::uint64_t(i) * 0x9E3779B97F4A7C15ull;
  for (int r = 0; r < rounds; ++r) x ^= (x << 13) ^ (x >> 7) ^ (x << 17);
  return x;
}

void BM_LoopOnThePool(benchmark::State& state) {
  RenderWorkerCount = int(state.range(0));
  const int rounds = int(state.range(1));
  std::atomic<std::uint64_t> sink{0};
  for (auto _ : state) {
    ParallelFor(4096, 64, [&](std::int64_t begin, std::int64_t end, int) {
      std::uint64_t x = 0;
      for (std::int64_t i = begin; i < end; ++i) x += Work(i, rounds);
      sink.fetch_add(x, std::memory_order_relaxed);
    });
  }
  benchmark::DoNotOptimize(sink.load());
  EndParallelPool();
}
BENCHMARK(BM_LoopOnThePool)->Args({8, 1})->Args({8, 64})->Args({4, 64})->UseRealTime();

void BM_LoopOnThreadsStartedForIt(benchmark::State& state) {
  const int threads = int(state.range(0));
  const int rounds = int(state.range(1));
  std::atomic<std::uint64_t> sink{0};
  for (auto _ : state) {
    std::atomic<std::int64_t> next{0};
    auto take = [&] {
      for (std::int64_t c = next.fetch_add(1); c < 64; c = next.fetch_add(1)) {
        std::uint64_t x = 0;
        for (std::int64_t i = c * 64; i < c * 64 + 64; ++i) x += Work(i, rounds);
        sink.fetch_add(x, std::memory_order_relaxed);
      }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) workers.emplace_back(take);
    take();
    for (std::thread& w : workers) w.join();
  }
  benchmark::DoNotOptimize(sink.load());
}
BENCHMARK(BM_LoopOnThreadsStartedForIt)->Args({8, 1})->Args({8, 64})->Args({4, 64})->UseRealTime();

}  // namespace
}  // namespace hv
