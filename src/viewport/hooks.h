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
};

inline ViewportHooks ViewportHookTable;

inline void CallSaveSettingsFile() {
  if (ViewportHookTable.saveSettingsFile) ViewportHookTable.saveSettingsFile();
}

}  // namespace hv
