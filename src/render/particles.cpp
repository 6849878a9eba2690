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

void InitParticleSystem(int system) {
  if (system < 0 || system > ParticleSystemCapacity) return;
  const std::size_t n = static_cast<std::size_t>(system);
  ParticleSystemRecords[n] = ParticleSystemRecord{};
  ParticleSystemArrayTable& a = ParticleSystemArrays;
  a.Name[n] = ParticleSystemNameText + std::to_string(std::max(system, 1));
  a.Description[n] = ParticleSystemDescriptionText;
  a.ReferenceObject[n] = 0;
  a.EmissionCount[n] = 1;
  a.EmissionCountVariance[n] = 0;
  a.StartFrame[n] = 1;
  a.EndFrame[n] = 9999;
  a.EmissionInterval[n] = 0;
  a.EmissionIntervalVariance[n] = 0;
  a.EmissionSpread[n] = 0;
  a.EmissionSpreadVariance[n] = 0;
  a.Lifetime[n] = 0;
  a.LifetimeVariance[n] = 0;
  a.RandomSeed[n] = 1.0;
  a.EllipsoidEmission[n] = 0;
  a.EmissionExtent[n] = {0, 0, 0};
  a.DropOn[n] = 0;
  a.DropHeightRange[n] = {-99999, 99999};
  a.DropAngleRange[n] = {0, 89};
  a.VectorDistance[n] = 0;
  a.StartRotation[n] = {0, 0, 0};
  a.StartScale[n] = 1.0;
  a.StartScaleVariance[n] = 0;
  a.PlaceAlongVector[n] = 0;
  a.EmissionAxis[n] = 4;
  a.ConeAngle[n] = 0;
  a.Velocity[n] = 0;
  a.VelocityVariance[n] = 0;
  a.RotationSpeed[n] = {0, 0, 0};
  a.RotationSpeedVariance[n] = {0, 0, 0};
  a.AddObjectMovement[n] = 0;
  a.Acceleration[n] = 0;
  a.AccelerationVariance[n] = 0;
  a.AccelerationDirection[n] = 0;
  a.Friction[n] = 0;
  a.TurbulenceOn[n] = 0;
  a.TurbulenceStrength[n] = 0.25;
  a.WhirlwindOn[n] = 0;
  a.WhirlwindOrientation[n] = 0;
  a.WhirlwindInnerVelocity[n] = 15;
  a.WhirlwindInnerVelocityVariance[n] = 0;
  a.WhirlwindOuterVelocity[n] = 15;
  a.WhirlwindOuterVelocityVariance[n] = 0;
  a.IntensityDecreaseOn[n] = 0;
  a.IntensityDecrease[n] = 0.01;
  a.IntensityDecreaseVariance[n] = 0;
  a.PulseOn[n] = 0;
  a.CollisionTestOn[n] = 0;
  a.CollisionTestMode[n] = 0;
  a.Reflexion[n] = 1.0;
  a.ReflexionVariance[n] = 0;
}

}  // namespace hv
