// File channels, files packed into the program, folders and paths.
//
// A channel is an open file read and written by bytes, blocks or lines, with
// an exact position. A name that begins with ":" opens a file packed into the
// program (the language file ":gb", the About frames and the like) for
// reading through the same channel functions.
//
// Paths: the program's own code may cut paths at "\" as well as "/"; every
// function here accepts both and treats "\" as "/". When a path does not name
// an existing file exactly, the last components are looked up without regard
// to case, so names written on another system still open.
//
// Contents: error codes / channels / packed files / files and folders /
// program and user folders / temporary files
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

// ---- Error codes -----------------------------------------------------------

// The error numbers that the program's messages are keyed by.
enum FileError : int {
  FileOk = 0,
  FileNotFound = 53,
  FilePathNotFound = 76,
  FileAccessDenied = 5,      // EACCES, EPERM, EROFS
  FileInUse = 32,            // a sharing violation
  FileDiskFull = 61,
  FileBadChannel = 52,
  FileReadPastEnd = 62,
  FileOtherError = 75,
};

// ---- Channels --------------------------------------------------------------

using Channel = int;  // 0 is no channel

enum class FileMode {
  Read,    // existing file, read only
  Write,   // created or truncated, write only
  Update,  // read and write, created when missing, contents kept
  Append,  // created when missing, writes go to the end
};

// Opens a file or a packed ":name" (Read only). Returns 0 on failure and
// puts the FileError in *error when given.
Channel OpenFile(std::string_view path, FileMode mode, int* error = nullptr);
bool CloseFile(Channel channel);

// Next byte 0..255, or -1 at the end of the file.
int ReadByte(Channel channel);
// Up to `count` bytes; returns how many were read.
std::size_t ReadBytes(Channel channel, void* buffer, std::size_t count);
// Reads up to the next CR or LF byte, which is consumed and not stored;
// false at the end of the file with nothing read. Lines longer than
// maxLength bytes are cut: the rest up to the line end is skipped.
bool ReadLine(Channel channel, std::string* line, std::size_t maxLength = 4095);

// Writes all bytes or fails (FileDiskFull when the file system is full).
bool WriteBytes(Channel channel, const void* data, std::size_t count);
bool WriteText(Channel channel, std::string_view text);
// Buffered bytes reach the file; false when that failed.
bool FlushFile(Channel channel);

std::int64_t FileTell(Channel channel);
// Absolute position; false outside 0..length for read channels.
bool FileSeek(Channel channel, std::int64_t position);
// Moves forward n bytes; false (and no move) when n < 0 or passes the end.
bool FileSkip(Channel channel, std::int64_t n);
std::int64_t FileLength(Channel channel);
bool FileAtEnd(Channel channel);
// The FileError of the last failed call on the channel.
int FileLastError(Channel channel);

// ---- Packed files ----------------------------------------------------------

// Called at start-up by the generated packing code for each packed file.
void RegisterPackedResource(const char* name, const unsigned char* data, std::size_t size);
// The bytes of ":name" (with or without the colon); false when unknown.
bool FindPackedResource(std::string_view name, const unsigned char** data, std::size_t* size);

// ---- Files and folders -----------------------------------------------------

// Both accept packed names (":gb" exists when it is packed).
bool FileExists(std::string_view path);
bool FolderExists(std::string_view path);
std::int64_t FileSize(std::string_view path);  // -1 when missing
// Exists and cannot be written by this user.
bool FileIsReadOnly(std::string_view path);
// FileOk when the file is gone afterwards (a missing file is no error).
int DeleteFile(std::string_view path);
// Creates the folder and missing parents.
bool CreateFolder(std::string_view path);
bool RenameFile(std::string_view from, std::string_view to);
// Names (not paths) in the folder matching a "*"/"?" pattern without regard
// to case, "." and ".." left out; folders only when asked.
std::vector<std::string> ListFolder(std::string_view folder, std::string_view pattern = "*",
                                    bool foldersOnly = false);
// Free bytes for this user on the file system of the path; -1 on failure.
std::int64_t FreeDiskBytes(std::string_view path);
// The path with "\" turned into "/" and, when the exact path does not
// exist, each component matched without regard to case where that finds one.
std::string ResolvePath(std::string_view path);

// Path pieces, cut at the last "/" or "\".
std::string FolderOf(std::string_view path);  // up to and including the separator
std::string FileNameOf(std::string_view path);
std::string ExtensionOf(std::string_view path);  // after the last ".", no dot

// ---- Program and user folders ----------------------------------------------

// The folder of the program file, with a trailing "/".
std::string ProgramFolder();
// $XDG_CONFIG_HOME (or ~/.config) with a trailing "/"; the program keeps
// its settings in "Halvestra/" below it.
std::string UserConfigFolder();
// UserConfigFolder() + "Halvestra/", created when first asked for.
std::string UserFolder();
// Today's date as text (for file headers).
std::string DateText();

// ---- Temporary files -------------------------------------------------------

// A folder of this user's only (mode 0700, owned by the user), made when
// first needed under $XDG_RUNTIME_DIR or the system temporary folder. Ends
// with "/".
std::string PrivateTempFolder();
// Creates a new empty file (mode 0600, exclusively, never following a link)
// named prefix + a unique part + ".tmp" in the folder, or in
// PrivateTempFolder() when the folder is empty; returns its path, or "" on
// failure.
std::string CreateTempFile(std::string_view folder, std::string_view prefix);

}  // namespace hv
