// Tooltips (their delay, timeout, dismissal and place on the screen), the
// hover highlight and the pointer shapes over gadgets.
#include <gtest/gtest.h>

#include <string>

#include "gadget_input_fixture.h"
#include "ui/buttons.h"
#include "ui/dials_sliders.h"

namespace hv {
namespace {

// Moves the mouse over gadgets, polls, and checks what the tooltip, the hover highlight and the
// pointer do. SetUp puts two push buttons with tooltips on the dialog, and Watch turns a run of
// polls into the times at which the tooltip came and went. Results are read from shared globals
// such as TooltipVisible and GadgetHoverActive, from window pixels and from the pointer state.
// Because that state carries over from step to step, the order of moves and polls within a test
// matters.
class HoverTooltipTest : public GadgetWindowTest {
 protected:
  // The screen metrics are read before a test can change them, so that TearDown has the values to
  // put back.
  void SetUp() override {
    GadgetWindowTest::SetUp();
    screenWidth_ = GetSystemMetric(MetricScreenWidth);
    fullHeight_ = GetSystemMetric(MetricFullScreenHeight);
    LoadTooltipForm();
    apply_ = CreateButtonGadget(Window, 501, 20, 20, 90, 24, "&Apply", ButtonStylePush, 0, "", "");
    close_ = CreateButtonGadget(Window, 502, 130, 20, 90, 24, "&Close", ButtonStylePush, 0, "", "");
    GadgetTooltip[apply_] = "Apply the changes";
    GadgetTooltip[close_] = "Close the dialog";
    DrawWindowGadgets(Window);
  }
  // The metrics and the preview flag are not members of the fixture, so a test that narrows the
  // screen would otherwise change where later tests find the tooltip.
  void TearDown() override {
    SetSystemMetric(MetricScreenWidth, screenWidth_);
    SetSystemMetric(MetricFullScreenHeight, fullHeight_);
    PreviewRenderFlag = 0;
    GadgetWindowTest::TearDown();
  }

  // Polls every 10 ms for `ms` and returns the times (from the start) at
  // which the tooltip appeared and went.
  struct Span {
    // -1 means that it did not happen, since 0 is a possible time.
    int shown = -1, hidden = -1, shownAgain = -1;
  };
  // The range includes both ends, so Watch(400) polls at 0, 10, and so on up to 400. A tooltip
  // that is already up at the start is not counted as an appearance; shown is set only if it goes
  // and one comes up again.
  Span Watch(int ms) {
    Span span;
    bool visible = TooltipVisible != 0;
    for (int t = 0; t <= ms; t += 10) {
      Poll(t == 0 ? 0 : 10);
      const bool now = TooltipVisible != 0;
      // The conditional chooses which member is assigned: the first appearance goes to shown, a
      // later one to shownAgain.
      if (now && !visible) (span.shown < 0 ? span.shown : span.shownAgain) = t;
      if (!now && visible && span.hidden < 0) span.hidden = t;
      // The flag and the form's real visibility must agree after each poll, not only at the end.
      EXPECT_EQ(now, FormVisible(TooltipWindow)) << "t " << t;
      visible = now;
    }
    return span;
  }

  PointI Screen(int x, int y) const { return ClientToScreen(Window, {x, y}); }

  int apply_ = 0, close_ = 0;
  int screenWidth_ = 0, fullHeight_ = 0;
};

TEST_F(HoverTooltipTest, RestingOnAButtonShowsItsTooltipOnceFromTheDelayToTheTimeout) {
  MoveTo(CentreX(apply_), CentreY(apply_));
  Span span = Watch(3500);
  EXPECT_EQ(span.shown, 750);
  // 750 + 2500 = 3250, with two polls of tolerance.
  EXPECT_NEAR(span.hidden, 750 + 2500, 20);
  EXPECT_EQ(span.shownAgain, -1) << "not again while the mouse stays";
  // The gadget is remembered as dismissed, which keeps the tooltip away for the rest of the 3500
  // ms.
  EXPECT_EQ(TooltipDismissedGadget, apply_);
  EXPECT_EQ(TooltipLabel, 0) << "the label lives only while the tooltip is shown";
  // Once the mouse has left, the gadget has its tooltip again.
  MoveTo(300, 200);
  // One poll with the mouse elsewhere is enough to forget the dismissal.
  Poll(10);
  MoveTo(CentreX(apply_), CentreY(apply_));
  EXPECT_EQ(Watch(800).shown, 750);
}

TEST_F(HoverTooltipTest, MovingStraightToAnotherTooltipGadgetShowsItAfterTheShortDelay) {
  MoveTo(CentreX(apply_), CentreY(apply_));
  // 1000 ms is well short of the timeout at about 3250, so the first tooltip is still up when the
  // mouse moves on.
  ASSERT_EQ(Watch(1000).shown, 750);
  MoveTo(CentreX(close_), CentreY(close_));
  Span span = Watch(400);
  // A time here also proves that the old tooltip was hidden first, because Watch began with it
  // visible.
  EXPECT_NEAR(span.shown, 160, 20);
  EXPECT_EQ(TooltipGadget, close_);
  EXPECT_EQ(GadgetCaption[TooltipLabel], "Close the dialog");
  // After a longer pause the full delay applies again.
  MoveTo(300, 200);
  // 300 ms away from the gadgets ends the short delay.
  Watch(300);
  MoveTo(CentreX(apply_), CentreY(apply_));
  EXPECT_EQ(Watch(1000).shown, 750);
}

TEST_F(HoverTooltipTest, ButtonsAndKeysHideTheTooltipUntilTheMouseLeaves) {
  MoveTo(CentreX(apply_), CentreY(apply_));
  ASSERT_EQ(Watch(900).shown, 750);
  Press(CentreX(apply_), CentreY(apply_));
  Poll(10);
  EXPECT_FALSE(TooltipVisible);
  Release(CentreX(apply_), CentreY(apply_));
  // The press that hid the tooltip still counts as a click, which Poll reports on the release.
  EXPECT_TRUE(Poll(10));
  // 2000 ms is far beyond the 750 ms delay, yet the mouse has not left the button since the press.
  EXPECT_EQ(Watch(2000).shown, -1) << "dismissed";

  MoveTo(CentreX(close_), CentreY(close_));
  // The other button is not affected by the dismissal. Only the appearance matters here, so the
  // time is left open.
  ASSERT_GE(Watch(900).shown, 0);
  KeyMessage = MessageKeyDown;
  Poll(10);
  EXPECT_FALSE(TooltipVisible);
  ClearKeyRecord();
}

TEST_F(HoverTooltipTest, TooltipIsPlacedBelowThePointerAndKeptOnTheScreen) {
  const PointI at = Screen(CentreX(apply_), CentreY(apply_));
  // With fullHeight at at.y + 30, a tip starting at at.y + 20 would have only 10 pixels left, so
  // it goes above the pointer. With screenWidth at at.x + 40 the text is too wide to start at the
  // pointer.
  struct Case {
    const char* name;
    int screenWidth, fullHeight;
    bool above, shiftedLeft;
  } cases[] = {
      {"room everywhere", 1920, 1017, false, false},
      {"near the bottom", 1920, at.y + 30, true, false},
      {"near the right edge", at.x + 40, 1017, false, true},
      {"near both", at.x + 40, at.y + 30, true, true},
  };
  for (const Case& c : cases) {
    SetSystemMetric(MetricScreenWidth, c.screenWidth);
    SetSystemMetric(MetricFullScreenHeight, c.fullHeight);
    // The cases share one tooltip form, so the dismissal and timing left by the previous case are
    // dropped first.
    ResetHoverState();
    MoveTo(300, 200);
    Poll(10);
    MoveTo(CentreX(apply_), CentreY(apply_));
    ASSERT_GE(Watch(800).shown, 0) << c.name;
    const RectI tip = GetWindowRect(TooltipWindow);
    EXPECT_EQ(tip.top, c.above ? at.y - 20 : at.y + 20) << c.name;
    // A shifted tip ends exactly at the screen's right edge; otherwise its left edge is at the
    // pointer.
    if (c.shiftedLeft)
      EXPECT_EQ(tip.right, c.screenWidth) << c.name;
    else
      EXPECT_EQ(tip.left, at.x) << c.name;
    EXPECT_LE(tip.right, c.screenWidth) << c.name;
    EXPECT_GT(tip.Width(), 8) << c.name;
  }
}

TEST_F(HoverTooltipTest, TooltipIsALightYellowBoxWithABlackOutline) {
  MoveTo(CentreX(apply_), CentreY(apply_));
  ASSERT_EQ(Watch(800).shown, 750);
  PumpEvents();  // the form's paint
  const SizeI size = ClientSize(TooltipWindow);
  ASSERT_GT(size.width, 20);
  const Colour yellow = Rgb(255, 255, 225);
  EXPECT_EQ(WindowPixel(TooltipWindow, 0, 0), Rgb(0, 0, 0));
  EXPECT_EQ(WindowPixel(TooltipWindow, size.width - 1, size.height - 1), Rgb(0, 0, 0));
  // Yellow one pixel in from the corner shows that the outline is a single pixel thick.
  EXPECT_EQ(WindowPixel(TooltipWindow, 1, 1), yellow);
  EXPECT_EQ(WindowPixel(TooltipWindow, size.width - 2, size.height - 2), yellow);
  int dark = 0;
  // Starting 2 pixels in leaves the outline out, so the dark pixels counted belong to the text.
  for (int y = 2; y < size.height - 2; ++y)
    for (int x = 2; x < size.width - 2; ++x)
      if (RedOf(WindowPixel(TooltipWindow, x, y)) < 128) ++dark;
  EXPECT_GT(dark, 20) << "the text";
}

TEST_F(HoverTooltipTest, FlatItemsAreHighlightedWhileHoveredButNotCheckedRadiosOrDisabledButtons) {
  const int flat = CreateButtonGadget(Window, 503, 20, 70, 0, 20, "Item", ButtonStyleFlat, 0, "", "");
  const int group = GetFreeRadioGroupNumber(Window);
  const int radio = CreateButtonGadget(Window, 504, 20, 110, 100, 20, "On", ButtonStyleRadio | ButtonStyleChecked | ButtonStyleFlat, group, "", "");
  const int off = CreateButtonGadget(Window, 505, 20, 140, 100, 20, "Off", ButtonStyleFlat, 0, "", "");
  SetGadgetEnabled(off, 0);
  GadgetTooltip[off] = "Not now";
  DrawWindowGadgets(Window);
  const Colour highlight = GetSystemColour(ColourHighlight);
  // The flat button is created with width 0, so the probe point is taken from its stored edges,
  // one pixel inside the top right corner.
  const int px = GadgetRight[flat] - 1, py = GadgetTop[flat] + 1;
  EXPECT_NE(WindowPixel(Window, px, py), highlight);

  MoveTo(CentreX(flat), CentreY(flat));
  Poll();
  EXPECT_TRUE(GadgetHoverActive);
  EXPECT_EQ(WindowPixel(Window, px, py), highlight);
  // To another gadget: off on one poll, the next gadget's on the next.
  MoveTo(CentreX(radio), CentreY(radio));
  Poll();
  EXPECT_FALSE(GadgetHoverActive);
  EXPECT_NE(WindowPixel(Window, px, py), highlight);
  // A second poll is needed before the missing highlight means anything, since the first one only
  // removed the old highlight.
  Poll();
  EXPECT_FALSE(GadgetHoverActive) << "a checked radio button";
  MoveTo(CentreX(off), CentreY(off));
  EXPECT_EQ(Watch(800).shown, 750) << "a disabled button still has its tooltip";
  EXPECT_FALSE(GadgetHoverActive);

  // A press on a highlighted gadget takes the highlight away first.
  MoveTo(CentreX(flat), CentreY(flat));
  // The disabled button's tooltip is still up, so one poll is allowed for leaving it and one for
  // the new highlight.
  Poll();
  Poll();
  ASSERT_TRUE(GadgetHoverActive);
  Press(CentreX(flat), CentreY(flat));
  Poll();
  EXPECT_FALSE(GadgetHoverActive);
  EXPECT_TRUE(GadgetPressHeld);
  Release(CentreX(flat), CentreY(flat));
  EXPECT_TRUE(Poll());
}

// Leaving a highlighted gadget puts back exactly what the window's paint
// drew, whatever its face.
TEST_F(HoverTooltipTest, LeavingAHighlightedGadgetRestoresItsPaintedLook) {
  const int flat = CreateButtonGadget(Window, 503, 20, 70, 0, 20, "Item", ButtonStyleFlat, 0, "", "");
  const int text = CreateButtonGadget(Window, 504, 20, 100, 0, 16, "Link", ButtonStyleText, 0, "", "");
  const int caption = CreateButtonGadget(Window, 505, 20, 130, 100, 22, "Accent", ButtonStyleCaptionColoured, 0, "", "");
  const int dial = CreateDialGadget(Window, 506, 300, 70, 60, 60, "", "0", 0, DialArrow, AlignCentre);
  PumpEvents();  // the paint
  for (int id : {flat, text, caption, dial}) {
    // The reference has to be taken after the paint and before the mouse arrives.
    const std::vector<Colour> painted = Look(id);
    MoveTo(CentreX(id), CentreY(id));
    Poll();
    ASSERT_TRUE(GadgetHoverActive) << id;
    EXPECT_NE(Look(id), painted) << id;
    MoveTo(300, 250);
    Poll();
    EXPECT_FALSE(GadgetHoverActive);
    const std::vector<Colour> after = Look(id);
    int differ = 0;
    // Both edges are inclusive, hence the + 1. Look is indexed row by row: with the dial's width
    // of 60, index 125 is x 5, y 2.
    const int w = GadgetRight[id] - GadgetLeft[id] + 1;
    for (std::size_t i = 0; i < after.size(); ++i) {
      // The increment runs only for a differing pixel, so all of them are counted while just the
      // first six are printed.
      if (after[i] != painted[i] && differ++ < 6)
        ADD_FAILURE() << "at " << int(i) % w << "," << int(i) / w << " painted " << std::hex << painted[i] << " now " << after[i];
    }
    EXPECT_EQ(differ, 0) << "style " << GadgetStyle[id] << " kind " << GadgetKind[id];
  }
}

TEST_F(HoverTooltipTest, PointerShowsWhatTheGadgetUnderItTakes) {
  OpenForm(1, "main", 0, 0, 800, 600, FormMainStyle, 0, 0);  // hidden; Window stays active
  const int field = CreateNumberFieldGadget(Window, 601, 0, 4, 20, 60, 200, "Size", "1", 1);
  const int off = CreateTextFieldGadget(Window, 602, 0, 0, 8, 8, 20, 0, 90, "Name", "x", GadgetKindTextField, 0);
  SetGadgetEnabled(off, 0);
  const int slider = CreateSliderGadget(Window, 701, 20, 130, 111, 8, 0, 100, 0, 1, 0);
  // The points lie on both sides of a boundary: a field takes text only in its value part, a
  // disabled field not even there, and the slider's thumb reaches from thumbLeft to thumbLeft + 9.
  struct Case {
    int x, y, shape;
  } cases[] = {
      {GadgetValueLeft[field] + 2, CentreY(field), PointerIBeam},
      {GadgetLeft[field] + 2, CentreY(field), PointerArrow},
      {GadgetValueLeft[off] + 2, CentreY(off), PointerArrow},
      {GadgetRecords[slider].thumbLeft + 9, CentreY(slider), PointerSizeWE},
      {GadgetRecords[slider].thumbLeft + 10, CentreY(slider), PointerArrow},
  };
  for (const Case& c : cases) {
    MoveTo(c.x, c.y);
    UpdatePointerOverGadgets(Window);
    EXPECT_EQ(PointerShape, c.shape) << c.x << ", " << c.y;
    EXPECT_EQ(WindowPointer(1), c.shape);
    EXPECT_EQ(WindowPointer(Window), c.shape) << "the active dialog host follows";
  }
}

TEST_F(HoverTooltipTest, BusyPointerIsProgramWideAndAPreviewRenderKeepsIt) {
  SetMousePointer(PointerBusy);
  EXPECT_EQ(ScreenPointer(), 0) << "nothing before the main window exists";
  OpenForm(1, "main", 0, 0, 800, 600, FormMainStyle, 0, 0);
  // A form pointer other than the arrow is set first, so that it shows if the busy pointer
  // overwrites it.
  SetMousePointer(PointerIBeam);
  SetMousePointer(PointerBusy);
  EXPECT_EQ(ScreenPointer(), PointerBusy);
  EXPECT_EQ(PointerShape, PointerIBeam) << "the form pointer stays";
  PreviewRenderFlag = 1;
  // While the flag is set, this call changes neither the busy pointer nor the form pointer; the
  // same call below, with the flag cleared, changes both.
  SetMousePointer(PointerArrow);
  EXPECT_EQ(ScreenPointer(), PointerBusy);
  EXPECT_EQ(PointerShape, PointerIBeam);
  PreviewRenderFlag = 0;
  SetMousePointer(PointerArrow);
  EXPECT_EQ(ScreenPointer(), 0);
  EXPECT_EQ(PointerShape, PointerArrow);
  EXPECT_EQ(WindowPointer(1), PointerArrow);
}

}  // namespace
}  // namespace hv
