// Large blocks of memory: a file read whole, the work lists of a pass over
// a mesh of millions of facets.
//
// The first write to each page of a fresh block faults, and on some systems
// (virtual machines above all) a fault costs tens of microseconds: filling
// a block of 100 MB in 4 KB pages can then take seconds. A block that the
// system may back with huge pages faults once per 2 MB instead.
#pragma once

#include <cstddef>
#include <memory>

namespace hv {

// Lets the system back the block with huge pages where it can. A hint only:
// blocks under a few megabytes, and systems without huge pages, are left as
// they are; the contents are never changed.
void AdviseLargePages(void* block, std::size_t bytes);

// Sets the bytes to zero. The whole pages inside the range are handed back
// to the system rather than written: they read 0 and become resident again
// only where something writes them, so a large zeroed array costs memory
// only for the elements in use. For blocks of the C heap (private,
// anonymous memory); a short range is simply cleared.
void ZeroLargeBlock(void* block, std::size_t bytes);

// Sets the bytes to zero as ZeroLargeBlock does, except that pages the
// block holds in memory already are cleared in place: for a block kept
// through a shrink, whose pages the next use writes again, a page handed
// back costs a fault where clearing it costs a write. Memory in use never
// grows by it.
void ZeroLargeBlockKeepingResident(void* block, std::size_t bytes);

// Brings the whole pages of the block into memory now, from this thread,
// keeping what they hold: for a fresh block that many threads are about to
// write, whose pages they would otherwise fault in one by one at once (on
// some systems, virtual machines above all, concurrent faults queue behind
// one another and cost many times a single thread's). A hint only: where
// the system cannot do it, the pages fault in as they are written.
void PrefaultLargeBlock(void* block, std::size_t bytes);

// An uninitialised array of n elements, advised as above.
template <class T>
std::unique_ptr<T[]> MakeLargeArray(std::size_t n) {
  auto array = std::make_unique_for_overwrite<T[]>(n);
  AdviseLargePages(array.get(), n * sizeof(T));
  return array;
}

}  // namespace hv
