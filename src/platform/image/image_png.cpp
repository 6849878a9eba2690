// PNG files through libpng.
//
// libpng reports errors by calling our error function, which must not
// return: it longjmps back to the decoder. So the functions that call
// setjmp hold no C++ objects of their own after it, and everything that
// must survive the jump lives in a context owned by the caller.

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>

#include "platform/image/image_local.h"

namespace hv {
namespace image {
namespace {

struct PngContext {
  std::jmp_buf jump;
  Source* source = nullptr;
  Destination* destination = nullptr;
  int code = ImageBadFormat;  // reported when libpng gives up
  // libpng warned that image data is missing or damaged and went on: the
  // rows after it are not the file's.
  bool missing = false;
};

bool MeansMissingData(const char* message) {
  static const char* const phrases[] = {"Not enough", "Truncated", "unexpected end", "damaged",
                                        "CRC error"};
  for (const char* phrase : phrases)
    if (std::strstr(message, phrase)) return true;
  return false;
}

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
  auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
  if (ctx->code == ImageBadFormat && message) {
    if (std::strstr(message, "emory")) ctx->code = ImageOutOfMemory;
    else if (std::strstr(message, "limit") || std::strstr(message, "too large"))
      ctx->code = ImageTooLarge;
  }
  std::longjmp(ctx->jump, 1);
}

// libpng warns of each broken header limit and then fails with a general
// message, so the reason is taken from the warning.
void PngWarning(png_structp png, png_const_charp message) {
  auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
  if (ctx->code == ImageBadFormat && message && std::strstr(message, "exceeds"))
    ctx->code = ImageTooLarge;
  if (message && MeansMissingData(message)) ctx->missing = true;
}

void PngRead(png_structp png, png_bytep data, std::size_t length) {
  auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
  if (!SourceReadExact(ctx->source, data, length)) {
    ctx->code = ImageReadError;
    png_error(png, "file ends early");
  }
}

void PngWrite(png_structp png, png_bytep data, std::size_t length) {
  auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
  if (!DestinationWrite(ctx->destination, data, length)) {
    ctx->code = ctx->destination->error ? ctx->destination->error : ImageWriteError;
    png_error(png, "write failed");
  }
}

void PngFlush(png_structp) {}

void LimitReader(png_structp png) {
  png_set_user_limits(png, MaxImageSide, MaxImageSide);
  png_set_chunk_malloc_max(png, 16 * 1024 * 1024);
  png_set_chunk_cache_max(png, 1000);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
}

// Reads the header (info != nullptr) or the whole image into `image` at
// bytesPerPixel 3 or 4.
int DecodePng(PngContext* ctx, int bytesPerPixel, ImageBuffer* image, ImageInfo* info) {
  unsigned char signature[8];
  if (!SourceReadExact(ctx->source, signature, 8)) return ImageReadError;
  if (png_sig_cmp(signature, 0, 8)) return ImageBadFormat;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, ctx, PngError, PngWarning);
  if (!png) return ImageOutOfMemory;
  png_infop pinfo = png_create_info_struct(png);
  if (!pinfo) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return ImageOutOfMemory;
  }
  if (setjmp(ctx->jump)) {
    png_destroy_read_struct(&png, &pinfo, nullptr);
    return ctx->code;
  }
  LimitReader(png);
  png_set_read_fn(png, ctx, PngRead);
  png_set_sig_bytes(png, 8);
  png_read_info(png, pinfo);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, pinfo, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
  bool transparency = png_get_valid(png, pinfo, PNG_INFO_tRNS) != 0;
  const int storedBits = depth * png_get_channels(png, pinfo);
  int code = CheckImageSize(width, height, info ? 1 : bytesPerPixel);
  if (code || info) {
    if (info && !code) {
      info->width = int(width);
      info->height = int(height);
      info->bitsPerPixel = storedBits;
      info->pngColourType = colourType;
      info->hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
    }
    png_destroy_read_struct(&png, &pinfo, nullptr);
    return code;
  }

  // Everything to 8-bit RGB, then alpha kept, added or dropped.
  if (depth == 16) png_set_scale_16(png);
  png_set_expand(png);  // palette to RGB, low grey depths to 8, tRNS to alpha
  if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (bytesPerPixel == 3) png_set_strip_alpha(png);
  else png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  int passes = png_set_interlace_handling(png);
  png_read_update_info(png, pinfo);
  if (png_get_channels(png, pinfo) != bytesPerPixel ||
      png_get_rowbytes(png, pinfo) != std::size_t(width) * std::size_t(bytesPerPixel)) {
    png_destroy_read_struct(&png, &pinfo, nullptr);
    return ImageUnsupported;
  }
  // Deflate turns two bits into at most 258 bytes, so a file shorter than a
  // 1032nd of its pixels cannot hold them: it fails before the buffer is
  // made (interlaced images are allocated whole).
  const std::int64_t pixelBytes =
      (std::int64_t(width) * height * storedBits + 7) / 8;
  if (ctx->source->length < pixelBytes / 1032) {
    png_destroy_read_struct(&png, &pinfo, nullptr);
    return ImageReadError;
  }
  // Interlaced passes revisit every row, so those images need all rows at
  // once; the others grow as the rows arrive.
  bool ready = passes > 1 ? AllocatePixels(image, int(width), int(height), bytesPerPixel)
                          : ReservePixels(image, int(width), int(height), bytesPerPixel);
  if (!ready) {
    png_destroy_read_struct(&png, &pinfo, nullptr);
    return ImageOutOfMemory;
  }
  std::size_t stride = std::size_t(width) * std::size_t(bytesPerPixel);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y)
      png_read_row(png, GrowRows(image, int(y) + 1) + std::size_t(y) * stride, nullptr);
  png_destroy_read_struct(&png, &pinfo, nullptr);
  return ctx->missing ? ImageReadError : ImageOk;
}

int EncodePng(PngContext* ctx, const std::uint8_t* pixels, int width, int height, int colourType,
              const std::uint8_t* palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, ctx, PngError, PngWarning);
  if (!png) return ImageOutOfMemory;
  png_infop pinfo = png_create_info_struct(png);
  if (!pinfo) {
    png_destroy_write_struct(&png, nullptr);
    return ImageOutOfMemory;
  }
  if (setjmp(ctx->jump)) {
    png_destroy_write_struct(&png, &pinfo);
    return ctx->code == ImageBadFormat ? ImageWriteError : ctx->code;
  }
  png_set_write_fn(png, ctx, PngWrite, PngFlush);
  // One filter for every row and zlib's fastest lazy-free level: libpng's
  // default (each row tried with all five filters, then level 6) spends
  // four to five times as long on a rendered frame for a file of about the
  // same size, and an image sequence writes hundreds of them. A palette
  // image keeps no filter, as libpng's default has it.
  if (colourType != PNG_COLOR_TYPE_PALETTE) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, pinfo, png_uint_32(width), png_uint_32(height), 8, colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_color entries[256];
    for (int i = 0; i < 256; ++i) {
      entries[i].red = palette ? palette[4 * i] : png_byte(i);
      entries[i].green = palette ? palette[4 * i + 1] : png_byte(i);
      entries[i].blue = palette ? palette[4 * i + 2] : png_byte(i);
    }
    png_set_PLTE(png, pinfo, entries, 256);
  }
  png_write_info(png, pinfo);
  std::size_t stride = std::size_t(width) * std::size_t(png_get_channels(png, pinfo));
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels + std::size_t(y) * stride));
  png_write_end(png, pinfo);
  png_destroy_write_struct(&png, &pinfo);
  return ImageOk;
}

}  // namespace
}  // namespace image

using namespace image;

bool ReadPng(ImageSource handle, int bitsPerPixel, ImageBuffer* image) {
  Source* s = BeginRead(handle, bitsPerPixel, image);
  if (!s) return false;
  PngContext ctx;
  ctx.source = s;
  return FinishRead(DecodePng(&ctx, bitsPerPixel / 8, image, nullptr), image);
}

bool GetPngDimensions(ImageSource handle, ImageInfo* info) {
  Source* s = BeginDimensions(handle, info);
  if (!s) return false;
  *info = ImageInfo();
  PngContext ctx;
  ctx.source = s;
  if (int code = DecodePng(&ctx, 0, nullptr, info)) {
    *info = ImageInfo();
    return Fail(code);
  }
  return Succeed();
}

bool WritePng(ImageDestination handle, const std::uint8_t* pixels, int width, int height,
              int colourType, const std::uint8_t* palette) {
  int bytes = colourType == PNG_COLOR_TYPE_RGB ? 3
              : colourType == PNG_COLOR_TYPE_RGBA ? 4
              : colourType == PNG_COLOR_TYPE_PALETTE ? 1
                                                     : 0;
  if (!bytes) return Fail(ImageBadParameters);
  if (!CheckWriteArguments(pixels, width, height, bytes)) return false;
  Destination* d = BeginWrite(handle);
  if (!d) return false;
  PngContext ctx;
  ctx.destination = d;
  if (int code = EncodePng(&ctx, pixels, width, height, colourType, palette))
    return AbandonWrite(d, code);
  return FinishWrite(d);
}

}  // namespace hv
