// Undo bookkeeping. Until the snapshot files are written a step is its title
// alone; the titles are what the undo menus and the activity log show.
#include "persist/undo.h"

namespace hv {

void PushUndoStep(const std::string& title) {
  // A new step after an undo drops the steps that could have been redone.
  if (UndoCurrent < UndoCount) UndoTitles.resize(static_cast<std::size_t>(UndoCurrent));
  UndoTitles.push_back(title);
  UndoCount = static_cast<int>(UndoTitles.size());
  UndoCurrent = UndoCount;
}

}  // namespace hv
