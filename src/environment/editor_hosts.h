// What the dialog hosts call in the background editor (dialog 28, host 4)
// and the colour-map editor (dialog 54, host 8) while they are open: their
// recent-folder choices and the colour-map editor's gradient bar.
//
// This is the least form until those editors are built (they never open,
// so the hosts never call these).
#pragma once

namespace hv {

// The recent-folder pop-up choices (columns 2 and 4 of the folder table).
void SelectRecentBackgroundFolder(int item);
void SelectRecentColorMapFolder(int item);
// The colour-map editor's gradient bar and stop markers in host window 8.
void DrawColorRange();

}  // namespace hv
