// Controls placed on forms: surface controls (viewports and frames that the
// program draws into), the one-line edit box, drop-down lists, list boxes,
// scroll bars, sliders, labels, progress bars and push buttons.
//
// A control is a window (window.h) with an id from FirstControlId, a name and
// an index ("viewport" 1..4, "ExViewport" 0), placed on a form or inside a
// surface control at a rectangle of the parent's client coordinates.
// Setting any value from code fires no event; only the user's changes do.
//
// Contents: kinds and events / life and place / surface controls / edit box
// / lists / scroll bars and sliders / labels, progress bars and buttons
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/window.h"

namespace hv {

// ---- Kinds and events --------------------------------------------------------

enum ControlKind : int {
  ControlSurface = 1,
  ControlEdit = 2,
  ControlCombo = 3,       // drop-down list, not editable
  ControlList = 4,
  ControlHScroll = 5,
  ControlVScroll = 6,
  ControlSlider = 7,
  ControlLabel = 8,
  ControlProgress = 9,
  ControlButton = 10,
};

enum ControlStyle : unsigned {
  ControlBorder = 0x1,   // surface: a one-pixel sunken border around the client
  ControlHidden = 0x2,   // created hidden
  ControlNumeric = 0x4,  // edit box: a number (right-aligned, all selected at start)
  ControlVertical = 0x8, // slider: vertical
};

// Events of controls; each kind fires only its own (in brackets).
struct ControlEvents {
  std::function<void(const RectI& update)> paint;                        // [surface]
  std::function<void()> resize;                                          // [surface]
  std::function<void(int button, int shift, float x, float y)> mouseDown;  // [surface]
  std::function<void(int button, int shift, float x, float y)> mouseUp;    // [surface]
  std::function<void(int button, int shift, float x, float y)> mouseMove;  // [surface]
  std::function<void(int button, int shift, float x, float y)> doubleClick;  // [surface]
  std::function<void(int keys, int delta, float x, float y)> mouseWheel;  // [surface]
  std::function<void(int itemId)> menu;                // [surface] pop-up menu choices
  std::function<void()> gotFocus;                      // [all that take the focus]
  std::function<void()> lostFocus;
  std::function<void(int* keyCode, int shift)> keyDown;  // [surface]
  std::function<void(int* keyCode, int shift)> keyUp;    // [surface]
  // [surface, combo] The character after the key preview; 0 swallows it.
  // A combo takes a changed character instead (a blank does nothing there).
  std::function<void(int* character)> keyPress;
  std::function<void()> change;        // [edit] the user changed the text
  std::function<void()> click;         // [combo, list] the user chose an item; [button]
  std::function<void()> listDoubleClick;  // [list]
  std::function<void(int value)> scroll;     // [scroll bars, slider] a change ended
  std::function<void(int value)> scrolling;  // [scroll bars, slider] the thumb is dragged
  std::function<void(int timerId)> timer;
};

// ---- Life and place ------------------------------------------------------------

// Creates a control in the parent window (a form or a surface control) at the
// rectangle (parent client coordinates) and returns its id, or 0 when the
// parent does not exist. The name and index need not be unique; FindControl
// returns the first match.
WindowId CreateControl(WindowId parent, int kind, const std::string& name, int index, int x,
                       int y, int width, int height, unsigned style = 0);
void SetControlEvents(WindowId control, ControlEvents events);
void DestroyControl(WindowId control);
WindowId FindControl(int form, const std::string& name, int index = 0);
int ControlKindOf(WindowId control);
std::string ControlName(WindowId control);
int ControlIndex(WindowId control);
WindowId ParentWindow(WindowId control);
// Every control of a form, inner ones too, in creation order.
std::vector<WindowId> FormControls(int form);

void MoveControl(WindowId control, int x, int y, int width, int height);
RectI ControlRect(WindowId control);  // in the parent's client coordinates
void ShowControl(WindowId control, bool visible);
bool ControlVisible(WindowId control);
// Keyboard focus; the old holder gets LostFocus, the new one GotFocus.
// SetFocus of a form gives the keyboard to the form itself.
void SetFocus(WindowId window);
WindowId FocusWindow();
void SetControlTooltip(WindowId control, const std::string& text);
std::string ControlTooltip(WindowId control);

// ---- Surface controls ------------------------------------------------------------

// A surface has its own client bitmap (WindowDc, Invalidate, UpdateNow of
// window.h). Its background colour fills erased areas.
void SetSurfaceBackground(WindowId control, Colour colour);
// Border width in pixels on each side (0 or 1).
int ControlBorderWidth(WindowId control);

// ---- Edit box --------------------------------------------------------------------

// Texts are 8-bit, in the Windows Western code page.
void SetEditText(WindowId control, const std::string& text);
std::string EditText(WindowId control);
// 0 is no limit.
void SetEditMaxLength(WindowId control, int length);
int EditMaxLength(WindowId control);
void SetEditSelection(WindowId control, int start, int length);
void GetEditSelection(WindowId control, int* start, int* length);

// ---- Combo and list box ------------------------------------------------------------

void ClearItems(WindowId control);
void AddItem(WindowId control, const std::string& text);
int ItemCount(WindowId control);
std::string ItemText(WindowId control, int index);
// -1 is no selection.
void SetSelectedIndex(WindowId control, int index);
int SelectedIndex(WindowId control);
// Items shown in the open list of a combo.
void SetComboListHeight(WindowId control, int items);

// ---- Scroll bars and sliders --------------------------------------------------------

struct ScrollSettings {
  int minimum = 0;
  int maximum = 100;
  int smallStep = 1;
  int largeStep = 10;  // also the page of the thumb
  int value = 0;
};
// The value is clamped into minimum..maximum.
void SetScrollSettings(WindowId control, const ScrollSettings& settings);
ScrollSettings GetScrollSettings(WindowId control);
void SetScrollValue(WindowId control, int value);
int ScrollValue(WindowId control);
// Slider only: the highlighted selection range and the tick spacing (0 none).
void SetSliderSelection(WindowId control, int start, int length);
void GetSliderSelection(WindowId control, int* start, int* length);
void SetSliderTickFrequency(WindowId control, int frequency);
int SliderTickFrequency(WindowId control);

// ---- Labels, progress bars and buttons -------------------------------------------------

enum LabelAlignment : int { LabelAlignLeft = 0, LabelAlignRight = 1, LabelAlignCentre = 2 };
// Captions of labels and buttons.
void SetControlText(WindowId control, const std::string& text);
std::string ControlText(WindowId control);
void SetLabelColours(WindowId control, Colour text, Colour background);
void SetLabelAlignment(WindowId control, int alignment);
// Progress bars run from 0 to the maximum.
void SetProgressMaximum(WindowId control, int maximum);
void SetProgressValue(WindowId control, int value);
int ProgressValue(WindowId control);
int ProgressMaximum(WindowId control);

}  // namespace hv
