// The least form of the environment editors (editors.h).
#include "environment/editors.h"

namespace hv {

void ShowLightEditor() {}
void ShowGroundPlaneDialog() {}
void ShowBackgroundEditor() {}

}  // namespace hv
