// The selection's bounds and move pivot, the moves of objects and points,
// the numeric entry of the edit mode and the drop command.
#include "edit/drop.h"
#include "edit/edit_mode_loop.h"
#include "edit/move_selection.h"
#include "edit/selection_bounds.h"

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "edit/viewport_mouse.h"
#include "edit_fixture.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/mode_loop.h"

namespace hv::testing {
namespace {

class Moves : public EditTest {
 protected:
  void TearDown() override {
    CurrentFrame = 0;
    AxisSystem = 0;
    MoveChildrenOff = 0;
    DropChoice = 0;
    EditTest::TearDown();
  }
  static Coords3 PointOf(int object, int k) {
    const int p = ObjectFirstPoint[object] + k;
    return {PointX[p], PointY[p], PointZ[p]};
  }
};

TEST_F(Moves, TheBoxPointsFollowTheirTable) {
  const Bounds6 b{0, 10, 20, 30, 40, 50};
  const Coords3 expected[9] = {{0, 30, 40}, {10, 30, 40}, {0, 20, 40}, {10, 20, 40}, {0, 30, 50},
                               {10, 30, 50}, {0, 20, 50}, {10, 20, 50}, {5, 25, 45}};
  for (int n = 0; n < 9; ++n) EXPECT_EQ(BoxPointOf(b, n), expected[n]) << n;
  // In world axes with points selected the pivot comes from the displayed
  // box, which carries the pending offset once.
  const int m = AddCube("m", 0, 10, 20, 30, 40, 50);
  Select(m);
  GroupActiveObject[1] = m;
  for (int p = ObjectFirstPoint[m]; p <= ObjectLastPoint[m]; ++p) PointFlags[p] = 1;
  ObjectHasSubSelection[m] = 1;
  AnySubSelection = 1;
  SelectionMode = 1;
  UpdateSelectionBounds();
  PendingOffset = {1, 2, 3};
  UpdateGizmoExtents();
  MovePivotPoint = 5;
  EXPECT_EQ(ComputeMovePivot(), (Coords3{11, 32, 53}));
  MovePivotPoint = 2;
  EXPECT_EQ(ComputeMovePivot(), (Coords3{1, 22, 43}));
}

TEST_F(Moves, NothingSelectedOrOnlyAnAmbientLightGivesNoTarget) {
  const int ambient = AddLight("ambient", LightAmbient);
  Select(ambient);
  UpdateSelectionBounds();
  EXPECT_EQ(HasEditTarget, 0);
  EXPECT_EQ(ComputeMovePivot(), (Coords3{0, 0, 0}));
  // A parent gives the box of its subtree even when the child is not
  // selected.
  const int parent = AddCube("parent", 0, 10);
  const int child = AddCube("child", 50, 60, 0, 10, 0, 10);
  MakeChildOfRowAbove(child);
  Select(parent);
  UpdateSelectionBounds();
  EXPECT_EQ(HasEditTarget, 1);
  EXPECT_EQ(SelectionBounds[1], 60);
}

TEST_F(Moves, AChosenObjectIsPresentAtPointLevelBeforeAnyOfItsPointsIsPicked) {
  // A press at point or facet level needs a chosen object to pick on; the
  // first point can only be picked when that holds before any point is.
  const int m = AddCube("m", 0, 10);
  SelectionMode = 1;
  UpdateSelectionBounds();
  EXPECT_EQ(SelectionPresent, 0);
  Select(m);
  for (const int mode : {1, 7}) {
    EditorMode = std::int16_t(mode);
    UpdateSelectionBounds();
    EXPECT_EQ(HasEditTarget, 0) << mode;
    EXPECT_EQ(SelectionPresent, 1) << mode;
  }
  // The camera mode works on the chosen objects until a point is picked.
  EditorMode = 6;
  UpdateSelectionBounds();
  EXPECT_EQ(HasEditTarget, 1);
  EXPECT_EQ(SelectionPresent, 1);
  // An ambient light alone is chosen too, though it gives nothing to move.
  ObjectSelectedInGroup[m][1] = 0;
  Select(AddLight("ambient", LightAmbient));
  SelectionMode = 0;
  EditorMode = 1;
  UpdateSelectionBounds();
  EXPECT_EQ(HasEditTarget, 0);
  EXPECT_EQ(SelectionPresent, 1);
}

TEST_F(Moves, AParentMovesItsHiddenChildButNotItsShownOne) {
  const int parent = AddCube("parent", 0, 10);
  const int shown = AddCube("shown", 20, 30);
  MakeChildOfRowAbove(shown);
  const int hidden = AddCube("hidden", 40, 50);
  MakeChildOfRowAbove(hidden);
  ObjectTreeDepth[0][std::size_t(ListPositionOfObject(hidden))] = 1;  // a second child of the parent
  ObjectShownInGroup[hidden][1] = 0;
  Select(parent);
  PendingOffset = {5, 0, 0};
  EXPECT_TRUE(MoveSelectionByDelta());
  EXPECT_EQ(PendingOffset, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(ObjectCentre[parent][0], 10);
  EXPECT_EQ(ObjectCentre[shown][0], 25);
  EXPECT_EQ(ObjectCentre[hidden][0], 50);
  EXPECT_EQ(PointFrame0X[ObjectFirstPoint[hidden]], 45);
  // Both selected with the children switch off: only the parent moves.
  Select(shown);
  MoveChildrenOff = 1;
  PendingOffset = {5, 0, 0};
  MoveSelectionByDelta();
  EXPECT_EQ(ObjectCentre[parent][0], 15);
  EXPECT_EQ(ObjectCentre[shown][0], 25);
}

// With "track whole tree" on, a move at an animation frame keys the
// members of the moved tree that stay where they are.
TEST_F(Moves, TrackingTheWholeTreeKeysItsUnmovedMembersAtAnAnimationFrame) {
  const int parent = AddCube("parent", 0, 10);
  const int child = AddCube("child", 20, 30);
  MakeChildOfRowAbove(child);
  const int apart = AddCube("apart", 40, 50);
  Select(child);
  CurrentFrame = 10;
  ForceTrackTree = 1;
  const auto keyedAt10 = [](int object) {
    for (int k = 0; k <= KeyCount[0][std::size_t(object - 1)]; ++k)
      if (KeyFrame(0, object - 1, k) == 10) return true;
    return false;
  };
  PendingOffset = {5, 0, 0};
  EXPECT_TRUE(MoveSelectionByDelta());
  ForceTrackTree = 0;
  EXPECT_TRUE(keyedAt10(child));
  EXPECT_TRUE(keyedAt10(parent)) << "the tree's unmoved parent has no key";
  EXPECT_FALSE(keyedAt10(apart));
}

TEST_F(Moves, MovingPointsLeavesTheAxisFrameAndCarriesTheBox) {
  const int m = AddCube("m", 0, 10);
  Select(m);
  PointFlags[ObjectFirstPoint[m] + 1] = 1;  // the point (10, 0, 0)
  ObjectHasSubSelection[m] = 1;
  AnySubSelection = 1;
  const AxisFrame frame = ObjectAxisFrame[m];
  PendingOffset = {10, 0, 0};
  MoveSelectionByDelta();
  EXPECT_EQ(PointOf(m, 1), (Coords3{20, 0, 0}));
  EXPECT_EQ(PointOf(m, 3), (Coords3{10, 10, 0}));
  EXPECT_EQ(ObjectBox[m][1], 20);
  EXPECT_EQ(ObjectCentre[m][0], 10);
  EXPECT_EQ(ObjectAxisFrame[m], frame);
}

TEST_F(Moves, ARefusedMoveClearsItsPendingOffset) {
  const int m = AddCube("m", 0, 10);
  Select(m);
  // The key arrays are full at an animation frame and cannot grow.
  CurrentFrame = 5;
  KeyCount[0][std::size_t(m - 1)] = KeyCapacity;
  SetAvailableMemoryOverride(0);
  PendingOffset = {7, 0, 0};
  EXPECT_FALSE(MoveSelectionByDelta());
  EXPECT_EQ(PendingOffset, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(ObjectAxisFrame[m][6][0], 5);
  // The next move applies its own offset only.
  SetAvailableMemoryOverride(std::int64_t{1} << 30);
  KeyCount[0][std::size_t(m - 1)] = 1;
  CurrentFrame = 0;
  PendingOffset = {1, 0, 0};
  EXPECT_TRUE(MoveSelectionByDelta());
  EXPECT_EQ(ObjectCentre[m][0], 6);
}

TEST_F(Moves, AChildUnderAParentScaledAtTheFrameMovesByTheVectorItself) {
  const int parent = AddCube("parent", 0, 10);
  const int child = AddCube("child", 20, 30);
  MakeChildOfRowAbove(child);
  ResetObjectTracks(parent);
  ResetObjectTracks(child);
  // At frame 10 the parent's X axis is keyed at twice its length.
  CurrentFrame = 10;
  AxisFrame& f = ObjectAxisFrame[parent];
  f[1][0] = f[0][0] + 2 * (f[1][0] - f[0][0]);
  EnsureKeyRoomForObject(parent, 4);
  SetKeysAtCurrentFrame(parent, 4, true);
  StepCurrentFrame(0);
  // Along the parent's X axis the scale comes out; across it nothing does;
  // a top-level object and frame 0 keep the vector as it is.
  Coords3 v{10, 4, -2};
  ApplyParentScalesToPoint(child, v);
  EXPECT_NEAR(v[0], 5, 1e-9);
  EXPECT_NEAR(v[1], 4, 1e-9);
  EXPECT_NEAR(v[2], -2, 1e-9);
  v = {10, 4, -2};
  ApplyParentScalesToPoint(parent, v);
  EXPECT_EQ(v, (Coords3{10, 4, -2}));
  CurrentFrame = 0;
  ApplyParentScalesToPoint(child, v);
  EXPECT_EQ(v, (Coords3{10, 4, -2}));
  CurrentFrame = 10;

  // The move the user asked for is the move the child shows once the
  // parent scales it again.
  Select(child);
  const Coords3 before = ObjectAxisFrame[child][6];
  PendingOffset = {10, 4, 0};
  ASSERT_TRUE(MoveSelectionByDelta());
  EXPECT_NEAR(ObjectAxisFrame[child][6][0], before[0] + 10, 1e-6);
  EXPECT_NEAR(ObjectAxisFrame[child][6][1], before[1] + 4, 1e-6);
  EXPECT_NEAR(ObjectAxisFrame[child][6][2], before[2], 1e-6);
}

TEST_F(Moves, NumericEntryClampsToTheWorldAndApplyAligns) {
  // State 2: the view centre.
  EditModeVariant = 1;
  GadgetResultNumber = 1e9;
  GadgetPressPart = PressFieldEdited;
  CoordinateFieldCommand(23);
  EXPECT_EQ(ViewCentre[0], WorldHalfLimit);
  EXPECT_EQ(EditFieldUndoPending, 1);
  EditFieldUndoPending = 0;
  // State 1: a selection touching the bound does not move outward.
  EditModeVariant = 2;
  ViewCentre = {0, 0, 0};
  const int m = AddCube("m", WorldHalfLimit - 10, WorldHalfLimit);
  Select(m);
  GroupActiveObject[1] = m;
  UpdateSelectionBounds();
  MovePivotPoint = 8;
  GadgetResultNumber = WorldHalfLimit;
  CoordinateFieldCommand(23);
  EXPECT_EQ(ObjectBox[m][1], WorldHalfLimit);
  EXPECT_EQ(ShownCoordinates[0], WorldHalfLimit - 5);
  // Typing x = 100 puts the box centre there.
  GadgetResultNumber = 100;
  CoordinateFieldCommand(23);
  EXPECT_EQ(ObjectCentre[m][0], 100);
  // Apply brings the reference point onto the view centre: one step.
  ClearUndoHistory();
  ViewCentre = {-50, 0, 0};
  ApplyCommand();
  EXPECT_EQ(ObjectCentre[m][0], -50);
  ASSERT_EQ(UndoTitleList().size(), 1u);
  EXPECT_EQ(UndoTitleList()[0], "general 4");
}

TEST_F(Moves, ADropLandsOnTheHighestSurfaceOfATiltedFace) {
  // A ramp rising along x from y 0 (x 0) to y 100 (x 100), and a cube
  // above it from x 20 to 40.
  const int ramp = AddMesh("ramp", {{0, 0, -50}, {100, 100, -50}, {100, 100, 50}, {0, 0, 50}}, {{0, 1, 2}, {0, 2, 3}});
  const int cube = AddCube("cube", 20, 40, 200, 210, -5, 5);
  (void)ramp;
  Select(cube);
  GroupActiveObject[1] = cube;
  ClearUndoHistory();
  DropSelectionOntoObjects();
  // The corner at x 40 meets the ramp at y 40 first.
  EXPECT_NEAR(ObjectBox[cube][2], 40.001, 1e-9);
  EXPECT_EQ(UndoTitleList().size(), 1u);
  // Nothing below: nothing moves, no step.
  const int lone = AddCube("lone", 500, 510, 0, 10, 500, 510);
  for (int o = 1; o <= ObjectCount; ++o) Select(o, o == lone);
  DropSelectionOntoObjects();
  EXPECT_EQ(ObjectBox[lone][2], 0);
  EXPECT_EQ(UndoTitleList().size(), 1u);
}

TEST_F(Moves, UpwardRaysCatchASpikeBetweenTheDroppedPoints) {
  // A wide plate at y 100 over a spike rising to y 50 in its middle.
  const int spike = AddMesh("spike", {{-10, 0, -10}, {10, 0, -10}, {0, 50, 0}, {0, 0, 10}},
                            {{0, 1, 2}, {1, 3, 2}, {3, 0, 2}});
  const int plate = AddCube("plate", -100, 100, 100, 102, -100, 100);
  (void)spike;
  Select(plate);
  DropSelectionOntoObjects();
  EXPECT_NEAR(ObjectBox[plate][2], 50.001, 1e-6);
}

TEST_F(Moves, DropChoiceDecidesBlockOrEachHierarchy) {
  AddCube("floor", -100, 100, -10, 0, -100, 100);
  const int high = AddCube("high", 0, 10, 50, 60, 0, 10);
  const int low = AddCube("low", 20, 30, 20, 30, 0, 10);
  Select(high);
  Select(low);
  DropChoice = 0;
  DropSelectionOntoObjects();
  EXPECT_NEAR(ObjectBox[low][2], 0.001, 1e-9);
  EXPECT_NEAR(ObjectBox[high][2], 30.001, 1e-9);  // moved by the same 20
  DropChoice = 1;
  DropSelectionOntoObjects();
  EXPECT_NEAR(ObjectBox[high][2], 0.001, 1e-9);  // each by its own gap
  EXPECT_NEAR(ObjectBox[low][2], 0.001, 1e-6);
}

}  // namespace
}  // namespace hv::testing
