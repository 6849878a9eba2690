// Processor time for the benchmarks' rows. The machine the benchmarks run
// on is often shared, and a thread waiting for a core still ages the wall
// clock: the processor time of the thread doing the work (or of the whole
// process, for work spread over threads) is what the work itself costs,
// and what a quiet machine would show as its time.
#pragma once

#include <time.h>

namespace hv::bench {

// Seconds of processor time the calling thread has used.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Seconds of processor time every thread of the process has used.
inline double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace hv::bench
