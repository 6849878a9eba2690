// The frame's own redraw requests: the second name of the whole redraw that
// the tool modes use, and the side panel's invalidation. The viewports'
// marks and redraw requests are the viewport display's
// (viewport/viewport_redraw.h).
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

// A second name used by the transform, mesh and edit modes.
void RefreshAllViewports();

// Invalidates, without erasing, the tool panel at the main window's left
// edge: x 0 .. ToolPanelWidth - 1, from the toolbar band to the bottom.
void InvalidateSidePanel();

}  // namespace hv
