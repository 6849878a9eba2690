// The storage of the point, facet and work arrays of scene.h.
//
// These arrays reach hundreds of megabytes, and growing them is the price
// of every import and every large load. A std::vector would zero each new
// element and copy the old ones into a new block, touching every page of
// the new block at once. This array grows with realloc instead, which for
// large blocks moves the pages rather than their contents, and leaves new
// elements uninitialised: pages that nothing writes are never faulted.
// Arrays whose new elements must read 0 ask for it (resize_zeroed), which
// hands the new whole pages back to the system instead of writing them, so
// that they too stay out of memory until something writes them.
//
// Only trivially copyable element types; the interface is the part of
// std::vector that the scene code uses. An element type aligned beyond what
// the C library's blocks guarantee (a record laid out for vector loads)
// gets a block with that much room to spare and starts at the first
// aligned byte in it; a growth that lands the block at another offset from
// that alignment moves the elements to the new aligned start.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/large_blocks.h"

namespace hv {

template <class T>
class GeometryArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>,
                "the array moves its elements as bytes");

 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  // The largest block that a shrink keeps (the C library's own bound for
  // keeping freed blocks in the process).
  static constexpr size_type RetainedBytes = size_type{32} << 20;
  // The spare bytes a block holds for the elements' aligned start.
  static constexpr size_type AlignmentSlack = alignof(T) > alignof(std::max_align_t) ? alignof(T) - 1 : 0;

  GeometryArray() = default;
  GeometryArray(const GeometryArray& other) { *this = other; }
  GeometryArray(GeometryArray&& other) noexcept { swap(other); }
  GeometryArray& operator=(const GeometryArray& other) {
    if (this == &other) return *this;
    resize(0);
    reserve(other.size_);
    if (other.size_ != 0) std::memcpy(data_, other.data_, other.size_ * sizeof(T));
    size_ = other.size_;
    return *this;
  }
  GeometryArray& operator=(GeometryArray&& other) noexcept {
    swap(other);
    return *this;
  }
  ~GeometryArray() { std::free(block_); }

  T& operator[](size_type i) { return data_[i]; }
  const T& operator[](size_type i) const { return data_[i]; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  size_type size() const { return size_; }
  size_type capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  // Room for n elements without a later allocation; false (and nothing
  // changed) when the memory is not there.
  bool try_reserve(size_type n) {
    if (n <= capacity_) return true;
    if (n > (SIZE_MAX - AlignmentSlack) / sizeof(T)) return false;
    return Reallocate(n);
  }
  void reserve(size_type n) {
    if (!try_reserve(n)) throw std::bad_alloc();
  }
  // New elements are left uninitialised.
  void resize(size_type n) {
    reserve(n);
    size_ = n;
  }
  // New elements read 0. In a block kept through a shrink, the pages still
  // in memory are cleared in place rather than handed back, so that the
  // next object's writes find them as the kept pages were meant for.
  void resize_zeroed(size_type n) {
    reserve(n);
    if (n > size_) {
      void* fresh = static_cast<void*>(data_ + size_);
      const size_type bytes = (n - size_) * sizeof(T);
      if (capacity_ * sizeof(T) <= RetainedBytes) ZeroLargeBlockKeepingResident(fresh, bytes);
      else ZeroLargeBlock(fresh, bytes);
    }
    size_ = n;
  }
  void assign(size_type n, const T& value) {
    resize(n);
    std::fill_n(data_, n, value);
  }
  void clear() { size_ = 0; }
  // Blocks up to RetainedBytes keep their pages on a shrink: a scene of a
  // similar size that follows (the next open after a New, above all) then
  // writes into resident memory instead of faulting every page in again,
  // as a heap would keep them. Larger blocks go back to the system.
  void shrink_to_fit() {
    if (capacity_ == size_ || capacity_ * sizeof(T) <= RetainedBytes) return;
    if (size_ == 0) {
      std::free(block_);
      block_ = nullptr;
      data_ = nullptr;
      capacity_ = 0;
      return;
    }
    // A failed shrink keeps the larger block, which is still valid.
    Reallocate(size_);
  }
  void swap(GeometryArray& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  // The block for n elements (n * sizeof(T) fits with the slack); false,
  // and nothing changed, when the memory is not there. The elements below
  // size_ keep their values.
  bool Reallocate(size_type n) {
    const std::size_t offset =
        data_ == nullptr ? 0 : static_cast<std::size_t>(reinterpret_cast<unsigned char*>(data_) - block_);
    void* grown = std::realloc(block_, n * sizeof(T) + AlignmentSlack);
    if (grown == nullptr) return false;
    auto* block = static_cast<unsigned char*>(grown);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block);
    const std::size_t aligned = static_cast<std::size_t>((alignof(T) - at % alignof(T)) % alignof(T));
    // realloc kept the bytes at the old offset; with a new one they move.
    if (aligned != offset && size_ != 0) std::memmove(block + aligned, block + offset, size_ * sizeof(T));
    block_ = block;
    data_ = reinterpret_cast<T*>(block + aligned);
    capacity_ = n;
    return true;
  }

  unsigned char* block_ = nullptr;  // what the C library gave
  T* data_ = nullptr;
  size_type size_ = 0;
  size_type capacity_ = 0;
};

}  // namespace hv
