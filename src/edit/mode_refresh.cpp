// Mode refreshes. The modes' panels do not exist yet, so there is nothing to
// bring in line; the modes fill these in with their toolbars.
#include "edit/mode_refresh.h"

namespace hv {

void RefreshEditMode() {}
void RefreshCameraMode() {}
void RefreshScaleTool() {}
void RefreshRotateTool() {}
void RefreshMeshEditMode() {}

}  // namespace hv
