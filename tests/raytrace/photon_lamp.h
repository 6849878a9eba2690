// The photon values of the lamp over the glass-ball caustic scenes, which
// the photon tests, the effects benchmark and tools/caustic_scene all
// build: it shoots `photons` global photons and `causticFactor` times as
// many at the caustic-focusing objects, both maps at full energy, lighting
// out to `maxDistance`.
#pragma once

#include <cstdint>

#include "environment/lights.h"

namespace hv::testing {

inline void MakeCausticPhotonLamp(LightRecord& lamp, std::int32_t photons, std::uint8_t causticFactor,
                                  std::int32_t maxDistance) {
  lamp.LightMaxDistance = maxDistance;
  lamp.PhotonNumber = photons;
  lamp.PhotonCaustics = 1;
  lamp.CausticPhotonFactor = causticFactor;
  lamp.PhotonEnergyCorrection = 1;
  lamp.CausticEnergyCorrection = 1;
}

}  // namespace hv::testing
