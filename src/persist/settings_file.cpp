// The settings file (settings_file.h).
//
// Contents: shared pieces / writing / reading / ranges

#include "persist/settings_file.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "animation/keys.h"
#include "persist/file_checks.h"
#include "persist/project_library.h"
#include "persist/project_paths.h"
#include "persist/tagged_text.h"
#include "persist/undo_limits.h"
#include "platform/files.h"
#include "platform/system.h"
#include "render/render_settings.h"
#include "scenetree/side_panel_box.h"
#include "ui/alerts.h"
#include "ui/interface_scheme.h"
#include "ui/reports.h"
#include "viewport/display_options.h"
#include "viewport/opengl.h"
#include "viewport/viewport_records.h"

namespace hv {

// ---- Shared pieces -------------------------------------------------------------

namespace {

// The colours the file keeps, in the order it writes them (5 is not kept).
constexpr int StoredColours[] = {1, 2, 3, 4, 6, 7, 8};

// The recent library folder tags by library index (0 projects, 1
// materials, 2 backgrounds, 3 landscapes, 4 colour maps).
constexpr std::array<const char*, LibraryCount> RecentFolderTags = {
    ">PROVBPATHS", ">MATVBPATHS", ">BKGVBPATHS", ">LSCVBPATHS", ">COLVBPATHS"};

constexpr int StoredBitmapPaths = 6;  // ">BITMAPPATH1" .. ">BITMAPPATH6"

// The colour copies the drawing uses: channels x 255, rounded, 0..255.
void DeriveColourCopies() {
  // Entries count from 1, so slot 0 of both tables is left alone. A channel of 0.5 gives 127.5,
  // which rounds to 128 in the default rounding mode.
  for (int entry = 1; entry <= InterfaceColourCount; ++entry)
    for (int c = 0; c < 3; ++c) {
      const double value = std::nearbyint(InterfaceColours[std::size_t(entry)][std::size_t(c)] * 255.0);
      // The finite test comes before the cast because turning a NaN into an integer is undefined,
      // and std::clamp would let it through. An infinite channel becomes 0, not 255.
      InterfaceColourBytes[std::size_t(entry)][std::size_t(c)] =
          std::int32_t(std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 255.0));
    }
  // Entry 4 is the window colour. It is packed only after the loop, when its bytes are up to date.
  const auto& window = InterfaceColourBytes[4];
  ViewportBackRgb = Rgb(window[0], window[1], window[2]);
}

}  // namespace

// ---- Writing ---------------------------------------------------------------------

void WriteViewportSettingsBlock(int viewport) {
  // The number indexes two tables below, so one outside them writes nothing at all, not even the
  // opening tag.
  if (viewport < 1 || viewport > ViewportRecordMax) return;
  const ViewportRecord& r = ViewportRecords[std::size_t(viewport)];
  WriteTextLine(">VIEWPORT");
  WriteTextLine(">VIEW");
  WriteIntLine(r.ViewKind);
  WriteTextLine(">VPSHADING");
  WriteIntLine(r.DisplayMode);
  WriteTextLine(">VPTXT");
  WriteIntLine(r.Textures);
  WriteTextLine(">VPLINES");
  WriteIntLine(r.Lines);
  WriteTextLine(">VPSHLINES");
  WriteIntLine(r.ShadedLines);
  WriteTextLine(">VPNORMALS");
  WriteIntLine(r.Normals);
  WriteTextLine(">VPSKIN_TRANS");
  WriteIntLine(r.SkinTransparency);
  WriteTextLine(">VPSKIN_HIDE");
  WriteIntLine(r.SkinHidden);
  WriteTextLine(">VPBONE_HIDE");
  WriteIntLine(r.BonesHidden);
  WriteTextLine(">VPBITMAPON");
  WriteIntLine(r.PictureOn);
  WriteTextLine(">VPBITMAP");
  WriteTextLine(ViewportBitmapFile[std::size_t(viewport)]);
  // The record keeps height before width; the file has them the other way.
  WriteTextLine(">VP_RSIZE");
  WriteRealPairLine(r.WidthFraction, r.HeightFraction);
  WriteTextLine(">END_VIEWPORT");
}

namespace {

// Writes the lines in the order the reader expects. The magic, "DATE" and the date are found by
// position and must stay the first three lines; what follows is found by tag.
void WriteSettingsLines(int mode) {
  WriteTextLine(SettingsMagic);
  WriteTextLine("DATE");
  WriteTextLine(DateText());
  // Without mode 1 the file holds no viewport blocks, and the next load then counts none.
  if (mode == 1) {
    WriteIntTag(">VPMODE", ViewportLayout);
    for (int v = 1; v <= std::min<int>(ViewportCount, LayoutViewportMax); ++v)
      WriteViewportSettingsBlock(v);
    WriteIntTag(">OSELW", SidePanelWidth);
  }
  // A bare flag is written only when on, and the reader clears it before the tags. The grid switch
  // carries a number instead, because a missing ">VPGRID" is read as on.
  if (ShowAsBox == 1) WriteTextLine(">SHOWASBOX_ON");
  if (OpenGlOn) WriteTextLine(">OPENGL_ON");
  WriteIntTag(">VPGRID", GridOn);
  WriteTextLine(">VPGRIDW");
  WriteRealLine(GridWidth);
  if (SnapOn != 0) WriteTextLine(">VPSNAPON");
  WriteIntTag(">VPSNAPM", SnapMode);

  // Channels go out as 0..255, so 0.2 is written as 51 and read back as 51 / 255. Entry 4 has to
  // precede entry 8, because reading 4 also fills 8.
  for (int entry : StoredColours) {
    const auto& colour = InterfaceColours[std::size_t(entry)];
    WriteTextLine(InterfaceColourTags[std::size_t(entry)]);
    WriteReal3Line(std::nearbyint(colour[0] * 255.0), std::nearbyint(colour[1] * 255.0),
                   std::nearbyint(colour[2] * 255.0));
  }

  WriteIntTag(">FACETOBCOLOR", FacetObjectColourOn);
  WriteIntTag(">PREVQUAL", PreviewQuality);
  WriteIntTag(">PREVRES", PreviewResolution);
  WriteIntTag(">AUTOPREVIEW", AutoPreview);
  WriteIntTag(">FORCETRACKS", ForcedTrackMask);
  WriteIntTag(">ISFORCETRACKCHILDS", ForceTrackChildren);
  WriteIntTag(">ISFORCETRACKTREE", ForceTrackTree);

  // The folder line follows even when the folder is empty or not in use, since the reader takes
  // two values after this tag.
  WriteIntTag(">TEMP", OwnTempFolderOn);
  WriteTextLine(TempFolder);

  for (int kind = 0; kind < LibraryCount; ++kind) {
    const auto& folders = RecentLibraryFolders[std::size_t(kind)];
    const int count = std::clamp<int>(RecentLibraryFolderCount[std::size_t(kind)], 0,
                                      RecentLibraryFolderSlots);
    // The number written must equal the lines that follow, because the reader takes exactly that
    // many. Rows "A", empty, "C" are written as 2, "A", "C" and come back in rows 0 and 1.
    int kept = 0;
    for (int row = 0; row < count; ++row) kept += folders[std::size_t(row)].empty() ? 0 : 1;
    WriteIntTag(RecentFolderTags[std::size_t(kind)], kept);
    for (int row = 0; row < count; ++row)
      if (!folders[std::size_t(row)].empty()) WriteTextLine(folders[std::size_t(row)]);
  }

  WriteIntTag(">PROPATHS", RecentCount);
  // The bound is inclusive: RecentCount names the last row in use, so 9 covers ten rows, written
  // with tags 1 to 10. The clamp keeps the last row inside the table whatever the count holds.
  for (int k = 0; k <= std::clamp<int>(RecentCount, 0, RecentProjectSlots - 1); ++k) {
    // An empty row is left out, but the others keep their numbers: with row 1 empty the tags are
    // ">PROJECTPATH1" and ">PROJECTPATH3".
    if (RecentProjects[std::size_t(k)].empty()) continue;
    WriteTextLine(">PROJECTPATH" + std::to_string(k + 1));
    WriteTextLine(RecentProjects[std::size_t(k)]);
  }
  for (int n = 1; n <= StoredBitmapPaths; ++n) {
    if (BitmapPaths[std::size_t(n - 1)].empty()) continue;
    WriteTextLine(">BITMAPPATH" + std::to_string(n));
    WriteTextLine(BitmapPaths[std::size_t(n - 1)]);
  }

  WriteIntTag(">JPG_COMPRESSION", JpgQuality);
  WriteIntTag(">UNDOMAX", UndoMax);
  WriteIntTag(">UNDOMEMMAX", UndoMemoryMax);
  WriteIntTag(">DRWPATHMODE", MotionPathMode);
  WriteIntTag(">DRWPATHCHILDS", MotionPathChildren);
  // The reader's loop stops at this tag, so it has to be the last line.
  WriteTextLine(">EOF");
}

}  // namespace

void SaveSettingsFile(int mode) {
  // Without a path there is nothing to write to, and the call changes no state.
  if (SettingsFile.empty()) return;
  // The save runs with UndoMode at 0 whatever the caller had, and the old value is put back at the
  // end. A return added in between would leave the mode changed.
  const std::uint8_t undoMode = UndoMode;
  UndoMode = 0;
  // The error flag and the budget are set afresh before the file is opened, so the outcome of an
  // earlier write does not carry over into this one.
  WriteErrorFlag = 0;
  WriteBudget = GetWriteBudget(SettingsFile);
  // The lines go to a file beside the old one, which is replaced only once
  // every line is written: a full disk keeps the previous settings.
  if (OpenDataFileForWriting(SettingsFile)) {
    WriteSettingsLines(mode);
    CommitDataFileOrReport();
  }
  // Runs whether or not the file could be opened, so both ways end in the same closed state.
  CloseDataFile(1);
  UndoMode = undoMode;
}

// ---- Reading -------------------------------------------------------------------------

namespace {

// The viewport whose block is being read (0 before the first; past
// SettingsViewportBlockMax the blocks are read and dropped).
int g_viewportBlock = 0;

// Block numbers index ViewportRecords directly, from 1. Null means the tags being read have no
// record to go to, and callers must still read the values.
ViewportRecord* BlockRecord() {
  if (g_viewportBlock < 1 || g_viewportBlock > SettingsViewportBlockMax) return nullptr;
  return &ViewportRecords[std::size_t(g_viewportBlock)];
}

void StartViewportBlock() {
  // The counter goes on past the limit. A fifth block thus finds no record and is dropped, instead
  // of overwriting the fourth, and StoredViewportBlocks stays at 4.
  ++g_viewportBlock;
  ViewportRecord* r = BlockRecord();
  if (r == nullptr) return;
  StoredViewportBlocks = g_viewportBlock;
  // The buffers and pictures of a stored block are made when the viewport
  // is; only the block's options are taken over.
  if (r->Bitmap != 0) DeleteObject(r->Bitmap);
  if (r->PictureBitmap != 0) DeleteObject(r->PictureBitmap);
  HeapFree(r->ColourBuffer);
  HeapFree(r->DepthBuffer);
  HeapFree(r->PictureRgb);
  // The handles and pointers are cleared right after their release, so nothing later draws with
  // them or releases them a second time.
  r->Bitmap = 0;
  r->PictureBitmap = 0;
  r->ColourBuffer = nullptr;
  r->DepthBuffer = nullptr;
  r->PictureRgb = nullptr;
  // The picture starts off and with a stand-by name; ">VPBITMAPON" and ">VPBITMAP" further down in
  // the block replace both.
  r->PictureOn = 0;
  ViewportBitmapFile[std::size_t(g_viewportBlock)] = "test.tga";
}

// A tag of a viewport block; false when the tag is none.
bool ReadViewportTag(std::string_view tag) {
  // Values of a block without a record land in this scratch record. Skipping the reads instead
  // would leave the value lines in the file to be met as tags.
  ViewportRecord scratch;
  ViewportRecord* r = BlockRecord();
  ViewportRecord& record = r != nullptr ? *r : scratch;
  // The value is clamped before it is narrowed to 16 bits, so a huge number cannot wrap into the
  // valid range.
  if (tag == ">VIEW") record.ViewKind = std::int16_t(std::clamp(ReadIntLine(), 0, SettingsViewKindMax));
  else if (tag == ">VPSHADING") record.DisplayMode = std::int16_t(std::clamp(ReadIntLine(), 0, SettingsDisplayModeMax));
  else if (tag == ">VPTXT") record.Textures = ReadWordLine();
  else if (tag == ">VPLINES") record.Lines = ReadWordLine();
  else if (tag == ">VPSHLINES") record.ShadedLines = ReadWordLine();
  else if (tag == ">VPNORMALS") record.Normals = ReadWordLine();
  else if (tag == ">VPSKIN_TRANS") record.SkinTransparency = ReadIntLine();
  else if (tag == ">VPSKIN_HIDE") record.SkinHidden = ReadIntLine();
  else if (tag == ">VPBONE_HIDE") record.BonesHidden = ReadIntLine();
  else if (tag == ">VPBITMAPON") record.PictureOn = ReadIntLine();
  else if (tag == ">VPBITMAP") {
    // The line is read before the record is tested, which keeps the place in the file for dropped
    // blocks too.
    std::string file = ReadTextLine();
    if (r != nullptr) ViewportBitmapFile[std::size_t(g_viewportBlock)] = std::move(file);
  } else if (tag == ">VP_RSIZE") {
    double width = 0, height = 0;
    ReadRealPairLine(width, height);
    record.WidthFraction = width;
    record.HeightFraction = height;
  } else {
    // The end tag is recognised and changes nothing. The block number stays until the next
    // ">VIEWPORT" raises it.
    return tag == ">END_VIEWPORT";
  }
  return true;
}

bool ReadColourTag(std::string_view tag) {
  for (int entry : StoredColours) {
    if (tag != InterfaceColourTags[std::size_t(entry)]) continue;
    double r = 0, g = 0, b = 0;
    ReadReal3Line(r, g, b);
    auto& colour = InterfaceColours[std::size_t(entry)];
    // Turns 0..255 back into 0..1, so 51 becomes 0.2. A value such as 300 gives more than 1 here
    // and is cut to 1 later by ClampSettingsValues.
    colour = {r / 255.0, g / 255.0, b / 255.0};
    // Files without ">COL_AW" (which follows) take the window colour.
    if (entry == 4) InterfaceColours[8] = colour;
    return true;
  }
  return false;
}

// Handles the tags with one number on the next line. A false return means nothing was read, so the
// caller can offer the same tag to the next reader. The JPG quality and undo limits get their
// ranges after the whole file is read.
bool ReadNumberTag(std::string_view tag) {
  if (tag == ">FACETOBCOLOR") FacetObjectColourOn = ReadWordLine();
  else if (tag == ">PREVQUAL") PreviewQuality = ReadWordLine();
  else if (tag == ">PREVRES") PreviewResolution = ReadWordLine();
  else if (tag == ">AUTOPREVIEW") AutoPreview = ReadWordLine();
  else if (tag == ">FORCETRACKS") ForcedTrackMask = std::uint32_t(ReadIntLine());
  else if (tag == ">ISFORCETRACKCHILDS") ForceTrackChildren = ReadIntLine();
  else if (tag == ">ISFORCETRACKTREE") ForceTrackTree = ReadIntLine();
  else if (tag == ">JPG_COMPRESSION") JpgQuality = ReadWordLine();
  else if (tag == ">UNDOMAX") UndoMax = ReadIntLine();
  else if (tag == ">UNDOMEMMAX") UndoMemoryMax = ReadIntLine();
  else if (tag == ">DRWPATHMODE") MotionPathMode = ReadWordLine();
  else if (tag == ">DRWPATHCHILDS") MotionPathChildren = ReadWordLine();
  else return false;
  return true;
}

// ">PROJECTPATH1" .. ">PROJECTPATH10" and ">BITMAPPATH1" .. ">BITMAPPATH6":
// the number after the prefix, 0 when the tag is not one of them.
int TagNumber(std::string_view tag, std::string_view prefix, int highest) {
  // A tag equal to the bare prefix has no digits and gives 0, the same answer as a foreign tag.
  if (tag.size() <= prefix.size() || tag.substr(0, prefix.size()) != prefix) return 0;
  int n = 0;
  for (char c : tag.substr(prefix.size())) {
    // Testing n before each further digit stops a long number before it can overflow. With a
    // highest of 10, "123" reaches 12 and is refused at the "3", while "10" passes.
    if (c < '0' || c > '9' || n > highest) return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= highest ? n : 0;
}

bool ReadListTag(std::string_view tag) {
  for (int kind = 0; kind < LibraryCount; ++kind) {
    if (tag != RecentFolderTags[std::size_t(kind)]) continue;
    // The count is used as it stands in the file: a negative one reads no lines and is stored as
    // 0. One of 12 reads twelve lines and keeps the first eight.
    const int count = ReadIntLine();
    auto& folders = RecentLibraryFolders[std::size_t(kind)];
    // Every listed line is read, so the file stays in step; the table keeps
    // its eight rows.
    for (int row = 0; row < count; ++row) {
      std::string folder = ReadTextLine();
      if (row < RecentLibraryFolderSlots) folders[std::size_t(row)] = std::move(folder);
    }
    RecentLibraryFolderCount[std::size_t(kind)] = std::clamp(count, 0, RecentLibraryFolderSlots);
    // Points the library browser at the first listed folder. With a count of 0 the row may hold an
    // older entry, so the browser keeps its folder.
    if (count > 0) LibraryBrowsers[std::size_t(kind)].Folder = folders[0];
    return true;
  }
  if (tag == ">PROPATHS") {
    // The number is stored unchecked here and is brought to 0..9 once reading has ended.
    RecentCount = ReadIntLine();
    return true;
  }
  // Zero serves as "not this tag", which works because the numbering in the file starts at 1; the
  // row is one less.
  if (const int k = TagNumber(tag, ">PROJECTPATH", RecentProjectSlots)) {
    RecentProjects[std::size_t(k - 1)] = ReadTextLine();
    return true;
  }
  if (const int n = TagNumber(tag, ">BITMAPPATH", StoredBitmapPaths)) {
    BitmapPaths[std::size_t(n - 1)] = ReadTextLine();
    return true;
  }
  return false;
}

// Tries the readers in turn until one takes the tag. They both test a tag and read its values, so
// each may be called only once per tag; that is why the branches behind them are empty.
void ReadSettingsTag(std::string_view tag) {
  if (tag == ">VPMODE") ViewportLayout = ReadWordLine();
  else if (tag == ">VIEWPORT") StartViewportBlock();
  else if (ReadViewportTag(tag)) {
  } else if (tag == ">OSELW") SidePanelWidth = ReadIntLine();
  else if (tag == ">OPENGL_ON") OpenGlOn = 255;
  else if (tag == ">VPGRID") GridOn = ReadWordLine();
  else if (tag == ">VPGRIDW") GridWidth = ReadRealLine();
  else if (tag == ">VPSNAPON") SnapOn = 1;
  else if (tag == ">VPSNAPM") SnapMode = ReadWordLine();
  else if (tag == ">SHOWASBOX_ON") ShowAsBox = 1;
  else if (ReadColourTag(tag) || ReadNumberTag(tag) || ReadListTag(tag)) {
  } else if (tag == ">TEMP") {
    // Both lines are read before the rights are looked at, so a user without them still ends at
    // the right place in the file.
    OwnTempFolderOn = ReadWordLine();
    TempFolder = ReadTextLine();
    // An own temporary folder is offered to those who may write the
    // program folder only.
    if (!AdministratorOrOldSystem) OwnTempFolderOn = 0;
  }
  // Every other tag is passed over.
}

void ReadSettingsBody() {
  // A wrong first or second line returns before any setting is touched, so the values from before
  // the load remain.
  if (ReadLineView() != SettingsMagic) return;
  if (ReadLineView() != "DATE") return;
  ReadLineView();  // the date of writing, not used
  // Flags that are written only when on read as off when their tag is
  // missing.
  g_viewportBlock = 0;
  StoredViewportBlocks = 0;
  ShowAsBox = 0;
  // Not every default is off: a file without ">VPGRID" shows the grid, and one without
  // ">DRWPATHMODE" gets mode 1. All of these must be set before the loop, or they would overwrite
  // what the tags gave.
  GridOn = 1;
  SnapOn = 0;
  OpenGlOn = 0;
  MotionPathMode = 1;
  MotionPathChildren = 0;
  for (std::string tag = ReadNextTag(); tag != ">EOF"; tag = ReadNextTag()) ReadSettingsTag(tag);
}

}  // namespace

void LoadSettingsFile() {
  SettingsFileFound = 0;
  if (!SettingsFile.empty() && FileExists(SettingsFile) && !FolderExists(SettingsFile)) {
    // Set before the file is opened, so 255 tells that the file exists, not that it could be read.
    SettingsFileFound = 255;
    const std::uint8_t undoMode = UndoMode;
    UndoMode = 0;
    int error = FileOk;
    if (LoadDataFileForReading(SettingsFile, &error)) {
      // A file cut short keeps what was read before its end.
      CatchFileReadFailure(ReadSettingsBody);
      // Runs after a complete read and after one that broke off, because the values taken before
      // the break are kept and need their ranges as well.
      ClampSettingsValues();
    }
    UndoMode = undoMode;
  }
  CloseDataFile(1);
  // Comes last and runs even without a file, so the byte copies match the clamped colours, or the
  // built-in ones when nothing was read.
  DeriveColourCopies();
}

// ---- Ranges -----------------------------------------------------------------------------

void ClampSettingsValues() {
  UndoMax = std::clamp(UndoMax, SettingsUndoMaxMin, SettingsUndoMaxMax);
  UndoMemoryMax = std::clamp(UndoMemoryMax, SettingsUndoMemoryMin, SettingsUndoMemoryMax);
  // The limit is 9 and not 10 because the value is the last row's index, as the writer's inclusive
  // loop uses it.
  RecentCount = std::clamp(RecentCount, 0, SettingsRecentCountMax);
  // A bad layout number does not go to the nearest bound: both 0 and a number past the end give
  // the last layout.
  if (ViewportLayout < 1 || ViewportLayout > LayoutCount) ViewportLayout = LayoutCount;
  StoredViewportBlocks = std::clamp(StoredViewportBlocks, 0, SettingsViewportBlockMax);
  // All four records are checked, including those the file had no block for.
  for (int v = 1; v <= SettingsViewportBlockMax; ++v) {
    ViewportRecord& r = ViewportRecords[std::size_t(v)];
    r.ViewKind = std::int16_t(std::clamp<int>(r.ViewKind, 0, SettingsViewKindMax));
    r.DisplayMode = std::int16_t(std::clamp<int>(r.DisplayMode, 0, SettingsDisplayModeMax));
  }
  // std::clamp hands a NaN back unchanged, so it must be caught first. An infinite width also
  // becomes 100 here, not the upper limit.
  if (!std::isfinite(GridWidth)) GridWidth = 100.0;
  GridWidth = std::clamp(GridWidth, SettingsGridWidthMin, SettingsGridWidthMax);
  JpgQuality = std::int16_t(std::clamp<int>(JpgQuality, SettingsJpgQualityMin, SettingsJpgQualityMax));
  for (auto& count : RecentLibraryFolderCount) count = std::clamp(count, 0, RecentLibraryFolderSlots);
  for (auto& colour : InterfaceColours)
    for (double& channel : colour) channel = std::isfinite(channel) ? std::clamp(channel, 0.0, 1.0) : 0.0;
}

}  // namespace hv
