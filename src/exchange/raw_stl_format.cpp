// RAW triangle text and binary STL (raw_stl_format.h).
#include "exchange/raw_stl_format.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "animation/evaluation.h"
#include "core/capacity.h"
#include "core/numbers.h"
#include "core/scene.h"
#include "exchange/exchange_dialogs.h"
#include "exchange/exchange_frame.h"
#include "exchange/export_common.h"
#include "mesh/mesh_cleanup.h"
#include "persist/project_blocks.h"
#include "persist/project_file.h"
#include "persist/tagged_text.h"
#include "platform/files.h"
#include "ui/buttons.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/reports.h"
#include "ui/static_gadgets.h"

namespace hv {

namespace {
// Turns RAW text into scene objects, and writes chosen objects as RAW text or binary STL. An
// import goes over the bytes twice: the first pass looks for one triangle, so that a refused file
// leaves the scene alone, and the second builds points and facets. A name line closes the object
// being filled, which is welded, trimmed and dropped when empty, before the next one starts.
// ObjectCount doubles as the number of the object being filled. Both exports stop once the writer
// reports a failure.
constexpr double EdgeCosine = 0.9999984769132877;
// Longest part of a line that is looked at; ParseRawLine and the name lines in ImportRaw cut at
// the same place before trimming, so both judge the same text.
constexpr std::size_t RawLineMax = 255;
}  // namespace

// ---- RAW import -------------------------------------------------------------------

int ParseRawLine(std::string_view line, double numbers[9]) {
  // Counts blank-separated tokens without asking whether they are numbers: "Box 1" gives 2 and is
  // a name for ImportRaw. Reading stops after nine, so a tenth token is ignored and the line still
  // counts as a triangle.
  if (line.size() > RawLineMax) line = line.substr(0, RawLineMax);
  line = TrimBlanks(line);
  if (line.empty()) return -1;
  int count = 0;
  std::size_t at = 0;
  while (at < line.size() && count < 9) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size()) break;
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    double value = ParseLenientNumber(line.substr(at, end - at));
    // Infinite or NaN input becomes 0, so no such value reaches an object's points.
    if (!std::isfinite(value)) value = 0;
    numbers[count++] = value;
    at = end;
  }
  for (int k = count; k < 9; ++k) numbers[k] = 0;
  return count;
}

namespace {

void ShowObjectProgress(int k, const std::string& name) {
  ShowImportProgress((LanguageCode == "D" ? "Lese Elemente f\xfcr Objekt(" : "Reading Elements For Object(") +
                     std::to_string(k) + "): " + name);
}

bool StartRawObject(const std::string& name) {
  if (!StartImportedObject(name.substr(0, RawLineMax))) return false;
  ObjectOpen[ObjectCount] = 1;
  ShowObjectProgress(ObjectCount - ImportStartCount, name);
  return true;
}

void CloseRawObject() {
  // ImportRaw also calls this when no object was started or the last one was dropped; the test
  // keeps it away from objects that stood before the import.
  if (ObjectCount <= ImportStartCount) return;
  WeldObjectPoints(ObjectCount);
  RemoveUnusedPoints(ObjectCount);
  // A name line without triangles, or the start of a file that opens with a name, leaves no object
  // behind.
  if (ObjectIsEmpty(ObjectCount)) DropLastImportedObject();
}

bool HasTriangle(std::string_view bytes) {
  ExchangeLineReader reader(bytes);
  std::string line;
  double v[9];
  while (reader.Next(line))
    if (ParseRawLine(line, v) == 9) return true;
  return false;
}

bool ImportRaw(ImportRun& run, const std::string& firstName) {
  // The only false result comes before BeginImportIntoScene. Callers answer it with AbandonImport;
  // after this point EndImport closes the run.
  if (!HasTriangle(run.bytes)) return false;
  BeginImportIntoScene(run);
  ExchangeLineReader reader(run.bytes);
  std::string line;
  double v[9];
  // The first object starts before a line is read, since triangles may come ahead of the first
  // name. The comma expression reports the full object table and yields false, which skips the
  // loop.
  bool reading = ObjectCount < MaxObjectCount ? StartRawObject(firstName) : (ReportOutOfMemory(), false);
  while (reading && reader.Next(line)) {
    const int count = ParseRawLine(line, v);
    if (count == 9) {
      const bool same12 = v[0] == v[3] && v[1] == v[4] && v[2] == v[5];
      const bool same13 = v[0] == v[6] && v[1] == v[7] && v[2] == v[8];
      const bool same23 = v[3] == v[6] && v[4] == v[7] && v[5] == v[8];
      if (same12 || same13 || same23) continue;
      if (!EnsureGeometryCapacity(3, 1)) {
        ReportOutOfMemory();
        break;
      }
      const int a = AppendImportedPoint(v[0], v[1], v[2]);
      const int b = AppendImportedPoint(v[3], v[4], v[5]);
      const int c = AppendImportedPoint(v[6], v[7], v[8]);
      AppendImportedFacet(a, b, c);
    } else if (count >= 0) {
      // One to eight tokens make a name line; an empty line gives -1 and passes both branches.
      CloseRawObject();
      if (ObjectCount >= MaxObjectCount) {
        ReportOutOfMemory();
        break;
      }
      reading = StartRawObject(std::string(TrimBlanks(std::string_view(line).substr(0, std::min(line.size(), RawLineMax)))));
    }
  }
  ImportActive = 0;
  CloseRawObject();
  // Fails when each triangle had coinciding corners; the run still ends normally.
  if (ObjectCount > ImportStartCount) {
    ApplyImportScaling();
    for (int n = ImportStartCount + 1; n <= ObjectCount; ++n) {
      RefreshImportedObject(n);
      MarkEdgesByAngle(n, EdgeCosine);
      ShowImportedObject(n);
    }
  }
  EndImport(run, true);
  return true;
}

std::string FileStem(const std::string& path) {
  std::string name = FileNameOf(path);
  // Only the last dot counts: "part.v2.raw" gives "part.v2".
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name.substr(0, RawLineMax);
}

}  // namespace

void ReadRawFile() {
  ImportRun run;
  if (!LoadImportFile(run)) return;
  if (!ImportRaw(run, FileStem(CurrentFilePath))) {
    AbandonImport(run);
    ReportImportFileRefused("RAW");
  }
}

bool ImportRawBytes(std::string_view bytes, const std::string& firstName) {
  ImportRun run;
  LoadImportBytes(run, bytes);
  if (ImportRaw(run, firstName)) return true;
  AbandonImport(run);
  return false;
}

// ---- RAW dialog ------------------------------------------------------------------------

namespace {

int g_scaleBox = 0;

void BuildRawDialog() {
  LoadLanguageSection(85, 1, 8);
  const WindowId w = DialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  CreateLabelGadget(w, cw, lh, 53 * cw, 2 * lh, "", AlignLeft, LabelStyleFramed);
  g_scaleBox = CreateButtonGadget(w, 18, 2 * cw, lh + lh / 2, 48 * cw, lh, LanguageTexts[4], ButtonStyleCheckBox, 0, "", "");
  if (g_scaleBox) SetGadgetChecked(g_scaleBox, ImportScaleToWindow == 1 ? 1 : 0, 0);
  CreateLabelGadget(w, cw, 4 * lh, 53 * cw, 3 * lh, "", AlignLeft, LabelStyleFramed);
  CreateTextGadget(w, 2 * cw, 4 * lh + lh / 4, LanguageTexts[5] + ShortenPath(CurrentFilePath, 42));
  ImportProgressLabel = CreateTextGadget(w, 2 * cw, 5 * lh + lh / 2, std::string(51, '_'));
  CreateButtonGadget(w, 10, 10 * cw, 8 * lh - 1, 12 * cw, 2 * lh, LanguageTexts[ReplaceScene ? 6 : 7], ButtonStyleDefault, 0,
                     "", "");
  CreateButtonGadget(w, 12, 33 * cw, 8 * lh - 1, 12 * cw, 2 * lh, LanguageTexts[8], ButtonStylePush, 0, "", "");
}

bool HandleRawCommand(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  if (command == 18) {
    ImportScaleToWindow = std::int16_t(g_scaleBox && GadgetChecked[g_scaleBox] == 1 ? 1 : 0);
    return true;
  }
  if (command == 10) {
    // Replacing needs no free object number, merging needs at least one.
    if (ReplaceScene || ObjectCount < MaxObjectCount)
      ReadRawFile();
    else
      ReportOutOfMemory();
    return false;
  }
  return command != 12;
}

}  // namespace

void ShowRawImportDialog() {
  const int cw = UiCharWidth, lh = UiLineHeight;
  RunExchangeDialog(RawImportDialogId, 85, 55 * cw + 6, 11 * lh, BuildRawDialog, HandleRawCommand);
  ImportProgressLabel = 0;
  g_scaleBox = 0;
}

// ---- RAW export -----------------------------------------------------------------------------

void WriteRawExport(ExchangeWriter& out, int mode) {
  std::string line;
  for (int n = 1; n <= ObjectCount && !out.Failed(); ++n) {
    if (!ExportChoosesObject(n, mode)) continue;
    out.Line(ObjectName[n]);
    for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n] && !out.Failed(); ++f) {
      line.clear();
      for (int p : {FacetV1[f], FacetV2[f], FacetV3[f]}) {
        if (!line.empty()) line += ' ';
        line += FormatReal(PointDisplayX[p], 10);
        line += ' ';
        line += FormatReal(PointDisplayY[p], 10);
        line += ' ';
        line += FormatReal(PointDisplayZ[p], 10);
      }
      out.Line(line);
    }
    // Blank lines are skipped on import. The test is for the last object number, not the last
    // chosen one, so a file can end in a blank line.
    if (n != ObjectCount) out.Line("");
  }
}

void ExportRawFile(int mode) {
  ExchangeWriter out;
  if (!out.Open(CurrentFilePath)) return;
  WriteRawExport(out, mode);
  out.Finish();
}

// ---- STL export -------------------------------------------------------------------------------

void WriteStlExport(ExchangeWriter& out, int mode) {
  // Serves both the count and the records; a different choice in one of them would make the count
  // disagree with what follows it.
  auto chosen = [mode](int n) {
    return ExportChoosesObject(n, mode) && !ObjectRecords[n].FireObject && !ObjectRecords[n].IsNullObject;
  };
  char header[80] = {};
  const char banner[] = "Halvestra STL-File-Export";
  std::memcpy(header, banner, sizeof banner - 1);
  out.UnchargedBytes(header, 80);
  std::uint64_t total = 0;
  // The count stands before the records, so it is summed up front. Each record takes 50 bytes
  // (twelve floats and a 16-bit zero): a box of 12 facets gives 80 + 4 + 600 = 684 bytes.
  for (int n = 1; n <= ObjectCount; ++n)
    if (chosen(n)) total += std::uint64_t(ObjectFacetCount[n]);
  std::string count;
  PutU32(count, std::uint32_t(total));
  out.UnchargedBytes(count.data(), 4);
  std::string record;
  for (int n = 1; n <= ObjectCount && !out.Failed(); ++n) {
    if (!chosen(n)) continue;
    for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n] && !out.Failed(); ++f) {
      const int p[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
      const double ux = PointDisplayX[p[1]] - PointDisplayX[p[0]], uy = PointDisplayY[p[1]] - PointDisplayY[p[0]],
                   uz = PointDisplayZ[p[1]] - PointDisplayZ[p[0]];
      const double vx = PointDisplayX[p[2]] - PointDisplayX[p[0]], vy = PointDisplayY[p[2]] - PointDisplayY[p[0]],
                   vz = PointDisplayZ[p[2]] - PointDisplayZ[p[0]];
      // Cross product of the edges from corner 1 to corners 2 and 3: (0,0,0), (1,0,0), (0,1,0)
      // gives (0,0,1).
      double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
      const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
      // A facet with hardly any area keeps its tiny unscaled vector, which avoids a division by
      // zero; its record is still written because the count includes it.
      if (length > 1e-9) {
        nx /= length;
        ny /= length;
        nz /= length;
      }
      record.clear();
      PutF32(record, nx);
      PutF32(record, ny);
      PutF32(record, nz);
      for (int c = 0; c < 3; ++c) {
        PutF32(record, PointDisplayX[p[c]]);
        PutF32(record, PointDisplayY[p[c]]);
        PutF32(record, PointDisplayZ[p[c]]);
      }
      PutU16(record, 0);
      out.Bytes(record.data(), record.size(), true);
    }
  }
}

void ExportStlFile(int mode) {
  ExchangeWriter out;
  if (!out.Open(CurrentFilePath)) return;
  WriteStlExport(out, mode);
  out.Finish();
}

}  // namespace hv
