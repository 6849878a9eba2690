// The scene's geometry array: elements aligned beyond the C library's
// blocks stay aligned, and keep their values, through every growth, shrink,
// copy and swap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/geometry_array.h"

namespace hv {
namespace {

struct alignas(32) WideRecord {
  double A, B, C, D;
};

bool Aligned(const GeometryArray<WideRecord>& a) {
  return reinterpret_cast<std::uintptr_t>(a.data()) % alignof(WideRecord) == 0;
}

WideRecord RecordFor(std::size_t i) {
  const double v = static_cast<double>(i);
  return {v, v + 0.25, v + 0.5, -v};
}

// Whether elements 0..n-1 hold RecordFor(i).
bool HoldsRecords(const GeometryArray<WideRecord>& a, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const WideRecord r = RecordFor(i);
    if (a[i].A != r.A || a[i].B != r.B || a[i].C != r.C || a[i].D != r.D) return false;
  }
  return true;
}

// Several arrays grown by turns through small heap blocks and large mapped
// ones, then shrunk: the C library's blocks land at every offset from the
// records' alignment on the way.
TEST(GeometryArray, OverAlignedRecordsStayAlignedAndKeepTheirValuesThroughGrowthAndShrinking) {
  const std::size_t sizes[] = {1,   2, 3, 5, 17, 100, 1000, 4097, 70000, (std::size_t{1} << 20) + 1,
                               300, 7, 0, 9};
  std::vector<GeometryArray<WideRecord>> arrays(3);
  std::vector<std::size_t> filled(arrays.size(), 0);
  for (std::size_t n : sizes)
    for (std::size_t k = 0; k < arrays.size(); ++k) {
      GeometryArray<WideRecord>& a = arrays[k];
      const std::size_t size = n + k;
      const std::size_t kept = std::min(filled[k], size);
      a.resize(size);
      a.shrink_to_fit();
      ASSERT_TRUE(size == 0 || Aligned(a)) << "size " << size;
      ASSERT_TRUE(HoldsRecords(a, kept)) << "size " << size;
      for (std::size_t i = kept; i < size; ++i) a[i] = RecordFor(i);
      filled[k] = size;
    }
}

TEST(GeometryArray, OverAlignedZeroedGrowthCopyAndSwapKeepAlignmentAndValues) {
  GeometryArray<WideRecord> a;
  a.resize(10);
  for (std::size_t i = 0; i < 10; ++i) a[i] = RecordFor(i);
  a.resize_zeroed(5000);
  ASSERT_TRUE(Aligned(a));
  EXPECT_TRUE(HoldsRecords(a, 10));
  bool zeroes = true;
  for (std::size_t i = 10; i < a.size(); ++i)
    zeroes = zeroes && a[i].A == 0 && a[i].B == 0 && a[i].C == 0 && a[i].D == 0;
  EXPECT_TRUE(zeroes);

  GeometryArray<WideRecord> copy(a);
  ASSERT_TRUE(Aligned(copy));
  EXPECT_EQ(copy.size(), a.size());
  EXPECT_TRUE(HoldsRecords(copy, 10));

  GeometryArray<WideRecord> other;
  other.resize(3);
  for (std::size_t i = 0; i < 3; ++i) other[i] = RecordFor(i);
  other.swap(copy);
  EXPECT_EQ(other.size(), 5000u);
  EXPECT_EQ(copy.size(), 3u);
  ASSERT_TRUE(Aligned(other) && Aligned(copy));
  EXPECT_TRUE(HoldsRecords(other, 10));
  EXPECT_TRUE(HoldsRecords(copy, 3));
  copy.resize(20000);  // grows the block other gave away
  ASSERT_TRUE(Aligned(copy));
  EXPECT_TRUE(HoldsRecords(copy, 3));

  GeometryArray<WideRecord> moved(std::move(other));
  ASSERT_TRUE(Aligned(moved));
  EXPECT_TRUE(HoldsRecords(moved, 10));
}

}  // namespace
}  // namespace hv
