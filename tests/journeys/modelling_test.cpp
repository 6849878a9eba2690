// Modelling as a user meets it: a box made through its dialog, its points
// banded and dragged in an axis view, a facet clicked and deleted in the
// point and facet mode, each checked by what the scene and the undo list
// then hold; and what the views show of it: picked points and facets over
// the shading, a subdivided box's surface in the wireframe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/popup_menus.h"
#include "app/toolbars.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "edit/mesh_edit_state.h"
#include "journey.h"
#include "persist/undo.h"
#include "platform/testing.h"
#include "scenetree/object_properties.h"
#include "ui/interface_scheme.h"
#include "viewport/object_colours.h"
#include "viewport/opengl.h"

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

}  // namespace hv::test
