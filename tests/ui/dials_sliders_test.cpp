// Dials and sliders: geometry, pointer and value conversions, refusals and
// the drawn needle, thumb and track.
#include "ui/dials_sliders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gadget_fixture.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"

namespace hv {
namespace {

const Colour Yellow = Rgb(255, 255, 0);

class DialsSlidersTest : public GadgetTest {
 protected:
  void SetUp() override {
    GadgetTest::SetUp();
    ASSERT_EQ(OpenDialogForm(4), 4);
  }
  int Dial(double zero, int mode, const char* caption = "", const char* value = "0") {
    return CreateDialGadget(4, 9, 40, 50, 60, 60, caption, value, zero, mode, AlignLeft);
  }
  int Slider(int width, double minimum, double maximum, double value, double step, int real) {
    return CreateSliderGadget(4, 7, 20, 30, width, 20, minimum, maximum, value, step, real);
  }
};

TEST_F(DialsSlidersTest, DialGeometryLeavesTheTopLineToACaption) {
  DialGeometry g = GetDialGeometry(Dial(0, DialArrow));
  EXPECT_EQ(g.radius, 26);
  EXPECT_EQ(g.centreX, 40 + 30);
  EXPECT_EQ(g.needleCentreY, 50 + 30);
  EXPECT_EQ(g.discCentreY, 50 + 29);
  DialGeometry c = GetDialGeometry(Dial(0, DialArrow, "Angle"));
  EXPECT_EQ(c.radius, (std::min(60 - UiLineHeight, 60) - 8) / 2);
  EXPECT_EQ(c.needleCentreY, 50 + (60 - UiLineHeight) / 2 + UiLineHeight);

  // Drawn: ticks of 5 inward from the rim, the needle 18 long both ways.
  int id = Dial(0, DialArrow);
  Canvas canvas(150, 150);
  DrawDialGadget(canvas.dc, id);
  const int cx = 70, disc = 79, needle = 80;
  EXPECT_EQ(canvas.At(cx + 26, disc), Yellow);
  EXPECT_EQ(canvas.At(cx + 22, disc), Yellow);
  EXPECT_NE(canvas.At(cx + 21, disc), Yellow);
  EXPECT_EQ(canvas.At(cx, disc - 26), Yellow);
  EXPECT_EQ(canvas.At(cx - 18, needle), Yellow);  // the needle's tail
  EXPECT_EQ(canvas.At(cx - 10, needle), Yellow);
  EXPECT_NE(canvas.At(cx - 19, needle), Yellow);
  EXPECT_EQ(canvas.At(cx + 18, needle), Yellow);  // the arrow head's tip
  EXPECT_EQ(canvas.At(cx, needle), Rgb(0, 0, 0));  // the hub: black inside red
  EXPECT_EQ(canvas.At(cx + 2, needle), Rgb(255, 0, 0));
  EXPECT_EQ(canvas.At(40, 50), UiShadowRgb);  // sunken outer frame
  EXPECT_EQ(canvas.At(41, 51), UiHighlightRgb);  // raised inner frame
}

TEST_F(DialsSlidersTest, AngleOfAPointByMode) {
  // Points 20 pixels from the needle centre (70, 80).
  struct Case {
    double zero;
    int mode;
    double dx, dy, angle;
  };
  const Case cases[] = {
      {0, DialArrow, 20, 0, 0},       {0, DialArrow, 0, 20, -90},
      {0, DialArrow, -20, 0, -180},   {0, DialArrow, 0, -20, -270},
      {90, DialArrow, 0, -20, -360},  {90, DialLine, 20, 0, -90},
      {30, DialHalf, -20, 0, 0},      {0, DialHalf, -20, -20, 90},
      {0, DialHalf, -20, 20, 90},     {0, DialHalf, 0, -20, 180},
      {0, DialHalf, 20, 5, 180},      {0, DialHalf, 20, -20, 180},
  };
  for (const Case& c : cases) {
    int id = Dial(c.zero, c.mode);
    EXPECT_NEAR(GetDialAngleAtPoint(id, 70 + c.dx, 80 + c.dy), c.angle, 1e-9)
        << "zero " << c.zero << " mode " << c.mode << " at " << c.dx << "," << c.dy;
    DeleteGadget(id);
  }
  // The centre itself gives angle 0.
  EXPECT_NEAR(GetDialAngleAtPoint(Dial(10, DialArrow), 70, 80), -10, 1e-9);
}

TEST_F(DialsSlidersTest, NeedleFollowsTheValueTextPlusTheZeroAngle) {
  int id = Dial(90, DialArrow);
  Handle dc = WindowDc(4);
  const int cx = 70, cy = 80;
  // -360 with zero 90 points straight up.
  SetDialGadgetValue(id, "-360");
  EXPECT_EQ(GadgetValueText[id], "-360");
  EXPECT_EQ(GetPixel(dc, cx, cy - 18), Yellow);  // the tip
  EXPECT_EQ(GetPixel(dc, cx, cy + 12), Yellow);  // the tail
  EXPECT_EQ(GetPixel(dc, cx, cy + 18), Yellow);
  EXPECT_NE(GetPixel(dc, cx + 12, cy), Yellow);
  // A text that is no number draws the needle at the zero angle (up too),
  // after the inner disc has wiped the old one.
  int right = Dial(0, DialArrow, "", "45");
  Canvas canvas(150, 150);
  DrawDialGadget(canvas.dc, right);
  EXPECT_EQ(canvas.At(cx - 8, cy + 8), Yellow);  // 45 degrees: the tail down and left
  EXPECT_EQ(canvas.At(cx + 13, cy - 13), Yellow);  // the tip up and right
  GadgetValueText[right] = "abc";
  DrawDialGadgetNeedle(canvas.dc, right);
  EXPECT_NE(canvas.At(cx - 8, cy + 8), Yellow);
  EXPECT_EQ(canvas.At(cx - 12, cy), Yellow);

  // The half dial opens two needles about the left direction.
  int half = Dial(0, DialHalf, "", "90");
  canvas.Clear();
  DrawDialGadget(canvas.dc, half);
  auto yellow = [&](int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += canvas.At(x, y) == Yellow;
    return n;
  };
  EXPECT_EQ(canvas.At(cx - 13, cy - 13), Yellow);  // 180 - 45
  EXPECT_EQ(canvas.At(cx - 13, cy + 13), Yellow);  // 180 + 45
  EXPECT_EQ(yellow(cx + 5, cy - 20, cx + 20, cy + 20), 0);  // nothing to the right
  EXPECT_EQ(yellow(cx - 20, cy - 2, cx - 8, cy + 2), 0);    // nor straight left
}

TEST_F(DialsSlidersTest, DialFramePressedAndDisabledLooks) {
  int id = Dial(0, DialArrow);
  Canvas canvas(150, 150);
  DrawDialGadgetFrame(canvas.dc, id, DrawStatePressed);
  EXPECT_EQ(canvas.At(41, 51), UiFaceRgb);
  EXPECT_EQ(canvas.At(98, 108), UiFaceRgb);
  DrawDialGadgetFrame(canvas.dc, id, DrawStateNormal);
  EXPECT_EQ(canvas.At(41, 51), UiHighlightRgb);
  EXPECT_EQ(canvas.At(98, 108), UiShadowRgb);
  GadgetHeldId = id;
  GadgetPressedDrawn = 1;
  DrawDialGadgetFrame(canvas.dc, id, DrawStateNormal);  // held: pressed whatever is asked
  EXPECT_EQ(canvas.At(41, 51), UiFaceRgb);
  GadgetPressedDrawn = 0;

  SetGadgetEnabled(id, 0);
  canvas.Clear();
  DrawDialGadget(canvas.dc, id);
  EXPECT_EQ(canvas.At(70, 79), Rgb(120, 120, 120));  // a grey disc, no needle
  EXPECT_TRUE(canvas.PixelsOf(Yellow).empty());
  EXPECT_EQ(canvas.At(70 + 26 - 1, 79), Rgb(192, 192, 192));
  HideGadget(id);
  canvas.Clear();
  DrawDialGadget(canvas.dc, id);
  DrawDialGadgetFrame(canvas.dc, id, DrawStateNormal);
  EXPECT_TRUE(canvas.Touched().empty());
}

TEST_F(DialsSlidersTest, SliderThumbAndDragMaths) {
  // 111 wide at x = 20: the inner rectangle is 21..129, the track 99.
  int id = Slider(111, 0, 100, 50, 7, 0);
  ASSERT_NE(id, 0);
  EXPECT_EQ(GadgetTop[id], 36);  // centred in the 20 rows given
  EXPECT_EQ(GadgetBottom[id], 43);
  SliderThumb s = GetSliderThumbPosition(id);
  EXPECT_EQ(s.left, 21);
  EXPECT_EQ(s.right, 129);
  EXPECT_EQ(s.top, 37);
  EXPECT_EQ(s.bottom, 42);
  EXPECT_EQ(GadgetRecords[id].trackLength, 99);
  EXPECT_EQ(s.thumbLeft, 21 + 50);  // 49.5 rounds to the even 50
  EXPECT_EQ(s.thumbRight, s.thumbLeft + 9);
  EXPECT_EQ(GadgetRecords[id].thumbLeft, s.thumbLeft);
  GadgetRecords[id].value = 100;
  EXPECT_EQ(GetSliderThumbPosition(id).thumbRight, 129);  // the inner right edge
  GadgetRecords[id].value = 0;
  EXPECT_EQ(GetSliderThumbPosition(id).thumbLeft, 21);

  struct Drag {
    double x, whole, real;
  };
  const Drag drags[] = {
      {20 + 55, 50, 50},
      {20 + 104, 100, 100},
      {20 + 300, 100, 100},
      {20 + 6, 0, 0},
      {20 - 40, 0, 0},
      {20 + 30, 24, 100.0 * 24 / 98},
      {20 + 31, 26, 100.0 * 25 / 98},
  };
  int real = Slider(111, 0, 100, 50, 0.25, 1);
  for (const Drag& d : drags) {
    EXPECT_DOUBLE_EQ(GetSliderValueAtPoint(id, d.x), d.whole) << d.x;
    EXPECT_DOUBLE_EQ(GetSliderValueAtPoint(real, d.x), d.real) << d.x;
  }
  // Track clicks step by the step, unrounded, within the bounds.
  GadgetRecords[id].value = 50;
  EXPECT_DOUBLE_EQ(GetSliderStepValue(id, -1), 43);
  EXPECT_DOUBLE_EQ(GetSliderStepValue(id, 1), 57);
  EXPECT_DOUBLE_EQ(GetSliderStepValue(real, -1), 49.75);
  GadgetRecords[id].value = 3;
  EXPECT_DOUBLE_EQ(GetSliderStepValue(id, -1), 0);
  GadgetRecords[id].value = 98;
  EXPECT_DOUBLE_EQ(GetSliderStepValue(id, 1), 100);
}

TEST_F(DialsSlidersTest, SlidersThatWouldDivideByZeroAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Slider(111, 5, 5, 5, 1, 0), 0);
  EXPECT_EQ(Slider(111, 10, 0, 5, 1, 0), 0);
  EXPECT_EQ(Slider(111, nan, 10, 5, 1, 0), 0);
  EXPECT_EQ(Slider(13, 0, 10, 5, 1, 0), 0);  // a one-pixel track
  EXPECT_EQ(GadgetCount, 0);
  int smallest = Slider(14, 0, 10, 5, 1, 0);
  ASSERT_NE(smallest, 0);
  EXPECT_EQ(GetSliderThumbPosition(smallest).thumbLeft, 21 + 1);
  EXPECT_DOUBLE_EQ(GetSliderValueAtPoint(smallest, 20 + 6), 0);
  EXPECT_DOUBLE_EQ(GetSliderValueAtPoint(smallest, 20 + 7), 10);
}

TEST_F(DialsSlidersTest, SliderTrackAndThumbPixels) {
  int id = Slider(111, 0, 100, 50, 1, 0);
  Canvas canvas(200, 80);
  DrawSliderGadget(canvas.dc, id);
  const int x1 = 21, y1 = 37, x2 = 129, y2 = 42, tl = 71, tr = 80;
  struct Probe {
    int x, y;
    Colour colour;
  };
  const Probe enabled[] = {
      {20, 38, UiAccentShadow},  {20, 41, UiAccentShadow}, {20, 42, CanvasColour},
      {60, 36, UiAccentShadow},  {60, 43, UiAccentShadow}, {130, 43, UiAccentShadow},
      {x1, y1 + 2, UiFaceRgb},   {40, y1 + 1, UiFaceDim2},  {40, y1 + 3, UiTintLight2},
      {40, y1 + 4, UiTint},      {tl - 1, y1 + 4, UiTint},  {tl, y1 + 2, UiShadowRgb},
      {tr, y1 + 2, Rgb(0, 0, 0)}, {tr, y2, Rgb(0, 0, 0)},  {tr, y1, UiShadowRgb},
      {tl + 3, y1 + 3, UiFaceLight}, {tl + 1, y1 + 1, UiTintLight2},
      {tr - 1, y1 + 2, UiFaceDim2}, {100, y1, UiFaceDim2},  {100, y1 + 1, UiTint},
      {100, y1 + 3, UiTintLight2}, {100, y2, UiFaceDim2},  {x2, y1 + 2, UiFaceDim2},
  };
  for (const Probe& p : enabled) EXPECT_EQ(canvas.At(p.x, p.y), p.colour) << p.x << "," << p.y;

  SetGadgetEnabled(id, 0);
  canvas.Clear();
  DrawSliderGadget(canvas.dc, id);
  int level = RedOf(UiHighlightRgb);
  Colour grey = Rgb(level, level, level);
  const Probe disabled[] = {
      {40, y1 + 2, UiFaceRgb}, {tl + 1, y1 + 2, grey}, {tl + 4, y1, grey},
      {60, y2, UiShadowRgb},   {tr, y1 + 2, UiShadowRgb}, {20, 42, UiHighlightRgb},
      {130, 40, grey},
  };
  for (const Probe& p : disabled) EXPECT_EQ(canvas.At(p.x, p.y), p.colour) << p.x << "," << p.y;

  // The setter redraws the thumb in the window at once.
  SetGadgetEnabled(id, 1);
  Handle dc = WindowDc(4);
  DrawSliderGadget(dc, id);
  SetSliderGadgetValue(id, 100);
  EXPECT_EQ(GadgetRecords[id].thumbLeft, 120);
  EXPECT_EQ(GetPixel(dc, 120, y1 + 2), UiShadowRgb);  // the thumb's left edge
  EXPECT_EQ(GetPixel(dc, 100, y1 + 4), UiTint);       // the track left of it
  EXPECT_EQ(GetPixel(dc, 129, y1 + 2), UiFaceDim2);   // the track's right end
  EXPECT_EQ(GetPixel(dc, 130, y1 + 2), UiAccentShadow);  // the outline stays
}

}  // namespace
}  // namespace hv
