/*
 * Runs the selection, hiding, view, camera, grouping and delete commands on small scenes and
 * checks the global state they leave behind. A test adds objects, sets flags in group 1, calls a
 * command and then reads the object arrays. UndoTitleList doubles as evidence of whether a command
 * counted as a change, so several tests require it to stay empty. Children are made straight after
 * their parent is added, because MakeChildOfRowAbove depends on the order of the rows.
 */
#include "core/object_commands.h"
#include "app/view_commands.h"
#include "generators/group_command.h"

#include <gtest/gtest.h>

#include "core/camera_angles.h"
#include "generators/helper_object.h"
#include "scene_fixture.h"

namespace hv::testing {
namespace {

using ObjectCommandsTest = SceneTest;

TEST_F(ObjectCommandsTest, DeselectAllCountsAnActiveObjectAsAChange) {
  const int a = AddCube("a", 0, 1);
  // The object is made active without a call to Select, so the active entry alone has to count as
  // something to undo.
  GroupActiveObject[1] = a;
  DeselectAllObjects();
  EXPECT_EQ(GroupActiveObject[1], 0);
  ASSERT_EQ(UndoTitleList().size(), 1u);
  EXPECT_EQ(UndoTitleList().back(), "general 77");
  DeselectAllObjects();  // nothing left to change
  EXPECT_EQ(UndoTitleList().size(), 1u);
}

TEST_F(ObjectCommandsTest, ShowAllSelectsObjectsBelowASelectedParent) {
  const int parent = AddCube("parent", 0, 1);
  const int child = AddCube("child", 2, 3);
  MakeChildOfRowAbove(child);
  const int other = AddCube("other", 4, 5);
  const int otherChild = AddCube("otherChild", 6, 7);
  MakeChildOfRowAbove(otherChild);
  // Selecting the parent is what separates the two hidden children: both get shown again, but
  // selection spreads only to the one below this parent.
  Select(parent);
  ObjectShownInGroup[child][1] = 0;
  ObjectShownInGroup[otherChild][1] = 0;
  ShowAllObjects();
  EXPECT_EQ(ObjectShownInGroup[child][1], 1);
  EXPECT_EQ(ObjectSelectedInGroup[child][1], 1);
  EXPECT_EQ(ObjectShownInGroup[otherChild][1], 1);
  EXPECT_EQ(ObjectSelectedInGroup[otherChild][1], 0);
  EXPECT_EQ(ObjectSelectedInGroup[other][1], 0);
  EXPECT_EQ(TextureMapsStale, 1);
}

TEST_F(ObjectCommandsTest, SelectAllAndHideCommands) {
  const int a = AddCube("a", 0, 1);
  const int b = AddCube("b", 2, 3);
  const int hidden = AddCube("hidden", 4, 5);
  ObjectShownInGroup[hidden][1] = 0;
  SelectAllVisibleObjects();
  EXPECT_EQ(ObjectSelectedInGroup[a][1], 1);
  EXPECT_EQ(ObjectSelectedInGroup[b][1], 1);
  EXPECT_EQ(ObjectSelectedInGroup[hidden][1], 0);
  // Asks that some object became active, without fixing which one.
  EXPECT_NE(GroupActiveObject[1], 0);
  // Taking b out of the selection leaves a as the one object HideSelectedObjects may hide.
  Select(b, false);
  HideSelectedObjects();
  EXPECT_EQ(ObjectShownInGroup[a][1], 0);
  EXPECT_EQ(ObjectShownInGroup[b][1], 1);
  EXPECT_EQ(GroupActiveObject[1], 0);
  HideAllObjects();
  EXPECT_EQ(ObjectShownInGroup[b][1], 0);
  EXPECT_EQ(UndoTitleList().size(), 3u);
}

TEST_F(ObjectCommandsTest, HideFlagsSkipTheKindsThatCannotTakeThem) {
  const int camera = AddMesh("camera", {}, {}, KindCamera);
  const int background = AddMesh("background", {}, {}, KindBackground);
  const int null = AddCube("null", 0, 1);
  ObjectRecords[null].IsNullObject = 1;
  for (int o : {camera, background, null}) Select(o);
  // The arguments are the new flag value, an object number where 0 means the selection, and
  // whether to record an undo step. The camera and the null object refuse the render flag, so
  // nothing changes and no title is added.
  SetHideInRenderOfSelected(1, 0, true);
  EXPECT_EQ(ObjectRecords[camera].HiddenInFinalRender, 0);
  EXPECT_EQ(ObjectRecords[null].HiddenInFinalRender, 0);
  EXPECT_TRUE(UndoTitleList().empty());
  // The same selection does give a change here, because a camera can be hidden in viewports. The
  // background still refuses, yet one undo title appears.
  SetHideInViewportsOfSelected(1, 0, true);
  EXPECT_EQ(ObjectRecords[camera].HiddenInViewportRender, 1);
  EXPECT_EQ(ObjectRecords[background].HiddenInViewportRender, 0);
  EXPECT_EQ(UndoTitleList().size(), 1u);
}

// The flag travels both ways: hiding the fire object hides its lamp, and showing the lamp shows
// the fire object again. The link needs IsFireChild as well as the lamp's place below the fire
// object.
TEST_F(ObjectCommandsTest, FireObjectAndItsLightHideTogether) {
  const int fire = AddCube("fire", 0, 1);
  ObjectRecords[fire].FireObject = 1;
  const int lamp = AddLight("fire lamp", LightLamp);
  ObjectRecords[lamp].IsFireChild = 1;
  MakeChildOfRowAbove(lamp);
  SetHideInViewportsOfSelected(1, fire, false);
  EXPECT_EQ(ObjectRecords[lamp].HiddenInViewportRender, 1);
  SetHideInViewportsOfSelected(0, lamp, false);
  EXPECT_EQ(ObjectRecords[fire].HiddenInViewportRender, 0);
  EXPECT_TRUE(UndoTitleList().empty());
  // Passing false for the undo argument suppresses the title, but the scene still counts as
  // modified.
  EXPECT_EQ(SceneModified, 0xff);
}

TEST_F(ObjectCommandsTest, CentreViewNeedsAnObjectWithAPlace) {
  const int background = AddMesh("background", {}, {}, KindBackground);
  const int ambient = AddLight("ambient", LightAmbient);
  // Neither a background nor an ambient light has a position, so this selection must leave the
  // view where it was.
  Select(background);
  Select(ambient);
  ViewCentre = {1, 2, 3};
  CentreViewOnSelection();
  EXPECT_TRUE(UndoTitleList().empty());
  EXPECT_EQ(ViewCentre[0], 1);
  const int cube = AddCube("cube", 10, 20, 0, 10, -4, 0);
  Select(cube);
  // The background and the ambient light are still selected but add nothing to the bounds. The
  // centre comes from the cube: x = (10 + 20) / 2 = 15 and z = (-4 + 0) / 2 = -2.
  CentreViewOnSelection();
  EXPECT_EQ(ViewCentre[0], 15);
  EXPECT_EQ(ViewCentre[2], -2);
  EXPECT_EQ(UndoTitleList().back(), "general 3");
  EXPECT_EQ(EditorMode, 1);
}

TEST_F(ObjectCommandsTest, MoveToViewCentreStaysInsideTheWorldBound) {
  const int cube = AddCube("cube", 0, 10);
  Select(cube);
  // Centred on the bound itself, the cube of width 10 would stick out by 5. The move is pulled
  // back by that much, which puts its far face on the limit and its centre 5 inside.
  ViewCentre = {WorldHalfLimit, 0, 0};
  MoveSelectionToViewCentre();
  double minX = PointFrame0X[ObjectFirstPoint[cube]], maxX = minX;
  for (int p = ObjectFirstPoint[cube]; p <= ObjectLastPoint[cube]; ++p) {
    minX = std::min(minX, PointFrame0X[p]);
    maxX = std::max(maxX, PointFrame0X[p]);
  }
  EXPECT_EQ(maxX, WorldHalfLimit);
  EXPECT_EQ(minX, WorldHalfLimit - 10);
  EXPECT_EQ(ObjectCentre[cube][0], WorldHalfLimit - 5);
  EXPECT_EQ(UndoTitleList().back(), "general 4");
}

TEST_F(ObjectCommandsTest, AimCameraTurnsItTowardsTheSelection) {
  const int camera = AddCube("camera", -1, 1, -1, 1, -1001, -999);
  // Starting from a cube gives the camera a centre, here (0, 0, -1000), and an axis frame for the
  // command to turn.
  ObjectKind[camera] = KindCamera;
  CurrentCamera = static_cast<std::int16_t>(camera);
  const int target = AddCube("target", 995, 1005, -5, 5, -5, 5);
  Select(target);
  AimCameraAtSelection();
  // From (0, 0, -1000) towards (1000, 0, 0): half way between +z and +x.
  EXPECT_NEAR(CameraAngle2, -45, 1e-9);
  EXPECT_NEAR(CameraAngle1, 0, 1e-9);
  const AxisFrame& frame = ObjectAxisFrame[camera];
  // The axis from point 4 to point 5 must have equal x and z parts, like the direction (1000, 0,
  // 1000) to the target. This checks that the object turned along with the camera angles.
  EXPECT_NEAR(frame[5][0] - frame[4][0], frame[5][2] - frame[4][2], 1e-9);
  EXPECT_EQ(UndoTitleList().back(), "general 21");
}

TEST_F(ObjectCommandsTest, GroupingLinksTheSelectionBelowANewGroupObject) {
  const int a = AddCube("a", 0, 1);
  const int ambient = AddLight("ambient", LightAmbient);
  const int b = AddCube("b", 2, 3);
  const int bChild = AddCube("bChild", 4, 5);
  MakeChildOfRowAbove(bChild);
  const int loose = AddCube("loose", 6, 7);
  ObjectName[loose] = "Group";  // the new group object's name must differ
  Select(a);
  Select(ambient);
  Select(b);
  GroupSelectedObjects();
  ASSERT_EQ(ObjectCount, 6);
  // The five existing objects keep their numbers because the group object is appended after them.
  const int group = 6;
  EXPECT_EQ(ObjectRecords[group].IsNullObject, 1);
  EXPECT_EQ(ObjectName[group], "Group 1");
  EXPECT_EQ(ParentOfObject(a), group);
  EXPECT_EQ(ParentOfObject(b), group);
  // bChild was not selected itself. It stays below b and so comes into the group with it.
  EXPECT_EQ(ParentOfObject(bChild), b);
  // The ambient light is left out of the group even though it was selected, and the command also
  // deselects it.
  EXPECT_EQ(ParentOfObject(ambient), 0);
  EXPECT_EQ(ParentOfObject(loose), 0);
  EXPECT_EQ(ObjectSelectedInGroup[ambient][1], 0);
  EXPECT_EQ(GroupActiveObject[1], group);
  EXPECT_EQ(GroupingInProgress, 0);
  EXPECT_EQ(UndoTitleList().back(), "general 48");
  // Every row once, parents before children.
  std::vector<int> seen(ObjectCount + 1, 0);
  for (int p = 1; p <= ObjectCount; ++p) ++seen[ObjectTreeOrder[p]];
  for (int o = 1; o <= ObjectCount; ++o) EXPECT_EQ(seen[o], 1);
  // The group has the highest object number but must be listed above its members, so list position
  // and object number differ.
  EXPECT_LT(ListPositionOfObject(group), ListPositionOfObject(a));
}

TEST_F(ObjectCommandsTest, DeleteKeyDeletesTheChosenObjects) {
  AddCube("a", 0, 1);
  const int b = AddCube("b", 2, 3);
  // Adding cubes selects nothing, so the key finds no object to delete and leaves no undo step.
  HandleDeleteKey();
  EXPECT_TRUE(UndoTitleList().empty());  // nothing chosen
  Select(b);
  HandleDeleteMenuItem();
  EXPECT_EQ(ObjectCount, 1);
  EXPECT_EQ(UndoTitleList().back(), "general 46");
}

}  // namespace
}  // namespace hv::testing
