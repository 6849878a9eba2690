// The bone tool: bones built from a start point to the 3-D cursor (their
// shape, place, aim and chaining), the current bone and skin, the falloff
// fields and the point assignment of the points page.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/bones.h"
#include "edit/bone_mode.h"
#include "edit/mesh_edit_state.h"
#include "edit_fixture.h"

namespace hv::testing {
namespace {

// The tests drive the bone tool through its global state: they set the start point, cursor, page
// and assign mode, call a tool function and read the result back from the object tables, the
// selection and the undo count. BoneToolTest resets that state around each test, and
// BonePointsTest adds a skin with a null object and a bone below it. Where the binding is edited
// the order matters: make the bone and skin current, set the mode, load the weight work, change
// the selection, then refresh and read the entries.
class BoneToolTest : public EditTest {
 public:
  void SetUp() override {
    EditTest::SetUp();
    BoneModePage = 0;
    BoneAssignMode = 0;
    BoneAssignLastMode = 1;
    BoneWeightValue = 32767;
    BoneStartSet = 0;
    CursorPoint = {0, 0, 0};
    GroupActiveObject[1] = 0;
  }
  // These globals outlive a test, so marks and a current skin that belong to this scene are
  // dropped before the base fixture takes the scene down.
  void TearDown() override {
    PointBoundMarks.clear();
    PointWeightWork.clear();
    CurrentSkin = 0;
    BoneStartSet = 0;
    EditTest::TearDown();
  }
  // k counts from 0 within the object and is added to its first index in the shared point arrays.
  // On a long bone 0 is the base and 2 the tip.
  static Coords3 Point(int object, int k) {
    const int p = ObjectFirstPoint[object] + k;
    return {PointX[p], PointY[p], PointZ[p]};
  }
  static void ExpectNear(const Coords3& a, const Coords3& b, const char* what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-6) << what << " coordinate " << k;
  }
  // A bone from an explicit start to the cursor.
  static int BoneFromTo(const Coords3& start, const Coords3& end) {
    // With the flag set, CreateBone starts at BoneStartPoint. With it clear, it chains from the
    // active bone instead.
    BoneStartSet = 1;
    BoneStartPoint = start;
    CursorPoint = end;
    return CreateBone();
  }
};

TEST_F(BoneToolTest, ALongBoneRunsFromTheStartToTheCursor) {
  const struct {
    Coords3 start, end;
  } cases[] = {
      {{10, 20, 30}, {130, 20, 30}},     // along +x: 120 long
      {{0, 0, 0}, {0, 40, 0}},           // straight up
      {{5, -5, 5}, {-25, -45, 35}},      // any slant
      {{0, 0, 0}, {0, 0, -60}},          // along -z
      {{1, 2, 3}, {1, -98, 3}},          // straight down, the modelled pose
  };
  // All five bones are built in one scene, so from the second case on the previous bone is still
  // the active one. The parent of 0 checked below therefore shows that an explicit start overrides
  // chaining.
  for (const auto& c : cases) {
    const int before = ObjectCount;
    const int n = BoneFromTo(c.start, c.end);
    ASSERT_EQ(n, before + 1);
    EXPECT_EQ(ObjectRecords[n].BoneKind, 1);
    EXPECT_EQ(ObjectPointCount[n], 6) << "a four-sided double pyramid";
    ExpectNear(Point(n, 0), c.start, "base");
    ExpectNear(Point(n, 2), c.end, "tip");
    // Row 6 of the axis frame is the pivot and row 0 the end of the x axis, both as positions.
    // Equal heights of the two mean a level x axis.
    ExpectNear(ObjectAxisFrame[n][6], c.start, "the joint pivot");
    // The bone's own x axis stays horizontal (no roll).
    EXPECT_NEAR(ObjectAxisFrame[n][0][1] - ObjectAxisFrame[n][6][1], 0, 1e-6) << "no roll";
    EXPECT_EQ(ParentOfObject(n), 0) << "an explicit start makes a top-level bone";
    EXPECT_EQ(ObjectRecords[n].BoneSkin, 0);
    EXPECT_EQ(GroupActiveObject[1], n);
  }
  // The scene starts empty, so objects 1 and 2 are the bones of the first two cases, 120 and 40
  // long. For the second, 40 / 6 = 6.7 and 40 / 4 = 10 give way to the defaults 15 and 20.
  const int n = 1;
  EXPECT_FLOAT_EQ(ObjectRecords[n].BoneInnerRadius, 20.0f) << "120 / 6";
  EXPECT_FLOAT_EQ(ObjectRecords[n].BoneOuterRadius, 30.0f) << "120 / 4";
  EXPECT_FLOAT_EQ(ObjectRecords[2].BoneInnerRadius, 15.0f) << "40 / 6 is below the default";
  EXPECT_FLOAT_EQ(ObjectRecords[2].BoneOuterRadius, 20.0f);
  EXPECT_EQ(ObjectRecords[n].SmoothShading, 0);
  EXPECT_EQ(UndoCount, 5) << "one step per bone";
}

TEST_F(BoneToolTest, AShortBoneIsAJointDiamondCentredBelowTheStart) {
  // Start and cursor are only half a unit apart, which gives kind 2, a joint. Its centre lies 0.25
  // under the start, 10 - 0.25 = 9.75, and the cursor does not shift it sideways.
  const int n = BoneFromTo({10, 10, 10}, {10.5, 10, 10});
  ASSERT_GT(n, 0);
  EXPECT_EQ(ObjectRecords[n].BoneKind, 2);
  ExpectNear(ObjectCentre[n], {10, 9.75, 10}, "centre");
  EXPECT_NEAR(ObjectBox[n][1] - ObjectBox[n][0], 20, 1e-9) << "radius 10";
  EXPECT_NEAR(ObjectBox[n][3] - ObjectBox[n][2], 20, 1e-9);
  GroupActiveObject[1] = n;
  ExpectNear(GetBoneJoint({0, 0, 0}), ObjectCentre[n], "the joint is the centre");
}

TEST_F(BoneToolTest, CreateChainsBonesFromTheCurrentBonesTipUnderASkin) {
  const int skin = AddCube("skin", -50, 50, -50, 50, -50, 50);
  const int first = BoneFromTo({0, 0, 0}, {0, 30, 0});
  ASSERT_GT(first, 0);
  EXPECT_EQ(ObjectRecords[first].BoneSkin, 0) << "no skin before it is linked";
  // Linked under the mesh in the tree.
  ApplyHierarchyRowClick(1, 8, ObjectTreeDepth[0][ListPositionOfObject(first)], ObjectTreeDepth[1][ListPositionOfObject(first)]);
  // The depth tables are indexed by list row, not by object number, so the object is converted to
  // its row first.
  const int skinRow = ListPositionOfObject(skin);
  ASSERT_TRUE(LinkRowsToParent(true, ObjectTreeDepth[0][skinRow], ObjectTreeDepth[1][skinRow]));
  EXPECT_EQ(ObjectRecords[first].BoneSkin, skin) << "linked under the mesh, the mesh is its skin";
  GroupActiveObject[1] = first;
  Select(first);
  // Without an explicit start, CreateBone takes the active bone's tip (0, 30, 0) as the base and
  // that bone as the parent, and the new bone inherits its skin.
  BoneStartSet = 0;
  CursorPoint = {25, 30, 0};
  const int second = CreateBone();
  ASSERT_EQ(second, first + 1);
  EXPECT_EQ(ParentOfObject(second), first);
  ExpectNear(Point(second, 0), {0, 30, 0}, "starts at the first bone's tip");
  ExpectNear(Point(second, 2), {25, 30, 0}, "ends at the cursor");
  EXPECT_EQ(ObjectRecords[second].BoneSkin, skin);
  EXPECT_EQ(CurrentSkin, skin);
  EXPECT_EQ(GroupActiveObject[1], second);
  EXPECT_EQ(ObjectSelectedInGroup[first][1], 1) << "the rig is selected with the new bone";
  EXPECT_EQ(ObjectSelectedInGroup[skin][1], 1);
  ExpectNear(CursorPoint, {25, 30, 0}, "the cursor is at the new joint");
  EXPECT_EQ(BoneStartSet, 0);
}

// The active object is a plain mesh, so there is neither an explicit start nor a bone tip to chain
// from. The refusal returns 0 and must leave no object and no undo step behind.
TEST_F(BoneToolTest, WithoutAStartPointNothingIsBuilt) {
  AddCube("mesh", 0, 10);
  GroupActiveObject[1] = 1;
  CursorPoint = {50, 0, 0};
  EXPECT_EQ(CreateBone(), 0);
  EXPECT_EQ(ObjectCount, 1);
  EXPECT_EQ(UndoCount, 0);
}

TEST_F(BoneToolTest, TheAimTakesTheBonesMinusYOntoTheDirectionWithXHorizontal) {
  // Straight up and straight down are the degenerate directions: every horizontal x axis fits
  // them, so the checks accept any that completes a rotation.
  const Coords3 directions[] = {{1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {-3, 4, 12}, {2, -2, -1}};
  for (const Coords3& d : directions) {
    const MatrixTable m = BoneAimMatrix(d);
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The matrix is used from index 1, with the y axis in row 2, while the direction counts from
    // 0. For (-3, 4, 12) the length is 13, so the negated row is (-3/13, 4/13, 12/13).
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(-m[2][k + 1], d[k] / length, 1e-12) << "-y row, coordinate " << k;
    EXPECT_NEAR(m[1][2], 0, 1e-12) << "x stays horizontal";
    // A rotation: orthonormal rows, determinant +1.
    double det = m[1][1] * (m[2][2] * m[3][3] - m[2][3] * m[3][2]) - m[1][2] * (m[2][1] * m[3][3] - m[2][3] * m[3][1]) +
                 m[1][3] * (m[2][1] * m[3][2] - m[2][2] * m[3][1]);
    // A mirrored frame would pass the two checks above and give -1 here.
    EXPECT_NEAR(det, 1, 1e-12);
  }
}

TEST_F(BoneToolTest, RadiiKeepInnerBelowOuterAndWeightsComeFromTheField) {
  const int bone = BoneFromTo({0, 0, 0}, {0, 10, 0});
  ObjectRecords[bone].BoneInnerRadius = 10;
  ObjectRecords[bone].BoneOuterRadius = 20;
  // The second argument picks the radius, 0 inner and 1 outer. The one just set wins and pulls the
  // other along: inner 30 raises outer from 20 to 30, and below outer 5 lowers inner from 15 to 5.
  SetBoneRadius(bone, 0, 30);
  EXPECT_FLOAT_EQ(ObjectRecords[bone].BoneInnerRadius, 30);
  EXPECT_FLOAT_EQ(ObjectRecords[bone].BoneOuterRadius, 30);
  ObjectRecords[bone].BoneInnerRadius = 15;
  SetBoneRadius(bone, 1, 5);
  EXPECT_FLOAT_EQ(ObjectRecords[bone].BoneInnerRadius, 5);
  EXPECT_FLOAT_EQ(ObjectRecords[bone].BoneOuterRadius, 5);
  SetBoneRadius(bone, 1, -4);
  EXPECT_FLOAT_EQ(ObjectRecords[bone].BoneOuterRadius, 0.1f) << "clamped, not refused";
  // The field is held between 0.01 and 1 and scaled by 32767: 0.005 counts as 0.01 and gives
  // 327.67, rounded to 328, while 0.5 gives 16383.5, rounded to 16384. A value that is not a
  // number falls back to the full weight.
  const struct {
    double typed;
    int stored;
  } weights[] = {{0.005, 328}, {1.5, 32767}, {0.5, 16384}, {NAN, 32767}};
  for (const auto& w : weights) EXPECT_EQ(BoneWeightFromField(w.typed), w.stored) << w.typed;
}

class BonePointsTest : public BoneToolTest {
 public:
  void SetUp() override {
    BoneToolTest::SetUp();
    skin_ = AddCube("skin", 0, 10);
    null_ = AddCube("null", 0, 1);
    ObjectRecords[null_].IsNullObject = 1;
    // Each link depends on the row directly above, so the order of creation builds the chain from
    // skin to null object to bone.
    MakeChildOfRowAbove(null_);
    bone_ = AddCube("bone", 0, 2);
    ObjectRecords[bone_].BoneKind = 1;
    MakeChildOfRowAbove(bone_);
    // The skin is written straight into the record, without the linking command, so the flags
    // derived from it are updated right after.
    ObjectRecords[bone_].BoneSkin = skin_;
    UpdateBoneSkinFlags();
    Select(skin_);
    GroupActiveObject[1] = skin_;
    BoneModePage = 1;
    SelectionMode = 1;
  }
  int skin_ = 0, null_ = 0, bone_ = 0;
  // Flags and bone entries use scene-wide point numbers, so a corner 0 to 7 of the skin is
  // converted here.
  int P(int k) const { return ObjectFirstPoint[skin_] + k; }
  // Bit 0 of the flags is the selection. Writing it directly bypasses the selection code, so the
  // two summary flags are raised by hand.
  void SelectPoint(int k, bool on) {
    if (on) PointFlags[P(k)] |= 1u;
    else PointFlags[P(k)] &= ~1u;
    AnySubSelection = 1;
    ObjectHasSubSelection[skin_] = 1;
  }
};

TEST_F(BonePointsTest, AnActiveSkinMakesItsFirstBoneCurrentThroughANullObject) {
  SelectCurrentBoneAndSkin();
  EXPECT_EQ(GroupActiveObject[1], bone_);
  EXPECT_EQ(CurrentSkin, skin_);
  EXPECT_EQ(ObjectSelectedInGroup[skin_][1], 1);
  EXPECT_EQ(ObjectSelectedInGroup[bone_][1], 1);
  EXPECT_EQ(HasPointTarget, 1);
}

TEST_F(BonePointsTest, InPointsModeEverySelectionChangeRewritesTheBonesList) {
  SelectCurrentBoneAndSkin();
  BoneAssignMode = 1;
  BoneWeightValue = 20000;
  LoadBoneWeightWork();
  SelectPoint(0, true);
  SelectPoint(3, true);
  RefreshBoneBinding();
  auto entries = BonePointEntries(bone_);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, P(0));
  EXPECT_EQ(entries[0].second, 20000);
  EXPECT_EQ(BoundPointCount, 2);
  // The selection goes from corners 0 and 3 to 3 and 5. Corner 0 leaves the list, and the new
  // weight of 100 reaches only corner 5.
  BoneWeightValue = 100;
  SelectPoint(0, false);
  SelectPoint(5, true);
  RefreshBoneBinding();
  entries = BonePointEntries(bone_);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, P(3));
  EXPECT_EQ(entries[0].second, 20000) << "a point kept keeps its weight";
  EXPECT_EQ(entries[1].first, P(5));
  EXPECT_EQ(entries[1].second, 100) << "a new point takes the current weight";
  EXPECT_GE(UndoCount, 2);
}

TEST_F(BonePointsTest, InWeightsModeOnlyBoundPointsStaySelectedAndTakeTheWeight) {
  SelectCurrentBoneAndSkin();
  SetBonePoints(bone_, {{P(1), 32767}, {P(2), 32767}});
  BoneAssignMode = 2;
  BoneAssignLastMode = 2;
  LoadBoneWeightWork();
  // Starting from an empty selection leaves corner 1 as the only bound point among the three
  // picked.
  ClearSubSelection(false);
  for (int k : {1, 4, 6}) SelectPoint(k, true);
  RefreshBoneBinding();
  EXPECT_TRUE(PointFlags[P(1)] & 1u);
  EXPECT_FALSE(PointFlags[P(4)] & 1u) << "unbound points drop out";
  EXPECT_FALSE(PointFlags[P(6)] & 1u);
  EXPECT_EQ(BoneWeightValue, 32767) << "the one selected bound point shows its weight";
  BoneWeightValue = 8000;
  // Corner 2 is bound but not selected, so it keeps 32767.
  ApplyWeightToSelection();
  const auto entries = BonePointEntries(bone_);
  ASSERT_EQ(entries.size(), 2u) << "no point is added";
  EXPECT_EQ(entries[0].second, 8000);
  EXPECT_EQ(entries[1].second, 32767);
}

TEST_F(BonePointsTest, MarksShowAllBonesInPointsModeAndTheCurrentOneInWeightsMode) {
  const int other = AddCube("other bone", 0, 2);
  ObjectRecords[other].BoneKind = 1;
  MakeChildOfRowAbove(other);
  ObjectRecords[other].BoneSkin = skin_;
  SelectCurrentBoneAndSkin();
  // Three entries name only two different points, as corner 0 is in both lists, hence the count of
  // 2.
  SetBonePoints(bone_, {{P(0), 100}});
  SetBonePoints(other, {{P(7), 100}, {P(0), 100}});
  BoneAssignLastMode = 1;
  MarkBoundPoints();
  EXPECT_EQ(BoundPointCount, 2);
  // The marks have one slot per point of the skin, not of the scene, so they are indexed by
  // corner.
  ASSERT_EQ(PointBoundMarks.size(), 8u);
  EXPECT_EQ(PointBoundMarks[0], 1);
  EXPECT_EQ(PointBoundMarks[7], 1);
  BoneAssignLastMode = 2;
  MarkBoundPoints();
  EXPECT_EQ(BoundPointCount, 2) << "the count is of every bone";
  EXPECT_EQ(PointBoundMarks[0], 1);
  EXPECT_EQ(PointBoundMarks[7], 0) << "another bone's point is not drawn as bound";
}

}  // namespace
}  // namespace hv::testing
