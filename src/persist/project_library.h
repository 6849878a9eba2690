// What the dialog host calls in the project library browser (dialog 56)
// while it is open in host window 4: its recent-folder choice.
//
// This is the least form until the browser is built (it never opens, so
// the host never calls it).
#pragma once

namespace hv {

// The recent-folder pop-up choice (column 0 of the folder table).
void SelectRecentProjectFolder(int item);

}  // namespace hv
