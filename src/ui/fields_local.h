// The windowing layer's edit control under the field edit box. It lives in
// its own file, edit_control.cpp, because platform/controls.h and
// ui/gadgets.h both name an alignment AlignLeft and cannot meet in one
// translation unit.
#pragma once

#include <functional>
#include <string>

#include "platform/window.h"

namespace hv {

// An edit control "EBed1" on the parent window at the client rectangle,
// holding the text, taking at most maxLength characters, with the keyboard
// focus. A numeric box shows its text right-aligned and starts with all of
// it selected; a text box starts with the caret after the text.
WindowId OpenEditControl(WindowId parent, int x, int y, int width, int height,
                         const std::string& text, int maxLength, bool numeric,
                         std::function<void()> change, std::function<void()> lostFocus);
std::string EditControlText(WindowId edit);
void CloseEditControl(WindowId edit);
// Gives the keyboard to a window (a form or a control).
void GiveKeyboardFocus(WindowId window);
// Gives the keyboard back to the focused viewport, or to the window when
// there is none.
void GiveKeyboardToViewport(WindowId window);

}  // namespace hv
