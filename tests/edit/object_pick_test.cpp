// Object picking: the hit list and its depth order, the box fallback, the
// two-hit rule, the depth pop-up built item by item, the band's world
// rectangle in every view kind, and what a pick does to the selection.
#include "edit/object_pick.h"

#include "edit_fixture.h"
#include "platform/testing.h"

namespace hv::testing {
namespace {

using ObjectPick = EditTest;

TEST_F(ObjectPick, ClickHitsAreSortedNearestFirstInEveryAxisView) {
  // Three cubes along the depth of each kind, all under the click at the
  // view centre.
  const int a = AddCube("a", -10, 10, -10, 10, -10, 10);
  const int b = AddCube("b", -10, 10, -10, 10, 30, 50);
  const int c = AddCube("c", -10, 10, 70, 90, -10, 10);
  struct Case {
    int kind;
    std::vector<int> order;
  };
  const Case cases[] = {
      {1, {a, b}},  // from -z: z -10 before z 30; c is above the click
      {4, {b, a}},
      {2, {c, a}},  // from above: c higher (y 90) and a; b lies along z
      {5, {a, c}},
  };
  for (const Case& k : cases) {
    PickViewType = k.kind;
    const auto [mx, my] = PixelOf(k.kind, 0, 0, 0);
    const auto hits = CollectPickHits(ViewportOfKind(k.kind), false, mx, my);
    std::vector<int> order;
    for (const PickHit& h : hits) order.push_back(h.object);
    EXPECT_EQ(order, k.order) << "kind " << k.kind;
  }
}

TEST_F(ObjectPick, TheBoxIsTheFallbackOnlyWhenNoFacetIsHit) {
  // An open frame of two thin triangles leaves a hole in its middle.
  const int frame = AddMesh("frame", {{-20, -20, 0}, {20, -20, 0}, {20, -18, 0}, {-20, 20, 0}, {-18, 20, 0}},
                            {{0, 1, 2}, {0, 3, 4}});
  PickViewType = 1;
  // Off the cube's diagonals: a point on an edge line is on no facet.
  auto hits = CollectPickHits(1, false, 101, 50);  // the middle: no facet
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].object, frame);
  const int solid = AddCube("solid", -5, 5, -5, 5, 20, 30);
  hits = CollectPickHits(1, false, 101, 50);
  ASSERT_EQ(hits.size(), 1u);  // a facet is hit: boxes are not considered
  EXPECT_EQ(hits[0].object, solid);
}

TEST_F(ObjectPick, TheTwoHitRuleAlternatesBetweenOverlappingObjects) {
  const int a = AddCube("a", -10, 10, -10, 10, -10, 10);
  const int b = AddCube("b", -10, 10, -10, 10, 30, 50);
  struct Case {
    bool s1, s2;
    int active;
    int chosen;
  };
  const Case cases[] = {
      {false, false, 0, 0}, {true, false, 0, 0}, {true, false, 1, 1},
      {false, true, 0, 1},  {false, true, 2, 0}, {true, true, 1, 1},
      {true, true, 2, 0},
  };
  const std::vector<PickHit> hits = {{a, 1}, {b, 2}};
  for (const Case& c : cases) {
    Select(a, c.s1);
    Select(b, c.s2);
    GroupActiveObject[1] = c.active == 0 ? 0 : (c.active == 1 ? a : b);
    EXPECT_EQ(ChooseOfTwoHits(hits), c.chosen) << c.s1 << c.s2 << c.active;
  }
  Select(a, false);
  Select(b, false);
  GroupActiveObject[1] = 0;
  EXPECT_EQ(ChooseOfTwoHits({{a, 1}, {b, 1}}), 1);  // equal depths take the second
}

TEST_F(ObjectPick, TheDepthListKeepsANameWithTheSeparatorWhole) {
  const int a = AddCube("left|right", 0, 1);
  const int b = AddCube("plain", 0, 1);
  const auto lines = DepthListLines({{a, 1}, {b, 2}});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "1: left|right");
  EXPECT_EQ(lines[2], "2: plain");
  // The pop-up offers one item per entry: choosing the second line picks
  // the second object, whatever the first name holds.
  SetPopupResponder([](MenuHandle menu, PointI, WindowId) { return GetMenuItemCount(menu) == 3 ? 2 : 0; });
  EXPECT_EQ(ChooseFromDepthList({{a, 1}, {b, 2}}, 0), 1);
  SetPopupResponder([](MenuHandle, PointI, WindowId) { return 0; });
  EXPECT_EQ(ChooseFromDepthList({{a, 1}, {b, 2}}, 0), -1);
  SetPopupResponder(nullptr);
}

TEST_F(ObjectPick, TheBandRectangleIsOrderedInEveryViewKind) {
  for (int kind = 1; kind <= 6; ++kind) {
    const WorldBand b = PixelBandToWorld(kind, 50, 20, 150, 80, 100, 50, 2, {10, 20, 30});
    const ViewAxes a = AxesOfViewKind(kind);
    const double h = Coords3{10, 20, 30}[std::size_t(a.horizontal)];
    const double v = Coords3{10, 20, 30}[std::size_t(a.vertical)];
    EXPECT_DOUBLE_EQ(b.hMin, h - 25) << kind;
    EXPECT_DOUBLE_EQ(b.hMax, h + 25) << kind;
    EXPECT_DOUBLE_EQ(b.vMax, v + 15) << kind;
    EXPECT_DOUBLE_EQ(b.vMin, v - 15) << kind;
  }
  // Dragged the other way round, the same rectangle.
  const WorldBand b = PixelBandToWorld(4, 150, 80, 50, 20, 100, 50, 2, {10, 20, 30});
  EXPECT_DOUBLE_EQ(b.hMin, -15);
  EXPECT_DOUBLE_EQ(b.vMax, 35);
}

TEST_F(ObjectPick, ABandTakesObjectsByTheirCentres) {
  const int inside = AddCube("inside", 0, 10, 0, 10);      // centre (5, 5)
  const int mostly = AddCube("mostly", 8, 40, 0, 10);      // centre (24, 5)
  PickViewType = 1;
  BandWorldRect = {-1, 20, 20, -1};
  NavigateOp = 4;
  const auto hits = CollectPickHits(1, true, 0, 0);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].object, inside);
  (void)mostly;
}

TEST_F(ObjectPick, RemovingDeselectsTheAncestorsAndReplacingSelectsShownDescendants) {
  const int parent = AddCube("parent", 0, 1);
  const int child = AddCube("child", 2, 3);
  MakeChildOfRowAbove(child);
  const int hidden = AddCube("hidden", 4, 5);
  MakeChildOfRowAbove(hidden);
  ObjectShownInGroup[hidden][1] = 0;
  ApplyPickToObject(0, parent);
  EXPECT_EQ(ObjectSelectedInGroup[parent][1], 1);
  EXPECT_EQ(ObjectSelectedInGroup[child][1], 1);
  EXPECT_EQ(ObjectSelectedInGroup[hidden][1], 0);
  EXPECT_EQ(GroupActiveObject[1], parent);
  ApplyPickToObject(2, child);
  EXPECT_EQ(ObjectSelectedInGroup[child][1], 0);
  EXPECT_EQ(ObjectSelectedInGroup[parent][1], 0);
  EXPECT_EQ(GroupActiveObject[1], 0);
}

TEST_F(ObjectPick, NeverPickedKinds) {
  const int background = AddMesh("background", {{-9, -9, 0}, {9, -9, 0}, {0, 9, 0}}, {{0, 1, 2}}, KindBackground);
  const int ambient = AddLight("ambient", LightAmbient);
  ObjectBoxDisplay[ambient] = {-5, 5, -5, 5, -5, 5};
  const int hidden = AddCube("hidden", -5, 5, -5, 5, -5, 5);
  ObjectRecords[hidden].HiddenInViewportRender = 1;
  PickViewType = 1;
  EXPECT_TRUE(CollectPickHits(1, false, 100, 50).empty());
  (void)background;
}

}  // namespace
}  // namespace hv::testing
