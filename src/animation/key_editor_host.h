// What the dialog host calls in the animation key editor (dialog 35) while
// it is open in host window 4: the frame ruler's clicks, its pop-up menu
// choices and the paint of its frame under the gadgets.
//
// This is the least form until the key editor is built (it never opens, so
// the host never calls these).
#pragma once

#include "platform/surface.h"
#include "platform/window.h"

namespace hv {

// A press in host window 4: button 1 on the ruler sets the current and the
// marked frame (Shift or Ctrl the marked frame only).
void HandleAnimRulerClick(int button, int shift);
// A choice of the editor's pop-up menu.
void HandleAnimEditorMenu(int item);
// The editor's frame, borders and panels, before its gadgets.
void PaintAnimEditorFrame(WindowId window);

}  // namespace hv
