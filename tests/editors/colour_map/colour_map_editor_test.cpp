// The colour-map editor driven through its dialog: a stop added and reset,
// a stop added and kept, no change reported for untouched maps, and a
// library file cut short that is refused with a message.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../app/frame_support.h"
#include "editors/colour_map/colour_map_editor.h"
#include "environment/colour_maps.h"
#include "persist/project_library.h"
#include "platform/dialogs.h"
#include "ui/alerts.h"
#include "ui/gadget_host.h"

namespace hv {
namespace {

class EnvironmentEditorTest : public test::FrameTest {
 protected:
  void TearDown() override {
    DialogLoopPassHook = nullptr;
    FrameTest::TearDown();
  }
};

TEST_F(EnvironmentEditorTest, ColourMapEditorCommandsThroughItsDialog) {
  ColorMap map = MakeColorMap({{0, 0, 0, 0}, {100, 255, 255, 255}});
  SetDialogResponder([](const DialogRequest& request) {
    DialogResult result;
    if (request.kind == DialogKind::Colour) {
      result.ok = true;
      result.colour = Rgb(200, 100, 50);
    }
    return result;
  });
  // Add a stop at the cursor, then reset: no change is reported.
  test::WithDialogIn(NestedDialogHostWindow, [&] { EXPECT_FALSE(EditColorMap(MainWindowNumber, map, 30)); }, [] {
    ColorMapCursor = 0.5;
    HandleColourMapEditorCommand(4);
    EXPECT_EQ(EditedColorMap[0], 3);
    HandleColourMapEditorCommand(10);
  });
  EXPECT_EQ(map[0], 2);
  test::WithDialogIn(NestedDialogHostWindow, [&] { EXPECT_TRUE(EditColorMap(MainWindowNumber, map, 30)); }, [] {
    ColorMapCursor = 0.25;
    HandleColourMapEditorCommand(4);
  });
  EXPECT_EQ(map[0], 3);
  EXPECT_EQ(ColorStopPosition(map, 2), 25);
  EXPECT_EQ(map[5], 200);
  // Closing without edits reports no change even with bytes beyond the count.
  map[100] = 7;
  test::WithDialogIn(NestedDialogHostWindow, [&] { EXPECT_FALSE(EditColorMap(MainWindowNumber, map, 30)); }, [] {});
}

TEST_F(EnvironmentEditorTest, ColourMapLibraryLoadOfAFileCutShortSaysSoAndKeepsTheMap) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "hv-colour-map-library";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path data = std::string(HV_TEST_DATA) + "/colourmaps";
  std::filesystem::copy_file(data / "sunset_cut_short.qzc", folder / "a_cut.qzc");
  std::filesystem::copy_file(data / "sunset.qzc", folder / "b_sunset.qzc");
  LibraryBrowsers[LibraryColourMaps].Folder = folder.string() + "/";
  ColorMap map = MakeColorMap({{0, 10, 20, 30}, {100, 40, 50, 60}});
  AlertQueueCount = 0;
  test::WithDialogIn(NestedDialogHostWindow, [&] { EXPECT_FALSE(EditColorMap(MainWindowNumber, map, 30)); }, [] {
    HandleColourMapEditorCommand(14);  // load the first file, cut short
    EXPECT_EQ(AlertQueueCount, 1);
    EXPECT_EQ(EditedColorMap[0], 2);
    EXPECT_EQ(EditedColorMap[1], 10);
  });
  EXPECT_EQ(map[0], 2);
  AlertQueueCount = 0;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace hv
