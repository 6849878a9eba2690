// The landscape generator's state (landscape_state.h).
#include "landscape/landscape_state.h"

#include <algorithm>
#include <cmath>

namespace hv {

// Sets up, resets and resizes the globals that the landscape generator shares. Start-up fills in
// the parameters and options and makes a zero grid, while a reset changes parameters alone and
// leaves the heights in place. A resolution change goes from the wanted point count to a width and
// depth in the landscape's proportions, and replaces the grid only if those differ from the
// current ones. Grid size and buffers are set together, because height lookups take their row
// stride from the current width.
const ColorMap& DefaultLandscapeColorMap() {
  static const ColorMap map = MakeColorMap({
      {0, 69, 111, 36},    {5, 130, 163, 37},   {11, 128, 135, 55},  {13, 175, 177, 80},
      {15, 173, 153, 33},  {18, 170, 156, 63},  {20, 143, 143, 41},  {24, 180, 173, 122},
      {29, 160, 139, 80},  {32, 175, 146, 88},  {36, 214, 188, 163}, {44, 167, 121, 67},
      {48, 205, 174, 143}, {52, 150, 100, 80},  {54, 188, 150, 98},  {56, 160, 115, 73},
      {60, 180, 130, 40},  {64, 210, 170, 80},  {68, 180, 126, 50},  {73, 218, 180, 90},
      {78, 220, 198, 175}, {84, 200, 170, 120}, {91, 224, 189, 143}, {100, 255, 255, 255},
  });
  return map;
}

void ResetLandscapeParameters() {
  const LandscapeParameterBlock defaults;
  LandscapeParameterBlock& p = LandscapeParameters;
  // What a reset leaves alone: the grid's resolution, the ground level, the
  // division and the brush limits.
  const auto resolution = p.RESOLUTION;
  const auto ground = p.GROUNDLEVEL;
  const auto division = p.DIVISION;
  const auto limitMax = p.EDITLIMITYMAX, limitMin = p.EDITLIMITYMIN;
  const auto editMax = p.EDITYMAX, editMin = p.EDITYMIN;
  // The spacing belongs to the heights still in the grid, so it is kept; the default of 0 would
  // collapse the grid until the next generation.
  const auto dx = p.GRIDDX, dz = p.GRIDDZ;
  p = defaults;
  p.RESOLUTION = resolution;
  p.GROUNDLEVEL = ground;
  p.DIVISION = division;
  p.EDITLIMITYMAX = limitMax;
  p.EDITLIMITYMIN = limitMin;
  p.EDITYMAX = editMax;
  p.EDITYMIN = editMin;
  p.GRIDDX = dx;
  p.GRIDDZ = dz;
}

void AllocateLandscapeGrid(int width, int depth) {
  // The size is stored first, since both buffers below are sized from the clamped values. A 100 x
  // 100 grid needs 101 x 101 floats, as index 0 is left unused, and 30000 preview bytes.
  LandscapeGridWidth = static_cast<std::int16_t>(std::clamp(width, LandscapeGridMin, LandscapeGridMax));
  LandscapeGridDepth = static_cast<std::int16_t>(std::clamp(depth, LandscapeGridMin, LandscapeGridMax));
  LandscapeHeights.assign(static_cast<std::size_t>(LandscapeGridWidth + 1) * (LandscapeGridDepth + 1), 0.0f);
  LandscapePreviewBuffer.assign(static_cast<std::size_t>(LandscapeGridWidth) * LandscapeGridDepth * 3, 0);
}

void InitialiseLandscapeState() {
  LandscapeParameters = LandscapeParameterBlock{};
  // The reset carries over the current values of some fields, so the block is given its defaults
  // beforehand.
  ResetLandscapeParameters();
  LandscapeParameters.FORMATION = 0;
  AddGroundPlane = 0;
  FitCameraToLandscape = 1;
  PreviewShading = 1;
  BrushRadius = 0.2;
  BrushStrength = 0.4;
  BrushTool = 1;
  BrushProfile = 1;
  BrushShape = 1;
  BrushTargetHeight = 50;
  LandscapeParameters.EDITLIMITYMAX = 1;
  LandscapeParameters.EDITLIMITYMIN = 1;
  LandscapeParameters.EDITYMAX = 0;
  LandscapeParameters.EDITYMIN = 0;
  LandscapeParameters.DIVISION = 0;
  LandscapeParameters.RESOLUTION = 100;
  LandscapeParameters.GROUNDLEVEL = 0;
  AllocateLandscapeGrid(100, 100);
  LandscapeBounds = {};
  LandscapeEdited = 0;
  PlanetRadius = 0;
  LandscapeColorMap = DefaultLandscapeColorMap();
}

std::pair<int, int> ComputeLandscapeGrid(int resolution) {
  const double width = LandscapeParameters.WIDTH;
  const double depth = LandscapeParameters.DEPTH;
  if (std::fabs(width - depth) > 0.01) {
    const double longer = std::max(width, depth);
    const double shorter = std::min(width, depth);
    // For WIDTH 10000, DEPTH 5000 and resolution 100 this is 50, giving 100 x 50. At least 2
    // points are needed, because the spacing divides by the count less one.
    const int other = std::max(2, static_cast<int>(std::nearbyint(resolution * shorter / longer)));
    return width > depth ? std::pair{resolution, other} : std::pair{other, resolution};
  }
  return {resolution, resolution};
}

bool ApplyLandscapeResolution() {
  const auto [width, depth] = ComputeLandscapeGrid(
      std::clamp<int>(LandscapeParameters.RESOLUTION, LandscapeGridMin, LandscapeGridMax));
  // An unchanged size returns early, so existing heights and brush edits survive.
  if (width == LandscapeGridWidth && depth == LandscapeGridDepth) return false;
  AllocateLandscapeGrid(width, depth);
  // Called after the new grid is in place, so the hook can already read it; its heights are still
  // zero.
  if (LandscapeGridChangedHook) LandscapeGridChangedHook(LandscapeGridWidth, LandscapeGridDepth);
  return true;
}

}  // namespace hv
