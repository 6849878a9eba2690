// The exchange formats as the file commands reach them (file_hooks.h).
#include "exchange/file_hooks.h"

#include "exchange/exchange_formats.h"
#include "mesh/subdivision_cache.h"
#include "persist/hooks.h"
#include "ui/reports.h"

namespace hv {

// Maps a file action to the importer or exporter that handles it and installs both dispatchers in
// PersistHookTable. An export runs between BeginExportSwap and EndExportSwap, so the writers see
// the subdivided meshes in place of the editable ones. VRML leaves that path early, because its
// dialog swaps around its own write. An action that neither dispatcher knows returns false.
bool RunFormatImporter(FileAction action) {
  switch (action) {
    case FileActionDxf: ShowDxfImportDialog(); return true;
    case FileActionRaw: ShowRawImportDialog(); return true;
    case FileAction3ds: Import3dsFile(); return true;
    case FileActionObj: ImportObjFile(); return true;
    default: return false;
  }
}

bool RunSwappedExporter(FileAction action, int mode);

bool BeginExportSwap(bool limit) {
  if (SwapInSubdividedMeshes(true, limit)) return true;
  // No room for the subdivided meshes: the editable ones are written, and
  // the user is told.
  ReportOperationOutOfMemory();
  return false;
}

void EndExportSwap() { EndSubdividedSwap(true); }

bool RunFormatExporter(FileAction action, int mode) {
  if (action == FileActionVrml) {
    ShowVrmlExportDialog();  // swaps around its own write
    return true;
  }
  // Tested before the swap, so an action without an exporter returns without meshes being
  // exchanged for nothing.
  if (action != FileActionDxf && action != FileActionRaw && action != FileActionStl && action != FileAction3ds &&
      action != FileActionObj && action != FileActionDirectX)
    return false;
  // The result is not needed here: on false the export goes on with the editable meshes.
  BeginExportSwap(action == FileAction3ds);
  const bool known = RunSwappedExporter(action, mode);
  EndExportSwap();
  return known;
}

bool RunSwappedExporter(FileAction action, int mode) {
  switch (action) {
    case FileActionDxf: ExportDxfFile(mode); return true;
    case FileActionRaw: ExportRawFile(mode); return true;
    case FileActionStl: ExportStlFile(mode); return true;
    case FileAction3ds: Export3dsFile(mode); return true;
    // Not reached through RunFormatExporter, which handles VRML before its swap; this serves
    // direct callers.
    case FileActionVrml: ShowVrmlExportDialog(); return true;
    case FileActionObj: ExportObjFile(mode); return true;
    case FileActionDirectX: ExportDirectXFile(mode); return true;
    default: return false;
  }
}

void InstallExchangeFileHooks() {
  PersistHookTable.runImporter = RunFormatImporter;
  PersistHookTable.runExporter = RunFormatExporter;
}

}  // namespace hv
