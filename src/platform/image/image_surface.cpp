// RGB buffers and the drawing surface: bitmaps made from buffers, buffers
// drawn into and read back from device contexts, and text drawn on
// buffers through the surface's fonts.

#include <algorithm>

#include "platform/image/image_local.h"

namespace hv {

using namespace image;

namespace {

// Moves pixels between packed RGB buffers, three bytes each with no row padding, and surface
// bitmaps, whose pixels are 32-bit words of the form 0xFFRRGGBB. PackPixel and UnpackPixel convert
// single pixels, and the functions below loop over them. Bitmaps are made from whole buffers or
// from a loaded BMP, while drawing into a device context first cuts the rectangle down to what
// both sides hold. Text takes a detour: the part of the buffer around it is copied to a temporary
// bitmap, drawn on and copied back. Outcomes are recorded through Fail and Succeed.
inline std::uint32_t PackPixel(const std::uint8_t* p) {
  return 0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

inline void UnpackPixel(std::uint32_t v, std::uint8_t* p) {
  p[0] = std::uint8_t(v >> 16);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v);
}

// A memory context with a font selected, released by its destructor.
struct TextContext {
  Handle dc = 0;
  Handle font = 0;
  Handle oldFont = 0;
  // Cannot report failure itself, so callers must test Ready() before using dc.
  TextContext(std::string_view family, int pixelHeight) {
    dc = CreateCompatibleDc(0);
    if (!dc) return;
    font = CreateFont(family, std::max(pixelHeight, 1));
    if (font) oldFont = SelectObject(dc, font);
  }
  // The old font goes back first, so that the created one is no longer selected when it is
  // deleted, and the context goes last. Whatever was not created is skipped.
  ~TextContext() {
    if (!dc) return;
    if (oldFont) SelectObject(dc, oldFont);
    if (font) DeleteObject(font);
    DeleteDc(dc);
  }
  bool Ready() const { return dc && font; }
};

}  // namespace

// Returns 0 on failure. The new bitmap is not kept here, so releasing it falls to the caller.
Handle RgbToBitmap(const std::uint8_t* rgb, int width, int height) {
  if (!rgb || width <= 0 || height <= 0) return Fail(ImageBadParameters), 0;
  // Checked at 4 bytes per pixel because the bitmap is larger than the 3-byte source.
  if (int code = CheckImageSize(width, height, 4)) return Fail(code), 0;
  Handle bitmap = CreateBitmap(width, height);
  std::uint32_t* pixels = bitmap ? BitmapPixels(bitmap) : nullptr;
  if (!pixels) {
    if (bitmap) DeleteObject(bitmap);
    return Fail(ImageOutOfMemory), 0;
  }
  std::size_t n = std::size_t(width) * std::size_t(height);
  for (std::size_t i = 0; i < n; ++i) pixels[i] = PackPixel(rgb + 3 * i);
  // The words were written directly and not through a drawing call, so the changed area is
  // reported by hand.
  MarkBitmapDirty(bitmap, RectI{0, 0, width, height});
  Succeed();
  return bitmap;
}

Handle LoadBmpAsBitmap(std::string_view path) {
  ImageSource source = OpenImageSource(path);
  if (!source) return 0;
  ImageBuffer image;
  bool ok = ReadBmp(source, 24, &image);
  // Taken before the source is closed, so that closing cannot replace the reason for a failed
  // read.
  int code = ImageLastError();
  CloseImageSource(source);
  if (!ok) return Fail(code), 0;
  return RgbToBitmap(image.pixels.data(), image.width, image.height);
}

// Copies a rectangle of the buffer to the bitmap selected in dc. Parts outside the buffer, the
// bitmap or the clip rectangle are dropped without an error.
bool DrawRgbCrop(Handle dc, const std::uint8_t* buffer, int bufferWidth, int bufferHeight,
                 int dstX, int dstY, int srcX, int srcY, int width, int height) {
  Handle bitmap = DcBitmap(dc);
  std::uint32_t* pixels = bitmap ? BitmapPixels(bitmap) : nullptr;
  if (!pixels) return Fail(ImageBadHandle);
  if (!buffer || bufferWidth <= 0 || bufferHeight <= 0) return Fail(ImageBadParameters);
  if (int code = CheckImageSize(bufferWidth, bufferHeight, 3)) return Fail(code);
  SizeI size = BitmapSize(bitmap);
  RectI clip{0, 0, size.width, size.height};
  RectI dcClip;
  if (GetClipRect(dc, &dcClip)) {
    clip.left = std::max(clip.left, dcClip.left);
    clip.top = std::max(clip.top, dcClip.top);
    clip.right = std::min(clip.right, dcClip.right);
    clip.bottom = std::min(clip.bottom, dcClip.bottom);
  }
  // In 64 bits, so that no position or size the caller passes can overflow.
  std::int64_t sx = srcX, sy = srcY, dx = dstX, dy = dstY, w = width, h = height;
  // Trims one axis, moving source and destination together so that pixels keep their places.
  // Source -5, destination 10 and length 20 on a buffer 8 wide become 0, 15 and 15, then length 8.
  // Source 0, destination -3 and length 10 with low 0 become 3, 0 and 7. The length may end up
  // negative.
  auto cut = [](std::int64_t& s, std::int64_t& d, std::int64_t& n, std::int64_t sourceEnd,
                std::int64_t low, std::int64_t high) {
    if (s < 0) d -= s, n += s, s = 0;          // left of the buffer
    n = std::min(n, sourceEnd - s);             // right of the buffer
    if (d < low) s += low - d, n -= low - d, d = low;
    n = std::min(n, high - d);
  };
  cut(sx, dx, w, bufferWidth, clip.left, clip.right);
  cut(sy, dy, h, bufferHeight, clip.top, clip.bottom);
  // Nothing visible counts as success. Past this point the offsets are not negative, which the
  // conversions to size_t below depend on.
  if (w <= 0 || h <= 0) return Succeed();
  for (std::int64_t y = 0; y < h; ++y) {
    const std::uint8_t* in = buffer + (std::size_t(sy + y) * std::size_t(bufferWidth) + std::size_t(sx)) * 3;
    std::uint32_t* out = pixels + std::size_t(dy + y) * std::size_t(size.width) + std::size_t(dx);
    for (std::int64_t x = 0; x < w; ++x) out[x] = PackPixel(in + 3 * x);
  }
  MarkBitmapDirty(bitmap, RectI{int(dx), int(dy), int(dx + w), int(dy + h)});
  return Succeed();
}

// Copies the top-left width by height pixels and drops the top byte of each word. A size beyond
// the bitmap is refused, not clipped; rgb must have room for width * height * 3 bytes.
bool DcToRgb(Handle dc, int width, int height, std::uint8_t* rgb) {
  Handle bitmap = DcBitmap(dc);
  const std::uint32_t* pixels = bitmap ? BitmapPixels(bitmap) : nullptr;
  if (!pixels) return Fail(ImageBadHandle);
  SizeI size = BitmapSize(bitmap);
  if (!rgb || width <= 0 || height <= 0 || width > size.width || height > size.height)
    return Fail(ImageBadParameters);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* in = pixels + std::size_t(y) * std::size_t(size.width);
    std::uint8_t* out = rgb + std::size_t(y) * std::size_t(width) * 3;
    for (int x = 0; x < width; ++x) UnpackPixel(in[x], out + 3 * std::size_t(x));
  }
  return Succeed();
}

// Needs no bitmap, as nothing is drawn. An empty size together with a recorded error means the
// context or font could not be made.
SizeI MeasureTextLine(std::string_view text, std::string_view fontFamily, int pixelHeight) {
  TextContext context(fontFamily, pixelHeight);
  if (!context.Ready()) return Fail(ImageOutOfMemory), SizeI{};
  SizeI size = GetTextExtent(context.dc, text);
  Succeed();
  return size;
}

// Changes rgb in place; text partly or wholly outside the buffer is cut off.
bool DrawTextOnRgb(std::uint8_t* rgb, int width, int height, int x, int y, std::string_view text,
                   std::string_view fontFamily, int pixelHeight, Colour colour) {
  if (!rgb || width <= 0 || height <= 0 || pixelHeight <= 0) return Fail(ImageBadParameters);
  if (int code = CheckImageSize(width, height, 3)) return Fail(code);
  TextContext context(fontFamily, pixelHeight);
  if (!context.Ready()) return Fail(ImageOutOfMemory);
  SizeI extent = GetTextExtent(context.dc, text);
  // The box the text can touch, with room for overhanging glyphs, inside
  // the buffer: only that part goes through a surface bitmap.
  std::int64_t margin = pixelHeight / 2 + 2;
  // With x 50 and a pixel height of 20 the margin is 12, so the box starts at 38; with x 10 it is
  // held at 0.
  std::int64_t left = std::max<std::int64_t>(0, std::int64_t(x) - margin);
  std::int64_t top = std::max<std::int64_t>(0, std::int64_t(y) - margin);
  std::int64_t right = std::min<std::int64_t>(width, std::int64_t(x) + extent.width + margin);
  std::int64_t bottom = std::min<std::int64_t>(height, std::int64_t(y) + extent.height + margin);
  // Ends before a bitmap of no size would be requested.
  if (right <= left || bottom <= top || text.empty()) return Succeed();
  int bw = int(right - left), bh = int(bottom - top);
  Handle bitmap = CreateBitmap(bw, bh);
  std::uint32_t* pixels = bitmap ? BitmapPixels(bitmap) : nullptr;
  if (!pixels) {
    if (bitmap) DeleteObject(bitmap);
    return Fail(ImageOutOfMemory);
  }
  // Maps a position in the box to its three bytes in the buffer.
  auto at = [&](int bx, int by) {
    return rgb + ((std::size_t(top) + std::size_t(by)) * std::size_t(width) + std::size_t(left) + std::size_t(bx)) * 3;
  };
  // The text is drawn with a transparent background, so the picture must already lie beneath it:
  // the whole box is copied back, not just the glyphs.
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx) pixels[std::size_t(by) * std::size_t(bw) + std::size_t(bx)] = PackPixel(at(bx, by));
  Handle oldBitmap = SelectObject(context.dc, bitmap);
  SetBackgroundMode(context.dc, Transparent);
  SetTextColour(context.dc, colour);
  // Coordinates are relative to the box: x 50 with left 38 draws at 12. They turn negative when
  // the text starts before the buffer's edge.
  TextOut(context.dc, int(x - left), int(y - top), text);
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx) UnpackPixel(pixels[std::size_t(by) * std::size_t(bw) + std::size_t(bx)], at(bx, by));
  // The bitmap must be out of the context before it is deleted; the context itself lives on until
  // the function returns.
  if (oldBitmap) SelectObject(context.dc, oldBitmap);
  DeleteObject(bitmap);
  return Succeed();
}

}  // namespace hv
