// The least form of the undo limits (undo_limits.h).
#include "persist/undo_limits.h"

#include <algorithm>

#include "persist/undo.h"

namespace hv {

void DropOldestUndoStep() {
  if (UndoCount <= 0 || UndoTitles.empty()) return;
  UndoTitles.erase(UndoTitles.begin());
  UndoCount = int(UndoTitles.size());
  // The scene stays at the state it is at: that step is now one place lower.
  UndoCurrent = UndoCount == 0 ? 0 : std::clamp(UndoCurrent - 1, 1, UndoCount);
}

void TrimUndoToMemoryLimit() {}

}  // namespace hv
