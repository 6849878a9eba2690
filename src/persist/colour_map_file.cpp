// Colour-map library files (colour_map_file.h).
#include "persist/colour_map_file.h"

#include <algorithm>
#include <cctype>

#include "persist/file_checks.h"
#include "persist/material_block.h"
#include "persist/project_file.h"
#include "persist/tagged_text.h"
#include "platform/files.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Positions never fall below the stop before them.
void KeepPositionsInOrder(ColorMap& map) {
  const int n = ColorMapStopCount(map);
  int previous = 0;
  // A stop's position is byte 4 * (k - 1), so stop 2 starts at byte 4; stop 1 is left alone.
  // Positions 40, 30, 120 for stops 2 to 4 become 40, 40, 100.
  for (int k = 2; k <= n; ++k) {
    std::uint8_t& position = map[std::size_t(4 * (k - 1))];
    position = std::uint8_t(std::clamp<int>(position, previous, 100));
    previous = position;
  }
}

ColorMapReadResult ReadOpenColorMap(ColorMap& map, int maxStops) {
  // Damaged is the starting answer, so a file with the right magic but no map block ends as
  // damaged.
  ColorMapReadResult result = ColorMapReadResult::Damaged;
  ColorMap work = map;
  const bool whole = CatchFileReadFailure([&] {
    // The length is tested first, so a file shorter than the magic counts as a wrong magic without
    // a line being read.
    if (DataFileLength() < std::int64_t(ColorMapFileMagic.size()) || ReadLineView() != ColorMapFileMagic) {
      result = ColorMapReadResult::WrongMagic;
      return;
    }
    // The line loop ends at ">EOF"; a file that ends before it, or in a
    // block, was cut short.
    bool blocksWhole = true, ended = false;
    while (!DataFileAtEnd()) {
      const std::string tag = ReadNextTag();
      if (tag == ">EOF") {
        ended = true;
        break;
      }
      if (tag != ">COLORMAP") continue;
      ColorMap read = work;
      // The read stands left of the && so that a later block is still consumed after an incomplete
      // one. With several blocks the last one wins.
      blocksWhole = ReadColorMapLines(read, maxStops) && blocksWhole;
      KeepPositionsInOrder(read);
      work = read;
      result = ColorMapReadResult::Read;
    }
    if (!ended || !blocksWhole) result = ColorMapReadResult::Damaged;
  });
  // Reached on every outcome, since a read failure is caught above; the caller's map is assigned
  // only after all checks.
  CloseDataFile(1);
  if (!whole && result != ColorMapReadResult::WrongMagic) result = ColorMapReadResult::Damaged;
  if (result == ColorMapReadResult::Read) map = work;
  return result;
}

}  // namespace

bool WriteColorMapFile(const std::string& path, const ColorMap& map) {
  WriteErrorFlag = 0;
  if (!ValidateFilePath(path, true, false)) return false;
  SetMousePointer(PointerBusy);
  WriteBudget = GetWriteBudget(path);
  if (!OpenDataFileForWriting(path)) {
    SetMousePointer(PointerNormal);
    return false;
  }
  WriteTextLine(ColorMapFileMagic);
  WriteTextLine("VERSION");
  WriteTextLine(ProjectVersionText);
  WriteTextLine("DATE");
  WriteTextLine(DateText());
  WriteTextLine(">COLORMAP");
  WriteColorMapLines(map);
  WriteTextLine(">EOF");
  // The single lines are not checked one by one; the commit decides whether the file is complete,
  // and it must come before the close.
  const bool done = CommitDataFileOrReport();
  CloseDataFile(1);
  if (!done) WriteErrorFlag = 0;
  SetMousePointer(PointerNormal);
  return done;
}

ColorMapReadResult ReadColorMapFile(const std::string& path, ColorMap& map, int maxStops) {
  if (!OpenExistingFileForReading(path)) return ColorMapReadResult::Missing;
  return ReadOpenColorMap(map, maxStops);
}

ColorMapReadResult ReadColorMapBytes(std::string_view bytes, ColorMap& map, int maxStops) {
  OpenDataMemoryForReading(bytes);
  return ReadOpenColorMap(map, maxStops);
}

std::vector<std::string> ListColorMapFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& file : ListFolder(folder, "*.qzc")) {
    // A file named just ".qzc" has no name left to list. The folder is joined as it stands, so it
    // must end in a separator.
    if (file.size() <= 4 || FolderExists(folder + file)) continue;
    names.push_back(file.substr(0, file.size() - 4));
  }
  // Names that differ only in case keep the order in which the folder gave them.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return LowerCaseOf(a) < LowerCaseOf(b); });
  return names;
}

void PaintColorMapThumbnail(const ColorMap& map, std::uint8_t* pixels, int stride) {
  for (int x = 0; x < ColorMapThumbnailWidth; ++x) {
    std::uint8_t r = 0, g = 0, b = 0;
    // Columns run from t = 0 to 0.99, so the colour at exactly 1 is not drawn. One evaluation
    // serves the whole column.
    EvaluateColorMap(map, x * (1.0 / 100), r, g, b);
    for (int y = 0; y < ColorMapThumbnailHeight; ++y) {
      // The stride counts bytes, at least 300 for 100 pixels: with 300, column 2 of row 1 starts
      // at byte 306.
      std::uint8_t* p = pixels + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 3;
      p[0] = r;
      p[1] = g;
      p[2] = b;
    }
  }
}

}  // namespace hv
