// Text: the windows-1252 table, extents, TextOut and DrawText.
//
// Glyphs come from the font instance's cache (fonts.cpp) with whole-pixel
// advances, so an extent is the plain sum of advances and drawing puts the
// glyphs exactly where measuring said. Coverage is blended onto the
// destination in the text colour; the opaque background fills each line's
// cell first.
//
// Contents: code page / painting a line / layout / public procedures

#include <algorithm>

#include "platform/draw/font_local.h"

namespace hv {

// ---- Code page -------------------------------------------------------------

char32_t CodePageToUnicode(unsigned char byte) {
  // 0x80..0x9F differ from Latin-1; the five unused bytes map to the C1
  // controls of the same number, as the system's converter does.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
  return char32_t(byte);
}

namespace draw {

namespace {

// ---- Painting a line -------------------------------------------------------

struct LineStyle {
  FontInstance* font = nullptr;
  std::uint32_t textPixel = 0;
  bool opaque = false;
  std::uint32_t backPixel = 0;
  bool underlineAll = false;
  bool expandTabs = false;
  int tabWidth = 0;
};

// The advance of a character at `x` pixels into its line.
int Advance(const LineStyle& style, unsigned char c, int x) {
  if (c == '\t') {
    if (style.expandTabs && style.tabWidth > 0) return (x / style.tabWidth + 1) * style.tabWidth - x;
    return GlyphOf(style.font, ' ').advance;
  }
  return GlyphOf(style.font, c).advance;
}

int Measure(const LineStyle& style, const char* text, int count) {
  int x = 0;
  for (int i = 0; i < count; ++i) x += Advance(style, static_cast<unsigned char>(text[i]), x);
  return x;
}

void BlendGlyph(Surface& s, const Glyph& g, int penX, int baseline, std::uint32_t colour) {
  if (g.coverage.empty()) return;
  int gx = penX + g.left, gy = baseline - g.top;
  int x0 = std::max(gx, s.clip.left), x1 = std::min(gx + g.width, s.clip.right);
  int y0 = std::max(gy, s.clip.top), y1 = std::min(gy + g.rows, s.clip.bottom);
  if (x0 >= x1 || y0 >= y1) return;
  unsigned tr = (colour >> 16) & 255u, tg = (colour >> 8) & 255u, tb = colour & 255u;
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* in = g.coverage.data() + std::size_t(y - gy) * std::size_t(g.width);
    std::uint32_t* out = s.Row(y);
    for (int x = x0; x < x1; ++x) {
      unsigned a = in[x - gx];
      if (a == 0) continue;
      if (a == 255) {
        out[x] = colour;
        continue;
      }
      std::uint32_t d = out[x];
      unsigned na = 255u - a;
      unsigned r = (tr * a + ((d >> 16) & 255u) * na + 127u) / 255u;
      unsigned gg = (tg * a + ((d >> 8) & 255u) * na + 127u) / 255u;
      unsigned b = (tb * a + (d & 255u) * na + 127u) / 255u;
      out[x] = 0xFF000000u | (r << 16) | (gg << 8) | b;
    }
  }
  s.Touch(x0, y0, x1, y1);
}

// Draws `count` characters with the cell's top left at (x, y); marks[i] set
// underlines character i. `suffix` ("..." for an ellipsis) follows them.
void PaintLine(Surface& s, const LineStyle& style, const char* text, const std::uint8_t* marks,
               int count, const char* suffix, int x, int y) {
  FontInstance* f = style.font;
  int suffixCount = suffix ? int(std::char_traits<char>::length(suffix)) : 0;
  int width = Measure(style, text, count);
  if (suffixCount) width += Measure(style, suffix, suffixCount);
  Ink ink{MixCopyPen, style.textPixel};
  if (style.opaque) PutBox(s, RectI{x, y, x + width, y + f->height}, Ink{MixCopyPen, style.backPixel});
  int baseline = y + f->ascent;
  int underTop = baseline + f->underlineOffset;
  int pen = x;
  for (int part = 0; part < 2; ++part) {
    const char* chars = part ? suffix : text;
    int n = part ? suffixCount : count;
    for (int i = 0; i < n; ++i) {
      auto c = static_cast<unsigned char>(chars[i]);
      int advance = Advance(style, c, pen - x);
      if (c != '\t') BlendGlyph(s, GlyphOf(f, c), pen, baseline, style.textPixel);
      if (!part && marks && marks[i])
        PutBox(s, RectI{pen, underTop, pen + advance, underTop + f->underlineThickness}, ink);
      pen += advance;
    }
  }
  if (style.underlineAll)
    PutBox(s, RectI{x, underTop, x + width, underTop + f->underlineThickness}, ink);
}

// ---- Layout ----------------------------------------------------------------

struct Line {
  int begin = 0, end = 0;  // in the processed text
  int width = 0;
  bool ellipsis = false;
};

// Buffers reused by DrawText, under the table's lock.
struct TextScratch {
  std::string text;
  std::vector<std::uint8_t> marks;
  std::vector<Line> lines;
};
TextScratch& GetTextScratch() {
  static TextScratch scratch;
  return scratch;
}

// Removes the "&" prefixes: "&x" marks x, "&&" is one "&", a last lone "&"
// disappears. Line breaks are dropped from single lines.
void Prepare(std::string_view in, unsigned format, TextScratch& t) {
  t.text.clear();
  t.marks.clear();
  bool prefix = !(format & TextNoPrefix);
  bool single = format & TextSingleLine;
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    std::uint8_t mark = 0;
    if (prefix && c == '&') {
      if (++i >= in.size()) break;
      c = in[i];
      mark = c != '&';
    }
    if (single && (c == '\r' || c == '\n')) continue;
    t.text.push_back(c);
    t.marks.push_back(mark);
  }
}

void AddLine(const LineStyle& style, TextScratch& t, int begin, int end) {
  Line line;
  line.begin = begin;
  line.end = end;
  line.width = Measure(style, t.text.data() + begin, end - begin);
  t.lines.push_back(line);
}

// Breaks one hard line into lines no wider than `width`: at spaces where
// possible, inside a word that alone is too wide. The spaces at a break
// belong to neither line.
void WrapLine(const LineStyle& style, TextScratch& t, int begin, int end, int width) {
  const char* c = t.text.data();
  int start = begin;
  do {
    int x = 0, i = start, lastSpace = -1;
    for (; i < end; ++i) {
      int advance = Advance(style, static_cast<unsigned char>(c[i]), x);
      if (x + advance > width && i > start && c[i] != ' ') break;
      x += advance;
      if (c[i] == ' ') lastSpace = i;
    }
    if (i >= end) {
      AddLine(style, t, start, end);
      return;
    }
    // Break after the last word that fits, or inside a word that alone is
    // wider than the box (i > start then, so the loop always moves on).
    int stop = i, next = i;
    if (lastSpace > start) {
      int trimmed = lastSpace;
      while (trimmed > start && c[trimmed - 1] == ' ') --trimmed;
      if (trimmed > start) {
        stop = trimmed;
        next = lastSpace;
      }
    }
    while (next < end && c[next] == ' ') ++next;
    AddLine(style, t, start, stop);
    start = next;
  } while (start < end);
}

void Layout(const LineStyle& style, TextScratch& t, unsigned format, int width) {
  t.lines.clear();
  int n = int(t.text.size());
  if (n == 0) return;
  if (format & TextSingleLine) {
    AddLine(style, t, 0, n);
    return;
  }
  bool wrap = format & TextWordBreak;
  int begin = 0;
  while (begin < n) {
    int end = begin;
    while (end < n && t.text[std::size_t(end)] != '\r' && t.text[std::size_t(end)] != '\n') ++end;
    if (wrap) WrapLine(style, t, begin, end, width);
    else AddLine(style, t, begin, end);
    if (end >= n) break;
    int next = end + 1;
    if (t.text[std::size_t(end)] == '\r' && next < n && t.text[std::size_t(next)] == '\n') ++next;
    begin = next;
  }
}

// Shortens a line that does not fit so that it and "..." do.
void Ellipsize(const LineStyle& style, const TextScratch& t, Line* line, int width) {
  if (line->width <= width) return;
  int dots = Measure(style, "...", 3);
  const char* c = t.text.data();
  int x = 0, stop = line->begin;
  while (stop < line->end) {
    int advance = Advance(style, static_cast<unsigned char>(c[stop]), x);
    if (x + advance + dots > width) break;
    x += advance;
    ++stop;
  }
  line->end = stop;
  line->width = x + dots;
  line->ellipsis = true;
}

// Longer texts are cut, which keeps every width well inside int for any
// font size.
constexpr std::size_t kMaxText = 65536;

// Text positions far outside any bitmap are pulled in to where they are
// still outside, so that adding widths to them cannot overflow.
int Near(long long v) { return int(std::clamp<long long>(v, -(1 << 29), 1 << 29)); }

bool MakeStyle(Dc* d, LineStyle* style) {
  if (!d->font) return false;
  FontInstance* f = ResolveFont(d->font);
  if (!f) return false;
  style->font = f;
  style->textPixel = ToPixel(d->state.textColour);
  style->opaque = d->state.backgroundMode == Opaque;
  style->backPixel = ToPixel(d->state.backColour);
  style->underlineAll = d->font->underline;
  style->tabWidth = 8 * f->averageWidth;
  return true;
}

}  // namespace
}  // namespace draw

using namespace draw;

// ---- Public procedures -----------------------------------------------------

SizeI GetTextExtent(Handle dc, std::string_view text) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  LineStyle style;
  if (!d || !MakeStyle(d, &style)) return SizeI{};
  return SizeI{Measure(style, text.data(), int(std::min(text.size(), kMaxText))),
               style.font->height};
}

bool TextOut(Handle dc, int x, int y, std::string_view text) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  LineStyle style;
  if (!d || !MakeStyle(d, &style)) return false;
  Surface s;
  if (!OpenSurface(d, &s)) return true;
  PaintLine(s, style, text.data(), nullptr, int(std::min(text.size(), kMaxText)),
            nullptr, Near(x), Near(y));
  CloseSurface(s);
  return true;
}

int DrawText(Handle dc, std::string_view text, RectI* box, unsigned format) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  LineStyle style;
  if (!d || !box || !MakeStyle(d, &style)) return 0;
  style.expandTabs = format & TextExpandTabs;
  FontInstance* f = style.font;
  TextScratch& t = GetTextScratch();
  Prepare(text.substr(0, kMaxText), format, t);
  RectI area{Near(box->left), Near(box->top), Near(box->right), Near(box->bottom)};
  int width = std::max(0, area.right - area.left);
  Layout(style, t, format, width);
  if (format & TextEndEllipsis)
    for (Line& line : t.lines) Ellipsize(style, t, &line, width);
  int height = int(t.lines.size()) * f->height;

  if (format & TextCalcRect) {
    int widest = 0;
    for (const Line& line : t.lines) widest = std::max(widest, line.width);
    box->right = area.left + widest;
    box->bottom = area.top + height;
    return height;
  }
  Surface s;
  if (t.lines.empty() || !OpenSurface(d, &s)) return height;
  if (!(format & TextNoClip)) {
    s.clip = Intersect(s.clip, area);
    if (s.clip.Empty()) return height;
  }
  int y = area.top;
  if (format & TextSingleLine) {
    if (format & TextBottom) y = area.bottom - f->height;
    else if (format & TextVCentre) y = area.top + (area.bottom - area.top - f->height) / 2;
  }
  for (const Line& line : t.lines) {
    int x = area.left;
    if (format & TextRight) x = area.right - line.width;
    else if (format & TextCentre) x = area.left + (width - line.width) / 2;
    PaintLine(s, style, t.text.data() + line.begin, t.marks.data() + line.begin,
              line.end - line.begin, line.ellipsis ? "..." : nullptr, x, y);
    y += f->height;
    if (y >= s.clip.bottom) break;
  }
  CloseSurface(s);
  return height;
}

}  // namespace hv
