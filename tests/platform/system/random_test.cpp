// The seedable generator: reproducible per seed, in range, and even.
#include <gtest/gtest.h>

#include <vector>

#include "platform/random.h"

namespace hv {
namespace {

std::vector<double> Draws(std::int64_t seed, int count) {
  RandomState random;
  SeedRandom(random, seed);
  std::vector<double> out;
  for (int i = 0; i < count; ++i) out.push_back(NextRandom(random));
  return out;
}

TEST(Random, TheSameSeedGivesTheSameSequence) {
  for (std::int64_t seed : {0LL, 99LL, 100LL, 999LL, -1LL, 1LL << 40}) {
    EXPECT_EQ(Draws(seed, 1000), Draws(seed, 1000)) << seed;
    EXPECT_NE(Draws(seed, 10), Draws(seed + 1, 10)) << seed;
  }
  // Interleaved generators do not disturb each other.
  RandomState a, b;
  SeedRandom(a, 5);
  SeedRandom(b, 6);
  std::vector<double> fromA;
  for (int i = 0; i < 100; ++i) {
    fromA.push_back(NextRandom(a));
    NextRandom(b);
  }
  EXPECT_EQ(fromA, Draws(5, 100));

  SeedRandom(99);
  EXPECT_EQ(NextRandom(), Draws(99, 1)[0]);
}

TEST(Random, DoublesFillTheHalfOpenUnitInterval) {
  RandomState random;
  SeedRandom(random, 2024);
  const int count = 200000;
  double sum = 0, low = 1, high = 0;
  int buckets[10] = {};
  bool finePart = false;  // some draw uses bits below 2^-32
  for (int i = 0; i < count; ++i) {
    double x = NextRandom(random);
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    sum += x;
    low = std::min(low, x);
    high = std::max(high, x);
    ++buckets[int(x * 10)];
    double scaled = x * 4294967296.0;
    if (scaled != double(std::uint64_t(scaled))) finePart = true;
  }
  EXPECT_NEAR(sum / count, 0.5, 0.01);
  EXPECT_LT(low, 0.001);
  EXPECT_GT(high, 0.999);
  for (int b : buckets) EXPECT_NEAR(b, count / 10, count / 100);
  EXPECT_TRUE(finePart);
}

TEST(Random, IntegersAreInRangeAndEven) {
  RandomState random;
  SeedRandom(random, 3);
  EXPECT_EQ(NextRandomInt(random, 0), 0);
  EXPECT_EQ(NextRandomInt(random, -5), 0);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(NextRandomInt(random, 1), 0);

  const int n = 7, count = 70000;
  int seen[n] = {};
  for (int i = 0; i < count; ++i) {
    int v = NextRandomInt(random, n);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, n);
    ++seen[v];
  }
  for (int s : seen) EXPECT_NEAR(s, count / n, count / n / 10);

  // A range of 3 * 2^29, where taking the remainder of a 32-bit draw alone
  // would make the lower third of the results an eighth more likely.
  const int big = 3 << 29;
  int lowerThird = 0;
  for (int i = 0; i < 30000; ++i) lowerThird += NextRandomInt(random, big) < big / 3;
  EXPECT_NEAR(lowerThird, 10000, 600);
}

}  // namespace
}  // namespace hv
