// The mouse pointer: the shape over the main window and the open tool
// windows, the busy pointer of long operations, and the shape that the
// gadgets under the mouse ask for.
//
// Shapes are the windowing layer's pointer numbers (platform/window.h):
// PointerArrow 1, PointerIBeam 3 over editable value boxes, PointerSizeWE 9
// over slider thumbs and splitters, PointerBusy 11 and PointerArrowBusy 13
// for the whole program while it works.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace hv {

// The normal arrow under the name the program's operations use.
constexpr int PointerNormal = PointerArrow;

// The form pointer set last (the busy shapes are set screen-wide and leave
// it alone).
inline std::int16_t PointerShape = PointerNormal;

// The mouse position in client coordinates of the window, as
// GetMousePositionInWindow and the gadget polling leave it.
inline PointI PopupPoint;

// Sets the pointer. Nothing before the main window exists, nor while a
// dialog's preview render shows the busy pointer. PointerBusy and
// PointerArrowBusy go on the whole program; any other shape removes them
// and goes on the main window and, when one of them is active, on the main
// window, the dialog hosts 4, 5 and 8 and the render window that are open.
void SetMousePointer(int shape);

// The cursor position in the window's client coordinates (also left in
// PopupPoint).
void GetMousePositionInWindow(WindowId window, int* x, int* y);

// Chooses the pointer for the gadget under the mouse: the I-beam over the
// value box of an enabled field, the sizing arrows over a slider thumb,
// over the main window's splitters and over the animation key editor's
// divider, else the arrow. Called by the mouse moves of every window that
// owns gadgets; nothing while a viewport plays an animation or a gadget
// press is held.
void UpdatePointerOverGadgets(WindowId window);

}  // namespace hv
