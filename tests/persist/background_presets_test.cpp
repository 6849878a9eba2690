// Background presets: what a preset holds and how it is laid out, the
// listing with real names and its thumbnails, loading with and without the
// preset's sun lights, damaged files that end every read, and a failed
// write that keeps the old file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "environment/background.h"
#include "environment/lights.h"
#include "editors/background/preset_browser.h"
#include "persist/background_presets.h"
#include "persist/project_blocks.h"
#include "platform/files.h"
#include "project_fixture.h"

namespace hv {
namespace {

// Writes presets from a small scene into the test folder, then reads them back as raw bytes, as
// browser thumbnails and as loaded scenes. Scene, browser and alert queue are globals, so set-up
// puts the browser and the preset options into a known state and makes one parallel light a shown
// sun, which every test builds on. The tests change the globals between writing and loading, so
// that a value found afterwards must have come from the preset.
class BackgroundPresetTest : public testing::ProjectTest {
 public:
  // The base set-up runs first, because the rest uses its folder and searches its scene for a
  // light.
  void SetUp() override {
    ProjectTest::SetUp();
    LibraryBrowsers[LibraryBackgrounds].Folder = folder_;
    BackgroundSubFolder.clear();
    BackgroundBrowser = ThumbnailBrowserRecord{};
    PresetTakesSunLights = 1;
    PresetWithKeys = 0;
    sun_ = FindParallel();
    // Stops here when the scene has no parallel light; 0 would otherwise be used as an object
    // index below.
    ASSERT_GT(sun_, 0);
    LightRecords[sun_].LightIsSun = 1;
    ObjectShownInGroup[std::size_t(sun_)][std::size_t(CurrentObjectGroup)] = 1;
  }
  static int FindParallel() {
    // Objects are numbered from 1 up to and including ObjectCount, which leaves 0 free to mean
    // none found.
    for (int o = 1; o <= ObjectCount; ++o)
      if (ObjectKind[o] == KindLight && LightMode[o] == LightParallel) return o;
    return 0;
  }
  static int CountParallel() {
    int n = 0;
    for (int o = 1; o <= ObjectCount; ++o) n += ObjectKind[o] == KindLight && LightMode[o] == LightParallel;
    return n;
  }
  // A preview of the size the editor uses, a left-to-right red ramp.
  static std::vector<std::uint8_t> Preview() {
    // Three bytes a pixel, row by row, 129600 in all. Only the first byte of each pixel is set,
    // and the largest x, 239, still fits in it.
    std::vector<std::uint8_t> rgb(240 * 180 * 3, 0);
    for (int y = 0; y < 180; ++y)
      for (int x = 0; x < 240; ++x) rgb[(std::size_t(y) * 240 + std::size_t(x)) * 3] = std::uint8_t(x);
    return rgb;
  }
  int sun_ = 0;
};

TEST_F(BackgroundPresetTest, PresetHoldsTheBackgroundShownSunsAndAThumbnail) {
  // A sun that is hidden in the current group must stay out of the preset, unlike the background,
  // which is stored even when hidden.
  const int hiddenSun = CreateLightObject(LightParallel);
  LightRecords[hiddenSun].LightIsSun = 1;
  ObjectShownInGroup[std::size_t(hiddenSun)][std::size_t(CurrentObjectGroup)] = 0;
  CreateLightObject(LightParallel);  // not a sun
  ObjectShownInGroup[std::size_t(BackgroundObject)][std::size_t(CurrentObjectGroup)] = 0;  // hidden, still stored
  const std::vector<int> objects = BackgroundPresetObjects();
  // The background and the sun from set-up; the hidden sun and the plain parallel light are left
  // out.
  ASSERT_EQ(objects.size(), 2u);
  ASSERT_TRUE(WriteBackgroundPreset(Path("Evening Sky.QZS"), Preview(), 240, 180));
  const std::string bytes = FileBytes(Path("Evening Sky.QZS"));
  EXPECT_EQ(bytes.substr(0, 16), "TARQ3D-QZ-BIN011");
  // Gives the offset of the first place where the tag ends a line. OBJECTS also matches the tail
  // of LIGHTOBJECTS, so the check of the object count relies on the OBJECTS line coming earlier in
  // the file.
  const auto line = [&](const std::string& tag) { return bytes.find(tag + "\n\r"); };
  ASSERT_NE(line("LIGHTOBJECTS"), std::string::npos);
  // The count follows the tag's 7 letters and the 2 line-end bytes, hence 9; for the 12 letters of
  // LIGHTOBJECTS it is 14.
  EXPECT_EQ(bytes.substr(line("OBJECTS") + 9, 1), "2");
  EXPECT_EQ(bytes.substr(line("LIGHTOBJECTS") + 14, 1), "1");
  EXPECT_NE(line(">THUMBNAIL_RGB"), std::string::npos);
  EXPECT_NE(line(">BEGIN_OBJECT_BACKGROUND"), std::string::npos);
  EXPECT_EQ(bytes.find(">BEGIN_OBJECT_CAMERA"), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 6), ">EOF\n\r");

  // Listed under its lower-case name, opened under its real one.
  ScanBackgroundPresets();
  ASSERT_EQ(BackgroundBrowser.Count, 1);
  // The name list counts from 0, while BackgroundPresetPath takes the browser's numbers, which
  // start at 1.
  EXPECT_EQ(BackgroundPresetNames[0], "evening sky");
  EXPECT_EQ(BackgroundPresetPath(1), Path("Evening Sky.QZS"));
  // The thumbnail is the preview shrunk: dark on the left, red on the right.
  const auto red = [&](int x) { return BackgroundBrowser.Sheet[(std::size_t(30) * BackgroundBrowser.SheetWidth + x) * 3]; };
  EXPECT_LT(red(2), red(77));
  EXPECT_GT(red(77), 200);
}

TEST_F(BackgroundPresetTest, LoadingReplacesTheBackgroundAndTheSuns) {
  CloudsOn = 1;
  BackgroundMode = 2;
  // An empty preview of size 0 by 0 is accepted: a preset can be written without a picture.
  ASSERT_TRUE(WriteBackgroundPreset(Path("clouds.qzs"), {}, 0, 0));
  CloudsOn = 0;
  const int plain = CreateLightObject(LightParallel);  // a parallel light that is no sun
  // Shown before the load, so that finding it hidden afterwards is the work of the load.
  ObjectShownInGroup[std::size_t(plain)][std::size_t(CurrentObjectGroup)] = 1;
  ObjectShownInGroup[std::size_t(BackgroundObject)][std::size_t(CurrentObjectGroup)] = 0;
  const int parallelBefore = CountParallel();
  ASSERT_TRUE(LoadBackgroundPreset(Path("clouds.qzs")));
  EXPECT_EQ(CloudsOn, 1);
  EXPECT_EQ(ObjectShownInGroup[std::size_t(BackgroundObject)][std::size_t(CurrentObjectGroup)], 1);
  // The old sun went, the preset's came, the other parallel light stays hidden.
  EXPECT_EQ(CountParallel(), parallelBefore);
  int hiddenPlain = 0, shownSuns = 0;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (ObjectKind[o] != KindLight || LightMode[o] != LightParallel) continue;
    const bool shown = ObjectShownInGroup[std::size_t(o)][std::size_t(CurrentObjectGroup)] == 1;
    if (LightRecords[o].LightIsSun) shownSuns += shown;
    else hiddenPlain += !shown;
  }
  EXPECT_EQ(shownSuns, 1);
  EXPECT_EQ(hiddenPlain, 1);

  // Without the option the scene keeps its own lights and drops the preset's.
  PresetTakesSunLights = 0;
  // Loading the same preset again must add no object, so neither a second background nor another
  // sun may remain.
  const int objects = ObjectCount;
  ASSERT_TRUE(LoadBackgroundPreset(Path("clouds.qzs")));
  EXPECT_EQ(ObjectCount, objects);
  EXPECT_EQ(CountParallel(), parallelBefore);
}

TEST_F(BackgroundPresetTest, DamagedPresetsEndEveryReadAndKeepTheScene) {
  ASSERT_TRUE(WriteBackgroundPreset(Path("good.qzs"), Preview(), 240, 180));
  const std::string good = FileBytes(Path("good.qzs"));
  const std::size_t thumb = good.find(">THUMBNAIL_RGB");
  ASSERT_NE(thumb, std::string::npos);
  std::string otherSize = good;
  // Changes the stored width from 80 to 81. The search starts at the thumbnail tag, so an earlier
  // 80 in the file is not touched.
  otherSize.replace(otherSize.find("80", thumb), 2, "81");
  struct Case {
    const char* name;
    std::string bytes;
    bool thumbnail;  // the cell keeps a picture
  };
  // The cuts are measured from real offsets: 18 is the 16-byte magic with its line end, 14400 is
  // the picture's 80 x 60 x 3 bytes, and 6 is the closing >EOF line. A picture that is complete
  // can be shown even when the rest of the file is missing.
  const Case cases[] = {
      {"empty", "", false},
      {"magic only", good.substr(0, 18), false},
      {"foreign magic", "NOT-A-PRESET-FILE\n\r" + good.substr(18), false},
      {"cut in the header", good.substr(0, thumb - 3), false},
      {"cut in the thumbnail", good.substr(0, thumb + 40 + 5000), false},
      {"cut after the thumbnail", good.substr(0, thumb + 30 + 14400 + 20), true},
      {"no end mark", good.substr(0, good.size() - 6), true},
      {"thumbnail of another size", otherSize, false},
  };
  const int objects = ObjectCount;
  CloudsOn = 0;
  for (const Case& c : cases) {
    PutFile(Path("bad.qzs"), c.bytes);
    // Builds by hand a browser with one black cell row and a single entry, so the reader has a
    // sheet to write into without a folder scan.
    BackgroundBrowser.Count = 1;
    BackgroundBrowser.SheetWidth = SheetCellsPerRow * 80;
    BackgroundBrowser.SheetHeight = 60;
    BackgroundBrowser.Sheet.assign(std::size_t(BackgroundBrowser.SheetWidth) * 60 * 3, 0);
    // The same bytes are read once from disk and once from memory, and both ways must agree.
    EXPECT_EQ(ReadBrowserThumbnail(BackgroundBrowser, Path("bad.qzs"), nullptr, 1), c.thumbnail) << c.name;
    EXPECT_EQ(ReadBrowserThumbnail(BackgroundBrowser, "", &c.bytes, 1), c.thumbnail) << c.name;
    // For these two only the thumbnail result is checked. The file without its end mark goes on:
    // it has a picture, yet the load must refuse it.
    if (std::string(c.name) == "cut after the thumbnail" || std::string(c.name) == "thumbnail of another size") continue;
    AlertQueueCount = 0;
    EXPECT_FALSE(LoadBackgroundPreset(Path("bad.qzs"))) << c.name;
    EXPECT_EQ(ObjectCount, objects) << c.name;
    EXPECT_EQ(CloudsOn, 0) << c.name;
    EXPECT_GE(AlertQueueCount, 1) << c.name;
  }
}

TEST_F(BackgroundPresetTest, AFailedWriteKeepsTheOldPresetAndLeavesNoPartialFile) {
  const std::string path = Path("kept.qzs");
  PutFile(path, "OLD");
  // Byte counts after which writing fails: 10 falls inside the magic, and 9000 comes before the
  // end of any file that holds the 14400 picture bytes.
  for (int fault : {10, 200, 9000}) {
    AlertQueueCount = 0;
    SetWriteFaultForTests(fault);
    EXPECT_FALSE(WriteBackgroundPreset(path, Preview(), 240, 180)) << fault;
    SetWriteFaultForTests(-1);
    EXPECT_EQ(FileBytes(path), "OLD") << fault;
    EXPECT_EQ(AlertQueueCount, 1) << fault;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++files;
    // Only the old preset may be in the folder, so whatever the broken write had begun is gone.
    EXPECT_EQ(files, 1u) << fault;
  }
  // An empty folder lists nothing and keeps the selection at 1.
  std::filesystem::remove(path);
  // A selection left over from a longer list; the scan has to bring it back to 1, not to 0,
  // although nothing is listed.
  BackgroundBrowser.Selected = 4;
  ScanBackgroundPresets();
  EXPECT_EQ(BackgroundBrowser.Count, 0);
  EXPECT_EQ(BackgroundBrowser.Selected, 1);
}

}  // namespace
}  // namespace hv
