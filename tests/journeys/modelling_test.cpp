// Modelling as a user meets it: a box made through its dialog, its points
// and facets picked by clicks and bands in the axis views and the camera
// view, moved, deleted, welded, merged, detached, extruded and filled in
// the point and facet mode and its magnet, groups and cursor; the mode and
// the transform tools at an animation frame; bones built with the cursor.
// Each is checked by what the scene and the undo list then hold; and what
// the views show of it: picked points and facets over the shading, a
// subdivided box's surface in the wireframe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "animation/bones.h"
#include "animation/evaluation.h"
#include "animation/time_bar.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/popup_menus.h"
#include "app/toolbars.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "edit/mesh_edit_state.h"
#include "edit/selection_bounds.h"
#include "edit/transform_engine.h"
#include "edit/transform_tools.h"
#include "edit/viewport_mouse.h"
#include "editors/object/object_properties.h"
#include "environment/lights.h"
#include "journey.h"
#include "landscape/landscape_state.h"
#include "mesh/subdivision_cache.h"
#include "persist/undo.h"
#include "platform/controls.h"
#include "platform/menus.h"
#include "platform/testing.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/row_decorations.h"
#include "scenetree/side_panel_box.h"
#include "ui/gadgets.h"
#include "ui/gadget_host.h"
#include "ui/interface_scheme.h"
#include "viewport/object_colours.h"
#include "viewport/opengl.h"

namespace hv::test {
namespace {

class ModellingJourney : public Journey {
 protected:
  // A box made through its dialog and the point and facet mode entered
  // from the menu; the box's number, 0 when either failed.
  int MakeBoxInMeshMode() {
    if (!Menu(MenuItemBox) || !ClickGadget("Create")) return 0;
    const int box = ObjectCount;
    if (!Menu(MenuItemMeshEditMode) || EditorMode != ModeMeshEdit) return 0;
    return box;
  }
};

// The edit toolbar's and the point-and-facet panel's buttons (picture
// buttons and buttons the user knows by their captions; the journeys find
// them by the command they give).
constexpr int EditPointsButton = 8;
constexpr int EditFacetsButton = 4;
constexpr int MeshObjectsButton = 2;
constexpr int MeshPointsButton = 3;
constexpr int MeshFacetsButton = 4;
constexpr int MeshDeleteButton = 12;
constexpr int MeshWeldButton = 49;
constexpr int MeshDisconnectButton = 46;
constexpr int MeshDetachButton = 16;
constexpr int MeshFillHolesButton = 37;
constexpr int MeshMergeButton = 47;
constexpr int MeshExtrudeButton = 24;
constexpr int MeshFacetFromPointsButton = 35;
constexpr int MeshInsertPointButton = 33;
constexpr int MeshCursorXField = 25;
constexpr int MeshCursorYField = 28;
constexpr int MeshCursorZField = 31;
constexpr int MeshCursorPage = 30;
constexpr int MeshMagnetPage = 7;
constexpr int MeshMagnetStrengthField = 20;
constexpr int MeshLockFirstButton = 41;
constexpr int BoneStartHereButton = 7;
constexpr int BoneCreateButton = 8;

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

int PickedFacets(int object) {
  int n = 0;
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) n += (FacetFlags[f] & 1u) != 0;
  return n;
}

// The facets of an object that use the point.
int FacetsAround(int object, int point) {
  int n = 0;
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f)
    n += FacetV1[f] == point || FacetV2[f] == point || FacetV3[f] == point;
  return n;
}

// The centre of a viewport's client area.
PointI CentreOf(WindowId window) {
  const SizeI size = ClientSize(window);
  return {size.width / 2, size.height / 2};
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


TEST_F(ModellingJourney, ThePanelsDeleteTakesAPickedCornerWithItsFacetsAndWithNothingPickedTheWholeBox) {
  Run([&] {
    const int box = MakeBoxInMeshMode();
    ASSERT_GT(box, 0);
    ASSERT_TRUE(ClickGadgetOfCommand(MeshPointsButton));
    ASSERT_EQ(SelectionMode, 1);
    const int front = ViewOfKind(1);
    const Extent e = ExtentOf(box);
    const PointI corner = AxisViewPixel(front, e.minX, e.maxY, e.z);
    Click(View(front), corner.x, corner.y);
    ASSERT_EQ(PickedPoints(box), 1) << "a click on a corner did not pick one point";
    int picked = 0;
    for (int p = ObjectFirstPoint[box]; p <= ObjectLastPoint[box]; ++p)
      if (PointFlags[p] & 1u) picked = p;
    const int points = ObjectPointCount[box], facets = ObjectFacetCount[box];
    const int around = FacetsAround(box, picked);
    ASSERT_GT(around, 0);

    ASSERT_TRUE(ClickGadgetOfCommand(MeshDeleteButton));
    SavePicture(MainWindow, "corner-deleted");
    ASSERT_EQ(ObjectCount, box) << "the whole box went with its corner";
    EXPECT_EQ(ObjectPointCount[box], points - 1);
    EXPECT_EQ(ObjectFacetCount[box], facets - around);

    // Nothing picked now: the same button deletes the chosen box.
    ASSERT_EQ(AnySubSelection, 0);
    ASSERT_TRUE(ClickGadgetOfCommand(MeshDeleteButton));
    EXPECT_EQ(ObjectCount, box - 1) << "with nothing picked the box stayed";
  });
}

TEST_F(ModellingJourney, InTheCameraViewAClickPicksTheFrontFacetAndBandsPickAndAddPoints) {
  Run([&] {
    const int box = MakeBoxInMeshMode();
    ASSERT_GT(box, 0);
    const int camera = ViewOfKind(0);
    ASSERT_NE(camera, 0);
    const WindowId view = View(camera);
    const PointI c = CentreOf(view);
    const Extent e = ExtentOf(box);

    // The camera looks at the origin along +z: its centre shows the face
    // nearest to it.
    ASSERT_TRUE(ClickGadgetOfCommand(MeshFacetsButton));
    Click(view, c.x + 3, c.y + 5);
    ASSERT_EQ(PickedFacets(box), 1) << "a click in the camera view did not pick one facet";
    for (int f = ObjectFirstFacet[box]; f <= ObjectLastFacet[box]; ++f)
      if (FacetFlags[f] & 1u) {
        for (int corner : {FacetV1[f], FacetV2[f], FacetV3[f]})
          EXPECT_EQ(PointZ[corner], -e.z) << "the picked facet is not on the face seen";
      }
    SavePicture(MainWindow, "camera-view-facet");

    // In the camera view a plain drag moves the camera; the bands are drawn
    // with Ctrl, which adds what they hold, and Shift, which takes it away.
    ASSERT_TRUE(ClickGadgetOfCommand(MeshPointsButton));
    const SizeI size = ClientSize(view);
    Drag(view, {4, 4}, {c.x - 1, size.height - 4}, CtrlKey, 1, 20);
    EXPECT_EQ(PickedPoints(box), 4) << "the Ctrl band did not pick the box's left points";
    for (int p = ObjectFirstPoint[box]; p <= ObjectLastPoint[box]; ++p)
      if (PointFlags[p] & 1u) {
        EXPECT_LT(PointX[p], 0);
      }
    Drag(view, {c.x + 1, 4}, {size.width - 4, size.height - 4}, CtrlKey, 1, 20);
    EXPECT_EQ(PickedPoints(box), ObjectPointCount[box]) << "the second Ctrl band did not add the right points";
    SavePicture(MainWindow, "camera-view-points");
    Drag(view, {4, 4}, {c.x - 1, size.height - 4}, ShiftKey, 1, 20);
    EXPECT_EQ(PickedPoints(box), 4) << "the Shift band did not take the left points away";
    for (int p = ObjectFirstPoint[box]; p <= ObjectLastPoint[box]; ++p)
      if (PointFlags[p] & 1u) {
        EXPECT_GT(PointX[p], 0);
      }

    // The edit mode picks facets in the camera view too.
    ASSERT_TRUE(Menu(MenuItemEditMode));
    ASSERT_EQ(EditorMode, ModeEditObjects);
    ASSERT_TRUE(ClickGadgetOfCommand(EditFacetsButton));
    ASSERT_EQ(SelectionMode, 2);
    Click(view, c.x + 3, c.y + 5);
    EXPECT_EQ(PickedFacets(box), 1) << "the edit mode's click in the camera view did not pick one facet";
  });
}

TEST_F(ModellingJourney, APickedFacetIsExtrudedAndDetached) {
  Run([&] {
    const int box = MakeBoxInMeshMode();
    ASSERT_GT(box, 0);
    ASSERT_TRUE(ClickGadgetOfCommand(MeshFacetsButton));
    const int front = ViewOfKind(1);
    const Extent e = ExtentOf(box);
    const PointI at = AxisViewPixel(front, e.minX + 0.2 * (e.maxX - e.minX), e.minY + 0.3 * (e.maxY - e.minY), e.z);
    const int points = ObjectPointCount[box], facets = ObjectFacetCount[box];

    Click(View(front), at.x, at.y);
    ASSERT_EQ(PickedFacets(box), 1);
    int steps = UndoCount;
    ASSERT_TRUE(ClickGadgetOfCommand(MeshExtrudeButton)) << "no extrude button on the facet page";
    SavePicture(MainWindow, "facet-extruded");
    EXPECT_GT(ObjectFacetCount[box], facets) << "the extrusion made no walls";
    EXPECT_EQ(ObjectPointCount[box], points + 3);
    EXPECT_EQ(UndoCount, steps + 1);
    ASSERT_TRUE(Menu(MenuItemUndo));
    ASSERT_EQ(ObjectFacetCount[box], facets);

    Click(View(front), at.x, at.y);
    ASSERT_EQ(PickedFacets(box), 1);
    ASSERT_TRUE(ClickGadgetOfCommand(MeshDetachButton));
    EXPECT_EQ(ObjectCount, box + 1) << "the detached facet is no object of its own";
    EXPECT_EQ(ObjectFacetCount[box], facets - 1);
    if (ObjectCount == box + 1) {
      EXPECT_EQ(ObjectFacetCount[box + 1], 1);
    }
    ASSERT_TRUE(Menu(MenuItemUndo));
    EXPECT_EQ(ObjectCount, box);
    EXPECT_EQ(ObjectFacetCount[box], facets);
  });
}

TEST_F(ModellingJourney, PickedPointsAreMergedAndWeldedAndCursorPointsMadeIntoFacetsWhoseCrackIsFilled) {
  Run([&] {
    const int box = MakeBoxInMeshMode();
    ASSERT_GT(box, 0);
    const int front = ViewOfKind(1);
    const Extent e = ExtentOf(box);
    const int points = ObjectPointCount[box], facets = ObjectFacetCount[box];

    // The front view shows the front and the back corner as one: a Ctrl
    // band round it picks both (at the point and facet levels Ctrl bands
    // add, Shift bands take away), and the merge makes them one point.
    ASSERT_TRUE(ClickGadgetOfCommand(MeshPointsButton));
    const PointI corner = AxisViewPixel(front, e.minX, e.maxY, e.z);
    Drag(View(front), {corner.x - 8, corner.y - 8}, {corner.x + 8, corner.y + 8}, CtrlKey, 1, 8);
    ASSERT_EQ(PickedPoints(box), 2);
    ASSERT_TRUE(ClickGadgetOfCommand(MeshMergeButton));
    EXPECT_EQ(ObjectPointCount[box], points - 1) << "the two points were not merged";
    ASSERT_TRUE(Menu(MenuItemUndo));
    ASSERT_EQ(ObjectPointCount[box], points);

    // A facet on points of its own, then the weld at the object level joins
    // the points that lie together again.
    ASSERT_TRUE(ClickGadgetOfCommand(MeshFacetsButton));
    const PointI inside = AxisViewPixel(front, e.minX + 0.2 * (e.maxX - e.minX), e.minY + 0.3 * (e.maxY - e.minY), e.z);
    Click(View(front), inside.x, inside.y);
    ASSERT_EQ(PickedFacets(box), 1);
    ASSERT_TRUE(ClickGadgetOfCommand(MeshDisconnectButton));
    ASSERT_GT(ObjectPointCount[box], points) << "the facets were not disconnected";
    ASSERT_TRUE(ClickGadgetOfCommand(MeshObjectsButton));
    ASSERT_TRUE(ClickGadgetOfCommand(MeshWeldButton));
    EXPECT_EQ(ObjectPointCount[box], points) << "the weld left points apart";
    EXPECT_EQ(ObjectFacetCount[box], facets);

    // Points put at the cursor beside the box, two facets made of picked
    // points, one with a corner inside the other's open edge: the crack
    // that filling the holes closes by splitting the other facet.
    ASSERT_TRUE(ClickGadgetOfCommand(MeshPointsButton));
    ASSERT_TRUE(ClickGadgetOfCommand(MeshCursorPage));
    const double left = e.maxX + 20;
    const std::vector<std::pair<double, double>> places = {
        {left, 0}, {left + 80, 0}, {left + 40, 60}, {left + 40, 0}, {left + 40, -60}};
    for (const auto& [x, y] : places) {
      const PointI p = AxisViewPixel(front, x, y, 0);
      ASSERT_TRUE(p.x > 0 && p.x < ViewSize(front).width && p.y > 0 && p.y < ViewSize(front).height);
    }
    for (const auto& [x, y] : places) {
      ASSERT_TRUE(EnterInField(MeshCursorXField, std::to_string(x)));
      ASSERT_TRUE(EnterInField(MeshCursorYField, std::to_string(y)));
      ASSERT_TRUE(EnterInField(MeshCursorZField, "0"));
      ASSERT_TRUE(ClickGadgetOfCommand(MeshInsertPointButton)) << "no insert-point button";
    }
    ASSERT_EQ(ObjectPointCount[box], points + 5) << "the cursor's points were not inserted";
    const auto facetOf = [&](const std::vector<std::size_t>& which) {
      Click(View(front), 4, 4);  // nothing there: the pick is cleared
      for (std::size_t k : which) {
        const PointI p = AxisViewPixel(front, places[k].first, places[k].second, 0);
        Click(View(front), p.x, p.y, 1, CtrlKey);
      }
      ASSERT_EQ(PickedPoints(box), 3);
      std::vector<int> chosen;
      for (int p = ObjectFirstPoint[box]; p <= ObjectLastPoint[box]; ++p)
        if (PointFlags[p] & 1u) chosen.push_back(p);
      const int before = ObjectFacetCount[box];
      ASSERT_TRUE(ClickGadgetOfCommand(MeshFacetFromPointsButton)) << "no facet-from-points button";
      ASSERT_EQ(ObjectFacetCount[box], before + 1) << "no facet was made";
      const int f = ObjectLastFacet[box];
      std::vector<int> corners = {FacetV1[f], FacetV2[f], FacetV3[f]};
      std::sort(corners.begin(), corners.end());
      EXPECT_EQ(corners, chosen);
    };
    facetOf({0, 1, 2});
    facetOf({0, 3, 4});
    SavePicture(MainWindow, "facets-from-points");
    const int before = ObjectFacetCount[box];
    const int steps = UndoCount;
    ASSERT_TRUE(ClickGadgetOfCommand(MeshObjectsButton));
    ASSERT_TRUE(ClickGadgetOfCommand(MeshFillHolesButton));
    EXPECT_EQ(ObjectFacetCount[box], before + 1) << "the crack was not closed";
    EXPECT_EQ(UndoCount, steps + 1);
  });
}

TEST_F(ModellingJourney, TheMagnetMovesPickedPointsTypingZeroKeepsItPushingAndTheTreePicksTheirGroupAgain) {
  Run([&] {
    const int box = MakeBoxInMeshMode();
    ASSERT_GT(box, 0);
    const int front = ViewOfKind(1);
    const Extent e = ExtentOf(box);
    ASSERT_TRUE(ClickGadgetOfCommand(MeshPointsButton));
    const SizeI size = ViewSize(front);
    Drag(View(front), {2, 2}, {size.width - 2, size.height - 2}, CtrlKey, 1, 20);
    ASSERT_EQ(PickedPoints(box), ObjectPointCount[box]);

    // Typing 0 into the strength: the brush keeps its direction.
    ASSERT_TRUE(ClickGadgetOfCommand(MeshMagnetPage));
    ASSERT_GT(MagnetStrength, 0);
    ASSERT_TRUE(EnterInField(MeshMagnetStrengthField, "0")) << "no strength field on the magnet page";
    EXPECT_EQ(MagnetStrength, 0.01) << "a typed 0 turned the push into a pull";

    // An Alt drag over the box moves the points near the brush.
    const std::vector<Point3> start = PointsOf(box);
    const PointI a = AxisViewPixel(front, e.minX, e.maxY, e.z);
    const PointI b = AxisViewPixel(front, e.maxX, e.minY, e.z);
    ASSERT_TRUE(EnterInField(MeshMagnetStrengthField, "0.8"));
    Drag(View(front), a, b, AltKey, 1, 20);
    SavePicture(MainWindow, "magnet-dragged");
    EXPECT_NE(PointsOf(box), start) << "the magnet moved no point";

    // The view's menu makes a group of the picked points; a click on the
    // group's row in the scene tree picks them again.
    bool offered = false;
    SetPopupResponder([&](MenuHandle menu, PointI, WindowId) {
      for (int k = 0; k < GetMenuItemCount(menu); ++k) offered |= GetMenuItemId(menu, k) == ContextCreateGroup;
      return ContextCreateGroup;
    });
    Click(View(front), 6, 6, 2);
    SetPopupResponder(nullptr);
    ASSERT_TRUE(offered) << "the view's menu offers no group";
    ASSERT_EQ(ObjectRecords[box].NamedGroupCount, 1) << "no group was made";
    Click(View(front), 6, 6);
    ASSERT_EQ(PickedPoints(box), 0);
    int row = -1;
    for (int k = 0; k <= HierarchyLastRow[1]; ++k)
      if (ObjectTreeRows[1][std::size_t(k)].RowObject == box && ObjectTreeRows[1][std::size_t(k)].RowGroup == 1) row = k;
    ASSERT_GE(row, 0) << "the group has no row in the scene tree";
    const DrawnRow& r = ObjectTreeRows[1][std::size_t(row)];
    Click(AusBoxFrame, r.NameLeft + 4, r.RowTop + UiLineHeight / 2);
    EXPECT_EQ(PickedPoints(box), ObjectPointCount[box]) << "the group's points were not picked again";
  });
}

TEST_F(ModellingJourney, AtAnAnimationFrameThePointModeStartsAtFrameZeroAndTheTimeBarLeavesIt) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    ASSERT_TRUE(ClickGadgetOfCommand(TimeBarAnimationCommand));
    ASSERT_EQ(CurrentFrame, 1);
    int steps = UndoCount;
    ASSERT_TRUE(Menu(MenuItemMeshEditMode));
    ASSERT_EQ(EditorMode, ModeMeshEdit);
    EXPECT_EQ(CurrentFrame, 0) << "the mode runs at an animation frame";
    EXPECT_EQ(UndoCount, steps + 1) << "the move to frame 0 recorded no step";

    // The lower page follows the level: points the cursor page, facets the
    // extrusion page; the cursor page's axis lock row.
    ASSERT_TRUE(ClickGadgetOfCommand(MeshPointsButton));
    EXPECT_EQ(MeshEditPanelPage, 1);
    ASSERT_TRUE(ClickGadgetOfCommand(MeshLockFirstButton + 2)) << "no axis lock row on the cursor page";
    EXPECT_EQ(AxisLock, 2);
    ASSERT_TRUE(ClickGadgetOfCommand(MeshFacetsButton));
    EXPECT_EQ(MeshEditPanelPage, 0);

    steps = UndoCount;
    ASSERT_TRUE(ClickGadgetOfCommand(TimeBarAnimationCommand));
    EXPECT_NE(EditorMode, ModeMeshEdit) << "the time bar's button did not leave the mode";
    EXPECT_EQ(CurrentFrame, 1);
    EXPECT_EQ(UndoCount, steps + 1);
  });
}

TEST_F(ModellingJourney, AtAnAnimationFrameTheScaleToolUsesOwnAxesAndTheRotateToolOnePivotEachAndKeepsItsAngles) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    ASSERT_TRUE(Menu(MenuItemRotateMode));
    ASSERT_EQ(EditorMode, ModeRotateTool);
    ASSERT_TRUE(EnterInField(TransformCommand::ValueX, "30"));
    ASSERT_EQ(RotateToolAngles[0], 30);
    ASSERT_TRUE(Menu(MenuItemEditMode));
    ASSERT_TRUE(Menu(MenuItemRotateMode));
    EXPECT_EQ(RotateToolAngles[0], 30) << "the rotate tool forgot its angles";

    // To the animation frame while the tool runs, and into the scale tool
    // there.
    // Each move of the time bar's buttons is one step of the tool.
    EXPECT_EQ(RotatePivotPerObject, 0);
    int steps = UndoCount;
    ASSERT_TRUE(ClickGadgetOfCommand(TimeBarAnimationCommand));
    ASSERT_EQ(CurrentFrame, 1);
    EXPECT_EQ(UndoCount, steps + 1) << "the move to the animation frame recorded no step";
    EXPECT_EQ(RotatePivotPerObject, 1) << "the rotate tool kept one pivot for all at a frame";
    ASSERT_TRUE(Menu(MenuItemScaleMode));
    ASSERT_EQ(EditorMode, ModeScaleTool);
    EXPECT_EQ(AxisSystem, 1) << "the scale tool scales in world axes at a frame";
    steps = UndoCount;
    ASSERT_TRUE(ClickGadgetOfCommand(TimeBarModellingCommand));
    EXPECT_EQ(CurrentFrame, 0);
    EXPECT_EQ(UndoCount, steps + 1) << "the move to frame 0 recorded no step";
  });
}

TEST_F(ModellingJourney, TheBoneToolsCursorIsDraggedAndABoneRunsFromTheStartPointToIt) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemBoneMode));
    ASSERT_EQ(EditorMode, ModeBones);
    ASSERT_EQ(BoneModePage, 0);
    const int front = ViewOfKind(1);
    const Coords3 cursor = CursorPoint;
    // A press on the cross takes the cursor along: it follows the pointer.
    const PointI at = AxisViewPixel(front, cursor[0], cursor[1], cursor[2]);
    Drag(View(front), at, {at.x + 60, at.y}, 0, 1, 20);
    EXPECT_NEAR(CursorPoint[0], cursor[0] + 60 / ViewScale, 1e-6) << "the cursor did not follow the drag";
    EXPECT_NEAR(CursorPoint[1], cursor[1], 1e-6);

    ASSERT_TRUE(ClickGadgetOfCommand(BoneStartHereButton));
    const Coords3 start = CursorPoint;
    const PointI from = AxisViewPixel(front, start[0], start[1], start[2]);
    Drag(View(front), from, {from.x, from.y - 80}, 0, 1, 20);
    const Coords3 tip = CursorPoint;
    const double length = std::hypot(tip[0] - start[0], tip[1] - start[1], tip[2] - start[2]);
    ASSERT_GT(length, 10) << "the cursor did not move up";

    const int objects = ObjectCount;
    ASSERT_TRUE(ClickGadgetOfCommand(BoneCreateButton));
    SavePicture(MainWindow, "bone-made");
    ASSERT_EQ(ObjectCount, objects + 1) << "no bone was made";
    const int bone = ObjectCount;
    const int base = ObjectFirstPoint[bone], end = base + 2;
    EXPECT_NEAR(PointX[base], start[0], 1e-6);
    EXPECT_NEAR(PointY[base], start[1], 1e-6);
    EXPECT_NEAR(PointX[end], tip[0], 1e-6);
    EXPECT_NEAR(PointY[end], tip[1], 1e-6);
  });
}

struct Rgb {
  int r, g, b;
};
Rgb RgbOf(Colour c) { return {int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)}; }

}  // namespace

class ViewingJourney : public Journey {
 protected:
  // Puts viewport n into display mode `mode` through its header's menu.
  void ShowInMode(int n, int mode) {
    const SizeI size = ViewSize(n);
    Click(View(n), size.width - 4, size.height - 4);  // an empty corner: the focus
    ChooseFromDisplayMenu(n, DisplayMenuFirstMode + mode);
    ASSERT_EQ(ViewportRecords[n].DisplayMode, mode) << "view " << n;
  }
  void ChooseFromDisplayMenu(int n, int item) {
    SetPopupResponder([item](MenuHandle, PointI, WindowId) { return item; });
    const bool clicked = ClickGadgetOfCommand(DisplayButtonCommand(n));
    SetPopupResponder(nullptr);
    ASSERT_TRUE(clicked) << "no display button on view " << n;
  }

  // Whether view n shows a picked-point marker at the pixel: a white ring
  // inside a black one, of which later overlays (the selection's corners)
  // may cover a part.
  static bool PickedMarkerAt(int n, PointI at) {
    int black = 0;
    for (int j = -2; j <= 2; ++j)
      for (int i = -2; i <= 2; ++i)
        if ((std::abs(i) == 2 || std::abs(j) == 2) && !(std::abs(i) == 2 && std::abs(j) == 2))
          black += Pixel(View(n), at.x + i, at.y + j) == 0u;
    return black >= 3;
  }
  // The same within a pixel of `at` (where the view rounds the point to).
  static bool PickedMarkerNear(int n, PointI at) {
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i)
        if (PickedMarkerAt(n, {at.x + i, at.y + j})) return true;
    return false;
  }
  // The markers anywhere in view n, each counted once.
  static int PickedMarkers(int n) {
    const SizeI size = ViewSize(n);
    std::vector<PointI> found;
    for (int y = 2; y < size.height - 2; ++y)
      for (int x = 2; x < size.width - 2; ++x) {
        if (!PickedMarkerAt(n, {x, y})) continue;
        bool near = false;
        for (const PointI& p : found) near = near || (std::abs(p.x - x) <= 10 && std::abs(p.y - y) <= 10);
        if (!near) found.push_back({x, y});
      }
    return int(found.size());
  }
};

TEST_F(ViewingJourney, ThreePointsPickedInPointsModeShowAsPickedInTheShadedCameraViewAndTheShadedFrontView) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    const int box = ObjectCount;
    ASSERT_TRUE(ClickGadgetOfCommand(EditPointsButton));
    ASSERT_EQ(SelectionMode, 1);
    const int camera = ViewOfKind(0), front = ViewOfKind(1);
    ASSERT_NE(camera, 0);
    ASSERT_NE(front, 0);
    ASSERT_GE(ViewportRecords[camera].DisplayMode, 2) << "the camera view starts shaded";
    ShowInMode(front, 3);

    // Three corners of the face nearest the front view's eye: one click,
    // then two with Ctrl to add to it.
    const Extent e = ExtentOf(box);
    const PointI corners[3] = {AxisViewPixel(front, e.minX, e.maxY, e.z), AxisViewPixel(front, e.maxX, e.maxY, e.z),
                               AxisViewPixel(front, e.minX, e.minY, e.z)};
    for (int k = 0; k < 3; ++k) Click(View(front), corners[k].x, corners[k].y, 1, k == 0 ? 0 : CtrlKey);
    ASSERT_EQ(PickedPoints(box), 3) << "the clicks did not pick three points";
    SavePicture(MainWindow, "three-points-picked");

    for (int k = 0; k < 3; ++k) EXPECT_TRUE(PickedMarkerNear(front, corners[k])) << "the shaded front view, point " << k;
    EXPECT_FALSE(PickedMarkerNear(front, AxisViewPixel(front, e.maxX, e.minY, e.z))) << "an unpicked point";
    // The camera looks at the same face of the box.
    EXPECT_EQ(PickedMarkers(camera), 3) << "the shaded camera view does not show the three picked points";
  });
}

TEST_F(ViewingJourney, AFacetPickedAtFacetLevelShowsInTheSelectedFacetColourInSoftwareAndOpenGlViews) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    const int box = ObjectCount;
    ASSERT_TRUE(Menu(MenuItemMeshEditMode));
    ASSERT_TRUE(ClickGadgetOfCommand(MeshFacetsButton));
    ASSERT_EQ(SelectionMode, 2);
    const int front = ViewOfKind(1);
    ASSERT_NE(front, 0);
    ShowInMode(front, 2);  // unlit: each facet in its one colour

    // A click inside one half of the box's front face; the point mirrored
    // through the face's centre lies in the other half, whichever way its
    // diagonal runs.
    const Extent e = ExtentOf(box);
    const auto at = [&](double u, double v) {
      return AxisViewPixel(front, e.minX + u * (e.maxX - e.minX), e.minY + v * (e.maxY - e.minY), e.z);
    };
    const PointI picked = at(0.2, 0.3), other = at(0.8, 0.7);
    Click(View(front), picked.x, picked.y);
    int count = 0;
    for (int f = ObjectFirstFacet[box]; f <= ObjectLastFacet[box]; ++f) count += (FacetFlags[f] & 1u) != 0;
    ASSERT_EQ(count, 1) << "the click did not pick one facet";

    // The picked half in the selected-facet colour: the facet's own colour
    // a fifth, the selection colour four fifths, lifted by 0.15.
    const auto& s = InterfaceColourBytes[7];
    const auto checkView = [&](const char* path) {
      const Rgb plain = RgbOf(Pixel(View(front), other.x, other.y));
      const Rgb shown = RgbOf(Pixel(View(front), picked.x, picked.y));
      const auto expected = [](int own, int selection) {
        return int(std::lround(255 * std::min(0.2 * own / 255 + 0.8 * selection / 255 + 0.15, 1.0)));
      };
      EXPECT_NEAR(shown.r, expected(plain.r, s[0]), 4) << path;
      EXPECT_NEAR(shown.g, expected(plain.g, s[1]), 4) << path;
      EXPECT_NEAR(shown.b, expected(plain.b, s[2]), 4) << path;
    };
    SavePicture(MainWindow, "facet-picked-software");
    checkView("software");

    ChooseFromDisplayMenu(front, DisplayMenuOpenGl);
    ASSERT_NE(OpenGlOn, 0) << "OpenGL did not come on";
    SavePicture(MainWindow, "facet-picked-opengl");
    checkView("OpenGL");
  });
}

TEST_F(ViewingJourney, ABoxWithSubdivisionSwitchedOnShowsItsSubdividedSurfaceInTheFrontViewsWireframe) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    const int box = ObjectCount;
    const int front = ViewOfKind(1);
    ASSERT_NE(front, 0);
    ASSERT_LE(ViewportRecords[front].DisplayMode, 1) << "the front view starts as a wireframe";

    ASSERT_TRUE(Menu(MenuItemObjectProperties));
    ASSERT_TRUE(ClickGadgetOfCommand(PropertiesTabSubdivision)) << "no subdivision page";
    ASSERT_TRUE(ClickGadget("Subdivide the mesh"));
    ASSERT_NE(ObjectRecords[box].SubdivisionOn, 0);
    ASSERT_TRUE(ClickGadgetOfCommand(PropertiesClose));
    SavePicture(MainWindow, "box-subdivided");

    // The selected box's subdivided surface is drawn over its control mesh
    // in a lighter line colour, inside the box's outline.
    const ColourBytes wire = ObjectWireColourBytes(box);
    const auto lighter = [&](std::size_t k) { return Colour(wire[k] <= 170 ? wire[k] + 85 : wire[k] - 85); };
    const Colour wanted = lighter(0) | lighter(1) << 8 | lighter(2) << 16;
    const Extent e = ExtentOf(box);
    const PointI topLeft = AxisViewPixel(front, e.minX, e.maxY, e.z);
    const PointI bottomRight = AxisViewPixel(front, e.maxX, e.minY, e.z);
    int inside = 0;
    for (int y = topLeft.y + 3; y <= bottomRight.y - 3; ++y)
      for (int x = topLeft.x + 3; x <= bottomRight.x - 3; ++x) inside += Pixel(View(front), x, y) == wanted;
    EXPECT_GT(inside, 4 * (bottomRight.x - topLeft.x)) << "no subdivided surface inside the box's outline";
  });
}

// The properties dialog's tree (box 2) chooses the object it shows, and a
// hide icon clicked in it switches the flag the open flags page shows.
TEST_F(ModellingJourney, InTheObjectPropertiesTreeAClickChoosesTheObjectAndAHideIconClearsItsCheckBox) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    const int first = ObjectCount;
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    const int second = ObjectCount;
    ASSERT_TRUE(Menu(MenuItemObjectProperties));
    ASSERT_EQ(DialogObject, second) << "the dialog opens on the active object";
    const WindowId tree = HierarchyBoxFrames[2];
    ASSERT_NE(tree, 0u) << "the dialog has no tree of the objects";
    const auto rowOf = [](int object, DrawnRow& row) {
      for (int s = 0; s <= HierarchyLastRow[2]; ++s) {
        const DrawnRow& r = ObjectTreeRows[2][std::size_t(s)];
        if (r.RowObject == object && r.RowGroup == 0) {
          row = r;
          return true;
        }
      }
      return false;
    };
    const auto checked = [](int command) {
      for (int row = GadgetCount; row >= 1; --row) {
        const int id = GadgetRegistry[std::size_t(row)][RegistryId];
        if (GadgetRegistry[std::size_t(row)][RegistryCommand] == command && GadgetIdInRange(id) &&
            GadgetInUse[std::size_t(id)])
          return GadgetChecked[std::size_t(id)] == 1;
      }
      return false;
    };
    DrawnRow row{};
    ASSERT_TRUE(rowOf(first, row));
    Click(tree, (row.NameLeft + row.NameEnd) / 2, row.RowTop + HierarchyRowPitch() / 2);
    ASSERT_EQ(DialogObject, first) << "a click on the first box's row does not show it";
    ASSERT_TRUE(ClickGadgetOfCommand(PropertiesTabFlags)) << "no flags page";
    ASSERT_TRUE(ClickGadgetOfCommand(PropertiesHideInViewports));
    EXPECT_NE(ObjectRecords[first].HiddenInViewportRender, 0);
    EXPECT_EQ(ObjectRecords[second].HiddenInViewportRender, 0) << "the flag went to the object shown before";
    ASSERT_TRUE(checked(PropertiesHideInViewports));
    ASSERT_TRUE(rowOf(first, row));
    const int top = row.RowTop + (HierarchyRowPitch() > 16 ? (HierarchyRowPitch() - 16) / 2 : 0);
    Click(tree, HideIconsLeft(2, row) + 7, top + 7);
    EXPECT_EQ(ObjectRecords[first].HiddenInViewportRender, 0) << "the hide icon left the flag";
    EXPECT_FALSE(checked(PropertiesHideInViewports)) << "the flags page still shows the box hidden";
    ASSERT_TRUE(ClickGadgetOfCommand(PropertiesClose));
  });
}

// The side panel counts the points and facets the views show: once the
// views have drawn the box's subdivided surface, its lines give the
// subdivided counts, not those of the control mesh.
TEST_F(ViewingJourney, ABoxWithSubdivisionSwitchedOnCountsItsSubdividedSurfaceInTheSidePanel) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    const int box = ObjectCount;
    const auto shownCount = [](int line) {
      const int gadget = SidePanelInfoTexts[std::size_t(line)][1];
      return GadgetIdInRange(gadget) ? GadgetCaption[gadget] : std::string("no count line");
    };
    const long long points = std::stoll(shownCount(1)), facets = std::stoll(shownCount(2));

    ASSERT_TRUE(Menu(MenuItemObjectProperties));
    ASSERT_TRUE(ClickGadgetOfCommand(PropertiesTabSubdivision)) << "no subdivision page";
    ASSERT_TRUE(ClickGadget("Subdivide the mesh"));
    ASSERT_TRUE(ClickGadgetOfCommand(PropertiesClose));
    Pause(200);

    int levelPoints = 0, levelFacets = 0;
    ASSERT_TRUE(SubdivisionLevelCounts(box, ViewportSubdivisionLevels(box), &levelPoints, &levelFacets))
        << "the views built no subdivided level";
    ASSERT_GT(levelPoints, ObjectPointCount[box]);
    EXPECT_EQ(shownCount(1), std::to_string(points + levelPoints - ObjectPointCount[box]));
    EXPECT_EQ(shownCount(2), std::to_string(facets + levelFacets - ObjectFacetCount[box]));
  });
}

// The lit camera view lights as a render does: with the scene's sun
// switched off, a lamp moved out in front of the box lights it, and the
// lamp's reach cut short darkens it again. The views show the light
// editor's changes once it is closed.
TEST_F(ViewingJourney, ALampsReachShowsInTheLitCameraView) {
  constexpr int VisibleCommand = 0, ReachCommand = 52;  // the light editor's
  constexpr int ZField = 31;                            // the side panel's
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemNewProject));
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    const int box = ObjectCount;
    const int camera = ViewOfKind(0);
    ASSERT_NE(camera, 0);
    ShowInMode(camera, 3);
    // The brightness of what the camera view shows: the box, the window
    // behind it and the symbols of the lights, which do not change.
    const auto brightness = [&] {
      const SizeI size = ViewSize(camera);
      long sum = 0;
      for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
          const Rgb c = RgbOf(Pixel(View(camera), x, y));
          sum += c.r + c.g + c.b;
        }
      return sum;
    };
    ASSERT_TRUE(Menu(MenuItemLightEditor));
    const WindowId list = FindControl(DialogHostWindow, "d9listbox");
    ASSERT_NE(list, 0);
    // The second row is the scene's sun.
    Act([&] { InjectSelect(list, 1); });
    ASSERT_EQ(LightMode[CurrentLight], LightParallel);
    ASSERT_TRUE(ClickGadgetOfCommand(VisibleCommand)) << "no visibility box in the light editor";
    ASSERT_EQ(ObjectShownInGroup[CurrentLight][CurrentObjectGroup], 0) << "the sun is still shown";
    ASSERT_TRUE(ClickGadget("Lamp")) << "no lamp button in the light editor";
    const int lamp = CurrentLight;
    ASSERT_EQ(LightMode[lamp], LightLamp);
    ASSERT_TRUE(ClickGadget("Close"));
    const long unlit = brightness();
    // The new lamp stands in the box; out in front of it, towards the
    // camera, it lights the faces the camera sees.
    const double front = ObjectBox[box][4];
    ASSERT_TRUE(EnterInField(ZField, std::to_string(int(front) - 300))) << "no z field for the lamp";
    ASSERT_LT(ObjectCentre[lamp][2], front) << "the lamp did not move";
    const long lit = brightness();
    SavePicture(MainWindow, "lamp-in-front-of-the-box");
    EXPECT_GT(lit, unlit + unlit / 50) << "the lamp does not light the box";
    ASSERT_TRUE(Menu(MenuItemLightEditor));
    ASSERT_EQ(CurrentLight, lamp);
    ASSERT_TRUE(EnterInField(ReachCommand, "50")) << "no reach field for the lamp";
    ASSERT_EQ(LightRecords[lamp].LightMaxDistance, 50);
    ASSERT_TRUE(ClickGadget("Close"));
    const long shortReach = brightness();
    SavePicture(MainWindow, "lamp-of-short-reach");
    EXPECT_LT(shortReach, lit - (lit - unlit) / 2) << "the lamp lights the box beyond its reach";
  });
}

// The landscape window's value rows: a typed value is held to its row's
// range (heights to the range the other heights leave them), a whole row
// rounds, and a slider dragged past its end stops at the top of the range
// with the field showing it.
TEST_F(ModellingJourney, TheLandscapeWindowsFieldsAndSlidersHoldTheirValuesToTheirRanges) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemLandscape));
    auto& p = LandscapeParameters;
    const auto shown = [](int command) {
      for (int row = GadgetCount; row >= 1; --row)
        if (GadgetRegistry[std::size_t(row)][RegistryCommand] == command &&
            GadgetRegistry[std::size_t(row)][RegistryWindow] == DialogHostWindow)
          return GadgetValueText[std::size_t(GadgetRegistry[std::size_t(row)][RegistryId])];
      return std::string("(none)");
    };
    struct Case {
      int field;
      const char* typed;
      std::function<double()> stored;
      double expected;
      const char* text;
    };
    const Case cases[] = {
        {99, "5", [&] { return p.SCALE; }, 1, "1.00"},                     // above the range
        {99, "0", [&] { return p.SCALE; }, 0.01, "0.01"},                  // below
        {99, ".456", [&] { return p.SCALE; }, 0.456, "0.46"},              // shown at two decimals
        {99, "0.456", [&] { return p.SCALE; }, 0.45, "0.45"},              // the field takes four characters
        {101, "33.6", [&] { return double(p.RESOLUTION); }, 34, "34"},     // a whole row rounds
        {101, "5000", [&] { return double(p.RESOLUTION); }, 1024, "1024"},
        {101, "3", [&] { return double(p.RESOLUTION); }, 25, "25"},
        {21, "100", [&] { return p.GROUNDLEVEL; }, 100, "100.0"},          // number rows: one decimal
        {15, "50", [&] { return p.HEIGHT; }, 100, "100.0"},                // not below the ground level
        {15, "800", [&] { return p.HEIGHT; }, 800, "800.0"},
        {21, "900", [&] { return p.GROUNDLEVEL; }, 800, "800.0"},          // not above the height
        {21, "-20.25", [&] { return p.GROUNDLEVEL; }, -20.25, "-20.2"},
        {15, "-5", [&] { return p.HEIGHT; }, 0, "0.0"},                    // never below 0
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.field << " typed " << c.typed);
      ASSERT_TRUE(EnterInField(c.field, c.typed)) << "no such field";
      EXPECT_DOUBLE_EQ(c.stored(), c.expected);
      EXPECT_EQ(shown(c.field), c.text);
    }
    // The resolution's slider dragged past its right end.
    int slider = 0;
    for (int row = GadgetCount; row >= 1 && slider == 0; --row)
      if (GadgetRegistry[std::size_t(row)][RegistryCommand] == 100) slider = GadgetRegistry[std::size_t(row)][RegistryId];
    ASSERT_NE(slider, 0);
    const auto g = std::size_t(slider);
    const int y = (GadgetTop[g] + GadgetBottom[g]) / 2;
    Drag(DialogHostWindow, {GadgetLeft[g] + 2, y}, {GadgetRight[g] + 200, y}, 0, 1, 10);
    EXPECT_EQ(p.RESOLUTION, 1024);
    EXPECT_EQ(shown(101), "1024");
    Drag(DialogHostWindow, {GadgetRight[g] - 2, y}, {(GadgetLeft[g] + GadgetRight[g]) / 2, y}, 0, 1, 10);
    EXPECT_LT(p.RESOLUTION, 1024);
    EXPECT_GT(p.RESOLUTION, 25);
    EXPECT_EQ(shown(101), std::to_string(p.RESOLUTION));
  });
}

}  // namespace hv::test
