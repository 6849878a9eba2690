// The material list of project files (">MATLST" .. ">ENDMATLST") and the
// material block that also makes the body of ".MAT" files, with the text
// form of colour maps that the light and background blocks share. The list
// functions and the per-object layer block are declared in
// project_blocks.h; the rest is here.
//
// Reading converts every older form as FileVersion tells: the inline
// materials of files before 11.01 (the first ">COLOR_1" of an object makes
// a material and gives it to the object as a layer), the bitmap tags of
// files before 7 and of 7 up to 11.01, and the values that changed scale
// at 8 and 11.02. Values that would index a table are checked: a landscape
// layer outside 0..2, an old bitmap channel outside 0..4 and tags of a
// material that could not be made are read and dropped.
#pragma once

#include "environment/colour_maps.h"

namespace hv {

// One material block, ">MATVOL" or ">MATBMP" first.
void WriteMaterialBlock(int material);

// Colour-map lines: the stop count, r;g;b of stop 1, then per further stop
// its position (percent / 100) and its r;g;b.
void WriteColorMapLines(const ColorMap& map);
// Reads them into map, keeping at most maxStops stops (the lines of the
// others are left to the caller's tag loop, which passes over untagged
// lines). Counts below 1 keep one stop, colour bytes and positions are
// limited to their ranges, and a tag line (or the end of the data) where a
// value should be ends the map there, unread. True when every kept stop
// the count asks for was read.
bool ReadColorMapLines(ColorMap& map, int maxStops);

// The projection byte of the material's bitmap mapping from the numbering
// of old files to (projection, sub-mode).
void ConvertLegacyMappingMode(int material);
// Four x;y;z lines of an old mapping frame: the placement (origin relative
// to the object, three axes) of the last layer of the object's slot 0;
// dropped when the object has no such layer.
void ReadLegacyMappingAxes(int object);

}  // namespace hv
