// The project information dialog of the Objects menu: how many of the
// object slots are used and free, and how many points, facets and key slots
// the scene holds. A modal dialog on host 4 with one OK button.
//
// Main thread only.
#pragma once

#include "ui/dialog_ids.h"

namespace hv {

// The OK button's id.
constexpr int ProjectInfoOk = 4;

void ShowProjectInfoDialog();
// Reads lines 2..9 of its language section and builds the frame, the
// column heads, the four rows and the OK button on host 4.
void BuildProjectInfoGadgets();

}  // namespace hv
