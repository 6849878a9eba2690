// Large blocks of memory (large_blocks.h).
#include "platform/large_blocks.h"

#include <sys/mman.h>

#include <cstdint>

namespace hv {

void AdviseLargePages(void* block, std::size_t bytes) {
  constexpr std::uintptr_t HugePage = std::uintptr_t(2) << 20;
  if (block == nullptr || bytes < 2 * HugePage) return;
  // Only the whole huge pages inside the block: the advice applies to the
  // pages it names, and a neighbour's memory keeps its own.
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + HugePage - 1) & ~(HugePage - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(HugePage - 1);
#ifdef MADV_HUGEPAGE
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

}  // namespace hv
