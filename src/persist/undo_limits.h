// Keeping the undo history within its limits: the step count (UndoMax) and
// the memory of the step files (UndoMemoryMax megabytes). The push keeps
// them; the Options dialog calls both after lowering a limit.
#pragma once

#include <cstdint>

namespace hv {

// The limits themselves (the settings file keeps them). UndoMax is one more
// than the steps the Options dialog shows: 6..99.
inline std::int32_t UndoMax = 20;         // ">UNDOMAX": steps kept
inline std::int32_t UndoMemoryMax = 500;  // ">UNDOMEMMAX": megabytes of undo files
// At least this many steps stay, however large.
constexpr int UndoStepsAlwaysKept = 6;

// Drops the oldest step: step 1, or step 2 when step 2 is a selection or
// view step (step 1 stays the whole scene under it). The later steps move
// down one place and the current step moves down with them (never below 1).
void DropOldestUndoStep();
// While more than UndoStepsAlwaysKept steps are held and their files pass
// UndoMemoryMax MB, drops the oldest.
void TrimUndoToMemoryLimit();

}  // namespace hv
