// Large blocks of memory (large_blocks.h).
#include "platform/large_blocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <vector>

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

void PrefaultLargeBlock(void* block, std::size_t bytes) {
  constexpr std::uintptr_t Page = 4096;
  if (block == nullptr || bytes < 64 * Page) return;
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + Page - 1) & ~(Page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(Page - 1);
  // Linux 5.14 on; older systems refuse it and nothing changes.
#ifdef MADV_POPULATE_WRITE
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
}

namespace {

constexpr std::uintptr_t Page = 4096;

// Zeroes what of the block lies outside its whole pages and hands back
// those pages' bounds; a block of a few pages (the system call costs more
// than the writes) is zeroed whole and false is returned.
bool ZeroAroundWholePages(void* block, std::size_t bytes, std::uintptr_t& start, std::uintptr_t& end) {
  const auto first = reinterpret_cast<std::uintptr_t>(block);
  start = (first + Page - 1) & ~(Page - 1);
  end = (first + bytes) & ~(Page - 1);
  if (bytes < 16 * Page || end <= start) {
    std::memset(block, 0, bytes);
    return false;
  }
  std::memset(block, 0, start - first);
  std::memset(reinterpret_cast<void*>(end), 0, first + bytes - end);
  return true;
}

// A private anonymous page given back reads as a fresh zero page; should
// the system refuse, the pages are written instead.
void GiveBackPages(std::uintptr_t start, std::size_t length) {
  if (madvise(reinterpret_cast<void*>(start), length, MADV_DONTNEED) != 0)
    std::memset(reinterpret_cast<void*>(start), 0, length);
}

}  // namespace

void ZeroLargeBlock(void* block, std::size_t bytes) {
  std::uintptr_t start = 0, end = 0;
  if (block == nullptr || bytes == 0 || !ZeroAroundWholePages(block, bytes, start, end)) return;
  GiveBackPages(start, end - start);
}

void ZeroLargeBlockKeepingResident(void* block, std::size_t bytes) {
  std::uintptr_t start = 0, end = 0;
  if (block == nullptr || bytes == 0 || !ZeroAroundWholePages(block, bytes, start, end)) return;
  std::vector<unsigned char> resident((end - start) / Page);
  if (mincore(reinterpret_cast<void*>(start), end - start, resident.data()) != 0) {
    GiveBackPages(start, end - start);
    return;
  }
  // Runs of pages alike: the resident ones written, the others given back.
  for (std::size_t k = 0; k < resident.size();) {
    const bool in = (resident[k] & 1) != 0;
    std::size_t run = k + 1;
    while (run < resident.size() && ((resident[run] & 1) != 0) == in) ++run;
    const std::uintptr_t at = start + k * Page;
    const std::size_t length = (run - k) * Page;
    if (in)
      std::memset(reinterpret_cast<void*>(at), 0, length);
    else
      GiveBackPages(at, length);
    k = run;
  }
}

}  // namespace hv
