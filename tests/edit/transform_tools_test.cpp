// The scale and rotate tools: the turns of the typed angles, own axes and
// the align command, the scale of objects and points, the kinds that only
// move, the refusal at the world bound (exact, without drift), and the
// typed-value rules of the panels.
#include <cmath>
#include <functional>
#include <numbers>
#include <set>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/selection.h"
#include "animation/bones.h"
#include "edit/bone_mode.h"
#include "edit/edit_mode.h"
#include "edit/material_layer_choice.h"
#include "edit/mesh_edit_state.h"
#include "edit/texture_projection.h"
#include "edit/texture_projection_panel.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/undo.h"
#include "platform/testing.h"
#include "edit/rotate_tool.h"
#include "edit/selection_bounds.h"
#include "edit/tool_options.h"
#include "edit/transform_engine.h"
#include "edit/transform_tools.h"
#include "mesh_fixture.h"
#include "edit/hooks.h"
#include "edit/viewport_mouse.h"
#include "ui/language.h"
#include "ui/gadgets.h"
#include "ui/gesture_state.h"
#include "ui/hooks.h"
#include "viewport/display_options.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"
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
    DragUndoPending = ScaleUndoPending = 0;
  }
  // A selected 10-unit cube as the active object, the handlers' command
  // word set.
  static int AddActiveCube() {
    const int o = AddCube("c", 0, 10);
    Select(o);
    GroupActiveObject[CurrentObjectGroup] = o;
    UpdateSelectionBounds();
    ModeLoopMessage = CommandMessage;
    return o;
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
  const int o = AddActiveCube();
  const int steps = UndoCount;
  // A stepper held on the size field: each tick scales, one step for all
  // of them once the button is up.
  InjectMouse(0, MousePress, ButtonLeft, 0, 0, 0);
  for (double size : {30.0, 35.0, 40.0}) {
    GadgetResultNumber = size;
    HandleScaleToolCommand(TransformCommand::SizeX);
    EXPECT_NEAR(ObjectBox[o][1] - ObjectBox[o][0], size, 1e-9);
    ServeToolUndoSteps(true, false);
  }
  EXPECT_EQ(UndoCount, steps);
  InjectMouse(0, MouseRelease, ButtonLeft, 0, 0, 0);
  ServeToolUndoSteps(true, false);
  EXPECT_EQ(UndoCount, steps + 1);
  ServeToolUndoSteps(true, false);
  EXPECT_EQ(UndoCount, steps + 1);
  EXPECT_NEAR(ObjectBox[o][1] - ObjectBox[o][0], 40, 1e-9);
  EXPECT_NEAR(ObjectBox[o][3] - ObjectBox[o][2], 10, 1e-9);
  RotateToolAngles = {0, 0, 90};
  HandleRotateToolCommand(TransformCommand::Apply);
  EXPECT_EQ(UndoCount, steps + 2);
  EXPECT_NEAR(ObjectBox[o][3] - ObjectBox[o][2], 40, 1e-9);
  ModeLoopMessage = 0;
}

TEST_F(TransformTools, ATypedSizeInOwnAxesIsMeasuredAndScaledAlongTheObjectsAxes) {
  const int o = AddCube("c", 0, 10, 0, 20, 0, 10);
  Select(o);
  GroupActiveObject[CurrentObjectGroup] = o;
  ModeLoopMessage = CommandMessage;
  // The object's own X axis turned onto world Y.
  AxisSystem = 1;
  RotateToolAngles = {0, 0, 90};
  ASSERT_TRUE(TurnActiveObjectAxisFrame(false));
  RotateToolAngles = {0, 0, 0};
  UpdateSelectionBounds();
  GadgetResultNumber = 40;
  HandleScaleToolCommand(TransformCommand::SizeX);
  EXPECT_NEAR(ObjectBox[o][3] - ObjectBox[o][2], 40, 1e-9);  // world Y: the object's X
  EXPECT_NEAR(ObjectBox[o][1] - ObjectBox[o][0], 10, 1e-9);
  EXPECT_NEAR(ObjectBox[o][5] - ObjectBox[o][4], 10, 1e-9);
  EXPECT_EQ(ScaleToolFactors, (std::array<double, 3>{2, 1, 1}));
  ServeToolUndoSteps(true, false);
  AxisSystem = 0;
  ModeLoopMessage = 0;
}

TEST_F(TransformTools, ConstrainedKindsForceTheUniformChoiceAndKeepTheirFactorsAlike) {
  namespace C = TransformCommand;
  const int o = AddActiveCube();
  SelectionMode = 0;
  // The axis button the user picks and the choice the kind leaves.
  struct Case {
    const char* name;
    int kind, bone, axes, button, lock;
  };
  const Case cases[] = {
      {"sphere, own axes", 1, 0, 1, 41, 3},        {"disc, world axes", 2, 0, 0, 52, 3},
      {"cylinder, world axes", 4, 0, 0, 50, 3},    {"cylinder, own Y", 3, 0, 1, 41, 1},
      {"cylinder, own X-Z plane", 6, 0, 1, 45, 5}, {"cylinder, own X", 6, 0, 1, 40, 3},
      {"bone, world axes", 0, 1, 0, 52, 3},        {"bone, own axes", 0, 1, 1, 40, 0},
      {"mesh", 0, 0, 1, 40, 0},
  };
  for (const Case& c : cases) {
    ObjectKind[o] = c.kind;
    ObjectRecords[std::size_t(o)].BoneKind = std::uint8_t(c.bone);
    AxisSystem = c.axes;
    HandleScaleToolCommand(c.button);
    EXPECT_EQ(AxisLock, c.lock) << c.name;
    // The forced choice is remembered: a cylinder's as its own-axes choice.
    const bool cylinder = c.kind == 3 || c.kind == 4 || c.kind == 6;
    if (c.lock == 3) {
      EXPECT_EQ(cylinder || c.axes == 1 ? ScaleObjectAxisChoice : ScaleWorldAxisChoice, 3) << c.name;
    }
  }
  // At the point level nothing is forced.
  ObjectKind[o] = 1;
  AxisSystem = 1;
  SelectionMode = 1;
  HandleScaleToolCommand(40);
  EXPECT_EQ(AxisLock, 0);
  SelectionMode = 0;

  // Typed factors in own axes: (kind, typed field, value, factors before,
  // factors after).
  struct Typing {
    int kind, axes, field;
    double value;
    std::array<double, 3> before, after;
  };
  const Typing typing[] = {
      {1, 1, C::ValueX, 2, {1, 1, 1}, {2, 2, 2}},          // a sphere's factor goes to all three
      {1, 0, C::ValueX, 2, {1, 1, 1}, {2, 1, 1}},          // not in world axes
      {3, 1, C::ValueX, 1.5, {1, 1, 1}, {1.5, 1, 1.5}},    // a cylinder's X goes to Z
      {3, 1, C::ValueZ, 0.5, {2, 1, 2}, {0.5, 1, 0.5}},    // and Z to X
      {3, 1, C::ValueY, 3, {2, 1, 1.5}, {1, 3, 1}},        // Y with X and Z apart resets them
      {0, 1, C::ValueY, 3, {2, 1, 1.5}, {2, 3, 1.5}},      // a mesh takes any factors
      {3, 1, C::ValueX, 250, {1, 1, 1}, {99.99, 1, 99.99}},  // held at the bound first
  };
  for (const Typing& t : typing) {
    ObjectKind[o] = t.kind;
    ObjectRecords[std::size_t(o)].BoneKind = 0;
    AxisSystem = t.axes;
    ScaleToolFactors = t.before;
    GadgetResultNumber = t.value;
    HandleScaleToolCommand(t.field);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(ScaleToolFactors[k], t.after[k]) << t.kind << " " << t.field;
  }
  // Apply with factors a sphere cannot take scales nothing.
  ObjectKind[o] = 1;
  AxisSystem = 1;
  ScaleToolFactors = {2, 1, 1};
  const int steps = UndoCount;
  const auto box = ObjectBox[o];
  HandleScaleToolCommand(C::Apply);
  EXPECT_EQ(ScaleToolFactors, (std::array<double, 3>{1, 1, 1}));
  EXPECT_EQ(ObjectBox[o], box);
  EXPECT_EQ(UndoCount, steps);

  // A bone typed to a new size on one world axis is scaled alike on all
  // three.
  ObjectKind[o] = 0;
  ObjectRecords[std::size_t(o)].BoneKind = 1;
  AxisSystem = 0;
  ToolPivot = {0, 0, 0};
  GadgetResultNumber = 20;
  HandleScaleToolCommand(C::SizeY);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(ObjectBox[o][2 * k + 1] - ObjectBox[o][2 * k], 20, 1e-9) << k;
  ServeToolUndoSteps(true, false);
  EXPECT_EQ(UndoCount, steps + 1);
  ObjectRecords[std::size_t(o)].BoneKind = 0;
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
      // A drag begun in the camera view: only the uniform choices scale,
      // on all three axes.
      {0, false, 1, {10, 10, 10}, 5, 5, {1, 1, 1}},
      {0, false, 4, {10, 10, 10}, 0, 5, {1.5, 1.5, 1.5}},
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
      {0, 0, 3, 4, {0, 0, 0}},  // nothing turns in the camera view
  };
  for (const TurnCase& c : turns) EXPECT_EQ(RotateDragDeltas(c.kind, c.lock, c.dx, c.dy), c.deltas) << c.kind;
}

TEST_F(TransformTools, AxisButtonsSetTheChoiceOfTheirAxisSystemAndTheSystemBringsItBack) {
  ModeLoopMessage = CommandMessage;
  ScaleWorldAxisChoice = RotateWorldAxisChoice = 0;
  ScaleObjectAxisChoice = 3;
  RotateObjectAxisChoice = 2;
  struct Case {
    bool scale;
    int axes, command, lock;  // lock -1: the button is none of that set
  };
  const Case cases[] = {
      {true, 0, 50, 0},  {true, 0, 51, 4},  {true, 0, 52, 1},  {true, 0, 54, 3}, {true, 0, 44, -1},
      {true, 1, 40, 0},  {true, 1, 46, 6},  {true, 1, 52, -1}, {false, 0, 51, 1}, {false, 0, 43, 3},
      {false, 0, 40, -1}, {false, 1, 42, 2}, {false, 1, 43, -1}, {false, 1, 50, -1},
  };
  for (const Case& c : cases) {
    AxisSystem = c.axes;
    AxisLock = 5;
    c.scale ? HandleScaleToolCommand(c.command) : HandleRotateToolCommand(c.command);
    EXPECT_EQ(AxisLock, c.lock < 0 ? 5 : c.lock) << c.scale << " " << c.command;
  }
  // The last choice of each system comes back with it.
  EXPECT_EQ(ScaleWorldAxisChoice, 3);
  EXPECT_EQ(ScaleObjectAxisChoice, 6);
  AxisSystem = 1;
  HandleScaleToolCommand(TransformCommand::WorldAxes);
  EXPECT_EQ(AxisSystem, 0);
  EXPECT_EQ(AxisLock, 3);
  HandleScaleToolCommand(TransformCommand::ObjectAxes);
  EXPECT_EQ(AxisLock, 6);
  HandleRotateToolCommand(TransformCommand::WorldAxes);
  EXPECT_EQ(AxisLock, 3);
  ModeLoopMessage = 0;
  AxisSystem = 0;
}

int g_mode = 3;
int RunningMode() { return g_mode; }

// One front view (kind 1) of 200 x 200 pixels, 2 pixels a unit, centred on
// the origin, in the editor mode g_mode.
class FrontView {
 public:
  static constexpr WindowId View = 7001;
  void Open() {
    kept_ = UiHookTable.editorMode;
    UiHookTable.editorMode = RunningMode;
    keptCount_ = ViewportCount;
    ViewportCount = 1;
    ViewportRecords[1].Window = View;
    ViewportRecords[1].ViewKind = 1;
    DrawRegion[1].CentreX = 100;
    DrawRegion[1].CentreY = 100;
    keptScale_ = ViewScale;
    ViewScale = 2;
    ViewCentre = {0, 0, 0};
    SnapOn = 0;
    CrosshairGrabbed = 0;
  }
  void Close() {
    UiHookTable.editorMode = kept_;
    ViewportRecords[1] = ViewportRecord{};
    ViewportCount = keptCount_;
    ViewScale = keptScale_;
    CrosshairGrabbed = 0;
    ViewportPressActive = 0;
  }
  // A plain press at the pixel and the drag's moves to the others, each
  // handed to the tool's handler as the viewport events do.
  static void Drag(void (*handler)(WindowId), std::initializer_list<std::pair<int, int>> path) {
    ViewportPressActive = 255;
    NavigateOp = 0;
    FirstDragStep = 255;
    for (const auto& [x, y] : path) {
      MouseX = std::int16_t(x);
      MouseY = std::int16_t(y);
      handler(View);
    }
    ViewportPressActive = 0;
    FirstDragStep = 255;
  }

 private:
  decltype(UiHookTable.editorMode) kept_ = nullptr;
  std::int16_t keptCount_ = 0;
  double keptScale_ = 1;
};

// The material-layer layout of both tools, driven through their command
// handlers: a cube with one layer of the given material kind.
class ToolLayerLayout : public TransformTools {
 protected:
  void SetUp() override {
    TransformTools::SetUp();
    LayerEditing = 0;
    CurrentLayerChoice = 0;
    PickedLayerWords = {};
    SelectionMode = 1;
    cube_ = AddCube("c", 0, 10);
    Select(cube_);
    GroupActiveObject[CurrentObjectGroup] = cube_;
    ModeLoopMessage = CommandMessage;
  }
  void TearDown() override {
    LayerEditing = 0;
    TransformTools::TearDown();
  }
  void AddLayer(bool bitmap, Coords3 a1 = {1, 0, 0}, Coords3 a2 = {0, 1, 0}, Coords3 a3 = {0, 0, 1}) {
    ASSERT_TRUE(AddMaterial(0));
    MaterialRecords[std::size_t(MaterialCount)].Kind = bitmap ? 1 : 0;
    MaterialLayerEntry e;
    e.Material = MaterialCount;
    e.Axis1 = a1;
    e.Axis2 = a2;
    e.Axis3 = a3;
    ASSERT_TRUE(AppendMaterialLayerEntry(cube_, 0, e));
  }
  MaterialLayerEntry Layer() const {
    return GetMaterialLayerEntry(ObjectMaterialLayers[cube_][0], 0);
  }
  void Typed(void (*handler)(int), int command, double value) {
    GadgetResultNumber = value;
    handler(command);
  }
  int cube_ = 0;
};

TEST_F(ToolLayerLayout, TheScaleToolsLayerPageScalesTheChosenLayerWithOneUndoStepEach) {
  namespace C = TransformCommand;
  AddLayer(false);
  HandleScaleToolCommand(C::LayerTab);
  ASSERT_EQ(LayerEditing, 1);
  EXPECT_EQ(SelectionMode, 2);  // layers work on facets
  EXPECT_EQ(HasEditTarget, 1);
  // (typed, kept): held within 0.01..9999.99.
  const std::pair<double, float> cases[] = {{2.5, 2.5f}, {0.001, 0.01f}, {20000, 9999.99f}};
  for (const auto& [typed, kept] : cases) {
    const int steps = UndoCount;
    Typed(HandleScaleToolCommand, C::ValueX, typed);
    EXPECT_FLOAT_EQ(Layer().Scale, kept) << typed;
    // The step waits for the loop's pass with no button held.
    EXPECT_EQ(UndoCount, steps) << typed;
    ServeToolUndoSteps(true, false);
    EXPECT_EQ(UndoCount, steps + 1) << typed;
  }
  // The object factors are not touched, nor the cube's points.
  EXPECT_EQ(ScaleToolFactors, (std::array<double, 3>{1, 1, 1}));
  // The objects tab brings back the point level kept on entering.
  HandleScaleToolCommand(C::ObjectsTab);
  EXPECT_EQ(LayerEditing, 0);
  EXPECT_EQ(SelectionMode, 1);
}

TEST_F(ToolLayerLayout, ABitmapLayerHasTwoScalesAndOneToOneResetsBoth) {
  namespace C = TransformCommand;
  AddLayer(true);
  HandleScaleToolCommand(C::LayerTab);
  Typed(HandleScaleToolCommand, C::ValueX, 3);
  Typed(HandleScaleToolCommand, C::ValueY, 0.5);
  EXPECT_FLOAT_EQ(Layer().BitmapScale1, 3);
  EXPECT_FLOAT_EQ(Layer().BitmapScale2, 0.5);
  EXPECT_FLOAT_EQ(Layer().Scale, 1);
  // The drag's direction choice.
  HandleScaleToolCommand(C::LayerScaleModeBase + 1);
  EXPECT_EQ(LayerScaleMode, 1);
  const int steps = UndoCount;
  HandleScaleToolCommand(C::Reset);
  EXPECT_FLOAT_EQ(Layer().BitmapScale1, 1);
  EXPECT_FLOAT_EQ(Layer().BitmapScale2, 1);
  EXPECT_EQ(UndoCount, steps + 1);
  // Without a layer nothing is stored and no step recorded.
  CurrentLayerChoice = 0;
  ResolveCurrentMaterialLayer();
  Typed(HandleScaleToolCommand, C::ValueX, 7);
  EXPECT_FLOAT_EQ(Layer().BitmapScale1, 1);
  EXPECT_EQ(UndoCount, steps + 1);
}

TEST_F(ToolLayerLayout, TheRotateToolsLayerPageTurnsThePlacementNotTheMesh) {
  namespace C = TransformCommand;
  // The layer's own frame: X along world Y, Y along world -X; its X axis
  // twice as long.
  AddLayer(false, {0, 2, 0}, {-1, 0, 0}, {0, 0, 1});
  const std::vector<double> points = AllPointValues();
  RotateLayerAxisSystem = 0;
  HandleRotateToolCommand(C::LayerTab);
  ASSERT_EQ(LayerEditing, 1);
  EXPECT_EQ(AxisSystem, 0);
  struct Case {
    int axes;  // 12 world, 13 own
    std::array<double, 3> angles;
    Coords3 axis1, axis2;  // after the turn, from the starting frame
  };
  const Case cases[] = {
      // About world Z: (x, y) -> (y, -x), as for points.
      {C::WorldAxes, {0, 0, 90}, {2, 0, 0}, {0, 1, 0}},
      // About the layer's own X: its Y goes onto its Z, X stays.
      {C::ObjectAxes, {90, 0, 0}, {0, 2, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    MaterialLayerEntry e = Layer();
    e.Axis1 = {0, 2, 0};
    e.Axis2 = {-1, 0, 0};
    e.Axis3 = {0, 0, 1};
    SetMaterialLayerEntry(ObjectMaterialLayers[cube_][0], 0, e);
    HandleRotateToolCommand(c.axes);
    EXPECT_EQ(RotateLayerAxisSystem, c.axes == C::ObjectAxes ? 1 : 0);
    RotateToolAngles = c.angles;
    const int steps = UndoCount;
    HandleRotateToolCommand(C::Apply);
    EXPECT_EQ(UndoCount, steps + 1);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(Layer().Axis1[k], c.axis1[k], 1e-9) << c.axes << " " << k;
      EXPECT_NEAR(Layer().Axis2[k], c.axis2[k], 1e-9) << c.axes << " " << k;
    }
  }
  EXPECT_EQ(AllPointValues(), points);
  // Align lays the axes on the world axes, their lengths kept.
  HandleRotateToolCommand(C::AlignWorld);
  EXPECT_EQ(Layer().Axis1, (Coords3{2, 0, 0}));
  EXPECT_EQ(Layer().Axis2, (Coords3{0, 1, 0}));
  EXPECT_EQ(Layer().Axis3, (Coords3{0, 0, 1}));
  // The own-axes choice is kept for the layer page alone.
  const std::int16_t objectChoice = RotateObjectAxisChoice;
  HandleRotateToolCommand(41);
  EXPECT_EQ(RotateLayerObjectAxisChoice, 1);
  EXPECT_EQ(RotateObjectAxisChoice, objectChoice);
  // The projection panel's commands reach it from the tool.
  UvTemplateAutoSize = 1;
  Typed(HandleRotateToolCommand, UvAutoSizeCommand, 0);
  EXPECT_EQ(UvTemplateAutoSize, 0);
  UvTemplateAutoSize = 1;
  // At an animation frame the layer page does not open.
  HandleRotateToolCommand(C::ObjectsTab);
  CurrentFrame = 5;
  HandleRotateToolCommand(C::LayerTab);
  EXPECT_EQ(LayerEditing, 0);
  CurrentFrame = 0;
}

TEST_F(ToolLayerLayout, LayerDragRatiosFollowTheMaterialAndTheDragChoice) {
  struct Case {
    bool bitmap;
    int mode;
    double w, h, m;
    std::pair<double, double> ratios;
  };
  const Case cases[] = {
      {true, 0, 100, 100, 10, {1.1, 1}},      // the width's scale alone
      {true, 1, 100, 100, 10, {1, 1.1}},      // the height's alone
      {true, 3, 200, 100, 10, {1.05, 1.05}},  // both by one ratio: the smaller when growing
      {true, 3, 200, 100, -10, {0.95, 0.95}},  // the larger when shrinking
      {false, 0, 200, 100, 10, {1.05, 1}},    // a plain material's one scale
      {false, 3, 200, 100, -20, {0.9, 1}},
  };
  for (const Case& c : cases) {
    const auto r = LayerScaleDragRatios(c.bitmap, c.mode, c.w, c.h, c.m);
    EXPECT_NEAR(r.first, c.ratios.first, 1e-12) << c.bitmap << c.mode << c.m;
    EXPECT_NEAR(r.second, c.ratios.second, 1e-12) << c.bitmap << c.mode << c.m;
  }
}

TEST_F(ToolLayerLayout, DraggingInAViewScalesAndTurnsTheCurrentLayerNotTheMesh) {
  namespace C = TransformCommand;
  FrontView view;
  view.Open();
  AddLayer(true);
  const std::vector<double> points = AllPointValues();
  g_mode = 3;
  HandleScaleToolCommand(C::LayerTab);
  ASSERT_EQ(HasEditTarget, 1);
  HandleScaleToolCommand(C::LayerScaleModeBase + 3);
  // Two steps of 10 pixels right at 2 pixels a unit over the 100 x 100
  // template: both image scales grow by (100 + 5) / 100 a step.
  FrontView::Drag(HandleScaleToolMouse, {{100, 100}, {110, 100}, {120, 100}});
  EXPECT_FLOAT_EQ(Layer().BitmapScale1, float(1.05 * 1.05));
  EXPECT_FLOAT_EQ(Layer().BitmapScale2, float(1.05 * 1.05));
  EXPECT_EQ(ScaleToolFactors, (std::array<double, 3>{1, 1, 1}));
  // Width alone, shrinking to the bound and staying there.
  HandleScaleToolCommand(C::LayerScaleModeBase + 0);
  FrontView::Drag(HandleScaleToolMouse, {{100, 100}, {100, 310}, {100, 320}});
  EXPECT_FLOAT_EQ(Layer().BitmapScale1, 0.01f);
  EXPECT_FLOAT_EQ(Layer().BitmapScale2, float(1.05 * 1.05));
  HandleScaleToolCommand(C::ObjectsTab);

  // The rotate tool's layer page about the view axis: 90 pixels right turn
  // the layer by -90 degrees about world Z, in two steps.
  g_mode = 4;
  MaterialLayerEntry e = Layer();
  e.Axis1 = {1, 0, 0};
  e.Axis2 = {0, 1, 0};
  e.Axis3 = {0, 0, 1};
  SetMaterialLayerEntry(ObjectMaterialLayers[cube_][0], 0, e);
  RotateLayerAxisSystem = 0;
  HandleRotateToolCommand(C::LayerTab);
  // The page's world-axes buttons keep its own choice.
  HandleRotateToolCommand(51);
  EXPECT_EQ(AxisLock, 1);
  EXPECT_EQ(RotateLayerWorldAxisChoice, 1);
  HandleRotateToolCommand(43);
  ASSERT_EQ(AxisLock, 3);
  FrontView::Drag(HandleRotateToolMouse, {{100, 100}, {140, 100}, {190, 100}});
  EXPECT_EQ(RotateToolAngles, (std::array<double, 3>{0, 0, -90}));
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(Layer().Axis1[k], (Coords3{0, 1, 0})[k], 1e-9) << k;
    EXPECT_NEAR(Layer().Axis2[k], (Coords3{-1, 0, 0})[k], 1e-9) << k;
    EXPECT_NEAR(Layer().Axis3[k], (Coords3{0, 0, 1})[k], 1e-9) << k;
  }
  // In the layer's own axes about its X (lying along world Y here), by the
  // larger movement: its Y goes onto its Z, its X stays.
  e = Layer();
  e.Axis1 = {0, 2, 0};
  e.Axis2 = {-1, 0, 0};
  e.Axis3 = {0, 0, 1};
  SetMaterialLayerEntry(ObjectMaterialLayers[cube_][0], 0, e);
  HandleRotateToolCommand(C::ObjectAxes);
  HandleRotateToolCommand(40);
  ASSERT_EQ(AxisLock, 0);
  FrontView::Drag(HandleRotateToolMouse, {{100, 100}, {140, 110}, {190, 100}});
  EXPECT_EQ(RotateToolAngles, (std::array<double, 3>{90, 0, 0}));
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(Layer().Axis1[k], (Coords3{0, 2, 0})[k], 1e-9) << k;
    EXPECT_NEAR(Layer().Axis2[k], (Coords3{0, 0, 1})[k], 1e-9) << k;
  }
  HandleRotateToolCommand(C::WorldAxes);
  HandleRotateToolCommand(C::ObjectsTab);
  EXPECT_EQ(AllPointValues(), points);
  view.Close();
}

TEST_F(TransformTools, TheAxisFrameLevelTurnsTheFrameAloneAndRefusesTheCamera) {
  const int o = AddActiveCube();
  AxisEditing = 0;
  RotateObjectAxisChoice = 1;
  // The level switches to own axes with their remembered choice.
  HandleRotateToolCommand(TransformCommand::LevelAxisFrame);
  EXPECT_EQ(AxisEditing, 1);
  EXPECT_EQ(AxisSystem, 1);
  EXPECT_EQ(AxisLock, 1);
  const std::vector<double> points = AllPointValues();
  const AxisFrame frame = ObjectAxisFrame[o];
  const int steps = UndoCount;
  // No angle, no step.
  HandleRotateToolCommand(TransformCommand::Apply);
  EXPECT_EQ(UndoCount, steps);
  RotateToolAngles = {0, 0, 90};
  HandleRotateToolCommand(TransformCommand::Apply);
  EXPECT_EQ(UndoCount, steps + 1);
  EXPECT_EQ(AllPointValues(), points);
  // The frame's X axis now lies along world -Y, its origin where it was.
  EXPECT_NEAR(ObjectAxisFrame[o][1][1] - ObjectAxisFrame[o][6][1], -(frame[1][0] - frame[6][0]), 1e-9);
  EXPECT_NEAR(ObjectAxisFrame[o][1][0] - ObjectAxisFrame[o][6][0], 0, 1e-9);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(ObjectAxisFrame[o][6][k], frame[6][k]);
  // Align lays it back onto the world axes.
  HandleRotateToolCommand(TransformCommand::AlignWorld);
  EXPECT_EQ(UndoCount, steps + 2);
  EXPECT_NEAR(ObjectAxisFrame[o][1][0] - ObjectAxisFrame[o][6][0], frame[1][0] - frame[6][0], 1e-9);
  // The camera's frame is not turned.
  const int camera = AddCube("camera", 20, 22);
  ObjectKind[camera] = KindCamera;
  GroupActiveObject[CurrentObjectGroup] = camera;
  const AxisFrame cameraFrame = ObjectAxisFrame[camera];
  EXPECT_FALSE(TurnActiveObjectAxisFrame(false));
  EXPECT_EQ(ObjectAxisFrame[camera], cameraFrame);
  // Back to the object level.
  HandleRotateToolCommand(TransformCommand::LevelObjects);
  EXPECT_EQ(AxisEditing, 0);
  ModeLoopMessage = 0;
  AxisSystem = 0;
}

TEST_F(TransformTools, AKeyAngleReversedTurnsTheOtherWayAndKeepsItsWholeTurns) {
  constexpr double T = 2 * 3.14159265358979323846;
  struct Case {
    double from, to;
  };
  const Case cases[] = {{0, T}, {0.5, 0.5 - T}, {-0.5, T - 0.5}, {T + 0.5, 0.5 - 2 * T}, {-(T + 1), 2 * T - 1}};
  for (const Case& c : cases) EXPECT_NEAR(ReversedKeyAngle(c.from), c.to, 1e-12) << c.from;
  // Only the key at the current frame of the active object changes.
  const int o = AddCube("c", 0, 10);
  GroupActiveObject[CurrentObjectGroup] = o;
  KeyCount[1][std::size_t(o - 1)] = 1;  // keys 0 and 1
  KeyFrame(1, o - 1, 0) = 0;
  KeyFrame(1, o - 1, 1) = 12;
  KeyRotationAngle(o - 1, 1) = 0.5;
  CurrentFrame = 11;
  EXPECT_EQ(FindCurrentRotationKey(), -1);
  EXPECT_FALSE(ReverseKeyRotation());
  CurrentFrame = 12;
  EXPECT_EQ(FindCurrentRotationKey(), 1);
  ModeLoopMessage = CommandMessage;
  const int steps = UndoCount;
  HandleRotateToolCommand(TransformCommand::ReverseKey);
  EXPECT_NEAR(KeyRotationAngle(o - 1, 1), 0.5 - T, 1e-12);
  EXPECT_EQ(UndoCount, steps + 1);
  ModeLoopMessage = 0;
  CurrentFrame = 0;
  KeyCount[1][std::size_t(o - 1)] = 0;
}

TEST_F(TransformTools, ATypedKeyAngleTurnsTheObjectAboutTheKeysAxisToThatAngle) {
  // A triangle with its origin at its box centre (0, 0, 0); its rotation
  // track holds the base key 0 at frame 0 and key 1 at frame 5 that turns
  // about world Z.
  const int o = AddMesh("t", {{10, 0, 0}, {-10, 4, 0}, {0, -4, 0}}, {{0, 1, 2}});
  GroupActiveObject[CurrentObjectGroup] = o;
  ResetObjectTracks(o);
  CurrentFrame = 5;
  ASSERT_TRUE(EnsureKeyRoomForObject(o, 1 << 1));
  ASSERT_EQ(SetKeysAtCurrentFrame(o, 1 << 1, true), 1);
  ASSERT_EQ(KeyCount[1][std::size_t(o - 1)], 1);
  for (int c = 0; c < 3; ++c) KeyRotationFrame(c, 3, o - 1, 1) = c == 2 ? 1 : 0;
  KeyRotationAngle(o - 1, 1) = 0;
  EvaluateAnimationAtCurrentFrame();
  CurrentFrame = 4;
  EXPECT_EQ(FindCurrentRotationKey(), -1);
  EXPECT_FALSE(SetKeyRotationAngle(90));
  CurrentFrame = 5;
  // The last key of the track is found (a track of KeyCount n holds keys
  // 0..n).
  ASSERT_EQ(FindCurrentRotationKey(), 1);
  const int p0 = ObjectFirstPoint[o];
  ASSERT_NEAR(PointX[p0], 10, 1e-9);
  struct Case {
    double degrees;
    Coords3 tip, side;  // the two points after the turn

  };
  // As the typed angles of the tool: a positive angle about Z takes X
  // towards -Y.
  const Case cases[] = {{90, {0, -10, 0}, {4, 10, 0}}, {180, {-10, 0, 0}, {10, -4, 0}}, {-90, {0, 10, 0}, {-4, -10, 0}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetKeyRotationAngle(c.degrees)) << c.degrees;
    EXPECT_NEAR(KeyRotationAngle(o - 1, 1), c.degrees * 3.14159265358979323846 / 180, 1e-12);
    // The key evaluated at its frame gives the same turn.
    EvaluateAnimationAtCurrentFrame();
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR((std::array<double, 3>{PointX[p0], PointY[p0], PointZ[p0]}[k]), c.tip[k], 1e-6) << c.degrees;
      EXPECT_NEAR((std::array<double, 3>{PointX[p0 + 1], PointY[p0 + 1], PointZ[p0 + 1]}[k]), c.side[k], 1e-6)
          << c.degrees;
      EXPECT_NEAR(ObjectAxisFrame[o][6][k], 0, 1e-9) << "the origin stays";
    }
  }
  // Typed into the field, the angle records its step once no button is
  // held (a held stepper makes one step).
  ModeLoopMessage = CommandMessage;
  const int steps = UndoCount;
  InjectMouse(0, MousePress, ButtonLeft, 0, 0, 0);
  for (double typed : {10.0, 11.0, 12.0}) {
    GadgetResultNumber = typed;
    HandleRotateToolCommand(TransformCommand::KeyAngle);
    ServeToolUndoSteps(false, false);
  }
  EXPECT_EQ(UndoCount, steps);
  InjectMouse(0, MouseRelease, ButtonLeft, 0, 0, 0);
  ServeToolUndoSteps(false, false);
  EXPECT_EQ(UndoCount, steps + 1);
  EXPECT_NEAR(KeyRotationAngle(o - 1, 1), 12 * 3.14159265358979323846 / 180, 1e-12);
  ModeLoopMessage = 0;
  CurrentFrame = 0;
  ResetObjectTracks(o);
}

class PivotGrab : public TransformTools {
 protected:
  static constexpr WindowId View = FrontView::View;
  void SetUp() override {
    TransformTools::SetUp();
    view_.Open();
    g_mode = 3;
    LayerEditing = 0;
    AxisEditing = 0;
    AxisLock = 0;
    CursorActive = 0;
    ToolPivot = {10, 5, 3};  // at pixel (120, 90)
  }
  void TearDown() override {
    view_.Close();
    TransformTools::TearDown();
  }
  bool GrabAt(double x, double y) {
    CrosshairGrabbed = 0;
    PressPointX = float(x);
    PressPointY = float(y);
    GrabCrosshairAtMouse(View);
    return CrosshairGrabbed == 1;
  }
  FrontView view_;
};

TEST_F(PivotGrab, APressWithin16PixelsGrabsThePivotWhereTheToolAllowsIt) {
  struct Case {
    const char* name;
    int mode;
    double x, y;
    bool grabbed;
    std::function<void()> set;
  };
  const Case cases[] = {
      {"on the pivot", 3, 120, 90, true, [] {}},
      {"16 off on both axes", 4, 136, 74, true, [] {}},
      {"17 off across", 3, 137, 90, false, [] {}},
      {"17 off down", 4, 120, 107, false, [] {}},
      {"scale pivot per object", 3, 120, 90, false, [] { ScalePivotPerObject = 1; }},
      {"rotate pivot per object", 4, 120, 90, false, [] { RotatePivotPerObject = 1; }},
      {"own axes", 3, 120, 90, false, [] { AxisSystem = 1; }},
      {"axis-frame level", 4, 120, 90, false, [] { AxisEditing = 1; }},
      {"layer layout", 4, 120, 90, false, [] { LayerEditing = 1; }},
      {"nothing to work on", 3, 120, 90, false, [] { HasEditTarget = 0; }},
      {"camera view", 3, 100, 100, false, [] { ViewportRecords[1].ViewKind = 0; }},
      {"the move mode has no crosshair", 1, 120, 90, false, [] {}},
  };
  for (const Case& c : cases) {
    g_mode = c.mode;
    c.set();
    EXPECT_EQ(GrabAt(c.x, c.y), c.grabbed) << c.name;
    ScalePivotPerObject = RotatePivotPerObject = 0;
    AxisSystem = 0;
    AxisEditing = 0;
    LayerEditing = 0;
    HasEditTarget = 1;
    ViewportRecords[1].ViewKind = 1;
  }
}

TEST_F(PivotGrab, TheCursorIsGrabbedOnlyWhileItIsOn) {
  g_mode = 7;
  CursorPoint = {-20, 10, 0};  // at pixel (60, 80)
  EXPECT_FALSE(GrabAt(60, 80));
  CursorActive = 1;
  EXPECT_TRUE(GrabAt(70, 70));
  EXPECT_FALSE(GrabAt(60, 97));
}

TEST_F(PivotGrab, TheBoneToolsCursorIsGrabbedOnItsBonesPageAndFollowsTheMouse) {
  g_mode = 10;
  CursorPoint = {-20, 10, 0};  // at pixel (60, 80)
  BoneModePage = 1;
  EXPECT_FALSE(GrabAt(60, 80));
  BoneModePage = 0;
  EXPECT_FALSE(GrabAt(60, 97));
  // The drag goes to pixel (140, 60), the world point (20, 20); a snap
  // kind chosen earlier does nothing while snapping is off.
  const std::int16_t keptMode = SnapMode;
  SnapMode = 5;
  ASSERT_TRUE(GrabAt(70, 70));
  FrontView::Drag(BoneModeMouseDrag, {{140, 60}});
  EXPECT_EQ(CursorPoint, (Coords3{20, 20, 0}));
  // Without the grab the drag leaves the cursor.
  CrosshairGrabbed = 0;
  FrontView::Drag(BoneModeMouseDrag, {{100, 100}});
  EXPECT_EQ(CursorPoint, (Coords3{20, 20, 0}));
  SnapMode = keptMode;
}

TEST_F(PivotGrab, TheGrabbedPivotFollowsTheMouseAndTheSelectionStays) {
  const int o = AddMesh("a", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}});
  SelectOnlyObject(o);
  const std::vector<double> before = AllPointValues();
  struct Case {
    int mode, lock;
    Coords3 pivot;
  };
  // The mouse goes to pixel (140, 60), the world point (20, 20) of the
  // front view; the depth stays. The rotate tool keeps to its axis lock,
  // the scale tool moves on both screen axes.
  const Case cases[] = {{3, 1, {20, 20, 3}}, {4, 0, {20, 20, 3}}, {4, 1, {20, 5, 3}}, {4, 2, {10, 20, 3}}};
  for (const Case& c : cases) {
    g_mode = c.mode;
    AxisLock = std::int16_t(c.lock);
    ToolPivot = {10, 5, 3};
    ASSERT_TRUE(GrabAt(120, 90));
    FrontView::Drag(c.mode == 3 ? HandleScaleToolMouse : HandleRotateToolMouse, {{140, 60}});
    for (std::size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(ToolPivot[k], c.pivot[k]) << c.mode << " " << c.lock;
    EXPECT_EQ(AllPointValues(), before);
  }
  ViewportPressActive = 0;
}


TEST_F(TransformTools, AScaleAtAFrameMultipliesTheLaterScaleKeysOnlyWhenAsked) {
  const int o = AddActiveCube();
  AxisSystem = 1;
  for (const int relative : {0, 1}) {
    ResetObjectTracks(o);
    CurrentFrame = 10;
    ASSERT_GE(SetKeysAtCurrentFrame(o, 4, true), 1);
    const int later = KeyCount[2][o - 1];
    const double before = KeyScale(0, o - 1, later);
    CurrentFrame = 5;
    ScaleKeysRelative = std::int16_t(relative);
    ScaleToolFactors = {2, 2, 2};
    UpdateSelectionBounds();
    ASSERT_TRUE(ScaleSelectionWithBoundCheck());
    EXPECT_DOUBLE_EQ(KeyScale(0, o - 1, later + 1), before * (relative ? 2 : 1)) << relative;
  }
  ScaleKeysRelative = 0;
  CurrentFrame = 0;
  AxisSystem = 0;
}

TEST_F(TransformTools, ATurnAtAFrameTurnsTheLaterPositionKeysOnlyWhenAsked) {
  const int o = AddActiveCube();
  // The cube's origin keyed 20 units along X at frame 10.
  for (const int relative : {0, 1}) {
    ResetObjectTracks(o);
    CurrentFrame = 10;
    ASSERT_GE(SetKeysAtCurrentFrame(o, 1, true), 1);
    KeyPosition(0, o - 1, KeyCount[0][o - 1]) += 20;
    CurrentFrame = 5;
    EvaluateAnimationAtCurrentFrame();
    UpdateSelectionBounds();
    const int later = KeyCount[0][o - 1];
    const double x = KeyPosition(0, o - 1, later), y = KeyPosition(1, o - 1, later);
    // A quarter turn about Z through the world origin.
    RotateKeysRelative = std::int16_t(relative);
    RotationPivot = {0, 0, 0};
    Matrix3x3 quarter;
    SetAxisRotation3x3(3, std::numbers::pi / 2, quarter);
    ASSERT_TRUE(RotateSelectionWithBoundCheck(quarter));
    const int k = KeyCount[0][o - 1];
    if (relative) {
      EXPECT_NEAR(std::hypot(KeyPosition(0, o - 1, k), KeyPosition(1, o - 1, k)), std::hypot(x, y), 1e-6);
      EXPECT_GT(std::fabs(KeyPosition(0, o - 1, k) - x), 1.0);
    } else {
      EXPECT_NEAR(KeyPosition(0, o - 1, k), x, 1e-9);
      EXPECT_NEAR(KeyPosition(1, o - 1, k), y, 1e-9);
    }
  }
  RotateKeysRelative = 0;
  CurrentFrame = 0;
}

// The tools' panels built in a tool column of their own, with the
// language file, to read what the rules show, enable and check.
class ToolPanels : public TransformTools {
 protected:
  void SetUp() override {
    TransformTools::SetUp();
    if (LanguageFilePath.empty()) {
      LanguageFilePath = LanguageFileOf("GB");
      ReadLanguageIndex();
    }
    kept_ = EditHookTable.mainWindow;
    EditHookTable.mainWindow = [] { return WindowId(4); };
    CurrentFrame = 0;
    LayerEditing = 0;
    SelectionMode = 0;
    AxisEditing = 0;
    AxisLock = 0;
    ScaleKeysRelative = RotateKeysRelative = 0;
    cube_ = AddActiveCube();
  }
  void TearDown() override {
    DeleteToolPanel();
    EditHookTable.mainWindow = kept_;
    CurrentFrame = 0;
    AxisEditing = 0;
    AxisSystem = 0;
    SelectionMode = 0;
    AnySubSelection = 0;
    TransformTools::TearDown();
  }
  // 0 not there or hidden, 1 shown and enabled, 2 shown and disabled.
  static int State(int command) {
    const int id = ToolPanelGadget(command);
    if (id == 0 || GadgetRecords[std::size_t(id)].hidden != 0) return 0;
    return GadgetEnabled[std::size_t(id)] != 0 ? 1 : 2;
  }
  static bool Checked(int command) {
    const int id = ToolPanelGadget(command);
    return id != 0 && GadgetChecked[std::size_t(id)] == 1;
  }
  static std::string Tip(int command) {
    const int id = ToolPanelGadget(command);
    return id != 0 ? GadgetTooltip[std::size_t(id)] : "<none>";
  }
  // Whether a shown gadget shows the picture.
  static bool ShowsPicture(const std::string& picture) {
    for (int id = 1; id <= MaxGadgets; ++id)
      if (GadgetInUse[std::size_t(id)] && GadgetBitmapName[std::size_t(id)] == picture &&
          GadgetRecords[std::size_t(id)].hidden == 0)
        return true;
    return false;
  }
  struct Setting {
    int frame = 0, level = 0, axes = 0, kind = KindMesh;
    bool target = true, axisFrame = false;
  };
  void Apply(const Setting& s) {
    CurrentFrame = s.frame;
    SelectionMode = std::int16_t(s.level);
    AxisSystem = s.axes;
    AxisEditing = s.axisFrame ? 1 : 0;
    ObjectKind[cube_] = std::int16_t(s.kind);
    HasEditTarget = s.target ? 1 : 0;
  }
  struct Expect {
    int command, state;
  };
  // A setting and what the built panel shows of it.
  struct Case {
    const char* name;
    Setting s;
    std::vector<Expect> expect;
  };
  static void ExpectStates(const Case& c) {
    for (const Expect& e : c.expect) EXPECT_EQ(State(e.command), e.state) << c.name << ", command " << e.command;
  }
  decltype(EditHookTable.mainWindow) kept_ = nullptr;
  int cube_ = 0;
};

TEST_F(ToolPanels, TheScalePanelShowsEnablesAndChecksByFrameLevelAxesKindAndTarget) {
  const Case cases[] = {
      {"objects, world axes",
       {},
       {{7, 1}, {4, 1}, {8, 1}, {25, 1}, {26, 1}, {28, 0}, {21, 1}, {19, 1}, {12, 1}, {13, 1}, {50, 1}, {54, 1},
        {40, 0}, {18, 1}, {66, 1}, {63, 1}}},
      // Points and facets: the children and the per-object pivot are off.
      {"points, world axes", {0, 1, 0}, {{25, 2}, {26, 2}, {21, 1}, {19, 2}, {18, 1}}},
      {"facets, world axes", {0, 2, 0}, {{25, 2}, {26, 2}, {19, 2}}},
      // Own axes: the object's origin is the pivot, no pivot fields.
      {"objects, own axes", {0, 0, 1}, {{21, 0}, {19, 0}, {50, 0}, {40, 1}, {43, 1}, {46, 1}, {18, 2}}},
      // A sphere only scales uniformly, a cylinder on Y or X-Z as well.
      {"sphere, own axes", {0, 0, 1, 1}, {{40, 2}, {41, 2}, {43, 1}, {45, 2}, {46, 2}}},
      {"cylinder, own axes", {0, 0, 1, 3}, {{40, 2}, {41, 1}, {42, 2}, {43, 1}, {44, 2}, {45, 1}}},
      {"sphere at the point level, own axes", {0, 1, 1, 1}, {{40, 2}, {43, 1}}},
      // At an animation frame: objects only, keys in the children's place,
      // own axes only.
      {"animation frame", {5, 0, 1}, {{7, 1}, {4, 0}, {8, 0}, {25, 0}, {28, 1}, {29, 1}, {12, 0}, {13, 1}, {2, 0}}},
      {"nothing to edit", {0, 0, 0, KindMesh, false}, {{66, 2}, {63, 2}, {18, 2}, {61, 1}}},
  };
  for (const Case& c : cases) {
    Apply(c.s);
    // Set where the rule must take them back.
    ScaleParentOnly = ScalePivotPerObject = c.s.level != 0;
    AxisLock = 0;
    BuildScaleToolPanel();
    ExpectStates(c);
    if (c.s.level != 0 && c.s.axes == 0) {
      EXPECT_EQ(ScaleParentOnly, 0) << c.name;
      EXPECT_EQ(ScalePivotPerObject, 0) << c.name;
      EXPECT_TRUE(Checked(25) && Checked(21)) << c.name;
    }
    EXPECT_EQ(ShowsPicture("gsc3.bmp"), c.s.axes == 1) << c.name;
    // Constrained kinds take the uniform choice at the objects level.
    if (c.s.kind != KindMesh && c.s.level == 0) {
      EXPECT_EQ(AxisLock, 3) << c.name;
      EXPECT_TRUE(Checked(43)) << c.name;
    }
  }
  // The per-object pivot leaves the pivot fields off; the tool pivot
  // brings them back.
  Apply({});
  BuildScaleToolPanel();
  HandleScaleToolCommand(TransformCommand::ScalePivotEach);
  EXPECT_EQ(State(18), 2);
  HandleScaleToolCommand(TransformCommand::ScalePivotTool);
  EXPECT_EQ(State(18), 1);
}

TEST_F(ToolPanels, TheRotatePanelShowsEnablesAndChecksByFrameLevelAxisFrameAndTarget) {
  const Case cases[] = {
      {"objects, world axes",
       {},
       {{7, 1}, {4, 1}, {8, 1}, {17, 1}, {66, 1}, {67, 1}, {69, 0}, {46, 1}, {47, 1}, {12, 1}, {50, 1}, {43, 1},
        {40, 0}, {18, 1}, {63, 1}, {60, 1}, {54, 0}}},
      {"points", {0, 1, 0}, {{66, 2}, {67, 2}, {46, 1}, {47, 2}, {18, 1}}},
      {"objects, own axes", {0, 0, 1}, {{50, 0}, {40, 1}, {41, 1}, {42, 1}, {18, 2}, {47, 1}}},
      // The own axis frame: no world axes, no pivot choice, no children.
      {"axis frame", {0, 0, 1, KindMesh, true, true},
       {{12, 2}, {46, 2}, {47, 2}, {66, 2}, {67, 2}, {18, 2}, {40, 1}, {31, 1}, {63, 1}}},
      // A cylinder's frame turns about its Y axis alone.
      {"axis frame of a cylinder", {0, 0, 1, 3, true, true}, {{40, 2}, {41, 1}, {42, 2}, {31, 2}, {34, 1}, {37, 2}}},
      {"animation frame", {5, 0, 0},
       {{7, 1}, {4, 0}, {8, 0}, {17, 0}, {66, 0}, {69, 1}, {70, 1}, {46, 0}, {47, 1}, {54, 2}, {55, 2}, {60, 1}}},
      {"nothing to edit", {0, 0, 0, KindMesh, false}, {{63, 2}, {60, 2}, {18, 2}}},
  };
  for (const Case& c : cases) {
    Apply(c.s);
    RotateParentOnly = RotatePivotPerObject = c.s.level != 0;
    RotateToolAngles = {10, 20, 30};
    AxisLock = 2;
    BuildRotateToolPanel();
    ExpectStates(c);
    if (c.s.level != 0) {
      EXPECT_TRUE(RotatePivotPerObject == 0 && Checked(46)) << c.name;
    }
    if (c.s.kind == 3) {
      EXPECT_EQ(AxisLock, 1);
      EXPECT_TRUE(Checked(41));
      EXPECT_EQ(RotateToolAngles, (std::array<double, 3>{0, 20, 0}));
      EXPECT_EQ(GadgetValueText[std::size_t(ToolPanelGadget(31))], "0.00");
    }
  }
  // The pivot picture and its tooltip follow the axis system.
  Apply({});
  BuildRotateToolPanel();
  EXPECT_TRUE(ShowsPicture("grot1.bmp"));
  const std::string worldTip = Tip(46);
  Apply({0, 0, 1});
  BuildRotateToolPanel();
  EXPECT_TRUE(ShowsPicture("grot3.bmp"));
  EXPECT_NE(Tip(46), worldTip);
  // Leaving the cylinder's frame for a mesh's offers the X and Z axes again.
  Apply({0, 0, 1, 3, true, true});
  BuildRotateToolPanel();
  ASSERT_EQ(State(40), 2);
  ObjectKind[cube_] = KindMesh;
  UpdateRotateToolbarState();
  for (int command : {40, 42, 31, 37}) EXPECT_EQ(State(command), 1) << command;
  // A sub-selection cannot be aligned.
  Apply({});
  AnySubSelection = 1;
  BuildRotateToolPanel();
  EXPECT_EQ(State(60), 2);
}

TEST_F(ToolPanels, EveryPictureButtonCarriesItsOwnTooltipAndTheKeysChoicesAreKept) {
  for (const int frame : {0, 5})
    for (const int axes : {0, 1})
      for (const bool scale : {true, false}) {
        Apply({frame, 0, axes});
        scale ? BuildScaleToolPanel() : BuildRotateToolPanel();
        std::set<std::string> tips;
        int pictures = 0;
        for (int id = 1; id <= MaxGadgets; ++id) {
          if (!GadgetInUse[std::size_t(id)] || GadgetBitmapName[std::size_t(id)].empty()) continue;
          ++pictures;
          EXPECT_FALSE(GadgetTooltip[std::size_t(id)].empty()) << GadgetBitmapName[std::size_t(id)];
          tips.insert(GadgetTooltip[std::size_t(id)]);
        }
        EXPECT_GE(pictures, 8);
        // The world and object buttons, and in a row the choices, differ.
        EXPECT_EQ(int(tips.size()), pictures) << scale << " " << frame << " " << axes;
      }
  Apply({5, 0, 1});
  BuildScaleToolPanel();
  HandleScaleToolCommand(TransformCommand::ScaleKeysLater);
  EXPECT_EQ(ScaleKeysRelative, 1);
  BuildRotateToolPanel();
  HandleRotateToolCommand(TransformCommand::RotateKeysLater);
  HandleRotateToolCommand(TransformCommand::RotateKeysAlone);
  EXPECT_EQ(RotateKeysRelative, 0);
}

}  // namespace
}  // namespace hv::testing
