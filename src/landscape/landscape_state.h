// The landscape generator's state for the whole run: the parameter block a
// terrain is generated from, the height grid that generation fills and the
// brush edits, the landscape's bounds, its colour map, the edited flag and
// the tool's options. Every part of the generator reads and writes these
// globals; the landscape file stores them and the tool's pages change them.
//
// Parameters are named by their landscape-file tags: WIDTH is the value
// stored under ">WIDTH".
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "environment/colour_maps.h"

namespace hv {

// ---- Parameter block -------------------------------------------------------

// On/off values are 0 off, non-zero on. The page ranges are in
// landscape_pages.cpp; a landscape file is clamped on reading to the ranges
// that keep generation sound (LandscapeParameterLimits).
struct LandscapeParameterBlock {
  std::int32_t PERLIN = 1;        // 1 standard, 2 ridged noise
  std::int32_t FORMATION = 0;     // 0 flat landscape, 1 planet
  double WIDTH = 10000;           // extent along x
  double DEPTH = 10000;           // extent along z
  std::int32_t RESOLUTION = 100;  // grid points along the longer side
  double HEIGHT = 2500;           // height of the highest generated point
  double GROUNDLEVEL = 0;         // height of the lowest generated point
  double SCALE = 0.1;             // size of the noise features
  double GRIDDX = 0;              // WIDTH / (W - 1), set by generation
  double GRIDDZ = 0;              // DEPTH / (H - 1), set by generation
  std::int32_t PEDESTAL = 0;
  std::int32_t NOISE = 1;
  double NOISEINIT = 0.97;        // seed of every random choice
  std::int32_t ITERATION = 8;     // noise octaves
  double SMOOTHSLOPE = 0.01;
  double SMOOTHPEAK = 0.01;
  double RUGGEDNESS = 0;
  std::int32_t FLATBORDER = 1;
  double FLATBORDER_R = 0.5;
  std::int32_t CLIP = 0;
  double CLIPHEIGHT = 1.0;
  std::int32_t PLATEAU = 0;
  double PLATEAUHEIGHT = 1500;
  std::int32_t LIMITINTERPOLHEIGHT = 0;
  double INTERPOLHEIGHT = 0.75;
  std::int32_t DIVISION = 0;      // tiles: index 0..4
  std::int32_t PEAK = 0;
  double PEAKFILTER = 0.5;
  std::int32_t DUNES = 0;
  double DUNESFILTER = 0.6;
  std::int32_t DUNESROWS = 1;
  double DUNESTURB = 0.15;
  std::int32_t CRATER = 0;
  std::int32_t CRATERNO = 15;
  double CRATERSIZE = 0.3;
  std::int32_t CRACKS = 0;
  std::int32_t CRACKSNO = 3;
  double CRACKSLENGTH = 0.3;
  std::int32_t TERRACE = 0;
  std::int32_t TERRACENO = 7;     // twice the number of terraces
  double TERRACERATIO = 0.5;
  std::int32_t EDITLIMITYMAX = 1;
  std::int32_t EDITLIMITYMIN = 1;
  double EDITYMAX = 0;
  double EDITYMIN = 0;
};

inline LandscapeParameterBlock LandscapeParameters;

// ---- Tool options (never stored in a landscape file) ------------------------

inline std::int32_t AddGroundPlane = 0;
inline std::int32_t FitCameraToLandscape = 1;
inline std::int32_t PreviewShading = 1;
inline double BrushRadius = 0.2;          // 0.01..1
inline double BrushStrength = 0.4;        // 0.01..1
inline std::int32_t BrushTool = 1;        // 1 raise, 2 lower, 3 target, 4 mean, 5 smooth
inline std::int32_t BrushProfile = 1;     // 1 gain, 2 sine, 3 linear, 4 flat
inline std::int32_t BrushShape = 1;       // 1 circle, 2 square
inline double BrushTargetHeight = 50;

// ---- Grid ---------------------------------------------------------------------

constexpr int LandscapeGridMin = 2;
constexpr int LandscapeGridMax = 1024;

// W and H, 2..1024 each.
inline std::int16_t LandscapeGridWidth = 100;
inline std::int16_t LandscapeGridDepth = 100;
// (H + 1) x (W + 1) heights, [z][x] with x the faster index; index 0 of
// each dimension is not used. Grid point (x, z) lies at world
// x = -WIDTH/2 + (x - 1) GRIDDX, z = DEPTH/2 - (z - 1) GRIDDZ.
inline std::vector<float> LandscapeHeights;
// x min, x max, y min, y max, z min, z max.
inline std::array<double, 6> LandscapeBounds{};
// 0 while the heights are exactly what the parameters generate.
inline std::int16_t LandscapeEdited = 0;
inline double PlanetRadius = 0;
// W x H x 3 bytes, row z = 1 first: the coloured height field, which the
// preview shows and landscape files keep as their thumbnail.
inline std::vector<std::uint8_t> LandscapePreviewBuffer;

inline ColorMap LandscapeColorMap{};

// The height at grid point (x, z), 1-based.
inline float& LandscapeHeight(int x, int z) {
  return LandscapeHeights[static_cast<std::size_t>(z) * (LandscapeGridWidth + 1) + x];
}

// ---- Operations -----------------------------------------------------------------

// The start-up colour map: 24 stops from green lowland to white peaks.
const ColorMap& DefaultLandscapeColorMap();

// Sets every parameter that a reset covers to its default: all but
// RESOLUTION, GROUNDLEVEL, DIVISION and the edit limits.
void ResetLandscapeParameters();
// The whole start-up state: parameters, options, brush, a 100 x 100 grid of
// zero heights, the colour map, an empty undo ring.
void InitialiseLandscapeState();
// (W, H) for the resolution and the current WIDTH and DEPTH; changes
// nothing.
std::pair<int, int> ComputeLandscapeGrid(int resolution);
// Recomputes W and H from RESOLUTION; when either changed, the height grid
// and the preview buffer are made anew (all zero). True when it changed.
bool ApplyLandscapeResolution();
// Makes the height grid and the preview buffer for W x H, all zero.
void AllocateLandscapeGrid(int width, int depth);

// Called by ApplyLandscapeResolution after a grid change (the tool window
// shows the new grid size); may be empty.
inline void (*LandscapeGridChangedHook)(int width, int depth) = nullptr;

}  // namespace hv
