// The undo limits (undo_limits.h).
#include "persist/undo_limits.h"

#include <algorithm>

#include "persist/undo.h"

namespace hv {

void DropOldestUndoStep() {
  if (UndoCount <= 0) return;
  const bool partialSecond = UndoCount >= 2 && UndoStepKindOfTitle(UndoTitle[2]) != UndoStepKind::Scene;
  const int dropped = partialSecond ? 2 : 1;
  RemoveUndoStep(dropped);
  // The scene still shows the state it showed: that step is one place lower
  // now (when the current step itself went, the one below it stands in).
  if (UndoCurrent >= dropped) UndoCurrent = std::max(UndoCurrent - 1, UndoCount > 0 ? 1 : 0);
  UndoCurrent = std::min(UndoCurrent, UndoCount);
}

void TrimUndoToMemoryLimit() {
  const std::int64_t limit = std::int64_t(std::max(UndoMemoryMax, 1)) * 1048576;
  auto sum = [] {
    std::int64_t total = 0;
    for (int i = 1; i <= UndoCount; ++i) total += std::max(UndoSize[std::size_t(i)], 0);
    return total;
  };
  while (UndoCount > UndoStepsAlwaysKept && sum() > limit) DropOldestUndoStep();
}

}  // namespace hv
