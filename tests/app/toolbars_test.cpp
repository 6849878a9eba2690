// The main toolbar, the profile editor's toolbars, the time bar, the
// viewport header bars, the object-group toolbar and the icons, with the
// pictures the build draws into the ICONS folder.

#include <algorithm>
#include <set>
#include <string>

#include "animation/animation_modes.h"
#include "animation/evaluation.h"
#include "app/defaults.h"
#include "app/help.h"
#include "app/menu_bar.h"
#include "app/startup.h"
#include "app/toolbars.h"
#include "core/requests.h"
#include "frame_fixture.h"
#include "persist/undo.h"
#include "platform/controls.h"
#include "platform/menus.h"
#include "platform/testing.h"
#include "render/render_settings.h"
#include "scenetree/side_panel_box.h"
#include "ui/buttons.h"
#include "ui/gadgets.h"
#include "ui/static_gadgets.h"

namespace hv::testing {
namespace {

class ToolbarTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The folder ends in a slash because file names are appended to it directly.
    IconFolder = std::string(HV_ICON_DIR) + "/";
    FillToolbarCommandTable();
    // The map from commands to gadgets starts at zero, so an entry that is not 0 was made by the
    // test itself.
    GadgetOfCommand.fill(0);
    CurrentFrame = 0;
    DeformerDisplayOn = 255;
    AxisViewZoom = 1.0;
  }
  void TearDown() override {
    // The gadgets go before the bitmaps, so that none is left holding a picture that has been
    // freed, and both go while the window still exists.
    DeleteWindowGadgets(MainWindow);
    FreeToolbarBitmaps();
    AxisViewZoom = 1.0;
    FrameTest::TearDown();
  }
  // A command without a gadget maps to 0, and the test then reads slot 0. The toolbar with the
  // command therefore has to be built first.
  static bool Checked(int command) { return GadgetChecked[GadgetOfCommand[command]] == 1; }
};

TEST_F(ToolbarTest, MainToolbarButtonsCarryTheirCommandsPicturesAndTooltips) {
  BuildMainToolbar(1, 1);
  std::set<int> ids;
  // The rows count from 1. The first index of the table picks the toolbar: 0 is the main one, and
  // the time bar's commands are under 3.
  for (int r = 1; r <= 38; ++r) {
    const int command = ToolbarCommandTable[0][r];
    const int id = GadgetOfCommand[command];
    ASSERT_NE(id, 0) << command;
    ids.insert(id);
    // The picture names come from the command number less 1000: command 1036 has B36.BMP and
    // DB36.BMP.
    const std::string n = std::to_string(command - 1000);
    EXPECT_EQ(GadgetBitmapName[id], "B" + n + ".BMP");
    EXPECT_EQ(GadgetBitmapName2[id], "DB" + n + ".BMP");
    // Every picture and its mask exist and fit inside the button.
    ASSERT_NE(GadgetBitmaps[0][id], 0) << command;
    ASSERT_NE(GadgetBitmaps[1][id], 0) << command;
    // Right and bottom edges are inclusive, so right - left - 3 is the button's width less four
    // pixels. A button 40 pixels wide has room for a picture of 36.
    const SizeI picture = BitmapSize(GadgetBitmaps[0][id]);
    EXPECT_LE(picture.width, GadgetRight[id] - GadgetLeft[id] - 3) << command;
    EXPECT_LE(picture.height, GadgetBottom[id] - GadgetTop[id] - 3) << command;
    EXPECT_FALSE(GadgetTooltip[id].empty()) << command;
    EXPECT_NE(GadgetTooltip[id], "---") << command;
    EXPECT_EQ(GadgetRegistry[GadgetRegistryRow(id)][RegistryCommand], command);
  }
  // Were two commands to share a gadget, the set would hold fewer than 38 ids.
  EXPECT_EQ(ids.size(), 38u);
  // Row 1 at y 3 from the tool panel's edge + 8; row 2 at y 35.
  const int newProject = GadgetOfCommand[1036];
  EXPECT_EQ(GadgetLeft[newProject], ToolPanelWidth + 8);
  EXPECT_EQ(GadgetTop[newProject], 3);
  EXPECT_EQ(GadgetLeft[GadgetOfCommand[1014]], ToolPanelWidth + 8 + 684);
  EXPECT_EQ(GadgetTop[GadgetOfCommand[1002]], 35);
  EXPECT_EQ(GadgetRight[GadgetOfCommand[1037]] - GadgetLeft[GadgetOfCommand[1037]] + 1, 40);
  EXPECT_EQ(GadgetRight[UndoListButton] - GadgetLeft[UndoListButton] + 1, 13);
  // Some buttons are also kept in variables of their own, which must name the same gadget as the
  // command map.
  EXPECT_EQ(UndoButton, GadgetOfCommand[1029]);
  EXPECT_EQ(RedoListButton, GadgetOfCommand[1042]);
}

TEST_F(ToolbarTest, TheModesButtonAndTheToolPanelPairShowTheState) {
  // The first argument is the mode, and the second makes the toolbar with 1 and deletes it with 0.
  // Mode 3 presses the button of command 1004 and mode 10 that of 1047.
  BuildMainToolbar(3, 1);
  for (int command : {1002, 1003, 1005, 1006, 1028, 1047, 1038}) EXPECT_FALSE(Checked(command)) << command;
  EXPECT_TRUE(Checked(1004));
  EXPECT_FALSE(Checked(1039));  // the deformations are shown
  EXPECT_EQ(GadgetChecked[ModellingButton], 1);
  EXPECT_EQ(GadgetChecked[AnimationButton], 0);
  EXPECT_EQ(GadgetBitmapName[ModellingButton], "modell.bmp");
  EXPECT_EQ(GadgetRight[ModellingButton] - GadgetLeft[ModellingButton] + 1, ToolPanelWidth - 4);
  // The old toolbar is deleted before the state changes, so the next build has to take the frame
  // and the deformer switch from the globals.
  BuildMainToolbar(3, 0);
  CurrentFrame = 12;
  DeformerDisplayOn = 0;
  BuildMainToolbar(10, 1);
  EXPECT_TRUE(Checked(1047));
  // The button of command 1039 is pressed while the deformations are hidden, so it shows the
  // opposite of DeformerDisplayOn.
  EXPECT_TRUE(Checked(1039));
  EXPECT_EQ(GadgetChecked[ModellingButton], 0);
  EXPECT_EQ(GadgetChecked[AnimationButton], 1);
}

TEST_F(ToolbarTest, TheTimeBarAndTheAnimationKeysItemAreGreyAtFrameZero) {
  // The menu bar is needed as well, because the state of the animation item is read from it.
  BuildMenuBar();
  BuildMainToolbar(1, 1);
  BuildTimeBar(1);
  // The id is checked first, so that a gadget that was not made counts as unusable and is not
  // looked up in the table.
  auto usable = [](int id) { return GadgetIdInRange(id) && GadgetEnabled[id] != 0; };
  auto expectState = [&](bool on) {
    SCOPED_TRACE(on ? "above frame 0" : "at frame 0");
    const bool greyed = (GetMenuState(MainMenuBar, MenuItemAnimationEditor, MenuByCommand) & MenuGrayed) != 0;
    EXPECT_EQ(greyed, !on);
    EXPECT_EQ(usable(AnimationEditorButton), on);
    EXPECT_EQ(usable(FrameField), on);
    EXPECT_EQ(WindowEnabled(NaviFrameSlider), on);
    for (int r = 1; r <= 20; ++r) EXPECT_EQ(usable(GadgetOfCommand[ToolbarCommandTable[3][r]]), on) << r;
    EXPECT_EQ(GadgetChecked[on ? AnimationButton : ModellingButton], 1);
  };
  expectState(false);
  CurrentFrame = 7;
  // Setting CurrentFrame alone changes no gadget; this call carries the new frame to the slider,
  // the buttons and the menu item.
  UpdateFrameSlider();
  expectState(true);
  EXPECT_EQ(ScrollValue(NaviFrameSlider), 7);
  CurrentFrame = 0;
  UpdateFrameSlider();
  expectState(false);
  BuildTimeBar(0);
}

TEST_F(ToolbarTest, TheSliderReachesTheLastFrameMarksTheRenderRangeAndTicksByTheLength) {
  // The frame range lives in globals that other tests share, so it is saved here and put back at
  // the end.
  const std::int16_t lastBefore = LastFrame;
  const std::int32_t startBefore = RenderStartFrame, endBefore = RenderEndFrame;
  LastFrame = 100;
  BuildTimeBar(1);
  CurrentFrame = 3;
  // The animation grows and shrinks: the slider's end follows it up, and
  // back down to 100 frames at the least.
  struct Case {
    int lastFrame, maximum, ticks;
  };
  // The ticks are 10 frames apart below 500, 20 from 500, 50 from 1000 and 100 from 5000. The
  // order of the cases matters, as the slider's end depends on the one before: after 9999, a
  // length of 200 leaves the end at 9999, and 40 brings it to 100.
  const Case cases[] = {{499, 499, 10}, {500, 500, 20}, {999, 999, 20}, {1000, 1000, 50}, {5000, 5000, 100},
                        {9999, 9999, 100}, {200, 9999, 10}, {40, 100, 10}, {60, 100, 10}};
  for (const Case& c : cases) {
    LastFrame = std::int16_t(c.lastFrame);
    RenderStartFrame = 2;
    RenderEndFrame = c.lastFrame - 1;
    UpdateFrameSlider();
    SCOPED_TRACE(c.lastFrame);
    EXPECT_EQ(GetScrollSettings(NaviFrameSlider).maximum, c.maximum);
    EXPECT_EQ(SliderTickFrequency(NaviFrameSlider), c.ticks);
    int start = 0, length = 0;
    GetSliderSelection(NaviFrameSlider, &start, &length);
    EXPECT_EQ(start, 2);
    // The marked length is the end frame less the start frame. With 499 frames that is 498 - 2 =
    // 496.
    EXPECT_EQ(length, c.lastFrame - 3);
    // The slider stays on frame 3 while its end moves.
    EXPECT_EQ(ScrollValue(NaviFrameSlider), 3);
  }
  // Dragged to its right end, it goes to the last frame and marks the
  // project changed, recording no undo step.
  LastFrame = 500;
  // The case before left the slider ending at 100, so it has to be updated before it can be
  // dragged to 500.
  UpdateFrameSlider();
  SceneModified = 0;
  const int steps = UndoCount;
  // The position lies far beyond the end, and the slider is expected to cut it to the last frame.
  InjectScroll(NaviFrameSlider, 100000, true);
  InjectScroll(NaviFrameSlider, 100000, false);
  PumpEvents();
  EXPECT_EQ(CurrentFrame, 500);
  EXPECT_EQ(ScrollValue(NaviFrameSlider), 500);
  EXPECT_NE(SceneModified, 0);
  EXPECT_EQ(UndoCount, steps);
  BuildTimeBar(0);
  CurrentFrame = 0;
  LastFrame = lastBefore;
  RenderStartFrame = startBefore;
  RenderEndFrame = endBefore;
}

TEST_F(ToolbarTest, DeletingTheToolbarRemovesEveryGadgetItMade) {
  // The fixture's window may already hold gadgets, so all counts are taken relative to this one.
  const int before = GadgetCount;
  BuildMainToolbar(1, 1);
  EXPECT_GT(GadgetCount, before + 38 + 20);
  BuildMainToolbar(1, 0);
  EXPECT_EQ(GadgetCount, before);
  for (int r = 1; r <= 38; ++r) EXPECT_EQ(GadgetOfCommand[ToolbarCommandTable[0][r]], 0);
  // The profile editor's toolbars: four and five buttons.
  BuildMainToolbar(5, 1);
  // In mode 5 the toolbar has four gadgets and in mode 8 five, and each build is deleted before
  // the next so that the counts do not add up.
  EXPECT_EQ(GadgetCount, before + 4);
  EXPECT_EQ(GadgetLeft[GadgetOfCommand[1014]], 76);
  EXPECT_EQ(GadgetTop[GadgetOfCommand[1018]], 35);
  BuildMainToolbar(5, 0);
  BuildMainToolbar(8, 1);
  EXPECT_EQ(GadgetCount, before + 5);
  EXPECT_EQ(GadgetLeft[GadgetOfCommand[1017]], 62);
  BuildMainToolbar(8, 0);
  EXPECT_EQ(GadgetCount, before);
}

TEST_F(ToolbarTest, TheSliderCellTakesTheWidthTheOtherCellsLeave) {
  // This is the width at which the slider cell is just 100 pixels wide; the other terms are the
  // fixed cells and gaps. With a character width of 8 the sum is 643 pixels plus the tool panel.
  const int minimum = ToolPanelWidth + 100 + (5 * UiCharWidth + 184) + 74 + 187 + 4 * UiCharWidth + 26;
  InjectResize(MainFormNumber, minimum, 700);
  BuildTimeBar(1);
  EXPECT_EQ(TimeBarCells[0].Width, 100);
  EXPECT_EQ(TimeBarCells[0].Left, ToolPanelWidth + 26);
  EXPECT_EQ(TimeBarCells[1].Left, TimeBarCells[0].Right + UiCharWidth + 1);
  EXPECT_EQ(TimeBarCells[1].Width, 5 * UiCharWidth + 184);
  EXPECT_EQ(TimeBarCells[3].Width, 187);
  const int frameButton = GadgetOfCommand[1100];
  EXPECT_EQ(GadgetLeft[frameButton], TimeBarCells[1].Left + 1);
  // One more pixel widens the slider cell and moves the rest along.
  InjectResize(MainFormNumber, minimum + 1, 700);
  // The argument 2 places the existing gadgets anew without making others, so the id taken before
  // the resize is still good.
  BuildTimeBar(2);
  EXPECT_EQ(TimeBarCells[0].Width, 101);
  EXPECT_EQ(GadgetLeft[frameButton], TimeBarCells[1].Left + 1);
  EXPECT_EQ(GadgetLeft[FrameField], TimeBarCells[1].Left + 89);
  BuildTimeBar(0);
}

TEST_F(ToolbarTest, ButtonsAndTheFrameFieldLineUpByTheLineHeight) {
  for (const auto& [lineHeight, buttonBelow] : std::vector<std::pair<int, int>>{{20, 1}, {14, -2}}) {
    UiLineHeight = lineHeight;
    // The layout sizes depend on the line height and must be worked out again before the bar is
    // built.
    ComputeLayoutMetrics();
    BuildTimeBar(1);
    const int client = ClientSize(MainWindow).height;
    const int t = client - BottomBandHeight + 2;
    const int button = GadgetTop[GadgetOfCommand[1104]];
    const int field = GadgetTop[FrameField];
    EXPECT_EQ(button - field, buttonBelow) << lineHeight;
    // Whichever of the two sits higher starts four pixels below t: with a line height of 20 that
    // is the field, and with 14 it is the button, two pixels above the field.
    EXPECT_EQ(std::min(button, field), t + 4) << lineHeight;
    EXPECT_EQ(TimeBarCells[2].Top, t + 3);
    BuildTimeBar(0);
  }
}

TEST_F(ToolbarTest, ANarrowViewportHidesItsCaptionsButKeepsItsMaximiseButton) {
  MakeLayout(9);
  UiCharWidth = 200;  // captions that no longer fit the bottom viewports
  BuildViewportHeaders(1);
  // Viewports 2 to 4 lose both captions but keep the maximise button, while the wider viewport 1
  // still has room for all of them.
  for (int n = 2; n <= 4; ++n) {
    const ViewportRecord& r = ViewportRecords[n];
    EXPECT_EQ(GadgetRecords[r.ViewButton].hidden, 1) << n;
    EXPECT_EQ(GadgetRecords[r.DisplayButton].hidden, 1) << n;
    EXPECT_EQ(GadgetRecords[r.MaximiseButton].hidden, 0) << n;
  }
  const ViewportRecord& wide = ViewportRecords[1];
  EXPECT_EQ(GadgetRecords[wide.ViewButton].hidden, 0);
  // The right edge belongs to the button, so + 1 puts the next one directly beside it, without gap
  // or overlap.
  EXPECT_EQ(GadgetLeft[wide.DisplayButton], GadgetRight[wide.ViewButton] + 1);
  BuildViewportHeaders(0);
  EXPECT_EQ(ViewportRecords[1].ViewButton, 0);
}

TEST_F(ToolbarTest, HeaderBarsFollowTheirViewportsAndTheMaximiseSwitch) {
  MakeLayout(11);
  BuildViewportHeaders(1);
  // This is a reference into the table, so it shows what the toggles below change without being
  // fetched again.
  const ViewportRecord& r = ViewportRecords[4];
  const RectI control = ToolbarControlRect(r.Window);
  EXPECT_EQ(GadgetLeft[r.ViewButton], control.left);
  EXPECT_EQ(GadgetTop[r.ViewButton], control.top - Header());
  // The control's right edge is exclusive and a gadget's is inclusive, hence the - 1.
  EXPECT_EQ(GadgetRight[r.MaximiseButton], control.right - 1);
  EXPECT_EQ(GadgetRegistry[GadgetRegistryRow(r.MaximiseButton)][RegistryCommand], 1803);
  EXPECT_EQ(GadgetTooltip[r.MaximiseButton], MaximiseTooltipText);

  // While viewport 4 fills the area the headers of the others are hidden, and its own button turns
  // into one for restoring. The second toggle must bring back the place and the picture it had.
  ToggleViewportMaximised(4);
  const RectI whole = ToolbarControlRect(r.Window);
  EXPECT_EQ(GadgetLeft[r.ViewButton], whole.left);
  EXPECT_EQ(GadgetRight[r.MaximiseButton], whole.right - 1);
  EXPECT_EQ(GadgetBitmapName[r.MaximiseButton], "WSize.bmp");
  EXPECT_EQ(GadgetTooltip[r.MaximiseButton], RestoreTooltipText);
  EXPECT_EQ(GadgetRecords[ViewportRecords[1].ViewButton].hidden, 1);
  ToggleViewportMaximised(4);
  EXPECT_EQ(GadgetBitmapName[r.MaximiseButton], "WSizeMax.bmp");
  EXPECT_EQ(GadgetRecords[ViewportRecords[1].ViewButton].hidden, 0);
  EXPECT_EQ(GadgetLeft[r.ViewButton], control.left);
  // The argument 3 hides the headers but leaves their gadgets in place.
  BuildViewportHeaders(3);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(GadgetRecords[ViewportRecords[n].MaximiseButton].hidden, 1);
}

TEST_F(ToolbarTest, SidePanelToolbarSitsOnTheHierarchyBoxAndShowsTheProject) {
  MakeLayout(11);
  CreateHierarchyBox();
  ProjectHasName = 0;
  UntitledProjectText = "Untitled";
  BuildSetToolbar(1);
  const RectI box = ToolbarControlRect(AusBoxFrame);
  EXPECT_EQ(GadgetLeft[SidePanelHeaderLabel], box.left);
  EXPECT_EQ(GadgetTop[SidePanelHeaderLabel], ToolbarBandHeight);
  EXPECT_EQ(GadgetCaption[ProjectPathText], "Untitled");
  for (const auto& line : SidePanelInfoTexts)
    for (std::int16_t id : line) EXPECT_NE(id, 0);
  // Widening the panel moves it all along.
  const int left = GadgetLeft[SidePanelHeaderLabel];
  SidePanelWidth += 40;
  // The box is resized first because the toolbar takes its place from it. The labels move left by
  // the 40 pixels that the panel has gained.
  ResizeHierarchyBox();
  BuildSetToolbar(2);
  EXPECT_EQ(GadgetLeft[SidePanelHeaderLabel], left - 40);
  EXPECT_EQ(GadgetLeft[ProjectPathText], GadgetLeft[SidePanelInfoBox] + UiCharWidth / 2);
  ProjectHasName = 255;
  ProjectPath = "/home/someone/projects/a/very/long/path/to/the/garden/project.qzo";
  ShowProjectPathInSidePanel();
  const std::string shown = GadgetCaption[ProjectPathText];
  // A path too long for its field is shortened with dots in the caption, while ProjectPath itself
  // stays whole.
  EXPECT_LT(shown.size(), ProjectPath.size());
  EXPECT_NE(shown.find("..."), std::string::npos);
  BuildSetToolbar(0);
  EXPECT_EQ(SidePanelHeaderLabel, 0);
  EXPECT_EQ(ProjectPathText, 0);
}

// The pixels of a gadget's rectangle in its window.
std::vector<Colour> GadgetPixels(int id) {
  // Reads what is really drawn, row by row from the top, with both edges included. This catches a
  // caption that was changed but not redrawn.
  std::vector<Colour> pixels;
  for (int y = GadgetTop[id]; y <= GadgetBottom[id]; ++y)
    for (int x = GadgetLeft[id]; x <= GadgetRight[id]; ++x) pixels.push_back(WindowPixel(MainWindow, x, y));
  return pixels;
}

TEST_F(ToolbarTest, ANewProjectShowsUntitledInTheSidePanelAtOnce) {
  MakeLayout(11);
  CreateHierarchyBox();
  UntitledProjectText = "Untitled";
  ProjectHasName = 255;
  ProjectPath = "/home/someone/projects/garden.qzo";
  BuildSetToolbar(1);
  ShowProjectPathInSidePanel();
  const std::vector<Colour> withPath = GadgetPixels(ProjectPathText);
  SceneModified = 0;
  NewProject();
  EXPECT_EQ(GadgetCaption[ProjectPathText], "Untitled");
  // What the box shows now is what drawing it afresh gives, not the old path.
  const std::vector<Colour> shown = GadgetPixels(ProjectPathText);
  EXPECT_NE(shown, withPath);
  // Draws the text afresh as the reference. Comparing the pixels taken before this call with the
  // new ones shows that NewProject had already drawn it.
  SetTextGadgetTextFitted(ProjectPathText, "Untitled", 1);
  EXPECT_EQ(shown, GadgetPixels(ProjectPathText));
  BuildSetToolbar(0);
}

TEST_F(ToolbarTest, IconsAndMenuPicturesLoadFromTheIconFolder) {
  LoadObjectIcons();
  for (int i = 0; i < ObjectIconCount; ++i) {
    ASSERT_NE(ObjectIcons[0][i], 0) << ObjectIconFiles[i];
    ASSERT_NE(ObjectIcons[1][i], 0) << ObjectIconFiles[i];
    const SizeI size = BitmapSize(ObjectIcons[0][i]);
    EXPECT_EQ(size.width, (i == 15 || i == 16) ? 14 : 16) << ObjectIconFiles[i];
    // The mask is black exactly where the picture is not.
    const std::uint32_t* picture = BitmapPixels(ObjectIcons[0][i]);
    const std::uint32_t* mask = BitmapPixels(ObjectIcons[1][i]);
    int opaque = 0;
    // The mask is taken without its top byte, so a pixel counts as white or black by its three
    // colour bytes. Under the white, clear parts the picture must be black, so that it adds
    // nothing there when combined with a background by OR.
    for (int p = 0; p < size.width * size.height; ++p) {
      const bool clear = (mask[p] & 0xFFFFFF) == 0xFFFFFF;
      EXPECT_TRUE(clear || (mask[p] & 0xFFFFFF) == 0) << ObjectIconFiles[i];
      if (clear) EXPECT_EQ(picture[p] & 0xFFFFFF, 0u) << ObjectIconFiles[i];
      else ++opaque;
    }
    // At least an eighth of the icon has to be drawn, more than 32 pixels for 16 by 16, so an
    // empty picture does not pass.
    EXPECT_GT(opaque, size.width * size.height / 8) << ObjectIconFiles[i];
  }
  LoadMenuPictures();
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 21, 22, 23}) EXPECT_NE(MenuPictures[i], 0) << i;
  EXPECT_EQ(MenuPictures[11], 0);
  // Names are found whatever their case on disk.
  EXPECT_NE(LoadBitmapHandle(IconFolder + "b36.bmp"), 0);
  // A file that is not there gives the handle 0, which is what makes the checks against 0 above
  // meaningful.
  EXPECT_EQ(LoadBitmapHandle(IconFolder + "nothing.bmp"), 0);
}

TEST_F(ToolbarTest, ZoomListIndexTakesTheFirstEntryNotBelowTheZoom) {
  // The search goes up and not to the nearest entry, and an exact match such as 0.75 stays where
  // it is. A zoom of 50 is above the whole list and takes its last entry.
  EXPECT_EQ(ZoomPercentages[ZoomListIndex(0.6)], 75);
  EXPECT_EQ(ZoomPercentages[ZoomListIndex(0.75)], 75);
  EXPECT_EQ(ZoomPercentages[ZoomListIndex(0.001)], 1);
  EXPECT_EQ(ZoomPercentages[ZoomListIndex(50)], 4000);
}

}  // namespace
}  // namespace hv::testing
