// The frame every importer and exporter of a foreign mesh format runs in:
// the import procedure (load, check, replace or merge, the new objects'
// start and finishing steps, undo, refresh), fit to window and the Y/Z swap
// of the text importers, the export procedure with its object choice and
// its write budget, the CR LF line reader and the buffered line writer.
//
// A file is read whole into memory and checked before the scene changes:
// a refused file leaves the scene as it was. An export is written to a
// temporary file beside the target, which replaces the target only when
// every byte was written.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/large_blocks.h"

namespace hv {

// ---- Shared state ----------------------------------------------------------

// ObjectCount when the import began; the new objects follow it.
inline std::int32_t ImportStartCount = 0;
// The option "Scaling To Window Dimension" of the RAW and DXF dialogs.
inline std::int16_t ImportScaleToWindow = 1;
// The text gadget that shows what the reader is doing (0: none).
inline std::int32_t ImportProgressLabel = 0;

// The folder of the file being imported (up to its last separator), for the
// companion and texture files it names.
inline std::string ImportFolder;

// ---- Reading lines ---------------------------------------------------------

// Lines of a text file held in memory. A line ends at CR LF, or at a CR or
// an LF alone, one at a time: LF LF is an empty line between two others;
// the last line is returned whether or not a line end follows it. Tabs read
// as blanks.
class ExchangeLineReader {
 public:
  ExchangeLineReader() = default;
  explicit ExchangeLineReader(std::string_view bytes) : bytes_(bytes) {}
  // The next line; false at the end of the text.
  bool Next(std::string& line);
  // The same line as a view of the text, tabs left as they are.
  bool NextView(std::string_view& line);
  // Byte offset of the next line's start.
  std::size_t Tell() const { return position_; }
  void Seek(std::size_t position) { position_ = position < bytes_.size() ? position : bytes_.size(); }
  bool AtEnd() const { return position_ >= bytes_.size(); }

 private:
  // The first of a line-end byte at or after a position, kept between
  // lines: a file with only one kind of line end is searched once for the
  // other, not once a line.
  struct Found {
    std::size_t from = 1, at = 0;  // the search from `from` found `at`
  };
  std::size_t FindFrom(char c, Found& found) const;

  std::string_view bytes_;
  std::size_t position_ = 0;
  Found lineFeed_, carriageReturn_;
};

// The blank-trimmed view.
std::string_view TrimBlanks(std::string_view text);
// The leading decimal number of the text ("." as the point, leading blanks
// skipped); 0 when there is none.
double ParseExchangeNumber(std::string_view text);

// ---- Import procedure ------------------------------------------------------

// The whole of an imported file. Room for a read is not cleared first:
// the file's bytes overwrite it at once.
class ImportBytes {
 public:
  // Room for n bytes, to be written by the caller.
  char* Room(std::size_t n) {
    data_ = MakeLargeArray<char>(n);
    size_ = n;
    return data_.get();
  }
  void assign(std::string_view bytes) {
    if (!bytes.empty()) std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    else clear();
  }
  void clear() {
    data_.reset();
    size_ = 0;
  }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  operator std::string_view() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

// One import: the file's bytes and what the procedure remembers.
struct ImportRun {
  ImportBytes bytes;
  std::int32_t savedFrame = 0;
  bool replace = false;
  bool started = false;
  std::uint8_t modifiedBefore = 0;
};

// Steps 1 to 3: remembers and zeroes CurrentFrame, checks the path
// (CurrentFilePath), reads the whole file. False (frame restored, nothing
// changed, the checks reported) when the file cannot be read.
bool LoadImportFile(ImportRun& run);
// The same for bytes already in memory (the tests' and the fuzzers' way in).
void LoadImportBytes(ImportRun& run, std::string_view bytes);
// Step 4 and 5, once the file has been checked: replaces the scene
// (ClearScene and the default objects) when ReplaceScene is set, sets
// ImportStartCount and the importing flag.
void BeginImportIntoScene(ImportRun& run);
// Steps 7 to 16 after the reading: base states, frame, redraw, undo step
// (general text 78 on replace, 43 on merge), hierarchy refresh, materials.
// setModified: SceneModified is set after a merge (RAW, 3DS, DXF).
void EndImport(ImportRun& run, bool setModified);
// A file refused before the scene changed: the frame comes back and the
// default material is made when the scene has none.
void AbandonImport(ImportRun& run);

// The message for a file that is not a readable file of the format
// ("OBJ", "3DS", ...); nothing was read.
void ReportImportFileRefused(const std::string& format);

// The object start: drops the last new object when it is empty, then opens
// object ObjectCount + 1 with the name and empty ranges and a hierarchy
// row. False (ReportOutOfMemory queued) at the object limit.
bool StartImportedObject(const std::string& name);
// True when object n has fewer than two points or no facet.
bool ObjectIsEmpty(int n);
// Drops the last object (a new empty one) with its row and layers.
void DropLastImportedObject();
// Appends a point to the last object (room asked by the caller).
int AppendImportedPoint(double x, double y, double z);
// Appends a facet of the last object (global corners; room asked).
int AppendImportedFacet(int a, int b, int c, std::uint8_t edges = 0);
// The finishing steps for every new object: weld (or degenerate facets for
// objects with texture coordinates), unused points, groups; empty objects
// are removed; the others get their box, axes, animation and group.
void FinishImportedObjects();
// Box, centre and axis frame of object n from its current points.
void SetNewObjectBoxAndAxes(int n);
// The object frame refresh: bounds, box and axes, sub-selection cleared.
void RefreshImportedObject(int n);
// The tail of the finishing steps for object n: animation and shown in the
// current object group.
void ShowImportedObject(int n);
// Scales and centres objects first..last into the smallest viewport.
void FitObjectsToWindow(int first, int last);
// FitObjectsToWindow on the new objects when ImportScaleToWindow is 1.
void ApplyImportScaling();
// (x, y, z) becomes (x, -z, y) for every point of n, then the refresh.
void SwapObjectYZ(int n);
// Shows a progress text in ImportProgressLabel (when there is one).
void ShowImportProgress(const std::string& text);

// The path of a file named inside an imported file (a texture, a material
// file): separators of either kind, taken relative to the imported file's
// folder when not absolute, matched without regard to case; "" when it
// does not name an existing regular file or names a URL.
std::string ResolveImportedFile(std::string_view name);

// ---- Export procedure ------------------------------------------------------

// True when the object is written by an export of the mode (1 every object
// of kind below 111, 2 those shown in the current object group).
bool ExportChoosesObject(int object, int mode);

// The output of one export: a budget (the free space of the drive plus the
// replaced file) charged per line, lines ending CR LF, written in large
// blocks to a temporary file that replaces the target at Finish.
class ExchangeWriter {
 public:
  ~ExchangeWriter();
  // Checks the path (an existing read-only file refused), takes the budget
  // and opens the temporary file. False when refused (reported).
  bool Open(const std::string& path);
  // Opens on memory (tests and benchmarks); Finish keeps the bytes.
  void OpenMemory(std::int64_t budget = (std::int64_t(1) << 40));
  // One line and its CR LF: charged first; a line that would bring the
  // budget to 0 or below fails the export and nothing more is written.
  void Line(std::string_view text);
  // An integer right-aligned in 6 characters.
  void IntLine(std::int64_t value);
  // A real rounded to 10 decimals (FormatReal).
  void RealLine(double value);
  // Charges n bytes without writing; false (the export failed) when the
  // budget would reach 0 (or fall below 0 with allowZero).
  bool Charge(std::int64_t n, bool allowZero = false);
  // Raw bytes charged as they are; the charge may reach 0 exactly when
  // allowZero is set (the STL records).
  void Bytes(const void* data, std::size_t size, bool allowZero = false);
  // Raw bytes that are not charged (the STL header).
  void UnchargedBytes(const void* data, std::size_t size);
  std::size_t Written() const { return written_; }
  bool Failed() const { return failed_; }
  // Commits or abandons: on a refused line ReportDiskSpaceExhausted, on a
  // file error ReportFileError; the target is replaced only on success.
  bool Finish();
  // The bytes of a memory export after Finish.
  std::string TakeMemory() { return std::move(memory_); }

 private:
  void Flush();
  std::string buffer_;
  std::string memory_;
  std::int64_t budget_ = 0;
  std::size_t written_ = 0;
  std::size_t flushed_ = 0;
  bool failed_ = false;
  bool open_ = false;
  bool toMemory_ = false;
};

// Names: blanks become underscores.
std::string SpacesToUnderscores(std::string_view text);
// Removes the double quote and the backslash of text written inside quotes
// by escaping them, and drops control characters.
std::string EscapeQuotedText(std::string_view text);

// The first layer of the object's slot whose material the exports can
// show: a plain material, or a bitmap material on the object's texture
// coordinates with its colour map on while the slot has them. 0 for none.
int ExportSlotMaterial(int object, int slot);
// True when slot is used for facets (0, or a facet group with its bit).
bool SlotIsFacetGroup(int object, int slot);

}  // namespace hv
