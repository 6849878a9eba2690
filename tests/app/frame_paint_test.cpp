// The main window's frame: nothing before the metrics, the row separators,
// the bottom band, and the rings around the viewports.

#include "app/frame_paint.h"
#include "app/modes.h"
#include "app/toolbars.h"
#include "frame_fixture.h"
#include "platform/controls.h"

namespace hv::testing {
namespace {

constexpr Colour Marker = Rgb(1, 2, 3);

class FramePaintTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    EditorMode = 1;
    Fill();
  }
  static void Fill() {
    const SizeI client = ClientSize(MainWindow);
    const Handle brush = CreateSolidBrush(Marker);
    FillRect(WindowDc(MainWindow), RectI{0, 0, client.width, client.height}, brush);
    DeleteObject(brush);
  }
  static Colour At(int x, int y) { return WindowPixel(MainWindow, x, y); }
  struct Ring {
    int left, top, right, bottom;  // the control with its header band
  };
  static Ring RingOf(int n) {
    const RectI c = ControlRect(ViewportRecords[n].Window);
    return Ring{c.left, c.top - Header(), c.right - 1, c.bottom - 1};
  }
};

TEST_F(FramePaintTest, NothingIsPaintedBeforeTheMetricsExist) {
  const std::int16_t width = ToolPanelWidth;
  ToolPanelWidth = 0;
  PaintMainWindowFrame();
  for (int y : {0, 10, 40, 200})
    for (int x : {0, 10, 200, 600}) EXPECT_EQ(At(x, y), Marker) << x << "," << y;
  ToolPanelWidth = width;
}

TEST_F(FramePaintTest, RowsHaveTheirEdgesAndSeparators) {
  PaintToolbarBands();
  EXPECT_EQ(At(50, 0), Rgb(0, 0, 0));
  EXPECT_EQ(At(50, ToolbarBandHeight - 1), Rgb(0, 0, 0));
  EXPECT_EQ(At(ToolPanelWidth - 1, ToolbarBandHeight + 50), Rgb(0, 0, 0));
  // Row 1's separators at the panel's edge and after the file buttons.
  for (int x : {int(ToolPanelWidth), ToolPanelWidth + 162, ToolPanelWidth + 162 + 522}) {
    EXPECT_EQ(At(x, 10), UiShadowRgb) << x;
    EXPECT_EQ(At(x + 1, 10), UiHighlightRgb) << x;
  }
  // Row 2's around the zoom combo.
  const int x2 = ToolPanelWidth + 162 + 354 + 9 * UiCharWidth - 1;
  EXPECT_EQ(At(x2, 45), UiShadowRgb);
  EXPECT_EQ(At(x2 + 14 * UiCharWidth + 22, 45), UiShadowRgb);
  // The lower half of a row is plain face colour.
  EXPECT_EQ(At(300, 28), UiFaceRgb);
}

TEST_F(FramePaintTest, BottomBandSitsBelowTheViewportArea) {
  BuildTimeBar(1);
  PaintToolbarBands();
  const int client = ClientSize(MainWindow).height;
  const int yb = client - BottomBandHeight;
  EXPECT_EQ(At(ToolPanelWidth + 5, client - 3), UiFaceRgb);
  EXPECT_NE(At(ToolPanelWidth + 5, yb), Marker);  // the sunken edge
  EXPECT_EQ(At(ToolPanelWidth + 5, yb - 1), Marker);
  // The time bar's cells are framed.
  const TimeBarCell& key = TimeBarCells[3];
  EXPECT_NE(At(key.Left, key.Top + 5), UiFaceRgb);
  EXPECT_EQ(At(key.Left + 26, key.Top + 5), UiShadowRgb);
  BuildTimeBar(0);
  // A window shorter than the area's minimum: the band goes below the
  // visible part.
  InjectResize(MainFormNumber, 1200, ToolbarBandHeight + 200);
  Fill();
  PaintToolbarBands();
  const int shortClient = ClientSize(MainWindow).height;
  for (int y = ToolbarBandHeight; y < shortClient; ++y)
    EXPECT_EQ(At(ToolPanelWidth + 5, y), Marker) << y;
}

TEST_F(FramePaintTest, TheCurrentViewportHasTheBrighterRings) {
  MakeLayout(11);
  FocusedViewportWindow = ViewportRecords[3].Window;
  SetFocus(FocusedViewportWindow);
  Fill();
  DrawActiveViewportFrame(false);
  const Ring current = RingOf(3), other = RingOf(1);
  const int y = current.top + 40;
  EXPECT_EQ(At(current.left - 3, y), UiAccentMid);
  EXPECT_EQ(At(current.left - 2, y), UiAccentHighlight);
  EXPECT_EQ(At(current.left - 1, y), UiAccentHighlight);
  EXPECT_EQ(At(other.left - 3, other.top + 40), UiAccentShadow);
  EXPECT_EQ(At(other.left - 1, other.top + 40), UiAccentMid);
  // The header band is filled.
  EXPECT_EQ(At(current.left + 100, current.top + 2), UiAccentMid);
  // Without the keyboard the current one is only lighter.
  SetFocus(MainWindow);
  DrawActiveViewportFrame(true);
  EXPECT_EQ(At(current.left - 2, y), UiAccentMidLight);
}

TEST_F(FramePaintTest, FocusChangesRedrawTheRingsButNotTheHeaders) {
  MakeLayout(11);
  FocusedViewportWindow = ViewportRecords[2].Window;
  Fill();
  DrawActiveViewportFrame(true);
  const Ring r = RingOf(2);
  EXPECT_EQ(At(r.left - 3, r.top + 40), UiAccentMid);
  EXPECT_EQ(At(r.left + 100, r.top + 2), Marker);
}

TEST_F(FramePaintTest, HiddenViewportsOfAMaximisedOneGetNoRings) {
  MakeLayout(11);
  const Ring hidden = RingOf(1);
  ToggleViewportMaximised(4);
  FocusedViewportWindow = ViewportRecords[4].Window;
  Fill();
  DrawActiveViewportFrame(true);
  const Ring shown = RingOf(4);
  EXPECT_EQ(At(shown.left - 3, shown.top + 40), UiAccentMid);
  // Viewport 1's right and lower rings would lie under the maximised
  // viewport's control; the main window keeps its own pixels there.
  EXPECT_EQ(At(hidden.right + 2, hidden.top + 40), Marker);
  EXPECT_EQ(At(hidden.left + 40, hidden.bottom + 2), Marker);
}

}  // namespace
}  // namespace hv::testing
