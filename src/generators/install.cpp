// The generators' entries of core's hook table (install.h).
#include "generators/install.h"

#include "core/hooks.h"
#include "generators/group_naming.h"

namespace hv {

void InstallGeneratorsHooks() { Hooks.NameSelectionGroup = NameSelectionGroup; }

}  // namespace hv
