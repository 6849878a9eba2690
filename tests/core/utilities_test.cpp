// Number text, rounding, the free-memory figure, the shaping curves, the
// timer wait and byte skipping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "core/curves.h"
#include "core/numbers.h"
#include "core/runtime_utils.h"
#include "platform/files.h"
#include "platform/system.h"

namespace hv {
namespace {

// Sign 1 writes plus or minus; 0 and 2 print the magnitude alone. Width is a minimum number of
// digits, so 12345 in width 2 is not cut. The INT64_MIN row needs care, because its magnitude does
// not fit a signed 64-bit integer and plain negation would overflow.
TEST(FormatPaddedInt, PadsTheMagnitudeAndPutsTheSignOutsideTheWidth) {
  struct Case {
    int sign, width;
    std::int64_t value;
    const char* text;
  } cases[] = {
      {1, 5, -42, "-00042"}, {0, 2, 12345, "12345"}, {1, 3, 7, "+007"},   {1, 0, 0, "+0"},
      {0, 4, -42, "0042"},   {0, 0, 0, "0"},         {2, 3, -5, "005"},
      {1, 1, -2147483648LL, "-2147483648"},
      {0, 1, INT64_MIN, "9223372036854775808"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPaddedInt(c.sign, c.width, c.value), c.text);
}

// 0.125 and 0.375 are exact in binary and so true halves at two places, giving 0.12 and 0.38. The
// double nearest -0.05 lies just beyond the half and must give -0.1; multiplying by 10 first would
// round it to exactly -0.5 and lose that. Negative decimals count as 0, one digit always stays
// after the point, and a result of zero has no sign.
TEST(FormatReal, RoundsHalvesToEvenAndDropsTrailingZeros) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {0.5, 10, "0.5"},          {2, 10, "2.0"},          {0.123456789012, 10, "0.123456789"},
      {3.14159, 2, "3.14"},      {-3, 10, "-3.0"},        {1.25, 10, "1.25"},
      {-1.25, 10, "-1.25"},      {0.125, 2, "0.12"},      {0.375, 2, "0.38"},
      {2.5, 0, "2.0"},           {3.5, 0, "4.0"},         {-1e-11, 10, "0.0"},
      {123456.0001, 3, "123456.0"}, {-0.05, 1, "-0.1"},   {1e20, 2, "100000000000000000000.0"},
      {0.1, -3, "0.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatReal(c.value, c.decimals), c.text) << c.value;
  EXPECT_EQ(FormatReal(NAN, 3), "nan");
  EXPECT_EQ(FormatReal(-INFINITY, 3), "-inf");
}

// A field with two decimals keeps its zeros: "20.00", never "20.0".
TEST(FormatFixed, KeepsEveryDecimalPlaceAndDropsTheSignOfZero) {
  // With 0 places there is no decimal point at all, negative places count as 0, and a request for
  // 30 is capped at a smaller number.
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {20, 2, "20.00"}, {0.5, 2, "0.50"}, {0.125, 2, "0.12"}, {0.375, 2, "0.38"}, {-0.001, 2, "0.00"},
      {-1.5, 1, "-1.5"}, {7, 0, "7"},     {0.1, -3, "0"},     {1, 30, "1.00000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value;
  EXPECT_EQ(FormatFixed(NAN, 2), "nan");
}

// The limits have to be applied before converting, since casting an out-of-range double to an
// integer is undefined. 2147483646.5 is a half just inside the range and goes down to the even
// neighbour; NaN gives 0.
TEST(RoundToInt32, HalvesToEvenAndClampsToThirtyTwoBits) {
  struct Case {
    double x;
    std::int32_t n;
  } cases[] = {{3e9, 2147483647},   {-3e9, -2147483647 - 1}, {0.5, 0},   {1.5, 2},
               {2.5, 2},            {-0.5, 0},               {-1.5, -2}, {-2.5, -2},
               {2.4999, 2},         {-2.6, -3},              {2147483646.5, 2147483646},
               {2147483647.4, 2147483647}, {-2147483648.6, -2147483647 - 1}, {NAN, 0}};
  for (const Case& c : cases) EXPECT_EQ(RoundToInt32(c.x), c.n) << c.x;
}

// Keeping just the low 32 bits would turn 2147483648 into a negative number and 64 GiB into 0, so
// larger figures have to stop at 2147483647.
TEST(GetAvailableMemory, CapsTheSystemFigureAtThirtyTwoBits) {
  struct Case {
    std::int64_t bytes;
    std::int32_t figure;
  } cases[] = {{123456789, 123456789},
               {2147483647, 2147483647},
               {2147483648LL, 2147483647},
               {std::int64_t(64) << 30, 2147483647},
               {0, 0}};
  for (const Case& c : cases) {
    SetAvailableMemoryOverride(c.bytes);
    EXPECT_EQ(GetAvailableMemory(), c.figure) << c.bytes;
  }
  // Removes the override, so the last check reads the real system figure and later tests are not
  // affected.
  SetAvailableMemoryOverride(std::nullopt);
  EXPECT_GT(GetAvailableMemory(), 0);
}

TEST(Curves, SmoothStepEdgesAndMiddle) {
  EXPECT_EQ(SmoothStep(2, 4, 2), 0);
  EXPECT_EQ(SmoothStep(2, 4, 4), 1);
  EXPECT_EQ(SmoothStep(2, 4, 1.9), 0);
  EXPECT_EQ(SmoothStep(2, 4, 9), 1);
  EXPECT_DOUBLE_EQ(SmoothStep(2, 4, 3), 0.5);
  // The curve is t * t * (3 - 2t): at 0.25 the bracket is 2.5 and the result 0.15625.
  EXPECT_DOUBLE_EQ(SmoothStep(0, 1, 0.25), 0.25 * 0.25 * 2.5);
  // Equal edges make a step, not a division by zero.
  EXPECT_EQ(SmoothStep(1, 1, 0.999), 0);
  EXPECT_EQ(SmoothStep(1, 1, 1), 1);
}

TEST(Curves, BiasAndGainIdentities) {
  // Sixteenths are exact in binary, so t reaches 1 exactly; the extra 0.0001 in the limit is only
  // slack.
  for (double t = 0; t <= 1.0001; t += 0.0625) {
    EXPECT_NEAR(GainCurve(0.5, t), t, 1e-15) << t;
    EXPECT_NEAR(BiasCurve(0.5, t), t, 1e-15) << t;
  }
  for (double g : {0.05, 0.3, 0.5, 0.8, 0.95}) {
    EXPECT_DOUBLE_EQ(GainCurve(g, 0.5), 0.5) << g;
    EXPECT_DOUBLE_EQ(GainCurve(g, 0), 0) << g;
    EXPECT_DOUBLE_EQ(GainCurve(g, 1), 1) << g;
    // Bias b puts the value b at t = 0.5.
    EXPECT_NEAR(BiasCurve(g, 0.5), g, 1e-15) << g;
  }
  // Gain is symmetric about the middle.
  EXPECT_NEAR(GainCurve(0.8, 0.2) + GainCurve(0.8, 0.8), 1, 1e-15);
  // The first argument is the degree: the cube root of 27 is 3, and degree 0.5 means squaring, so
  // 3 gives 9.
  EXPECT_NEAR(NthRoot(3, 27), 3, 1e-15);
  EXPECT_NEAR(NthRoot(0.5, 3), 9, 1e-14);
}

TEST(Curves, CatmullRomRunsFromTheSecondToTheThirdPoint) {
  // The curve takes t, its square and its cube as separate arguments, so the caller must pass
  // matching powers, here 0.5, 0.25 and 0.125.
  const double zero = 0, one = 1, half = 0.5, quarter = 0.25, eighth = 0.125;
  EXPECT_DOUBLE_EQ(CatmullRomValue(zero, zero, zero, 0, 1, 2, 3), 1);
  EXPECT_DOUBLE_EQ(CatmullRomValue(one, one, one, 0, 1, 2, 3), 2);
  // Evenly spaced points give the straight line.
  EXPECT_DOUBLE_EQ(CatmullRomValue(half, quarter, eighth, 0, 1, 2, 3), 1.5);
}

TEST(WaitSeconds, ReturnsOnceTheTimerHasAdvancedByMoreThanTheWait) {
  std::int64_t now = 5000;
  int reads = 0;
  SetClockOverride([&] {
    ++reads;
    return now += 100;  // each look at the clock sees 0.1 s more
  });
  const std::int64_t start = now;
  WaitSeconds(0.45);
  // The start read, then 0.1, 0.2 .. 0.5 s after it: 0.5 s is the first
  // advance of more than 0.45 s.
  EXPECT_EQ(now - start, 600);
  reads = 0;
  WaitSeconds(-1);
  WaitSeconds(NAN);
  // A negative or NaN wait returns without even looking at the clock.
  EXPECT_EQ(reads, 0);
  // The override refers to local variables of this test, so it must be removed before they go out
  // of scope.
  SetClockOverride(nullptr);
}

TEST(SkipFileBytes, MovesForwardAndRefusesToPassTheEnd) {
  // A writable array, because mkstemp replaces the X characters in place with the name it picks.
  char path[] = "/tmp/hv_skip_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "0123456789", 10), 10);
  close(fd);
  const Channel channel = OpenFile(path, FileMode::Read);
  ASSERT_NE(channel, 0);
  EXPECT_TRUE(SkipFileBytes(channel, 3));
  EXPECT_EQ(ReadByte(channel), '3');
  EXPECT_TRUE(SkipFileBytes(channel, 0));
  // Four of the ten bytes are consumed, so skipping 7 would end at 11. A refused skip leaves the
  // position alone, which the next read proves by returning '4'.
  EXPECT_FALSE(SkipFileBytes(channel, 7));
  EXPECT_FALSE(SkipFileBytes(channel, -1));
  EXPECT_EQ(ReadByte(channel), '4');
  // From position 5 this lands exactly on the end, which is allowed; the read after it returns -1.
  EXPECT_TRUE(SkipFileBytes(channel, 5));
  EXPECT_EQ(ReadByte(channel), -1);
  CloseFile(channel);
  std::remove(path);
}

}  // namespace
}  // namespace hv
