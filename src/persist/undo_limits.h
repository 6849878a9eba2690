// Keeping the undo history within its limits when the Options dialog
// lowers them: the step count (UndoMax) and the memory of the step files
// (UndoMemoryMax megabytes).
//
// This is the least form until the undo history writes step files: a step
// is its title (undo.h) and has no size, so the memory limit drops nothing.
#pragma once

#include <cstdint>

namespace hv {

// Deletes the oldest step; the others move down one place and the current
// step goes down with them (it stays at 1 while any step is left).
void DropOldestUndoStep();
// While more than 6 steps are held and their files pass UndoMemoryMax MB,
// drops the oldest.
void TrimUndoToMemoryLimit();

// The limits themselves (the settings file keeps them).
inline std::int32_t UndoMax = 20;          // ">UNDOMAX": steps kept
inline std::int32_t UndoMemoryMax = 500;   // ">UNDOMEMMAX": megabytes of undo files

}  // namespace hv
