// Texture-map loading. No material names an image map yet, so a reload has
// nothing to read; what callers rely on is that nothing stale stays marked.
#include "raytrace/texture_maps.h"

namespace hv {

void LoadSceneTextureMaps() { TextureMapsStale = 0; }

void FreeSceneTextureMaps() { TextureMapsLoaded = 0; }

}  // namespace hv
