// The redraw requests over the viewports of layout 11 (kinds 1, 2, 0, 3):
// which viewports each procedure marks, draws at once or posts a paint to.
//
// A drawn viewport is seen in its window: every drawing copies the kept
// image (the colour buffer) to the window, and a marked one has its scene
// drawn into the image first.

#include <cstring>

#include "core/scene.h"
#include "frame_fixture.h"
#include "platform/controls.h"

namespace hv::testing {
namespace {

constexpr std::uint8_t Kept = 77;  // a kept image no drawing makes

// Three colours tell what happened to a viewport. Settle paints each window red and fills each
// kept image with grey 77: a window still red was not drawn, a grey one was repainted from its
// kept image, and any other colour means the scene was rendered anew. Tests with several phases
// call Settle between them, since earlier drawing would otherwise count for the next phase.
class RedrawTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The background has to differ from both the red and the grey, or a rendered view could not be
    // told apart.
    ViewportBackRgb = Rgb(10, 20, 30);
    MakeLayout(11);
    Settle();
  }
  void TearDown() override {
    ObjectShownInGroup[1] = {};
    CurrentCamera = 0;
    FrameTest::TearDown();
  }
  // No marks, no waiting paints, every window and kept image in colours the
  // drawing does not make.
  void Settle() {
    ViewportRedrawBits = 0;
    for (int n = 1; n <= ViewportCount; ++n) {
      const ViewportRecord& r = ViewportRecords[n];
      std::memset(r.ColourBuffer, Kept, std::size_t(r.ClientWidth) * r.ClientHeight * 3);
      // Drops any waiting paint, so Posted reports only requests made after Settle.
      Validate(r.Window);
      const Handle brush = CreateSolidBrush(Rgb(200, 0, 0));
      FillRect(WindowDc(r.Window), RectI{0, 0, r.ClientWidth, r.ClientHeight}, brush);
      DeleteObject(brush);
    }
  }
  // A single pixel near the lower left corner stands for the whole window.
  static Colour Shown(int n) { return WindowPixel(ViewportRecords[n].Window, 1, ViewportRecords[n].ClientHeight - 2); }
  static bool Drawn(int n) { return Shown(n) != Rgb(200, 0, 0); }
  // A marked viewport renders its scene over the kept image.
  static bool DrawnAnew(int n) { return Drawn(n) && Shown(n) != Rgb(Kept, Kept, Kept); }
  static bool Posted(int n) {
    RectI area;
    return PendingUpdate(ViewportRecords[n].Window, &area);
  }
};

TEST_F(RedrawTest, WithoutViewportsNothingHappens) {
  // Destroying from the highest number down keeps the loop independent of any renumbering of the
  // remaining viewports.
  for (int n = ViewportCount; n >= 1; --n) DestroyViewport(n);
  ASSERT_EQ(ViewportCount, 0);
  ViewportRedrawBits = 0;
  SetAllViewportRedrawFlags(true);
  SetAxisViewportRedrawFlags(true);
  MarkShadedViewportsForRedraw();
  PostPaintToShadedViewports();
  RedrawAfterCameraMove();
  RedrawAllViewports();
  RedrawPendingViewports();
  EXPECT_EQ(ViewportRedrawBits, 0u);
  EXPECT_FALSE(AnyViewportRedrawPending());
  EXPECT_EQ(FindViewportByWindow(MainWindow), 0);
  EXPECT_EQ(FindViewportByWindow(0), 0);
}

TEST_F(RedrawTest, FindsViewportsByTheirWindows) {
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(FindViewportByWindow(ViewportRecords[n].Window), n);
  EXPECT_EQ(FindViewportByWindow(MainWindow), 0);
}

TEST_F(RedrawTest, MarksPickTheirViewports) {
  SetAxisViewportRedrawFlags(true);
  // Bit n belongs to viewport n and bit 0 is not used. Viewport 3 is the camera view, so the axis
  // views are 1, 2 and 4, and all four together give 2 + 4 + 8 + 16 = 0x1E.
  EXPECT_EQ(ViewportRedrawBits, (1u << 1) | (1u << 2) | (1u << 4));
  SetAllViewportRedrawFlags(true);
  EXPECT_EQ(ViewportRedrawBits, 0x1Eu);
  SetAxisViewportRedrawFlags(false);
  // Clearing the axis marks leaves the camera view's mark in place.
  EXPECT_EQ(ViewportRedrawBits, 1u << 3);
  EXPECT_TRUE(AnyViewportRedrawPending());
  SetAllViewportRedrawFlags(false);
  EXPECT_FALSE(AnyViewportRedrawPending());
}

TEST_F(RedrawTest, RedrawAllRendersMarkedViewportsAndRepaintsTheOthers) {
  MarkViewport(2, true);
  RedrawAllViewports();
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(Drawn(n)) << n;
  EXPECT_TRUE(DrawnAnew(2));
  for (int n : {1, 3, 4}) EXPECT_FALSE(DrawnAnew(n)) << n;
  EXPECT_EQ(ViewportRedrawBits, 0u);
}

TEST_F(RedrawTest, UnflaggedRedrawLeavesMarkedViewportsForLater) {
  MarkViewport(1, true);
  MarkViewport(4, true);
  RedrawUnflaggedViewports();
  EXPECT_FALSE(Drawn(1));
  EXPECT_TRUE(Drawn(2));
  EXPECT_TRUE(Drawn(3));
  EXPECT_FALSE(Drawn(4));
  // Skipped viewports must keep their marks, or nothing would render them later.
  EXPECT_EQ(ViewportRedrawBits, (1u << 1) | (1u << 4));
}

TEST_F(RedrawTest, CameraMoveRendersCameraViewsAndRepaintsAxisViewsWhenTheCameraIsShown) {
  ObjectCount = 1;
  CurrentCamera = 1;
  CurrentObjectGroup = 1;
  // The camera is object 1 but hidden in the current group, so the axis views have nothing to
  // update.
  ObjectShownInGroup[1][1] = 0;
  RedrawAfterCameraMove();
  EXPECT_TRUE(DrawnAnew(3));
  for (int n : {1, 2, 4}) EXPECT_FALSE(Drawn(n)) << n;
  Settle();
  ObjectShownInGroup[1][1] = 1;
  RedrawAfterCameraMove();
  EXPECT_TRUE(DrawnAnew(3));
  for (int n : {1, 2, 4}) {
    EXPECT_TRUE(Drawn(n)) << n;
    // The axis views are drawn from their kept images; moving the camera does not require their
    // scenes to be rendered again.
    EXPECT_FALSE(DrawnAnew(n)) << n;
  }
  ObjectCount = 0;
}

TEST_F(RedrawTest, AxisRedrawRendersOnlyTheAxisViews) {
  RedrawAxisViewports();
  for (int n : {1, 2, 4}) EXPECT_TRUE(DrawnAnew(n)) << n;
  EXPECT_FALSE(Drawn(3));
}

TEST_F(RedrawTest, ShadedAndTexturedRequestsLeaveWireframeViewsAlone) {
  // Display modes: 1 wireframe (axis views), 4 the camera; make the top
  // view shaded without textures and the right view shaded with them.
  ViewportRecords[2].DisplayMode = 2;
  ViewportRecords[2].Textures = 0;
  ViewportRecords[4].DisplayMode = 3;
  ViewportRecords[4].Textures = 1;
  MarkShadedViewportsForRedraw();
  // Marking only sets bits; a paint is posted by the separate procedures tested below.
  EXPECT_EQ(ViewportRedrawBits, (1u << 2) | (1u << 3) | (1u << 4));
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(Posted(n)) << n;

  Settle();
  PostPaintToShadedViewports();
  EXPECT_EQ(ViewportRedrawBits, (1u << 2) | (1u << 3) | (1u << 4));
  EXPECT_FALSE(Posted(1));
  for (int n : {2, 3, 4}) EXPECT_TRUE(Posted(n)) << n;
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(Drawn(n)) << n;  // later, by the paint

  Settle();
  PostPaintToTexturedViewports();
  // Viewport 2 is shaded but has its textures off, so it drops out here, while 3 and 4 stay.
  EXPECT_EQ(ViewportRedrawBits, (1u << 3) | (1u << 4));
  EXPECT_FALSE(Posted(1));
  EXPECT_FALSE(Posted(2));
  EXPECT_TRUE(Posted(3));
  EXPECT_TRUE(Posted(4));
}

TEST_F(RedrawTest, FlaggedViewportsGetAPaintPosted) {
  MarkViewport(2, true);
  MarkViewport(3, true);
  PostPaintToFlaggedViewports();
  EXPECT_FALSE(Posted(1));
  EXPECT_TRUE(Posted(2));
  EXPECT_TRUE(Posted(3));
  EXPECT_FALSE(Posted(4));
  EXPECT_EQ(ViewportRedrawBits, (1u << 2) | (1u << 3));
}

TEST_F(RedrawTest, PendingViewportsAreDrawnAgainAndTheirReducedMarksCleared) {
  // Viewport 3 is marked as drawn reduced and viewport 4 as drawn in wireframe; the redraw has to
  // pick up both kinds of mark and leave 1 and 2 alone.
  ViewportReducedBits = 1u << 3;
  ViewportWireframeBits = 1u << 4;
  ViewportReducedPending = 255;
  // Remembered because the redraw must leave the viewport's own display mode as it was.
  const std::int16_t mode4 = ViewportRecords[4].DisplayMode;
  RedrawPendingViewports();
  EXPECT_EQ(ViewportReducedPending, 0);
  EXPECT_EQ(ViewportReducedBits, 0u);
  EXPECT_EQ(ViewportWireframeBits, 0u);
  EXPECT_TRUE(DrawnAnew(3));
  EXPECT_TRUE(DrawnAnew(4));
  EXPECT_FALSE(Drawn(1));
  EXPECT_FALSE(Drawn(2));
  EXPECT_EQ(ViewportRecords[4].DisplayMode, mode4);
  EXPECT_EQ(ViewportRedrawBits, 0u);
}

TEST_F(RedrawTest, SidePanelInvalidationCoversTheToolPanel) {
  // Clears earlier updates first, so that the area read below comes from this one call.
  Validate(MainWindow);
  InvalidateSidePanel();
  RectI area;
  ASSERT_TRUE(PendingUpdate(MainWindow, &area));
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, ToolbarBandHeight);
  EXPECT_EQ(area.right, ToolPanelWidth);
  EXPECT_EQ(area.bottom, ClientSize(MainWindow).height);
}

}  // namespace
}  // namespace hv::testing
