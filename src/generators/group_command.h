// The grouping command: the selection goes under a new helper object.
#pragma once

namespace hv {

// Puts the selection under a new group object (general text 48).
void GroupSelectedObjects();

}  // namespace hv
