// The undo history: every editing command records one step under a title
// before (or right after) it changes the scene.
#pragma once

#include <string>
#include <vector>

namespace hv {

inline int UndoCount = 0;    // steps held
inline int UndoCurrent = 0;  // the step the scene is at

// Titles of the steps held, oldest first (entry i - 1 for step i).
inline std::vector<std::string> UndoTitles;

// Records a step under the title.
void PushUndoStep(const std::string& title);

}  // namespace hv
