// A small software-drawn viewport for the rasteriser tests: viewport 1 with
// its own colour and depth buffers, the depth cleared to the empty value,
// and the checkerboard pattern in place.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/state_owners.h"
#include "viewport/install.h"
#include "viewport/raster.h"
#include "viewport/viewport_records.h"

namespace hv {

class RasterViewport : public ::testing::Test {
 protected:
  void Resize(int width, int height) {
    width_ = width;
    height_ = height;
    colour_.assign(std::size_t(width) * height * 3, 0);
    depth_.assign(std::size_t(width) * height, EmptyDepth);
    ViewportRecord& r = ViewportRecords[1];
    r.ClientWidth = width;
    r.ClientHeight = height;
    r.ColourBuffer = colour_.data();
    r.DepthBuffer = reinterpret_cast<std::uint8_t*>(depth_.data());
    CurrentViewport = 1;
    DrawRegion[1] = {0, width - 1, 0, height - 1, width / 2, height / 2};
  }
  // The viewports' own program reset around each test; record 1 borrows
  // the fixture's buffers, so it lets go of them before the reset, which
  // would free them.
  void SetUp() override {
    InstallViewportHooks();
    ResetOwnersForProgram();
    Resize(16, 12);
    for (int row = 0; row < 32; ++row) StipplePatterns[1][row] = row % 2 ? 0xAAAAAAAAu : 0x55555555u;
    SetRasterColour(200, 100, 40);
  }
  void TearDown() override {
    ViewportRecords[1] = ViewportRecord{};
    ResetOwnersForProgram();
  }
  const std::uint8_t* Pixel(int x, int y) const { return &colour_[3 * (std::size_t(y) * width_ + x)]; }
  bool Lit(int x, int y) const {
    const std::uint8_t* p = Pixel(x, y);
    return p[0] != 0 || p[1] != 0 || p[2] != 0;
  }
  std::int32_t& Depth(int x, int y) { return depth_[std::size_t(y) * width_ + x]; }
  int LitCount() const {
    int n = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) n += Lit(x, y);
    return n;
  }
  // The lit pixels as "x,y" pairs in row order.
  std::vector<std::pair<int, int>> LitPixels() const {
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (Lit(x, y)) lit.emplace_back(x, y);
    return lit;
  }

  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> colour_;
  std::vector<std::int32_t> depth_;
};

}  // namespace hv
