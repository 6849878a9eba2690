// The particle systems at work: the emission schedule, lives, motion
// against closed forms, bounces off reflectors, drops onto ground objects,
// particle objects with their copies, and their removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "../core/scene_fixture.h"
#include "animation/display_geometry.h"
#include "animation/evaluation.h"
#include "core/particle_systems.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/primitives.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "render/particle_dynamics.h"
#include "render/particle_emission.h"
#include "render/particle_ground.h"
#include "render/particle_objects.h"
#include "render/particle_preview.h"
#include "render/particles.h"
#include "render/render_settings.h"
#include "viewport/raster.h"
#include "viewport/viewport_records.h"

namespace hv {
namespace {

using testing::Corners;
using testing::Point3;

// Runs the particle simulation frame by frame and checks emission, lives, motion, bounces, drops
// onto ground, particle objects and the viewport playback. A test adds systems, sets their entries
// in ParticleSystemArrays, then calls Run, which prepares the emitters once and steps each frame.
// Sprites live in ParticleRecords, counted from 1, while object particles become scene objects
// listed in ParticleObjectTable. All of this is global state, so a test that simulates twice calls
// ClearParticles or EndParticleSimulation in between. The playback tests go through
// BringParticlesToCurrentFrame instead and compare its result with a full run.
class ParticlesTest : public testing::SceneTest {
 public:
  // Tests that loop over cases call this again after ClearScene or to restore the defaults, so it
  // must leave a complete starting state each time, including a fresh emitter.
  void SetUp() override {
    SceneTest::SetUp();
    ParticleSystemCount = 0;
    ParticleSystemOn = 1;
    FramesPerSecond = 25;
    // Stored lengths per second are real ones times this factor: a stored velocity of 5.0 means
    // 500 units a second, which at 25 frames a second is 20 units a frame.
    CoordMapping = 0.01;
    RenderStartFrame = 1;
    MaxParticles2D = 1000000;
    MaxParticles3D = 1000000;
    MotionBlurSteps = 0;
    ParticleMotionBlurActive = ParticleFieldsActive = 0;
    ClearParticles();
    // The turbulence column as start-up fills it from the background.
    EnsureLatticeNoiseTables();
    // A fixed seed keeps the turbulence the same from run to run, so tests that depend on it
    // cannot pass or fail by chance.
    unsigned seed = 12345;
    for (auto& row : NoiseValues) {
      seed = seed * 1103515245u + 12345u;
      // Dropping the low 8 bits of a 32-bit seed leaves 24 bits, so the quotient lies in 0 up to
      // just under 1 and the value in -1 (excluded) to 1.
      row[SkyTurbulenceSlot] = float(1 - 2 * double(seed >> 8) / double(1u << 24));
    }
    // The emitter: a small cube round the origin.
    emitter = AddCube("emitter", -1, 1, -1, 1, -1, 1);
  }
  void TearDown() override {
    // Comes before the scene is torn down, because ending the simulation takes its particle
    // objects out of the scene's object, point and facet ranges.
    EndParticleSimulation();
    ParticleSystemOn = 0;
    ParticleSystemCount = 0;
    CurrentFrame = 0;
    SceneTest::TearDown();
  }

  // A system on the emitter: 2-D or object particles, one particle per
  // emission, emitted once on frame 1, no motion.
  int AddSystem(bool twoD, int reference = 0) {
    // Systems are numbered from 1, so the count is raised first and the new count is the index.
    // Setting ParticleSystemCount back to 0 makes the next call reuse system 1.
    const int s = ++ParticleSystemCount;
    InitParticleSystem(s);
    ParticleSystemRecords[std::size_t(s)].TwoD = twoD ? 1 : 0;
    // A reference of 0 selects the fixture's emitter; a test that needs an invalid reference has
    // to write the table itself afterwards.
    ParticleReferenceObject[std::size_t(s)] = std::int16_t(reference ? reference : emitter);
    return s;
  }
  // Simulates frames first..last, calling `after` after each frame.
  void Run(int first, int last, const std::function<void(int)>& after = {}) {
    // A failed assertion here leaves Run but not the calling test. Particles from an earlier run
    // are kept, so a caller that wants a fresh crowd clears it first.
    ASSERT_TRUE(PrepareParticleEmitters());
    for (int f = first; f <= last; ++f) {
      // The step takes its frame from this global, so it has to be set before the call.
      CurrentFrame = f;
      StepParticleFrame();
      if (after) after(f);
    }
  }
  static const ParticleRecord& Particle(int i) { return ParticleRecords[std::size_t(i)]; }
  static void ExpectDirection(const ParticleRecord& p, const Coords3& d, const char* name) {
    EXPECT_NEAR(p.DirectionX, d[0], 1e-5) << name;
    EXPECT_NEAR(p.DirectionY, d[1], 1e-5) << name;
    EXPECT_NEAR(p.DirectionZ, d[2], 1e-5) << name;
  }
  // A 2-D system whose one particle falls (or rises) 20 a frame, 500 a
  // second, and bounces off reflectors keeping half its speed.
  int AddBouncingSystem(bool up) {
    const int s = AddSystem(true);
    // Axis 1 emits towards +y and axis 4 towards -y; elsewhere in these tests axis 0 is +x.
    ParticleSystemArrays.EmissionAxis[std::size_t(s)] = up ? 1 : 4;
    ParticleSystemArrays.Velocity[std::size_t(s)] = 5.0;
    ParticleSystemArrays.CollisionTestOn[std::size_t(s)] = 1;
    ParticleSystemArrays.Reflexion[std::size_t(s)] = 0.5;
    return s;
  }
  // A flat square at height y, facing up, of half-size h.
  int AddFloor(double y, double h, int kind = KindMesh) {
    // The corner order makes (second - first) x (third - first) point to +y. Swapping two corners
    // turns the facet over, which the back-side cases rely on.
    return AddMesh("floor", {{-h, y, -h}, {h, y, -h}, {h, y, h}, {-h, y, h}}, {{0, 2, 1}, {0, 3, 2}}, std::int16_t(kind));
  }
  int emitter = 0;
};

// ---- Emission schedule -------------------------------------------------------------

TEST_F(ParticlesTest, EmissionScheduleFollowsIntervalAndSpread) {
  struct Case {
    int interval, spread, start, end;
    std::set<int> frames;
  };
  // An emission starts every interval frames and repeats on spread consecutive frames. With
  // interval 4, spread 2 and frames 3 to 12 the bursts begin on 3, 7 and 11, and the last still
  // fits its second frame, 12, because the end frame counts.
  const Case cases[] = {
      {10, 3, 1, 9999, {1, 2, 3, 11, 12, 13, 21, 22, 23}},
      {10, 1, 1, 9999, {1, 11, 21}},  // spread 1 is one emission
      {10, 0, 1, 9999, {1, 11, 21}},
      {0, 5, 1, 9999, {1}},           // no interval: once, spread unused
      {4, 2, 3, 12, {3, 4, 7, 8, 11, 12}},
      {10, 3, 1, 0, {}},              // ends before the render starts
  };
  for (const Case& c : cases) {
    ParticleSystemCount = 0;
    ClearParticles();
    const int s = AddSystem(true);
    ParticleSystemArrays.EmissionInterval[std::size_t(s)] = c.interval;
    ParticleSystemArrays.EmissionSpread[std::size_t(s)] = std::int16_t(c.spread);
    ParticleSystemArrays.StartFrame[std::size_t(s)] = c.start;
    ParticleSystemArrays.EndFrame[std::size_t(s)] = c.end;
    std::set<int> emitted;
    int batches = 0;
    Run(1, 25, [&](int f) {
      // The batch counter moves on a frame that emits, which separates a new emission from
      // particles that are merely still alive. It must restart at 0 with ClearParticles, or the
      // case that never emits would report frame 1.
      if (ParticleBatchCounter != batches) emitted.insert(f);
      batches = ParticleBatchCounter;
    });
    EXPECT_EQ(emitted, c.frames) << "interval " << c.interval << " spread " << c.spread;
  }
}

TEST_F(ParticlesTest, ALifetimeOfFiveIsSeenOnFiveFrames) {
  const int s = AddSystem(true);
  ParticleSystemArrays.StartFrame[std::size_t(s)] = 10;
  // The emission frame counts as the first of the life: 5 on frame 10, then 4, 3, 2 and 1 on frame
  // 14. The particle leaves at the start of frame 15.
  ParticleSystemArrays.Lifetime[std::size_t(s)] = 5;
  std::set<int> shown;
  Run(1, 20, [&](int f) {
    if (ParticleCount > 0) shown.insert(f);
  });
  EXPECT_EQ(shown, (std::set<int>{10, 11, 12, 13, 14}));
  EXPECT_EQ(ParticlesExist, 0);
}

TEST_F(ParticlesTest, CountsVarianceAndTheLimit) {
  const int s = AddSystem(true);
  ParticleSystemArrays.EmissionCount[std::size_t(s)] = 0;
  Run(1, 3);
  EXPECT_EQ(ParticleCount, 0);
  EXPECT_EQ(ParticleBatchCounter, 0);  // nothing made, no batch
  ParticleSystemArrays.EmissionCount[std::size_t(s)] = 10;
  // The limit cuts an emission short instead of refusing it: 10 are asked for and 3 are made.
  MaxParticles2D = 3;
  Run(1, 1);
  EXPECT_EQ(ParticleCount, 3);
  // The same seed gives the same particles.
  MaxParticles2D = 1000;
  ParticleSystemArrays.EmissionExtent[std::size_t(s)] = {5, 5, 5};
  ClearParticles();
  Run(1, 1);
  // Particle 7 stands for the batch of 10. The second run must reproduce it exactly, hence
  // equality and not a tolerance; random numbers that carried on from the first run would break
  // this.
  const double x = Particle(7).X;
  ClearParticles();
  Run(1, 1);
  EXPECT_EQ(Particle(7).X, x);
  for (int i = 1; i <= ParticleCount; ++i) {
    // The extent is a half-size: 5 spreads the particles from -5 to 5 about the emitter.
    EXPECT_LE(std::abs(Particle(i).X), 5.0);
    EXPECT_LE(std::abs(Particle(i).Z), 5.0);
  }
}

TEST_F(ParticlesTest, DirectionsLieInTheConeAndEllipsoidsFlatten) {
  const int s = AddSystem(true);
  ParticleSystemArrays.EmissionCount[std::size_t(s)] = 200;
  ParticleSystemArrays.EmissionAxis[std::size_t(s)] = 4;  // -y
  Run(1, 1);
  ASSERT_EQ(ParticleCount, 200);
  // The cone has not been opened yet, so the particle leaves exactly along its axis.
  EXPECT_FLOAT_EQ(Particle(1).DirectionY, -1.0f);
  ClearParticles();
  ParticleSystemArrays.ConeAngle[std::size_t(s)] = 30;
  ParticleSystemArrays.EllipsoidEmission[std::size_t(s)] = 1;
  // Two of the three half-axes are zero, which shrinks the ellipsoid to a line along x. Y and Z
  // must come out as exactly 0, not as NaN from a division by a zero axis.
  ParticleSystemArrays.EmissionExtent[std::size_t(s)] = {10, 0, 0};
  Run(1, 1);
  double widest = 0;
  for (int i = 1; i <= ParticleCount; ++i) {
    const ParticleRecord& p = Particle(i);
    // The cosine of the angle to the -y axis is -DirectionY, so staying within 30 degrees means at
    // least about 0.866.
    EXPECT_GE(-p.DirectionY, std::cos(30.0 * DegreesToRadians) - 1e-6);
    // Rounding can push the component slightly above 1, where acos gives NaN; the min keeps it in
    // range.
    widest = std::max(widest, std::acos(std::min(1.0, double(-p.DirectionY))));
    EXPECT_LE(std::abs(p.X), 10.0);
    EXPECT_EQ(p.Y, 0.0);
    EXPECT_EQ(p.Z, 0.0);
  }
  // The bound above would also hold if each particle went straight down. Among 200, one beyond 20
  // degrees shows that the cone is really filled.
  EXPECT_GT(widest, 20.0 * DegreesToRadians);
}

// ---- Dynamics against closed forms --------------------------------------------------

TEST_F(ParticlesTest, MotionMatchesClosedForms) {
  // Stored values are scaled by the coordinate mapping: a stored speed of
  // 0.5 is 50 units a second.
  struct Case {
    const char* name;
    std::uint8_t axis, accelerationDirection;
    double velocity, acceleration;
    std::function<Coords3(double t)> expected;
  };
  const double v = 50, a = 40;
  // Acceleration direction 2 pulls towards -y, and 0 here adds to the motion along x. Free fall
  // for two seconds at 40 gives -0.5 * 40 * 4 = -80.
  const Case cases[] = {
      {"constant wind", 0, 0, 0.5, 0, [&](double t) { return Coords3{v * t, 0, 0}; }},
      {"free fall", 4, 2, 0, 0.4, [&](double t) { return Coords3{0, -0.5 * a * t * t, 0}; }},
      {"thrown sideways", 0, 2, 0.5, 0.4, [&](double t) { return Coords3{v * t, -0.5 * a * t * t, 0}; }},
      {"speeding up", 0, 0, 0.5, 0.4, [&](double t) { return Coords3{v * t + 0.5 * a * t * t, 0, 0}; }},
  };
  for (const Case& c : cases) {
    ParticleSystemCount = 0;
    ClearParticles();
    const int s = AddSystem(true);
    ParticleSystemArrays.EmissionAxis[std::size_t(s)] = c.axis;
    ParticleSystemArrays.AccelerationDirection[std::size_t(s)] = c.accelerationDirection;
    ParticleSystemArrays.Velocity[std::size_t(s)] = c.velocity;
    ParticleSystemArrays.Acceleration[std::size_t(s)] = c.acceleration;
    Run(1, 51);  // emitted on frame 1, moved on frames 2..51: two seconds
    ASSERT_EQ(ParticleCount, 1) << c.name;
    const Coords3 e = c.expected(2.0);
    // The tolerance grows with the distance, about 0.1 at 100 units. It is tight enough to reject
    // a step that moves by the speed at the start or the end of the frame alone: over 50 steps of
    // 0.04 s at 40 units a second squared that is off by 1.6 units.
    EXPECT_NEAR(Particle(1).X, e[0], 1e-3 * (1 + std::abs(e[0]))) << c.name;
    EXPECT_NEAR(Particle(1).Y, e[1], 1e-3 * (1 + std::abs(e[1]))) << c.name;
    EXPECT_NEAR(Particle(1).Z, e[2], 1e-6) << c.name;
  }
}

TEST_F(ParticlesTest, FrictionStopsAndTowardsTheCentreAtTheCentreDoesNothing) {
  const int s = AddSystem(true);
  ParticleSystemArrays.EmissionAxis[std::size_t(s)] = 0;
  ParticleSystemArrays.Velocity[std::size_t(s)] = 0.5;
  // Far more friction than the particle has speed. The speed has to stop at 0 and not turn
  // negative, which would send the particle backwards.
  ParticleSystemArrays.Friction[std::size_t(s)] = 1000;
  Run(1, 2);
  EXPECT_EQ(Particle(1).Speed, 0.0f);
  EXPECT_EQ(Particle(1).X, 0.0);  // no move on a frame friction ate
  ClearParticles();
  ParticleSystemArrays.Friction[std::size_t(s)] = 0;
  ParticleSystemArrays.Velocity[std::size_t(s)] = 0;
  ParticleSystemArrays.Acceleration[std::size_t(s)] = 0.4;
  // Direction 1 accelerates towards the centre. This particle already sits there, so there is no
  // direction to take, and it must stay put without a division by zero length.
  ParticleSystemArrays.AccelerationDirection[std::size_t(s)] = 1;
  Run(1, 5);
  EXPECT_EQ(Particle(1).X, 0.0);
  EXPECT_EQ(Particle(1).Y, 0.0);
  EXPECT_EQ(Particle(1).Speed, 0.0f);
}

TEST_F(ParticlesTest, AWhirlwindOfRadiusZeroLeavesTheBatchWhereItIs) {
  const int s = AddSystem(true);
  ParticleSystemArrays.EmissionCount[std::size_t(s)] = 5;
  // Without an emission extent the five particles share one point, so the batch's rectangle has no
  // size and the whirl has no radius to divide by.
  ParticleSystemArrays.WhirlwindOn[std::size_t(s)] = 1;
  Run(1, 4);
  ASSERT_EQ(ParticleCount, 5);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(Particle(i).X, 0.0);
    EXPECT_EQ(Particle(i).Z, 0.0);
  }
  // A batch with a size turns about the middle of its rectangle: every
  // particle keeps its distance from it and moves.
  ClearParticles();
  ParticleSystemArrays.EmissionExtent[std::size_t(s)] = {4, 0, 4};
  Run(1, 1);
  // Rebuilds the centre the whirl should use: the middle of the batch's bounding rectangle in x
  // and z. It is not the mean of the positions, which would generally lie elsewhere.
  double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9;
  for (int i = 1; i <= 5; ++i) {
    x0 = std::min(x0, Particle(i).X), x1 = std::max(x1, Particle(i).X);
    z0 = std::min(z0, Particle(i).Z), z1 = std::max(z1, Particle(i).Z);
  }
  const double cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
  std::vector<Coords3> before;
  // Positions are copied out because the step overwrites the records in place.
  for (int i = 1; i <= 5; ++i) before.push_back({Particle(i).X, 0, Particle(i).Z});
  CurrentFrame = 2;
  StepParticleFrame();
  for (int i = 1; i <= 5; ++i) {
    const Coords3& b = before[std::size_t(i - 1)];
    // A pure turn keeps the distance to the centre. The system has no speed of its own, so nothing
    // else may change it.
    EXPECT_NEAR(std::hypot(Particle(i).X - cx, Particle(i).Z - cz), std::hypot(b[0] - cx, b[2] - cz), 1e-9);
    EXPECT_GT(std::hypot(Particle(i).X - b[0], Particle(i).Z - b[2]), 1e-3);  // 15 degrees a frame
  }
}

// A particle whose life ends with a frame leaves before that frame's step:
// it does not widen its batch's whirlwind, the others keep their order,
// and a life of 0 counts on to -1 and lasts.
TEST_F(ParticlesTest, ParticlesWhoseLivesEndLeaveBeforeTheStep) {
  const int s = AddSystem(true);
  ParticleSystemArrays.EmissionCount[std::size_t(s)] = 6;
  ParticleSystemArrays.WhirlwindOn[std::size_t(s)] = 1;
  ParticleSystemArrays.EmissionExtent[std::size_t(s)] = {4, 0, 4};
  Run(1, 1);
  ASSERT_EQ(ParticleCount, 6);
  // The two particles furthest out in x end now; the lives of the others
  // are endless, 0 and 3.
  std::vector<int> order{1, 2, 3, 4, 5, 6};
  // Sorts indices and not records, so the records keep their order and the two extreme particles
  // in x can be picked by number.
  std::sort(order.begin(), order.end(), [](int a, int b) { return Particle(a).X < Particle(b).X; });
  // A remaining life of 1 ends with the coming step. Taking out both extremes in x changes the
  // batch's rectangle, so a step that still counted them would turn the rest about another centre
  // and fail the distance check.
  ParticleRecords[std::size_t(order[0])].RemainingLife = 1;
  ParticleRecords[std::size_t(order[5])].RemainingLife = 1;
  ParticleRecords[std::size_t(order[1])].RemainingLife = 0;
  ParticleRecords[std::size_t(order[2])].RemainingLife = 3;
  std::vector<ParticleRecord> survivors;
  double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9;
  for (int i = 1; i <= 6; ++i) {
    if (i == order[0] || i == order[5]) continue;
    // Collected in record order, so survivor i - 1 matches particle i after the step only if
    // removal closes the gaps without reordering.
    survivors.push_back(Particle(i));
    x0 = std::min(x0, Particle(i).X), x1 = std::max(x1, Particle(i).X);
    z0 = std::min(z0, Particle(i).Z), z1 = std::max(z1, Particle(i).Z);
  }
  const double cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
  CurrentFrame = 2;
  StepParticleFrame();
  ASSERT_EQ(ParticleCount, 4);
  for (int i = 1; i <= 4; ++i) {
    const ParticleRecord& b = survivors[std::size_t(i - 1)];
    EXPECT_NEAR(std::hypot(Particle(i).X - cx, Particle(i).Z - cz), std::hypot(b.X - cx, b.Z - cz), 1e-9) << i;
    EXPECT_GT(std::hypot(Particle(i).X - b.X, Particle(i).Z - b.Z), 1e-3) << i;
    // A life of 3 becomes 2 and a life of 0 becomes -1. The remaining survivor, left endless,
    // keeps its value.
    const int life = b.RemainingLife == 0 ? -1 : b.RemainingLife == 3 ? 2 : b.RemainingLife;
    EXPECT_EQ(Particle(i).RemainingLife, life) << i;
  }
  // All ending at once empties the crowd.
  for (int i = 1; i <= 4; ++i) ParticleRecords[std::size_t(i)].RemainingLife = 1;
  CurrentFrame = 3;
  StepParticleFrame();
  EXPECT_EQ(ParticleCount, 0);
  EXPECT_EQ(ParticlesExist, 0);
}

TEST_F(ParticlesTest, TurbulenceTurnsWithoutChangingThisFramesMove) {
  const int s = AddSystem(true);
  ParticleSystemArrays.EmissionAxis[std::size_t(s)] = 0;
  ParticleSystemArrays.Velocity[std::size_t(s)] = 0.5;
  ParticleSystemArrays.TurbulenceOn[std::size_t(s)] = 1;
  ParticleSystemArrays.TurbulenceStrength[std::size_t(s)] = 1;
  ParticleSystemArrays.EmissionCount[std::size_t(s)] = 20;
  // Spreading the particles gives them different places in the noise; at a single point one
  // unlucky sample could leave the whole crowd unturned.
  ParticleSystemArrays.EmissionExtent[std::size_t(s)] = {30, 30, 30};
  Run(1, 2);
  int turned = 0;
  for (int i = 1; i <= ParticleCount; ++i) {
    const ParticleRecord& p = Particle(i);
    // Turbulence may bend the direction but must leave it at unit length, since speed is kept
    // separately and a longer vector would move the particle too far.
    EXPECT_NEAR(std::sqrt(p.DirectionX * p.DirectionX + p.DirectionY * p.DirectionY + p.DirectionZ * p.DirectionZ), 1.0, 1e-5);
    if (std::abs(p.DirectionX - 1.0f) > 1e-4) ++turned;
  }
  EXPECT_GT(turned, 0);
}

// ---- Collisions ----------------------------------------------------------------------

TEST_F(ParticlesTest, ParticlesBounceOffAPlaneAndATiltedMesh) {
  struct Case {
    const char* name;
    bool tilted, gridPlane, backSide, open;
    Coords3 direction;  // after the bounce
    bool bounces;
  };
  // Reflection is d - 2(d.n)n. For the slope n is (0, 1, -1) / sqrt(2), so a fall along (0, -1, 0)
  // leaves along (0, 0, -1). A back side is passed on a closed mesh and met on an open one.
  const Case cases[] = {
      {"mesh floor", false, false, false, false, {0, 1, 0}, true},
      {"grid plane, unbounded", false, true, false, false, {0, 1, 0}, true},
      {"tilted mesh", true, false, false, false, {0, 0, -1}, true},
      {"back side passes", false, false, true, false, {0, -1, 0}, false},
      {"back side of an open mesh", false, false, true, true, {0, 1, 0}, true},
  };
  for (const Case& c : cases) {
    // Each case needs its own reflector, so the scene is emptied and SetUp builds the emitter
    // again.
    ClearScene();
    SetUp();
    int floor = 0;
    if (c.tilted) {
      // The plane y = z - 10, tilted 45 degrees, facing up and towards -z.
      floor = AddMesh("slope", {{-20, -30, -20}, {20, -30, -20}, {20, 10, 20}, {-20, 10, 20}}, {{0, 2, 1}, {0, 3, 2}});
    } else {
      // The grid plane gets a half-size of 2 while its emitter is moved to x = 50, so a test of
      // its facets alone would miss it.
      floor = AddFloor(-10, c.gridPlane ? 2 : 20, c.gridPlane ? KindGridPlane : KindMesh);
      if (c.backSide)
        for (int f = ObjectFirstFacet[floor]; f <= ObjectLastFacet[floor]; ++f) std::swap(FacetV2[f], FacetV3[f]);
    }
    ObjectRecords[floor].ParticleReflector = 1;
    ObjectOpen[floor] = c.open ? 1 : 0;
    AddBouncingSystem(false);
    if (c.gridPlane) {
      // Off the plane's own facets: only an unbounded plane is met.
      ObjectAxisFrame[emitter][6] = {50, 0, 0};
    }
    Run(1, 2);
    ASSERT_EQ(ParticleCount, 1) << c.name;
    const ParticleRecord& p = Particle(1);
    ExpectDirection(p, c.direction, c.name);
    if (c.bounces) {
      // The move of 20 ends at the hit after about 10 units. What is left of it is not spent along
      // the new direction, so the particle waits for the next frame just above the surface.
      EXPECT_NEAR(p.Y, -10 + 0.01, 1e-6) << c.name;  // stops 0.01 short
      EXPECT_NEAR(p.Speed, 2.5, 1e-5) << c.name;     // the reflexion halves it
    } else {
      // Passing through costs nothing: the full 20 units are travelled.
      EXPECT_NEAR(p.Y, -20, 1e-9) << c.name;
    }
  }
}

// A flat floor at height y of n x n squares, half-size h, facing up.
int AddGriddedFloor(double y, double h, int n) {
  // Builds (n + 1) x (n + 1) points row by row along x and two facets a square, so n = 10 gives
  // 200 facets and n = 30 gives 1800. The corner order keeps the facets facing up.
  std::vector<Point3> points;
  std::vector<Corners> facets;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) points.push_back({-h + 2 * h * i / n, y, -h + 2 * h * j / n});
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // The square's lowest corner; a + 1 is its neighbour in x and a + n + 1 its neighbour in z.
      const int a = j * (n + 1) + i;
      facets.push_back({a, a + n + 1, a + 1});
      facets.push_back({a + 1, a + n + 1, a + n + 2});
    }
  return testing::SceneTest::AddMesh("gridded floor", points, facets);
}

TEST_F(ParticlesTest, AnalyticAndGriddedReflectorsAreMetAsARenderMeetsThem) {
  struct Case {
    const char* name;
    int kind;          // the reflector
    double startX;     // where the particle falls (from y = 0, 20 a frame)
    double startY;
    bool up;           // falling up instead of down
    double hitY;       // the surface met, or NaN for none
    Coords3 direction; // after the frame
  };
  const double none = std::nan("");
  // The ball reaches up to -20 + 5 = -15 and out to x = 5, so a fall at x = 5.5 passes beside it
  // although its path crosses those heights. The plane met from below is approached from y = -20
  // going up.
  const Case cases[] = {
      {"sphere, met on its top", KindSphere, 0, 0, false, -15, {0, 1, 0}},
      {"sphere, passed beside", KindSphere, 5.5, 0, false, none, {0, -1, 0}},
      {"floor of 200 facets in a cell grid", KindMesh, 3.3, 0, false, -10, {0, 1, 0}},
      {"floor of 1800 facets", KindNurbsPatch, -7.1, 0, false, -10, {0, 1, 0}},
      {"world plane far beyond its points", KindGridPlane, 9e6, 0, false, -10, {0, 1, 0}},
      {"world plane from below (it is open)", KindGridPlane, 40, -20, true, -10, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    ClearScene();
    SetUp();
    int reflector = 0;
    if (c.kind == KindSphere) {
      // A sphere of radius 5 round (0, -20, 0), its box the cube round it.
      std::vector<Point3> corners;
      // The three bits of k choose the signs of x, y and z: k = 5 gives (5, -25, 5).
      for (int k = 0; k < 8; ++k) corners.push_back({k & 1 ? 5.0 : -5.0, (k & 2 ? 5.0 : -5.0) - 20, k & 4 ? 5.0 : -5.0});
      // The mesh has no facets, so a hit can only come from the sphere itself and not from its
      // corners.
      reflector = AddMesh("ball", corners, {}, KindSphere);
      // One top corner of the box followed by its three edge vectors: 10 down, 10 along x and 10
      // along z.
      ObjectBoxFrameDisplay[reflector] = {Coords3{-5, -15, -5}, Coords3{0, -10, 0}, Coords3{10, 0, 0}, Coords3{0, 0, 10}};
    } else if (c.kind == KindGridPlane) {
      // The plane as it is made: its corners at the world's limits, open.
      const double H = WorldHalfLimit;
      reflector = AddFloor(-10, H, KindGridPlane);
      ObjectOpen[reflector] = 1;
    } else {
      reflector = AddGriddedFloor(-10, 20, c.kind == KindMesh ? 10 : 30);
      // The floor is built as a mesh and given its real kind afterwards, so both gridded cases
      // share one geometry.
      ObjectKind[reflector] = std::int16_t(c.kind);
    }
    std::vector<Coords3> before;
    for (int v = ObjectFirstPoint[reflector]; v <= ObjectLastPoint[reflector]; ++v)
      before.push_back({PointDisplayX[v], PointDisplayY[v], PointDisplayZ[v]});
    // Points and box are recorded before the run, because the step may change them for its ray
    // tests and has to restore both.
    const Bounds6 boxBefore = ObjectBoxDisplay[reflector];
    ObjectRecords[reflector].ParticleReflector = 1;
    AddBouncingSystem(c.up);
    ObjectAxisFrame[emitter][6] = {c.startX, c.startY, 0};
    Run(1, 2);
    ASSERT_EQ(ParticleCount, 1) << c.name;
    const ParticleRecord& p = Particle(1);
    ExpectDirection(p, c.direction, c.name);
    // NaN marks the case without a hit. It compares unequal even to itself, so it must be tested
    // with isnan.
    if (std::isnan(c.hitY)) {
      EXPECT_NEAR(p.Y, c.startY - 20, 1e-9) << c.name;
      EXPECT_NEAR(p.Speed, 5.0, 1e-6) << c.name;
    } else {
      // The gap of 0.01 lies on the side the particle came from: above the surface when falling,
      // below it when rising. On the wrong side the next step would start behind the surface.
      EXPECT_NEAR(p.Y, c.hitY + (c.up ? -0.01 : 0.01), 1e-6) << c.name;
      EXPECT_NEAR(p.Speed, 2.5, 1e-5) << c.name;
    }
    EXPECT_NEAR(p.X, c.startX, 1e-6) << c.name;
    // Whatever the step stretched is back as it was.
    std::size_t at = 0;
    for (int v = ObjectFirstPoint[reflector]; v <= ObjectLastPoint[reflector]; ++v, ++at) {
      EXPECT_EQ(PointDisplayX[v], before[at][0]) << c.name;
      EXPECT_EQ(PointDisplayZ[v], before[at][2]) << c.name;
    }
    EXPECT_EQ(ObjectBoxDisplay[reflector], boxBefore) << c.name;
    // The mode used for particle rays must be switched off again after the step, or later rays
    // would be cast under it.
    EXPECT_EQ(ParticleRayMode, 0) << c.name;
  }
}

// A particle whose move stays clear of a mesh's points by less than its
// point spheres' radius still meets a sphere; one clear of the spheres
// passes.
TEST_F(ParticlesTest, PointSpheresAreMetBeyondTheirMeshsPoints) {
  struct Case {
    double x;
    bool met;
  };
  // The corner spheres have radius 4. At 2 units beside the corner the fall meets one, while at
  // 4.5 it clears them by 0.5.
  for (const Case c : {Case{22, true}, Case{24.5, false}}) {
    ClearScene();
    SetUp();
    const int floor = AddFloor(-10, 20);
    ObjectRecords[floor].ParticleReflector = 1;
    ObjectRecords[floor].PointSpheresOn = 1;
    ObjectRecords[floor].PointSphereRadius = 4;
    AddBouncingSystem(false);
    // Falling past the corner (20, -10, 20), 2 (or 4.5) beside it.
    ObjectAxisFrame[emitter][6] = {c.x, 0, 20};
    Run(1, 2);
    ASSERT_EQ(ParticleCount, 1) << c.x;
    const ParticleRecord& p = Particle(1);
    if (c.met) {
      // The sphere's top above x = 22: -10 + sqrt(16 - 4).
      EXPECT_NEAR(p.Y, -10 + std::sqrt(12.0), 0.05) << c.x;
      // The sphere's normal at the hit is about (0.5, 0.866, 0), so the particle leaves sideways
      // along about (0.866, 0.5, 0). That is why only the sign of y is checked and not a straight
      // bounce.
      EXPECT_GT(p.DirectionY, 0) << c.x;
    } else {
      EXPECT_NEAR(p.Y, -20, 1e-9) << c.x;
      ExpectDirection(p, {0, -1, 0}, "clear of the spheres");
    }
  }
}

TEST_F(ParticlesTest, ThreadsGiveTheSameCrowdAsOneThread) {
  const int floor = AddGriddedFloor(-30, 60, 12);
  ObjectRecords[floor].ParticleReflector = 1;
  const int s = AddSystem(true);
  const std::size_t i = std::size_t(s);
  // Emissions on frames 1, 3 and 5 build a crowd large enough to be split. At a speed of 3.0, 12
  // units a frame, the first ones reach the floor at -30 on about their third move.
  ParticleSystemArrays.EmissionCount[i] = 12000;
  ParticleSystemArrays.EmissionExtent[i] = {40, 0, 40};
  ParticleSystemArrays.EmissionAxis[i] = 4;
  ParticleSystemArrays.Velocity[i] = 3.0;
  ParticleSystemArrays.VelocityVariance[i] = 0.5;
  ParticleSystemArrays.CollisionTestOn[i] = 1;
  ParticleSystemArrays.Reflexion[i] = 0.7;
  ParticleSystemArrays.TurbulenceOn[i] = 1;
  ParticleSystemArrays.TurbulenceStrength[i] = 2;
  ParticleSystemArrays.WhirlwindOn[i] = 1;
  ParticleSystemArrays.WhirlwindInnerVelocity[i] = 4;
  ParticleSystemArrays.WhirlwindOuterVelocity[i] = 1;
  ParticleSystemArrays.EmissionInterval[i] = 2;
  // Runs the same six frames from an empty crowd with a given thread count and returns plain
  // numbers, since the records are overwritten by the next run.
  auto crowd = [&](int threads) {
    ParticleStepThreads = threads;
    ClearParticles();
    Run(1, 6);
    std::vector<std::array<double, 6>> out;
    for (int k = 1; k <= ParticleCount; ++k) {
      const ParticleRecord& p = Particle(k);
      out.push_back({p.X, p.Y, p.Z, p.DirectionX, p.DirectionY, p.Speed});
    }
    return out;
  };
  const auto one = crowd(1);
  const auto four = crowd(4);
  // SetUp does not reset the thread count, so the test has to do it before an assertion can leave
  // the function.
  ParticleStepThreads = 0;
  ASSERT_GT(one.size(), 4u * 4096u);
  // Exact equality, including the order: the result may not depend on how particles are shared out
  // or which thread finishes first. Comparing inside EXPECT_TRUE also keeps a failure from
  // printing the whole crowd.
  EXPECT_TRUE(one == four);
  // Some particles did bounce, so the threads cast rays of their own.
  int up = 0;
  // Element 4 is DirectionY. All were emitted downwards, so a positive value is taken as a bounce.
  for (const auto& p : one) up += p[4] > 0;
  EXPECT_GT(up, 0);
}

// ---- Dropping onto ground -----------------------------------------------------------

TEST_F(ParticlesTest, ParticlesDropOntoTheNearestGroundBelow) {
  ObjectAxisFrame[emitter][6] = {0, 50, 0};
  const int low = AddFloor(0, 30);
  const int high = AddFloor(10, 5);
  // Both floors count as ground, the small one 10 units above the large one. Particles start at y
  // = 50, so over the small floor both lie below them and the nearer must win.
  ObjectRecords[low].ParticleGround = ObjectRecords[high].ParticleGround = 1;
  const int s = AddSystem(true);
  ParticleSystemArrays.DropOn[std::size_t(s)] = 1;
  ParticleSystemArrays.EmissionCount[std::size_t(s)] = 100;
  ParticleSystemArrays.EmissionExtent[std::size_t(s)] = {25, 0, 25};
  Run(1, 1);
  ASSERT_EQ(ParticleCount, 100);
  int onHigh = 0;
  for (int i = 1; i <= ParticleCount; ++i) {
    const ParticleRecord& p = Particle(i);
    const bool inner = std::abs(p.X) < 5 && std::abs(p.Z) < 5;
    // Landed particles rest 0.01 above the ground. Within 5 units of the middle that is the upper
    // floor, elsewhere the lower one.
    EXPECT_NEAR(p.Y, inner ? 10.01 : 0.01, 1e-9);
    onHigh += inner;
  }
  EXPECT_GT(onHigh, 0);
  // A height window above the ground and steep-only angles land nothing.
  ClearParticles();
  // Neither floor height, 0 or 10, lies between 20 and 30, so no landing is accepted and the
  // particles are not made at all.
  ParticleSystemArrays.DropHeightRange[std::size_t(s)] = {20, 30};
  Run(1, 1);
  EXPECT_EQ(ParticleCount, 0);
  ParticleSystemArrays.DropHeightRange[std::size_t(s)] = {-99999, 99999};
  // Both floors are flat, 0 degrees, which is below the smallest accepted slope of 30. The height
  // window was opened again first so that the angle alone decides.
  ParticleSystemArrays.DropAngleRange[std::size_t(s)] = {30, 89};
  Run(1, 1);
  EXPECT_EQ(ParticleCount, 0);
}

TEST_F(ParticlesTest, AGriddedGroundGivesTheSameLandingAsEveryFacet) {
  // A wavy ground of 30 x 30 squares (1800 facets) searched through its
  // grid, against a direct test of every facet.
  std::vector<Point3> points;
  std::vector<Corners> facets;
  const int n = 30;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) points.push_back({i * 2.0 - 30, 3 * std::sin(i * 0.4) * std::cos(j * 0.3), j * 2.0 - 30});
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i;
      facets.push_back({a, a + n + 1, a + 1});
      facets.push_back({a + 1, a + n + 1, a + n + 2});
    }
  const int ground = AddMesh("ground", points, facets);
  ObjectRecords[ground].ParticleGround = 1;
  const int s = AddSystem(true);
  // The drop function is called directly here, without Run and its preparation, so the search
  // grids have to be built by hand first.
  BuildDropGrids();
  for (double x = -29; x < 29; x += 3.7)
    for (double z = -29; z < 29; z += 4.1) {
      double y = 40;
      // y goes in as the starting height and comes out as the ground height. The result is the
      // bare surface, without the 0.01 seen on emitted particles.
      ASSERT_TRUE(DropOntoGround(0, s, x, y, z));
      // The height of the facet under (x, z), found directly.
      const int i = int(std::floor((x + 30) / 2)), j = int(std::floor((z + 30) / 2));
      auto h = [&](int ii, int jj) { return points[std::size_t(jj * (n + 1) + ii)].y; };
      const double fx = (x + 30) / 2 - i, fz = (z + 30) / 2 - j;
      // The square's diagonal is fx + fz = 1. On the near side the height is interpolated from
      // corner (i, j), on the far side from the opposite corner with 1 - fx and 1 - fz, so each
      // side uses its own facet's plane.
      const double expected = fx + fz <= 1 ? h(i, j) + fx * (h(i + 1, j) - h(i, j)) + fz * (h(i, j + 1) - h(i, j))
                                           : h(i + 1, j + 1) + (1 - fx) * (h(i, j + 1) - h(i + 1, j + 1)) +
                                                 (1 - fz) * (h(i + 1, j) - h(i + 1, j + 1));
      EXPECT_NEAR(y, expected, 1e-6) << x << ", " << z;
    }
  double y = 40;
  EXPECT_FALSE(DropOntoGround(0, s, 45, y, 0));  // outside its box
}

// ---- Particle objects --------------------------------------------------------------

TEST_F(ParticlesTest, CopiesCarryTheSourceFacetsAndTextureCoordinates) {
  for (int f = ObjectFirstFacet[emitter]; f <= ObjectLastFacet[emitter]; ++f)
    for (int k = 0; k < 6; ++k) FacetUvA[std::size_t(k)][f] = float(f * 10 + k) / 1000.0f;
  ObjectUvFlags[emitter] = 1;
  const int s = AddSystem(false);
  ParticleSystemArrays.EmissionCount[std::size_t(s)] = 3;
  ParticleSystemArrays.EmissionExtent[std::size_t(s)] = {20, 0, 20};
  const int before = ObjectCount;
  Run(1, 1);
  // One emission makes one new object that holds all three copies, not an object for each copy.
  ASSERT_EQ(ObjectCount, before + 1);
  const int m = ObjectCount;
  EXPECT_EQ(ObjectName[m], "POB_1");
  EXPECT_EQ(ObjectIsParticleInstance[m], 1);
  EXPECT_EQ(ParticleCopyCount(m), 3);
  // Each copy is a block of the source's P points followed by its own state points, B in all. The
  // object's own state points come once, after the last block.
  const int P = ObjectPointCount[emitter], F = ObjectFacetCount[emitter], B = P + CopyStatePoints;
  EXPECT_EQ(ObjectPointCount[m], 3 * B + ObjectStatePoints);
  EXPECT_EQ(ObjectFacetCount[m], 3 * F);
  EXPECT_EQ(ParticleFacetTotal, 3 * F);
  for (int j = 0; j < 3; ++j)
    for (int f = 0; f < F; ++f) {
      const int at = ObjectFirstFacet[m] + j * F + f, from = ObjectFirstFacet[emitter] + f;
      for (int k = 0; k < 6; ++k) EXPECT_EQ(FacetUvA[std::size_t(k)][at], FacetUvA[std::size_t(k)][from]) << "copy " << j;
      // Corner numbers are compared relative to the first point of their object. They shift by j *
      // B and not j * P, because the state points sit between the copies.
      EXPECT_EQ(FacetV1[at] - ObjectFirstPoint[m], FacetV1[from] - ObjectFirstPoint[emitter] + j * B);
    }
  // Each copy is the source moved by its start offset.
  for (int j = 0; j < 3; ++j) {
    const int first = ObjectFirstPoint[m] + j * B;
    // The first point gives the copy's offset and the others must share it, which shows that the
    // copy was moved in x without being stretched.
    const double dx = PointDisplayX[first] - PointDisplayX[ObjectFirstPoint[emitter]];
    for (int k = 1; k < P; ++k)
      EXPECT_NEAR(PointDisplayX[first + k] - PointDisplayX[ObjectFirstPoint[emitter] + k], dx, 1e-9);
  }
}

TEST_F(ParticlesTest, PlaybackShowsTheCopiesWithoutLeavingThemInTheScene) {
  const int s = AddSystem(false);
  const std::size_t i = std::size_t(s);
  ParticleSystemArrays.EmissionCount[i] = 3;
  ParticleSystemArrays.EmissionExtent[i] = {20, 0, 20};
  ParticleSystemArrays.EmissionAxis[i] = 1;
  ParticleSystemArrays.Velocity[i] = 1.0;
  ParticleSystemArrays.RotationSpeed[i] = {3, 5, 7};
  const int before = ObjectCount;
  // The copies as an animation render has them at a frame: the animation
  // is evaluated before each step, and must leave them where they are.
  auto rendered = [&](int frame) {
    // Builds the reference result: from an empty crowd up to the wanted frame, with the animation
    // evaluated before each step as in a render.
    ClearParticles();
    EXPECT_TRUE(PrepareParticleEmitters());
    for (int f = 1; f <= frame; ++f) {
      CurrentFrame = f;
      EvaluateAnimationAtCurrentFrame();
      UpdateDerivedGeometry(1);
      StepParticleFrame();
    }
    EXPECT_EQ(ObjectCount, before + 1);
    std::vector<Coords3> corners;
    const int m = ObjectCount;
    for (int f = ObjectFirstFacet[m]; f <= ObjectLastFacet[m]; ++f)
      for (int v : {FacetV1[f], FacetV2[f], FacetV3[f]}) corners.push_back({PointDisplayX[v], PointDisplayY[v], PointDisplayZ[v]});
    // The corners are read before this call, which removes the particle object they belong to.
    EndParticleSimulation();
    return corners;
  };
  // The same frame through the viewports' route. Copies come back as PreviewCopyFacets, and the
  // object count shows that they were taken out of the scene again.
  auto shown = [&](int frame) {
    CurrentFrame = frame;
    BringParticlesToCurrentFrame();
    EXPECT_EQ(ObjectCount, before) << "no particle object stays in the scene";
    EXPECT_EQ(ParticleSimulationActive, 0);
    std::vector<Coords3> corners;
    for (const PreviewCopyFacet& f : PreviewCopyFacets)
      for (const Coords3& c : f.Corners) corners.push_back(c);
    return corners;
  };
  // Frame 4 follows 3 and frame 2 goes back, so both directions of scrubbing are compared with the
  // reference.
  for (int frame : {3, 4, 2}) {
    const std::vector<Coords3> expected = rendered(frame);
    const std::vector<Coords3> got = shown(frame);
    ASSERT_EQ(got.size(), expected.size()) << frame;
    // Three copies of 12 facets with 3 corners each, 108 corners.
    EXPECT_EQ(got.size(), 3u * 12u * 3u) << "three cubes";
    for (std::size_t k = 0; k < got.size(); ++k)
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[k][std::size_t(a)], expected[k][std::size_t(a)], 1e-9) << frame;
  }
  ResetParticlePreview();
  EXPECT_TRUE(PreviewCopyFacets.empty());
}

// A busy object system over a floor: many copies per emission, lives that
// end on different frames, turns, turbulence, a whirl and bounces.
int AddBusyCopySystem(int s) {
  const std::size_t i = std::size_t(s);
  ParticleSystemArrays.EmissionCount[i] = 40;
  ParticleSystemArrays.EmissionInterval[i] = 3;
  ParticleSystemArrays.Lifetime[i] = 7;
  ParticleSystemArrays.LifetimeVariance[i] = 4;
  ParticleSystemArrays.EmissionExtent[i] = {30, 5, 30};
  ParticleSystemArrays.EmissionAxis[i] = 4;
  ParticleSystemArrays.ConeAngle[i] = 30;
  ParticleSystemArrays.Velocity[i] = 2.0;
  ParticleSystemArrays.VelocityVariance[i] = 0.5;
  ParticleSystemArrays.RotationSpeed[i] = {3, 5, 7};
  ParticleSystemArrays.RotationSpeedVariance[i] = {2, 2, 2};
  ParticleSystemArrays.TurbulenceOn[i] = 1;
  ParticleSystemArrays.TurbulenceStrength[i] = 2;
  ParticleSystemArrays.WhirlwindOn[i] = 1;
  ParticleSystemArrays.WhirlwindInnerVelocity[i] = 4;
  ParticleSystemArrays.WhirlwindOuterVelocity[i] = 1;
  ParticleSystemArrays.CollisionTestOn[i] = 1;
  ParticleSystemArrays.Reflexion[i] = 0.6;
  return s;
}

// Every point and corner of the particle objects, in scene order.
std::vector<double> ParticleObjectGeometry() {
  std::vector<double> out;
  for (int k = 1; k <= ParticleObjectCount; ++k) {
    const int m = ParticleObjectTable[std::size_t(k)].Object;
    for (int p = ObjectFirstPoint[m]; p <= ObjectLastPoint[m]; ++p)
      out.insert(out.end(), {PointX[p], PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]});
    for (int f = ObjectFirstFacet[m]; f <= ObjectLastFacet[m]; ++f)
      out.insert(out.end(), {double(FacetV1[f]), double(FacetV2[f]), double(FacetV3[f]), double(FacetUvA[0][f])});
    const Bounds6& b = ObjectBoxDisplay[m];
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

TEST_F(ParticlesTest, CopiesStepOnThreadsAsOnOne) {
  const int floor = AddFloor(-25, 200);
  ObjectRecords[floor].ParticleReflector = 1;
  const int s = AddBusyCopySystem(AddSystem(false));
  std::vector<std::vector<double>> frames[2];
  int bounced = 0, most = 0, died = 0;
  for (int pass = 0; pass < 2; ++pass) {
    // The first pass on one thread is the reference, the second repeats it on four.
    ParticleStepThreads = pass == 0 ? 1 : 4;
    ClearParticles();
    int last = 0;
    Run(1, 14, [&](int f) {
      ExpectConsistentRanges();
      frames[pass].push_back(ParticleObjectGeometry());
      // The counters below only prove that the scenario is busy enough, so the reference pass
      // alone feeds them.
      if (pass != 0) return;
      int copies = 0;
      for (int k = 1; k <= ParticleObjectCount; ++k) {
        const int m = ParticleObjectTable[std::size_t(k)].Object;
        const int B = ParticleBlockSize(m), P = B - CopyStatePoints;
        copies += ParticleCopyCount(m);
        // Reads a state point behind the copy's own points as its heading. Copies are emitted in a
        // cone of 30 degrees about -y, so a positive y is counted as a bounce.
        for (int j = 0; j < ParticleCopyCount(m); ++j) bounced += PointDisplayY[ObjectFirstPoint[m] + j * B + P + 5] > 0;
      }
      // No emission on frames 2, 3, 5, 6, ...: fewer copies means some died.
      if ((f - 1) % 3 != 0 && copies < last) ++died;
      most = std::max(most, copies), last = copies;
    });
    // Removes the first pass's objects, so that the second pass starts from the same scene and
    // gets the same object and point numbers.
    EndParticleSimulation();
  }
  ParticleStepThreads = 0;
  ASSERT_EQ(frames[0].size(), frames[1].size());
  for (std::size_t f = 0; f < frames[0].size(); ++f) EXPECT_TRUE(frames[0][f] == frames[1][f]) << "frame " << f + 1;
  // Copies for several threads' chunks, some that died in between and some
  // that bounced.
  EXPECT_GT(most, 4 * 8);
  EXPECT_GT(died, 0);
  EXPECT_GT(bounced, 0);
  (void)s;
}

// The viewports' simulation at the current frame: every copy's corners and
// every sprite, as the viewports draw them.
std::vector<double> Shown(int frame) {
  CurrentFrame = frame;
  BringParticlesToCurrentFrame();
  std::vector<double> out;
  for (const PreviewCopyFacet& f : PreviewCopyFacets)
    for (const Coords3& c : f.Corners) out.insert(out.end(), c.begin(), c.end());
  for (int k = 1; k <= ParticleCount; ++k) {
    const ParticleRecord& p = ParticleRecords[std::size_t(k)];
    out.insert(out.end(), {p.X, p.Y, p.Z, p.Speed, p.Intensity});
  }
  return out;
}

TEST_F(ParticlesTest, PlaybackStepsOnFromTheLastFrameAsAFullRunWould) {
  const int floor = AddFloor(-25, 200);
  ObjectRecords[floor].ParticleReflector = 1;
  const int copies = AddBusyCopySystem(AddSystem(false));
  // A second system of sprites joins the copies, so the playback has to carry on both kinds of
  // particle.
  const int sprites = AddBouncingSystem(false);
  ParticleSystemArrays.EmissionCount[std::size_t(sprites)] = 50;
  ParticleSystemArrays.EmissionExtent[std::size_t(sprites)] = {30, 0, 30};
  ParticleSystemArrays.EmissionInterval[std::size_t(sprites)] = 2;
  const int before = ObjectCount;
  // Played frame by frame, with a jump forward in between.
  std::vector<std::vector<double>> played(16);
  const std::int64_t steps = ParticlePreviewFramesStepped;
  // The jump from 6 to 9 must also step 7 and 8, so 13 calls make 15 steps. Starting over on each
  // call would cost far more, and skipping frames would give fewer.
  for (int f : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15}) played[std::size_t(f)] = Shown(f);
  EXPECT_EQ(ParticlePreviewFramesStepped - steps, 15) << "each frame stepped once";
  EXPECT_EQ(ObjectCount, before);
  for (int f : {1, 2, 6, 9, 12, 15}) {
    // Throws the kept simulation away, so the next call runs from the first frame and gives an
    // independent result to compare with.
    ResetParticlePreview();
    const std::vector<double> full = Shown(f);
    ASSERT_FALSE(full.empty()) << f;
    EXPECT_TRUE(full == played[std::size_t(f)]) << "frame " << f;
  }
  // Back in time: from the start again, and on from there.
  EXPECT_TRUE(Shown(4) == played[4]);
  EXPECT_TRUE(Shown(5) == played[5]);
  (void)copies;
}

TEST_F(ParticlesTest, AChangedSystemEmitterOrReflectorStartsThePlaybackOver) {
  const int floor = AddFloor(-25, 200);
  ObjectRecords[floor].ParticleReflector = 1;
  const int s = AddBusyCopySystem(AddSystem(false));
  // One change each to a system's settings, its record, the emitter's shape, the reflector's shape
  // and the reflector flag. They are not undone, so each case builds on the earlier ones.
  const std::function<void()> changes[] = {
      [&] { ParticleSystemArrays.Velocity[std::size_t(s)] = 3.0; },
      [&] { ParticleSystemRecords[std::size_t(s)].GrowthOn = 1; },
      [&] { PointFrame0X[ObjectFirstPoint[emitter]] += 0.5; },
      [&] { PointFrame0Y[ObjectFirstPoint[floor]] += 3; },
      [&] { ObjectRecords[floor].ParticleReflector = 0; },
  };
  for (std::size_t c = 0; c < std::size(changes); ++c) {
    ResetParticlePreview();
    for (int f = 1; f <= 5; ++f) Shown(f);
    changes[c]();
    const std::int64_t steps = ParticlePreviewFramesStepped;
    const std::vector<double> played = Shown(6);
    // Continuing from frame 5 would take one step. Six steps prove that the change was noticed and
    // frames 1 to 6 were run afresh.
    EXPECT_EQ(ParticlePreviewFramesStepped - steps, 6) << "change " << c << " runs from the start";
    ResetParticlePreview();
    // A run after an explicit reset must agree, so nothing worked out before the change may have
    // survived in the played result.
    EXPECT_TRUE(Shown(6) == played) << "change " << c;
  }
}

TEST_F(ParticlesTest, AxisViewsShowTheCopiesAndSpritesInEveryDisplayMode) {
  // One still copy (or sprite) of the 2 x 2 x 2 emitter at the origin, in
  // a 40 x 30 view at 4 pixels a unit centred on it.
  constexpr int W = 40, H = 30;
  struct Case {
    const char* name;
    bool twoD;
    std::int16_t kind, mode;
    double heldDepth;  // what the view holds already; larger is nearer
    bool shown;
  };
  const Case cases[] = {
      {"front, shaded", false, 1, 2, EmptyDepth, true},
      {"top, shaded", false, 2, 3, EmptyDepth, true},
      {"right, wireframe", false, 3, 0, EmptyDepth, true},
      {"back, wireframe", false, 4, 1, EmptyDepth, true},
      {"behind a nearer surface", false, 1, 2, 1e6, false},
      {"before a farther surface", false, 5, 2, -1e6, true},
      {"sprite from the left", true, 6, 0, EmptyDepth, true},
      {"sprite behind a nearer surface", true, 2, 2, 1e6, false},
  };
  for (const Case& c : cases) {
    ResetParticlePreview();
    ParticleSystemCount = 0;
    const int s = AddSystem(c.twoD);
    ParticleSystemRecords[std::size_t(s)].Transparency = 0;
    std::vector<std::uint8_t> colour(std::size_t(W) * H * 3, 0);
    // Filled with one depth so that the case decides what lies in front: larger is nearer here, so
    // 1e6 hides the particle and -1e6 lets it through.
    std::vector<std::int32_t> depth(std::size_t(W) * H, std::int32_t(c.heldDepth));
    ViewportRecord& r = ViewportRecords[1];
    r = ViewportRecord{};
    r.ViewKind = c.kind;
    r.DisplayMode = c.mode;
    r.Lines = 2;  // visible edges only
    r.ClientWidth = W, r.ClientHeight = H;
    r.ColourBuffer = colour.data();
    // The record holds the depth as a byte pointer although the entries are 32-bit integers, hence
    // the cast. The buffer must hold W * H of them.
    r.DepthBuffer = reinterpret_cast<std::uint8_t*>(depth.data());
    // Left, right, top and bottom pixel, then the view's middle, where the origin lands.
    DrawRegion[1] = {0, W - 1, 0, H - 1, W / 2, H / 2};
    ViewScale = 4;
    ViewCentre = {0, 0, 0};
    CurrentFrame = 1;
    DrawViewportParticles(1);
    auto lit = [&](int x, int y) {
      const std::size_t at = (std::size_t(y) * W + x) * 3;
      return colour[at] + colour[at + 1] + colour[at + 2] > 0;
    };
    int count = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) count += lit(x, y);
    // The record points into vectors local to this pass of the loop. It is cleared before the
    // checks, which may continue early, so no pointer outlives its buffer.
    r = ViewportRecord{};
    if (!c.shown) {
      EXPECT_EQ(count, 0) << c.name;
      continue;
    }
    EXPECT_FALSE(lit(0, 0)) << c.name;
    if (c.twoD) {
      EXPECT_TRUE(lit(W / 2, H / 2)) << c.name;
      EXPECT_LE(count, 16) << c.name << ": one small sprite";
    } else if (c.mode >= 2) {
      // The square of 8 x 8 pixels the cube covers, filled.
      EXPECT_TRUE(lit(W / 2, H / 2)) << c.name;
      EXPECT_TRUE(lit(W / 2 - 3, H / 2 + 3)) << c.name;
      EXPECT_FALSE(lit(W / 2 + 6, H / 2)) << c.name;
      // The cube covers 8 x 8 = 64 pixels; 49, or 7 x 7, allows a row and a column to be lost to
      // rounding at the edges.
      EXPECT_GE(count, 49) << c.name;
    } else {
      // Its outline.
      EXPECT_TRUE(lit(W / 2 - 4, H / 2 + 1)) << c.name;
      EXPECT_TRUE(lit(W / 2 + 4, H / 2 - 1)) << c.name;
      // Two left of and one below the middle is inside the square but on neither diagonal, so the
      // check does not depend on how the face is split into triangles.
      EXPECT_FALSE(lit(W / 2 - 2, H / 2 + 1)) << c.name << ": inside, off the edges";
      EXPECT_LT(count, 49) << c.name;
    }
  }
}

TEST_F(ParticlesTest, ParticleObjectsLoseDeadCopiesAndAreAllRemovedAtTheEnd) {
  const int s = AddSystem(false);
  ParticleSystemArrays.EmissionCount[std::size_t(s)] = 4;
  ParticleSystemArrays.EmissionCountVariance[std::size_t(s)] = 0;
  ParticleSystemArrays.EmissionInterval[std::size_t(s)] = 1;
  ParticleSystemArrays.Lifetime[std::size_t(s)] = 6;
  ParticleSystemArrays.LifetimeVariance[std::size_t(s)] = 3;
  ParticleSystemArrays.Velocity[std::size_t(s)] = 0.3;
  ParticleSystemArrays.EmissionExtent[std::size_t(s)] = {10, 0, 10};
  const int before = ObjectCount;
  const int lastPoint = ObjectLastPoint[before];
  Run(1, 30, [&](int) {
    ExpectConsistentRanges();
    EXPECT_EQ(ParticleInstancesOn, ParticleObjectCount > 0 ? 1 : 0);
    for (int k = 1; k <= ParticleObjectCount; ++k) {
      const int m = ParticleObjectTable[std::size_t(k)].Object;
      // The particle objects stay in one unbroken run behind the scene's own. When one whose
      // copies have all died is removed, the later ones must move down and the table must follow.
      EXPECT_EQ(m, before + k);
      EXPECT_EQ(ObjectPointCount[m], ParticleCopyCount(m) * ParticleBlockSize(m) + ObjectStatePoints);
      EXPECT_EQ(ObjectFacetCount[m], ParticleCopyCount(m) * 12);
      for (int f = ObjectFirstFacet[m]; f <= ObjectLastFacet[m]; ++f) {
        EXPECT_GE(FacetV1[f], ObjectFirstPoint[m]);
        // Facets may refer to points in the copies' blocks but not to the object's own state
        // points at the end; after dead copies are cut out, a stale index would show here.
        EXPECT_LE(FacetV3[f], ObjectLastPoint[m] - ObjectStatePoints);
      }
    }
  });
  // One object is born each frame and lasts as long as its longest-lived copy, at most 9 frames.
  EXPECT_GT(ParticleObjectCount, 3);
  EXPECT_LT(ParticleObjectCount, 10);  // lives of 3..9 frames
  EndParticleSimulation();
  EXPECT_EQ(ObjectCount, before);
  // The last point of the scene's own objects is back where it was, so the removal did not reach
  // into their range.
  EXPECT_EQ(ObjectLastPoint[before], lastPoint);
  EXPECT_EQ(ParticleObjectCount, 0);
  EXPECT_EQ(ParticleInstancesOn, 0);
  EXPECT_EQ(ParticleFacetTotal, 0);
  ExpectConsistentRanges();
}

// The copies of a reference object that aims at a target aim at it from
// their birth, and follow it when it moves; their turn about their own
// axes does not take them off it.
TEST_F(ParticlesTest, CopiesOfAnAimingReferenceObjectKeepPointingAtItsTarget) {
  const int target = AddCube("target", 290, 310, 90, 110, 190, 210);
  ObjectRecords[emitter].AimOn = 1;
  ObjectRecords[emitter].AimTarget = target;
  const int s = AddSystem(false);
  const std::size_t i = std::size_t(s);
  ParticleSystemArrays.EmissionCount[i] = 3;
  ParticleSystemArrays.EmissionExtent[i] = {40, 40, 40};
  ParticleSystemArrays.EmissionAxis[i] = 1;
  ParticleSystemArrays.Velocity[i] = 0.5;
  ParticleSystemArrays.RotationSpeed[i] = {4, 9, 2};
  ParticleSystemArrays.StartRotation[i] = {30, 60, 10};
  auto expectAimed = [&](const char* when) {
    const int m = ObjectCount;
    ASSERT_EQ(ParticleCopyCount(m), 3) << when;
    // Row 6 of an axis frame is the object's position, here (300, 100, 200) before the move.
    const Coords3 t = ObjectAxisFrameDisplay[target][6];
    for (int j = 0; j < 3; ++j) {
      // A copy's state points start right after its mesh points, so the emitter's point count is
      // the offset into the block.
      const int state = ObjectFirstPoint[m] + j * ParticleBlockSize(m) + ObjectPointCount[emitter];
      const int pivot = state + CopyPivotPoint, axis = state + CopyAxisZPoint;
      Coords3 v{t[0] - PointDisplayX[pivot], t[1] - PointDisplayY[pivot], t[2] - PointDisplayZ[pivot]};
      // The stored axis is a unit vector, so the line from the copy's pivot to the target is
      // brought to length 1 before comparing.
      NormalizeVector(v[0], v[1], v[2]);
      EXPECT_NEAR(PointDisplayX[axis], v[0], 1e-6) << when << " copy " << j;
      EXPECT_NEAR(PointDisplayY[axis], v[1], 1e-6) << when << " copy " << j;
      EXPECT_NEAR(PointDisplayZ[axis], v[2], 1e-6) << when << " copy " << j;
    }
  };
  Run(1, 1);
  expectAimed("at birth");
  // All rows shift together, which moves the target to x = -200 without touching its other values.
  // Many copies' aim must then swing to the other side, so an axis kept from birth would fail.
  for (Coords3& row : ObjectAxisFrameDisplay[target]) row[0] -= 500;
  CurrentFrame = 2;
  StepParticleFrame();
  expectAimed("after the target moved");
}

TEST_F(ParticlesTest, TheFacetLimitAndTheObjectLimitHoldEmissionsBack) {
  const int s = AddSystem(false);
  ParticleSystemArrays.EmissionCount[std::size_t(s)] = 10;
  // Copies are kept whole: 30 facets hold two cubes of 12 and the remaining 6 stay unused, so the
  // total is 24.
  MaxParticles3D = 12 * 2 + 6;  // room for 2.5 copies
  Run(1, 1);
  EXPECT_EQ(ParticleCopyCount(ObjectCount), 2);
  EXPECT_EQ(ParticleFacetTotal, 24);
}

TEST_F(ParticlesTest, AReferenceObjectThatIsNoMeshIsPassedOver) {
  const int s = AddSystem(true);
  for (int reference : {0, -3, 999, ObjectCount + 1}) {
    // Written straight into the table, because AddSystem would turn a reference of 0 into the
    // emitter.
    ParticleReferenceObject[std::size_t(s)] = std::int16_t(reference);
    EXPECT_FALSE(PrepareParticleEmitters());
    CurrentFrame = 1;
    // Called although the preparation failed: stepping must cope with the bad reference and simply
    // emit nothing, without reading object ranges that do not exist.
    StepParticleEmitters();
    EXPECT_EQ(ParticleCount, 0);
  }
}

TEST_F(ParticlesTest, ThePreRollStartsAtTheEarliestSystemThatReachesTheRender) {
  const int a = AddSystem(true), b = AddSystem(true), c = AddSystem(true);
  ParticleSystemArrays.StartFrame[std::size_t(a)] = 12;
  ParticleSystemArrays.StartFrame[std::size_t(b)] = 5;
  ParticleSystemArrays.StartFrame[std::size_t(c)] = 2;
  ParticleSystemArrays.EndFrame[std::size_t(c)] = 10;  // over before frame 20
  // The third system ends on frame 10 and cannot reach frame 20, so its early start is ignored and
  // the earlier of 12 and 5 counts. For frame 3 it is the one already running, which gives 2.
  EXPECT_EQ(ParticlePreRollStartFrame(20), 5);
  EXPECT_EQ(ParticlePreRollStartFrame(3), 2);
  ParticleSystemOn = 0;
  // With particles switched off there is nothing to build up, so the pre-roll begins at the
  // rendered frame itself.
  EXPECT_EQ(ParticlePreRollStartFrame(20), 20);
}

}  // namespace
}  // namespace hv
