// The object picker window (dialog 47 in form 8): hierarchy box 4 with a
// cancel and an accept button, opened from a modal dialog to choose one
// object; and the frames of the dialogs' own hierarchy boxes (2 and 4)
// with their scroll bars.
#pragma once

#include "platform/window.h"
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

// True for an existing object with a place in space: not an ambient or
// parallel light, not the background.
bool IsPlaceableObject(int object);
// Whether box 4 offers the object to the dialog `dialogId` (46 particle
// systems, 12 render settings, 53 object properties).
bool PickerOffersObject(int dialogId, int object);

// Creates the frame and both scroll bars of box 2 or 4 on `window` at x, y
// with the frame's size, counts its rows (revealing `reveal`) and ranges
// the bars; DestroyDialogHierarchyBox removes them again.
void CreateDialogHierarchyBox(int box, WindowId window, int x, int y, int width, int height,
                              int pageRows, int reveal);
void DestroyDialogHierarchyBox(int box);

}  // namespace hv
