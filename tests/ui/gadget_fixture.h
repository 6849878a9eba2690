// A clean gadget world for the toolkit's tests: empty tables, the colour
// scheme of the built-in theme, the windowing model without a backend, and
// a memory canvas filled with a colour no gadget uses, so that every pixel
// a drawer touches shows.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"

namespace hv {

// A colour that none of the scheme's colours is.
constexpr Colour CanvasColour = Rgb(1, 2, 3);

struct Canvas {
  Handle bitmap = 0, dc = 0;
  int width = 0, height = 0;
  Canvas(int w, int h) : width(w), height(h) {
    bitmap = CreateBitmap(w, h);
    dc = CreateBitmapDc(bitmap);
    Clear();
  }
  ~Canvas() {
    DeleteDc(dc);
    DeleteObject(bitmap);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  void Clear(Colour c = CanvasColour) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) SetPixel(dc, x, y, c);
  }
  Colour At(int x, int y) const { return GetPixel(dc, x, y); }
  // Every pixel that is no longer the canvas colour.
  std::set<std::pair<int, int>> Touched() const {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) != CanvasColour) out.insert({x, y});
    return out;
  }
  std::set<std::pair<int, int>> PixelsOf(Colour c) const {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) == c) out.insert({x, y});
    return out;
  }
  // The box around the pixels of a colour, inclusive; false when none.
  bool BoundsOf(Colour c, int* left, int* top, int* right, int* bottom) const {
    auto pixels = PixelsOf(c);
    if (pixels.empty()) return false;
    *left = *top = 1 << 30;
    *right = *bottom = -1;
    for (auto [x, y] : pixels) {
      *left = std::min(*left, x);
      *right = std::max(*right, x);
      *top = std::min(*top, y);
      *bottom = std::max(*bottom, y);
    }
    return true;
  }
};

class GadgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    InitInterfaceTables();
    BuildColourScheme();
    UiCharWidth = 8;
    UiLineHeight = 15;
  }
  void TearDown() override {
    for (int id = 1; id <= MaxGadgets; ++id) {
      if (GadgetInUse[id]) DeleteGadget(id);
    }
    ResetWindowing();
  }
  // A dialog form whose client area is 400 x 300.
  WindowId OpenDialogForm(int number = 4) {
    return OpenForm(number, "Gadgets", 0, 0, 400, 300, FormBorderless, 0, UiWindowBack);
  }
};

}  // namespace hv
