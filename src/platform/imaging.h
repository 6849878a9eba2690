// The imaging library: image files in and out (BMP, JPG, PNG, PCX, TGA,
// TIF), the pixel operations the program runs on its thumbnails, previews
// and texture maps, and the bridge between RGB buffers and the drawing
// surface.
//
// Pixel buffers everywhere here are packed: rows top first, no padding, 3
// bytes per pixel in the order R, G, B (or 4: R, G, B, A; or 1: grey or a
// palette index). A palette is 256 entries of 4 bytes: red, green, blue and
// one unused byte (the program's grey palette is i, i, i, 0).
//
// Every call sets the last error of the calling thread: 0 after success,
// the ImageError code after a failure. The program shows line n of section
// 203 of its language file for code n, so the codes below never change
// their meaning; new ones are added at the end.
//
// Files are read and written through sources and destinations. A source is
// opened on a path (with "\" or "/", folders matched without regard to case)
// or on a packed ":name", and can serve several calls in a row (the
// dimensions, then the pixels). A destination is opened on a path; the
// writer puts the image into a new file beside the target and only a
// finished file takes the target's name, so a failed write never leaves a
// half-written file in place of a good one.
//
// Untrusted files: every reader checks the sizes before it allocates (each
// side at most MaxImageSide, the pixels at most MaxImageBytes) and returns
// failure, never crashes, on a truncated or corrupt file.
//
// Contents: error codes / buffers and limits / sources and destinations /
// readers and dimensions / writers / pixel operations / device-independent
// bitmaps / drawing surface / text on RGB buffers
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/surface.h"

namespace hv {

// ---- Error codes -----------------------------------------------------------

enum ImageError : int {
  ImageOk = 0,
  ImageFileNotFound = 1,    // the file, or a folder of its path, does not exist
  ImageCannotOpen = 2,      // no permission, a read-only file, not a regular file,
                            // or a packed file named as a destination
  ImageReadError = 3,       // the file ends early (truncated) or cannot be read
  ImageBadFormat = 4,       // not a file of this format, or its contents are corrupt
  ImageUnsupported = 5,     // a variant of the format not read here (depth,
                            // compression, colour model)
  ImageTooLarge = 6,        // a side above MaxImageSide or pixels above MaxImageBytes
  ImageOutOfMemory = 7,
  ImageWriteError = 8,      // writing the file failed
  ImageDiskFull = 9,
  ImageReplaceFailed = 10,  // the finished file could not take the target's
                            // name; the old file is unchanged
  ImageBadParameters = 11,  // a missing buffer, or a size, depth, quality,
                            // colour type or region the call does not take
  ImageBadHandle = 12,      // not an open source or destination (or one already
                            // written), or not a device context with a bitmap
  ImageUnknownType = 13,    // the name does not end in BMP, JPG, PNG, PCX, TGA or TIF
};
constexpr int ImageErrorCount = 13;  // codes run 1..ImageErrorCount

// The code of the last failed call on this thread, 0 when the last call
// succeeded. Always 0..ImageErrorCount, so a line of section 203.
int ImageLastError();
// A short English text for a code (logs, tests, the language file's author).
const char* ImageErrorText(int code);

// ---- Buffers and limits ----------------------------------------------------

constexpr int MaxImageSide = 32768;
constexpr std::int64_t MaxImageBytes = std::int64_t(1) << 30;

// Test seam for the fuzzers: the most pixel bytes a reader commits to one
// image (0 restores MaxImageBytes); a larger image fails as out of memory.
// It is applied where the buffer is made, after every check of the file,
// so a fuzzer still runs those checks on huge claims, yet a small file
// that validly asks for a gigabyte (an RLE bitmap that ends at once) does
// not cost seconds per input.
void SetImageCommitLimitForTests(std::int64_t bytes);

// An image as the readers return it.
struct ImageBuffer {
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;  // 3 (RGB) or 4 (RGBA)
  std::vector<std::uint8_t> pixels;
};

// The header facts of an image file, read without decoding the pixels.
struct ImageInfo {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;     // as stored: 8 for a palette image, 24, 32 ...
  int pngColourType = -1;   // PNG only: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
  bool hasAlpha = false;    // the file carries transparency (an alpha channel, or
                            // a PNG transparency chunk)
};

enum class ImageFormat { None, Bmp, Jpg, Png, Pcx, Tga, Tif };

// The format of a file name by its last three characters without regard to
// case ("BMP", "JPG", "PNG", "PCX", "TGA", "TIF"); "x.jpeg" and "x.tiff" are
// None, as the program's loaders expect.
ImageFormat ImageFormatOfPath(std::string_view path);

// ---- Sources and destinations ----------------------------------------------

using ImageSource = int;       // 0 is none
using ImageDestination = int;  // 0 is none

// Opens a file or a packed ":name" for reading. Only regular files open (a
// device or pipe named in a project file cannot block the program).
ImageSource OpenImageSource(std::string_view path);
// A source over bytes in memory, which must stay valid until it is closed.
ImageSource OpenImageMemory(const void* data, std::size_t size);
bool CloseImageSource(ImageSource source);

// Opens a file for writing: checks that it may be written (an existing
// read-only file is refused) and creates the temporary file beside it. One
// writer call per destination; the writer gives the file its name when it
// succeeds. Closing an unwritten destination removes the temporary file and
// leaves the target as it was. A replaced file keeps its permissions.
ImageDestination OpenImageDestination(std::string_view path);
bool CloseImageDestination(ImageDestination destination);

// ---- Readers and dimensions ------------------------------------------------

// Each reader decodes the whole file of its format into `image` at 24 bits
// per pixel (RGB; alpha is dropped) or 32 (RGBA; opaque files get alpha
// 255); false and `image` emptied on failure. A file cut short fails rather
// than come back partly grey. Used by the texture, light and
// background image loaders, the viewport and profile-editor background
// pictures and the icons.
// BMP: 1, 4, 8 (also RLE), 16, 24, 32 bits, bottom-up and top-down.
bool ReadBmp(ImageSource source, int bitsPerPixel, ImageBuffer* image);
// JPG: grey, YCbCr and CMYK, baseline and progressive.
bool ReadJpg(ImageSource source, int bitsPerPixel, ImageBuffer* image);
// PNG: every colour type and depth; 16-bit samples are rounded to 8.
bool ReadPng(ImageSource source, int bitsPerPixel, ImageBuffer* image);
// PCX: 8-bit palette, 24-bit (3 planes), 32-bit (4 planes), 1-bit 1..4
// planes. A version 5 palette file without its palette at the end was cut
// short and fails.
bool ReadPcx(ImageSource source, int bitsPerPixel, ImageBuffer* image);
// TGA: palette, true colour (15, 16, 24, 32 bits) and grey, plain and RLE,
// any origin. A 32-bit file whose header gives no alpha bits reads opaque.
bool ReadTga(ImageSource source, int bitsPerPixel, ImageBuffer* image);
// TIF: the first image of the file, any layout libtiff reads.
bool ReadTif(ImageSource source, int bitsPerPixel, ImageBuffer* image);
// The reader of `format`.
bool ReadImage(ImageSource source, ImageFormat format, int bitsPerPixel, ImageBuffer* image);
// Open, read by the name's format, close: the loaders' whole sequence.
bool LoadImagePixels(std::string_view path, int bitsPerPixel, ImageBuffer* image);

// Header facts without decoding. The ray tracer's alpha test reads the PNG
// colour type and the TGA and TIF bits per pixel from these.
bool GetBmpDimensions(ImageSource source, ImageInfo* info);
bool GetJpgDimensions(ImageSource source, ImageInfo* info);
bool GetPngDimensions(ImageSource source, ImageInfo* info);
bool GetPcxDimensions(ImageSource source, ImageInfo* info);
bool GetTgaDimensions(ImageSource source, ImageInfo* info);
bool GetTifDimensions(ImageSource source, ImageInfo* info);
bool GetImageDimensions(ImageSource source, ImageFormat format, ImageInfo* info);

// Whether the file carries transparency: a PNG of colour type 4 or 6 or with
// a transparency chunk, a TGA of 32 bits with alpha bits, a TIF with an
// alpha sample, a BMP with an alpha mask, a PCX of 4 planes. False for any
// failure and for the other formats (the material editor's "use the alpha
// of the image" offer).
bool ImageHasAlphaChannel(std::string_view path);

// ---- Writers ---------------------------------------------------------------

// Each writer writes one image into the destination and gives the file its
// name; false on failure (the target is left as it was). `pixels` is packed
// as said at the top; `palette` is the 256-entry palette of 8-bit images
// (nullptr: the grey ramp). Used by the render window's image saving and the
// image sequences.
// BMP: 24 bits, or 8 bits with the palette.
bool WriteBmp(ImageDestination destination, const std::uint8_t* pixels, int width, int height,
              int bitsPerPixel, const std::uint8_t* palette = nullptr);
// JPG: 24 bits, quality 1 (smallest) .. 100 (best); from 90 up the colour
// keeps full resolution (no chroma subsampling).
bool WriteJpg(ImageDestination destination, const std::uint8_t* pixels, int width, int height,
              int quality);
// PNG: colour type 2 (RGB), 6 (RGBA) or 3 (8-bit with the palette).
bool WritePng(ImageDestination destination, const std::uint8_t* pixels, int width, int height,
              int colourType, const std::uint8_t* palette = nullptr);
// PCX: 24 bits (3 planes), or 8 bits with the palette.
bool WritePcx(ImageDestination destination, const std::uint8_t* pixels, int width, int height,
              int bitsPerPixel, const std::uint8_t* palette = nullptr);
// TGA: 24 or 32 bits, or 8 bits with the palette; uncompressed, top-left
// origin.
bool WriteTga(ImageDestination destination, const std::uint8_t* pixels, int width, int height,
              int bitsPerPixel, const std::uint8_t* palette = nullptr);
// TIF, LZW compressed: 24 or 32 bits (unassociated alpha), or 8 bits, which
// is grey without a palette and a palette image with one.
bool WriteTif(ImageDestination destination, const std::uint8_t* pixels, int width, int height,
              int bitsPerPixel, const std::uint8_t* palette = nullptr);

// ---- Pixel operations ------------------------------------------------------

// RGBA into RGB and an alpha plane; either output may be nullptr (the ray
// tracer takes only the alpha of an RGBA map).
bool SplitRgbaToRgbAndAlpha(const std::uint8_t* rgba, int width, int height, std::uint8_t* rgb,
                            std::uint8_t* alpha);
// RGB and an alpha plane into RGBA (32-bit image saving).
bool CombineRgbAndAlphaToRgba(const std::uint8_t* rgb, const std::uint8_t* alpha, int width,
                              int height, std::uint8_t* rgba);

// Resamples src (srcWidth x srcHeight) into dst (dstWidth x dstHeight),
// bytesPerPixel 1, 3 or 4, with a Mitchell filter for shrinking and a
// Catmull-Rom filter for enlarging; with 4 bytes the colours are weighted
// by alpha. Project, material, preset and landscape thumbnails, mip levels.
bool ResizeImageFiltered(const std::uint8_t* src, int srcWidth, int srcHeight, std::uint8_t* dst,
                         int dstWidth, int dstHeight, int bytesPerPixel);
// The same with a plain area average (box filter): the material icons.
bool ResizeImage(const std::uint8_t* src, int srcWidth, int srcHeight, std::uint8_t* dst,
                 int dstWidth, int dstHeight, int bytesPerPixel);

// Sharpens by adding strength / 100 of the difference between each pixel and
// its eight neighbours (strength 100 is the classic 3 x 3 sharpening kernel
// with 9 in the middle and -1 around). Edge pixels use the nearest pixel
// inside. dst may be src. bytesPerPixel 1, 3 or 4 (alpha is copied).
// Material thumbnails (strength 20).
bool SharpenImage(const std::uint8_t* src, int width, int height, std::uint8_t* dst, int strength,
                  int bytesPerPixel = 3);

// Copies the region (left, top, regionWidth x regionHeight), which must lie
// inside the image, into dst (packed). The material icon's region.
bool CropImage(const std::uint8_t* src, int width, int height, std::uint8_t* dst, int left,
               int top, int regionWidth, int regionHeight, int bytesPerPixel);

// RGB to one grey byte per pixel (0.299 R + 0.587 G + 0.114 B, rounded):
// grey texture maps.
bool RgbToGrey(const std::uint8_t* rgb, int width, int height, std::uint8_t* grey);
// The same grey kept as RGB, in place: disabled thumbnails.
bool RgbToGreyRgb(std::uint8_t* rgb, int width, int height);
// value = 255 (value / 255)^(1 / gamma) on every byte, in place: a gamma
// above 1 brightens (disabled thumbnails use 1.6).
bool ApplyGammaToRgb(std::uint8_t* rgb, int width, int height, double gamma);

// ---- Device-independent bitmaps --------------------------------------------

// A 40-byte bitmap info header followed by bottom-up rows of B, G, R padded
// to 4 bytes: the AVI writer's frames. Empty on failure.
std::vector<std::uint8_t> RgbToDib(const std::uint8_t* rgb, int width, int height);
// The same for an 8-bit image: header, 1024-byte palette (B, G, R, 0 per
// entry; grey when palette is nullptr), bottom-up rows padded to 4 bytes.
std::vector<std::uint8_t> IndexedToDib(const std::uint8_t* pixels, int width, int height,
                                       const std::uint8_t* palette = nullptr);
constexpr std::size_t DibHeaderSize = 40;
constexpr std::size_t DibPaletteSize = 1024;

// ---- Drawing surface -------------------------------------------------------

// A new surface bitmap holding the RGB image, or 0 (viewport backgrounds,
// the profile editor's picture, icons).
Handle RgbToBitmap(const std::uint8_t* rgb, int width, int height);
// Reads a BMP file straight into a new surface bitmap; 0 on failure. The
// toolbar and menu icons.
Handle LoadBmpAsBitmap(std::string_view path);

// Draws the part (srcX, srcY, width x height) of an RGB buffer of
// bufferWidth x bufferHeight at (dstX, dstY) of the device context's bitmap,
// clipped to the buffer, the bitmap and the context's clip rectangle, and
// marks the drawn box dirty. Nothing to draw is no failure. The render
// window, software viewports, thumbnail browsers and previews.
bool DrawRgbCrop(Handle dc, const std::uint8_t* buffer, int bufferWidth, int bufferHeight,
                 int dstX, int dstY, int srcX, int srcY, int width, int height);
// Copies width x height pixels from (0, 0) of the context's bitmap into rgb;
// the area must lie inside the bitmap (rgb is untouched on failure). The
// render window's grab of an OpenGL render.
bool DcToRgb(Handle dc, int width, int height, std::uint8_t* rgb);

// ---- Text on RGB buffers ---------------------------------------------------

// The size of one line of text (8-bit, windows-1252) in a font family whose
// cell (ascent + descent) is pixelHeight pixels high: the software
// viewport's label.
SizeI MeasureTextLine(std::string_view text, std::string_view fontFamily, int pixelHeight);
// Draws the text with its cell's top left at (x, y) into the RGB buffer,
// transparent background, clipped to the buffer.
bool DrawTextOnRgb(std::uint8_t* rgb, int width, int height, int x, int y, std::string_view text,
                   std::string_view fontFamily, int pixelHeight, Colour colour);

}  // namespace hv
