// Particle emission (particle_emission.h).
//
// Contents: set-up and tear-down / random sequence / directions / emitter
// step / 2-D emission / life step
#include "render/particle_emission.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "animation/evaluation.h"
#include "core/capacity.h"
#include "core/frames.h"
#include "core/maths.h"
#include "core/particle_systems.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/render_buffers.h"
#include "render/particle_dynamics.h"
#include "render/particle_ground.h"
#include "render/particle_objects.h"
#include "render/particles.h"
#include "render/render_settings.h"

namespace hv {

namespace {

// Set-up, pre-roll and the emitter step share this test, so a system that emits is one whose
// random state and next frame were reset, as long as its switch and reference object stay the same
// during the run.
bool SystemTakesPart(int s) {
  return ParticleSystemRecords[std::size_t(s)].On != 0 &&
         IsPlainObjectIndex(ParticleReferenceObject[std::size_t(s)]);
}

// Systems are numbered from 1, and the loops run up to this value. The clamp keeps a larger count
// from indexing past the per-system arrays.
int SystemCount() { return std::clamp<int>(ParticleSystemCount, 0, ParticleSystemCapacity); }

}  // namespace

// ---- Set-up and tear-down ----------------------------------------------------------

bool PrepareParticleEmitters() {
  // Counted before any test, so even a run without particles invalidates a simulation kept from an
  // earlier one.
  ++ParticleRunCount;
  ParticlesInUse = 0;
  if (ParticleSystemCount > 0 && ParticleSystemOn != 0) {
    for (int s = 1; s <= SystemCount(); ++s) {
      if (!SystemTakesPart(s)) continue;
      ParticlesInUse = 1;
      EmitterRandomState[std::size_t(s)] = ParticleSystemArrays.RandomSeed[std::size_t(s)];
      NextEmitFrame[std::size_t(s)] = ParticleSystemArrays.StartFrame[std::size_t(s)];
      EmitStepsLeft[std::size_t(s)] = 0;
    }
  }
  if (ParticlesInUse) {
    EnsureLatticeNoiseTables();  // the turbulence reads them
    ParticleObjectNameCounter = 0;
    ParticleBatchCounter = 0;
    ParticleFacetTotal = 0;
    ParticleObjectCount = 0;
    for (int o = 0; o <= ObjectCount; ++o) ObjectIsParticleInstance[std::size_t(o)] = 0;
    ParticleInstancesOn = 0;
    ParticleSimulationActive = 1;
  }
  return ParticlesInUse != 0;
}

int ParticlePreRollStartFrame(int firstFrame) {
  int start = firstFrame;
  if (ParticleSystemCount <= 0 || ParticleSystemOn == 0) return start;
  for (int s = 1; s <= SystemCount(); ++s) {
    if (!SystemTakesPart(s) || ParticleSystemArrays.EndFrame[std::size_t(s)] < firstFrame) continue;
    // Only lowers the start, and never below frame 1. With firstFrame 10 and start frames -5 and
    // 20, the first system gives 1 and the second changes nothing.
    start = std::min(start, std::max(1, ParticleSystemArrays.StartFrame[std::size_t(s)]));
  }
  return start;
}

void StepParticleFrame() {
  if (!ParticlesInUse) return;
  // The movement is measured against the frames recorded at the end of the step before, so
  // recording comes last. Emission follows the dynamics, so a new particle stays at its start
  // position, with its full life, until the next frame.
  ApplySourceMovement();
  StepDynamics();
  StepParticleEmitters();
  RecordSourceFrames();
}

void EndParticleSimulation() {
  if (ParticleObjectCount > 0) {
    std::vector<int> rows;
    for (int k = ParticleObjectCount; k >= 1; --k) rows.push_back(k);
    RemoveParticleObjects(std::move(rows));
  }
  ClearParticles();
  // Depends on ParticlesInUse, so it must run before the flag is cleared below.
  if (ParticlesInUse) EnsureGeometryCapacity(0, 0);
  ParticlesInUse = 0;
  ParticleObjectsRemoved = 0;
  ParticleSimulationActive = 0;
  ParticleInstancesOn = 0;
  ParticleFacetTotal = 0;
}

// ---- Random sequence -------------------------------------------------------------

// Each number is a hash of the one before (seeded by the system's seed), so
// the sequence is fixed by the seed and spread evenly over [0, 1).
double NextEmitterRandom(int s) {
  // The number returned is also the next state, so each value depends on how many draws the system
  // made before it. Adding, dropping or reordering a draw anywhere changes everything that system
  // emits afterwards.
  double& state = EmitterRandomState[std::size_t(std::clamp(s, 0, ParticleSystemCapacity))];
  std::uint64_t z = std::bit_cast<std::uint64_t>(-state) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // Keeps the top 53 bits and divides by 2^53. A double holds these exactly, and the largest
  // result stays below 1.
  state = double(z >> 11) * (1.0 / 9007199254740992.0);
  return state;
}

double VariedReal(int s, double base, double variance) {
  // r = 0 gives base + variance, and r near 1 approaches base - variance. With base 10, variance 2
  // and r = 0.25 the result is 11. A number is drawn even when the variance is 0, so the sequence
  // does not shift.
  return base + variance - 2.0 * NextEmitterRandom(s) * variance;
}

std::int32_t VariedInteger(int s, std::int32_t base, std::int32_t variance) {
  const double r = NextEmitterRandom(s);
  // The sum is formed in 64 bits so that it cannot overflow before the subtraction. With base 10
  // and variance 1, r below 0.25 gives 11, r from 0.25 up to 0.75 gives 10 and the rest gives 9,
  // so the two end values are half as likely as the middle one.
  return std::int32_t(std::int64_t(base) + variance - std::llround(2.0 * r * variance));
}

// ---- Directions ----------------------------------------------------------------------

EmitterFrame LoadEmitterFrame(int object, bool display) {
  EmitterFrame f;
  // An index outside the scene returns a zero origin and zero axes.
  if (object < 1 || object > ObjectCount) return f;
  const AxisFrame& a = display ? ObjectAxisFrameDisplay[std::size_t(object)] : ObjectAxisFrame[std::size_t(object)];
  // Entry 6 is the origin. Entries 0 to 5 are three pairs of end points, and axis k runs from
  // entry 2k to entry 2k + 1.
  f.Origin = a[6];
  for (int k = 0; k < 3; ++k) {
    Coords3 v{a[std::size_t(2 * k + 1)][0] - a[std::size_t(2 * k)][0], a[std::size_t(2 * k + 1)][1] - a[std::size_t(2 * k)][1],
              a[std::size_t(2 * k + 1)][2] - a[std::size_t(2 * k)][2]};
    // An axis collapsed to a point has no direction to normalise, so the matching scene axis
    // replaces it.
    if (std::abs(v[0]) + std::abs(v[1]) + std::abs(v[2]) <= 1e-12) v = {k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0};
    NormalizeVector(v[0], v[1], v[2]);
    f.Axes[std::size_t(k)] = v;
  }
  return f;
}

void PickEmissionDirection(int s, const EmitterFrame& frame) {
  // Choices 0 to 2 are the three axes forwards and 3 to 5 the same axes backwards: 4 gives axis 1
  // with sign -1. Larger values count as 5.
  const int choice = std::min<int>(ParticleSystemArrays.EmissionAxis[std::size_t(s)], 5);
  const int axis = choice % 3;
  const double sign = choice >= 3 ? -1.0 : 1.0;
  const Coords3& b = frame.Axes[std::size_t(axis)];
  Coords3 base{sign * b[0], sign * b[1], sign * b[2]};
  const int cone = ParticleSystemArrays.ConeAngle[std::size_t(s)];
  // Returns without drawing, whereas an open cone uses three numbers for each direction.
  if (cone == 0) {
    EmissionDirection = base;
    return;
  }
  double d = 1 - 2 * NextEmitterRandom(s), c = 1 - 2 * NextEmitterRandom(s);
  // With both weights 0 there would be no axis to turn about.
  if (d == 0 && c == 0) d = 1;
  // A and B are the two axes other than the emission axis, so their mix is a turning axis across
  // the base direction.
  const Coords3& A = frame.Axes[std::size_t(axis == 0 ? 1 : 0)];
  const Coords3& B = frame.Axes[std::size_t(axis == 2 ? 1 : 2)];
  const double tx = d * A[0] + c * B[0], ty = d * A[1] + c * B[1], tz = d * A[2] + c * B[2];
  // The cone angle is the largest tilt away from the base direction, not the full opening. The
  // tilt itself is drawn evenly, so directions crowd towards the middle of the cone.
  const double angle = NextEmitterRandom(s) * cone * DegreesToRadians;
  MatrixTable turn;
  SetArbitraryAxisRotation(tx, ty, tz, angle, turn);
  // Row-vector form: p' = p T.
  Coords3 out{};
  for (int j = 1; j <= 3; ++j)
    out[std::size_t(j - 1)] = base[0] * turn[1][j] + base[1] * turn[2][j] + base[2] * turn[3][j];
  NormalizeVector(out[0], out[1], out[2]);
  EmissionDirection = out;
}

Coords3 DrawStartOffset(int s) {
  // The extents are half sizes, measured from the centre along the scene axes; the caller adds the
  // offset to the origin without turning it.
  const Real3& e = ParticleSystemArrays.EmissionExtent[std::size_t(s)];
  if (ParticleSystemArrays.EllipsoidEmission[std::size_t(s)] != 0) {
    // A few hundred tries cover any sequence; the centre is the fallback.
    for (int tries = 0; tries < 1000; ++tries) {
      // Draws points in a cube until one lies in the unit sphere, which about 52 in 100 do, then
      // stretches it, so the ellipsoid fills evenly. Each try uses three numbers.
      const double a = 2 * NextEmitterRandom(s) - 1, b = 2 * NextEmitterRandom(s) - 1, c = 2 * NextEmitterRandom(s) - 1;
      if (a * a + b * b + c * c <= 1) return {a * e[0], b * e[1], c * e[2]};
    }
    return {};
  }
  // Separate declarators fix the order of the three draws; as arguments of one call they could be
  // evaluated in any order.
  const double a = NextEmitterRandom(s), b = NextEmitterRandom(s), c = NextEmitterRandom(s);
  return {e[0] - 2 * a * e[0], e[1] - 2 * b * e[1], e[2] - 2 * c * e[2]};
}

// ---- Emitter step ------------------------------------------------------------------

namespace {

// Whether this frame is the first step of a divided frame.
bool FirstStepOfFrame(int f) {
  // With 2 blur steps and fields on, a frame has 2 * (2 + 1) = 6 steps, and the first ones are 1,
  // 7, 13. The blur-only case needs mb > 0, since f % 1 can never be 1.
  const int mb = MotionBlurSteps;
  if (ParticleMotionBlurActive && ParticleFieldsActive) return f % (2 * (mb + 1)) == 1;
  if (ParticleMotionBlurActive && mb > 0) return f % (mb + 1) == 1;
  if (ParticleFieldsActive) return f % 2 == 1;
  return true;
}

void EmitOnce(int s) {
  if (ParticleSystemRecords[std::size_t(s)].TwoD) Emit2DParticles(s);
  else EmitParticleObjects(s);
}

}  // namespace

void StepParticleEmitters() {
  DropGridsBuilt = 0;
  const int f = CurrentFrame;
  for (int s = 1; s <= SystemCount(); ++s) {
    if (!SystemTakesPart(s)) continue;
    const std::size_t i = std::size_t(s);
    if (ParticleSpritesOnly && !ParticleSystemRecords[i].TwoD) continue;
    // A system that ends before the render starts does not emit during the pre-roll either.
    if (ParticleSystemArrays.EndFrame[i] < f || ParticleSystemArrays.EndFrame[i] < RenderStartFrame) {
      NextEmitFrame[i] = -1;
      continue;
    }
    // Tests for equality, so the frames must be stepped one by one: a skipped emission frame would
    // not be caught up later.
    if (NextEmitFrame[i] == f) {
      EmitOnce(s);
      const int interval = ParticleSystemArrays.EmissionInterval[i];
      if (interval != 0) {
        NextEmitFrame[i] = VariedInteger(s, f + interval, ParticleSystemArrays.EmissionIntervalVariance[i]);
        const int spread = ParticleSystemArrays.EmissionSpread[i];
        // The emission just made counts as the first of the spread: a spread of 4 without variance
        // leaves 3 more. An emission that falls due earlier replaces whatever is left.
        EmitStepsLeft[i] = spread > 1
                               ? std::int16_t(VariedInteger(s, spread, ParticleSystemArrays.EmissionSpreadVariance[i]) - 1)
                               : std::int16_t(0);
      } else {
        // An interval of 0 means a single emission, without a spread.
        NextEmitFrame[i] = -1;
        EmitStepsLeft[i] = 0;
      }
    } else if (EmitStepsLeft[i] > 0 && FirstStepOfFrame(f)) {
      EmitOnce(s);
      --EmitStepsLeft[i];
    }
  }
}

// ---- 2-D emission ------------------------------------------------------------------

void Emit2DParticles(int s) {
  const std::size_t i = std::size_t(s);
  std::int32_t n = VariedInteger(s, ParticleSystemArrays.EmissionCount[i], ParticleSystemArrays.EmissionCountVariance[i]);
  // Limits the batch to the room left. The variance can also bring the count to 0 or below, which
  // ends the emission here.
  n = std::min<std::int32_t>(n, MaxParticles2D - ParticleCount);
  if (n < 1) return;
  const bool drop = ParticleSystemArrays.DropOn[i] != 0;
  if (drop && !DropGridsBuilt) {
    BuildDropGrids();
    DropGridsBuilt = 1;
  }
  if (ParticleRecords.empty()) ParticleRecords.resize(1);
  // Slot 0 stays unused and live particles occupy 1 to ParticleCount. Room is made for the whole
  // batch and trimmed after the loop.
  ParticleRecords.resize(std::size_t(ParticleCount) + 1 + std::size_t(n));
  ++ParticleBatchCounter;
  const EmitterFrame frame = LoadEmitterFrame(ParticleReferenceObject[i], false);
  const int f = CurrentFrame;
  std::int32_t made = 0, discarded = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    PickEmissionDirection(s, frame);
    const Coords3 D = EmissionDirection;
    Coords3 P;
    if (ParticleSystemArrays.PlaceAlongVector[i]) {
      const double r = NextEmitterRandom(s) * ParticleSystemArrays.VectorDistance[i];
      P = {r * D[0], r * D[1], r * D[2]};
    } else {
      P = DrawStartOffset(s);
    }
    double x = frame.Origin[0] + P[0], y = frame.Origin[1] + P[1], z = frame.Origin[2] + P[2];
    if (drop) {
      if (!DropOntoGround(0, s, x, y, z)) {
        // The slot is reused by the next particle, because made does not advance, but the random
        // numbers already drawn stay spent.
        ++discarded;
        continue;
      }
      y += 0.01;
    }
    ParticleRecord& p = ParticleRecords[std::size_t(ParticleCount + 1 + made)];
    p = ParticleRecord{};
    p.X = x;
    p.Y = y;
    p.Z = z;
    p.DirectionX = float(D[0]);
    p.DirectionY = float(D[1]);
    p.DirectionZ = float(D[2]);
    p.System = std::int16_t(s);
    p.Batch = ParticleBatchCounter;
    if (ParticleSystemArrays.Lifetime[i] != 0) {
      // The lower bound is 1 because a remaining life of 0 marks an ended particle; the upper
      // bound is what 16 bits hold.
      const std::int32_t life = std::clamp<std::int32_t>(
          VariedInteger(s, ParticleSystemArrays.Lifetime[i], ParticleSystemArrays.LifetimeVariance[i]), 1, 32767);
      p.Lifetime = p.RemainingLife = std::int16_t(life);
      // A particle that would end before the first rendered frame is cut to one step, so the
      // pre-roll need not carry it. Born at frame 10 with life 20, it would reach 30; with a
      // render start of 50 it gets 1.
      if (p.RemainingLife + f < RenderStartFrame) p.RemainingLife = 1;
    }
    p.Speed = float(VariedReal(s, ParticleSystemArrays.Velocity[i], ParticleSystemArrays.VelocityVariance[i]));
    p.Acceleration = float(VariedReal(s, ParticleSystemArrays.Acceleration[i], ParticleSystemArrays.AccelerationVariance[i]));
    p.WhirlwindInnerVelocity =
        float(VariedReal(s, ParticleSystemArrays.WhirlwindInnerVelocity[i], ParticleSystemArrays.WhirlwindInnerVelocityVariance[i]));
    p.WhirlwindOuterVelocity =
        float(VariedReal(s, ParticleSystemArrays.WhirlwindOuterVelocity[i], ParticleSystemArrays.WhirlwindOuterVelocityVariance[i]));
    p.Reflexion = float(VariedReal(s, ParticleSystemArrays.Reflexion[i], ParticleSystemArrays.ReflexionVariance[i]));
    if (ParticleSystemArrays.IntensityDecreaseOn[i])
      p.IntensityDecrease =
          float(VariedReal(s, ParticleSystemArrays.IntensityDecrease[i], ParticleSystemArrays.IntensityDecreaseVariance[i]));
    p.Intensity = 1.0f;
    ++made;
  }
  ParticleCount += made;
  // Reached when every particle of the batch was discarded and none was alive before.
  if (ParticleCount == 0) {
    ClearParticles();
    return;
  }
  ParticlesExist = 1;
  ParticleRecords.resize(std::size_t(ParticleCount) + 1);
  if (discarded > 10000) ParticleRecords.shrink_to_fit();
}

// ---- Life step ------------------------------------------------------------------------

void RemoveEndedParticles() {
  if (ParticleCount <= 0) return;
  std::int32_t kept = 0;
  for (std::int32_t k = 1; k <= ParticleCount; ++k) {
    const ParticleRecord& p = ParticleRecords[std::size_t(k)];
    if (p.RemainingLife == 0) continue;
    // Until the first removal every particle stays where it is.
    if (++kept != k) ParticleRecords[std::size_t(kept)] = p;
  }
  if (kept == ParticleCount) return;
  if (kept == 0) {
    ClearParticles();
    return;
  }
  ParticleCount = kept;
  ParticleRecords.resize(std::size_t(kept) + 1);
}

void ClearParticles() {
  // Slot 0 goes as well; the next 2-D emission creates it again.
  ParticleRecords.clear();
  ParticleRecords.shrink_to_fit();
  ParticleCount = 0;
  ParticlesExist = 0;
}

}  // namespace hv
