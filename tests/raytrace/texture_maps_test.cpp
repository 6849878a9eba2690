// The image maps of a render: one table entry per file and switches, the
// grey channels, the search folders, missing files, sequences and the
// background image.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/imaging.h"
#include "raytrace/texture_maps.h"
#include "render_fixture.h"

namespace hv {
namespace {

class TextureFolder {
 public:
  TextureFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hv-maps-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern + "/";
    folders_[6] = path_;
    TextureSearchFolders = &folders_;
  }
  ~TextureFolder() {
    TextureSearchFolders = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A w x h PNG of one colour (RGB, or RGBA with the alpha byte).
  void Write(const std::string& name, int w, int h, std::array<std::uint8_t, 4> colour, bool alpha) {
    const int b = alpha ? 4 : 3;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * b);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = colour[i % static_cast<std::size_t>(b)];
    const ImageDestination d = OpenImageDestination(path_ + name);
    ASSERT_TRUE(WritePng(d, pixels.data(), w, h, alpha ? 6 : 2));
    CloseImageDestination(d);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::array<std::string, TextureSearchFolderCount> folders_{};
};

// A bitmap material whose channel k names `file`, on a new box object.
int BitmapMaterialOn(int object, int channel, const std::string& file) {
  AddMaterial(1);
  const int m = MaterialCount;
  MaterialBitmapFiles[static_cast<std::size_t>(m)][static_cast<std::size_t>(channel)] = file;
  MaterialBitmaps[static_cast<std::size_t>(m)][static_cast<std::size_t>(channel)].On = 1;
  MaterialLayerEntry entry;
  entry.Material = m;
  AppendMaterialLayerEntry(object, 0, entry);
  return m;
}

struct TextureMapsTest : ::testing::Test {
  TextureFolder folder;
  int box = 0;
  void SetUp() override {
    testing::ResetRenderScene(1);
    FreeSceneTextureMaps();
    box = testing::AddAnalytic(KindSphere, testing::CubeAround({0, 0, 500}, 50));
  }
  void TearDown() override { FreeSceneTextureMaps(); }
};

TEST_F(TextureMapsTest, OneEntryPerFileAndSwitchesAndUnusedMapsAreFreed) {
  folder.Write("wood.png", 4, 2, {200, 100, 50, 0}, false);
  const int a = BitmapMaterialOn(box, BitmapColour, "wood.png");
  const int b = BitmapMaterialOn(box, BitmapColour, "wood.png");
  const int g = BitmapMaterialOn(box, BitmapBump, "wood.png");
  LoadSceneTextureMaps();
  EXPECT_EQ(TextureMapCount, 2) << "the grey copy is an entry of its own";
  const auto& colour = MaterialBitmaps[static_cast<std::size_t>(a)][BitmapColour];
  ASSERT_NE(colour.Pixels, nullptr);
  EXPECT_EQ(colour.Pixels, MaterialBitmaps[static_cast<std::size_t>(b)][BitmapColour].Pixels);
  EXPECT_EQ(colour.Width, 4);
  EXPECT_EQ(colour.BytesPerPixel, 3);
  EXPECT_EQ(colour.Pixels[0], 200);
  const auto& grey = MaterialBitmaps[static_cast<std::size_t>(g)][BitmapBump];
  ASSERT_NE(grey.Pixels, nullptr);
  EXPECT_EQ(grey.BytesPerPixel, 1);
  EXPECT_NEAR(grey.Pixels[0], 0.299 * 200 + 0.587 * 100 + 0.114 * 50, 2);
  EXPECT_EQ(TextureMapsStale, 0);
  // The bump channel switched off: its entry goes at the next load.
  MaterialBitmaps[static_cast<std::size_t>(g)][BitmapBump].On = 0;
  LoadSceneTextureMaps();
  EXPECT_EQ(TextureMapCount, 1);
  EXPECT_EQ(MaterialBitmaps[static_cast<std::size_t>(g)][BitmapBump].Pixels, nullptr);
}

TEST_F(TextureMapsTest, GreyChannelOfAnImageWithAlphaTakesTheAlphaInvertedOnRequest) {
  folder.Write("mask.png", 2, 2, {10, 20, 30, 64}, true);
  const int m = BitmapMaterialOn(box, BitmapAlpha, "mask.png");
  MaterialBitmaps[static_cast<std::size_t>(m)][BitmapAlpha].Invert = 1;
  LoadSceneTextureMaps();
  const auto& alpha = MaterialBitmaps[static_cast<std::size_t>(m)][BitmapAlpha];
  ASSERT_NE(alpha.Pixels, nullptr);
  EXPECT_EQ(alpha.Pixels[0], 255 - 64);
}

TEST_F(TextureMapsTest, MissingFilesAreCountedOnceAndNamesStayInsideTheFolders) {
  BitmapMaterialOn(box, BitmapColour, "Gone.PNG");
  BitmapMaterialOn(box, BitmapColour, "Gone.PNG");
  folder.Write("inside.png", 2, 2, {1, 2, 3, 0}, false);
  const int escaped = BitmapMaterialOn(box, BitmapColour, "../elsewhere/inside.png");
  BitmapMaterialOn(box, BitmapColour, "photo.tiff");
  LoadSceneTextureMaps();
  EXPECT_TRUE(TextureMapsMissing);
  EXPECT_EQ(MissingMapCount, 2);
  ASSERT_EQ(MissingMapNames.size(), 2u);
  EXPECT_EQ(MissingMapNames[0], "Gone.PNG") << "the name as the project stores it";
  // A path in a file name is looked for by its own name in the folders.
  EXPECT_NE(MaterialBitmaps[static_cast<std::size_t>(escaped)][BitmapColour].Pixels, nullptr);
}

// A file chosen in a folder of the user's own opens from there; once that
// folder is gone the same stored path is found by its name in the search
// folders; a path that names a folder or a pipe is no image file.
TEST_F(TextureMapsTest, AChosenFullPathOpensAsItStandsAndByNameOnceItsFolderIsGone) {
  TextureFolder own;
  own.Write("Bark.png", 3, 2, {40, 50, 60, 0}, false);
  TextureSearchFolders = nullptr;  // `own` took the pointer
  const std::array<std::string, TextureSearchFolderCount> folders{"", "", "", "", "", "", folder.path()};
  TextureSearchFolders = &folders;
  const std::string chosen = own.path() + "Bark.png";
  const int m = BitmapMaterialOn(box, BitmapColour, chosen);
  LoadSceneTextureMaps();
  EXPECT_FALSE(TextureMapsMissing);
  ASSERT_NE(MaterialBitmaps[static_cast<std::size_t>(m)][BitmapColour].Pixels, nullptr);
  EXPECT_EQ(MaterialBitmaps[static_cast<std::size_t>(m)][BitmapColour].Width, 3);

  // Loaded again from nothing, as after the reload command.
  std::filesystem::remove(chosen);
  FreeSceneTextureMaps();
  LoadSceneTextureMaps();
  EXPECT_TRUE(TextureMapsMissing);
  ASSERT_EQ(MissingMapNames.size(), 1u);
  EXPECT_EQ(MissingMapNames[0], "Bark.png");
  ASSERT_EQ(MissingMapFolders.size(), 1u);
  EXPECT_EQ(MissingMapFolders[0], own.path()) << "the stored path's folder was looked in";

  folder.Write("Bark.png", 5, 4, {1, 2, 3, 0}, false);
  FreeSceneTextureMaps();
  LoadSceneTextureMaps();
  EXPECT_FALSE(TextureMapsMissing);
  EXPECT_EQ(MaterialBitmaps[static_cast<std::size_t>(m)][BitmapColour].Width, 5) << "found by its name";

  std::filesystem::create_directory(folder.path() + "dir.png");
  ASSERT_EQ(mkfifo((folder.path() + "pipe.png").c_str(), 0600), 0);
  for (const char* name : {"dir.png", "pipe.png"}) {
    std::string path = folder.path() + name;
    EXPECT_FALSE(ResolveImageFile(path)) << name;
  }
  TextureSearchFolders = nullptr;
}

TEST_F(TextureMapsTest, SequencesRunFromTheirFirstToTheirLastFile) {
  EXPECT_EQ(ParseTrailingNumber("wood0009.jpg"), 9);
  EXPECT_EQ(ParseTrailingNumber("wood.jpg"), -1);
  EXPECT_EQ(ParseTrailingNumber("a120.bmp"), 120);
  for (int k = 1; k <= 3; ++k)
    folder.Write("a00" + std::to_string(k) + ".png", 1, 1, {std::uint8_t(k * 50), 0, 0, 0}, false);
  folder.Write("a004.png", 2, 1, {250, 0, 0, 0}, false);  // another size
  const int m = BitmapMaterialOn(box, BitmapColour, "a001.png");
  MaterialBitmaps[static_cast<std::size_t>(m)][BitmapColour].Sequence = 1;
  MaterialBitmapMapping[static_cast<std::size_t>(m)].SequenceStart = 10;
  MaterialBitmapMapping[static_cast<std::size_t>(m)].SequenceLoop = 1;
  LoadSceneTextureMaps();
  ASSERT_EQ(TextureMapCount, 1);
  const TextureMapEntry& e = TextureMapTable[1];
  EXPECT_EQ(e.FirstFrame, 1);
  EXPECT_EQ(e.LastFrame, 4);
  UpdateTextureSequenceFrames(11);
  EXPECT_EQ(e.Pixels[0], 100);
  UpdateTextureSequenceFrames(13);
  EXPECT_EQ(e.Pixels[0], 100) << "a frame of another size keeps the image shown";
  UpdateTextureSequenceFrames(14);  // looped round to the first file
  EXPECT_EQ(e.Pixels[0], 50);
  UpdateTextureSequenceFrames(12);
  UpdateTextureSequenceFrames(-1);
  EXPECT_EQ(e.Pixels[0], 50);
}

TEST_F(TextureMapsTest, BackgroundImageAndMipLevels) {
  folder.Write("sky.png", 8, 4, {9, 8, 7, 0}, false);
  testing::MeshData marker;
  marker.points = {{0, 0, 0}};
  const int background = testing::AddObject(KindBackground, marker);
  (void)background;
  BackgroundMode = 5;
  BackgroundBitmapFile = "sky.png";
  LoadSceneTextureMaps();
  EXPECT_EQ(BackgroundImageWidth, 8);
  ASSERT_EQ(BackgroundImagePixels.size(), 8u * 4 * 3);
  EXPECT_EQ(BackgroundImagePixels[2], 7);
  std::vector<std::uint8_t> pixels(8 * 4 * 3, 100);
  BuildMipLevels(pixels, 8, 4, 3);
  // 8x4, 5x2, 3x1, 1x1, 1x1, 1x1.
  EXPECT_EQ(pixels.size(), 3u * (32 + 10 + 3 + 1 + 1 + 1));
  EXPECT_NEAR(pixels.back(), 100, 1);
}

}  // namespace
}  // namespace hv
