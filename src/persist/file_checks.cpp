// File access checks (file_checks.h).
#include "persist/file_checks.h"

#include <algorithm>

#include "persist/persist_local.h"
#include "persist/tagged_text.h"
#include "platform/files.h"
#include "platform/system.h"
#include "ui/alerts.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Checks paths, opens files for reading, measures free space and finishes writes, turning most
// failures into queued messages so that callers test only the answer. Cheap path tests run before
// a file is opened. Space checks let an unmeasurable drive pass, which leaves the verdict to the
// write and its commit.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

void ReportOpenError(int error, const std::string& path) {
  if (error == FileInUse)
    ReportFileInUse(path);
  else if (error == FileAccessDenied)
    ReportAccessDenied();
  else
    ReportFileError();
}

int Validate(const std::string& path, bool refuseReadOnly, bool create) {
  if (path.empty() || IsSeparator(path.back())) return 0;
  if (refuseReadOnly && FileIsReadOnly(path)) {
    ReportFileReadOnly(path);
    return 0;
  }
  if (create) {
    int error = FileOk;
    // Update mode creates a missing file, so a successful check can leave a new file behind.
    const Channel channel = OpenFile(path, FileMode::Update, &error);
    if (channel == 0) {
      ReportOpenError(error, path);
      return 0;
    }
    CloseFile(channel);
  }
  return 1;
}

// The free-space figure lags behind files just closed on some file
// systems; the wait is bounded so that a stopped test clock cannot hold it.
void WaitForTick() {
  const std::uint32_t start = TickMs();
  // Stops once more than 2 ms have passed or after five sleeps; the unsigned difference stays
  // right when the counter wraps.
  for (int i = 0; i < 5 && TickMs() - start <= 2; ++i) SleepMs(1);
}

}  // namespace

int ValidateFilePath(const std::string& path, bool refuseReadOnly, bool create) {
  return Validate(path, refuseReadOnly, create);
}

int ValidateFilePathOnChannel2(const std::string& path, bool refuseReadOnly, bool create) {
  return Validate(path, refuseReadOnly, create);
}

bool OpenFileForReading(int /*channel*/, const std::string& path) {
  int error = FileOk;
  if (LoadDataFileForReading(path, &error)) return true;
  if (error == FileAccessDenied)
    ReportAccessDenied();
  else
    ReportFileError();
  return false;
}

bool OpenExistingFileForReading(const std::string& path) {
  // The order matters: a missing file ends the chain before the open could report an error.
  return ValidateFilePath(path, false, false) == 1 && FileExists(path) && OpenFileForReading(1, path);
}

bool HasDiskSpaceForFile(std::int64_t n, const std::string& path) {
  WaitForTick();
  const std::int64_t free = QueryFreeBytes(FolderOf(path));
  if (free < 0) return true;
  const std::int64_t old = std::max<std::int64_t>(FileSize(path), 0);
  // Replacing 40 bytes with 100 needs more than 60 free. A missing file counts as length 0.
  return free > n - old;
}

bool HasDiskSpaceInFolder(std::int64_t n, const std::string& path) {
  WaitForTick();
  const std::int64_t free = QueryFreeBytes(FolderOf(path));
  if (free < 0) return true;
  return free > n;
}

void ReportRefusedWrite() {
  if (WriteFailure == WriteFailureBudget || WriteFailure == WriteFailureDiskFull)
    ReportDiskSpaceExhausted();
  else
    ReportFileError();
  // Cleared after the report, since reporting a full disk sets a stop code.
  LastErrorCode = 0;
}

bool CommitDataFileOrReport(bool lasting) {
  if (CommitDataFile(lasting)) return true;
  ReportRefusedWrite();
  return false;
}

}  // namespace hv
