// Saving the rendered image: every format and bit depth read back, the
// channels, the grey depth, the alpha smoothing, and files that must not
// be touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/imaging.h"
#include "render/hooks.h"
#include "render/image_output.h"
#include "render_fixture.h"

namespace hv::testing {
namespace {

class ImageOutputTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    char pattern[] = "/tmp/hv-render-image-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
    // A 7 x 5 image whose pixels all differ, half covered, with depths.
    RenderBufferWidth = 7;
    RenderBufferHeight = 5;
    RenderBuffer.resize(7 * 5 * 3);
    DepthBuffer.assign(35, EmptyDepthValue);
    AlphaBuffer.assign(35, 0);
    for (int i = 0; i < 35; ++i) {
      RenderBuffer[std::size_t(i) * 3] = std::uint8_t(i * 7);
      RenderBuffer[std::size_t(i) * 3 + 1] = std::uint8_t(255 - i * 5);
      RenderBuffer[std::size_t(i) * 3 + 2] = std::uint8_t(i * 3 + 40);
      if (i % 2 == 0) {
        AlphaBuffer[std::size_t(i)] = std::uint8_t(100 + i);
        DepthBuffer[std::size_t(i)] = 1000 + 10 * i;
      }
    }
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    DepthBuffer.clear();
    AlphaBuffer.clear();
    RenderTest::TearDown();
  }
  ImageBuffer Save(const std::string& name, int type, bool alpha, bool depth) {
    ImageSavePath = folder_ + name;
    EXPECT_TRUE(WriteImageFile(7, 5, type, alpha, depth)) << name;
    ImageBuffer image;
    EXPECT_TRUE(LoadImagePixels(ImageSavePath, 32, &image)) << name;
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 5);
    return image;
  }
  std::string folder_;
};

int Pixel(const ImageBuffer& image, int i, int c) {
  return image.pixels[std::size_t(i) * std::size_t(image.bytesPerPixel) + std::size_t(c)];
}

TEST_F(ImageOutputTest, ColourImagesRoundTripInEveryFormat) {
  for (const char* name : {"a.bmp", "a.png", "a.pcx", "a.tga", "a.tif", "A.TGA"}) {
    SCOPED_TRACE(name);
    const ImageBuffer image = Save(name, 24, false, false);
    for (int i = 0; i < 35; ++i)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(Pixel(image, i, c), RenderBuffer[std::size_t(i) * 3 + c]) << i;
  }
  // JPG is lossy: close, not equal, at the best quality setting.
  JpgQuality = 1;
  const ImageBuffer jpg = Save("a.jpg", 24, false, false);
  int worst = 0;
  for (int i = 0; i < 35; ++i)
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(Pixel(jpg, i, c) - RenderBuffer[std::size_t(i) * 3 + c]));
  EXPECT_LT(worst, 40);
  JpgQuality = 10;
}

TEST_F(ImageOutputTest, ThirtyTwoBitImagesCarryTheChannel) {
  for (const char* name : {"b.png", "b.tga", "b.tif"}) {
    SCOPED_TRACE(name);
    const ImageBuffer alpha = Save(name, 32, true, false);
    ASSERT_EQ(alpha.bytesPerPixel, 4);
    for (int i = 0; i < 35; ++i) {
      EXPECT_EQ(Pixel(alpha, i, 3), AlphaBuffer[std::size_t(i)]) << i;
      EXPECT_EQ(Pixel(alpha, i, 0), RenderBuffer[std::size_t(i) * 3]) << i;
    }
    // The depth channel: 255 at the nearest hit, 0 at the farthest and
    // where nothing was hit.
    const ImageBuffer depth = Save(std::string("d") + name, 32, false, true);
    EXPECT_EQ(Pixel(depth, 0, 3), 255);
    EXPECT_EQ(Pixel(depth, 34, 3), 0);
    EXPECT_EQ(Pixel(depth, 1, 3), 0);
    EXPECT_EQ(Pixel(depth, 16, 3), 135);  // (1 - 160 / 340) x 255
  }
}

TEST_F(ImageOutputTest, GreyImagesHoldTheChannelAlone) {
  for (const char* name : {"c.bmp", "c.png", "c.pcx", "c.tga", "c.tif"}) {
    SCOPED_TRACE(name);
    const ImageBuffer image = Save(name, 8, true, false);
    for (int i = 0; i < 35; ++i)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(Pixel(image, i, c), AlphaBuffer[std::size_t(i)]) << i;
    ImageInfo info;
    const ImageSource source = OpenImageSource(ImageSavePath);
    ASSERT_TRUE(GetImageDimensions(source, ImageFormatOfPath(ImageSavePath), &info));
    CloseImageSource(source);
    EXPECT_EQ(info.bitsPerPixel, 8);
  }
}

TEST_F(ImageOutputTest, TypesAFormatCannotHoldLeaveTheTargetAlone) {
  const std::string target = folder_ + "keep.jpg";
  std::ofstream(target) << "old";
  ImageSavePath = target;
  EXPECT_FALSE(WriteImageFile(7, 5, 32, true, false));
  EXPECT_FALSE(WriteImageFile(7, 5, 8, true, false));
  ImageSavePath = folder_ + "keep.bmp";
  EXPECT_FALSE(WriteImageFile(7, 5, 32, true, false));
  ImageSavePath = folder_ + "keep.gif";
  EXPECT_FALSE(WriteImageFile(7, 5, 24, false, false));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "keep.bmp"));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "keep.gif"));
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "old");
  // No channel to write: nothing is written, no message.
  AlphaBuffer.clear();
  ImageSavePath = folder_ + "none.png";
  EXPECT_FALSE(WriteImageFile(7, 5, 32, true, false));
  EXPECT_FALSE(std::filesystem::exists(ImageSavePath));
  EXPECT_EQ(AlertQueueCount, 0);
}

TEST_F(ImageOutputTest, AnUnwritableTargetReportsAndKeepsTheOldFile) {
  const std::string target = folder_ + "locked.png";
  std::ofstream(target) << "old";
  std::filesystem::permissions(target, std::filesystem::perms::owner_read);
  ImageSavePath = target;
  if (::access(target.c_str(), W_OK) == 0) GTEST_SKIP() << "running as a user that writes read-only files";
  EXPECT_FALSE(WriteImageFile(7, 5, 24, false, false));
  EXPECT_EQ(LastErrorCode, 11u);
  EXPECT_EQ(AlertQueueCount, 1);
  EXPECT_EQ(std::filesystem::file_size(target), 3u);
}

TEST_F(ImageOutputTest, DepthOfOneDistanceIsWhite) {
  DepthBuffer.assign(35, EmptyDepthValue);
  DepthBuffer[3] = DepthBuffer[9] = 500;
  std::vector<std::uint8_t> grey(35, 0);
  ASSERT_TRUE(DepthToGrey(7, 5, grey));
  EXPECT_EQ(grey[3], 255);
  EXPECT_EQ(grey[9], 255);
  EXPECT_EQ(std::count(grey.begin(), grey.end(), 0), 33);
  DepthBuffer.resize(10);
  EXPECT_FALSE(DepthToGrey(7, 5, grey));
}

TEST_F(ImageOutputTest, SmoothingKeepsFullCoverageAndDropsLonePixels) {
  AlphaBuffer.assign(49, 255);
  SmoothChannelBuffer(7, 7);
  EXPECT_EQ(AlphaBuffer[24], 255);  // the centre has 24 covered neighbours
  AlphaBuffer.assign(49, 0);
  AlphaBuffer[24] = 255;
  SmoothChannelBuffer(7, 7);
  EXPECT_EQ(std::count(AlphaBuffer.begin(), AlphaBuffer.end(), 0), 49);
  // An edge of coverage softens: a covered pixel beside an uncovered
  // column loses some, the uncovered ones stay 0.
  // Columns 0..4 of a 9 x 7 image covered: column 2 keeps full coverage
  // (its whole neighbourhood lies inside and is covered), column 4 beside
  // the uncovered columns loses some, column 5 stays 0.
  AlphaBuffer.assign(63, 0);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 5; ++x) AlphaBuffer[std::size_t(y * 9 + x)] = 255;
  SmoothChannelBuffer(9, 7);
  EXPECT_EQ(AlphaBuffer[3 * 9 + 2], 255);
  EXPECT_LT(AlphaBuffer[3 * 9 + 4], 255);
  EXPECT_GT(AlphaBuffer[3 * 9 + 4], 0);
  EXPECT_EQ(AlphaBuffer[3 * 9 + 5], 0);
  // Neighbours outside the image count for nothing: a corner drops.
  EXPECT_LT(AlphaBuffer[0], 255);
}

TEST_F(ImageOutputTest, SaveAsksForTheNameAndWritesThere) {
  std::string asked;
  RenderHookTable.askImageSavePath = [](int, const std::string& title, int depth) {
    EXPECT_EQ(depth, 24);
    EXPECT_FALSE(title.empty());
    return std::string("/nonexistent-folder-for-hv/x.png");
  };
  SaveRenderedImage(24, false, false);
  EXPECT_EQ(ImageSavePath, "/nonexistent-folder-for-hv/x.png");
  EXPECT_EQ(AlertQueueCount, 1);  // the folder does not exist
  EXPECT_EQ(LastErrorCode, 0u);
  static std::string path;
  path = folder_ + "saved.tga";
  RenderHookTable.askImageSavePath = [](int, const std::string&, int) { return path; };
  AlertQueueCount = 0;
  SaveRenderedImage(24, false, false);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(AlertQueueCount, 0);
}

}  // namespace
}  // namespace hv::testing
