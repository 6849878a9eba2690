// The particle systems' defaults and copies (particle_systems.h).
#include "core/particle_systems.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/scene.h"

namespace hv {

// Sets one slot of the particle systems' settings to its defaults, copies one slot to another,
// reads the layout numbers kept inside a particle object and turns gathered extents into an
// object's centre and box. A system's settings share one index across ParticleSystemRecords and
// the columns of ParticleSystemArrays, so the reset and the copy both have to cover the record and
// the arrays. For the bounds, a fresh RunningBounds takes points first and SetObjectBoundsFromBox
// then writes the result. Indices out of range make these functions return without writing, or
// return false or 0.
void InitParticleSystem(int system) {
  if (system < 0 || system > ParticleSystemCapacity) return;
  const std::size_t n = static_cast<std::size_t>(system);
  ParticleSystemRecords[n] = ParticleSystemRecord{};
  ParticleSystemArrayTable& a = ParticleSystemArrays;
  // Slots 0 and 1 both end in 1, slot 7 ends in 7. The text is joined at the time of the call, so
  // a later change of ParticleSystemNameText does not reach names already made.
  a.Name[n] = ParticleSystemNameText + std::to_string(std::max(system, 1));
  a.Description[n] = ParticleSystemDescriptionText;
  a.ReferenceObject[n] = 0;
  a.EmissionCount[n] = 1;
  a.EmissionCountVariance[n] = 0;
  a.StartFrame[n] = 1;
  a.EndFrame[n] = 9999;
  // Together with a count of 1, start frame 1 and lifetime 0, this describes a single emission of
  // one endless particle.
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
  // Counting +X, +Y, +Z, -X, -Y, -Z from 0, axis 4 is -Y of the reference object's frame.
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

bool IsPlainObjectIndex(int object) {
  // The range test must come first: it guards the array read, and since KindMesh is 0, an unused
  // slot still holding its initial 0 would otherwise pass as a mesh.
  return object >= 1 && object <= ObjectCount && ObjectKind[std::size_t(object)] == KindMesh;
}

void CopyParticleSystem(int from, int to) {
  // Slot 0 is accepted on both sides, so the work slot can be filled from a system or stored into
  // one.
  if (from < 0 || from > ParticleSystemCapacity || to < 0 || to > ParticleSystemCapacity || from == to) return;
  const std::size_t f = std::size_t(from), t = std::size_t(to);
  ParticleSystemRecords[t] = ParticleSystemRecords[f];
  // One slot of every per-system array (a new array needs its line here).
  ParticleSystemArrayTable& a = ParticleSystemArrays;
  // The generic parameter lets one lambda serve columns of strings, numbers and small arrays; it
  // takes the column by reference, because a copy would leave the table unchanged.
  const auto copy = [f, t](auto& column) { column[t] = column[f]; };
  copy(a.Name); copy(a.Description); copy(a.ReferenceObject); copy(a.EmissionCount);
  copy(a.EmissionCountVariance); copy(a.StartFrame); copy(a.EndFrame); copy(a.EmissionInterval);
  copy(a.EmissionIntervalVariance); copy(a.EmissionSpread); copy(a.EmissionSpreadVariance);
  copy(a.Lifetime); copy(a.LifetimeVariance); copy(a.RandomSeed); copy(a.EllipsoidEmission);
  copy(a.EmissionExtent); copy(a.DropOn); copy(a.DropHeightRange); copy(a.DropAngleRange);
  copy(a.VectorDistance); copy(a.StartRotation); copy(a.StartScale); copy(a.StartScaleVariance);
  copy(a.PlaceAlongVector); copy(a.EmissionAxis); copy(a.ConeAngle); copy(a.Velocity);
  copy(a.VelocityVariance); copy(a.RotationSpeed); copy(a.RotationSpeedVariance);
  copy(a.AddObjectMovement); copy(a.Acceleration); copy(a.AccelerationVariance);
  copy(a.AccelerationDirection); copy(a.Friction); copy(a.TurbulenceOn); copy(a.TurbulenceStrength);
  copy(a.WhirlwindOn); copy(a.WhirlwindOrientation); copy(a.WhirlwindInnerVelocity);
  copy(a.WhirlwindInnerVelocityVariance); copy(a.WhirlwindOuterVelocity);
  copy(a.WhirlwindOuterVelocityVariance); copy(a.IntensityDecreaseOn); copy(a.IntensityDecrease);
  copy(a.IntensityDecreaseVariance); copy(a.PulseOn); copy(a.CollisionTestOn); copy(a.CollisionTestMode);
  copy(a.Reflexion); copy(a.ReflexionVariance);
}

int ParticleCopyCount(int object) {
  if (object < 1 || object > ObjectCount || !ObjectIsParticleInstance[std::size_t(object)]) return 0;
  // Steps back from the last point to the first of the five object state points. Two copies of an
  // 8-point source take 2 * 19 + 5 = 43 points; if they are points 1..43, this reads point 43 - 5
  // + 1 = 39, whose x holds 2. Rounding turns the stored real into a count.
  return int(std::lround(PointDisplayX[ObjectLastPoint[std::size_t(object)] - ObjectStatePoints + 1]));
}

int ParticleBlockSize(int object) {
  if (object < 1 || object > ObjectCount || !ObjectIsParticleInstance[std::size_t(object)]) return 0;
  // Same state point as in ParticleCopyCount, but its y: 8 + 11 = 19 in that example.
  return int(std::lround(PointDisplayY[ObjectLastPoint[std::size_t(object)] - ObjectStatePoints + 1]));
}

void RunningBounds::Take(double x, double y, double z) {
  // Both ends are updated for each point, so the first one replaces the inverted start values on
  // both sides. All three axes move together, which is why Empty can judge by x alone.
  MinX = std::min(MinX, x), MaxX = std::max(MaxX, x);
  MinY = std::min(MinY, y), MaxY = std::max(MaxY, y);
  MinZ = std::min(MinZ, z), MaxZ = std::max(MaxZ, z);
}

void SetObjectBoundsFromBox(int object, const RunningBounds& b) {
  // An empty box still holds its inverted start values, so the object keeps its former bounds
  // instead.
  if (object < 1 || object > ObjectCount || b.Empty()) return;
  const std::size_t o = std::size_t(object);
  ObjectCentreDisplay[o] = {0.5 * (b.MinX + b.MaxX), 0.5 * (b.MinY + b.MaxY), 0.5 * (b.MinZ + b.MaxZ)};
  ObjectBoxDisplay[o] = {b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ};
  // The corner lies at the greatest y, so the y edge has to point down: for y from 2 to 5 the
  // corner has y 5 and the edge is -3.
  ObjectBoxFrameDisplay[o] = {Coords3{b.MinX, b.MaxY, b.MinZ}, Coords3{0, b.MinY - b.MaxY, 0},
                              Coords3{b.MaxX - b.MinX, 0, 0}, Coords3{0, 0, b.MaxZ - b.MinZ}};
  // The object is not keyed: its current state is its display state.
  ObjectCentre[o] = ObjectCentreDisplay[o];
  ObjectBox[o] = ObjectBoxDisplay[o];
  ObjectBoxFrame[o] = ObjectBoxFrameDisplay[o];
}

}  // namespace hv
