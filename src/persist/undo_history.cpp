// The least form of the undo history: positions and titles only.
#include "persist/undo_history.h"

#include <algorithm>

#include "persist/undo.h"

namespace hv {

// The lists need the undo files to show anything worth choosing.
void ShowUndoListMenu() { UndoListKind = 0; }
void ShowRedoListMenu() { UndoListKind = 1; }

void JumpToUndoStep(int step) {
  UndoCurrent = std::clamp(step - 1, 0, UndoCount);
  StepUndo(0);
}

void StepUndo(int direction) {
  UndoCurrent = std::clamp(UndoCurrent + (direction < 0 ? -1 : direction > 0 ? 1 : 0), 0, UndoCount);
}

void UpdateUndoControls() {}

void ClearUndoHistory() {
  UndoTitles.clear();
  UndoCount = 0;
  UndoCurrent = 0;
  UpdateUndoControls();
}

bool RestoreFromActivityLog() { return false; }

}  // namespace hv
