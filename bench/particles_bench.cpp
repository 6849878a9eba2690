// The particle systems' per-frame cost beside a plain loop doing the same
// motion in closed form (the peer): 1,000,000 sprites advanced one frame
// with turbulence and collisions against a floor, and 1000 copies of a
// 500-facet source made and moved one frame, beside a loop that writes the
// same transformed points and facets; the copies' move on one thread and on
// the machine's; and a playback frame of the copies stepped on from the
// frame before beside one simulated from the start. Prints the times and
// the ratios; the sprites' rows also the processor time of every thread,
// which a loaded machine does not stretch, and a sum of our particles'
// state, which a change meant to leave the results alone must not move.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "animation/evaluation.h"
#include "app/install.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/particle_systems.h"
#include "core/scene.h"
#include "core/state_owners.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/render_buffers.h"
#include "render/particle_dynamics.h"
#include "render/particle_emission.h"
#include "render/particle_objects.h"
#include "render/particle_preview.h"
#include "render/particles.h"
#include "render/render_settings.h"
#include "platform/system.h"
#include "scenetree/hierarchy.h"
#include "processor_time.h"

namespace hv {
namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

int AddMesh(const std::vector<Coords3>& points, const std::vector<std::array<int, 3>>& facets) {
  EnsureGeometryCapacity(int(points.size()), int(facets.size()));
  const int n = ++ObjectCount;
  ResetObjectSlot(n);
  ObjectKind[n] = KindMesh;
  ObjectFirstPoint[n] = ObjectLastPoint[n - 1] + 1;
  ObjectPointCount[n] = int(points.size());
  ObjectLastPoint[n] = ObjectFirstPoint[n] + ObjectPointCount[n] - 1;
  ObjectFirstFacet[n] = ObjectLastFacet[n - 1] + 1;
  ObjectFacetCount[n] = int(facets.size());
  ObjectLastFacet[n] = ObjectFirstFacet[n] + ObjectFacetCount[n] - 1;
  Bounds6 box{1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const int p = ObjectFirstPoint[n] + int(i);
    PointX[p] = PointFrame0X[p] = PointDisplayX[p] = points[i][0];
    PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = points[i][1];
    PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = points[i][2];
    for (int a = 0; a < 3; ++a) {
      box[std::size_t(2 * a)] = std::min(box[std::size_t(2 * a)], points[i][std::size_t(a)]);
      box[std::size_t(2 * a + 1)] = std::max(box[std::size_t(2 * a + 1)], points[i][std::size_t(a)]);
    }
  }
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const int f = ObjectFirstFacet[n] + int(i);
    FacetV1[f] = ObjectFirstPoint[n] + facets[i][0];
    FacetV2[f] = ObjectFirstPoint[n] + facets[i][1];
    FacetV3[f] = ObjectFirstPoint[n] + facets[i][2];
  }
  ObjectBox[n] = ObjectBoxDisplay[n] = box;
  const Coords3 c{(box[0] + box[1]) / 2, (box[2] + box[3]) / 2, (box[4] + box[5]) / 2};
  ObjectCentre[n] = ObjectCentreDisplay[n] = c;
  AxisFrame frame{};
  for (auto& p : frame) p = c;
  for (int a = 0; a < 3; ++a) frame[std::size_t(2 * a)][std::size_t(a)] -= 1, frame[std::size_t(2 * a + 1)][std::size_t(a)] += 1;
  ObjectAxisFrame[n] = ObjectAxisFrameDisplay[n] = ObjectAxisFrame0[n] = frame;
  ObjectShownInGroup[n][1] = 1;
  AppendHierarchyRow();
  return n;
}

// System 1 as the only system: sprites or copies of the reference object.
void SetUpOnlySystem(bool twoD, int reference, std::int32_t count) {
  ParticleSystemCount = 1;
  InitParticleSystem(1);
  ParticleSystemRecords[1].TwoD = twoD ? 1 : 0;
  ParticleReferenceObject[1] = std::int16_t(reference);
  ParticleSystemArrays.EmissionCount[1] = count;
}

// One sprite system of a million particles over a floor reflector, stepped
// one frame on `threads` threads (0: as many as the machine offers).
double SpritesBench(int threads) {
  const int floor = AddMesh({{-1e4, -100, -1e4}, {1e4, -100, -1e4}, {1e4, -100, 1e4}, {-1e4, -100, 1e4}}, {{{0, 2, 1}}, {{0, 3, 2}}});
  ObjectRecords[floor].ParticleReflector = 1;
  const int emitter = AddMesh({{-1, -1, -1}, {1, -1, -1}, {0, 1, 0}}, {{{0, 1, 2}}});
  SetUpOnlySystem(true, emitter, 1000000);
  ParticleSystemArrays.EmissionExtent[1] = {500, 50, 500};
  ParticleSystemArrays.EmissionAxis[1] = 4;
  ParticleSystemArrays.ConeAngle[1] = 20;
  ParticleSystemArrays.Velocity[1] = 1.0;
  ParticleSystemArrays.Acceleration[1] = 0.5;
  ParticleSystemArrays.AccelerationDirection[1] = 2;
  ParticleSystemArrays.TurbulenceOn[1] = 1;
  ParticleSystemArrays.CollisionTestOn[1] = 1;
  PrepareParticleEmitters();
  CurrentFrame = 1;
  StepParticleFrame();
  // The peer's copy of the same particles, in plain arrays.
  struct Plain {
    double x, y, z, dx, dy, dz, v;
  };
  std::vector<Plain> plain;
  plain.reserve(std::size_t(ParticleCount));
  for (int i = 1; i <= ParticleCount; ++i) {
    const ParticleRecord& p = ParticleRecords[std::size_t(i)];
    plain.push_back({p.X, p.Y, p.Z, p.DirectionX, p.DirectionY, p.DirectionZ, p.Speed / CoordMapping});
  }
  CurrentFrame = 2;
  ParticleStepThreads = threads;
  const auto a = Clock::now();
  const double cpuA = bench::ProcessSeconds();
  StepParticleFrame();
  const double cpuB = bench::ProcessSeconds();
  const auto b = Clock::now();
  const int used = ParticleStepThreadCount(ParticleCount);
  ParticleStepThreads = 0;
  // The peer: gravity in closed form, a smooth sine field for the
  // turbulence and a plane test for the bounce.
  const double fps = FramesPerSecond, g = 0.5 / CoordMapping;
  for (Plain& p : plain) {
    double wx = p.v * p.dx, wy = p.v * p.dy - g / fps, wz = p.v * p.dz;
    double mx = p.v / fps * p.dx, my = p.v / fps * p.dy - 0.5 * g / (fps * fps), mz = p.v / fps * p.dz;
    const double nx = std::sin(p.x * 0.0125), ny = std::sin(p.y * 0.0125 + 1), nz = std::sin(p.z * 0.0125 + 2);
    wx += nx, wy += ny, wz += nz;
    const double l = std::sqrt(wx * wx + wy * wy + wz * wz);
    p.v = l, p.dx = wx / l, p.dy = wy / l, p.dz = wz / l;
    if (p.y + my < -100 && my < 0) {
      const double t = (-100 - p.y) / my;
      mx *= t, mz *= t, my = -100 + 0.01 - p.y;
      p.dy = -p.dy;
    }
    p.x += mx, p.y += my, p.z += mz;
  }
  const double cpuC = bench::ProcessSeconds();
  const auto c = Clock::now();
  std::printf("1,000,000 sprites, one frame with turbulence and collisions on %d thread(s): %.1f ms; plain loop %.1f ms; "
              "ratio %.2f (goal under 200 ms)\n",
              used, Ms(a, b), Ms(b, c), Ms(a, b) / std::max(1e-6, Ms(b, c)));
  // Processor time of every thread: on a loaded machine the wall times
  // follow the load, these the work.
  std::printf("  processor time: ours %.1f ms on all threads, plain loop %.1f ms; ratio %.2f\n", (cpuB - cpuA) * 1000,
              (cpuC - cpuB) * 1000, (cpuB - cpuA) / std::max(1e-9, cpuC - cpuB));
  // Ours summed, so that a change that should leave the step's results as
  // they were can be seen to.
  double ours = 0;
  for (int i = 1; i <= ParticleCount; ++i) {
    const ParticleRecord& p = ParticleRecords[std::size_t(i)];
    ours += p.X + 2 * p.Y + 3 * p.Z + p.DirectionX + p.DirectionY + p.DirectionZ + p.Speed;
  }
  std::printf("  (%d particles live, checksum %.3f, ours %.17g)\n", ParticleCount, plain[12345].y, ours);
  EndParticleSimulation();
  ObjectCount = 0;
  EnsureGeometryCapacity(-1, 0);
  return Ms(a, b);
}

// A sphere of 500 facets.
void SphereMesh(std::vector<Coords3>& points, std::vector<std::array<int, 3>>& facets) {
  const int rings = 11, segments = 25;  // 2 * 25 * 10 = 500 facets
  for (int i = 0; i <= rings - 1; ++i)
    for (int j = 0; j < segments; ++j) {
      const double t = M_PI * i / (rings - 1), p = 2 * M_PI * j / segments;
      points.push_back({std::sin(t) * std::cos(p), std::cos(t), std::sin(t) * std::sin(p)});
    }
  for (int i = 0; i < rings - 1; ++i)
    for (int j = 0; j < segments; ++j) {
      const int a = i * segments + j, b = i * segments + (j + 1) % segments;
      facets.push_back({a, b, a + segments});
      facets.push_back({b, b + segments, a + segments});
    }
}

// System 1 as 1000 turning copies of the source, spread over a box.
void SetUpCopySystem(int source) {
  SetUpOnlySystem(false, source, 1000);
  ParticleSystemArrays.EmissionExtent[1] = {200, 200, 200};
  ParticleSystemArrays.Velocity[1] = 0.5;
  ParticleSystemArrays.RotationSpeed[1] = {3, 5, 7};
}

// 1000 copies of a 500-facet sphere made and moved one frame, their step
// on `threads` threads (0: as many as the machine offers), with a
// collision ray from every point of every copy towards a floor when
// `collide`; returns the step's time.
double CopiesBench(int threads, bool collide) {
  std::vector<Coords3> points;
  std::vector<std::array<int, 3>> facets;
  SphereMesh(points, facets);
  SetUpCopySystem(AddMesh(points, facets));
  if (collide) {
    const int floor = AddMesh({{-1e4, -1000, -1e4}, {1e4, -1000, -1e4}, {1e4, -1000, 1e4}, {-1e4, -1000, 1e4}}, {{{0, 2, 1}}, {{0, 3, 2}}});
    ObjectRecords[floor].ParticleReflector = 1;
    ParticleSystemArrays.CollisionTestOn[1] = 1;
    ParticleSystemArrays.CollisionTestMode[1] = 1;
  }
  PrepareParticleEmitters();
  ParticleStepThreads = threads;
  CurrentFrame = 1;
  const auto a = Clock::now();
  StepParticleFrame();
  CurrentFrame = 2;
  const auto made = Clock::now();
  StepParticleFrame();
  const auto b = Clock::now();
  ParticleStepThreads = 0;
  int copies = 0;
  for (int k = 1; k <= ParticleObjectCount; ++k) copies += ParticleCopyCount(ParticleObjectTable[std::size_t(k)].Object);
  // The peer: the same points written turned and moved twice, the facets
  // written once per copy.
  const std::size_t P = points.size(), F = facets.size();
  std::vector<double> out(P * 3 * 1000);
  std::vector<int> corners(F * 3 * 1000);
  for (int pass = 0; pass < 2; ++pass)
    for (int c = 0; c < 1000; ++c) {
      const double ca = std::cos(0.1 * c), sa = std::sin(0.1 * c);
      for (std::size_t k = 0; k < P; ++k) {
        const Coords3& p = points[k];
        double* o = &out[(std::size_t(c) * P + k) * 3];
        o[0] = ca * p[0] - sa * p[2] + c, o[1] = p[1] + pass, o[2] = sa * p[0] + ca * p[2];
      }
      if (pass == 0)
        for (std::size_t f = 0; f < F; ++f)
          for (int v = 0; v < 3; ++v) corners[(std::size_t(c) * F + f) * 3 + std::size_t(v)] = facets[f][std::size_t(v)] + int(c * P);
    }
  const auto c = Clock::now();
  std::printf("1000 copies of a 500-facet source, made and moved one frame%s, the move on %s: %.1f ms (the move %.1f ms); "
              "plain loop %.1f ms; ratio %.2f\n",
              collide ? " with a ray from every point" : "", threads == 1 ? "1 thread" : "8 threads", Ms(a, b), Ms(made, b), Ms(b, c),
              Ms(a, b) / std::max(1e-6, Ms(b, c)));
  std::printf("  (%d copies in %d objects, checksum %.3f)\n", copies, ParticleObjectCount, out[777] + corners[999]);
  EndParticleSimulation();
  ObjectCount = 0;
  EnsureGeometryCapacity(-1, 0);
  return Ms(made, b);
}

// The time bar showing frame 40 after frame 39 of a stream of the same
// copies (100 each frame, living 10 frames: 1000 at a time), stepped on
// from the kept frame, beside a simulation from the start.
void CopiesPlaybackBench() {
  std::vector<Coords3> points;
  std::vector<std::array<int, 3>> facets;
  SphereMesh(points, facets);
  SetUpCopySystem(AddMesh(points, facets));
  ParticleSystemArrays.EmissionCount[1] = 100;
  ParticleSystemArrays.EmissionInterval[1] = 1;
  ParticleSystemArrays.Lifetime[1] = 10;
  ResetParticlePreview();
  CurrentFrame = 39;
  BringParticlesToCurrentFrame();
  CurrentFrame = 40;
  const auto a = Clock::now();
  BringParticlesToCurrentFrame();
  const auto b = Clock::now();
  const std::size_t shown = PreviewCopyFacets.size();
  ResetParticlePreview();
  CurrentFrame = 40;
  BringParticlesToCurrentFrame();
  const auto c = Clock::now();
  std::printf("Playback of a stream of 1000 copies, frame 40 after frame 39: stepped on %.1f ms; from the start %.1f ms; %.1f times as fast "
              "(%zu facets shown, %zu from the start)\n",
              Ms(a, b), Ms(b, c), Ms(b, c) / std::max(1e-6, Ms(a, b)), shown, PreviewCopyFacets.size());
  ResetParticlePreview();
  ObjectCount = 0;
  EnsureGeometryCapacity(-1, 0);
}

}  // namespace
}  // namespace hv

int main() {
  using namespace hv;
  InstallAllHooks();
  ResetOwnersForProgram();
  EnsureLatticeNoiseTables();
  unsigned seed = 12345;  // the turbulence column, as start-up fills it
  for (auto& row : NoiseValues) {
    seed = seed * 1103515245u + 12345u;
    row[SkyTurbulenceSlot] = float(1 - 2 * double(seed >> 8) / double(1u << 24));
  }
  EnsureGeometryCapacity(-1, 0);
  ObjectCount = 0;
  ParticleSystemOn = 1;
  FramesPerSecond = 25;
  RenderStartFrame = 1;
  MaxParticles2D = 1000000;
  // The thread count the program starts with (the pool's size when a step
  // is not told): without it the "machine's threads" rows ran on one.
  RenderWorkerCount = std::clamp(ProcessorCount(), 1, 8);
  // HV_SPRITES_ONLY=<threads> (0: the machine's) runs the sprites' row
  // alone, for a profiler.
  if (const char* only = std::getenv("HV_SPRITES_ONLY")) {
    SpritesBench(std::atoi(only));
    return 0;
  }
  const double one = SpritesBench(1);
  const double many = SpritesBench(0);
  std::printf("  threads against one thread: %.2f times as fast\n", one / std::max(1e-6, many));
  CopiesBench(1, false);  // the first run also grows the arrays: a warm-up
  for (const bool collide : {false, true}) {
    const double copiesOne = CopiesBench(1, collide);
    const double copiesMany = CopiesBench(8, collide);
    std::printf("  the copies' move on 8 threads against one thread: %.2f times as fast\n", copiesOne / std::max(1e-6, copiesMany));
  }
  CopiesPlaybackBench();
  return 0;
}
