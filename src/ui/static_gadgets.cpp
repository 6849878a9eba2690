// Labels, texts, text boxes, pictures, separators and colour ramps.
//
// Contents: colour ramp rule / ramp gadget / labels / separators and
// pictures / texts / text boxes / text setters
#include "ui/static_gadgets.h"

#include <cmath>
#include <string>

#include "core/numbers.h"
#include "ui/gadget_primitives.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"

namespace hv {

namespace {

// Both colours must be at the default. A gadget with just one of them set counts as having its own
// colours, and the other one then comes from the fallback of BackColour or TextColour.
bool DefaultColours(int id) {
  return GadgetRecords[id].backColour == DefaultGadgetColour &&
         GadgetRecords[id].textColour == DefaultGadgetColour;
}
Colour BackColour(int id, Colour fallback) {
  std::int32_t c = GadgetRecords[id].backColour;
  // The mask keeps the three colour bytes and drops the top one, so the result can be compared
  // with another masked colour, as DrawLabelGadget does.
  return c == DefaultGadgetColour ? fallback : Colour(c) & 0xFFFFFFu;
}
Colour TextColour(int id, Colour fallback) {
  std::int32_t c = GadgetRecords[id].textColour;
  return c == DefaultGadgetColour ? fallback : Colour(c) & 0xFFFFFFu;
}
// The range test comes first because the hidden flag is read through the id.
bool Drawable(int id) { return GadgetIdInRange(id) && GadgetRecords[id].hidden == 0; }

// Coordinates are stored in 16 bits, so a position or size beyond 32767 does not survive the cast.
void SetRectangle(int id, int left, int top, int right, int bottom) {
  GadgetLeft[id] = std::int16_t(left);
  GadgetTop[id] = std::int16_t(top);
  GadgetRight[id] = std::int16_t(right);
  GadgetBottom[id] = std::int16_t(bottom);
}

// A key is four bytes: byte 0 is its position in percent, bytes 1 to 3 are red, green and blue.
Colour KeyColour(const std::uint8_t* key) { return Rgb(key[1], key[2], key[3]); }

}  // namespace

// ---- Colour ramp rule --------------------------------------------------------------

bool DrawColourRamp(Handle dc, const std::uint8_t* block, int a, int z, int top, int bottom) {
  // In the first key byte 0 holds the number of keys instead of a position; its colour applies
  // from column a.
  int count = block != nullptr ? block[0] : 0;
  // A count above the limit is not trusted, since the loop would read four bytes for each key. The
  // strip is filled with the face colour and the caller gets false.
  if (block == nullptr || count > MaxRampKeys) {
    FillBox(dc, UiFaceRgb, a, top, z, bottom);
    return false;
  }
  // A count of 0 is drawn as one key, which fills the strip with the first colour.
  if (count < 1) count = 1;
  int span = z - a + 1;
  // The last column dealt with; starting one before a makes the first segment begin at a.
  int previous = a - 1;
  Colour colour = KeyColour(block);
  for (int k = 2; k <= count; ++k) {
    const std::uint8_t* key = block + 4 * (k - 1);
    Colour next = KeyColour(key);
    // Turns a percentage into a column: with a = 1 and z = 100 the span is 100, so a key at 50
    // lands on column 50 and one at 100 on z.
    int x = RoundToInt32((a - 1) + key[0] * double(span) / 100.0);
    if (x > z) x = z;
    // Counts the steps between the segment's first and last column. With previous = 0 and x = 50
    // it is 49, and j from 0 to 49 paints columns 1 to 50.
    int steps = x - (previous + 1);
    if (steps >= 1) {
      for (int j = 0; j <= steps; ++j) {
        auto channel = [&](int from, int to) {
          // At j = 0 this gives the segment's start colour and at j = steps exactly the next key's
          // colour. From 0 to 200 in 10 steps, j = 5 gives 100.
          return from + RoundToInt32(double(j) * (to - from) / steps);
        };
        Colour c = Rgb(channel(RedOf(colour), RedOf(next)), channel(GreenOf(colour), GreenOf(next)),
                       channel(BlueOf(colour), BlueOf(next)));
        DrawColumn(dc, c, previous + 1 + j, top, bottom);
      }
    }
    previous = x;
    colour = next;
  }
  // Continues the last key's colour to the right edge when that key lies before 100 percent.
  if (previous + 1 <= z) FillBox(dc, colour, previous + 1, top, z, bottom);
  return true;
}

// ---- Ramp gadget --------------------------------------------------------------------

int CreateColourRampGadget(WindowId window, int x, int y, int width, int height,
                           const std::uint8_t* block) {
  int id = BeginGadget(window, 0, GadgetKindColourRamp);
  if (id == 0) return 0;
  // The pointer is kept, not the bytes, and each draw reads through it. The block must outlive the
  // gadget, and a changed block shows at the next draw.
  GadgetRecords[id].rampBlock = block;
  // Right and bottom are the last pixels inside: x = 10 with width 100 gives 109.
  SetRectangle(id, x, y, x + width - 1, y + height - 1);
  InvalidateGadget(window, id);
  return id;
}

void DrawColourRampGadget(Handle dc, int id) {
  if (!Drawable(id)) return;
  int L = GadgetLeft[id], T = GadgetTop[id], R = GadgetRight[id], B = GadgetBottom[id];
  DrawSunkenFrame(dc, L, T, R, B);
  const std::uint8_t* block = GadgetRecords[id].rampBlock;
  if (block == nullptr) {
    FillBox(dc, UiFaceRgb, L + 1, T + 1, R - 1, B - 1);
    return;
  }
  // The ramp stays one pixel inside the sunken frame on each side. Note the argument order: left,
  // right, top, bottom.
  DrawColourRamp(dc, block, L + 1, R - 1, T + 1, B - 1);
}

// ---- Labels -------------------------------------------------------------------------

Colour LabelTextColour() { return ScaleColour(UiShadowRgb, 0.75); }

int CreateLabelGadget(WindowId window, int x, int y, int width, int height,
                      std::string_view text, int alignment, int style) {
  int id = BeginGadget(window, 0, GadgetKindLabel);
  if (id == 0) return 0;
  GadgetCaption[id] = std::string(text);
  GadgetRecords[id].alignment = std::int16_t(alignment);
  GadgetStyle[id] = std::int16_t(style);
  SetRectangle(id, x, y, x + width - 1, y + height - 1);
  InvalidateGadget(window, id);
  return id;
}

namespace {

// The vertical gradient of a framed label whose background is the first
// accent: from 70 % of the first accent to 70 % of the second, over the face.
void FillAccentGradient(Handle dc, int x1, int y1, int x2, int y2) {
  int rows = y2 - y1 + 1;
  if (rows <= 0) return;
  // Blends one colour byte of an accent with the same byte of the face, 0.7 to 0.3: accent 200
  // over face 100 gives 170.
  auto mix = [](Colour accent, int shift) {
    return 0.7 * ((accent >> shift) & 255) + 0.3 * ((UiFaceRgb >> shift) & 255);
  };
  for (int i = 0; i < rows; ++i) {
    int channel[3];
    for (int k = 0; k < 3; ++k) {
      double start = mix(UiAccent1, 8 * k);
      // Divided by the number of rows, so the last row stops one step before the end colour: from
      // 100 to 200 over 10 rows the step is 10 and the last row has 190.
      double step = (mix(UiAccent2, 8 * k) - start) / rows;
      channel[k] = int(std::floor(start + step * i));
    }
    DrawRow(dc, Rgb(channel[0], channel[1], channel[2]), y1 + i, x1, x2);
  }
}

}  // namespace

void DrawLabelGadget(Handle dc, int id) {
  if (!Drawable(id)) return;
  int L = GadgetLeft[id], T = GadgetTop[id], R = GadgetRight[id], B = GadgetBottom[id];
  int style = GadgetStyle[id];
  int alignment = GadgetRecords[id].alignment;
  // Alignments other than centre and right add no flag and so draw from the left.
  unsigned format = TextWordBreak | TextNoPrefix;
  if (alignment == AlignCentre) format |= TextCentre;
  if (alignment == AlignRight) format |= TextRight;
  const std::string& caption = GadgetCaption[id];
  bool own = !DefaultColours(id);
  Colour back = BackColour(id, UiFaceRgb);
  Colour text = own ? TextColour(id, LabelTextColour()) : LabelTextColour();

  // The style bits are tested in this order: framed wins over group box, and group box over plain.
  // A label with none of them draws nothing.
  if (style & LabelStyleFramed) {
    DrawTwoColourFrame(dc, UiAccentShadow, UiAccentHighlight, L, T, R, B);
    if (!own) {
      DrawTwoColourFrame(dc, UiAccentHighlight, UiAccentShadow, L + 1, T + 1, R - 1, B - 1);
      FillBox(dc, UiFaceRgb, L + 2, T + 2, R - 2, B - 2);
      DrawGadgetText(dc, caption, L + 3, T + 3, R - 3, B - 3, text, UiFaceRgb, format, false);
    } else {
      // BackColour returns a masked value, so the accent is masked too before the comparison.
      // Choosing the first accent as background is what asks for the gradient instead of a flat
      // fill.
      if (back == (UiAccent1 & 0xFFFFFFu)) {
        FillAccentGradient(dc, L + 2, T + 2, R - 2, B - 2);
      } else {
        FillBox(dc, back, L + 2, T + 2, R - 2, B - 2);
      }
      DrawTwoColourFrame(dc, UiAccentHighlight, UiAccentShadow, L + 1, T + 1, R - 1, B - 1);
      DrawGadgetText(dc, caption, L + 3, T + 3, R - 3, B - 3, text, back, format, true);
    }
  } else if (style & LabelStyleGroupBox) {
    // The frame's top edge lies half a text line below the gadget's top, so that the heading
    // straddles it: T = 100 with a line height of 16 gives 108.
    int m = T + UiLineHeight / 2;
    // The strip above the frame shows the window's background, as it lies outside the box.
    FillBox(dc, UiWindowBack, L, T, R, m - 1);
    DrawTwoColourFrame(dc, UiAccentShadow, UiAccentHighlight, L, m, R, B);
    int w = caption.empty() ? 0 : GetTextExtent(dc, caption).width;
    if (!own) {
      DrawTwoColourFrame(dc, UiAccentHighlight, UiAccentShadow, L + 1, m + 1, R - 1, B - 1);
      FillBox(dc, UiFaceRgb, L + 2, m + 2, R - 2, B - 2);
      if (!caption.empty()) {
        // The heading sits in a gap of both frame rows.
        DrawRow(dc, UiWindowBack, m, L + 4, L + w + 9);
        // The gap is a little wider than the heading: with L = 0 and w = 50 it runs from 4 to 59
        // while the text takes 7 to 57.
        DrawRow(dc, UiFaceRgb, m + 1, L + 4, L + w + 9);
        // Disabled headings get a light copy one pixel right and down. It has to be drawn before
        // the normal text, which then covers it and leaves an embossed edge.
        if (GadgetEnabled[id] == 0) {
          DrawGadgetText(dc, caption, L + 8, T + 2, L + 8 + w, T + 1 + UiLineHeight, UiFaceLight,
                         UiFaceRgb, format, true);
        }
        DrawGadgetText(dc, caption, L + 7, T + 1, L + 7 + w, T + UiLineHeight, text, UiFaceRgb,
                       format, true);
      }
    } else {
      // With its own colours the box has a single frame line, so the fill starts right inside it
      // and the heading needs a gap in one row.
      FillBox(dc, back, L + 1, m + 1, R - 1, B - 1);
      if (!caption.empty()) {
        DrawRow(dc, UiFaceRgb, m, L + 4, L + w + 9);
        DrawGadgetText(dc, caption, L + 7, T + 1, L + 7 + w, T + UiLineHeight, text, back, format,
                       true);
      }
    }
  } else if (style & LabelStylePlain) {
    // The plain style always uses the label text colour on the face, whatever colours the gadget's
    // record holds.
    FillBox(dc, UiFaceRgb, L, T, R, B);
    DrawGadgetText(dc, caption, L, T, R, B, LabelTextColour(), UiFaceRgb, format, false);
  }
}

// ---- Separators and pictures ----------------------------------------------------------

int CreateSeparatorGadget(WindowId window, int x, int y, int width) {
  int id = BeginGadget(window, 0, GadgetKindSeparator);
  if (id == 0) return 0;
  SetRectangle(id, x, y, x + width - 1, y + 1);
  InvalidateGadget(window, id);
  return id;
}

void DrawSeparatorGadget(Handle dc, int id) {
  if (!Drawable(id)) return;
  int L = GadgetLeft[id], T = GadgetTop[id], R = GadgetRight[id];
  DrawRow(dc, UiAccentMid, T, L, R - 1);
  DrawRow(dc, UiAccentMidLight, T + 1, L, R - 1);
}

int CreatePictureGadget(WindowId window, int x, int y, int width, int height,
                        std::string_view bitmapFile, std::string_view maskFile) {
  int id = BeginGadget(window, 0, GadgetKindPicture);
  if (id == 0) return 0;
  SetRectangle(id, x, y, x + width - 1, y + height - 1);
  GadgetBitmaps[0][id] = LoadIconBitmap(bitmapFile);
  if (!maskFile.empty()) GadgetBitmaps[1][id] = LoadIconBitmap(maskFile);
  InvalidateGadget(window, id);
  return id;
}

void DrawPictureGadget(Handle dc, int id) {
  if (!Drawable(id)) return;
  Handle image = GadgetBitmaps[0][id], mask = GadgetBitmaps[1][id];
  // Without an image handle nothing is drawn, not even the mask.
  if (image == 0) return;
  int L = GadgetLeft[id], T = GadgetTop[id];
  // Adds back the pixel that the inclusive right and bottom edges leave out.
  int width = GadgetRight[id] - L + 1, height = GadgetBottom[id] - T + 1;
  if (mask != 0) {
    // The order matters: the AND blackens the target where the mask is black and keeps it where
    // the mask is white, then the OR adds the image. The image must be black where the background
    // is to show through.
    StretchBitmap(dc, mask, L, T, width, height, RopSourceAnd);
    StretchBitmap(dc, image, L, T, width, height, RopSourcePaint);
  } else {
    StretchBitmap(dc, image, L, T, width, height, RopSourceCopy);
  }
}

// ---- Texts ---------------------------------------------------------------------------------

namespace {

// Leaves the invalidation to its callers, so that CreateTintedTextGadget can set its colours
// first.
int CreateSizedText(WindowId window, int x, int y, std::string_view text) {
  int id = BeginGadget(window, 0, GadgetKindText);
  if (id == 0) return 0;
  GadgetCaption[id] = std::string(text);
  // The text is measured in the gadget's own device context, which needs the id and must be
  // released again.
  GadgetDc dc = AcquireGadgetDc(id);
  SizeI size = GetTextExtent(dc.dc, text);
  ReleaseGadgetDc(dc);
  SetRectangle(id, x, y, x + size.width, y + size.height);
  return id;
}

// The caption without a fill: enabled in its colours, disabled embossed.
void DrawTextGadgetCaption(Handle dc, int id) {
  const std::string& caption = GadgetCaption[id];
  if (caption.empty()) return;
  int L = GadgetLeft[id], T = GadgetTop[id], R = GadgetRight[id], B = GadgetBottom[id];
  // The light copy goes first, one pixel right and down, and the shadow-coloured text over it.
  // Disabled texts ignore their own colours.
  if (GadgetEnabled[id] == 0) {
    DrawGadgetText(dc, caption, L + 1, T + 1, R, B, UiFaceLight, UiFaceRgb, TextLeft, true);
    DrawGadgetText(dc, caption, L, T, R, B, UiShadowRgb, UiFaceRgb, TextLeft, true);
  } else if (DefaultColours(id)) {
    DrawGadgetText(dc, caption, L, T, R, B, UiTextRgb, UiFaceRgb, TextLeft, false);
  } else {
    DrawGadgetText(dc, caption, L, T, R, B, TextColour(id, UiTextRgb), BackColour(id, UiFaceRgb),
                   TextLeft, false);
  }
}

}  // namespace

int CreateTextGadget(WindowId window, int x, int y, std::string_view text) {
  int id = CreateSizedText(window, x, y, text);
  if (id != 0) InvalidateGadget(window, id);
  return id;
}

int CreateTintedTextGadget(WindowId window, int x, int y, std::string_view text) {
  int id = CreateSizedText(window, x, y, text);
  if (id == 0) return 0;
  // Copies the present scheme colours into the record, so the gadget counts as having its own
  // colours and does not follow a later change of the scheme.
  GadgetRecords[id].backColour = std::int32_t(UiFaceRgb);
  GadgetRecords[id].textColour = std::int32_t(LabelTextColour());
  InvalidateGadget(window, id);
  return id;
}

void DrawTextGadget(Handle dc, int id) {
  if (!Drawable(id)) return;
  int L = GadgetLeft[id], T = GadgetTop[id], R = GadgetRight[id], B = GadgetBottom[id];
  // Must agree with DrawTextGadgetCaption, which draws disabled text for the face colour even when
  // the gadget has its own background.
  bool plainFace = GadgetEnabled[id] == 0 || DefaultColours(id);
  FillBox(dc, plainFace ? UiFaceRgb : BackColour(id, UiFaceRgb), L, T, R, B);
  DrawTextGadgetCaption(dc, id);
}

// ---- Text boxes ---------------------------------------------------------------------------

int CreateTextBoxGadget(WindowId window, int x, int y, int width, std::string_view text) {
  int id = BeginGadget(window, 0, GadgetKindTextBox);
  if (id == 0) return 0;
  GadgetCaption[id] = std::string(text);
  // Leaves room around one text line: a line height of 16 puts the bottom at y + 19, twenty rows
  // in all.
  SetRectangle(id, x, y, x + width, y + UiLineHeight + 3);
  InvalidateGadget(window, id);
  return id;
}

void DrawTextBoxGadget(Handle dc, int id) {
  if (!Drawable(id)) return;
  int L = GadgetLeft[id], T = GadgetTop[id], R = GadgetRight[id], B = GadgetBottom[id];
  bool enabled = GadgetEnabled[id] != 0;
  DrawRow(dc, UiHighlightRgb, T, L, R - 1);
  if (enabled) {
    FillHalfGradient(dc, UiTint, UiTintLight1, L, T + 1, R, B, false);
  } else {
    FillHalfGradient(dc, UiTintPale, UiFaceRgb, L, T + 1, R, B, false);
  }
  // These pixels soften the left corners and have to follow the fills, which would paint over
  // them.
  DrawPixel(dc, UiFaceRgb, L, T);
  DrawPixel(dc, UiFaceRgb, L, T + 1);
  DrawPixel(dc, UiFaceRgb, L, B);
  const std::string& caption = GadgetCaption[id];
  int c = UiCharWidth / 2;
  if (!enabled) {
    // The disabled text's offset copy comes first so that the text drawn next lies on top of it.
    DrawGadgetText(dc, caption, L + c + 1, T + 3, R, B - 1, UiFaceRgb, UiFaceRgb, TextLeft, true);
  }
  DrawGadgetText(dc, caption, L + c, T + 2, R - 1, B - 2, enabled ? UiTintText : UiTintPaleShade,
                 UiTint, TextLeft, true);
}

// ---- Text setters -----------------------------------------------------------------------------

void SetTextGadgetTextAndSize(int id, std::string_view text) {
  if (!GadgetIdInRange(id)) return;
  GadgetDc dc = AcquireGadgetDc(id);
  bool visible = GadgetRecords[id].hidden == 0;
  // The old rectangle is erased before the new size replaces it; otherwise the end of a longer old
  // text would stay on screen.
  if (visible) {
    bool plainFace = GadgetEnabled[id] == 0 || DefaultColours(id);
    FillBox(dc.dc, plainFace ? UiFaceRgb : BackColour(id, UiFaceRgb), GadgetLeft[id],
            GadgetTop[id], GadgetRight[id], GadgetBottom[id]);
  }
  // Measured for hidden gadgets too, so the rectangle is right when the gadget is shown later.
  SizeI size = GetTextExtent(dc.dc, text);
  GadgetCaption[id] = std::string(text);
  // The top left corner stays put and the other edges follow the text, by the same rule as in
  // CreateSizedText.
  GadgetRight[id] = std::int16_t(GadgetLeft[id] + size.width);
  GadgetBottom[id] = std::int16_t(GadgetTop[id] + size.height);
  if (visible) DrawTextGadgetCaption(dc.dc, id);
  ReleaseGadgetDc(dc);
}

void SetTextGadgetTextInPlace(int id, std::string_view text) {
  if (!GadgetIdInRange(id)) return;
  // Stored before the draw, which reads it from the table. A hidden gadget takes the new text but
  // draws nothing.
  GadgetCaption[id] = std::string(text);
  GadgetDc dc = AcquireGadgetDc(id);
  DrawTextGadget(dc.dc, id);
  ReleaseGadgetDc(dc);
}

void SetTextGadgetTextFitted(int id, std::string_view text, int flags) {
  if (!GadgetIdInRange(id)) return;
  GadgetDc dc = AcquireGadgetDc(id);
  // The shortened text becomes the caption and the full text is not kept here, so a caller that
  // needs it later must hold it.
  GadgetCaption[id] = FitTextMiddle(dc.dc, text, GadgetRight[id] - GadgetLeft[id]);
  // Bit 0 asks for drawing at once; without it the new caption appears at the gadget's next draw.
  if (flags & 1) DrawTextGadget(dc.dc, id);
  ReleaseGadgetDc(dc);
}

}  // namespace hv
