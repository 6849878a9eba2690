// Dial and slider gadgets: a round disc whose needle shows an angle in
// degrees, and a thin track with a thumb GadgetThumbWidth pixels wide for a
// value between a minimum and a maximum. Their geometry, the conversions
// between pointer and value that the press handling uses, the value setters
// (which draw at once) and the drawers.
//
// A dial keeps its angle in GadgetValueText, a slider its value in the
// record. Main thread only.
#pragma once

#include <string_view>

#include "platform/surface.h"
#include "platform/window.h"

namespace hv {

// ---- Dials ---------------------------------------------------------------------

// Mode DialArrow, DialHalf (two needles opening 0..180 about the left
// direction) or DialLine; alignment for the caption. 0 when all ids are
// taken.
int CreateDialGadget(WindowId window, int command, int x, int y, int width, int height,
                     std::string_view caption, std::string_view valueText, double zeroAngle,
                     int mode, int alignment);

// The disc's radius and centres: a caption takes the top UiLineHeight
// pixels, the disc and ticks are drawn one pixel above the needle centre.
struct DialGeometry {
  int centreX = 0;
  int needleCentreY = 0;
  int discCentreY = 0;
  int radius = 0;
};
DialGeometry GetDialGeometry(int id);

// The angle in degrees that a client point gives the dial: counter-clockwise
// on the screen less the zero angle, in (-360 - zero, -zero]; a half dial
// gives twice the pointer's distance from the left direction, 180 on the
// right half.
double GetDialAngleAtPoint(int id, double x, double y);

// Stores the angle text and redraws the needle through the window's
// context.
void SetDialGadgetValue(int id, std::string_view text);

void DrawDialGadget(Handle dc, int id);
void DrawDialGadgetNeedle(Handle dc, int id);
// The inner frame, flat when pressed (or held by the press handling).
void DrawDialGadgetFrame(Handle dc, int id, int state);

// ---- Sliders ---------------------------------------------------------------------

// Always 8 pixels high, centred in the height given. Refused (0) unless
// minimum < maximum and the track is at least 2 pixels (width >= 14), since
// the conversions divide by both.
int CreateSliderGadget(WindowId window, int command, int x, int y, int width, int height,
                       double minimum, double maximum, double value, double step, int realFlag);

// The inner rectangle (one pixel inside the gadget) and the thumb; also
// stores the thumb's left x and the track length in the record.
struct SliderThumb {
  int left = 0, top = 0, right = 0, bottom = 0;
  int thumbLeft = 0, thumbRight = 0;
};
SliderThumb GetSliderThumbPosition(int id);

// The value for a pointer x while the thumb is dragged: whole unless the
// real flag is set, limited to minimum..maximum. The thumb's right end gives
// exactly the maximum.
double GetSliderValueAtPoint(int id, double x);
// The value a click on the track gives: one step toward the click
// (direction < 0 left of the thumb, > 0 right of it), not rounded, limited
// to the bounds.
double GetSliderStepValue(int id, int direction);

// Stores the value and redraws track and thumb through the window's
// context.
void SetSliderGadgetValue(int id, double value);

void DrawSliderGadget(Handle dc, int id);
void DrawSliderGadgetThumb(Handle dc, int id);

}  // namespace hv
