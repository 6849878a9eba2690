// Colour-map blocks and their evaluation.
#include "environment/colour_maps.h"

#include <algorithm>
#include <cmath>

namespace hv {

// Reads and edits colour gradients held in one fixed byte block, four bytes a stop, where byte 0
// holds the stop count in the place stop 1's position would take. The evaluators, the cursor
// search and the editing functions take the count through ColorMapStopCount, so a bad count byte
// cannot lead them out of the block. The unit and packed variants go through EvaluateColorMap and
// only recast its three bytes. Insert, remove and move rewrite the block in place and return false
// with the map untouched when they refuse.
void SetSingleStopColorMap(ColorMap& map, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  map[0] = 1;
  map[1] = red;
  map[2] = green;
  map[3] = blue;
}

int ColorMapStopCount(const ColorMap& map, int maxStops) {
  // The maximum is limited first because std::clamp needs a low bound not above the high one; a
  // maxStops of 0 would give the range 1..0.
  maxStops = std::clamp(maxStops, 1, ColorMapMaxStops);
  return std::clamp(int(map[0]), 1, maxStops);
}

void EvaluateColorMap(const ColorMap& map, double t, std::uint8_t& red, std::uint8_t& green,
                      std::uint8_t& blue) {
  const int n = ColorMapStopCount(map);
  const auto colourOf = [&](int stop) {
    const std::size_t at = std::size_t(4 * (stop - 1));
    red = map[at + 1];
    green = map[at + 2];
    blue = map[at + 3];
  };
  // Also catches a t that is not a number: no comparison below holds for it.
  if (!(t > 0.001)) {
    colourOf(1);
    return;
  }
  if (t >= 0.999) {
    colourOf(n);
    return;
  }
  const auto position = [&](int stop) { return stop == 1 ? 0.0 : map[std::size_t(4 * (stop - 1))] * 0.01; };
  int lo = n, hi = n;
  // Walks to the first stop at or beyond t; past the last stop both indices stay on it, so its
  // colour runs on flat. In DefaultTextureColourMap t = 0.5 passes stops 1 and 2 and ends at stop
  // 3: lo = 2, hi = 3, f = 0.5.
  for (int k = 1; k <= n; ++k) {
    const double p = position(k);
    if (t > p) {
      lo = hi = k;
      continue;
    }
    if (t == p) {
      lo = hi = k;
    } else {
      hi = k;
    }
    break;
  }
  if (lo == hi) {
    colourOf(lo);
    return;
  }
  // t lies strictly between the two positions, so the span is never zero.
  const double f = (t - position(lo)) / (position(hi) - position(lo));
  const std::size_t a = std::size_t(4 * (lo - 1)), b = std::size_t(4 * (hi - 1));
  const auto mix = [&](std::size_t channel) {
    const int from = map[a + channel];
    const int to = map[b + channel];
    // The difference is signed: green going from 255 to 64 at f = 0.5 gives -95.5, rounded to -96,
    // hence 159.
    const int value = from + int(std::nearbyint(f * double(to - from)));
    return std::uint8_t(std::clamp(value, 0, 255));
  };
  red = mix(1);
  green = mix(2);
  blue = mix(3);
}

void EvaluateColorMapUnit(const ColorMap& map, double t, double& red, double& green, double& blue) {
  std::uint8_t r = 0, g = 0, b = 0;
  EvaluateColorMap(map, t, r, g, b);
  red = r / 255.0;
  green = g / 255.0;
  blue = b / 255.0;
}

int ColorStopPosition(const ColorMap& map, int stop) {
  return stop <= 1 ? 0 : map[std::size_t(4 * (stop - 1))];
}

int ColorStopAtCursor(const ColorMap& map, double cursor) {
  const int n = ColorMapStopCount(map);
  int found = 0;
  // There is no early exit, so of several stops within reach the last one wins.
  for (int k = 1; k <= n; ++k)
    if (std::abs(ColorStopPosition(map, k) * 0.01 - cursor) < 0.005) found = k;
  return found;
}

bool InsertColorStop(ColorMap& map, double cursor, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     int maxStops) {
  const int n = ColorMapStopCount(map);
  if (n >= std::clamp(maxStops, 1, ColorMapMaxStops)) return false;
  const int position = std::clamp(int(std::nearbyint(cursor * 100)), 0, 100);
  int j = 1;
  // A stop already at the same position stays in front of the new one. With stops at 0, 25, 75 and
  // 100 a cursor of 0.5 gives j = 2, so stops 3 and 4 become 4 and 5.
  for (int k = 2; k <= n; ++k)
    if (ColorStopPosition(map, k) <= position) j = k;
  const ColorMap copy = map;
  const std::size_t at = std::size_t(4 * j);
  for (int k = n; k > j; --k)
    for (std::size_t b = 0; b < 4; ++b) map[std::size_t(4 * k) + b] = copy[std::size_t(4 * (k - 1)) + b];
  map[at] = std::uint8_t(position);
  map[at + 1] = red;
  map[at + 2] = green;
  map[at + 3] = blue;
  map[0] = std::uint8_t(n + 1);
  return true;
}

bool RemoveColorStop(ColorMap& map, int stop, double& cursor) {
  const int n = ColorMapStopCount(map);
  if (n <= 1 || stop <= 1 || stop > n) return false;
  // Going upwards, each slot is read before it is overwritten, so no copy of the map is needed.
  for (int k = stop; k < n; ++k)
    for (std::size_t b = 0; b < 4; ++b) map[std::size_t(4 * (k - 1)) + b] = map[std::size_t(4 * k) + b];
  for (std::size_t b = 0; b < 4; ++b) map[std::size_t(4 * (n - 1)) + b] = 0;
  map[0] = std::uint8_t(n - 1);
  cursor = ColorStopPosition(map, stop - 1) * 0.01;
  return true;
}

bool MoveColorStop(ColorMap& map, int stop, double t) {
  const int n = ColorMapStopCount(map);
  if (stop <= 1 || stop > n) return false;
  const double lower = ColorStopPosition(map, stop - 1) * 0.01;
  // The test below is strict, so the last stop's limit lies just above 1 to let t = 1 pass.
  const double upper = stop == n ? 1.001 : ColorStopPosition(map, stop + 1) * 0.01;
  if (!(t > lower && t < upper)) return false;
  map[std::size_t(4 * (stop - 1))] = std::uint8_t(std::clamp(int(std::nearbyint(t * 100)), 0, 100));
  return true;
}

std::uint32_t PackedColorAt(const ColorMap& map, double t) {
  std::uint8_t r = 0, g = 0, b = 0;
  EvaluateColorMap(map, t, r, g, b);
  return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

}  // namespace hv
