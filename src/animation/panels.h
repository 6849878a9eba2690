// Refresh of the deformation and bone modes' panels after a change.
#pragma once

namespace hv {

void RefreshBonePanel();    // mode 10

}  // namespace hv
