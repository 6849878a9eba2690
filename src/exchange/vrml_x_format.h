// VRML 2.0 (".wrl") and DirectX text (".x") exports.
#pragma once

namespace hv {

class ExchangeWriter;

// VRML options, kept for the run.
inline unsigned char VrmlHeadlight = 0;
inline short VrmlGround = 0;
inline double VrmlGroundColour[3] = {0.5, 0.5, 0.0};

// The dialog (headlight, ground colour, export, cancel) on CurrentFilePath.
void ShowVrmlExportDialog();
// The file of the objects shown in the current object group.
void WriteVrmlFile();
void WriteVrmlExport(ExchangeWriter& out);

void ExportDirectXFile(int mode);
// False when no object is chosen (nothing is written).
bool WriteDirectXExport(ExchangeWriter& out, int mode);

}  // namespace hv
