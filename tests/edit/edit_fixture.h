// The edit tests' scene: the scene-model fixture with a viewport record
// per view kind whose drawing region is 200 x 100 pixels centred on
// (100, 50), the view centre at the origin and a zoom of 1.
#pragma once

#include "../core/scene_fixture.h"
#include "edit/edit_mode.h"
#include "edit/hit_tests.h"
#include "edit/object_pick.h"
#include "persist/view_combos.h"
#include "ui/alerts.h"
#include "viewport/camera_projection.h"
#include "viewport/raster.h"
#include "viewport/viewport_records.h"

namespace hv::testing {

class EditTest : public SceneTest {
 public:
  void SetUp() override {
    SceneTest::SetUp();
    for (int v = 1; v <= 7; ++v) {
      ViewportRecords[std::size_t(v)] = ViewportRecord{};
      ViewportRecords[std::size_t(v)].ViewKind = std::int16_t(v % 7);  // 7 is the camera view
      DrawRegion[std::size_t(v)] = DrawRegionRecord{0, 199, 0, 99, 100, 50};
    }
    ViewCentre = {0, 0, 0};
    ViewScale = 1;
    PendingOffset = {0, 0, 0};
    NavigateOp = 0;
    ClickSelect = 0;
    SubSelectionRefused = 0;
    LastPickedPoint = LastPickedFacet = LastPickedObject = 0;
    EditModeVariant = 2;
  }
  // The viewport of an axis view kind; 7 for the camera view.
  static int ViewportOfKind(int kind) { return kind == 0 ? 7 : kind; }
  static int SelectedCount() {
    int n = 0;
    for (int o = 1; o <= ObjectCount; ++o) n += ObjectSelectedInGroup[o][CurrentObjectGroup] == 1;
    return n;
  }
  // The pixel of a world point in an axis view of the fixture's regions.
  static std::pair<double, double> PixelOf(int kind, double x, double y, double z) {
    const ViewAxes a = AxesOfViewKind(kind);
    const Coords3 p{x, y, z};
    return {100 + a.horizontalSign * p[std::size_t(a.horizontal)] * ViewScale, 50 - p[std::size_t(a.vertical)] * ViewScale};
  }
};

}  // namespace hv::testing
