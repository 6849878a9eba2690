// The pool of worker threads and its loops (parallel.h).
//
// Contents: the pool / running a loop / background tasks / the loops
#include "core/parallel.h"

#include <array>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/scene.h"

namespace hv {

namespace {

// ---- The pool ---------------------------------------------------------------------

// One loop in hand: its body and the first exception a call of it threw.
// It lives on the caller's stack for the loop's length.
struct Loop {
  ParallelBody<void(int)>* Body = nullptr;
  std::exception_ptr Error;
  std::mutex ErrorMutex;
};

// Each worker has one flag word: idle, busy (a caller handed it a loop;
// release publishes the loop) or ending. The worker sets it back to idle
// when its call of the body has returned (release again, which publishes
// what the body wrote). Both sides block on the word rather than poll it,
// so that parked workers leave the processors to the rest of the program
// between loops. A caller first claims a worker that no loop holds; the
// claim, not a lock over the whole pool, is what lets a loop inside a body
// use the workers the outer loop left idle without ever waiting for one.
enum WorkerState : int { WorkerIdle = 0, WorkerBusy = 1, WorkerExit = 2 };
struct alignas(64) PoolWorker {
  std::thread Thread;
  std::atomic<int> State{WorkerIdle};
  std::atomic<bool> Claimed{false};
  Loop* Task = nullptr;  // written by the claimer before State turns busy
};

// Workers 1..WorkersMade run. Loops called outside any loop hold
// OutermostLoop for their length, and only they start workers, so that
// WorkersMade and the threads change only while no other loop runs;
// EndParallelPool holds it too.
std::array<PoolWorker, ParallelThreadMax> Workers;
std::atomic<int> WorkersMade{0};
std::mutex OutermostLoop;

// The calling thread's worker index, and whether it runs a body now. A
// pool worker is inside a loop whenever it runs at all.
thread_local int WorkerIndex = 0;
thread_local bool InsideLoop = false;

// Loops follow one another within microseconds while a render passes, and
// waking a blocked thread costs more than that: look at the word for a
// short while before blocking on it.
void WaitWhile(std::atomic<int>& state, int value) {
  for (int spins = 0; spins < 20000; ++spins)
    if (state.load(std::memory_order_acquire) != value) return;
  while (state.load(std::memory_order_acquire) == value) state.wait(value, std::memory_order_acquire);
}

void CallBody(Loop& loop, int worker) {
  try {
    (*loop.Body)(worker);
  } catch (...) {
    std::lock_guard lock(loop.ErrorMutex);
    if (!loop.Error) loop.Error = std::current_exception();
  }
}

void WorkerMain(int worker) {
  WorkerIndex = worker;
  InsideLoop = true;
  PoolWorker& self = Workers[std::size_t(worker)];
  for (;;) {
    const int s = self.State.load(std::memory_order_acquire);
    if (s == WorkerExit) return;
    if (s == WorkerIdle) {
      WaitWhile(self.State, WorkerIdle);
      continue;
    }
    CallBody(*self.Task, worker);
    int busy = WorkerBusy;
    self.State.compare_exchange_strong(busy, WorkerIdle, std::memory_order_release);
    self.State.notify_all();
  }
}

// With OutermostLoop held.
void EndWorkersLocked() {
  const int made = WorkersMade.load(std::memory_order_relaxed);
  for (int w = 1; w <= made; ++w) {
    Workers[std::size_t(w)].State.store(WorkerExit, std::memory_order_release);
    Workers[std::size_t(w)].State.notify_all();
  }
  for (int w = 1; w <= made; ++w) {
    if (Workers[std::size_t(w)].Thread.joinable()) Workers[std::size_t(w)].Thread.join();
    Workers[std::size_t(w)].State.store(WorkerIdle, std::memory_order_relaxed);
  }
  WorkersMade.store(0, std::memory_order_relaxed);
}

// Starts workers up to `wanted` (OutermostLoop held); a worker that cannot
// be started leaves the loop to the ones that run, and the next loop tries
// again.
void EnsureWorkersLocked(int wanted) {
  wanted = std::clamp(wanted, 0, ParallelThreadMax - 1);
  int made = WorkersMade.load(std::memory_order_relaxed);
  static bool endAtExit = false;
  if (!endAtExit && wanted > made) {
    // Registered after the pool's statics are made, so the workers are
    // joined before their threads are destroyed.
    std::atexit(EndParallelPool);
    endAtExit = true;
  }
  while (made < wanted) {
    const int w = made + 1;
    if (ParallelWorkerMayStart != nullptr && !ParallelWorkerMayStart(w)) break;
    Workers[std::size_t(w)].State.store(WorkerIdle, std::memory_order_relaxed);
    try {
      Workers[std::size_t(w)].Thread = std::thread(WorkerMain, w);
    } catch (const std::system_error&) {
      break;
    }
    WorkersMade.store(++made, std::memory_order_release);
  }
}

// Claims up to `wanted` workers no loop holds, into `claimed`; returns how
// many it got.
int ClaimWorkers(int wanted, std::array<int, ParallelThreadMax>& claimed) {
  int got = 0;
  const int made = WorkersMade.load(std::memory_order_acquire);
  for (int w = 1; w <= made && got < wanted; ++w) {
    bool free = false;
    if (Workers[std::size_t(w)].Claimed.compare_exchange_strong(free, true, std::memory_order_acquire))
      claimed[std::size_t(got++)] = w;
  }
  return got;
}

// Runs the loop on this thread and the claimed workers; rethrows the
// first exception once all are back.
int RunOnClaimed(Loop& loop, const std::array<int, ParallelThreadMax>& claimed, int count) {
  for (int k = 0; k < count; ++k) {
    PoolWorker& worker = Workers[std::size_t(claimed[std::size_t(k)])];
    worker.Task = &loop;
    worker.State.store(WorkerBusy, std::memory_order_release);
    worker.State.notify_one();
  }
  const bool was = InsideLoop;
  InsideLoop = true;
  CallBody(loop, WorkerIndex);
  InsideLoop = was;
  for (int k = 0; k < count; ++k) {
    PoolWorker& worker = Workers[std::size_t(claimed[std::size_t(k)])];
    WaitWhile(worker.State, WorkerBusy);
    worker.Task = nullptr;
    worker.Claimed.store(false, std::memory_order_release);
  }
  if (loop.Error) std::rethrow_exception(loop.Error);
  return count + 1;
}

}  // namespace

int ParallelThreadCount() { return std::clamp(RenderWorkerCount, 1, ParallelThreadMax); }

int ParallelWorkerIndex() { return WorkerIndex; }

bool InsideParallelLoop() { return InsideLoop; }

int ParallelPoolWorkers() { return WorkersMade.load(std::memory_order_relaxed); }

void EndParallelPool() {
  if (InsideLoop) return;
  std::lock_guard lock(OutermostLoop);
  EndWorkersLocked();
}

// ---- Running a loop ---------------------------------------------------------------

int ParallelRun(int threads, ParallelBody<void(int)> body) {
  threads = std::clamp(threads, 1, ParallelThreadMax);
  Loop loop;
  loop.Body = &body;
  std::array<int, ParallelThreadMax> claimed{};
  if (threads == 1) return RunOnClaimed(loop, claimed, 0);
  if (InsideLoop) return RunOnClaimed(loop, claimed, ClaimWorkers(threads - 1, claimed));
  // The pool follows the thread count setting, so that loops inside this
  // one find the workers it leaves idle.
  std::lock_guard lock(OutermostLoop);
  EnsureWorkersLocked(std::max(threads, ParallelThreadCount()) - 1);
  return RunOnClaimed(loop, claimed, ClaimWorkers(threads - 1, claimed));
}

// ---- Background tasks -------------------------------------------------------------

namespace {

// A task's loop record and the adapter its body is called through.
struct TaskLoop {
  Loop Record;
  std::function<void(int)> Adapter;
  ParallelBody<void(int)> Call{Adapter};
};

}  // namespace

void BackgroundTask::Start(std::function<void()> body) {
  Finish();
  error_ = nullptr;
  body_ = std::move(body);
  std::array<int, ParallelThreadMax> claimed{};
  int got = 0;
  if (ParallelThreadCount() > 1) {
    if (!InsideLoop) {
      std::lock_guard lock(OutermostLoop);
      EnsureWorkersLocked(ParallelThreadCount() - 1);
    }
    got = ClaimWorkers(1, claimed);
  }
  if (got == 0) {
    try {
      body_();
    } catch (...) {
      error_ = std::current_exception();
    }
    return;
  }
  auto loop = std::make_shared<TaskLoop>();
  loop->Adapter = [this](int) { body_(); };
  loop->Record.Body = &loop->Call;
  loop_ = loop;
  worker_ = claimed[0];
  PoolWorker& worker = Workers[std::size_t(worker_)];
  worker.Task = &loop->Record;
  worker.State.store(WorkerBusy, std::memory_order_release);
  worker.State.notify_one();
}

void BackgroundTask::Finish() {
  if (worker_ == 0) return;
  PoolWorker& worker = Workers[std::size_t(worker_)];
  WaitWhile(worker.State, WorkerBusy);
  worker.Task = nullptr;
  worker.Claimed.store(false, std::memory_order_release);
  error_ = static_cast<TaskLoop*>(loop_.get())->Record.Error;
  loop_.reset();
  worker_ = 0;
}

void BackgroundTask::Wait() {
  Finish();
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

BackgroundTask::~BackgroundTask() { Finish(); }

// ---- The loops --------------------------------------------------------------------

bool ParallelFor(std::int64_t count, std::int64_t grain, ParallelBody<void(std::int64_t, std::int64_t, int)> body,
                 int threads, const std::atomic<bool>* stop) {
  if (count <= 0) return true;
  grain = std::max<std::int64_t>(grain, 1);
  const std::int64_t chunks = (count - 1) / grain + 1;
  if (threads <= 0) threads = ParallelThreadCount();
  threads = int(std::clamp<std::int64_t>(threads, 1, std::min<std::int64_t>(chunks, ParallelThreadMax)));
  std::atomic<std::int64_t> next{0};
  std::atomic<bool> failed{false};
  ParallelRun(threads, [&](int worker) {
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
      const std::int64_t chunk = next.fetch_add(1, std::memory_order_relaxed);
      if (chunk >= chunks) return;
      const std::int64_t begin = chunk * grain;
      try {
        body(begin, std::min(begin + grain, count), worker);
      } catch (...) {
        failed.store(true, std::memory_order_relaxed);
        throw;
      }
    }
  });
  return next.load() >= chunks;
}

int ParallelRangeCount(std::size_t count) {
  if (count < ParallelRangeMinimum) return 1;
  return int(std::min<std::size_t>(std::size_t(ParallelThreadCount()), count / (ParallelRangeMinimum / 4)));
}

}  // namespace hv
