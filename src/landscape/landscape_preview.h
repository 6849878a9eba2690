// What the dialog host calls in the landscape tool (dialog 37) while it is
// open in host window 4: the preview work that the tool's preview leaves
// pending for the next mouse move over the host, and its recent-folder
// choice.
//
// This is the least form until the landscape tool is built (it never opens,
// so the flags stay clear).
#pragma once

#include <cstdint>

namespace hv {

// Set by the tool's preview while the mouse works over it.
inline std::uint8_t LandscapePreviewPending = 0;
inline std::uint8_t LandscapeSnapshotPending = 0;
inline std::uint8_t LandscapeHeightPending = 0;

// Colours, shades and draws the preview (mode 0).
void RenderLandscapePreview(int mode);
// An undo snapshot of the landscape into the ring of temporary files.
void PushLandscapeSnapshot();
// With show 0, blanks the height display of the tool window.
void ShowLandscapeHeightAtCursor(int x, int y, int show);
// The tool's recent-folder pop-up choice (column 3 of the folder table).
void SelectRecentLandscapeFolder(int item);

}  // namespace hv
