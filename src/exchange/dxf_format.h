// ASCII DXF: the export writes release 12 files (one layer per object, one
// 3DFACE per facet); the import reads lines, circles, arcs, traces,
// solids, 3D faces and polylines (2D polylines with bulges, polygon and
// polyface meshes) into one object per layer and colour.
//
// File (x, y, z) is the program's (x, z, y) both ways.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

class ExchangeWriter;

// Segments of a full circle for circles, arcs and bulges (3..999).
inline std::int16_t DxfCircleSegments = 15;

// The import dialog (segments, scaling, start, cancel) on CurrentFilePath.
void ShowDxfImportDialog();
// The import itself (the dialog's start button).
void ImportDxfFile();
// The import of DXF text in memory; false when refused (binary, or no
// entity to build): the scene is then unchanged.
bool ImportDxfBytes(std::string_view bytes);

void ExportDxfFile(int mode);
void WriteDxfExport(ExchangeWriter& out, int mode);

// The layer names the export gives the objects 1..ObjectCount (index 0
// unused): cut to 25 characters, upper-cased, made unique.
std::vector<std::string> MakeDxfLayerNames();
// The DXF colour number (1..255) nearest to a colour.
int NearestDxfColour(double r, double g, double b);

}  // namespace hv
