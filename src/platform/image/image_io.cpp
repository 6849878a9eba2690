// Sources, destinations, the last error and the shared argument checks.
//
// Contents: last error / handle tables / sources / destinations / checks /
// formats by name

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/files.h"
#include "platform/image/image_local.h"

namespace hv {
namespace image {

// ---- Last error ------------------------------------------------------------

namespace {
// Gives out integer handles for image sources and destinations, moves their bytes through buffers
// and keeps the last error, one per thread. A source is memory or a regular file, read at a
// tracked position. A destination collects its bytes in a temporary file beside the target;
// FinishWrite renames that over the target, while AbandonWrite, or a close without a finish,
// removes it. One mutex guards both handle tables and the counter but not the records handed out
// by FindSource and BeginWrite, so a handle must stay open while a reader or writer works on it.
thread_local int lastError = ImageOk;
}

// A code outside the known range is stored as ImageBadFormat, so the last error stays within
// 0..ImageErrorCount.
void SetError(int code) { lastError = (code >= 0 && code <= ImageErrorCount) ? code : ImageBadFormat; }

// ---- Handle tables ---------------------------------------------------------

namespace {

// Also the limit from which SourceRead bypasses the buffer.
constexpr std::size_t SourceBufferSize = 64 * 1024;
constexpr std::size_t DestinationBufferSize = 256 * 1024;

std::mutex tableMutex;
std::unordered_map<int, std::unique_ptr<Source>> sources;
std::unordered_map<int, std::unique_ptr<Destination>> destinations;
// Starts at 1 because the open functions return 0 for failure.
int nextHandle = 1;

// The caller must hold tableMutex; locking it here would deadlock, as it is not recursive. Both
// tables are searched, so an open source and an open destination never share a number.
int NewHandle() {
  // Skips 0 and negative numbers after a wrap; a clash with a handle that is
  // still open is impossible in practice (2^31 opens) but checked anyway.
  for (;;) {
    int handle = nextHandle;
    nextHandle = nextHandle == INT_MAX ? 1 : nextHandle + 1;
    if (!sources.count(handle) && !destinations.count(handle)) return handle;
  }
}

int AddSource(std::unique_ptr<Source> source) {
  std::lock_guard<std::mutex> lock(tableMutex);
  int handle = NewHandle();
  sources[handle] = std::move(source);
  return handle;
}

// Takes an open source or destination out of its table; empty for a handle
// that is not open.
template <typename Record>
std::unique_ptr<Record> TakeHandle(std::unordered_map<int, std::unique_ptr<Record>>& table, int handle) {
  // The record leaves the table under the lock, so of two closes of one handle only the first gets
  // it; the file work is done by the caller after the lock is released.
  std::lock_guard<std::mutex> lock(tableMutex);
  auto it = table.find(handle);
  if (it == table.end()) return nullptr;
  std::unique_ptr<Record> record = std::move(it->second);
  table.erase(it);
  return record;
}

}  // namespace

// The pointer stays good when the table grows, since the map holds only the owner of the record,
// and ends with CloseImageSource.
Source* FindSource(ImageSource handle) {
  std::lock_guard<std::mutex> lock(tableMutex);
  auto it = sources.find(handle);
  if (it == sources.end()) {
    SetError(ImageBadHandle);
    return nullptr;
  }
  return it->second.get();
}

// ---- Sources ---------------------------------------------------------------

namespace {

// pread until count bytes or the end; -1 on an error.
std::int64_t ReadAt(int fd, void* data, std::size_t count, std::int64_t offset) noexcept {
  // An error discards what was read before it: the result is then -1 and not a short count. A
  // short count means the end of the file.
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = pread(fd, static_cast<unsigned char*>(data) + done, count - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += std::size_t(n);
  }
  return std::int64_t(done);
}

}  // namespace

// Reads from memory, from the buffer or straight from the file and moves the position by what it
// got. A short count means the end or a read error, which ioError tells apart.
std::size_t SourceRead(Source* source, void* data, std::size_t count) noexcept {
  if (source->position >= source->length || count == 0) return 0;
  std::int64_t left = source->length - source->position;
  // Limits the request to the length taken at opening, so a file that grows later is not read
  // beyond it.
  if (std::int64_t(count) > left) count = std::size_t(left);
  unsigned char* out = static_cast<unsigned char*>(data);
  if (source->memory) {
    std::memcpy(out, source->memory + source->position, count);
    source->position += std::int64_t(count);
    return count;
  }
  std::size_t done = 0;
  while (done < count) {
    std::int64_t at = source->position;
    // The buffer covers the file from bufferStart on for bufferFill bytes. Testing the position
    // against it lets short seeks, also backwards ones, be served without a new read.
    if (at >= source->bufferStart && at < source->bufferStart + std::int64_t(source->bufferFill)) {
      std::size_t offset = std::size_t(at - source->bufferStart);
      std::size_t n = std::min(count - done, source->bufferFill - offset);
      std::memcpy(out + done, source->buffer.data() + offset, n);
      done += n;
      source->position += std::int64_t(n);
      continue;
    }
    // A rest at least as large as the buffer goes straight to the caller. With 1000 bytes
    // buffered, a read of 100000 copies those and fetches 99000 directly. The buffer keeps its old
    // bytes, which still match their place in the file.
    if (count - done >= source->buffer.size()) {
      std::int64_t n = ReadAt(source->fd, out + done, count - done, at);
      if (n < 0) source->ioError = true;
      if (n <= 0) break;
      done += std::size_t(n);
      source->position += n;
      continue;
    }
    // Refills from the wanted byte on, so the next turn of the loop finds it in the buffer.
    std::int64_t n = ReadAt(source->fd, source->buffer.data(), source->buffer.size(), at);
    if (n < 0) source->ioError = true;
    if (n <= 0) {
      // A failed read may have overwritten part of the buffer, so its contents no longer count.
      source->bufferFill = 0;
      break;
    }
    source->bufferStart = at;
    source->bufferFill = std::size_t(n);
  }
  return done;
}

// After a failure the position has still moved past the bytes that were there, so a caller that
// wants to go on must seek.
bool SourceReadExact(Source* source, void* data, std::size_t count) noexcept {
  return SourceRead(source, data, count) == count;
}

int SourceByte(Source* source) noexcept {
  std::int64_t at = source->position;
  // The short way for bytes already buffered, as the run decoders ask for one at a time. Memory
  // sources have no buffer and go through SourceRead.
  if (!source->memory && at >= source->bufferStart &&
      at < source->bufferStart + std::int64_t(source->bufferFill)) {
    source->position++;
    return source->buffer[std::size_t(at - source->bufferStart)];
  }
  unsigned char byte;
  return SourceRead(source, &byte, 1) == 1 ? byte : -1;
}

// Only moves the position; the buffer is kept and checked at the next read. The end itself is
// allowed, where reads give nothing. A refused seek leaves the position alone.
bool SourceSeek(Source* source, std::int64_t position) noexcept {
  if (position < 0 || position > source->length) return false;
  source->position = position;
  return true;
}

}  // namespace image

using namespace image;

// Opens a packed resource for a path that begins with a colon, a file otherwise. Returns 0 on
// failure, with the reason in the last error.
ImageSource OpenImageSource(std::string_view path) {
  if (path.empty()) return Fail(ImageFileNotFound), 0;
  std::unique_ptr<Source> source;
  try {
    source = std::make_unique<Source>();
    if (path[0] == ':') {
      const unsigned char* data = nullptr;
      std::size_t size = 0;
      if (!FindPackedResource(path, &data, &size)) return Fail(ImageFileNotFound), 0;
      // Read in place, not copied; a set memory pointer is also what makes SourceRead skip the
      // file path.
      source->memory = data;
      source->length = std::int64_t(size);
    } else {
      std::string resolved = ResolvePath(path);
      // O_NONBLOCK keeps a pipe's open from waiting for a writer; such a
      // file is refused right after.
      int fd = open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) {
        int e = errno;
        return Fail(e == ENOENT || e == ENOTDIR ? ImageFileNotFound : ImageCannotOpen), 0;
      }
      struct stat st;
      // Only regular files pass, since st_size serves as the length and the reads are done at
      // offsets.
      if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Fail(ImageCannotOpen), 0;
      }
      source->fd = fd;
      source->length = std::int64_t(st.st_size);
      try {
        source->buffer.resize(SourceBufferSize);
      } catch (...) {
        // The descriptor is closed by hand before the exception travels on to the outer handler,
        // which reports a bad_alloc as ImageOutOfMemory.
        close(fd);
        throw;
      }
    }
    int handle = AddSource(std::move(source));
    Succeed();
    return handle;
  } catch (const std::bad_alloc&) {
    return Fail(ImageOutOfMemory), 0;
  }
}

// The bytes are not copied, so the caller must keep them until the source is closed.
ImageSource OpenImageMemory(const void* data, std::size_t size) {
  if (!data && size > 0) return Fail(ImageBadParameters), 0;
  try {
    auto source = std::make_unique<Source>();
    static const unsigned char empty = 0;
    // Null data of size 0 gets a real address, because a null memory pointer would mark the source
    // as a file.
    source->memory = data ? static_cast<const unsigned char*>(data) : &empty;
    source->length = std::int64_t(size);
    int handle = AddSource(std::move(source));
    Succeed();
    return handle;
  } catch (const std::bad_alloc&) {
    return Fail(ImageOutOfMemory), 0;
  }
}

// Ends the pointers that FindSource gave for this handle, so no read may still be running on it.
bool CloseImageSource(ImageSource handle) {
  std::unique_ptr<Source> source = TakeHandle(sources, handle);
  if (!source) return Fail(ImageBadHandle);
  if (source->fd >= 0) close(source->fd);
  return Succeed();
}

// ---- Destinations ----------------------------------------------------------

namespace image {
namespace {

// A used-up quota counts as a full disk.
int WriteErrorOf(int e) { return e == ENOSPC || e == EDQUOT ? ImageDiskFull : ImageWriteError; }

bool WriteAt(Destination* d, const void* data, std::size_t count, std::int64_t offset) noexcept {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = pwrite(d->fd, static_cast<const unsigned char*>(data) + done, count - done,
                       off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // Keeps the first error; DestinationWrite then refuses further data, and AbandonWrite
      // reports it.
      if (!d->error) d->error = WriteErrorOf(errno);
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

bool Flush(Destination* d) noexcept {
  // With nothing pending the result still tells whether an earlier write failed.
  if (d->pendingFill == 0) return d->error == 0;
  bool ok = WriteAt(d, d->pending.data(), d->pendingFill, d->pendingStart);
  // Emptied even after a failure: the bytes are lost, but the recorded error keeps the file from
  // being finished.
  d->pendingFill = 0;
  return ok;
}

// Can run more than once: the descriptor and the name are cleared, so a later close of the handle
// finds nothing to do.
void RemoveTemp(Destination* d) {
  if (d->fd >= 0) close(d->fd);
  d->fd = -1;
  if (!d->temp.empty()) unlink(d->temp.c_str());
  d->temp.clear();
}

// The bytes of the target's name that the temporary files of older
// versions kept.
constexpr std::size_t TempNameLimit = 200;

// A name beside the target that no other file has, as SaveFilePathFor
// names it, so an interrupted write leaves a hidden file, never a damaged
// image, and the next write knows whether its writer is gone.
int CreateTempBeside(const std::string& target, std::string* temp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long long seed =
        (unsigned long long)std::chrono::steady_clock::now().time_since_epoch().count() ^
        ((unsigned long long)getpid() << 32) ^ (unsigned long long)(counter++ * 2654435761u);
    std::string candidate = SaveFilePathFor(target, seed & 0xFFFFFFFFull);
    // O_EXCL makes the open fail if the name exists, even as a link, so no other file is
    // overwritten. Such a clash brings another name, up to 100 times.
    int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      *temp = candidate;
      return fd;
    }
    // Errors come back as negative errno values, which cannot be mistaken for a descriptor.
    if (errno != EEXIST) return -errno;
  }
  return -EEXIST;
}

}  // namespace

Destination* BeginWrite(ImageDestination handle) {
  std::lock_guard<std::mutex> lock(tableMutex);
  auto it = destinations.find(handle);
  // A destination serves one write only: a second BeginWrite fails, whether the first was finished
  // or abandoned.
  if (it == destinations.end() || it->second->used || it->second->fd < 0) {
    SetError(ImageBadHandle);
    return nullptr;
  }
  it->second->used = true;
  return it->second.get();
}

bool DestinationWrite(Destination* d, const void* data, std::size_t count) noexcept {
  if (d->error) return false;
  if (count == 0) return true;
  // The pending bytes must form one unbroken stretch of the file. With 54 bytes pending from 0 and
  // a seek back to 2, they are flushed first and a new stretch starts at 2.
  if (d->pendingFill > 0 && d->pendingStart + std::int64_t(d->pendingFill) != d->position &&
      !Flush(d))
    return false;
  if (d->pendingFill + count > d->pending.size() && !Flush(d)) return false;
  // Data as large as the buffer is written directly. Nothing is pending at this point, as the test
  // above flushes whenever the two together do not fit, so the order of the writes is kept.
  if (count >= d->pending.size()) {
    if (!WriteAt(d, data, count, d->position)) return false;
  } else {
    if (d->pendingFill == 0) d->pendingStart = d->position;
    std::memcpy(d->pending.data() + d->pendingFill, data, count);
    d->pendingFill += count;
  }
  d->position += std::int64_t(count);
  // The end only grows, so going back to patch a header does not shorten the size.
  if (d->position > d->end) d->end = d->position;
  return true;
}

// Nothing is flushed here; the next write notices that the position has left the pending stretch.
bool DestinationSeek(Destination* d, std::int64_t position) noexcept {
  if (position < 0) return false;
  d->position = position;
  return true;
}

// Flushes first, so that it sees bytes still in the buffer, and relies on the temporary file being
// open for reading as well.
std::size_t DestinationRead(Destination* d, void* data, std::size_t count) noexcept {
  if (!Flush(d)) return 0;
  std::int64_t n = ReadAt(d->fd, data, count, d->position);
  if (n <= 0) return 0;
  d->position += n;
  return std::size_t(n);
}

// Includes pending bytes, which the size of the file on disk would miss.
std::int64_t DestinationSize(Destination* d) noexcept { return d->end; }

// The order matters: the data are flushed and synced before the rename, so the target's name never
// points to an image whose bytes failed to reach the file.
bool FinishWrite(Destination* d) {
  if (!Flush(d)) return AbandonWrite(d, ImageWriteError);
  // EINVAL means that this file cannot be synced at all, which is no reason to give up the write.
  if (fsync(d->fd) != 0 && errno != EINVAL) return AbandonWrite(d, WriteErrorOf(errno));
  // The temporary file is a new one, so the permissions of the file it replaces are set on it.
  if (d->keepMode) (void)fchmod(d->fd, d->mode);
  int fd = d->fd;
  // Cleared before the close, so that RemoveTemp after a failed close does not close the number
  // again, which another thread may hold by then.
  d->fd = -1;
  if (close(fd) != 0 && errno != EINTR) {
    d->error = WriteErrorOf(errno);
    return AbandonWrite(d, d->error);
  }
  // The rename swaps the file in one step: whoever opens the target gets the whole old image or
  // the whole new one.
  if (rename(d->temp.c_str(), d->target.c_str()) != 0) return AbandonWrite(d, ImageReplaceFailed);
  // The temporary name is gone now; clearing it keeps the later close of the handle from unlinking
  // it.
  d->temp.clear();
  // The new name made lasting too; the image is in place either way.
  std::size_t slash = d->target.rfind('/');
  SyncFolder(slash == std::string::npos ? std::string() : d->target.substr(0, slash + 1));
  return Succeed();
}

// Drops the temporary file, leaves the target untouched and returns false. The error recorded
// first wins over the given code, being closer to the cause.
bool AbandonWrite(Destination* d, int code) {
  int error = d->error ? d->error : code;
  RemoveTemp(d);
  return Fail(error);
}

}  // namespace image

ImageDestination OpenImageDestination(std::string_view path) {
  if (path.empty()) return Fail(ImageFileNotFound), 0;
  // Packed resources can only be read.
  if (path[0] == ':') return Fail(ImageCannotOpen), 0;
  try {
    auto d = std::make_unique<Destination>();
    std::string target = ResolvePath(path);
    // Writing through a link replaces the file it points to, as an
    // ordinary open for writing would, not the link itself.
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      if (char* real = realpath(target.c_str(), nullptr)) {
        target = real;
        std::free(real);
      }
    }
    if (stat(target.c_str(), &st) == 0) {
      // The rename needs write permission only for the folder, so without the access test a
      // read-only image would be replaced.
      if (!S_ISREG(st.st_mode) || access(target.c_str(), W_OK) != 0)
        return Fail(ImageCannotOpen), 0;
      d->keepMode = true;
      // Only the permission bits, for FinishWrite to set on the new file.
      d->mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
      return Fail(errno == ENOTDIR ? ImageFileNotFound : ImageCannotOpen), 0;
    }
    d->pending.resize(DestinationBufferSize);
    // Temporary files of killed writes in this folder whose writer is gone,
    // and those of older versions old enough to be nobody's now.
    RemoveStaleSaveFiles(target, 3600, TempNameLimit);
    int fd = CreateTempBeside(target, &d->temp);
    if (fd < 0) {
      int e = -fd;
      return Fail(e == ENOENT || e == ENOTDIR ? ImageFileNotFound
                  : e == ENOSPC || e == EDQUOT ? ImageDiskFull
                                               : ImageCannotOpen),
             0;
    }
    d->fd = fd;
    d->target = target;
    std::lock_guard<std::mutex> lock(tableMutex);
    int handle = NewHandle();
    destinations[handle] = std::move(d);
    Succeed();
    return handle;
  } catch (const std::bad_alloc&) {
    return Fail(ImageOutOfMemory), 0;
  }
}

// Closing does not complete a write: without a FinishWrite before it the new bytes are discarded.
// After one there is nothing left to remove.
bool CloseImageDestination(ImageDestination handle) {
  std::unique_ptr<Destination> d = TakeHandle(destinations, handle);
  if (!d) return Fail(ImageBadHandle);
  RemoveTemp(d.get());
  return Succeed();
}

// ---- Checks ----------------------------------------------------------------

namespace image {

int CheckImageSize(std::int64_t width, std::int64_t height, int bytesPerPixel) {
  if (width <= 0 || height <= 0) return ImageBadFormat;
  // The sides are limited before they are multiplied, which also bounds the product.
  if (width > MaxImageSide || height > MaxImageSide) return ImageTooLarge;
  if (width * height * bytesPerPixel > MaxImageBytes) return ImageTooLarge;
  return ImageOk;
}

namespace {
std::atomic<std::int64_t> commitLimit{MaxImageBytes};
}

bool WithinCommitLimit(std::int64_t bytes) { return bytes <= commitLimit.load(); }

// The pixels start as zeros, which ReadRle relies on for the ones its runs skip.
bool AllocatePixels(ImageBuffer* image, int width, int height, int bytesPerPixel) {
  if (!WithinCommitLimit(std::int64_t(width) * height * bytesPerPixel)) return Fail(ImageOutOfMemory);
  try {
    image->pixels.assign(std::size_t(width) * std::size_t(height) * std::size_t(bytesPerPixel), 0);
  } catch (const std::bad_alloc&) {
    image->pixels = {};
    return Fail(ImageOutOfMemory);
  }
  image->width = width;
  image->height = height;
  image->bytesPerPixel = bytesPerPixel;
  return true;
}

// Sets the image's sizes but leaves pixels empty with the room reserved; GrowRows then adds the
// rows as they are decoded.
bool ReservePixels(ImageBuffer* image, int width, int height, int bytesPerPixel) {
  if (!WithinCommitLimit(std::int64_t(width) * height * bytesPerPixel)) return Fail(ImageOutOfMemory);
  try {
    image->pixels.clear();
    image->pixels.reserve(std::size_t(width) * std::size_t(height) * std::size_t(bytesPerPixel));
  } catch (const std::bad_alloc&) {
    image->pixels = {};
    return Fail(ImageOutOfMemory);
  }
  image->width = width;
  image->height = height;
  image->bytesPerPixel = bytesPerPixel;
  return true;
}

std::uint8_t* GrowRows(ImageBuffer* image, int rows) noexcept {
  std::size_t stride = std::size_t(image->width) * std::size_t(image->bytesPerPixel);
  std::size_t size = std::size_t(rows) * stride;
  // Stays within the reserved room as long as rows is not above the image's height, so the data do
  // not move. Beyond it a failed allocation would end the program, as the function is noexcept.
  // For 100 pixels of 3 bytes, 10 rows make 3000 bytes. It never shrinks.
  if (image->pixels.size() < size) image->pixels.resize(size);
  return image->pixels.data();
}

Source* BeginRead(ImageSource handle, int bitsPerPixel, ImageBuffer* image) {
  if (!image || (bitsPerPixel != 24 && bitsPerPixel != 32)) {
    SetError(ImageBadParameters);
    return nullptr;
  }
  *image = ImageBuffer();
  Source* source = FindSource(handle);
  // Back to the start, so one source can serve a dimension call and then several reads.
  if (source) SourceSeek(source, 0);
  return source;
}

// Clears a partly decoded image, so a caller never gets half of one.
bool FinishRead(int code, ImageBuffer* image) {
  if (!code) return Succeed();
  *image = ImageBuffer();
  return Fail(code);
}

Source* BeginDimensions(ImageSource handle, const ImageInfo* info) {
  if (!info) {
    SetError(ImageBadParameters);
    return nullptr;
  }
  Source* source = FindSource(handle);
  if (source) SourceSeek(source, 0);
  return source;
}

bool CheckWriteArguments(const std::uint8_t* pixels, int width, int height, int bytesPerPixel) {
  // Tested first so that an empty size is reported as a bad parameter; CheckImageSize would call
  // it a bad format.
  if (!pixels || width <= 0 || height <= 0) return Fail(ImageBadParameters);
  if (int code = CheckImageSize(width, height, bytesPerPixel)) return Fail(code);
  return true;
}

}  // namespace image

void SetImageCommitLimitForTests(std::int64_t bytes) {
  // A value of 0 or less brings back the normal limit.
  image::commitLimit.store(bytes > 0 ? bytes : MaxImageBytes);
}

// ---- Errors and formats by name --------------------------------------------

int ImageLastError() { return image::lastError; }

// The texts are literals, so the caller must not free them.
const char* ImageErrorText(int code) {
  switch (code) {
    case ImageOk: return "No error";
    case ImageFileNotFound: return "The image file or its folder was not found";
    case ImageCannotOpen: return "The image file cannot be opened (no permission or read-only)";
    case ImageReadError: return "The image file is truncated or cannot be read";
    case ImageBadFormat: return "The file is not a valid image of its type";
    case ImageUnsupported: return "This variant of the image format is not supported";
    case ImageTooLarge: return "The image is too large";
    case ImageOutOfMemory: return "Not enough memory for the image";
    case ImageWriteError: return "The image file could not be written";
    case ImageDiskFull: return "The disk is full";
    case ImageReplaceFailed: return "The image file could not be replaced";
    case ImageBadParameters: return "Invalid image size or parameters";
    case ImageBadHandle: return "The image file is not open";
    case ImageUnknownType: return "Unknown image file type";
    default: return "Unknown imaging error";
  }
}

// Compares the last three characters without looking for a dot: "a.bmp" and "abmp" are both Bmp,
// while "a.jpeg" and "a.tiff" end in PEG and IFF and give None.
ImageFormat ImageFormatOfPath(std::string_view path) {
  if (path.size() < 3) return ImageFormat::None;
  char e[3];
  for (int i = 0; i < 3; ++i) {
    char c = path[path.size() - 3 + std::size_t(i)];
    // Only a to z are changed, independent of the locale: 'b' is 98, less 32 is 66, 'B'.
    e[i] = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  }
  std::string_view ext(e, 3);
  if (ext == "BMP") return ImageFormat::Bmp;
  if (ext == "JPG") return ImageFormat::Jpg;
  if (ext == "PNG") return ImageFormat::Png;
  if (ext == "PCX") return ImageFormat::Pcx;
  if (ext == "TGA") return ImageFormat::Tga;
  if (ext == "TIF") return ImageFormat::Tif;
  return ImageFormat::None;
}

}  // namespace hv
