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
#include <functional>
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

// The FileError for an errno value (ENOENT 53, ENOTDIR 76, EACCES/EPERM/EROFS
// 5, ETXTBSY/EBUSY 32, ENOSPC/EDQUOT/EFBIG 61, EBADF 52, others 75).
int FileErrorFromErrno(int errnoValue);

// ---- Channels --------------------------------------------------------------

using Channel = int;  // 0 is no channel

enum class FileMode {
  Read,    // existing file, read only
  Write,   // created or truncated, write only
  Update,  // read and write, created when missing, contents kept
  Append,  // created when missing, writes go to the end
};

// Opens a file or a packed ":name" (Read only). Returns 0 on failure and
// puts the FileError in *error when given. Read opens regular files only (a
// folder, a pipe or a device is refused with FileOtherError), so a dropped
// or stored name can never block the program on a FIFO; the other modes
// also accept character devices. The path goes through ResolvePath, so
// writing "a.qzo" where only "A.QZO" exists replaces that file, as on the
// system the names come from. Up to 1023 channels may be open at once.
Channel OpenFile(std::string_view path, FileMode mode, int* error = nullptr);
// False when buffered bytes could not be written or any write on the
// channel failed; the channel is closed either way.
bool CloseFile(Channel channel);

// Next byte 0..255, or -1 at the end of the file.
int ReadByte(Channel channel);
// Up to `count` bytes; returns how many were read (fewer at the end of the
// file, which leaves FileReadPastEnd as the channel's error).
std::size_t ReadBytes(Channel channel, void* buffer, std::size_t count);
// Reads up to the next CR or LF byte, which is consumed and not stored;
// false at the end of the file with nothing read. Lines longer than
// maxLength bytes are cut: the rest up to the line end is skipped.
bool ReadLine(Channel channel, std::string* line, std::size_t maxLength = 4095);
// As ReadLine, but a line end is one CR or LF together with at most one more
// CR or LF right after it (CR LF, LF CR, CR CR and LF LF each end one line),
// the way the language and exchange files count line ends. *endBytes, when
// given, gets the number of end bytes consumed (0 for a last line without
// an end).
bool ReadPairedLine(Channel channel, std::string* line, std::size_t maxLength = 4095,
                    int* endBytes = nullptr);

// Writes all bytes or fails (FileDiskFull when the file system is full).
// Small writes are buffered, so a failure may show first in FlushFile or
// CloseFile; once a write has failed every later write on the channel fails
// too, and CloseFile returns false.
bool WriteBytes(Channel channel, const void* data, std::size_t count);
bool WriteText(Channel channel, std::string_view text);
// Buffered bytes reach the file; false when that failed.
bool FlushFile(Channel channel);
// Flushes and forces the channel's bytes onto the disk (fsync), so that a
// rename after it cannot leave an empty file behind a power cut; false
// when that failed (later writes and CloseFile then fail too).
bool SyncFile(Channel channel);

std::int64_t FileTell(Channel channel);
// Absolute position; false outside 0..length for read channels (a channel
// that writes may go beyond its end; the gap reads as zeros).
bool FileSeek(Channel channel, std::int64_t position);
// Moves forward n bytes; false (and no move) when n < 0 or, on a read
// channel, when it passes the end. A channel that writes may skip beyond its
// end, leaving the skipped bytes to be written later.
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
// A plain file (no folder, device, pipe or socket), packed or on disk: one
// that reading cannot block on.
bool RegularFileExists(std::string_view path);
std::int64_t FileSize(std::string_view path);  // -1 when missing
// Exists and cannot be written by this user.
bool FileIsReadOnly(std::string_view path);
// FileOk when the file is gone afterwards (a missing file is no error).
int DeleteFile(std::string_view path);
// Creates the folder and missing parents.
bool CreateFolder(std::string_view path);
bool RenameFile(std::string_view from, std::string_view to);
// Forces the folder's entries onto the disk (after a rename into it);
// false when the folder cannot be opened or synced.
bool SyncFolder(std::string_view folder);
// The path a safe writer gives the temporary file of a save of `target`,
// beside it: "." + the target's name (its first SaveFileNameLimit bytes) +
// "." + this process's id + "@" + this host's name (letters, digits and
// "-", at most 32) + "." + `unique` in lower-case hex + ".tmp". The id and
// host tell a later save or start whether the writer still runs.
constexpr std::size_t SaveFileNameLimit = 160;
std::string SaveFilePathFor(std::string_view target, std::uint64_t unique);
// Removes the temporary files that killed saves left in `folder`: regular
// files of this user only (never a link), with names exactly of the form
// SaveFilePathFor gives. One written on this host goes at once when its
// writer no longer runs (no process has its id, or the process of that id
// started after the file was last written, so it only took the id over);
// one of another host, whose process cannot be asked, goes once it was
// last modified more than `minimumAge` seconds ago. Returns how many went.
int RemoveOrphanSaveFiles(std::string_view folder, std::int64_t minimumAge = 3600);
// Removes what killed saves left in the folder of `target`: the orphans of
// RemoveOrphanSaveFiles, and the temporary files of `target` named as
// older versions named them ("." + the target's name (its first
// `nameLimit` bytes) + "." + 1 to 16 hex digits + ".tmp", regular files of
// this user) last modified more than `minimumAge` seconds ago. Returns how
// many were removed.
int RemoveStaleSaveFiles(std::string_view target, std::int64_t minimumAge = 3600,
                         std::size_t nameLimit = 255);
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
// The file name without its folder and without its last extension.
std::string FileStemOf(std::string_view path);
// The text with ASCII letters in lower case, as file names are compared.
std::string LowerCaseOf(std::string_view text);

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
// first needed: "halvestra" under $XDG_RUNTIME_DIR when that is usable, else
// "halvestra-<uid>" in $TMPDIR or /tmp. A folder of that name that is not a
// real folder of this user closed to everyone else is never used; a fresh
// one is made beside it instead. Ends with "/"; "" when none can be made.
std::string PrivateTempFolder();
// A folder of this user's only that outlives a reboot, for what must be
// found again after a crash or a power cut: "halvestra" under
// $XDG_STATE_HOME, else under ~/.local/state (the parents made 0700 when
// missing). Only that exact folder is used, and only when it is a real
// folder of this user closed to everyone else; otherwise
// PrivateTempFolder(). Ends with "/"; "" when neither can be had.
std::string PrivateStateFolder();
// True when the folder is a real folder (not a link) of this user, closed
// to everyone else: the rule the private folders above keep.
bool IsPrivateFolder(std::string_view folder);
// Creates a new empty file (mode 0600, exclusively, never following a link)
// named prefix + a unique part + ".tmp" in the folder, or in
// PrivateTempFolder() when the folder is empty; returns its path, or "" on
// failure.
std::string CreateTempFile(std::string_view folder, std::string_view prefix);
// Creates the empty file at exactly this path, as CreateTempFile does (mode
// 0600, O_EXCL, never through a link). FileInUse when the name is taken.
int CreateExclusiveFile(std::string_view path);
// True for prefix + eight of [0-9A-Z] + ".tmp" (the names CreateTempFile
// makes), nothing else.
bool IsTempFileName(std::string_view name, std::string_view prefix);
// True when the path names a regular file, not a link, directly inside
// the folder (given with its trailing "/") with such a name: the only
// files the program deletes from its private folders.
bool IsTempFileIn(std::string_view path, std::string_view folder, std::string_view prefix);
// Tests choose the unique parts that CreateTempFile tries, in order; nullptr
// restores random ones.
void SetTempNameOverride(std::function<std::string()> unique);

}  // namespace hv
