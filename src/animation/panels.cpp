// Panel refreshes of the deformation and bone modes; the panels come with
// those modes' toolbars.
#include "animation/panels.h"

namespace hv {

void RefreshBonePanel() {}

}  // namespace hv
