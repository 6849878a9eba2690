// Layouts the outside tool does not write, built byte by byte: a 4-bit RLE
// BMP with runs, an absolute run, a delta and an early end; a 16-colour
// PCX of four bit planes; a 16-bit TGA stored right to left with its
// attribute bit as alpha.

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "platform/imaging.h"

namespace hv {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Le16(Bytes& b, unsigned v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void Le32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

ImageBuffer Decode(const Bytes& bytes, ImageFormat format, int bits) {
  imagetest::MemorySource source(bytes);
  ImageBuffer image;
  EXPECT_TRUE(ReadImage(source.handle, format, bits, &image)) << ImageLastError();
  return image;
}

Bytes PixelAt(const ImageBuffer& image, int x, int y) {
  auto p = image.pixels.begin() + (y * image.width + x) * image.bytesPerPixel;
  return Bytes(p, p + image.bytesPerPixel);
}

TEST(ImageLayouts, Rle4BmpRunsDeltasAndEarlyEnd) {
  // Colour of index i: red 16 i, green 255 - 16 i, blue i; pixels the runs
  // skip are black, unlike any entry.
  Bytes data = {
      0x08, 0x12,                    // bottom row: 1 2 1 2 1 2, two more cut at the edge
      0x00, 0x00,                    // end of line
      0x00, 0x02, 0x02, 0x01,        // delta: 2 right, 1 up: the middle row stays black
      0x00, 0x03, 0x56, 0x70,        // absolute: 5 6 7 at x = 2..4 of the top row
      0x02, 0x88,                    // 8 at x = 5, one more cut
      0x00, 0x01,                    // end of bitmap
  };
  Bytes bmp = {'B', 'M'};
  Le32(bmp, std::uint32_t(14 + 40 + 64 + data.size()));
  Le32(bmp, 0);
  Le32(bmp, 14 + 40 + 64);
  Le32(bmp, 40);
  Le32(bmp, 6);
  Le32(bmp, 3);
  Le16(bmp, 1);
  Le16(bmp, 4);
  Le32(bmp, 2);  // RLE4
  Le32(bmp, std::uint32_t(data.size()));
  Le32(bmp, 0);
  Le32(bmp, 0);
  Le32(bmp, 16);
  Le32(bmp, 0);
  for (int i = 0; i < 16; ++i) bmp.insert(bmp.end(), {std::uint8_t(i), std::uint8_t(255 - 16 * i), std::uint8_t(16 * i), 0});
  bmp.insert(bmp.end(), data.begin(), data.end());

  auto colour = [](int i) { return Bytes{std::uint8_t(16 * i), std::uint8_t(255 - 16 * i), std::uint8_t(i)}; };
  const Bytes black = {0, 0, 0};
  const std::vector<Bytes> expected[3] = {
      {black, black, colour(5), colour(6), colour(7), colour(8)},
      {black, black, black, black, black, black},
      {colour(1), colour(2), colour(1), colour(2), colour(1), colour(2)},
  };
  ImageBuffer image = Decode(bmp, ImageFormat::Bmp, 24);
  ASSERT_EQ(image.width, 6);
  ASSERT_EQ(image.height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(PixelAt(image, x, y), expected[y][std::size_t(x)]) << x << "," << y;
}

TEST(ImageLayouts, SixteenColourPcxOfBitPlanes) {
  Bytes pcx = {0x0A, 5, 0, 1};  // uncompressed, 1 bit per plane
  Le16(pcx, 0);
  Le16(pcx, 0);
  Le16(pcx, 7);
  Le16(pcx, 1);
  Le16(pcx, 72);
  Le16(pcx, 72);
  for (int i = 0; i < 16; ++i) pcx.insert(pcx.end(), {std::uint8_t(16 * i), 100, std::uint8_t(255 - 16 * i)});
  pcx.push_back(0);
  pcx.push_back(4);  // planes
  Le16(pcx, 1);      // bytes per line
  Le16(pcx, 1);
  pcx.resize(128, 0);
  // Row 0 holds indices 0..7, row 1 indices 8..15; plane p carries bit p.
  for (int row = 0; row < 2; ++row)
    for (int plane = 0; plane < 4; ++plane) {
      std::uint8_t bits = 0;
      for (int x = 0; x < 8; ++x) bits |= std::uint8_t((((row * 8 + x) >> plane) & 1) << (7 - x));
      pcx.push_back(bits);
    }
  ImageBuffer image = Decode(pcx, ImageFormat::Pcx, 32);
  ASSERT_EQ(image.width, 8);
  ASSERT_EQ(image.height, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) {
      int i = y * 8 + x;
      EXPECT_EQ(PixelAt(image, x, y), (Bytes{std::uint8_t(16 * i), 100, std::uint8_t(255 - 16 * i), 255})) << i;
    }
  imagetest::MemorySource source(pcx);
  ImageInfo info;
  ASSERT_TRUE(GetPcxDimensions(source.handle, &info));
  EXPECT_EQ(info.bitsPerPixel, 4);
}

TEST(ImageLayouts, SixteenBitTgaRightToLeftWithAttributeAlpha) {
  Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Le16(tga, 2);
  Le16(tga, 1);
  tga.push_back(16);
  tga.push_back(0x20 | 0x10 | 1);  // top left, right to left, 1 alpha bit
  Le16(tga, 0x7C00);               // red, attribute clear: transparent
  Le16(tga, 0x83E0);               // green, attribute set: opaque
  ImageBuffer image = Decode(tga, ImageFormat::Tga, 32);
  ASSERT_EQ(image.width, 2);
  EXPECT_EQ(PixelAt(image, 0, 0), (Bytes{0, 255, 0, 255}));
  EXPECT_EQ(PixelAt(image, 1, 0), (Bytes{255, 0, 0, 0}));
  imagetest::MemorySource source(tga);
  ImageInfo info;
  ASSERT_TRUE(GetTgaDimensions(source.handle, &info));
  EXPECT_EQ(info.bitsPerPixel, 16);
  EXPECT_TRUE(info.hasAlpha);
}

}  // namespace
}  // namespace hv
