// Colour-map evaluation at the ends, between stops and on stops, and maps
// whose count byte is out of range.
#include "environment/colour_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hv {
namespace {

// Evaluates colour maps at chosen positions and compares whole colours. At() turns the three
// output bytes of EvaluateColorMap into one Rgb, so a table of cases can be checked with a single
// comparison. Positions given to the evaluation run from 0 to 1, while the stops of MakeColorMap
// are placed from 0 to 100.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

Rgb At(const ColorMap& map, double t) {
  std::uint8_t r = 0, g = 0, b = 0;
  EvaluateColorMap(map, t, r, g, b);
  return {r, g, b};
}

struct Case {
  const char* what;
  ColorMap map;
  double t;
  Rgb expected;
};

// A mix is linear in each channel. At 0.75 the position is 75, half way from stop 50 to stop 100,
// so red goes from 200 to 40 and gives 120, green gives 75 and blue 30.
TEST(ColourMaps, EvaluatesEndsStopsAndMixes) {
  const ColorMap three = MakeColorMap({{0, 10, 20, 30}, {50, 200, 100, 0}, {100, 40, 50, 60}});
  const ColorMap blackWhite = MakeColorMap({{0, 0, 0, 0}, {50, 255, 255, 255}});
  const ColorMap oneTwo = MakeColorMap({{0, 1, 1, 1}, {100, 2, 2, 2}});
  const ColorMap endsAt60 = MakeColorMap({{0, 0, 0, 0}, {60, 90, 80, 70}});
  const ColorMap single = MakeColorMap({{0, 7, 8, 9}});
  const Case cases[] = {
      {"one stop is a constant", single, 0.5, {7, 8, 9}},
      {"one stop at the far end", single, 1.0, {7, 8, 9}},
      {"within 0.001 of the start", three, 0.0005, {10, 20, 30}},
      {"exactly 0.001", three, 0.001, {10, 20, 30}},
      {"below 0", three, -3, {10, 20, 30}},
      {"0.999 gives the last stop", three, 0.999, {40, 50, 60}},
      {"beyond 1", three, 1.5, {40, 50, 60}},
      {"a stop's own position", three, 0.5, {200, 100, 0}},
      {"half way: 127.5 rounds to 128", blackWhite, 0.25, {128, 128, 128}},
      {"a half goes to the even neighbour", oneTwo, 0.5, {1, 1, 1}},
      {"past the last stop below 100", endsAt60, 0.8, {90, 80, 70}},
      {"between stops, falling channels", three, 0.75, {120, 75, 30}},
  };
  for (const Case& c : cases) EXPECT_EQ(At(c.map, c.t), c.expected) << c.what;
}

// The count byte is limited when it is read, not trusted: 0 counts as 1 and 200 as 30, or as 10
// where the caller passes that limit. With the count taken as 1, position 1.0 gives the first stop
// and the second is ignored.
TEST(ColourMaps, CountsOutsideTheirRangeStayInsideTheBlock) {
  ColorMap map = MakeColorMap({{0, 5, 6, 7}, {100, 9, 9, 9}});
  map[0] = 0;  // as a corrupt file could leave it
  EXPECT_EQ(ColorMapStopCount(map), 1);
  EXPECT_EQ(At(map, 1.0), (Rgb{5, 6, 7}));
  map[0] = 200;
  EXPECT_EQ(ColorMapStopCount(map), 30);
  EXPECT_EQ(ColorMapStopCount(map, 10), 10);
  std::uint8_t r = 1, g = 1, b = 1;
  EvaluateColorMap(map, 1.0, r, g, b);  // stop 30: the block's last four bytes
  EXPECT_EQ(r, map[117]);
}

// 51 / 255 is 0.2 and 102 / 255 is 0.4. A NaN compares false with any number, so range checks
// alone do not settle which stop it takes.
TEST(ColourMaps, UnitColoursAreTheBytesOver255AndANaNGivesTheFirstStop) {
  const ColorMap map = MakeColorMap({{0, 51, 102, 255}, {100, 0, 0, 0}});
  double r = 0, g = 0, b = 0;
  EvaluateColorMapUnit(map, std::numeric_limits<double>::quiet_NaN(), r, g, b);
  EXPECT_DOUBLE_EQ(r, 0.2);
  EXPECT_DOUBLE_EQ(g, 0.4);
  EXPECT_DOUBLE_EQ(b, 1.0);
}

TEST(ColourMaps, TheConstantMapsHoldTheirStops) {
  EXPECT_EQ(DefaultTextureColourMap[0], 4);
  EXPECT_EQ(At(DefaultTextureColourMap, 0.25), (Rgb{64, 255, 64}));
  EXPECT_EQ(DefaultFireColourMap[0], 6);
  EXPECT_EQ(At(DefaultFireColourMap, 0.54), (Rgb{255, 0, 0}));
  EXPECT_EQ(At(SkyDomeColourMapDefault, 1.0), (Rgb{48, 48, 48}));
}

}  // namespace
}  // namespace hv
