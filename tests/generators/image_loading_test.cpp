// The picture loaders the profile editor and the viewports use: the search
// order of the folders, the accepted types and the failures they report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generators/image_loading.h"
#include "persist/project_file.h"
#include "persist/project_paths.h"
#include "platform/imaging.h"
#include "platform/system.h"
#include "ui/alerts.h"

namespace hv::testing {
namespace {

namespace fs = std::filesystem;

class ImageLoadingTest : public ::testing::Test {
 public:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("hv_image_loading_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "project");
    fs::create_directories(root_ / "bitmaps");
    saved_ = BitmapPaths;
    for (auto& path : BitmapPaths) path.clear();
    AlertQueueCount = 0;
  }
  void TearDown() override {
    BitmapPaths = saved_;
    AlertQueueCount = 0;
    fs::remove_all(root_);
  }
  // A w x 1 picture of one colour written as a BMP (or a PNG for .png).
  void Write(const fs::path& path, int width, std::uint8_t red) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * 3, 0);
    for (int x = 0; x < width; ++x) pixels[std::size_t(x) * 3] = red;
    const ImageDestination destination = OpenImageDestination(path.string());
    const bool png = path.extension() == ".png";
    ASSERT_TRUE(png ? WritePng(destination, pixels.data(), width, 1, 2) : WriteBmp(destination, pixels.data(), width, 1, 24));
    CloseImageDestination(destination);
  }
  // Entries are paths of a file inside the folder: the folder part counts.
  std::string Inside(const char* folder) { return (root_ / folder / "any.prj").string(); }

  fs::path root_;
  std::array<std::string, BitmapPathCount> saved_{};
};

TEST_F(ImageLoadingTest, TheProjectFolderComesFirstThenTheBitmapFoldersInOrder) {
  Write(root_ / "project" / "pic.bmp", 3, 10);
  Write(root_ / "bitmaps" / "pic.bmp", 5, 20);
  Write(root_ / "bitmaps" / "only.png", 7, 30);
  BitmapPaths[6] = Inside("project");
  BitmapPaths[2] = Inside("bitmaps");
  std::int32_t w = 0, h = 0;
  std::uint8_t* rgb = LoadImageRGB("pic.bmp", &w, &h, ReportImageFailures);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(rgb[0], 10);
  HeapFree(rgb);
  EXPECT_EQ(FindImageFile("only.png"), (root_ / "bitmaps" / "only.png").string());
  // Without the project folder the bitmap folder's file is taken.
  BitmapPaths[6].clear();
  rgb = LoadImageRGB("pic.bmp", &w, &h, 0);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(w, 5);
  HeapFree(rgb);
  EXPECT_EQ(AlertQueueCount, 0);
}

TEST_F(ImageLoadingTest, APathThatIsNotThereIsLookedForByItsOwnNameInTheFolders) {
  Write(root_ / "bitmaps" / "wood.bmp", 4, 40);
  Write(root_ / "project" / "chosen.bmp", 2, 50);
  BitmapPaths[3] = Inside("bitmaps");
  const std::string inFolders = (root_ / "bitmaps" / "wood.bmp").string();
  struct Case {
    std::string name;
    std::string found;
  } cases[] = {
      // A full path the user chose is taken as it stands.
      {(root_ / "project" / "chosen.bmp").string(), (root_ / "project" / "chosen.bmp").string()},
      // Paths of another machine, and climbs out of a folder, come down to the name.
      {"/home/someone/textures/wood.bmp", inFolders},
      {"C:\\Textures\\wood.bmp", inFolders},
      {"../../elsewhere/wood.bmp", inFolders},
      {"/nowhere/chosen.bmp", ""},  // only the search folders are looked in
      {"/nowhere/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindImageFile(c.name), c.found);
  }
}

TEST_F(ImageLoadingTest, FailuresAreReportedOnlyWhenAsked) {
  Write(root_ / "bitmaps" / "pic.jpeg", 2, 5);
  fs::copy_file(root_ / "bitmaps" / "pic.jpeg", root_ / "bitmaps" / "PIC2.BMP");
  BitmapPaths[0] = Inside("bitmaps");
  std::int32_t w = 0, h = 0;
  struct Case {
    const char* name;
    int report;
    bool found;
    int messages;
  } cases[] = {
      {"missing.bmp", ReportImageFailures, false, 1},
      {"missing.bmp", 0, false, 0},
      {"pic.jpeg", ReportImageFailures, false, 1},  // four-letter extensions are another type
      {"PIC2.BMP", ReportImageFailures, true, 0},   // upper-case extensions are read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AlertQueueCount = 0;
    std::uint8_t* rgb = LoadImageRGB(c.name, &w, &h, c.report);
    EXPECT_EQ(rgb != nullptr, c.found);
    if (rgb) HeapFree(rgb);
    EXPECT_EQ(AlertQueueCount, c.messages);
  }
  // With every folder empty a bare name is found nowhere.
  for (auto& path : BitmapPaths) path.clear();
  EXPECT_EQ(FindImageFile("PIC2.BMP"), "");
}

}  // namespace
}  // namespace hv::testing
