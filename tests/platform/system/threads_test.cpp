// Worker threads: running until their function returns, then its exit code.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/threads.h"

namespace hv {
namespace {

TEST(Threads, ExitCodesAre259UntilTheWorkerReturns) {
  std::atomic<bool> go{false};
  std::atomic<int> sum{0};
  std::vector<ThreadHandle> workers;
  for (int i = 2; i <= 8; ++i) {
    ThreadHandle handle = StartThread(
        [&](int j) {
          while (!go.load(std::memory_order_acquire)) {
          }
          sum.fetch_add(j);
          return 77 + j;
        },
        i);
    ASSERT_NE(handle, 0);
    workers.push_back(handle);
  }
  for (ThreadHandle handle : workers) {
    EXPECT_TRUE(ThreadRunning(handle));
    EXPECT_EQ(ThreadExitCode(handle), 259);
  }
  go.store(true, std::memory_order_release);
  for (std::size_t k = 0; k < workers.size(); ++k) {
    while (ThreadRunning(workers[k])) {
    }
    EXPECT_EQ(ThreadExitCode(workers[k]), 77 + 2 + int(k));
    CloseThread(workers[k]);
  }
  EXPECT_EQ(sum.load(), 2 + 3 + 4 + 5 + 6 + 7 + 8);
}

TEST(Threads, FailuresAndClosedHandles) {
  EXPECT_EQ(StartThread(nullptr, 1), 0);
  ThreadHandle thrower = StartThread([](int) -> int { throw std::runtime_error("x"); }, 0);
  ASSERT_NE(thrower, 0);
  while (ThreadRunning(thrower)) {
  }
  EXPECT_EQ(ThreadExitCode(thrower), -1);
  CloseThread(thrower);
  EXPECT_FALSE(ThreadRunning(thrower));
  EXPECT_EQ(ThreadExitCode(thrower), 0);
  CloseThread(thrower);  // a second close is harmless
  CloseThread(0);

  // Closing waits for a thread that is still working.
  std::atomic<bool> done{false};
  ThreadHandle slow = StartThread(
      [&](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        done.store(true);
        return 1;
      },
      0);
  ASSERT_NE(slow, 0);
  CloseThread(slow);
  EXPECT_TRUE(done.load());
}

TEST(Threads, OnlyTheRecordedThreadIsTheMainThread) {
  EXPECT_TRUE(OnMainThread());
  std::atomic<bool> workerSaysMain{true};
  ThreadHandle handle = StartThread(
      [&](int) {
        workerSaysMain = OnMainThread();
        return 0;
      },
      2);
  ASSERT_NE(handle, 0);
  CloseThread(handle);
  EXPECT_FALSE(workerSaysMain);

  // A thread that records itself becomes the main thread, and this one no
  // longer is until it records itself again.
  std::thread other([] { RecordMainThread(); });
  other.join();
  EXPECT_FALSE(OnMainThread());
  RecordMainThread();
  EXPECT_TRUE(OnMainThread());
}

}  // namespace
}  // namespace hv
