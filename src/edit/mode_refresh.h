// Refresh of the editing modes after a change of the scene: each mode brings
// its panel, fields, counts and buttons in line with the scene.
#pragma once

namespace hv {

void RefreshEditMode();      // modes 1 and 2
void RefreshCameraMode();    // mode 6
void RefreshScaleTool();     // mode 3
void RefreshRotateTool();    // mode 4
void RefreshMeshEditMode();  // mode 7

}  // namespace hv
