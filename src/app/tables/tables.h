// Tables filled at start-up that the renderer, the generators, the landscape
// tool and the exchange formats read for the whole run: DXF colours, the
// cosine table, the formula evaluator's names, the
// built-in colour maps, the effect masks and blur kernels, the sample
// offsets of the ray tracer, the
// cell tables of the 4 x 4 x 4 grid, and the cloud noise table.
//
// A library of its own without the windowing layer, so that the Qt-free
// subsystems link it. Built on the main thread before any worker exists and
// only read afterwards, except CloudNoiseTable, which BuildNoiseTables
// rebuilds on the main thread whenever the cloud layers come into being or
// change.
//
// Contents: DXF colours / cosine and noise weights / formula names / colour
// maps / masks and kernels / sample offsets / noise tables / grid cell
// tables / builders
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The DXF colour table lives with the exchange formats that read it.
#include "exchange/dxf_colours.h"
#include "raytrace/depth_of_field.h"
#include "raytrace/lattice_noise.h"

namespace hv {

// ---- Cosine and noise weights ----------------------------------------------

// Entry k = cos(k x 0.01 degrees), k = 0..36000.
constexpr int CosineTableSize = 36001;
inline std::vector<float> CosineTable;
// The octave weights of the noise are the tracer's (NoiseOctaveWeights,
// raytrace/lattice_noise.h), built with its tables.

// ---- Formula names ---------------------------------------------------------

inline std::string FormulaOperators;
// The three-letter (and "ln") function names run together.
inline std::string FormulaFunctions;
// The 34 key captions of the formula calculator, in key order.
inline std::array<std::string, 34> FormulaKeyCaptions;

// ---- Colour maps -----------------------------------------------------------

// The colour-map byte form: one byte n (the stop count), the first stop's
// red, green and blue (its position is 0), then n - 1 groups of position
// (0..100), red, green, blue: 4 x n bytes.
constexpr int BuiltInColourMapCount = 8;
// Maps 1..8 (entry 0 empty): 1 and 2 spectra for the light effects, 3..5
// for an image effect and the light preview, 6 and 7 for another effect,
// 8 the landscape colouring.
inline std::array<std::vector<std::uint8_t>, BuiltInColourMapCount + 1> BuiltInColourMaps;

// ---- Masks and kernels -----------------------------------------------------

// [column 0..6][row 0..6][mask 0..3]; a mask of w columns and h rows fills
// columns 0..w-1 and rows 0..h-1 of its layer.
inline std::array<std::array<std::array<std::uint8_t, 4>, 7>, 7> EffectMasks{};
// The blur kernels are the depth of field's (BlurKernels,
// raytrace/depth_of_field.h).
// The 5 x 5 kernel again, [row][column], for smoothing alpha channels.
inline std::array<std::array<double, 5>, 5> SmoothKernel5{};

// ---- Sample offsets --------------------------------------------------------

// [component 0 dx, 1 dy][entry 1..97]: the ray tracer's sub-pixel pattern.
constexpr int SampleOffsetCount = 97;
inline std::array<std::array<std::int16_t, SampleOffsetCount + 1>, 2> SampleOffsets{};

// ---- Noise tables ----------------------------------------------------------

constexpr int CloudNoisePositions = 1024;
constexpr int CloudNoiseRows = 13;
constexpr int CloudLayerRowMax = 9;           // rows 0..9: cloud layers
constexpr int LandscapeNoiseRow = 10;
constexpr int TextureNoiseRow = 11;           // 1 - 2r, seed 999
constexpr int TurbulenceNoiseRow = 12;        // colour-range turbulence
// [position 0..1023][row 0..12]; -1 in a cloud row marks a hole. The
// rows are the columns the lattice noise reads: the same table under the
// name its builders here use. Its permutations are the noise's own
// (NoisePermutation, SlotPermutation).
static_assert(CloudNoiseRows == NoiseColumnCount && CloudNoisePositions == NoiseMask + 1);
inline std::vector<std::array<float, CloudNoiseRows>>& CloudNoiseTable = NoiseValues;

// ---- Grid cell tables ------------------------------------------------------
// Cells of the ray tracer's 4 x 4 x 4 grid: cell (x, y, z) is x + 4y + 16z.

// Entries 1..15 (entry 0 unused): 1..6 the outer slabs z = 0, z = 3, y = 0,
// y = 3, x = 0, x = 3 (16 cells each, in the order given below); 7..15 the
// slab pairs z 0-1, 1-2, 2-3, y 0-1, 1-2, 2-3, x 0-1, 1-2, 2-3 (32 cells,
// each layer in the order of its axis). A z slab runs x fastest, then y; a
// y slab z fastest, then x; an x slab y fastest, then z.
inline std::array<std::array<std::uint8_t, 32>, 16> GridSlabCells{};
// Every cell with z fastest, then y, then x.
inline std::array<std::uint8_t, 64> GridCellOrder{};

// ---- Builders --------------------------------------------------------------

// The tables of the evaluator start-up: cosine table, octave weights,
// formula names, colour maps, masks, kernels and sample offsets.
void BuildEvaluatorTables();
// The noise's permutations and its texture row (BuildLatticeNoiseTables:
// generators of their own seeded with 99 and 999, so that every run has
// the same tables and no other random use disturbs them).
void BuildRandomTables();
// The constant tables of the global start-up: the grid cell tables and the
// formula calculator's key captions.
void BuildConstantTables();

// The values a cloud layer's noise row is made from.
struct CloudNoiseLayer {
  double Seed = 0;       // ">BKG_CLOUD_RND"
  double Frequency = 0;  // ">BKG_CLOUD_FREQUENCY"
};
// Rows 0..lastLayer of CloudNoiseTable from the layers' seeds and
// frequencies, and row 12 from the colour-range turbulence seed
// (">BKG_CRTRND"). lastLayer is held to 0..9, so a bad count from a file
// never writes into the rows of the landscape and textures; rows above it
// keep what they held. A layer's holes (value -1) grow in number as its
// frequency falls: none at frequency 1.
void BuildNoiseTableRows(int lastLayer, const CloudNoiseLayer* layers, double turbulenceSeed);
// The same from the background's cloud layers 0..CloudLayerLast and its
// colour-range turbulence value: the builder that new and loaded
// backgrounds and the background editor call.
void BuildNoiseTables();

}  // namespace hv
