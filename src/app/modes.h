// The main loop's mode word and the words the modes hand each other.
// Header-only so that the Qt-free libraries read and set them without
// linking the application.
#pragma once

#include <cstdint>

namespace hv {

// 1 and 2 the edit mode's variants, 3 scale, 4 rotate, 5 and 8 the profile
// editor, 6 camera, 7 point and facet editing, 9 deformation, 10 bones.
inline std::int16_t EditorMode = 1;
inline std::int16_t PreviousEditorMode = 1;
inline std::int32_t ModeChangeRequest = 0;
// Set by edits: the running mode refreshes its panel, counts and buttons.
inline std::int32_t ModeRefreshRequest = 0;

}  // namespace hv
