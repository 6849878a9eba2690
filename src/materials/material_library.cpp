// The least form of the material library's host service
// (material_library.h).
#include "materials/material_library.h"

namespace hv {

void SelectRecentMaterialFolder(int) {}

}  // namespace hv
