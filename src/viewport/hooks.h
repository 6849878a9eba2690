// The calls the viewport display makes into the folders above it, filled
// at start-up by their owners; a null entry does nothing, so the display's
// tests run without the program around it. Main thread only.
#pragma once

#include "platform/surface.h"

namespace hv {

struct ViewportHooks {
  // Writes the settings file (after OpenGL was switched off by a failure).
  void (*saveSettingsFile)() = nullptr;
  // The editing modes' overlays over a viewport window just drawn (its
  // number and the window's device context).
  void (*drawEditOverlays)(int viewport, Handle dc) = nullptr;
  // The scene of viewport v was just drawn into its buffers: what the
  // render layer adds over it (the live particles of the camera view).
  void (*drawSceneExtras)(int viewport) = nullptr;
  // Around the drawing of a camera view: 1 saves the current group's shown
  // flags and hides what a viewport render leaves out (the lights, the
  // camera and the background among them; each light active as it was
  // shown), 0 puts them back. While they are saved, whether an object was
  // shown when they were.
  void (*saveVisibilityForRender)(int mode) = nullptr;
  bool (*shownBeforeSave)(int object) = nullptr;
};

inline ViewportHooks ViewportHookTable;

inline void CallSaveSettingsFile() {
  if (ViewportHookTable.saveSettingsFile) ViewportHookTable.saveSettingsFile();
}

}  // namespace hv
