// The least form of the generator dialogs (generator_dialogs.h).
#include "generators/generator_dialogs.h"

namespace hv {

void RunPrimitiveDialog(int) {}
void RunTextToolDialog() {}
void RunNurbsDialog() {}
void RunFormulaSurfaceDialog() {}
void ClearFormula() {}
void SetNurbsSubdivision(int) {}
void ConvertNurbsToMesh() {}
void AddNurbsRowOrColumn(int) {}
void RemoveNurbsRowOrColumn(int) {}

}  // namespace hv
