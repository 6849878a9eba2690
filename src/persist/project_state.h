// Whether the scene has changes that are not saved.
#pragma once

#include <cstdint>

#include "core/requests.h"

namespace hv {

// SceneModified lives with the scene model's request flags
// (core/requests.h).

}  // namespace hv
