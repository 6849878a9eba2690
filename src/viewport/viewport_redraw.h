// Viewport redraw requests: the marks that say a viewport must render the
// scene again, the one gate through which every request draws a viewport
// window, and the requests that pick viewports by kind or mark. They differ
// in the viewports they pick and in how they ask:
// - mark: set the viewport's bit in ViewportRedrawBits, so that its next
//   drawing renders the scene again instead of copying the kept image;
// - redraw: RedrawViewportWindow at once (synchronous);
// - post: invalidate the viewport's window, so that its paint event draws it
//   once the event loop runs (callers inside a modal dialog or a long
//   command do not draw at once).
// Every procedure works on viewports 1..ViewportCount in ascending order and
// does nothing when there are none. (The requests over every viewport that
// the scene model also makes are in the frame's app/redraw.h.)
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace hv {

// ---- Marks -----------------------------------------------------------------

// Bit n: viewport n (1..4) is stale.
inline std::uint32_t ViewportRedrawBits = 0;
// Set by the viewport display for a shaded viewport that it drew in a
// cheaper mode because it took too long (mode 3 instead of 4, or
// wireframe), with ViewportReducedPending; cleared by RedrawPendingViewports.
inline std::uint32_t ViewportReducedBits = 0;
inline std::uint32_t ViewportWireframeBits = 0;
inline std::uint8_t ViewportReducedPending = 0;

bool ViewportMarked(int viewport);
void MarkViewport(int viewport, bool on);

inline bool IsAxisView(int viewKind) { return viewKind >= 1 && viewKind <= 6; }
inline bool IsShadedMode(int displayMode) { return displayMode >= 2 && displayMode <= 4; }

// ---- The drawing gate ------------------------------------------------------

// While set, nothing is drawn.
inline std::uint8_t ViewportRedrawSuppressed = 0;
// Set when a view asked to be drawn from inside a render's parallel loop
// (a paint handled while the render's progress check pumps the events):
// it kept its mark and its last picture, and the main loop draws the
// marked views once the render is over (RedrawDeferredViewports).
inline std::uint8_t ViewportDrawDeferred = 0;
// Draws the views a render deferred, and clears the request.
void RedrawDeferredViewports();

// Draws the viewport window through the viewport display unless redrawing
// is suppressed.
void RedrawViewportWindow(WindowId window);

// ---- Requests --------------------------------------------------------------

void RedrawViewportNumber(int v);
void PostPaintToViewport(int v);
// The first viewport whose window is `window`, 0 when none.
std::int16_t FindViewportByWindow(WindowId window);

// Repaints the viewports that are not marked (their overlays, such as new
// selection marks).
void RedrawUnflaggedViewports();
// Marks and redraws the axis views.
void RedrawAxisViewports();
// Marks the shaded views only (the caller redraws later itself).
void MarkShadedViewportsForRedraw();
// Marks and posts the shaded views that show textures.
void PostPaintToTexturedViewports();
// Posts a paint to every marked viewport.
void PostPaintToFlaggedViewports();
// Marks every viewport and posts it a paint.
void PostPaintToAllViewports();
// Draws again, in their own display modes, the viewports that were drawn
// cheaply during a drag.
void RedrawPendingViewports();
bool AnyViewportRedrawPending();


// ---- Requests over every viewport ------------------------------------------

// Redraws every viewport: marked ones render, the others only repaint.
void RedrawAllViewports();

// Marks and redraws the camera views; then, when the current camera is shown
// in the current object group, redraws the axis views without marking them.
void RedrawAfterCameraMove();

// Marks the shaded views and posts them a paint.
void PostPaintToShadedViewports();

// Sets (or clears) the mark of every viewport.
void SetAllViewportRedrawFlags(bool on);

// Sets (or clears) the marks of the axis views.
void SetAxisViewportRedrawFlags(bool on);

}  // namespace hv
