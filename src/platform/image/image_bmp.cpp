// BMP files: the Windows and OS/2 headers, palette depths with RLE, 16 and
// 32 bits with bit masks; written as 24-bit or 8-bit palette files.

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "platform/image/image_local.h"

namespace hv {
namespace image {
namespace {

// Decodes BMP files into top-down RGB or RGBA pixels and writes 24-bit and 8-bit ones. ReadBmp and
// GetBmpDimensions both start with ParseBmpHeader, which turns the header variants into one
// BmpHeader with masks, palette and pixel offset; ReadBmp then hands it to ReadRle or
// ReadUncompressed, which seek to that offset themselves. The internal steps return an error code,
// zero for success, and the public functions turn it into a bool and the last error. The pixel
// readers take the output size of a pixel from image->bytesPerPixel, so it must be set before they
// run.
enum BmpCompression : std::uint32_t {
  BmpRgb = 0,
  BmpRle8 = 1,
  BmpRle4 = 2,
  BmpBitFields = 3,
  BmpAlphaBitFields = 6,
};

struct BmpHeader {
  int width = 0;
  int height = 0;
  bool topDown = false;
  int bitsPerPixel = 0;
  std::uint32_t compression = 0;
  // An alpha mask of 0 means no alpha: the pixels come out opaque and GetBmpDimensions reports
  // hasAlpha false.
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  std::int64_t dataOffset = 0;
  // Always 256 entries, so an index of up to 8 bits stays inside the table even when the file
  // stores fewer colours.
  unsigned char palette[256][4] = {};     // R, G, B, 255; unused entries black
};

// Reads the headers, masks and palette; leaves the source anywhere.
int ParseBmpHeader(Source* s, BmpHeader* h) {
  unsigned char file[14];
  if (!SourceReadExact(s, file, 14)) return ImageReadError;
  if (file[0] != 'B' || file[1] != 'M') return ImageBadFormat;
  std::int64_t offBits = Le32(file + 10);
  // Zeroed because a header may be shorter than the fields read below: with a header of 16 bytes
  // the compression and colour count read as 0, meaning plain pixels and a full palette.
  unsigned char info[124] = {};
  if (!SourceReadExact(s, info, 4)) return ImageReadError;
  std::uint32_t headerSize = Le32(info);
  if (headerSize < 12 || headerSize > 4096) return ImageBadFormat;
  std::size_t keep = std::min<std::size_t>(headerSize, sizeof info);
  if (!SourceReadExact(s, info + 4, keep - 4)) return ImageReadError;
  // Only the first 124 bytes are kept; the seek skips the rest of a longer header, so that the
  // palette is read from the right place.
  if (headerSize > keep && !SourceSeek(s, 14 + std::int64_t(headerSize))) return ImageReadError;
  bool core = headerSize == 12;
  std::int64_t width, height;
  std::uint32_t clrUsed = 0;
  if (core) {
    width = Le16(info + 4);
    height = Le16(info + 6);
    h->bitsPerPixel = int(Le16(info + 10));
  } else {
    width = std::int32_t(Le32(info + 4));
    height = std::int32_t(Le32(info + 8));
    h->bitsPerPixel = int(Le16(info + 14));
    h->compression = Le32(info + 16);
    clrUsed = Le32(info + 32);
    // OS/2 2.x headers use 3 and 4 for Huffman and RLE24.
    if (headerSize == 64 && (h->compression == 3 || h->compression == 4)) return ImageUnsupported;
  }
  if (height < 0) {
    h->topDown = true;
    // Negated in 64 bits, so even the lowest 32-bit height, -2147483648, becomes a positive number
    // that the size check can refuse.
    height = -height;
  }
  switch (h->bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return ImageUnsupported;
  }
  switch (h->compression) {
    case BmpRgb: break;
    case BmpRle8:
      // The run decoder only builds its rows from the bottom up, so a top-down RLE file is refused
      // here.
      if (h->bitsPerPixel != 8 || h->topDown) return ImageBadFormat;
      break;
    case BmpRle4:
      if (h->bitsPerPixel != 4 || h->topDown) return ImageBadFormat;
      break;
    case BmpBitFields:
    case BmpAlphaBitFields:
      if (h->bitsPerPixel != 16 && h->bitsPerPixel != 32) return ImageBadFormat;
      break;
    case 4: case 5: return ImageUnsupported;  // embedded JPEG or PNG
    default: return ImageBadFormat;
  }
  // The sides only: the reader checks the bytes for the depth it is asked.
  if (int code = CheckImageSize(width, height, 1)) return code;
  h->width = int(width);
  h->height = int(height);

  if (h->compression == BmpBitFields || h->compression == BmpAlphaBitFields) {
    // Headers of 52 bytes or more hold the colour masks themselves, at offset 40, and from 56
    // bytes on the alpha mask too. They were read with the header, so the source must not move on
    // here.
    if (headerSize >= 52) {
      for (int i = 0; i < 3; ++i) h->masks[i] = Le32(info + 40 + 4 * i);
      if (headerSize >= 56) h->masks[3] = Le32(info + 52);
    } else {
      // A plain 40-byte header: the masks follow it.
      int count = h->compression == BmpAlphaBitFields ? 4 : 3;
      unsigned char m[16];
      if (!SourceReadExact(s, m, std::size_t(4 * count))) return ImageReadError;
      for (int i = 0; i < count; ++i) h->masks[i] = Le32(m + 4 * i);
    }
  } else if (h->bitsPerPixel == 16) {
    // Without stored masks 16-bit pixels are 5-5-5: red in bits 10 to 14, green in 5 to 9, blue in
    // 0 to 4, the top bit ignored.
    h->masks[0] = 0x7C00, h->masks[1] = 0x03E0, h->masks[2] = 0x001F;
  } else if (h->bitsPerPixel == 32) {
    h->masks[0] = 0xFF0000, h->masks[1] = 0xFF00, h->masks[2] = 0xFF;
  }

  for (auto& entry : h->palette) entry[3] = 255;
  if (h->bitsPerPixel <= 8) {
    unsigned maxEntries = 1u << h->bitsPerPixel;
    // A count of 0 or one too large for the depth means the full table: a 4-bit file that claims
    // 20 colours gets 16 entries read.
    unsigned entries = clrUsed == 0 || clrUsed > maxEntries ? maxEntries : clrUsed;
    int entrySize = core ? 3 : 4;
    for (unsigned i = 0; i < entries; ++i) {
      unsigned char e[4];
      if (!SourceReadExact(s, e, std::size_t(entrySize))) return ImageReadError;
      // Stored as blue, green, red and turned round here, so that the converters can copy entries
      // straight to the output.
      h->palette[i][0] = e[2];
      h->palette[i][1] = e[1];
      h->palette[i][2] = e[0];
    }
  }
  // Some writers leave the offset 0 or point it into the headers; the pixels
  // then follow the palette.
  h->dataOffset = offBits >= s->position ? offBits : s->position;
  // Keeps the offset within the file, so the later seeks to it succeed and their results need no
  // check.
  if (h->dataOffset > s->length) return ImageReadError;
  return ImageOk;
}

// A bit-mask channel scaled to 0..255.
struct MaskChannel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;
  // Splits the mask into its lowest set bit and its largest value: 0x03E0 gives shift 5 and max
  // 31. The mask 0 is kept apart because countr_zero would give 32, and shifting a 32-bit value by
  // that is undefined.
  void Set(std::uint32_t m) {
    mask = m;
    shift = m ? std::countr_zero(m) : 0;
    max = m >> shift;
  }
  // Returns absent for a channel without a mask, which also avoids dividing by 0.
  unsigned Get(std::uint32_t pixel, unsigned absent) const {
    if (!max) return absent;
    std::uint64_t v = (pixel & mask) >> shift;
    // Rounds to the nearest step: with max 31, the value 16 gives (4080 + 15) / 31 = 132 and 31
    // gives 255. The product is formed in 64 bits because a mask may cover all 32 bits.
    return unsigned((v * 255 + max / 2) / max);
  }
};

// The output order is R, G, B and then A; with 3 bytes per pixel the alpha is dropped.
inline void Put(std::uint8_t* out, int bytesPerPixel, unsigned r, unsigned g, unsigned b,
                unsigned a) {
  out[0] = std::uint8_t(r);
  out[1] = std::uint8_t(g);
  out[2] = std::uint8_t(b);
  if (bytesPerPixel == 4) out[3] = std::uint8_t(a);
}

// Converts one stored row (uncompressed) into output pixels.
void ConvertRow(const BmpHeader& h, const MaskChannel* channels, const unsigned char* row,
                std::uint8_t* out, int bytesPerPixel) {
  int w = h.width;
  switch (h.bitsPerPixel) {
    case 1: case 4: case 8: {
      int bits = h.bitsPerPixel;
      unsigned mask = (1u << bits) - 1;
      for (int x = 0; x < w; ++x) {
        std::size_t bit = std::size_t(x) * std::size_t(bits);
        // The leftmost pixel sits in the highest bits of its byte. At 4 bits, pixel 3 starts at
        // bit 12, so it is byte 1 shifted by 8 - 4 - 4 = 0, the low half.
        unsigned index = (row[bit / 8] >> (8 - bits - int(bit % 8))) & mask;
        const unsigned char* p = h.palette[index];
        Put(out + std::size_t(x) * std::size_t(bytesPerPixel), bytesPerPixel, p[0], p[1], p[2], 255);
      }
      break;
    }
    case 24:
      for (int x = 0; x < w; ++x) {
        const unsigned char* p = row + 3 * std::size_t(x);
        Put(out + std::size_t(x) * std::size_t(bytesPerPixel), bytesPerPixel, p[2], p[1], p[0], 255);
      }
      break;
    case 16: case 32:
      for (int x = 0; x < w; ++x) {
        // Read as one little-endian number first, since the masks apply to the whole pixel and a
        // channel may cross a byte border.
        std::uint32_t px = h.bitsPerPixel == 16 ? Le16(row + 2 * std::size_t(x))
                                                : Le32(row + 4 * std::size_t(x));
        Put(out + std::size_t(x) * std::size_t(bytesPerPixel), bytesPerPixel,
            channels[0].Get(px, 0), channels[1].Get(px, 0), channels[2].Get(px, 0),
            channels[3].Get(px, 255));
      }
      break;
  }
}

// Reads row by row through one buffer of stored size and converts each row to its place in the
// top-down output.
int ReadUncompressed(Source* s, const BmpHeader& h, ImageBuffer* image) {
  // Stored rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, so the
  // stride is 16 while lastRow is 15.
  std::int64_t stride = ((std::int64_t(h.width) * h.bitsPerPixel + 31) / 32) * 4;
  std::int64_t lastRow = (std::int64_t(h.width) * h.bitsPerPixel + 7) / 8;
  // Checked before allocating: a header cannot make us allocate for pixels
  // the file does not hold. The last row's padding may be missing.
  if (h.dataOffset + stride * (h.height - 1) + lastRow > s->length) return ImageReadError;
  MaskChannel channels[4];
  for (int i = 0; i < 4; ++i) channels[i].Set(h.masks[i]);
  int bpp = image->bytesPerPixel;
  std::vector<unsigned char> row;
  try {
    row.assign(std::size_t(stride), 0);
  } catch (const std::bad_alloc&) {
    return ImageOutOfMemory;
  }
  if (!AllocatePixels(image, h.width, h.height, bpp)) return ImageOutOfMemory;
  SourceSeek(s, h.dataOffset);
  std::size_t outStride = std::size_t(h.width) * std::size_t(bpp);
  for (int r = 0; r < h.height; ++r) {
    // Asks for the last row without its padding, matching the size check above; a full stride
    // could run past the end of a file that was accepted.
    std::size_t want = r == h.height - 1 ? std::size_t(lastRow) : std::size_t(stride);
    if (!SourceReadExact(s, row.data(), want)) return ImageReadError;
    // Bottom-up files store the lowest line first, so with a height of 3 the stored row 0 goes to
    // output row 2.
    int y = h.topDown ? r : h.height - 1 - r;
    ConvertRow(h, channels, row.data(), image->pixels.data() + std::size_t(y) * outStride, bpp);
  }
  return ImageOk;
}

// Walks the runs of an RLE8 or RLE4 file without decoding them: ImageOk
// when they reach the end of the bitmap or its last row, ImageReadError
// when the file ends first. Run before the pixels are allocated, so a
// small file cut short fails at once whatever size its header claims.
int CheckRleReachesItsEnd(Source* s, const BmpHeader& h) {
  SourceSeek(s, h.dataOffset);
  bool four = h.compression == BmpRle4;
  std::int64_t y = 0;
  while (y < h.height) {
    int count = SourceByte(s);
    int value = SourceByte(s);
    // At the end of the file both calls give -1, so testing the second byte also covers a missing
    // first one.
    if (value < 0) return ImageReadError;
    // A run is complete in these two bytes and never changes the row, so the walk need not look at
    // its length.
    if (count > 0) continue;
    if (value == 0) {
      ++y;
    } else if (value == 1) {
      return ImageOk;
    } else if (value == 2) {
      SourceByte(s);
      int dy = SourceByte(s);
      if (dy < 0) return ImageReadError;
      y += dy;
    } else {
      int bytes = four ? (value + 1) / 2 : value;
      // Absolute runs are padded to an even number of bytes: 5 RLE4 pixels take 3 bytes plus 1 of
      // padding. The same sum is used in ReadRle, and the two must agree.
      std::int64_t next = s->position + bytes + (bytes & 1);
      if (next > s->length) return ImageReadError;
      SourceSeek(s, next);
    }
  }
  return ImageOk;
}

// RLE8 and RLE4: runs, absolute runs, line ends, deltas. Pixels that the
// runs skip stay black; runs past the row's end are clipped.
int ReadRle(Source* s, const BmpHeader& h, ImageBuffer* image) {
  if (int code = CheckRleReachesItsEnd(s, h)) return code;
  int bpp = image->bytesPerPixel;
  if (!AllocatePixels(image, h.width, h.height, bpp)) return ImageOutOfMemory;
  if (bpp == 4) {
    // Opaque black, doubled by block copies: a file that ends its bitmap
    // at once may leave a gigabyte of it.
    std::uint8_t* p = image->pixels.data();
    const std::size_t size = image->pixels.size();
    // Seeds one opaque black pixel for the copies, which then grow from 4 to 8 to 16 bytes.
    // CheckImageSize has refused empty sizes, so there is at least one pixel. With 3 bytes per
    // pixel the zeros from AllocatePixels are already black.
    p[3] = 255;
    for (std::size_t done = 4; done < size; done *= 2)
      std::memcpy(p + done, p, std::min(done, size - done));
  }
  SourceSeek(s, h.dataOffset);
  bool four = h.compression == BmpRle4;
  // 64 bits wide because x goes on counting through clipped runs until a line end resets it.
  std::int64_t x = 0, y = 0;
  std::size_t outStride = std::size_t(h.width) * std::size_t(bpp);
  // Writes one pixel if it is inside the image and steps x in either case, so clipping does not
  // shift what follows.
  auto put = [&](unsigned index) {
    if (x < h.width && y < h.height) {
      const unsigned char* p = h.palette[index & 255];
      std::uint8_t* out = image->pixels.data() + std::size_t(h.height - 1 - y) * outStride +
                          std::size_t(x) * std::size_t(bpp);
      Put(out, bpp, p[0], p[1], p[2], 255);
    }
    ++x;
  };
  while (y < h.height) {
    int count = SourceByte(s);
    int value = SourceByte(s);
    if (value < 0) return ImageReadError;
    if (count > 0) {
      // An RLE4 run alternates the two halves of its byte: count 3 with value 0x12 gives the
      // indexes 1, 2, 1.
      for (int i = 0; i < count; ++i) put(four ? (i & 1 ? value & 15 : value >> 4) : unsigned(value));
      continue;
    }
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      int dx = SourceByte(s);
      int dy = SourceByte(s);
      if (dy < 0) return ImageReadError;
      // A delta moves relative to the current place and, unlike a line end, keeps x.
      x += dx;
      y += dy;
    } else {
      int bytes = four ? (value + 1) / 2 : value;
      // Large enough for the longest absolute run: 255 bytes and 1 of padding in RLE8.
      unsigned char data[256];
      if (!SourceReadExact(s, data, std::size_t(bytes + (bytes & 1)))) return ImageReadError;
      for (int i = 0; i < value; ++i)
        put(four ? (i & 1 ? data[i / 2] & 15 : data[i / 2] >> 4) : data[i]);
    }
  }
  return ImageOk;
}

}  // namespace
}  // namespace image

using namespace image;

// On failure the image is left empty by FinishRead, with the reason in the last error.
bool ReadBmp(ImageSource handle, int bitsPerPixel, ImageBuffer* image) {
  Source* s = BeginRead(handle, bitsPerPixel, image);
  if (!s) return false;
  BmpHeader h;
  int code = ParseBmpHeader(s, &h);
  // The header check counted 1 byte per pixel; this one counts the 3 or 4 that the caller's depth
  // needs.
  if (!code) code = CheckImageSize(h.width, h.height, bitsPerPixel / 8);
  if (!code) {
    image->bytesPerPixel = bitsPerPixel / 8;
    code = h.compression == BmpRle8 || h.compression == BmpRle4 ? ReadRle(s, h, image)
                                                                 : ReadUncompressed(s, h, image);
  }
  return FinishRead(code, image);
}

bool GetBmpDimensions(ImageSource handle, ImageInfo* info) {
  Source* s = BeginDimensions(handle, info);
  if (!s) return false;
  BmpHeader h;
  // Returns before *info is touched, so a failed call leaves the caller's values as they were.
  if (int code = ParseBmpHeader(s, &h)) return Fail(code);
  *info = ImageInfo();
  info->width = h.width;
  info->height = h.height;
  info->bitsPerPixel = h.bitsPerPixel;
  info->hasAlpha = h.masks[3] != 0;
  return Succeed();
}

// Takes tightly packed top-down pixels, RGB or one palette index each. The palette has 4 bytes per
// entry, R, G, B and one that is ignored; it is read only for 8 bits, and null then gives a grey
// ramp.
bool WriteBmp(ImageDestination handle, const std::uint8_t* pixels, int width, int height,
              int bitsPerPixel, const std::uint8_t* palette) {
  if (bitsPerPixel != 24 && bitsPerPixel != 8) return Fail(ImageBadParameters);
  int bytes = bitsPerPixel / 8;
  // Checked before BeginWrite, because that uses up the destination: a call with bad arguments
  // leaves it free for another try.
  if (!CheckWriteArguments(pixels, width, height, bytes)) return false;
  Destination* d = BeginWrite(handle);
  if (!d) return false;
  std::uint32_t stride = std::uint32_t((std::int64_t(width) * bitsPerPixel + 31) / 32 * 4);
  std::uint32_t paletteBytes = bitsPerPixel == 8 ? 1024 : 0;
  // The pixels follow the two headers and the palette: 54 for 24 bits, 54 + 1024 = 1078 for 8
  // bits.
  std::uint32_t offset = 14 + 40 + paletteBytes;
  std::uint32_t imageBytes = stride * std::uint32_t(height);
  unsigned char head[54] = {'B', 'M'};
  PutLe32(head + 2, offset + imageBytes);
  PutLe32(head + 10, offset);
  PutLe32(head + 14, 40);
  PutLe32(head + 18, std::uint32_t(width));
  // A positive height marks the file as bottom-up, which the row loop below has to match.
  PutLe32(head + 22, std::uint32_t(height));
  PutLe16(head + 26, 1);
  PutLe16(head + 28, unsigned(bitsPerPixel));
  PutLe32(head + 34, imageBytes);
  PutLe32(head + 38, 2835);  // 72 dots per inch
  PutLe32(head + 42, 2835);
  PutLe32(head + 46, bitsPerPixel == 8 ? 256 : 0);
  bool ok = DestinationWrite(d, head, sizeof head);
  if (ok && bitsPerPixel == 8) {
    unsigned char quad[1024];
    for (int i = 0; i < 256; ++i) {
      unsigned char* q = quad + 4 * i;
      q[0] = palette ? palette[4 * i + 2] : std::uint8_t(i);
      q[1] = palette ? palette[4 * i + 1] : std::uint8_t(i);
      q[2] = palette ? palette[4 * i] : std::uint8_t(i);
      q[3] = 0;
    }
    ok = DestinationWrite(d, quad, sizeof quad);
  }
  std::vector<unsigned char> row;
  try {
    // Zeroed once; the loop only overwrites the pixel bytes, so the padding is 0 in each row.
    row.assign(stride, 0);
  } catch (const std::bad_alloc&) {
    return AbandonWrite(d, ImageOutOfMemory);
  }
  for (int y = height - 1; ok && y >= 0; --y) {
    const std::uint8_t* in = pixels + std::size_t(y) * std::size_t(width) * std::size_t(bytes);
    if (bytes == 1) {
      std::memcpy(row.data(), in, std::size_t(width));
    } else {
      for (int x = 0; x < width; ++x) {
        row[3 * std::size_t(x)] = in[3 * std::size_t(x) + 2];
        row[3 * std::size_t(x) + 1] = in[3 * std::size_t(x) + 1];
        row[3 * std::size_t(x) + 2] = in[3 * std::size_t(x)];
      }
    }
    ok = DestinationWrite(d, row.data(), stride);
  }
  // The code is only a fallback: AbandonWrite prefers an error that the destination has recorded,
  // such as a full disk.
  if (!ok) return AbandonWrite(d, ImageWriteError);
  return FinishWrite(d);
}

}  // namespace hv
