// Pixel operations on packed buffers: alpha split and combine, resampling,
// sharpening, cropping, grey, gamma, and the device-independent bitmaps of
// the AVI writer.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

#include "platform/image/image_local.h"

namespace hv {
namespace image {
namespace {

// A buffer of width x height pixels that an operation may touch.
bool CheckBuffer(const void* pixels, int width, int height, int bytesPerPixel) {
  // Sizes of zero or less are caught here as bad parameters, because CheckImageSize would report
  // them as ImageBadFormat, which describes a broken file rather than a wrong argument.
  if (!pixels || width <= 0 || height <= 0) return Fail(ImageBadParameters);
  if (int code = CheckImageSize(width, height, bytesPerPixel)) return Fail(code);
  return true;
}

// Grey, RGB and RGBA bytes. Two bytes per pixel is refused, so the callers can take a fourth
// channel as the only possible alpha.
bool ValidDepth(int bytesPerPixel) {
  return bytesPerPixel == 1 || bytesPerPixel == 3 || bytesPerPixel == 4;
}

// Both factors are widened before the multiplication, so the product is not formed in int.
std::size_t PixelCount(int width, int height) { return std::size_t(width) * std::size_t(height); }

// Shared body of the two public resizers; plain selects the simpler pair of filters. Both buffers
// are checked in full before stb touches them.
bool Resample(const std::uint8_t* src, int sw, int sh, std::uint8_t* dst, int dw, int dh, int bpp,
              bool plain) {
  if (!ValidDepth(bpp)) return Fail(ImageBadParameters);
  if (!CheckBuffer(src, sw, sh, bpp) || !CheckBuffer(dst, dw, dh, bpp)) return false;
  // The filter is chosen for each axis on its own. Going from 400x100 to 200x300 without plain,
  // the width shrinks with Mitchell while the height grows with Catmull-Rom. An unchanged size
  // counts as growing.
  auto filter = [plain](int from, int to) {
    if (plain) return to < from ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE;
    return to < from ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CATMULLROM;
  };
  // The zero strides tell stb that rows are tightly packed. Naming channel 3 as alpha makes it
  // weight colours by their opacity, so the hidden colour of transparent pixels does not bleed
  // into visible edges. The linear colour space means the stored values are filtered as they are,
  // with no sRGB conversion.
  int ok = stbir_resize(src, sw, sh, 0, dst, dw, dh, 0, STBIR_TYPE_UINT8, bpp,
                        bpp == 4 ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                        STBIR_EDGE_CLAMP, filter(sw, dw), filter(sh, dh), STBIR_COLORSPACE_LINEAR,
                        nullptr);
  // stb fails only when its work buffers cannot be had.
  return ok ? Succeed() : Fail(ImageOutOfMemory);
}

// Builds header, palette (8 bits only) and pixel rows in one block. Every failure returns an empty
// vector with the error set, so callers test for emptiness.
std::vector<std::uint8_t> MakeDib(const std::uint8_t* pixels, int width, int height, int bits,
                                  const std::uint8_t* palette) {
  int bytes = bits / 8;
  if (!CheckBuffer(pixels, width, height, bytes)) return {};
  // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32
  // is 3 words, so 9 bytes of pixels take a 12-byte row. The 64-bit product keeps width * bits
  // from overflowing.
  std::size_t stride = std::size_t((std::int64_t(width) * bits + 31) / 32 * 4);
  std::size_t paletteBytes = bits == 8 ? DibPaletteSize : 0;
  std::vector<std::uint8_t> dib;
  try {
    // The zero fill matters: row padding, the fourth byte of each palette entry and the header
    // fields not set below, such as the compression type, all rely on it.
    dib.assign(DibHeaderSize + paletteBytes + stride * std::size_t(height), 0);
  } catch (const std::bad_alloc&) {
    Fail(ImageOutOfMemory);
    return {};
  }
  unsigned char* h = dib.data();
  PutLe32(h, std::uint32_t(DibHeaderSize));
  PutLe32(h + 4, std::uint32_t(width));
  PutLe32(h + 8, std::uint32_t(height));  // positive: bottom-up rows
  PutLe16(h + 12, 1);
  PutLe16(h + 14, unsigned(bits));
  PutLe32(h + 20, std::uint32_t(stride * std::size_t(height)));
  PutLe32(h + 32, bits == 8 ? 256 : 0);
  unsigned char* q = h + DibHeaderSize;
  // Palette input is four bytes per entry with red first, while a DIB stores blue first. Without a
  // palette, entry i becomes the grey level i.
  for (std::size_t i = 0; i < paletteBytes / 4; ++i, q += 4) {
    q[0] = palette ? palette[4 * i + 2] : std::uint8_t(i);
    q[1] = palette ? palette[4 * i + 1] : std::uint8_t(i);
    q[2] = palette ? palette[4 * i] : std::uint8_t(i);
  }
  unsigned char* rows = h + DibHeaderSize + paletteBytes;
  std::size_t inStride = std::size_t(width) * std::size_t(bytes);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = pixels + std::size_t(y) * inStride;
    // The input is top-down and the DIB bottom-up: with height 10, input row 0 lands in output row
    // 9.
    unsigned char* out = rows + std::size_t(height - 1 - y) * stride;
    if (bytes == 1) {
      std::memcpy(out, in, inStride);
      continue;
    }
    for (int x = 0; x < width; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  Succeed();
  return dib;
}

}  // namespace
}  // namespace image

using namespace image;

// Either output may be null to skip it. Writing three bytes for every four read never overtakes
// the reading, so rgb may be the rgba buffer itself if alpha lies elsewhere.
bool SplitRgbaToRgbAndAlpha(const std::uint8_t* rgba, int width, int height, std::uint8_t* rgb,
                            std::uint8_t* alpha) {
  if (!CheckBuffer(rgba, width, height, 4)) return false;
  std::size_t n = PixelCount(width, height);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = rgba + 4 * i;
    if (rgb) {
      rgb[3 * i] = p[0];
      rgb[3 * i + 1] = p[1];
      rgb[3 * i + 2] = p[2];
    }
    if (alpha) alpha[i] = p[3];
  }
  return Succeed();
}

// The size is checked at four bytes per pixel, since the result is the largest buffer. It must not
// share memory with rgb: the alpha of pixel 0 would overwrite byte 3, the red of pixel 1.
bool CombineRgbAndAlphaToRgba(const std::uint8_t* rgb, const std::uint8_t* alpha, int width,
                              int height, std::uint8_t* rgba) {
  if (!alpha || !rgba) return Fail(ImageBadParameters);
  if (!CheckBuffer(rgb, width, height, 4)) return false;
  std::size_t n = PixelCount(width, height);
  for (std::size_t i = 0; i < n; ++i) {
    rgba[4 * i] = rgb[3 * i];
    rgba[4 * i + 1] = rgb[3 * i + 1];
    rgba[4 * i + 2] = rgb[3 * i + 2];
    rgba[4 * i + 3] = alpha[i];
  }
  return Succeed();
}

bool ResizeImageFiltered(const std::uint8_t* src, int srcWidth, int srcHeight, std::uint8_t* dst,
                         int dstWidth, int dstHeight, int bytesPerPixel) {
  return Resample(src, srcWidth, srcHeight, dst, dstWidth, dstHeight, bytesPerPixel, false);
}

bool ResizeImage(const std::uint8_t* src, int srcWidth, int srcHeight, std::uint8_t* dst,
                 int dstWidth, int dstHeight, int bytesPerPixel) {
  return Resample(src, srcWidth, srcHeight, dst, dstWidth, dstHeight, bytesPerPixel, true);
}

// Adds strength percent of the difference between a pixel and its eight neighbours. The limit of
// 1000 also keeps the arithmetic well within int, at about two million at most.
bool SharpenImage(const std::uint8_t* src, int width, int height, std::uint8_t* dst, int strength,
                  int bytesPerPixel) {
  if (!ValidDepth(bytesPerPixel) || !dst || strength < 0 || strength > 1000)
    return Fail(ImageBadParameters);
  if (!CheckBuffer(src, width, height, bytesPerPixel)) return false;
  std::size_t stride = std::size_t(width) * std::size_t(bytesPerPixel);
  std::size_t total = stride * std::size_t(height);
  // Sharpening in place needs the original pixels.
  std::vector<std::uint8_t> copy;
  // True for any overlap, not only equal pointers. Row y reads row y - 1, which would already have
  // been sharpened.
  if (dst < src + total && src < dst + total) {
    try {
      copy.assign(src, src + total);
    } catch (const std::bad_alloc&) {
      return Fail(ImageOutOfMemory);
    }
    src = copy.data();
  }
  int colours = bytesPerPixel == 4 ? 3 : bytesPerPixel;
  for (int y = 0; y < height; ++y) {
    // Border rows and columns stand in for the missing neighbours, so there are always eight and a
    // flat area stays unchanged up to the edge.
    const std::uint8_t* rows[3] = {src + std::size_t(std::max(y - 1, 0)) * stride,
                                   src + std::size_t(y) * stride,
                                   src + std::size_t(std::min(y + 1, height - 1)) * stride};
    std::uint8_t* out = dst + std::size_t(y) * stride;
    for (int x = 0; x < width; ++x) {
      std::size_t columns[3] = {std::size_t(std::max(x - 1, 0)) * std::size_t(bytesPerPixel),
                                std::size_t(x) * std::size_t(bytesPerPixel),
                                std::size_t(std::min(x + 1, width - 1)) * std::size_t(bytesPerPixel)};
      for (int c = 0; c < colours; ++c) {
        int centre = rows[1][columns[1] + std::size_t(c)];
        int sum = 0;
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i) sum += rows[j][columns[i] + std::size_t(c)];
        sum -= centre;
        // Works in hundredths. With centre 100, neighbours of 90 and strength 50, sum is 720 and v
        // is 10000 + 50 * 80 = 14000, which gives 140. Strength 0 returns the centre.
        int v = centre * 100 + strength * (8 * centre - sum);
        int rounded = v >= 0 ? (v + 50) / 100 : -((-v + 50) / 100);
        out[columns[1] + std::size_t(c)] = std::uint8_t(std::clamp(rounded, 0, 255));
      }
      // Alpha is copied, not sharpened, so the outline of the image keeps its opacity.
      if (bytesPerPixel == 4) out[columns[1] + 3] = rows[1][columns[1] + 3];
    }
  }
  return Succeed();
}

bool CropImage(const std::uint8_t* src, int width, int height, std::uint8_t* dst, int left, int top,
               int regionWidth, int regionHeight, int bytesPerPixel) {
  if (!ValidDepth(bytesPerPixel) || !dst) return Fail(ImageBadParameters);
  if (!CheckBuffer(src, width, height, bytesPerPixel)) return false;
  // Subtracting left from width, rather than adding it to regionWidth, avoids overflow. An offset
  // beyond the image makes the difference negative and is refused too.
  if (left < 0 || top < 0 || regionWidth <= 0 || regionHeight <= 0 || regionWidth > width - left ||
      regionHeight > height - top)
    return Fail(ImageBadParameters);
  std::size_t stride = std::size_t(width) * std::size_t(bytesPerPixel);
  std::size_t rowBytes = std::size_t(regionWidth) * std::size_t(bytesPerPixel);
  // Packed output rows never reach past the start of the next source row to be read, so with
  // memmove this order also allows cropping into the source buffer.
  for (int y = 0; y < regionHeight; ++y)
    std::memmove(dst + std::size_t(y) * rowBytes,
                 src + std::size_t(top + y) * stride + std::size_t(left) * std::size_t(bytesPerPixel),
                 rowBytes);
  return Succeed();
}

bool RgbToGrey(const std::uint8_t* rgb, int width, int height, std::uint8_t* grey) {
  if (!grey) return Fail(ImageBadParameters);
  if (!CheckBuffer(rgb, width, height, 3)) return false;
  std::size_t n = PixelCount(width, height);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = rgb + 3 * i;
    // The weights add up to 1000 and the 500 rounds to nearest: white stays 255, and pure red
    // gives (76245 + 500) / 1000 = 76.
    grey[i] = std::uint8_t((299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u);
  }
  return Succeed();
}

bool RgbToGreyRgb(std::uint8_t* rgb, int width, int height) {
  if (!CheckBuffer(rgb, width, height, 3)) return false;
  std::size_t n = PixelCount(width, height);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t* p = rgb + 3 * i;
    // The grey value is computed from all three channels before the first of them is overwritten.
    p[0] = p[1] = p[2] = std::uint8_t((299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u);
  }
  return Succeed();
}

bool ApplyGammaToRgb(std::uint8_t* rgb, int width, int height, double gamma) {
  // Written as a negated comparison so that NaN is refused as well.
  if (!(gamma > 0) || !std::isfinite(gamma)) return Fail(ImageBadParameters);
  if (!CheckBuffer(rgb, width, height, 3)) return false;
  // One power per possible byte value instead of one per sample. Gamma 2 maps 64 to 128, while 0
  // and 255 stay fixed; values above 1 brighten.
  std::uint8_t table[256];
  for (int v = 0; v < 256; ++v)
    table[v] = std::uint8_t(std::lround(255.0 * std::pow(v / 255.0, 1.0 / gamma)));
  std::size_t n = PixelCount(width, height) * 3;
  for (std::size_t i = 0; i < n; ++i) rgb[i] = table[rgb[i]];
  return Succeed();
}

std::vector<std::uint8_t> RgbToDib(const std::uint8_t* rgb, int width, int height) {
  return MakeDib(rgb, width, height, 24, nullptr);
}

// The palette may be null, which yields a grey ramp; otherwise it needs four bytes for each entry
// of the full table, however few indices the pixels use.
std::vector<std::uint8_t> IndexedToDib(const std::uint8_t* pixels, int width, int height,
                                       const std::uint8_t* palette) {
  return MakeDib(pixels, width, height, 8, palette);
}

}  // namespace hv
