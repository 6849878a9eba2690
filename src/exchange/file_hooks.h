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
bool RunFormatExporter(FileAction action, int mode);

// Fills the project files' importer and exporter hooks with the two above.
void InstallExchangeFileHooks();

}  // namespace hv
