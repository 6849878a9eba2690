// The least form of the material editor (material_editor.h).
#include "materials/material_editor.h"

namespace hv {

void ShowMaterialEditor() {}

}  // namespace hv
