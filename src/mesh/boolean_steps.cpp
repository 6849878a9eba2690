// The runners of a boolean's steps (boolean_steps.h).
#include "mesh/boolean_steps.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "core/scene.h"
#include "mesh/hooks.h"

namespace hv {

void RunSideBySide(const std::function<void()>& beside, const std::function<void()>& here) {
  std::thread helper;
  if (RenderWorkerCount > 1) {
    try {
      helper = std::thread(beside);
    } catch (const std::system_error&) {
    }
  }
  if (!helper.joinable()) beside();
  here();
  if (helper.joinable()) helper.join();
}

void RunQuietBlocks(int blocks, int threads, const std::function<void(int)>& work) {
  std::atomic<int> nextBlock{0};
  auto run = [&] {
    for (int block = nextBlock.fetch_add(1); block < blocks; block = nextBlock.fetch_add(1)) work(block);
  };
  const int count = std::clamp(std::min(threads, blocks), 1, 8);
  std::vector<std::thread> workers;
  for (int t = 1; t < count; ++t) {
    try {
      workers.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // the threads made so far and this one share the blocks
    }
  }
  run();
  for (std::thread& t : workers) t.join();
}

bool RunBooleanBlocks(int blocks, const std::function<int(int)>& work) {
  std::atomic<int> nextBlock{0}, done{0};
  std::atomic<bool> stop{false};
  auto run = [&](bool main) {
    for (;;) {
      if (stop.load(std::memory_order_relaxed)) return;
      const int block = nextBlock.fetch_add(1);
      if (block >= blocks) return;
      const int items = work(block);
      const int finished = done.fetch_add(items) + items;
      if (main && CallPollBooleanProgress(finished)) stop = true;
    }
  };
  const int threads = std::clamp(std::min(RenderWorkerCount, blocks), 1, 8);
  std::vector<std::thread> workers;
  for (int t = 1; t < threads; ++t) {
    try {
      workers.emplace_back(run, false);
    } catch (const std::system_error&) {
      break;  // the threads made so far and the main thread share the blocks
    }
  }
  run(true);
  for (std::thread& t : workers) t.join();
  return !stop && !CallPollBooleanProgress(done.load());
}

}  // namespace hv
