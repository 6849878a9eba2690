// RGB buffers and the drawing surface: drawing a part of a buffer with
// every kind of clipping, bitmaps from buffers and files, reading a
// context back, and text on buffers.

#include <gtest/gtest.h>

#include <optional>

#include "image_test_support.h"
#include "platform/imaging.h"
#include "platform/surface.h"

namespace hv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Draws RGB buffers into 32-bit bitmaps through device contexts and reads the pixels back, both
// directly and through the context. Buffers hold three bytes per pixel in red, green, blue order;
// bitmap pixels are 0xAARRGGBB words with alpha set to 255. Canvas gives each drawing test a fresh
// bitmap filled with Sentinel, so a pixel that was not drawn can be told from one that was.
// Bitmaps and contexts are handles the tests release themselves, the context before its bitmap.
constexpr std::uint32_t Sentinel = 0xFF123456u;
constexpr int BitmapWidth = 10, BitmapHeight = 8;
constexpr int BufferWidth = 6, BufferHeight = 5;

// Red grows by 40 per column and green by 50 per row, up to 201 and 202, so no two pixels are
// alike and a source offset wrong by one shows. Blue is 99 throughout, unlike Sentinel's 0x56, so
// no buffer pixel can pass for an undrawn one.
Bytes BufferPicture() {
  Bytes b;
  for (int y = 0; y < BufferHeight; ++y)
    for (int x = 0; x < BufferWidth; ++x) b.insert(b.end(), {std::uint8_t(x * 40 + 1), std::uint8_t(y * 50 + 2), 99});
  return b;
}

// Members are initialised in the order they are declared, so bitmap has to stand before dc, which
// is created from it.
struct Canvas {
  Handle bitmap = CreateBitmap(BitmapWidth, BitmapHeight);
  Handle dc = CreateBitmapDc(bitmap);
  Canvas() {
    std::uint32_t* p = BitmapPixels(bitmap);
    for (int i = 0; i < BitmapWidth * BitmapHeight; ++i) p[i] = Sentinel;
    RectI ignored;
    // Clears whatever change has been recorded so far, so that the next TakeBitmapDirty reports
    // only what the test itself draws.
    TakeBitmapDirty(bitmap, &ignored);
  }
  ~Canvas() {
    DeleteDc(dc);
    DeleteObject(bitmap);
  }
  std::uint32_t At(int x, int y) const { return BitmapPixels(bitmap)[y * BitmapWidth + x]; }
};

TEST(ImageSurface, DrawRgbCropClipsToBufferBitmapAndClipRect) {
  Bytes buffer = BufferPicture();
  const struct {
    const char* what;
    int dstX, dstY, srcX, srcY, width, height;
    std::optional<RectI> clip;
  } cases[] = {
      {"inside", 2, 1, 1, 1, 3, 2, {}},
      {"whole buffer", 0, 0, 0, 0, BufferWidth, BufferHeight, {}},
      {"off the left and top", -2, -3, 0, 0, 6, 5, {}},
      {"off the right and bottom", 7, 6, 0, 0, 6, 5, {}},
      {"larger than the buffer", 1, 1, 0, 0, 50, 50, {}},
      {"source before the buffer", 3, 3, -2, -1, 4, 4, {}},
      {"source past the buffer", 0, 0, 4, 3, 5, 5, {}},
      {"clip rectangle", 0, 0, 0, 0, 6, 5, RectI{2, 1, 5, 3}},
      {"clip rectangle past the bitmap", 5, 4, 0, 0, 6, 5, RectI{-5, -5, 50, 50}},
      {"nothing visible", 20, 20, 0, 0, 6, 5, {}},
      {"clipped away", 0, 0, 0, 0, 6, 5, RectI{7, 6, 9, 8}},
      {"far positions do not overflow", 2147483000, -2147483000, 2147483000, 5, 2147483000, 3, {}},
  };
  // Every case, even one with nothing visible, must succeed. Case "off the left and top" puts
  // buffer pixel (2, 3), which is 81, 152, 99, at bitmap pixel (0, 0).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas;
    if (c.clip) SetClipRect(canvas.dc, &*c.clip);
    ASSERT_TRUE(DrawRgbCrop(canvas.dc, buffer.data(), BufferWidth, BufferHeight, c.dstX, c.dstY,
                            c.srcX, c.srcY, c.width, c.height));
    EXPECT_EQ(ImageLastError(), 0);
    // Starts inside out, with left and top at their largest and right and bottom at 0, so the
    // first drawn pixel sets all four sides and a case that draws nothing leaves it empty.
    RectI changed{BitmapWidth, BitmapHeight, 0, 0};
    for (int y = 0; y < BitmapHeight; ++y) {
      for (int x = 0; x < BitmapWidth; ++x) {
        // The rule, pixel by pixel: inside the target box, from a source
        // pixel inside the buffer, inside the clip rectangle.
        std::int64_t sx = std::int64_t(c.srcX) + x - c.dstX, sy = std::int64_t(c.srcY) + y - c.dstY;
        // Compares distances in 64 bits instead of forming dstX + width, which in the far case is
        // 4294966000 and does not fit an int. Right and bottom of the clip rectangle are
        // exclusive: {2, 1, 5, 3} lets through columns 2 to 4 and rows 1 and 2.
        bool drawn = x - std::int64_t(c.dstX) >= 0 && x - std::int64_t(c.dstX) < c.width &&
                     y - std::int64_t(c.dstY) >= 0 && y - std::int64_t(c.dstY) < c.height &&
                     sx >= 0 && sx < BufferWidth && sy >= 0 && sy < BufferHeight &&
                     (!c.clip || (x >= c.clip->left && x < c.clip->right && y >= c.clip->top && y < c.clip->bottom));
        std::uint32_t expected = Sentinel;
        if (drawn) {
          const std::uint8_t* p = &buffer[std::size_t((sy * BufferWidth + sx) * 3)];
          expected = 0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
          changed = {std::min(changed.left, x), std::min(changed.top, y), std::max(changed.right, x + 1),
                     std::max(changed.bottom, y + 1)};
        }
        ASSERT_EQ(canvas.At(x, y), expected) << x << "," << y;
      }
    }
    RectI dirty;
    bool any = TakeBitmapDirty(canvas.bitmap, &dirty);
    // When nothing was drawn, no change may be reported at all. Otherwise the reported area may be
    // larger than the drawn one but must cover it, or a caller that refreshes only that area would
    // miss pixels.
    if (changed.Empty()) {
      EXPECT_FALSE(any);
    } else {
      ASSERT_TRUE(any);
      EXPECT_TRUE(dirty.left <= changed.left && dirty.top <= changed.top && dirty.right >= changed.right &&
                  dirty.bottom >= changed.bottom);
    }
  }
}

TEST(ImageSurface, DrawRgbCropRefusesBadContextsAndBuffers) {
  Bytes buffer = BufferPicture();
  EXPECT_FALSE(DrawRgbCrop(0, buffer.data(), BufferWidth, BufferHeight, 0, 0, 0, 0, 2, 2));
  EXPECT_EQ(ImageLastError(), ImageBadHandle);
  Canvas canvas;
  EXPECT_FALSE(DrawRgbCrop(canvas.dc, nullptr, BufferWidth, BufferHeight, 0, 0, 0, 0, 2, 2));
  EXPECT_EQ(ImageLastError(), ImageBadParameters);
  EXPECT_FALSE(DrawRgbCrop(canvas.dc, buffer.data(), 0, BufferHeight, 0, 0, 0, 0, 2, 2));
  EXPECT_EQ(ImageLastError(), ImageBadParameters);
  // The refused calls must not have touched the bitmap.
  EXPECT_EQ(canvas.At(0, 0), Sentinel);
}

TEST(ImageSurface, BitmapsFromBuffersAndBackAgain) {
  Bytes buffer = BufferPicture();
  Handle bitmap = RgbToBitmap(buffer.data(), BufferWidth, BufferHeight);
  ASSERT_NE(bitmap, 0);
  SizeI size = BitmapSize(bitmap);
  EXPECT_EQ(size.width, BufferWidth);
  EXPECT_EQ(size.height, BufferHeight);
  // Index BufferWidth + 2 is pixel (2, 1): red 2 * 40 + 1 = 81, green 50 + 2 = 52.
  EXPECT_EQ(BitmapPixels(bitmap)[BufferWidth + 2], 0xFF000000u | (81u << 16) | (52u << 8) | 99u);

  Handle dc = CreateBitmapDc(bitmap);
  Bytes back(buffer.size(), 0);
  ASSERT_TRUE(DcToRgb(dc, BufferWidth, BufferHeight, back.data()));
  EXPECT_EQ(back, buffer);
  Bytes corner(2 * 2 * 3, 0);
  ASSERT_TRUE(DcToRgb(dc, 2, 2, corner.data()));
  // The target's rows are packed to the requested width, not the bitmap's: pixel (0, 1) sits at
  // byte 2 * 3 = 6 of the corner but at 6 * 3 = 18 of the full buffer.
  EXPECT_EQ(Bytes(corner.begin() + 6, corner.begin() + 9), Bytes(buffer.begin() + 18, buffer.begin() + 21));
  Bytes untouched(3 * 7 * 7, 5);
  // 7 x 7 exceeds the 6 x 5 bitmap. The call fails as a whole and leaves the target as it was,
  // with no partial copy.
  EXPECT_FALSE(DcToRgb(dc, 7, 7, untouched.data()));
  EXPECT_EQ(ImageLastError(), ImageBadParameters);
  EXPECT_EQ(untouched, Bytes(3 * 7 * 7, 5));
  EXPECT_FALSE(DcToRgb(0, 2, 2, corner.data()));
  EXPECT_EQ(ImageLastError(), ImageBadHandle);
  DeleteDc(dc);
  DeleteObject(bitmap);

  EXPECT_EQ(RgbToBitmap(nullptr, 2, 2), 0);
  EXPECT_EQ(ImageLastError(), ImageBadParameters);
}

TEST(ImageSurface, BmpFilesLoadStraightIntoBitmaps) {
  imagetest::Reference ref = imagetest::ReadReference("ref.ppm");
  Handle bitmap = LoadBmpAsBitmap(imagetest::Fixture("bmp8.bmp"));
  ASSERT_NE(bitmap, 0) << ImageLastError();
  // The sizes are asserted, not just expected, because the loop below indexes the bitmap by the
  // reference's pixel count.
  ASSERT_EQ(BitmapSize(bitmap).width, ref.width);
  ASSERT_EQ(BitmapSize(bitmap).height, ref.height);
  for (int i = 0; i < ref.width * ref.height; ++i) {
    const std::uint8_t* p = &ref.rgba[std::size_t(4 * i)];
    EXPECT_EQ(BitmapPixels(bitmap)[i], 0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
  }
  DeleteObject(bitmap);
  // An existing file of another format and a missing file both give handle 0; only the error code
  // tells them apart.
  EXPECT_EQ(LoadBmpAsBitmap(imagetest::Fixture("png24.png")), 0);
  EXPECT_EQ(ImageLastError(), ImageBadFormat);
  EXPECT_EQ(LoadBmpAsBitmap(imagetest::Fixture("missing.bmp")), 0);
  EXPECT_EQ(ImageLastError(), ImageFileNotFound);
}

// The software viewport's label: white text at (6, 6) on a dark buffer.
TEST(ImageSurface, TextIsMeasuredAndDrawnInsideItsBox) {
  SizeI shortText = MeasureTextLine("Top", "DejaVu Sans", 14);
  SizeI longText = MeasureTextLine("Top view of the scene", "DejaVu Sans", 14);
  // The measurements are checked as ranges and by comparison, since exact glyph sizes depend on
  // the font renderer.
  ASSERT_GT(shortText.width, 0);
  EXPECT_GT(longText.width, shortText.width);
  EXPECT_GE(shortText.height, 10);
  EXPECT_LE(shortText.height, 20);

  const int w = 80, h = 30;
  Bytes rgb(std::size_t(w * h * 3), 20);
  ASSERT_TRUE(DrawTextOnRgb(rgb.data(), w, h, 6, 6, "Top", "DejaVu Sans", 14, Rgb(255, 255, 255)));
  int lit = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Red alone is enough to spot a change: the buffer is 20 everywhere and white text can only
      // raise it.
      bool changed = rgb[std::size_t((y * w + x) * 3)] != 20;
      // The text's cell, and one pixel more for the soft edges of glyphs.
      bool inside = x >= 5 && x <= 6 + shortText.width && y >= 5 && y <= 6 + shortText.height;
      if (changed) {
        EXPECT_TRUE(inside) << x << "," << y;
        ++lit;
      }
    }
  // Without a minimum of changed pixels, a call that draws nothing would pass the loop above.
  EXPECT_GT(lit, 10);
  // Text that runs off the buffer is clipped, not written past it.
  EXPECT_TRUE(DrawTextOnRgb(rgb.data(), w, h, 70, 25, "Top view of the scene", "DejaVu Sans", 14,
                            Rgb(255, 0, 0)));
  // Text wholly outside the buffer still counts as success, as a crop with nothing visible does.
  EXPECT_TRUE(DrawTextOnRgb(rgb.data(), w, h, -500, -500, "far away", "DejaVu Sans", 14, Rgb(255, 0, 0)));
}

}  // namespace
}  // namespace hv
