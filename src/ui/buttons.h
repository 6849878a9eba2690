// Button gadgets: push buttons with their gradient face and default ring,
// tabs, check boxes, radio buttons, flat menu-like items, text buttons,
// caption-coloured buttons and the toolbar's image buttons with two
// bitmaps; their creation and measuring, the setters of their bitmaps, and
// how each face is drawn in each state.
//
// The style bits are ButtonStyleBits (gadgets.h); draw states are
// DrawStatePressed (0) and DrawStateNormal (1). A checked check box or
// radio button is drawn pressed even when asked for the normal state, and
// the gadget the press handling holds (GadgetHeldId with GadgetPressedDrawn)
// is drawn pressed whatever state is asked. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/surface.h"
#include "platform/window.h"

namespace hv {

// The tool panel's animation button (an image radio button): outside the
// profile editor it is drawn in red and orange tones. 0 for none.
inline std::int32_t AnimationButton = 0;

// A new button; 0 when all gadget ids are taken. The rectangle is x, y,
// width x height, except that flat items are as wide as their caption plus
// two UiCharWidth, and check boxes, radio buttons and text buttons as wide
// as their caption (check boxes and radio buttons plus height + 3 for the
// mark). Image buttons load IconFolder + each name that exists (a missing
// file leaves its handle 0, unreported).
int CreateButtonGadget(WindowId window, int command, int x, int y, int width, int height,
                       std::string_view caption, int style, int radioGroup,
                       std::string_view bitmapFile, std::string_view bitmapFile2);

// The caption's width without its first "&", plus two UiCharWidth, in the
// window's font.
int GetGadgetTextWidth(WindowId window, std::string_view caption);

// Replaces both bitmaps when the first name differs from the stored one
// (both names are then stored); repaints the button in every case.
void SetGadgetBitmaps(int id, std::string_view bitmapFile, std::string_view bitmapFile2);

// Draws the button's face by its style (nothing when hidden).
void DrawButtonGadget(Handle dc, int id, int state);
// The image button's face: `held` when the press handling holds it, `hover`
// for the hover highlight. A disabled button with a mask shows the mask
// embossed instead of its image.
void DrawBitmapButtonGadget(int id, Handle dc, int state, bool held, bool hover);
// The square and mark of a check box, and the round mark of a radio button,
// in the rectangle of the button.
void DrawCheckBoxMark(Handle dc, int id, int state, int x1, int y1, int x2, int y2);
void DrawRadioButtonMark(Handle dc, int id, int state, int x1, int y1, int x2, int y2);
// The record's colour ramp block in x1..x2, y1..y2 (the face colour
// without one).
void DrawButtonRamp(Handle dc, int id, int x1, int y1, int x2, int y2);

// Shows an activation that did not come from the mouse: the button pressed
// for 0.1 s, then normal (the wait happens even for a hidden button).
void FlashButtonGadget(int id);

}  // namespace hv
