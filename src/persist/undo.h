// The undo history: every editing command records a step under a title
// after it has changed the scene, so each step holds the state the scene
// has after the edit its title names. Steps are numbered 1..UndoCount and
// kept in files of the program's private temporary folder (undo_files.h):
// a whole-scene snapshot (a project file in undo mode) for most titles, a
// small selection file for the selection title (general text 77) and a
// view-centre file for the view title (general text 8).
//
// Stepping, the step lists and the controls are in undo_history.h, the
// limits in undo_limits.h, the files and their folder in undo_files.h, the
// crash log in activity_log.h.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hv {

// The history tables have slots 0..UndoCapacity; slot 0 stays empty (an
// empty title counts as a whole-scene step when the base of a partial step
// is searched).
constexpr int UndoCapacity = 99;

inline std::int32_t UndoCount = 0;    // steps held
inline std::int32_t UndoCurrent = 0;  // the step the scene shows; 0 when empty

// Per step: its file's full path, its title and the size of its file in
// bytes. The three move together whenever steps shift.
inline std::array<std::string, UndoCapacity + 1> UndoFile{};
inline std::array<std::string, UndoCapacity + 1> UndoTitle{};
inline std::array<std::int32_t, UndoCapacity + 1> UndoSize{};

enum class UndoStepKind { Scene, Selection, View };

// The kind a title asks for: the selection title, the view title with or
// without its trailing "." (left by stepping onto it), else a whole scene.
UndoStepKind UndoStepKindOfTitle(const std::string& title);

// Records a step after an edit: writes the step's file, drops the redo
// steps, folds repeated zooms and view moves into one step, keeps the
// limits and rewrites the activity log. A step whose file cannot be
// written (no file could be made, a refused path, a write error or full
// disk, nothing written) is reported and not recorded, and the history
// stays as it was.
void PushUndoStep(const std::string& title);

// The title of the first step of a run.
constexpr const char* InitialUndoTitle = "Init";

// The titles of steps 1..UndoCount.
std::vector<std::string> UndoTitleList();
// Deletes every step file and empties the history (at exit).
void ClearUndoHistory();
// Empties the tables and the position; deletes no file.
void ClearUndoTables();
// Deletes the files of steps first..last that are ours (undo_files.h).
void DeleteUndoStepFiles(int first, int last);
// Removes step n; the later steps move down one place. UndoCurrent is not
// changed.
void RemoveUndoStep(int n);

}  // namespace hv
