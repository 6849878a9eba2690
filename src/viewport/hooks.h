// The calls the viewport display makes into the folders above it, filled
// at start-up by their owners; a null entry does nothing, so the display's
// tests run without the program around it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/surface.h"

namespace hv {

// The subdivided mesh of an object: points as x, y, z triples, and per
// facet, in records FacetBytes long, its three corners (point numbers from
// 0), its flag word (material slot and selection, as FacetFlags), the
// texture coordinates of its corners (u, v of corners 1..3 of set A, then
// of set B) and its flat mark (as FacetSmoothOff).
struct CachedMeshView {
  int PointCount = 0;
  const double* Xyz = nullptr;
  int FacetCount = 0;
  const std::uint8_t* Facets = nullptr;
  std::size_t FacetBytes = 0;
  std::size_t CornersAt = 0, FlagsAt = 0, UvAt = 0, SmoothOffAt = 0;

  const std::int32_t* Corners(int f) const {
    return reinterpret_cast<const std::int32_t*>(Facets + std::size_t(f) * FacetBytes + CornersAt);
  }
  std::uint32_t Flags(int f) const {
    return *reinterpret_cast<const std::uint32_t*>(Facets + std::size_t(f) * FacetBytes + FlagsAt);
  }
  const float* Uv(int f) const { return reinterpret_cast<const float*>(Facets + std::size_t(f) * FacetBytes + UvAt); }
  std::uint8_t SmoothOff(int f) const { return Facets[std::size_t(f) * FacetBytes + SmoothOffAt]; }
};

struct ViewportHooks {
  // Writes the settings file (after OpenGL was switched off by a failure).
  void (*saveSettingsFile)() = nullptr;
  // The editing modes' overlays over a viewport window just drawn (its
  // number and the window's device context).
  void (*drawEditOverlays)(int viewport, Handle dc) = nullptr;
  // The subdivided mesh the viewports show for an object with subdivision
  // on (its cached viewport level, made when it is missing); false when it
  // has none.
  bool (*cachedViewportMesh)(int object, CachedMeshView* mesh) = nullptr;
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
