// Decoding files made by an outside tool (ImageMagick, see
// tests/data/images/README.md): pixels against the reference pictures,
// header facts, the alpha probe and the loaders.

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "platform/imaging.h"

namespace hv {
namespace {

using imagetest::Fixture;
using imagetest::MaxDifference;
using imagetest::ReadReference;

// Each row serves two tests: the decoding test uses the reference and the tolerance, the header
// test the last three fields.
struct FixtureCase {
  const char* file;
  const char* reference;
  int tolerance;       // largest sample difference allowed
  int bitsPerPixel;    // as stored
  int pngColourType;   // -1 for other formats
  bool hasAlpha;
};

// Lossless files must match exactly; only the JPEGs and the 16-bit bitmap have a tolerance. The
// depth counts all stored channels: pnggreyalpha.png has 8 bits of grey and 8 of alpha, 16 in all,
// and png48.png has three samples of 16. Depth alone doesn't tell alpha: jpgcmyk.jpg has 32 bits
// in four ink channels and no alpha, while png8cutout.png has alpha at 8 bits.
const FixtureCase fixtures[] = {
    {"bmp24.bmp", "ref.ppm", 0, 24, -1, false},
    {"bmp8.bmp", "ref.ppm", 0, 8, -1, false},
    {"bmp8rle.bmp", "ref.ppm", 0, 8, -1, false},
    {"bmp4.bmp", "ref16.ppm", 0, 4, -1, false},
    {"bmp1.bmp", "refmono.pbm", 0, 1, -1, false},
    {"bmp32.bmp", "refalpha.pam", 0, 32, -1, true},
    // 5-6-5 keeps 5 or 6 bits of each sample.
    {"bmp16.bmp", "ref.ppm", 8, 16, -1, false},
    {"bmpos2.bmp", "ref.ppm", 0, 8, -1, false},
    {"bmptopdown.bmp", "ref.ppm", 0, 24, -1, false},
    {"jpg444.jpg", "ref.ppm", 6, 24, -1, false},
    {"jpggrey.jpg", "refgrey.pgm", 3, 8, -1, false},
    {"jpgcmyk.jpg", "ref.ppm", 8, 32, -1, false},
    {"png24.png", "ref.ppm", 0, 24, 2, false},
    {"png32.png", "refalpha.pam", 0, 32, 6, true},
    {"png8.png", "ref.ppm", 0, 8, 3, false},
    {"png8cutout.png", "refcutout.pam", 0, 8, 3, true},
    {"pnggrey.png", "refgrey.pgm", 0, 8, 0, false},
    {"pnggreyalpha.png", "refgreyalpha.pam", 0, 16, 4, true},
    {"png48.png", "ref.ppm", 0, 48, 2, false},
    {"pnginterlaced.png", "ref.ppm", 0, 24, 2, false},
    {"pngmono.png", "refmono.pbm", 0, 1, 0, false},
    {"pcx24.pcx", "ref.ppm", 0, 24, -1, false},
    {"pcx8.pcx", "ref.ppm", 0, 8, -1, false},
    {"pcx32.pcx", "refalpha.pam", 0, 32, -1, true},
    {"tga24.tga", "ref.ppm", 0, 24, -1, false},
    {"tga24top.tga", "ref.ppm", 0, 24, -1, false},
    {"tga24rle.tga", "ref.ppm", 0, 24, -1, false},
    {"tga32.tga", "refalpha.pam", 0, 32, -1, true},
    {"tga32rle.tga", "refalpha.pam", 0, 32, -1, true},
    {"tga8.tga", "ref.ppm", 0, 8, -1, false},
    {"tgagrey.tga", "refgrey.pgm", 0, 8, -1, false},
    {"tif24.tif", "ref.ppm", 0, 24, -1, false},
    {"tif24lzw.tif", "ref.ppm", 0, 24, -1, false},
    {"tif32.tif", "refalpha.pam", 0, 32, -1, true},
    {"tifgrey.tif", "refgrey.pgm", 0, 8, -1, false},
    {"tifgreyalpha.tif", "refgreyalpha.pam", 0, 16, -1, true},
    {"tif8.tif", "ref.ppm", 0, 8, -1, false},
    {"tif48.tif", "ref.ppm", 0, 48, -1, false},
    {"tiftiled.tif", "ref.ppm", 0, 24, -1, false},
    {"tifplanar.tif", "ref.ppm", 0, 24, -1, false},
    {"tifmono.tif", "refmono.pbm", 0, 1, -1, false},
};

// Every fixture read at 24 bits matches the reference's colours, and at 32
// bits its colours and its alpha (255 for opaque files).
TEST(ImageFixtures, DecodeToTheReferencePixelsAtBothDepths) {
  for (const FixtureCase& c : fixtures) {
    SCOPED_TRACE(c.file);
    imagetest::Reference ref = ReadReference(c.reference);
    // An empty reference would leave nothing to compare, so the test stops here.
    ASSERT_GT(ref.width, 0);
    for (int bits : {24, 32}) {
      SCOPED_TRACE(bits);
      ImageBuffer image;
      ASSERT_TRUE(LoadImagePixels(Fixture(c.file), bits, &image)) << ImageLastError();
      EXPECT_EQ(ImageLastError(), 0);
      ASSERT_EQ(image.width, ref.width);
      ASSERT_EQ(image.height, ref.height);
      ASSERT_EQ(image.bytesPerPixel, bits / 8);
      // The exact size means that rows are packed without padding. A row of 7 pixels at 24 bits
      // takes 21 bytes, not the 24 it would take in a BMP file.
      ASSERT_EQ(image.pixels.size(), std::size_t(ref.width * ref.height * bits / 8));
      bool paletteCutout = std::string(c.file) == "png8cutout.png";
      EXPECT_LE(MaxDifference(image, ref, !paletteCutout), c.tolerance);
    }
  }
}

// A progressive 4:2:0 JPEG halves the chroma resolution, so only the
// average error is small.
TEST(ImageFixtures, ProgressiveJpegDecodesCloseToTheReference) {
  // The other fixtures are held to a largest difference. This one is held to a mean, since single
  // samples at colour edges can be far off when the chroma is halved.
  imagetest::Reference ref = ReadReference("ref.ppm");
  ImageBuffer image;
  ASSERT_TRUE(LoadImagePixels(Fixture("jpgprogressive.jpg"), 24, &image));
  ASSERT_EQ(image.width, ref.width);
  ASSERT_EQ(image.height, ref.height);
  // Sums the absolute differences over the three colour samples. The image has three bytes per
  // pixel and the reference four, so pixel 5 starts at 15 in one and at 20 in the other; the
  // reference's fourth byte is left out.
  long total = 0;
  for (int i = 0; i < ref.width * ref.height; ++i)
    for (int c = 0; c < 3; ++c)
      total += std::abs(int(image.pixels[std::size_t(3 * i + c)]) - int(ref.rgba[std::size_t(4 * i + c)]));
  EXPECT_LT(double(total) / (ref.width * ref.height * 3), 20.0);
}

// Checks the header query against the same table as the decoder, then checks that a query doesn't
// spoil the source for a later read.
TEST(ImageFixtures, HeaderFactsWithoutDecoding) {
  for (const FixtureCase& c : fixtures) {
    SCOPED_TRACE(c.file);
    imagetest::Reference ref = ReadReference(c.reference);
    ImageSource source = OpenImageSource(Fixture(c.file));
    ASSERT_NE(source, 0);
    ImageInfo info;
    ASSERT_TRUE(GetImageDimensions(source, ImageFormatOfPath(c.file), &info)) << ImageLastError();
    EXPECT_EQ(info.width, ref.width);
    EXPECT_EQ(info.height, ref.height);
    // This is the depth in the file, which can be 1, 4 or 48, and not the 24 or 32 bits that a
    // reader delivers.
    EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(info.pngColourType, c.pngColourType);
    EXPECT_EQ(info.hasAlpha, c.hasAlpha);
    // The same source then serves the reader.
    ImageBuffer image;
    // The query has already read from this source, so the reader can't rely on finding it at its
    // start.
    EXPECT_TRUE(ReadImage(source, ImageFormatOfPath(c.file), 24, &image));
    EXPECT_EQ(image.width, ref.width);
    EXPECT_TRUE(CloseImageSource(source));
    // The probe takes a path and not a handle, so it must reach the same answer as the query on
    // its own.
    EXPECT_EQ(ImageHasAlphaChannel(Fixture(c.file)), c.hasAlpha);
  }
}

// Letter case doesn't matter, but the length of the extension does: "x.jpeg" ends in "peg" and
// "x.tiff" in "iff", and neither is a known format. "ab" has fewer than three characters and must
// give None without reading before its start.
TEST(ImageFixtures, FormatIsTakenFromTheLastThreeCharacters) {
  const struct {
    const char* path;
    ImageFormat format;
  } cases[] = {
      {"a.bmp", ImageFormat::Bmp},       {"A.JPG", ImageFormat::Jpg},
      {"photo.Png", ImageFormat::Png},   {"x.pcx", ImageFormat::Pcx},
      {"C:\\pics\\sky.TGA", ImageFormat::Tga}, {"scan.tif", ImageFormat::Tif},
      {"x.jpeg", ImageFormat::None},     {"x.tiff", ImageFormat::None},
      {"gif", ImageFormat::None},        {"ab", ImageFormat::None},
  };
  for (const auto& c : cases) EXPECT_EQ(ImageFormatOfPath(c.path), c.format) << c.path;
}

TEST(ImageFixtures, LoaderReportsUnknownTypesAndMissingFiles) {
  ImageBuffer image;
  // This file exists, as the other tests read it as a reference, so the error is about its type.
  // The next call has a known type but no file.
  EXPECT_FALSE(LoadImagePixels(Fixture("ref.ppm"), 24, &image));
  EXPECT_EQ(ImageLastError(), ImageUnknownType);
  EXPECT_FALSE(LoadImagePixels(Fixture("missing.png"), 24, &image));
  EXPECT_EQ(ImageLastError(), ImageFileNotFound);
  EXPECT_TRUE(image.pixels.empty());
  // A file of one format named as another is refused by the reader.
  ImageSource source = OpenImageSource(Fixture("png24.png"));
  // The reader judges the content and not the name, and refuses PNG data as a bad format.
  EXPECT_FALSE(ReadBmp(source, 24, &image));
  EXPECT_EQ(ImageLastError(), ImageBadFormat);
  // The content is right this time, but readers deliver only 24 or 32 bits, so a depth of 16 is a
  // bad parameter. The refused BMP read has left the source open for this call.
  EXPECT_FALSE(ReadPng(source, 16, &image));
  EXPECT_EQ(ImageLastError(), ImageBadParameters);
  CloseImageSource(source);
  EXPECT_FALSE(ImageHasAlphaChannel(Fixture("jpg444.jpg")));
  // The probe also answers false for a file that can't be opened, so false alone doesn't mean that
  // an opaque image was found.
  EXPECT_FALSE(ImageHasAlphaChannel(Fixture("missing.png")));
}

}  // namespace
}  // namespace hv
