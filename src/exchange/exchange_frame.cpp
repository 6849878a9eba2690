// The exchange frame (exchange_frame.h).
#include "exchange/exchange_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "animation/animation_modes.h"
#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/bounds.h"
#include "core/capacity.h"
#include "core/geometry_shift.h"
#include "core/numbers.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "mesh/mesh_cleanup.h"
#include "persist/file_checks.h"
#include "persist/file_commands.h"
#include "persist/project_blocks.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "persist/undo.h"
#include "platform/files.h"
#include "platform/system.h"
#include "raytrace/texture_maps.h"
#include "scenetree/hierarchy.h"
#include "scenetree/hierarchy_box.h"
#include "ui/alerts.h"
#include "ui/gadgets.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

// ---- Reading lines -----------------------------------------------------------

std::size_t ExchangeLineReader::FindFrom(char c, Found& found) const {
  // Between `from` and `at` the byte does not occur, so a position anywhere in that span has the
  // same answer, and a byte that is absent caches the text size. The default span 1 to 0 is empty,
  // which forces a search on the first call; a Seek back before `from` does the same.
  if (found.from <= position_ && position_ <= found.at) return found.at;
  const std::size_t size = bytes_.size();
  const void* hit = std::memchr(bytes_.data() + position_, c, size - position_);
  found.from = position_;
  found.at = hit != nullptr ? std::size_t(static_cast<const char*>(hit) - bytes_.data()) : size;
  return found.at;
}

bool ExchangeLineReader::NextView(std::string_view& line) {
  const std::size_t size = bytes_.size();
  // Tested before the search, so a text that ends in a line end gives no extra empty line: "a\n"
  // returns "a" and then false.
  if (position_ >= size) {
    line = {};
    return false;
  }
  const char* data = bytes_.data();
  const std::size_t end = std::min(FindFrom('\n', lineFeed_), FindFrom('\r', carriageReturn_));
  line = bytes_.substr(position_, end - position_);
  position_ = end;
  if (position_ < size) {
    // One line end: CR LF together, else a single CR or LF. A second LF
    // (or CR) ends an empty line of its own: DXF files from Linux tools
    // hold empty values that way.
    const bool carriageReturn = data[position_] == '\r';
    ++position_;
    // The pair is joined in this order alone. "a\n\rb" therefore reads as "a", an empty line and
    // "b".
    if (carriageReturn && position_ < size && data[position_] == '\n') ++position_;
  }
  return true;
}

bool ExchangeLineReader::Next(std::string& line) {
  std::string_view view;
  const bool any = NextView(view);
  // Copied because the tabs are changed in place and the view points into the file's bytes. At the
  // end of the text the view is empty, so the caller's string is emptied too.
  line.assign(view);
  for (char& c : line)
    if (c == '\t') c = ' ';
  return any;
}

// Strips the space character and nothing else. Lines from Next have their tabs turned into spaces
// already, but lines from NextView may keep a tab at either end. The result points into the
// caller's text and must not outlive it.
std::string_view TrimBlanks(std::string_view text) {
  std::size_t a = 0, b = text.size();
  while (a < b && text[a] == ' ') ++a;
  while (b > a && text[b - 1] == ' ') --b;
  return text.substr(a, b - a);
}

double ParseExchangeNumber(std::string_view text) { return ParseLenientNumber(text); }

// ---- Import procedure ------------------------------------------------------------

namespace {

void StoreAllBaseStates() {
  for (int object = 1; object <= ObjectCount; ++object) StoreObjectBaseState(object);
}

}  // namespace

bool LoadImportFile(ImportRun& run) {
  // Both globals are recorded before anything can fail, because AbandonImport reads savedFrame on
  // the early exits below. Later steps use run.replace, so a change of ReplaceScene during the
  // import has no effect on them.
  run.savedFrame = CurrentFrame;
  run.replace = ReplaceScene != 0;
  CurrentFrame = 0;
  const std::string path = CurrentFilePath;
  if (ValidateFilePath(path, false, false) != 1) {
    AbandonImport(run);
    return false;
  }
  if (!FileExists(path)) {
    ReportFileError();
    AbandonImport(run);
    return false;
  }
  SetMousePointer(PointerBusy);
  // The whole file at once, straight into the run's buffer.
  int error = FileOk;
  const Channel channel = OpenFile(path, FileMode::Read, &error);
  // A failed open gives -1 here, so one test of `ok` covers a file that did not open, an unknown
  // length and a short read.
  const std::int64_t size = channel != 0 ? FileLength(channel) : -1;
  bool ok = channel != 0 && size >= 0;
  if (ok) {
    const std::size_t length = std::size_t(size);
    ok = ReadBytes(channel, run.bytes.Room(length), length) == length;
  }
  if (channel != 0) CloseFile(channel);
  if (!ok) {
    if (error == FileAccessDenied)
      ReportAccessDenied();
    else
      ReportFileError();
    AbandonImport(run);
    return false;
  }
  // Set only after a complete read, so a refused file leaves the previous folder in place.
  // ResolveImportedFile puts this text directly in front of a name, so it must end in a separator.
  ImportFolder = FolderOf(path);
  return true;
}

// Does the bookkeeping of LoadImportFile without the path checks. ImportFolder is not touched, so
// names resolved during such an import use the folder it already holds.
void LoadImportBytes(ImportRun& run, std::string_view bytes) {
  run.savedFrame = CurrentFrame;
  run.replace = ReplaceScene != 0;
  CurrentFrame = 0;
  run.bytes.assign(bytes);
}

void BeginImportIntoScene(ImportRun& run) {
  if (run.replace) {
    ClearScene();
    CreateDefaultSceneObjects();
  }
  run.modifiedBefore = SceneModified;
  // Counted after the scene was cleared and the default objects were made. Taken earlier, it would
  // make the finishing steps treat the default objects, or objects already gone, as imported ones.
  ImportStartCount = ObjectCount;
  ImportActive = 1;
  run.started = true;
}

void EndImport(ImportRun& run, bool setModified) {
  ImportActive = 0;
  EnsureGeometryCapacity(0, 0);
  if (run.replace) {
    StoreAllBaseStates();
  } else {
    // On a merge only the added entries get a base state. `p` is a position in ObjectTreeOrder,
    // which gives the object number. CurrentFrame is still 0 in this loop and goes back to the
    // saved frame afterwards; after a replace it stays at 0.
    for (int p = ImportStartCount + 1; p <= ObjectCount; ++p) StoreObjectBaseState(ObjectTreeOrder[std::size_t(p)]);
    CurrentFrame = run.savedFrame;
  }
  UpdateFrameSlider();
  StepCurrentFrame(0);
  ModeRefreshRequest = 1;
  SetAllViewportRedrawFlags(true);
  RedrawAllViewports();
  if (run.replace) {
    PushUndoStep(GeneralTexts[78]);
    // Assigned after PushUndoStep, so this value stands over anything that call writes to the
    // flag. A replaced scene counts as unmodified, while a merge either marks the scene or
    // restores the value from before the import.
    SceneModified = 0;
    ImportReplacedScene = 255;
  } else {
    PushUndoStep(GeneralTexts[43]);
    SceneModified = setModified ? 0xff : run.modifiedBefore;
  }
  if (MaterialCount == 0) AddMaterial(0);
  LoadSceneTextureMaps();
  RefreshHierarchyBox();
  SetMousePointer(PointerNormal);
  // Frees the file's bytes. Views that a line reader handed out from this buffer dangle from here
  // on.
  run.bytes.clear();
}

// Restores the frame and the pointer but removes no objects, so it belongs before
// BeginImportIntoScene. After that call the scene may already be cleared and could not be brought
// back here.
void AbandonImport(ImportRun& run) {
  ImportActive = 0;
  CurrentFrame = run.savedFrame;
  if (MaterialCount == 0) AddMaterial(0);
  SetMousePointer(PointerNormal);
}

void ReportImportFileRefused(const std::string& format) {
  LoadLanguageSection(341, 1, 2);
  QueueAlert(LanguageTexts[1] + format + LanguageTexts[2]);
}

bool ObjectIsEmpty(int n) { return ObjectPointCount[n] < 2 || ObjectFacetCount[n] < 1; }

void DropLastImportedObject() {
  const int n = ObjectCount;
  if (n < 1) return;
  // The row is looked up and removed while the object still exists; RemoveObjectReferences then
  // takes away the object itself.
  RemoveHierarchyRow(ListPositionOfObject(n));
  RemoveObjectReferences(n);
}

bool StartImportedObject(const std::string& name) {
  // The count test protects the objects that were there before the import: an empty one among them
  // is not dropped. Dropping comes before the limit check, so the freed slot can be used for the
  // new object.
  if (ObjectCount > ImportStartCount && ObjectIsEmpty(ObjectCount)) DropLastImportedObject();
  if (ObjectCount >= MaxObjectCount) {
    ReportOutOfMemory();
    return false;
  }
  const int previous = ObjectCount;
  const int n = previous + 1;
  ResetObjectSlot(n);
  ObjectCount = n;
  ObjectKind[n] = KindMesh;
  ObjectChanged[n] = 1;
  ObjectName[n] = name;
  // Ranges follow directly on those of the previous object, and an empty range has its last index
  // one below its first. If the previous object ends at point 120, this one starts with first 121,
  // last 120 and count 0. Appending extends the range of the last object alone, so an object must
  // be filled before the next one is started.
  ObjectFirstPoint[n] = ObjectLastPoint[previous] + 1;
  ObjectLastPoint[n] = ObjectFirstPoint[n] - 1;
  ObjectPointCount[n] = 0;
  ObjectFirstFacet[n] = ObjectLastFacet[previous] + 1;
  ObjectLastFacet[n] = ObjectFirstFacet[n] - 1;
  ObjectFacetCount[n] = 0;
  AppendHierarchyRow();
  return true;
}

int AppendImportedPoint(double x, double y, double z) {
  const int n = ObjectCount;
  const int p = ++ObjectLastPoint[n];
  ++ObjectPointCount[n];
  // The current, frame 0 and display coordinates start out equal. The returned index is global,
  // which is the form AppendImportedFacet expects for its corners.
  PointX[p] = PointFrame0X[p] = PointDisplayX[p] = x;
  PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = y;
  PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = z;
  PointFlags[p] = 0;
  return p;
}

int AppendImportedFacet(int a, int b, int c, std::uint8_t edges) {
  const int n = ObjectCount;
  const int f = ++ObjectLastFacet[n];
  ++ObjectFacetCount[n];
  WriteNewFacet(f, a, b, c, edges);
  // Six values per facet: u and v of corner 1, then of corners 2 and 3. Both sets are zeroed so
  // that the facet does not keep coordinates left in the slot.
  for (int k = 0; k < 6; ++k) FacetUvA[std::size_t(k)][std::size_t(f)] = FacetUvB[std::size_t(k)][std::size_t(f)] = 0;
  return f;
}

void SetNewObjectBoxAndAxes(int n) {
  const ObjectBounds b = ObjectPointBounds(n);
  ObjectBox[n] = {b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ};
  const Coords3 centre = {(b.MinX + b.MaxX) / 2, (b.MinY + b.MaxY) / 2, (b.MinZ + b.MaxZ) / 2};
  ObjectCentre[n] = centre;
  const double extent = std::max({b.MaxX - b.MinX, b.MaxY - b.MinY, b.MaxZ - b.MinZ});
  // Half the length of an axis line is a fifth of the largest extent plus 1. An extent of 100
  // gives 20 + 1 = 21, so each axis runs from 21 below the centre to 21 above it; an extent of 0
  // still gives 1, so the axes keep a length.
  const double half = std::nearbyint(std::nearbyint(0.2 * extent) + 1);
  AxisFrame frame{};
  for (int k = 0; k < 7; ++k) frame[std::size_t(k)] = centre;
  for (int axis = 0; axis < 3; ++axis) {
    // Entries 0 and 1 are the ends of the X axis, 2 and 3 of Y, 4 and 5 of Z. Entry 6 stays at the
    // centre.
    frame[std::size_t(2 * axis)][std::size_t(axis)] -= half;
    frame[std::size_t(2 * axis + 1)][std::size_t(axis)] += half;
  }
  ObjectAxisFrame[n] = frame;
  ObjectOwnAxis[n] = frame;
  ObjectRestAxisFrame[n] = AxisFrame{};
  // One corner followed by three edge vectors. The corner lies at the largest Y, which is why the
  // Y edge is negative.
  ObjectBoxFrame[n] = {Coords3{b.MinX, b.MaxY, b.MinZ}, Coords3{b.MaxX - b.MinX, 0, 0},
                       Coords3{0, b.MinY - b.MaxY, 0}, Coords3{0, 0, b.MaxZ - b.MinZ}};
}

void RefreshImportedObject(int n) {
  SetNewObjectBoxAndAxes(n);
  ResetObjectSubSelection(n);
}

void ShowImportedObject(int n) {
  InitObjectAnimation(n);
  ObjectShownInGroup[n][std::size_t(CurrentObjectGroup)] = 1;
}

void FinishImportedObjects() {
  int a = ImportStartCount + 1;
  while (a <= ObjectCount) {
    if (ObjectUvFlags[a] != 0)
      RemoveDegenerateFacets(a);
    else
      WeldObjectPoints(a);
    // Runs after the facet step, because removing or welding facets can leave points that no facet
    // uses. The emptiness test comes last for the same reason: an object may lose its final facet
    // in these steps.
    RemoveUnusedPoints(a);
    PruneSelectionGroups(a, false);
    if (ObjectIsEmpty(a)) {
      RemoveHierarchyRow(ListPositionOfObject(a));
      RemoveObjectReferences(a);
      // `a` is not advanced, since the next object moves down into the freed number. The loop ends
      // because the removal lowers ObjectCount.
      continue;
    }
    SetNewObjectBoxAndAxes(a);
    ShowImportedObject(a);
    ++a;
  }
}

void FitObjectsToWindow(int first, int last) {
  // Also returns when the range holds no points, since the first point seeds the minimum and
  // maximum below. The objects' point ranges must be adjacent, as everything from the first
  // object's first point to the last object's last point is scaled.
  if (first < 1 || last < first || ObjectLastPoint[last] < ObjectFirstPoint[first]) return;
  const int p0 = ObjectFirstPoint[first], p1 = ObjectLastPoint[last];
  double mn[3] = {PointX[p0], PointY[p0], PointZ[p0]};
  double mx[3] = {mn[0], mn[1], mn[2]};
  for (int p = p0; p <= p1; ++p) {
    const double v[3] = {PointX[p], PointY[p], PointZ[p]};
    for (int k = 0; k < 3; ++k) {
      if (v[k] < mn[k]) mn[k] = v[k];
      else if (v[k] > mx[k]) mx[k] = v[k];
    }
  }
  // A flat extent counts as 1 for the scale; the centre is the true one, so
  // a flat object stays flat at 0. Halves throughout: coordinates near the
  // largest double would overflow a whole extent or a sum to infinity.
  double half[3], centre[3];
  for (int k = 0; k < 3; ++k) {
    half[k] = mx[k] / 2 - mn[k] / 2;
    centre[k] = mn[k] / 2 + mx[k] / 2;
    if (2 * half[k] < 0.001) half[k] = 0.5;
  }
  // Starts from the smaller side of the screen, or 500 when that is unknown. The loop can only
  // lower it, to the smallest side of a viewport that has a view, a window and a size.
  double s = std::min(GetSystemMetric(MetricScreenWidth), GetSystemMetric(MetricScreenHeight));
  if (s <= 0) s = 500;
  for (int v = 1; v <= ViewportCount && v <= ViewportRecordMax; ++v) {
    const ViewportRecord& view = ViewportRecords[std::size_t(v)];
    if (view.ViewKind == 0 || view.Window == 0 || view.ClientWidth <= 0 || view.ClientHeight <= 0) continue;
    s = std::min({s, double(view.ClientWidth), double(view.ClientHeight)});
  }
  // One factor for all three axes keeps the proportions. With s = 600 and extents 200, 100 and 50
  // the candidates are 3, 6 and 12; 3 is taken, and the longest side becomes exactly 600.
  const double k = std::min({s / 2 / half[0], s / 2 / half[1], s / 2 / half[2]});
  const auto fit = [k](double v, double c) {
    const double d = v - c;
    // Should the difference overflow, both terms are scaled before they are subtracted.
    return std::isfinite(d) ? d * k : v * k - c * k;
  };
  for (int p = p0; p <= p1; ++p) {
    PointX[p] = fit(PointX[p], centre[0]);
    PointY[p] = fit(PointY[p], centre[1]);
    PointZ[p] = fit(PointZ[p], centre[2]);
  }
}

void ShowImportProgress(const std::string& text) {
  if (ImportProgressLabel > 0) SetGadgetCaption(ImportProgressLabel, text);
}

void ApplyImportScaling() {
  if (ImportScaleToWindow != 1 || ObjectCount <= ImportStartCount) return;
  // The literal is split after \xdf because a hex escape takes all the hex digits that follow, and
  // the "e" would be read as part of it.
  ShowImportProgress(LanguageCode == "D" ? "Skalierung auf Fensterma\xdf" "e" : "Scaling To Window Dimension");
  FitObjectsToWindow(ImportStartCount + 1, ObjectCount);
}

void SwapObjectYZ(int n) {
  for (int p = ObjectFirstPoint[n]; p <= ObjectLastPoint[n]; ++p) {
    const double y = PointY[p];
    // Turns (1, 2, 3) into (1, -3, 2). This is a quarter turn about X, not a mirroring, so the
    // facets keep their winding and need no change. The old Y is saved first because this line
    // overwrites it.
    PointY[p] = -PointZ[p];
    PointZ[p] = y;
  }
  RefreshImportedObject(n);
}

std::string ResolveImportedFile(std::string_view name) {
  std::string text(TrimBlanks(name));
  if (text.empty() || text.find("://") != std::string::npos) return "";
  for (char& c : text)
    if (c == '\\') c = '/';
  // Only names inside the imported file's folder: an absolute name, or one
  // that climbs out with "..", is looked for by its file name beside it.
  bool inside = text[0] != '/' && !(text.size() >= 2 && text[1] == ':');
  std::size_t at = 0;
  while (inside && at <= text.size()) {
    std::size_t end = text.find('/', at);
    if (end == std::string::npos) end = text.size();
    // Compares whole path parts, so a name such as "a..b.png" stays inside. "C:\maps\wood.bmp"
    // fails the drive test above instead and is reduced to "wood.bmp".
    if (text.compare(at, end - at, "..") == 0) inside = false;
    at = end + 1;
  }
  const std::string relative = inside ? text : FileNameOf(text);
  if (relative.empty()) return "";
  const std::string path = ResolvePath(ImportFolder + relative);
  std::error_code error;
  // The overload with an error code returns false on a file system error, where the other one
  // would throw.
  if (!std::filesystem::is_regular_file(path, error)) return "";
  return path;
}

// ---- Export procedure ---------------------------------------------------------------

bool ExportChoosesObject(int object, int mode) {
  if (ObjectKind[object] >= KindLight) return false;
  return mode != 2 || ObjectShownInGroup[object][std::size_t(CurrentObjectGroup)] == 1;
}

namespace {
constexpr std::size_t FlushBytes = std::size_t(1) << 20;
}

ExchangeWriter::~ExchangeWriter() {
  // Covers an export given up before Finish: the data file is closed without a commit. Finish
  // clears open_, so the file is not closed a second time here.
  if (open_ && !toMemory_) CloseDataFile(1);
}

bool ExchangeWriter::Open(const std::string& path) {
  failed_ = false;
  if (ValidateFilePath(path, true, false) != 1) return false;
  SetMousePointer(PointerBusy);
  budget_ = GetWriteBudget(path);
  WriteErrorFlag = 0;
  // The global budget and the writer's own start from the same figure, but Line and Charge count
  // down only budget_.
  WriteBudget = budget_;
  if (!OpenDataFileForWriting(path)) {
    SetMousePointer(PointerNormal);
    return false;
  }
  open_ = true;
  toMemory_ = false;
  return true;
}

void ExchangeWriter::OpenMemory(std::int64_t budget) {
  failed_ = false;
  budget_ = budget;
  open_ = true;
  toMemory_ = true;
  buffer_.clear();
  written_ = flushed_ = 0;
}

void ExchangeWriter::Flush() {
  if (buffer_.empty()) return;
  if (toMemory_) {
    memory_ += buffer_;
  } else {
    WriteBlockBytes(buffer_.data(), buffer_.size());
    // A write error shows up here, possibly long after the line that caused it was accepted,
    // because lines wait in the buffer until about 1 MiB has gathered.
    if (WriteErrorFlag) failed_ = true;
  }
  flushed_ += buffer_.size();
  buffer_.clear();
}

void ExchangeWriter::Line(std::string_view text) {
  if (failed_ || !open_) return;
  const std::int64_t n = std::int64_t(text.size()) + 2;
  budget_ -= n;
  // The two bytes of the line end are part of the charge. With 10 left, a text of 7 characters
  // passes and leaves 1, while one of 8 uses up all 10 and fails the export.
  if (budget_ <= 0) {
    failed_ = true;
    return;
  }
  buffer_.append(text);
  buffer_ += "\r\n";
  written_ += std::size_t(n);
  if (buffer_.size() >= FlushBytes) Flush();
}

void ExchangeWriter::IntLine(std::int64_t value) {
  std::string text = std::to_string(value);
  // 42 becomes four blanks and "42". Numbers of six or more characters are written whole, so the
  // column widens instead of cutting digits.
  if (text.size() < 6) text.insert(0, 6 - text.size(), ' ');
  Line(text);
}

void ExchangeWriter::RealLine(double value) { Line(FormatReal(value, 10)); }

bool ExchangeWriter::Charge(std::int64_t n, bool allowZero) {
  if (failed_ || !open_) return false;
  budget_ -= n;
  // With 50 bytes left, a charge of 50 fails by default and passes with allowZero. The failure
  // sticks: later calls to Charge, Line and the byte writers do nothing.
  if (allowZero ? budget_ < 0 : budget_ <= 0) failed_ = true;
  return !failed_;
}

void ExchangeWriter::Bytes(const void* data, std::size_t size, bool allowZero) {
  if (Charge(std::int64_t(size), allowZero)) UnchargedBytes(data, size);
}

void ExchangeWriter::UnchargedBytes(const void* data, std::size_t size) {
  if (failed_ || !open_) return;
  buffer_.append(static_cast<const char*>(data), size);
  written_ += size;
  if (buffer_.size() >= FlushBytes) Flush();
}

bool ExchangeWriter::Finish() {
  if (!open_) return false;
  // This flush can itself set failed_, so the flag is tested after it. The commit must come before
  // CloseDataFile, and a second call of Finish returns false because open_ is cleared.
  if (!failed_) Flush();
  open_ = false;
  if (toMemory_) return !failed_;
  if (failed_) {
    CloseDataFile(1);
    ReportDiskSpaceExhausted();
    return false;
  }
  const bool committed = CommitDataFileOrReport();
  CloseDataFile(1);
  return committed;
}

std::string SpacesToUnderscores(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == ' ') c = '_';
  return out;
}

std::string EscapeQuotedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where plain char is signed, bytes above 127 are negative and would be dropped as control
    // characters without this conversion.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) continue;
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

bool SlotIsFacetGroup(int object, int slot) {
  if (slot == 0) return true;
  return slot <= ObjectRecords[object].NamedGroupCount && ((ObjectGroupBits[object] >> slot) & 1u) != 0;
}

int ExportSlotMaterial(int object, int slot) {
  const void* block = ObjectMaterialLayers[object][std::size_t(slot)];
  if (block == nullptr) return 0;
  const int layers = MaterialLayerCount(block);
  // Starts at the highest layer index and goes down, so with three layers the order is 2, 1, 0.
  // Layers with a material number outside the table are passed over, as are bitmap materials that
  // fail the test below.
  for (int k = layers - 1; k >= 0; --k) {
    const int m = GetMaterialLayerEntry(block, k).Material;
    if (m < 1 || m > MaterialCount) continue;
    const MaterialRecord& record = MaterialRecords[std::size_t(m)];
    if (record.Kind == 0) return m;
    if (MaterialBitmapMapping[std::size_t(m)].Projection == 4 &&
        MaterialBitmaps[std::size_t(m)][BitmapColour].On && ((ObjectUvFlags[object] >> slot) & 1u) != 0)
      return m;
  }
  return 0;
}

}  // namespace hv
