// A clean gadget world for the toolkit's tests: empty tables, the colour
// scheme of the built-in theme, the windowing model without a backend, and
// a memory canvas filled with a colour no gadget uses, so that every pixel
// a drawer touches shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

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

// Writes a 24-bit BMP whose pixel (x, y) is colour(x, y); false on failure.
inline bool WriteTestBmp(const std::string& path, int w, int h,
                         const std::function<Colour(int x, int y)>& colour) {
  int stride = (w * 3 + 3) / 4 * 4;
  std::uint32_t size = 54 + std::uint32_t(stride) * std::uint32_t(h);
  std::vector<std::uint8_t> bytes(size, 0);
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, std::uint32_t(w));
  put32(22, std::uint32_t(h));
  bytes[26] = 1;
  bytes[28] = 24;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = bytes.data() + 54 + std::size_t(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      Colour c = colour(x, y);
      row[3 * x] = std::uint8_t(BlueOf(c));
      row[3 * x + 1] = std::uint8_t(GreenOf(c));
      row[3 * x + 2] = std::uint8_t(RedOf(c));
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// A private icon folder for the test, removed afterwards.
struct IconFolderScope {
  std::filesystem::path folder;
  IconFolderScope() {
    folder = std::filesystem::temp_directory_path() /
             ("hv_icons_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(folder);
    IconFolder = folder.string() + "/";
  }
  ~IconFolderScope() {
    IconFolder.clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string Path(const std::string& name) const { return (folder / name).string(); }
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
