// The runners of a boolean's steps (boolean_steps.h).
#include "mesh/boolean_steps.h"

#include <algorithm>
#include <atomic>

#include "core/parallel.h"
#include "core/scene.h"
#include "mesh/hooks.h"
#include "platform/threads.h"

namespace hv {

void RunSideBySide(const std::function<void()>& beside, const std::function<void()>& here) {
  ParallelFor(2, 1, [&](std::int64_t first, std::int64_t last, int) {
    for (std::int64_t k = first; k < last; ++k) (k == 0 ? beside : here)();
  }, RenderWorkerCount > 1 ? 2 : 1);
}

void RunQuietBlocks(int blocks, int threads, const std::function<void(int)>& work) {
  ParallelFor(blocks, 1, [&work](std::int64_t first, std::int64_t last, int) {
    for (std::int64_t block = first; block < last; ++block) work(int(block));
  }, std::clamp(std::min(threads, blocks), 1, ParallelThreadMax));
}

bool RunBooleanBlocks(int blocks, const std::function<int(int)>& work) {
  std::atomic<int> done{0};
  std::atomic<bool> stop{false};
  // The progress is polled, and the events pumped, on the main thread only,
  // after each block it did itself.
  ParallelFor(blocks, 1, [&](std::int64_t first, std::int64_t last, int) {
    for (std::int64_t block = first; block < last; ++block) {
      const int items = work(int(block));
      const int finished = done.fetch_add(items) + items;
      if (OnMainThread() && CallPollBooleanProgress(finished)) stop = true;
    }
  }, std::clamp(std::min(RenderWorkerCount, blocks), 1, ParallelThreadMax), &stop);
  if (!OnMainThread()) return !stop;  // the main thread polls the cancel later
  return !stop && !CallPollBooleanProgress(done.load());
}

}  // namespace hv
