// The mesh import and export formats as the file commands call them: OBJ,
// 3DS, DXF and RAW in, and OBJ, 3DS, VRML 2.0, STL, DirectX .x, RAW and
// DXF out. Each works on CurrentFilePath (persist/project_file.h); the
// importers merge into the scene unless ReplaceScene is set; the exporters
// write the whole scene (mode 1) or the objects shown in the current object
// group (mode 2).
//
// This is the least form until the formats are built: every importer and
// exporter reads and writes nothing and queues the message that its format
// is not available yet, naming it.
#pragma once

#include <string>

namespace hv {

// The message for a format not available yet ("DXF", "OBJ" ...).
void ReportFormatNotAvailable(const std::string& format);

void ShowDxfImportDialog();
void ShowRawImportDialog();
void Import3dsFile();
void ImportObjFile();

void ExportDxfFile(int mode);
void ExportRawFile(int mode);
void ExportStlFile(int mode);
void Export3dsFile(int mode);
void ShowVrmlExportDialog();
void ExportObjFile(int mode);
void ExportDirectXFile(int mode);

}  // namespace hv
