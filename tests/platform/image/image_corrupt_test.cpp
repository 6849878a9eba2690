// Untrusted files: truncated, bit-flipped and lying headers of every format
// give a failure with an error code, never a crash or a read out of bounds
// (the test tree runs under AddressSanitizer), and never an attempt to
// allocate what the file cannot hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "image_test_support.h"
#include "platform/imaging.h"

namespace hv {
namespace {

using imagetest::FileBytes;
using imagetest::Fixture;
using imagetest::MemorySource;
using Bytes = std::vector<std::uint8_t>;

const char* const sweepFixtures[] = {
    "bmp24.bmp", "bmp8rle.bmp", "bmp4.bmp", "bmp1.bmp", "bmp32.bmp", "bmp16.bmp", "bmpos2.bmp",
    "jpg444.jpg", "jpgprogressive.jpg", "jpggrey.jpg", "jpgcmyk.jpg",
    "png24.png", "png32.png", "png8cutout.png", "pnggreyalpha.png", "png48.png", "pnginterlaced.png",
    "pngmono.png",
    "pcx24.pcx", "pcx8.pcx", "pcx32.pcx",
    "tga24.tga", "tga24rle.tga", "tga32rle.tga", "tga8.tga", "tgagrey.tga",
    "tif24lzw.tif", "tif32.tif", "tif8.tif", "tif48.tif", "tiftiled.tif", "tifplanar.tif",
    "tifmono.tif", "tifgrey.tif",
};

// Decodes bytes as the fixture's format and checks that the outcome is
// consistent: a success gives a whole buffer, a failure a code and nothing.
// Returns whether it succeeded.
bool DecodeSoundly(const Bytes& bytes, ImageFormat format, int bits = 24) {
  MemorySource source(bytes);
  ImageBuffer image;
  bool ok = ReadImage(source.handle, format, bits, &image);
  int code = ImageLastError();
  if (ok) {
    EXPECT_EQ(code, 0);
    EXPECT_GT(image.width, 0);
    EXPECT_GT(image.height, 0);
    EXPECT_LE(image.width, MaxImageSide);
    EXPECT_EQ(image.bytesPerPixel, bits / 8);
    EXPECT_EQ(image.pixels.size(), std::size_t(image.width) * std::size_t(image.height) * std::size_t(bits / 8));
  } else {
    EXPECT_GE(code, 1);
    EXPECT_LE(code, ImageErrorCount);
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_EQ(image.width, 0);
  }
  ImageInfo info;
  bool dims = GetImageDimensions(source.handle, format, &info);
  if (dims) {
    EXPECT_GT(info.width, 0);
    EXPECT_LE(info.width, MaxImageSide);
  } else {
    EXPECT_GE(ImageLastError(), 1);
  }
  return ok;
}

// Every length short of the whole file, and every byte inverted in turn.
TEST(ImageCorrupt, EveryTruncationAndEveryFlippedByteIsSurvived) {
  for (const char* name : sweepFixtures) {
    SCOPED_TRACE(name);
    Bytes whole = FileBytes(Fixture(name));
    ASSERT_FALSE(whole.empty());
    ImageFormat format = ImageFormatOfPath(name);
    ASSERT_TRUE(DecodeSoundly(whole, format));
    for (std::size_t length = 0; length < whole.size(); ++length) {
      Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
      bool ok = DecodeSoundly(cut, format);
      // Cut in the first half, no file holds its whole picture any more.
      if (length < whole.size() / 2) {
        EXPECT_FALSE(ok) << "cut at " << length;
      }
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
      Bytes flipped = whole;
      flipped[at] ^= 0xFF;
      DecodeSoundly(flipped, format, at % 2 ? 24 : 32);
    }
  }
}

void PutLe16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = std::uint8_t(v), b[at + 1] = std::uint8_t(v >> 8);
}
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
void PutBe16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = std::uint8_t(v >> 8), b[at + 1] = std::uint8_t(v);
}
void PutBe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
}

// The CRC of PNG chunks, so that a lying IHDR is not caught by its CRC.
void FixIhdrCrc(Bytes& b) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 12; i < 12 + 4 + 13; ++i) {
    crc ^= b[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  PutBe32(b, 29, ~crc);
}

// The offset of the height field of the first start-of-frame marker.
std::size_t JpegFrame(const Bytes& b) {
  for (std::size_t i = 2; i + 9 < b.size(); ++i)
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC1 || b[i + 1] == 0xC2)) return i + 5;
  return 0;
}

// The value field of a short or long entry of the first directory of a
// little-endian TIFF.
std::size_t TiffTag(const Bytes& b, unsigned tag) {
  std::size_t ifd = std::size_t(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24);
  unsigned count = unsigned(b[ifd] | b[ifd + 1] << 8);
  for (unsigned i = 0; i < count; ++i) {
    std::size_t e = ifd + 2 + 12 * i;
    if (unsigned(b[e] | b[e + 1] << 8) == tag) return e + 8;
  }
  return 0;
}

struct HeaderCase {
  const char* what;
  const char* file;
  std::function<void(Bytes&)> patch;
  std::vector<int> codes;  // any of these
};

TEST(ImageCorrupt, LyingHeadersGiveTheirErrorCode) {
  const HeaderCase cases[] = {
      {"BMP magic", "bmp24.bmp", [](Bytes& b) { b[0] = 'X'; }, {ImageBadFormat}},
      {"BMP wide", "bmp24.bmp", [](Bytes& b) { PutLe32(b, 18, 40000); }, {ImageTooLarge}},
      {"BMP 1.2 GB", "bmp24.bmp", [](Bytes& b) { PutLe32(b, 18, 20000); PutLe32(b, 22, 20000); }, {ImageTooLarge}},
      {"BMP rows it does not hold", "bmp24.bmp", [](Bytes& b) { PutLe32(b, 18, 10000); PutLe32(b, 22, 10000); }, {ImageReadError}},
      {"BMP no rows", "bmp24.bmp", [](Bytes& b) { PutLe32(b, 22, 0); }, {ImageBadFormat}},
      {"BMP 7 bits", "bmp24.bmp", [](Bytes& b) { PutLe16(b, 28, 7); }, {ImageUnsupported}},
      {"BMP embedded JPEG", "bmp24.bmp", [](Bytes& b) { PutLe32(b, 30, 4); }, {ImageUnsupported}},
      {"BMP header size", "bmp24.bmp", [](Bytes& b) { PutLe32(b, 14, 5); }, {ImageBadFormat}},
      {"BMP RLE of 24 bits", "bmp24.bmp", [](Bytes& b) { PutLe32(b, 30, 1); }, {ImageBadFormat}},
      {"PNG signature", "png24.png", [](Bytes& b) { b[1] = 'Q'; }, {ImageBadFormat}},
      {"PNG header CRC", "png24.png", [](Bytes& b) { PutBe32(b, 16, 8); }, {ImageBadFormat}},
      {"PNG wide", "png24.png", [](Bytes& b) { PutBe32(b, 16, 40000); FixIhdrCrc(b); }, {ImageTooLarge}},
      {"PNG rows it does not hold", "png24.png",
       [](Bytes& b) { PutBe32(b, 16, 16000); PutBe32(b, 20, 16000); FixIhdrCrc(b); },
       {ImageBadFormat, ImageReadError}},
      {"PNG colour type 5", "png24.png", [](Bytes& b) { b[25] = 5; FixIhdrCrc(b); }, {ImageBadFormat}},
      {"JPG marker", "jpg444.jpg", [](Bytes& b) { b[1] = 0; }, {ImageBadFormat}},
      {"JPG wide", "jpg444.jpg", [](Bytes& b) { PutBe16(b, JpegFrame(b) + 2, 60000); }, {ImageTooLarge}},
      {"JPG rows it does not hold", "jpgprogressive.jpg",
       [](Bytes& b) { PutBe16(b, JpegFrame(b), 16000); PutBe16(b, JpegFrame(b) + 2, 16000); },
       {ImageReadError, ImageBadFormat, ImageTooLarge}},
      {"PCX maker", "pcx24.pcx", [](Bytes& b) { b[0] = 0x0B; }, {ImageBadFormat}},
      {"PCX wide", "pcx24.pcx", [](Bytes& b) { PutLe16(b, 8, 60000); }, {ImageTooLarge}},
      {"PCX 5 bits", "pcx24.pcx", [](Bytes& b) { b[3] = 5; }, {ImageUnsupported}},
      {"PCX short lines", "pcx24.pcx", [](Bytes& b) { PutLe16(b, 66, 1); }, {ImageBadFormat}},
      {"PCX rows it does not hold", "pcx8.pcx", [](Bytes& b) { PutLe16(b, 8, 9999); PutLe16(b, 10, 9999); PutLe16(b, 66, 10000); },
       {ImageReadError}},
      {"TGA type", "tga24.tga", [](Bytes& b) { b[2] = 7; }, {ImageBadFormat}},
      {"TGA wide", "tga24.tga", [](Bytes& b) { PutLe16(b, 12, 40000); }, {ImageTooLarge}},
      {"TGA 13 bits", "tga24.tga", [](Bytes& b) { b[16] = 13; }, {ImageBadFormat}},
      {"TGA rows it does not hold", "tga24rle.tga", [](Bytes& b) { PutLe16(b, 12, 16000); PutLe16(b, 14, 16000); }, {ImageReadError}},
      {"TGA map without a map", "tga8.tga", [](Bytes& b) { b[1] = 0; }, {ImageBadFormat}},
      {"TIF order mark", "tif24lzw.tif", [](Bytes& b) { b[0] = 'X'; }, {ImageBadFormat}},
      {"TIF wide", "tif24lzw.tif", [](Bytes& b) { PutLe16(b, TiffTag(b, 256), 40000); }, {ImageTooLarge}},
      {"TIF rows it does not hold", "tif24lzw.tif",
       [](Bytes& b) { PutLe16(b, TiffTag(b, 256), 16000); PutLe16(b, TiffTag(b, 257), 16000); },
       {ImageReadError, ImageBadFormat}},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = FileBytes(Fixture(c.file));
    c.patch(bytes);
    ASSERT_FALSE(DecodeSoundly(bytes, ImageFormatOfPath(c.file)));
    MemorySource source(bytes);
    ImageBuffer image;
    ReadImage(source.handle, ImageFormatOfPath(c.file), 24, &image);
    int code = ImageLastError();
    EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), code), c.codes.end()) << "code " << code;
  }
}

// Palette indices past the palette a file gives read as black, never past
// the table. (The reference picture has no black pixel.)
TEST(ImageCorrupt, IndicesBeyondTheGivenPaletteReadBlack) {
  Bytes bytes = FileBytes(Fixture("bmp8.bmp"));
  std::size_t offset = std::size_t(bytes[10] | bytes[11] << 8);
  PutLe32(bytes, 46, 2);  // two palette entries; the pixels point further
  MemorySource source(bytes);
  ImageBuffer image;
  ASSERT_TRUE(ReadBmp(source.handle, 24, &image));
  ASSERT_EQ(image.width, 7);
  int black = 0, beyond = 0;
  for (std::size_t i = 0; i < image.pixels.size(); i += 3)
    black += image.pixels[i] == 0 && image.pixels[i + 1] == 0 && image.pixels[i + 2] == 0;
  for (std::size_t row = 0; row < 5; ++row)
    for (std::size_t x = 0; x < 7; ++x) beyond += bytes[offset + row * 8 + x] >= 2;
  EXPECT_GT(beyond, 0);
  EXPECT_EQ(black, beyond);
}

}  // namespace
}  // namespace hv
