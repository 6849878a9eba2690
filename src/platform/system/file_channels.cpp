// File channels over POSIX descriptors and over files packed into the
// program.
//
// Every channel keeps its own logical position and reads and writes with
// pread/pwrite at it, so the descriptor's offset never matters. One buffer
// per channel holds either bytes read ahead or bytes waiting to be written,
// never both; switching direction first empties it. That keeps FileTell and
// FileSeek exact after any mix of reads and writes, which the project
// pre-scan and the language reader rely on when they seek back to stored
// positions.
//
// Contents: error codes / packed registry / channel table / buffer moves /
// opening and closing / reading / writing / positions
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/files.h"
#include "platform/system/system_local.h"

namespace hv {

// ---- Error codes -----------------------------------------------------------

int FileErrorFromErrno(int errnoValue) {
  switch (errnoValue) {
    case 0: return FileOk;
    case ENOENT: return FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return FilePathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return FileAccessDenied;
    case ETXTBSY:
    case EBUSY: return FileInUse;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FileDiskFull;
    case EBADF: return FileBadChannel;
    default: return FileOtherError;
  }
}

// ---- Packed registry -------------------------------------------------------

namespace {

struct PackedFile {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

// Function-local so that registration from other objects' static
// constructors finds it built, whatever the link order.
std::map<std::string, PackedFile>& PackedFiles() {
  static std::map<std::string, PackedFile> files;
  return files;
}

std::mutex& PackedMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void RegisterPackedResource(const char* name, const unsigned char* data, std::size_t size) {
  if (name == nullptr) return;
  std::string_view key(name);
  if (!key.empty() && key[0] == ':') key.remove_prefix(1);
  std::lock_guard lock(PackedMutex());
  PackedFiles()[std::string(key)] = PackedFile{data, size};
}

bool FindPackedResource(std::string_view name, const unsigned char** data, std::size_t* size) {
  if (!name.empty() && name[0] == ':') name.remove_prefix(1);
  std::lock_guard lock(PackedMutex());
  auto& files = PackedFiles();
  auto found = files.find(std::string(name));
  if (found == files.end()) {
    // The language code picks the name, and codes are written in capitals.
    found = std::find_if(files.begin(), files.end(), [&](const auto& entry) {
      return system_local::EqualNoCase(entry.first, name);
    });
    if (found == files.end()) return false;
  }
  if (data) *data = found->second.data;
  if (size) *size = found->second.size;
  return true;
}

// ---- Channel table ---------------------------------------------------------

namespace {

constexpr int kSlotBits = 10;
constexpr int kSlotCount = 1 << kSlotBits;  // slot 0 is never used
constexpr std::size_t kBufferSize = 64 * 1024;

struct Slot {
  // The channel number while open, 0 when free. Numbers carry a generation
  // above the slot index, so a stale number of a closed channel is refused
  // instead of reaching the next file opened in the slot.
  std::atomic<int> id{0};
  int generation = 0;
  int fd = -1;
  FileMode mode = FileMode::Read;
  const unsigned char* packed = nullptr;
  std::int64_t packedSize = 0;
  std::int64_t pos = 0;
  std::unique_ptr<unsigned char[]> buffer;
  std::int64_t bufferStart = 0;  // file position of buffer[0]
  std::size_t bufferLength = 0;
  bool bufferPending = false;  // the buffer holds bytes to write
  int lastError = FileOk;
  bool writeFailed = false;
};

Slot g_slots[kSlotCount];
std::mutex g_tableMutex;

Slot* FindSlot(Channel channel) {
  if (channel <= 0) return nullptr;
  int index = channel & (kSlotCount - 1);
  if (index == 0) return nullptr;
  Slot& slot = g_slots[index];
  if (slot.id.load(std::memory_order_acquire) != channel) return nullptr;
  return &slot;
}

bool CanRead(const Slot& slot) {
  return slot.mode == FileMode::Read || slot.mode == FileMode::Update;
}

bool CanWrite(const Slot& slot) { return slot.packed == nullptr && slot.mode != FileMode::Read; }

// ---- Buffer moves ----------------------------------------------------------

bool WriteAllAt(Slot& slot, const unsigned char* data, std::size_t count, std::int64_t at) {
  while (count > 0) {
    ssize_t written = pwrite(slot.fd, data, count, off_t(at));
    if (written < 0) {
      if (errno == EINTR) continue;
      slot.lastError = FileErrorFromErrno(errno);
      slot.writeFailed = true;
      return false;
    }
    if (written == 0) {
      slot.lastError = FileDiskFull;
      slot.writeFailed = true;
      return false;
    }
    data += written;
    count -= std::size_t(written);
    at += written;
  }
  return true;
}

// Writes waiting bytes; a read-ahead buffer is simply dropped.
bool EmptyBuffer(Slot& slot) {
  bool ok = true;
  if (slot.bufferPending && slot.bufferLength > 0)
    ok = WriteAllAt(slot, slot.buffer.get(), slot.bufferLength, slot.bufferStart);
  slot.bufferPending = false;
  slot.bufferLength = 0;
  return ok;
}

std::int64_t DiskLength(Slot& slot) {
  struct stat info;
  if (fstat(slot.fd, &info) != 0) return 0;
  return std::int64_t(info.st_size);
}

std::int64_t LengthOf(Slot& slot) {
  if (slot.packed) return slot.packedSize;
  std::int64_t length = DiskLength(slot);
  if (slot.bufferPending)
    length = std::max(length, slot.bufferStart + std::int64_t(slot.bufferLength));
  return length;
}

// Reads ahead at the position; false at the end of the file or on an error.
bool FillBuffer(Slot& slot) {
  if (!EmptyBuffer(slot)) return false;
  for (;;) {
    ssize_t got = pread(slot.fd, slot.buffer.get(), kBufferSize, off_t(slot.pos));
    if (got < 0) {
      if (errno == EINTR) continue;
      slot.lastError = FileErrorFromErrno(errno);
      return false;
    }
    slot.bufferStart = slot.pos;
    slot.bufferLength = std::size_t(got);
    return got > 0;
  }
}

// The next byte, or -1 at the end (the position stays).
inline int NextByte(Slot& slot) {
  if (slot.packed) {
    if (slot.pos >= slot.packedSize) return -1;
    return slot.packed[slot.pos++];
  }
  if (slot.bufferPending || slot.pos < slot.bufferStart ||
      slot.pos >= slot.bufferStart + std::int64_t(slot.bufferLength)) {
    if (!FillBuffer(slot)) return -1;
  }
  return slot.buffer[std::size_t(slot.pos++ - slot.bufferStart)];
}

}  // namespace

// ---- Opening and closing ---------------------------------------------------

namespace {

Channel TakeSlot(int fd, FileMode mode, const unsigned char* packed, std::int64_t packedSize) {
  std::lock_guard lock(g_tableMutex);
  for (int index = 1; index < kSlotCount; ++index) {
    Slot& slot = g_slots[index];
    if (slot.id.load(std::memory_order_relaxed) != 0) continue;
    slot.generation = slot.generation % ((1 << (30 - kSlotBits)) - 1) + 1;
    slot.fd = fd;
    slot.mode = mode;
    slot.packed = packed;
    slot.packedSize = packedSize;
    slot.pos = 0;
    if (!packed && !slot.buffer) slot.buffer.reset(new (std::nothrow) unsigned char[kBufferSize]);
    if (!packed && !slot.buffer) return 0;
    slot.bufferStart = 0;
    slot.bufferLength = 0;
    slot.bufferPending = false;
    slot.lastError = FileOk;
    slot.writeFailed = false;
    Channel channel = (slot.generation << kSlotBits) | index;
    slot.id.store(channel, std::memory_order_release);
    return channel;
  }
  return 0;
}

int OpenFlags(FileMode mode) {
  switch (mode) {
    case FileMode::Read: return O_RDONLY;
    case FileMode::Write: return O_WRONLY | O_CREAT | O_TRUNC;
    case FileMode::Update: return O_RDWR | O_CREAT;
    case FileMode::Append: return O_WRONLY | O_CREAT;
  }
  return O_RDONLY;
}

}  // namespace

Channel OpenFile(std::string_view path, FileMode mode, int* error) {
  auto fail = [&](int code) {
    if (error) *error = code;
    return Channel(0);
  };
  if (path.empty()) return fail(FileNotFound);
  if (system_local::IsPackedName(path)) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!FindPackedResource(path, &data, &size)) return fail(FileNotFound);
    if (mode != FileMode::Read) return fail(FileAccessDenied);
    // An empty packed file still needs a non-null pointer to mark the kind.
    static const unsigned char empty = 0;
    Channel channel = TakeSlot(-1, mode, data ? data : &empty, std::int64_t(size));
    if (channel == 0) return fail(FileOtherError);
    if (error) *error = FileOk;
    return channel;
  }

  std::string resolved = ResolvePath(path);
  // O_NONBLOCK keeps open() itself from waiting on a FIFO; it is cleared as
  // soon as the descriptor is known to be a file.
  int fd = open(resolved.c_str(), OpenFlags(mode) | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    int code = FileErrorFromErrno(errno);
    if (code == FileNotFound && !FolderExists(FolderOf(resolved)) && !FolderOf(resolved).empty())
      code = FilePathNotFound;
    return fail(code);
  }
  struct stat info;
  bool usable = fstat(fd, &info) == 0 &&
                (S_ISREG(info.st_mode) || (mode != FileMode::Read && S_ISCHR(info.st_mode)));
  if (!usable) {
    close(fd);
    return fail(FileOtherError);
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  Channel channel = TakeSlot(fd, mode, nullptr, 0);
  if (channel == 0) {
    close(fd);
    return fail(FileOtherError);
  }
  if (mode == FileMode::Append) FindSlot(channel)->pos = std::int64_t(info.st_size);
  if (error) *error = FileOk;
  return channel;
}

bool CloseFile(Channel channel) {
  Slot* slot = FindSlot(channel);
  if (!slot) return false;
  bool ok = true;
  if (slot->fd >= 0) {
    ok = EmptyBuffer(*slot);
    if (close(slot->fd) != 0 && errno != EINTR) {
      slot->lastError = FileErrorFromErrno(errno);
      ok = false;
    }
  }
  ok = ok && !slot->writeFailed;
  std::lock_guard lock(g_tableMutex);
  slot->fd = -1;
  slot->packed = nullptr;
  slot->id.store(0, std::memory_order_release);
  return ok;
}

// ---- Reading ---------------------------------------------------------------

int ReadByte(Channel channel) {
  Slot* slot = FindSlot(channel);
  if (!slot) return -1;
  if (!CanRead(*slot)) {
    slot->lastError = FileBadChannel;
    return -1;
  }
  int byte = NextByte(*slot);
  if (byte < 0 && slot->lastError == FileOk) slot->lastError = FileReadPastEnd;
  return byte;
}

std::size_t ReadBytes(Channel channel, void* buffer, std::size_t count) {
  Slot* slot = FindSlot(channel);
  if (!slot || count == 0) return 0;
  if (!CanRead(*slot)) {
    slot->lastError = FileBadChannel;
    return 0;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  if (slot->packed) {
    std::int64_t left = std::max<std::int64_t>(0, slot->packedSize - slot->pos);
    done = std::size_t(std::min<std::int64_t>(left, std::int64_t(count)));
    if (done) std::memcpy(out, slot->packed + slot->pos, done);
    slot->pos += std::int64_t(done);
  } else {
    if (!EmptyBuffer(*slot)) return 0;
    while (done < count) {
      std::int64_t bufferEnd = slot->bufferStart + std::int64_t(slot->bufferLength);
      if (slot->pos >= slot->bufferStart && slot->pos < bufferEnd) {
        std::size_t take = std::min(count - done, std::size_t(bufferEnd - slot->pos));
        std::memcpy(out + done, slot->buffer.get() + (slot->pos - slot->bufferStart), take);
        done += take;
        slot->pos += std::int64_t(take);
        continue;
      }
      if (count - done >= kBufferSize) {
        // Large blocks go straight to the caller's memory.
        ssize_t got = pread(slot->fd, out + done, count - done, off_t(slot->pos));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) slot->lastError = FileErrorFromErrno(errno);
        if (got <= 0) break;
        done += std::size_t(got);
        slot->pos += got;
        continue;
      }
      if (!FillBuffer(*slot)) break;
    }
  }
  if (done < count && slot->lastError == FileOk) slot->lastError = FileReadPastEnd;
  return done;
}

namespace {

// The shared part of the line readers: the text up to the first CR or LF.
// The offset of the first CR or LF in the run, or its length when there is
// none. memchr does the scan; windows of 256 bytes keep a file of one kind
// of line end from being searched to its end for the other on every line.
std::size_t LineEndOffset(const unsigned char* run, std::size_t available) {
  constexpr std::size_t Window = 256;
  for (std::size_t start = 0; start < available; start += Window) {
    const unsigned char* at = run + start;
    const std::size_t span = std::min(Window, available - start);
    const void* cr = std::memchr(at, 13, span);
    const std::size_t limit = cr ? std::size_t(static_cast<const unsigned char*>(cr) - at) : span;
    const void* lf = std::memchr(at, 10, limit);
    if (lf) return start + std::size_t(static_cast<const unsigned char*>(lf) - at);
    if (cr) return start + limit;
  }
  return available;
}

// Returns the end byte (13 or 10), -1 when the file ended first, or -2 when
// nothing at all could be read.
// The bytes are taken a run at a time from the packed data or the read-ahead
// buffer: files of many short lines (the language file, the project text)
// spend their reading time here.
int ReadLineText(Slot& slot, std::string* line, std::size_t maxLength) {
  line->clear();
  bool any = false;
  for (;;) {
    const unsigned char* run;
    std::size_t available;
    if (slot.packed) {
      if (slot.pos >= slot.packedSize) return any ? -1 : -2;
      run = slot.packed + slot.pos;
      available = std::size_t(slot.packedSize - slot.pos);
    } else {
      if (slot.bufferPending || slot.pos < slot.bufferStart ||
          slot.pos >= slot.bufferStart + std::int64_t(slot.bufferLength)) {
        if (!FillBuffer(slot)) return any ? -1 : -2;
      }
      run = slot.buffer.get() + (slot.pos - slot.bufferStart);
      available = slot.bufferLength - std::size_t(slot.pos - slot.bufferStart);
    }
    any = true;
    const std::size_t length = LineEndOffset(run, available);
    if (line->size() < maxLength)
      line->append(reinterpret_cast<const char*>(run), std::min(length, maxLength - line->size()));
    slot.pos += std::int64_t(length);
    if (length < available) {
      ++slot.pos;  // the line end itself
      return run[length];
    }
  }
}

}  // namespace

bool ReadLine(Channel channel, std::string* line, std::size_t maxLength) {
  Slot* slot = FindSlot(channel);
  std::string ignored;
  if (!line) line = &ignored;
  line->clear();
  if (!slot) return false;
  if (!CanRead(*slot)) {
    slot->lastError = FileBadChannel;
    return false;
  }
  if (ReadLineText(*slot, line, maxLength) == -2) {
    if (slot->lastError == FileOk) slot->lastError = FileReadPastEnd;
    return false;
  }
  return true;
}

bool ReadPairedLine(Channel channel, std::string* line, std::size_t maxLength, int* endBytes) {
  if (endBytes) *endBytes = 0;
  Slot* slot = FindSlot(channel);
  std::string ignored;
  if (!line) line = &ignored;
  line->clear();
  if (!slot) return false;
  if (!CanRead(*slot)) {
    slot->lastError = FileBadChannel;
    return false;
  }
  int end = ReadLineText(*slot, line, maxLength);
  if (end == -2) {
    if (slot->lastError == FileOk) slot->lastError = FileReadPastEnd;
    return false;
  }
  if (end < 0) return true;
  int count = 1;
  int next = NextByte(*slot);
  if (next == 13 || next == 10)
    ++count;
  else if (next >= 0)
    --slot->pos;  // the byte just read is still in the buffer
  if (endBytes) *endBytes = count;
  return true;
}

// ---- Writing ---------------------------------------------------------------

bool WriteBytes(Channel channel, const void* data, std::size_t count) {
  Slot* slot = FindSlot(channel);
  if (!slot) return false;
  if (!CanWrite(*slot)) {
    slot->lastError = FileAccessDenied;
    return false;
  }
  if (slot->writeFailed) return false;
  if (count == 0) return true;
  const auto* bytes = static_cast<const unsigned char*>(data);

  if (!slot->bufferPending) slot->bufferLength = 0;  // drop read-ahead
  if (slot->mode == FileMode::Append && slot->bufferLength == 0) slot->pos = DiskLength(*slot);
  bool contiguous = slot->bufferPending &&
                    slot->pos == slot->bufferStart + std::int64_t(slot->bufferLength);
  if (slot->bufferLength > 0 && (!contiguous || slot->bufferLength + count > kBufferSize)) {
    if (!EmptyBuffer(*slot)) return false;
  }
  if (count >= kBufferSize) {
    if (!WriteAllAt(*slot, bytes, count, slot->pos)) return false;
    slot->pos += std::int64_t(count);
    return true;
  }
  if (slot->bufferLength == 0) {
    slot->bufferStart = slot->pos;
    slot->bufferPending = true;
  }
  std::memcpy(slot->buffer.get() + slot->bufferLength, bytes, count);
  slot->bufferLength += count;
  slot->pos += std::int64_t(count);
  return true;
}

bool WriteText(Channel channel, std::string_view text) {
  return WriteBytes(channel, text.data(), text.size());
}

bool FlushFile(Channel channel) {
  Slot* slot = FindSlot(channel);
  if (!slot) return false;
  if (slot->packed) return true;
  return EmptyBuffer(*slot) && !slot->writeFailed;
}

bool SyncFile(Channel channel) {
  Slot* slot = FindSlot(channel);
  if (!slot) return false;
  if (slot->packed) return true;
  if (!EmptyBuffer(*slot) || slot->writeFailed) return false;
  // A device or a file system that cannot sync (EINVAL) has nothing to lose.
  while (fsync(slot->fd) != 0) {
    if (errno == EINTR) continue;
    if (errno == EINVAL) return true;
    slot->writeFailed = true;
    return false;
  }
  return true;
}

// ---- Positions -------------------------------------------------------------

std::int64_t FileTell(Channel channel) {
  Slot* slot = FindSlot(channel);
  return slot ? slot->pos : -1;
}

bool FileSeek(Channel channel, std::int64_t position) {
  Slot* slot = FindSlot(channel);
  if (!slot) return false;
  bool bounded = !CanWrite(*slot);
  if (position < 0 || (bounded && position > LengthOf(*slot))) {
    slot->lastError = FileOtherError;
    return false;
  }
  slot->pos = position;
  return true;
}

bool FileSkip(Channel channel, std::int64_t n) {
  Slot* slot = FindSlot(channel);
  if (!slot) return false;
  bool bounded = !CanWrite(*slot);
  if (n < 0 || (bounded && n > LengthOf(*slot) - slot->pos)) {
    slot->lastError = FileReadPastEnd;
    return false;
  }
  slot->pos += n;
  return true;
}

std::int64_t FileLength(Channel channel) {
  Slot* slot = FindSlot(channel);
  return slot ? LengthOf(*slot) : -1;
}

bool FileAtEnd(Channel channel) {
  Slot* slot = FindSlot(channel);
  if (!slot) return true;
  return slot->pos >= LengthOf(*slot);
}

int FileLastError(Channel channel) {
  Slot* slot = FindSlot(channel);
  return slot ? slot->lastError : FileBadChannel;
}

}  // namespace hv
