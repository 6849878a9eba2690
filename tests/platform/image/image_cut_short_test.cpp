// Files cut short or lying about their size, as they arrive with scenes
// from elsewhere: a decoder that warns of missing data and carries on
// must not make them a success, and a header that claims far more pixels
// than the file can hold must fail before the buffer for them is made.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "image_test_support.h"
#include "platform/imaging.h"

namespace hv {
namespace {

using imagetest::Fixture;

std::int64_t PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int ReadError(const char* name, int bitsPerPixel) {
  ImageBuffer image;
  const bool ok = LoadImagePixels(Fixture(name), bitsPerPixel, &image);
  EXPECT_EQ(ok, ImageLastError() == ImageOk) << name;
  if (!ok) {
    EXPECT_TRUE(image.pixels.empty()) << name;
  }
  return ImageLastError();
}

TEST(ImageCutShort, MissingDataThatTheDecoderWarnsOfFailsAsCutShort) {
  // The whole G4 file reads, so its cut copy fails for the cut alone.
  ASSERT_EQ(ReadError("tifg4.tif", 24), ImageOk);
  for (int bits : {24, 32}) {
    EXPECT_EQ(ReadError("tifg4cut.tif", bits), ImageReadError);
    EXPECT_EQ(ReadError("jpgcutscan.jpg", bits), ImageReadError);
  }
}

// Each thread reuses one JPEG decoder. Whatever a failed file left in it
// (a jump out of the scan, a refused claim, a cut header), the next file
// reads exactly as it does on a thread that never saw a failure.
TEST(ImageCutShort, AFailedJpegLeavesTheNextReadsWhole) {
  const std::vector<std::string> good = {"jpgcmyk.jpg", "jpggrey.jpg", "jpg444.jpg", "jpgprogressive.jpg"};
  auto read = [](const std::string& name, int bits) {
    ImageBuffer image;
    EXPECT_TRUE(LoadImagePixels(Fixture(name), bits, &image)) << name << " " << ImageLastError();
    return image.pixels;
  };
  // The reference reads: each on a fresh thread with a fresh decoder.
  std::vector<std::vector<std::uint8_t>> fresh;
  for (const std::string& name : good)
    for (int bits : {24, 32}) std::thread([&] { fresh.push_back(read(name, bits)); }).join();
  std::vector<std::uint8_t> header = imagetest::FileBytes(Fixture("jpg444.jpg"));
  header.resize(40);
  const std::string cutHeader = testing::TempDir() + "jpgcutheader.jpg";
  imagetest::WriteFileBytes(cutHeader, header);
  for (const std::string& bad : {Fixture("jpgcutscan.jpg"), Fixture("jpghugeclaim.jpg"), cutHeader}) {
    SCOPED_TRACE(bad);
    std::size_t index = 0;
    for (const std::string& name : good)
      for (int bits : {24, 32}) {
        ImageBuffer image;
        EXPECT_FALSE(LoadImagePixels(bad, bits, &image));
        EXPECT_EQ(ImageLastError(), ImageReadError);
        EXPECT_EQ(read(name, bits), fresh[index++]) << name << " " << bits;
        // The header query after a full read gives this file's facts.
        const ImageSource source = OpenImageSource(Fixture(name));
        ImageInfo info;
        EXPECT_TRUE(GetImageDimensions(source, ImageFormat::Jpg, &info));
        EXPECT_EQ(info.bitsPerPixel, name == "jpgcmyk.jpg" ? 32 : name == "jpggrey.jpg" ? 8 : 24);
        CloseImageSource(source);
      }
  }
}

TEST(ImageCutShort, HugeSampleFieldsGiveNoGarbageDepth) {
  // tifwidesamples.tif: 27143 pixels wide with 64001 samples of 8 bits,
  // a scan line of 1.7 GB in a file of 1837 bytes. The reader refuses it
  // as the header query does, before any line buffer is made.
  const std::int64_t before = PeakResidentKilobytes();
  for (const char* name : {"tifhugesamples.tif", "tifwidesamples.tif"}) {
    SCOPED_TRACE(name);
    const ImageSource source = OpenImageSource(Fixture(name));
    ASSERT_NE(source, 0);
    ImageInfo info;
    EXPECT_FALSE(GetTifDimensions(source, &info));
    EXPECT_EQ(ImageLastError(), ImageUnsupported);
    for (int bits : {24, 32}) {
      ImageBuffer image;
      EXPECT_FALSE(ReadTif(source, bits, &image));
      EXPECT_EQ(ImageLastError(), ImageUnsupported);
      EXPECT_TRUE(image.pixels.empty());
    }
    CloseImageSource(source);
    // The renderer's alpha test goes through the same query.
    EXPECT_FALSE(ImageHasAlphaChannel(Fixture(name)));
  }
  EXPECT_LT(PeakResidentKilobytes() - before, 128 * 1024);
}

TEST(ImageCutShort, SmallFilesClaimingHugeImagesFailBeforeTheBufferIsMade) {
  const std::int64_t before = PeakResidentKilobytes();
  for (const char* name : {"pnghugeclaim.png", "jpghugeclaim.jpg", "bmphugeclaim.bmp"}) {
    SCOPED_TRACE(name);
    ImageInfo info;
    const ImageSource source = OpenImageSource(Fixture(name));
    ASSERT_NE(source, 0);
    // The header itself is sound: the claim is only found out by the data.
    ASSERT_TRUE(GetImageDimensions(source, ImageFormatOfPath(name), &info));
    EXPECT_GE(std::int64_t(info.width) * info.height, std::int64_t(12000) * 12000);
    CloseImageSource(source);
    EXPECT_EQ(ReadError(name, 24), ImageReadError);
    EXPECT_EQ(ReadError(name, 32), ImageReadError);
  }
  // Each claim is of more than 400 MB; none of it was committed.
  EXPECT_LT(PeakResidentKilobytes() - before, 128 * 1024);
}

TEST(ImageCutShort, AValidSmallFileOfAHugeImageMeetsTheCommitLimit) {
  // An RLE bitmap of 16384 x 16384 that ends after two rows: sound, and
  // a gigabyte of black. Under the fuzzers' limit it fails where the
  // buffer would be made, not before (the claim passed every check).
  SetImageCommitLimitForTests(std::int64_t(64) << 20);
  EXPECT_EQ(ReadError("bmpendsatonce.bmp", 32), ImageOutOfMemory);
  SetImageCommitLimitForTests(0);
  // The same runs without their end (a run, a line end, then the end of
  // the bitmap at byte 1082) are cut short, whatever the limit.
  std::vector<std::uint8_t> cut = imagetest::FileBytes(Fixture("bmpendsatonce.bmp"));
  ASSERT_EQ(cut[1082], 0);
  ASSERT_EQ(cut[1083], 1);
  cut.resize(1082);
  const ImageSource source = OpenImageMemory(cut.data(), cut.size());
  ImageBuffer image;
  EXPECT_FALSE(ReadBmp(source, 32, &image));
  EXPECT_EQ(ImageLastError(), ImageReadError);
  CloseImageSource(source);
}

}  // namespace
}  // namespace hv
