// Recording undo steps (undo.h).
#include "persist/undo.h"

#include <algorithm>

#include "persist/activity_log.h"
#include "persist/project_file.h"
#include "persist/tagged_text.h"
#include "persist/undo_files.h"
#include "persist/undo_history.h"
#include "persist/undo_limits.h"
#include "ui/language.h"
#include "ui/reports.h"

namespace hv {

UndoStepKind UndoStepKindOfTitle(const std::string& title) {
  if (title == GeneralTexts[77]) return UndoStepKind::Selection;
  if (title == GeneralTexts[8] || title == GeneralTexts[8] + ".") return UndoStepKind::View;
  return UndoStepKind::Scene;
}

void DeleteUndoStepFiles(int first, int last) {
  for (int i = std::max(first, 1); i <= std::min(last, UndoCapacity); ++i)
    DeleteOwnTempFile(UndoFile[std::size_t(i)], UndoFilePrefix);
}

std::vector<std::string> UndoTitleList() {
  std::vector<std::string> titles;
  for (int i = 1; i <= UndoCount; ++i) titles.push_back(UndoTitle[std::size_t(i)]);
  return titles;
}

void ClearUndoTables() {
  UndoFile.fill({});
  UndoTitle.fill({});
  UndoSize.fill(0);
  UndoCount = 0;
  UndoCurrent = 0;
}

void RemoveUndoStep(int n) {
  if (n < 1 || n > UndoCount) return;
  DeleteOwnTempFile(UndoFile[std::size_t(n)], UndoFilePrefix);
  for (int i = n; i < UndoCount; ++i) {
    UndoFile[std::size_t(i)] = std::move(UndoFile[std::size_t(i + 1)]);
    UndoTitle[std::size_t(i)] = std::move(UndoTitle[std::size_t(i + 1)]);
    UndoSize[std::size_t(i)] = UndoSize[std::size_t(i + 1)];
  }
  UndoFile[std::size_t(UndoCount)].clear();
  UndoTitle[std::size_t(UndoCount)].clear();
  UndoSize[std::size_t(UndoCount)] = 0;
  --UndoCount;
}

namespace {

// Writes the step's file at CurrentFilePath in undo mode; true when it
// holds the step (UndoStepFailed clear and some bytes written).
bool WriteUndoStep(UndoStepKind kind) {
  UndoStepFailed = 0;
  UndoMode = 255;
  if (kind == UndoStepKind::Selection)
    WriteSelectionUndoFile();
  else if (kind == UndoStepKind::View)
    WriteViewUndoFile();
  else
    WriteProjectFile(1);
  UndoMode = 0;
  const bool written = UndoStepFailed == 0 && LastUndoFileSize > 0;
  UndoStepFailed = 0;
  return written;
}

// The end of every push: the limits, the position, the controls, the log.
void FinishPush() {
  TrimUndoToMemoryLimit();
  UndoCurrent = UndoCount;
  UpdateUndoControls();
  WriteActivityLog();
}

}  // namespace

void PushUndoStep(const std::string& title) {
  // The file first: a step that cannot be written leaves the history as it
  // was (no redo step dropped, no zoom folded away), so nothing recorded can
  // ever point at an empty or missing file.
  const std::string file = CreateUndoStepFile();
  if (file.empty()) {
    ReportFileError();
    return;
  }
  CurrentFilePath = file;
  if (!WriteUndoStep(UndoStepKindOfTitle(title))) {
    DeleteOwnTempFile(file, UndoFilePrefix);
    return;
  }
  const std::int32_t size = LastUndoFileSize;
  // Drop the redo steps: the history stays linear.
  while (UndoCount > UndoCurrent) RemoveUndoStep(UndoCount);
  // Repeated zooms and view moves fold into one step; a step that stepping
  // landed on carries a "." and stays.
  if (UndoCount > 0 && (title == GeneralTexts[20] || title == GeneralTexts[8]) &&
      UndoTitle[std::size_t(UndoCount)] == title)
    RemoveUndoStep(UndoCount);
  const int limit = std::clamp<int>(UndoMax, UndoStepsAlwaysKept, UndoCapacity);
  while (UndoCount >= limit) DropOldestUndoStep();
  ++UndoCount;
  UndoFile[std::size_t(UndoCount)] = file;
  UndoTitle[std::size_t(UndoCount)] = title;
  UndoSize[std::size_t(UndoCount)] = size;
  FinishPush();
}

}  // namespace hv
