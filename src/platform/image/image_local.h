// State and helpers shared by the imaging library's files: the last error,
// the byte sources and destinations behind the public handles, size checks
// and little-endian fields.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imaging.h"

namespace hv::image {

// ---- Last error ------------------------------------------------------------

void SetError(int code);
inline bool Fail(int code) {
  SetError(code);
  return false;
}
inline bool Succeed() {
  SetError(ImageOk);
  return true;
}

// ---- Sources ---------------------------------------------------------------

// A readable byte range: a regular file read through a small buffer, or
// bytes in memory (packed files and OpenImageMemory). Reads never allocate,
// so the decoders' C callbacks can call them between setjmp and longjmp.
struct Source {
  const unsigned char* memory = nullptr;
  int fd = -1;
  std::int64_t length = 0;
  std::int64_t position = 0;
  std::vector<unsigned char> buffer;  // file sources only
  std::int64_t bufferStart = 0;
  std::size_t bufferFill = 0;
  bool ioError = false;  // a read of the file failed (not merely ended)
};

// The open source of a handle, or nullptr (and ImageBadHandle set).
Source* FindSource(ImageSource handle);
// Up to `count` bytes from the current position; fewer at the end.
std::size_t SourceRead(Source* source, void* data, std::size_t count) noexcept;
bool SourceReadExact(Source* source, void* data, std::size_t count) noexcept;
// Next byte, or -1 at the end.
int SourceByte(Source* source) noexcept;
// Absolute position in 0..length.
bool SourceSeek(Source* source, std::int64_t position) noexcept;

// ---- Destinations ----------------------------------------------------------

// The temporary file being written and what it will replace. Writes are
// gathered in a buffer and written with pwrite at the logical position, so
// libtiff's seeks and reads back work too.
struct Destination {
  int fd = -1;
  std::string target;
  std::string temp;
  bool used = false;       // a writer ran (successful or not)
  bool keepMode = false;   // replacing a file: give the new one its mode
  mode_t mode = 0;
  std::vector<unsigned char> pending;  // sized once at open, never grown
  std::size_t pendingFill = 0;
  std::int64_t pendingStart = 0;
  std::int64_t position = 0;
  std::int64_t end = 0;
  int error = 0;           // the first write error, an ImageError
};

// The destination of a handle for one writer call, or nullptr with the error
// set (bad handle, already written).
Destination* BeginWrite(ImageDestination handle);
bool DestinationWrite(Destination* destination, const void* data, std::size_t count) noexcept;
bool DestinationSeek(Destination* destination, std::int64_t position) noexcept;
std::size_t DestinationRead(Destination* destination, void* data, std::size_t count) noexcept;
std::int64_t DestinationSize(Destination* destination) noexcept;
// Flushes, syncs and renames the file into place; on failure the temporary
// file is removed and the error set. Sets success when it succeeds.
bool FinishWrite(Destination* destination);
// A writer failed: removes the temporary file and sets the error (the
// destination's own write error when it has one, else `code`).
bool AbandonWrite(Destination* destination, int code);

// ---- Sizes -----------------------------------------------------------------

// ImageOk, or the error for a width and height that are not positive
// (ImageBadFormat) or exceed the limits with bytesPerPixel (ImageTooLarge).
int CheckImageSize(std::int64_t width, std::int64_t height, int bytesPerPixel);
// Whether a buffer of `bytes` stays within the commit limit (the seam of
// SetImageCommitLimitForTests).
bool WithinCommitLimit(std::int64_t bytes);
// Sizes the image's pixels (zeroed); false with ImageOutOfMemory.
bool AllocatePixels(ImageBuffer* image, int width, int height, int bytesPerPixel);
// Reserves room for the pixels without touching it; the decoder then grows
// the buffer row by row with GrowRows, so a small file whose header claims
// a huge image fails at its first missing row before memory is committed.
bool ReservePixels(ImageBuffer* image, int width, int height, int bytesPerPixel);
// Makes rows 0..rows-1 part of the buffer (new ones zeroed); never
// allocates after ReservePixels.
std::uint8_t* GrowRows(ImageBuffer* image, int rows) noexcept;
// The common checks of a reader's arguments; empties the image and rewinds
// the source. Returns the source or nullptr with the error set.
Source* BeginRead(ImageSource handle, int bitsPerPixel, ImageBuffer* image);
// The end of a reader: a failure (code not ImageOk) leaves the image empty
// and sets the error, success clears it.
bool FinishRead(int code, ImageBuffer* image);
// The common checks of a dimension query; rewinds the source. Returns the
// source or nullptr with the error set.
Source* BeginDimensions(ImageSource handle, const ImageInfo* info);
// The common checks of a writer's arguments.
bool CheckWriteArguments(const std::uint8_t* pixels, int width, int height, int bytesPerPixel);

// ---- Fields ----------------------------------------------------------------

inline unsigned Le16(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
inline std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
inline void PutLe16(unsigned char* p, unsigned v) {
  p[0] = (unsigned char)(v & 255);
  p[1] = (unsigned char)((v >> 8) & 255);
}
inline void PutLe32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (unsigned char)((v >> (8 * i)) & 255);
}

}  // namespace hv::image
