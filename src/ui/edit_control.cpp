// The edit control under the field edit box (fields_local.h).
#include <utility>

#include "app/layouts.h"
#include "platform/controls.h"
#include "ui/fields_local.h"

namespace hv {

// Puts an edit control on a parent window and moves the keyboard focus to it and away again. The
// returned id, 0 when creation fails, is what the caller passes back to read the text and to close
// the control.
WindowId OpenEditControl(WindowId parent, int x, int y, int width, int height,
                         const std::string& text, int maxLength, bool numeric,
                         std::function<void()> change, std::function<void()> lostFocus) {
  WindowId edit = CreateControl(parent, ControlEdit, "EBed1", 0, x, y, width, height,
                                numeric ? ControlNumeric : 0u);
  if (!edit) return 0;
  ControlEvents events;
  events.change = std::move(change);
  events.lostFocus = std::move(lostFocus);
  SetControlEvents(edit, std::move(events));
  SetEditMaxLength(edit, maxLength);
  SetEditText(edit, text);
  const int length = int(text.size());
  // Start and length: numeric "12.5" gets (0, 4), all selected so typing replaces it; as text it
  // gets (4, 0), a caret after the last character.
  if (numeric)
    SetEditSelection(edit, 0, length);
  else
    SetEditSelection(edit, length, 0);
  SetFocus(edit);
  return edit;
}

std::string EditControlText(WindowId edit) { return EditText(edit); }

void CloseEditControl(WindowId edit) { DestroyControl(edit); }

void GiveKeyboardFocus(WindowId window) { SetFocus(window); }

void GiveKeyboardToViewport(WindowId window) {
  // A remembered viewport may already be closed, hence the existence check; if neither window
  // exists, the focus stays where it is.
  if (FocusedViewportWindow && WindowExists(FocusedViewportWindow))
    SetFocus(FocusedViewportWindow);
  else if (WindowExists(window))
    SetFocus(window);
}

}  // namespace hv
