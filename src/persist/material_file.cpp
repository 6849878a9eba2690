// Material files and the material library (material_file.h).
#include "persist/material_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "materials/material_table.h"
#include "persist/file_checks.h"
#include "persist/material_block.h"
#include "persist/project_blocks.h"
#include "persist/tagged_text.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "ui/alerts.h"
#include "ui/interface_scheme.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Written as text and read back as FileVersion, by which older forms are converted, so it may only
// change together with the block writer and those conversions.
constexpr const char* MaterialVersionText = "12.01";
constexpr int MaterialFileKind = 10;  // "material file" of the wrong-type message

bool IsMaterialFileName(const std::string& name) {
  // The length must exceed 4, so a file named just ".mat" is refused and the caption cut from an
  // accepted name has at least one character: "A.MAT" gives "a".
  return name.size() > 4 && LowerCaseOf(name.substr(name.size() - 4)) == ".mat";
}

// The own-file state a reader of a side file must leave as it found it.
struct ReaderStateScope {
  // Member initialisers run before the constructor body, so undoMode holds the caller's value by
  // the time UndoMode is set to 0.
  std::uint8_t undoMode = UndoMode;
  double fileVersion = FileVersion;
  ReaderStateScope() { UndoMode = 0; }
  ~ReaderStateScope() {
    UndoMode = undoMode;
    FileVersion = fileVersion;
    // Not saved beforehand: it goes back to 0 however the load ended, including after a read
    // failure.
    MaterialFileLoading = 0;
  }
};

// The magic (read raw with its line end), "VERSION" and the version; the
// version in `version`. False for any other start.
bool ReadMaterialHeaderStart(double& version) {
  const std::size_t magicLength = std::strlen(MaterialFileMagic);
  // The magic has 15 characters, so 17 bytes are taken with the two of the line end. Testing the
  // length first turns a tiny file into a plain false instead of a read failure. The line end
  // itself is not compared.
  if (DataBytesLeft() < std::int64_t(magicLength + 2)) return false;
  char magic[32];
  ReadBlockBytes(magic, magicLength + 2);
  if (std::memcmp(magic, MaterialFileMagic, magicLength) != 0) return false;
  if (ReadLineView() != "VERSION") return false;
  version = ReadRealLine();
  return true;
}

// The busy pointer while a file is read, written or a folder listed.
struct BusyPointer {
  BusyPointer() { SetMousePointer(PointerBusy); }
  // Restores the normal pointer, not the one before, so an inner scope would end the busy pointer
  // of an outer one. Being a destructor, it also covers the early returns of its users.
  ~BusyPointer() { SetMousePointer(PointerNormal); }
};

Colour CellFill(bool shadow) { return shadow ? UiShadowRgb : Colour(0); }

// The start of the sheet row y (0 at the top) of item's cell, or nullptr
// when the sheet does not hold the cell.
std::uint8_t* SheetCellRow(ThumbnailBrowserRecord& browser, int item, int y) {
  std::uint8_t* cell = BrowserCellPixels(browser, item);
  if (cell == nullptr || y < 0 || y >= browser.CellHeight) return nullptr;
  // Rows of neighbouring cells lie side by side in the sheet, so the step is a whole sheet row of
  // RGB pixels, not a cell row. With a sheet 240 pixels wide, row 2 starts 1440 bytes after row 0.
  return cell + std::size_t(y) * std::size_t(browser.SheetWidth) * 3;
}

// Reads the header and body of the open file into the work slot 0. Throws
// (through the read primitives) on a cut-short file; false on a wrong
// header.
bool ReadMaterialBody(const std::string& name) {
  double version = 0;
  if (!ReadMaterialHeaderStart(version)) return false;
  if (ReadLineView() != "DATE") return false;
  ReadLineView();
  // Must be set before the first tag is read, since the conversion of old values goes by it. The
  // caller's ReaderStateScope puts the former version back.
  FileVersion = version;
  MaterialFileLoading = 1;
  // Defaults go in before the tags, so whatever the file leaves out has a defined value and
  // nothing remains from an earlier load into slot 0. The name follows for the same reason: a name
  // in the file can still replace it.
  InitMaterialDefaults(0, 0);
  MaterialName[0] = name;
  // Lives outside the loop so that every ReadMaterialTag call gets the same variable. It starts
  // outside the valid layers 0..2, meaning no layer yet.
  std::int16_t landscapeLayer = -1;
  for (;;) {
    const std::string line = ReadTextLine();
    if (line == ">EOF") break;
    if (!IsTagLine(line)) continue;
    if (line == ">THUMBNAIL_RGB") {
      std::int32_t width = 0, height = 0;
      ReadIntPairLine(width, height);
      // Each side is tested by itself because two negative sides would give a positive size: -80 x
      // -60 x 3 is 14400.
      if (width < 0 || height < 0) FailFileRead();
      const std::int64_t bytes = std::int64_t(width) * std::int64_t(height) * 3;
      if (bytes > DataBytesLeft()) FailFileRead();
      SkipFileBytes(bytes);
      continue;
    }
    // Material tags come first, then typed blocks are skipped by their count. Without the skip
    // their contents would be scanned as lines, and one that looked like a tag would be acted on.
    // Other tags are simply passed over.
    if (ReadMaterialTag(-1, 0, line, landscapeLayer)) continue;
    if (const BlockType type = BlockTypeOfLine(line); type != BlockType::None) SkipTypedBlock(type);
  }
  return true;
}

// Reads the loaded file into material; see LoadMaterialFile.
bool LoadOpenMaterialFile(int material, const std::string& name) {
  // Stays alive until the return, so UndoMode is still 0 while the values are copied from slot 0
  // to the material.
  const ReaderStateScope scope;
  bool headerGood = false;
  // Two separate results: read is false when a read primitive threw, headerGood is false when the
  // start was wrong but nothing threw. Both must be true for the copy. The file is closed before
  // either is looked at.
  const bool read = CatchFileReadFailure([&] { headerGood = ReadMaterialBody(name); });
  CloseDataFile();
  // A body cut short or broken after a good header is no material file
  // either; the material in use keeps what it had.
  if (!headerGood || !read) {
    ReportWrongFileType(MaterialFileKind);
    LastErrorCode = 0;
    return false;
  }
  CopyMaterialValues(0, material);
  return true;
}

}  // namespace

// ---- Library state ----------------------------------------------------------------

std::string MaterialLibraryFolderPath() {
  std::string root = LibraryBrowsers[LibraryMaterials].Folder;
  // An empty root gets no slash, so the result stays relative, as in "trees/", instead of pointing
  // at the file system root.
  if (!root.empty() && root.back() != '/') root += '/';
  return root + MaterialSubFolder;
}

std::string MaterialLibraryItemPath(int item) {
  // The project listing clears MaterialLibraryFiles, so in that mode every item gives "".
  if (item < 1 || std::size_t(item) > MaterialLibraryFiles.size()) return "";
  return MaterialLibraryFolderPath() + MaterialLibraryFiles[std::size_t(item - 1)];
}

// ---- Files ----------------------------------------------------------------------------

bool WriteMaterialFile(const std::string& path, int material) {
  // Slot 0 is the readers' work slot and is refused here as a target or source.
  if (material < 1 || material > MaterialCount) return false;
  WriteErrorFlag = 0;
  if (ValidateFilePath(path, true, false) != 1) return false;
  const BusyPointer busy;
  WriteBudget = GetWriteBudget(path);
  if (!OpenDataFileForWriting(path)) {
    CloseDataFile(1);
    return false;
  }
  // ReadMaterialHeaderStart takes this line raw with two more bytes, so its line end must be two
  // bytes long. The next four lines must keep their order, and the date line must be present even
  // though its text is ignored.
  WriteTextLine(MaterialFileMagic);
  WriteTextLine("VERSION");
  WriteTextLine(MaterialVersionText);
  WriteTextLine("DATE");
  WriteTextLine(DateText());
  WriteMaterialBlock(material);
  WriteTextLine(">EOF");
  // On failure the temporary file is gone and the old file, if any, is as
  // it was.
  const bool committed = CommitDataFileOrReport();
  CloseDataFile(1);
  return committed;
}

bool LoadMaterialFile(const std::string& path, int material, const std::string& name) {
  // Reading goes through one shared data file, so a load is refused while another is open;
  // otherwise the close at the end would hit the other reader's file.
  if (material < 1 || material > MaterialCount || DataFileOpen) return false;
  if (ValidateFilePath(path, false, false) != 1 || !FileExists(path)) return false;
  const BusyPointer busy;
  int error = 0;
  if (!LoadDataFileForReading(path, &error)) {
    if (error == 5)
      ReportAccessDenied();
    else
      ReportFileError();
    return false;
  }
  return LoadOpenMaterialFile(material, name);
}

bool LoadMaterialFromBytes(std::string bytes, int material, const std::string& name) {
  if (material < 1 || material > MaterialCount || DataFileOpen) return false;
  // From here on the path is the same as for a file on disk, including the report and the
  // untouched material on bad data.
  OpenDataMemoryForReading(std::move(bytes));
  return LoadOpenMaterialFile(material, name);
}

// ---- Built-in materials ----------------------------------------------------------------

std::string BuiltInMaterialName(int source) {
  // These names are also the keys by which FindOrAddBuiltInMaterial finds an earlier copy.
  // Changing one makes projects that hold the old name receive a second material.
  switch (source) {
    case BuiltInLandscape: return "ls_dark";
    case BuiltInTransparencyMask: return "_TransMask";
    case BuiltInTreeMask: return "treemask";
    default: return "";
  }
}

bool LoadBuiltInMaterial(int source, int material) {
  const std::string name = BuiltInMaterialName(source);
  // An unknown source has an empty name and leaves here, before the reset below, so the material
  // is unchanged and the switch always meets a known source.
  if (name.empty() || material < 1 || material > MaterialCount) return false;
  const std::size_t m = std::size_t(material);
  InitMaterialDefaults(material, 0);
  MaterialName[m] = name;
  MaterialRecord& r = MaterialRecords[m];
  switch (source) {
    case BuiltInLandscape:
      // Dark earth under the three landscape colour layers (sand, grass
      // and snow-capped rock by height and slope).
      MaterialColour1[m] = {0.30, 0.27, 0.22};
      MaterialColour2[m] = {0.20, 0.18, 0.15};
      r.Shininess = 0.05f;
      r.Roughness = 0.2f;
      r.LandscapeLayersOn = 1;
      for (auto& layer : MaterialLandscapeLayers[m]) layer.On = 1;
      MaterialLandscapeLayers[m][2].Snow = 1;
      break;
    case BuiltInTransparencyMask:
      // The see-through ground of a cut-out: fully transparent, no
      // refraction, no highlight.
      r.TransparentOn = 1;
      r.Transparency = 1.0f;
      r.Density = 1.0f;
      r.SpecularColour = {0, 0, 0};
      break;
    case BuiltInTreeMask:
      // Foliage that covers the mask layer: leaf green with a soft sheen.
      MaterialColour1[m] = {0.18, 0.42, 0.12};
      MaterialColour2[m] = {0.10, 0.28, 0.06};
      r.SpecularColour = {0.2f, 0.3f, 0.2f};
      r.Shininess = 0.1f;
      r.Roughness = 0.3f;
      break;
    default: break;
  }
  return true;
}

int FindOrAddBuiltInMaterial(int source) {
  const std::string name = BuiltInMaterialName(source);
  if (name.empty()) return 0;
  // The match is by exact name only, so a material found this way keeps any edits made to it and
  // is not filled again.
  for (int m = 1; m <= MaterialCount; ++m)
    if (MaterialName[std::size_t(m)] == name) return m;
  if (!AddMaterial(0)) return 0;
  // AddMaterial appends, so the new material's number is the raised MaterialCount.
  LoadBuiltInMaterial(source, MaterialCount);
  return MaterialCount;
}

// ---- Thumbnails and icons -------------------------------------------------------------

bool ReadMaterialThumbnail(const std::string& path, int item) {
  ThumbnailBrowserRecord& browser = MaterialBrowser;
  if (item < 1 || item > browser.Count) return false;
  bool copied = false;
  bool old = false;
  int error = 0;
  // Blackened first, so every way out below, from a missing file to a wrong size, leaves a defined
  // cell without further work.
  FillBrowserCell(browser, item, 0);
  if (FileExists(path) && !DataFileOpen && LoadDataFileForReading(path, &error)) {
    const ReaderStateScope scope;
    CatchFileReadFailure([&] {
      double version = 0;
      if (!ReadMaterialHeaderStart(version)) return;
      // Written as a negation so that a version that is not a number counts as old too. The shadow
      // fill waits until the file is closed.
      if (!(version >= 8)) {
        old = true;
        return;
      }
      for (;;) {
        const std::string line(ReadLineView());
        if (line == ">EOF") return;
        std::int64_t width = 0, height = 0;
        if (line == ">MAT_THUMB") {
          ReadLineView();
          const std::int64_t count = ReadIntLine();
          // With another count both sides stay 0, the size test below fails and the cell stays
          // black.
          if (count == std::int64_t(MaterialThumbnailBytes)) width = 80, height = 60;
        } else if (line == ">THUMBNAIL_RGB") {
          std::int32_t w = 0, h = 0;
          ReadIntPairLine(w, h);
          width = w, height = h;
        } else {
          continue;
        }
        // The pixels go straight into the sheet without scaling, so both sides must equal the
        // cell's. The first thumbnail tag ends the search whether its picture fits or not.
        if (width == browser.CellWidth && height == browser.CellHeight) {
          for (int y = 0; y < browser.CellHeight; ++y) {
            std::uint8_t* row = SheetCellRow(browser, item, y);
            if (row == nullptr) return;
            // Copied row by row because the cell's rows are not contiguous in the sheet. If the
            // data ends midway, the rows already read stay and the result is false.
            ReadBlockBytes(row, std::size_t(browser.CellWidth) * 3);
          }
          copied = true;
        }
        return;
      }
    });
    // Inside the branch on purpose: when DataFileOpen stopped the load, the open file belongs to
    // someone else and must not be closed here.
    CloseDataFile();
  }
  if (old) FillBrowserCell(browser, item, CellFill(true));
  return copied;
}

bool MakeMaterialThumbnail(int material, const std::uint8_t* rgb, int width, int height) {
  if (material < 1 || material > MaterialCount || rgb == nullptr || width < 1 || height < 1) return false;
  // Scaling and sharpening work on local buffers, so a failure in either leaves the stored
  // thumbnail and HasThumbnail as they were.
  std::array<std::uint8_t, MaterialThumbnailBytes> scaled{}, sharp{};
  if (!ResizeImageFiltered(rgb, width, height, scaled.data(), 80, 60, 3) ||
      !SharpenImage(scaled.data(), 80, 60, sharp.data(), 20, 3)) {
    ReportImageLibraryError();
    return false;
  }
  const std::size_t m = std::size_t(material);
  MaterialThumbnail[m] = sharp;
  MaterialRecords[m].HasThumbnail = 1;
  std::array<std::uint8_t, 26 * 26 * 3> region{};
  // The region covers columns 32 to 57 and rows 14 to 39 of the sharpened picture, so it lies
  // wholly inside 80 x 60.
  if (!CropImage(sharp.data(), 80, 60, region.data(), 32, 14, 26, 26, 3) ||
      !ResizeImage(region.data(), 26, 26, MaterialIcon[m].data(), 14, 14, 3)) {
    ReportImageLibraryError();
    return false;
  }
  // In library mode the cell of this number shows a file, not this material, so the sheet is left
  // alone.
  if (MaterialLibraryMode == 0) CopyMaterialThumbnailToSheet(material);
  return true;
}

void CopyMaterialThumbnailToSheet(int material) {
  ThumbnailBrowserRecord& browser = MaterialBrowser;
  // The loop copies fixed rows of 80 x 3 = 240 bytes, which is only right for cells of exactly
  // this size.
  if (material < 1 || material > MaterialCount || browser.CellWidth != 80 || browser.CellHeight != 60) return;
  const std::size_t m = std::size_t(material);
  for (int y = 0; y < 60; ++y) {
    std::uint8_t* row = SheetCellRow(browser, material, y);
    if (row == nullptr) return;
    if (MaterialRecords[m].HasThumbnail)
      std::memcpy(row, MaterialThumbnail[m].data() + std::size_t(y) * 240, 240);
    else
      std::memset(row, 0x8E, 240);  // the preview frame's grey: no picture yet
  }
}

// ---- Listings ---------------------------------------------------------------------------

void ListProjectMaterials() {
  const BusyPointer busy;
  ThumbnailBrowserRecord& browser = MaterialBrowser;
  browser.Count = std::max(0, MaterialCount);
  MaterialLibraryNames.clear();
  MaterialLibraryFiles.clear();
  for (int m = 1; m <= MaterialCount; ++m) MaterialLibraryNames.push_back(MaterialName[std::size_t(m)]);
  // Comes after Count is set and before any cell is drawn, since a later reset would affect the
  // pictures just copied.
  ResetBrowserSheet(browser);
  for (int m = 1; m <= MaterialCount; ++m) CopyMaterialThumbnailToSheet(m);
  // With item 5 selected and 3 materials left, both selections return to 1. With an empty project
  // Selected is still 1 while CurrentMaterial becomes 0.
  if (browser.Count < browser.Selected) {
    browser.Selected = 1;
    CurrentMaterial = MaterialCount > 0 ? 1 : 0;
  }
  if (MaterialCount > 0 && CurrentMaterial >= 1) browser.Selected = CurrentMaterial;
}

void ListLibraryMaterials() {
  const BusyPointer busy;
  ThumbnailBrowserRecord& browser = MaterialBrowser;
  std::vector<std::pair<std::string, std::string>> items;
  for (std::string& file : ListFolder(MaterialLibraryFolderPath(), "*"))
    if (IsMaterialFileName(file)) items.emplace_back(LowerCaseOf(file.substr(0, file.size() - 4)), file);
  // Sorted by the shown name; "A.mat" and "a.mat" stay two items, each
  // opened by its own name.
  std::sort(items.begin(), items.end());
  MaterialLibraryNames.clear();
  MaterialLibraryFiles.clear();
  for (auto& [name, file] : items) {
    MaterialLibraryNames.push_back(std::move(name));
    MaterialLibraryFiles.push_back(std::move(file));
  }
  // The strings were moved out above, but the vector keeps its length, so the count still holds.
  browser.Count = std::int32_t(items.size());
  ResetBrowserSheet(browser);
  for (int item = 1; item <= browser.Count; ++item) ReadMaterialThumbnail(MaterialLibraryItemPath(item), item);
  if (browser.Count < browser.Selected) browser.Selected = 1;
  MaterialLibrarySelection.assign(std::size_t(browser.Count), 0);
  // Selected is 1-based and must be at least 1 here; the line before the last only brings down
  // values beyond the list.
  if (browser.Count > 0) MaterialLibrarySelection[std::size_t(browser.Selected - 1)] = 1;
}

void ListMaterialBrowser() {
  if (MaterialLibraryMode == 0)
    ListProjectMaterials();
  else
    ListLibraryMaterials();
}

void SelectLibraryItem(int item, bool shift, bool ctrl) {
  if (item < 1 || std::size_t(item) > MaterialLibrarySelection.size()) return;
  // Moves to the clicked item in every case, even when shift then takes that item out of the
  // selection.
  MaterialBrowser.Selected = item;
  std::int16_t& entry = MaterialLibrarySelection[std::size_t(item - 1)];
  if (shift && !ctrl) {
    // Keeps shift from emptying the selection: with items 2 and 4 selected, shift on 4 leaves 2,
    // and shift on 2 then does nothing.
    if (SelectedLibraryItemCount() > 1) entry = 0;
  } else if (ctrl && !shift) {
    entry = 1;
  } else {
    // Also reached with shift and ctrl held together, which therefore acts like a plain click.
    std::fill(MaterialLibrarySelection.begin(), MaterialLibrarySelection.end(), 0);
    entry = 1;
  }
}

int SelectedLibraryItemCount() {
  return int(std::count(MaterialLibrarySelection.begin(), MaterialLibrarySelection.end(), 1));
}

}  // namespace hv
