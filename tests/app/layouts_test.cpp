// The viewport layouts: cells, fractions, splitters, maximising, rebuilding
// with settings carried over by view kind, and the band metrics.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "frame_fixture.h"
#include "platform/controls.h"
#include "platform/imaging.h"
#include "app/main_loop.h"
#include "app/modes.h"
#include "ui/alerts.h"
#include "ui/key_record.h"

namespace hv::testing {
namespace {

// Builds viewport layouts in a test frame, disturbs them by drags, resizes, maximising or a
// rebuild, and reads back the geometry and state that result. A test usually calls MakeLayout
// first, which fills the global ViewportRecords from index 1 up to ViewportCount, and then
// compares CellOf with ViewportArea. Cell edges are inclusive, so a neighbour starts at x2 + 1 or
// y2 + 1. Pictures and stored settings must be in the records before MakeLayout runs, because the
// build is what reads them. ViewportRedrawBits collects marks from earlier steps, so it is cleared
// just before a call whose marks are to be checked.
class LayoutTest : public FrameTest {};

// Pins the metrics at one line height, then doubles the height to show which of them grow. The
// expected numbers are written as sums so that a failure shows which term moved.
TEST_F(LayoutTest, MetricsFollowTheLineHeightAndCharacterWidth) {
  // Line height 15, character width 8: the rows are at least 32 + 1 high,
  // the bottom band max(25, 28) + 4, the panel widths whole characters.
  EXPECT_EQ(ToolbarRowHeight, 33);
  EXPECT_EQ(ToolbarBandHeight, 66);
  EXPECT_EQ(ToolPanelWidth, 19 * 8 + 1);
  EXPECT_EQ(BottomBandHeight, 32);
  // The content starts below the toolbar band, one line height plus 7 and a gap of 5: 66 + 15 + 7
  // + 5 = 93.
  EXPECT_EQ(SidePanelContentTop, 66 + 15 + 7 + 5);
  EXPECT_EQ(SidePanelMinWidth, 22 * 8);
  EXPECT_EQ(SidePanelWidth, SidePanelMinWidth);
  EXPECT_EQ(RenderStatusStripHeight, 22);
  // Setting the line height alone changes no metric; ComputeLayoutMetrics has to run again. At 30
  // the text outgrows the minimum of 32, so a toolbar row becomes 37 instead of 33, while the
  // status strip follows as line height plus 7.
  UiLineHeight = 30;
  ComputeLayoutMetrics();
  EXPECT_EQ(ToolbarRowHeight, 37);
  EXPECT_EQ(BottomBandHeight, 44);
  EXPECT_EQ(RenderStatusStripHeight, 37);
}

// The area is what the panels and bands leave of the window, but never less than three minimum
// cells each way, so that a layout with three cells in a row or column still fits. A 200 by 150
// window would leave far less than that.
TEST_F(LayoutTest, AreaKeepsThreeMinimumCellsWhenTheWindowIsSmaller) {
  Area a = ViewportArea();
  EXPECT_EQ(a.left, ToolPanelWidth);
  EXPECT_EQ(a.top, ToolbarBandHeight);
  EXPECT_EQ(a.width, 1001);
  EXPECT_EQ(a.height, 601);
  InjectResize(MainFormNumber, 200, 150);
  a = ViewportArea();
  EXPECT_EQ(a.width, 3 * MinCellWidth);
  EXPECT_EQ(a.height, 3 * MinCellHeight);
}

// The area is 1001 by 601, odd both ways, so the halves cannot be equal. Half of 1001 is 500.5 and
// rounds up: cell 1 takes 501 columns, offsets 0 to 500, and cell 2 starts at 501 with the
// remaining 500.
TEST_F(LayoutTest, LayoutElevenSplitsAtHalvesFromTheAreasCorner) {
  MakeLayout(11);
  const Area a = ViewportArea();
  ASSERT_EQ(ViewportCount, 4);
  const Cell c1 = CellOf(1), c2 = CellOf(2), c3 = CellOf(3), c4 = CellOf(4);
  EXPECT_EQ(c1.x1, a.left);
  EXPECT_EQ(c1.x2, a.left + 500);
  EXPECT_EQ(c1.y1, a.top);
  EXPECT_EQ(c1.y2, a.top + 300);
  EXPECT_EQ(c2.x1, a.left + 501);
  EXPECT_EQ(c3.y1, a.top + 301);
  // The recorded fraction comes from the rounded pixel size, 501 of 1001, not from the nominal
  // 0.5.
  EXPECT_DOUBLE_EQ(ViewportRecords[1].WidthFraction, 501.0 / 1001.0);
  EXPECT_DOUBLE_EQ(ViewportRecords[1].HeightFraction, 301.0 / 601.0);
  EXPECT_EQ(c4.x2, a.Right());
  EXPECT_EQ(c4.y2, a.Bottom());
  // The control sits 3 pixels in and below its header band.
  const RectI control = ControlRect(ViewportRecords[1].Window);
  EXPECT_EQ(control.left, a.left + 3);
  EXPECT_EQ(control.top, a.top + 3 + Header());
  // The control's right edge is exclusive while a cell's x2 is inclusive, hence the minus one
  // before comparing.
  EXPECT_EQ(control.right - 1, a.left + 500 - 3);
}

// Every layout tiles the whole area with its cells, without overlap, gives
// each viewport its view kind and records each cell's fractions.
TEST_F(LayoutTest, EveryLayoutTilesTheAreaWithItsViewKinds) {
  // One row per layout, looked up by layout - 1, holding the view kind of each viewport in order.
  // The row's length is also the expected ViewportCount.
  const std::vector<std::vector<int>> kinds = {{2, 0},       {0, 2},       {1, 2, 0},    {1, 0, 2},
                                               {1, 0, 2},    {1, 2, 0},    {1, 2, 3, 0}, {1, 3, 0, 2},
                                               {2, 0, 1, 3}, {0, 1, 2, 2}, {1, 2, 0, 3}};
  // The second, smaller area checks that rounding still leaves no gaps and that no cell drops
  // below the minimum at another size.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1001, 601}, {640, 500}}) {
    SetArea(w, h);
    for (int layout = 1; layout <= LayoutCount; ++layout) {
      SCOPED_TRACE("layout " + std::to_string(layout) + " in " + std::to_string(w));
      MakeLayout(layout);
      const Area a = ViewportArea();
      ASSERT_EQ(ViewportCount, int(kinds[layout - 1].size()));
      long covered = 0;
      std::vector<Cell> cells;
      for (int n = 1; n <= ViewportCount; ++n) {
        EXPECT_EQ(ViewportRecords[n].ViewKind, kinds[layout - 1][n - 1]);
        const Cell c = CellOf(n);
        EXPECT_GE(c.x1, a.left);
        EXPECT_LE(c.x2, a.Right());
        EXPECT_GE(c.y1, a.top);
        EXPECT_LE(c.y2, a.Bottom());
        EXPECT_GE(c.Width(), MinCellWidth);
        EXPECT_GE(c.Height(), MinCellHeight);
        EXPECT_DOUBLE_EQ(ViewportRecords[n].WidthFraction, double(c.Width()) / a.width);
        EXPECT_DOUBLE_EQ(ViewportRecords[n].HeightFraction, double(c.Height()) / a.height);
        // Two cells are disjoint when one ends before the other begins along x or y. Comparing
        // with the earlier cells only is enough to cover each pair once.
        for (const Cell& other : cells)
          EXPECT_TRUE(c.x2 < other.x1 || other.x2 < c.x1 || c.y2 < other.y1 || other.y2 < c.y1);
        cells.push_back(c);
        covered += long(c.Width()) * c.Height();
      }
      // The cells lie inside the area and do not overlap, so an equal pixel count proves that no
      // gap is left between them.
      EXPECT_EQ(covered, long(a.width) * a.height);
    }
  }
}

TEST_F(LayoutTest, ALayoutOutsideElevenMakesNoViewports) {
  MakeLayout(12);
  EXPECT_EQ(ViewportCount, 0);
  MakeLayout(0);
  EXPECT_EQ(ViewportCount, 0);
}

// Layout 1 stacks two cells. A drag of 5000 pixels is far beyond the window, so the divider must
// stop where the squeezed cell reaches MinCellHeight and the other takes the rest.
TEST_F(LayoutTest, RowDividerOfLayoutOneStopsAtTheMinimumCell) {
  MakeLayout(1);
  const Area a = ViewportArea();
  const int gap = CellOf(1).y2 + 1;
  const int x = a.left + 200;
  ASSERT_TRUE(DragSplitter(x, gap, 0, 5000));
  EXPECT_EQ(CellOf(2).Height(), MinCellHeight);
  EXPECT_EQ(CellOf(1).Height(), a.height - MinCellHeight);
  // The divider has moved, so its position is read again from cell 1; the old gap value would miss
  // it.
  ASSERT_TRUE(DragSplitter(x, CellOf(1).y2 + 1, 0, -5000));
  EXPECT_EQ(CellOf(1).Height(), MinCellHeight);
  EXPECT_EQ(CellOf(2).y2, a.Bottom());
}

// Cells 2, 3 and 4 share one column. A divider trades height only between the two cells it
// separates, and the third keeps its size.
TEST_F(LayoutTest, SecondRowDividerOfLayoutSevenLeavesTheTopCellAlone) {
  MakeLayout(7);
  const int h2 = CellOf(2).Height(), h3 = CellOf(3).Height(), h4 = CellOf(4).Height();
  const int x = CellOf(3).x1 + 50;
  ASSERT_TRUE(DragSplitter(x, CellOf(3).y2 + 1, 0, -30));
  EXPECT_EQ(CellOf(2).Height(), h2);
  EXPECT_EQ(CellOf(3).Height(), h3 - 30);
  EXPECT_EQ(CellOf(4).Height(), h4 + 30);
  // The first divider moves the top cell against the middle one.
  ASSERT_TRUE(DragSplitter(x, CellOf(2).y2 + 1, 0, 20));
  EXPECT_EQ(CellOf(2).Height(), h2 + 20);
  // Cell 3 has lost 30 to cell 4 and now 20 to cell 2, 50 in all, while cell 4 keeps the 30 it
  // gained.
  EXPECT_EQ(CellOf(3).Height(), h3 - 50);
  EXPECT_EQ(CellOf(4).Height(), h4 + 30);
}

// Cells 1 and 3 both end at the column divider, so one drag widens both from 501 to 538 and shifts
// the left edges of 2 and 4 with them.
TEST_F(LayoutTest, ColumnDividerMovesEveryCellThatBordersIt) {
  MakeLayout(11);
  const int x = CellOf(1).x2 + 1;
  ASSERT_TRUE(DragSplitter(x, CellOf(1).y1 + 40, 37, 0));
  EXPECT_EQ(CellOf(1).Width(), 501 + 37);
  EXPECT_EQ(CellOf(3).Width(), 501 + 37);
  EXPECT_EQ(CellOf(2).x1, CellOf(1).x2 + 1);
  EXPECT_EQ(CellOf(4).x1, CellOf(1).x2 + 1);
  // A crossing of both dividers moves both.
  int pointer = 0;
  EXPECT_TRUE(HitTestSplitters(CellOf(1).x2 + 1, CellOf(1).y2 + 1, &pointer));
  EXPECT_EQ(pointer, PointerSizeAll);
  EXPECT_EQ(ViewportRecords[1].EdgeCode, 5);
}

TEST_F(LayoutTest, HeaderBandIsNoSplitterEvenBesideAnotherViewportsEdge) {
  MakeLayout(6);  // 1 and 2 side by side over 3
  const int x = CellOf(1).x2 + 1;
  int pointer = 0;
  ASSERT_TRUE(HitTestSplitters(x, CellOf(1).y1 + 40, &pointer));
  EXPECT_EQ(pointer, PointerSizeWE);
  // The same column inside the bottom viewport's header band.
  const int headerY = CellOf(3).y1 + 3 + Header() / 2;
  // The pointer still holds the sizing shape from the hit above, so the arrow expected next shows
  // that a miss writes the pointer too and does not leave the old value.
  EXPECT_FALSE(HitTestSplitters(x, headerY, &pointer));
  EXPECT_EQ(pointer, PointerArrow);
  EXPECT_EQ(SplitterDragKind, 0);
}

TEST_F(LayoutTest, SidePanelBorderIsHitAlsoWhileMaximised) {
  MakeLayout(11);
  const Area a = ViewportArea();
  int pointer = 0;
  // The border can be grabbed from 2 columns inside the area's last column to 3 beyond it; the
  // offsets -3 and 4 below are the first misses on each side.
  for (int dx : {-2, 0, 3}) {
    EXPECT_TRUE(HitTestSplitters(a.Right() + dx, a.top + 100, &pointer)) << dx;
    EXPECT_EQ(SplitterDragKind, 2);
    EXPECT_EQ(pointer, PointerSizeWE);
  }
  EXPECT_FALSE(HitTestSplitters(a.Right() - 3, a.top + 100, &pointer));
  EXPECT_FALSE(HitTestSplitters(a.Right() + 4, a.top + 100, &pointer));
  ToggleViewportMaximised(2);
  EXPECT_TRUE(HitTestSplitters(a.Right(), a.top + 100, &pointer));
  EXPECT_EQ(SplitterDragKind, 2);
  // The dividers between viewports are inactive.
  EXPECT_FALSE(HitTestSplitters(a.left + 501, a.top + 100, &pointer));
}

TEST_F(LayoutTest, MaximisingTwiceRestoresTheSplits) {
  MakeLayout(11);
  // The split is moved off the halves first, so a restore that merely rebuilt the default layout
  // would fail here.
  ASSERT_TRUE(DragSplitter(CellOf(1).x2 + 1, CellOf(1).y1 + 40, -60, 0));
  std::vector<RectI> before;
  for (int n = 1; n <= 4; ++n) before.push_back(ControlRect(ViewportRecords[n].Window));
  const double fraction = ViewportRecords[1].WidthFraction;

  ToggleViewportMaximised(3);
  const Area a = ViewportArea();
  EXPECT_EQ(MaximisedViewport, 3);
  const Cell whole = CellOf(3);
  EXPECT_EQ(whole.x1, a.left);
  EXPECT_EQ(whole.x2, a.Right());
  EXPECT_EQ(whole.y2, a.Bottom());
  for (int n : {1, 2, 4}) EXPECT_FALSE(ControlVisible(ViewportRecords[n].Window));
  // The hidden viewports keep their recorded fractions while another fills the area, so the splits
  // are still known when the layout returns.
  EXPECT_DOUBLE_EQ(ViewportRecords[1].WidthFraction, fraction);

  ToggleViewportMaximised(1);  // the argument does not matter when restoring
  EXPECT_EQ(MaximisedViewport, 0);
  for (int n = 1; n <= 4; ++n) {
    const RectI after = ControlRect(ViewportRecords[n].Window);
    EXPECT_TRUE(ControlVisible(ViewportRecords[n].Window));
    EXPECT_EQ(after.left, before[n - 1].left);
    EXPECT_EQ(after.top, before[n - 1].top);
    EXPECT_EQ(after.right, before[n - 1].right);
    EXPECT_EQ(after.bottom, before[n - 1].bottom);
  }
  // The focus goes to viewport 3, which had been maximised, and not to viewport 1, which was
  // passed to the restoring call.
  EXPECT_EQ(FocusWindow(), ViewportRecords[3].Window);

  // F11 works on the current viewport.
  FocusedViewportWindow = ViewportRecords[2].Window;
  ToggleFocusedViewportMaximised();
  EXPECT_EQ(MaximisedViewport, 2);
  FocusedViewportWindow = 0;
  // Restoring needs no current viewport: with none focused the call still ends the maximised
  // state, and only the next call has nothing to act on.
  ToggleFocusedViewportMaximised();
  EXPECT_EQ(MaximisedViewport, 0);
  ToggleFocusedViewportMaximised();  // no current viewport: nothing
  EXPECT_EQ(MaximisedViewport, 0);
}

// F11 reaches the viewports through the mode loop: the first maximises the
// current viewport, the next restores the layout.
TEST_F(LayoutTest, F11InAModeLoopMaximisesTheCurrentViewportAndTheNextRestores) {
  MakeLayout(11);
  ShowForm(MainFormNumber);
  PumpEvents();
  InstallKeyPreview();
  FocusedViewportWindow = ViewportRecords[3].Window;
  ModeLoopHooks hooks;
  // The mode change command is answered by zeroing ModeLoopMessage, which lets the loop finish.
  hooks.command = [](int command) {
    if (command == ModeChangeCommand) ModeLoopMessage = 0;
  };
  // Stays at -1 if the first-pass hook never runs, which no viewport number or the restored state
  // 0 could be mistaken for.
  int maximisedAfterFirst = -1;
  hooks.firstPass = [&] {
    maximisedAfterFirst = MaximisedViewport;
    InjectKey(VkF11);
    ModeChangeRequest = 255;  // the second pass ends the loop
  };
  // Queued before the loop starts, so the first pass handles this key and the hook then sees its
  // effect before it queues the second one.
  InjectKey(VkF11);
  RunFrameModeLoop(hooks);
  EXPECT_EQ(maximisedAfterFirst, 3);
  EXPECT_EQ(MaximisedViewport, 0);
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(ControlVisible(ViewportRecords[n].Window)) << n;
  SetKeyPreview(nullptr);
}

// A 4 x 3 BMP that the picture loader can read.
std::string WritePicture(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "pic.bmp").string();
  std::vector<std::uint8_t> rgb(4 * 3 * 3, 90);
  const ImageDestination out = OpenImageDestination(path);
  // A function that returns a value cannot use the ASSERT macros, so a failed write is recorded
  // here and the destination is still closed.
  EXPECT_TRUE(WriteBmp(out, rgb.data(), 4, 3, 24));
  CloseImageDestination(out);
  return path;
}

TEST_F(LayoutTest, NewLayoutTakesSettingsByViewKindAndPicturesStayWithPositions) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("hv_layout_test_" + std::to_string(::getpid()));
  ViewportBitmapFile[1] = WritePicture(folder);
  ViewportRecords[1].PictureOn = 1;
  MakeLayout(11);
  ASSERT_NE(ViewportRecords[1].PictureRgb, nullptr);
  ViewportRecords[2].DisplayMode = 3;  // kind 2
  ViewportRecords[2].Lines = 3;
  ViewportRecords[3].DisplayMode = 2;  // kind 0
  ViewportRecords[3].Normals = 1;
  ViewportRecords[3].SkinHidden = 1;

  // Layout 11 showed kind 2 at position 2 and kind 0 at position 3. Layout 1 shows them at 1 and
  // 2, so the settings must move one position up with their kinds.
  MakeLayout(1);  // kinds 2, 0
  ASSERT_EQ(ViewportCount, 2);
  EXPECT_EQ(ViewportRecords[1].ViewKind, 2);
  EXPECT_EQ(ViewportRecords[1].DisplayMode, 3);
  EXPECT_EQ(ViewportRecords[1].Lines, 3);
  EXPECT_EQ(ViewportRecords[2].ViewKind, 0);
  EXPECT_EQ(ViewportRecords[2].DisplayMode, 2);
  EXPECT_EQ(ViewportRecords[2].Normals, 1);
  EXPECT_EQ(ViewportRecords[2].SkinHidden, 1);
  // The picture is position 1's, whatever view is shown there now.
  EXPECT_EQ(ViewportRecords[1].PictureOn, 1);
  EXPECT_NE(ViewportRecords[1].PictureRgb, nullptr);
  EXPECT_EQ(ViewportRecords[1].PictureWidth, 4);
  EXPECT_EQ(ViewportRecords[2].PictureOn, 0);
  std::filesystem::remove_all(folder);
}

// A failed load clears the picture flag of that viewport but does not stop the build: all four
// viewports are still made.
TEST_F(LayoutTest, APictureThatCannotBeLoadedSwitchesThePictureOff) {
  ViewportBitmapFile[2] = "/nonexistent/folder/none.bmp";
  ViewportRecords[2].PictureOn = 1;
  MakeLayout(11);
  EXPECT_EQ(ViewportRecords[2].PictureOn, 0);
  EXPECT_EQ(ViewportRecords[2].PictureRgb, nullptr);
  EXPECT_EQ(ViewportCount, 4);
}

TEST_F(LayoutTest, StoredSettingsGiveTheFirstArrangementItsKindsAndSplits) {
  ViewportRecords[1].ViewKind = 4;
  ViewportRecords[1].WidthFraction = 0.3;
  ViewportRecords[1].HeightFraction = 0.7;
  ViewportRecords[1].DisplayMode = 9;  // out of range in a damaged file
  // While this flag is set, MakeLayout takes kinds and fractions from the records instead of the
  // layout's own, so viewport 1 gets kind 4 where layout 11 would give 1. A display mode of 9 is
  // brought down to 4.
  UseStoredViewportSettings = 255;
  MakeLayout(11);
  UseStoredViewportSettings = 0;
  EXPECT_EQ(ViewportRecords[1].ViewKind, 4);
  EXPECT_EQ(ViewportRecords[1].DisplayMode, 4);
  const Area a = ViewportArea();
  // The fractions are rounded to whole pixels: 0.3 of 1001 is 300.3 and gives 300, and 0.7 of 601
  // is 420.7 and gives 421.
  EXPECT_EQ(CellOf(1).Width(), int(std::lround(a.width * 0.3)));
  EXPECT_EQ(CellOf(1).Height(), int(std::lround(a.height * 0.7)));
}

TEST_F(LayoutTest, ARelayoutThatKeepsTheSizeOnlyMovesTheViewport) {
  MakeLayout(2);
  std::uint8_t* buffer = ViewportRecords[1].ColourBuffer;
  ASSERT_NE(buffer, nullptr);
  ViewportRedrawBits = 0;
  RelayoutViewports();
  // The same pointer shows that the colour buffer was not allocated anew, so the drawn image
  // survives and no redraw is marked.
  EXPECT_EQ(ViewportRecords[1].ColourBuffer, buffer);
  EXPECT_EQ(ViewportRedrawBits, 0u);
  // A taller window resizes both and marks them.
  SetArea(1001, 700);
  RelayoutViewports();
  EXPECT_EQ(ViewportRecords[1].ClientHeight, ClientSize(ViewportRecords[1].Window).height);
  EXPECT_TRUE(ViewportMarked(1));
  EXPECT_TRUE(ViewportMarked(2));
}

TEST_F(LayoutTest, SidePanelDragStopsAtTheMinimumWidthOfANarrowWindow) {
  MakeLayout(11);
  const int start = SidePanelWidth;
  // The first call only starts the drag and notes the position; the width changes from the second
  // call on, here by 900 - 850 = 50.
  DragSidePanelSplitterTo(900);
  DragSidePanelSplitterTo(850);  // moving left widens the panel
  EXPECT_EQ(SidePanelWidth, start + 50);
  EXPECT_TRUE(MouseCaptured);
  EXPECT_EQ(CaptureWindow(), MainWindow);
  // Ends the first drag, so the call at 500 below starts a new one instead of continuing from 850.
  SidePanelSplitterDragging = 0;
  // The window is 40 pixels too narrow for the tool panel, three minimum cells and the narrowest
  // side panel together. The panel's minimum wins over the room for the cells, so dragging 200 to
  // the left does not widen it.
  InjectResize(MainFormNumber, ToolPanelWidth + 3 * MinCellWidth + SidePanelMinWidth - 40, 700);
  DragSidePanelSplitterTo(500);
  DragSidePanelSplitterTo(300);
  EXPECT_EQ(SidePanelWidth, SidePanelMinWidth);
}

TEST_F(LayoutTest, OptionsOfTheCurrentViewportGoToTheOthers) {
  MakeLayout(11);
  FocusedViewportWindow = ViewportRecords[3].Window;  // the camera view
  ViewportRecords[3].DisplayMode = 1;
  ViewportRecords[3].Lines = 3;
  ViewportRecords[3].SkinTransparency = 1;
  ViewportRecords[2].DisplayMode = 1;
  ViewportRecords[2].Lines = 3;
  ViewportRecords[2].SkinTransparency = 0;  // differs only in an unshown option
  ViewportRecords[1].Textures = 0;
  // A kept image that a redraw would clear to the background.
  for (int n = 1; n <= 4; ++n) {
    const ViewportRecord& r = ViewportRecords[n];
    // Three bytes a pixel, all set to 7 as a marker; a viewport that is drawn again no longer has
    // it in its first byte.
    std::memset(r.ColourBuffer, 7, std::size_t(r.ClientWidth) * r.ClientHeight * 3);
  }
  ViewportRedrawBits = 0;
  ApplyViewportOptionsToAll();
  for (int n : {1, 2, 4}) {
    EXPECT_EQ(ViewportRecords[n].DisplayMode, 1);
    EXPECT_EQ(ViewportRecords[n].Lines, 3);
    EXPECT_EQ(ViewportRecords[n].SkinTransparency, 1);
    // The view kind is not among the options handed over; each viewport keeps the one its layout
    // gave it.
    EXPECT_EQ(ViewportRecords[n].ViewKind, LayoutViewKind(11, n));
  }
  EXPECT_EQ(ViewportRecords[1].Textures, 0);
  // 1 and 4 changed and were drawn again at once; 2 took over only an
  // option that wireframe views do not show, 3 is the source.
  auto redrawn = [](int n) { return ViewportRecords[n].ColourBuffer[0] != 7; };
  EXPECT_TRUE(redrawn(1));
  EXPECT_FALSE(redrawn(2));
  EXPECT_FALSE(redrawn(3));
  EXPECT_TRUE(redrawn(4));
  // The changed viewports were drawn within the call, so no mark may be left to draw them a second
  // time.
  EXPECT_FALSE(AnyViewportRedrawPending());
}

}  // namespace
}  // namespace hv::testing
