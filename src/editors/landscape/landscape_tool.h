// The landscape generator's tool window as the application frame calls it:
// a modal tool on dialog host 4 with its parameter pages, the preview the
// brush paints on (drawn from landscape/landscape_preview.h), the library
// browser and the create command; and what the dialog host calls while the
// tool is open: the preview work that the brush leaves for the next mouse
// move over the host, and the recent-folder choice.
//
// Main thread only.
#pragma once

#include <cstdint>

namespace hv {

// Set by the brush while the mouse works over the preview: the outline is
// shown, a stroke is under way, the height text is shown. The host's mouse
// move (the pointer has left the preview) wipes them.
inline std::uint8_t LandscapePreviewPending = 0;
inline std::uint8_t LandscapeSnapshotPending = 0;
inline std::uint8_t LandscapeHeightPending = 0;

// Runs the landscape tool window until it is closed.
void ShowLandscapeGenerator();

// bit 0 of mode: recolour and rescale; otherwise only redraw the frame and
// the height labels. Nothing while the tool window is closed.
void RenderLandscapePreview(int mode);
// With show 0, blanks the height display of the tool window.
void ShowLandscapeHeightAtCursor(int x, int y, int show);
// The tool's recent-folder pop-up choice (column 3 of the folder table).
void SelectRecentLandscapeFolder(int item);

}  // namespace hv
