// The readers and dimension readers chosen by format, and the loaders that
// open, read and close in one call.

#include "platform/image/image_local.h"

namespace hv {

using namespace image;

// Sends each call to the reader of the given format and offers path-based calls that pick the
// format from the name's ending. Those open a source, use it and close it again, passing the error
// of the middle step on to the caller.
bool ReadImage(ImageSource source, ImageFormat format, int bitsPerPixel, ImageBuffer* image) {
  switch (format) {
    case ImageFormat::Bmp: return ReadBmp(source, bitsPerPixel, image);
    case ImageFormat::Jpg: return ReadJpg(source, bitsPerPixel, image);
    case ImageFormat::Png: return ReadPng(source, bitsPerPixel, image);
    case ImageFormat::Pcx: return ReadPcx(source, bitsPerPixel, image);
    case ImageFormat::Tga: return ReadTga(source, bitsPerPixel, image);
    case ImageFormat::Tif: return ReadTif(source, bitsPerPixel, image);
    case ImageFormat::None: break;
  }
  if (image) *image = ImageBuffer();
  return Fail(ImageUnknownType);
}

bool GetImageDimensions(ImageSource source, ImageFormat format, ImageInfo* info) {
  switch (format) {
    case ImageFormat::Bmp: return GetBmpDimensions(source, info);
    case ImageFormat::Jpg: return GetJpgDimensions(source, info);
    case ImageFormat::Png: return GetPngDimensions(source, info);
    case ImageFormat::Pcx: return GetPcxDimensions(source, info);
    case ImageFormat::Tga: return GetTgaDimensions(source, info);
    case ImageFormat::Tif: return GetTifDimensions(source, info);
    case ImageFormat::None: break;
  }
  return Fail(ImageUnknownType);
}

// The image is emptied first, so a failure before any reader runs does not leave old pixels in it.
bool LoadImagePixels(std::string_view path, int bitsPerPixel, ImageBuffer* image) {
  if (image) *image = ImageBuffer();
  ImageFormat format = ImageFormatOfPath(path);
  if (format == ImageFormat::None) return Fail(ImageUnknownType);
  ImageSource source = OpenImageSource(path);
  if (!source) return false;
  bool ok = ReadImage(source, format, bitsPerPixel, image);
  // Saved before the close, which sets the last error itself and would otherwise hide why the read
  // failed.
  int code = ImageLastError();
  CloseImageSource(source);
  SetError(code);
  return ok;
}

// False means either no alpha or a failure; ImageLastError tells them apart.
bool ImageHasAlphaChannel(std::string_view path) {
  ImageFormat format = ImageFormatOfPath(path);
  if (format == ImageFormat::None) return Fail(ImageUnknownType);
  ImageSource source = OpenImageSource(path);
  if (!source) return false;
  ImageInfo info;
  bool ok = GetImageDimensions(source, format, &info);
  // Kept across the close for the same reason as in LoadImagePixels.
  int code = ImageLastError();
  CloseImageSource(source);
  SetError(code);
  return ok && info.hasAlpha;
}

}  // namespace hv
