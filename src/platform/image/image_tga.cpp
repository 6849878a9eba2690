// TGA files: colour-mapped, true-colour and grey images, plain or
// run-length encoded, in any of the four origins; written uncompressed
// with the top-left origin, which readers that honour the origin flag and
// ImageMagick 6 (which keeps the stored row order) both show upright.

#include <cstring>
#include <new>

#include "platform/image/image_local.h"

namespace hv {
namespace image {
namespace {

// Converts between TGA files and rows of RGB, RGBA or 8-bit indices. Parsing checks the header,
// loads any colour map as RGBA and leaves the source at the first pixel, where decoding carries on
// without a seek, so the two must run in that order on the same source. PixelFormat turns stored
// bytes into RGBA for map entries and pixels alike, and the decoder then places each pixel
// according to the origin flags. Writing swaps colours to blue-first order and ends with a footer.
constexpr int TgaHeaderSize = 18;

// The image type codes of the header once bit 3, which marks run-length encoding, is removed: type
// 10 is TgaTrueColour with runs.
enum TgaType { TgaMapped = 1, TgaTrueColour = 2, TgaGrey = 3 };

struct TgaHeader {
  int type = 0;  // without the RLE bit
  bool rle = false;
  int width = 0;
  int height = 0;
  int depth = 0;      // bits per stored pixel
  int alphaBits = 0;
  bool topDown = false;
  bool rightToLeft = false;
  std::int64_t dataOffset = 0;
  // Entries the file does not supply stay 0, which is black with alpha 0.
  unsigned char map[256][4] = {};  // R, G, B, A
};

// One stored pixel (1..4 bytes, little-endian) into R, G, B, A.
struct PixelFormat {
  int type;
  int depth;
  int alphaBits;
  // Borrowed from the header, which must outlive this object. It is read only for mapped pixels
  // and may be null otherwise.
  const unsigned char (*map)[4];
  void Decode(const unsigned char* p, unsigned char* out) const {
    switch (depth) {
      case 8:
        if (type == TgaMapped) {
          std::memcpy(out, map[p[0]], 4);
        } else {
          out[0] = out[1] = out[2] = p[0];
          out[3] = 255;
        }
        return;
      case 15: case 16: {
        // A 16-bit grey pixel is a grey byte followed by an alpha byte, whatever the alpha count
        // in the header says.
        if (type == TgaGrey) {
          out[0] = out[1] = out[2] = p[0];
          out[3] = p[1];
          return;
        }
        unsigned v = Le16(p);
        // Spreads 0..31 over 0..255 with rounding: 16 gives (4080 + 15) / 31 = 132, and 31 gives
        // 255.
        out[0] = std::uint8_t((((v >> 10) & 31) * 255 + 15) / 31);
        out[1] = std::uint8_t((((v >> 5) & 31) * 255 + 15) / 31);
        out[2] = std::uint8_t(((v & 31) * 255 + 15) / 31);
        // The top bit is alpha only at depth 16 with alpha bits declared; then a clear bit means
        // transparent. All other cases are opaque.
        out[3] = depth == 16 && alphaBits > 0 && !(v & 0x8000) ? 0 : 255;
        return;
      }
      case 24:
        out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
        return;
      case 32:
        out[0] = p[2], out[1] = p[1], out[2] = p[0];
        // A 32-bit file whose header counts no alpha bits holds padding in
        // the fourth byte, often 0: reading it as alpha would hide it all.
        out[3] = alphaBits > 0 ? p[3] : 255;
        return;
    }
  }
};

int ParseTgaHeader(Source* s, TgaHeader* h) {
  unsigned char b[TgaHeaderSize];
  if (!SourceReadExact(s, b, sizeof b)) return ImageReadError;
  int idLength = b[0], mapType = b[1], imageType = b[2];
  unsigned mapFirst = Le16(b + 3), mapLength = Le16(b + 5);
  int mapEntryBits = b[7];
  h->width = int(Le16(b + 12));
  h->height = int(Le16(b + 14));
  h->depth = b[16];
  // The low four bits count alpha bits and the next two are the origin flags: 0x28 means 8 alpha
  // bits with the top row first.
  h->alphaBits = b[17] & 15;
  h->rightToLeft = (b[17] & 0x10) != 0;
  h->topDown = (b[17] & 0x20) != 0;
  h->rle = imageType >= 8;
  h->type = imageType & 7;
  // Only the run-length bit is masked off here. Type 18 would look like 2 in h->type, which keeps
  // just three bits, but 18 & ~8 is still 18 and is refused.
  if (mapType > 1 || (imageType & ~8) < 1 || (imageType & ~8) > 3) return ImageBadFormat;
  switch (h->type) {
    case TgaMapped:
      if (mapType != 1) return ImageBadFormat;
      if (h->depth != 8) return ImageUnsupported;
      break;
    case TgaTrueColour:
      if (h->depth != 15 && h->depth != 16 && h->depth != 24 && h->depth != 32) return ImageBadFormat;
      break;
    case TgaGrey:
      if (h->depth != 8 && h->depth != 16) return ImageBadFormat;
      break;
  }
  if (int code = CheckImageSize(h->width, h->height, 1)) return code;
  if (!SourceSeek(s, TgaHeaderSize + idLength)) return ImageReadError;
  // A map is read even if the image is not colour-mapped, because the pixels come after it.
  if (mapType == 1) {
    int entryBytes = (mapEntryBits + 7) / 8;
    if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
      return ImageBadFormat;
    // Map entries are decoded like true-colour pixels. 32-bit entries use their fourth byte as
    // alpha without regard to the header's count, which still governs 16-bit ones.
    PixelFormat entry{TgaTrueColour, mapEntryBits, mapEntryBits == 32 ? 8 : h->alphaBits, nullptr};
    for (unsigned i = 0; i < mapLength; ++i) {
      unsigned char p[4];
      if (!SourceReadExact(s, p, std::size_t(entryBytes))) return ImageReadError;
      // Entries from 256 up are read to keep the position right but dropped, as 8-bit pixels
      // cannot refer to them.
      if (mapFirst + i < 256) entry.Decode(p, h->map[mapFirst + i]);
    }
  }
  h->dataOffset = s->position;
  return ImageOk;
}

// Expects the source where ParseTgaHeader left it. After an error the image may be partly filled.
int DecodeTga(Source* s, const TgaHeader& h, int bytesPerPixel, ImageBuffer* image) {
  int inBytes = (h.depth + 7) / 8;
  std::int64_t count = std::int64_t(h.width) * h.height;
  std::int64_t data = s->length - h.dataOffset;
  // The smallest file that can hold the pixels: every packet holds one
  // stored pixel for at most 128 of them.
  std::int64_t least = h.rle ? (count + 127) / 128 * (1 + inBytes) : count * inBytes;
  // Refuses hopeless sizes before allocating. 1000 pixels of 24 bits need 3000 bytes plain, or at
  // least 8 packets of 4 bytes, 32 in all, with runs.
  if (data < least) return ImageReadError;
  if (!AllocatePixels(image, h.width, h.height, bytesPerPixel)) return ImageOutOfMemory;
  PixelFormat format{h.type, h.depth, h.alphaBits, h.map};
  std::size_t stride = std::size_t(h.width) * std::size_t(bytesPerPixel);
  // Puts the i-th pixel of the file in its place in a top-down, left-to-right image. In a 4 by 3
  // image stored bottom-up, pixel 2 goes to row 2, column 2, or column 1 if also right to left.
  // Alpha comes last in rgba, so copying three bytes drops it.
  auto place = [&](std::int64_t i, const unsigned char* rgba) {
    int row = int(i / h.width), column = int(i % h.width);
    int y = h.topDown ? row : h.height - 1 - row;
    int x = h.rightToLeft ? h.width - 1 - column : column;
    std::memcpy(image->pixels.data() + std::size_t(y) * stride + std::size_t(x) * std::size_t(bytesPerPixel),
                rgba, std::size_t(bytesPerPixel));
  };
  unsigned char stored[4], rgba[4];
  if (!h.rle) {
    for (std::int64_t i = 0; i < count; ++i) {
      if (!SourceReadExact(s, stored, std::size_t(inBytes))) return ImageReadError;
      format.Decode(stored, rgba);
      place(i, rgba);
    }
    return ImageOk;
  }
  // Packets may run on from one row into the next.
  for (std::int64_t i = 0; i < count;) {
    int head = SourceByte(s);
    if (head < 0) return ImageReadError;
    // The low seven bits hold the count less one: 0x83 repeats the next pixel 4 times, 0x03 is
    // followed by 4 separate pixels.
    int n = (head & 127) + 1;
    bool repeat = (head & 128) != 0;
    if (repeat) {
      if (!SourceReadExact(s, stored, std::size_t(inBytes))) return ImageReadError;
      format.Decode(stored, rgba);
    }
    // The test on i stops a packet that claims more pixels than remain, so place stays inside the
    // buffer.
    for (int k = 0; k < n && i < count; ++k, ++i) {
      if (!repeat) {
        if (!SourceReadExact(s, stored, std::size_t(inBytes))) return ImageReadError;
        format.Decode(stored, rgba);
      }
      place(i, rgba);
    }
  }
  return ImageOk;
}

}  // namespace
}  // namespace image

using namespace image;

bool ReadTga(ImageSource handle, int bitsPerPixel, ImageBuffer* image) {
  Source* s = BeginRead(handle, bitsPerPixel, image);
  if (!s) return false;
  TgaHeader h;
  int code = ParseTgaHeader(s, &h);
  // The parse checked the size at one byte per pixel; the output needs three or four times that.
  if (!code) code = CheckImageSize(h.width, h.height, bitsPerPixel / 8);
  if (!code) code = DecodeTga(s, h, bitsPerPixel / 8, image);
  return FinishRead(code, image);
}

// Runs the full header parse, so a file with a damaged colour map fails here too, though no pixel
// is read.
bool GetTgaDimensions(ImageSource handle, ImageInfo* info) {
  Source* s = BeginDimensions(handle, info);
  if (!s) return false;
  TgaHeader h;
  if (int code = ParseTgaHeader(s, &h)) return Fail(code);
  *info = ImageInfo();
  info->width = h.width;
  info->height = h.height;
  info->bitsPerPixel = h.depth;
  info->hasAlpha = (h.type == TgaTrueColour && (h.depth == 32 || h.depth == 16) && h.alphaBits > 0) ||
                   (h.type == TgaGrey && h.depth == 16);
  return Succeed();
}

// For 8 bits, palette is 256 entries of four bytes, red first, of which the fourth is not stored;
// null gives a grey ramp.
bool WriteTga(ImageDestination handle, const std::uint8_t* pixels, int width, int height,
              int bitsPerPixel, const std::uint8_t* palette) {
  if (bitsPerPixel != 24 && bitsPerPixel != 32 && bitsPerPixel != 8) return Fail(ImageBadParameters);
  int bytes = bitsPerPixel / 8;
  if (!CheckWriteArguments(pixels, width, height, bytes)) return false;
  static_assert(MaxImageSide <= 65535, "the header holds 16-bit sizes");
  Destination* d = BeginWrite(handle);
  if (!d) return false;
  unsigned char head[TgaHeaderSize] = {};
  bool mapped = bitsPerPixel == 8;
  head[1] = mapped ? 1 : 0;
  head[2] = mapped ? TgaMapped : TgaTrueColour;
  if (mapped) {
    // The map has 256 entries of 24 bits, and its first index stays 0 from the initialiser.
    PutLe16(head + 5, 256);
    head[7] = 24;
  }
  PutLe16(head + 12, unsigned(width));
  PutLe16(head + 14, unsigned(height));
  head[16] = std::uint8_t(bitsPerPixel);
  // 32-bit images must declare their 8 alpha bits, or a reader such as Decode above would take the
  // fourth byte for padding and return opaque pixels.
  head[17] = std::uint8_t(0x20 | (bitsPerPixel == 32 ? 8 : 0));  // top-left origin
  bool ok = DestinationWrite(d, head, sizeof head);
  if (ok && mapped) {
    unsigned char map[768];
    for (int i = 0; i < 256; ++i) {
      map[3 * i] = palette ? palette[4 * i + 2] : std::uint8_t(i);
      map[3 * i + 1] = palette ? palette[4 * i + 1] : std::uint8_t(i);
      map[3 * i + 2] = palette ? palette[4 * i] : std::uint8_t(i);
    }
    ok = DestinationWrite(d, map, sizeof map);
  }
  std::size_t stride = std::size_t(width) * std::size_t(bytes);
  std::vector<unsigned char> row;
  try {
    row.assign(stride, 0);
  } catch (const std::bad_alloc&) {
    // The header has already gone out by now, so the write has to be abandoned, not just failed.
    return AbandonWrite(d, ImageOutOfMemory);
  }
  for (int y = 0; ok && y < height; ++y) {
    const std::uint8_t* in = pixels + std::size_t(y) * stride;
    if (mapped) {
      std::memcpy(row.data(), in, stride);
    } else {
      for (std::size_t x = 0; x < std::size_t(width); ++x) {
        const std::uint8_t* p = in + x * std::size_t(bytes);
        unsigned char* q = row.data() + x * std::size_t(bytes);
        // Files store blue first. The swap is done in row, which leaves the caller's pixels
        // untouched.
        q[0] = p[2], q[1] = p[1], q[2] = p[0];
        if (bytes == 4) q[3] = p[3];
      }
    }
    ok = DestinationWrite(d, row.data(), stride);
  }
  if (ok) {
    // The version 2 footer (no extension or developer area).
    unsigned char footer[26] = {};
    // The 18 bytes are the 17 characters and the closing zero, filling the footer to its 26th
    // byte. The first 8 bytes, two offsets, stay 0.
    std::memcpy(footer + 8, "TRUEVISION-XFILE.", 18);
    ok = DestinationWrite(d, footer, sizeof footer);
  }
  if (!ok) return AbandonWrite(d, ImageWriteError);
  return FinishWrite(d);
}

}  // namespace hv
