// State shared by the files of the drawing surface: the object table, the
// device context record, the surface a call draws on and the pixel mixers.
// Nothing outside src/platform/draw includes this.
//
// Locking: one mutex guards the table and every object in it. Each public
// procedure takes it once for its whole run and calls only the unlocked
// helpers below, so a bitmap cannot be freed by one thread while another
// draws on it. Drawing is main-thread work in practice, so the single lock
// costs an uncontended acquire per call and nothing more.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/surface.h"

namespace hv::draw {

// ---- Objects ---------------------------------------------------------------

enum class Kind : std::uint8_t { Bitmap, Dc, Pen, Brush, Font };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  // How many contexts have the object selected now; such objects are not
  // freed by DeleteObject.
  int selections = 0;
};

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB, rows top first
  bool dirty = false;
  RectI dirtyArea;
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  int style = PenSolid;
  int width = 1;
  Colour colour = 0;
};

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  bool null = false;
  Colour colour = 0;
};

struct FontInstance;  // fonts.cpp

struct Font : Object {
  Font() : Object(Kind::Font) {}
  // Resolved on first use, so that contexts which never draw text never
  // start fontconfig.
  FontInstance* instance = nullptr;
  std::string family;
  int height = 0, weight = 400;
  bool italic = false, underline = false;
};

// Everything SaveDc keeps.
struct DcState {
  Handle bitmap = 0, pen = 0, brush = 0, font = 0;
  Colour textColour = 0;
  Colour backColour = 0xFFFFFF;
  int backgroundMode = Opaque;
  int mixMode = MixCopyPen;
  PointI position;
  bool hasClip = false;
  RectI clip;
};

struct Dc : Object {
  Dc() : Object(Kind::Dc) {}
  bool boundBitmap = false;  // a window or control context: the bitmap stays
  DcState state;
  std::vector<DcState> saved;
  // Where a styled pen is in its pattern; consecutive LineTo calls carry on
  // from here, MoveTo starts over.
  int stylePosition = 0;
  // Cached from the handles in state; selected objects cannot be freed, so
  // the pointers stay valid while selected.
  Bitmap* bitmap = nullptr;
  Pen* pen = nullptr;
  Brush* brush = nullptr;
  Font* font = nullptr;
};

// ---- The table -------------------------------------------------------------

struct Table {
  std::mutex lock;
  // Handles count up and are never reused, so a stale handle is always
  // detected. They stay below 2^31 for the first two thousand million
  // objects, which matters to callers that keep handles in 32-bit fields.
  Handle next = 1;
  std::unordered_map<Handle, std::unique_ptr<Object>> objects;
  Handle stock[18] = {};
  Handle stockBitmap = 0;  // the 1x1 bitmap of fresh memory contexts
  // A one-entry memory of the last lookup: drawing code asks for the same
  // context many times in a row.
  Handle lastHandle = 0;
  Object* lastObject = nullptr;
};

Table& GetTable();  // creates the stock objects on first use

Object* FindObject(Handle h);
template <class T>
T* Find(Handle h, Kind kind) {
  Object* o = FindObject(h);
  return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline Dc* FindDc(Handle h) { return Find<Dc>(h, Kind::Dc); }
inline Bitmap* FindBitmap(Handle h) { return Find<Bitmap>(h, Kind::Bitmap); }
inline Font* FindFont(Handle h) { return Find<Font>(h, Kind::Font); }

Handle AddObject(std::unique_ptr<Object> object);

void MarkDirty(Bitmap* bitmap, RectI area);

// ---- Colours and mixing ----------------------------------------------------

inline std::uint32_t ToPixel(Colour c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline Colour ToColour(std::uint32_t p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

// The binary mix modes 1..16: mode - 1 is a truth table over pen and
// destination bits, (pen, dest) = (0,0) in bit 0 up to (1,1) in bit 3.
inline std::uint32_t MixPixel(int mode, std::uint32_t dst, std::uint32_t pen) {
  switch (mode) {
    case MixCopyPen: return pen;
    case MixNot: return dst ^ 0x00FFFFFFu;
    case MixXorPen: return dst ^ (pen & 0x00FFFFFFu);
    case MixBlack: return 0xFF000000u;
    case MixWhite: return 0xFFFFFFFFu;
    default: break;
  }
  unsigned table = unsigned(mode - 1) & 15u;
  std::uint32_t r = 0;
  if (table & 1u) r |= ~pen & ~dst;
  if (table & 2u) r |= ~pen & dst;
  if (table & 4u) r |= pen & ~dst;
  if (table & 8u) r |= pen & dst;
  return r | 0xFF000000u;
}

// ---- The surface of one drawing call --------------------------------------

// A call opens the context's bitmap once, draws through these helpers and
// closes it, which adds the touched box to the bitmap's dirty area.
struct Surface {
  Dc* dc = nullptr;
  Bitmap* bitmap = nullptr;
  std::uint32_t* pixels = nullptr;
  int width = 0;
  RectI clip;  // bitmap bounds intersected with the context's clip
  int touchedLeft = 0, touchedTop = 0, touchedRight = 0, touchedBottom = 0;
  bool touched = false;

  bool Inside(int x, int y) const {
    return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
  }
  void Touch(int left, int top, int right, int bottom) {
    if (!touched) {
      touchedLeft = left, touchedTop = top, touchedRight = right, touchedBottom = bottom;
      touched = true;
      return;
    }
    if (left < touchedLeft) touchedLeft = left;
    if (top < touchedTop) touchedTop = top;
    if (right > touchedRight) touchedRight = right;
    if (bottom > touchedBottom) touchedBottom = bottom;
  }
  std::uint32_t* Row(int y) { return pixels + std::size_t(y) * std::size_t(width); }
};

// False when the context is bad or nothing of its bitmap can be drawn.
bool OpenSurface(Dc* dc, Surface* surface);
void CloseSurface(Surface& surface);

RectI Intersect(const RectI& a, const RectI& b);

// A colour drawn under a mix mode.
struct Ink {
  int mix = MixCopyPen;
  std::uint32_t pixel = 0xFF000000u;
};

inline void PutPixel(Surface& s, int x, int y, const Ink& ink) {
  std::uint32_t* p = s.Row(y) + x;
  *p = MixPixel(ink.mix, *p, ink.pixel);
}

// Paints x0..x1-1 of row y, clipped.
void PutSpan(Surface& s, int y, int x0, int x1, const Ink& ink);
// Paints a box, clipped.
void PutBox(Surface& s, RectI box, const Ink& ink);

// ---- Lines (lines.cpp), used by the shapes ---------------------------------

// The pen as it strokes: which pixels of a 1-pixel line are ink and which
// are gaps, and what a gap gets.
struct Stroke {
  Ink ink;
  Ink gapInk;
  bool paintGaps = false;   // opaque background with a styled pen
  std::uint32_t pattern = 0;  // bit n set: pattern position n is ink
  int patternLength = 0;      // 0 for a solid pen
  int width = 1;              // > 1 only for solid pens
};

// The stroke of the context's pen; false for the null pen.
bool PenStroke(Dc* dc, Stroke* stroke);

// Draws the 1-pixel line from (x0, y0) towards (x1, y1), the end excluded,
// with pattern positions counted from `phase`. Returns the number of pixel
// steps of the whole line (visible or not).
std::int64_t ThinLine(Surface& s, const Stroke& stroke, int x0, int y0, int x1, int y1,
                      std::int64_t phase);
// A round-ended stroke of the pen's width from (x0, y0) to (x1, y1), ends
// included, each pixel painted once.
void WideLine(Surface& s, const Stroke& stroke, int x0, int y0, int x1, int y1);
// Either of the two, advancing *phase for styled pens.
void StrokeLine(Surface& s, const Stroke& stroke, int x0, int y0, int x1, int y1,
                std::int64_t* phase);

// ---- Scratch memory --------------------------------------------------------

// Buffers reused from call to call (under the table's lock), so that the hot
// paths do not allocate once they have warmed up.
struct OutlinePixel {
  double angle;  // counter-clockwise on the screen, from the +x axis
  int x, y;
};
struct Scratch {
  std::vector<OutlinePixel> outline;
  std::vector<int> ints;
  std::vector<int> ints2;
  std::vector<std::int64_t> wides;
  std::vector<std::uint32_t> pixels;
};
Scratch& GetScratch();

}  // namespace hv::draw
