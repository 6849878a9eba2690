// The DXF colour table (dxf_colours.h).
#include "exchange/dxf_colours.h"

namespace hv {

// Computes the red, green and blue of the 256 colour numbers; until it has run the table holds
// zeros, so it must come before a colour is looked up.
void BuildDxfColourTable() {
  auto set = [](int number, double red, double green, double blue) {
    DxfColourTable[0][number] = red;
    DxfColourTable[1][number] = green;
    DxfColourTable[2][number] = blue;
  };
  for (int number : {0, 7, 8, 9}) set(number, 1, 1, 1);
  set(1, 1, 0, 0);
  set(2, 1, 1, 0);
  set(3, 0, 1, 0);
  set(4, 0, 1, 1);
  set(5, 0, 0, 1);
  set(6, 1, 0, 1);
  constexpr double hues[24][3] = {
      {1, 0, 0},     {1, 0.25, 0}, {1, 0.5, 0},  {1, 0.75, 0}, {1, 1, 0},     {0.75, 1, 0},
      {0.5, 1, 0},   {0.25, 1, 0}, {0, 1, 0},    {0, 1, 0.25}, {0, 1, 0.5},   {0, 1, 0.75},
      {0, 1, 1},     {0, 0.75, 1}, {0, 0.5, 1},  {0, 0.25, 1}, {0, 0, 1},     {0.25, 0, 1},
      {0.5, 0, 1},   {0.75, 0, 1}, {1, 0, 1},    {1, 0, 0.75}, {1, 0, 0.5},   {1, 0, 0.25}};
  constexpr double steps[5] = {1, 0.65, 0.5, 0.3, 0.15};
  // Even numbers take the full hue, odd ones the hue moved halfway to white, both then darkened by
  // the step. For h = 3 and j = 1, row 42 is (0.65, 0.4875, 0) and row 43 is (0.65, 0.56875,
  // 0.325).
  for (int h = 0; h < 24; ++h) {
    for (int j = 0; j < 5; ++j) {
      double full[3], pale[3];
      for (int c = 0; c < 3; ++c) {
        full[c] = hues[h][c] * steps[j];
        pale[c] = (hues[h][c] + (1 - hues[h][c]) * 0.5) * steps[j];
      }
      set(10 + 10 * h + 2 * j, full[0], full[1], full[2]);
      set(11 + 10 * h + 2 * j, pale[0], pale[1], pale[2]);
    }
  }
  constexpr double greys[6] = {0.33, 0.464, 0.598, 0.732, 0.866, 1.0};
  for (int g = 0; g < 6; ++g) set(250 + g, greys[g], greys[g], greys[g]);
}

}  // namespace hv
