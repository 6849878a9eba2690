// The side panel's main hierarchy box (box 1) as a control of the main
// window: its frame and vertical scroll bar, their placement, and the
// event subs that reach the box's display and input.
#pragma once

#include <cstdint>

#include "platform/window.h"
#include "scenetree/hierarchy_input.h"

namespace hv {

// The side panel's width (">OSELW"); 0 takes the frame's smallest side
// panel. The frame clamps it to the room the viewports leave when it
// places the box (SceneTreeHooks::hierarchyBoxPlace).
inline std::int32_t SidePanelWidth = 0;

// The box frame of hierarchy box 1 (0 until created).
inline WindowId AusBoxFrame = 0;
// The height of one row of the box.
int HierarchyRowHeight();

// Creates the box on the main window at the side panel's place.
void CreateHierarchyBox();
// Places the box where the frame's side panel has room for it
// (SceneTreeHooks::hierarchyBoxPlace), its height in whole rows, and
// counts its rows again.
void ResizeHierarchyBox();

}  // namespace hv
