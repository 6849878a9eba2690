// TIFF files through libtiff, over our sources and destinations.
//
// Reading takes the scan lines itself for the usual layouts (8-bit RGB,
// RGBA, grey and palette strips), so unassociated alpha comes back exactly
// as written, and hands everything else (tiles, 16 bits, YCbCr, CMYK,
// separate planes) to libtiff's RGBA interface. libtiff's messages go to a
// handler of this open file, never to the terminal.

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/image/image_local.h"

namespace hv {
namespace image {
namespace {

struct TiffContext {
  int code = 0;  // the first error libtiff reported, mapped
  // libtiff passes over a directory entry whose data lies past the end of
  // the file with a warning, and may then read the image another way (a
  // palette image without its colour map as grey); its decoders warn of a
  // strip that ends early and fill the rest of it (the fax decoders' EOF
  // and EOL, a short read): such a file is cut short.
  bool truncated = false;
};

// The messages, errors or warnings, that say pixel data is missing.
bool MeansMissingData(const char* message) {
  static const char* const phrases[] = {"IO error", "Read error", "Premature", "Not enough data",
                                        "File too short", "stream is truncated"};
  for (const char* phrase : phrases)
    if (std::strstr(message, phrase)) return true;
  return false;
}

int TiffError(TIFF*, void* data, const char*, const char* format, va_list args) {
  auto* ctx = static_cast<TiffContext*>(data);
  if (ctx && !ctx->code) {
    char message[256];
    std::vsnprintf(message, sizeof message, format, args);
    if (std::strstr(message, "emory")) ctx->code = ImageOutOfMemory;
    else if (std::strstr(message, "exceeds") || std::strstr(message, "too large"))
      ctx->code = ImageTooLarge;
    else if (MeansMissingData(message) || std::strstr(message, "end of file") ||
             std::strstr(message, "EOF"))
      ctx->code = ImageReadError;
    else if (std::strstr(message, "Write error") || std::strstr(message, "write"))
      ctx->code = ImageWriteError;
    else ctx->code = ImageBadFormat;
  }
  return 1;  // handled: nothing reaches the global handler
}

int TiffWarning(TIFF*, void* data, const char*, const char* format, va_list args) {
  auto* ctx = static_cast<TiffContext*>(data);
  char message[256];
  std::vsnprintf(message, sizeof message, format, args);
  if (ctx && MeansMissingData(message)) ctx->truncated = true;
  return 1;
}

// ---- Procedures over a source ----

tmsize_t SourceReadProc(thandle_t h, void* data, tmsize_t n) {
  return n <= 0 ? 0 : tmsize_t(SourceRead(static_cast<Source*>(h), data, std::size_t(n)));
}
tmsize_t SourceWriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SourceSeekProc(thandle_t h, toff_t offset, int whence) {
  auto* s = static_cast<Source*>(h);
  std::int64_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->length : 0;
  std::int64_t target = base + std::int64_t(offset);
  if (!SourceSeek(s, target)) return toff_t(-1);
  return toff_t(target);
}
int CloseProc(thandle_t) { return 0; }
toff_t SourceSizeProc(thandle_t h) { return toff_t(static_cast<Source*>(h)->length); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// ---- Procedures over a destination ----

tmsize_t DestinationReadProc(thandle_t h, void* data, tmsize_t n) {
  return n <= 0 ? 0 : tmsize_t(DestinationRead(static_cast<Destination*>(h), data, std::size_t(n)));
}
tmsize_t DestinationWriteProc(thandle_t h, void* data, tmsize_t n) {
  if (n <= 0) return 0;
  return DestinationWrite(static_cast<Destination*>(h), data, std::size_t(n)) ? n : 0;
}
toff_t DestinationSeekProc(thandle_t h, toff_t offset, int whence) {
  auto* d = static_cast<Destination*>(h);
  std::int64_t base = whence == SEEK_CUR ? d->position : whence == SEEK_END ? d->end : 0;
  std::int64_t target = base + std::int64_t(offset);
  if (!DestinationSeek(d, target)) return toff_t(-1);
  return toff_t(target);
}
toff_t DestinationSizeProc(thandle_t h) { return toff_t(static_cast<Destination*>(h)->end); }

TIFFOpenOptions* NewOptions(TiffContext* ctx) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffError, ctx);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffWarning, ctx);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(MaxImageBytes));
  return options;
}

enum class TiffUse { Pixels, HeaderOnly };

TIFF* OpenForReading(Source* s, TiffContext* ctx, TiffUse use = TiffUse::Pixels) {
  TIFFOpenOptions* options = NewOptions(ctx);
  if (!options) {
    ctx->code = ImageOutOfMemory;
    return nullptr;
  }
  // "m": no memory mapping; our procedures read through the source. "c":
  // the header query reads no strip, so libtiff need not split a large
  // uncompressed strip into rows (its tables for a tall image cost more
  // than the rest of the query); the fields it answers are the same.
  const char* mode = use == TiffUse::HeaderOnly ? "rmc" : "rm";
  TIFF* tif = TIFFClientOpenExt("image", mode, s, SourceReadProc, SourceWriteProc, SourceSeekProc,
                                CloseProc, SourceSizeProc, MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (tif && ctx->truncated) {
    TIFFClose(tif);
    tif = nullptr;
    ctx->code = ImageReadError;
  }
  if (!tif && !ctx->code) ctx->code = s->length < 8 ? ImageReadError : ImageBadFormat;
  return tif;
}

// 64-bit samples of a few channels, far above any layout in use.
constexpr std::int64_t MaxTiffBitsPerPixel = 1024;

struct TiffLayout {
  std::uint32_t width = 0, height = 0;
  std::uint16_t bitsPerSample = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
  std::uint16_t extraCount = 0;
  int alphaType = -1;  // the type of the first extra sample, -1 without one
};

// Both fields are 16 bits wide: their product overflows an int, and no
// layout that anything reads has more than a few samples of 64 bits. A
// layout beyond that is refused by the header query and the reader alike:
// its scan line alone can claim gigabytes.
std::int64_t BitsPerPixelOf(const TiffLayout& l) { return std::int64_t(l.bitsPerSample) * l.samples; }

bool DepthIsReadable(const TiffLayout& l) {
  const std::int64_t bits = BitsPerPixelOf(l);
  return bits > 0 && bits <= MaxTiffBitsPerPixel;
}

void ReadLayout(TIFF* tif, TiffLayout* l) {
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l->width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l->height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l->bitsPerSample);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l->samples);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l->photometric))
    l->photometric = l->samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l->planar);
  std::uint16_t* types = nullptr;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &l->extraCount, &types) && l->extraCount > 0 && types)
    l->alphaType = types[0];
}

inline void Unpremultiply(std::uint8_t* p) {
  unsigned a = p[3];
  if (a == 0 || a == 255) return;
  for (int i = 0; i < 3; ++i) p[i] = std::uint8_t(std::min(255u, (p[i] * 255u + a / 2) / a));
}

// The scan-line path; returns -1 when the layout is not one it takes.
int ReadScanlines(TIFF* tif, const TiffLayout& l, TiffContext* ctx, int bytesPerPixel,
                  ImageBuffer* image) {
  if (TIFFIsTiled(tif) || (l.planar != PLANARCONFIG_CONTIG && l.samples > 1)) return -1;
  int bps = l.bitsPerSample;
  bool rgb = l.photometric == PHOTOMETRIC_RGB && bps == 8 && l.samples >= 3;
  bool grey = (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE) &&
              (bps == 1 || bps == 2 || bps == 4 || bps == 8) && (l.samples == 1 || bps == 8);
  bool palette = l.photometric == PHOTOMETRIC_PALETTE && l.samples == 1 &&
                 (bps == 1 || bps == 2 || bps == 4 || bps == 8);
  if (!rgb && !grey && !palette) return -1;
  int colourSamples = rgb ? 3 : 1;
  bool alpha = l.extraCount > 0 && l.samples > colourSamples &&
               l.alphaType != EXTRASAMPLE_UNSPECIFIED;
  bool associated = l.alphaType == EXTRASAMPLE_ASSOCALPHA;

  unsigned char map[256][3] = {};
  unsigned levels = 1u << bps;
  if (palette) {
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return ImageBadFormat;
    // Old writers put 8-bit values into the 16-bit colour map.
    bool eightBit = true;
    for (unsigned i = 0; i < levels; ++i) eightBit = eightBit && r[i] < 256 && g[i] < 256 && b[i] < 256;
    for (unsigned i = 0; i < levels; ++i) {
      map[i][0] = std::uint8_t(eightBit ? r[i] : r[i] >> 8);
      map[i][1] = std::uint8_t(eightBit ? g[i] : g[i] >> 8);
      map[i][2] = std::uint8_t(eightBit ? b[i] : b[i] >> 8);
    }
  }

  tmsize_t lineSize = TIFFScanlineSize(tif);
  std::size_t needed = (std::size_t(l.width) * l.samples * std::size_t(bps) + 7) / 8;
  if (lineSize <= 0 || std::size_t(lineSize) < needed) return ImageBadFormat;
  if (!WithinCommitLimit(std::int64_t(lineSize))) return ImageOutOfMemory;
  std::vector<unsigned char> line;
  try {
    line.assign(std::size_t(lineSize), 0);
  } catch (const std::bad_alloc&) {
    return ImageOutOfMemory;
  }
  if (!ReservePixels(image, int(l.width), int(l.height), bytesPerPixel)) return ImageOutOfMemory;
  std::size_t stride = std::size_t(l.width) * std::size_t(bytesPerPixel);
  for (std::uint32_t y = 0; y < l.height; ++y) {
    if (TIFFReadScanline(tif, line.data(), y, 0) < 0) return ctx->code ? ctx->code : ImageReadError;
    if (ctx->truncated) return ImageReadError;
    std::uint8_t* out = GrowRows(image, int(y) + 1) + std::size_t(y) * stride;
    for (std::uint32_t x = 0; x < l.width; ++x, out += bytesPerPixel) {
      std::uint8_t px[4] = {0, 0, 0, 255};
      if (rgb) {
        const unsigned char* p = line.data() + std::size_t(x) * l.samples;
        px[0] = p[0], px[1] = p[1], px[2] = p[2];
        if (alpha) px[3] = p[3];
      } else {
        std::size_t bit = std::size_t(x) * l.samples * std::size_t(bps);
        unsigned v = (line[bit / 8] >> (8 - bps - int(bit % 8))) & (levels - 1);
        if (palette) {
          px[0] = map[v][0], px[1] = map[v][1], px[2] = map[v][2];
        } else {
          if (l.photometric == PHOTOMETRIC_MINISWHITE) v = levels - 1 - v;
          px[0] = px[1] = px[2] = std::uint8_t(v * 255 / (levels - 1));
          if (alpha) px[3] = line[std::size_t(x) * l.samples + 1];
        }
      }
      if (associated) Unpremultiply(px);
      std::memcpy(out, px, std::size_t(bytesPerPixel));
    }
  }
  return ImageOk;
}

// libtiff's RGBA interface for every other layout. Its colours come
// premultiplied by alpha; they are divided back.
int ReadRgba(TIFF* tif, const TiffLayout& l, TiffContext* ctx, int bytesPerPixel, ImageBuffer* image) {
  char message[1024];
  if (!TIFFRGBAImageOK(tif, message)) return ImageUnsupported;
  if (int code = CheckImageSize(l.width, l.height, 4)) return code;
  // Not zeroed: untouched pages cost nothing when a small file that claims
  // a large image fails early. libtiff fills every pixel or, stopping at the
  // first error, fails.
  std::size_t count = std::size_t(l.width) * l.height;
  if (!WithinCommitLimit(std::int64_t(count) * 4)) return ImageOutOfMemory;
  std::unique_ptr<std::uint32_t[]> raster(new (std::nothrow) std::uint32_t[count]);
  if (!raster) return ImageOutOfMemory;
  if (!TIFFReadRGBAImageOriented(tif, l.width, l.height, raster.get(), ORIENTATION_TOPLEFT, 1))
    return ctx->code ? ctx->code : ImageBadFormat;
  if (ctx->truncated) return ImageReadError;
  if (!AllocatePixels(image, int(l.width), int(l.height), bytesPerPixel)) return ImageOutOfMemory;
  bool alpha = l.extraCount > 0;
  std::uint8_t* out = image->pixels.data();
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t v = raster[i];
    std::uint8_t px[4] = {std::uint8_t(TIFFGetR(v)), std::uint8_t(TIFFGetG(v)),
                          std::uint8_t(TIFFGetB(v)), std::uint8_t(alpha ? TIFFGetA(v) : 255)};
    if (alpha) Unpremultiply(px);
    std::memcpy(out, px, std::size_t(bytesPerPixel));
    out += bytesPerPixel;
  }
  return ImageOk;
}

}  // namespace
}  // namespace image

using namespace image;

bool ReadTif(ImageSource handle, int bitsPerPixel, ImageBuffer* image) {
  Source* s = BeginRead(handle, bitsPerPixel, image);
  if (!s) return false;
  TiffContext ctx;
  TIFF* tif = OpenForReading(s, &ctx);
  if (!tif) return Fail(ctx.code);
  TiffLayout l;
  ReadLayout(tif, &l);
  int code = CheckImageSize(l.width, l.height, bitsPerPixel / 8);
  if (!code && !DepthIsReadable(l)) code = ImageUnsupported;
  if (!code) {
    code = ReadScanlines(tif, l, &ctx, bitsPerPixel / 8, image);
    if (code < 0) code = ReadRgba(tif, l, &ctx, bitsPerPixel / 8, image);
    if (!code && ctx.truncated) code = ImageReadError;
  }
  TIFFClose(tif);
  return FinishRead(code, image);
}

bool GetTifDimensions(ImageSource handle, ImageInfo* info) {
  Source* s = BeginDimensions(handle, info);
  if (!s) return false;
  TiffContext ctx;
  TIFF* tif = OpenForReading(s, &ctx, TiffUse::HeaderOnly);
  if (!tif) return Fail(ctx.code);
  TiffLayout l;
  ReadLayout(tif, &l);
  TIFFClose(tif);
  if (int code = CheckImageSize(l.width, l.height, 1)) return Fail(code);
  *info = ImageInfo();
  info->width = int(l.width);
  info->height = int(l.height);
  if (!DepthIsReadable(l)) return Fail(ImageUnsupported);
  info->bitsPerPixel = int(BitsPerPixelOf(l));
  info->hasAlpha = l.extraCount > 0;
  return Succeed();
}

bool WriteTif(ImageDestination handle, const std::uint8_t* pixels, int width, int height,
              int bitsPerPixel, const std::uint8_t* palette) {
  if (bitsPerPixel != 24 && bitsPerPixel != 32 && bitsPerPixel != 8) return Fail(ImageBadParameters);
  int bytes = bitsPerPixel / 8;
  if (!CheckWriteArguments(pixels, width, height, bytes)) return false;
  Destination* d = BeginWrite(handle);
  if (!d) return false;
  std::size_t stride = std::size_t(width) * std::size_t(bytes);
  std::vector<unsigned char> line;
  std::vector<std::uint16_t> map;
  try {
    line.resize(stride);
    if (bytes == 1 && palette) map.resize(3 * 256);
  } catch (const std::bad_alloc&) {
    return AbandonWrite(d, ImageOutOfMemory);
  }
  TiffContext ctx;
  TIFFOpenOptions* options = NewOptions(&ctx);
  if (!options) return AbandonWrite(d, ImageOutOfMemory);
  TIFF* tif = TIFFClientOpenExt("image", "w", d, DestinationReadProc, DestinationWriteProc,
                                DestinationSeekProc, CloseProc, DestinationSizeProc, MapProc,
                                UnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (!tif) return AbandonWrite(d, ctx.code ? ctx.code : ImageWriteError);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, bytes);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 72.0f);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 72.0f);
  if (bytes == 1 && palette) {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) map[std::size_t(c * 256 + i)] = std::uint16_t(palette[4 * i + c] * 257);
    TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
  } else {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, bytes == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    // Differences between neighbours compress far better; a palette's
    // indices have no such order.
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  }
  if (bytes == 4) {
    std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  bool ok = true;
  for (int y = 0; ok && y < height; ++y) {
    // The encoder may change the buffer it is given (the predictor works in
    // place), so it gets a copy.
    std::memcpy(line.data(), pixels + std::size_t(y) * stride, stride);
    ok = TIFFWriteScanline(tif, line.data(), std::uint32_t(y), 0) == 1;
  }
  ok = ok && TIFFFlush(tif) == 1;
  TIFFClose(tif);
  if (!ok || d->error || ctx.code)
    return AbandonWrite(d, ctx.code ? ctx.code : ImageWriteError);
  return FinishWrite(d);
}

}  // namespace hv
