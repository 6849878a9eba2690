// The main window's combos: the zoom list, the snap modes and the object
// groups, as the windowing layer holds them.

#include <tuple>

#include "app/defaults.h"
#include "app/toolbars.h"
#include "persist/view_combos.h"
#include "core/scene.h"
#include "app/toolbar_combos.h"
#include "frame_fixture.h"
#include "platform/controls.h"

namespace hv::testing {
namespace {

class ToolbarComboTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The command table has to be filled before a toolbar is built from it.
    FillToolbarCommandTable();
    AxisViewZoom = 1.0;
    SnapMode = 0;
  }
  void TearDown() override {
    // The toolbar is removed while the fixture's window still exists, and the changed globals go
    // back to their start values.
    BuildMainToolbar(1, 0);
    AxisViewZoom = 1.0;
    CurrentObjectGroup = 1;
    FrameTest::TearDown();
  }
};

TEST_F(ToolbarComboTest, ZoomIsKeptToAnEntryOfTheList) {
  // A zoom between two entries goes up to the next one, so 0.6 becomes 75%. Values beyond the ends
  // take the last entry or the first. The entry found is also written back to the zoom itself.
  for (const auto& [zoom, text, kept] : std::vector<std::tuple<double, std::string, double>>{
           {0.6, "75%", 0.75}, {50.0, "4000%", 40.0}, {1.0, "100%", 1.0}, {0.0001, "1%", 0.01}}) {
    AxisViewZoom = zoom;
    BuildMainToolbar(1, 1);
    ASSERT_NE(ZoomCombo, 0);
    EXPECT_EQ(ItemCount(ZoomCombo), 19);
    EXPECT_EQ(ItemText(ZoomCombo, SelectedIndex(ZoomCombo)), text) << zoom;
    EXPECT_DOUBLE_EQ(AxisViewZoom, kept) << zoom;
    EXPECT_DOUBLE_EQ(ViewScale, kept);
    EXPECT_EQ(ZoomComboSelection, SelectedIndex(ZoomCombo));
    BuildMainToolbar(1, 0);
    EXPECT_EQ(ZoomCombo, 0);
  }
}

TEST_F(ToolbarComboTest, ChoosingAZoomSetsTheAxisViewsZoom) {
  BuildMainToolbar(1, 1);
  // The choice is only queued here; the zoom changes when the events are pumped.
  InjectSelect(ZoomCombo, 7);  // "50%"
  PumpEvents();
  EXPECT_DOUBLE_EQ(AxisViewZoom, 0.5);
  EXPECT_EQ(ZoomComboSelection, 7);
}

TEST_F(ToolbarComboTest, SnapModesListBothVariantsOfEachTarget) {
  SnapMode = 6;
  BuildMainToolbar(1, 1);
  ASSERT_EQ(ItemCount(VPSnapCombo), 10);
  EXPECT_EQ(SelectedIndex(VPSnapCombo), 6);
  // Each target takes two neighbouring entries, 2D at the even index and 3D at the odd one.
  // Entries 2 and 3 must therefore agree up to their last three characters.
  const std::string third = ItemText(VPSnapCombo, 2);
  EXPECT_EQ(third.substr(third.size() - 3), " 2D");
  EXPECT_EQ(ItemText(VPSnapCombo, 3), third.substr(0, third.size() - 3) + " 3D");
  InjectSelect(VPSnapCombo, 9);
  PumpEvents();
  EXPECT_EQ(SnapMode, 9);
}

TEST_F(ToolbarComboTest, GroupComboShowsTheCurrentGroup) {
  MakeLayout(11);
  CurrentObjectGroup = 3;
  BuildSetToolbar(1);
  ASSERT_NE(SetCombo, 0);
  ASSERT_EQ(ItemCount(SetCombo), 8);
  EXPECT_EQ(ItemText(SetCombo, 0), "S0");
  EXPECT_EQ(ItemText(SetCombo, 7), "S7");
  // Groups count from 1 and the entries from 0, so group 3 is entry 2, captioned "S2".
  EXPECT_EQ(SelectedIndex(SetCombo), 2);
  // A project read leaves another group for the combo to show.
  SetComboSelection = 5;
  ShowToolbarComboSelections();
  EXPECT_EQ(SelectedIndex(SetCombo), 5);
  BuildSetToolbar(0);
  EXPECT_EQ(SetCombo, 0);
}

}  // namespace
}  // namespace hv::testing
