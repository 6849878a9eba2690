// The activity log and the restore at start-up (activity_log.h).
//
// Contents: paths / writing / reading / restoring
#include "persist/activity_log.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "persist/file_commands.h"
#include "persist/hooks.h"
#include "persist/object_block.h"
#include "persist/project_blocks.h"
#include "persist/project_file.h"
#include "persist/project_paths.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "persist/undo.h"
#include "persist/undo_files.h"
#include "persist/undo_history.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "render/render_control.h"
#include "ui/language.h"

namespace hv {

// ---- Paths ---------------------------------------------------------------------------

std::string ActivityLogFile() {
  // The name is appended without a separator, so the folder string has to end in one.
  const std::string folder = PrivateStateFolder();
  return folder.empty() ? std::string() : folder + ActivityLogName;
}

bool IsOwnActivityLog(const std::string& path) {
  // Without a folder ActivityLogFile gives an empty string, which an empty path would equal; hence
  // the separate test for empty.
  if (path.empty() || path != ActivityLogFile()) return false;
  std::error_code error;
  // symlink_status examines the entry itself instead of following it, so a link under the log's
  // name is not taken for a regular file.
  const auto status = std::filesystem::symlink_status(path, error);
  return !error && std::filesystem::is_regular_file(status);
}

// ---- Writing -------------------------------------------------------------------------

namespace {

// The animation part is written only for a render that stored more than
// one frame in a file of ours.
bool AnimationLogged() {
  return !AnimationFrameFiles[0].empty() && AnimationFramesStored > 1;
}

}  // namespace

void WriteActivityLog() {
  // Every failure below clears ActivityLogOn, and this test then turns later calls into no-ops.
  if (!ActivityLogOn) return;
  LogFile = ActivityLogFile();
  if (LogFile.empty()) {
    ActivityLogOn = 0;
    return;
  }
  // UndoMode is 0 while the log is written. Both ways out below have to put the saved value back.
  const std::uint8_t undoMode = UndoMode;
  UndoMode = 0;
  WriteErrorFlag = 0;
  WriteBudget = ActivityLogBudget;
  if (!OpenDataFileForWriting(LogFile)) {
    CloseDataFile(1);
    UndoMode = undoMode;
    ActivityLogOn = 0;
    return;
  }
  WriteTextLine(ActivityLogMagic);
  // The undo tables count from 1. ">U" has to lead its step, because ParseActivityLog opens a new
  // step there and refuses a size, title or file that comes before the first one.
  for (int i = 1; i <= UndoCount; ++i) {
    WriteTextLine(">U");
    WriteIntTag(">M", UndoSize[std::size_t(i)]);
    WriteTextTag(">T", UndoTitle[std::size_t(i)]);
    WriteTextTag(">F", UndoFile[std::size_t(i)]);
  }
  WriteTextTag(">P", ProjectPath);
  if (AnimationLogged()) {
    WriteTextTag(">A", AnimationFrameFiles[0]);
    WriteTextLine(">AR");
    WriteIntPairLine(AnimationFrameWidth, AnimationFrameHeight);
    WriteIntTag(">AN", AnimationFramesStored);
    WriteRealTag(">APR", AnimationFrameRate);
    if (!AnimationFrameFiles[1].empty()) WriteTextTag(">AAL", AnimationFrameFiles[1]);
    if (!AnimationFrameFiles[2].empty()) WriteTextTag(">ADC", AnimationFrameFiles[2]);
  }
  PrepareObjectNumberMaps(1);
  WriteSettingsBlock(1);
  ReleaseObjectNumberMaps();
  WriteTextLine(">EOF");
  // A failed commit switches the log off, which also skips the change of permissions below.
  if (!CommitDataFile(false)) ActivityLogOn = 0;
  CloseDataFile(1);
  // The log names the user's work: for the user's eyes only, whatever the
  // umask.
  std::error_code error;
  if (ActivityLogOn)
    std::filesystem::permissions(LogFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, error);
  UndoMode = undoMode;
}

// ---- Reading -------------------------------------------------------------------------

bool ParseActivityLog(std::string bytes, ActivityLogRecord& record) {
  record = ActivityLogRecord{};
  // The bytes are moved into the reader further down; this copy is what the settings text is cut
  // from.
  const std::string source = bytes;
  const std::uint8_t undoMode = UndoMode;
  UndoMode = 0;
  OpenDataMemoryForReading(std::move(bytes));
  // FailFileRead leaves the lambda at once and makes read false, which is why the checks inside
  // need no else branch, not even the one before step is dereferenced.
  const bool read = CatchFileReadFailure([&] {
    const std::string magic = ActivityLogMagic;
    // The head is the 12 characters of the magic plus LF and CR, 14 bytes in all.
    std::string head(magic.size() + 2, '\0');
    ReadBlockBytes(head.data(), head.size());
    if (head != magic + "\n\r") FailFileRead();
    ActivityLogRecord::Step* step = nullptr;
    for (;;) {
      const std::string tag = ReadNextTag();
      if (tag == ">EOF") break;
      if (tag == ">U") {
        // RestoreRecord fills the undo tables without a bound of its own and relies on this limit.
        if (record.steps.size() >= std::size_t(UndoCapacity)) FailFileRead();
        record.steps.emplace_back();
        // Taken anew after each emplace_back, since growth of the vector may move the steps and
        // leave an older pointer dangling.
        step = &record.steps.back();
      } else if (tag == ">M" || tag == ">T" || tag == ">F") {
        if (step == nullptr) FailFileRead();
        if (tag == ">M") {
          step->size = ReadIntLine();
          if (step->size < 0) FailFileRead();
        } else {
          (tag == ">T" ? step->title : step->file) = ReadTextLine();
        }
      } else if (tag == ">P") {
        record.projectPath = ReadTextLine();
      } else if (tag == ">A" || tag == ">AAL" || tag == ">ADC") {
        record.frameFiles[tag == ">A" ? 0 : tag == ">AAL" ? 1 : 2] = ReadTextLine();
      } else if (tag == ">AR") {
        std::int32_t width = 0, height = 0;
        ReadIntPairLine(width, height);
        // TakeLoggedAnimation narrows both sizes to 16 bits; the clamp keeps them from wrapping
        // there, so 40000 becomes 32767.
        record.frameWidth = std::clamp(width, 0, 32767);
        record.frameHeight = std::clamp(height, 0, 32767);
      } else if (tag == ">AN") {
        record.framesStored = std::max(ReadIntLine(), 0);
      } else if (tag == ">APR") {
        const std::int32_t rate = ReadIntLine();
        if (rate > 0) record.frameRate = rate;
      } else if (tag == ">SETTING") {
        // The position lies just behind the ">SETTING" line, and the one taken after the inner
        // loop lies behind ">END_SETTING". The slice between them is therefore what
        // ReadSettingsBlock expects to read. An ">EOF" inside the block means that its end is
        // missing.
        const std::int64_t start = DataFileTell();
        for (;;) {
          const std::string inner = ReadNextTag();
          if (inner == ">END_SETTING") break;
          if (inner == ">EOF") FailFileRead();
        }
        record.settings = source.substr(std::size_t(start), std::size_t(DataFileTell() - start));
      }
    }
    // Checked after the loop, because a step's file line may come anywhere before the next ">U" or
    // ">EOF".
    for (const auto& each : record.steps)
      if (each.file.empty()) FailFileRead();
  });
  CloseDataFile(1);
  UndoMode = undoMode;
  if (!read) record = ActivityLogRecord{};
  return read;
}

bool ActivityLogFilesPresent(const ActivityLogRecord& record) {
  // Ownership is tested first, so the size of a foreign file is not even asked for. A record
  // without steps passes, which is why RestoreFromActivityLog tests for that itself.
  for (const auto& step : record.steps)
    if (!IsOwnTempFile(step.file, UndoFilePrefix) || FileSize(step.file) != step.size) return false;
  return true;
}

void ApplyActivityLogSettings(const ActivityLogRecord& record) {
  if (record.settings.empty()) return;
  // The block is read under ReplaceScene 255 and UndoMode 0. The catch returns here after a failed
  // read too, so both are put back either way.
  const std::uint8_t replace = ReplaceScene;
  const std::uint8_t undoMode = UndoMode;
  ReplaceScene = 255;
  UndoMode = 0;
  CatchFileReadFailure([&] {
    OpenDataMemoryForReading(std::string_view(record.settings));
    ReadSettingsBlock();
  });
  CloseDataFile(1);
  ReplaceScene = replace;
  UndoMode = undoMode;
}

// ---- Restoring -----------------------------------------------------------------------

namespace {

// Frame files are taken from the log only when they are ours.
void TakeLoggedAnimation(const ActivityLogRecord& record) {
  for (std::size_t i = 0; i < 3; ++i)
    AnimationFrameFiles[i] = IsOwnTempFile(record.frameFiles[i], FrameFilePrefix) ? record.frameFiles[i] : "";
  if (!record.frameFiles[0].empty()) {
    AnimationFrameWidth = std::int16_t(record.frameWidth);
    AnimationFrameHeight = std::int16_t(record.frameHeight);
    AnimationFramesStored = record.framesStored;
  }
  // The test also protects the division: a rate of 25 gives 0.04 seconds per frame, and 0 leaves
  // the present timing alone.
  if (record.frameRate > 0) {
    AnimationFrameRate = record.frameRate;
    AnimationFrameSeconds = 1.0 / record.frameRate;
  }
}

// A project "house.x" with 50 frames of 640 x 480 at 0.04 seconds gives "house.avi | 640 x 480 |
// 50 Frames (2.00000s)". A name without a dot just gets ".avi" added.
std::string AnimationTitle() {
  std::string name = ProjectName;
  const std::size_t dot = name.rfind('.');
  name = (dot == std::string::npos ? name + "." : name.substr(0, dot + 1)) + "avi";
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.5f", AnimationFrameSeconds * AnimationFramesStored);
  return name + " | " + std::to_string(AnimationFrameWidth) + " x " + std::to_string(AnimationFrameHeight) +
         " | " + std::to_string(AnimationFramesStored) + " Frames (" + seconds + "s)";
}

// The logged project path becomes the project's; a saved project also goes
// into the recent list. An empty path changes nothing.
void TakeLoggedProjectPath(const std::string& path) {
  if (path.empty()) return;
  if (FileExists(path)) {
    AdoptProjectPath(path);
    return;
  }
  // No file lies at the path, but the path and name are still taken over so that the restored work
  // keeps them.
  ProjectPath = path;
  ProjectName = FileNameOf(path);
  if (PersistHookTable.updateTitle) PersistHookTable.updateTitle();
}

// 1 restore, 2 delete the files, 3 leave them (also when the box is closed).
int AskAboutLeftOverRun() {
  LoadLanguageSection(292, 1, 6);
  const std::string text = LanguageTexts[4] + "|" + LanguageTexts[5] + "|" + LanguageTexts[6];
  const int answer = AlertBox(text, {LanguageTexts[1], LanguageTexts[2], LanguageTexts[3]}, 1, ProgramTitleText);
  // Any answer outside 1 to 3 counts as 3, the choice that deletes nothing.
  return (answer >= 1 && answer <= 3) ? answer : 3;
}

bool RestoreRecord(const ActivityLogRecord& record) {
  ClearUndoTables();
  for (const auto& step : record.steps) {
    ++UndoCount;
    UndoFile[std::size_t(UndoCount)] = step.file;
    UndoTitle[std::size_t(UndoCount)] = step.title;
    UndoSize[std::size_t(UndoCount)] = step.size;
  }
  TakeLoggedProjectPath(record.projectPath);
  // The last logged step is made current before StepUndo(0), which applies it without moving on.
  // An UndoCount of 0 afterwards means that the restore failed.
  UndoCurrent = UndoCount;
  StepUndo(0);
  if (UndoCount == 0) return false;
  if (AnimationLogged()) AnimationWindowTitle = AnimationTitle();
  return true;
}

void DeleteLeftOverFiles(const ActivityLogRecord& record) {
  for (const auto& step : record.steps) DeleteOwnTempFile(step.file, UndoFilePrefix);
  // These names come from TakeLoggedAnimation, which has to run first and has already blanked
  // foreign ones. Clearing them by reference makes AnimationLogged false again.
  for (std::string& file : AnimationFrameFiles) {
    DeleteOwnTempFile(file, FrameFilePrefix);
    file.clear();
  }
}

}  // namespace

bool RestoreFromActivityLog() {
  LogFile = ActivityLogFile();
  ClearUndoTables();
  ActivityLogRecord record;
  bool offered = false;
  // A log is a few kilobytes; anything far larger is not one of ours.
  if (IsOwnActivityLog(LogFile) && FileSize(LogFile) <= 4 * ActivityLogBudget) {
    // If loading fails, bytes stays empty and ParseActivityLog refuses it for want of the magic,
    // so the failure needs no branch of its own.
    int error = 0;
    std::string bytes;
    if (LoadDataFileForReading(LogFile, &error)) {
      bytes.resize(std::size_t(DataFileLength()));
      CatchFileReadFailure([&] { ReadBlockBytes(bytes.data(), bytes.size()); });
    }
    // The file is closed before parsing, because ParseActivityLog opens the same reader on memory.
    CloseDataFile(1);
    offered = ParseActivityLog(std::move(bytes), record) && !record.steps.empty() &&
              ActivityLogFilesPresent(record);
    // Settings and frame files are taken over before the question is asked; DeleteLeftOverFiles
    // depends on the frame names being in place.
    if (offered) {
      ApplyActivityLogSettings(record);
      TakeLoggedAnimation(record);
    }
  }
  bool restored = false;
  if (offered) {
    const int answer = AskAboutLeftOverRun();
    if (answer == 1) restored = RestoreRecord(record);
    // A restore that was chosen but failed also ends here and gets the fresh scene, with its files
    // left on disk, since the answer was not 2.
    if (!restored) {
      if (answer == 2) DeleteLeftOverFiles(record);
      ClearUndoTables();
      ClearScene();
      CreateDefaultSceneObjects();
    }
  }
  if (!restored) PushUndoStep(InitialUndoTitle);
  return restored;
}

void DeleteActivityLog() {
  // A log that was switched off by a write error is left alone, and the path is checked once more
  // right before the deletion.
  if (ActivityLogOn && IsOwnActivityLog(LogFile)) DeleteFile(LogFile);
}

}  // namespace hv
