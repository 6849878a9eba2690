// The edit overlays drawn into an off-screen picture: the selection box one
// pixel larger than the box with its corner brackets, the pivot marker and
// its contrast colour, inverted strokes that a second drawing removes, the
// crosshair's corner marks, per-object pivots and tool axes of the topmost
// selected objects, the kinematics joints, the magnet rings and the
// material-layer gizmo; and the tools' pivot.
#include "edit/edit_overlays.h"

#include <algorithm>

#include "animation/bones.h"
#include "animation/time_bar.h"
#include "core/tree_rows.h"
#include "edit/material_layer_choice.h"
#include "edit/mesh_edit_state.h"
#include "edit/overlay_pens.h"
#include "edit/tool_options.h"
#include "edit/viewport_mouse.h"
#include "edit_fixture.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"
#include "viewport/object_colours.h"

namespace hv::testing {
namespace {

class EditOverlays : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    SetDefaultInterfaceColours();
    bitmap_ = CreateBitmap(200, 100);
    dc_ = CreateBitmapDc(bitmap_);
    const Handle brush = CreateSolidBrush(Back());
    FillRect(dc_, RectI{0, 0, 200, 100}, brush);
    DeleteObject(brush);
    cube_ = AddCube("cube", -20, 20, -10, 10, -10, 10);
    Select(cube_);
    GroupActiveObject[1] = cube_;
    UpdateSelectionBounds();
    PrepareOverlayProjection(1);
  }
  void TearDown() override {
    DeleteDc(dc_);
    DeleteObject(bitmap_);
    EditTest::TearDown();
  }
  static Colour Back() {
    const ColourBytes w = WindowColourBytes();
    return Rgb(w[0], w[1], w[2]);
  }
  static Colour Interface(int n) {
    const auto& c = InterfaceColourBytes[std::size_t(n)];
    return Rgb(c[0], c[1], c[2]);
  }
  Colour At(int x, int y) const { return GetPixel(dc_, x, y); }
  Handle bitmap_ = 0, dc_ = 0;
  int cube_ = 0;
};

TEST_F(EditOverlays, TheSelectionBoxIsOnePixelLargerWithItsBrackets) {
  DrawSelectionBox(dc_);
  // The box spans columns 80..120 and rows 40..60; the outline lies one
  // pixel outside, the brackets start at its corners.
  EXPECT_EQ(At(79, 39), Interface(6));
  EXPECT_EQ(At(121, 61), Interface(6));
  EXPECT_EQ(At(79, 42), Interface(6));  // the bracket along the left side
  EXPECT_EQ(At(78, 39), Back());
  EXPECT_EQ(At(80, 40), Back());
  // Between the brackets the outline is dotted in the selected colour.
  int dotted = 0;
  for (int x = 88; x <= 112; ++x) dotted += At(x, 39) == Interface(2);
  EXPECT_GT(dotted, 5);
  EXPECT_LT(dotted, 25);
  // A pending move shifts it.
  PendingOffset = {10, 0, 0};
  DrawSelectionBox(dc_);
  EXPECT_EQ(At(131, 61), Interface(6));
}

TEST_F(EditOverlays, ThePivotMarkerAndItsContrastColour) {
  EXPECT_EQ(ContrastChannel(185), 255);
  EXPECT_EQ(ContrastChannel(186), 116);
  EXPECT_EQ(ContrastChannel(0), 70);
  MovePivotPoint = 8;
  DrawPivotMarker(dc_);
  EXPECT_EQ(At(99, 49), MarkerFill);
  EXPECT_EQ(At(100, 48), MarkerBlue);
  const Colour b = Back();
  const Colour contrast = Rgb(ContrastChannel(RedOf(b)), ContrastChannel(GreenOf(b)), ContrastChannel(BlueOf(b)));
  EXPECT_EQ(At(103, 50), contrast);
  // Without an edit target nothing is drawn.
  const Handle brush = CreateSolidBrush(b);
  FillRect(dc_, RectI{0, 0, 200, 100}, brush);
  DeleteObject(brush);
  Select(cube_, false);
  UpdateSelectionBounds();
  DrawPivotMarker(dc_);
  EXPECT_EQ(At(99, 49), b);
}

TEST_F(EditOverlays, TheCrosshairsInvertedCentreGoesAwayWhenDrawnTwice) {
  const Colour before = At(90, 50);
  DrawCrosshair(dc_, {0, 0, 0});
  const Colour once = At(90, 50);
  EXPECT_NE(once, before);
  EXPECT_EQ(At(60, 50), AxisColourX);  // the solid arm beyond the gap
  EXPECT_EQ(At(100, 20), AxisColourY);
  DrawCrosshair(dc_, {0, 0, 0});
  EXPECT_EQ(At(90, 50), before);
  EXPECT_EQ(At(60, 50), AxisColourX);
}

int g_mode = 0;
int Mode() { return g_mode; }

// The tools' overlays: a second cube as the child of the first, both
// selected, the editor mode chosen per test.
class ToolOverlays : public EditOverlays {
 protected:
  void SetUp() override {
    EditOverlays::SetUp();
    kept_ = UiHookTable.editorMode;
    UiHookTable.editorMode = Mode;
    g_mode = 3;
    Clear();
    AxisSystem = 0;
    ScalePivotPerObject = RotatePivotPerObject = 0;
    ScaleObjectAxisChoice = 3;
  }
  void TearDown() override {
    UiHookTable.editorMode = kept_;
    AxisSystem = 0;
    ScalePivotPerObject = RotatePivotPerObject = 0;
    ScaleObjectAxisChoice = 3;
    KinematicsMode = 0;
    MagnetActive = 0;
    MagnetStrength = 0.15;
    LayerEditing = 0;
    EditOverlays::TearDown();
  }
  void Clear() {
    const Handle brush = CreateSolidBrush(Back());
    FillRect(dc_, RectI{0, 0, 200, 100}, brush);
    DeleteObject(brush);
  }
  int Count(Colour c) const {
    int n = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) n += At(x, y) == c;
    return n;
  }
  static Colour Inverted(Colour c) { return Rgb(255 - RedOf(c), 255 - GreenOf(c), 255 - BlueOf(c)); }
  int (*kept_)() = nullptr;
};

TEST_F(ToolOverlays, CrosshairCornerMarksTakeTheThirdAxisColourAndStayOffAtTheLimit) {
  // View kinds 1 and 4 mark Z, 2 and 5 Y, 3 and 6 X.
  const std::pair<int, Colour> kinds[] = {{1, AxisColourZ}, {4, AxisColourZ}, {2, AxisColourY},
                                          {5, AxisColourY}, {3, AxisColourX}, {6, AxisColourX}};
  for (const auto& [kind, third] : kinds) {
    Clear();
    PrepareOverlayProjection(kind);
    DrawCrosshair(dc_, {0, 0, 0});
    EXPECT_EQ(At(90, 40), third) << kind;                    // inside the coloured triangle
    EXPECT_EQ(At(83, 42), Rgb(164, 164, 164)) << kind;       // the grey one beside it
    EXPECT_EQ(At(110, 60), third) << kind;                   // lower right quadrant
  }
  // Projected beyond the coordinate limit: the arms are drawn, no marks.
  Clear();
  PrepareOverlayProjection(1);
  DrawCrosshair(dc_, {0, 1e7, 0});
  EXPECT_EQ(Count(AxisColourZ), 0);
  EXPECT_GT(Count(AxisColourY), 50);
  // Near the right edge the arm beyond the gap is left out, the inverted
  // centre is still drawn.
  Clear();
  DrawCrosshair(dc_, {90, 0, 0});
  EXPECT_EQ(At(195, 50), Inverted(Back()));
  EXPECT_EQ(At(60, 50), AxisColourX);
}

TEST_F(ToolOverlays, APerObjectPivotOnlyForTheTopmostSelectedObjectOfEachBranch) {
  const int child = AddCube("child", 30, 50, -10, 10, -10, 10);
  MakeChildOfRowAbove(child);
  const int lamp = AddMesh("ambient", {}, {}, KindLight);
  LightMode[lamp] = 0;
  Select(child);
  Select(lamp);
  ScalePivotPerObject = 1;
  UpdateSelectionBounds();
  DrawObjectPivots(dc_);
  // The cube's origin (0, 0) is at pixel (100, 50); its cross reaches 32 pixels.
  EXPECT_EQ(At(75, 50), AxisColourX);
  EXPECT_EQ(At(100, 25), AxisColourY);
  EXPECT_EQ(At(100, 50), Inverted(Back()));
  // The child at (40, 0) lies inside the cube's horizontal arm but gets no
  // vertical arm of its own; the ambient light at the origin adds nothing.
  EXPECT_EQ(At(140, 30), Back());
  const std::vector<int> walk = overlay::SelectedTopObjects();
  EXPECT_EQ(walk, std::vector<int>{cube_});
  // The dispatcher draws the pivots in the scale tool's world axes.
  Clear();
  DrawEditOverlays(1, dc_);
  EXPECT_EQ(At(75, 50), AxisColourX);
}

TEST_F(ToolOverlays, ScaleToolAxesHighlightTheChosenAxesOfTheOtherObjects) {
  const int other = AddCube("other", 50, 70, -10, 10, -10, 10);
  Select(other);
  GroupActiveObject[1] = cube_;
  AxisSystem = 1;
  UpdateSelectionBounds();
  PrepareOverlayProjection(1);
  const int ox = 160, oy = 50;  // the other cube's origin (60, 0)
  // Divisor 15 of 100 pixels: chosen axes 6.7 pixels each way, others 2.7
  // (beside the origin, where the later axes' backdrops cover them).
  const std::pair<int, bool> choices[] = {{1, false}, {3, true}};
  for (const auto& [choice, xChosen] : choices) {
    Clear();
    ScaleObjectAxisChoice = std::int16_t(choice);
    DrawScaleToolAxes(dc_);
    EXPECT_EQ(At(ox, oy - 5), AxisColourY) << choice;
    EXPECT_EQ(At(ox + 5, oy), xChosen ? AxisColourX : Back()) << choice;
    EXPECT_EQ(At(ox + 2, oy), xChosen ? AxisColourX : Rgb(128, 128, 128)) << choice;
  }
  // The active cube gets its labelled frame, min(200, 100) / 3.75 = 26.7
  // pixels each way.
  EXPECT_EQ(At(125, 50), AxisColourX);
}

TEST_F(ToolOverlays, KinematicsJointsNeedAHierarchyAndShowBlockedAxesInverted) {
  g_mode = 1;
  ObjectJointLimits[cube_] = {-180, 180, 0, 0, -180, 180};
  DrawFKJointAxes(dc_);
  EXPECT_EQ(Count(AxisColourX), 0);  // a single row: no joint
  const int child = AddCube("child", 30, 50, -10, 10, -10, 10);
  MakeChildOfRowAbove(child);
  DrawFKJointAxes(dc_);
  EXPECT_EQ(At(120, 50), AxisColourX);            // free X: solid towards its positive end
  EXPECT_EQ(At(100, 40), Inverted(Back()));       // blocked Y: inverted, half as long
  EXPECT_EQ(At(100, 30), Back());
  ObjectKinLock[cube_] = 1;
  Clear();
  DrawFKJointAxes(dc_);
  EXPECT_EQ(Count(AxisColourX), 0);
  ObjectKinLock[cube_] = 0;
}

TEST_F(ToolOverlays, TheInverseChainClimbsSelectedAndHiddenParents) {
  const int middle = AddCube("middle", 30, 50);
  MakeChildOfRowAbove(middle);
  const int tip = AddCube("tip", 60, 70);
  MakeChildOfRowAbove(tip);
  Select(cube_, false);
  Select(tip);
  EXPECT_EQ(InverseKinematicsChain(tip), (std::vector<int>{tip}));
  Select(middle);
  EXPECT_EQ(InverseKinematicsChain(tip), (std::vector<int>{tip, middle}));
  // A hidden middle joint passes the climb on when an ancestor is selected.
  Select(middle, false);
  ObjectShownInGroup[middle][1] = 0;
  Select(cube_);
  EXPECT_EQ(InverseKinematicsChain(tip), (std::vector<int>{tip, middle, cube_}));
  EXPECT_TRUE(ObjectInHierarchy(tip));
}

TEST_F(ToolOverlays, MagnetRingsShrinkByAThirdAndAreInverted) {
  MagnetStrength = 0.5;
  EXPECT_EQ(MagnetRingRadii(1, false), (std::vector<int>{167, 111, 74, 49, 33, 22, 15, 10}));
  MagnetStrength = -0.5;
  EXPECT_EQ(MagnetRingRadii(1, false), (std::vector<int>{167, 111, 74, 49, 33, 22, 15, 10}));
  MagnetStrength = 0.0009;  // no whole world unit: one pixel at any zoom
  EXPECT_EQ(MagnetRingRadii(2, false), std::vector<int>(8, 1));
  // Close to the camera the big rings are left out.
  MagnetStrength = 1;
  const std::vector<int> camera = MagnetRingRadii(10, true);
  EXPECT_EQ(camera, (std::vector<int>{987, 658, 439, 293, 195}));
  EXPECT_TRUE(std::all_of(camera.begin(), camera.end(), [](int r) { return r < 1000; }));
  MagnetStrength = 0.05;
  MagnetPoint = {0, 0, 0};
  const Colour before = At(100 + 11, 50);
  DrawMagnetRings(dc_);
  EXPECT_EQ(At(100 + 11, 50), Inverted(before));  // the first ring: 25 / 1.5 = 17, then 11
  DrawMagnetRings(dc_);
  EXPECT_EQ(At(100 + 11, 50), before);
}

TEST_F(ToolOverlays, ABonesFalloffShowsOnThePointsPageAsEndRingsAndCapsuleOutlines) {
  // A bone from (0, 30) down to (0, -30): its base at pixel (100, 20), its
  // tip at (100, 80); falloff radii 5 and 10.
  const int bone = AddMesh("bone", {{0, 30, 0}, {2, 0, 0}, {0, -30, 0}}, {{0, 1, 2}});
  ObjectRecords[std::size_t(bone)].BoneKind = 1;
  ObjectRecords[std::size_t(bone)].BoneInnerRadius = 5;
  ObjectRecords[std::size_t(bone)].BoneOuterRadius = 10;
  GroupActiveObject[1] = bone;
  g_mode = 10;
  const BoneFalloffColours c = FalloffShellColours();
  ASSERT_NE(c.inner, c.outer);
  BoneModePage = 1;
  Clear();
  DrawEditOverlays(1, dc_);
  EXPECT_EQ(At(100, 10), c.outer);  // the half rings round the ends lie outside the bone
  EXPECT_EQ(At(100, 90), c.outer);
  EXPECT_EQ(At(110, 50), c.outer);  // the capsule's sides
  EXPECT_EQ(At(95, 50), c.inner);
  EXPECT_EQ(At(108, 20), c.outer);  // the end ring across the axis, seen edge on
  EXPECT_EQ(At(93, 27), Back());    // nothing curls in between the ends
  // The bones page shows the cursor and the joint line instead; nothing
  // is drawn while the animation plays.
  BoneModePage = 0;
  Clear();
  DrawEditOverlays(1, dc_);
  EXPECT_EQ(Count(c.outer) + Count(c.inner), 0);
  EXPECT_GT(Count(overlay::SelectedObjectColour()), 0);
  BoneModePage = 1;
  PlaybackRunning = 1;
  Clear();
  DrawEditOverlays(1, dc_);
  EXPECT_EQ(Count(c.outer) + Count(c.inner), 0);
  PlaybackRunning = 0;
  BoneModePage = 0;
}

TEST_F(ToolOverlays, TheLayerGizmoFollowsAPendingMoveOnlyInTheEditMode) {
  ASSERT_TRUE(AddMaterial(0));
  const int material = MaterialCount;
  MaterialLayerEntry e;
  e.Material = material;
  e.Scale = 0.5;
  e.Origin = {0, 0, 0};
  e.Axis1 = {1, 0, 0};
  e.Axis2 = {0, 1, 0};
  e.Axis3 = {0, 0, 1};
  ASSERT_TRUE(AppendMaterialLayerEntry(cube_, 0, e));
  CurrentLayerObject = {cube_, 0, material};
  CurrentLayerChoice = 1;
  LayerImageWidth = LayerImageHeight = 100;
  std::array<Coords3, 7> p{};
  ASSERT_TRUE(MaterialLayerGizmo(p));
  // No image: every half-axis is 50 x the first scale.
  EXPECT_EQ(p[0], (Coords3{-25, 0, 0}));
  EXPECT_EQ(p[3], (Coords3{0, 25, 0}));
  EXPECT_EQ(p[5], (Coords3{0, 0, 25}));
  PendingOffset = {10, 0, 0};
  g_mode = 3;
  ASSERT_TRUE(MaterialLayerGizmo(p));
  EXPECT_EQ(p[6], (Coords3{0, 0, 0}));
  g_mode = 1;
  ASSERT_TRUE(MaterialLayerGizmo(p));
  EXPECT_EQ(p[6], (Coords3{10, 0, 0}));
  PendingOffset = {0, 0, 0};
  LayerEditing = 1;
  DrawEditOverlays(1, dc_);
  EXPECT_EQ(At(110, 50), AxisColourX);
  EXPECT_EQ(At(100, 40), AxisColourY);
  EXPECT_EQ(At(106, 60), Inverted(Back()));  // a grid line, an eighth of the width off the Y axis
  // The gizmo of another object's layer is not drawn.
  CurrentLayerObject[0] = 0;
  EXPECT_FALSE(MaterialLayerGizmo(p));
}

TEST_F(ToolOverlays, TheToolPivotFollowsTheAxisSystem) {
  const int other = AddCube("other", 50, 70, -10, 10, -10, 10);
  Select(other);
  GroupActiveObject[1] = other;
  ObjectAxisFrame[other][6] = {55, 1, 2};
  struct Case {
    int axes, selection;
    Coords3 pivot;
  };
  const Case cases[] = {{0, 0, {60, 0, 0}}, {1, 0, {55, 1, 2}}};
  for (const Case& c : cases) {
    AxisSystem = c.axes;
    SelectionMode = c.selection;
    ToolPivotHeld = 0;
    UpdateSelectionBounds();
    EXPECT_EQ(ToolPivot, c.pivot) << c.axes;
  }
  // A held pivot stays.
  ToolPivotHeld = 1;
  AxisSystem = 0;
  UpdateSelectionBounds();
  EXPECT_EQ(ToolPivot, (Coords3{55, 1, 2}));
  ToolPivotHeld = 0;
  EXPECT_FALSE(FindSelectedPlane());
  const int plane = AddMesh("plane", {}, {}, KindGridPlane);
  Select(plane);
  EXPECT_TRUE(FindSelectedPlane());
  EXPECT_EQ(SelectedPlaneObject, plane);
}

}  // namespace
}  // namespace hv::testing
