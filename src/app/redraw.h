// The redraw requests over every viewport that the scene model, the project
// files and the frame make, and the side panel's invalidation. The marks,
// the drawing gate and the other requests are the viewport display's
// (viewport/viewport_redraw.h), whose rules these follow: viewports
// 1..ViewportCount in ascending order, nothing when there are none.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/layouts.h"
#include "app/main_window.h"
#include "core/scene.h"
#include "platform/window.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

// Redraws every viewport: marked ones render, the others only repaint.
inline void RedrawAllViewports() {
  for (int v = 1; v <= ViewportCount; ++v) RedrawViewportNumber(v);
}
// A second name used by the transform, mesh and edit modes.
void RefreshAllViewports();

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

// Marks the shaded views and posts them a paint.
inline void PostPaintToShadedViewports() {
  for (int v = 1; v <= ViewportCount; ++v) {
    if (!IsShadedMode(ViewportRecords[v].DisplayMode)) continue;
    MarkViewport(v, true);
    PostPaintToViewport(v);
  }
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

// Invalidates, without erasing, the tool panel at the main window's left
// edge: x 0 .. ToolPanelWidth - 1, from the toolbar band to the bottom.
void InvalidateSidePanel();

}  // namespace hv
