// PCX files: palette images (1, 2, 4, 8 bits packed, or 1-bit planes) and
// 8-bit planes of RGB or RGBA, run-length encoded; written as 24-bit
// (3 planes) or 8-bit with the 256-colour palette at the end.

#include <cstring>
#include <new>

#include "platform/image/image_local.h"

namespace hv {
namespace image {
namespace {

// Turns PCX data into RGB or RGBA rows, and RGB or 8-bit index rows back into PCX. A read first
// parses the header into a PcxHeader, which also receives the palette from wherever the file keeps
// it. Decoding then goes back to the end of the header and unpacks one scan line at a time. A
// query for the dimensions stops after the parse. Helpers pass int codes upwards, zero meaning
// success, and the public functions turn them into a bool. Writing encodes each row plane by
// plane, then either finishes or abandons the destination.
constexpr int PcxHeaderSize = 128;
constexpr int PcxPaletteMarker = 0x0C;

struct PcxHeader {
  int width = 0;
  int height = 0;
  int version = 0;
  int encoding = 0;
  int bitsPerPlane = 0;
  int planes = 0;
  int bytesPerLine = 0;
  // Stays -1 when no palette was found at the end, which switches off the overrun check after
  // decoding.
  std::int64_t pixelsEnd = -1;  // where the palette at the end begins
  // Has 256 entries whatever the depth, so an index of up to 8 bits stays in range.
  unsigned char palette[256][3] = {};
};

// The 16 colours of the EGA, for 16-colour files that leave the header
// palette empty.
const unsigned char EgaColours[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};

// Tells palette indices from direct colour. It relies on the layouts ParsePcxHeader lets through:
// 8 bits in one plane is indexed, 8 bits in 3 or 4 planes is colour.
bool IndexedLayout(const PcxHeader& h) { return h.planes == 1 || h.bitsPerPlane == 1; }

// Fills h and checks all that DecodePcx relies on. It may leave the source at the end of the file
// after looking for the palette, so the decoder has to seek back to the pixels itself.
int ParsePcxHeader(Source* s, PcxHeader* h) {
  unsigned char b[PcxHeaderSize];
  if (!SourceReadExact(s, b, sizeof b)) return ImageReadError;
  if (b[0] != 0x0A || b[1] > 5 || b[2] > 1) return ImageBadFormat;
  h->version = b[1];
  h->encoding = b[2];
  h->bitsPerPlane = b[3];
  int xmin = int(Le16(b + 4)), ymin = int(Le16(b + 6));
  int xmax = int(Le16(b + 8)), ymax = int(Le16(b + 10));
  h->planes = b[65];
  h->bytesPerLine = int(Le16(b + 66));
  if (xmax < xmin || ymax < ymin) return ImageBadFormat;
  // The corners are inclusive: xmin 0 and xmax 319 make a width of 320.
  h->width = xmax - xmin + 1;
  h->height = ymax - ymin + 1;
  if (int code = CheckImageSize(h->width, h->height, 1)) return code;
  int bpp = h->bitsPerPlane, planes = h->planes;
  bool packed = planes == 1 && (bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8);
  bool bitPlanes = bpp == 1 && planes >= 2 && planes <= 4;
  bool colourPlanes = bpp == 8 && (planes == 3 || planes == 4);
  if (bpp == 0 || planes == 0) return ImageBadFormat;
  if (!packed && !bitPlanes && !colourPlanes) return ImageUnsupported;
  // Keeps the decoder's column lookups inside a plane's line. With 10 pixels of 1 bit, 2 bytes per
  // line pass (16 >= 10) and 1 byte is refused (8 < 10).
  if (std::int64_t(h->bytesPerLine) * 8 < std::int64_t(h->width) * bpp) return ImageBadFormat;

  if (!IndexedLayout(*h)) return ImageOk;
  if (bpp * planes == 8) {
    // The 256-colour palette follows the pixels. Version 5 files always
    // have it, so one without it was cut short; older ones are grey.
    bool found = false;
    // 769 is the marker byte plus 256 * 3 colour bytes. The length test keeps the palette from
    // overlapping the header.
    if (s->length >= PcxHeaderSize + 769 && SourceSeek(s, s->length - 769)) {
      unsigned char p[769];
      if (SourceReadExact(s, p, sizeof p) && p[0] == PcxPaletteMarker) {
        std::memcpy(h->palette, p + 1, 768);
        found = true;
        h->pixelsEnd = s->length - 769;
      }
    }
    if (!found && h->version == 5) return ImageReadError;
    if (!found)
      for (int i = 0; i < 256; ++i) h->palette[i][0] = h->palette[i][1] = h->palette[i][2] = std::uint8_t(i);
  } else {
    // 48 bytes are 16 colours, enough here because these layouts have at most 4 bits per pixel.
    std::memcpy(h->palette, b + 16, 48);
    bool empty = true;
    for (int i = 0; i < 48; ++i) empty = empty && b[16 + i] == 0;
    // With two colours and no palette, entry 0 stays black and entry 1 becomes white; otherwise
    // both would come out black.
    if (empty && bpp * planes == 1) {
      std::memset(h->palette[1], 255, 3);
    } else if (empty) {
      std::memcpy(h->palette, EgaColours, sizeof EgaColours);
    }
  }
  return ImageOk;
}

// Run-length decoder whose runs may cross scan lines, as some writers let
// them.
struct RunReader {
  Source* source;
  bool encoded;
  // What is left of the current run. It outlives a call to Fill, so one reader must serve the
  // whole image: a run of 10 met with 4 bytes to go writes 4 and leaves 6 for the next line.
  int count = 0;
  int value = 0;
  // Delivers exactly n bytes or returns false when the source ends first. Unencoded data is read
  // straight through.
  bool Fill(unsigned char* out, std::size_t n) {
    if (!encoded) return SourceReadExact(source, out, n);
    std::size_t i = 0;
    while (i < n) {
      if (count > 0) {
        std::size_t take = std::min<std::size_t>(std::size_t(count), n - i);
        std::memset(out + i, value, take);
        i += take;
        count -= int(take);
        continue;
      }
      int c = SourceByte(source);
      if (c < 0) return false;
      // The two top bits mark a run and the low six give its length: 0xC5 0x07 yields five bytes
      // of 7. A run of length zero consumes its value byte and yields nothing.
      if ((c & 0xC0) == 0xC0) {
        count = c & 0x3F;
        value = SourceByte(source);
        if (value < 0) return false;
      } else {
        out[i++] = std::uint8_t(c);
      }
    }
    return true;
  }
};

// Needs a header accepted by ParsePcxHeader. On failure the image may be partly filled, and the
// code returned tells the caller so.
int DecodePcx(Source* s, const PcxHeader& h, int bytesPerPixel, ImageBuffer* image) {
  // The planes of a row lie one after another, so one Fill fetches them all and plane p starts at
  // p * bpl.
  std::int64_t lineBytes = std::int64_t(h.bytesPerLine) * h.planes;
  std::int64_t total = lineBytes * h.height;
  // A run of two bytes makes at most 63, so a file cannot expand by more
  // than 32 times: refuse headers that ask for more before allocating.
  std::int64_t data = s->length - PcxHeaderSize;
  if (h.encoding ? data * 32 < total : data < total) return ImageReadError;
  std::vector<unsigned char> line;
  try {
    line.assign(std::size_t(lineBytes), 0);
  } catch (const std::bad_alloc&) {
    return ImageOutOfMemory;
  }
  if (!AllocatePixels(image, h.width, h.height, bytesPerPixel)) return ImageOutOfMemory;
  SourceSeek(s, PcxHeaderSize);
  RunReader runs{s, h.encoding == 1};
  std::size_t bpl = std::size_t(h.bytesPerLine);
  for (int y = 0; y < h.height; ++y) {
    if (!runs.Fill(line.data(), line.size())) return ImageReadError;
    std::uint8_t* out = image->pixels.data() + std::size_t(y) * std::size_t(h.width) * std::size_t(bytesPerPixel);
    for (int x = 0; x < h.width; ++x, out += bytesPerPixel) {
      std::size_t ux = std::size_t(x);
      // Colour planes hold one byte per pixel, so the same column is picked from each plane. A
      // fourth plane serves as alpha if the caller wants four bytes and is ignored otherwise.
      if (!IndexedLayout(h)) {
        out[0] = line[ux];
        out[1] = line[bpl + ux];
        out[2] = line[2 * bpl + ux];
        if (bytesPerPixel == 4) out[3] = h.planes == 4 ? line[3 * bpl + ux] : 255;
        continue;
      }
      unsigned index = 0;
      if (h.planes == 1) {
        int bits = h.bitsPerPlane;
        // Pixels are packed from the high bits down. At 2 bits, pixel 5 starts at bit 10: byte 1,
        // shifted right by 8 - 2 - 2 = 4, masked with 3.
        std::size_t bit = ux * std::size_t(bits);
        index = (line[bit / 8] >> (8 - bits - int(bit % 8))) & ((1u << bits) - 1);
      } else {
        // Plane p supplies bit p of the index. Pixel 10 is bit 5 of byte 1 in each plane; set in
        // planes 0 and 2 alone, it gives index 5.
        for (int p = 0; p < h.planes; ++p)
          index |= unsigned((line[std::size_t(p) * bpl + ux / 8] >> (7 - ux % 8)) & 1) << p;
      }
      out[0] = h.palette[index][0];
      out[1] = h.palette[index][1];
      out[2] = h.palette[index][2];
      if (bytesPerPixel == 4) out[3] = 255;
    }
  }
  // Runs that went on into the palette mean the pixels were cut short and
  // the "palette" was pixel data.
  if (h.pixelsEnd >= 0 && s->position > h.pixelsEnd) return ImageReadError;
  return ImageOk;
}

// One plane line, runs kept within it.
bool EncodeLine(Destination* d, const unsigned char* line, std::size_t n, std::vector<unsigned char>* out) {
  out->clear();
  for (std::size_t i = 0; i < n;) {
    unsigned char v = line[i];
    std::size_t run = 1;
    while (i + run < n && run < 63 && line[i + run] == v) ++run;
    // A single byte with both top bits set would be read back as a run header, so it is stored as
    // a run of one.
    if (run > 1 || (v & 0xC0) == 0xC0) out->push_back(std::uint8_t(0xC0 | run));
    out->push_back(v);
    i += run;
  }
  return DestinationWrite(d, out->data(), out->size());
}

}  // namespace
}  // namespace image

using namespace image;

// The parse checks the size at one byte per pixel, so it is checked again at the size the caller
// asked for before any pixels are allocated. Each step runs only if the code is still zero.
bool ReadPcx(ImageSource handle, int bitsPerPixel, ImageBuffer* image) {
  Source* s = BeginRead(handle, bitsPerPixel, image);
  if (!s) return false;
  PcxHeader h;
  int code = ParsePcxHeader(s, &h);
  if (!code) code = CheckImageSize(h.width, h.height, bitsPerPixel / 8);
  if (!code) code = DecodePcx(s, h, bitsPerPixel / 8, image);
  return FinishRead(code, image);
}

bool GetPcxDimensions(ImageSource handle, ImageInfo* info) {
  Source* s = BeginDimensions(handle, info);
  if (!s) return false;
  PcxHeader h;
  if (int code = ParsePcxHeader(s, &h)) return Fail(code);
  *info = ImageInfo();
  info->width = h.width;
  info->height = h.height;
  // Counts the stored bits over all planes: 3 planes of 8 give 24, 4 planes of 1 give 4.
  info->bitsPerPixel = h.bitsPerPlane * h.planes;
  info->hasAlpha = h.bitsPerPlane == 8 && h.planes == 4;
  return Succeed();
}

// For 8 bits, palette holds 256 entries of four bytes, red first, the fourth unused; null stands
// for a grey ramp.
bool WritePcx(ImageDestination handle, const std::uint8_t* pixels, int width, int height,
              int bitsPerPixel, const std::uint8_t* palette) {
  if (bitsPerPixel != 24 && bitsPerPixel != 8) return Fail(ImageBadParameters);
  int bytes = bitsPerPixel / 8;
  if (!CheckWriteArguments(pixels, width, height, bytes)) return false;
  Destination* d = BeginWrite(handle);
  if (!d) return false;
  int planes = bytes;
  std::size_t bpl = std::size_t(width + (width & 1));  // even, as the format asks
  unsigned char head[PcxHeaderSize] = {0x0A, 5, 1, 8};
  // The minimum corner stays 0, so the inclusive maximum is the size less one.
  PutLe16(head + 8, unsigned(width - 1));
  PutLe16(head + 10, unsigned(height - 1));
  PutLe16(head + 12, 72);
  PutLe16(head + 14, 72);
  head[65] = std::uint8_t(planes);
  PutLe16(head + 66, unsigned(bpl));
  PutLe16(head + 68, 1);
  bool ok = DestinationWrite(d, head, sizeof head);
  std::vector<unsigned char> line, encoded;
  try {
    line.assign(bpl, 0);
    // Bytes that each need a run of one double the line, the worst case. Reserving that here keeps
    // the push_backs in EncodeLine, which run outside this try, from allocating.
    encoded.reserve(bpl * 2);
  } catch (const std::bad_alloc&) {
    return AbandonWrite(d, ImageOutOfMemory);
  }
  for (int y = 0; ok && y < height; ++y) {
    const std::uint8_t* in = pixels + std::size_t(y) * std::size_t(width) * std::size_t(bytes);
    for (int p = 0; ok && p < planes; ++p) {
      // Picks one channel out of the interleaved pixels. For an odd width the last byte of the
      // line is padding and keeps the 0 from assign.
      for (int x = 0; x < width; ++x) line[std::size_t(x)] = in[std::size_t(x) * std::size_t(bytes) + std::size_t(p)];
      ok = EncodeLine(d, line.data(), bpl, &encoded);
    }
  }
  if (ok && bitsPerPixel == 8) {
    unsigned char tail[769];
    tail[0] = PcxPaletteMarker;
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) tail[1 + 3 * i + c] = palette ? palette[4 * i + c] : std::uint8_t(i);
    ok = DestinationWrite(d, tail, sizeof tail);
  }
  // Each loop stops once ok is false, so a failed header, row or palette write ends here.
  if (!ok) return AbandonWrite(d, ImageWriteError);
  return FinishWrite(d);
}

}  // namespace hv
