// What the generators ask of the folders above them. One table, filled at
// start-up by its owners; a hook left null does nothing.
#pragma once

namespace hv {

struct GeneratorsHooks {
  // Zooms the viewports so that objects first..last fill them (the
  // exchange formats' fit). Unset: the views stay.
  void (*fitObjectsToWindow)(int first, int last) = nullptr;
  // True once when the close box of dialog host `host` was pressed since
  // the last call (the environment editors' loops). Unset: never.
  bool (*takeCloseRequest)(int host) = nullptr;
  // Runs once at the end of every pass of an editor's own loop in host
  // `host` (the frame's per-pass hook of its dialog hosts). Unset: nothing.
  void (*dialogPass)(int host) = nullptr;
  // Opens the help topic of the context number. Unset: nothing.
  void (*showHelp)(int context) = nullptr;
  // The viewport area of the main window widened by the side panel's
  // width: where the profile editor's control goes. Unset: no control.
  void (*profileViewportArea)(int* left, int* top, int* width, int* height) = nullptr;
  // Gives the profile editor's control its paint and mouse events.
  // Unset: the control draws nothing and takes no clicks.
  void (*attachProfileViewportEvents)(int control) = nullptr;
};

inline GeneratorsHooks GeneratorsHookTable;

}  // namespace hv
