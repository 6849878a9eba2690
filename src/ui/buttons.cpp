// Button gadgets: creation, bitmaps, and every face in every state.
//
// Contents: creation and bitmaps / state and caption box / push / tab /
// check box and radio captions / caption-coloured, text and flat items /
// image buttons / marks / ramp / flash / dispatch
#include "ui/buttons.h"

#include <cmath>
#include <string>

#include "core/draw_utils.h"
#include "core/runtime_utils.h"
#include "platform/system.h"
#include "ui/gadget_primitives.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"
#include "ui/static_gadgets.h"

namespace hv {

// ---- Creation and bitmaps ------------------------------------------------------

int GetGadgetTextWidth(WindowId window, std::string_view caption) {
  // Without a window DC the caption is measured on a scratch memory DC. Only that scratch DC is
  // deleted here; the one from WindowDc is left alone.
  Handle dc = window > 0 ? WindowDc(window) : 0;
  Handle scratch = dc == 0 ? CreateCompatibleDc(0) : 0;
  int width = CaptionWidth(dc != 0 ? dc : scratch, caption);
  if (scratch != 0) DeleteDc(scratch);
  return width + 2 * UiCharWidth;
}

namespace {

// Overwrites both handles without deleting what they held, so it suits a newly begun gadget;
// SetGadgetBitmaps deletes the old bitmaps itself. An empty first name leaves both slots 0, even
// when a second name is given.
void LoadButtonBitmaps(int id, std::string_view first, std::string_view second) {
  GadgetBitmaps[0][id] = 0;
  GadgetBitmaps[1][id] = 0;
  if (first.empty()) return;
  GadgetBitmaps[0][id] = LoadIconBitmap(first);
  if (!second.empty()) GadgetBitmaps[1][id] = LoadIconBitmap(second);
}

}  // namespace

// Fills the arrays of the id that BeginGadget hands out and draws nothing itself. The closing
// InvalidateGadget comes after every field is set, because the later repaint reads the face from
// those arrays.
int CreateButtonGadget(WindowId window, int command, int x, int y, int width, int height,
                       std::string_view caption, int style, int radioGroup,
                       std::string_view bitmapFile, std::string_view bitmapFile2) {
  int id = BeginGadget(window, command, GadgetKindButton);
  if (id == 0) return 0;
  GadgetCaption[id] = std::string(caption);
  // Edges are inclusive: x 10 and width 80 give a right edge of 89.
  int right = x + width - 1;
  // The order of the tests matters because style bits combine. A flat item is measured first of
  // all; a tab, image or caption-coloured button keeps the passed width even if it also carries
  // the check box or radio bit.
  if (style & ButtonStyleFlat) {
    right = x + GetGadgetTextWidth(window, caption);
  } else if (!(style & (ButtonStyleCaptionColoured | ButtonStyleTab | ButtonStyleImage)) &&
             (style & (ButtonStyleText | ButtonStyleCheckBox | ButtonStyleRadio))) {
    // Measured, not passed: the caption decides the width, plus room for
    // the mark, which is as wide as the button is high.
    int w = GetGadgetTextWidth(window, caption) - 2 * UiCharWidth;
    // With a 60 pixel caption at x 10 and a height of 16, a text button ends at 70 and a check box
    // at 70 + 19 = 89.
    right = x + w;
    if (!(style & ButtonStyleText)) right += height + 3;
  }
  // The edges are kept in 16 bits, so coordinates must stay within -32768..32767 to survive the
  // casts.
  GadgetLeft[id] = std::int16_t(x);
  GadgetTop[id] = std::int16_t(y);
  GadgetRight[id] = std::int16_t(right);
  GadgetBottom[id] = std::int16_t(y + height - 1);
  GadgetStyle[id] = std::int16_t(style);
  GadgetRecords[id].radioGroup = std::uint16_t(radioGroup);
  GadgetChecked[id] = (style & ButtonStyleChecked) ? 1 : 0;
  if (style & ButtonStyleImage) {
    GadgetBitmapName[id] = std::string(bitmapFile);
    GadgetBitmapName2[id] = std::string(bitmapFile2);
    LoadButtonBitmaps(id, bitmapFile, bitmapFile2);
  }
  InvalidateGadget(window, id);
  return id;
}

void SetGadgetBitmaps(int id, std::string_view bitmapFile, std::string_view bitmapFile2) {
  if (!GadgetIdInRange(id)) return;
  if (GadgetBitmapName[id] != bitmapFile) {
    // Both old bitmaps are deleted and their slots zeroed before loading. Without the zeroing, a
    // button that gets no second name would keep the deleted mask's handle and draw with it.
    for (auto& row : GadgetBitmaps) {
      if (row[id] != 0) DeleteObject(row[id]);
      row[id] = 0;
    }
    GadgetBitmaps[0][id] = LoadIconBitmap(bitmapFile);
    if (!bitmapFile2.empty()) GadgetBitmaps[1][id] = LoadIconBitmap(bitmapFile2);
    GadgetBitmapName[id] = std::string(bitmapFile);
    GadgetBitmapName2[id] = std::string(bitmapFile2);
  }
  WindowId window = GetGadgetWindow(id);
  if (window != -1) InvalidateGadget(window, id);
}

namespace {

// ---- State and caption box -----------------------------------------------------

bool HeldByPress(int id) { return GadgetPressedDrawn != 0 && GadgetHeldId == id; }

// One colour set is enough: the other then comes from the fallback passed to BackOr or TextOr.
bool HasOwnColours(int id) {
  return GadgetRecords[id].backColour != DefaultGadgetColour ||
         GadgetRecords[id].textColour != DefaultGadgetColour;
}
// DefaultGadgetColour marks a colour that was not set, so it has to be compared before the mask
// cuts the stored word down to its 24 colour bits.
Colour BackOr(int id, Colour fallback) {
  std::int32_t c = GadgetRecords[id].backColour;
  return c == DefaultGadgetColour ? fallback : Colour(c) & 0xFFFFFFu;
}
Colour TextOr(int id, Colour fallback) {
  std::int32_t c = GadgetRecords[id].textColour;
  return c == DefaultGadgetColour ? fallback : Colour(c) & 0xFFFFFFu;
}

// What one draw call needs to know of a button, with the state already resolved by
// DrawButtonGadget. The caption is a reference into GadgetCaption, so a Face must not outlive the
// call that builds it.
struct Face {
  int id;
  int L, T, R, B;
  int state;
  bool held;
  bool enabled;
  int style;
  int J, H;  // the caption box's left and top
  const std::string& caption;
};

void Pixels(Handle dc, Colour c, std::initializer_list<PointI> points) {
  for (const PointI& p : points) DrawPixel(dc, c, p.x, p.y);
}

// ---- Push button -----------------------------------------------------------------

void DrawDefaultRing(Handle dc, const Face& f) {
  // The ring lies outside the button's rectangle, in two bands one and two pixels away, so a
  // default button needs two free pixels on every side. The third colour softens the steps at the
  // corners.
  int L = f.L, T = f.T, R = f.R, B = f.B;
  bool normal = f.state == DrawStateNormal;
  Colour first = normal ? UiAccent2 : UiAccent3;
  Colour second = normal ? UiAccent1 : UiAccent2;
  Colour third = normal ? UiAccentMid : UiAccentHighlight;
  DrawRow(dc, first, T - 1, L + 1, R - 1);
  DrawRow(dc, first, B + 1, L + 1, R - 1);
  DrawColumn(dc, first, L - 1, T + 1, B - 1);
  DrawColumn(dc, first, R + 1, T + 1, B - 1);
  Pixels(dc, first, {{L, T}, {R, T}, {R, B}, {L, B}});
  DrawRow(dc, second, T - 2, L + 1, R - 1);
  DrawRow(dc, second, B + 2, L + 1, R - 1);
  DrawColumn(dc, second, L - 2, T + 1, B - 1);
  DrawColumn(dc, second, R + 2, T + 1, B - 1);
  Pixels(dc, second,
         {{L - 1, T}, {L, T - 1}, {R + 1, T}, {R, T - 1}, {L - 1, B}, {L, B + 1}, {R + 1, B},
          {R, B + 1}});
  Pixels(dc, third,
         {{L - 2, T}, {L - 1, T - 1}, {L, T - 2}, {R + 2, T}, {R + 1, T - 1}, {R, T - 2},
          {L - 2, B}, {L - 1, B + 1}, {L, B + 2}, {R + 2, B}, {R + 1, B + 1}, {R, B + 2}});
}

// The tinted bevel or the colour ramp inside a push face.
void DrawPushInner(Handle dc, const Face& f, int x1, int y1, int x2, int y2) {
  // The tinted frame wins when a button has both this bit and the ramp bit. The four corner pixels
  // are painted last so that they cut into whichever of the two was drawn.
  if (f.style & ButtonStyleTintedFrame) {
    DrawTintedGadgetFrame(dc, f.id, x1, y1, x2, y2, 0);
  } else {
    DrawButtonRamp(dc, f.id, x1, y1, x2, y2);
  }
  Pixels(dc, UiFaceLight, {{x1, y1}, {x1, y2}, {x2, y1}, {x2, y2}});
}

// Paints in layers that rely on their order: the square outline, the corner pixels that round it
// off, the face for the state, and the caption on top. A later layer overwrites pixels of an
// earlier one.
void DrawPushButton(Handle dc, const Face& f) {
  int L = f.L, T = f.T, R = f.R, B = f.B;
  bool inner = (f.style & (ButtonStyleTintedFrame | ButtonStyleRamp)) != 0;
  DrawOutline(dc, f.enabled ? UiAccentShadow : UiShadowRgb, L, T, R, B);
  if (f.style & ButtonStyleDefault) {
    DrawDefaultRing(dc, f);
  } else {
    // The square outline's corner pixels are replaced by the face colour, which makes the button
    // look rounded. With a default ring they take the ring's first colour instead.
    Pixels(dc, UiFaceRgb, {{L, T}, {R, T}, {R, B}, {L, B}});
  }
  Colour rounding;
  if (f.enabled) {
    rounding = UiAccentMid;
  } else {
    // Halfway between face and shadow, channel by channel: 240 and 160 give 200.
    rounding = Rgb((RedOf(UiFaceRgb) + RedOf(UiShadowRgb)) / 2,
                   (GreenOf(UiFaceRgb) + GreenOf(UiShadowRgb)) / 2,
                   (BlueOf(UiFaceRgb) + BlueOf(UiShadowRgb)) / 2);
  }
  Pixels(dc, rounding,
         {{L, T + 1}, {L + 1, T}, {L, B - 1}, {L + 1, B}, {R - 1, T}, {R, T + 1}, {R - 1, B},
          {R, B - 1}});
  if (f.enabled) {
    Pixels(dc, UiAccentShadow, {{L + 1, T + 1}, {R - 1, T + 1}, {R - 1, B - 1}, {L + 1, B - 1}});
  }

  // Copies of the caption's position, since the pressed face moves them while the Face stays as it
  // was built.
  int J = f.J, H = f.H, rightEdge = R;
  if (f.state == DrawStateNormal && f.enabled) {
    DrawRow(dc, UiAccentHighlight, T + 1, L + 2, R - 3);
    DrawPixel(dc, UiAccentMid, R - 2, T + 1);
    if (inner) {
      DrawColumn(dc, UiFaceLight, L + 2, T + 3, B - 3);
      DrawColumn(dc, UiFaceLight, R - 2, T + 3, B - 3);
      DrawPushInner(dc, f, L + 3, T + 3, R - 3, B - 3);
    } else {
      // The gradient stops at R - 3 and B - 3; the columns and rows drawn below finish the right
      // and bottom edges, so they have to follow it.
      FillHalfGradient(dc, UiFaceLight, UiFaceDim1, L + 1, T + 2, R - 3, B - 3, false);
    }
    DrawColumn(dc, UiFaceLight, L + 1, T + 2, B - 3);
    DrawColumn(dc, UiFaceLight, R - 3, T + 2, B - 3);
    Pixels(dc, UiFaceLight, {{L + 2, B - 3}, {R - 4, B - 3}});
    DrawRow(dc, UiAccentHighlight, B - 2, L + 1, R - 2);
    DrawColumn(dc, UiAccentHighlight, R - 2, T + 2, B - 3);
    DrawRow(dc, UiAccentMid, B - 1, L + 2, R - 2);
    DrawColumn(dc, UiAccentMid, R - 1, T + 2, B - 2);
  } else if (f.state == DrawStateNormal) {
    FillHalfGradient(dc, UiTintPale, UiFaceRgb, L + 1, T + 1, R - 2, B - 2, false);
    Pixels(dc, UiShadowRgb, {{L + 1, T + 1}, {R - 1, T + 1}, {R - 1, B - 1}, {L + 1, B - 1}});
    DrawRow(dc, UiFaceLight, B - 1, L + 2, R - 2);
    DrawColumn(dc, UiFaceLight, R - 1, T + 2, B - 2);
  } else {
    // Reached for every pressed face, enabled or not; the two branches above handle the normal
    // state only. The gradient runs between face and light in the opposite direction to the
    // disabled one's pale-to-face order.
    FillHalfGradient(dc, UiFaceRgb, UiFaceLight, L + 2, T + 2, R - 2, B - 2, false);
    for (int y : {T + 1, T + 2, B - 1}) DrawRow(dc, UiAccentHighlight, y, L + 2, R - 2);
    for (int x : {L + 1, L + 2, R - 1}) DrawColumn(dc, UiAccentHighlight, x, T + 2, B - 2);
    Pixels(dc, UiAccentHighlight, {{L + 2, T + 2}, {R - 2, T + 2}, {L + 2, B - 2}, {R - 2, B - 2}});
    // The inner box keeps its columns but lies one pixel lower than in the normal state (T + 4 to
    // B - 2 instead of T + 3 to B - 3), which lets it sink with the caption.
    if (inner) DrawPushInner(dc, f, L + 3, T + 4, R - 3, B - 2);
    ++J;
    ++H;
    // The right limit moves along with J, so the centring box keeps its width and the caption
    // shifts by exactly one pixel.
    rightEdge = R + 1;
  }
  // The caption is drawn twice: first a copy one pixel right and down, then the real text over it.
  // Swapping the two calls would put the shadow on top of the letters.
  if (f.enabled) {
    DrawGadgetText(dc, f.caption, J + 1, H + 1, rightEdge - 1, H + UiLineHeight + 1, UiFaceDim2,
                   UiFaceRgb, TextCentre, true);
    DrawGadgetText(dc, f.caption, J, H, rightEdge - 2, H + UiLineHeight, UiTextRgb, UiFaceRgb,
                   TextCentre, true);
  } else {
    DrawGadgetText(dc, f.caption, J + 1, H + 1, rightEdge - 1, H + UiLineHeight + 1, UiFaceRgb,
                   UiFaceRgb, TextCentre, true);
    DrawGadgetText(dc, f.caption, J, H, rightEdge - 2, H + UiLineHeight, UiShadowRgb, UiFaceRgb,
                   TextCentre, true);
  }
}

// ---- Tab -------------------------------------------------------------------------

void DrawTabButton(Handle dc, const Face& f) {
  int L = f.L, T = f.T, R = f.R, B = f.B;
  // A disabled tab gets the unselected face even when it is asked for pressed.
  bool selected = f.state == DrawStatePressed && f.enabled;
  // The outline steps in over four pixels at both top corners and has no bottom row, which leaves
  // the tab open below.
  DrawColumn(dc, UiShadowRgb, L, T + 5, B);
  Pixels(dc, UiShadowRgb, {{L, T + 4}, {L + 1, T + 3}, {L + 2, T + 2}, {L + 3, T + 1}});
  DrawRow(dc, UiShadowRgb, T, L + 4, R - 5);
  Pixels(dc, UiShadowRgb, {{R - 4, T}, {R - 3, T + 1}, {R - 2, T + 2}, {R - 1, T + 3}});
  DrawColumn(dc, UiShadowRgb, R, T + 4, B + 1);
  if (selected) {
    // The gradient runs from face to highlight here and the other way round for an unselected tab,
    // so the two differ even without the coloured rim.
    FillHalfGradient(dc, UiFaceRgb, UiHighlightRgb, L + 1, T + 4, R - 1, B, false);
    DrawRow(dc, UiHighlightRgb, T + 3, L + 2, R - 3);
    DrawRow(dc, UiHighlightRgb, T + 2, L + 3, R - 4);
    // This tone and the warm one below are fixed numbers, unlike the Ui colours around them, and
    // do not change when those do.
    Colour glow = Rgb(230, 220, 160);
    DrawColumn(dc, glow, L + 1, T + 5, B);
    Pixels(dc, glow, {{L + 1, T + 4}, {L + 2, T + 3}, {L + 3, T + 2}});
    DrawRow(dc, glow, T + 1, L + 4, R - 5);
    Pixels(dc, glow, {{R - 4, T + 1}, {R - 3, T + 2}, {R - 2, T + 3}, {R - 1, T + 4}});
    DrawColumn(dc, glow, R - 1, T + 5, B);
    Colour warm = Rgb(245, 240, 182);
    DrawColumn(dc, warm, L + 2, T + 5, B);
    Pixels(dc, warm,
           {{L + 2, T + 4}, {L + 3, T + 3}, {L + 4, T + 2}, {L + 3, T + 4}, {L + 4, T + 3},
            {L + 5, T + 2}});
    DrawRow(dc, warm, T + 2, L + 4, R - 5);
    Pixels(dc, warm,
           {{R - 4, T + 2}, {R - 3, T + 3}, {R - 2, T + 4}, {R - 4, T + 3}, {R - 3, T + 4},
            {R - 2, T + 5}});
    DrawColumn(dc, warm, R - 2, T + 5, B);
  } else {
    FillHalfGradient(dc, UiHighlightRgb, UiFaceRgb, L + 1, T + 4, R - 1, B, false);
    DrawRow(dc, UiFaceRgb, T + 3, L + 2, R - 3);
    DrawRow(dc, UiFaceRgb, T + 2, L + 3, R - 4);
    DrawColumn(dc, UiHighlightRgb, L + 1, T + 5, B);
    Pixels(dc, UiHighlightRgb, {{L + 1, T + 4}, {L + 2, T + 3}, {L + 3, T + 2}});
    DrawRow(dc, UiHighlightRgb, T + 1, L + 4, R - 5);
    Pixels(dc, UiFaceRgb, {{R - 4, T + 1}, {R - 3, T + 2}, {R - 2, T + 3}, {R - 1, T + 4}});
    DrawColumn(dc, UiFaceRgb, R - 1, T + 5, B);
  }
  if (f.enabled) {
    // An enabled tab's caption sits one pixel lower than a disabled one's: its main copy starts at
    // H + 1 instead of H.
    Pixels(dc, UiHighlightRgb, {{L + 4, T + 6}, {L + 4, T + 5}, {L + 5, T + 4}, {L + 6, T + 3}});
    DrawGadgetText(dc, f.caption, f.J + 1, f.H + 2, R - 1, f.H + UiLineHeight + 2, UiFaceRgb,
                   UiFaceRgb, TextCentre, true);
    DrawGadgetText(dc, f.caption, f.J, f.H + 1, R - 2, f.H + UiLineHeight + 1, UiTextRgb,
                   UiFaceRgb, TextCentre, true);
  } else {
    DrawGadgetText(dc, f.caption, f.J + 1, f.H + 1, R - 1, f.H + UiLineHeight + 1, UiFaceLight,
                   UiFaceRgb, TextCentre, true);
    DrawGadgetText(dc, f.caption, f.J, f.H, R - 2, f.H + UiLineHeight, UiShadowRgb, UiFaceRgb,
                   TextCentre, true);
  }
}

// ---- Check box and radio captions ------------------------------------------------

// The caption right of a mark; radio buttons draw theirs opaque on their
// background when enabled.
void DrawMarkCaption(Handle dc, const Face& f, bool radio) {
  if (f.caption.empty()) return;
  bool tinted = (f.style & ButtonStyleTinted) != 0;
  // Skips the mark, which is as wide as the button is high. For a check box with L 10, R 89, T 20
  // and B 35, J is 11 and the caption starts at 11 + 15 + 3 = 29, leaving 61 pixels up to R.
  int x0 = f.J + (f.B - f.T) + 3;
  int H = f.H, R = f.R;
  if (f.enabled) {
    Colour text = tinted ? UiTintText : UiTextRgb;
    Colour back = tinted ? UiTint : UiFaceRgb;
    if (radio) {
      // The DC belongs to the caller, so the earlier background mode is put back after the text.
      int oldMode = SetBackgroundMode(dc, Opaque);
      DrawGadgetText(dc, f.caption, x0, H, R, H + UiLineHeight, text, back, TextLeft, false);
      SetBackgroundMode(dc, oldMode);
    } else {
      DrawGadgetText(dc, f.caption, x0, H, R, H + UiLineHeight, text, back, TextLeft, true);
    }
    return;
  }
  DrawGadgetText(dc, f.caption, x0 + 1, H + 1, R + 1, H + UiLineHeight + 1,
                 tinted ? UiFaceRgb : UiFaceLight, UiFaceRgb, TextLeft, true);
  DrawGadgetText(dc, f.caption, x0, H, R, H + UiLineHeight, tinted ? UiTintPaleShade : UiShadowRgb,
                 UiFaceRgb, TextLeft, true);
}

// ---- Caption-coloured, text and flat items -----------------------------------------

void DrawCaptionColouredButton(Handle dc, const Face& f) {
  int L = f.L, T = f.T, R = f.R, B = f.B;
  int J = f.J, H = f.H;
  Colour fill, text;
  // A disabled button falls through to the raised, inactive look even when pressed.
  if (f.enabled && f.state == DrawStatePressed) {
    DrawSunkenFrame(dc, L + 1, T + 1, R - 1, B - 1);
    fill = GetSystemColour(ColourActiveCaption);
    text = GetSystemColour(ColourCaptionText);
    ++J;
    ++H;
  } else {
    DrawRaisedFrame(dc, L + 1, T + 1, R - 1, B - 1);
    fill = GetSystemColour(ColourInactiveCaption);
    text = GetSystemColour(ColourInactiveCaptionText);
  }
  FillBox(dc, fill, L + 2, T + 2, R - 2, B - 2);
  int oldMode = SetBackgroundMode(dc, Opaque);
  // The box moves with the pressed caption by a pixel right and down.
  int shift = J - f.J;
  DrawGadgetText(dc, f.caption, J, H, R - 2 + shift, H + UiLineHeight, text, fill, TextCentre,
                 false);
  SetBackgroundMode(dc, oldMode);
}

void DrawTextButton(Handle dc, const Face& f) {
  // Only an enabled, pressed text button has a face of its own; in every other case it looks like
  // a static text gadget.
  if (!(f.enabled && f.state == DrawStatePressed)) {
    DrawTextGadget(dc, f.id);
    return;
  }
  int L = f.L, T = f.T, R = f.R, B = f.B;
  Colour fill = UiFaceRgb, text = UiTextRgb;
  if (HasOwnColours(f.id)) {
    fill = BackOr(f.id, UiFaceRgb);
    // Brightened by a fifth, halves up.
    Colour base = TextOr(f.id, UiTextRgb);
    // For example 100 becomes 120, 128 becomes 154 (153.6 rounded), and 230 would be 276 and is
    // capped at 255. The cap keeps a channel from running over its 8 bits.
    auto up = [](int v) { return std::min(255, int(std::floor(v * 1.2 + 0.5))); };
    text = Rgb(up(RedOf(base)), up(GreenOf(base)), up(BlueOf(base)));
  }
  FillBox(dc, fill, L, T, R, B);
  DrawGadgetText(dc, f.caption, L, T, R, B, text, fill, TextLeft, false);
  // The underline lies on the rectangle's bottom row, so it has to follow the fill that covers
  // that row.
  DrawRow(dc, text, B, L, R - 1);
}

void DrawFlatItem(Handle dc, const Face& f) {
  Colour fill, text;
  // GadgetMenuOpen is tested without the id, so while it is set each flat item drawn gets the
  // highlight colours. The enabled flag plays no part in this face.
  if (f.state == DrawStatePressed || GadgetMenuOpen != 0) {
    fill = GetSystemColour(ColourHighlight);
    text = GetSystemColour(ColourHighlightText);
  } else if (HasOwnColours(f.id)) {
    fill = BackOr(f.id, GetSystemColour(ColourButtonFace));
    text = TextOr(f.id, GetSystemColour(ColourButtonText));
  } else {
    fill = GetSystemColour(ColourButtonFace);
    text = GetSystemColour(ColourButtonText);
  }
  FillBox(dc, fill, f.L, f.T, f.R, f.B);
  // The caption starts one UiCharWidth in, half of the two that GetGadgetTextWidth added to the
  // item's width; the other half remains free on the right.
  DrawGadgetText(dc, f.caption, f.L + UiCharWidth, f.T, f.R, f.B, text, fill, TextLeft, false);
}

}  // namespace

// ---- Image buttons -------------------------------------------------------------------

void DrawBitmapButtonGadget(int id, Handle dc, int state, bool held, bool hover) {
  // Repeats the range and hidden tests of DrawButtonGadget because this function can also be
  // called directly, which is the only way to get the hover face: the dispatcher passes false for
  // it.
  if (!GadgetIdInRange(id) || GadgetRecords[id].hidden) return;
  int L = GadgetLeft[id], T = GadgetTop[id], R = GadgetRight[id], B = GadgetBottom[id];
  bool enabled = GadgetEnabled[id] != 0;
  int s = B - T - 3;
  // The caption's box begins right of the image, whose room is taken from the button's height. The
  // extra pixel makes the distance to R even: with L 10, T 4, R 109 and B 27, s is 20, x is 30,
  // the distance 79 is odd, and x becomes 31.
  int x = L + s;
  if ((R - (L + s)) % 2 != 0) ++x;
  int y = T + (B - T - UiLineHeight + 1) / 2;
  bool animation = AnimationButton != 0 && id == AnimationButton;
  // Only the hover and held faces ask for this flag. The pressed face at rest and the white
  // caption go by `animation` alone, so they also appear while the profile editor is shown.
  bool special = animation && !ProfileEditorShown();
  Handle image = GadgetBitmaps[0][id], mask = GadgetBitmaps[1][id];

  // The inside in a gradient and the four edges: top row and right column
  // in one colour, left column and bottom row in another.
  auto edges = [&](Colour topRight, Colour leftBottom) {
    DrawRow(dc, topRight, T, L + 1, R - 1);
    DrawColumn(dc, topRight, R, T + 1, B - 1);
    DrawColumn(dc, leftBottom, L, T + 1, B - 1);
    DrawRow(dc, leftBottom, B, L + 1, R - 1);
  };
  // `at` gives the column, and the row gets the same distance from the top as the column has from
  // the left: 2 pixels at rest, 3 when pressed. With a mask, the AND step first blackens the
  // image's shape and keeps the face where the mask is white; the OR step then adds the image,
  // which has to be black there.
  auto paintImage = [&](int at) {
    if (mask != 0) {
      BlitBitmap(dc, mask, at, T + (at - L), RopSourceAnd);
      BlitBitmap(dc, image, at, T + (at - L), RopSourcePaint);
    } else {
      BlitBitmap(dc, image, at, T + (at - L), RopSourceCopy);
    }
  };

  int rightEdge = R;
  if (state != DrawStatePressed) {
    if (hover) {
      if (special) {
        FillHalfGradient(dc, Rgb(225, 0, 0), Rgb(235, 192, 118), L + 1, T + 1, R - 1, B - 1, false);
        edges(Rgb(225, 118, 22), Rgb(225, 172, 108));
      } else {
        FillHalfGradient(dc, UiAccent2, UiAccent3, L + 1, T + 1, R - 1, B - 1, false);
        edges(UiAccent2, UiAccent3);
      }
    } else if (GadgetRecords[id].backColour == DefaultGadgetColour) {
      FillHalfGradient(dc, UiFaceRgb, UiWindowBack2, L + 1, T + 1, R - 1, B - 1, false);
      edges(UiFaceRgb, UiFaceRgb);
    } else {
      // A button with its own back colour is filled flat to its edges, without gradient or rim.
      // Hover is tested earlier and covers that colour.
      FillBox(dc, BackOr(id, UiFaceRgb), L, T, R, B);
    }
    if (image != 0) {
      // Without a mask there is nothing to emboss, so a disabled button then shows its ordinary
      // image.
      if (!enabled && mask != 0) {
        // The mask embossed: a light copy one pixel down and right under a
        // shadow copy, each painted only where the mask is black.
        BlitBitmapWithBrush(dc, mask, L + 2, T + 2, UiHighlightRgb, RopBrushWhereSourceBlack);
        BlitBitmapWithBrush(dc, mask, L + 1, T + 1, GetSystemColour(ColourButtonShadow),
                            RopBrushWhereSourceBlack);
      } else {
        paintImage(L + 2);
      }
    }
  } else {
    // `held` separates a press in progress from a button that is merely drawn pressed, such as a
    // checked one at rest.
    if (held) {
      if (special) {
        FillBox(dc, Rgb(225, 0, 0), L + 1, T + 1, R - 1, B - 1);
        edges(Rgb(200, 64, 16), Rgb(200, 64, 16));
      } else {
        FillBox(dc, UiAccent2, L + 1, T + 1, R - 1, B - 1);
        edges(UiAccent1, UiAccent1);
      }
    } else if (animation) {
      FillHalfGradient(dc, Rgb(255, 16, 0), Rgb(255, 225, 199), L + 1, T + 1, R - 1, B - 1, false);
      edges(Rgb(205, 105, 124), Rgb(255, 192, 192));
    } else {
      FillHalfGradient(dc, UiAccent3, UiAccent4, L + 1, T + 1, R - 1, B - 1, false);
      edges(UiAccent3, UiAccent4);
    }
    if (image != 0) paintImage(L + 3);
    ++x;
    ++y;
    // The caption moves a pixel right and down together with the image, and its right limit
    // follows so that centring does not undo the shift.
    rightEdge = R + 1;
  }

  const std::string& caption = GadgetCaption[id];
  if (caption.empty()) return;
  if (!enabled) {
    DrawGadgetText(dc, caption, x + 1, y + 1, rightEdge - 1, y + UiLineHeight + 1, UiFaceLight,
                   UiFaceRgb, TextCentre, true);
    DrawGadgetText(dc, caption, x, y, rightEdge - 2, y + UiLineHeight, UiShadowRgb, UiFaceRgb,
                   TextCentre, true);
    return;
  }
  Colour text;
  if (state != DrawStatePressed && !hover) {
    text = UiTextRgb;
  } else {
    text = animation ? Rgb(255, 255, 255) : GetSystemColour(ColourCaptionText);
  }
  DrawGadgetText(dc, caption, x, y, rightEdge - 2, y + UiLineHeight, text, UiFaceRgb, TextCentre,
                 true);
}

// ---- Marks -------------------------------------------------------------------------------

void DrawCheckBoxMark(Handle dc, int id, int state, int x1, int y1, int x2, int y2) {
  (void)x2;
  if (!GadgetIdInRange(id)) return;
  // The square is sized by the height alone: x1 10, y1 20 and y2 35 give columns 11..24 and rows
  // 21..34.
  int a = x1 + 1, b = y1 + 1, d = y2 - 1;
  int c = a + (d - b);
  bool enabled = GadgetEnabled[id] != 0;
  bool held = HeldByPress(id);
  DrawOutline(dc, UiAccentShadow, a, b, c, d);
  // An enabled box goes by the state, so one held by the press shows the tick before it is
  // checked. A disabled box has to look at GadgetChecked, because DrawButtonGadget turns a checked
  // box's state to pressed only when it is enabled.
  bool showMark;
  if (enabled) {
    Colour shade = state == DrawStatePressed && held ? UiFaceDim1 : UiFaceDim2;
    FillShadedSquare(dc, a + 1, b + 1, c - 1, d - 1, UiWindowBack, shade);
    showMark = state == DrawStatePressed;
  } else {
    FillBox(dc, UiFaceRgb, a + 2, b + 2, c - 2, d - 2);
    showMark = GadgetChecked[id] == 1;
  }
  if (!showMark) return;

  // A tick of two 45-degree strokes, drawn as four stacked copies for
  // weight and shading.
  int p = a + 3, q = c - 3, v = d - 3;
  // The tick turns a third of the way across. For a square over columns 11..24 and rows 21..34, p
  // is 14, q is 21 and v is 31, so m is 16. The first stroke runs from (14, 29) to (16, 31), the
  // second from there to (22, 25).
  int m = p + int(std::floor((q - p + 1) * 0.3333));
  int e = m - p, f = q - m;
  auto pair = [&](int y, Colour colour) {
    DrawLine(dc, PenSolid, colour, p, y - e, m, y);
    DrawLine(dc, PenSolid, colour, m, y, q + 1, y - f - 1);
  };
  if (!enabled) {
    for (int y : {v, v - 1, v - 2}) pair(y, UiShadowRgb);
    return;
  }
  const Colour heldColours[] = {UiAccent4, UiAccent2, UiShadowRgb, UiAccent3};
  const Colour normalColours[] = {UiAccent3, UiAccent1, Rgb(0, 0, 0), UiAccent2};
  const Colour* colours = held ? heldColours : normalColours;
  // Goes upwards from v + 1 to v - 2, each copy partly covering the one before, so the order of
  // the colours decides the shading.
  for (int i = 0; i < 4; ++i) pair(v + 1 - i, colours[i]);
}

void DrawRadioButtonMark(Handle dc, int id, int state, int x1, int y1, int x2, int y2) {
  (void)x2;
  if (!GadgetIdInRange(id)) return;
  int s = y2 - y1 - 1;
  // An even diameter gives a whole radius: y1 20 and y2 36 make s 15, cut to 14, and r 7.
  if (s % 2 != 0) --s;
  int r = s / 2;
  int cx = x1 + r + 2;
  int cy = y1 + (y2 - y1 + 1) / 2;
  if (GadgetEnabled[id] == 0) {
    DrawCircleOctantsBlended(dc, UiHighlightRgb, cx + 1, cy + 1, r, CircleWhole);
    DrawCircleOctantsBlended(dc, UiShadowRgb, cx, cy, r, CircleWhole);
    return;
  }
  // The discs are painted from the outside in, each over the last: the rim at r, the inside at r -
  // 2 and, for a checked button, the dot at r - 3. A button pressed but not yet checked gets no
  // dot, only a different inside.
  if (state == DrawStateNormal) {
    DrawShadedDisc(dc, cx, cy, r, UiAccent2, UiWindowBack);
    DrawShadedDisc(dc, cx, cy, r - 2, UiWindowBack, UiAccent3);
  } else if (GadgetPressedDrawn == 0) {
    DrawShadedDisc(dc, cx, cy, r, UiAccent1, UiWindowBack);
    DrawShadedDisc(dc, cx, cy, r - 2, UiWindowBack, UiAccent4);
    DrawShadedDisc(dc, cx, cy, r - 3, UiAccent1, UiAccent4);
  } else if (GadgetChecked[id] == 1) {
    DrawShadedDisc(dc, cx, cy, r, UiAccent2, UiWindowBack);
    DrawShadedDisc(dc, cx, cy, r - 2, UiWindowBack, UiAccent4);
    DrawShadedDisc(dc, cx, cy, r - 3, UiAccent2, UiAccent4);
  } else {
    DrawShadedDisc(dc, cx, cy, r, UiAccent3, UiWindowBack);
    DrawShadedDisc(dc, cx, cy, r - 2, UiWindowBack, UiAccent4);
  }
}

// ---- Ramp and flash ---------------------------------------------------------------------

void DrawButtonRamp(Handle dc, int id, int x1, int y1, int x2, int y2) {
  // An id out of range counts as having no ramp, so the box is filled in either case.
  const std::uint8_t* block = GadgetIdInRange(id) ? GadgetRecords[id].rampBlock : nullptr;
  if (block == nullptr) {
    FillBox(dc, UiFaceRgb, x1, y1, x2, y2);
    return;
  }
  // Takes both x values before the y values, unlike FillBox above.
  DrawColourRamp(dc, block, x1, x2, y1, y2);
}

void FlashButtonGadget(int id) {
  WindowId window = GetGadgetWindow(id);
  Handle dc = window > 0 ? WindowDc(window) : 0;
  // Draws straight to the window instead of invalidating, so the pressed face is there before the
  // wait starts. The second call passes the normal state, yet an enabled, checked check box or
  // radio button ends up pressed again, since DrawButtonGadget resolves it so.
  if (dc != 0) DrawButtonGadget(dc, id, DrawStatePressed);
  WaitSeconds(0.1);
  if (dc != 0) DrawButtonGadget(dc, id, DrawStateNormal);
}

// ---- Dispatch ------------------------------------------------------------------------------

void DrawButtonGadget(Handle dc, int id, int state) {
  if (!GadgetIdInRange(id) || GadgetRecords[id].hidden) return;
  int style = GadgetStyle[id];
  bool enabled = GadgetEnabled[id] != 0;
  bool held = false;
  // The press is looked at before the checked mark, so a held button is pressed with `held` set,
  // while a checked one at rest is pressed without it. The faces use that difference for their
  // colours.
  if (HeldByPress(id)) {
    state = DrawStatePressed;
    held = true;
  }
  // This also covers tabs and image buttons that carry the radio or check box bit: the checked one
  // of them gets its selected face here.
  if ((style & (ButtonStyleRadio | ButtonStyleCheckBox)) && GadgetChecked[id] == 1 &&
      state == DrawStateNormal && enabled) {
    state = DrawStatePressed;
  }
  int L = GadgetLeft[id], T = GadgetTop[id], R = GadgetRight[id], B = GadgetBottom[id];
  // Centres one text line: a button 24 pixels high with a line height of 14 leaves 5 above and 5
  // below.
  int H = T + (B - T - UiLineHeight + 1) / 2;
  // Chosen so that the distance from J to R - 2 is even: R - L of 79 gives 74, and 80 gives 76.
  int J = (R - L) % 2 != 0 ? L + 3 : L + 2;
  if ((style & (ButtonStyleCheckBox | ButtonStyleRadio)) &&
      !(style & (ButtonStyleTab | ButtonStyleImage))) {
    // Check boxes and radio buttons align their caption left after the mark, so the inset meant
    // for centred text is taken off again.
    J -= 2;
  }
  Face face{id, L, T, R, B, state, held, enabled, style, J, H, GadgetCaption[id]};

  // Styles combine and the first match wins, so an image or tab with the radio bit is drawn as an
  // image or tab. A plain radio button comes last, and a style with none of these bits is a push
  // button.
  if (style & ButtonStyleImage) {
    DrawBitmapButtonGadget(id, dc, state, held, false);
  } else if (style & ButtonStyleFlat) {
    DrawFlatItem(dc, face);
  } else if (style & ButtonStyleTab) {
    DrawTabButton(dc, face);
  } else if (style & ButtonStyleCheckBox) {
    DrawCheckBoxMark(dc, id, state, L, T, R, B);
    DrawMarkCaption(dc, face, false);
  } else if (style & ButtonStyleCaptionColoured) {
    DrawCaptionColouredButton(dc, face);
  } else if (style & ButtonStyleText) {
    DrawTextButton(dc, face);
  } else if (!(style & ButtonStyleRadio)) {
    DrawPushButton(dc, face);
  } else {
    DrawRadioButtonMark(dc, id, state, L, T, R, B);
    DrawMarkCaption(dc, face, true);
  }
}

}  // namespace hv
