// The first minutes of a new user: the program starts into the edit mode
// with its default scene, whose background takes part in renders while
// its marker stays out of the views; a box made through its dialog joins
// the scene with one undo step, and Undo takes it away again; the camera
// view shows the box at once; the keys of the modes work; the scene tree's
// rows answer the right button; the camera can be seen, picked and moved in
// an axis view; File > New starts from the default focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/popup_menus.h"
#include "core/hooks.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/mesh_edit_state.h"
#include "environment/lights.h"
#include "journey.h"
#include "persist/undo.h"
#include "platform/dialogs.h"
#include "platform/menus.h"
#include "render/render_settings.h"
#include "editors/render/render_settings_dialog.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/side_panel_box.h"
#include "ui/interface_scheme.h"

namespace hv::test {
namespace {

using StartJourney = Journey;

// The background's place in the current group is its part in renders (the
// sky); its marker cube is never drawn in a view, nor picked there.
TEST_F(StartJourney, ANewScenesSkyTakesPartInRendersWhileTheFrontViewShowsAndPicksNoBackgroundCube) {
  Run([&] {
    const int background = BackgroundObject;
    ASSERT_GT(background, 0);
    auto shown = [=]() -> std::uint8_t& { return ObjectShownInGroup[background][CurrentObjectGroup]; };
    EXPECT_EQ(shown(), 1) << "a new scene renders without its sky";

    const int front = ViewOfKind(1);
    ASSERT_NE(front, 0);
    const PointI at = AxisViewPixel(front, ObjectCentre[background][0], ObjectCentre[background][1],
                                    ObjectCentre[background][2]);
    // The square the 30-unit cube would cover, with a margin.
    const int reach = int(ViewScale * 30) + 4;
    auto square = [&] {
      std::vector<Colour> pixels;
      for (int y = at.y - reach; y <= at.y + reach; ++y)
        for (int x = at.x - reach; x <= at.x + reach; ++x) pixels.push_back(Pixel(View(front), x, y));
      return pixels;
    };
    const std::vector<Colour> withBackground = square();
    Act([&] {
      shown() = 0;
      CallSetAllViewportRedrawFlags(true);
      CallRedrawAllViewports();
    });
    EXPECT_EQ(square(), withBackground) << "the background's cube is drawn in the front view";
    Act([&] {
      shown() = 1;
      CallSetAllViewportRedrawFlags(true);
      CallRedrawAllViewports();
    });

    Click(View(front), at.x, at.y);
    EXPECT_EQ(ObjectSelectedInGroup[background][CurrentObjectGroup], 0) << "a click picked the background";
    EXPECT_NE(GroupActiveObject[CurrentObjectGroup], background);
  });
}

// Every pixel of a window's client area, row by row.
std::vector<Colour> PixelsOf(WindowId window) {
  const SizeI size = ClientSize(window);
  std::vector<Colour> pixels;
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) pixels.push_back(WindowPixel(window, x, y));
  return pixels;
}

int Differences(const std::vector<Colour>& a, const std::vector<Colour>& b) {
  if (a.size() != b.size()) return int(std::max(a.size(), b.size()));
  int n = 0;
  for (std::size_t k = 0; k < a.size(); ++k) n += a[k] != b[k];
  return n;
}

TEST_F(StartJourney, ABoxMadeThroughItsDialogJoinsTheSceneAndUndoTakesItAway) {
  Run([&] {
    EXPECT_EQ(EditorMode, 1);
    const int before = ObjectCount;
    const int stepsBefore = UndoCount;
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create")) << "no Create button in the box dialog";
    EXPECT_EQ(ObjectCount, before + 1);
    EXPECT_EQ(UndoCount, stepsBefore + 1);
    SavePicture(MainWindow, "box-made");
    ASSERT_TRUE(Menu(MenuItemUndo));
    EXPECT_EQ(ObjectCount, before);
  });
}

TEST_F(StartJourney, TheCameraViewShowsANewBoxRightAfterStartUpAndTheSideViewShowsTheCameraAsAfterFileNew) {
  Run([&] {
    const int camera = ViewOfKind(0);
    const int right = ViewOfKind(3);
    ASSERT_NE(camera, 0);
    ASSERT_NE(right, 0);
    const std::vector<Colour> empty = PixelsOf(View(camera));
    const std::vector<Colour> sideAtStart = PixelsOf(View(right));
    // The default sun, the first light after the ambient one, shines
    // slanted onto the scene.
    for (int o = 1; o <= ObjectCount; ++o)
      if (ObjectKind[o] == KindLight && LightMode[o] == LightParallel) {
        EXPECT_EQ(LightObjectReals[o][LightAngle1], -30);
        EXPECT_EQ(LightObjectReals[o][LightAngle2], 120);
      }
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    SavePicture(MainWindow, "camera-view-after-start");
    // The box stands at the origin, where the camera looks: a good part of
    // the view shows it.
    EXPECT_GT(Differences(empty, PixelsOf(View(camera))), 500) << "the camera view does not show the box";

    // A new project draws the camera's sight line in the side view as the
    // start-up drew it.
    script.questionAnswer = AnswerNo;
    ASSERT_TRUE(Menu(MenuItemNewProject));
    SavePicture(MainWindow, "side-view-after-new");
    EXPECT_EQ(Differences(sideAtStart, PixelsOf(View(right))), 0)
        << "the side view shows the camera otherwise than after start-up";
  });
}

TEST_F(StartJourney, TheKeysOfTheModesUndoRedoDeleteSwitchModesAndOpenTheModesHelp) {
  Run([&] {
    const int before = ObjectCount;
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    ASSERT_EQ(ObjectCount, before + 1);
    Key('Z', CtrlKey);
    EXPECT_EQ(ObjectCount, before) << "Ctrl+Z did not undo the box";
    Key('Y', CtrlKey);
    ASSERT_EQ(ObjectCount, before + 1) << "Ctrl+Y did not bring the box back";
    ASSERT_TRUE(IsChosenObject(ObjectCount));

    // Delete takes the chosen box away, with one step; Ctrl+Z brings it
    // back.
    const int stepsBefore = UndoCount;
    Key(VkDelete);
    EXPECT_EQ(ObjectCount, before) << "Delete did not remove the box";
    EXPECT_EQ(UndoCount, stepsBefore + 1);
    Key('Z', CtrlKey);
    ASSERT_EQ(ObjectCount, before + 1);

    // The digits in the order of the mode toolbar, and F1 opens the page of
    // the mode that runs.
    struct Step {
      int key, mode;
      const char* page;
    };
    const Step steps[] = {{'6', ModeMeshEdit, "point_facet_editing.html"},
                          {'1', ModeCamera, "camera_mode.html"},
                          {'3', ModeScaleTool, "scale_tool.html"},
                          {'4', ModeRotateTool, "rotate_tool.html"},
                          {'7', ModeBones, "bone_tool.html"},
                          {'8', ModeDeform, "deformation_mode.html"},
                          {'5', ModeEditViews, "modelling_mode.html"},
                          {'2', ModeEditObjects, "edit_mode.html"}};
    for (const Step& s : steps) {
      WriteFile(ProgramFolderOverride + "help/" + s.page, "<html></html>");
      Key(s.key);
      EXPECT_EQ(EditorMode, s.mode) << "key " << char(s.key);
      opened.clear();
      Key(VkF1);
      ASSERT_EQ(opened.size(), 1u) << "F1 in mode " << s.mode;
      EXPECT_NE(opened[0].find(s.page), std::string::npos) << opened[0];
    }
  });
}

TEST_F(StartJourney, ARightClickOnASceneTreeRowSelectsItsObjectAndItsMenuActsOnItAlone) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    const int first = ObjectCount;
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    const int second = ObjectCount;
    ASSERT_TRUE(IsChosenObject(second));
    ASSERT_FALSE(IsChosenObject(first));

    int row = -1;
    for (int s = 0; s <= HierarchyLastRow[1]; ++s)
      if (ObjectTreeRows[1][std::size_t(s)].RowObject == first && ObjectTreeRows[1][std::size_t(s)].RowGroup == 0)
        row = s;
    ASSERT_GE(row, 0) << "the first box has no row in the scene tree";
    const DrawnRow& r = ObjectTreeRows[1][std::size_t(row)];

    bool menuShown = false;
    bool hideOffered = false;
    SetPopupResponder([&](MenuHandle menu, PointI, WindowId owner) {
      menuShown = owner == AusBoxFrame;
      for (int k = 0; k < GetMenuItemCount(menu); ++k) hideOffered |= GetMenuItemId(menu, k) == ContextHideSelected;
      return ContextHideSelected;
    });
    Click(AusBoxFrame, r.NameLeft + 4, r.RowTop + UiLineHeight / 2, 2);
    SetPopupResponder(nullptr);
    ASSERT_TRUE(menuShown) << "no menu opened over the row";
    EXPECT_TRUE(hideOffered);
    SavePicture(MainWindow, "tree-row-hidden");
    const auto group = std::size_t(CurrentObjectGroup);
    EXPECT_EQ(ObjectShownInGroup[first][group], 0) << "the row's box was not hidden";
    EXPECT_EQ(ObjectShownInGroup[second][group], 1) << "the other box was hidden too";
  });
}

TEST_F(StartJourney, TheCameraIsClickedAndDraggedInTheFrontView) {
  Run([&] {
    const int front = ViewOfKind(1);
    ASSERT_NE(front, 0);
    const int camera = CurrentCamera;
    ASSERT_GT(camera, 0);
    ASSERT_GT(ObjectFacetCount[camera], 0) << "the camera has no marker to click";
    const double x = ObjectCentre[camera][0], y = ObjectCentre[camera][1], z = ObjectCentre[camera][2];
    const PointI at = AxisViewPixel(front, x, y, z);
    const SizeI size = ViewSize(front);
    ASSERT_TRUE(at.x > 0 && at.y > 0 && at.x < size.width && at.y < size.height) << "the camera is off the view";
    Click(View(front), at.x, at.y);
    EXPECT_TRUE(IsChosenObject(camera)) << "a click on the camera did not pick it";

    Drag(View(front), at, {at.x + 40, at.y}, 0, 1, 20);
    SavePicture(MainWindow, "camera-dragged");
    EXPECT_NEAR(ObjectCentre[camera][0], x + 38 / ViewScale, 1e-6) << "the camera did not follow the drag";
    EXPECT_EQ(ObjectCentre[camera][1], y);
  });
}

TEST_F(StartJourney, FileNewStartsFromTheDefaultFocusAfterTheLastProjectChangedIt) {
  Run([&] {
    const double focus = DepthOfField, range = DepthOfFieldRange;
    ASSERT_TRUE(Menu(MenuItemRenderSettings));
    // The focus fields take values while depth of field is on.
    ASSERT_TRUE(ClickGadgetOfCommand(RsDepthOfField));
    ASSERT_TRUE(EnterInField(RsFocusDistance, "250")) << "no focus field in the render settings";
    ASSERT_TRUE(ClickGadget("Close") || ClickGadget("OK"));
    ASSERT_EQ(DepthOfField, 250) << "the typed focus was not taken";

    script.questionAnswer = AnswerNo;
    ASSERT_TRUE(Menu(MenuItemNewProject));
    EXPECT_EQ(DepthOfField, focus) << "File > New kept the last project's focus";
    EXPECT_EQ(DepthOfFieldRange, range);
  });
}

}  // namespace
}  // namespace hv::test
