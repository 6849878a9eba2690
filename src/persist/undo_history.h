// The undo history as the application frame drives it: the step lists of
// the toolbar, stepping back and forward, the controls that show what can
// be undone, clearing the history at exit, and the restore of a run that
// did not end normally.
//
// This is the history's least form while the undo files are not written:
// a step is its title (undo.h), stepping moves the position without
// changing the scene, and no crashed run is ever found.
#pragma once

#include <cstdint>

namespace hv {

// 0 when the undo list was opened last, 1 the redo list; a choice comes
// back as the command 300 + i.
inline std::int16_t UndoListKind = 0;

// The pop-up lists of the earlier (undo) and later (redo) steps.
void ShowUndoListMenu();
void ShowRedoListMenu();
// Makes step n - 1 current and applies it.
void JumpToUndoStep(int step);
// -1 undo, +1 redo, 0 apply the current step again.
void StepUndo(int direction);
// Enables or greys the undo and redo buttons and menu items.
void UpdateUndoControls();
// Deletes every step and empties the history (at exit).
void ClearUndoHistory();
// Offers to restore a run that did not end normally; true when one was
// restored.
bool RestoreFromActivityLog();

}  // namespace hv
