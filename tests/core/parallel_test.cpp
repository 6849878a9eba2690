// The pool and its loops: every index covered once, worker indices in range
// and never shared by two calls at once, nested loops inline, stops and
// exceptions leaving the pool to serve the next loop, and the workers kept
// from loop to loop.
#include "core/parallel.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/scene.h"

namespace hv {
namespace {

class ParallelPool : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = RenderWorkerCount;
    RenderWorkerCount = 4;
    ParallelWorkerMayStart = nullptr;
    EndParallelPool();
  }
  void TearDown() override {
    ParallelWorkerMayStart = nullptr;
    EndParallelPool();
    RenderWorkerCount = saved_;
  }
  int saved_ = 1;
};

// Counts, grains and thread counts around the chunk edges.
TEST_F(ParallelPool, EveryIndexIsCoveredExactlyOnceWithItsWorkerInRange) {
  struct Case {
    std::int64_t count, grain;
    int threads;
  };
  const Case cases[] = {{0, 4, 4}, {1, 4, 4}, {7, 1, 8}, {64, 64, 4}, {65, 64, 4}, {1000, 3, 8},
                        {100000, 97, 3}, {5, 0, 2}, {10, -3, 2}, {33, 1, 1}, {4096, 16, 0}};
  for (const Case& c : cases) {
    std::vector<std::atomic<int>> hits(std::size_t(std::max<std::int64_t>(c.count, 1)));
    std::atomic<int> badWorker{0}, badRange{0};
    const int expectedThreads = c.threads > 0 ? c.threads : ParallelThreadCount();
    const bool all = ParallelFor(c.count, c.grain, [&](std::int64_t begin, std::int64_t end, int worker) {
      if (worker < 0 || worker >= expectedThreads) ++badWorker;
      if (begin >= end || end > c.count || (c.grain > 0 && end - begin > c.grain)) ++badRange;
      for (std::int64_t i = begin; i < end; ++i) ++hits[std::size_t(i)];
    }, c.threads);
    EXPECT_TRUE(all) << c.count;
    EXPECT_EQ(badWorker.load(), 0) << c.count;
    EXPECT_EQ(badRange.load(), 0) << c.count;
    for (std::int64_t i = 0; i < c.count; ++i) ASSERT_EQ(hits[std::size_t(i)].load(), 1) << c.count << " at " << i;
  }
}

// Two calls running at the same time never share a worker index, so a
// slot per index needs no lock; and the loop does use its workers.
TEST_F(ParallelPool, WorkersAtTheSameTimeHaveDistinctIndices) {
  std::array<std::atomic<int>, ParallelThreadMax> inside{};
  std::atomic<int> clashes{0};
  std::array<std::atomic<int>, ParallelThreadMax> used{};
  ParallelFor(4000, 1, [&](std::int64_t, std::int64_t, int worker) {
    if (inside[std::size_t(worker)].fetch_add(1) != 0) ++clashes;
    ++used[std::size_t(worker)];
    std::this_thread::yield();
    inside[std::size_t(worker)].fetch_sub(1);
  }, 4);
  EXPECT_EQ(clashes.load(), 0);
  for (int w = 4; w < ParallelThreadMax; ++w) EXPECT_EQ(used[std::size_t(w)].load(), 0) << w;
  EXPECT_EQ(ParallelPoolWorkers(), 3);
  EXPECT_EQ(ParallelRun(4, [](int) {}), 4);
}

// A loop inside a body runs on the caller's own index and on the workers
// the outer loop left idle, never on an index another call holds at the
// same time, and covers its range; a nested loop that finds no idle worker
// runs inline.
TEST_F(ParallelPool, NestedLoopsCoverTheirRangeWithoutSharingAnIndex) {
  std::array<std::atomic<int>, ParallelThreadMax> inside{};
  std::atomic<int> clashes{0}, notInside{0};
  std::vector<std::atomic<int>> hits(64 * 100);
  auto enter = [&](int worker) {
    if (inside[std::size_t(worker)].fetch_add(1) != 0) ++clashes;
  };
  auto leave = [&](int worker) { inside[std::size_t(worker)].fetch_sub(1); };
  RenderWorkerCount = 8;
  ParallelFor(64, 1, [&](std::int64_t outer, std::int64_t, int worker) {
    enter(worker);
    if (!InsideParallelLoop() || ParallelWorkerIndex() != worker) ++notInside;
    leave(worker);  // the outer call hands its index down to the nested one
    ParallelFor(100, 7, [&](std::int64_t begin, std::int64_t end, int inner) {
      enter(inner);
      for (std::int64_t i = begin; i < end; ++i) ++hits[std::size_t(outer * 100 + i)];
      std::this_thread::yield();
      leave(inner);
    });
    EXPECT_GE(ParallelRun(8, [&](int inner) { enter(inner); leave(inner); }), 1);
  }, 3);
  EXPECT_EQ(clashes.load(), 0);
  EXPECT_EQ(notInside.load(), 0);
  for (auto& h : hits) ASSERT_EQ(h.load(), 1);
  EXPECT_FALSE(InsideParallelLoop());
  EXPECT_EQ(ParallelWorkerIndex(), 0);
  // With every worker busy in the outer loop (all eight have arrived and
  // none leaves before all have tried), a nested loop runs inline.
  std::atomic<int> inlineRuns{0}, arrived{0}, tried{0};
  EXPECT_EQ(ParallelRun(8, [&](int) {
    ++arrived;
    while (arrived.load() < 8) std::this_thread::yield();
    if (ParallelRun(8, [](int) {}) == 1) ++inlineRuns;
    ++tried;
    while (tried.load() < 8) std::this_thread::yield();
  }), 8);
  EXPECT_EQ(inlineRuns.load(), 8);
}

// A stop flag ends the handing out of chunks; an exception ends the loop
// and reaches the caller; either way the next loop covers everything.
TEST_F(ParallelPool, StopsAndExceptionsLeaveThePoolUsable) {
  std::atomic<bool> stop{false};
  std::atomic<std::int64_t> done{0};
  const bool all = ParallelFor(100000, 10, [&](std::int64_t begin, std::int64_t end, int) {
    if (done.fetch_add(end - begin) + (end - begin) >= 500) stop.store(true);
  }, 4, &stop);
  EXPECT_FALSE(all);
  EXPECT_LT(done.load(), 100000);
  EXPECT_GE(done.load(), 500);

  // The other chunks take a little time each, so that a thrower held off
  // the processor for a while still stops the loop long before its end.
  std::atomic<int> calls{0};
  EXPECT_THROW(ParallelFor(100000, 1, [&](std::int64_t begin, std::int64_t, int) {
    ++calls;
    if (begin == 50) throw std::runtime_error("fault in one chunk");
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }, 4), std::runtime_error);
  EXPECT_LT(calls.load(), 100000);
  // Thrown on a worker rather than the caller.
  EXPECT_THROW(ParallelRun(4, [](int worker) { if (worker == 2) throw std::logic_error("worker"); }), std::logic_error);
  // Thrown by a nested loop run inline.
  EXPECT_THROW(ParallelFor(8, 1, [](std::int64_t b, std::int64_t, int) {
    ParallelFor(4, 1, [b](std::int64_t i, std::int64_t, int) { if (b == 3 && i == 2) throw std::runtime_error("n"); });
  }, 4), std::runtime_error);
  EXPECT_FALSE(InsideParallelLoop());

  std::atomic<std::int64_t> sum{0};
  EXPECT_TRUE(ParallelFor(1000, 3, [&](std::int64_t begin, std::int64_t end, int) {
    for (std::int64_t i = begin; i < end; ++i) sum += i;
  }, 4));
  EXPECT_EQ(sum.load(), 999 * 1000 / 2);
  EXPECT_EQ(ParallelPoolWorkers(), 3);
}

// Workers are started once and parked between loops: a thousand loops
// start no more, a larger count starts only the missing ones, and a
// worker that cannot start leaves the loop to the rest.
TEST_F(ParallelPool, ThePoolIsReusedAcrossLoopsAndGrowsOnlyAsAsked) {
  static std::atomic<int> asked{0};
  asked = 0;
  ParallelWorkerMayStart = [](int) {
    ++asked;
    return true;
  };
  std::int64_t total = 0;
  for (int loop = 0; loop < 1000; ++loop) {
    std::atomic<std::int64_t> sum{0};
    ParallelFor(64, 1, [&](std::int64_t begin, std::int64_t, int) { sum += begin; }, 3);
    total += sum.load();
  }
  EXPECT_EQ(total, 1000 * (63 * 64 / 2));
  // The first loop starts the workers the thread count asks for.
  EXPECT_EQ(asked.load(), 3);
  EXPECT_EQ(ParallelRun(6, [](int) {}), 6);
  EXPECT_EQ(asked.load(), 5);
  EXPECT_EQ(ParallelRun(2, [](int) {}), 2);
  EXPECT_EQ(asked.load(), 5);

  EndParallelPool();
  EXPECT_EQ(ParallelPoolWorkers(), 0);
  ParallelWorkerMayStart = [](int worker) { return worker < 2; };
  std::atomic<int> seen{0};
  EXPECT_EQ(ParallelRun(4, [&](int worker) { seen |= 1 << worker; }), 2);
  EXPECT_EQ(seen.load(), 0b11);
  std::vector<std::atomic<int>> hits(500);
  EXPECT_TRUE(ParallelFor(500, 1, [&](std::int64_t begin, std::int64_t, int worker) {
    EXPECT_LT(worker, 2);
    ++hits[std::size_t(begin)];
  }, 4));
  for (auto& h : hits) ASSERT_EQ(h.load(), 1);
}

// Loops started on two threads at once take turns at the pool.
TEST_F(ParallelPool, LoopsFromTwoThreadsTakeTurns) {
  std::atomic<std::int64_t> sums[2] = {0, 0};
  auto run = [&](int k) {
    for (int loop = 0; loop < 200; ++loop)
      ParallelFor(100, 1, [&](std::int64_t begin, std::int64_t, int) { sums[k] += begin; }, 3);
  };
  std::thread other(run, 1);
  run(0);
  other.join();
  EXPECT_EQ(sums[0].load(), 200 * 4950);
  EXPECT_EQ(sums[1].load(), 200 * 4950);
}

// A background task runs on a worker of its own while this thread goes on,
// loops meanwhile leave its worker alone, Wait throws what it threw, and
// with one thread allowed it runs at Start.
TEST_F(ParallelPool, BackgroundTasksRunBesideLoopsAndReportTheirFaults) {
  std::atomic<bool> release{false};
  std::atomic<int> taskWorker{-1};
  BackgroundTask task;
  task.Start([&] {
    taskWorker = ParallelWorkerIndex();
    while (!release.load()) std::this_thread::yield();
  });
  ASSERT_TRUE(task.OnWorker());
  while (taskWorker.load() < 0) std::this_thread::yield();
  EXPECT_GE(taskWorker.load(), 1);
  std::atomic<int> clashes{0};
  std::vector<std::atomic<int>> hits(1000);
  EXPECT_TRUE(ParallelFor(1000, 1, [&](std::int64_t begin, std::int64_t, int worker) {
    if (worker == taskWorker.load()) ++clashes;
    ++hits[std::size_t(begin)];
  }, 4));
  EXPECT_EQ(clashes.load(), 0);
  for (auto& h : hits) ASSERT_EQ(h.load(), 1);
  release = true;
  task.Wait();
  EXPECT_FALSE(task.OnWorker());

  task.Start([] { throw std::runtime_error("copy failed"); });
  EXPECT_THROW(task.Wait(), std::runtime_error);
  task.Wait();  // thrown once only

  RenderWorkerCount = 1;
  bool ran = false;
  task.Start([&ran] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(task.OnWorker());
  task.Wait();
}

// The ranges of ParallelRanges are contiguous, numbered 0..n-1 and fixed
// by the count alone.
TEST_F(ParallelPool, RangesCoverTheRowsInOrderedSlots) {
  for (const std::size_t count : {std::size_t(0), std::size_t(100), ParallelRangeMinimum, std::size_t(200000)}) {
    const int n = ParallelRangeCount(count);
    EXPECT_EQ(n, count < ParallelRangeMinimum ? 1 : std::min<int>(4, int(count / (ParallelRangeMinimum / 4))));
    std::vector<std::size_t> begins(std::size_t(n), 99), ends(std::size_t(n), 99);
    ParallelRanges(count, [&](std::size_t begin, std::size_t end, int r) {
      begins[std::size_t(r)] = begin;
      ends[std::size_t(r)] = end;
    });
    EXPECT_EQ(begins.front(), 0u);
    EXPECT_EQ(ends.back(), count);
    for (int r = 1; r < n; ++r) EXPECT_EQ(begins[std::size_t(r)], ends[std::size_t(r) - 1]);
  }
}

}  // namespace
}  // namespace hv
