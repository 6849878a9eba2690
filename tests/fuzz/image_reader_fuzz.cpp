// Feeds arbitrary bytes to one image format's dimension query and reader
// (the format is chosen when the target is built). The reader runs at 24
// or 32 bits by the parity of the length, so both output paths are met.
// Beyond the sanitizers, the answers must agree: a read that succeeds
// gives a whole buffer of the size its header query reported, and a
// failure leaves the buffer empty with an error set.
//
// The pixels a read may commit are limited to 64 MB (see the seam).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/imaging.h"

#ifndef HV_FUZZ_IMAGE_FORMAT
#error "HV_FUZZ_IMAGE_FORMAT names the ImageFormat under test"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv;
  constexpr ImageFormat format = ImageFormat::HV_FUZZ_IMAGE_FORMAT;
  // Files that validly decode to hundreds of megabytes are no fault but
  // cost seconds each; the checks before the buffer still run on them.
  static const bool limited = (SetImageCommitLimitForTests(std::int64_t{64} << 20), true);
  (void)limited;
  const ImageSource source = OpenImageMemory(data, size);
  if (source == 0) std::abort();
  ImageInfo info;
  const bool known = GetImageDimensions(source, format, &info);
  if (known != (ImageLastError() == ImageOk)) std::abort();
  if (known && (info.width <= 0 || info.height <= 0 || info.bitsPerPixel <= 0)) std::abort();
  const int bitsPerPixel = size % 2 ? 32 : 24;
  ImageBuffer image;
  const bool read = ReadImage(source, format, bitsPerPixel, &image);
  if (read) {
    if (!known || image.width != info.width || image.height != info.height) std::abort();
    if (image.bytesPerPixel != bitsPerPixel / 8) std::abort();
    if (image.pixels.size() !=
        std::size_t(image.width) * std::size_t(image.height) * std::size_t(image.bytesPerPixel))
      std::abort();
  } else if (!image.pixels.empty() || ImageLastError() == ImageOk) {
    std::abort();
  }
  CloseImageSource(source);
  return 0;
}
