// The activity log: a small tagged-text file, rewritten whole after every
// change of the undo history, that lets the next start take up the work of
// a run that did not end normally.
//
// Layout (lines end LF CR): "TARQ3D-QZLOG"; per step ">U", ">M" and its
// file's size, ">T" and its title, ">F" and its file's path; ">P" and the
// project path; while an animation render has stored more than one frame
// ">A" and the frame file, ">AR" width;height, ">AN" the frames stored,
// ">APR" the frame rate, and ">AAL" and ">ADC" with the alpha and depth
// files when there are any; the render-settings block; ">EOF".
//
// The log lives in the undo folder (undo_files.h) as "qzlog120.dat". What
// it names is outside input: a log that is cut short, holds more than 99
// steps, a negative size, a step without its file, or a step file that is
// not one of ours (or whose size differs) is refused whole, and the program
// starts a fresh scene; only our own files are ever opened or deleted.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hv {

constexpr const char* ActivityLogMagic = "TARQ3D-QZLOG";
constexpr const char* ActivityLogName = "qzlog120.dat";
// The log's size limit while it is written (a few kilobytes are needed).
constexpr std::int64_t ActivityLogBudget = 999999;

// 255 while the log is written; an error writing it turns it off for the
// rest of the run.
inline std::uint8_t ActivityLogOn = 255;
// The log's path (set whenever it is written or read).
inline std::string LogFile;

// What a log holds, as read.
struct ActivityLogRecord {
  struct Step {
    std::int32_t size = 0;
    std::string title;
    std::string file;
  };
  std::vector<Step> steps;
  std::string projectPath;
  std::array<std::string, 3> frameFiles{};  // colour, alpha, depth
  std::int32_t frameWidth = 0;
  std::int32_t frameHeight = 0;
  std::int32_t framesStored = 0;
  std::int32_t frameRate = 0;  // 0: none read (a rate of 0 or below is ignored)
  // The render-settings block's lines after ">SETTING", up to and with
  // ">END_SETTING"; empty when the log has none.
  std::string settings;
};

// The log's path in the undo folder ("" when there is no folder).
std::string ActivityLogFile();
// True when the path is a regular file (not a link) named ActivityLogName
// directly in the undo folder.
bool IsOwnActivityLog(const std::string& path);

// Rewrites the log from the undo history, the project path, the animation
// frame files and the render settings.
void WriteActivityLog();
// Reads a log's bytes; false for a log of another kind, cut short or
// corrupt (see the file comment). Checks no file on disk.
bool ParseActivityLog(std::string bytes, ActivityLogRecord& record);
// True when every step file of the record is one of ours, exists and has
// the size logged.
bool ActivityLogFilesPresent(const ActivityLogRecord& record);
// Takes over the record's render settings (as a whole project's).
void ApplyActivityLogSettings(const ActivityLogRecord& record);

// Offers to restore a run that did not end normally: restore (its history
// taken over and its last step applied), delete its left-over files, or
// leave them; the last two start a fresh scene. When nothing was restored
// the fresh scene becomes the first step "Init". True when a run was
// restored.
bool RestoreFromActivityLog();
// At exit: deletes the log when it is on and ours.
void DeleteActivityLog();

}  // namespace hv
