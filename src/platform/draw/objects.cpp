// The object table and everything about objects that is not drawing:
// bitmaps and their dirty areas, device contexts, selection and deletion,
// saved states, stock objects, colours, modes and the clip rectangle.
//
// Contents: the table / surfaces and spans / bitmaps / device contexts /
// selection and deletion / saved states / pens, brushes and stock objects /
// modes and colours / clip

#include <algorithm>
#include <new>
#include <utility>

#include "platform/draw/draw_local.h"

namespace hv {
namespace draw {

// ---- The table -------------------------------------------------------------

namespace {

// Takes the table as an argument rather than calling GetTable, because CreateStockObjects runs
// while GetTable is still initialising its static, and re-entering that initialisation is
// undefined. It takes no lock itself, so later callers must already hold the table lock. Handles
// come from a rising counter and are not handed out again after a removal.
Handle AddUnlocked(Table& t, std::unique_ptr<Object> object) {
  Handle h = t.next++;
  t.objects.emplace(h, std::move(object));
  return h;
}

// The stock flag set here and in the other stock makers is what DeleteObject and ResizeBitmap
// test, so these shared objects are neither freed nor resized through a handle.
std::unique_ptr<Object> MakeStockBrush(bool null, Colour colour) {
  auto b = std::make_unique<Brush>();
  b->null = null;
  b->colour = colour;
  b->stock = true;
  return b;
}

std::unique_ptr<Object> MakeStockPen(int style, Colour colour) {
  auto p = std::make_unique<Pen>();
  p->style = style;
  p->colour = colour;
  p->stock = true;
  return p;
}

std::unique_ptr<Object> MakeStockFont(int weight) {
  auto f = std::make_unique<Font>();
  f->stock = true;
  f->weight = weight;
  return f;  // family "" and height 0: the default face at the default size
}

void CreateStockObjects(Table& t) {
  t.stock[WhiteBrush] = AddUnlocked(t, MakeStockBrush(false, Rgb(255, 255, 255)));
  t.stock[LightGreyBrush] = AddUnlocked(t, MakeStockBrush(false, Rgb(192, 192, 192)));
  t.stock[GreyBrush] = AddUnlocked(t, MakeStockBrush(false, Rgb(128, 128, 128)));
  t.stock[DarkGreyBrush] = AddUnlocked(t, MakeStockBrush(false, Rgb(64, 64, 64)));
  t.stock[BlackBrush] = AddUnlocked(t, MakeStockBrush(false, Rgb(0, 0, 0)));
  t.stock[NullBrush] = AddUnlocked(t, MakeStockBrush(true, 0));
  t.stock[WhitePen] = AddUnlocked(t, MakeStockPen(PenSolid, Rgb(255, 255, 255)));
  t.stock[BlackPen] = AddUnlocked(t, MakeStockPen(PenSolid, Rgb(0, 0, 0)));
  t.stock[NullPen] = AddUnlocked(t, MakeStockPen(PenNull, 0));
  t.stock[SystemFont] = AddUnlocked(t, MakeStockFont(700));
  t.stock[DefaultGuiFont] = AddUnlocked(t, MakeStockFont(400));
  // This single black pixel is what a memory context draws on until a real bitmap is selected, so
  // a context from CreateCompatibleDc has a bitmap from the start.
  auto one = std::make_unique<Bitmap>();
  one->width = one->height = 1;
  one->pixels.assign(1, 0xFF000000u);
  one->stock = true;
  t.stockBitmap = AddUnlocked(t, std::move(one));
}

}  // namespace

// The stock objects are created inside the static's initialiser, so no caller can obtain the
// table, or its lock, before they exist.
Table& GetTable() {
  static Table* table = [] {
    auto* t = new Table;  // lives for the whole run, like the handles
    CreateStockObjects(*t);
    return t;
  }();
  return *table;
}

// Remembers the last object found, as drawing calls tend to repeat one handle. The lookup writes
// to this cache, so even read-only procedures need the table lock. Handle 0 means an empty cache
// and goes to the map; a failed lookup leaves the cache as it was.
Object* FindObject(Handle h) {
  Table& t = GetTable();
  if (h == t.lastHandle && h != 0) return t.lastObject;
  auto it = t.objects.find(h);
  if (it == t.objects.end()) return nullptr;
  t.lastHandle = h;
  t.lastObject = it->second.get();
  return t.lastObject;
}

Handle AddObject(std::unique_ptr<Object> object) { return AddUnlocked(GetTable(), std::move(object)); }

// Erasing destroys the object, so the cached pointer is dropped first; otherwise the next
// FindObject for this handle would return freed memory. Selection counts are not looked at here:
// DeleteObject checks them and DeleteDc releases them beforehand.
static void RemoveObject(Handle h) {
  Table& t = GetTable();
  if (t.lastHandle == h) {
    t.lastHandle = 0;
    t.lastObject = nullptr;
  }
  t.objects.erase(h);
}

// One instance serves all callers and nothing here resets it between uses, so a caller must expect
// leftovers from the previous one.
Scratch& GetScratch() {
  static Scratch scratch;
  return scratch;
}

RectI Intersect(const RectI& a, const RectI& b) {
  RectI r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
  // Rectangles that do not overlap would give reversed edges, so every empty result is replaced by
  // the default rectangle.
  if (r.Empty()) return RectI{};
  return r;
}

// Keeps one bounding box rather than a list: marking {0,0,2,2} and then {8,8,10,10} yields
// {0,0,10,10}. Areas are cut to the bitmap first, and an area wholly outside it changes nothing.
void MarkDirty(Bitmap* bitmap, RectI area) {
  area = Intersect(area, RectI{0, 0, bitmap->width, bitmap->height});
  if (area.Empty()) return;
  // While the flag is off, the stored rectangle may be stale, so the first area replaces it
  // instead of being joined to it.
  if (!bitmap->dirty) {
    bitmap->dirty = true;
    bitmap->dirtyArea = area;
    return;
  }
  RectI& d = bitmap->dirtyArea;
  d.left = std::min(d.left, area.left);
  d.top = std::min(d.top, area.top);
  d.right = std::max(d.right, area.right);
  d.bottom = std::max(d.bottom, area.bottom);
}

// ---- Surfaces and spans ----------------------------------------------------

bool OpenSurface(Dc* dc, Surface* s) {
  // False means there is nothing to draw on, either for lack of a bitmap or because the clip
  // leaves no pixel. After true, s->clip lies within the bitmap, which is what lets the drawing
  // code index pixels without further bounds checks. The pixel pointer is borrowed from the bitmap
  // and holds only until its storage is replaced.
  if (!dc || !dc->bitmap) return false;
  Bitmap* b = dc->bitmap;
  s->dc = dc;
  s->bitmap = b;
  s->pixels = b->pixels.data();
  s->width = b->width;
  s->clip = RectI{0, 0, b->width, b->height};
  if (dc->state.hasClip) s->clip = Intersect(s->clip, dc->state.clip);
  s->touched = false;
  return !s->clip.Empty();
}

// Passes the box gathered by Touch on to the bitmap's dirty area. Drawing that skips this call
// changes pixels without reporting them.
void CloseSurface(Surface& s) {
  if (s.touched)
    MarkDirty(s.bitmap, RectI{s.touchedLeft, s.touchedTop, s.touchedRight, s.touchedBottom});
}

// Fills x0 up to but not including x1. With a clip from 0 to 10, a span from -3 to 4 paints pixels
// 0 to 3. The row is rejected before its address is computed, and only the clipped part is
// recorded as touched.
void PutSpan(Surface& s, int y, int x0, int x1, const Ink& ink) {
  if (y < s.clip.top || y >= s.clip.bottom) return;
  x0 = std::max(x0, s.clip.left);
  x1 = std::min(x1, s.clip.right);
  if (x0 >= x1) return;
  std::uint32_t* p = s.Row(y);
  if (ink.mix == MixCopyPen) {
    std::fill(p + x0, p + x1, ink.pixel);
  } else {
    for (int x = x0; x < x1; ++x) p[x] = MixPixel(ink.mix, p[x], ink.pixel);
  }
  s.Touch(x0, y, x1, y + 1);
}

void PutBox(Surface& s, RectI box, const Ink& ink) {
  box = Intersect(box, s.clip);
  if (box.Empty()) return;
  for (int y = box.top; y < box.bottom; ++y) PutSpan(s, y, box.left, box.right, ink);
}

// ---- Selection helpers -----------------------------------------------------

namespace {

// Puts `object` into the slot of `dc` for its kind and keeps the counts and
// cached pointers right. Returns the handle it replaced.
Handle Install(Dc* dc, Handle h, Object* object) {
  // The handle in the state and the typed pointer in the context must always name the same object,
  // so both are changed here and nowhere else by selection.
  Handle* slot = nullptr;
  switch (object->kind) {
    case Kind::Pen: slot = &dc->state.pen; break;
    case Kind::Brush: slot = &dc->state.brush; break;
    case Kind::Font: slot = &dc->state.font; break;
    case Kind::Bitmap: slot = &dc->state.bitmap; break;
    case Kind::Dc: return 0;
  }
  Handle old = *slot;
  // The old object is released before the new one is counted. Selecting the same object again
  // therefore takes its count from 1 to 0 and back to 1, which is harmless as reaching zero frees
  // nothing.
  if (Object* previous = FindObject(old)) --previous->selections;
  *slot = h;
  ++object->selections;
  switch (object->kind) {
    case Kind::Pen:
      dc->pen = static_cast<Pen*>(object);
      // A newly selected pen starts its dash pattern from the beginning, even when it is the same
      // pen as before.
      dc->stylePosition = 0;
      break;
    case Kind::Brush: dc->brush = static_cast<Brush*>(object); break;
    case Kind::Font: dc->font = static_cast<Font*>(object); break;
    case Kind::Bitmap: dc->bitmap = static_cast<Bitmap*>(object); break;
    case Kind::Dc: break;
  }
  return old;
}

// The bitmap handle must already be known to be valid, since Install dereferences the object it is
// given. The bound flag does not hinder this first installation because only SelectObject and
// RestoreDc test it.
Handle NewDc(Handle bitmap, bool bound) {
  Table& t = GetTable();
  auto dc = std::make_unique<Dc>();
  Dc* raw = dc.get();
  raw->boundBitmap = bound;
  Install(raw, t.stock[BlackPen], FindObject(t.stock[BlackPen]));
  Install(raw, t.stock[WhiteBrush], FindObject(t.stock[WhiteBrush]));
  Install(raw, t.stock[DefaultGuiFont], FindObject(t.stock[DefaultGuiFont]));
  Install(raw, bitmap, FindObject(bitmap));
  return AddObject(std::move(dc));
}

// Must run before a context is removed. Without it the counts would stay above zero and
// DeleteObject would refuse those objects for good.
void ReleaseSelections(Dc* dc) {
  for (Handle h : {dc->state.bitmap, dc->state.pen, dc->state.brush, dc->state.font})
    if (Object* o = FindObject(h)) --o->selections;
}

}  // namespace
}  // namespace draw

using namespace draw;

// ---- Bitmaps ---------------------------------------------------------------

Handle CreateBitmap(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  // Refuse sizes whose pixel count does not fit comfortably: callers pass
  // sizes from files and settings.
  if (std::int64_t(width) * std::int64_t(height) > (std::int64_t(1) << 29)) return 0;
  std::lock_guard guard(GetTable().lock);
  auto b = std::make_unique<Bitmap>();
  try {
    b->pixels.assign(std::size_t(width) * std::size_t(height), 0xFF000000u);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  b->width = width;
  b->height = height;
  return AddObject(std::move(b));
}

// Takes no lock of its own, as CreateBitmap does the locking. The reference context is ignored
// because every bitmap has the same 32-bit pixel layout.
Handle CreateCompatibleBitmap(Handle, int width, int height) { return CreateBitmap(width, height); }

SizeI BitmapSize(Handle bitmap) {
  std::lock_guard guard(GetTable().lock);
  Bitmap* b = FindBitmap(bitmap);
  return b ? SizeI{b->width, b->height} : SizeI{};
}

// The lock covers only the lookup, not the use of the pointer. Writes through it are not tracked,
// so the caller reports them with MarkBitmapDirty, and the pointer must be fetched again after a
// ResizeBitmap that changes the size.
std::uint32_t* BitmapPixels(Handle bitmap) {
  std::lock_guard guard(GetTable().lock);
  Bitmap* b = FindBitmap(bitmap);
  return b ? b->pixels.data() : nullptr;
}

std::uint32_t* SurfaceRow(Handle bitmap, int y) {
  std::lock_guard guard(GetTable().lock);
  Bitmap* b = FindBitmap(bitmap);
  if (!b || y < 0 || y >= b->height) return nullptr;
  return b->pixels.data() + std::size_t(y) * std::size_t(b->width);
}

bool ResizeBitmap(Handle bitmap, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // Both factors are widened before multiplying, as 65536 x 65536 would overflow an int. The limit
  // itself is allowed: 32768 x 16384 is exactly 2^29 pixels, or 2 GiB.
  if (std::int64_t(width) * std::int64_t(height) > (std::int64_t(1) << 29)) return false;
  std::lock_guard guard(GetTable().lock);
  Bitmap* b = FindBitmap(bitmap);
  if (!b || b->stock) return false;
  if (b->width == width && b->height == height) return true;
  // The new storage is built aside, so a failed allocation leaves the old picture and size intact.
  std::vector<std::uint32_t> pixels;
  try {
    pixels.assign(std::size_t(width) * std::size_t(height), 0xFF000000u);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The top left corner common to both sizes is kept. Rows are copied one by one because the two
  // buffers have different strides.
  int keepWidth = std::min(width, b->width), keepHeight = std::min(height, b->height);
  for (int y = 0; y < keepHeight; ++y)
    std::copy_n(b->pixels.data() + std::size_t(y) * b->width, keepWidth,
                pixels.data() + std::size_t(y) * width);
  // Only the storage is exchanged; the Bitmap object stays in place, so contexts that have it
  // selected keep a valid pointer to it.
  b->pixels.swap(pixels);
  b->width = width;
  b->height = height;
  // The whole surface may show something new (black margins at least).
  b->dirty = false;
  // The flag was cleared first so that this area replaces the old one. After shrinking from
  // 100x100 to 50x50, a union could still reach to 100. The new size must already be set, as
  // MarkDirty cuts to it.
  MarkDirty(b, RectI{0, 0, width, height});
  return true;
}

void MarkBitmapDirty(Handle bitmap, const RectI& area) {
  std::lock_guard guard(GetTable().lock);
  if (Bitmap* b = FindBitmap(bitmap)) MarkDirty(b, area);
}

// Reading and clearing happen under one lock, so an area marked in between cannot be lost. A null
// area just discards the pending one.
bool TakeBitmapDirty(Handle bitmap, RectI* area) {
  std::lock_guard guard(GetTable().lock);
  Bitmap* b = FindBitmap(bitmap);
  if (!b || !b->dirty) return false;
  if (area) *area = b->dirtyArea;
  b->dirty = false;
  b->dirtyArea = RectI{};
  return true;
}

// ---- Device contexts -------------------------------------------------------

Handle CreateCompatibleDc(Handle) {
  std::lock_guard guard(GetTable().lock);
  return NewDc(GetTable().stockBitmap, false);
}

Handle CreateBitmapDc(Handle bitmap) {
  std::lock_guard guard(GetTable().lock);
  // The context counts as a selection of the bitmap and cannot swap it for another, so
  // DeleteObject refuses the bitmap until the context is deleted.
  if (!FindBitmap(bitmap)) return 0;
  return NewDc(bitmap, true);
}

bool DeleteDc(Handle dc) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  if (!d) return false;
  ReleaseSelections(d);
  RemoveObject(dc);
  return true;
}

Handle DcBitmap(Handle dc) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  return d ? d->state.bitmap : 0;
}

// ---- Selection and deletion ------------------------------------------------

Handle SelectObject(Handle dc, Handle object) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  Object* o = FindObject(object);
  if (!d || !o || o->kind == Kind::Dc) return 0;
  if (o->kind == Kind::Bitmap && d->boundBitmap) return 0;
  return Install(d, object, o);
}

bool DeleteObject(Handle object) {
  std::lock_guard guard(GetTable().lock);
  Object* o = FindObject(object);
  // Contexts are refused because they must give back their selections first, which DeleteDc does.
  if (!o || o->kind == Kind::Dc) return false;
  // Tested before the selection count, so deleting a stock object reports success even while it is
  // selected, and does nothing.
  if (o->stock) return true;
  if (o->selections > 0) return false;
  RemoveObject(object);
  return true;
}

// ---- Saved states ----------------------------------------------------------

int SaveDc(Handle dc) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  if (!d) return 0;
  // The copy holds handles without raising selection counts, so an object named only by a saved
  // state can still be deleted. The returned depth is the level RestoreDc accepts.
  d->saved.push_back(d->state);
  return int(d->saved.size());
}

bool RestoreDc(Handle dc, int saved) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  if (!d) return false;
  int depth = int(d->saved.size());
  // Negative values count back from the newest state: with three saved, -1 gives level 3 and -3
  // gives level 1. Zero and -4 both fall outside the range and are rejected.
  int level = saved < 0 ? depth + saved + 1 : saved;
  if (level < 1 || level > depth) return false;
  // Copied out before the resize destroys it. The restored level and all newer ones are dropped,
  // so restoring level 2 of 3 leaves one.
  DcState state = d->saved[std::size_t(level - 1)];
  d->saved.resize(std::size_t(level - 1));
  // Objects saved with the state may have been freed since (they were not
  // selected then); a stale handle is known, as handles are never reused,
  // and falls back to the stock default.
  Table& t = GetTable();
  // Goes through Install rather than assigning handles, so that the selection counts and typed
  // pointers follow the change.
  auto reselect = [&](Handle h, Kind kind, Handle fallback) {
    Object* o = FindObject(h);
    if (!o || o->kind != kind) {
      h = fallback;
      o = FindObject(h);
    }
    Install(d, h, o);
  };
  reselect(state.pen, Kind::Pen, t.stock[BlackPen]);
  reselect(state.brush, Kind::Brush, t.stock[WhiteBrush]);
  reselect(state.font, Kind::Font, t.stock[DefaultGuiFont]);
  if (!d->boundBitmap) reselect(state.bitmap, Kind::Bitmap, t.stockBitmap);
  // The handles now installed may be fallbacks, or the bitmap a bound context keeps. They are put
  // back after the whole state is copied, or the saved, possibly stale handles would overwrite
  // them.
  Handle pen = d->state.pen, brush = d->state.brush, font = d->state.font,
         bitmap = d->state.bitmap;
  d->state = state;
  d->state.pen = pen;
  d->state.brush = brush;
  d->state.font = font;
  d->state.bitmap = bitmap;
  return true;
}

// ---- Pens, brushes and stock objects ---------------------------------------

Handle CreatePen(int style, int width, Colour colour) {
  if (style < PenSolid || style > PenNull) return 0;
  std::lock_guard guard(GetTable().lock);
  auto p = std::make_unique<Pen>();
  p->style = style;
  // Only solid pens can be wide; a width of 0 becomes 1 and 1000 becomes 256. Styled pens get 1,
  // in line with PenStroke, which draws every pattern one pixel wide.
  p->width = style == PenSolid ? std::clamp(width, 1, 256) : 1;
  p->colour = colour & 0xFFFFFFu;
  return AddObject(std::move(p));
}

Handle CreateSolidBrush(Colour colour) {
  std::lock_guard guard(GetTable().lock);
  auto b = std::make_unique<Brush>();
  b->colour = colour & 0xFFFFFFu;
  return AddObject(std::move(b));
}

Handle GetStockObject(int which) {
  if (which < 0 || which >= 18) return 0;
  std::lock_guard guard(GetTable().lock);
  return GetTable().stock[which];
}

// ---- Modes and colours -----------------------------------------------------

Colour SetTextColour(Handle dc, Colour colour) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  if (!d) return InvalidColour;
  // Keeps the low 24 bits, so 0xFF123456 is stored as 0x123456, and hands back the colour it
  // replaces.
  return std::exchange(d->state.textColour, colour & 0xFFFFFFu);
}

Colour SetBackColour(Handle dc, Colour colour) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  if (!d) return InvalidColour;
  return std::exchange(d->state.backColour, colour & 0xFFFFFFu);
}

int SetBackgroundMode(Handle dc, int mode) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  // An unknown mode is refused with the same 0 as a bad handle, and the current mode stays.
  if (!d || (mode != Transparent && mode != Opaque)) return 0;
  return std::exchange(d->state.backgroundMode, mode);
}

int SetMixMode(Handle dc, int mode) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  if (!d || mode < 1 || mode > 16) return 0;
  return std::exchange(d->state.mixMode, mode);
}

Colour GetTextColour(Handle dc) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  return d ? d->state.textColour : InvalidColour;
}

Colour GetBackColour(Handle dc) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  return d ? d->state.backColour : InvalidColour;
}

int GetBackgroundMode(Handle dc) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  return d ? d->state.backgroundMode : 0;
}

int GetMixMode(Handle dc) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  return d ? d->state.mixMode : 0;
}

// ---- Clip ------------------------------------------------------------------

void SetClipRect(Handle dc, const RectI* clip) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  if (!d) return;
  // A null pointer removes the clip, which differs from an empty rectangle: that one stays in
  // force and makes OpenSurface fail, so nothing is drawn.
  d->state.hasClip = clip != nullptr;
  if (clip) {
    RectI c = *clip;
    // Reversed edges are put in order, so {10,0,4,5} is stored as {4,0,10,5}. The rectangle is not
    // cut to the bitmap here; OpenSurface does that for each drawing, so it stays right when the
    // bitmap is changed or resized.
    if (c.right < c.left) std::swap(c.left, c.right);
    if (c.bottom < c.top) std::swap(c.top, c.bottom);
    d->state.clip = c;
  } else {
    d->state.clip = RectI{};
  }
}

bool GetClipRect(Handle dc, RectI* clip) {
  std::lock_guard guard(GetTable().lock);
  Dc* d = FindDc(dc);
  // Without a clip the caller's rectangle is left untouched, so the result must be checked before
  // reading it.
  if (!d || !d->state.hasClip) return false;
  if (clip) *clip = d->state.clip;
  return true;
}

}  // namespace hv
