// The calls the viewport display makes into the folders above it, filled
// at start-up by their owners; a null entry does nothing, so the display's
// tests run without the program around it. Main thread only.
#pragma once

#include <cstdint>

#include "platform/surface.h"

namespace hv {

// A mesh the display draws in place of an object's own: points as x, y, z
// triples, facets as three point numbers (from 0) every FacetStride values.
struct CachedMeshView {
  int PointCount = 0;
  const double* Xyz = nullptr;
  int FacetCount = 0;
  const std::int32_t* Corners = nullptr;
  int FacetStride = 3;
};

struct ViewportHooks {
  // Writes the settings file (after OpenGL was switched off by a failure).
  void (*saveSettingsFile)() = nullptr;
  // The editing modes' overlays over a viewport window just drawn (its
  // number and the window's device context).
  void (*drawEditOverlays)(int viewport, Handle dc) = nullptr;
  // The subdivided mesh the viewports show for an object with subdivision
  // on (its cached viewport level); false when it has none.
  bool (*cachedViewportMesh)(int object, CachedMeshView* mesh) = nullptr;
  // The scene of viewport v was just drawn into its buffers: what the
  // render layer adds over it (the live particles of the camera view).
  void (*drawSceneExtras)(int viewport) = nullptr;
  // Around a shaded draw: the cached viewport levels put in place of the
  // editable meshes (true when something was swapped), and put back.
  bool (*swapInViewportSubdivision)() = nullptr;
  void (*restoreViewportSubdivision)() = nullptr;
};

inline ViewportHooks ViewportHookTable;

// Swaps the cached viewport levels in for the life of the object.
class ViewportSubdivisionSwap {
 public:
  explicit ViewportSubdivisionSwap(bool on)
      : swapped_(on && ViewportHookTable.swapInViewportSubdivision && ViewportHookTable.swapInViewportSubdivision()) {}
  ~ViewportSubdivisionSwap() {
    if (swapped_ && ViewportHookTable.restoreViewportSubdivision) ViewportHookTable.restoreViewportSubdivision();
  }
  ViewportSubdivisionSwap(const ViewportSubdivisionSwap&) = delete;
  ViewportSubdivisionSwap& operator=(const ViewportSubdivisionSwap&) = delete;

 private:
  bool swapped_;
};

inline void CallSaveSettingsFile() {
  if (ViewportHookTable.saveSettingsFile) ViewportHookTable.saveSettingsFile();
}

}  // namespace hv
