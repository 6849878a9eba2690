// The line and block primitives of every own file format (projects,
// background presets, undo snapshots, materials, colour maps, landscapes,
// profile templates, settings, activity log, key clipboard).
//
// Bytes on disk
// - A line is its text, then LF (0x0A), then CR (0x0D): LF first. While
//   UndoMode is set a line ends with CR alone. Text may hold any byte but CR.
// - A line that begins with ">" is a tag; the lines after it carry values.
// - Integers are plain decimal digits with "-" ahead of negative values.
//   Reals are rounded to 10 decimal places and written with "." whatever the
//   locale. Two values on one line are joined by ";", three by two ";".
// - A binary block is a type line (">BYTE", ">WORD", ">INTEGER", ">SINGLE",
//   ">DOUBLE"), a count line (elements) and count x element size raw bytes,
//   little-endian, right after the count line's CR and followed by no line
//   end.
//
// One own file is open at a time ("channel 1"). Writing goes to a temporary
// file in the target's folder that replaces the target only when every byte
// was written (CommitDataFile), so a failed save never harms the old file.
// Reading takes the whole file into memory: positions (DataFileTell and
// DataFileSeek) are exact, and the end of the file is known to every check.
//
// Reading a bad file: every read primitive that meets the end of the file,
// a line longer than the work buffer, or a block count that is negative or
// passes the end of the file throws DataFileError; a block reader that finds
// a value it cannot accept calls FailFileRead, which throws the same. The
// project reader catches it and keeps the scene as it was; other readers
// run their body through CatchFileReadFailure. So no read loop can run past
// the end of a file.
//
// Main thread only.
//
// Contents: shared state / block types / writing / write budget / reading /
// numbers as text / test seams
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace hv {

// ---- Shared state ----------------------------------------------------------

// Set around the writing and reading of undo snapshots: lines end with CR
// alone (and the project blocks use their snapshot layouts).
inline std::uint8_t UndoMode = 0;
// Bytes the running writer may still write. Kept in 64 bits so that block
// charges (24 bytes a point, 14 a facet) never wrap.
inline std::int64_t WriteBudget = 0;
// 255 once a line or block was refused; nothing more is written.
inline std::uint8_t WriteErrorFlag = 0;
// 255 while an own file is open for reading or writing; CloseDataFile
// clears it.
inline std::uint8_t DataFileOpen = 0;

// The work buffer holds a line and its two end bytes.
constexpr std::size_t WorkBufferSize = 4096;
// The longest text a line may carry.
constexpr std::size_t LineTextMax = WorkBufferSize - 2;

// ---- Block types -----------------------------------------------------------

enum class BlockType : int { None = 0, Byte, Word, Integer, Single, Double };

// 1, 2, 4, 4, 8; 0 for None.
int BlockElementSize(BlockType type);
// The type that a type line names (exact text), None for any other line.
BlockType BlockTypeOfLine(std::string_view line);
// ">BYTE" .. ">DOUBLE"; "" for None.
std::string_view BlockTypeLine(BlockType type);

// ---- Writing ---------------------------------------------------------------

// Why the last write failed.
enum WriteFailureKind : int {
  WriteFailureNone = 0,
  WriteFailureBudget = 1,      // the budget ran out (a full disk)
  WriteFailureDiskFull = 2,    // the file system reported that it is full
  WriteFailureIo = 3,          // any other write, close or rename error
  WriteFailureLineTooLong = 4  // a text longer than LineTextMax
};
inline int WriteFailure = WriteFailureNone;

// Opens the writer on a temporary file beside path (same folder, created
// exclusively), sets DataFileOpen and clears WriteFailure. The caller
// clears WriteErrorFlag and sets WriteBudget first. On failure nothing is
// created, ReportAccessDenied (code 5) or ReportFileError is queued and
// false returned.
bool OpenDataFileForWriting(const std::string& path);
// Opens the writer on memory (snapshots, tests); TakeWrittenData returns the
// bytes.
void OpenDataMemoryForWriting();
// Finishes the write: when no line was refused and every byte reached the
// file, the temporary file replaces the target (with the old file's
// permissions) and true is returned. Otherwise the temporary file is
// deleted, the target is left as it was, WriteFailure tells why, and false
// is returned. No message is queued: the writer reports. A memory write
// keeps its bytes for TakeWrittenData.
// Files that the user keeps are synced to the disk before the rename and
// the folder after it. A session's own scratch files (undo steps, the
// activity log) pass lasting false: they only have to outlive a crash of
// the program, which the system's cache already ensures, and the two
// syncs cost an edit tens of milliseconds on a busy disk.
bool CommitDataFile(bool lasting = true);
// The bytes of a memory write (empties them).
std::string TakeWrittenData();
// Bytes of a memory write that are no longer needed: the next memory write
// fills their block (up to 64 MiB) instead of growing a new one.
void RecycleWrittenData(std::string bytes);
// Bytes written so far by the open writer (its file's length at the end).
std::int64_t DataBytesWritten();

// Charges and writes one line: nothing when WriteErrorFlag is set; the line
// with its end bytes is subtracted from WriteBudget and written only when
// the budget stays above 0, else WriteErrorFlag becomes 255. CR bytes of the
// text are left out (no line can hold one); a text longer than LineTextMax
// fails the write (WriteFailureLineTooLong).
void WriteTextLine(std::string_view text);
void WriteIntLine(std::int64_t value);
void WriteIntPairLine(std::int64_t a, std::int64_t b);
void WriteInt3Line(std::int64_t a, std::int64_t b, std::int64_t c);
void WriteRealLine(double value);
void WriteRealPairLine(double x, double y);
void WriteReal3Line(double x, double y, double z);

// A tag line and its value: a flag tag is written only when on and has no
// value line.
void WriteFlagTag(std::string_view tag, bool on);
void WriteIntTag(std::string_view tag, std::int64_t value);
void WriteRealTag(std::string_view tag, double value);
void WriteTextTag(std::string_view tag, std::string_view text);

// Charges a large block's payload before its type line: false (and
// WriteErrorFlag set) when the budget does not stay above 0; the caller
// then writes nothing of the block.
bool ChargeWriteBudget(std::int64_t bytes);
// The type line and the count line (charged as lines).
void WriteBlockHeader(BlockType type, std::int64_t count);
// Raw payload bytes (not charged; nothing when WriteErrorFlag is set).
void WriteBlockBytes(const void* data, std::size_t bytes);
// Header and payload of count elements of the type's size (not charged).
void WriteBlock(BlockType type, const void* data, std::int64_t count);

// ---- Write budget ----------------------------------------------------------

// Free bytes for the user on the path's drive plus the length of the file
// that will be replaced, at most 2^31 - 1; 2^31 - 1 when the free space
// cannot be measured.
std::int64_t GetWriteBudget(const std::string& path);

// ---- Reading ---------------------------------------------------------------

// Thrown by the read primitives and FailFileRead (see the file comment).
struct DataFileError {};

// Refuses the file being read: throws DataFileError.
[[noreturn]] void FailFileRead();
// Runs a read; false when it threw DataFileError.
bool CatchFileReadFailure(const std::function<void()>& body);

// Opens the bytes as the file being read (the fuzzer, snapshots, tests);
// sets DataFileOpen.
void OpenDataMemoryForReading(std::string_view bytes);
// The same for bytes already held in a string (moved in, not copied).
void OpenDataMemoryForReading(std::string&& bytes);
// Reads the whole file at path into memory as the file being read; false
// and the FileError in *error when it cannot be read. No message. The
// checked form with its messages is OpenFileForReading (file_checks.h).
bool LoadDataFileForReading(const std::string& path, int* error);

std::int64_t DataFileTell();
// Absolute position 0..length; throws outside it.
void DataFileSeek(std::int64_t position);
std::int64_t DataFileLength();
std::int64_t DataBytesLeft();
bool DataFileAtEnd();

// The next line's text: bytes up to the first CR, without the byte before
// it outside undo mode. The view lives until the next read call.
std::string_view ReadLineView();
std::string ReadTextLine();
// True when the line is a tag (begins with ">").
inline bool IsTagLine(std::string_view line) { return !line.empty() && line[0] == '>'; }
// Lines up to the next tag line, which is returned (the loop of every tag
// reader: lines that are not tags are passed over).
std::string ReadNextTag();

// The next line as a number; integers round half to even, the 16-bit and
// byte forms are limited to their range.
std::int32_t ReadIntLine();
std::int16_t ReadWordLine();
std::uint8_t ReadByteLine();
double ReadRealLine();
// A pair is split at its first ";", a triple at the first ";" and then at
// the first ";" of the rest.
void ReadWordPairLine(std::int16_t& a, std::int16_t& b);
void ReadIntPairLine(std::int32_t& a, std::int32_t& b);
void ReadWord3Line(std::int16_t& a, std::int16_t& b, std::int16_t& c);
void ReadInt3Line(std::int32_t& a, std::int32_t& b, std::int32_t& c);
void ReadRealPairLine(double& x, double& y);
void ReadReal3Line(double& x, double& y, double& z);
// A facet line of the oldest project files: three, four or five values
// joined by ";", missing ones 0; the byte before the CR is always dropped.
void ReadLegacyFacetLine(std::int32_t& a, std::int32_t& b, std::int32_t& c, std::uint8_t& d,
                         std::uint8_t& e);

// After a tag of a known block: reads the type line and the count line and
// returns the count, checked: the type line must name a type, the count
// must not be negative and count x element size must fit in the bytes
// left. The type goes to *type when given.
std::int64_t ReadBlockHeader(BlockType* type = nullptr);
// The same when the type line was already read (the tag loops meet it where
// they expect a tag).
std::int64_t ReadBlockCount(BlockType type);
// Raw bytes; throws when fewer are left.
void ReadBlockBytes(void* data, std::size_t bytes);
// Moves forward n bytes; throws when n < 0 or it passes the end.
void SkipFileBytes(std::int64_t n);
// Reads the count line after a type line already read and skips the
// payload: how readers pass over the blocks of tags they do not handle.
void SkipTypedBlock(BlockType type);

// Ends every read and write of an own file, also on failure paths: a write
// that was not committed is abandoned (its temporary file deleted), a read
// releases its bytes; clears DataFileOpen and restores the normal mouse
// pointer. The channel is 1 (or 2); it is accepted for the callers' sake.
void CloseDataFile(int channel = 1);

// ---- Numbers as text -------------------------------------------------------

// The lenient decimal parser of the readers: leading blanks, a sign, digits,
// a fraction and an exponent; the number at the start of the text, 0 when
// there is none (">SINGLE" reads as 0).
double ParseLenientNumber(std::string_view text);
// The text of a real as the writers put it (rounded to 10 places).
std::string FormatFileReal(double value);

// ---- Test seams ------------------------------------------------------------

// Replaces the free-space query of GetWriteBudget (folder in, bytes out, -1
// for a failed query); nullptr restores the real one.
void SetFreeSpaceQueryForTests(std::function<std::int64_t(const std::string& folder)> query);
// Makes the file writer fail like a full disk once `bytes` bytes reached the
// file (-1: never). Applies to the next OpenDataFileForWriting.
void SetWriteFaultForTests(std::int64_t bytes);

}  // namespace hv
