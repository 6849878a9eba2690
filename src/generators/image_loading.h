// Loading the pictures that the generators and the viewports show behind
// their drawings: a bare file name is looked up in the image search folders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/surface.h"

namespace hv {

// Report switch: -1 reports a missing, unreadable or unrecognised file.
constexpr int ReportImageFailures = -1;

// The full path of an image file: a name with a folder is taken as it
// stands when that file exists, and otherwise by its own name alone; a bare
// name is looked up in bitmap path 6 when that is set, then
// in paths 0..5 (the folder part of each, up to its last separator), and the
// first folder that holds it wins. "" when no folder holds it.
std::string FindImageFile(std::string_view name);

// Reads the file (BMP, JPG, PNG, PCX, TGA or TIF by the last three letters
// of its name) as a surface bitmap with its size; 0 when it cannot be found
// or read. The path used is left in CurrentFilePath. The context is the one
// the bitmap is meant for (every surface bitmap has 32 bits a pixel).
Handle LoadImageAsBitmap(Handle dc, std::string_view name, std::int32_t* width,
                         std::int32_t* height, int report);
// The same as a heap block of packed 24-bit RGB pixels (free it with
// HeapFree); nullptr when the file cannot be found or read.
std::uint8_t* LoadImageRGB(std::string_view name, std::int32_t* width, std::int32_t* height,
                           int report);

}  // namespace hv
