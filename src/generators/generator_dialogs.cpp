// The NURBS editing commands of the viewport pop-up (generator_dialogs.h).
#include "generators/generator_dialogs.h"

namespace hv {

void SetNurbsSubdivision(int) {}
void ConvertNurbsToMesh() {}
void AddNurbsRowOrColumn(int) {}
void RemoveNurbsRowOrColumn(int) {}

}  // namespace hv
