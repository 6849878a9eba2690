// Moving through the undo history (undo.h): stepping back and forward, the
// step lists of the toolbar, the controls that show what can be undone,
// and clearing the history at exit.
//
// Applying a step: a whole-scene step is read back as the scene; a
// selection or view step is applied on top of the nearest whole-scene step
// below it (with the nearest selection and view steps on the way), except
// when stepping from one partial step onto a like one below, or forward
// onto a partial step, where the step's own file is enough. A step that
// cannot be read leaves the scene as the reader kept it and empties the
// history.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "persist/undo.h"

namespace hv {

// 0 when the undo list was opened last, 1 the redo list; a choice comes
// back as the command 300 + i.
inline std::int16_t UndoListKind = 0;

// One line of a step list: the command id (0 for the greyed heading) and
// its text.
struct UndoListEntry {
  int command = 0;
  std::string text;
};
// The heading and the entries of the undo list (kind 0: the current step
// down to step 2, numbered from 1) or the redo list (kind 1: the steps
// above the current one).
std::vector<UndoListEntry> UndoListEntries(int kind);

// The pop-up lists of the earlier (undo) and later (redo) steps.
void ShowUndoListMenu();
void ShowRedoListMenu();
// Makes step n - 1 current and applies it.
void JumpToUndoStep(int step);
// -1 undo, +1 redo, 0 apply the current step again.
void StepUndo(int direction);
// The steps to apply for a partial current step (StepUndo only): the
// nearest whole-scene step below and the nearest selection and view steps
// above it; 0 for none. The caller has marked the current step.
struct UndoApplyMarks {
  int scene = 0;
  int selection = 0;
  int view = 0;
};
void FindUndoBaseSteps(int direction, UndoApplyMarks& marks);
// Enables or greys the undo and redo buttons and menu items and sets their
// tooltips; sets SceneModified above step 1.
void UpdateUndoControls();

}  // namespace hv
