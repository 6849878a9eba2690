// The least form of the exchange formats (exchange_formats.h).
#include "exchange/exchange_formats.h"

#include "ui/alerts.h"
#include "ui/language.h"

namespace hv {

// Answers each import and export command here with a queued alert naming the format, and leaves
// files and scene alone.
void ReportFormatNotAvailable(const std::string& format) {
  LoadLanguageSection(341, 1, 2);
  // The name sits between two texts of the section just loaded, so that load must come first.
  QueueAlert(LanguageTexts[1] + format + LanguageTexts[2]);
}

void ShowDxfImportDialog() { ReportFormatNotAvailable("DXF"); }
void ShowRawImportDialog() { ReportFormatNotAvailable("RAW"); }
void Import3dsFile() { ReportFormatNotAvailable("3DS"); }
void ImportObjFile() { ReportFormatNotAvailable("OBJ"); }

// The mode stays unnamed because the alert ignores it; the parameter keeps the signature declared
// in dxf_format.h.
void ExportDxfFile(int) { ReportFormatNotAvailable("DXF"); }
void ExportRawFile(int) { ReportFormatNotAvailable("RAW"); }
void ExportStlFile(int) { ReportFormatNotAvailable("STL"); }
void Export3dsFile(int) { ReportFormatNotAvailable("3DS"); }
void ShowVrmlExportDialog() { ReportFormatNotAvailable("VRML"); }
void ExportObjFile(int) { ReportFormatNotAvailable("OBJ"); }
void ExportDirectXFile(int) { ReportFormatNotAvailable("DirectX"); }

}  // namespace hv
