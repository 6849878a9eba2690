// The one pool of worker threads, and the loops that run on it.
//
// Every piece of work the program shares out over threads (the render's
// passes, photon shooting, the particle steps, object preparation, the
// boolean cut, subdivision, writing an image sequence) runs through
// ParallelRun or ParallelFor here, and work that overlaps the caller's own
// (the boolean cut's backup copy) through a BackgroundTask. The pool's
// workers are started as the first loop that wants them asks, and kept,
// asleep on their own flag word, until the program ends: starting and
// ending threads at every loop cost more than many of the loops
// themselves. The viewport's shading keeps workers of its own
// (viewport/shaded_view.cpp), tuned for draws a few hundred microseconds
// long; they are the model this pool copies.
//
// Thread rule (the state it concerns is the pool below and whatever a body
// indexes by its worker number):
// - A loop runs its body on the calling thread, which is worker 0, and on
//   pool workers 1..n-1, and returns only once every call of the body has
//   returned; a body may therefore use the caller's locals by reference.
// - Two calls of a body that run at the same time never have the same
//   worker index, so rows, counters and contexts indexed by it (the ray
//   tracer's RayContexts[worker + 1], say) need no locks.
// - A loop called from inside a body, on any worker, runs on the calling
//   thread with that thread's own index and on whichever pool workers no
//   loop holds at that moment (none, often: then it runs inline). It never
//   waits for a worker, so nested loops cannot deadlock. A loop called
//   outside any loop on another thread while one runs waits until the
//   outermost loop has returned.
// - The pool holds RenderWorkerCount - 1 workers (or more, if a loop asked
//   for more threads), so that loops inside a narrow loop find the idle
//   ones.
// - A body that throws stops the loop from handing out more work; the
//   first exception is thrown again on the caller once every worker is
//   back, and the pool serves the next loop as before. A loop given a stop
//   flag hands out no work once the flag is set.
// - Bodies read the scene and write only their own rows; the scene is
//   grown and the pool ended only outside loops (core/scene.h).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace hv {

// Threads a loop may use, the calling thread included (the render's
// MaxRenderThreads).
constexpr int ParallelThreadMax = 8;

// A callable passed down by reference without copying or allocating: the
// loops run while the caller's callable lives.
template <class Signature>
class ParallelBody;
template <class Result, class... Args>
class ParallelBody<Result(Args...)> {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, ParallelBody>>>
  ParallelBody(F&& f)  // NOLINT(google-explicit-constructor): passed as a plain callable
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* o, Args... args) -> Result {
          return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(args)...);
        }) {}
  Result operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  Result (*call_)(void*, Args...);
};

// Tests refuse pool worker `worker` (1..ParallelThreadMax - 1) here to see
// a loop run on fewer threads; while unset every worker may start.
inline bool (*ParallelWorkerMayStart)(int worker) = nullptr;

// The threads a loop uses when not told: RenderWorkerCount (the processor
// count the start-up found, at most eight), at least one.
int ParallelThreadCount();

// The calling thread's worker index: 0 outside loops and on a loop's
// caller, 1..n-1 on a pool worker while it runs a body.
int ParallelWorkerIndex();

// True while the calling thread runs a loop's body (a loop it calls now
// runs inline).
bool InsideParallelLoop();

// Pool workers running now (parked or busy), not counting any caller.
int ParallelPoolWorkers();

// Ends the pool's workers; the next loop that wants them starts them
// again. Called at exit; tests call it to start from an empty pool. Not
// from inside a loop (ignored there).
void EndParallelPool();

// body(worker) once on each of up to `threads` threads at the same time
// (this thread with its own index, 0 outside loops) and returns when every
// call has returned. A body here takes its work from a shared counter of
// its own, not from its index: fewer threads than asked may take part (a
// worker that could not be started, a nested loop that found the workers
// busy), and the indices are the threads' own, not 0..threads-1. Returns
// the threads that took part.
int ParallelRun(int threads, ParallelBody<void(int)> body);

// body(begin, end, worker) over 0..count-1 cut into chunks of `grain`
// indices (the last may be shorter), taken in order from a shared counter
// by up to `threads` threads (0: ParallelThreadCount()). Every index is
// covered by exactly one call. With `stop`, no chunk is taken once it
// reads true. Returns true when every chunk was taken.
bool ParallelFor(std::int64_t count, std::int64_t grain, ParallelBody<void(std::int64_t, std::int64_t, int)> body,
                 int threads = 0, const std::atomic<bool>* stop = nullptr);

// One call of a body started on a free worker of the pool while the
// starting thread goes on with other work, for work that overlaps the
// caller's own rather than sharing it (the boolean cut's backup copy).
// Wait returns once the body has returned and throws what it threw. With
// one thread allowed, or no worker free, Start runs the body itself. The
// body follows the thread rule above: it reads what the starting thread
// does not change until Wait, and writes only what the caller reads after.
// Not copyable; the destructor waits (and drops an exception).
class BackgroundTask {
 public:
  BackgroundTask() = default;
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;
  ~BackgroundTask();
  // Runs body() beside the calling thread; a task already started is
  // waited for first.
  void Start(std::function<void()> body);
  void Wait();
  // True when the body ran, or runs, on a pool worker.
  bool OnWorker() const { return worker_ > 0; }

 private:
  void Finish();
  std::function<void()> body_;
  std::shared_ptr<void> loop_;  // the pool's record of the call
  int worker_ = 0;
  std::exception_ptr error_;
};

// Below this many rows a loop of ParallelRanges is not worth a thread.
constexpr std::size_t ParallelRangeMinimum = 16384;

// The number of contiguous ranges ParallelRanges cuts count rows into:
// one for a small loop, up to ParallelThreadCount() for a large one.
int ParallelRangeCount(std::size_t count);

// The first row of range r of n ranges over count rows (r = n gives count).
inline std::size_t ParallelRangeBegin(std::size_t count, int n, int r) {
  return count * std::size_t(r) / std::size_t(n);
}

// body(begin, end, range) for every range r of ParallelRangeCount(count)
// over 0..count-1, shared over the pool; returns when all have ended. The
// ranges and their numbers depend on count and the thread count only, so
// a body that writes a slot per range gives the same result however the
// ranges fell to the threads.
template <class Body>
void ParallelRanges(std::size_t count, Body&& body) {
  const int n = ParallelRangeCount(count);
  if (n <= 1) {
    body(std::size_t(0), count, 0);
    return;
  }
  ParallelFor(n, 1, [&](std::int64_t first, std::int64_t last, int) {
    for (std::int64_t r = first; r < last; ++r)
      body(ParallelRangeBegin(count, n, int(r)), ParallelRangeBegin(count, n, int(r) + 1), int(r));
  }, n);
}

}  // namespace hv
