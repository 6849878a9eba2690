// Colour-map blocks and their evaluation.
#include "environment/colour_maps.h"

#include <algorithm>
#include <cmath>

namespace hv {

void SetSingleStopColorMap(ColorMap& map, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  map[0] = 1;
  map[1] = red;
  map[2] = green;
  map[3] = blue;
}

int ColorMapStopCount(const ColorMap& map, int maxStops) {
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

}  // namespace hv
