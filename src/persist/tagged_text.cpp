// The line and block primitives of the own file formats (tagged_text.h).
//
// Contents: block types / writer / lines and blocks out / budget / reader /
// lines and blocks in / numbers / close / seams
#include "persist/tagged_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <system_error>

#include "core/numbers.h"
#include "persist/persist_local.h"
#include "platform/files.h"
#include "platform/system.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

// Writes and reads files that mix CR-ended text lines with raw binary blocks, using one writer
// (g_writer) and one reader (g_data with g_position) held in file-level state. Output lines are
// charged to WriteBudget, gathered in memory and passed in pieces to a temporary file, which
// CommitDataFile renames over the target. A write error sticks: once WriteErrorFlag is set, later
// line and block calls do nothing and the commit fails. Input lies in memory as a whole, and a
// failed check on it throws DataFileError. A caller opens, writes or reads, commits if writing,
// and ends with CloseDataFile, which discards a file write that was not committed.
static_assert(std::endian::native == std::endian::little,
              "the binary blocks are little-endian and copied as they stand");

namespace {

constexpr std::int64_t BudgetCap = 2147483647;
// The writer hands its bytes to the file in pieces of this size.
constexpr std::size_t FlushThreshold = std::size_t(1) << 22;

// An empty function means the real disk is asked.
std::function<std::int64_t(const std::string&)> g_freeSpaceQuery;
std::int64_t g_nextWriteFault = -1;

// ---- Writer ------------------------------------------------------------------

struct Writer {
  // True from a successful open until the commit of a file or an abandon. A memory write stays
  // open after its commit, so that its bytes can still be taken.
  bool open = false;
  bool memory = false;
  Channel channel = 0;
  std::string target;     // the file to replace
  std::string temporary;  // where the bytes go until the commit
  // For a memory write this is the whole output, since FlushPending returns early for it.
  std::string pending;    // bytes not yet handed to the file
  std::int64_t written = 0;
  // Bytes handed to the file so far. Until a failure, a file write has written equal to flushed
  // plus the size of pending.
  std::int64_t flushed = 0;
  // File length at which the simulated full disk strikes; negative means no simulated fault.
  std::int64_t faultAt = -1;
};
Writer g_writer;
// A block for the next memory write (RecycleWrittenData).
std::string g_spareWritten;
constexpr std::size_t SpareWrittenMax = std::size_t{64} << 20;

// Records the failure that came first. Later ones are mostly consequences of it, so they set the
// flag again but leave the reported reason alone.
void NoteWriteFailure(int kind) {
  WriteErrorFlag = 255;
  if (WriteFailure == WriteFailureNone) WriteFailure = kind;
}

// Hands the pending bytes to the file. A failure stops the writer as a
// refused line does, so the writers' own checks of WriteErrorFlag end them.
void FlushPending() {
  if (g_writer.memory || g_writer.channel == 0 || g_writer.pending.empty()) return;
  std::size_t bytes = g_writer.pending.size();
  bool faulted = false;
  // The fault may fall inside this piece. With faultAt 100, flushed 60 and 70 bytes pending, 130
  // exceeds 100, so 40 bytes are still written and the failure is noted after them, as on a disk
  // that fills up midway.
  if (g_writer.faultAt >= 0 && g_writer.flushed + std::int64_t(bytes) > g_writer.faultAt) {
    bytes = std::size_t(std::max<std::int64_t>(g_writer.faultAt - g_writer.flushed, 0));
    faulted = true;
  }
  if (!WriteBytes(g_writer.channel, g_writer.pending.data(), bytes)) {
    NoteWriteFailure(FileLastError(g_writer.channel) == FileDiskFull ? WriteFailureDiskFull
                                                                     : WriteFailureIo);
  } else if (faulted) {
    NoteWriteFailure(WriteFailureDiskFull);
  }
  g_writer.flushed += std::int64_t(bytes);
  // The bytes are dropped after a failure too: the temporary file is then bound to be deleted, and
  // keeping them would only hold memory.
  g_writer.pending.clear();
}

void Append(const void* data, std::size_t bytes) {
  if (!g_writer.open) return;
  g_writer.pending.append(static_cast<const char*>(data), bytes);
  g_writer.written += std::int64_t(bytes);
  // The threshold is tested after the append, so one large block goes into pending whole and may
  // push it far past 4 MiB before it is flushed.
  if (g_writer.pending.size() >= FlushThreshold) FlushPending();
}

// Drops the current write without touching the target. It neither sets nor clears WriteErrorFlag
// and WriteFailure, so the reason of a failed commit outlives it. A second call does nothing,
// because open is already false.
void AbandonWriter() {
  if (!g_writer.open) return;
  // The channel is closed before the delete, since some systems refuse to delete a file that is
  // still open. CommitDataFile sets the channel to 0 after its own close, which keeps it from
  // being closed twice here.
  if (g_writer.channel != 0) CloseFile(g_writer.channel);
  if (!g_writer.temporary.empty()) DeleteFile(g_writer.temporary);
  g_writer.open = false;
  g_writer.channel = 0;
  g_writer.pending.clear();
}

std::uint64_t RandomPart() {
  // Seeded once per run; later calls continue the same sequence.
  static std::mt19937_64 generator{std::random_device{}()};
  return generator();
}

// A symbolic link keeps pointing where it did: the file it names is the
// one replaced.
std::string FileToReplace(const std::string& path) {
  std::string resolved = ResolvePath(path);
  std::error_code ec;
  if (std::filesystem::is_symlink(resolved, ec)) {
    const std::filesystem::path real = std::filesystem::weakly_canonical(resolved, ec);
    if (!ec) resolved = real.string();
  }
  return resolved;
}

// The new file gets the permissions of the file it replaces, or those of a
// newly created file.
void CopyPermissions(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Owner read and write, group and others read: used when the old file does not exist or its
  // status cannot be read.
  fs::perms perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                    fs::perms::others_read;
  const fs::file_status status = fs::status(from, ec);
  if (!ec && fs::exists(status)) perms = status.permissions() & fs::perms::mask;
  // The error code is not looked at, so a file system that refuses the change does not fail the
  // save.
  fs::permissions(to, perms, fs::perm_options::replace, ec);
}

// ---- Reader ------------------------------------------------------------------

std::string g_data;
// The block of the last file read, kept for the next read: reading a
// project again (an open after an open, an undo step) then fills resident
// memory rather than faulting in tens of megabytes anew.
std::string g_spareData;
constexpr std::size_t SpareDataMax = std::size_t{64} << 20;
// Offset of the next unread byte. It never exceeds g_data.size(), and the unsigned subtractions
// that compute the bytes left rely on this; any new code that moves it must check first.
std::size_t g_position = 0;
bool g_readerOpen = false;

[[noreturn]] void Refuse() { throw DataFileError{}; }

// Returns the text up to the next CR as a view into g_data and moves past the CR. For the bytes
// "12", LF, CR the CR is at index 3: the position advances by 4, and dropping the byte before the
// CR leaves "12". The dropped byte is not checked to be an LF.
std::string_view TakeLine(bool dropByteBeforeCr) {
  if (g_position >= g_data.size()) Refuse();
  const char* start = g_data.data() + g_position;
  const std::size_t left = g_data.size() - g_position;
  // The search covers at most 4096 bytes, so the longest line the writer allows, 4094 bytes of
  // text plus LF and CR, just fits.
  const std::size_t window = std::min(left, WorkBufferSize);
  const void* cr = std::memchr(start, '\r', window);
  // No CR within the buffer: the line is too long, or the file ends in it.
  if (cr == nullptr) Refuse();
  std::size_t length = std::size_t(static_cast<const char*>(cr) - start);
  g_position += length + 1;
  if (dropByteBeforeCr && length > 0) --length;
  return std::string_view(start, length);
}

// Text before the first ";" and the rest.
std::pair<std::string_view, std::string_view> SplitPair(std::string_view text) {
  const std::size_t at = text.find(';');
  if (at == std::string_view::npos) return {text, std::string_view()};
  return {text.substr(0, at), text.substr(at + 1)};
}

// Values outside the 16-bit range stop at its ends instead of wrapping: 40000 becomes 32767.
std::int16_t ToWord(double value) {
  return std::int16_t(std::clamp<std::int32_t>(RoundToInt32(value), -32768, 32767));
}

}  // namespace

// ---- Block types -------------------------------------------------------------

int BlockElementSize(BlockType type) {
  switch (type) {
    case BlockType::Byte: return 1;
    case BlockType::Word: return 2;
    case BlockType::Integer: return 4;
    case BlockType::Single: return 4;
    case BlockType::Double: return 8;
    case BlockType::None: break;
  }
  // The 0 for None doubles as the mark of an invalid type, which ReadBlockCount tests before
  // dividing by the size.
  return 0;
}

// The match is exact, including case and trailing blanks, so other tags come back as None and a
// tag loop can use this to tell a block from a tag.
BlockType BlockTypeOfLine(std::string_view line) {
  if (line == ">BYTE") return BlockType::Byte;
  if (line == ">WORD") return BlockType::Word;
  if (line == ">INTEGER") return BlockType::Integer;
  if (line == ">SINGLE") return BlockType::Single;
  if (line == ">DOUBLE") return BlockType::Double;
  return BlockType::None;
}

std::string_view BlockTypeLine(BlockType type) {
  switch (type) {
    case BlockType::Byte: return ">BYTE";
    case BlockType::Word: return ">WORD";
    case BlockType::Integer: return ">INTEGER";
    case BlockType::Single: return ">SINGLE";
    case BlockType::Double: return ">DOUBLE";
    case BlockType::None: break;
  }
  return "";
}

// ---- Writer ------------------------------------------------------------------

bool OpenDataFileForWriting(const std::string& path) {
  // A writer left open by an earlier path is dropped first, so its channel and temporary file do
  // not leak when g_writer is overwritten below.
  AbandonWriter();
  WriteFailure = WriteFailureNone;
  const std::string target = FileToReplace(path);
  // Killed saves left their temporary files in this folder; those whose
  // writer is gone go now.
  RemoveStaleSaveFiles(target);
  std::string temporary;
  int error = FileOtherError;
  // The name is unique to this write and names its writer; a name that is
  // taken is never reused or followed.
  for (int attempt = 0; attempt < 16; ++attempt) {
    temporary = SaveFilePathFor(target, RandomPart());
    error = CreateExclusiveFile(temporary);
    // Only a taken name is worth another random number. Other errors, such as denied access, would
    // come back for each name and end the loop at once.
    if (error != FileInUse) break;
  }
  Channel channel = 0;
  if (error == FileOk) {
    channel = OpenFile(temporary, FileMode::Write, &error);
    // The empty file was already created by this call, so it is removed when it cannot be opened.
    if (channel == 0) DeleteFile(temporary);
  }
  if (channel == 0) {
    if (error == FileAccessDenied)
      ReportAccessDenied();
    else
      ReportFileError();
    return false;
  }
  g_writer = Writer{};
  g_writer.open = true;
  g_writer.channel = channel;
  g_writer.target = target;
  g_writer.temporary = temporary;
  g_writer.faultAt = g_nextWriteFault;
  // The test fault serves one write only. It is consumed by a successful open; an open that fails
  // returns earlier and leaves it set for the next.
  g_nextWriteFault = -1;
  DataFileOpen = 255;
  return true;
}

void OpenDataMemoryForWriting() {
  AbandonWriter();
  WriteFailure = WriteFailureNone;
  g_writer = Writer{};
  // The spare string holds no bytes, only capacity, because RecycleWrittenData clears it before
  // storing it. The swap therefore starts an empty output in an already allocated block.
  g_writer.pending.swap(g_spareWritten);
  g_writer.open = true;
  g_writer.memory = true;
  DataFileOpen = 255;
}

// Runs in a fixed order: flush, sync, close, permissions, rename. Each step before the rename can
// still fail with the old file untouched, and each failure path ends in AbandonWriter, which
// removes the temporary file.
bool CommitDataFile(bool lasting) {
  if (!g_writer.open) return false;
  // The writer stays open and its bytes stay in pending, even when the result is false.
  if (g_writer.memory) return WriteErrorFlag == 0;
  FlushPending();
  // The bytes reach the disk before the name does: otherwise a power cut
  // after the rename can leave an empty file where the old one was.
  if (WriteErrorFlag == 0 && !(lasting ? SyncFile(g_writer.channel) : FlushFile(g_writer.channel)))
    NoteWriteFailure(FileLastError(g_writer.channel) == FileDiskFull ? WriteFailureDiskFull
                                                                     : WriteFailureIo);
  const bool closed = CloseFile(g_writer.channel);
  g_writer.channel = 0;
  // Some systems report a delayed write error only when the file is closed, so a failed close
  // counts as a failed write.
  if (!closed && WriteErrorFlag == 0) NoteWriteFailure(WriteFailureIo);
  if (WriteErrorFlag != 0) {
    AbandonWriter();
    return false;
  }
  // Done before the rename, so the file already has its final permissions when it appears under
  // the target's name.
  CopyPermissions(g_writer.target, g_writer.temporary);
  if (!RenameFile(g_writer.temporary, g_writer.target)) {
    NoteWriteFailure(WriteFailureIo);
    AbandonWriter();
    return false;
  }
  // The new name itself is made lasting; the file is in place either way,
  // so a folder that cannot be synced does not fail the save.
  if (lasting) SyncFolder(FolderOf(g_writer.target));
  // From here CloseDataFile finds no open writer and will not try to delete the file just put in
  // place. The written count is kept, so DataBytesWritten still answers after the commit.
  g_writer.open = false;
  g_writer.temporary.clear();
  return true;
}

// Moves the bytes out by a swap, without a copy. Call it before the next open for writing, which
// discards whatever is still pending.
std::string TakeWrittenData() {
  std::string bytes;
  bytes.swap(g_writer.pending);
  return bytes;
}

void RecycleWrittenData(std::string bytes) {
  // Keeps the larger of the two blocks, but none above the limit, so one huge snapshot does not
  // hold its memory for the rest of the run.
  if (bytes.capacity() > SpareWrittenMax || bytes.capacity() <= g_spareWritten.capacity()) return;
  bytes.clear();
  g_spareWritten.swap(bytes);
}

std::int64_t DataBytesWritten() { return g_writer.written; }

// ---- Lines and blocks out ------------------------------------------------------

void WriteTextLine(std::string_view text) {
  if (WriteErrorFlag != 0) return;
  const std::size_t crs = std::size_t(std::count(text.begin(), text.end(), '\r'));
  // Limit and charge both use the length without CRs, which is what reaches the file. A text of
  // "a", CR, "b" counts 2 bytes, plus 2 end bytes outside undo mode.
  const std::size_t length = text.size() - crs;
  if (length > LineTextMax) {
    NoteWriteFailure(WriteFailureLineTooLong);
    return;
  }
  const std::int64_t lineBytes = std::int64_t(length) + (UndoMode ? 1 : 2);
  WriteBudget -= lineBytes;
  // A line that uses the budget up exactly is refused too: with 4 bytes left, "12" and its two end
  // bytes bring it to 0. The charge is not given back after a refusal.
  if (WriteBudget <= 0) {
    NoteWriteFailure(WriteFailureBudget);
    return;
  }
  if (crs == 0) {
    Append(text.data(), text.size());
  } else {
    for (char c : text)
      if (c != '\r') Append(&c, 1);
  }
  static const char ends[2] = {'\n', '\r'};
  if (UndoMode)
    Append(ends + 1, 1);
  else
    Append(ends, 2);
}

namespace {

void AppendInt(std::string& text, std::int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
  // of room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

}  // namespace

void WriteIntLine(std::int64_t value) {
  std::string text;
  AppendInt(text, value);
  WriteTextLine(text);
}

void WriteIntPairLine(std::int64_t a, std::int64_t b) {
  std::string text;
  AppendInt(text, a);
  text += ';';
  AppendInt(text, b);
  WriteTextLine(text);
}

void WriteInt3Line(std::int64_t a, std::int64_t b, std::int64_t c) {
  std::string text;
  AppendInt(text, a);
  text += ';';
  AppendInt(text, b);
  text += ';';
  AppendInt(text, c);
  WriteTextLine(text);
}

void WriteRealLine(double value) { WriteTextLine(FormatFileReal(value)); }

void WriteRealPairLine(double x, double y) {
  WriteTextLine(FormatFileReal(x) + ";" + FormatFileReal(y));
}

void WriteReal3Line(double x, double y, double z) {
  WriteTextLine(FormatFileReal(x) + ";" + FormatFileReal(y) + ";" + FormatFileReal(z));
}

void WriteFlagTag(std::string_view tag, bool on) {
  if (on) WriteTextLine(tag);
}

void WriteIntTag(std::string_view tag, std::int64_t value) {
  WriteTextLine(tag);
  WriteIntLine(value);
}

void WriteRealTag(std::string_view tag, double value) {
  WriteTextLine(tag);
  WriteRealLine(value);
}

void WriteTextTag(std::string_view tag, std::string_view text) {
  WriteTextLine(tag);
  WriteTextLine(text);
}

// Lets a writer find out that a big block will not fit before any of it is written. With 1000
// bytes left, 100 elements of 24 bytes bring the budget to -1400, and the block is refused.
bool ChargeWriteBudget(std::int64_t bytes) {
  if (WriteErrorFlag != 0) return false;
  WriteBudget -= bytes;
  if (WriteBudget <= 0) {
    NoteWriteFailure(WriteFailureBudget);
    return false;
  }
  return true;
}

void WriteBlockHeader(BlockType type, std::int64_t count) {
  WriteTextLine(BlockTypeLine(type));
  WriteIntLine(count);
}

void WriteBlockBytes(const void* data, std::size_t bytes) {
  if (WriteErrorFlag != 0 || bytes == 0) return;
  Append(data, bytes);
}

// If a header line is refused, WriteErrorFlag is set and the payload call then does nothing, so no
// payload follows a missing header. The payload itself must have been charged with
// ChargeWriteBudget.
void WriteBlock(BlockType type, const void* data, std::int64_t count) {
  WriteBlockHeader(type, count);
  WriteBlockBytes(data, std::size_t(count) * std::size_t(BlockElementSize(type)));
}

// ---- Budget --------------------------------------------------------------------

std::int64_t GetWriteBudget(const std::string& path) {
  const std::string folder = FolderOf(path);
  // A missing file counts as length 0 when its size comes back negative.
  const std::int64_t oldLength = std::max<std::int64_t>(FileSize(path), 0);
  // Room beyond the cap (or a space that cannot be measured) gives the cap.
  const auto budget = [&](std::int64_t free) {
    // Comparing against the cap less the old length avoids adding first, which could overflow for
    // a very large free figure. With 1000 bytes free and an old file of 500 the budget is 1500.
    return free < 0 || free > BudgetCap - oldLength ? BudgetCap : free + oldLength;
  };
  const std::int64_t roomy = budget(QueryFreeBytes(folder));
  if (roomy == BudgetCap) return BudgetCap;
  // The free-space figure of some file systems lags behind a file just
  // closed, which matters only when the room is tight: then a short wait
  // lets it catch up and the figure is taken again. Bounded, so that a
  // stopped test clock cannot hold it.
  const std::uint32_t start = TickMs();
  // Ends after five sleeps or once more than 2 ms have passed. The unsigned difference stays right
  // when the tick counter wraps.
  for (int i = 0; i < 5 && TickMs() - start <= 2; ++i) SleepMs(1);
  return budget(QueryFreeBytes(folder));
}

std::int64_t QueryFreeBytes(const std::string& folder) {
  if (g_freeSpaceQuery) return g_freeSpaceQuery(folder);
  return FreeDiskBytes(folder.empty() ? "." : folder);
}

// ---- Reader --------------------------------------------------------------------

void FailFileRead() { Refuse(); }

// Only DataFileError becomes false; other exceptions pass through. What the body changed before
// the throw is not undone here.
bool CatchFileReadFailure(const std::function<void()>& body) {
  try {
    body();
  } catch (const DataFileError&) {
    return false;
  }
  return true;
}

void OpenDataMemoryForReading(std::string_view bytes) {
  g_data.assign(bytes.data(), bytes.size());
  g_position = 0;
  g_readerOpen = true;
  DataFileOpen = 255;
}

void OpenDataMemoryForReading(std::string&& bytes) {
  g_data = std::move(bytes);
  g_position = 0;
  g_readerOpen = true;
  DataFileOpen = 255;
}

bool LoadDataFileForReading(const std::string& path, int* error) {
  int code = FileOk;
  const Channel channel = OpenFile(path, FileMode::Read, &code);
  if (channel == 0) {
    if (error) *error = code;
    return false;
  }
  const std::int64_t length = FileLength(channel);
  std::string bytes;
  // Takes over the block kept by CloseDataFile, so the resize below can often do without a new
  // allocation.
  bytes.swap(g_spareData);
  bool ok = length >= 0;
  if (ok) {
    try {
      bytes.resize(std::size_t(length));
    } catch (const std::bad_alloc&) {
      ok = false;
      code = FileOtherError;
    }
  }
  // A short read counts as a failure, so a reader never sees a file that was only partly loaded.
  if (ok && ReadBytes(channel, bytes.data(), bytes.size()) != bytes.size()) {
    ok = false;
    code = FileLastError(channel);
    // A file that merely ended early may leave no error on the channel, yet the caller needs a
    // code that is not FileOk.
    if (code == FileOk) code = FileOtherError;
  }
  CloseFile(channel);
  if (!ok) {
    if (error) *error = code;
    return false;
  }
  // g_data is replaced only here, so a failed load leaves the bytes and position of the reader as
  // they were.
  OpenDataMemoryForReading(std::move(bytes));
  if (error) *error = FileOk;
  return true;
}

std::int64_t DataFileTell() { return std::int64_t(g_position); }

void DataFileSeek(std::int64_t position) {
  // The position just after the last byte is allowed; reading a line from there throws.
  if (position < 0 || position > std::int64_t(g_data.size())) Refuse();
  g_position = std::size_t(position);
}

std::int64_t DataFileLength() { return std::int64_t(g_data.size()); }

std::int64_t DataBytesLeft() { return std::int64_t(g_data.size() - g_position); }

bool DataFileAtEnd() { return g_position >= g_data.size(); }

// ---- Lines and blocks in ---------------------------------------------------------

std::string_view ReadLineView() { return TakeLine(UndoMode == 0); }

std::string ReadTextLine() { return std::string(ReadLineView()); }

// The loop ends because each line moves the position forward and TakeLine throws at the end of the
// data. Payload bytes must be skipped first, with SkipTypedBlock or a block read, or they would be
// searched for lines. Type lines also begin with ">" and are returned like tags.
std::string ReadNextTag() {
  for (;;) {
    const std::string_view line = ReadLineView();
    if (IsTagLine(line)) return std::string(line);
  }
}

std::int32_t ReadIntLine() { return RoundToInt32(ParseLenientNumber(ReadLineView())); }

std::int16_t ReadWordLine() { return ToWord(ParseLenientNumber(ReadLineView())); }

std::uint8_t ReadByteLine() {
  return std::uint8_t(std::clamp<std::int32_t>(RoundToInt32(ParseLenientNumber(ReadLineView())), 0, 255));
}

double ReadRealLine() { return ParseLenientNumber(ReadLineView()); }

void ReadWordPairLine(std::int16_t& a, std::int16_t& b) {
  const auto [first, second] = SplitPair(ReadLineView());
  a = ToWord(ParseLenientNumber(first));
  b = ToWord(ParseLenientNumber(second));
}

void ReadIntPairLine(std::int32_t& a, std::int32_t& b) {
  const auto [first, second] = SplitPair(ReadLineView());
  a = RoundToInt32(ParseLenientNumber(first));
  b = RoundToInt32(ParseLenientNumber(second));
}

void ReadWord3Line(std::int16_t& a, std::int16_t& b, std::int16_t& c) {
  const auto [first, rest] = SplitPair(ReadLineView());
  const auto [second, third] = SplitPair(rest);
  a = ToWord(ParseLenientNumber(first));
  b = ToWord(ParseLenientNumber(second));
  c = ToWord(ParseLenientNumber(third));
}

void ReadInt3Line(std::int32_t& a, std::int32_t& b, std::int32_t& c) {
  const auto [first, rest] = SplitPair(ReadLineView());
  const auto [second, third] = SplitPair(rest);
  a = RoundToInt32(ParseLenientNumber(first));
  b = RoundToInt32(ParseLenientNumber(second));
  c = RoundToInt32(ParseLenientNumber(third));
}

void ReadRealPairLine(double& x, double& y) {
  const auto [first, second] = SplitPair(ReadLineView());
  x = ParseLenientNumber(first);
  y = ParseLenientNumber(second);
}

void ReadReal3Line(double& x, double& y, double& z) {
  const auto [first, rest] = SplitPair(ReadLineView());
  const auto [second, third] = SplitPair(rest);
  x = ParseLenientNumber(first);
  y = ParseLenientNumber(second);
  z = ParseLenientNumber(third);
}

void ReadLegacyFacetLine(std::int32_t& a, std::int32_t& b, std::int32_t& c, std::uint8_t& d,
                         std::uint8_t& e) {
  // Drops the byte before the CR whatever UndoMode says, unlike ReadLineView.
  std::string_view rest = TakeLine(true);
  double values[5] = {0, 0, 0, 0, 0};
  // Stops when the text runs out, so "4;5;6;300" gives 4, 5, 6, 300 and 0, and the fourth value is
  // then limited to 255. An empty field between two ";" counts as 0, and text after the fifth
  // value is ignored.
  for (double& value : values) {
    if (rest.empty()) break;
    const auto [first, after] = SplitPair(rest);
    value = ParseLenientNumber(first);
    rest = after;
  }
  a = RoundToInt32(values[0]);
  b = RoundToInt32(values[1]);
  c = RoundToInt32(values[2]);
  d = std::uint8_t(std::clamp<std::int32_t>(RoundToInt32(values[3]), 0, 255));
  e = std::uint8_t(std::clamp<std::int32_t>(RoundToInt32(values[4]), 0, 255));
}

std::int64_t ReadBlockHeader(BlockType* type) {
  const BlockType found = BlockTypeOfLine(ReadLineView());
  if (found == BlockType::None) Refuse();
  if (type) *type = found;
  return ReadBlockCount(found);
}

std::int64_t ReadBlockCount(BlockType type) {
  const int size = BlockElementSize(type);
  if (size == 0) Refuse();
  const double value = ParseLenientNumber(ReadLineView());
  // The negated test would refuse a NaN as well as a negative value. The upper limit keeps the
  // conversion below within 64 bits.
  if (!(value >= 0) || value > 4.0e18) Refuse();
  const std::int64_t count = std::int64_t(std::llround(value));
  // Dividing the bytes left avoids a product that could overflow. With 10 bytes left and 4-byte
  // elements, 10 / 4 is 2, so a count of 3 is refused. Callers may therefore multiply count by
  // size, and allocate for it, without exceeding the size of the file.
  if (count > DataBytesLeft() / size) Refuse();
  return count;
}

void ReadBlockBytes(void* data, std::size_t bytes) {
  if (bytes > g_data.size() - g_position) Refuse();
  if (bytes != 0) std::memcpy(data, g_data.data() + g_position, bytes);
  g_position += bytes;
}

void SkipFileBytes(std::int64_t n) {
  if (n < 0 || n > DataBytesLeft()) Refuse();
  g_position += std::size_t(n);
}

void SkipTypedBlock(BlockType type) {
  const std::int64_t count = ReadBlockCount(type);
  SkipFileBytes(count * BlockElementSize(type));
}

// ---- Close ---------------------------------------------------------------------

void CloseDataFile(int /*channel*/) {
  // A memory write is spared, so its bytes can still be taken after the close.
  if (g_writer.open && !g_writer.memory) AbandonWriter();
  if (g_readerOpen) {
    // The larger block becomes the spare, within the limit. After the swap g_data holds the old,
    // smaller spare, which the next statement outside this branch frees.
    if (g_data.capacity() <= SpareDataMax && g_data.capacity() > g_spareData.capacity()) {
      g_data.clear();
      g_data.swap(g_spareData);
    }
    // Swapping with a temporary string gives the memory back, while clear() would keep the
    // capacity. Views from ReadLineView are invalid from here on.
    std::string().swap(g_data);
    g_position = 0;
    g_readerOpen = false;
  }
  DataFileOpen = 0;
  SetMousePointer(PointerNormal);
}

// ---- Numbers ---------------------------------------------------------------------

double ParseLenientNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // Only digits or a point before a digit start a number: from_chars would
  // also take "inf" and "nan", which are not numbers here.
  const auto isDigit = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
  if (!isDigit(i) && !(i < text.size() && text[i] == '.' && isDigit(i + 1))) return 0;
  double value = 0;
  const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value,
                                      std::chars_format::general);
  // A number outside the range of a double, such as "1e999", also reads as 0 rather than as
  // infinity.
  if (result.ec != std::errc()) return 0;
  return negative ? -value : value;
}

std::string FormatFileReal(double value) { return FormatReal(value, 10); }

// ---- Seams -----------------------------------------------------------------------

void SetFreeSpaceQueryForTests(std::function<std::int64_t(const std::string& folder)> query) {
  g_freeSpaceQuery = std::move(query);
}

// Only stores the value; a writer that is already open keeps the limit it copied when it was
// opened.
void SetWriteFaultForTests(std::int64_t bytes) { g_nextWriteFault = bytes; }

}  // namespace hv
