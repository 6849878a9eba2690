// The exchange formats as the file commands reach them: the importer or
// exporter of a file action, installed into the project files' hooks
// (persist/hooks.h).
#pragma once

#include "persist/file_commands.h"

namespace hv {

// Runs the importer of the action; false for an action of no mesh format.
bool RunFormatImporter(FileAction action);
// Runs the exporter of the action with the save mode (1 the whole scene,
// 2 the shown objects); false for an action of no mesh format.
// Subdivided meshes are swapped in for the write (3DS: the highest level
// whose counts fit its 16-bit fields).
bool RunFormatExporter(FileAction action, int mode);
// The same without the swap.
bool RunSwappedExporter(FileAction action, int mode);
// The swap around an export: false when there was no room (reported; the
// editable meshes are written).
bool BeginExportSwap(bool limit);
void EndExportSwap();

// Fills the project files' importer and exporter hooks with the two above.
void InstallExchangeFileHooks();

}  // namespace hv
