// Pixel operations: resampling, sharpening, cropping, grey, gamma, alpha
// split and combine, and the AVI writer's bitmaps.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/imaging.h"

namespace hv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the pixel functions on small buffers built in memory and compares the bytes they write with
// values that can be worked out by hand. Rows are packed tightly, so pixel (x, y) starts at byte
// (y * width + x) * bytes per pixel, and the caller sizes every target before the call. A refused
// call returns false and leaves its reason in ImageLastError, which the tests read before calling
// another imaging function. The DIB tests at the end check header fields, palette and row order
// byte by byte.
Bytes Filled(int width, int height, const std::vector<int>& pixel) {
  Bytes b;
  for (int i = 0; i < width * height; ++i)
    for (int v : pixel) b.push_back(std::uint8_t(v));
  return b;
}

// A flat picture stays flat whether it shrinks or grows, at every depth,
// with either filter (the thumbnails: to 80 x 60 and less; the landscape
// preview: 100 x 25 up to 256 x 64).
TEST(ImageOps, ResizeKeepsAFlatPictureFlat) {
  const std::vector<std::vector<int>> pixels = {{77}, {10, 200, 130}, {10, 200, 130, 90}};
  for (const auto& pixel : pixels) {
    int bpp = int(pixel.size());
    Bytes src = Filled(100, 25, pixel);
    // The sizes shrink both ways, grow both ways, reduce everything to one pixel, and keep the
    // width while only the height grows. Weights that do not add up to one would show as a shifted
    // value in at least one of them.
    for (auto [w, h] : {std::pair{40, 10}, std::pair{256, 64}, std::pair{1, 1}, std::pair{100, 60}}) {
      for (bool filtered : {true, false}) {
        SCOPED_TRACE(std::to_string(bpp) + " bytes to " + std::to_string(w) + "x" + std::to_string(h));
        Bytes dst(std::size_t(w * h * bpp), 0);
        bool ok = filtered ? ResizeImageFiltered(src.data(), 100, 25, dst.data(), w, h, bpp)
                           : ResizeImage(src.data(), 100, 25, dst.data(), w, h, bpp);
        ASSERT_TRUE(ok) << ImageLastError();
        EXPECT_EQ(dst, Filled(w, h, pixel));
      }
    }
  }
}

TEST(ImageOps, ResizeAveragesWhenShrinkingAndStaysOrderedWhenGrowing) {
  // Black left half, white right half.
  Bytes edge;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) edge.push_back(x < 4 ? 0 : 255);
  // Each target pixel stands for a 2 x 2 block of the source. The edge between x = 3 and x = 4
  // falls between the second and third block, so no block mixes black and white and exact values
  // can be expected.
  Bytes half(4);
  ASSERT_TRUE(ResizeImage(edge.data(), 8, 2, half.data(), 4, 1, 1));
  EXPECT_EQ(half, (Bytes{0, 0, 255, 255}));

  Bytes ramp = {0, 60, 120, 180, 240};
  Bytes wide(20);
  ASSERT_TRUE(ResizeImageFiltered(ramp.data(), 5, 1, wide.data(), 20, 1, 1));
  // The interpolated values are left open; only their order is fixed. A filter that overshoots or
  // rings would make a sample smaller than the one before it.
  for (std::size_t i = 1; i < wide.size(); ++i) EXPECT_GE(wide[i], wide[i - 1]) << i;
  EXPECT_LE(wide.front(), 5);
  EXPECT_GE(wide.back(), 235);
}

// Colours under alpha 0 do not bleed into the visible ones.
TEST(ImageOps, ResizeWeightsColoursByAlpha) {
  // Four opaque red pixels, then four green ones with alpha 0. A plain average over the border
  // would mix green into red; weighting by alpha gives green no share.
  Bytes src;
  for (int x = 0; x < 8; ++x)
    src.insert(src.end(), x < 4 ? std::initializer_list<std::uint8_t>{255, 0, 0, 255}
                                : std::initializer_list<std::uint8_t>{0, 255, 0, 0});
  Bytes dst(4 * 4);
  ASSERT_TRUE(ResizeImageFiltered(src.data(), 8, 1, dst.data(), 4, 1, 4));
  for (int x = 0; x < 4; ++x) {
    SCOPED_TRACE(x);
    if (dst[std::size_t(4 * x + 3)] < 8) continue;  // nearly invisible: any colour
    EXPECT_GE(dst[std::size_t(4 * x)], 245);
    EXPECT_LE(dst[std::size_t(4 * x + 1)], 10);
  }
  // Bytes 3 and 15 are the alpha of the first and last target pixel. Alpha itself must still fall
  // from opaque to transparent, otherwise the loop above could pass by skipping pixels.
  EXPECT_GT(dst[3], 240);
  EXPECT_LT(dst[15], 15);
}

TEST(ImageOps, ResizeRefusesBadArguments) {
  // The target holds 48 bytes, enough for the 2 x 2 results but not for a width of 40000, so that
  // case has to be refused before anything is written.
  Bytes src = Filled(4, 4, {1, 2, 3}), dst(48);
  const struct {
    const char* what;
    std::function<bool()> call;
    int code;
  } cases[] = {
      {"two bytes", [&] { return ResizeImageFiltered(src.data(), 4, 4, dst.data(), 2, 2, 2); }, ImageBadParameters},
      {"no source", [&] { return ResizeImageFiltered(nullptr, 4, 4, dst.data(), 2, 2, 3); }, ImageBadParameters},
      {"no target", [&] { return ResizeImage(src.data(), 4, 4, nullptr, 2, 2, 3); }, ImageBadParameters},
      {"empty target", [&] { return ResizeImage(src.data(), 4, 4, dst.data(), 0, 2, 3); }, ImageBadParameters},
      {"huge target", [&] { return ResizeImage(src.data(), 4, 4, dst.data(), 40000, 2, 3); }, ImageTooLarge},
  };
  // The calls are wrapped in lambdas so that each runs here, directly before its error code is
  // read; run while the table is built, they would leave only the last code.
  for (const auto& c : cases) {
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(ImageLastError(), c.code) << c.what;
  }
}

// Strength 100 is the kernel with 9 in the middle and -1 around.
TEST(ImageOps, SharpenFollowsTheKernel) {
  Bytes grey = Filled(5, 5, {100});
  // Index 12 is (2, 2) in the 5 x 5 picture, 7 is the pixel above it, and 0 is a corner whose 3 x
  // 3 surroundings do not reach the centre. The corner also shows that missing neighbours past the
  // edge do not darken a flat area.
  grey[12] = 110;  // the centre
  Bytes out(25);
  ASSERT_TRUE(SharpenImage(grey.data(), 5, 5, out.data(), 100, 1));
  EXPECT_EQ(out[12], 9 * 110 - 8 * 100);
  EXPECT_EQ(out[7], 9 * 100 - 7 * 100 - 110);  // a neighbour
  EXPECT_EQ(out[0], 100);                      // far away: flat, unchanged
  // A fifth of it, rounded.
  ASSERT_TRUE(SharpenImage(grey.data(), 5, 5, out.data(), 20, 1));
  EXPECT_EQ(out[12], 126);  // 110 + 0.2 * 80
  EXPECT_EQ(out[7], 98);    // 100 - 0.2 * 10
  // Strength 0 copies; results clip to 0..255.
  ASSERT_TRUE(SharpenImage(grey.data(), 5, 5, out.data(), 0, 1));
  EXPECT_EQ(out, grey);
  grey[12] = 250;
  ASSERT_TRUE(SharpenImage(grey.data(), 5, 5, out.data(), 100, 1));
  // Unclipped, the centre would be 9 * 250 - 8 * 100 = 1450 and its neighbour 9 * 100 - 7 * 100 -
  // 250 = -50; a bare cast to a byte would wrap both.
  EXPECT_EQ(out[12], 255);
  EXPECT_EQ(out[7], 0);
}

TEST(ImageOps, SharpenInPlaceMatchesAndKeepsAlpha) {
  Bytes rgba;
  for (int i = 0; i < 6 * 4; ++i)
    rgba.insert(rgba.end(), {std::uint8_t(i * 9), std::uint8_t(200 - i * 5), std::uint8_t(i * i % 256), std::uint8_t(i * 10)});
  Bytes separate(rgba.size());
  ASSERT_TRUE(SharpenImage(rgba.data(), 6, 4, separate.data(), 20, 4));
  Bytes inPlace = rgba;
  // Source and target are the same memory here. Each pixel needs the old values of its neighbours,
  // so results written too early would feed into later pixels and differ from the separate run.
  ASSERT_TRUE(SharpenImage(inPlace.data(), 6, 4, inPlace.data(), 20, 4));
  EXPECT_EQ(inPlace, separate);
  for (std::size_t i = 3; i < rgba.size(); i += 4) EXPECT_EQ(separate[i], rgba[i]);
  // Red and green are linear ramps, which the kernel leaves alone away from the edges. The squares
  // in blue make sure something changes: at i = 7 the full kernel gives 9 * 49 - 614 = -173
  // instead of 49.
  EXPECT_NE(separate, rgba);
  EXPECT_FALSE(SharpenImage(rgba.data(), 6, 4, separate.data(), -1, 4));
  EXPECT_EQ(ImageLastError(), ImageBadParameters);
}

TEST(ImageOps, CropCopiesTheRegionInside) {
  // The material icon: 26 x 26 at (32, 14) of an 80 x 60 thumbnail.
  Bytes thumb(80 * 60 * 3);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      // Each pixel stores its own column and row, so a cropped pixel tells where it came from: the
      // last one, (25, 25) in the icon, must read 32 + 25 = 57 and 14 + 25 = 39.
      thumb[std::size_t((y * 80 + x) * 3)] = std::uint8_t(x);
      thumb[std::size_t((y * 80 + x) * 3 + 1)] = std::uint8_t(y);
    }
  Bytes icon(26 * 26 * 3);
  ASSERT_TRUE(CropImage(thumb.data(), 80, 60, icon.data(), 32, 14, 26, 26, 3));
  EXPECT_EQ(icon[0], 32);
  EXPECT_EQ(icon[1], 14);
  std::size_t last = (25 * 26 + 25) * 3;
  EXPECT_EQ(icon[last], 57);
  EXPECT_EQ(icon[last + 1], 39);
  const struct {
    int left, top, width, height;
  } outside[] = {{-1, 0, 10, 10}, {0, -1, 10, 10}, {71, 0, 10, 10}, {0, 51, 10, 10}, {0, 0, 0, 5}, {5, 5, 5, -2}};
  // Regions that leave the picture are refused, not clipped. 71 + 10 = 81 and 51 + 10 = 61 pass
  // the right and bottom edges by a single pixel.
  for (const auto& r : outside) {
    EXPECT_FALSE(CropImage(thumb.data(), 80, 60, icon.data(), r.left, r.top, r.width, r.height, 3));
    EXPECT_EQ(ImageLastError(), ImageBadParameters);
  }
}

TEST(ImageOps, GreyWeightsTheChannels) {
  Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 10, 20, 30};
  Bytes grey(6);
  ASSERT_TRUE(RgbToGrey(rgb.data(), 6, 1, grey.data()));
  // 0.299, 0.587 and 0.114 of 255, rounded; 0.299*10 + 0.587*20 + 0.114*30 = 18.15.
  EXPECT_EQ(grey, (Bytes{76, 150, 29, 255, 0, 18}));
  // This variant overwrites its input, so it runs last and is compared with the grey values
  // already taken from the untouched colours.
  ASSERT_TRUE(RgbToGreyRgb(rgb.data(), 6, 1));
  for (int i = 0; i < 6; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb[std::size_t(3 * i + c)], grey[std::size_t(i)]);
}

TEST(ImageOps, GammaBrightensAboveOne) {
  Bytes rgb = {0, 64, 255, 128, 1, 254};
  Bytes same = rgb;
  // Gamma 1 must change nothing. The copy then keeps the original values for the check of gamma 2,
  // which overwrites rgb: 64 becomes 255 * sqrt(64 / 255) = 127.75, rounded to 128.
  ASSERT_TRUE(ApplyGammaToRgb(same.data(), 2, 1, 1.0));
  EXPECT_EQ(same, rgb);
  ASSERT_TRUE(ApplyGammaToRgb(rgb.data(), 2, 1, 2.0));
  for (std::size_t i = 0; i < rgb.size(); ++i)
    EXPECT_EQ(rgb[i], std::lround(255 * std::sqrt(same[i] / 255.0))) << i;
  EXPECT_EQ(rgb[1], 128);
  // NaN compares false with everything, so a check written as gamma <= 0 would let it through.
  for (double bad : {0.0, -1.6, std::nan("")}) {
    EXPECT_FALSE(ApplyGammaToRgb(rgb.data(), 2, 1, bad));
    EXPECT_EQ(ImageLastError(), ImageBadParameters);
  }
}

TEST(ImageOps, AlphaSplitsAndCombines) {
  Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Bytes rgb(9), alpha(3), back(12);
  ASSERT_TRUE(SplitRgbaToRgbAndAlpha(rgba.data(), 3, 1, rgb.data(), alpha.data()));
  EXPECT_EQ(rgb, (Bytes{1, 2, 3, 5, 6, 7, 9, 10, 11}));
  EXPECT_EQ(alpha, (Bytes{4, 8, 12}));
  Bytes alphaOnly(3);
  // The colour target may be null when only alpha is wanted. Combining has no such option: it
  // refuses a null alpha, as the end of the test shows.
  ASSERT_TRUE(SplitRgbaToRgbAndAlpha(rgba.data(), 3, 1, nullptr, alphaOnly.data()));
  EXPECT_EQ(alphaOnly, alpha);
  ASSERT_TRUE(CombineRgbAndAlphaToRgba(rgb.data(), alpha.data(), 3, 1, back.data()));
  EXPECT_EQ(back, rgba);
  EXPECT_FALSE(CombineRgbAndAlphaToRgba(rgb.data(), nullptr, 3, 1, back.data()));
  EXPECT_EQ(ImageLastError(), ImageBadParameters);
}

// The top byte is widened before its shift, because a byte promotes to int and 128 or more shifted
// by 24 does not fit there.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | std::uint32_t(b[at + 3]) << 24;
}

TEST(ImageOps, RgbDibIsBottomUpBgrWithPaddedRows) {
  // 3 x 2: rows of 9 bytes padded to 12.
  Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  Bytes dib = RgbToDib(rgb.data(), 3, 2);
  ASSERT_EQ(dib.size(), DibHeaderSize + 24);
  EXPECT_EQ(Le32(dib, 0), 40u);
  EXPECT_EQ(Le32(dib, 4), 3u);
  // A positive height is what marks a DIB as stored bottom-up, so it has to agree with the row
  // order checked below.
  EXPECT_EQ(Le32(dib, 8), 2u);
  EXPECT_EQ(dib[12] | dib[13] << 8, 1);
  EXPECT_EQ(dib[14] | dib[15] << 8, 24);
  EXPECT_EQ(Le32(dib, 16), 0u);
  EXPECT_EQ(Le32(dib, 20), 24u);
  Bytes rows(dib.begin() + 40, dib.end());
  EXPECT_EQ(rows, (Bytes{12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}));
  EXPECT_TRUE(RgbToDib(nullptr, 3, 2).empty());
  EXPECT_EQ(ImageLastError(), ImageBadParameters);
}

// A 320 x 240 alpha export: 40 + 1024 bytes of format, 76,800 of pixels.
TEST(ImageOps, IndexedDibCarriesThePalette) {
  Bytes grey(320 * 240);
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = std::uint8_t(i / 320);
  Bytes palette(1024);
  // Palette entries come in as red, green, blue and a fourth byte, and are stored as blue, green,
  // red, 0. The unequal red and blue reveal a missed swap.
  for (int i = 0; i < 256; ++i) palette[std::size_t(4 * i)] = std::uint8_t(i), palette[std::size_t(4 * i + 2)] = 7;
  Bytes dib = IndexedToDib(grey.data(), 320, 240, palette.data());
  ASSERT_EQ(dib.size(), 40u + 1024u + 76800u);
  EXPECT_EQ(Le32(dib, 20), 76800u);
  EXPECT_EQ(dib[14], 8);
  EXPECT_EQ(Le32(dib, 32), 256u);
  // Entry 9: blue 7, green 0, red 9, 0.
  EXPECT_EQ(Bytes(dib.begin() + 40 + 36, dib.begin() + 40 + 40), (Bytes{7, 0, 9, 0}));
  // The first stored row is the bottom one.
  EXPECT_EQ(dib[1064], 239);
  EXPECT_EQ(dib.back(), 0);
  // Without a palette the function supplies a grey ramp, entry i being i in all three colours.
  Bytes plain = IndexedToDib(grey.data(), 320, 240);
  EXPECT_EQ(Bytes(plain.begin() + 40 + 36, plain.begin() + 40 + 40), (Bytes{9, 9, 9, 0}));
}

}  // namespace
}  // namespace hv
