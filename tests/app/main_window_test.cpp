// Creating the main window: the whole frame as start-up builds it, and the
// window's title.

#include "app/about.h"
#include "app/defaults.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/startup.h"
#include "app/toolbars.h"
#include "frame_fixture.h"
#include "scenetree/side_panel_box.h"
#include "ui/gadgets.h"

namespace hv::testing {
namespace {

class MainWindowTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    CloseForm(MainFormNumber);
    MainWindow = 0;
    LoadLanguageSection(0, 1, 1);
    ProgramTitleText = LanguageTexts[1];
    LoadLanguageSection(130, 1, 6);
    UntitledProjectText = LanguageTexts[6];
    FillToolbarCommandTable();
    ProjectHasName = 0;
    ScreenWidth = 1600;
    ScreenHeight = 1000;
  }
  void TearDown() override {
    DeleteWindowGadgets(MainFormNumber);
    DestroyMenuBars();
    FreeToolbarBitmaps();
    MainWindowReady = 0;
    AusBoxFrame = 0;
    FrameTest::TearDown();
  }
};

TEST_F(MainWindowTest, TitleNamesTheProjectOrTheUntitledText) {
  EXPECT_EQ(MainWindowTitle(), " Halvestra  -  " + UntitledProjectText);
  ProjectHasName = 255;
  ProjectName = "garden.qzo";
  EXPECT_EQ(MainWindowTitle(), " Halvestra  -  garden.qzo");
}

// The start-up's work that no window needs runs while the splash is up,
// before the main window's form is made; the main window comes up as the
// splash goes.
TEST_F(MainWindowTest, WorkGivenToTheCreationRunsBehindTheSplash) {
  bool splashShown = false, mainMade = true;
  CreateMainWindow([&] {
    splashShown = FormVisible(SplashFormNumber);
    mainMade = FormExists(MainFormNumber);
  });
  EXPECT_TRUE(splashShown);
  EXPECT_FALSE(mainMade);
  EXPECT_FALSE(FormExists(SplashFormNumber));
  EXPECT_TRUE(FormVisible(MainFormNumber));
  EXPECT_TRUE(FormIsMaximised(MainFormNumber));
  EXPECT_EQ(MainWindowReady, 255);
}

TEST_F(MainWindowTest, CreationBuildsTheWholeFrame) {
  CreateMainWindow();
  ASSERT_EQ(MainWindow, MainFormNumber);
  EXPECT_EQ(FormTitle(MainWindow), " Halvestra  -  " + UntitledProjectText);
  EXPECT_EQ(MainWindowReady, 255);
  EXPECT_EQ(PaintSuspended, 0);
  EXPECT_EQ(EditorMode, 1);
  EXPECT_EQ(FormMenu(MainWindow), MainMenuBar);
  EXPECT_GT(UiLineHeight, 0);
  EXPECT_GT(UiCharWidth, 0);
  EXPECT_EQ(ToolPanelWidth, 19 * UiCharWidth + 1);
  // Layout 11 with a header bar over every viewport, the last one current.
  ASSERT_EQ(ViewportCount, 4);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_NE(ViewportRecords[n].Window, 0);
    EXPECT_NE(ViewportRecords[n].ViewButton, 0);
    EXPECT_NE(ViewportRecords[n].MaximiseButton, 0);
    EXPECT_TRUE(ViewportMarked(n));
  }
  // The main toolbar in the edit mode, the side panel on its box.
  EXPECT_EQ(GadgetChecked[GadgetOfCommand[1003]], 1);
  EXPECT_NE(AusBoxFrame, 0);
  EXPECT_NE(SidePanelHeaderLabel, 0);
  EXPECT_NE(ViewportMemoryDc, 0);
  EXPECT_NE(BlitMemoryDc, 0);
  EXPECT_TRUE(FormAcceptsDrops(MainWindow));
  // Without events of its own the window paints its frame and gadgets.
  Invalidate(MainWindow, nullptr, false);
  UpdateNow(MainWindow);
  EXPECT_EQ(WindowPixel(MainWindow, 50, 0), Rgb(0, 0, 0));
}

}  // namespace
}  // namespace hv::testing
