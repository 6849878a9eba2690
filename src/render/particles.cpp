// Defaults of the particle systems and their texts.
#include "render/particles.h"

#include <algorithm>

#include "ui/language.h"

namespace hv {

void LoadParticleSystemTexts() {
  // The shared text table is overwritten by every section load, so the two
  // texts are kept apart for the run.
  LoadLanguageSection(48, 1, 2);
  ParticleSystemNameText = LanguageTexts[1];
  ParticleSystemDescriptionText = LanguageTexts[2];
}

void InitialiseParticleSystems() {
  LoadParticleSystemTexts();
  ParticleSystemCount = 0;
  ParticleCount = 0;
  ParticlesExist = 0;
  ParticleRecords.clear();
  InitParticleSystem(0);
}

}  // namespace hv
