// The checks that file operations run before they touch a file: is the path
// usable, may an existing file be replaced, can the file be opened for
// reading, is there room on the drive, did the write reach the disk. File
// errors become the queued messages of ui/reports.h, so callers only test
// the answer.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace hv {

// 1 when the path may be used, 0 otherwise. Empty paths, "\" or "/" alone
// and paths that end in a separator (folders) give 0 without a message.
// refuseReadOnly: an existing read-only file gives 0 and ReportFileReadOnly.
// create: the file is opened for update (created when missing, contents
// kept) and closed at once; a failure gives 0 with ReportFileInUse (the
// file is in use), ReportAccessDenied or ReportFileError.
int ValidateFilePath(const std::string& path, bool refuseReadOnly, bool create);
// The same check for a second file written beside the one open for
// channel 1 (the material file of an OBJ export).
int ValidateFilePathOnChannel2(const std::string& path, bool refuseReadOnly, bool create);

// Opens the file as the own file being read (tagged_text.h) and sets
// DataFileOpen: true (-1 in the program's terms). On failure
// ReportAccessDenied (access denied) or ReportFileError, and false.
bool OpenFileForReading(int channel, const std::string& path);
// A library file chosen or listed by the user: the path passes
// ValidateFilePath (nothing created), the file exists and OpenFileForReading
// opened it. False when any step refused (a missing file says nothing).
bool OpenExistingFileForReading(const std::string& path);

// True when the drive has room for n bytes, counting the length of the
// file at path that will be replaced; true when it cannot be measured.
bool HasDiskSpaceForFile(std::int64_t n, const std::string& path);
// True when the drive of the path's folder has more than n bytes free;
// true when it cannot be measured.
bool HasDiskSpaceInFolder(std::int64_t n, const std::string& path);

// Finishes the open write through the safe temporary file (CommitDataFile)
// and reports a refused one: the full-disk message when the budget or the
// drive ran out, the file-error message for any other failure. The save is
// over either way, so the stop code of the full-disk message is cleared
// (LastErrorCode 0). The commit's answer.
bool CommitDataFileOrReport(bool lasting = true);
// The report alone, for a write that CommitDataFile refused.
void ReportRefusedWrite();

}  // namespace hv
