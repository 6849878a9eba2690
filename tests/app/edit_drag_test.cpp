// The edit mode's mouse through the windowing layer's input: a plain drag
// moves the selection (with and without grid snapping), a click picks the
// object under the pointer, Ctrl and Shift bands add and remove, and the
// mouse does nothing while a render runs; a forward-kinematics drag turns
// the joint towards the pointer; each gesture records one undo step at
// most; the material-layer page moves the layer's placement instead of
// the object; the camera dials turn the camera.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/modes.h"
#include "app/viewport_events.h"
#include "animation/evaluation.h"
#include "animation/keys.h"
#include "animation/kinematics.h"
#include "animation/time_bar.h"
#include "app/main_loop.h"
#include "core/camera_angles.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "edit/camera_mode.h"
#include "edit/edit_mode.h"
#include "edit/edit_mode_loop.h"
#include "edit/material_layer_choice.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "platform/controls.h"
#include "ui/gadgets.h"
#include "ui/mode_loop.h"
#include "edit/viewport_mouse.h"
#include "frame_fixture.h"
#include "persist/scene_reset.h"
#include "persist/undo.h"
#include "persist/undo_history.h"
#include "persist/view_combos.h"
#include "platform/system.h"
#include "render/render_control.h"
#include "scenetree/hierarchy.h"
#include "ui/alerts.h"
#include "viewport/display_options.h"
#include "viewport/raster.h"

namespace hv {
namespace {

constexpr int Axis = 2;  // viewport 2 shows view kind 1

class EditDragTest : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    InstallViewportEvents();
    MakeLayout(11);
    ASSERT_GE(ViewportCount, 2);
    ViewportRecords[Axis].ViewKind = 1;
    ClearScene();
    CreateDefaultSceneObjects();
    ClearUndoHistory();
    UndoCount = UndoCurrent = 0;
    EditModeVariant = 2;
    LayerEditing = KinematicsMode = AxisEditing = 0;
    AxisSystem = 0;
    AxisLock = 0;
    ShowAsBox = 0;
    SnapOn = 0;
    RenderBusy = 0;
    PendingOffset = {0, 0, 0};
    ResetViewportDragState();
    const SizeI c = ClientSize(Window());
    DrawRegion[Axis] = DrawRegionRecord{0, c.width - 1, 0, c.height - 1, c.width / 2, c.height / 2};
    cx_ = c.width / 2;
    cy_ = c.height / 2;
  }
  void TearDown() override {
    SnapOn = 0;
    RenderBusy = 0;
    SetAvailableMemoryOverride(std::nullopt);
    FrameTest::TearDown();
  }

  // A cube of the given x and y extent (z -10 .. 10), appended with its row.
  static int AddBox(double x0, double x1, double y0, double y1) {
    const int before = ObjectCount;
    std::vector<Coords3> points;
    EXPECT_TRUE(EnsureGeometryCapacity(8, 12));
    const int n = before + 1;
    ResetObjectSlot(n);
    ObjectCount = n;
    ObjectKind[n] = KindMesh;
    ObjectName[n] = "box" + std::to_string(n);
    ObjectPointCount[n] = 8;
    ObjectFirstPoint[n] = ObjectLastPoint[n - 1] + 1;
    ObjectLastPoint[n] = ObjectFirstPoint[n] + 7;
    ObjectFacetCount[n] = 12;
    ObjectFirstFacet[n] = ObjectLastFacet[n - 1] + 1;
    ObjectLastFacet[n] = ObjectFirstFacet[n] + 11;
    for (int i = 0; i < 8; ++i) {
      const int p = ObjectFirstPoint[n] + i;
      PointX[p] = PointFrame0X[p] = PointDisplayX[p] = i & 1 ? x1 : x0;
      PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = i & 2 ? y1 : y0;
      PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = i & 4 ? 10 : -10;
      PointFlags[p] = 0;
    }
    const int f[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 7, 5}, {4, 6, 7}, {0, 4, 5}, {0, 5, 1},
                          {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (int i = 0; i < 12; ++i) {
      const int k = ObjectFirstFacet[n] + i;
      FacetV1[k] = ObjectFirstPoint[n] + f[i][0];
      FacetV2[k] = ObjectFirstPoint[n] + f[i][1];
      FacetV3[k] = ObjectFirstPoint[n] + f[i][2];
      FacetFlags[k] = 0;
    }
    ObjectBox[n] = ObjectBoxDisplay[n] = {x0, x1, y0, y1, -10, 10};
    const Coords3 centre{(x0 + x1) / 2, (y0 + y1) / 2, 0};
    ObjectCentre[n] = ObjectCentre0[n] = ObjectCentreDisplay[n] = centre;
    AxisFrame frame{};
    for (auto& p : frame) p = centre;
    ObjectAxisFrame[n] = ObjectAxisFrame0[n] = ObjectAxisFrameDisplay[n] = frame;
    ObjectShownInGroup[n][CurrentObjectGroup] = 1;
    AppendHierarchyRow();
    return n;
  }
  static void Select(int o, bool on = true) {
    ObjectSelectedInGroup[o][CurrentObjectGroup] = on ? 1 : 0;
    if (on) GroupActiveObject[CurrentObjectGroup] = o;
    UpdateSelectionBounds();
  }
  static WindowId Window() { return ViewportRecords[Axis].Window; }
  // The pixel of a world point of view kind 1.
  std::pair<float, float> At(double x, double y) const { return {float(cx_ + x), float(cy_ - y)}; }
  // A drag as the desktop delivers it, one event at a time.
  void Gesture(std::vector<std::pair<float, float>> path, int shift = 0) {
    InjectMouse(Window(), MousePress, ButtonLeft, shift, path[0].first, path[0].second);
    PumpEvents();
    for (const auto& p : path) {
      InjectMouse(Window(), MouseMotion, 0, shift, p.first, p.second);
      PumpEvents();
    }
    InjectMouse(Window(), MouseRelease, ButtonLeft, 0, path.back().first, path.back().second);
    PumpEvents();
  }
  // A band: the press, the first move (where the band starts and its own
  // loop takes over), then, from a timer that fires inside that loop, the
  // move to the far corner and the release.
  void Band(std::pair<float, float> press, std::pair<float, float> start, std::pair<float, float> end, int shift) {
    InjectMouse(Window(), MousePress, ButtonLeft, shift, press.first, press.second);
    PumpEvents();
    FormEvents events;
    events.timer = [this, end, shift](int) {
      KillTimer(MainWindow, 7);
      InjectMouse(Window(), MouseMotion, 0, shift, end.first, end.second);
      InjectMouse(Window(), MouseRelease, ButtonLeft, 0, end.first, end.second);
    };
    SetFormEvents(MainFormNumber, events);
    SetTimer(MainWindow, 7, 0);
    InjectMouse(Window(), MouseMotion, 0, shift, start.first, start.second);
    for (int n = 0; n < 20 && PumpEvents(); ++n) {
    }
    KillTimer(MainWindow, 7);
    SetFormEvents(MainFormNumber, FormEvents{});
  }
  static std::size_t Steps() { return UndoTitleList().size(); }
  int cx_ = 0, cy_ = 0;
};

TEST_F(EditDragTest, APlainDragMovesTheSelectionByTheMouseStepsAndRecordsOneStep) {
  const int box = AddBox(-10, 10, -10, 10);
  Select(box);
  ViewScale = 2;
  Gesture({At(0, 0), At(5, 0), At(25, 0), At(45, -20)});
  // Two handled steps after the first: 40 pixels right and 20 down at 2
  // pixels a unit.
  EXPECT_DOUBLE_EQ(ObjectCentre[box][0], 20);
  EXPECT_DOUBLE_EQ(ObjectCentre[box][1], -10);
  EXPECT_DOUBLE_EQ(PointFrame0X[ObjectFirstPoint[box]], 10);
  ASSERT_EQ(Steps(), 1u);
  EXPECT_EQ(UndoTitleList()[0], GeneralTexts[6]);
  EXPECT_EQ(PendingOffset, (std::array<double, 3>{0, 0, 0}));
}

TEST_F(EditDragTest, SnappingPullsTheMovePivotOntoTheGrid) {
  const int box = AddBox(-10, 10, -10, 10);
  Select(box);
  SnapOn = 1;
  SnapMode = 0;
  GridWidth = 100;
  Gesture({At(0, 0), At(1, 0), At(81, 0), At(91, 3)});
  // The raw move of (90, 3) puts the centre near the crossing (100, 0).
  EXPECT_DOUBLE_EQ(ObjectCentre[box][0], 100);
  EXPECT_DOUBLE_EQ(ObjectCentre[box][1], 0);
  // Off the radius it follows the mouse again.
  Gesture({At(100, 0), At(101, 0), At(141, 0)});
  EXPECT_DOUBLE_EQ(ObjectCentre[box][0], 140);
  EXPECT_EQ(Steps(), 2u);
}

TEST_F(EditDragTest, AClickPicksTheObjectUnderThePointer) {
  const int left = AddBox(-100, -60, -20, 20);
  const int right = AddBox(60, 100, -20, 20);
  Select(left);
  const auto p = At(80, 0);
  InjectMouse(Window(), MousePress, ButtonLeft, 0, p.first, p.second);
  PumpEvents();
  InjectMouse(Window(), MouseRelease, ButtonLeft, 0, p.first, p.second);
  PumpEvents();
  EXPECT_EQ(ObjectSelectedInGroup[right][1], 1);
  EXPECT_EQ(ObjectSelectedInGroup[left][1], 0);
  EXPECT_EQ(GroupActiveObject[1], right);
  ASSERT_EQ(Steps(), 1u);
  EXPECT_EQ(UndoTitleList()[0], GeneralTexts[77]);
  // The same click again changes nothing and records nothing.
  InjectMouse(Window(), MousePress, ButtonLeft, 0, p.first, p.second);
  PumpEvents();
  InjectMouse(Window(), MouseRelease, ButtonLeft, 0, p.first, p.second);
  PumpEvents();
  EXPECT_EQ(Steps(), 1u);
}

TEST_F(EditDragTest, CtrlAndShiftBandsAddAndRemoveByCentre) {
  const int a = AddBox(-100, -60, -20, 20);
  const int b = AddBox(60, 100, -20, 20);
  Band(At(-120, 40), At(-110, 30), At(0, -40), CtrlKey);
  EXPECT_EQ(ObjectSelectedInGroup[a][1], 1);
  EXPECT_EQ(ObjectSelectedInGroup[b][1], 0);
  EXPECT_EQ(Steps(), 1u);
  Band(At(-120, 40), At(-110, 30), At(120, -40), CtrlKey);
  EXPECT_EQ(ObjectSelectedInGroup[b][1], 1);
  Band(At(-120, 40), At(-110, 30), At(0, -40), ShiftKey);
  EXPECT_EQ(ObjectSelectedInGroup[a][1], 0);
  EXPECT_EQ(ObjectSelectedInGroup[b][1], 1);
  EXPECT_EQ(Steps(), 3u);
}

TEST_F(EditDragTest, TheMouseDoesNothingWhileARenderRuns) {
  const int box = AddBox(-10, 10, -10, 10);
  Select(box);
  RenderBusy = 255;
  Gesture({At(0, 0), At(5, 0), At(45, 0), At(85, 0)});
  EXPECT_DOUBLE_EQ(ObjectCentre[box][0], 0);
  // The handlers themselves refuse too, whoever calls them.
  ViewportPressActive = 255;
  FirstDragStep = 0;
  MouseX = std::int16_t(cx_ + 50);
  HandleEditModeMouse(Window());
  PickObjectAtMouse(Window());
  EXPECT_DOUBLE_EQ(ObjectCentre[box][0], 0);
  EXPECT_EQ(Steps(), 0u);
}

TEST_F(EditDragTest, AForwardKinematicsDragTurnsTheJointTowardsThePointer) {
  const int upper = AddBox(-10, 10, -10, 10);
  const int lower = AddBox(20, 60, -5, 5);
  const int p = ListPositionOfObject(lower);
  ObjectTreeDepth[0][p] = 1;
  ObjectTreeDepth[1][p] = ObjectTreeDepth[1][p - 1];
  TreeBlockCount = ObjectTreeDepth[1][ObjectCount] + 1;
  // The lower joint sits at (20, 0, 0) with unit axes and free angles.
  AxisFrame frame{};
  for (auto& q : frame) q = {20, 0, 0};
  for (int k = 0; k < 3; ++k) {
    frame[std::size_t(2 * k)][std::size_t(k)] -= 1;
    frame[std::size_t(2 * k + 1)][std::size_t(k)] += 1;
  }
  ObjectAxisFrame[lower] = ObjectAxisFrame0[lower] = ObjectAxisFrameDisplay[lower] = frame;
  ObjectJointLimits[lower] = {-180, 180, -180, 180, -180, 180};
  ObjectJointLimits[upper] = {-180, 180, -180, 180, -180, 180};
  Select(lower);
  KinematicsMode = 1;
  // Grab the arm's end and pull it upwards: it turns about the joint's Z.
  Gesture({At(60, 0), At(61, 0), At(58, 10), At(55, 20), At(50, 30)});
  EXPECT_GT(ObjectCentre[lower][1], 3);
  EXPECT_DOUBLE_EQ(ObjectCentre[upper][1], 0);
  EXPECT_NEAR(ObjectAxisFrame[lower][6][0], 20, 1e-9);  // the joint stays in place
  ASSERT_EQ(Steps(), 1u);
  EXPECT_EQ(UndoTitleList()[0], GeneralTexts[69]);
  // A locked joint does not turn.
  const double y = ObjectCentre[lower][1];
  ObjectKinLock[lower] = 1;
  Gesture({At(50, 30), At(51, 30), At(40, 40), At(30, 45)});
  EXPECT_DOUBLE_EQ(ObjectCentre[lower][1], y);
  ObjectKinLock[lower] = 0;
  KinematicsMode = 0;
}

TEST_F(EditDragTest, TheMaterialLayerPageMovesTheLayerAndGivesTheSelectionBack) {
  const int box = AddBox(-10, 10, -10, 10);
  ASSERT_TRUE(AddMaterial(0));
  MaterialLayerEntry e;
  e.Material = MaterialCount;
  e.Origin = {0, 0, 0};
  e.Axis1 = {1, 0, 0};
  e.Axis2 = {0, 1, 0};
  e.Axis3 = {0, 0, 1};
  ASSERT_TRUE(AppendMaterialLayerEntry(box, 0, e));
  Select(box);
  ModeLoopMessage = CommandMessage;
  EditModeCommand(2);
  ASSERT_EQ(LayerEditing, 1);
  EXPECT_EQ(SelectionMode, 2);  // layers are chosen per facet group
  EXPECT_EQ(CurrentLayerChoice, 1);
  EXPECT_EQ(HasEditTarget, 1);
  ASSERT_NE(LayerCombo, 0u);
  EXPECT_EQ(ItemCount(LayerCombo), 1);
  // A drag moves the layer's origin and leaves the box where it is.
  Gesture({At(0, 0), At(5, 0), At(25, 0), At(25, 10)});
  MaterialLayerEntry moved;
  ASSERT_TRUE(GetCurrentLayerPlacement(moved));
  EXPECT_DOUBLE_EQ(moved.Origin[0], 20);
  EXPECT_DOUBLE_EQ(moved.Origin[1], 10);
  EXPECT_DOUBLE_EQ(ObjectCentre[box][0], 0);
  ASSERT_EQ(Steps(), 1u);
  EXPECT_EQ(UndoTitleList()[0], GeneralTexts[7]);
  // The objects tab closes the page and brings the object selection back.
  ModeLoopMessage = CommandMessage;
  EditModeCommand(1);
  EXPECT_EQ(LayerEditing, 0);
  EXPECT_EQ(SelectionMode, 0);
  EXPECT_EQ(LayerCombo, 0u);
  BuildEditToolbar(false);
}

TEST_F(EditDragTest, ThePathSliderSetsTheSmoothnessOfTheKeyAtTheFrame) {
  const int box = AddBox(-10, 10, -10, 10);
  Select(box);
  CurrentFrame = 5;
  KeyCount[0][std::size_t(box - 1)] = 2;
  KeyFrame(0, box - 1, 1) = 5;
  KeyFrame(0, box - 1, 2) = 9;
  KeyPathSpline(box - 1, 1) = 10;
  BuildEditToolbar(true);
  UpdateEditToolbarState();
  ASSERT_NE(EditToolbar.keyPathSlider, 0);
  EXPECT_EQ(CurrentPathKey, 1);
  EXPECT_EQ(EditToolbar.childrenButtons[0], 0);  // the children choice is frame 0's
  ModeLoopMessage = CommandMessage;
  GadgetResultNumber = 40.7;
  EditModeCommand(26);
  EXPECT_EQ(KeyPathSpline(box - 1, 1), 40);
  EXPECT_EQ(EditUndoDeferred, 1);
  EditButtonUpActions();
  ASSERT_EQ(Steps(), 1u);
  EXPECT_EQ(UndoTitleList()[0], GeneralTexts[85]);
  // Between keys there is nothing to set.
  CurrentFrame = 7;
  UpdateEditToolbarState();
  EXPECT_EQ(CurrentPathKey, -1);
  EditModeCommand(26);
  EXPECT_EQ(EditUndoDeferred, 0);
  CurrentFrame = 0;
  BuildEditToolbar(false);
}

TEST_F(EditDragTest, TheObjectsPageShowsTheLockRowsOfTheAxisSystemAndTheLevelsOfTheFrame) {
  const int box = AddBox(-10, 10, -10, 10);
  Select(box);
  auto hidden = [](int id) { return id == 0 || GadgetRecords[std::size_t(id)].hidden != 0; };
  auto allHidden = [&](const auto& ids) { return std::all_of(ids.begin(), ids.end(), hidden); };
  auto noneHidden = [&](const auto& ids) { return std::none_of(ids.begin(), ids.end(), hidden); };
  BuildEditToolbar(true);
  UpdateEditToolbarState();
  // Pictures with their tooltips; world axes show the world lock row.
  ASSERT_NE(EditToolbar.selectionButtons[1], 0);
  EXPECT_EQ(GadgetBitmapName[std::size_t(EditToolbar.selectionButtons[1])], "SelFac.bmp");
  EXPECT_FALSE(GadgetTooltip[std::size_t(EditToolbar.selectionButtons[1])].empty());
  EXPECT_TRUE(noneHidden(EditToolbar.lockButtons));
  EXPECT_TRUE(allHidden(EditToolbar.ownLockButtons));
  EXPECT_EQ(ObjectLockRowShown, 0);
  EXPECT_TRUE(std::none_of(EditToolbar.boxPointButtons.begin(), EditToolbar.boxPointButtons.end(),
                           [](int id) { return id == 0 || GadgetEnabled[std::size_t(id)] == 0; }));
  ASSERT_NE(EditToolbar.dropCombo, 0);
  EXPECT_EQ(ItemCount(EditToolbar.dropCombo), 2);
  // Own axes put the six own-axes locks in the world row's place, and back.
  ModeLoopMessage = CommandMessage;
  EditModeCommand(21);
  EXPECT_EQ(AxisSystem, 1);
  EXPECT_EQ(ObjectLockRowShown, 1);
  EXPECT_TRUE(allHidden(EditToolbar.lockButtons));
  EXPECT_TRUE(noneHidden(EditToolbar.ownLockButtons));
  EditModeCommand(45);
  EXPECT_EQ(AxisLock, 4);
  EditModeCommand(20);
  EXPECT_EQ(ObjectLockRowShown, 0);
  EXPECT_TRUE(noneHidden(EditToolbar.lockButtons));
  // Moving points takes the children choice away and sets it back to
  // "with the parent".
  MoveChildrenOff = 1;
  SelectionMode = 1;
  UpdateEditToolbarState();
  EXPECT_EQ(MoveChildrenOff, 0);
  EXPECT_EQ(GadgetEnabled[std::size_t(EditToolbar.childrenButtons[1])], 0);
  SelectionMode = 0;
  UpdateEditToolbarState();
  EXPECT_EQ(GadgetEnabled[std::size_t(EditToolbar.childrenButtons[1])], 1);
  // At an animation frame only whole objects and the kinematics are offered.
  CurrentFrame = 4;
  BuildEditToolbar(true);
  UpdateEditToolbarState();
  EXPECT_FALSE(hidden(EditToolbar.selectionButtons[0]));
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(hidden(EditToolbar.selectionButtons[std::size_t(k)])) << k;
  EXPECT_TRUE(noneHidden(EditToolbar.kinematicsButtons));
  EXPECT_NE(EditToolbar.keyMoveButtons[0], 0);
  CurrentFrame = 0;
  UpdateEditToolbarState();
  EXPECT_FALSE(hidden(EditToolbar.selectionButtons[1]));
  // Moving the object axes leaves the box points unused.
  AxisEditing = 1;
  BuildEditToolbar(true);
  EXPECT_TRUE(std::all_of(EditToolbar.boxPointButtons.begin(), EditToolbar.boxPointButtons.end(),
                          [](int id) { return id != 0 && GadgetEnabled[std::size_t(id)] == 0; }));
  AxisEditing = 0;
  BuildEditToolbar(false);
  EXPECT_EQ(EditToolbar.dropCombo, 0);
}

TEST_F(EditDragTest, TheCameraDialsTurnTheCameraAndFollowItsAngles) {
  EditorMode = ModeCamera;
  BuildCameraToolbar(true);
  const int heading = CameraToolbar.dials[1];
  ASSERT_NE(heading, 0);
  CameraAngle2 = 30;
  ShowCameraValues();
  EXPECT_EQ(GadgetValueText[std::size_t(heading)], "30.0");
  // A turn of the heading dial turns the camera and records one step.
  ModeLoopMessage = CommandMessage;
  GadgetResultNumber = -45;
  HandleCameraModeCommand(2);
  EXPECT_DOUBLE_EQ(CameraAngle2, -45);
  EXPECT_EQ(GadgetValueText[std::size_t(heading)], "-45.0");
  BuildCameraToolbar(false);
  EditorMode = ModeEditObjects;
}

}  // namespace
// Routed from the edit mode, the modelling and animation buttons only
// change the frame shown: no step of their own, the save mark as it was.
// The move to frame 0 and back is the mode's step each way, and a step
// marks the scene changed whatever the mark was before.
TEST_F(EditDragTest, TheModellingAndAnimationButtonsRecordStepsThatUndoAndRedo) {
  LastFrame = 50;
  CurrentFrame = 30;
  PushUndoStep("start");
  const int base = UndoCount;
  SceneModified = 0;
  ASSERT_TRUE(RouteSharedCommand(TimeBarModellingCommand));
  EXPECT_EQ(CurrentFrame, 0);
  ASSERT_EQ(UndoCount, base + 1);
  EXPECT_EQ(UndoTitle[std::size_t(UndoCount)], GeneralTexts[71]);
  EXPECT_NE(SceneModified, 0);
  StepUndo(-1);
  EXPECT_EQ(CurrentFrame, 30);
  StepUndo(+1);
  EXPECT_EQ(CurrentFrame, 0);
  ASSERT_TRUE(RouteSharedCommand(TimeBarAnimationCommand));
  EXPECT_EQ(CurrentFrame, 30);
  ASSERT_EQ(UndoCount, base + 2);
  EXPECT_EQ(UndoTitle[std::size_t(UndoCount)], GeneralTexts[72]);
  StepUndo(-1);
  EXPECT_EQ(CurrentFrame, 0);
  StepUndo(+1);
  EXPECT_EQ(CurrentFrame, 30);
  // At the animation frame the return does nothing, and records nothing.
  ASSERT_TRUE(RouteSharedCommand(TimeBarAnimationCommand));
  EXPECT_EQ(UndoCount, base + 2);
}

}  // namespace hv
