// Viewport redraw requests: the small procedures through which every part
// of the program asks for the views to be drawn again. They differ in the
// viewports they pick and in how they ask:
// - mark: set the viewport's bit in ViewportRedrawBits, so that its next
//   drawing renders the scene again instead of copying the kept image;
// - redraw: RedrawViewportWindow at once (synchronous);
// - post: invalidate the viewport's window, so that its paint event draws it
//   once the event loop runs (callers inside a modal dialog or a long
//   command do not draw at once).
// Every procedure works on viewports 1..ViewportCount in ascending order and
// does nothing when there are none.
//
// Header-only so that the scene model, the project files and the other
// Qt-free libraries call them without linking the application.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/layouts.h"
#include "app/main_window.h"
#include "core/scene.h"
#include "platform/window.h"
#include "scenetree/viewport_redraw.h"

namespace hv {

// Bit n: viewport n (1..4) is stale.
inline std::uint32_t ViewportRedrawBits = 0;
// Set by the viewport display for a shaded viewport that it drew in a
// cheaper mode because it took too long (mode 3 instead of 4, or
// wireframe), with ViewportReducedPending; cleared here.
inline std::uint32_t ViewportReducedBits = 0;
inline std::uint32_t ViewportWireframeBits = 0;
inline std::uint8_t ViewportReducedPending = 0;

inline bool ViewportMarked(int viewport) {
  return viewport >= 0 && viewport < 32 && (ViewportRedrawBits & (1u << viewport)) != 0;
}
inline void MarkViewport(int viewport, bool on) {
  if (viewport < 0 || viewport >= 32) return;
  const std::uint32_t bit = 1u << viewport;
  ViewportRedrawBits = on ? (ViewportRedrawBits | bit) : (ViewportRedrawBits & ~bit);
}

inline bool IsAxisView(int viewKind) { return viewKind >= 1 && viewKind <= 6; }
inline bool IsShadedMode(int displayMode) { return displayMode >= 2 && displayMode <= 4; }

inline void RedrawViewportNumber(int v) { RedrawViewportWindow(ViewportRecords[v].Window); }
inline void PostPaintToViewport(int v) {
  if (ViewportRecords[v].Window != 0) Invalidate(ViewportRecords[v].Window, nullptr, false);
}

// The first viewport whose window is `window`, 0 when none.
inline std::int16_t FindViewportByWindow(WindowId window) {
  if (window == 0) return 0;
  for (int v = 1; v <= ViewportCount; ++v)
    if (ViewportRecords[v].Window == window) return std::int16_t(v);
  return 0;
}

// Redraws every viewport: marked ones render, the others only repaint.
inline void RedrawAllViewports() {
  for (int v = 1; v <= ViewportCount; ++v) RedrawViewportNumber(v);
}
// A second name used by the transform, mesh and edit modes.
inline void RefreshAllViewports() { RedrawAllViewports(); }

// Repaints the viewports that are not marked (their overlays, such as new
// selection marks).
inline void RedrawUnflaggedViewports() {
  for (int v = 1; v <= ViewportCount; ++v)
    if (!ViewportMarked(v)) RedrawViewportNumber(v);
}

// Marks and redraws the camera views; then, when the current camera is shown
// in the current object group, redraws the axis views without marking them.
inline void RedrawAfterCameraMove() {
  for (int v = 1; v <= ViewportCount; ++v) {
    if (ViewportRecords[v].ViewKind != 0) continue;
    MarkViewport(v, true);
    RedrawViewportNumber(v);
  }
  const int camera = CurrentCamera;
  const int group = CurrentObjectGroup;
  if (camera < 1 || camera >= ObjectSlotCount || group < 0 || group > ObjectGroupCount) return;
  if (ObjectShownInGroup[camera][group] == 0) return;
  for (int v = 1; v <= ViewportCount; ++v)
    if (IsAxisView(ViewportRecords[v].ViewKind)) RedrawViewportNumber(v);
}

// Marks and redraws the axis views.
inline void RedrawAxisViewports() {
  for (int v = 1; v <= ViewportCount; ++v) {
    if (!IsAxisView(ViewportRecords[v].ViewKind)) continue;
    MarkViewport(v, true);
    RedrawViewportNumber(v);
  }
}

// Marks the shaded views and posts them a paint.
inline void PostPaintToShadedViewports() {
  for (int v = 1; v <= ViewportCount; ++v) {
    if (!IsShadedMode(ViewportRecords[v].DisplayMode)) continue;
    MarkViewport(v, true);
    PostPaintToViewport(v);
  }
}

// Marks the shaded views only (the caller redraws later itself).
inline void MarkShadedViewportsForRedraw() {
  for (int v = 1; v <= ViewportCount; ++v)
    if (IsShadedMode(ViewportRecords[v].DisplayMode)) MarkViewport(v, true);
}

// Marks and posts the shaded views that show textures.
inline void PostPaintToTexturedViewports() {
  for (int v = 1; v <= ViewportCount; ++v) {
    const ViewportRecord& record = ViewportRecords[v];
    if (!IsShadedMode(record.DisplayMode) || record.Textures == 0) continue;
    MarkViewport(v, true);
    PostPaintToViewport(v);
  }
}

// Posts a paint to every marked viewport.
inline void PostPaintToFlaggedViewports() {
  for (int v = 1; v <= ViewportCount; ++v)
    if (ViewportMarked(v)) PostPaintToViewport(v);
}

// Sets (or clears) the mark of every viewport.
inline void SetAllViewportRedrawFlags(bool on) {
  for (int v = 1; v <= ViewportCount; ++v) MarkViewport(v, on);
}

// Sets (or clears) the marks of the axis views.
inline void SetAxisViewportRedrawFlags(bool on) {
  for (int v = 1; v <= ViewportCount; ++v)
    if (IsAxisView(ViewportRecords[v].ViewKind)) MarkViewport(v, on);
}

// Draws again, in their own display modes, the viewports that were drawn
// cheaply during a drag.
inline void RedrawPendingViewports() {
  ViewportReducedPending = 0;
  for (int v = 1; v <= ViewportCount; ++v) {
    const std::uint32_t bit = 1u << v;
    if (((ViewportReducedBits | ViewportWireframeBits) & bit) == 0) continue;
    MarkViewport(v, true);
    ViewportReducedBits &= ~bit;
    ViewportWireframeBits &= ~bit;
    RedrawViewportNumber(v);
  }
}

inline bool AnyViewportRedrawPending() {
  for (int v = 1; v <= ViewportCount; ++v)
    if (ViewportMarked(v)) return true;
  return false;
}

// Invalidates, without erasing, the tool panel at the main window's left
// edge: x 0 .. ToolPanelWidth - 1, from the toolbar band to the bottom.
inline void InvalidateSidePanel() {
  if (MainWindow == 0 || !WindowExists(MainWindow)) return;
  const SizeI client = ClientSize(MainWindow);
  const RectI panel{0, ToolbarBandHeight, ToolPanelWidth, client.height};
  if (!panel.Empty()) Invalidate(MainWindow, &panel, false);
}

}  // namespace hv
