// Splitting a loop over 0..count-1 into contiguous ranges run on the main
// thread and up to RenderWorkerCount - 1 workers. Each call of the body gets
// its own range and the range's number, so a body that writes only the rows
// of its range needs no locks. Small loops, or a worker that cannot be made,
// run on the calling thread alone; the result is the same either way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include "core/scene.h"

namespace hv {

// Below this many rows a loop is not worth a thread.
constexpr std::size_t ParallelRangeMinimum = 16384;

// The number of ranges ParallelRanges cuts count rows into.
inline int ParallelRangeCount(std::size_t count) {
  const int workers = std::clamp(RenderWorkerCount, 1, 8);
  if (count < ParallelRangeMinimum) return 1;
  return int(std::min<std::size_t>(std::size_t(workers), count / (ParallelRangeMinimum / 4)));
}

// Rows begin..end of range r of n ranges over count rows.
inline std::size_t ParallelRangeBegin(std::size_t count, int n, int r) { return count * std::size_t(r) / std::size_t(n); }

// body(begin, end, range) for every range; returns when all have ended.
template <class Body>
void ParallelRanges(std::size_t count, Body&& body) {
  const int n = ParallelRangeCount(count);
  if (n <= 1) {
    body(std::size_t(0), count, 0);
    return;
  }
  std::vector<std::thread> workers;
  workers.reserve(std::size_t(n - 1));
  int made = 1;
  for (int r = 1; r < n; ++r) {
    try {
      workers.emplace_back([&body, count, n, r] {
        body(ParallelRangeBegin(count, n, r), ParallelRangeBegin(count, n, r + 1), r);
      });
      ++made;
    } catch (const std::system_error&) {
      break;
    }
  }
  body(ParallelRangeBegin(count, n, 0), ParallelRangeBegin(count, n, 1), 0);
  // Ranges whose worker could not be made run here.
  for (int r = made; r < n; ++r) body(ParallelRangeBegin(count, n, r), ParallelRangeBegin(count, n, r + 1), r);
  for (std::thread& t : workers) t.join();
}

}  // namespace hv
