// Point and facet selection by click and band in the axis views and the
// camera view, and the wheel's stepping in depth.
#include "edit/hit_tests.h"

#include "core/camera_angles.h"
#include "edit_fixture.h"

namespace hv::testing {
namespace {

class HitTests : public EditTest {
 protected:
  // Two triangles one behind the other in the x-y plane (z 0 and z 10),
  // each of one mesh, both selected.
  void TwoLayers() {
    front_ = AddMesh("front", {{-10, -10, 0}, {10, -10, 0}, {0, 10, 0}}, {{0, 1, 2}});
    back_ = AddMesh("back", {{-10, -10, 10}, {10, -10, 10}, {0, 10, 10}}, {{0, 1, 2}});
    Select(front_);
    Select(back_);
    SelectionMode = 2;
  }
  static bool PointSelected(int object, int k) { return PointFlags[ObjectFirstPoint[object] + k] & 1u; }
  static bool FacetSelected(int object, int k) { return FacetFlags[ObjectFirstFacet[object] + k] & 1u; }
  int front_ = 0, back_ = 0;
};

TEST_F(HitTests, EdgeSideSignAndTheInsideRule) {
  struct Case {
    double e, f;
    int sign;
  };
  // The line from (0, 0) to (10, 0).
  for (const Case& c : {Case{5, 1, 1}, Case{5, -1, -1}, Case{5, 0, 0}, Case{20, 0, 0}})
    EXPECT_EQ(EdgeSideSign(0, 0, 10, 0, c.e, c.f), c.sign) << c.e << " " << c.f;
}

TEST_F(HitTests, AFacetClickTakesTheFrontMostFacetInEveryAxisView) {
  TwoLayers();
  // Kind 1 looks from -z: the facet at z 0 is in front; kind 4 from +z.
  struct Case {
    int kind;
    int expected;  // 0 front, 1 back
  };
  for (const Case& c : {Case{1, 0}, Case{4, 1}}) {
    for (int o : {front_, back_}) {
      ClearObjectSubSelection(o);
      ObjectHasSubSelection[o] = 0;
    }
    PickViewType = c.kind;
    NavigateOp = 0;
    ClickSelect = 1;
    SelectionUndoWanted = 0;
    const int s = AxesOfViewKind(c.kind).depthSign;
    SelectSubElementsByBand(2, s, 0, 0, 0, 0);
    const int hit = c.expected == 0 ? front_ : back_, other = c.expected == 0 ? back_ : front_;
    EXPECT_TRUE(FacetSelected(hit, 0)) << c.kind;
    EXPECT_FALSE(FacetSelected(other, 0)) << c.kind;
    // The facet's corners come with it.
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(PointSelected(hit, k)) << c.kind;
    EXPECT_TRUE(SelectionUndoWanted);
    EXPECT_EQ(AnySubSelection, 1);
  }
}

TEST_F(HitTests, TheWheelStepsTheFacetPickToTheOneBehindAndBack) {
  TwoLayers();
  PickViewType = 1;
  ClickSelect = 1;
  SelectSubElementsByBand(2, -1, 0, 0, 0, 0);
  ASSERT_TRUE(FacetSelected(front_, 0));
  EXPECT_TRUE(StepLastPickInDepth(120));  // farther
  EXPECT_FALSE(FacetSelected(front_, 0));
  EXPECT_TRUE(FacetSelected(back_, 0));
  EXPECT_FALSE(PointSelected(front_, 0));
  EXPECT_FALSE(StepLastPickInDepth(120));  // nothing farther
  EXPECT_TRUE(FacetSelected(back_, 0));
  EXPECT_TRUE(StepLastPickInDepth(-120));
  EXPECT_TRUE(FacetSelected(front_, 0));
}

TEST_F(HitTests, EquallyNearPointsGiveTheOneNearerTheViewerAndTheLimitFollowsTheZoom) {
  const int m = AddMesh("pair", {{3, 0, 5}, {3, 0, -5}, {50, 0, 0}}, {});
  Select(m);
  PickViewType = 1;
  ClickSelect = 1;
  NavigateOp = 0;
  // Both points are 3 from the click; kind 1 looks from -z, so z -5 wins.
  SelectSubElementsByBand(1, -1, 0, 0, 0, 0);
  EXPECT_FALSE(PointSelected(m, 0));
  EXPECT_TRUE(PointSelected(m, 1));
  // 7 units away: 49 is not below 40 at zoom 1, but below 40 / 0.5 = 80.
  SelectSubElementsByBand(1, -1, 57, 0, 0, 0);
  EXPECT_FALSE(PointSelected(m, 2));
  EXPECT_FALSE(PointSelected(m, 1));  // a replacing click in empty space deselects
  ViewScale = 0.5;
  SelectSubElementsByBand(1, -1, 57, 0, 0, 0);
  EXPECT_TRUE(PointSelected(m, 2));
}

TEST_F(HitTests, BandsAddAndRemoveInsideTheRectangleOnly) {
  const int m = AddMesh("row", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, {});
  Select(m);
  PickViewType = 2;  // x right, z up
  ClickSelect = 0;
  NavigateOp = 4;
  SelectSubElementsByBand(1, 1, -1, 1, 10, -1);  // x -1..10, z -1..1, bounds included
  EXPECT_TRUE(PointSelected(m, 0));
  EXPECT_TRUE(PointSelected(m, 1));
  EXPECT_FALSE(PointSelected(m, 2));
  NavigateOp = 1;
  SelectSubElementsByBand(1, 1, 5, 1, 15, -1);
  EXPECT_TRUE(PointSelected(m, 0));
  EXPECT_FALSE(PointSelected(m, 1));
  EXPECT_EQ(AnySubSelection, 1);
  // A plain band selects nothing.
  NavigateOp = 0;
  SelectionUndoWanted = 0;
  SelectSubElementsByBand(1, 1, -100, 100, 100, -100);
  EXPECT_FALSE(PointSelected(m, 2));
}

TEST_F(HitTests, UnpickingAFacetKeepsTheCornersOfTheOtherSelectedFacets) {
  // Two facets sharing the edge 1-2.
  const int m = AddMesh("quad", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}}, {{0, 1, 2}, {1, 3, 2}});
  Select(m);
  PickViewType = 1;
  ClickSelect = 1;
  NavigateOp = 4;
  SelectSubElementsByBand(2, -1, 2, 2, 0, 0);
  SelectSubElementsByBand(2, -1, 8, 8, 0, 0);
  ASSERT_TRUE(FacetSelected(m, 0) && FacetSelected(m, 1));
  NavigateOp = 1;
  SelectSubElementsByBand(2, -1, 2, 2, 0, 0);
  EXPECT_FALSE(FacetSelected(m, 0));
  EXPECT_FALSE(PointSelected(m, 0));
  EXPECT_TRUE(PointSelected(m, 1));
  EXPECT_TRUE(PointSelected(m, 2));
  EXPECT_TRUE(PointSelected(m, 3));
}

TEST_F(HitTests, AnalyticObjectsAreRefusedOnceThenPassedThrough) {
  const int sphere = AddMesh("sphere", {{0, 0, -5}}, {}, 3);
  const int mesh = AddMesh("mesh", {{0, 0, 5}}, {});
  Select(sphere);
  Select(mesh);
  PickViewType = 1;
  ClickSelect = 1;
  SelectSubElementsByBand(1, -1, 0, 0, 0, 0);
  EXPECT_EQ(SubSelectionRefused, 1);
  EXPECT_EQ(AlertQueueCount, 1);
  EXPECT_FALSE(PointSelected(mesh, 0));
  SelectSubElementsByBand(1, -1, 0, 0, 0, 0);
  EXPECT_TRUE(PointSelected(mesh, 0));
  EXPECT_EQ(AlertQueueCount, 1);
}

TEST_F(HitTests, TheCameraViewPicksAlongThePickRay) {
  // The eye at the origin looking along +z; a facet at z 100 across the
  // centre pixel, another behind it.
  const int camera = AddCube("camera", -1, 1, -1, 1, -1, 1);
  ObjectKind[camera] = KindCamera;
  CurrentCamera = std::int16_t(camera);
  for (auto& t : CameraRotationDisplay) SetIdentityMatrix(t);
  const int near = AddMesh("near", {{-50, -50, 100}, {50, -50, 100}, {0, 50, 100}}, {{0, 1, 2}});
  const int far = AddMesh("far", {{-50, -50, 200}, {50, -50, 200}, {0, 50, 200}}, {{0, 1, 2}});
  Select(near);
  Select(far);
  ComputeViewMatrices();
  SetupViewportProjection(7);
  PickViewType = 0;
  ClickSelect = 1;
  NavigateOp = 0;
  SelectSubElementsByBand(2, -1, 100, 50, 0, 0);
  EXPECT_TRUE(FacetSelected(near, 0));
  EXPECT_FALSE(FacetSelected(far, 0));
  Coords3 screen{};
  ASSERT_TRUE(ProjectPositionForPick(0, 0, 100, screen));
  EXPECT_NEAR(screen[0], 100, 1e-9);
  EXPECT_NEAR(screen[1], 50, 1e-9);
  EXPECT_FALSE(ProjectPositionForPick(0, 0, -100, screen));  // behind the eye
}

}  // namespace
}  // namespace hv::testing
