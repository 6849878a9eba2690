// Particle dynamics and forces (particle_dynamics.h).
//
// Contents: forces / step state / 2-D particles / source movement /
// particle objects / removal
#include "render/particle_dynamics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "animation/display_geometry.h"
#include "animation/evaluation.h"
#include "core/frames.h"
#include "core/objects.h"
#include "core/parallel.h"
#include "core/particle_systems.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "render/particle_collisions.h"
#include "render/particle_emission.h"
#include "render/particle_objects.h"
#include "render/particles.h"
#include "render/render_settings.h"
#include "core/state_owners.h"

namespace hv {

namespace {

// Held to at least 1, as the step divides by it throughout.
double Fps() { return std::max<double>(1, FramesPerSecond); }
double Mapping() { return std::max(CoordMapping, MinCoordMapping); }
const ParticleSystemArrayTable& Values() { return ParticleSystemArrays; }

}  // namespace

// ---- Forces ----------------------------------------------------------------------------

void NormaliseIntoStepState(double wx, double wy, double wz) {
  // Splits a velocity into length V and unit direction D: (3, 4, 0) becomes V = 5 and D = (0.6,
  // 0.8, 0). When no component exceeds 0.0001, V becomes 0 but D keeps its old value, so a
  // particle brought to rest still has a direction.
  ParticleStepState& st = StepState;
  if (std::abs(wx) > 0.0001 || std::abs(wy) > 0.0001 || std::abs(wz) > 0.0001) {
    const double l = std::sqrt(wx * wx + wy * wy + wz * wz);
    st.D = {wx / l, wy / l, wz / l};
    st.V = l;
  } else {
    st.V = 0;
  }
}

void ApplyParticleAcceleration(int source, int s) {
  // Move already holds the frame's travel at the starting speed, so each case changes the velocity
  // by a / fps and adds just the extra half of a / fps squared. With a = 50 at 25 frames a second,
  // the velocity gains 2 and the move 0.04.
  ParticleStepState& st = StepState;
  const double fps = Fps(), a = st.A;
  switch (Values().AccelerationDirection[std::size_t(s)]) {
    case 1: {
      // Without a valid source object there is no centre to be drawn to, and the step goes on
      // unaccelerated.
      if (source < 1 || source > ObjectCount) return;
      const Coords3& c = ObjectCentreDisplay[std::size_t(source)];
      const double rx = c[0] - st.P[0], ry = c[1] - st.P[1], rz = c[2] - st.P[2];
      const double r = std::sqrt(rx * rx + ry * ry + rz * rz);
      if (r == 0) return;
      // Divided by r because rx, ry and rz are the full offset to the centre; rx * f and its
      // fellows then form a vector of length a / fps. A negative a pushes away from the source.
      const double f = (a / fps) / r;
      NormaliseIntoStepState(rx * f + st.V * st.D[0], ry * f + st.V * st.D[1], rz * f + st.V * st.D[2]);
      const double g = 0.5 * a / (fps * fps) / r;
      st.Move[0] += g * rx;
      st.Move[1] += g * ry;
      st.Move[2] += g * rz;
      return;
    }
    case 2:
      // Pulls straight down the world's Y axis, whatever way the particle is heading.
      NormaliseIntoStepState(st.V * st.D[0], st.V * st.D[1] - a / fps, st.V * st.D[2]);
      st.Move[1] -= 0.5 * a / (fps * fps);
      return;
    default: {
      // Speeds up along the particle's own heading, so D stays as it is and needs no new
      // normalising.
      st.V += a / fps;
      const double g = 0.5 * (a / fps) / fps;
      for (int k = 0; k < 3; ++k) st.Move[std::size_t(k)] += g * st.D[std::size_t(k)];
      return;
    }
  }
}

void ApplyParticleFriction() {
  ParticleStepState& st = StepState;
  const double fps = Fps();
  // The loss grows with the square of the speed in unmapped units. With V = 10, mapping 1, K =
  // 0.05 and 25 frames a second it is 100 x 0.05 / 25 = 0.2, so V falls to 9.8 and the move
  // shortens by half of 0.2 / 25, that is 0.004.
  const double mv = st.V * Mapping();
  const double loss = mv * mv * st.K / fps;
  st.V = std::max(st.V - loss, 0.0);
  const double h = 0.5 * (loss / fps);
  const Coords3 c{h * st.D[0], h * st.D[1], h * st.D[2]};
  const double lc = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  const double ld = std::sqrt(st.Move[0] * st.Move[0] + st.Move[1] * st.Move[1] + st.Move[2] * st.Move[2]);
  // A correction as long as the move or longer would turn the particle round; friction brings it
  // to rest instead.
  if (lc < ld) {
    for (int k = 0; k < 3; ++k) st.Move[std::size_t(k)] -= c[std::size_t(k)];
  } else {
    st.Move = {};
    st.V = 0;
  }
}

void ApplyParticleTurbulence(double strength, double scale) {
  ParticleStepState& st = StepState;
  const double fps = Fps();
  // Time in twenty-fifths of a second, so the noise drifts at the same pace at other frame rates:
  // frame 60 at 30 frames a second gives 50.
  double t = CurrentFrame * 25.0 / fps;
  // With motion blur on, the frame number is divided by the sub-frames per frame; 5 in-between
  // steps divide by 6.
  if (ParticleMotionBlurActive) t /= (MotionBlurSteps + 1);
  const double T = ParticleFieldsActive ? t / 2 : t;
  // Time enters as an offset m on y and z, so the noise field slides past the particles while x
  // stays unshifted. Scale 2 and T = 10 give m = 2 x 5 x 1000 + 1000 = 11000.
  const double s = scale * 0.05, m = scale * (T * 0.5) * 1000 + 1000;
  const double x = st.P[0], y = st.P[1], z = st.P[2];
  double nx, ny, nz;
  LatticeNoise3DThree(SkyTurbulenceSlot, s * x, s * y, s * z, s * (y + m), s * (z + m), nx, ny, nz);
  // NormalizeVector and ScaleVector written out: a million particles call
  // them every frame.
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (length > 1e-9) {
    const double inverse = 1.0 / length;
    nx *= inverse, ny *= inverse, nz *= inverse;
  }
  // The speed per twenty-fifth of a second scales the push: strength 1 and V = 10 at 25 frames a
  // second turn the unit noise vector into one of length 2. At 0.01 or slower the unit vector goes
  // in unscaled, so a particle at rest is set moving too, whatever the strength.
  const double speed = st.V * 25 / fps;
  if (speed > 0.01) {
    const double factor = strength * 0.2 * speed;
    nx *= factor, ny *= factor, nz *= factor;
  }
  // Changes the velocity but not Move, so unlike acceleration and friction the turbulence shows in
  // the position from the next frame on.
  NormaliseIntoStepState(nx + st.V * st.D[0], ny + st.V * st.D[1], nz + st.V * st.D[2]);
}

void ApplyWhirlwind(int s, double inner, double outer, double cx, double cz, double radius) {
  // The radius is a divisor below. Written as a negated comparison, the test turns away a radius
  // that is not a number as well.
  if (!(radius > 1e-9)) return;
  ParticleStepState& st = StepState;
  const double dx = st.P[0] - cx, dz = st.P[2] - cz;
  const double r = std::sqrt(dx * dx + dz * dz);
  // The angle in degrees runs evenly from inner at the centre to outer at the radius, and on in
  // the same line beyond it. Inner 10, outer 2 and r half the radius give 6 degrees.
  double alpha = inner + (r / radius) * (outer - inner);
  if (Values().WhirlwindOrientation[std::size_t(s)] == 1) alpha = -alpha;
  alpha *= DegreesToRadians;
  const double ca = std::cos(alpha), sa = std::sin(alpha);
  // Adds the turned offset minus the offset itself, a turn about the vertical axis. A quarter turn
  // of the offset (10, 0) in x and z ends at (0, -10), so the move gains (-10, -10). V and D stay
  // untouched, so the whirl leaves no momentum behind.
  st.Move[0] += ca * dx + sa * dz - dx;
  st.Move[2] += -sa * dx + ca * dz - dz;
}

void Apply2DWhirlwind(int s, int particle, double cx, double cz, double radius) {
  const ParticleRecord& p = ParticleRecords[std::size_t(particle)];
  ApplyWhirlwind(s, p.WhirlwindInnerVelocity, p.WhirlwindOuterVelocity, cx, cz, radius);
}

// ---- Step state ----------------------------------------------------------------------

void LoadStepState(const Coords3& p, const Coords3& d, double speed, double friction, double acceleration,
                   double reflexion) {
  // Overwrites what the last particle left in the step state, Move included, so it has to run
  // before the forces. Speed 100 with mapping 4 at 25 frames a second gives V = 25 and a move of
  // length 1. V0 keeps the starting speed for the collision code.
  ParticleStepState& st = StepState;
  const double map = Mapping(), fps = Fps();
  st.P = p;
  st.D = d;
  st.V = st.V0 = speed / map;
  st.K = friction / map;
  st.A = acceleration / map;
  st.Reflexion = reflexion;
  st.Move = {st.V / fps * d[0], st.V / fps * d[1], st.V / fps * d[2]};
}

void ApplyParticleForces(int s, int source) {
  const std::size_t i = std::size_t(s);
  // The order matters: friction works on the speed acceleration has just produced, and turbulence
  // scales with what friction left.
  if (StepState.A != 0) ApplyParticleAcceleration(source, s);
  if (StepState.K != 0) ApplyParticleFriction();
  if (Values().TurbulenceOn[i])
    ApplyParticleTurbulence(Values().TurbulenceStrength[i], ParticleSystemRecords[i].TurbulenceScale);
}

void UpdateParticleIntensity(int s, double& intensity, double& decrease) {
  if (!Values().IntensityDecreaseOn[std::size_t(s)]) return;
  // The pulse turns round by flipping the sign of the decrease. Intensity 0.3 with decrease 0.2
  // goes to 0.1, then is held at 0 while the decrease becomes -0.2, and climbs from there until it
  // is held at 1. Without the pulse it stays at 0. Callers must store both values back.
  double v = intensity - decrease;
  if (Values().PulseOn[std::size_t(s)]) {
    if (v <= 0.001) {
      v = 0;
      decrease = -decrease;
    } else if (v >= 0.999) {
      v = 1;
      decrease = -decrease;
    }
  } else {
    v = std::max(v, 0.0);
  }
  intensity = v;
}

// ---- 2-D particles -------------------------------------------------------------------

namespace {

// A run of particles of one emission batch, with the centre and radius of
// the batch's whirlwind (found from the positions before the frame's move).
struct BatchRun {
  // A run reaches up to the slot before the next run's First; no end is stored.
  std::int32_t First = 1;
  double Cx = 0, Cz = 0, Radius = 0;
};

// Whether a particle's life ends with this frame's count: it leaves before
// the step (a life of 0 counts on to -1 and lasts).
bool EndsThisFrame(const ParticleRecord& p) { return p.RemainingLife == 1; }

// The batch runs of the particles that live on, over the slots as they
// stand (the particles that end this frame belong to no run and bound no
// whirlwind). Only a whirlwind reads a run, so without one none is needed.
std::vector<BatchRun> GatherBatchRuns() {
  std::vector<BatchRun> runs;
  std::int32_t batch = -1;
  for (std::int32_t k = 1; k <= ParticleCount; ++k) {
    const ParticleRecord& p = ParticleRecords[std::size_t(k)];
    // Runs are made of neighbouring slots. The same batch number coming back after another batch
    // opens a new run, and the check for an empty list lets the first living particle open one
    // even if its batch is -1.
    if (EndsThisFrame(p) || (p.Batch == batch && !runs.empty())) continue;
    batch = p.Batch;
    BatchRun run;
    run.First = k;
    const std::size_t i = std::size_t(std::clamp<int>(p.System, 0, ParticleSystemCapacity));
    if (Values().WhirlwindOn[i]) {
      double x0 = p.X, x1 = p.X, z0 = p.Z, z1 = p.Z;
      std::int32_t j = k + 1;
      // Looks ahead to the end of the run for its bounds, passing over particles that end this
      // frame. The outer loop then walks the same slots and skips them as members of the current
      // batch.
      for (; j <= ParticleCount; ++j) {
        const ParticleRecord& q = ParticleRecords[std::size_t(j)];
        if (EndsThisFrame(q)) continue;
        if (q.Batch != batch) break;
        x0 = std::min(x0, q.X), x1 = std::max(x1, q.X), z0 = std::min(z0, q.Z), z1 = std::max(z1, q.Z);
      }
      run.Cx = 0.5 * (x0 + x1), run.Cz = 0.5 * (z0 + z1);
      // Half the diagonal of the batch's box seen from above: sides of 6 and 8 give a radius of 5.
      run.Radius = 0.5 * std::sqrt((x1 - x0) * (x1 - x0) + (z1 - z0) * (z1 - z0));
    }
    runs.push_back(run);
  }
  return runs;
}

void Step2DParticle(std::int32_t k, const BatchRun* run, int thread) {
  ParticleRecord& p = ParticleRecords[std::size_t(k)];
  // The clamped number keeps a stray system value inside the tables; slot 0 takes what lies below.
  const int s = std::clamp<int>(p.System, 0, ParticleSystemCapacity);
  const std::size_t i = std::size_t(s);
  const int source = ParticleReferenceObject[i];
  // UpdateParticleIntensity writes through double references while the record stores floats, hence
  // the copies there and back.
  double intensity = p.Intensity, decrease = p.IntensityDecrease;
  UpdateParticleIntensity(s, intensity, decrease);
  p.Intensity = float(intensity);
  p.IntensityDecrease = float(decrease);
  LoadStepState({p.X, p.Y, p.Z}, {p.DirectionX, p.DirectionY, p.DirectionZ}, p.Speed, Values().Friction[i],
                p.Acceleration, p.Reflexion);
  ApplyParticleForces(s, source);
  // Speed and direction are stored before the collision test, which reads the new speed from the
  // record and on a hit replaces both.
  p.Speed = float(StepState.V * Mapping());
  p.DirectionX = float(StepState.D[0]);
  p.DirectionY = float(StepState.D[1]);
  p.DirectionZ = float(StepState.D[2]);
  // A batch gathered in one point has no radius: there is nothing to turn.
  if (Values().WhirlwindOn[i] && run && run->Radius > 1e-9) Apply2DWhirlwind(s, k, run->Cx, run->Cz, run->Radius);
  // The source's movement joins the move but not the velocity: the particle is carried along and
  // does not keep drifting once the source stops.
  if (Values().AddObjectMovement[i] && source >= 1 && source <= ObjectCount) {
    const Coords3& m = ObjectMovement[std::size_t(source)];
    for (int c = 0; c < 3; ++c) StepState.Move[std::size_t(c)] += m[std::size_t(c)];
  }
  // Runs when Move is complete and the position still unchanged, since the ray starts at the old
  // position and covers the whole move. On a hit it shortens the Move added below.
  if (Values().CollisionTestOn[i]) Collide2DParticle(s, k, thread);
  p.X += StepState.Move[0];
  p.Y += StepState.Move[1];
  p.Z += StepState.Move[2];
}

// Particles handed out per claim: large enough that the shared counter is
// rarely touched, small enough that a slow stretch (many collisions) is
// shared out.
constexpr std::int32_t StepChunk = 4096;
// Below this many particles one thread does the work.
constexpr std::int32_t ThreadedStepMinimum = 40000;

}  // namespace

int ParticleStepThreadCount(std::int32_t count) {
  // A positive setting decides by itself, however few particles there are; otherwise small counts
  // stay on one thread. The clamp keeps the thread number within the ray contexts.
  int n = ParticleStepThreads;
  if (n <= 0) n = count < ThreadedStepMinimum ? 1 : ParallelThreadCount();
  return std::clamp(n, 1, MaxRenderThreads);
}

void Step2DParticles() {
  const std::int32_t count = ParticleCount;
  if (count <= 0) return;
  // The lives count down in the step's own pass over the slots: a particle
  // whose life ends is marked and passed over, and the slots close up after
  // the step, only when one ended; until then every slot keeps its number.
  bool whirl = false, collide = false;
  // Counts from slot 0, because a particle's clamped system number can be 0.
  for (int s = 0; s <= ParticleSystemCapacity; ++s)
    whirl |= Values().WhirlwindOn[std::size_t(s)] != 0, collide |= Values().CollisionTestOn[std::size_t(s)] != 0;
  // The reflectors are costly to prepare, so this waits for a living particle that needs them. It
  // happens here, before the chunks start, because the worker threads only read what it sets up.
  if (!CollidersNeeded && collide)
    for (std::int32_t k = 1; k <= count; ++k) {
      const ParticleRecord& p = ParticleRecords[std::size_t(k)];
      if (!EndsThisFrame(p) && Values().CollisionTestOn[std::size_t(std::clamp<int>(p.System, 0, ParticleSystemCapacity))]) {
        CollidersNeeded = CollidersPrepared = 1;
        PrepareParticleColliders(0);
        break;
      }
    }
  // Has to come before the lives count down: EndsThisFrame looks for a life of 1, which the pass
  // below turns into 0. It also needs the positions from before the move.
  const std::vector<BatchRun> runs = whirl ? GatherBatchRuns() : std::vector<BatchRun>{};
  std::atomic<bool> ended{false};
  RunStepChunks(1, count, StepChunk, ParticleStepThreadCount(count), [&](std::int32_t first, std::int32_t last, int thread) {
    // Finds the first run that starts after this chunk's first slot, so the run before it is the
    // one that holds the slot. With runs from 1, 50 and 90, a chunk from 60 lands on 90 and uses
    // the run from 50.
    auto run = std::upper_bound(runs.begin(), runs.end(), first, [](std::int32_t k, const BatchRun& r) { return k < r.First; });
    bool endedHere = false;
    for (std::int32_t k = first; k <= last; ++k) {
      ParticleRecord& p = ParticleRecords[std::size_t(k)];
      // A life of 3 becomes 2 and goes on, 1 becomes 0 and ends, 0 becomes -1 and from then on is
      // left alone.
      if (p.RemainingLife >= 0 && --p.RemainingLife == 0) {
        endedHere = true;
        continue;
      }
      while (run != runs.end() && run->First <= k) ++run;
      // Without gathered runs the iterator stands at the beginning and the particle gets no run,
      // which also keeps the whirl from being applied.
      Step2DParticle(k, run == runs.begin() ? nullptr : &*(run - 1), thread);
    }
    // The shared flag is written at most once per chunk, not once per ended particle.
    if (endedHere) ended.store(true, std::memory_order_relaxed);
  });
  if (ended.load(std::memory_order_relaxed)) RemoveEndedParticles();
}

void RunStepChunks(std::int32_t first, std::int32_t last, std::int32_t chunk, int threads,
                   const std::function<void(std::int32_t, std::int32_t, int)>& work) {
  // Takes an inclusive range and hands out inclusive ranges, so an empty one is written as last =
  // first - 1.
  if (last < first) return;
  chunk = std::max<std::int32_t>(chunk, 1);
  // Each thread claims chunks and works them with its own step state and
  // ray context: thread t is the pool's worker t - 1.
  threads = std::clamp(threads, 1, MaxRenderThreads);
  // Counted in 64 bits, since last - first + 1 could overflow 32. For 1..10000 in chunks of 4096,
  // the pool's [0, 4096) becomes 1..4096 and [8192, 10000) becomes 8193..10000.
  const std::int64_t count = std::int64_t(last) - first + 1;
  ParallelFor(count, chunk, [&](std::int64_t begin, std::int64_t end, int worker) {
    work(std::int32_t(first + begin), std::int32_t(first + end - 1), worker + 1);
  }, threads);
}

// ---- Source movement ---------------------------------------------------------------

namespace {

std::array<Coords3, 4> DisplayFrameOf(int object) {
  const AxisFrame& a = ObjectAxisFrameDisplay[std::size_t(object)];
  std::array<Coords3, 4> r{};
  // Entry 0 is the frame's origin. Entries 1 to 3 are the axis vectors, each the difference of a
  // pair of frame points, so they carry the object's scale as well as its turn.
  r[0] = a[6];
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c)
      r[std::size_t(k + 1)][std::size_t(c)] = a[std::size_t(2 * k + 1)][std::size_t(c)] - a[std::size_t(2 * k)][std::size_t(c)];
  return r;
}

}  // namespace

void RecordSourceFrames() {
  // Must run while the display frames still show the old position; ApplySourceMovement later
  // compares them with the new ones. Frames are kept by object, so systems with one source share
  // an entry.
  for (int s = 1; s <= std::min<int>(ParticleSystemCount, ParticleSystemCapacity); ++s) {
    const int R = ParticleReferenceObject[std::size_t(s)];
    if (!ParticleSystemRecords[std::size_t(s)].On || !Values().AddObjectMovement[std::size_t(s)] || !IsPlainObjectIndex(R))
      continue;
    PreviousSourceFrame[std::size_t(R)] = DisplayFrameOf(R);
  }
}

void ApplySourceMovement() {
  const int count = std::min<int>(ParticleSystemCount, ParticleSystemCapacity);
  // For 2-D particles the shift of the source's origin is enough; Step2DParticle adds it to the
  // move. A turn or scaling of the source does not reach them.
  if (ParticlesInUse && ParticleCount > 0)
    for (int s = 1; s <= count; ++s) {
      const int R = ParticleReferenceObject[std::size_t(s)];
      if (!ParticleSystemRecords[std::size_t(s)].On || !ParticleSystemRecords[std::size_t(s)].TwoD ||
          !Values().AddObjectMovement[std::size_t(s)] || !IsPlainObjectIndex(R))
        continue;
      const Coords3& now = ObjectAxisFrameDisplay[std::size_t(R)][6];
      const Coords3& was = PreviousSourceFrame[std::size_t(R)][0];
      ObjectMovement[std::size_t(R)] = {now[0] - was[0], now[1] - was[1], now[2] - was[2]};
    }
  if (ParticleObjectCount <= 0) return;
  // Several particle objects may share a source. Its movement and matrix are worked out for the
  // first row that names it and reused for the rest.
  std::vector<std::uint8_t> seen(std::size_t(ObjectCount) + 1, 0);
  for (int k = 1; k <= ParticleObjectCount; ++k) {
    const ParticleObjectRow& row = ParticleObjectTable[std::size_t(k)];
    if (!Values().AddObjectMovement[std::size_t(row.System)] || !IsPlainObjectIndex(row.Source)) continue;
    const int R = row.Source, m = row.Object;
    if (!seen[std::size_t(R)]) {
      seen[std::size_t(R)] = 1;
      const std::array<Coords3, 4> now = DisplayFrameOf(R);
      const std::array<Coords3, 4>& was = PreviousSourceFrame[std::size_t(R)];
      FrameAxes from, to;
      for (int a = 0; a < 3; ++a) {
        from[std::size_t(a)] = {was[std::size_t(a + 1)][0], was[std::size_t(a + 1)][1], was[std::size_t(a + 1)][2]};
        to[std::size_t(a)] = {now[std::size_t(a + 1)][0], now[std::size_t(a + 1)][1], now[std::size_t(a + 1)][2]};
      }
      // The matrix that takes the source's old axes to its new ones, turn and scale together; the
      // shift of the origin is kept apart in ObjectMovement.
      const FrameToFrameResult f = FrameToFrame(from, to, FrameComputeRotation | FrameComputeScale | FrameWriteMatrix);
      Matrix3x3& out = SourceFrameMatrix[std::size_t(R)];
      for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) out(r, c) = f.Matrix[r][c];
      ObjectMovement[std::size_t(R)] = {now[0][0] - was[0][0], now[0][1] - was[0][1], now[0][2] - was[0][2]};
    }
    // The last ObjectStatePoints points of a particle object are no geometry but its state. Point
    // 1 of them gets the source's movement and points 2 to 4 the matrix rows, where
    // StepParticleCopy and CopyTurn read them back.
    const int base = ObjectLastPoint[std::size_t(m)] - ObjectStatePoints + 1;
    const Coords3& mv = ObjectMovement[std::size_t(R)];
    PointDisplayX[base + 1] = mv[0], PointDisplayY[base + 1] = mv[1], PointDisplayZ[base + 1] = mv[2];
    const Matrix3x3& mat = SourceFrameMatrix[std::size_t(R)];
    for (int r = 1; r <= 3; ++r) {
      PointDisplayX[base + 1 + r] = mat(r, 1);
      PointDisplayY[base + 1 + r] = mat(r, 2);
      PointDisplayZ[base + 1 + r] = mat(r, 3);
    }
  }
}

// ---- Particle objects ------------------------------------------------------------------

namespace {

// One point's values to a lower index (shape and state points alike).
void MovePointDown(std::int32_t from, std::int32_t to) {
  // Until something has been removed, source and target are the same and there is nothing to copy.
  // Callers go upwards through the indexes, so a point is read before its slot is written over.
  if (from == to) return;
  PointX[to] = PointX[from], PointY[to] = PointY[from], PointZ[to] = PointZ[from];
  PointFrame0X[to] = PointFrame0X[from], PointFrame0Y[to] = PointFrame0Y[from], PointFrame0Z[to] = PointFrame0Z[from];
  PointDisplayX[to] = PointDisplayX[from], PointDisplayY[to] = PointDisplayY[from], PointDisplayZ[to] = PointDisplayZ[from];
  PointFlags[to] = PointFlags[from];
}

void SetShapePoint(std::int32_t at, double x, double y, double z) {
  // Base, frame 0 and display coordinates are kept equal for a copy's shape points, so the step's
  // result stands in all three sets.
  PointX[at] = PointFrame0X[at] = PointDisplayX[at] = x;
  PointY[at] = PointFrame0Y[at] = PointDisplayY[at] = y;
  PointZ[at] = PointFrame0Z[at] = PointDisplayZ[at] = z;
}

void MoveFacetDown(std::int32_t from, std::int32_t to, std::int32_t cornerShift) {
  // The corners are shifted even if the facet keeps its place, because points can go without
  // facets: dead copies of a source that has none still lower the point numbers behind them.
  FacetV1[to] = FacetV1[from] - cornerShift;
  FacetV2[to] = FacetV2[from] - cornerShift;
  FacetV3[to] = FacetV3[from] - cornerShift;
  if (from == to) return;
  FacetEdgeLines[to] = FacetEdgeLines[from];
  FacetSmoothOff[to] = FacetSmoothOff[from];
  FacetFlags[to] = FacetFlags[from];
  for (std::size_t u = 0; u < 6; ++u) FacetUvA[u][to] = FacetUvA[u][from];
}

Coords3 StatePoint(std::int32_t at) { return {PointDisplayX[at], PointDisplayY[at], PointDisplayZ[at]}; }
void SetStatePoint(std::int32_t at, const Coords3& v) {
  PointDisplayX[at] = v[0], PointDisplayY[at] = v[1], PointDisplayZ[at] = v[2];
}

// True when nothing in the system can change a copy, which lets StepDynamics skip its lives and
// its moves. An aiming source is excused from the rotation test, since its copies are turned
// towards the target afterwards.
bool StillSystem(int s, bool aims) {
  const std::size_t i = std::size_t(s);
  const Real3& r = Values().RotationSpeed[i];
  return Values().Lifetime[i] == 0 && !Values().TurbulenceOn[i] && !Values().WhirlwindOn[i] && !Values().AddObjectMovement[i] &&
         Values().Velocity[i] == 0 && Values().Acceleration[i] == 0 && !Values().IntensityDecreaseOn[i] &&
         (aims || (r[0] == 0 && r[1] == 0 && r[2] == 0));
}

// The frame's turn of a copy (table form, row vectors): scale, the source's
// turn, then about y, x and z. Built in tables of the caller's own, so the
// copies may be stepped on several threads.
MatrixTable CopyTurn(int s, std::int32_t state, std::int32_t objectState, bool withSource) {
  // State point 6 holds the turn per frame in degrees about x, y and z.
  const Coords3 turn = StatePoint(state + 6);
  MatrixTable ry, rx, rz, a, b, out;
  SetAxisRotationMatrix(2, turn[1] * DegreesToRadians, ry);
  SetAxisRotationMatrix(1, turn[0] * DegreesToRadians, rx);
  SetAxisRotationMatrix(3, turn[2] * DegreesToRadians, rz);
  SetIdentityMatrix(a);
  // State point 10 holds the last frame of growth in X and the factor per frame in Y. The shape
  // points carry over from frame to frame, so the factor compounds: 1.1 over three frames makes
  // 1.331.
  const Coords3 growth = StatePoint(state + 10);
  if (ParticleSystemRecords[std::size_t(s)].GrowthOn && CurrentFrame <= growth[0])
    SetScaleMatrix(growth[1], growth[1], growth[1], a);
  if (withSource) {
    MatrixTable src;
    // The stored rows are the column-vector form: its transpose here.
    for (int r = 1; r <= 3; ++r) {
      const Coords3 row = StatePoint(objectState + 1 + r);
      for (int c = 1; c <= 3; ++c) src[c][r] = row[std::size_t(c - 1)];
    }
    // Results alternate between a and b, so no table is both read and written by one
    // multiplication.
    MultiplyMatrices(src, a, b);
    CopyMatrix(b, a);
  }
  MultiplyMatrices(ry, a, b);
  MultiplyMatrices(rx, b, a);
  MultiplyMatrices(rz, a, out);
  return out;
}

// Row vector times table, in the order TransformPoint multiplies.
void TurnPoint(const MatrixTable& t, double& x, double& y, double& z) {
  // The inputs are set aside first, because x is overwritten before y and z are worked out from
  // it.
  const double px = x, py = y, pz = z;
  x = px * t[1][1] + py * t[2][1] + pz * t[3][1];
  y = px * t[1][2] + py * t[2][2] + pz * t[3][2];
  z = px * t[1][3] + py * t[2][3] + pz * t[3][3];
}

// One copy that lives on into this frame: its shape points from First and
// its state points from State on, inside particle object Object, whose
// state points start at ObjectState.
struct CopyStep {
  std::int32_t First = 0, State = 0, ObjectState = 0;
  std::int16_t Object = 0, System = 0, Source = 0;
};

// The forces, whirl, source movement and turn of one copy, in place.
void StepParticleCopy(const CopyStep& c, int thread) {
  const int s = c.System, R = c.Source, m = c.Object;
  const std::size_t i = std::size_t(s);
  // State points as used here, from q: 0 life (X) and speed (Z), 1 position, 2 to 4 axes, 5
  // direction, 6 turn per frame, 7 acceleration and the inner and outer whirl, 8 reflexion,
  // intensity decrease and intensity, 9 the point for single-ray collision, 10 growth.
  const std::int32_t q = c.State;
  Coords3 c8 = StatePoint(q + 8);
  UpdateParticleIntensity(s, c8[2], c8[1]);
  SetStatePoint(q + 8, c8);
  const Coords3 s0 = StatePoint(q), s7 = StatePoint(q + 7);
  LoadStepState(StatePoint(q + 1), StatePoint(q + 5), s0[2], Values().Friction[i], s7[0], c8[0]);
  ApplyParticleForces(s, R);
  // Stored before the move, because a collision reads this speed and then overwrites both speed
  // and direction with the reflected ones.
  PointDisplayZ[q] = StepState.V * Mapping();
  SetStatePoint(q + 5, StepState.D);
  if (Values().WhirlwindOn[i]) {
    // Centre and box are still those of the frame before. They are not renewed until the closing
    // pass of StepDynamics, so the threads read the same values whatever order the copies are
    // taken in.
    const Bounds6& box = ObjectBoxDisplay[std::size_t(m)];
    const double hx = (box[1] - box[0]) / 2, hz = (box[5] - box[4]) / 2;
    ApplyWhirlwind(s, s7[1], s7[2], ObjectCentreDisplay[std::size_t(m)][0], ObjectCentreDisplay[std::size_t(m)][2],
                   std::sqrt(hx * hx + hz * hz));
  }
  if (Values().AddObjectMovement[i]) {
    const Coords3 mv = StatePoint(c.ObjectState + 1);
    for (int k = 0; k < 3; ++k) StepState.Move[std::size_t(k)] += mv[std::size_t(k)];
  }
  // The shape ends at q - 1, right before the copy's first state point; MoveParticleCopy finds the
  // state again from that, so the two must stay adjacent.
  MoveParticleCopy(s, c.First, q - 1, CopyTurn(s, q, c.ObjectState, Values().AddObjectMovement[i] != 0), thread);
}

// Copies handed out per claim.
constexpr std::int32_t CopyStepChunk = 8;

}  // namespace

void MoveParticleCopy(int s, int first, int last, const MatrixTable& turn, int thread) {
  const std::int32_t state = last + 1;
  const bool hit = Values().CollisionTestOn[std::size_t(s)] && CollideParticleCopy(s, state, first, last, thread);
  // Read after the collision test, which on a hit has replaced StepState.Move with the shortened
  // one.
  const Coords3 p = StatePoint(state + 1), d = StepState.Move;
  auto place = [&](double& x, double& y, double& z) {
    if (hit) {
      x += d[0], y += d[1], z += d[2];
      return;
    }
    // Turn and growth work about the copy's own position, so the point is brought to the origin
    // first. With the position at x = 10 and a growth factor of 2, a point at 12 goes to 14 and
    // then shifts by the move.
    x -= p[0], y -= p[1], z -= p[2];
    TurnPoint(turn, x, y, z);
    x += p[0] + d[0], y += p[1] + d[1], z += p[2] + d[2];
  };
  for (std::int32_t v = first; v <= last; ++v) {
    double x = PointDisplayX[v], y = PointDisplayY[v], z = PointDisplayZ[v];
    place(x, y, z);
    SetShapePoint(v, x, y, z);
  }
  // This point is moved like a point of the shape, so the single collision ray keeps starting from
  // the same place in the copy.
  Coords3 c = StatePoint(state + 9);
  place(c[0], c[1], c[2]);
  SetStatePoint(state + 9, c);
  SetStatePoint(state + 1, {p[0] + d[0], p[1] + d[1], p[2] + d[2]});
  // The axes are directions: they turn but do not shift, and are brought back to length 1 so that
  // growth and rounding cannot build up in them. After a hit the shape was not turned, so they
  // stay as they are.
  if (!hit)
    for (int a = 2; a <= 4; ++a) {
      Coords3 axis = StatePoint(state + a);
      TurnPoint(turn, axis[0], axis[1], axis[2]);
      NormalizeVector(axis[0], axis[1], axis[2]);
      SetStatePoint(state + a, axis);
    }
}

void StepDynamics() {
  // The 2-D particles go first. If they prepared the reflectors, CollidersPrepared tells the
  // copies below to reuse them, and the release at the end serves both kinds.
  if (ParticlesExist && ParticleCount > 0) Step2DParticles();
  if (ParticleObjectCount > 0) {
    std::vector<int> gone;
    for (int k = ParticleObjectCount; k >= 1; --k) {
      const ParticleObjectRow& row = ParticleObjectTable[std::size_t(k)];
      const int m = row.Object;
      const std::int32_t B = ParticleBlockSize(m);
      // Life of the object's first copy, read from X of its state point 0. It decides for the
      // whole object: less than 2 means it ends with this frame, -1 lasts. Without a block size
      // the life counts as 0 and the object goes.
      const std::int32_t life = B > 0 ? std::int32_t(std::lround(PointDisplayX[ObjectFirstPoint[std::size_t(m)] + B - CopyStatePoints])) : 0;
      if (Values().EndFrame[std::size_t(row.System)] < CurrentFrame || (life != -1 && life < 2)) {
        gone.push_back(k);
      } else if (Values().CollisionTestOn[std::size_t(row.System)]) {
        CollidersNeeded = 1;
      }
    }
    if (!gone.empty()) {
      // Removal renumbers the rows and the later objects, so it waits until the scan is over and
      // comes before the passes that read the table again.
      RemoveParticleObjects(std::move(gone));
      ParticleObjectsRemoved = 1;
    }
    if (CollidersNeeded && !CollidersPrepared) {
      PrepareParticleColliders(0);
      CollidersPrepared = 1;
    }
    // First the lives: which copies go on (a still system's copies stay as
    // they are and all live).
    std::vector<std::uint8_t> lives;
    // The list of lives gets one entry per copy in table order, still copies included, because the
    // closing pass reads it by a running index. The steps hold only the copies that move.
    std::vector<CopyStep> steps;
    // The work of the moves in particle steps: a point's turn costs about
    // a sixteenth of a particle's step, a collision ray about one.
    std::int64_t work = 0;
    for (int k = 1; k <= ParticleObjectCount; ++k) {
      const ParticleObjectRow& row = ParticleObjectTable[std::size_t(k)];
      const int m = row.Object, R = row.Source, s = row.System;
      // An object is n blocks of P shape points plus CopyStatePoints state points, followed by its
      // ObjectStatePoints. P comes from the source, whose shape the copies repeat.
      const std::int32_t P = ObjectPointCount[std::size_t(R)];
      const std::int32_t B = P + CopyStatePoints;
      const std::int32_t n = (ObjectPointCount[std::size_t(m)] - ObjectStatePoints) / B;
      const bool aims = ObjectRecords[std::size_t(R)].AimOn && ObjectRecords[std::size_t(R)].AimTarget != 0;
      const bool still = StillSystem(s, aims);
      const std::int32_t objectState = ObjectLastPoint[std::size_t(m)] - ObjectStatePoints + 1;
      for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t v = ObjectFirstPoint[std::size_t(m)] + j * B, q = v + P;
        bool live = true;
        if (!still) {
          // Life 2 becomes 1 and goes on, 1 becomes 0 and ends, -1 lasts. A stored 0 also ends
          // here, unlike a 2-D particle's, which counts on to -1.
          std::int32_t L = std::int32_t(std::lround(PointDisplayX[q]));
          if (L > 0) --L;
          live = L == -1 || L > 0;
          if (live) {
            PointDisplayX[q] = L;
            steps.push_back({v, q, objectState, std::int16_t(m), std::int16_t(s), std::int16_t(R)});
            // A copy of 160 points counts as 11 particle steps, and 160 more when a ray is cast
            // from each of its points.
            work += P / 16 + 1;
            if (Values().CollisionTestOn[std::size_t(s)]) work += Values().CollisionTestMode[std::size_t(s)] == 1 ? P : 1;
          }
        }
        lives.push_back(live ? 1 : 0);
      }
    }
    // Then the moves: each copy alone from its state of the frame before,
    // so the threads need not wait for one another, and each writes only
    // the points of its own copies.
    const int threads = ParticleStepThreadCount(std::int32_t(std::min<std::int64_t>(work, 1 << 30)));
    // With no copies to move the range is 0..-1, and RunStepChunks returns at once.
    RunStepChunks(0, std::int32_t(steps.size()) - 1, CopyStepChunk, threads,
                  [&](std::int32_t first, std::int32_t last, int thread) {
                    for (std::int32_t c = first; c <= last; ++c) StepParticleCopy(steps[std::size_t(c)], thread);
                  });
    // Last, the dead copies leave: the kept ones close up in one pass.
    std::int32_t removedPoints = 0, removedFacets = 0;
    // Runs on across the objects, dead copies included, to stay in step with the list of lives.
    std::size_t copy = 0;
    for (int k = 1; k <= ParticleObjectCount; ++k) {
      const ParticleObjectRow& row = ParticleObjectTable[std::size_t(k)];
      const int m = row.Object, R = row.Source, s = row.System;
      const std::int32_t P = ObjectPointCount[std::size_t(R)], F = ObjectFacetCount[std::size_t(R)];
      const std::int32_t B = P + CopyStatePoints;
      const std::int32_t n = (ObjectPointCount[std::size_t(m)] - ObjectStatePoints) / B;
      // What earlier objects lost. The difference to the running totals is this object's own loss.
      const std::int32_t pointsBefore = removedPoints, facetsBefore = removedFacets;
      const bool aims = ObjectRecords[std::size_t(R)].AimOn && ObjectRecords[std::size_t(R)].AimTarget != 0;
      const bool still = StillSystem(s, aims);
      const std::int32_t objectState = ObjectLastPoint[std::size_t(m)] - ObjectStatePoints + 1;
      // Where the next kept facet goes. It moves on for kept copies alone, so the facets close up
      // over the dead ones.
      std::int32_t nextFacet = ObjectFirstFacet[std::size_t(m)] - removedFacets;
      RunningBounds bounds;
      for (std::int32_t j = 0; j < n; ++j, ++copy) {
        // Old positions: the object's first point is not changed until its copies are done.
        const std::int32_t v = ObjectFirstPoint[std::size_t(m)] + j * B;
        const std::int32_t q = v + P;
        const std::int32_t firstFacet = ObjectFirstFacet[std::size_t(m)] + j * F;
        if (!lives[copy]) {
          removedPoints += B;
          removedFacets += F;
          continue;
        }
        for (std::int32_t x = v; x < q + CopyStatePoints; ++x) MovePointDown(x, x - removedPoints);
        // Bounds come from the shape points at their new places. The state points behind them hold
        // speeds, angles and lives, and would spoil the box.
        for (std::int32_t x = v - removedPoints; x < q - removedPoints; ++x)
          bounds.Take(PointDisplayX[x], PointDisplayY[x], PointDisplayZ[x]);
        for (std::int32_t f = 0; f < F; ++f) MoveFacetDown(firstFacet + f, nextFacet + f, removedPoints);
        nextFacet += F;
      }
      // The object state points follow the last kept copy.
      for (std::int32_t x = objectState; x < objectState + ObjectStatePoints; ++x) MovePointDown(x, x - removedPoints);
      const std::size_t mi = std::size_t(m);
      if (removedPoints > 0 || removedFacets > 0) {
        // The start drops by what went before the object, the end by that and its own loss, the
        // count by its own alone. With 20 points gone earlier and 10 here: first -20, last -30,
        // count -10.
        ObjectFirstPoint[mi] -= pointsBefore;
        ObjectLastPoint[mi] -= removedPoints;
        ObjectPointCount[mi] -= removedPoints - pointsBefore;
        ObjectFirstFacet[mi] -= facetsBefore;
        ObjectLastFacet[mi] -= removedFacets;
        ObjectFacetCount[mi] -= removedFacets - facetsBefore;
        ParticleFacetTotal -= removedFacets - facetsBefore;
      }
      // Worked out again, because the last point may just have moved. The first object state point
      // records how many copies are left and how long a block is.
      const std::int32_t os = ObjectLastPoint[mi] - ObjectStatePoints + 1;
      PointDisplayX[os] = double((ObjectPointCount[mi] - ObjectStatePoints) / B);
      PointDisplayY[os] = double(B);
      // Aiming copies turn towards the target as it stands at this frame.
      if (aims) AimParametricObject(m, ObjectRecords[std::size_t(R)].AimTarget);
      else if (!still && !bounds.Empty()) SetObjectBoundsFromBox(m, bounds);
      else if (still && removedPoints > 0 && !bounds.Empty()) SetObjectBoundsFromBox(m, bounds);
    }
  }
  // Puts the stretched planes back and clears both flags, so the next step prepares the reflectors
  // from where they stand then.
  if (CollidersNeeded) {
    PrepareParticleColliders(1);
    CollidersNeeded = CollidersPrepared = 0;
  }
}

// ---- Removal -----------------------------------------------------------------------------

void RemoveParticleObject(int k) { RemoveParticleObjects({k}); }

void RemoveParticleObjects(std::vector<int> rows) {
  // Rows may come in any order and repeat. Without the duplicates taken out, an object's facets
  // would be subtracted twice and its number listed twice for deletion.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<int> objects;
  std::vector<std::uint8_t> drop(std::size_t(ParticleObjectCount) + 1, 0);
  for (int k : rows) {
    if (k < 1 || k > ParticleObjectCount) continue;
    drop[std::size_t(k)] = 1;
    const int m = ParticleObjectTable[std::size_t(k)].Object;
    // A row that names no valid object still leaves the table; there is just no object to delete
    // with it.
    if (m < 1 || m > ObjectCount) continue;
    ParticleFacetTotal -= ObjectFacetCount[std::size_t(m)];
    objects.push_back(m);
  }
  if (objects.empty() && std::none_of(drop.begin(), drop.end(), [](std::uint8_t d) { return d != 0; })) return;
  // The table first: later object numbers drop by the removed ones below.
  std::sort(objects.begin(), objects.end());
  int kept = 0;
  for (int k = 1; k <= ParticleObjectCount; ++k) {
    if (drop[std::size_t(k)]) continue;
    ParticleObjectRow row = ParticleObjectTable[std::size_t(k)];
    // An object number drops by the count of removed objects below it. With 4 and 7 removed, 5
    // becomes 4 and 9 becomes 7.
    row.Object = std::int16_t(row.Object - (std::lower_bound(objects.begin(), objects.end(), int(row.Object)) - objects.begin()));
    // Written in place: kept does not run ahead of k, so no unread row is overwritten.
    ParticleObjectTable[std::size_t(++kept)] = row;
  }
  ParticleObjectCount = std::int16_t(kept);
  ParticleInstancesOn = ParticleObjectCount > 0 ? 1 : 0;
  ParticleFacetTotal = std::max(ParticleFacetTotal, 0);
  if (objects.empty()) return;
  // Rows go one by one while ObjectCount still counts the object, as the
  // delete command does; the arrays then close up in one pass.
  const int count = ObjectCount;
  // From the highest number down, so the numbers still to be handled stay valid while ObjectCount
  // shrinks.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    OwnedObjectLeaving(*it);
    --ObjectCount;
  }
  // The arrays still hold the removed objects at this point, so the full count is put back before
  // RemoveObjectsReferences gets the sorted list.
  ObjectCount = count;
  RemoveObjectsReferences(objects);
}

}  // namespace hv
