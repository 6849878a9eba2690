// What the dialog host calls in the material editor (dialog 13) while it is
// open in host window 4: its recent-folder choice.
//
// This is the least form until the material library is built (the editor
// never opens, so the host never calls it).
#pragma once

namespace hv {

// The recent-folder pop-up choice (column 1 of the folder table).
void SelectRecentMaterialFolder(int item);

}  // namespace hv
