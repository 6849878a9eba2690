// The start-up tables: their contents are fixed lists kept here, or follow
// from the short rules next to them.
//
// Contents: evaluator tables / random tables / grid cell
// tables / cloud noise rows

#include "app/tables/tables.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "core/curves.h"
#include "environment/background.h"
#include "platform/random.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/shading.h"

namespace hv {

namespace {

// The tables draw from a generator of their own: seeding it before each
// table makes the tables repeat from run to run, and it leaves the
// program's shared generator alone.
RandomState& TableRandom() {
  // One generator is shared by all callers and keeps its state between calls, so each run of draws
  // has to begin with SeedRandom. Draws made without it would depend on whichever table was built
  // before.
  static RandomState random;
  return random;
}

void EnsureNoiseTableSize() { EnsureLatticeNoiseTables(); }

// ---- Colour-map stops ------------------------------------------------------

struct Stop {
  // Positions run from 0 to 100 and rise within each list below. Colours are 0..255, since
  // MakeColourMap narrows every field to one byte.
  int position, red, green, blue;
};

// Packs the stops into bytes: the stop count, then red, green, blue of the first stop, then
// position, red, green, blue of each later one. The result is 4 bytes per stop: the four stops of
// map 3 become 4, 51, 51, 51, 50, 102, 102, 102 and so on, 16 bytes in all.
std::vector<std::uint8_t> MakeColourMap(std::initializer_list<Stop> stops) {
  std::vector<std::uint8_t> map;
  map.push_back(static_cast<std::uint8_t>(stops.size()));
  bool first = true;
  for (const Stop& stop : stops) {
    // The first stop's position is dropped, so a list has to start at position 0; another start
    // value would be lost without notice.
    if (!first) map.push_back(static_cast<std::uint8_t>(stop.position));
    map.push_back(static_cast<std::uint8_t>(stop.red));
    map.push_back(static_cast<std::uint8_t>(stop.green));
    map.push_back(static_cast<std::uint8_t>(stop.blue));
    first = false;
  }
  return map;
}

// Maps are numbered from 1 and entry 0 is not written here. Each list starts at position 0 and
// ends at 100.
void BuildColourMaps() {
  BuiltInColourMaps[1] = MakeColourMap({{0, 92, 92, 92},
                                        {8, 192, 168, 192},
                                        {16, 154, 154, 255},
                                        {23, 128, 128, 255},
                                        {34, 64, 255, 64},
                                        {46, 245, 255, 64},
                                        {52, 255, 255, 64},
                                        {67, 255, 144, 64},
                                        {74, 255, 102, 64},
                                        {80, 255, 64, 64},
                                        {100, 0, 0, 0}});
  BuiltInColourMaps[2] = MakeColourMap({{0, 92, 92, 92},
                                        {15, 200, 128, 128},
                                        {20, 255, 102, 64},
                                        {34, 255, 144, 64},
                                        {48, 255, 255, 64},
                                        {54, 245, 255, 64},
                                        {68, 64, 255, 64},
                                        {85, 64, 64, 255},
                                        {90, 255, 64, 255},
                                        {100, 0, 0, 0}});
  BuiltInColourMaps[3] =
      MakeColourMap({{0, 51, 51, 51}, {50, 102, 102, 102}, {90, 255, 255, 255}, {100, 0, 0, 0}});
  BuiltInColourMaps[4] = MakeColourMap({{0, 255, 255, 255},
                                        {10, 255, 255, 255},
                                        {25, 195, 195, 195},
                                        {45, 77, 77, 77},
                                        {64, 51, 51, 51},
                                        {100, 0, 0, 0}});
  BuiltInColourMaps[5] = MakeColourMap({{0, 32, 32, 32},
                                        {76, 64, 64, 64},
                                        {82, 48, 48, 255},
                                        {86, 48, 255, 48},
                                        {90, 255, 255, 48},
                                        {94, 255, 48, 48},
                                        {100, 0, 0, 0}});
  BuiltInColourMaps[6] = MakeColourMap({{0, 0, 0, 0},
                                        {20, 0, 0, 255},
                                        {40, 0, 255, 0},
                                        {60, 255, 255, 0},
                                        {80, 255, 0, 0},
                                        {100, 0, 0, 0}});
  BuiltInColourMaps[7] = MakeColourMap({{0, 255, 255, 255},
                                        {20, 48, 48, 255},
                                        {40, 48, 255, 48},
                                        {60, 255, 255, 48},
                                        {80, 255, 48, 48},
                                        {100, 0, 0, 0}});
  BuiltInColourMaps[8] = MakeColourMap({{0, 69, 111, 36},    {5, 130, 163, 37},
                                        {11, 128, 135, 55},  {13, 175, 177, 80},
                                        {15, 173, 153, 33},  {18, 170, 156, 63},
                                        {20, 143, 143, 41},  {24, 180, 173, 122},
                                        {29, 160, 139, 80},  {32, 175, 146, 88},
                                        {36, 214, 188, 163}, {44, 167, 121, 67},
                                        {48, 205, 174, 143}, {52, 150, 100, 80},
                                        {54, 188, 150, 98},  {56, 160, 115, 73},
                                        {60, 180, 130, 40},  {64, 210, 170, 80},
                                        {68, 180, 126, 50},  {73, 218, 180, 90},
                                        {78, 220, 198, 175}, {84, 200, 170, 120},
                                        {91, 224, 189, 143}, {100, 255, 255, 255}});
}

// ---- Masks and kernels -----------------------------------------------------

// Fills one mask layer from its rows, each row column by column.
void SetMask(int mask, int columns, int rows, std::initializer_list<int> cells) {
  // The cells are listed row by row, but the array is indexed column first, so a mask reads in the
  // source as it looks. A list that is too short ends the fill early and leaves the remaining
  // cells as they were.
  auto cell = cells.begin();
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns && cell != cells.end(); ++column)
      EffectMasks[column][row][mask] = static_cast<std::uint8_t>(*cell++);
}

void BuildEffectMasks() {
  SetMask(0, 3, 3, {1, 2, 1, 2, 3, 2, 1, 2, 1});
  SetMask(1, 4, 4, {0, 1, 1, 0, 1, 4, 4, 1, 1, 3, 3, 1, 0, 1, 1, 0});
  // Six columns by five rows: SetMask takes the width before the height, and swapping the two
  // would shear the pattern.
  SetMask(2, 6, 5, {0, 0, 1, 1, 0, 0,
                    0, 1, 3, 3, 1, 0,
                    1, 3, 4, 4, 3, 1,
                    0, 1, 3, 3, 1, 0,
                    0, 0, 1, 1, 0, 0});
  SetMask(3, 7, 7, {0, 0, 1, 1, 1, 0, 0,
                    0, 1, 2, 3, 2, 1, 0,
                    1, 3, 4, 4, 4, 3, 1,
                    2, 4, 4, 4, 4, 4, 2,
                    1, 3, 4, 4, 4, 3, 1,
                    0, 1, 2, 3, 2, 1, 0,
                    0, 0, 1, 1, 1, 0, 0});
}

void BuildKernels() {
  // Has to run before the loop, which copies kernel 1 out of BlurKernels. SmoothKernel5 is a copy
  // and does not follow later changes to that kernel.
  BuildBlurKernels();
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 5; ++column) SmoothKernel5[row][column] = BlurKernels[1][row][column];
}

// ---- Sample offsets --------------------------------------------------------
// The soft-shadow sample offsets are the tracer's (SoftShadowOffsets); the
// table here keeps them 1-based by axis for the callers above the tracer.

// Nearest integer with halves to even, as every rounding of the program.
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

// ---- Evaluator tables ------------------------------------------------------

void BuildEvaluatorTables() {
  // Entry k holds the cosine of k hundredths of a degree, so entry 6000 is cos 60° = 0.5. A lookup
  // multiplies its angle in degrees by 100.
  CosineTable.assign(CosineTableSize, 0.0f);
  double angle = 0;
  for (int k = 0; k < CosineTableSize; ++k) {
    CosineTable[k] = static_cast<float>(std::cos(angle * std::numbers::pi / 180.0));
    // The angle is summed in double and narrowed only when stored, which keeps the accumulated
    // rounding far below the 0.01 step.
    angle += 0.01;
  }

  FormulaOperators = "+-*/^";
  // The names stand end to end without separators. All have three letters except "ln", so from
  // "sqr" (offset 14) onwards an offset is no longer a multiple of three.
  FormulaFunctions = "sincostanloglnsqrnegabssgnflrcel";

  BuildColourMaps();
  BuildEffectMasks();
  BuildKernels();
  for (int i = 0; i < SampleOffsetCount; ++i) {
    // The shift by one makes the first sample entry 1; entry 0 is not written.
    SampleOffsets[0][i + 1] = SoftShadowOffsets[std::size_t(i)][0];
    SampleOffsets[1][i + 1] = SoftShadowOffsets[std::size_t(i)][1];
  }
}

// ---- Random tables ---------------------------------------------------------

void BuildRandomTables() { BuildLatticeNoiseTables(); }

// ---- Grid cell tables ------------------------------------------------------

void BuildConstantTables() {
  FormulaKeyCaptions = {"log", "ln", "sqr", "sin", "cos", "tan", "neg", "abs", "sgn",
                        "(",   ")",  "x",   "z",   "7",   "8",   "9",   "/",   "4",
                        "5",   "6",  "*",   "1",   "2",   "3",   "+",   "0",   ".",
                        "^",   "-",  "rad", "deg", "clr", "flr", "cel"};

  // Numbers the cells of a 4 x 4 x 4 grid from 0 to 63, x fastest: cell (1, 2, 3) is 1 + 8 + 48 =
  // 57.
  auto cell = [](int x, int y, int z) { return static_cast<std::uint8_t>(x + 4 * y + 16 * z); };
  // One layer of an axis at a level, in that axis's order, into 16 cells.
  auto layer = [&](int axis, int level, std::uint8_t* out) {
    int n = 0;
    for (int outer = 0; outer < 4; ++outer)
      for (int inner = 0; inner < 4; ++inner) {
        // The order differs by axis. Level 0 begins 0, 1, 2, 3 for z, but 0, 16, 32, 48 for y and
        // 0, 4, 8, 12 for x.
        if (axis == 2) out[n++] = cell(inner, outer, level);       // z: x fastest, then y
        else if (axis == 1) out[n++] = cell(outer, level, inner);  // y: z fastest, then x
        else out[n++] = cell(level, inner, outer);                 // x: y fastest, then z
      }
  };
  // Entry 0 stays all zero. Entries 1..6 fill only their first 16 cells, and the zeros after them
  // look just like cell 0, so a reader has to know the length from the entry number.
  GridSlabCells = {};
  // Entries 1..6: z = 0, z = 3, y = 0, y = 3, x = 0, x = 3.
  constexpr int axes[3] = {2, 1, 0};
  for (int a = 0; a < 3; ++a) {
    layer(axes[a], 0, GridSlabCells[1 + 2 * a].data());
    layer(axes[a], 3, GridSlabCells[2 + 2 * a].data());
  }
  // Entries 7..15: the pairs of neighbouring layers of z, then y, then x.
  for (int a = 0; a < 3; ++a)
    for (int level = 0; level < 3; ++level) {
      // For example, a = 1 and level = 2 give entry 12: y layer 2 in the first 16 cells, y layer 3
      // in the next 16.
      std::uint8_t* out = GridSlabCells[7 + 3 * a + level].data();
      layer(axes[a], level, out);
      layer(axes[a], level + 1, out + 16);
    }
  // Lists all 64 cells with z fastest, then y, then x, the reverse of the numbering: 0, 16, 32,
  // 48, 4, 20 and so on.
  int n = 0;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y)
      for (int z = 0; z < 4; ++z) GridCellOrder[n++] = cell(x, y, z);
}

// ---- Cloud noise rows ------------------------------------------------------

void BuildNoiseTableRows(int lastLayer, const CloudNoiseLayer* layers, double turbulenceSeed) {
  // Comes first because the loops below write straight into the table.
  EnsureNoiseTableSize();
  RandomState& random = TableRandom();
  // The last layer is inclusive, and a negative one still builds row 0, so the caller must supply
  // at least one layer. Rows between the last layer and the turbulence row keep their old values.
  lastLayer = std::clamp(lastLayer, 0, CloudLayerRowMax);
  for (int i = 0; i <= lastLayer; ++i) {
    const double frequency = layers[i].Frequency;
    // Seeding per row makes a row depend only on its own seed and frequency, not on the other
    // layers. Seeds count to two decimals: 0.421 and 0.424 both give 42 and the same draws.
    SeedRandom(random, RoundHalfEven(100 * layers[i].Seed));
    const double gain = 1 - 0.5 * frequency;
    for (int p = 0; p < CloudNoisePositions; ++p) {
      // Spreads the draw over -1..1: 0.25 becomes 0.5, and 0.75 becomes -0.5. The gain curve then
      // shapes the magnitude alone, and the sign is put back afterwards.
      const double v = 1 - 2 * NextRandom(random);
      const double sign = v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
      CloudNoiseTable[p][i] = static_cast<float>(sign * GainCurve(gain, std::fabs(v)));
    }
    // A lower frequency punches more holes: 0.5 gives 460, 0 gives 921, and 1 or more gives none.
    // The holes follow the complete row, which would otherwise overwrite them, and they continue
    // its random sequence, so reordering the two loops changes the clouds.
    const int holes = RoundHalfEven((1 - frequency) * 1023 * 0.9);
    for (int h = 0; h < holes; ++h) {
      const int d = NextRandomInt(random, CloudNoisePositions);
      // Each hole sets three neighbouring positions to -1, the lowest value. Holes may overlap, so
      // fewer than three times the count can be affected. At either end the clamp repeats the end
      // position instead of leaving the row.
      CloudNoiseTable[d][i] = -1;
      CloudNoiseTable[std::max(d - 1, 0)][i] = -1;
      CloudNoiseTable[std::min(d + 1, CloudNoisePositions - 1)][i] = -1;
    }
  }
  // The turbulence row has its own seed and takes the plain -1..1 draws, without gain curve or
  // holes.
  SeedRandom(random, RoundHalfEven(100 * turbulenceSeed));
  for (int p = 0; p < CloudNoisePositions; ++p)
    CloudNoiseTable[p][TurbulenceNoiseRow] = static_cast<float>(1 - 2 * NextRandom(random));
}

// Reads the current cloud layers and background settings, so it has to run again after either
// changes; RunInitSequence installs it as NoiseTableBuilder for that purpose.
void BuildNoiseTables() {
  std::array<CloudNoiseLayer, CloudLayerRowMax + 1> layers{};
  // The clamp keeps the index within the local array, which has room for the highest layer row.
  const int last = std::clamp<int>(CloudLayerLast, 0, CloudLayerRowMax);
  for (int i = 0; i <= last; ++i) {
    layers[i].Seed = CloudLayers[i].CloudSeed;
    layers[i].Frequency = CloudLayers[i].CloudFrequency;
  }
  // The rows land in the tracer's own noise table (CloudNoiseTable is
  // NoiseValues), where the sky's lattice noise reads them.
  BuildNoiseTableRows(last, layers.data(), BackgroundSettings.ColourRangeTextureRandom);
}

}  // namespace hv
