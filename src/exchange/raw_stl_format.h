// RAW triangle text (import and export) and binary STL (export only).
//
// RAW: a line of nine numbers is a triangle (three corners in the
// program's own axes); any other non-empty line names the object that
// the following triangles belong to.
#pragma once

#include <string>
#include <string_view>

namespace hv {

class ExchangeWriter;

// The RAW import dialog (scaling option, start, cancel) on CurrentFilePath.
void ShowRawImportDialog();
// The RAW import itself (the dialog's start button).
void ReadRawFile();
// The import of RAW text already in memory; objects before the first name
// line take firstName. False when the text holds no triangle (nothing
// changed).
bool ImportRawBytes(std::string_view bytes, const std::string& firstName);

void ExportRawFile(int mode);
void WriteRawExport(ExchangeWriter& out, int mode);

void ExportStlFile(int mode);
void WriteStlExport(ExchangeWriter& out, int mode);

// The nine numbers of a RAW line and how many tokens it holds (up to 9; -1
// for an empty line).
int ParseRawLine(std::string_view line, double numbers[9]);

}  // namespace hv
