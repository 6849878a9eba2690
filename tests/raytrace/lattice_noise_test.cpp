// Lattice value noise: lattice values at integer points, the 2-D forms as
// layers of the 3-D ones, the coordinate clamp, negative coordinates and
// the octave vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "raytrace/lattice_noise.h"
#include "raytrace/random_tables.h"

namespace hv {
namespace {

class LatticeNoiseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildLatticeNoiseTables();
    // A column of distinct values, so that equal results mean equal points.
    for (int i = 0; i <= NoiseMask; ++i) NoiseValues[i][3] = static_cast<float>(-1 + 2.0 * i / NoiseMask);
    RandomSlotCount = 1;
    RenderRandomTable.assign(2 * 256, 0.0f);
    for (int i = 0; i < 256; ++i) RenderRandomTable[256 + i] = static_cast<float>(std::sin(i * 0.37));
  }
  void TearDown() override {
    RenderRandomTable.clear();
    RandomSlotCount = 0;
  }
};

TEST_F(LatticeNoiseTest, TablesArePermutationsAndTheWaveColumnLiesInRange) {
  std::set<int> seen(NoisePermutation.begin(), NoisePermutation.end());
  EXPECT_EQ(seen.size(), 1024u);
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), 1023);
  std::set<int> slots(SlotPermutation.begin(), SlotPermutation.end());
  EXPECT_EQ(slots.size(), 256u);
  for (const auto& row : NoiseValues) {
    EXPECT_GE(row[WaveNoiseSeed], -1.0f);
    EXPECT_LE(row[WaveNoiseSeed], 1.0f);
  }
  // The same tables on every build.
  const auto permutation = NoisePermutation;
  const float wave = NoiseValues[77][WaveNoiseSeed];
  BuildLatticeNoiseTables();
  EXPECT_EQ(permutation, NoisePermutation);
  EXPECT_EQ(wave, NoiseValues[77][WaveNoiseSeed]);
}

TEST_F(LatticeNoiseTest, IntegerPointsGiveTheLatticeValueAndTwoDIsALayer) {
  struct Case {
    int x, y, z;
  };
  for (const Case c : {Case{0, 0, 0}, Case{5, 1, -7}, Case{-1, 3, 2}, Case{1000, -40, 999}}) {
    EXPECT_DOUBLE_EQ(LatticeNoise3D(3, c.x, c.y, c.z), LatticeValue(3, c.x, c.y, c.z)) << c.x;
  }
  for (double x : {-12.25, 0.5, 3.75, 511.1}) {
    for (double z : {-3.5, 0.0, 8.125}) {
      EXPECT_DOUBLE_EQ(Noise2D(3, x, z), LatticeNoise3D(3, x, 1, z));
      EXPECT_DOUBLE_EQ(SlotNoise2D(1, x, z), SlotNoise3D(1, x, 0, z));
    }
  }
}

TEST_F(LatticeNoiseTest, ValuesStayInRangeAndBlendContinuously) {
  double previous = Noise2D(3, 0, 0.3);
  for (int i = 1; i <= 4000; ++i) {
    const double x = i * 0.001;
    const double v = Noise2D(3, x, 0.3);
    EXPECT_GE(v, -1.0);
    EXPECT_LE(v, 1.0);
    // The cosine blend changes by little between near points, also across
    // lattice lines.
    EXPECT_LT(std::fabs(v - previous), 0.02) << x;
    previous = v;
  }
}

TEST_F(LatticeNoiseTest, CoordinatesAreClampedAndNegativesWrap) {
  const double limit = 1073741824.0;
  EXPECT_DOUBLE_EQ(Noise2D(3, 1e15, 5), Noise2D(3, limit, 5));
  EXPECT_DOUBLE_EQ(Noise2D(3, -1e15, 5), Noise2D(3, -limit, 5));
  EXPECT_DOUBLE_EQ(LatticeNoise3D(3, 2, -1e20, 2), LatticeNoise3D(3, 2, -limit, 2));
  // x = -1 lies in cell -1 with fraction 0: its own lattice value.
  EXPECT_DOUBLE_EQ(LatticeNoise3D(3, -1, 4, 4), LatticeValue(3, -1, 4, 4));
  EXPECT_EQ(LatticeHash(-1, 0, 0), NoisePermutation[(NoiseMask + NoisePermutation[NoisePermutation[0]]) & NoiseMask]);
}

TEST_F(LatticeNoiseTest, TrilinearFormInterpolatesLinearly) {
  const double a = SlotNoise3DLinear(1, 2, 3, 4);
  const double b = SlotNoise3DLinear(1, 3, 3, 4);
  EXPECT_NEAR(SlotNoise3DLinear(1, 2.25, 3, 4), a + 0.25 * (b - a), 1e-6);
}

TEST_F(LatticeNoiseTest, OctaveVectors) {
  double gx, gy, gz;
  // One octave: a single sample per axis, each axis unscaled along itself.
  ComputeNoiseGradient(3, 1.5, 2.5, 3.5, 1, 1, 2, 3, 4, 0.5, 1000, gx, gy, gz);
  EXPECT_NEAR(gx, 2 * 0.5 * LatticeNoise3D(3, 1.5, 2.5 * 3, 3.5 * 4), 1e-12);
  EXPECT_NEAR(gy, 3 * 0.5 * LatticeNoise3D(3, 1.5 * 2, 1002.5, 3.5 * 4), 1e-12);
  EXPECT_NEAR(gz, 4 * 0.5 * LatticeNoise3D(3, 1.5 * 2, 2.5 * 3, 1003.5), 1e-12);
  // Two octaves add the second at double frequency with weight 0.5.
  ComputeSlotNoiseGradient(1, 1.5, 2.5, 3.5, 1, 2, 1, 1, 1, 1, 10, gx, gy, gz);
  EXPECT_NEAR(gx, SlotNoise3D(1, 1.5, 2.5, 3.5) + 0.5 * SlotNoise3D(1, 3, 5, 7), 1e-12);
  ComputeSlotNoiseGradient2D(1, 1.5, 3.5, 1, 3, 1, 99, 1, 1, 10, gx, gy, gz);
  EXPECT_EQ(gy, 0.01);
  EXPECT_NEAR(gz, SlotNoise2D(1, 1.5, 13.5) + 0.5 * SlotNoise2D(1, 3, 27) + 0.25 * SlotNoise2D(1, 6, 54), 1e-12);
}

// The turbulence's three samples at once are, bit for bit, the three
// single samples: shared cells, cells apart, negatives, the clamp.
TEST_F(LatticeNoiseTest, ThreeSamplesAtOnceAreTheSingleSamples) {
  struct Case {
    double x, y, z, y2, z2;
  };
  for (const Case c : {Case{0.25, 0.5, 0.75, 0.9, 0.1}, Case{-12.3, 40.01, -7.5, 1040.7, 993.2}, Case{3, 4, 5, 4, 5},
                       Case{1023.99, -1024.5, 2047.5, 5000.25, -3.75}, Case{2e20, -1e20, 7.5, 1e300, -1e300}}) {
    for (int slot : {3, WaveNoiseSeed}) {
      double a = 0, b = 0, d = 0;
      LatticeNoise3DThree(slot, c.x, c.y, c.z, c.y2, c.z2, a, b, d);
      EXPECT_EQ(a, LatticeNoise3D(slot, c.x, c.y, c.z)) << c.x;
      EXPECT_EQ(b, LatticeNoise3D(slot, c.x, c.y2, c.z)) << c.x;
      EXPECT_EQ(d, LatticeNoise3D(slot, c.x, c.y, c.z2)) << c.x;
    }
  }
}

}  // namespace
}  // namespace hv
