// The viewports' mouse events: the navigation operation a press chooses
// from Shift, Ctrl and Alt, the undo step a drag records at its release,
// both-button drags, the right button's menu and depth drag, the wheel's
// zoom steps and clamps, and the presses a busy program drops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/defaults.h"
#include "app/modes.h"
#include "app/redraw.h"
#include "app/toolbars.h"
#include "app/viewport_events.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "edit/hit_tests.h"
#include "edit/viewport_mouse.h"
#include "frame_fixture.h"
#include "persist/camera_block.h"
#include "persist/scene_reset.h"
#include "persist/undo.h"
#include "platform/controls.h"
#include "platform/system.h"
#include "render/render_control.h"
#include "ui/alerts.h"
#include "ui/gadget_host.h"
#include "ui/key_record.h"

namespace hv {
namespace {

constexpr int Camera = 1;  // viewport 1 shows the camera view
constexpr int Axis = 2;    // viewport 2 an axis view

class ViewportEventsTest : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    InstallViewportEvents();
    MakeLayout(11);
    ASSERT_GE(ViewportCount, 2);
    ViewportRecords[Camera].ViewKind = 0;
    ViewportRecords[Axis].ViewKind = 1;
    ClearScene();
    CreateDefaultSceneObjects();
    ClearUndoHistory();
    UndoCount = UndoCurrent = 0;
    SelectionPresent = 0;
    LayerEditing = 0;
    KinematicsMode = 0;
    AxisEditing = 0;
    ShowAsBox = 0;
    RenderBusy = 0;
    ViewportPlaybackActive = 0;
    PendingUndo = 0;
    BothButtonsPressed = 0;
    MouseCaptured = false;
    ResetViewportDragState();
    SetPopupResponder([this](MenuHandle, PointI, WindowId) {
      ++menus_;
      return 0;
    });
  }
  void TearDown() override {
    SetPopupResponder(nullptr);
    SetAvailableMemoryOverride(std::nullopt);
    ZoomCombo = 0;
    EditorMode = ModeEditObjects;
    FrameTest::TearDown();
  }

  static WindowId Window(int v) { return ViewportRecords[v].Window; }

  // A gesture through the windowing layer, as the desktop delivers it.
  static void Press(int v, int button, int shift = 0) {
    InjectMouse(Window(v), MousePress, button, shift, 10, 10);
    PumpEvents();
  }
  static void Move(int v, float x, float y, int shift = 0) {
    InjectMouse(Window(v), MouseMotion, 0, shift, x, y);
    PumpEvents();
  }
  static void Release(int v, int button) {
    InjectMouse(Window(v), MouseRelease, button, 0, 30, 30);
    PumpEvents();
  }
  static void Drag(int v, int button, int shift = 0) {
    Press(v, button, shift);
    Move(v, 10, 10, shift);  // the first move at the press point is dropped
    Move(v, 20, 25, shift);
    Move(v, 30, 30, shift);
    Release(v, button);
  }
  static std::string LastUndoTitle() { return UndoTitleList().empty() ? "" : UndoTitleList().back(); }

  int menus_ = 0;
};

// ---- The press -------------------------------------------------------------------

struct PressCase {
  const char* name;
  int level;  // SelectionMode with something selected
  int viewport;
  int shift;
  int op;
  bool objectPress, subPress;
};

TEST_F(ViewportEventsTest, ThePressChoosesTheOperationFromShiftCtrlAndAlt) {
  const int S = ShiftKey, C = CtrlKey, A = AltKey;
  const PressCase cases[] = {
      {"object, plain", 0, Axis, 0, 0, true, false},
      {"object, Shift removes", 0, Axis, S, 1, true, false},
      {"object, Ctrl adds", 0, Axis, C, 4, true, false},
      {"object, Shift+Ctrl with descendants", 0, Axis, S | C, 2, true, false},
      {"object, Alt in an axis view", 0, Axis, A, 0, false, false},
      {"object, Alt in the camera view", 0, Camera, A, 6, true, false},
      {"object, Ctrl+Alt", 0, Axis, C | A, 0, false, false},
      {"points, plain", 1, Axis, 0, 0, false, true},
      {"points, Shift", 1, Axis, S, 1, false, true},
      {"facets, Ctrl", 2, Axis, C, 4, false, true},
      {"points, Shift+Ctrl", 1, Axis, S | C, 0, false, false},
      {"points, Alt", 1, Axis, A, 6, true, false},
      {"points, Ctrl+Alt like Shift+Ctrl at object level", 1, Axis, C | A, 2, true, false},
  };
  for (const PressCase& c : cases) {
    SelectionMode = std::int16_t(c.level);
    SelectionPresent = c.level != 0;
    Press(c.viewport, ButtonLeft, c.shift);
    EXPECT_EQ(NavigateOp, c.op) << c.name;
    EXPECT_EQ(ViewportPressActive != 0, c.objectPress) << c.name;
    EXPECT_EQ(SubPickPressActive != 0, c.subPress) << c.name;
    EXPECT_TRUE(MouseCaptured) << c.name;
    Release(c.viewport, ButtonLeft);
    EXPECT_EQ(NavigateOp, 0) << c.name;
    EXPECT_FALSE(MouseCaptured) << c.name;
  }

  // Point level falls back to the object level without a selection and in
  // the states that have no point level.
  SelectionMode = 1;
  SelectionPresent = 0;
  Press(Axis, ButtonLeft);
  EXPECT_TRUE(ViewportPressActive);
  Release(Axis, ButtonLeft);
  SelectionPresent = 1;
  EditorMode = ModeDeform;
  Press(Axis, ButtonLeft);
  EXPECT_TRUE(ViewportPressActive);
  Release(Axis, ButtonLeft);

  // The right button navigates along the depth of the camera view only.
  EditorMode = ModeEditObjects;
  Press(Camera, ButtonRight);
  EXPECT_EQ(NavigateOp, 6);
  EXPECT_TRUE(ViewportPressActive);
  ReleaseCapture();
  ResetViewportDragState();
  Press(Axis, ButtonRight);
  EXPECT_EQ(NavigateOp, 0);
  EXPECT_FALSE(ViewportPressActive);
}

TEST_F(ViewportEventsTest, PressesWhileBusyOrPlayingAreDropped) {
  RenderBusy = 255;
  Press(Axis, ButtonLeft);
  EXPECT_FALSE(ViewportPressActive);
  EXPECT_FALSE(MouseCaptured);
  RenderBusy = 0;
  ViewportPlaybackActive = 255;
  Press(Axis, ButtonLeft);
  EXPECT_FALSE(ViewportPressActive);
}

// ---- The release -------------------------------------------------------------------

struct ReleaseCase {
  const char* name;
  int mode;
  int layer, kinematics, axis;
  bool crosshair;
  int title;  // general text, -1 for no step
};

TEST_F(ViewportEventsTest, AMovedDragRecordsOneStepTitledByTheMode) {
  const ReleaseCase cases[] = {
      {"move", ModeEditObjects, 0, 0, 0, false, 6},
      {"move material layer", ModeEditObjects, 1, 0, 0, false, 7},
      {"move object axis", ModeEditObjects, 0, 0, 1, false, 11},
      {"forward kinematics", ModeEditObjects, 0, 1, 0, false, 69},
      {"inverse kinematics", ModeEditObjects, 0, 2, 0, false, 70},
      {"view drag", ModeEditViews, 0, 0, 0, false, 8},
      {"scale", ModeScaleTool, 0, 0, 0, false, 9},
      {"scale layer", ModeScaleTool, 1, 0, 0, false, 10},
      {"scale crosshair", ModeScaleTool, 0, 0, 0, true, -1},
      {"rotate", ModeRotateTool, 0, 0, 0, false, 13},
      {"rotate layer", ModeRotateTool, 1, 0, 0, false, 14},
      {"rotate crosshair", ModeRotateTool, 0, 0, 0, true, -1},
  };
  for (const ReleaseCase& c : cases) {
    ClearUndoHistory();
    UndoCount = UndoCurrent = 0;
    EditorMode = std::int16_t(c.mode);
    LayerEditing = std::int16_t(c.layer);
    KinematicsMode = std::int16_t(c.kinematics);
    AxisEditing = std::int16_t(c.axis);
    Press(Axis, ButtonLeft);
    Move(Axis, 10, 10);
    Move(Axis, 25, 25);
    CrosshairGrabbed = c.crosshair ? 1 : 0;
    Release(Axis, ButtonLeft);
    if (c.title < 0) {
      EXPECT_TRUE(UndoTitleList().empty()) << c.name;
    } else {
      ASSERT_EQ(UndoTitleList().size(), 1u) << c.name;
      EXPECT_EQ(UndoTitleList()[0], GeneralTexts[c.title]) << c.name;
    }
    EXPECT_EQ(CrosshairGrabbed, 0) << c.name;
  }
}

TEST_F(ViewportEventsTest, AClickAFirstMoveAtThePressPointAndASuppressedStepRecordNothing) {
  Press(Axis, ButtonLeft);
  Move(Axis, 10, 10);
  EXPECT_FALSE(DragMoved);
  Release(Axis, ButtonLeft);
  EXPECT_TRUE(UndoTitleList().empty());

  Press(Axis, ButtonLeft);
  Move(Axis, 10, 10);
  Move(Axis, 40, 40);
  SuppressUndoOnRelease = 255;
  Release(Axis, ButtonLeft);
  EXPECT_TRUE(UndoTitleList().empty());
  EXPECT_EQ(SuppressUndoOnRelease, 0);

  // A Shift press that moves picks once and chooses no title.
  Drag(Axis, ButtonLeft, ShiftKey);
  EXPECT_TRUE(UndoTitleList().empty());
}

TEST_F(ViewportEventsTest, LosingTheFocusMidDragEndsItLikeARelease) {
  Press(Axis, ButtonLeft);
  Move(Axis, 10, 10);
  Move(Axis, 40, 40);
  SetFocus(Window(Camera));
  PumpEvents();
  EXPECT_EQ(LastUndoTitle(), GeneralTexts[6]);
  EXPECT_FALSE(ViewportPressActive);
}

// ---- Both buttons and the right button ---------------------------------------------------

TEST_F(ViewportEventsTest, BothButtonsDragTheViewsAndRecordOnlyWhenMoved) {
  AxisLock = 1;
  Press(Axis, ButtonLeft);
  Press(Axis, ButtonRight);
  EXPECT_TRUE(BothButtonDrag);
  Release(Axis, ButtonLeft);
  EXPECT_TRUE(UndoTitleList().empty());

  Press(Axis, ButtonLeft);
  Press(Axis, ButtonRight);
  Move(Axis, 10, 10);
  Move(Axis, 50, 20);
  EXPECT_EQ(AxisLock, 1);  // unlocked for the drag step only
  Release(Axis, ButtonLeft);
  EXPECT_EQ(LastUndoTitle(), GeneralTexts[8]);
  // The right button let go after both gives no menu.
  Release(Axis, ButtonRight);
  EXPECT_EQ(menus_, 0);

  // In the camera view they orbit and the release takes the camera's title.
  ClearUndoHistory();
  CameraNavigationKind = 0;
  Press(Camera, ButtonLeft);
  Press(Camera, ButtonRight);
  Move(Camera, 10, 10);
  Move(Camera, 50, 20);  // the first step only takes the position
  Move(Camera, 60, 20);
  EXPECT_EQ(CameraNavigationKind, 0);
  Release(Camera, ButtonRight);
  EXPECT_EQ(LastUndoTitle(), GeneralTexts[19]);
  Release(Camera, ButtonLeft);
  EXPECT_EQ(menus_, 0);
}

TEST_F(ViewportEventsTest, TheRightButtonOpensTheMenuOnlyForAClick) {
  Press(Axis, ButtonRight);
  Release(Axis, ButtonRight);
  EXPECT_EQ(menus_, 1);

  // A right drag in the camera view moves along its depth: no menu.
  Drag(Camera, ButtonRight);
  EXPECT_EQ(menus_, 1);
  EXPECT_EQ(LastUndoTitle(), GeneralTexts[19]);

  // The right button pressed during a moved left drag.
  Press(Axis, ButtonLeft);
  Move(Axis, 10, 10);
  Move(Axis, 40, 40);
  Press(Axis, ButtonRight);
  EXPECT_TRUE(ContextMenuSuppressed);
  Release(Axis, ButtonRight);
  Release(Axis, ButtonLeft);
  EXPECT_EQ(menus_, 1);
}

// ---- The wheel ------------------------------------------------------------------------------

TEST_F(ViewportEventsTest, TheWheelZoomsTheCameraByAFifthOfATenthPerNotch) {
  struct Case {
    double zoom;
    int delta;
    double expected;
  };
  const Case cases[] = {{100, 120, 95}, {1, 120, 1}, {4900, -120, 5000}, {100, 240, 90}, {100, -120, 105}};
  for (const Case& c : cases) {
    ClearUndoHistory();
    CameraZoom = c.zoom;
    ViewportMouseWheel(Window(Camera), 0, c.delta);
    EXPECT_DOUBLE_EQ(CameraZoom, c.expected) << c.zoom << " " << c.delta;
    EXPECT_EQ(LastUndoTitle(), GeneralTexts[20]);
  }
  // Shift, Ctrl or another button held, or the profile editor: nothing.
  CameraZoom = 100;
  for (int keys : {WheelShift, WheelCtrl, WheelLeft}) ViewportMouseWheel(Window(Camera), keys, 120);
  EditorMode = ModeExtrudeProfile;
  ViewportMouseWheel(Window(Camera), 0, 120);
  EXPECT_DOUBLE_EQ(CameraZoom, 100);
  // A render in progress: nothing either.
  EditorMode = ModeEditObjects;
  RenderBusy = 255;
  ViewportMouseWheel(Window(Camera), 0, 120);
  EXPECT_DOUBLE_EQ(CameraZoom, 100);
}

TEST_F(ViewportEventsTest, TheWheelStepsTheZoomListOfTheAxisViews) {
  ZoomCombo = CreateControl(MainWindow, ControlCombo, "ZoomCombo", 0, 0, 0, 60, 20);
  for (int percent : ZoomPercentages) AddItem(ZoomCombo, std::to_string(percent) + "%");
  SetSelectedIndex(ZoomCombo, 0);
  AxisViewZoom = 0.01;
  ViewportMouseWheel(Window(Axis), 0, 120);
  EXPECT_EQ(SelectedIndex(ZoomCombo), 0);
  EXPECT_DOUBLE_EQ(AxisViewZoom, 0.01);

  // Backwards towards the end of the list, one entry per message.
  ViewportMouseWheel(Window(Axis), 0, -240);
  EXPECT_EQ(SelectedIndex(ZoomCombo), 1);
  EXPECT_DOUBLE_EQ(AxisViewZoom, 0.02);
  EXPECT_TRUE(UndoTitleList().empty());

  SetSelectedIndex(ZoomCombo, int(ZoomPercentages.size()) - 1);
  ViewportMouseWheel(Window(Axis), 0, -120);
  EXPECT_EQ(SelectedIndex(ZoomCombo), int(ZoomPercentages.size()) - 1);
  ViewportMouseWheel(Window(Axis), 0, 120);
  EXPECT_DOUBLE_EQ(AxisViewZoom, 30.0);
}

TEST_F(ViewportEventsTest, TheWheelOverAnotherViewportFocusesItFirst) {
  FocusedViewportWindow = Window(Axis);
  CameraZoom = 100;
  InjectWheel(Window(Camera), 120, 0, 5, 5);
  PumpEvents();
  EXPECT_EQ(FocusedViewportWindow, Window(Camera));
  EXPECT_DOUBLE_EQ(CameraZoom, 95);
}

TEST_F(ViewportEventsTest, TheMiddleButtonWheelNeedsARememberedPick) {
  LastPickedPoint = LastPickedFacet = 0;
  ClearUndoHistory();
  ModeRefreshRequest = 0;
  ViewportMouseWheel(Window(Axis), WheelMiddleAlone, 120);
  EXPECT_TRUE(UndoTitleList().empty());
  EXPECT_EQ(ModeRefreshRequest, 0);
  // While a viewport plays an animation the wheel ends it as a key would.
  ViewportPlaybackActive = 255;
  KeyMessage = 0;
  ViewportMouseWheel(Window(Camera), 0, 120);
  EXPECT_EQ(KeyMessage, MessageKeyUp);
  ViewportPlaybackActive = 0;
}

}  // namespace
}  // namespace hv
