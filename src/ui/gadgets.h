// The gadget registry: the program's own drawn controls as numbered entries
// in global tables, their kinds and style bits, the steps every creator
// runs, deletion, and the setters that every kind shares.
//
// A gadget is no window: it is an id 1..400 (0 is none) whose entries in
// the per-id tables below record its owner window, its rectangle in that
// window's client area (inclusive on all four edges), its kind, texts and
// state. The owner's paint draws it and the owner's loop polls it. The
// tables are the one truth: drawers read them and keep nothing.
//
// GadgetRegistry lists the live gadgets in creation order, rows
// 1..GadgetCount; deletion closes the gap keeping that order. Later rows
// are drawn over earlier ones, and the first row that contains a point
// wins a hit test.
//
// Main thread only.
//
// Contents: limits and kinds / style bits and named constants / the record /
// per-id tables / registry / shared results and state / life cycle /
// shared setters
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/surface.h"
#include "platform/window.h"

namespace hv {

// ---- Limits and kinds ------------------------------------------------------

constexpr int MaxGadgets = 400;
constexpr int GadgetTableSize = MaxGadgets + 1;  // index 0 is never used

// True for an id that may index the tables (1..400); says nothing about
// whether it is in use.
constexpr bool GadgetIdInRange(int id) { return id >= 1 && id <= MaxGadgets; }

enum GadgetKindCode : int {
  GadgetKindNumberField = 0,  // caption, value box, stepper arrows
  GadgetKindLabel = 1,        // text in a rectangle
  GadgetKindButton = 2,       // every button face
  GadgetKindValueField = 3,   // caption and value box, edited text read as a number
  GadgetKindTextField = 4,    // caption and value box, edited text read as text
  GadgetKindText = 5,         // text sized to its extent
  GadgetKindPicture = 6,      // bitmap with an optional mask
  GadgetKindDial = 7,         // round dial showing an angle
  GadgetKindColourRamp = 8,   // colour ramp display
  GadgetKindSeparator = 9,    // horizontal line
  GadgetKindSlider = 10,      // track with a thumb
  GadgetKindTextBox = 11,     // one framed line of text
};

// Kinds that the polling can hit (the others only show something).
constexpr bool GadgetKindClickable(int kind) {
  return kind == GadgetKindNumberField || kind == GadgetKindButton ||
         kind == GadgetKindValueField || kind == GadgetKindTextField || kind == GadgetKindDial ||
         kind == GadgetKindSlider;
}

// ---- Style bits and named constants -----------------------------------------

// Button styles (GadgetStyle of a button). The drawer tests the face bits
// in the order image, flat, tab, check box, caption-coloured, text, push,
// radio; the others modify the face.
enum ButtonStyleBits : int {
  ButtonStylePush = 0,
  ButtonStyleImage = 0x2,       // two bitmaps from the icon folder (toolbar buttons)
  ButtonStyleRadio = 0x4,       // one checked per radio group and window
  ButtonStyleDefault = 0x8,     // activated by Enter, drawn with a ring
  ButtonStyleChecked = 0x10,    // checked at creation
  ButtonStyleTab = 0x20,        // a checked tab joins the panel below it
  ButtonStyleCheckBox = 0x40,   // a click toggles GadgetChecked
  ButtonStyleCaptionColoured = 0x80,  // in the system caption colours
  ButtonStyleText = 0x100,      // like a text gadget, underlined on hover and press
  ButtonStyleFlat = 0x200,      // highlighted like a menu item
  ButtonStyleTinted = 0x400,    // tinted caption colours of check boxes and radios
  ButtonStyleTintedFrame = 0x800,  // push face with a frame tinted from the background colour
  ButtonStyleRamp = 0x1000,     // push face showing the record's colour ramp
};

// Label styles (GadgetStyle of a label); a label with none draws nothing.
enum LabelStyleBits : int {
  LabelStyleFramed = 1,
  LabelStyleGroupBox = 2,
  LabelStylePlain = 4,
};

enum GadgetAlignment : int { AlignLeft = 0, AlignCentre = 1, AlignRight = 2 };

// The state passed to the drawers of buttons, stepper arrows and dial frames.
enum GadgetDrawState : int { DrawStatePressed = 0, DrawStateNormal = 1 };

// Dial needles.
enum DialMode : int { DialArrow = 0, DialHalf = 1, DialLine = 2 };

// The width of every slider thumb.
constexpr int GadgetThumbWidth = 10;

// The colour "use the kind's default" in the record's colour fields.
constexpr std::int32_t DefaultGadgetColour = -1;

// ---- The record ----------------------------------------------------------------

// The numeric attributes of a gadget; each kind uses some of them and the
// others stay 0.
struct GadgetRecord {
  double dialZeroAngle = 0;      // degrees taken off a dial's angle, added to its needle
  std::int16_t dialMode = 0;     // DialMode
  std::int16_t fieldLength = 0;  // most characters of a field's edit box; number
                                 // fields: value box width in digit widths
  std::int16_t alignment = 0;    // GadgetAlignment
  std::int32_t colourVariant = 0;  // non-zero: the tinted value box of fields
  std::int32_t stepperLeft = 0, stepperRight = 0;  // a number field's stepper arrows
  std::int32_t upArrowTop = 0, upArrowBottom = 0;
  std::int32_t downArrowTop = 0, downArrowBottom = 0;
  std::int32_t backColour = 0;   // colour value, DefaultGadgetColour for the kind's own
  std::int32_t textColour = 0;
  // The colour ramp block a ramp gadget or a ramp button shows (see
  // static_gadgets.h); it belongs to the gadget's creator, who keeps it
  // alive as long as the gadget.
  const std::uint8_t* rampBlock = nullptr;
  std::uint16_t radioGroup = 0;
  double step = 0;               // stepper arrows and slider track clicks
  double minimum = 0, maximum = 0;  // a slider's bounds
  double value = 0;              // a slider's value
  std::int32_t trackLength = 0;  // pixels a slider's thumb can travel
  std::int32_t thumbLeft = 0;    // left edge of a slider's thumb
  std::int32_t realFlag = 0;     // 0: a slider's value is a whole number
  std::uint8_t hidden = 0;       // 1: not drawn, not hit, no hover, no tooltip
};

// ---- Per-id tables -----------------------------------------------------------------

template <typename T>
using GadgetTable = std::array<T, GadgetTableSize>;

inline GadgetTable<std::uint8_t> GadgetInUse{};
inline GadgetTable<std::int32_t> GadgetKind{};
inline GadgetTable<std::uint8_t> GadgetEnabled{};  // disabled: drawn so and ignores input
inline GadgetTable<std::int16_t> GadgetLeft{}, GadgetTop{}, GadgetRight{}, GadgetBottom{};
// "&" marks the next character as the shortcut letter and is not drawn.
inline GadgetTable<std::string> GadgetCaption{};
inline GadgetTable<std::string> GadgetTooltip{};    // empty for none
inline GadgetTable<std::string> GadgetValueText{};  // fields and dials
// A field's caption and value box extents; a number field ignores clicks
// left of GadgetCaptionRight.
inline GadgetTable<std::int16_t> GadgetCaptionLeft{}, GadgetCaptionRight{};
inline GadgetTable<std::int16_t> GadgetValueLeft{}, GadgetValueRight{};
inline GadgetTable<std::int32_t> GadgetCharSet{};   // index into GadgetCharSets
inline GadgetTable<std::int16_t> GadgetChecked{};   // only 1 counts as checked
inline GadgetTable<std::int16_t> GadgetStyle{};
inline GadgetTable<std::string> GadgetBitmapName{}, GadgetBitmapName2{};
// Row 0 the first bitmap, row 1 the second bitmap or the mask; 0 for none.
inline std::array<GadgetTable<Handle>, 2> GadgetBitmaps{};
inline GadgetTable<GadgetRecord> GadgetRecords{};

// The characters a field accepts while edited: 0 and 2 every character,
// 1 the number characters.
inline std::array<std::string, 3> GadgetCharSets{};
enum GadgetCharSetIndex : int { CharSetAny = 0, CharSetNumber = 1, CharSetSpare = 2 };

// ---- Registry --------------------------------------------------------------------------

enum GadgetRegistryColumn : int {
  RegistryId = 0,
  RegistryWindow = 1,   // the owner window
  RegistryCommand = 2,  // reported when the gadget is activated
  RegistryKind = 3,
};
inline std::array<std::array<std::int32_t, 4>, GadgetTableSize> GadgetRegistry{};
inline std::int32_t GadgetCount = 0;

// The registry row of a live gadget, 0 when it has none.
int GadgetRegistryRow(int id);

// ---- Shared results and state ----------------------------------------------------------

// The number of the last activated number field, value field, stepper,
// slider or dial, and the text of the last edited text field.
inline double GadgetResultNumber = 0;
inline std::string GadgetResultText;
// The command of the gadget activated last.
inline std::int16_t GadgetClickedCommand = 0;

// The press handling's held gadget and whether its pressed look is drawn:
// the drawers show a held gadget pressed whatever state they are asked for.
inline std::int32_t GadgetHeldId = 0;
inline std::uint8_t GadgetPressedDrawn = 0;

// The hover highlight: whether one is drawn, on which gadget and window.
inline std::uint8_t GadgetHoverActive = 0;
inline std::int32_t GadgetHoverId = 0;
inline WindowId GadgetHoverWindow = 0;
// Removes a drawn hover highlight (set by the hover handling); a radio
// selection that redraws calls it first. When it is empty the flag is
// only cleared.
inline std::function<void()> RemoveGadgetHoverHighlight;

// 255 while the pop-up menu of a viewport's flat band button is open:
// flat items are then drawn highlighted.
inline std::uint8_t GadgetMenuOpen = 0;

// ---- Life cycle ----------------------------------------------------------------------------

// Clears every table for ids 0..400, empties the registry, fills the
// character sets and clears the shared results and state. Once at start-up,
// before any window is built (and by tests between cases).
void InitInterfaceTables();

// The steps every creator runs first: takes the lowest free id, appends
// the registry row, sets the kind, enabled, not hidden, default colours and
// every other entry of the id cleared (empty texts and tooltip, no
// bitmaps, a zero record). Returns the id, or 0 when all 400 are taken, in
// which case nothing is written. The creator then stores its texts,
// record fields and rectangle and calls InvalidateGadget.
int BeginGadget(WindowId window, int command, int kind);

// Removes a gadget: its registry row (the others keep their order), its
// bitmaps when it is an image button or a picture, the hover highlight
// flag when it is the hover gadget, and repaints its rectangle. An id
// without a row only has its GadgetInUse entry cleared.
void DeleteGadget(int id);
// The same for every gadget of the window, in one pass.
void DeleteWindowGadgets(WindowId window);

// Marks the gadget's rectangle, edges included, for repainting with erase.
void InvalidateGadget(WindowId window, int id);
// Marks a check box's square mark area (left + 3, top + 3 to
// left + height - 2, bottom - 2, right and bottom exclusive).
void InvalidateGadgetInside(WindowId window, int id);

// ---- Shared setters --------------------------------------------------------------------------
// Setters store their value for any id 1..400 and repaint only gadgets with
// a registry row; ids outside 1..400 are ignored.

// The owner window, or -1 when the id has no registry row.
WindowId GetGadgetWindow(int id);
void SetGadgetEnabled(int id, int enabled);  // non-zero: enabled
// Hiding also disables; showing enables, whatever the state before.
void HideGadget(int id);
void ShowGadget(int id);
// DefaultGadgetColour for the kind's own; bit 0 of flags repaints.
void SetGadgetColours(int id, std::int32_t background, std::int32_t text, int flags);

// Radio groups and checked state. Bit 0 of flags repaints (the mark area
// for the checked setters, the whole button for a radio selection).
int GetFreeRadioGroupNumber(WindowId window);
void SelectRadioGadget(int id, int flags);
void ToggleGadgetChecked(int id, int flags);  // 0 becomes 1, anything else 0
void SetGadgetChecked(int id, int value, int flags);  // stored as given

// Captions. None changes a hidden gadget's caption. The fitted forms
// shorten the text to the gadget's width less UiCharWidth, measured in the
// owner window's font: by the middle (first 3 characters, "...", the tail)
// or by the end (head and "...").
void SetGadgetCaption(int id, std::string_view text);
void SetGadgetCaptionFitted(int id, std::string_view text);
void SetGadgetCaptionEllipsis(int id, std::string_view text);
// The middle-shortened text for any gadget, hidden or not, not stored.
std::string GetTextFittedToGadget(int id, std::string_view text);

// The two fitting rules on their own, measured in the context's font:
// shorten while wider than `limit` pixels and longer than 7 (middle) or 4
// (end) characters, one character per step.
std::string FitTextMiddle(Handle dc, std::string_view text, int limit);
std::string FitTextEnd(Handle dc, std::string_view text, int limit);

}  // namespace hv
