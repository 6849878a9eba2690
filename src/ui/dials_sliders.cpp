// Dials and sliders: geometry, pointer conversions, setters and drawing.
//
// Lines here are drawn as the system draws them: from the first point up to
// but not including the second.
#include "ui/dials_sliders.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

#include "core/draw_utils.h"
#include "core/maths.h"
#include "core/numbers.h"
#include "ui/gadget_primitives.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/static_gadgets.h"

namespace hv {

namespace {

// Creates dials and sliders, turns pointer positions into their values and draws them. All state
// sits in the shared gadget tables under the id BeginGadget returns, with right and bottom stored
// as the last pixel inside. A dial keeps its value as text and parses it when drawing; a slider
// keeps a number. The pointer conversions only return a value, and storing it takes a separate
// call to the setter, which then redraws just the moving part if the window has a context. The
// slider geometry also writes the track length back into the record.
constexpr double RadiansPerDegree = std::numbers::pi / 180.0;
const Colour Yellow = Rgb(255, 255, 0);

void Line(Handle dc, Colour colour, int x1, int y1, int x2, int y2) {
  DrawLine(dc, PenSolid, colour, x1, y1, x2, y2);
}

// The number a text starts with, 0 when it starts with none.
double NumberOfText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // from_chars accepts a minus sign but neither a plus nor leading blanks, so these are skipped by
  // hand. " +12.5 deg" gives 12.5.
  if (i < text.size() && text[i] == '+') ++i;
  double value = 0;
  auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
  // "inf" and "nan" parse without an error, so the finite test is needed to keep them out of the
  // angle arithmetic.
  if (result.ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

// The range test comes first because it guards the index into GadgetRecords.
bool Drawable(int id) { return GadgetIdInRange(id) && GadgetRecords[id].hidden == 0; }

}  // namespace

// ---- Dials ---------------------------------------------------------------------

int CreateDialGadget(WindowId window, int command, int x, int y, int width, int height,
                     std::string_view caption, std::string_view valueText, double zeroAngle,
                     int mode, int alignment) {
  int id = BeginGadget(window, command, GadgetKindDial);
  if (id == 0) return 0;
  GadgetCaption[id] = std::string(caption);
  GadgetValueText[id] = std::string(valueText);
  GadgetRecords[id].dialZeroAngle = zeroAngle;
  GadgetRecords[id].dialMode = std::int16_t(mode);
  GadgetRecords[id].alignment = std::int16_t(alignment);
  GadgetLeft[id] = std::int16_t(x);
  GadgetTop[id] = std::int16_t(y);
  // The last pixel inside, not one past it: x 10 with width 60 gives 69. The size calculations add
  // the 1 back.
  GadgetRight[id] = std::int16_t(x + width - 1);
  GadgetBottom[id] = std::int16_t(y + height - 1);
  // Requested once every field is filled, so that the repaint finds a complete dial.
  InvalidateGadget(window, id);
  return id;
}

DialGeometry GetDialGeometry(int id) {
  DialGeometry g;
  if (!GadgetIdInRange(id)) return g;
  int left = GadgetLeft[id], top = GadgetTop[id];
  int w = GadgetRight[id] - left + 1, h = GadgetBottom[id] - top + 1;
  g.centreX = left + w / 2;
  // A caption takes one text line off the top and the dial is centred in what remains. For 60 by
  // 80 pixels and a line height of 16, the radius is (min(64, 60) - 8) / 2 = 26 and the needle's
  // centre lies 48 below the top; without a caption it lies 40 below, with the same radius.
  if (!GadgetCaption[id].empty()) {
    int l = UiLineHeight;
    g.radius = (std::min(h - l, w) - 8) / 2;
    g.needleCentreY = top + (h - l) / 2 + l;
  } else {
    g.radius = (std::min(w, h) - 8) / 2;
    g.needleCentreY = top + h / 2;
  }
  // The outer disc and its ticks are centred one pixel above the needle. Pointer angles are
  // measured from the needle's centre.
  g.discCentreY = g.needleCentreY - 1;
  return g;
}

double GetDialAngleAtPoint(int id, double x, double y) {
  if (!GadgetIdInRange(id)) return 0;
  DialGeometry g = GetDialGeometry(id);
  double a = AngleOfVector(x - g.centreX, y - g.needleCentreY) / RadiansPerDegree;
  const GadgetRecord& record = GadgetRecords[id];
  if (record.dialMode == DialHalf) {
    // The dial shows an opening angle as two needles mirrored about the leftward direction, so the
    // value is twice the pointer's distance from that direction, the same on either side. With -a
    // at 210 the distance is 30 and the value 60; past 90 degrees, on the right half, it stays at
    // 180.
    double m = std::fabs(WrapAngle180(-a - 180));
    return m <= 90 ? 2 * m : 180;
  }
  // Undoes the zero angle that the needle drawing adds. The result is not wrapped: with -a at 30
  // and a zero angle of 90 it is -60.
  return -a - record.dialZeroAngle;
}

namespace {

// A point `length` pixels from (x, y) in the direction of `degrees`
// (counter-clockwise on the screen), each offset rounded.
PointI Along(int x, int y, double length, double degrees) {
  // Screen y grows downward, so the sine is subtracted: 20 pixels at 90 degrees from (100, 100)
  // ends at (100, 80). A negative length goes the opposite way, which the arrow heads use to step
  // back from the tip.
  double t = degrees * RadiansPerDegree;
  return {x + RoundToInt32(length * std::cos(t)), y - RoundToInt32(length * std::sin(t))};
}

// A filled arrow head at the tip, its sides `spread` degrees either side of
// the needle's direction.
void ArrowHead(Handle dc, PointI tip, double head, double degrees, double spread, Colour fill) {
  PointI points[3] = {tip, Along(tip.x, tip.y, -head, degrees + spread),
                      Along(tip.x, tip.y, -head, degrees - spread)};
  FillPolygonOutlined(dc, fill, Yellow, 3, points);
}

}  // namespace

void DrawDialGadgetNeedle(Handle dc, int id) {
  if (!Drawable(id)) return;
  DialGeometry g = GetDialGeometry(id);
  int r = g.radius, cx = g.centreX, cy = g.needleCentreY;
  const GadgetRecord& record = GadgetRecords[id];
  double t = NumberOfText(GadgetValueText[id]) + record.dialZeroAngle;
  bool large = r >= 25;
  double head = large ? 20 : 11;
  // Shorter than the radius of the disc wiped below (r - 8 against r - 5, or r - 5 against r - 3),
  // so the next wipe reaches the whole length of the needle.
  double n = r - (large ? 8 : 5);

  // Erases the previous needle, which lets SetDialGadgetValue call this method alone. The radius
  // is r less the tick length used in DrawDialGadget, 5 for a large dial and 3 for a small one;
  // change them together.
  DrawShadedDisc(dc, cx, cy, large ? r - 5 : r - 3, Rgb(0, 0, 0), UiWindowBack);
  PointI tip = Along(cx, cy, n, t);
  PointI tail{cx - (tip.x - cx), cy - (tip.y - cy)};
  if (record.dialMode == DialHalf) {
    // Half the value goes to each side of 180, the inverse of the folding in GetDialAngleAtPoint:
    // with t at 60 the needles point to 150 and 210.
    for (double angle : {180 - t / 2, 180 + t / 2}) {
      PointI end = Along(cx, cy, n, angle);
      Line(dc, Yellow, cx, cy, end.x, end.y);
      ArrowHead(dc, end, head, angle, 10, Rgb(0, 0, 0));
    }
  } else {
    Line(dc, Yellow, tail.x, tail.y, tip.x, tip.y);
    if (record.dialMode == DialLine) {
      PointI back = Along(tip.x, tip.y, -(head - 2), t - 45);
      Line(dc, Yellow, tip.x, tip.y, back.x, back.y);
      PointI forward = Along(tail.x, tail.y, head - 2, t + 45);
      Line(dc, Yellow, tail.x, tail.y, forward.x, forward.y);
    } else {
      ArrowHead(dc, tip, head, t, 20, Rgb(78, 70, 36));
    }
  }
  // Drawn last, so that the hub covers the needles where they meet or cross the centre.
  FillCircleRgb(dc, PenSolid, 255, 0, 0, 0, 0, 0, cx, cy, 2);
}

void DrawDialGadgetFrame(Handle dc, int id, int state) {
  if (!Drawable(id)) return;
  int L = GadgetLeft[id], T = GadgetTop[id], R = GadgetRight[id], B = GadgetBottom[id];
  // Testing the held gadget as well keeps the pressed look when a repaint arrives during a press
  // with another state. The id must match, because the pressed flag is shared by all gadgets.
  bool pressed = state == DrawStatePressed || (GadgetPressedDrawn != 0 && GadgetHeldId == id);
  if (pressed) {
    DrawOutline(dc, UiFaceRgb, L + 1, T + 1, R - 1, B - 1);
  } else {
    DrawRaisedFrame(dc, L + 1, T + 1, R - 1, B - 1);
  }
}

namespace {

// Four ticks of length k pointing inward from the circle's right, left,
// top and bottom.
void DrawTicks(Handle dc, Colour colour, int cx, int cy, int r, int k) {
  // The end point is not drawn, so each tick is exactly k pixels long: r 30 and k 5 cover the
  // offsets 30 to 26.
  Line(dc, colour, cx + r, cy, cx + r - k, cy);
  Line(dc, colour, cx - r, cy, cx - r + k, cy);
  Line(dc, colour, cx, cy - r, cx, cy - r + k);
  Line(dc, colour, cx, cy + r, cx, cy + r - k);
}

}  // namespace

void DrawDialGadget(Handle dc, int id) {
  if (!Drawable(id)) return;
  int L = GadgetLeft[id], T = GadgetTop[id], R = GadgetRight[id], B = GadgetBottom[id];
  bool enabled = GadgetEnabled[id] != 0;
  DrawSunkenFrame(dc, L, T, R, B);
  DrawRaisedFrame(dc, L + 1, T + 1, R - 1, B - 1);
  const std::string& caption = GadgetCaption[id];
  const GadgetRecord& record = GadgetRecords[id];
  unsigned format = TextWordBreak;
  if (record.alignment == AlignCentre) format |= TextCentre;
  if (record.alignment == AlignRight) format |= TextRight;
  if (enabled) {
    // Each colour falls back on its own, so a gadget may set its background and keep the scheme's
    // text colour. The default mark is compared before the mask cuts the number to its 24 colour
    // bits.
    bool own = record.backColour != DefaultGadgetColour || record.textColour != DefaultGadgetColour;
    Colour back = own && record.backColour != DefaultGadgetColour
                      ? Colour(record.backColour) & 0xFFFFFFu
                      : UiFaceRgb;
    Colour text = own && record.textColour != DefaultGadgetColour
                      ? Colour(record.textColour) & 0xFFFFFFu
                      : LabelTextColour();
    FillBox(dc, back, L + 2, T + 2, R - 2, B - 2);
    DrawGadgetText(dc, caption, L + 2, T + 2, R - 2, B - 2, text, back, format, false);
  } else {
    FillBox(dc, UiFaceRgb, L + 2, T + 2, R - 2, B - 2);
    // The light copy lies one pixel down and right and must come first; the shadow copy drawn over
    // it gives the engraved look.
    DrawGadgetText(dc, caption, L + 3, T + 3, R - 2, B - 2, UiFaceLight, UiFaceRgb,
                   TextWordBreak, true);
    DrawGadgetText(dc, caption, L + 2, T + 2, R - 2, B - 2, UiShadowRgb, UiFaceRgb,
                   TextWordBreak, true);
  }
  DialGeometry g = GetDialGeometry(id);
  int r = g.radius, cx = g.centreX, cy = g.discCentreY;
  // A gadget too small for a disc keeps its frame and caption only. Without a caption, a shorter
  // side of 9 pixels already gives radius 0.
  if (r < 1) return;
  if (enabled) {
    DrawShadedDisc(dc, cx, cy, r, Rgb(0, 0, 0), UiWindowBack);
    DrawCircleOctantsBlended(dc, UiShadowRgb, cx, cy, r, CircleWhole);
    DrawTicks(dc, Yellow, cx, cy, r, r > 24 ? 5 : 3);
    DrawDialGadgetNeedle(dc, id);
  } else {
    FillCircleRgb(dc, PenSolid, 120, 120, 120, 120, 120, 120, cx, cy, r);
    DrawArcRgb(dc, PenSolid, 255, 255, 255, cx, cy, r, cx - r, cy + r, cx + r, cy - r);
    DrawTicks(dc, Rgb(192, 192, 192), cx, cy, r, 5);
  }
}

void SetDialGadgetValue(int id, std::string_view text) {
  if (!GadgetIdInRange(id)) return;
  GadgetValueText[id] = std::string(text);
  WindowId window = GetGadgetWindow(id);
  // Without a window or context the text is still stored and shows at the next paint.
  Handle dc = window > 0 ? WindowDc(window) : 0;
  if (dc != 0) DrawDialGadgetNeedle(dc, id);
}

// ---- Sliders ---------------------------------------------------------------------

namespace {

// The distance the thumb can travel: the width less a one-pixel border on each side and the thumb.
// A width of 100 with a 10 pixel thumb leaves 88. The two geometry methods reach the same number
// from the stored corners.
int TrackLengthOfWidth(int width) { return (width - 2) - GadgetThumbWidth; }

// The bounds and track the conversions divide by.
bool SliderUsable(const GadgetRecord& record) {
  // At least 2, because the pointer conversion divides by the track length less 1.
  return record.minimum < record.maximum && record.trackLength >= 2;
}

}  // namespace

int CreateSliderGadget(WindowId window, int command, int x, int y, int width, int height,
                       double minimum, double maximum, double value, double step, int realFlag) {
  // Refused before BeginGadget, so a bad slider takes up no id. Written as a negated comparison,
  // the test also rejects NaN bounds.
  if (!(minimum < maximum) || TrackLengthOfWidth(width) < 2) return 0;
  int id = BeginGadget(window, command, GadgetKindSlider);
  if (id == 0) return 0;
  // The groove is 8 pixels high whatever height is asked for, centred in a taller one: y 50 with
  // height 20 gives rows 56 to 63.
  int top = height > 8 ? y + (height - 8) / 2 : y;
  GadgetLeft[id] = std::int16_t(x);
  GadgetRight[id] = std::int16_t(x + width - 1);
  GadgetTop[id] = std::int16_t(top);
  GadgetBottom[id] = std::int16_t(top + 7);
  GadgetRecord& record = GadgetRecords[id];
  record.minimum = minimum;
  record.maximum = maximum;
  record.value = value;
  record.step = step;
  record.realFlag = realFlag;
  // Called for what it writes into the record, the track length and the thumb's left edge; the
  // result is not needed here.
  GetSliderThumbPosition(id);
  InvalidateGadget(window, id);
  return id;
}

SliderThumb GetSliderThumbPosition(int id) {
  SliderThumb s;
  if (!GadgetIdInRange(id)) return s;
  s.left = GadgetLeft[id] + 1;
  s.top = GadgetTop[id] + 1;
  s.right = GadgetRight[id] - 1;
  s.bottom = GadgetBottom[id] - 1;
  GadgetRecord& record = GadgetRecords[id];
  int track = s.right - s.left - GadgetThumbWidth + 1;
  record.trackLength = track;
  s.thumbLeft = s.left;
  if (record.minimum < record.maximum) {
    // Not clamped, so the thumb stays inside the groove only while the value lies within the
    // bounds. In a range of 0 to 100 with a track of 88, the value 25 puts the thumb 22 pixels in;
    // at the maximum its right edge meets the groove's last inner pixel.
    double fraction = (record.value - record.minimum) / (record.maximum - record.minimum);
    s.thumbLeft = RoundToInt32(s.left + RoundToInt32(fraction * track));
  }
  s.thumbRight = s.thumbLeft + GadgetThumbWidth - 1;
  record.thumbLeft = s.thumbLeft;
  return s;
}

// For a slider with left edge 10, track 88 and range 0 to 100, x 16 gives 0 and x 103 gives 87 /
// 87 of the range, so 100. Positions beyond these are clamped to the bounds.
double GetSliderValueAtPoint(int id, double x) {
  if (!GadgetIdInRange(id)) return 0;
  GadgetRecord& record = GadgetRecords[id];
  record.trackLength = GadgetRight[id] - GadgetLeft[id] - 1 - GadgetThumbWidth;
  if (!SliderUsable(record)) return record.minimum;
  // The drag spans one pixel less than the thumb's travel, so that the
  // thumb's right end reaches the maximum exactly.
  double value = record.minimum + (record.maximum - record.minimum) *
                                      (x - 5 - GadgetLeft[id] - 1) / (record.trackLength - 1);
  // Rounded before the clamp, so that a fractional bound still holds: with a maximum of 9.7, 9.7
  // rounds to 10 and is brought back to 9.7.
  if (record.realFlag == 0) value = RoundToInt32(value);
  return std::clamp(value, record.minimum, record.maximum);
}

// Computes the stepped value without storing it. Any direction from 0 up counts as forward, and
// the last step is cut short: 95 with step 10 and maximum 100 gives 100.
double GetSliderStepValue(int id, int direction) {
  if (!GadgetIdInRange(id)) return 0;
  const GadgetRecord& record = GadgetRecords[id];
  if (direction < 0) return std::max(record.value - record.step, record.minimum);
  return std::min(record.value + record.step, record.maximum);
}

// The value is stored as given, so the caller must keep it within the slider's bounds, as the two
// conversions above do.
void SetSliderGadgetValue(int id, double value) {
  if (!GadgetIdInRange(id)) return;
  GadgetRecords[id].value = value;
  WindowId window = GetGadgetWindow(id);
  Handle dc = window > 0 ? WindowDc(window) : 0;
  if (dc != 0) DrawSliderGadgetThumb(dc, id);
}

void DrawSliderGadget(Handle dc, int id) {
  if (!Drawable(id)) return;
  int L = GadgetLeft[id], T = GadgetTop[id], R = GadgetRight[id], B = GadgetBottom[id];
  if (GadgetEnabled[id] != 0) {
    Colour c = UiAccentShadow;
    Line(dc, c, L, T + 2, L, T + 6);
    DrawPixel(dc, c, L + 1, T + 1);
    DrawPixel(dc, c, L + 1, B - 1);
    DrawPixel(dc, c, L + 1, B);
    Line(dc, c, L + 2, T, R, T);
    Line(dc, c, L + 1, B, R + 1, B);
    // Runs to B + 1 because the end point is left out; the corner pixel at B is drawn this way.
    Line(dc, c, R, T, R, B + 1);
  } else {
    int level = RedOf(UiHighlightRgb);
    Colour grey = Rgb(level, level, level);
    Line(dc, UiShadowRgb, L, T + 1, L, B - 1);
    Line(dc, UiShadowRgb, L + 1, T, R, T);
    DrawPixel(dc, UiHighlightRgb, L, B - 1);
    DrawPixel(dc, UiShadowRgb, L + 1, T + 1);
    Line(dc, grey, L + 2, T + 1, R - 1, T + 1);
    Line(dc, UiShadowRgb, R - 1, T, R - 1, B);
    Line(dc, grey, R, T, R, B + 1);
    Line(dc, grey, L + 1, B, R + 1, B);
  }
  DrawSliderGadgetThumb(dc, id);
}

void DrawSliderGadgetThumb(Handle dc, int id) {
  if (!Drawable(id)) return;
  SliderThumb s = GetSliderThumbPosition(id);
  int x1 = s.left, y1 = s.top, x2 = s.right, y2 = s.bottom;
  int tl = s.thumbLeft, tr = s.thumbRight;
  if (GadgetEnabled[id] == 0) {
    int level = RedOf(UiHighlightRgb);
    Colour grey = Rgb(level, level, level);
    // Clears the thumb's old place before the flat outline is drawn at the new one.
    FillBox(dc, UiFaceRgb, x1, y1, x2 - 1, y2);
    Line(dc, grey, tl + 1, y2 - 1, tl + 1, y1 - 1);
    Line(dc, grey, tl + 1, y1, tr, y1);
    Line(dc, UiShadowRgb, x1, y2, x2 + 1, y2);
    Line(dc, UiShadowRgb, tr, y2, tr, y1 - 1);
    return;
  }
  // The track left of the thumb, filled with the value's tint.
  Line(dc, UiFaceRgb, x1, y1 + 1, x1, y2);
  // These rows stop before the thumb's left edge. At the minimum they run backwards and touch the
  // pixel at tl + 1, which the thumb then covers, so the track must be drawn first.
  Line(dc, UiFaceDim2, x1 + 1, y1 + 1, tl, y1 + 1);
  Line(dc, UiFaceDim2, x1 + 1, y1 + 2, tl, y1 + 2);
  Line(dc, UiTintLight2, x1 + 1, y1 + 3, tl, y1 + 3);
  Line(dc, UiTint, x1 + 1, y1 + 4, tl, y1 + 4);
  Line(dc, UiFaceRgb, x1 + 1, y1, tr, y1);
  Line(dc, UiFaceRgb, x1 + 1, y2, tr, y2);
  // The thumb.
  Line(dc, UiShadowRgb, tl, y1 + 1, tl, y2);
  Line(dc, Rgb(0, 0, 0), tr, y1 + 1, tr, y2 + 1);
  DrawPixel(dc, UiShadowRgb, tr, y1);
  Line(dc, UiFaceDim2, tl + 1, y1 + 1, tr, y1 + 1);
  Line(dc, UiFaceRgb, tl + 1, y1 + 2, tr, y1 + 2);
  Line(dc, UiFaceLight, tl + 1, y1 + 3, tr, y1 + 3);
  Line(dc, UiFaceDim2, tl + 1, y1 + 4, tr, y1 + 4);
  for (int x : {tl + 1, tr - 1}) {
    DrawPixel(dc, UiTintLight2, x, y1 + 1);
    DrawPixel(dc, UiFaceDim2, x, y1 + 2);
    DrawPixel(dc, UiFaceDim2, x, y1 + 3);
    DrawPixel(dc, UiTintLight2, x, y1 + 4);
  }
  // The track right of the thumb. At the maximum there is none: a line
  // drawn backwards would still cover its first pixel, on the outline.
  if (tr + 1 < x2) {
    Line(dc, UiFaceDim2, tr + 1, y1, x2, y1);
    Line(dc, UiTint, tr + 1, y1 + 1, x2, y1 + 1);
    for (int y = y1 + 2; y <= y1 + 4; ++y) Line(dc, UiTintLight2, tr + 1, y, x2, y);
    // The rows are fixed offsets that end at y2 only because the groove is 8 pixels high: its
    // inside runs from y1 to y1 + 5. Another height in CreateSliderGadget would need other rows
    // here and in the thumb.
    Line(dc, UiFaceDim2, tr + 1, y1 + 5, x2, y1 + 5);
  }
  Line(dc, UiFaceDim2, x2, y1, x2, y2 + 1);
}

}  // namespace hv
