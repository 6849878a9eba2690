// The side panel's main hierarchy box as a control of the main window:
// its creation and placement, and the row under a point.
//
// Least form until the scene tree draws its rows: the box is placed and
// sized as the side panel needs it, shows no rows, and its presses select
// nothing.
#pragma once

#include <cstdint>

#include "platform/window.h"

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
// (SceneTreeHooks::hierarchyBoxPlace), its height in whole rows.
void ResizeHierarchyBox();
// The object of the row at x, y (client coordinates of box `instance`),
// 0 for none.
int HierarchyRowAt(int instance, int x, int y);
// A left press and release without drag on a row selects its object.
void AusBoxFrame_MouseDown(int box, int button, int shift, float x, float y);
void AusBoxFrame_MouseUp(int box, int button, int shift, float x, float y);

}  // namespace hv
