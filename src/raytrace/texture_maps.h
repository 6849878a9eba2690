// The image maps of the scene's materials (up to 20 slots), loaded before a
// render or a material preview.
#pragma once

#include <cstdint>

#include "core/requests.h"

namespace hv {

// TextureMapsStale, set when shown objects or their materials change, is
// one of the scene model's request flags (core/requests.h).
// Set by the loader while maps are loaded.
inline std::uint8_t TextureMapsLoaded = 0;

// (Re)loads the maps used by the drawn objects' materials, so that a freed
// or moved material slot holds no stale map; clears TextureMapsStale.
void LoadSceneTextureMaps();
// Frees every loaded map (at exit).
void FreeSceneTextureMaps();

}  // namespace hv
