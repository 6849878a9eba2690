// The start-up tables: spot values of the lists, the rules they follow,
// and the cloud noise rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "app/tables/tables.h"

namespace hv {
namespace {

class TablesTest : public ::testing::Test {
 protected:
  // The tables are globals and the cloud noise tests overwrite rows of one of them, so the
  // builders run again before each test.
  void SetUp() override {
    BuildEvaluatorTables();
    BuildRandomTables();
    BuildConstantTables();
    BuildDxfColourTable();
  }
};

TEST_F(TablesTest, CosineTableAtTheQuarterTurns) {
  ASSERT_EQ(CosineTable.size(), std::size_t(CosineTableSize));
  EXPECT_FLOAT_EQ(CosineTable[0], 1.0f);
  // The index counts hundredths of a degree: 9000 is 90 degrees, and 6000 is 60 degrees with a
  // cosine of 0.5. Index 36000, the full turn, is an entry of its own, so a lookup there needs no
  // wrapping.
  EXPECT_NEAR(CosineTable[9000], 0.0f, 1e-6);
  EXPECT_NEAR(CosineTable[18000], -1.0f, 1e-6);
  EXPECT_NEAR(CosineTable[36000], 1.0f, 1e-6);
  EXPECT_NEAR(CosineTable[6000], 0.5f, 1e-6);
}

TEST_F(TablesTest, DxfColoursOfTheNamedHuesAndGreys) {
  struct Case {
    int number;
    double red, green, blue;
  };
  // In the odd hue numbers here the lowest channel is half the highest: 11 has 1 and 0.5, 129 has
  // 0.15 and 0.075. The third channel of 129 lies three quarters of the way between them, 0.075 +
  // 0.75 * 0.075 = 0.13125, and that of 249 one quarter, 0.09375.
  for (const Case& c : {Case{0, 1, 1, 1}, Case{2, 1, 1, 0}, Case{6, 1, 0, 1}, Case{10, 1, 0, 0},
                        Case{11, 1, 0.5, 0.5}, Case{129, 0.075, 0.15, 0.13125}, Case{249, 0.15, 0.075, 0.09375},
                        Case{250, 0.33, 0.33, 0.33}, Case{255, 1, 1, 1}}) {
    SCOPED_TRACE(c.number);
    // The first index is the channel, in the order red, green, blue, and the second is the colour
    // number.
    EXPECT_DOUBLE_EQ(DxfColourTable[0][c.number], c.red);
    EXPECT_DOUBLE_EQ(DxfColourTable[1][c.number], c.green);
    EXPECT_DOUBLE_EQ(DxfColourTable[2][c.number], c.blue);
  }
}

TEST_F(TablesTest, KernelsSumToOneAndMasksHoldTheirRows) {
  for (int k = 0; k < 4; ++k) {
    double sum = 0;
    // The running sum is passed back in as the start value of each row, so it covers the whole
    // kernel. A sum of one means that a blur keeps the overall brightness.
    for (const auto& row : BlurKernels[k]) sum = std::accumulate(row.begin(), row.end(), sum);
    EXPECT_NEAR(sum, 1.0, 1e-12) << "kernel " << k;
    // Symmetric about both middles.
    const int n = BlurKernelSizes[k];
    // Each weight is compared with the one half a turn away: in a kernel of size 3, [0][1] is held
    // against [2][1].
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) EXPECT_EQ(BlurKernels[k][r][c], BlurKernels[k][n - 1 - r][n - 1 - c]);
  }
  EXPECT_DOUBLE_EQ(BlurKernels[3][4][4], 0.2);
  EXPECT_DOUBLE_EQ(SmoothKernel5[2][2], 32.0 / 144);
  EXPECT_EQ(SmoothKernel5[1][2], BlurKernels[1][1][2]);
  // Mask 2 is six columns wide and five rows high; mask 3 peaks in its
  // middle row.
  EXPECT_EQ(EffectMasks[5][2][2], 1);
  EXPECT_EQ(EffectMasks[6][2][2], 0);
  EXPECT_EQ(EffectMasks[2][4][2], 1);
  EXPECT_EQ(EffectMasks[0][3][3], 2);
  EXPECT_EQ(EffectMasks[1][1][1], 4);
}

TEST_F(TablesTest, SampleOffsetsListEveryPairOnce) {
  // The list counts from 1 and starts with the pair (0, 0). The first index picks the half of the
  // pair, so entry 97 is (-3, -1).
  EXPECT_EQ(SampleOffsets[0][1], 0);
  EXPECT_EQ(SampleOffsets[1][1], 0);
  EXPECT_EQ(SampleOffsets[0][2], 0);
  EXPECT_EQ(SampleOffsets[1][2], 2);
  EXPECT_EQ(SampleOffsets[0][97], -3);
  EXPECT_EQ(SampleOffsets[1][97], -1);
  std::set<std::pair<int, int>> pairs;
  // A set drops repeats, so its size equals the number of entries only if no pair occurs twice.
  // Index 0 is left out, as it is not part of the list.
  for (int i = 1; i <= SampleOffsetCount; ++i) pairs.insert({SampleOffsets[0][i], SampleOffsets[1][i]});
  EXPECT_EQ(pairs.size(), std::size_t(SampleOffsetCount));
}

TEST_F(TablesTest, ColourMapsHaveTheirStopCountsAndEnds) {
  // The leading 0 is a filler that lets the map number, which counts from 1, be used as the index.
  const int stops[BuiltInColourMapCount + 1] = {0, 11, 10, 4, 6, 7, 6, 6, 24};
  for (int map = 1; map <= BuiltInColourMapCount; ++map) {
    SCOPED_TRACE(map);
    ASSERT_EQ(BuiltInColourMaps[map].size(), std::size_t(4 * stops[map]));
    // A stop takes four values. The first value of a map holds the number of stops, and the first
    // value of the last stop is 100. Map 3 has 4 stops and so 16 values, with the 4 at index 0 and
    // the 100 at index 12.
    EXPECT_EQ(BuiltInColourMaps[map][0], stops[map]);
    EXPECT_EQ(BuiltInColourMaps[map][BuiltInColourMaps[map].size() - 4], 100);
  }
  // Map 8, the landscape colouring: from green to white.
  EXPECT_EQ(std::vector<int>(BuiltInColourMaps[8].begin() + 1, BuiltInColourMaps[8].begin() + 4),
            (std::vector<int>{69, 111, 36}));
  EXPECT_EQ(std::vector<int>(BuiltInColourMaps[8].end() - 3, BuiltInColourMaps[8].end()),
            (std::vector<int>{255, 255, 255}));
}

TEST_F(TablesTest, OctaveWeightsHalveFromTheSecond) {
  // The weight of octave n is 2 to the power of 1 - n: octave 2 has 1/2, and octave 12 has 1/2048.
  EXPECT_DOUBLE_EQ(NoiseOctaveWeights[2], 0.5);
  EXPECT_DOUBLE_EQ(NoiseOctaveWeights[12], 1.0 / 2048);
  EXPECT_EQ(FormulaOperators, "+-*/^");
  EXPECT_EQ(FormulaFunctions.size(), 32u);
  EXPECT_EQ(FormulaKeyCaptions.front(), "log");
  EXPECT_EQ(FormulaKeyCaptions[29], "rad");
  EXPECT_EQ(FormulaKeyCaptions.back(), "cel");
}

TEST_F(TablesTest, PermutationsAndTheTextureRowRepeatFromRunToRun) {
  // A sorted copy must hold i at place i, which fails for a number that is lacking or doubled. The
  // copy leaves the table itself in its shuffled order.
  auto sorted256 = SlotPermutation;
  std::sort(sorted256.begin(), sorted256.end());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(sorted256[i], i);
  auto sorted1024 = NoisePermutation;
  std::sort(sorted1024.begin(), sorted1024.end());
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(sorted1024[i], i);

  const auto first256 = SlotPermutation;
  const auto firstRow = CloudNoiseTable;
  // A second build in the same run must give the same numbers, so the draws have to start over and
  // not carry on where the first build stopped.
  BuildRandomTables();
  EXPECT_EQ(SlotPermutation, first256);
  // The two start at the opposite ends of the range so that the first value replaces both. The
  // checks below want the row within -1..1 and also close to both ends, so a row squeezed into a
  // narrow band fails.
  float low = 1, high = -1;
  for (int p = 0; p < CloudNoisePositions; ++p) {
    EXPECT_EQ(CloudNoiseTable[p][TextureNoiseRow], firstRow[p][TextureNoiseRow]);
    low = std::min(low, CloudNoiseTable[p][TextureNoiseRow]);
    high = std::max(high, CloudNoiseTable[p][TextureNoiseRow]);
  }
  EXPECT_GE(low, -1.0f);
  EXPECT_LE(high, 1.0f);
  EXPECT_LT(low, -0.9f);
  EXPECT_GT(high, 0.9f);
}

TEST_F(TablesTest, GridCellTablesRunTheirAxesInOrder) {
  // The numbers fit cells counted as a + 4b + 16c, each part running from 0 to 3. Slab 1 is the
  // layer c = 0 and slab 2 the layer c = 3, starting at 48. Slabs 3 and 4 have b = 0 and b = 3,
  // with c running fastest. Slabs 5 and 6 have a = 0 and a = 3, ending at 60 and 63.
  EXPECT_EQ(std::vector<int>(GridSlabCells[1].begin(), GridSlabCells[1].begin() + 16),
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(GridSlabCells[2][0], 48);
  EXPECT_EQ(std::vector<int>(GridSlabCells[3].begin(), GridSlabCells[3].begin() + 5),
            (std::vector<int>{0, 16, 32, 48, 1}));
  EXPECT_EQ(std::vector<int>(GridSlabCells[4].begin(), GridSlabCells[4].begin() + 5),
            (std::vector<int>{12, 28, 44, 60, 13}));
  EXPECT_EQ(GridSlabCells[5][15], 60);
  EXPECT_EQ(GridSlabCells[6][15], 63);
  // A pair of slabs holds the lower layer, then the upper one.
  EXPECT_EQ(GridSlabCells[8][0], 16);
  EXPECT_EQ(GridSlabCells[8][16], 32);
  EXPECT_EQ(GridSlabCells[15][16], 3);
  // In the order of all cells c runs fastest, then b, then a: after 0, 16, 32 and 48 comes 4, and
  // the last four are 15, 31, 47 and 63.
  EXPECT_EQ(std::vector<int>(GridCellOrder.begin(), GridCellOrder.begin() + 5),
            (std::vector<int>{0, 16, 32, 48, 4}));
  EXPECT_EQ(std::vector<int>(GridCellOrder.end() - 4, GridCellOrder.end()), (std::vector<int>{15, 31, 47, 63}));
}

int HoleCount(int row) {
  int holes = 0;
  // A hole is stored as exactly -1, so the comparison needs no tolerance. Each match adds 1 to the
  // count.
  for (int p = 0; p < CloudNoisePositions; ++p) holes += CloudNoiseTable[p][row] == -1.0f;
  return holes;
}

TEST_F(TablesTest, CloudRowsGetMoreHolesAsTheFrequencyFalls) {
  CloudNoiseLayer layers[3] = {{0.86, 1.0}, {0.5, 0.0}, {0.3, 0.5}};
  // The first argument is the index of the last layer, not their number: 2 builds rows 0, 1 and 2.
  // The second value of a layer steers the holes, with none at 1.0, some at 0.5 and the most at
  // 0.0.
  BuildNoiseTableRows(2, layers, 1.0);
  EXPECT_EQ(HoleCount(0), 0);
  // 921 draws of three neighbours each cover most of the 1024 positions.
  EXPECT_GT(HoleCount(1), 921);
  EXPECT_LE(HoleCount(1), 1024);
  EXPECT_GT(HoleCount(2), 100);
  EXPECT_LT(HoleCount(2), HoleCount(1));
  // Values that are no hole keep within -1..1.
  for (int p = 0; p < CloudNoisePositions; ++p) EXPECT_LE(std::abs(CloudNoiseTable[p][0]), 1.0f);

  const auto built = CloudNoiseTable;
  // Building again with the same layers must repeat every row, holes included.
  BuildNoiseTableRows(2, layers, 1.0);
  EXPECT_EQ(CloudNoiseTable, built);
}

TEST_F(TablesTest, ALayerCountBeyondTheTableNeverReachesTheOtherRows) {
  const auto before = CloudNoiseTable;
  // An index of 12 for the last layer means 13 layers, so the array has 13 entries to be read.
  CloudNoiseLayer layers[13] = {};
  for (auto& layer : layers) layer = {0.2, 0.0};
  BuildNoiseTableRows(12, layers, 0.7);
  for (int p = 0; p < CloudNoisePositions; ++p) {
    EXPECT_EQ(CloudNoiseTable[p][LandscapeNoiseRow], before[p][LandscapeNoiseRow]);
    EXPECT_EQ(CloudNoiseTable[p][TextureNoiseRow], before[p][TextureNoiseRow]);
  }
  // Row 9 is full of holes because its layer's second value is 0, which shows that the call did
  // build the rows it may write.
  EXPECT_GT(HoleCount(9), 900);
  // Rows above the last layer keep what they held.
  CloudNoiseLayer one[1] = {{0.4, 1.0}};
  // Just row 0 is built here, and its second value of 1.0 clears the holes there. Row 9 is
  // expected to keep the holes of the call before.
  BuildNoiseTableRows(0, one, 0.7);
  EXPECT_GT(HoleCount(9), 900);
  EXPECT_EQ(HoleCount(0), 0);
}

}  // namespace
}  // namespace hv
