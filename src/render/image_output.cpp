// Image file output (image_output.h).
#include "render/image_output.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/imaging.h"
#include "raytrace/render_buffers.h"
#include "render/hooks.h"
#include "render/render_settings.h"
#include "render/render_display.h"
#include "ui/gadget_host.h"
#include "ui/alerts.h"
#include "ui/language.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Each entry has four bytes, three equal ones and a 0, so entry 5 is 5, 5, 5, 0 at bytes 20 to 23.
// An index therefore shows as its own grey level, and channel bytes can be written as palette
// indices unchanged.
std::array<std::uint8_t, 1024> MakeGreyPalette() {
  std::array<std::uint8_t, 1024> p{};
  for (int i = 0; i < 256; ++i) p[std::size_t(i) * 4] = p[std::size_t(i) * 4 + 1] = p[std::size_t(i) * 4 + 2] = std::uint8_t(i);
  return p;
}

// The channel of types 32 and 8: the alpha buffer or the grey depth.
bool ReadChannel(int w, int h, bool alpha, bool depth, std::vector<std::uint8_t>& channel) {
  const std::size_t n = std::size_t(w) * std::size_t(h);
  // The size and the zeros both matter to DepthToGrey: it refuses a vector that is too short and
  // leaves pixels without a hit as they are. Alpha takes precedence over depth, and with neither
  // asked for the result is false.
  channel.assign(n, 0);
  if (alpha) {
    if (AlphaBuffer.size() < n) return false;
    std::copy_n(AlphaBuffer.begin(), n, channel.begin());
    return true;
  }
  if (depth) return DepthToGrey(w, h, channel);
  return false;
}

// A type other than 24 and 32 is written as 8-bit grey. The combinations handled here must match
// ImageTypeFitsPath, which is asked before the destination is opened.
bool WriteByType(ImageDestination dest, ImageFormat format, int type, const std::uint8_t* pixels, int w,
                 int h) {
  const std::uint8_t* grey = ImageGreyPalette.data();
  if (type == 24) {
    switch (format) {
      case ImageFormat::Bmp: return WriteBmp(dest, pixels, w, h, 24);
      // JpgQuality runs the other way from the writer's value: 1 gives 100, 26 gives 75 and 100
      // gives 1. The clamp keeps settings outside that range valid.
      case ImageFormat::Jpg: return WriteJpg(dest, pixels, w, h, std::clamp(101 - JpgQuality, 1, 100));
      case ImageFormat::Png: return WritePng(dest, pixels, w, h, 2);
      case ImageFormat::Pcx: return WritePcx(dest, pixels, w, h, 24);
      case ImageFormat::Tga: return WriteTga(dest, pixels, w, h, 24);
      case ImageFormat::Tif: return WriteTif(dest, pixels, w, h, 24);
      default: return false;
    }
  }
  if (type == 32) {
    switch (format) {
      case ImageFormat::Png: return WritePng(dest, pixels, w, h, 6);
      case ImageFormat::Tga: return WriteTga(dest, pixels, w, h, 32);
      case ImageFormat::Tif: return WriteTif(dest, pixels, w, h, 32);
      default: return false;
    }
  }
  switch (format) {
    case ImageFormat::Bmp: return WriteBmp(dest, pixels, w, h, 8, grey);
    case ImageFormat::Png: return WritePng(dest, pixels, w, h, 3, grey);
    case ImageFormat::Pcx: return WritePcx(dest, pixels, w, h, 8, grey);
    case ImageFormat::Tga: return WriteTga(dest, pixels, w, h, 8, grey);
    // Plain grey: readers take a grey TIF more widely than a palette one.
    case ImageFormat::Tif: return WriteTif(dest, pixels, w, h, 8);
    default: return false;
  }
}

}  // namespace

const std::array<std::uint8_t, 1024> ImageGreyPalette = MakeGreyPalette();

// Unlike the overload that takes a plain pointer, this one fails when either buffer is too short
// instead of filling a part. An image without hits is a success and leaves the vector as it was.
// Depths 10, 20 and 50 become 255, 191 and 0.
bool DepthToGrey(int w, int h, std::vector<std::uint8_t>& grey) {
  const std::size_t n = std::size_t(w) * std::size_t(h);
  if (DepthBuffer.size() < n || grey.size() < n) return false;
  std::int32_t lo = EmptyDepthValue, hi = 0;
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t v = DepthBuffer[i];
    if (v >= EmptyDepthValue) continue;
    any = true;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  if (!any) return true;
  const double range = double(hi) - double(lo);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t v = DepthBuffer[i];
    if (v >= EmptyDepthValue) continue;
    // With all hits at one depth the range is 0, and the division must not be reached.
    grey[i] = range > 0 ? std::uint8_t(std::lround((1 - (double(v) - lo) / range) * 255)) : 255;
  }
  return true;
}

// Type 24 fits every recognised format, 32 only those written with alpha here (Png, Tga, Tif), and
// 8 all but Jpg. Other types fit none.
bool ImageTypeFitsPath(int type, const std::string& path) {
  const ImageFormat format = ImageFormatOfPath(path);
  if (format == ImageFormat::None) return false;
  if (type == 24) return true;
  if (type == 32) return format == ImageFormat::Png || format == ImageFormat::Tga || format == ImageFormat::Tif;
  return type == 8 && format != ImageFormat::Jpg;
}

// Shows no message and leaves LastErrorCode alone; the outcome and the library's code go back to
// the caller, who can pass them to ReportImageWriteResult.
ImageWriteResult WriteImageBuffersQuietly(const std::string& path, int w, int h, int type, const std::uint8_t* rgb,
                                          const std::uint8_t* channel) {
  // A type the format cannot hold is never written, and the target is
  // never touched for it.
  if (w <= 0 || h <= 0 || !ImageTypeFitsPath(type, path)) return {};
  // Type 24 needs only the colours, type 8 only the channel and type 32 both.
  if ((type != 8 && rgb == nullptr) || (type != 24 && channel == nullptr)) return {};
  const std::size_t n = std::size_t(w) * std::size_t(h);
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* pixels = type == 24 ? rgb : channel;
  if (type == 32) {
    try {
      // Allocated and combined before the destination is opened, so that running out of memory
      // cannot harm an existing file.
      rgba.assign(n * 4, 0);
    } catch (const std::bad_alloc&) {
      return {};
    }
    CombineRgbAndAlphaToRgba(rgb, channel, w, h, rgba.data());
    pixels = rgba.data();
  }
  const ImageDestination dest = OpenImageDestination(path);
  if (dest == 0) return {ImageWriteResult::NotOpened, ImageLastError()};
  ImageWriteResult result{ImageWriteResult::Written, 0};
  // The library's error is taken before the destination is closed, so that closing cannot replace
  // it.
  if (!WriteByType(dest, ImageFormatOfPath(path), type, pixels, w, h)) result = {ImageWriteResult::NotWritten, ImageLastError()};
  CloseImageDestination(dest);
  return result;
}

bool ReportImageWriteResult(const ImageWriteResult& result) {
  // Both failures show the library's error, but only a destination that could not be opened also
  // sets LastErrorCode.
  if (result.Outcome == ImageWriteResult::NotOpened) {
    ReportImageLibraryError(result.Code);
    LastErrorCode = 11;
  } else if (result.Outcome == ImageWriteResult::NotWritten) {
    ReportImageLibraryError(result.Code);
  }
  return result.Outcome == ImageWriteResult::Written;
}

bool WriteImageBuffers(const std::string& path, int w, int h, int type, const std::uint8_t* rgb,
                       const std::uint8_t* channel) {
  return ReportImageWriteResult(WriteImageBuffersQuietly(path, w, h, type, rgb, channel));
}

bool WriteImageFile(int w, int h, int type, bool alpha, bool depth) {
  if (w <= 0 || h <= 0 || !ImageTypeFitsPath(type, ImageSavePath)) return false;
  const std::size_t n = std::size_t(w) * std::size_t(h);
  // Checked for every type, since RenderBuffer is handed on below even when only the channel is
  // written.
  if (RenderBuffer.size() < n * 3) return false;
  std::vector<std::uint8_t> channel;
  try {
    if (type != 24 && !ReadChannel(w, h, alpha, depth, channel)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  // For type 24 the channel was never filled and goes on as null, which that type accepts.
  return WriteImageBuffers(ImageSavePath, w, h, type, RenderBuffer.data(), channel.empty() ? nullptr : channel.data());
}

bool SaveRenderedImage(int type, bool alpha, bool depth) {
  if (!RenderHookTable.askImageSavePath) return false;
  LoadLanguageSection(97, 1, 1);
  const std::string path = RenderHookTable.askImageSavePath(RenderWindowNumber, LanguageTexts[1], type);
  if (path.empty()) return false;
  // Tested before ImageSavePath is replaced, so an unusable name does not displace the last good
  // path.
  if (ImageFormatOfPath(path) == ImageFormat::None) {
    ReportUnknownImageType();
    return false;
  }
  ImageSavePath = path;
  const bool written = WriteImageFile(RenderBufferWidth, RenderBufferHeight, type, alpha, depth);
  // Clears the code that a failed open may have set in ReportImageWriteResult, so the caller
  // learns of a failure from the return value alone.
  LastErrorCode = 0;
  return written;
}

// Smooths AlphaBuffer in place with a 5 x 5 kernel whose weights add up to 144, so a pixel amid
// equal neighbours keeps its value. If memory for the copy runs out, the buffer stays unsmoothed.
void SmoothChannelBuffer(int w, int h) {
  static constexpr int Kernel[5][5] = {{2, 3, 4, 3, 2},
                                       {3, 4, 12, 4, 3},
                                       {4, 12, 32, 12, 4},
                                       {3, 4, 12, 4, 3},
                                       {2, 3, 4, 3, 2}};
  const std::size_t n = std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0));
  if (n == 0 || AlphaBuffer.size() < n) return;
  std::vector<std::uint8_t> copy;
  try {
    // The sums read this copy, because pixels already smoothed would otherwise feed into their
    // neighbours.
    copy.assign(AlphaBuffer.begin(), AlphaBuffer.begin() + std::ptrdiff_t(n));
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t at = std::size_t(y) * std::size_t(w) + std::size_t(x);
      // Empty pixels stay empty, so the covered area never grows.
      if (copy[at] == 0) continue;
      double s = 0;
      for (int dy = -2; dy <= 2; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= h) continue;
        for (int dx = -2; dx <= 2; ++dx) {
          const int xx = x + dx;
          if (xx < 0 || xx >= w) continue;
          const std::uint8_t v = copy[std::size_t(yy) * std::size_t(w) + std::size_t(xx)];
          // An empty neighbour adds nothing and also takes 10.2 away, which pulls edges down
          // faster than plain averaging. A pixel of 255 among equals with one empty outer corner
          // gets 255 * 142 / 144 - 10.2, stored as 241. Neighbours outside the image are skipped
          // without that deduction.
          s += v != 0 ? Kernel[dy + 2][dx + 2] * double(v) / 144 : -10.2;
        }
      }
      // The sum can go below 0, as for a lone pixel with 24 empty neighbours, so it is limited at
      // both ends before it becomes a byte.
      AlphaBuffer[at] = std::uint8_t(std::min(255.0, std::round(std::max(s, 0.0))));
    }
}

}  // namespace hv
