// Blits: the raster operations on single pixels, the masked brush paint
// 0xB8074A, clipping against both bitmaps, copies within one bitmap and
// stretching with mirrors.

#include <gtest/gtest.h>

#include "canvas.h"

namespace hv {
namespace {

using test::Canvas;
using test::WithBrush;

// Source, destination and brush colours chosen so that every bit pattern of
// (pattern, source, destination) occurs in some channel.
constexpr Colour kSource = Rgb(0xF0, 0xCC, 0x0F);
constexpr Colour kDest = Rgb(0xAA, 0x55, 0x3C);
constexpr Colour kBrush = Rgb(0xFF, 0x00, 0xA5);

TEST(SurfaceBlits, RasterOperationsOnOnePixel) {
  struct Case {
    std::uint32_t rop;
    Colour expected;
  } cases[] = {
      {RopSourceCopy, kSource},
      {RopSourceAnd, Rgb(0xA0, 0x44, 0x0C)},
      {RopSourcePaint, Rgb(0xFA, 0xDD, 0x3F)},
      {RopSourceInvert, Rgb(0x5A, 0x99, 0x33)},
      {RopNotSourceCopy, Rgb(0x0F, 0x33, 0xF0)},
      {RopPatternCopy, kBrush},
      {RopDestInvert, Rgb(0x55, 0xAA, 0xC3)},
      {RopBlackness, Rgb(0, 0, 0)},
      {RopWhiteness, Rgb(255, 255, 255)},
      // Tables without a direct path go through the generic evaluator.
      {0x00BB0226, Rgb(0xAF, 0x77, 0xFC)},  // NOT source OR destination
      {0x005A0049, Rgb(0x55, 0x55, 0x99)},  // pattern XOR destination
      {0x00E20746, Rgb(0xFA, 0x11, 0x35)},  // the brush where the source is set, else destination
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.rop);
    Canvas src(2, 2, kSource), dst(2, 2, kDest);
    auto brush = WithBrush(dst.dc, kBrush);
    ASSERT_TRUE(BitBlt(dst.dc, 1, 0, 1, 1, src.dc, 0, 0, k.rop));
    EXPECT_EQ(dst.At(1, 0), k.expected);
    EXPECT_EQ(dst.At(0, 0), kDest);
    EXPECT_EQ(dst.At(1, 1), kDest);
  }
}

TEST(SurfaceBlits, BrushWhereTheMaskIsBlack) {
  // The disabled-button look: a black-and-white mask painted twice with the
  // brush where it is black, leaving the destination where it is white.
  Canvas mask(4, 4, test::kWhite), dst(6, 6, test::kBlue);
  SetPixel(mask.dc, 1, 1, test::kBlack);
  SetPixel(mask.dc, 2, 1, test::kBlack);
  SetPixel(mask.dc, 2, 3, test::kBlack);
  {
    auto brush = WithBrush(dst.dc, test::kWhite);
    BitBlt(dst.dc, 2, 2, 4, 4, mask.dc, 0, 0, RopBrushWhereSourceBlack);
  }
  {
    auto brush = WithBrush(dst.dc, test::kRed);
    BitBlt(dst.dc, 1, 1, 4, 4, mask.dc, 0, 0, RopBrushWhereSourceBlack);
  }
  EXPECT_EQ(dst.Where(test::kRed), (test::PointSet{{2, 2}, {3, 2}, {3, 4}}));
  EXPECT_EQ(dst.Where(test::kWhite), (test::PointSet{{3, 3}, {4, 3}, {4, 5}}));
  EXPECT_EQ(dst.Where(test::kBlue).size(), 36u - 6u);
}

TEST(SurfaceBlits, MaskAndImageMakeATransparentIcon) {
  // AND with the mask (black where the icon is), then OR the image (black
  // where the background shows).
  Canvas mask(3, 1, test::kWhite), image(3, 1, test::kBlack), dst(3, 1, test::kGreen);
  SetPixel(mask.dc, 1, 0, test::kBlack);
  SetPixel(image.dc, 1, 0, test::kRed);
  BitBlt(dst.dc, 0, 0, 3, 1, mask.dc, 0, 0, RopSourceAnd);
  BitBlt(dst.dc, 0, 0, 3, 1, image.dc, 0, 0, RopSourcePaint);
  EXPECT_EQ(dst.At(0, 0), test::kGreen);
  EXPECT_EQ(dst.At(1, 0), test::kRed);
  EXPECT_EQ(dst.At(2, 0), test::kGreen);
}

TEST(SurfaceBlits, ClippedByBothBitmapsAndTheClipRectangle) {
  Canvas src(4, 4, test::kRed), dst(10, 10, test::kWhite);
  // Source box half outside its bitmap: the missing part leaves the
  // destination alone.
  BitBlt(dst.dc, 0, 0, 6, 6, src.dc, 2, 2, RopSourceCopy);
  EXPECT_EQ(test::Bounds(dst.Changed()).right, 2);
  EXPECT_EQ(test::Bounds(dst.Changed()).bottom, 2);
  dst.Clear(test::kWhite);
  RectI clip{3, 3, 5, 9};
  SetClipRect(dst.dc, &clip);
  BitBlt(dst.dc, -2, 1, 12, 12, 0, 0, 0, RopBlackness);
  RectI b = test::Bounds(dst.Changed());
  EXPECT_EQ(b.left, 3);
  EXPECT_EQ(b.top, 3);
  EXPECT_EQ(b.right, 5);
  EXPECT_EQ(b.bottom, 9);
  EXPECT_EQ(dst.Changed().size(), 12u);
  RectI dirty;
  ASSERT_TRUE(TakeBitmapDirty(dst.bitmap, &dirty));
  EXPECT_EQ(dirty.left, 3);
  EXPECT_EQ(dirty.top, 3);
  EXPECT_EQ(dirty.right, 5);
  EXPECT_EQ(dirty.bottom, 9);
}

TEST(SurfaceBlits, OverlappingCopyWithinOneBitmap) {
  Canvas c(6, 1);
  for (int x = 0; x < 6; ++x) SetPixel(c.dc, x, 0, Rgb(x * 10, 0, 0));
  BitBlt(c.dc, 1, 0, 5, 1, c.dc, 0, 0, RopSourceCopy);  // shift right by one
  int expected[] = {0, 0, 10, 20, 30, 40};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(RedOf(c.At(x, 0)), expected[x]) << x;
  BitBlt(c.dc, 0, 0, 5, 1, c.dc, 1, 0, RopSourceCopy);  // and back left
  int back[] = {0, 10, 20, 30, 40, 40};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(RedOf(c.At(x, 0)), back[x]) << x;
}

TEST(SurfaceBlits, StretchScalesAndMirrors) {
  Canvas src(2, 2);
  SetPixel(src.dc, 0, 0, test::kRed);
  SetPixel(src.dc, 1, 0, test::kGreen);
  SetPixel(src.dc, 0, 1, test::kBlue);
  SetPixel(src.dc, 1, 1, test::kBlack);
  Canvas dst(4, 4);
  StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, RopSourceCopy);
  EXPECT_EQ(dst.Where(test::kRed), (test::PointSet{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(dst.Where(test::kBlack), (test::PointSet{{2, 2}, {3, 2}, {2, 3}, {3, 3}}));
  // A negative destination width mirrors left to right about the box
  // 0..3 that it reaches back over.
  dst.Clear(test::kWhite);
  StretchBlt(dst.dc, 4, 0, -4, 4, src.dc, 0, 0, 2, 2, RopSourceCopy);
  EXPECT_EQ(dst.At(0, 0), test::kGreen);
  EXPECT_EQ(dst.At(3, 0), test::kRed);
  EXPECT_EQ(dst.At(3, 3), test::kBlue);
  // Shrinking picks the nearest source pixels.
  Canvas one(1, 1);
  StretchBlt(one.dc, 0, 0, 1, 1, dst.dc, 0, 0, 4, 4, RopSourceCopy);
  EXPECT_EQ(one.At(0, 0), GetPixel(dst.dc, 2, 2));
  // A mirrored source reads right to left.
  Canvas row(2, 1);
  StretchBlt(row.dc, 0, 0, 2, 1, src.dc, 2, 0, -2, 1, RopSourceCopy);
  EXPECT_EQ(row.At(0, 0), test::kGreen);
  EXPECT_EQ(row.At(1, 0), test::kRed);
}

TEST(SurfaceBlits, PatternOperationsNeedNoSourceAndBadCallsFail) {
  Canvas c(3, 3);
  auto brush = WithBrush(c.dc, test::kRed);
  EXPECT_TRUE(BitBlt(c.dc, 0, 0, 2, 2, 0, 0, 0, RopPatternCopy));
  EXPECT_EQ(c.Where(test::kRed).size(), 4u);
  EXPECT_FALSE(BitBlt(c.dc, 0, 0, 2, 2, 0, 0, 0, RopSourceCopy));
  EXPECT_FALSE(BitBlt(0, 0, 0, 2, 2, c.dc, 0, 0, RopSourceCopy));
  // A hollow brush paints no pattern.
  SelectObject(c.dc, GetStockObject(NullBrush));
  EXPECT_TRUE(BitBlt(c.dc, 0, 0, 3, 3, 0, 0, 0, RopPatternCopy));
  EXPECT_EQ(c.Where(test::kRed).size(), 4u);
}

}  // namespace
}  // namespace hv
