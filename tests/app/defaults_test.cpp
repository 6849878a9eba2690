// The built-in values of a first run: settings, interface colours, the
// toolbar command table, dialog positions and the library browsers.
#include <gtest/gtest.h>

#include <set>

#include "app/defaults.h"
#include "app/layouts.h"
#include "app/startup.h"
#include "app/toolbars.h"
#include "render/particles.h"
#include "render/render_settings.h"

namespace hv {
namespace {

// Checks the built-in values of a first run by calling the set-up functions and reading the global
// tables they fill. Each test calls the function it depends on before it reads, so it does not
// rely on another test having run. The first test stores different values beforehand, so a setting
// that the defaults fail to write shows up as a stale value.
TEST(Defaults, AFirstRunStartsFromTheBuiltInSettings) {
  ViewportLayout = 3;
  GridWidth = 7;
  UndoMax = 99;
  RecentProjects[2] = "old.qzo";
  InterfaceColours[5] = {1, 1, 1};
  LoadDefaultSettings();
  EXPECT_EQ(ViewportLayout, 11);
  EXPECT_EQ(GridOn, 1);
  EXPECT_EQ(GridWidth, 100.0);
  EXPECT_EQ(OpenGlOn, 0);
  EXPECT_EQ(UndoMax, 20);
  EXPECT_EQ(UndoMemoryMax, 500);
  EXPECT_EQ(RecentCount, 5);
  EXPECT_TRUE(RecentProjects[2].empty());
  EXPECT_EQ(JpgQuality, 10);
  EXPECT_EQ(ActivityLogOn, 255);
  EXPECT_EQ(MaxParticles3D, 1000000);
  EXPECT_EQ(SparkleSize, 40);
  EXPECT_EQ(AxisViewZoom, 1.0);
  // A dialog holding this marker opens centred on the screen, as the dialog host tests show.
  for (int id : {0, 24, 56}) EXPECT_EQ(DialogPosition[0][id], DialogNotPlaced);
}

TEST(Defaults, InterfaceColourFiveStaysBlackAndTheOthersGetTheirBytes) {
  LoadDefaultSettings();
  EXPECT_EQ(InterfaceColours[5], (std::array<double, 3>{0, 0, 0}));
  // Each colour is kept as doubles and again as bytes from 0 to 255, so the defaults have to reach
  // both tables.
  EXPECT_EQ(InterfaceColourBytes[5], (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(InterfaceColourTags[5], std::string(""));
  EXPECT_EQ(InterfaceColourBytes[1], (std::array<std::int32_t, 3>{255, 255, 255}));
  EXPECT_EQ(InterfaceColourBytes[4], (std::array<std::int32_t, 3>{64, 64, 64}));
  EXPECT_EQ(InterfaceColourBytes[7], (std::array<std::int32_t, 3>{255, 128, 0}));
  EXPECT_EQ(InterfaceColourBytes[8], (std::array<std::int32_t, 3>{79, 64, 32}));
}

TEST(Defaults, ToolbarCommandTableHoldsTheButtonsInOrder) {
  FillToolbarCommandTable();
  EXPECT_EQ(ToolbarCommandTable[0][1], 1036);
  EXPECT_EQ(ToolbarCommandTable[0][4], 1001);
  EXPECT_EQ(ToolbarCommandTable[0][38], 1042);
  EXPECT_EQ(ToolbarCommandTable[1][1], 1015);
  EXPECT_EQ(ToolbarCommandTable[1][4], 1018);
  EXPECT_EQ(ToolbarCommandTable[1][5], 0);
  EXPECT_EQ(ToolbarCommandTable[2][1], 1045);
  EXPECT_EQ(ToolbarCommandTable[3][1], 1100);
  // Buttons count from 1, so button 20 holds 1119 when the row starts at 1100. These are the
  // numbers the time bar's command handler takes.
  EXPECT_EQ(ToolbarCommandTable[3][20], 1119);
  // No main-toolbar command is listed twice, and none reaches past 1047.
  std::set<int> seen;
  for (int b = 1; b <= ToolbarColumnLength[0]; ++b) {
    // The second member of the insert result is false when the command was already in the set.
    EXPECT_TRUE(seen.insert(ToolbarCommandTable[0][b]).second);
    EXPECT_LE(ToolbarCommandTable[0][b], 1047);
  }
}

TEST(Defaults, LibraryBrowsersSitUnderTheProgramFolder) {
  // The heights straddle the limit: 1025 gives six rows and 1024 still gives five.
  for (auto [height, rows] : {std::pair{1200, 6}, std::pair{1025, 6}, std::pair{1024, 5}, std::pair{768, 5}}) {
    SCOPED_TRACE(height);
    // Has to be set before the call below, which works out the visible rows from it.
    ScreenHeight = height;
    SetupDataFolders("/opt/halvestra/");
    EXPECT_EQ(LibraryBrowsers[LibraryProjects].VisibleRows, rows);
  }
  // From here on the checks read what the last pass left, at height 768. The folder name is joined
  // straight to the program folder, which brings its own closing slash.
  EXPECT_EQ(LibraryBrowsers[LibraryProjects].Folder, "/opt/halvestra/PROJECTS/");
  EXPECT_EQ(LibraryBrowsers[LibraryColourMaps].ThumbnailWidth, 100);
  EXPECT_EQ(LibraryBrowsers[LibraryColourMaps].ThumbnailHeight, 24);
  EXPECT_EQ(LibraryBrowsers[LibraryLandscapes].VisibleRows, 4);
  EXPECT_EQ(LibraryBrowsers[LibraryMaterials].SelectedEntry, 1);
  for (int library = 0; library < LibraryCount; ++library) {
    EXPECT_EQ(RecentLibraryFolders[library][0], LibraryBrowsers[library].Folder);
    // Still 1 after four set-up calls, so set-up starts the list afresh instead of adding to it.
    EXPECT_EQ(RecentLibraryFolderCount[library], 1);
    EXPECT_EQ(LibraryBrowsers[library].Columns, 3);
  }
  // Ends the test on a null buffer, since the next check reads its last byte.
  ASSERT_NE(ProjectBrowserThumbnail, nullptr);
  EXPECT_EQ(ProjectBrowserThumbnail[BrowserThumbnailBytes - 1], 0);
}

}  // namespace
}  // namespace hv
