// The viewport redraw requests (viewport_redraw.h).
#include "viewport/viewport_redraw.h"
#include "core/scene.h"

#include "viewport/viewport_draw.h"
#include "viewport/viewport_records.h"

namespace hv {

// Keeps one stale bit per viewport and turns requests into immediate draws or posted paints.
// Immediate draws end in RedrawViewportWindow, which hands the window to DrawViewport; posted ones
// only invalidate the window. A mark decides whether that drawing renders the scene or repaints
// the kept image, so requests that need a new image mark first and draw second. Loops run over
// 1..ViewportCount and share the global bit words with the display.
bool ViewportMarked(int viewport) {
  return viewport >= 0 && viewport < 32 && (ViewportRedrawBits & (1u << viewport)) != 0;
}

void MarkViewport(int viewport, bool on) {
  if (viewport < 0 || viewport >= 32) return;
  // Viewport 3 gives 1 << 3 = 8; the range test above keeps the shift below the word's 32 bits.
  const std::uint32_t bit = 1u << viewport;
  ViewportRedrawBits = on ? (ViewportRedrawBits | bit) : (ViewportRedrawBits & ~bit);
}

void RedrawViewportWindow(WindowId window) {
  // A suppressed request is dropped, not queued, but its mark stays set, so a later request still
  // renders the scene.
  if (ViewportRedrawSuppressed != 0) return;
  DrawViewport(window);
}

void RedrawDeferredViewports() {
  if (!ViewportDrawDeferred) return;
  // Cleared before drawing, so that a deferral raised by these draws is kept for the next call.
  ViewportDrawDeferred = 0;
  for (int v = 1; v <= ViewportCount; ++v)
    if (ViewportMarked(v)) RedrawViewportNumber(v);
}

void RedrawViewportNumber(int v) { RedrawViewportWindow(ViewportRecords[v].Window); }

void PostPaintToViewport(int v) {
  if (ViewportRecords[v].Window != 0) Invalidate(ViewportRecords[v].Window, nullptr, false);
}

std::int16_t FindViewportByWindow(WindowId window) {
  // Records without a window hold 0, so a search for 0 would otherwise match one of them.
  if (window == 0) return 0;
  for (int v = 1; v <= ViewportCount; ++v)
    if (ViewportRecords[v].Window == window) return std::int16_t(v);
  return 0;
}

void RedrawUnflaggedViewports() {
  for (int v = 1; v <= ViewportCount; ++v)
    if (!ViewportMarked(v)) RedrawViewportNumber(v);
}

void RedrawAxisViewports() {
  for (int v = 1; v <= ViewportCount; ++v) {
    if (!IsAxisView(ViewportRecords[v].ViewKind)) continue;
    MarkViewport(v, true);
    RedrawViewportNumber(v);
  }
}

void MarkShadedViewportsForRedraw() {
  for (int v = 1; v <= ViewportCount; ++v)
    if (IsShadedMode(ViewportRecords[v].DisplayMode)) MarkViewport(v, true);
}

void PostPaintToTexturedViewports() {
  for (int v = 1; v <= ViewportCount; ++v) {
    const ViewportRecord& record = ViewportRecords[v];
    if (!IsShadedMode(record.DisplayMode) || record.Textures == 0) continue;
    MarkViewport(v, true);
    PostPaintToViewport(v);
  }
}

void PostPaintToFlaggedViewports() {
  for (int v = 1; v <= ViewportCount; ++v)
    if (ViewportMarked(v)) PostPaintToViewport(v);
}

void PostPaintToAllViewports() {
  for (int v = 1; v <= ViewportCount; ++v) MarkViewport(v, true);
  PostPaintToFlaggedViewports();
}

void RedrawPendingViewports() {
  ViewportReducedPending = 0;
  for (int v = 1; v <= ViewportCount; ++v) {
    const std::uint32_t bit = 1u << v;
    // With reduced bits 4 and wireframe bits 2, viewport 1 (bit 2) and viewport 2 (bit 4) are both
    // redrawn.
    if (((ViewportReducedBits | ViewportWireframeBits) & bit) == 0) continue;
    MarkViewport(v, true);
    // Both bits go before the redraw; cleared afterwards, they would wipe out a cheaper mode that
    // this very drawing records.
    ViewportReducedBits &= ~bit;
    ViewportWireframeBits &= ~bit;
    RedrawViewportNumber(v);
  }
}

bool AnyViewportRedrawPending() {
  for (int v = 1; v <= ViewportCount; ++v)
    if (ViewportMarked(v)) return true;
  return false;
}


// Redraws every viewport: marked ones render, the others only repaint.
void RedrawAllViewports() {
  for (int v = 1; v <= ViewportCount; ++v) RedrawViewportNumber(v);
}

// Marks and redraws the camera views; then, when the current camera is shown
// in the current object group, redraws the axis views without marking them.
void RedrawAfterCameraMove() {
  for (int v = 1; v <= ViewportCount; ++v) {
    if (ViewportRecords[v].ViewKind != 0) continue;
    MarkViewport(v, true);
    RedrawViewportNumber(v);
  }
  const int camera = CurrentCamera;
  const int group = CurrentObjectGroup;
  // Both values index ObjectShownInGroup below, so they are checked first; a group equal to
  // ObjectGroupCount is still accepted.
  if (camera < 1 || camera >= ObjectSlotCount || group < 0 || group > ObjectGroupCount) return;
  if (ObjectShownInGroup[camera][group] == 0) return;
  for (int v = 1; v <= ViewportCount; ++v)
    if (IsAxisView(ViewportRecords[v].ViewKind)) RedrawViewportNumber(v);
}

// Marks the shaded views and posts them a paint.
void PostPaintToShadedViewports() {
  for (int v = 1; v <= ViewportCount; ++v) {
    if (!IsShadedMode(ViewportRecords[v].DisplayMode)) continue;
    MarkViewport(v, true);
    PostPaintToViewport(v);
  }
}

// Sets (or clears) the mark of every viewport.
void SetAllViewportRedrawFlags(bool on) {
  // Bits above ViewportCount keep their old state.
  for (int v = 1; v <= ViewportCount; ++v) MarkViewport(v, on);
}

// Sets (or clears) the marks of the axis views.
void SetAxisViewportRedrawFlags(bool on) {
  for (int v = 1; v <= ViewportCount; ++v)
    if (IsAxisView(ViewportRecords[v].ViewKind)) MarkViewport(v, on);
}

}  // namespace hv
