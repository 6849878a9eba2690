// Field gadgets: the program's input fields. A caption on the left and a
// value box on the right; number fields add a pair of stepper arrows.
//
// - Number field (GadgetKindNumberField): edited as text, read as a
//   number; its arrows step the value. An empty value text means no value
//   box: the field cannot be edited, its arrows still step.
// - Value field (GadgetKindValueField): edited as text, read as a number.
// - Text field (GadgetKindTextField): edited and read as text.
//
// A field shows its GadgetValueText. The press handling (gadget_input.h)
// opens a one-line edit box, "EBed1", exactly over the value box; when the
// edit ends with a changed text the owner's loop gets the field's command
// with the new value, applies its own limits and shows the value it
// accepts with SetFieldGadgetText. The key preview (key_record.h) filters
// what is typed into the box by the field's character set.
//
// Every field is UiLineHeight + 4 pixels high. Main thread only.
//
// Contents: editing state / creators / value and edit / drawers
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/surface.h"
#include "platform/window.h"

namespace hv {

// ---- Editing state -------------------------------------------------------------

// Set while an edit box is open.
inline std::uint8_t EditBoxActive = 0;
// Set to end the open edit (Tab, Enter, lost focus).
inline std::uint8_t EditEndRequested = 0;
// The GadgetCharSets index of the field being edited.
inline std::int16_t EditCharSet = 0;
// The field edited last; Tab goes on from it. Every dialog clears it when
// it opens.
inline std::int32_t GadgetLastEdited = 0;
// Set while the 3D text tool's text field is edited: every change goes to
// the tool at once.
inline std::uint8_t EditLiveUpdate = 0;
// The edit box while it is open, 0 otherwise.
inline WindowId EditBoxWindow = 0;

// Runs at the end of every pass of the edit's own loop that goes on, where
// the loop waits for the user: tests type into the open box and click
// through it. The program leaves it empty.
inline std::function<void()> EditLoopPassHook;

// ---- Creators --------------------------------------------------------------------
// Each returns the new id, or 0 when all gadget ids are taken.

// A number field over x .. x + width - 1 with its caption on the left and
// its value box and arrows pushed to the right edge. The value box is
// fieldLength digits wide; an empty value text gives no value box.
int CreateNumberFieldGadget(WindowId window, int command, int colourVariant, int fieldLength,
                            int x, int y, int width, std::string_view caption,
                            std::string_view valueText, double step);

// A number field as narrow as its caption, value box and arrows need,
// placed by a reference gadget: placement is an alignment (0 left edges
// meet, moved right by offset character widths; 1 centred; 2 right edges
// meet, moved left by offset widths). Without a reference (0), placement
// is the x.
int CreateAlignedNumberFieldGadget(WindowId window, int command, int colourVariant,
                                   int referenceId, int fieldLength, int placement,
                                   double offset, int y, std::string_view caption,
                                   std::string_view valueText, double step);

// A value field (kind GadgetKindValueField) or text field
// (GadgetKindTextField) with a value box valueWidth character widths wide.
// With a reference gadget, placement is an alignment and extent the offset
// in character widths as above; without one, placement is the x and a
// non-zero extent the total width in pixels. charSet indexes GadgetCharSets.
int CreateTextFieldGadget(WindowId window, int command, int colourVariant, int referenceId,
                          int fieldLength, double valueWidth, int placement, double extent,
                          int y, std::string_view caption, std::string_view valueText, int kind,
                          int charSet);

// ---- Value and edit ---------------------------------------------------------------

// Stores a field's value text and, unless it is hidden, repaints its value
// box at once.
void SetFieldGadgetText(int id, std::string_view text);

// Runs one edit of the field in an edit box over its value box and returns
// the trimmed text it holds at the end. The edit ends on Tab or Enter, when
// the box loses the keyboard, on a left click outside the value box and
// when the Exit command waits; there is no cancel key. Other windows keep
// running inside its loop.
std::string EditFieldGadgetText(WindowId window, int id);

// The edit box's events.
void EBed1_Change();
void EBed1_LostFocus();

// The text in the open edit box ("" when none is open).
std::string EditBoxText();

// ---- Drawers ----------------------------------------------------------------------
// Each draws the whole gadget from the tables and nothing for a hidden one.

void DrawNumberFieldGadget(Handle dc, int id);
// Value and text fields.
void DrawTextFieldGadget(Handle dc, int id);

// Stepper arrow parts and the press-part codes of the arrows.
enum StepperPart : int { StepperDown = 0, StepperUp = 2 };
// One arrow of a number field: part StepperDown or StepperUp, state
// DrawStatePressed or DrawStateNormal.
void DrawNumberFieldStepper(Handle dc, int id, int part, int state);

// The number a text starts with ("12.5 cm" is 12.5, "abc" and "" are 0), in
// the program's "." notation.
double NumberOfText(std::string_view text);

}  // namespace hv
