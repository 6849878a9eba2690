// Viewport redraw requests: the small procedures through which every part of
// the program asks for the views to be drawn again.
//
// Bit n of ViewportRedrawBits marks viewport n (1..8) as stale: its next
// drawing renders the scene again instead of repainting the kept image.
//
// This is the requests' least form, header-only so that the scene model and
// the other Qt-free libraries can call it without linking the application:
// marking is complete, while the drawing itself (redraw and post) waits for
// the viewport windows and does nothing until they exist.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

constexpr int ViewportRecordMax = 8;

inline int ViewportCount = 0;
inline std::uint32_t ViewportRedrawBits = 0;
// Per viewport 1..8: 0 camera view, 1..6 the axis views.
inline std::array<std::int16_t, ViewportRecordMax + 1> ViewportViewKind{};
// Per viewport 1..8: 1 wireframe, 2..4 the shaded modes.
inline std::array<std::int16_t, ViewportRecordMax + 1> ViewportDisplayMode{};

inline void MarkViewport(int viewport, bool on) {
  const std::uint32_t bit = 1u << viewport;
  ViewportRedrawBits = on ? (ViewportRedrawBits | bit) : (ViewportRedrawBits & ~bit);
}

// Sets (or clears) the mark of every viewport.
inline void SetAllViewportRedrawFlags(bool on) {
  for (int v = 1; v <= ViewportCount; ++v) MarkViewport(v, on);
}

// Sets (or clears) the marks of the axis views.
inline void SetAxisViewportRedrawFlags(bool on) {
  for (int v = 1; v <= ViewportCount; ++v)
    if (ViewportViewKind[v] >= 1 && ViewportViewKind[v] <= 6) MarkViewport(v, on);
}

// Marks the shaded views (display modes 2..4).
inline void MarkShadedViewportsForRedraw() {
  for (int v = 1; v <= ViewportCount; ++v)
    if (ViewportDisplayMode[v] >= 2 && ViewportDisplayMode[v] <= 4) MarkViewport(v, true);
}

inline bool AnyViewportRedrawPending() {
  for (int v = 1; v <= ViewportCount; ++v)
    if (ViewportRedrawBits & (1u << v)) return true;
  return false;
}

// Draws every viewport now: marked ones render, the others repaint.
inline void RedrawAllViewports() {}
inline void RefreshAllViewports() { RedrawAllViewports(); }

// Marks the shaded views and posts them a paint.
inline void PostPaintToShadedViewports() { MarkShadedViewportsForRedraw(); }

// Marks and draws the camera views (and repaints the axis views when the
// camera is shown).
inline void RedrawAfterCameraMove() {
  for (int v = 1; v <= ViewportCount; ++v)
    if (ViewportViewKind[v] == 0) MarkViewport(v, true);
}

}  // namespace hv
