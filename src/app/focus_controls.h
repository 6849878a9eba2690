// The keyboard focus of the main window's controls as its press gives it:
// the viewport whose header band was pressed, and the hierarchy box when
// its scroll bar is shown. Apart from main_events.cpp because the
// windowing layer's control names clash with the gadget toolkit's.
#pragma once

namespace hv {

// Focuses the first visible viewport whose header band (the band just above
// its client area) holds the main-window point; true when one did.
bool FocusViewportByHeaderBand(int x, int y);
// Gives the hierarchy box the keyboard when its vertical scroll bar is
// shown.
void FocusHierarchyBoxWhenScrollable();

}  // namespace hv
