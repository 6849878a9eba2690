// JPEG files through libjpeg(-turbo).
//
// libjpeg's fatal errors longjmp back to the decoder or encoder (its error
// function must not return). The library structs and every buffer touched
// after setjmp live in a context owned by the caller, so nothing the
// cleanup needs is a local changed between setjmp and longjmp.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/image/image_local.h"

namespace hv {
namespace image {
namespace {

constexpr std::size_t JpegBufferSize = 16384;

// Each thread keeps one decompressor and reuses it: libjpeg's own start-up
// and the 16 KB input buffer are paid once, not per file. Between files,
// and after a failure, jpeg_abort_decompress frees the file's memory and
// puts the object back in its start state; the header read of the next
// file resets every per-file marker and parameter.
struct JpegReadContext {
  JpegReadContext() = default;
  JpegReadContext(const JpegReadContext&) = delete;
  JpegReadContext& operator=(const JpegReadContext&) = delete;
  ~JpegReadContext() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
  bool created = false;  // cinfo made by jpeg_create_decompress
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  jpeg_source_mgr manager;
  std::jmp_buf jump;
  Source* source = nullptr;
  int code = ImageBadFormat;
  std::vector<unsigned char> row;  // CMYK rows before conversion
  unsigned char buffer[JpegBufferSize];
};

struct JpegWriteContext {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  jpeg_destination_mgr manager;
  std::jmp_buf jump;
  Destination* destination = nullptr;
  int code = ImageWriteError;
  unsigned char buffer[JpegBufferSize];
};

template <class Context>
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  auto* ctx = static_cast<Context*>(cinfo->client_data);
  int message = cinfo->err->msg_code;
  if (message == JERR_OUT_OF_MEMORY) ctx->code = ImageOutOfMemory;
  else if (message == JERR_IMAGE_TOO_BIG || message == JERR_NO_BACKING_STORE)
    ctx->code = ImageTooLarge;
  std::longjmp(ctx->jump, 1);
}

void JpegSilent(j_common_ptr) {}

// libjpeg carries on past data it cannot read with a warning and fills the
// rest of the scan with grey: a scan cut short by a marker or the end of
// the file, or corrupt entropy-coded data. Those files are cut short.
bool MeansMissingData(int message) {
  return message == JWRN_HIT_MARKER || message == JWRN_JPEG_EOF ||
         message == JWRN_HUFF_BAD_CODE || message == JWRN_MUST_RESYNC ||
         message == JWRN_ARITH_BAD_CODE;
}

void JpegReadMessage(j_common_ptr cinfo, int level) {
  auto* ctx = static_cast<JpegReadContext*>(cinfo->client_data);
  if (level < 0 && MeansMissingData(cinfo->err->msg_code)) {
    ctx->code = ImageReadError;
    std::longjmp(ctx->jump, 1);
  }
}

// ---- Source manager ----

void SourceInit(j_decompress_ptr) {}

boolean SourceFill(j_decompress_ptr cinfo) {
  auto* ctx = static_cast<JpegReadContext*>(cinfo->client_data);
  std::size_t n = SourceRead(ctx->source, ctx->buffer, JpegBufferSize);
  if (n == 0) {
    // A truncated file is an error, not an image with a grey bottom.
    ctx->code = ImageReadError;
    std::longjmp(ctx->jump, 1);
  }
  ctx->manager.next_input_byte = ctx->buffer;
  ctx->manager.bytes_in_buffer = n;
  return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
  auto* ctx = static_cast<JpegReadContext*>(cinfo->client_data);
  if (count <= 0) return;
  std::size_t n = std::size_t(count);
  if (n <= ctx->manager.bytes_in_buffer) {
    ctx->manager.next_input_byte += n;
    ctx->manager.bytes_in_buffer -= n;
    return;
  }
  n -= ctx->manager.bytes_in_buffer;
  ctx->manager.bytes_in_buffer = 0;
  Source* s = ctx->source;
  std::int64_t target = s->position + std::int64_t(n);
  SourceSeek(s, target > s->length ? s->length : target);
}

void SourceTerm(j_decompress_ptr) {}

// ---- Destination manager ----

void DestinationInit(j_compress_ptr cinfo) {
  auto* ctx = static_cast<JpegWriteContext*>(cinfo->client_data);
  ctx->manager.next_output_byte = ctx->buffer;
  ctx->manager.free_in_buffer = JpegBufferSize;
}

boolean DestinationEmpty(j_compress_ptr cinfo) {
  auto* ctx = static_cast<JpegWriteContext*>(cinfo->client_data);
  if (!DestinationWrite(ctx->destination, ctx->buffer, JpegBufferSize)) {
    ctx->code = ctx->destination->error ? ctx->destination->error : ImageWriteError;
    std::longjmp(ctx->jump, 1);
  }
  ctx->manager.next_output_byte = ctx->buffer;
  ctx->manager.free_in_buffer = JpegBufferSize;
  return TRUE;
}

void DestinationTerm(j_compress_ptr cinfo) {
  auto* ctx = static_cast<JpegWriteContext*>(cinfo->client_data);
  std::size_t n = JpegBufferSize - ctx->manager.free_in_buffer;
  if (!DestinationWrite(ctx->destination, ctx->buffer, n)) {
    ctx->code = ctx->destination->error ? ctx->destination->error : ImageWriteError;
    std::longjmp(ctx->jump, 1);
  }
}

// Large CMYK row buffers are not kept between files.
constexpr std::size_t KeptRowBytes = std::size_t(1) << 20;

JpegReadContext* ThreadJpegReader() {
  thread_local std::unique_ptr<JpegReadContext> reader;
  if (!reader) reader.reset(new (std::nothrow) JpegReadContext);
  return reader.get();
}

// Ends one file's decode: the object is kept for the next file.
int EndDecode(JpegReadContext* ctx, int code) {
  jpeg_abort_decompress(&ctx->cinfo);
  if (ctx->row.capacity() > KeptRowBytes) std::vector<unsigned char>().swap(ctx->row);
  return code;
}

int DecodeJpeg(JpegReadContext* ctx, int bytesPerPixel, ImageBuffer* image, ImageInfo* info) {
  ctx->code = ImageBadFormat;
  if (setjmp(ctx->jump)) {
    if (ctx->created) return EndDecode(ctx, ctx->code);
    // The start-up itself failed: nothing of it is kept.
    jpeg_destroy_decompress(&ctx->cinfo);
    return ctx->code;
  }
  if (!ctx->created) {
    std::memset(&ctx->cinfo, 0, sizeof ctx->cinfo);
    ctx->cinfo.err = jpeg_std_error(&ctx->errors);
    ctx->errors.error_exit = JpegErrorExit<JpegReadContext>;
    ctx->errors.output_message = JpegSilent;
    ctx->errors.emit_message = JpegReadMessage;
    ctx->cinfo.client_data = ctx;
    jpeg_create_decompress(&ctx->cinfo);
    ctx->created = true;
    ctx->cinfo.client_data = ctx;
    // Bounds libjpeg's own allocations (progressive files keep all their
    // coefficients) by the same limit as our pixels.
    ctx->cinfo.mem->max_memory_to_use = long(MaxImageBytes + MaxImageBytes / 4);
    ctx->manager.init_source = SourceInit;
    ctx->manager.fill_input_buffer = SourceFill;
    ctx->manager.skip_input_data = SourceSkip;
    ctx->manager.resync_to_restart = jpeg_resync_to_restart;
    ctx->manager.term_source = SourceTerm;
    ctx->cinfo.src = &ctx->manager;
  }
  ctx->manager.next_input_byte = nullptr;
  ctx->manager.bytes_in_buffer = 0;
  jpeg_read_header(&ctx->cinfo, TRUE);

  j_decompress_ptr c = &ctx->cinfo;
  int code = CheckImageSize(c->image_width, c->image_height, info ? 1 : bytesPerPixel);
  if (code || info) {
    if (info && !code) {
      info->width = int(c->image_width);
      info->height = int(c->image_height);
      info->bitsPerPixel = 8 * c->num_components;
    }
    return EndDecode(ctx, code);
  }
  // Huffman coding spends at least one bit on every block of a scan, and
  // every component has a scan: a header that claims more blocks than the
  // file has bits fails before libjpeg allocates (and, for a progressive
  // file, zeroes) its buffers. Arithmetic coding has no such floor.
  if (!c->arith_code) {
    std::int64_t fewest = INT64_MAX;
    for (int i = 0; i < c->num_components; ++i)
      fewest = std::min(fewest, std::int64_t(c->comp_info[i].width_in_blocks) *
                                    std::int64_t(c->comp_info[i].height_in_blocks));
    if (c->num_components > 0 && ctx->source->length < fewest / 8) {
      return EndDecode(ctx, ImageReadError);
    }
  }
  bool cmyk = c->jpeg_color_space == JCS_CMYK || c->jpeg_color_space == JCS_YCCK;
  c->out_color_space = cmyk ? JCS_CMYK : bytesPerPixel == 4 ? JCS_EXT_RGBA : JCS_RGB;
  jpeg_start_decompress(c);
  int components = cmyk ? 4 : bytesPerPixel;
  if (c->output_components != components || c->output_width != c->image_width ||
      c->output_height != c->image_height) {
    return EndDecode(ctx, ImageUnsupported);
  }
  if (!ReservePixels(image, int(c->output_width), int(c->output_height), bytesPerPixel)) {
    return EndDecode(ctx, ImageOutOfMemory);
  }
  std::size_t width = c->output_width;
  if (cmyk) {
    try {
      ctx->row.resize(width * 4);
    } catch (const std::bad_alloc&) {
      return EndDecode(ctx, ImageOutOfMemory);
    }
  }
  std::size_t stride = width * std::size_t(bytesPerPixel);
  while (c->output_scanline < c->output_height) {
    std::uint8_t* out = GrowRows(image, int(c->output_scanline) + 1) +
                        std::size_t(c->output_scanline) * stride;
    JSAMPROW row = cmyk ? ctx->row.data() : out;
    if (jpeg_read_scanlines(c, &row, 1) != 1) {
      return EndDecode(ctx, ImageReadError);
    }
    if (!cmyk) continue;
    // Adobe's files store the inks inverted, which is what almost every
    // CMYK JPEG in the wild is.
    bool inverted = c->saw_Adobe_marker;
    for (std::size_t x = 0; x < width; ++x) {
      const unsigned char* p = ctx->row.data() + 4 * x;
      unsigned k = inverted ? p[3] : 255u - p[3];
      for (int i = 0; i < 3; ++i) {
        unsigned ink = inverted ? p[i] : 255u - p[i];
        out[x * std::size_t(bytesPerPixel) + std::size_t(i)] = std::uint8_t((ink * k + 127) / 255);
      }
      if (bytesPerPixel == 4) out[x * 4 + 3] = 255;
    }
  }
  return EndDecode(ctx, ImageOk);
}

int EncodeJpeg(JpegWriteContext* ctx, const std::uint8_t* pixels, int width, int height,
               int quality) {
  std::memset(&ctx->cinfo, 0, sizeof ctx->cinfo);
  ctx->cinfo.err = jpeg_std_error(&ctx->errors);
  ctx->errors.error_exit = JpegErrorExit<JpegWriteContext>;
  ctx->errors.output_message = JpegSilent;
  ctx->cinfo.client_data = ctx;
  if (setjmp(ctx->jump)) {
    jpeg_destroy_compress(&ctx->cinfo);
    return ctx->code;
  }
  jpeg_create_compress(&ctx->cinfo);
  ctx->cinfo.client_data = ctx;
  ctx->manager.init_destination = DestinationInit;
  ctx->manager.empty_output_buffer = DestinationEmpty;
  ctx->manager.term_destination = DestinationTerm;
  ctx->cinfo.dest = &ctx->manager;
  ctx->cinfo.image_width = JDIMENSION(width);
  ctx->cinfo.image_height = JDIMENSION(height);
  ctx->cinfo.input_components = 3;
  ctx->cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&ctx->cinfo);
  jpeg_set_quality(&ctx->cinfo, quality, TRUE);
  // At high qualities the colour is kept at full resolution, as the usual
  // tools do: halved chroma blurs the coloured edges of renders.
  if (quality >= 90)
    for (int i = 0; i < ctx->cinfo.num_components; ++i)
      ctx->cinfo.comp_info[i].h_samp_factor = ctx->cinfo.comp_info[i].v_samp_factor = 1;
  ctx->cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&ctx->cinfo, TRUE);
  std::size_t stride = std::size_t(width) * 3;
  while (ctx->cinfo.next_scanline < ctx->cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + std::size_t(ctx->cinfo.next_scanline) * stride);
    jpeg_write_scanlines(&ctx->cinfo, &row, 1);
  }
  jpeg_finish_compress(&ctx->cinfo);
  jpeg_destroy_compress(&ctx->cinfo);
  return ImageOk;
}

}  // namespace
}  // namespace image

using namespace image;

bool ReadJpg(ImageSource handle, int bitsPerPixel, ImageBuffer* image) {
  Source* s = BeginRead(handle, bitsPerPixel, image);
  if (!s) return false;
  JpegReadContext* ctx = ThreadJpegReader();
  if (!ctx) return Fail(ImageOutOfMemory);
  ctx->source = s;
  int code = DecodeJpeg(ctx, bitsPerPixel / 8, image, nullptr);
  ctx->source = nullptr;
  return FinishRead(code, image);
}

bool GetJpgDimensions(ImageSource handle, ImageInfo* info) {
  Source* s = BeginDimensions(handle, info);
  if (!s) return false;
  *info = ImageInfo();
  JpegReadContext* ctx = ThreadJpegReader();
  if (!ctx) return Fail(ImageOutOfMemory);
  ctx->source = s;
  int code = DecodeJpeg(ctx, 0, nullptr, info);
  ctx->source = nullptr;
  if (code) {
    *info = ImageInfo();
    return Fail(code);
  }
  return Succeed();
}

bool WriteJpg(ImageDestination handle, const std::uint8_t* pixels, int width, int height,
              int quality) {
  if (quality < 1 || quality > 100) return Fail(ImageBadParameters);
  if (!CheckWriteArguments(pixels, width, height, 3)) return false;
  Destination* d = BeginWrite(handle);
  if (!d) return false;
  JpegWriteContext* ctx = new (std::nothrow) JpegWriteContext;
  if (!ctx) return AbandonWrite(d, ImageOutOfMemory);
  ctx->destination = d;
  int code = EncodeJpeg(ctx, pixels, width, height, quality);
  delete ctx;
  if (code) return AbandonWrite(d, code);
  return FinishWrite(d);
}

}  // namespace hv
