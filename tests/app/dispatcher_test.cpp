// The menu-command dispatcher: what each id leaves for the mode loop, the
// mode changes, the grid and undo-list ranges, the focused viewport's
// options, the refusals, and the ids that do nothing.
#include <gtest/gtest.h>

#include <functional>

#include "app/defaults.h"
#include "app/dispatcher.h"
#include "app/layouts.h"
#include "app/menu_bar.h"
#include "app/redraw.h"
#include "app/toolbars.h"
#include "app/modes.h"
#include "app/startup.h"
#include "core/scene.h"
#include "frame_support.h"
#include "persist/file_dialogs.h"
#include "persist/project_file.h"
#include "persist/undo.h"
#include "persist/undo_history.h"
#include "render/render_control.h"
#include "ui/gadget_host.h"
#include "ui/buttons.h"
#include "ui/gadgets.h"

namespace hv {
namespace {

using test::FrameTest;

// Drives the menu dispatcher through shared globals: each test sets the state an id depends on,
// calls HandleMenuCommand and reads back what it left there. Inputs other than the id also travel
// in globals, such as the number typed or whether the command came from the menu bar, so they have
// to be set before the call. Dialogs are answered by the fixture's script, which also records what
// was asked, and opened addresses are collected in a list. Because the globals outlive a test,
// SetUp puts them back to known values, and tests that touch others restore those themselves.
class DispatcherTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    test::ResetUndoAndScene();
    RenderCommandPending = UndoCommandPending = RedoCommandPending = 0;
    RenderRequest = 0;
    MenuCommandFromMenuBar = 0;
    SnapOn = 0;
    // The grid starts switched on, so a single toggle in a test must bring it to 0.
    GridOn = 1;
    ShowAsBox = 0;
    UndoMax = 20;
    RecentCount = 5;
    RecentProjects = {};
    // The trailing slash is needed: the help test appends "index.html" straight to this folder.
    HelpFolder = MakeProgramFolder() + "help/";
  }
};

TEST_F(DispatcherTest, RenderUndoAndRedoAreOnlyFlaggedForTheModeLoop) {
  struct Case {
    int id;
    int request;
  };
  for (const Case& c : {Case{MenuItemDrawCameraView, 841}, Case{MenuItemRenderImage, 843},
                        Case{MenuItemDrawAnimation, 802}, Case{MenuItemRenderAnimation, 803}}) {
    // Cleared on each pass, so that a 255 found afterwards comes from this id and not from the one
    // before.
    RenderCommandPending = 0;
    MenuCommandFromMenuBar = 255;
    HandleMenuCommand(c.id);
    EXPECT_EQ(RenderCommandPending, 255) << c.id;
    EXPECT_EQ(RenderRequest, c.request);
    EXPECT_EQ(MenuCommandFromMenuBar, 0);
  }
  HandleMenuCommand(MenuItemUndo);
  EXPECT_EQ(UndoCommandPending, 255);
  // Checked before the redo id is sent, since the undo flag stays set from here on and only this
  // order shows that undo leaves redo alone.
  EXPECT_EQ(RedoCommandPending, 0);
  HandleMenuCommand(MenuItemRedo);
  EXPECT_EQ(RedoCommandPending, 255);
}

TEST_F(DispatcherTest, ModeItemsChangeTheModeOnlyWhenItDiffers) {
  struct Case {
    int from, id, to;
    bool change;
  };
  // Choosing the current mode again normally requests nothing, as with camera mode from 6 to 6.
  // The extrude profile is the exception: from 5 to 5 it still requests a change.
  const Case cases[] = {
      {1, MenuItemCameraMode, 6, true},     {6, MenuItemCameraMode, 6, false},
      {6, MenuItemEditMode, 1, true},       {1, MenuItemModellingMode, 2, true},
      {1, MenuItemScaleMode, 3, true},      {1, MenuItemRotateMode, 4, true},
      {1, MenuItemMeshEditMode, 7, true},   {7, MenuItemBoneMode, 10, true},
      {1, MenuItemDeformMode, 9, true},     {7, MenuItemExtrudeProfile, 5, true},
      {5, MenuItemExtrudeProfile, 5, true}, {1, MenuItemLatheProfile, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EditorMode = static_cast<std::int16_t>(c.from);
    ModeChangeRequest = 0;
    HandleMenuCommand(c.id);
    EXPECT_EQ(EditorMode, c.to);
    EXPECT_EQ(ModeChangeRequest != 0, c.change);
    // The mode before the command is recorded even when no change follows: camera mode chosen in
    // mode 6 leaves 6 here.
    EXPECT_EQ(PreviousEditorMode, c.from);
  }
}

TEST_F(DispatcherTest, TheMenuChecksTheModesToolbarButtonEvenWithoutAChange) {
  const WindowId window = OpenForm(1, "main", 0, 0, 400, 300, FormMainStyle, 0, 0);
  const int group = GetFreeRadioGroupNumber(window);
  const int edit = CreateButtonGadget(window, 1003, 0, 0, 20, 20, "E", ButtonStyleRadio | ButtonStyleChecked,
                                      group, "", "");
  const int camera = CreateButtonGadget(window, 1002, 30, 0, 20, 20, "C", ButtonStyleRadio, group, "", "");
  // Ties the command numbers to the gadgets just made, so the right button can be checked. The
  // table is emptied at the end because these gadget ids mean nothing to later tests.
  GadgetOfCommand[1003] = static_cast<std::int16_t>(edit);
  GadgetOfCommand[1002] = static_cast<std::int16_t>(camera);

  // From a toolbar click nothing is checked here: the click did it.
  EditorMode = 6;
  HandleMenuCommand(MenuItemCameraMode);
  EXPECT_EQ(GadgetChecked[camera], 0);
  // Has to be set again right before each call, because the dispatcher clears it while handling a
  // command.
  MenuCommandFromMenuBar = 255;
  HandleMenuCommand(MenuItemCameraMode);
  EXPECT_EQ(ModeChangeRequest, 0);
  EXPECT_NE(GadgetChecked[camera], 0);
  // The edit button was created checked, so this shows that checking its neighbour in the radio
  // group released it.
  EXPECT_EQ(GadgetChecked[edit], 0);
  GadgetOfCommand = {};
}

TEST_F(DispatcherTest, GridWidthIsHeldToItsRange) {
  // Values outside 0.1 to 1000 go to the nearer end, negative ones included: 5000 becomes 1000 and
  // -3 becomes 0.1, while 12.5 is kept as typed.
  for (auto [typed, stored] : {std::pair{5000.0, 1000.0}, std::pair{0.01, 0.1}, std::pair{12.5, 12.5},
                               std::pair{-3.0, 0.1}}) {
    GadgetResultNumber = typed;
    HandleMenuCommand(1094);
    EXPECT_DOUBLE_EQ(GridWidth, stored) << typed;
  }
}

TEST_F(DispatcherTest, SnapGridAndShowAsBoxSwitchBackAndForth) {
  HandleMenuCommand(1091);
  EXPECT_EQ(SnapOn, 1);
  HandleMenuCommand(1091);
  EXPECT_EQ(SnapOn, 0);
  HandleMenuCommand(1093);
  EXPECT_EQ(GridOn, 0);
  HandleMenuCommand(MenuItemShowAsBox);
  EXPECT_EQ(ShowAsBox, 1);
  HandleMenuCommand(MenuItemShowAsBox);
  EXPECT_EQ(ShowAsBox, 0);
}

TEST_F(DispatcherTest, UndoListIdsStopBelowTheRecentFiles) {
  for (int i = 0; i < 60; ++i) PushUndoStep("step");
  UndoMax = 99;
  // The list kind shifts what the same id means by one: 310 leads to position 9 with kind 0 and to
  // position 10 with kind 1.
  UndoListKind = 0;
  HandleMenuCommand(310);
  EXPECT_EQ(UndoCurrent, 9);  // step 10 made current: position 9
  UndoListKind = 1;
  HandleMenuCommand(310);
  EXPECT_EQ(UndoCurrent, 10);

  // Even with a limit past the table from a bad settings file, 400 is the
  // first recent file, not an undo step.
  UndoMax = 150;
  UndoCurrent = 3;
  SceneModified = 0;
  RecentProjects[0] = home_ / "recent.qzo";
  HandleMenuCommand(400);
  EXPECT_EQ(UndoCurrent, 3);
  EXPECT_EQ(CurrentFilePath, home_ / "recent.qzo");
  EXPECT_EQ(StartFilePresent, 0);
}

TEST_F(DispatcherTest, DisplayModeTwoSetsShadedLinesOnlyWhenThereWereNone) {
  ViewportCount = 1;
  ViewportRecords[1] = ViewportRecord{};
  // No real window is needed: the number only has to equal FocusedViewportWindow for the commands
  // to reach record 1.
  ViewportRecords[1].Window = 4321;
  FocusedViewportWindow = 4321;
  ViewportRedrawBits = 0;
  HandleMenuCommand(70);
  EXPECT_EQ(ViewportRecords[1].DisplayMode, 2);
  EXPECT_EQ(ViewportRecords[1].ShadedLines, 2);
  EXPECT_NE(ViewportRedrawBits & 2u, 0u);
  // A value other than the 2 set above, so that a second switch to display mode 2 would show if it
  // overwrote an existing choice.
  ViewportRecords[1].ShadedLines = 3;
  HandleMenuCommand(70);
  EXPECT_EQ(ViewportRecords[1].ShadedLines, 3);

  // Line options go to the lines in the wireframe modes, else to the
  // shaded lines.
  HandleMenuCommand(75);
  EXPECT_EQ(ViewportRecords[1].ShadedLines, 2);
  // Leaves the shaded mode for a wireframe one, so the next line option lands in Lines, whereas 75
  // above still changed ShadedLines.
  HandleMenuCommand(68);
  HandleMenuCommand(76);
  EXPECT_EQ(ViewportRecords[1].Lines, 3);
  HandleMenuCommand(64);
  EXPECT_EQ(ViewportRecords[1].ViewKind, 3);
  HandleMenuCommand(77);
  EXPECT_EQ(ViewportRecords[1].Normals, 1);
  ViewportCount = 0;
  FocusedViewportWindow = 0;
}

TEST_F(DispatcherTest, TheChosenBackgroundPictureKeepsItsWholePath) {
  ViewportCount = 1;
  ViewportRecords[1] = ViewportRecord{};
  ViewportRecords[1].Window = 4321;
  FocusedViewportWindow = 4321;
  ViewportBitmapFile[1] = "test.tga";
  // Switching on a picture that cannot be found leaves it off.
  HandleMenuCommand(81);
  EXPECT_EQ(ViewportRecords[1].PictureOn, 0);

  // A picture from outside the image search folders is found again by its
  // whole path.
  // The first choice starts among the pictures, not where the project
  // was read from, and leaves the other dialogs' start where it was.
  const std::string picture = home_ / "pictures/sky.bmp";
  test::WriteFile(picture, "BM");
  const std::string bitmapFolder = home_ / "program/BITMAP/";
  // The search folders are shared by the whole program, so the first entry is kept here and put
  // back at the end.
  const std::string keptBitmapFolder = BitmapPaths[0];
  BitmapPaths[0] = bitmapFolder;
  LastImagePath.clear();
  LastImageType.clear();
  // Points somewhere other than the picture folder, so a dialog that wrongly started from here
  // would fail the prefix check below.
  LastDialogPath = home_ / "projects/Project1.qzo";
  script.dialogPath = picture;
  HandleMenuCommand(82);
  EXPECT_EQ(ViewportBitmapFile[1], picture);
  ASSERT_FALSE(script.asked.empty());
  EXPECT_EQ(script.asked.back().kind, DialogKind::OpenFile);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // text begins with that folder.
  EXPECT_EQ(script.asked.back().text.rfind(bitmapFolder, 0), 0u) << script.asked.back().text;
  EXPECT_EQ(LastDialogPath, home_ / "projects/Project1.qzo");
  LoadLanguageSection(86, 1, 1);
  EXPECT_EQ(script.asked.back().title, LanguageTexts[1]);
  // The next choice starts at the picture chosen last.
  script.dialogPath.clear();
  // With an empty scripted path the dialog counts as cancelled, yet its starting folder is still
  // recorded.
  HandleMenuCommand(82);
  EXPECT_EQ(script.asked.back().text.rfind(home_ / "pictures/", 0), 0u) << script.asked.back().text;
  // A cancelled choice keeps the picture.
  EXPECT_EQ(ViewportBitmapFile[1], picture);
  BitmapPaths[0] = keptBitmapFolder;
  LastDialogPath.clear();
  LastImagePath.clear();
  LastImageType.clear();
  ViewportCount = 0;
  FocusedViewportWindow = 0;
  AlertQueueCount = 0;
}

TEST_F(DispatcherTest, SaveSelectionWithNothingShownIsRefused) {
  HandleMenuCommand(MenuItemSaveSelection);
  EXPECT_EQ(AlertQueueCount, 1);
  LoadLanguageSection(182, 1, 1);
  EXPECT_NE(AlertQueue[1].find(LanguageTexts[1]), std::string::npos);
  // The refusal comes before any file dialog, so the user is not asked for a name in vain.
  EXPECT_TRUE(script.asked.empty());
}

TEST_F(DispatcherTest, TheHelpAndTheAddressesOpenInTheDesktopsOpener) {
  HandleMenuCommand(MenuItemHelpContents);
  HandleMenuCommand(MenuItemHomePage);
  HandleMenuCommand(MenuItemContactMail);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0], "file://" + HelpFolder + "index.html");
  EXPECT_EQ(opened[1].rfind("https://", 0), 0u);
  EXPECT_EQ(opened[2].rfind("mailto:", 0), 0u);
}

TEST_F(DispatcherTest, IdsWithoutACommandDoNothing) {
  // 201, 214 and 230 are pop-up titles and sub-menu parents.
  for (int id : {0, 1, 12, 60, 201, 214, 230, 300, 9999}) {
    SCOPED_TRACE(id);
    EditorMode = 3;
    MenuCommandFromMenuBar = 255;
    HandleMenuCommand(id);
    // The previous mode is noted even for an id without a command, so it equals the unchanged
    // current mode.
    EXPECT_EQ(PreviousEditorMode, 3);
    EXPECT_EQ(EditorMode, 3);
    EXPECT_EQ(ModeChangeRequest, 0);
    EXPECT_EQ(RenderCommandPending | UndoCommandPending | RedoCommandPending, 0);
    EXPECT_EQ(MenuCommandFromMenuBar, 0);
    EXPECT_TRUE(script.asked.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(AlertQueueCount, 0);
  }
}

}  // namespace
}  // namespace hv
