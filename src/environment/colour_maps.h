// Colour maps (colour ranges): gradients of up to 30 stops over 0..1 in a
// fixed 120-byte block shared by materials, the background and sky, lights,
// fire objects and the landscape generator.
//
// Block layout: byte 0 the stop count n (1..30; a caller may fix a lower
// maximum), bytes 1..3 red, green, blue of stop 1, whose position is always
// 0; stop k = 2..n takes bytes 4(k-1) (position in percent, 0..100) and
// 4(k-1)+1..+3 (red, green, blue). Bytes from 4n on are not part of the map.
//
// The evaluators keep no state and allocate nothing: the render worker
// threads call them at the same time on maps that no one changes meanwhile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace hv {

using ColorMap = std::array<std::uint8_t, 120>;

constexpr int ColorMapMaxStops = 30;
// The per-object maps of fire objects and lights keep at most this many.
constexpr int ObjectColourMapMaxStops = 10;

// A stop as the constant tables give it: position in percent, red, green,
// blue.
struct ColorStop {
  int Position;
  int Red, Green, Blue;
};

// The map of the stops in order (stop 1's position is not stored); at most
// 30 are kept, values outside their byte ranges are limited to them.
constexpr ColorMap MakeColorMap(std::initializer_list<ColorStop> stops) {
  const auto limit = [](int value, int high) {
    return std::uint8_t(value < 0 ? 0 : value > high ? high : value);
  };
  ColorMap map{};
  int k = 0;
  for (const ColorStop& stop : stops) {
    if (k == ColorMapMaxStops) break;
    const std::size_t at = std::size_t(4 * k);
    if (k > 0) map[at] = limit(stop.Position, 100);
    map[at + 1] = limit(stop.Red, 255);
    map[at + 2] = limit(stop.Green, 255);
    map[at + 3] = limit(stop.Blue, 255);
    ++k;
  }
  map[0] = std::uint8_t(k < 1 ? 1 : k);
  return map;
}

// The constant maps: a new material's texture map, a new fire object's map
// and the sky-dome map of a new ambient light.
inline constexpr ColorMap DefaultTextureColourMap =
    MakeColorMap({{0, 255, 64, 64}, {25, 64, 255, 64}, {75, 64, 64, 255}, {100, 255, 64, 64}});
inline constexpr ColorMap DefaultFireColourMap =
    MakeColorMap({{0, 255, 255, 255}, {20, 255, 255, 164}, {34, 255, 235, 128}, {54, 255, 0, 0},
                  {80, 128, 0, 0}, {100, 0, 0, 0}});
inline constexpr ColorMap DefaultLightColourMap = MakeColorMap({{0, 92, 92, 92}, {100, 48, 48, 48}});
inline constexpr const ColorMap& SkyDomeColourMapDefault = DefaultLightColourMap;
// One stop of the colour: a constant colour.
void SetSingleStopColorMap(ColorMap& map, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The stop count as the evaluators use it: the count byte limited to
// 1..maxStops, so a block with a count of 0 or above the capacity still
// reads inside its 120 bytes.
int ColorMapStopCount(const ColorMap& map, int maxStops = ColorMapMaxStops);

// The colour at t: the first stop's colour up to t = 0.001, the last stop's
// from t = 0.999, a stop's own colour at its position, else the two
// neighbouring stops mixed linearly per channel (the product rounded half
// to even, then limited to 0..255).
void EvaluateColorMap(const ColorMap& map, double t, std::uint8_t& red, std::uint8_t& green,
                      std::uint8_t& blue);
// The same colour with each byte divided by 255.
void EvaluateColorMapUnit(const ColorMap& map, double t, double& red, double& green, double& blue);

// ---- Editing a map (the colour-map editor) -----------------------------------

// Stop k's position in percent (stop 1: 0).
int ColorStopPosition(const ColorMap& map, int stop);
// The last stop whose position lies within 0.005 of the cursor (0..1), 0
// when none.
int ColorStopAtCursor(const ColorMap& map, double cursor);
// A new stop at the cursor after the last stop not beyond it; false (and
// nothing changed) when the map already holds maxStops stops.
bool InsertColorStop(ColorMap& map, double cursor, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     int maxStops);
// Removes stop k (never stop 1); the later stops move down and the freed
// slot is zeroed. The cursor goes to the position of the stop before.
// False when nothing was removed.
bool RemoveColorStop(ColorMap& map, int stop, double& cursor);
// Moves stop k to t (0..1, two decimals) when it stays strictly between its
// neighbours (the last stop may reach 1); stop 1 never moves. True when
// moved.
bool MoveColorStop(ColorMap& map, int stop, double t);
// The colour as the system colour dialog packs it: 0x00BBGGRR.
std::uint32_t PackedColorAt(const ColorMap& map, double t);

}  // namespace hv
