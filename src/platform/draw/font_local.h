// Faces, sizes and glyphs behind the font handles (fonts.cpp), used by the
// text code. FreeType types stay in this header and the two files that
// include it. A glyph-outline reader for 3D text belongs in fonts.cpp next
// to the face cache: it needs the same FT_Face, at a size of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/draw/draw_local.h"

namespace hv::draw {

// A rendered glyph of one byte of windows-1252 text.
struct Glyph {
  bool ready = false;
  int advance = 0;        // whole pixels, so extents add up exactly
  int left = 0, top = 0;  // bitmap corner from the pen position; top is above the baseline
  int width = 0, rows = 0;
  std::vector<std::uint8_t> coverage;  // rows x width grey levels
};

// One face at one pixel size with its metrics and glyph cache. Instances are
// shared by every font handle that resolves to the same face and size, and
// live for the whole run: the interface creates and frees font handles
// freely, and the glyphs must not be rendered again each time.
struct FontInstance {
  FT_Face face = nullptr;  // owned by the face cache
  FT_Size size = nullptr;
  std::string family;
  int ppem = 0;
  bool emboldened = false;  // synthetic bold: no bold face was installed
  bool slanted = false;     // synthetic italic
  int boldExtra = 0;        // advance added by synthetic bold
  int ascent = 0, descent = 0, height = 0;
  int internalLeading = 0, externalLeading = 0;
  int averageWidth = 0, maxWidth = 0;
  int underlineOffset = 1, underlineThickness = 1;  // below the baseline
  Glyph glyphs[256];
};

// The instance of a font handle's object, resolved on first use; nullptr
// only when no font at all can be loaded.
FontInstance* ResolveFont(Font* font);
// The glyph of a byte, rendered on first use.
const Glyph& GlyphOf(FontInstance* instance, unsigned char byte);

}  // namespace hv::draw
