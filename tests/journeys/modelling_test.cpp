// Modelling as a user meets it: a box made through its dialog, its points
// banded and dragged in an axis view, a facet clicked and deleted in the
// point and facet mode, each checked by what the scene and the undo list
// then hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/menu_bar.h"
#include "app/modes.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "edit/mesh_edit_state.h"
#include "journey.h"
#include "persist/undo.h"

namespace hv::test {
namespace {

using ModellingJourney = Journey;

// The edit toolbar's and the point-and-facet panel's selection-level
// buttons (picture buttons: the user knows them by their pictures).
constexpr int EditPointsButton = 8;
constexpr int MeshFacetsButton = 4;
constexpr int MeshDeleteButton = 12;

struct Point3 {
  double x, y, z;
  bool operator==(const Point3&) const = default;
};

std::vector<Point3> PointsOf(int object) {
  std::vector<Point3> points;
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) points.push_back({PointX[p], PointY[p], PointZ[p]});
  return points;
}

// What the front view shows of an object: its x and y extent, and the
// nearest z.
struct Extent {
  double minX, maxX, minY, maxY, z;
};

Extent ExtentOf(int object) {
  Extent e{1e30, -1e30, 1e30, -1e30, -1e30};
  for (const Point3& p : PointsOf(object)) {
    e.minX = std::min(e.minX, p.x);
    e.maxX = std::max(e.maxX, p.x);
    e.minY = std::min(e.minY, p.y);
    e.maxY = std::max(e.maxY, p.y);
    e.z = std::max(e.z, p.z);
  }
  return e;
}

int PickedPoints(int object) {
  int n = 0;
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) n += (PointFlags[p] & 1u) != 0;
  return n;
}

TEST_F(ModellingJourney, PointsBandedWithCtrlInTheFrontViewFollowADragAndUndoPutsThemBack) {
  Run([&] {
    const int before = ObjectCount;
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    ASSERT_EQ(ObjectCount, before + 1);
    const int box = ObjectCount;
    ASSERT_TRUE(IsChosenObject(box)) << "the new box is not selected";

    ASSERT_TRUE(ClickGadgetOfCommand(EditPointsButton)) << "no points button in the edit toolbar";
    ASSERT_EQ(SelectionMode, 1);

    const int front = ViewOfKind(1);
    ASSERT_NE(front, 0);
    const std::vector<Point3> start = PointsOf(box);
    const auto [minX, maxX, minY, maxY, z] = ExtentOf(box);
    const double midX = (minX + maxX) / 2;
    // A Ctrl band round the left half of the box as the front view shows
    // it, in small steps as a hand moves (the band starts where the first
    // move after the press lands).
    const PointI topLeft = AxisViewPixel(front, minX, maxY, z);
    const PointI bottomMid = AxisViewPixel(front, midX, minY, z);
    Drag(View(front), {topLeft.x - 12, topLeft.y - 12}, {bottomMid.x, bottomMid.y + 12}, CtrlKey, 1, 30);
    SavePicture(MainWindow, "points-banded");
    int left = 0;
    for (const Point3& p : start) left += p.x < midX;
    ASSERT_GT(left, 0);
    EXPECT_EQ(PickedPoints(box), left) << "the band did not pick the left half of the box's points";
    for (int p = ObjectFirstPoint[box]; p <= ObjectLastPoint[box]; ++p)
      EXPECT_EQ((PointFlags[p] & 1u) != 0, PointX[p] < midX) << "point " << p - ObjectFirstPoint[box];

    // A plain drag to the right moves the picked points only, all by the
    // same step: the drag's length less its first move, which only takes
    // hold of the selection.
    const int steps = UndoCount;
    const PointI centre = AxisViewPixel(front, midX, (minY + maxY) / 2, z);
    Drag(View(front), centre, {centre.x + 40, centre.y}, 0, 1, 20);
    SavePicture(MainWindow, "points-dragged");
    const std::vector<Point3> moved = PointsOf(box);
    for (std::size_t k = 0; k < start.size(); ++k) {
      if (start[k].x < midX) {
        EXPECT_NEAR(moved[k].x, start[k].x + 38 / ViewScale, 1e-6) << "picked point " << k;
      } else {
        EXPECT_EQ(moved[k], start[k]) << "unpicked point " << k;
      }
      EXPECT_EQ(moved[k].y, start[k].y);
      EXPECT_EQ(moved[k].z, start[k].z);
    }
    EXPECT_EQ(UndoCount, steps + 1);

    ASSERT_TRUE(Menu(MenuItemUndo));
    EXPECT_EQ(PointsOf(box), start);
  });
}

TEST_F(ModellingJourney, AFacetClickedAtFacetLevelIsTheOnlyOneThePanelsDeleteRemoves) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    const int box = ObjectCount;
    const int facets = ObjectFacetCount[box];
    ASSERT_GT(facets, 0);

    ASSERT_TRUE(Menu(MenuItemMeshEditMode));
    ASSERT_EQ(EditorMode, ModeMeshEdit);
    ASSERT_TRUE(ClickGadgetOfCommand(MeshFacetsButton)) << "no facets button in the panel";
    ASSERT_EQ(SelectionMode, 2);

    // A click inside the box's front face in the front view, off both of
    // the face's diagonals.
    const int front = ViewOfKind(1);
    ASSERT_NE(front, 0);
    const Extent e = ExtentOf(box);
    const PointI at = AxisViewPixel(front, e.minX + 0.2 * (e.maxX - e.minX), e.minY + 0.3 * (e.maxY - e.minY), e.z);
    Click(View(front), at.x, at.y);
    int picked = 0;
    for (int f = ObjectFirstFacet[box]; f <= ObjectLastFacet[box]; ++f) picked += (FacetFlags[f] & 1u) != 0;
    EXPECT_EQ(picked, 1) << "the click did not pick one facet";
    SavePicture(MainWindow, "facet-picked");

    ASSERT_TRUE(ClickGadgetOfCommand(MeshDeleteButton));
    SavePicture(MainWindow, "facet-deleted");
    ASSERT_LE(box, ObjectCount) << "the whole box was deleted";
    EXPECT_EQ(ObjectFacetCount[box], facets - 1);
  });
}

}  // namespace
}  // namespace hv::test
