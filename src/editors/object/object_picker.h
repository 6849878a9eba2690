// The object picker window (dialog 47 in form 8): hierarchy box 4 with a
// cancel and an accept button, opened from a modal dialog to choose one
// object. The frames of the dialogs' own hierarchy boxes are the tree's
// (scenetree/hierarchy_box.h).
#pragma once

#include "ui/dialog_ids.h"

namespace hv {

constexpr int PickerCancelCommand = 33;
constexpr int PickerAcceptCommand = 34;

// Runs the picker over the dialog open in form 4 (CurrentDialogId decides
// which rows it offers); the choice is left in PickerChoice, 0 when the
// user cancelled or closed the window.
void PickObjectInHierarchyWindow();
// One command of the picker's loop; false ends it.
bool HandlePickerCommand(int command);

// Whether box 4 offers the object to the dialog `dialogId` (46 particle
// systems, 12 render settings, 53 object properties).
bool PickerOffersObject(int dialogId, int object);

}  // namespace hv
