// Colour-map library files (".qzc"): one colour map in the text form of the
// project file, between a header and ">EOF".
//
// Bytes on disk (lines of tagged_text.h):
//   "TARQ3D-QZ-COLORMAP", "VERSION", the program version, "DATE", the date,
//   ">COLORMAP", the map's 2n lines (count; stop 1's colour; then per stop
//   its position 0..1 and its colour as "r;g;b"), ">EOF".
//
// Reading is never unsafe: a wrong magic reads nothing; a file cut short
// (one that ends before its ">EOF" line, or a block with fewer stops than
// its count) is damaged and reads nothing either; the count is held to
// 1..the caller's maximum (stops beyond it are dropped), positions to
// 0..100 percent and to the order of the stops (a position below its
// predecessor's takes the predecessor's). The map is changed only when the
// file was read whole.
//
// Names on disk keep their case: the listing gives them as they are, and
// every path is rebuilt from them.
//
// Main thread only (the one own-file channel of tagged_text.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "environment/colour_maps.h"

namespace hv {

inline constexpr std::string_view ColorMapFileMagic = "TARQ3D-QZ-COLORMAP";

// Writes the map at path through a temporary file: true when the file is
// complete. A refused path (read-only file) is reported by the path check;
// a failed write reports the disk-full or file-error message and leaves the
// old file (if any) as it was.
bool WriteColorMapFile(const std::string& path, const ColorMap& map);

enum class ColorMapReadResult { Read, Missing, WrongMagic, Damaged };

// Reads the file's map into map, keeping at most maxStops stops. Missing
// (or unreadable: reported by the file checks), WrongMagic and Damaged
// leave map as it was; neither of the last two says anything here (the
// library's pictures pass over such files; a load reports Damaged).
ColorMapReadResult ReadColorMapFile(const std::string& path, ColorMap& map, int maxStops);
// The same on bytes in memory (the fuzzer and the tests).
ColorMapReadResult ReadColorMapBytes(std::string_view bytes, ColorMap& map, int maxStops);

// The ".qzc" files of the folder (any case), their names as on disk without
// the extension, sorted without regard to case.
std::vector<std::string> ListColorMapFiles(const std::string& folder);

// The 100 x 24 library picture of a map: column x shows the colour at
// t = x / 100, in all rows; 3 bytes (R, G, B) a pixel, rows top down.
constexpr int ColorMapThumbnailWidth = 100, ColorMapThumbnailHeight = 24;
void PaintColorMapThumbnail(const ColorMap& map, std::uint8_t* pixels, int stride);

}  // namespace hv
