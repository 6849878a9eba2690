// Whether the scene has changes that are not saved.
#pragma once

#include <cstdint>

namespace hv {

// 0xff while the scene has unsaved changes, 0 after a save or load.
inline std::uint8_t SceneModified = 0;

}  // namespace hv
