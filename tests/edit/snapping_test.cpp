// Snapping: the grid modes' quarter-width rule, the object modes in the
// view plane and in space, and the mesh modes' culling, selection filter
// and edge rule; SnapPoint's offset from the reference point.
#include "edit/snapping.h"

#include "edit_fixture.h"
#include "viewport/display_options.h"

namespace hv::testing {
namespace {

class Snapping : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    GridWidth = 100;
    SnapOn = 1;
    SnapViewport = 1;
  }
  void TearDown() override {
    SnapOn = 0;
    SnapMode = 0;
    SnapViewport = 0;
    EditTest::TearDown();
  }
};

TEST_F(Snapping, GridCrossingsAndLinesNeedANearCoordinate) {
  struct Case {
    int mode;
    Coords3 in, out;
  };
  const Case cases[] = {
      {0, {124, 81, 7}, {100, 100, 7}},   // both within a quarter: the crossing
      {0, {124, 60, 7}, {124, 60, 7}},    // y 40 from both lines: unchanged
      {1, {124, 60, 7}, {100, 60, 7}},    // lines snap each coordinate alone
      {1, {-126, 0, 0}, {-126, 0, 0}},    // 26 from -100, 74 from -200
      {1, {-124, 0, 0}, {-100, 0, 0}},
      {1, {25, 0, 0}, {25, 0, 0}},        // exactly a quarter does not snap
  };
  for (const Case& c : cases) {
    Coords3 p = c.in;
    if (c.mode == 0) SnapToGridCrossing(1, p);
    else SnapToGridLines(1, p);
    EXPECT_EQ(p, c.out) << c.in[0] << " " << c.in[1];
  }
  Coords3 p{124, 81, 7};
  SnapToGridCrossing(0, p);  // a camera view has no grid plane
  EXPECT_EQ(p, (Coords3{124, 81, 7}));
}

TEST_F(Snapping, ObjectOriginsInTheViewPlaneAndInSpace) {
  const int a = AddCube("a", -5, 5, -5, 5, 95, 105);  // origin (0, 0, 100)
  const int b = AddCube("b", 10, 20, -5, 5, -5, 5);   // origin (15, 0, 0)
  (void)a;
  (void)b;
  Coords3 p{2, 1, 0};
  SnapToObjectPoint(1, p, false, false);  // kind 1 shows x and y: a is 2.2 away
  EXPECT_EQ(p, (Coords3{0, 0, 0}));
  p = {2, 1, 0};
  SnapToObjectPoint(1, p, false, true);  // in space a is 100 away, b 13
  EXPECT_EQ(p, (Coords3{15, 0, 0}));
  p = {2, 1, 0};
  SnapToObjectPoint(0, p, false, false);  // the view plane of a camera view: nothing
  EXPECT_EQ(p, (Coords3{2, 1, 0}));
  p = {14, 1, 0};
  SnapToObjectPoint(0, p, false, true);
  EXPECT_EQ(p, (Coords3{15, 0, 0}));
}

TEST_F(Snapping, TheMovedObjectNeverSnapsOntoItself) {
  const int self = AddCube("self", -5, 5, -5, 5, -5, 5);
  const int other = AddCube("other", 30, 40, -5, 5, -5, 5);  // origin (35, 0, 0)
  Select(self);
  Select(other);
  GroupActiveObject[1] = self;
  UpdateSelectionBounds();
  SnapMode = 3;
  SnapKind = 0;
  MovePivotPoint = 8;
  StoreSnapAnchor();
  EXPECT_EQ(SnapAnchor, (Coords3{0, 0, 0}));
  SnapDragTotal = {1, 0, 0};
  // Without other candidates near, the raw point stays: offset (1, 0, 0).
  EXPECT_EQ(SnapPoint(1), (Coords3{1, 0, 0}));
  SnapDragTotal = {32, 0, 0};
  EXPECT_EQ(SnapPoint(1), (Coords3{35, 0, 0}));  // onto the other's origin
  SnapKind = 3;
  SnapAnchor = {0, 0, 0};
  SnapDragTotal = {33, 1, 0};
  EXPECT_EQ(SnapPoint(1), (Coords3{35, 0, 0}));  // kind 3 gives the point itself
}

TEST_F(Snapping, MeshPointsOnlyOnBackFacetsAreLeftOutWhenFacesAreHidden) {
  // Seen from -z (kind 1) the facet 0-2-1 faces the viewer and 0-1-3 is
  // turned away; point 3 lies on the back facet only.
  const int m = AddMesh("m", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {1, 1, 5}}, {{0, 2, 1}, {0, 1, 3}});
  ViewportRecords[1].DisplayMode = 0;
  Coords3 p{1.5, 1.5, 0};
  SnapToMeshPoint(1, p, false);
  EXPECT_EQ(p, (Coords3{1, 1, 0}));  // wireframe: every point, in-plane only
  ViewportRecords[1].DisplayMode = 2;
  ObjectOpen[m] = 0;
  p = {1.5, 1.5, 0};
  SnapToMeshPoint(1, p, false);
  EXPECT_EQ(p, (Coords3{0, 0, 0}));
  // In space the hidden point, nearer than the visible one found before
  // it, narrows the radius without becoming the result.
  p = {1.5, 1.5, 5};
  SnapToMeshPoint(1, p, true);
  EXPECT_EQ(p, (Coords3{0, 0, 0}));
  // Moving that very point: the moved points are no targets.
  ObjectOpen[m] = 1;
  PointFlags[ObjectFirstPoint[m] + 3] = 1;
  ObjectHasSubSelection[m] = 1;
  SnapKind = 1;
  p = {1.5, 1.5, 5};
  SnapToMeshPoint(1, p, true);
  EXPECT_EQ(p, (Coords3{0, 0, 0}));
  SnapKind = 0;
  p = {1.5, 1.5, 5};
  SnapToMeshPoint(1, p, true);
  EXPECT_EQ(p, (Coords3{1, 1, 5}));
}

TEST_F(Snapping, EdgesNeedALineOptionAndAFootInsideTheEdge) {
  const int m = AddMesh("m", {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, {{0, 2, 1}});
  (void)m;
  ViewportRecords[1].DisplayMode = 0;
  ViewportRecords[1].Lines = 0;
  Coords3 p{50, 3, 0};
  SnapToEdge(1, p, false);
  EXPECT_EQ(p, (Coords3{50, 3, 0}));
  ViewportRecords[1].Lines = 3;
  SnapToEdge(1, p, false);
  EXPECT_NEAR(p[1], 0, 1e-12);
  EXPECT_NEAR(p[0], 50, 1e-12);
  Coords3 beyond{105, 2, 0};  // its foot lies past the end of the edge
  SnapToEdge(1, beyond, false);
  EXPECT_EQ(beyond, (Coords3{105, 2, 0}));
  ViewportRecords[1].Lines = 2;
  FacetEdgeLines[ObjectFirstFacet[m]] = 7;
  Coords3 hidden{50, 3, 0};
  SnapToEdge(1, hidden, false);
  EXPECT_EQ(hidden, (Coords3{50, 3, 0}));
}

}  // namespace
}  // namespace hv::testing
