// Fonts: family lookup through fontconfig, FreeType faces and sizes, text
// metrics and the glyph cache.
//
// Font files are found only through fontconfig (FcFontMatch), never by a
// fixed path, so "Arial" lands on its metric twin Liberation Sans wherever
// fonts-liberation2 is installed. A family that is not installed falls back
// to the default face, as the default families follow the asked one in the
// pattern.
//
// Metrics follow the rules a Windows program was written against: ascent
// and descent from the OS/2 table's Windows ascent and descent (rounded up),
// height their sum, internal leading height - em. The average character
// width is the weighted mean of the lowercase letters and the space with
// the letter frequencies of the OS/2 table's original definition (what
// Windows reports for Arial); the UI's character unit is derived from it.
//
// Contents: libraries / matching / instances / glyphs / public procedures

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include "platform/draw/font_local.h"
#include "platform/glyph_outline.h"

namespace hv {
namespace draw {

namespace {

// The default interface face and its size: an em of 11 pixels gives the
// 13-pixel line of a usual desktop interface with Liberation Sans.
constexpr const char* kDefaultFamilies[] = {"Liberation Sans", "DejaVu Sans"};
constexpr int kDefaultEm = 11;

// ---- Libraries -------------------------------------------------------------

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return FT_Library(nullptr);
    return l;
  }();
  return library;
}

bool FontconfigReady() {
  static bool ready = FcInit() == FcTrue;
  return ready;
}

// ---- Matching --------------------------------------------------------------

struct Match {
  bool found = false;
  std::string file;
  int index = 0;
  std::string family;
  bool embolden = false, slant = false;
};

Match MatchFamily(const std::string& family, int weight, bool italic) {
  Match m;
  if (!FontconfigReady()) return m;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return m;
  if (!family.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  for (const char* f : kDefaultFamilies)
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(f));
  int fcWeight = FcWeightFromOpenType(std::clamp(weight <= 0 ? 400 : weight, 1, 1000));
  FcPatternAddInteger(pattern, FC_WEIGHT, fcWeight);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!found) return m;
  FcChar8* file = nullptr;
  FcChar8* name = nullptr;
  int index = 0, gotWeight = FC_WEIGHT_REGULAR, gotSlant = FC_SLANT_ROMAN;
  if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
    m.found = true;
    m.file = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) m.index = index;
    if (FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch && name)
      m.family = reinterpret_cast<const char*>(name);
    FcPatternGetInteger(found, FC_WEIGHT, 0, &gotWeight);
    FcPatternGetInteger(found, FC_SLANT, 0, &gotSlant);
    // fontconfig's own synthetic rules mark a made-up style by FC_EMBOLDEN
    // and a shearing FC_MATRIX (and rename weight and slant to match), so
    // those are asked first.
    FcBool embolden = FcFalse;
    FcMatrix* matrix = nullptr;
    FcPatternGetBool(found, FC_EMBOLDEN, 0, &embolden);
    bool sheared = FcPatternGetMatrix(found, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix &&
                   matrix->xy != 0;
    m.embolden = embolden == FcTrue ||
                 (fcWeight >= FC_WEIGHT_DEMIBOLD && gotWeight < FC_WEIGHT_DEMIBOLD);
    m.slant = italic && (sheared || gotSlant == FC_SLANT_ROMAN);
  }
  FcPatternDestroy(found);
  return m;
}

// ---- Instances -------------------------------------------------------------

struct Caches {
  std::map<std::tuple<std::string, int, bool>, Match> matches;
  std::map<std::pair<std::string, int>, FT_Face> faces;
  std::map<std::tuple<std::string, int, int, bool, bool>, std::unique_ptr<FontInstance>> instances;
  std::map<std::tuple<std::string, int, int, bool>, FontInstance*> byRequest;
};
Caches& GetCaches() {
  static Caches* caches = new Caches;  // lives as long as the faces it holds
  return *caches;
}

FT_Face OpenFace(const std::string& file, int index) {
  Caches& c = GetCaches();
  auto key = std::make_pair(file, index);
  auto it = c.faces.find(key);
  if (it != c.faces.end()) return it->second;
  FT_Face face = nullptr;
  if (!Library() || FT_New_Face(Library(), file.c_str(), index, &face) != 0) face = nullptr;
  if (face && !FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    face = nullptr;
  }
  c.faces.emplace(key, face);
  return face;
}

struct VerticalUnits {
  long ascent, descent, lineGap, typoSpan;
};

VerticalUnits Vertical(FT_Face face) {
  VerticalUnits v{face->ascender, -face->descender, 0, face->ascender - face->descender};
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    v.ascent = os2->usWinAscent;
    v.descent = os2->usWinDescent;
  }
  if (hhea) {
    v.lineGap = hhea->Line_Gap;
    v.typoSpan = hhea->Ascender - hhea->Descender;
  }
  if (v.ascent + v.descent <= 0) {
    v.ascent = face->units_per_EM;
    v.descent = 0;
  }
  return v;
}

long CeilScale(long units, int ppem, long upem) {
  if (units <= 0) return 0;
  return (units * ppem + upem - 1) / upem;
}

// The em size for a font height: negative is the em itself, positive the
// cell (ascent + descent), which is met as closely as possible from below.
int EmFor(FT_Face face, int height) {
  if (height < 0) return std::clamp(-height, 1, 2000);
  if (height == 0) return kDefaultEm;
  height = std::clamp(height, 1, 2400);
  VerticalUnits v = Vertical(face);
  long upem = face->units_per_EM ? face->units_per_EM : 2048;
  int em = int(std::lround(double(height) * double(upem) / double(v.ascent + v.descent)));
  em = std::max(em, 1);
  auto cell = [&](int e) { return CeilScale(v.ascent, e, upem) + CeilScale(v.descent, e, upem); };
  while (em > 1 && cell(em) > height) --em;
  while (cell(em + 1) <= height) ++em;
  return em;
}

// Frequencies per thousand of the lowercase letters and the space.
constexpr int kLetterWeights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20,
                                    56, 56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2};
constexpr int kSpaceWeight = 166;

FontInstance* MakeInstance(const Match& m, int height) {
  FT_Face face = OpenFace(m.file, m.index);
  if (!face) return nullptr;
  int em = EmFor(face, height);
  Caches& c = GetCaches();
  auto key = std::make_tuple(m.file, m.index, em, m.embolden, m.slant);
  auto it = c.instances.find(key);
  if (it != c.instances.end()) return it->second.get();

  auto f = std::make_unique<FontInstance>();
  f->face = face;
  if (FT_New_Size(face, &f->size) != 0) return nullptr;
  FT_Activate_Size(f->size);
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0) {
    FT_Done_Size(f->size);
    return nullptr;
  }
  f->family = m.family.empty() && face->family_name ? face->family_name : m.family;
  f->ppem = em;
  f->emboldened = m.embolden;
  f->slanted = m.slant;
  f->boldExtra = m.embolden ? std::max(1, em / 24) : 0;

  long upem = face->units_per_EM ? face->units_per_EM : 2048;
  VerticalUnits v = Vertical(face);
  f->ascent = int(CeilScale(v.ascent, em, upem));
  f->descent = int(CeilScale(v.descent, em, upem));
  f->height = f->ascent + f->descent;
  f->internalLeading = std::max(0, f->height - em);
  long gap = v.lineGap - ((v.ascent + v.descent) - v.typoSpan);
  f->externalLeading = gap > 0 ? int(std::lround(double(gap) * em / double(upem))) : 0;
  f->maxWidth = int(CeilScale(face->max_advance_width, em, upem)) + f->boldExtra;
  double underline = -double(face->underline_position) * em / double(upem);
  double thickness = double(face->underline_thickness) * em / double(upem);
  f->underlineThickness = std::max(1, int(std::lround(thickness)));
  f->underlineOffset = std::max(1, int(std::lround(underline - thickness / 2)));
  if (f->underlineOffset + f->underlineThickness > f->descent)
    f->underlineOffset = std::max(1, f->descent - f->underlineThickness);

  FontInstance* raw = f.get();
  c.instances.emplace(key, std::move(f));
  long weighted = long(kSpaceWeight) * GlyphOf(raw, ' ').advance;
  for (int i = 0; i < 26; ++i) weighted += long(kLetterWeights[i]) * GlyphOf(raw, 'a' + i).advance;
  raw->averageWidth = std::max(1, int((weighted + 500) / 1000));
  return raw;
}

// ---- Glyphs ----------------------------------------------------------------

void RenderGlyph(FontInstance* f, unsigned char byte, Glyph* g) {
  g->ready = true;
  // Control characters take no room; the text code handles tabs and line
  // breaks itself.
  if (byte < 0x20 || byte == 0x7F) return;
  FT_Face face = f->face;
  FT_Activate_Size(f->size);
  FT_UInt index = FT_Get_Char_Index(face, FT_ULong(CodePageToUnicode(byte)));
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return;
  FT_GlyphSlot slot = face->glyph;
  g->advance = int((slot->advance.x + 32) >> 6) + f->boldExtra;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (f->emboldened) FT_Outline_EmboldenXY(&slot->outline, f->boldExtra * 64, 0);
    if (f->slanted) {
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
      FT_Outline_Transform(&slot->outline, &shear);
    }
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
  const FT_Bitmap& b = slot->bitmap;
  if (b.width == 0 || b.rows == 0) return;
  g->left = slot->bitmap_left;
  g->top = slot->bitmap_top;
  g->width = int(b.width);
  g->rows = int(b.rows);
  g->coverage.assign(std::size_t(g->width) * std::size_t(g->rows), 0);
  int pitch = b.pitch < 0 ? -b.pitch : b.pitch;
  for (int y = 0; y < g->rows; ++y) {
    const unsigned char* row = b.buffer + std::size_t(y) * std::size_t(pitch);
    std::uint8_t* out = g->coverage.data() + std::size_t(y) * std::size_t(g->width);
    if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (int x = 0; x < g->width; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    } else if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
      int levels = b.num_grays > 1 ? b.num_grays - 1 : 255;
      for (int x = 0; x < g->width; ++x) out[x] = std::uint8_t(row[x] * 255 / levels);
    }
  }
}

}  // namespace

const Glyph& GlyphOf(FontInstance* f, unsigned char byte) {
  Glyph& g = f->glyphs[byte];
  if (!g.ready) RenderGlyph(f, byte, &g);
  return g;
}

FontInstance* ResolveFont(Font* font) {
  if (font->instance) return font->instance;
  Caches& c = GetCaches();
  auto request = std::make_tuple(font->family, font->height, font->weight, font->italic);
  auto it = c.byRequest.find(request);
  if (it != c.byRequest.end()) {
    font->instance = it->second;
    return font->instance;
  }
  auto matchKey = std::make_tuple(font->family, font->weight, font->italic);
  auto mt = c.matches.find(matchKey);
  if (mt == c.matches.end())
    mt = c.matches.emplace(matchKey, MatchFamily(font->family, font->weight, font->italic)).first;
  FontInstance* instance = mt->second.found ? MakeInstance(mt->second, font->height) : nullptr;
  if (instance) c.byRequest.emplace(request, instance);
  font->instance = instance;
  return instance;
}

}  // namespace draw

using namespace draw;

// ---- Public procedures -----------------------------------------------------

Handle CreateFont(std::string_view family, int height, int weight, bool italic, bool underline) {
  std::lock_guard guard(GetTable().lock);
  auto f = std::make_unique<Font>();
  f->family = std::string(family.substr(0, 255));
  f->height = height;
  f->weight = weight <= 0 ? 400 : std::clamp(weight, 1, 1000);
  f->italic = italic;
  f->underline = underline;
  return AddObject(std::move(f));
}

std::string FontFamilyName(Handle font) {
  std::lock_guard guard(GetTable().lock);
  Font* f = FindFont(font);
  if (!f) return std::string();
  FontInstance* instance = ResolveFont(f);
  return instance ? instance->family : std::string();
}

TextMetrics GetTextMetrics(Handle dc) {
  std::lock_guard guard(GetTable().lock);
  TextMetrics m;
  Dc* d = FindDc(dc);
  if (!d || !d->font) return m;
  FontInstance* f = ResolveFont(d->font);
  if (!f) return m;
  m.height = f->height;
  m.ascent = f->ascent;
  m.descent = f->descent;
  m.internalLeading = f->internalLeading;
  m.externalLeading = f->externalLeading;
  m.averageCharWidth = f->averageWidth;
  m.maxCharWidth = f->maxWidth;
  return m;
}


// ---- Glyph outlines ------------------------------------------------------------

namespace {

// Loads the unhinted outline of a byte's glyph into the face's slot; false
// when the face has no outline for it.
bool LoadOutline(FontInstance* instance, unsigned char byte) {
  FT_Face face = instance->face;
  FT_Activate_Size(instance->size);
  const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(CodePageToUnicode(byte)));
  if (index == 0 && byte != ' ') return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return false;
  return face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

void PutU16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(std::uint8_t(value & 0xff));
  out.push_back(std::uint8_t(value >> 8 & 0xff));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutU16(out, value & 0xffff);
  PutU16(out, value >> 16);
}
// A 26.6 coordinate as 16.16.
void PutFixed(std::vector<std::uint8_t>& out, FT_Pos value) { PutU32(out, std::uint32_t(std::int32_t(value * 1024))); }
void PutPoint(std::vector<std::uint8_t>& out, FT_Vector v) {
  PutFixed(out, v.x);
  PutFixed(out, v.y);
}

FT_Vector Midpoint(FT_Vector a, FT_Vector b) { return FT_Vector{(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// One contour as a head and its curve records: runs of on-curve points as
// line records, conic controls up to the next on-curve point (their
// midpoints implied) as spline records. The closing line back to the start
// is implied; cubic controls (fonts of other formats) count as line points.
void WriteContour(const FT_Outline& outline, int first, int last, std::vector<std::uint8_t>& out) {
  const int n = last - first + 1;
  if (n < 1) return;
  auto point = [&](int k) { return outline.points[first + (k % n + n) % n]; };
  auto onCurve = [&](int k) { return FT_CURVE_TAG(outline.tags[first + (k % n + n) % n]) != FT_CURVE_TAG_CONIC; };
  int start = 0;
  while (start < n && !onCurve(start)) ++start;
  // The points after the start in order, then the start again as the end.
  std::vector<std::pair<FT_Vector, bool>> sequence;
  FT_Vector startPoint;
  if (start == n) {
    startPoint = Midpoint(point(n - 1), point(0));
    for (int k = 0; k < n; ++k) sequence.push_back({point(k), false});
  } else {
    startPoint = point(start);
    for (int step = 1; step < n; ++step) sequence.push_back({point(start + step), onCurve(start + step)});
  }
  sequence.push_back({startPoint, true});
  const std::size_t head = out.size();
  PutU32(out, 0);
  PutU32(out, 24);
  PutPoint(out, startPoint);
  std::vector<FT_Vector> run;
  bool runIsSpline = false;
  auto flush = [&] {
    if (run.empty()) return;
    PutU16(out, runIsSpline ? 2u : 1u);
    PutU16(out, unsigned(run.size()));
    for (const FT_Vector& v : run) PutPoint(out, v);
    run.clear();
  };
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const auto& [v, on] = sequence[i];
    const bool closing = i + 1 == sequence.size();
    if (on) {
      if (runIsSpline) {
        run.push_back(v);
        flush();
        runIsSpline = false;
      } else if (!closing) {
        run.push_back(v);
      }
    } else {
      if (!runIsSpline) flush();
      runIsSpline = true;
      run.push_back(v);
    }
  }
  flush();
  const std::uint32_t size = std::uint32_t(out.size() - head);
  for (int b = 0; b < 4; ++b) out[head + std::size_t(b)] = std::uint8_t(size >> (8 * b) & 0xff);
}

}  // namespace

namespace {

// The outline records of the glyph just loaded into the face's slot.
std::int32_t WriteLoadedOutline(FontInstance* instance, std::vector<std::uint8_t>* buffer) {
  const FT_Outline& outline = instance->face->glyph->outline;
  // Room for the records: a head per contour, a record head and a point
  // per outline point at most.
  buffer->reserve(std::size_t(outline.n_contours) * 24 + std::size_t(std::max<int>(outline.n_points, 0)) * 12);
  int first = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    const int last = outline.contours[c];
    WriteContour(outline, first, last, *buffer);
    first = last + 1;
  }
  return std::int32_t(buffer->size());
}

// The widths of the glyph just loaded into the face's slot.
void ReadLoadedWidths(FontInstance* instance, CharWidthsAbc* widths) {
  const FT_Glyph_Metrics& m = instance->face->glyph->metrics;
  widths->a = int(std::lround(m.horiBearingX / 64.0));
  widths->b = int(std::lround(m.width / 64.0));
  widths->c = int(std::lround(m.horiAdvance / 64.0)) - widths->a - widths->b;
}

}  // namespace

std::int32_t GetGlyphOutlineNative(Handle font, unsigned char byte, std::vector<std::uint8_t>* buffer) {
  std::lock_guard guard(GetTable().lock);
  buffer->clear();
  Font* f = FindFont(font);
  FontInstance* instance = f ? ResolveFont(f) : nullptr;
  if (!instance || !LoadOutline(instance, byte)) return -1;
  return WriteLoadedOutline(instance, buffer);
}

bool GetCharAbcWidths(Handle font, unsigned char byte, CharWidthsAbc* widths) {
  std::lock_guard guard(GetTable().lock);
  Font* f = FindFont(font);
  FontInstance* instance = f ? ResolveFont(f) : nullptr;
  if (!instance || !LoadOutline(instance, byte)) return false;
  ReadLoadedWidths(instance, widths);
  return true;
}

std::int32_t GetGlyphOutlineAndWidths(Handle font, unsigned char byte, std::vector<std::uint8_t>* buffer, CharWidthsAbc* widths,
                                      bool* hasWidths) {
  std::lock_guard guard(GetTable().lock);
  buffer->clear();
  *hasWidths = false;
  Font* f = FindFont(font);
  FontInstance* instance = f ? ResolveFont(f) : nullptr;
  if (!instance || !LoadOutline(instance, byte)) return -1;
  const std::int32_t size = WriteLoadedOutline(instance, buffer);
  if (size >= 0 && size <= 32767) {
    ReadLoadedWidths(instance, widths);
    *hasWidths = true;
  }
  return size;
}

}  // namespace hv
