// The gadgets that only show something: labels (framed boxes, group boxes,
// plain text), texts sized to their extent, one-line text boxes, pictures
// from the icon folder, separators and colour ramps; the setters of a text
// gadget's text; and the colour ramp rule that ramp buttons share.
//
// None of these kinds is hit by the polling. Creators return the new id,
// or 0 when all gadget ids are taken. Drawers draw nothing for a hidden
// gadget. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/surface.h"
#include "platform/window.h"
#include "ui/gadgets.h"

namespace hv {

// ---- Colour ramp blocks ------------------------------------------------------
//
// A ramp is a block of 4-byte keys. Key 1 lies at 0 % and its first byte is
// the key count n; key k >= 2 is (position in percent 0..100, red, green,
// blue); key 1 is (n, red, green, blue). Keys are expected in ascending
// position. The block belongs to the gadget's creator and is read at every
// paint. Owners pass blocks of MaxRampKeys keys.

constexpr int MaxRampKeys = 30;
constexpr int RampBlockBytes = 4 * MaxRampKeys;

// Renders the block into columns a..z, rows top..bottom: 0 % lies on column
// a - 1 and 100 % on column z; each segment runs from the column after the
// previous key to the key's column, and the columns after the last key take
// its colour. A count of 0 counts as 1. A block claiming more than
// MaxRampKeys keys is refused: the area is filled with UiFaceRgb and false
// returned, so that no byte past the block is read.
bool DrawColourRamp(Handle dc, const std::uint8_t* block, int a, int z, int top, int bottom);

// ---- Colour ramp gadget ----------------------------------------------------------

int CreateColourRampGadget(WindowId window, int x, int y, int width, int height,
                           const std::uint8_t* block);
// A sunken frame and the ramp inside it (the face colour without a block).
void DrawColourRampGadget(Handle dc, int id);

// ---- Labels ------------------------------------------------------------------------

// Style LabelStyleFramed, LabelStyleGroupBox or LabelStylePlain; alignment
// AlignLeft, AlignCentre or AlignRight (anything else is left). Label
// captions are word-wrapped and show "&" as it is.
int CreateLabelGadget(WindowId window, int x, int y, int width, int height,
                      std::string_view text, int alignment, int style);
// The style and alignment swapped would give a label that draws nothing.
int CreateLabelGadget(WindowId window, int x, int y, int width, int height,
                      std::string_view text, LabelStyleBits style, GadgetAlignment alignment) = delete;
void DrawLabelGadget(Handle dc, int id);
// The label text colour: UiShadowRgb at three quarters.
Colour LabelTextColour();

// ---- Separators and pictures -----------------------------------------------------------

// Two pixels high: a row in UiAccentMid over one in UiAccentMidLight.
int CreateSeparatorGadget(WindowId window, int x, int y, int width);
void DrawSeparatorGadget(Handle dc, int id);

// Loads IconFolder + the file names that exist (the mask may be empty);
// the names are not kept. The picture is stretched to the rectangle, the
// mask (white where transparent) ANDed first and the bitmap (black where
// transparent) ORed over it; a picture without its bitmap draws nothing.
int CreatePictureGadget(WindowId window, int x, int y, int width, int height,
                        std::string_view bitmapFile, std::string_view maskFile);
void DrawPictureGadget(Handle dc, int id);

// ---- Texts ------------------------------------------------------------------------------

// Sized to the text measured in the window's font (right = x + width,
// bottom = y + height). The tinted form carries its own colours: the face
// and the label text colour.
int CreateTextGadget(WindowId window, int x, int y, std::string_view text);
int CreateTintedTextGadget(WindowId window, int x, int y, std::string_view text);
void DrawTextGadget(Handle dc, int id);

// One line high (UiLineHeight + 3) and width + 1 pixels wide.
int CreateTextBoxGadget(WindowId window, int x, int y, int width, std::string_view text);
void DrawTextBoxGadget(Handle dc, int id);

// These store the text even for a hidden gadget and draw through the
// owner window's context. TextAndSize erases the old rectangle and resizes
// to the new text; InPlace keeps the rectangle; Fitted shortens the text in
// the middle to the gadget's width and draws when bit 0 of flags is set.
void SetTextGadgetTextAndSize(int id, std::string_view text);
void SetTextGadgetTextInPlace(int id, std::string_view text);
void SetTextGadgetTextFitted(int id, std::string_view text, int flags);

}  // namespace hv
