// Landscape files and the undo ring (landscape_file.h).
//
// Contents: the parameter table / writing / reading / thumbnails / ring
#include "landscape/landscape_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/scene.h"
#include "landscape/landscape_preview.h"
#include "landscape/landscape_state.h"
#include "landscape/terrain.h"
#include "persist/file_checks.h"
#include "persist/project_file.h"
#include "persist/tagged_text.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

namespace {

// ---- The parameter table ------------------------------------------------------
// One row per tag, in file order; the writer and the reader both walk it.
// Rows with Special set are handled by name in both. Ranges are those that
// a read value is clamped to.

enum class Special { None, GridDimension, BoundingBox, EditLimits };

// A plain row sets exactly one of Int and Real; a special row sets neither. As these are member
// pointers, the same row can write from the live parameters and read into a staged block.
struct ParameterRow {
  const char* Tag;
  std::int32_t LandscapeParameterBlock::*Int;
  double LandscapeParameterBlock::*Real;
  double Low, High;
  Special Kind = Special::None;
};

using B = LandscapeParameterBlock;
constexpr double Huge = WorldHalfLimit;

// The extents and the resolution must stay in this table, which is written before the height
// field: the reader works out the expected grid from them when it meets the heights. Low and High
// act on reading alone, so a >CRATERNO of 5000 is read as 1000. The last row has no tag and just
// marks where the edit limits go.
const ParameterRow ParameterTable[] = {
    {">PERLIN", &B::PERLIN, nullptr, 1, 2},
    {">FORMATION", &B::FORMATION, nullptr, 0, 1},
    {">WIDTH", nullptr, &B::WIDTH, 5, Huge},
    {">DEPTH", nullptr, &B::DEPTH, 5, Huge},
    {">RESOLUTION", &B::RESOLUTION, nullptr, LandscapeGridMin, LandscapeGridMax},
    {">GRIDDIMENSION", nullptr, nullptr, 0, 0, Special::GridDimension},
    {">HEIGHT", nullptr, &B::HEIGHT, -Huge, Huge},
    {">GROUNDLEVEL", nullptr, &B::GROUNDLEVEL, -Huge, Huge},
    {">SCALE", nullptr, &B::SCALE, 0.01, 1},
    {">GRIDDX", nullptr, &B::GRIDDX, 0, Huge},
    {">GRIDDZ", nullptr, &B::GRIDDZ, 0, Huge},
    {"BOUNDINGBOX", nullptr, nullptr, 0, 0, Special::BoundingBox},
    {">PEDESTAL", &B::PEDESTAL, nullptr, 0, 1},
    {">NOISE", &B::NOISE, nullptr, 0, 1},
    {">NOISEINIT", nullptr, &B::NOISEINIT, 0.01, 1},
    {">ITERATION", &B::ITERATION, nullptr, 1, 10},
    {">SMOOTHSLOPE", nullptr, &B::SMOOTHSLOPE, 0.01, 1},
    {">SMOOTHPEAK", nullptr, &B::SMOOTHPEAK, 0.01, 1},
    {">RUGGEDNESS", nullptr, &B::RUGGEDNESS, 0, 1},
    {">FLATBORDER", &B::FLATBORDER, nullptr, 0, 1},
    {">FLATBORDER_R", nullptr, &B::FLATBORDER_R, 0.01, 1},
    {">CLIP", &B::CLIP, nullptr, 0, 1},
    {">CLIPHEIGHT", nullptr, &B::CLIPHEIGHT, -Huge, Huge},
    {">PLATEAU", &B::PLATEAU, nullptr, 0, 1},
    {">PLATEAUHEIGHT", nullptr, &B::PLATEAUHEIGHT, -Huge, Huge},
    {">LIMITINTERPOLHEIGHT", &B::LIMITINTERPOLHEIGHT, nullptr, 0, 1},
    {">INTERPOLHEIGHT", nullptr, &B::INTERPOLHEIGHT, 0, 1},
    {">DIVISION", &B::DIVISION, nullptr, 0, 4},
    {">PEAK", &B::PEAK, nullptr, 0, 1},
    {">PEAKFILTER", nullptr, &B::PEAKFILTER, 0.01, 1},
    {">DUNES", &B::DUNES, nullptr, 0, 1},
    {">DUNESFILTER", nullptr, &B::DUNESFILTER, 0.01, 1},
    {">DUNESROWS", &B::DUNESROWS, nullptr, 1, 20},
    {">DUNESTURB", nullptr, &B::DUNESTURB, 0, 1},
    {">CRATER", &B::CRATER, nullptr, 0, 1},
    {">CRATERNO", &B::CRATERNO, nullptr, 1, 1000},
    {">CRATERSIZE", nullptr, &B::CRATERSIZE, 0.01, 1},
    {">CRACKS", &B::CRACKS, nullptr, 0, 1},
    {">CRACKSNO", &B::CRACKSNO, nullptr, 1, 200},
    {">CRACKSLENGTH", nullptr, &B::CRACKSLENGTH, 0.01, 1},
    {">TERRACE", &B::TERRACE, nullptr, 0, 1},
    {">TERRACENO", &B::TERRACENO, nullptr, 2, 100},
    {">TERRACERATIO", nullptr, &B::TERRACERATIO, 0, 1},
    {nullptr, nullptr, nullptr, 0, 0, Special::EditLimits},
};

// Kept apart because snapshots leave these rows out. FindRow searches them as well, so a file that
// has them is read like any other.
const ParameterRow EditLimitTable[] = {
    {">EDITLIMITYMAX", &B::EDITLIMITYMAX, nullptr, 0, 1},
    {">EDITLIMITYMIN", &B::EDITLIMITYMIN, nullptr, 0, 1},
    {">EDITYMAX", nullptr, &B::EDITYMAX, -Huge, Huge},
    {">EDITYMIN", nullptr, &B::EDITYMIN, -Huge, Huge},
};

// The row without a tag is skipped, as a null pointer cannot be compared with a string view.
// Special rows can be returned too, so the caller checks Kind.
const ParameterRow* FindRow(std::string_view tag) {
  for (const ParameterRow& row : ParameterTable)
    if (row.Tag && tag == row.Tag) return &row;
  for (const ParameterRow& row : EditLimitTable)
    if (tag == row.Tag) return &row;
  return nullptr;
}

// The finite test comes first because std::clamp hands a NaN back unchanged. An infinity also
// gives the fallback, not the nearer bound.
double ClampReal(double v, double low, double high, double fallback) {
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, low, high);
}

// ---- Writing ---------------------------------------------------------------------

void WriteRow(const ParameterRow& row) {
  const B& p = LandscapeParameters;
  if (row.Int)
    WriteIntTag(row.Tag, p.*row.Int);
  else
    WriteRealTag(row.Tag, p.*row.Real);
}

void WriteThumbnail() {
  std::vector<std::uint8_t> pixels(LandscapeThumbnailSize * LandscapeThumbnailSize * 3);
  // Without a thumbnail the tag is left out and the rest of the file is still written; ReadBody
  // does not depend on it.
  if (!MakeLandscapeThumbnail(pixels.data())) {
    ReportImageLibraryError();
    return;
  }
  WriteTextLine(">THUMBNAIL_RGB");
  WriteIntPairLine(LandscapeThumbnailSize, LandscapeThumbnailSize);
  WriteBlockBytes(pixels.data(), pixels.size());
}

// Writes into the data file that the caller has opened. Heights go out only for an edited
// landscape, since an unedited one is generated again from its parameters on reading.
void WriteLandscapeBody(bool snapshot) {
  WriteTextLine(LandscapeFileMagic);
  WriteTextLine("VERSION");
  WriteTextLine(ProjectVersionText);
  WriteTextLine("DATE");
  WriteTextLine(DateText());
  WriteThumbnail();
  for (const ParameterRow& row : ParameterTable) {
    switch (row.Kind) {
      case Special::None: WriteRow(row); break;
      case Special::GridDimension:
        WriteTextLine(row.Tag);
        WriteIntPairLine(LandscapeGridWidth, LandscapeGridDepth);
        break;
      case Special::BoundingBox: {
        const auto& b = LandscapeBounds;
        WriteTextLine(row.Tag);
        // The bounds hold minimum and maximum side by side for each axis, so the even indexes are
        // the minima and the odd ones the maxima.
        WriteReal3Line(b[0], b[2], b[4]);
        WriteReal3Line(b[1], b[3], b[5]);
        break;
      }
      case Special::EditLimits:
        if (!snapshot)
          for (const ParameterRow& limit : EditLimitTable) WriteRow(limit);
        break;
    }
  }
  WriteIntTag(">EDITED", LandscapeEdited);
  if (LandscapeEdited) {
    const int w = LandscapeGridWidth, h = LandscapeGridDepth;
    // Heights are numbered from 1 and stored from 0, with x running fastest: at a width of 129,
    // the height at x 3, z 2 goes to index 131.
    std::vector<float> rows(static_cast<std::size_t>(w) * h);
    for (int z = 1; z <= h; ++z)
      for (int x = 1; x <= w; ++x) rows[static_cast<std::size_t>(z - 1) * w + (x - 1)] = LandscapeHeight(x, z);
    WriteTextLine(">HEIGHTFIELD");
    if (ChargeWriteBudget(static_cast<std::int64_t>(rows.size()) * 4))
      WriteBlock(BlockType::Single, rows.data(), static_cast<std::int64_t>(rows.size()));
  }
  const ColorMap& map = LandscapeColorMap;
  const int n = ColorMapStopCount(map);
  WriteTextLine(">COLORMAP");
  WriteIntLine(n);
  // The first stop has a colour but no position. Stop k from 2 on takes four bytes from 4 * (k -
  // 1), position then colour, so stop 2 fills bytes 4 to 7.
  WriteInt3Line(map[1], map[2], map[3]);
  for (int k = 2; k <= n; ++k) {
    const std::size_t at = std::size_t(4 * (k - 1));
    // Positions are whole percents in memory and fractions in the file: 35 is written as 0.35.
    WriteRealLine(map[at] * 0.01);
    WriteInt3Line(map[at + 1], map[at + 2], map[at + 3]);
  }
  WriteTextLine(">EOF");
}

// ---- Reading -------------------------------------------------------------------------

struct Staged {
  // Everything read is gathered here first, so a read that fails halfway can simply be dropped.
  B Parameters;
  std::array<double, 6> Bounds{};
  std::int16_t Edited = 0;
  std::vector<float> Heights;  // W x H, rows from z = 1, when read
  ColorMap Map{};
  // Tells a file without a colour map from one that has it; without one the current map stays.
  bool HasMap = false;
};

// Clamping keeps 300 at 255, where a plain cast would wrap it to 44.
std::uint8_t ByteOf(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// The grid that the staged extents and resolution give.
std::pair<int, int> StagedGrid(const B& p) {
  // ComputeLandscapeGrid takes the resolution as an argument but the extents from the live
  // parameters, so the staged extents are lent to it and the whole block is put back before
  // returning.
  const B saved = LandscapeParameters;
  LandscapeParameters.WIDTH = p.WIDTH;
  LandscapeParameters.DEPTH = p.DEPTH;
  const auto grid = ComputeLandscapeGrid(std::clamp<int>(p.RESOLUTION, LandscapeGridMin, LandscapeGridMax));
  LandscapeParameters = saved;
  return grid;
}

// Goes line by line until >EOF and fills the staged values by tag. A read failure leaves through
// the CatchFileReadFailure in ReadOpenLandscape.
void ReadBody(Staged& s, bool snapshot) {
  for (;;) {
    const std::string line(ReadLineView());
    if (line == ">EOF") break;
    if (line == ">THUMBNAIL_RGB") {
      std::int32_t w = 0, h = 0;
      ReadIntPairLine(w, h);
      if (w < 0 || h < 0 || std::int64_t(w) * h * 3 > DataBytesLeft()) FailFileRead();
      // The pixels are not needed to load the landscape, but they are raw bytes and must be passed
      // over to reach the next tag.
      SkipFileBytes(std::int64_t(w) * h * 3);
      continue;
    }
    if (line == ">GRIDDIMENSION") {
      std::int32_t w, h;
      // Read just to move past the line; the grid follows from the extents and the resolution.
      ReadIntPairLine(w, h);
      continue;
    }
    if (line == "BOUNDINGBOX") {
      // The file holds the minima, then the maxima; the bounds are ordered
      // by axis.
      double lo[3], hi[3];
      ReadReal3Line(lo[0], lo[1], lo[2]);
      ReadReal3Line(hi[0], hi[1], hi[2]);
      for (int axis = 0; axis < 3; ++axis) {
        s.Bounds[2 * axis] = ClampReal(lo[axis], -WorldLimit, WorldLimit, 0);
        s.Bounds[2 * axis + 1] = ClampReal(hi[axis], -WorldLimit, WorldLimit, 0);
      }
      continue;
    }
    if (line == ">EDITED") {
      s.Edited = ReadIntLine() != 0 ? 1 : 0;
      continue;
    }
    if (line == ">HEIGHTFIELD") {
      ReadLineView();  // the type line, not compared
      const std::int64_t count = ReadIntLine();
      // The count is checked against the bytes left before any memory is sized by it.
      if (count < 0 || count * 4 > DataBytesLeft()) FailFileRead();
      const auto [w, h] = StagedGrid(s.Parameters);
      // Heights are taken only when their number fits the grid of the parameters read so far.
      // Otherwise the block is skipped by its byte length, so that the next tag is still found.
      if (count == std::int64_t(w) * h) {
        s.Heights.resize(static_cast<std::size_t>(count));
        ReadBlockBytes(s.Heights.data(), static_cast<std::size_t>(count) * 4);
        for (float& v : s.Heights) v = static_cast<float>(ClampReal(v, -WorldHalfLimit, WorldHalfLimit, 0));
      } else {
        SkipFileBytes(count * 4);
      }
      continue;
    }
    if (line == ">COLORMAP") {
      // Stops beyond the maximum are not read here; their lines match no tag and the main loop
      // passes over them.
      const int stops = std::clamp(ReadIntLine(), 1, ColorMapMaxStops);
      ColorMap map{};
      map[0] = static_cast<std::uint8_t>(stops);
      std::int32_t r, g, b;
      ReadInt3Line(r, g, b);
      map[1] = ByteOf(r);
      map[2] = ByteOf(g);
      map[3] = ByteOf(b);
      for (int k = 2; k <= stops; ++k) {
        const std::size_t at = std::size_t(4 * (k - 1));
        const double position = ClampReal(ReadRealLine() * 100, 0, 100, 0);
        // Rounding matters: 0.29 * 100 comes out just below 29, and a plain cast would make it 28.
        map[at] = static_cast<std::uint8_t>(std::nearbyint(position));
        ReadInt3Line(r, g, b);
        map[at + 1] = ByteOf(r);
        map[at + 2] = ByteOf(g);
        map[at + 3] = ByteOf(b);
      }
      s.Map = map;
      s.HasMap = true;
      continue;
    }
    const ParameterRow* row = FindRow(line);
    // Unknown lines are passed over, which is also how the VERSION and DATE lines and their values
    // are dealt with.
    if (!row || row->Kind != Special::None) continue;
    if (row->Int) {
      const std::int32_t v = ReadIntLine();
      // The value is read to get past its line but not used, so stepping through the undo ring
      // keeps the current FORMATION.
      if (row->Int == &B::FORMATION && snapshot) continue;
      s.Parameters.*row->Int = static_cast<std::int32_t>(std::clamp<double>(v, row->Low, row->High));
    } else {
      // A number that is not finite falls back to the block's built-in default, not to the staged
      // value.
      const double fallback = LandscapeParameterBlock{}.*row->Real;
      s.Parameters.*row->Real = ClampReal(ReadRealLine(), row->Low, row->High, fallback);
    }
  }
}

// On success the file stands just after the magic line, ready for ReadBody.
bool HasMagic() {
  const std::string_view magic = LandscapeFileMagic;
  // The magic and the two bytes after it must be there, so a shorter file counts as another type
  // instead of a failed read.
  if (DataFileLength() < std::int64_t(magic.size() + 2)) return false;
  // The magic may have at most 30 characters to fit here together with the two bytes after it.
  char head[32] = {};
  ReadBlockBytes(head, magic.size() + 2);
  if (std::string_view(head, magic.size()) != magic) return false;
  DataFileSeek(0);
  ReadLineView();
  return true;
}

// Reads the open file; the landscape changes only when all of it was read.
LandscapeReadResult ReadOpenLandscape(bool snapshot) {
  Staged s;
  // A snapshot starts from the current parameters, so what it lacks, such as the edit limits,
  // stays as it is. A landscape file starts from the reset values instead, so a missing tag does
  // not inherit from the landscape open before.
  s.Parameters = LandscapeParameters;
  if (!snapshot) {
    // ResetLandscapeParameters works on the live block, so the current one is saved around the
    // call.
    const B saved = LandscapeParameters;
    ResetLandscapeParameters();
    s.Parameters = LandscapeParameters;
    LandscapeParameters = saved;
  }
  s.Bounds = LandscapeBounds;
  bool magic = false;
  const bool complete = CatchFileReadFailure([&] {
    magic = HasMagic();
    if (magic) ReadBody(s, snapshot);
  });
  CloseDataFile(1);
  if (!complete && !magic) return LandscapeReadResult::NotLandscape;
  if (!magic) return LandscapeReadResult::NotLandscape;
  // The magic was found but the body broke off, so this is reported as a damaged file; without the
  // magic the caller just gets NotLandscape.
  if (!complete) {
    ReportWrongFileType(-1);
    return LandscapeReadResult::Corrupt;
  }

  // The order matters: the resolution is applied from the new parameters, and the grid size is
  // read after that, because the height count is checked against the new grid.
  LandscapeParameters = s.Parameters;
  ApplyLandscapeResolution();
  LandscapeBounds = s.Bounds;
  if (s.HasMap) LandscapeColorMap = s.Map;
  const int w = LandscapeGridWidth, h = LandscapeGridDepth;
  const bool heights = s.Edited && s.Heights.size() == static_cast<std::size_t>(w) * h;
  if (heights)
    for (int z = 1; z <= h; ++z)
      for (int x = 1; x <= w; ++x) LandscapeHeight(x, z) = s.Heights[static_cast<std::size_t>(z - 1) * w + (x - 1)];
  LandscapeEdited = s.Edited;
  if (!LandscapeEdited) {
    // An unedited landscape has no heights in its file, so they are made from the parameters.
    GenerateTerrain();
  } else if (LandscapeParameters.GRIDDX <= 0 || LandscapeParameters.GRIDDZ <= 0) {
    // A row of w points has w - 1 gaps: a width of 1000 over 101 points gives a spacing of 10.
    LandscapeParameters.GRIDDX = LandscapeParameters.WIDTH / (w - 1);
    LandscapeParameters.GRIDDZ = LandscapeParameters.DEPTH / (h - 1);
  }
  // Comes after the heights and the colour map are both in place.
  RecolourLandscapePreview();
  if (LandscapeLoadedHook) LandscapeLoadedHook(snapshot);
  return LandscapeReadResult::Loaded;
}

}  // namespace

// ---- Files ---------------------------------------------------------------------

bool WriteLandscapeFile(const std::string& path, bool snapshot) {
  WriteErrorFlag = 0;
  // Snapshot paths are made by CreateTempFile in PushLandscapeSnapshot and skip this check.
  if (!snapshot && !ValidateFilePath(path, true, false)) return false;
  SetMousePointer(PointerBusy);
  // Set before the body is written, as the height field is charged against it.
  WriteBudget = GetWriteBudget(path);
  if (!OpenDataFileForWriting(path)) {
    SetMousePointer(PointerNormal);
    return false;
  }
  WriteLandscapeBody(snapshot);
  const bool done = CommitDataFileOrReport();
  CloseDataFile(1);
  if (!done) {
    WriteErrorFlag = 0;
    // Bit 1 records the failed snapshot and outlasts the call; the next snapshot or undo step
    // clears it.
    if (snapshot) LandscapeFileFlags |= 1;
  }
  SetMousePointer(PointerNormal);
  return done;
}

LandscapeReadResult ReadLandscapeFile(const std::string& path, bool snapshot) {
  if (!OpenExistingFileForReading(path)) return LandscapeReadResult::Missing;
  return ReadOpenLandscape(snapshot);
}

LandscapeReadResult ReadLandscapeBytes(const std::string& bytes, bool snapshot) {
  // The reader gets a view, and the caller's string outlives it because the data is read and
  // closed before this returns.
  OpenDataMemoryForReading(std::string_view(bytes));
  return ReadOpenLandscape(snapshot);
}

// ---- Thumbnails ------------------------------------------------------------------

bool MakeLandscapeThumbnail(std::uint8_t* pixels) {
  const int size = LandscapeThumbnailSize;
  const int w = LandscapeGridWidth, h = LandscapeGridDepth;
  // The preview must hold three bytes for each point of the current grid; after a change of grid
  // without a redraw the sizes differ and there is no thumbnail.
  if (LandscapePreviewBuffer.size() != static_cast<std::size_t>(w) * h * 3) return false;
  // The smaller factor keeps the proportions. If the size were 128, a 200 x 100 grid would give
  // 0.64 and an image of 128 x 64, placed 32 rows down. The lower limit of 1 keeps a very narrow
  // grid from vanishing.
  const double s = std::min(double(size) / w, double(size) / h);
  const int tw = std::max(1, std::min(size, static_cast<int>(std::nearbyint(s * w))));
  const int th = std::max(1, std::min(size, static_cast<int>(std::nearbyint(s * h))));
  std::vector<std::uint8_t> image(static_cast<std::size_t>(tw) * th * 3);
  if (!ResizeImageFiltered(LandscapePreviewBuffer.data(), w, h, image.data(), tw, th, 3)) return false;
  // Fills the square with dark blue, which stays visible beside or above and below an image that
  // is not square.
  for (int i = 0; i < size * size; ++i) {
    pixels[3 * i] = 0;
    pixels[3 * i + 1] = 0;
    pixels[3 * i + 2] = 128;
  }
  const int x0 = (size - tw) / 2, y0 = (size - th) / 2;
  for (int y = 0; y < th; ++y)
    std::memcpy(pixels + (static_cast<std::size_t>(y0 + y) * size + x0) * 3, image.data() + static_cast<std::size_t>(y) * tw * 3,
                static_cast<std::size_t>(tw) * 3);
  return true;
}

// Stops right after the thumbnail and leaves the landscape untouched. When a read fails midway the
// result is false, though some pixels may already have been written.
bool ReadLandscapeThumbnail(const std::string& path, std::uint8_t* pixels) {
  int error = 0;
  if (!FileExists(path) || !LoadDataFileForReading(path, &error)) return false;
  bool found = false;
  CatchFileReadFailure([&] {
    if (!HasMagic()) return;
    for (;;) {
      const std::string_view line = ReadLineView();
      if (line == ">EOF") return;
      if (line != ">THUMBNAIL_RGB") continue;
      std::int32_t w = 0, h = 0;
      ReadIntPairLine(w, h);
      // The caller's buffer is meant for exactly this size, so another one is refused before any
      // pixel is read.
      if (w != LandscapeThumbnailSize || h != LandscapeThumbnailSize) return;
      ReadBlockBytes(pixels, static_cast<std::size_t>(w) * h * 3);
      found = true;
      return;
    }
  });
  CloseDataFile(1);
  return found;
}

// The folder must end with its separator, since the file name is appended directly. Names come
// back without the four characters of the extension.
std::vector<std::string> ListLandscapeFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& file : ListFolder(folder, "*.qzf")) {
    if (file.size() <= 4 || FolderExists(folder + file)) continue;
    names.push_back(file.substr(0, file.size() - 4));
  }
  auto lower = [](std::string s) {
    // The unsigned char matters, as tolower is undefined for negative values other than EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
  };
  // Sorted without regard to case; names that differ only in case keep the order of the folder
  // listing.
  std::stable_sort(names.begin(), names.end(),
                   [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  return names;
}

// ---- Ring --------------------------------------------------------------------------

namespace {

void UpdateButtons() {
  if (LandscapeUndoButtonsHook) LandscapeUndoButtonsHook();
}

// Empties one slot and its file but leaves the count and position to the caller.
void DeleteSnapshot(int k) {
  if (!LandscapeUndoFiles[k].empty()) DeleteFile(LandscapeUndoFiles[k]);
  LandscapeUndoFiles[k].clear();
}

// Bit 2 is set while a snapshot is being written, and bit 1 tells how it went. From flags 1, a
// good write goes 1, 2, 0 and a failed one 1, 2, 3, 1.
bool WriteSnapshot(const std::string& path) {
  LandscapeFileFlags = (LandscapeFileFlags & ~1) | 2;
  const bool done = WriteLandscapeFile(path, true);
  LandscapeFileFlags &= ~2;
  return done;
}

}  // namespace

// The slots 1 to LandscapeUndoCount run from oldest to newest, and LandscapeUndoPosition is the
// state now shown.
void PushLandscapeSnapshot() {
  if (LandscapeUndoPosition < LandscapeUndoCount) {
    // A new state after some undo steps drops the ones ahead of it: with 5 snapshots and position
    // 3, slots 4 and 5 go.
    for (int k = LandscapeUndoPosition + 1; k <= LandscapeUndoCount; ++k) DeleteSnapshot(k);
    LandscapeUndoCount = LandscapeUndoPosition;
  }
  if (LandscapeUndoCount == LandscapeUndoCapacity) {
    // A full ring loses its oldest snapshot and the others move down one slot.
    DeleteSnapshot(1);
    for (int k = 1; k < LandscapeUndoCapacity; ++k) LandscapeUndoFiles[k] = std::move(LandscapeUndoFiles[k + 1]);
    // A moved-from string has no definite value, so the last slot is cleared explicitly.
    LandscapeUndoFiles[LandscapeUndoCapacity].clear();
    --LandscapeUndoCount;
  }
  // A fresh private file (0600, created exclusively in the user's own 0700
  // folder), so nobody else can swap or read it.
  const std::string path = CreateTempFile(PrivateTempFolder(), "QZO");
  bool done = !path.empty() && WriteSnapshot(path);
  // When the write fails, the older snapshots are given up and the same path is tried once more.
  // The new state then becomes the only one in the ring.
  if (!done && !path.empty()) {
    for (int k = 1; k <= LandscapeUndoCount; ++k) DeleteSnapshot(k);
    LandscapeUndoCount = 0;
    done = WriteSnapshot(path);
  }
  if (!done) {
    if (!path.empty()) DeleteFile(path);
    // The ring may have shrunk above even though nothing was added, so the position is brought
    // back within the count.
    LandscapeUndoPosition = std::min(LandscapeUndoPosition, LandscapeUndoCount);
    if (LandscapeUndoCount == 0) LandscapeUndoPosition = 0;
    UpdateButtons();
    return;
  }
  // Count, slot and position change only once the file is written, so a slot within the count has
  // its snapshot.
  ++LandscapeUndoCount;
  LandscapeUndoFiles[LandscapeUndoCount] = path;
  LandscapeUndoPosition = LandscapeUndoCount;
  UpdateButtons();
}

// Only the sign of step matters, and each call moves by one. Position 1 is the oldest state, so
// undo ends there; the slots ahead remain for redo until the next push.
void StepLandscapeUndo(int step) {
  const bool can = (step < 0 && LandscapeUndoPosition > 1) || (step > 0 && LandscapeUndoPosition < LandscapeUndoCount);
  if (can) {
    LandscapeUndoPosition += step < 0 ? -1 : 1;
    LandscapeFileFlags = (LandscapeFileFlags & ~1) | 2;
    ReadLandscapeFile(LandscapeUndoFiles[LandscapeUndoPosition], true);
    LandscapeFileFlags &= ~2;
  }
  UpdateButtons();
}

void ClearLandscapeUndoRing() {
  // Goes through the whole capacity, not just the count; empty slots cost nothing.
  for (int k = 1; k <= LandscapeUndoCapacity; ++k) DeleteSnapshot(k);
  LandscapeUndoCount = 0;
  LandscapeUndoPosition = 0;
  UpdateButtons();
}

}  // namespace hv
