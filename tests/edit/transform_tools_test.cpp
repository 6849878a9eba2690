// The scale and rotate tools: the turns of the typed angles, own axes and
// the align command, the scale of objects and points, the kinds that only
// move, the refusal at the world bound (exact, without drift), and the
// typed-value rules of the panels.
#include <cmath>

#include "edit/rotate_tool.h"
#include "edit/transform_engine.h"
#include "edit/transform_tools.h"
#include "mesh_fixture.h"
#include "ui/gadgets.h"
#include "ui/mode_loop.h"

namespace hv::testing {
namespace {

class TransformTools : public MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    AxisSystem = 0;
    ScaleToolFactors = {1, 1, 1};
    RotateToolAngles = {0, 0, 0};
    ScalePivotPerObject = ScaleParentOnly = RotatePivotPerObject = RotateParentOnly = 0;
    AlignToWorldAxes = 0;
    AxisFrameOnly = 0;
    ToolPivot = {0, 0, 0};
    HasEditTarget = 1;
  }
  static int AddPoint(const std::string& name, Point3 p) { return AddMesh(name, {p, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}}); }
  static std::vector<double> AllPointValues() {
    std::vector<double> v;
    for (int p = 1; p <= ObjectLastPoint[ObjectCount]; ++p)
      for (double x : {PointX[p], PointY[p], PointZ[p], PointDisplayX[p], PointFrame0X[p]}) v.push_back(x);
    return v;
  }
};

TEST_F(TransformTools, TypedAnglesTurnTheWorldAxes) {
  // (angles, point before, point after), pivot at the origin.
  struct Case {
    std::array<double, 3> angles;
    Point3 from, to;
  };
  const Case cases[] = {
      {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 90}, {1, 0, 0}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    ClearScene();
    const int o = AddPoint("p", c.from);
    Select(o);
    GroupActiveObject[CurrentObjectGroup] = o;
    RotateToolAngles = c.angles;
    ASSERT_TRUE(ApplyToolRotation());
    ExpectNear(P(o, 0), c.to);
    // The axis frame turns about the pivot with the points.
    EXPECT_TRUE(ObjectChanged[o] == 1);
  }
}

TEST_F(TransformTools, OwnAxesTurnAboutTheObjectsFrameAndAlignUndoesIt) {
  const int o = AddCube("c", 0, 10);
  Select(o);
  GroupActiveObject[CurrentObjectGroup] = o;
  // Turn the object 90 degrees about world Z first: its X axis then points
  // along world -Y.
  RotateToolAngles = {0, 0, 90};
  ToolPivot = {5, 5, 5};
  ASSERT_TRUE(ApplyToolRotation());
  const AxisFrame f = ObjectAxisFrame[o];
  EXPECT_NEAR(f[1][1] - f[6][1], -5, 1e-9);
  // Own axes: a turn about the object's X axis (world -Y) through its origin.
  AxisSystem = 1;
  const Point3 before = P(o, 7);  // (10, 10, 10) turned
  RotateToolAngles = {90, 0, 0};
  ASSERT_TRUE(ApplyToolRotation());
  const Point3 after = P(o, 7);
  // The y coordinate (along the turning axis) stays; the origin is fixed.
  EXPECT_NEAR(after.y, before.y, 1e-9);
  EXPECT_NEAR(ObjectAxisFrame[o][6][0], f[6][0], 1e-9);
  // Aligning brings the object's X and Z axes onto the world's.
  AlignToWorldAxes = 1;
  ASSERT_TRUE(ApplyToolRotation());
  AlignToWorldAxes = 0;
  const AxisFrame g = ObjectAxisFrame[o];
  EXPECT_NEAR(g[1][0] - g[6][0], 5, 1e-9);
  EXPECT_NEAR(g[5][2] - g[6][2], 5, 1e-9);
  EXPECT_NEAR(g[3][1] - g[6][1], 5, 1e-9);
}

TEST_F(TransformTools, WorldScaleAboutThePivotAndPerObject) {
  const int a = AddCube("a", 0, 10);
  const int b = AddCube("b", 20, 30);
  Select(a);
  Select(b);
  ScaleToolFactors = {2, 1, 0.5};
  ASSERT_TRUE(ScaleSelectionWithBoundCheck());
  ExpectNear(P(b, 7), {60, 10, 5});
  EXPECT_NEAR(ObjectBox[b][1], 60, 1e-9);
  // The frame keeps its size and moves with its origin.
  EXPECT_NEAR(ObjectAxisFrame[b][6][0], 50, 1e-9);
  EXPECT_NEAR(ObjectAxisFrame[b][1][0] - ObjectAxisFrame[b][6][0], 5, 1e-9);
  ScalePivotPerObject = 1;
  ScaleToolFactors = {0.5, 1, 2};
  ASSERT_TRUE(ScaleSelectionWithBoundCheck());
  // Each about its own origin: b's centre stays.
  EXPECT_NEAR(ObjectCentre[b][0], 50, 1e-9);
  EXPECT_NEAR(ObjectBox[b][1] - ObjectBox[b][0], 10, 1e-9);
}

TEST_F(TransformTools, ShapeKeepingKindsMoveInsteadOfDeforming) {
  const int s = AddCube("sphere", 0, 10);
  ObjectKind[s] = 1;  // an analytic sphere
  const int plane = AddCube("plane", 20, 30);
  ObjectKind[plane] = KindGridPlane;
  Select(s);
  Select(plane);
  ToolPivot = {0, 0, 0};
  ScaleToolFactors = {2, 1, 1};
  const Point3 planeBefore = P(plane, 7);
  ASSERT_TRUE(ScaleSelectionWithBoundCheck());
  // The sphere's origin (5, 5, 5) goes to (10, 5, 5); its size stays.
  EXPECT_NEAR(ObjectBox[s][1] - ObjectBox[s][0], 10, 1e-9);
  EXPECT_NEAR(ObjectCentre[s][0], 10, 1e-9);
  ExpectNear(P(plane, 7), planeBefore);
  // Equal factors grow it.
  ScaleToolFactors = {2, 2, 2};
  ASSERT_TRUE(ScaleSelectionWithBoundCheck());
  EXPECT_NEAR(ObjectBox[s][1] - ObjectBox[s][0], 20, 1e-9);
  // In own axes unequal factors become 1: nothing changes.
  AxisSystem = 1;
  GroupActiveObject[CurrentObjectGroup] = s;
  const Bounds6 box = ObjectBox[s];
  ScaleToolFactors = {3, 1, 1};
  ScaleSelectionWithBoundCheck();
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(ObjectBox[s][k], box[k], 1e-9);
}

TEST_F(TransformTools, SelectedPointsAloneMove) {
  const int o = AddCube("c", 0, 10);
  Select(o);
  SelectionMode = 1;
  PointFlags[ObjectFirstPoint[o] + 7] |= 1u;
  ObjectHasSubSelection[o] = 1;
  AnySubSelection = 1;
  ScaleToolFactors = {2, 2, 2};
  ASSERT_TRUE(ScaleSelectionWithBoundCheck());
  ExpectNear(P(o, 7), {20, 20, 20});
  ExpectNear(P(o, 6), {0, 10, 10});
  EXPECT_NEAR(ObjectBox[o][1], 20, 1e-9);
  RotateToolAngles = {0, 0, 90};
  ASSERT_TRUE(ApplyToolRotation());
  ExpectNear(P(o, 7), {20, -20, 20});
  ExpectNear(P(o, 6), {0, 10, 10});
}

TEST_F(TransformTools, RefusalAtTheWorldBoundRestoresExactly) {
  // Far out on x and y: a scale pushes x past the bound, and so does a
  // turn by 45 degrees about z (the corner's distance from the axis is
  // above the bound).
  const double far = WorldHalfLimit - 100.0;
  const int o = AddCube("far", far - 10, far, far - 10.1, far - 0.3, 0.7, 10.9);
  Select(o);
  const std::vector<double> before = AllPointValues();
  const AxisFrame frame = ObjectAxisFrame[o];
  const Bounds6 box = ObjectBox[o];
  ToolPivot = {0.3, 0.1, 0.7};
  for (int round = 0; round < 5; ++round) {
    ScaleToolFactors = {1.7, 1.3, 0.9};
    EXPECT_FALSE(ScaleSelectionWithBoundCheck());
    RotateToolAngles = {0, 0, -45};
    EXPECT_FALSE(ApplyToolRotation());
  }
  EXPECT_EQ(TransformRefused, 1);
  EXPECT_EQ(AllPointValues(), before);
  EXPECT_EQ(ObjectAxisFrame[o], frame);
  EXPECT_EQ(ObjectBox[o], box);
  EXPECT_GT(AlertQueueCount, 0);
}

TEST_F(TransformTools, BackgroundAmbientLightsAndHiddenChildren) {
  const int parent = AddCube("parent", 0, 10);
  const int child = AddCube("child", 20, 30);
  MakeChildOfRowAbove(child);
  ObjectShownInGroup[child][CurrentObjectGroup] = 0;
  const int ambient = AddLight("ambient", LightAmbient);
  Select(parent);
  Select(ambient);
  ScaleToolFactors = {2, 2, 2};
  ASSERT_TRUE(ScaleSelectionWithBoundCheck());
  // The hidden child follows its parent; the ambient light is never taken.
  EXPECT_NEAR(ObjectBox[child][1], 60, 1e-9);
  EXPECT_EQ(ObjectChanged[ambient], 0);
  ScaleParentOnly = 1;
  ASSERT_TRUE(ScaleSelectionWithBoundCheck());
  EXPECT_NEAR(ObjectBox[child][1], 60, 1e-9);
  EXPECT_NEAR(ObjectBox[parent][1], 40, 1e-9);
}

TEST_F(TransformTools, TypedValuesAreHeldAtTheirBounds) {
  EXPECT_EQ(ClampScaleFactor(0), 0.01);
  EXPECT_EQ(ClampScaleFactor(250), 99.99);
  EXPECT_EQ(ClampTypedSize(0), 0.0001);
  EXPECT_EQ(FactorForSize(5, 0), 1.0);
  EXPECT_EQ(FactorForSize(30, 10), 3.0);
  ModeLoopMessage = CommandMessage;
  struct Case {
    double typed, angle;
  };
  for (const Case c : {Case{270, -90}, Case{-180, 180}, Case{725, 5}, Case{180, 180}}) {
    GadgetResultNumber = c.typed;
    HandleRotateToolCommand(TransformCommand::ValueY);
    EXPECT_NEAR(RotateToolAngles[1], c.angle, 1e-9) << c.typed;
  }
  GadgetResultNumber = 0;
  HandleScaleToolCommand(TransformCommand::ValueX);
  EXPECT_EQ(ScaleToolFactors[0], 0.01);
  // Apply with all factors 1 records nothing.
  ScaleToolFactors = {1, 1, 1};
  const int steps = UndoCount;
  HandleScaleToolCommand(TransformCommand::Apply);
  EXPECT_EQ(UndoCount, steps);
  ModeLoopMessage = 0;
}

TEST_F(TransformTools, ApplyRecordsOneStepAndTheTypedSizeScales) {
  const int o = AddCube("c", 0, 10);
  Select(o);
  GroupActiveObject[CurrentObjectGroup] = o;
  UpdateSelectionBounds();
  ModeLoopMessage = CommandMessage;
  const int steps = UndoCount;
  GadgetResultNumber = 40;
  HandleScaleToolCommand(TransformCommand::SizeX);
  EXPECT_EQ(UndoCount, steps + 1);
  EXPECT_NEAR(ObjectBox[o][1] - ObjectBox[o][0], 40, 1e-9);
  EXPECT_NEAR(ObjectBox[o][3] - ObjectBox[o][2], 10, 1e-9);
  RotateToolAngles = {0, 0, 90};
  HandleRotateToolCommand(TransformCommand::Apply);
  EXPECT_EQ(UndoCount, steps + 2);
  EXPECT_NEAR(ObjectBox[o][3] - ObjectBox[o][2], 40, 1e-9);
  ModeLoopMessage = 0;
}

TEST_F(TransformTools, DragRatiosAndDeltasFollowTheViewAndLock) {
  using A = std::array<double, 3>;
  struct ScaleCase {
    int kind;
    bool own;
    int lock;
    A extents;
    double mx, my;
    A ratios;
  };
  const ScaleCase scales[] = {
      {1, false, 0, {10, 10, 10}, 5, 0, {1.5, 1, 1}},
      {2, false, 2, {10, 10, 20}, 5, 5, {1, 1, 1.25}},    // vertical only: z in a front view
      {1, false, 3, {10, 20, 40}, 5, 1, {1.125, 1.125, 1.125}},  // growing: the smallest ratio
      {1, false, 4, {10, 10, 10}, 0, 5, {1.5, 1.5, 1}},    // not along the view axis
      {3, true, 5, {10, 20, 10}, 0, -2, {0.8, 1, 0.8}},    // shrinking: the largest
      {3, true, 1, {10, 20, 10}, 3, 1, {1, 1.15, 1}},
  };
  for (const ScaleCase& c : scales) {
    const A r = ScaleDragRatios(c.kind, c.own, c.lock, c.extents, c.mx, c.my);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(r[k], c.ratios[k], 1e-12) << c.kind << " " << c.lock;
  }
  struct TurnCase {
    int kind, lock;
    double dx, dy;
    A deltas;
  };
  const TurnCase turns[] = {
      {1, 0, 3, 4, {4, -3, 0}}, {4, 0, 3, 4, {-4, -3, 0}}, {2, 3, 1, 5, {0, -5, 0}},
      {5, 3, 1, 5, {0, 5, 0}},  {6, 2, 9, 2, {0, 0, 2}},   {3, 1, 2, 7, {0, -2, 0}},
  };
  for (const TurnCase& c : turns) EXPECT_EQ(RotateDragDeltas(c.kind, c.lock, c.dx, c.dy), c.deltas) << c.kind;
}

}  // namespace
}  // namespace hv::testing
