// Mode refreshes (mode_refresh.h).
#include "edit/mode_refresh.h"

#include "edit/camera_mode.h"
#include "edit/material_layer_choice.h"
#include "edit/mesh_edit_mode.h"

namespace hv {

void RefreshEditMode() { RefreshEditModeNow(); }
void RefreshCameraMode() { RefreshCameraModeNow(); }
// The scale, rotate and point-and-facet tools bring their panels in line
// with their own modes; the selection they work on is refreshed here.
void RefreshScaleTool() { UpdateSelectionBoundsForTools(); }
void RefreshRotateTool() { UpdateSelectionBoundsForTools(); }
void RefreshMeshEditMode() {
  UpdateSelectionBoundsForTools();
  UpdateMeshEditButtons();
}

}  // namespace hv
