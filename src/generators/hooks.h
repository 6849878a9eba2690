// What the generators ask of the folders above them. One table, filled at
// start-up by its owners; a hook left null does nothing.
#pragma once

namespace hv {

struct GeneratorsHooks {
  // Zooms the viewports so that objects first..last fill them (the
  // exchange formats' fit). Unset: the views stay.
  void (*fitObjectsToWindow)(int first, int last) = nullptr;
  // The viewport area of the main window widened by the side panel's
  // width: where the profile editor's control goes. Unset: no control.
  void (*profileViewportArea)(int* left, int* top, int* width, int* height) = nullptr;
  // Gives the profile editor's control its paint and mouse events.
  // Unset: the control draws nothing and takes no clicks.
  void (*attachProfileViewportEvents)(int control) = nullptr;
};

inline GeneratorsHooks GeneratorsHookTable;

}  // namespace hv
