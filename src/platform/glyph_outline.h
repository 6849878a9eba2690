// Glyph outlines of the fonts made by CreateFont (surface.h), for 3D text.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/surface.h"

namespace hv {

// The outline of one character (a byte of windows-1252 text) of the font,
// at the font's pixel size, in the native TrueType outline records: per
// contour a head (u32 byte size including the head, u32 type 24, start
// point) and curve records (u16 type 1 lines or 2 quadratic splines, u16
// point count, the points), every point two 16.16 fixed values x, y in
// pixels, y up from the baseline, little-endian. Returns the byte size
// (0 for a blank or empty glyph, the buffer then empty), or -1 for a bad
// handle or a character the face cannot give.
std::int32_t GetGlyphOutlineNative(Handle font, unsigned char byte, std::vector<std::uint8_t>* buffer);
// The A, B and C widths of a character in pixels: the space before the
// glyph, its ink width and the space after it. False for a bad handle or a
// character the face cannot give.
struct CharWidthsAbc {
  int a = 0, b = 0, c = 0;
};
bool GetCharAbcWidths(Handle font, unsigned char byte, CharWidthsAbc* widths);
// Both of a character from one load of its glyph: the outline as
// GetGlyphOutlineNative returns it and, when that size is 0..32767, the
// widths into *widths with *hasWidths as GetCharAbcWidths would give them
// (false otherwise).
std::int32_t GetGlyphOutlineAndWidths(Handle font, unsigned char byte, std::vector<std::uint8_t>* buffer, CharWidthsAbc* widths,
                                      bool* hasWidths);

}  // namespace hv
