// Saving the rendered image: 24-bit colour, 32-bit colour with the alpha or
// the depth channel as its fourth byte, or the channel alone as an 8-bit
// grey image, in BMP, JPG, PNG, PCX, TGA or TIF by the file name's
// extension; and the smoothing of the alpha channel after an anti-aliased
// render. Every file is written beside its target and renamed over it when
// complete, so a failed save leaves the old file as it was.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hv {

// 256 entries of (i, i, i, 0).
extern const std::array<std::uint8_t, 1024> ImageGreyPalette;
// The file being written.
inline std::string ImageSavePath;

// The save dialog (title section 97), then WriteImageFile. type 24, 32 or
// 8; alpha or depth names the channel of types 32 and 8. True when the
// file was written.
bool SaveRenderedImage(int type, bool alpha, bool depth);
// Writes ImageSavePath from RenderBuffer (w x h) and the channel. Reports
// the imaging error and sets LastErrorCode 11 when the file cannot be
// opened; true when the file was written.
bool WriteImageFile(int w, int h, int type, bool alpha, bool depth);
// Whether a file named so can hold an image of the type (24 every format,
// 32 PNG, TGA and TIF, 8 all but JPG).
bool ImageTypeFitsPath(int type, const std::string& path);
// Writes the path from the given w x h buffers: rgb (3 bytes a pixel) for
// types 24 and 32, channel (1 byte) for types 32 and 8. Reports the imaging
// error and sets LastErrorCode 11 when the file cannot be opened; true when
// the file was written.
bool WriteImageBuffers(const std::string& path, int w, int h, int type, const std::uint8_t* rgb,
                       const std::uint8_t* channel);
// The same without a word to the user, for any thread: what happened, with
// the imaging library's code of a failure, for ReportImageWriteResult to
// report on the main thread as WriteImageBuffers does (true when written).
struct ImageWriteResult {
  enum Kind { Refused, NotOpened, NotWritten, Written };
  Kind Outcome = Refused;
  int Code = 0;
};
ImageWriteResult WriteImageBuffersQuietly(const std::string& path, int w, int h, int type, const std::uint8_t* rgb,
                                          const std::uint8_t* channel);
bool ReportImageWriteResult(const ImageWriteResult& result);
// The depth buffer as grey: 255 at the nearest hit down to 0 at the
// farthest, 0 where nothing was hit (255 everywhere hit when all hits share
// one depth). False without a depth buffer of w x h.
bool DepthToGrey(int w, int h, std::vector<std::uint8_t>& grey);
// Smooths AlphaBuffer (w x h) in place with the 5 x 5 kernel: uncovered
// neighbours pull a covered pixel down, uncovered pixels stay 0.
void SmoothChannelBuffer(int w, int h);

}  // namespace hv
