// The least form of the profile editor's control services
// (profile_viewport.h).
#include "generators/profile_viewport.h"

namespace hv {

void RedrawProfileEditor() {}
void PickOrAddProfilePoint() {}
void MoveProfilePointToMouse() {}
void DrawOptionPreviewDots(int) {}

}  // namespace hv
