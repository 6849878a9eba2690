// Writes a small particle scene to look at the particle systems by hand: a
// grid plane that is both reflector and ground, a fountain of sprites from
// a box at the origin, and copies of a small cube that fall from above and
// bounce off the plane. Not part of the program.
//
//   particle_scene OUTPUT.hvp
#include <cstdio>
#include <string>

#include "headless_start.h"
#include "core/capacity.h"
#include "core/particle_systems.h"
#include "core/scene.h"
#include "animation/evaluation.h"
#include "generators/primitives.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "platform/threads.h"
#include "render/render_settings.h"
#include "ui/language.h"

namespace {

using namespace hv;

// A box made at the origin and carried to `at`.
int AddBox(double size, const Coords3& at) {
  CreateBoxObject(size, size, size);
  MoveNewObjectTo(ObjectCount, at);
  return ObjectCount;
}

int AddSystem(int reference, bool twoD) {
  const int s = ++ParticleSystemCount;
  InitParticleSystem(s);
  ParticleSystemRecords[std::size_t(s)].TwoD = twoD ? 1 : 0;
  ParticleReferenceObject[std::size_t(s)] = std::int16_t(reference);
  auto& a = ParticleSystemArrays;
  a.StartFrame[std::size_t(s)] = 1;
  a.EndFrame[std::size_t(s)] = 1000;
  a.AccelerationDirection[std::size_t(s)] = 2;  // straight down
  a.Acceleration[std::size_t(s)] = 8;
  a.CollisionTestOn[std::size_t(s)] = 1;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: particle_scene OUTPUT.hvp\n");
    return 1;
  }
  StartHeadlessScene();

  GridPlaneHeight = -100;
  // The plane's maker expects its room given out, as the menu command does.
  if (!EnsureGeometryCapacity(20 * 20, 2 * 19 * 19)) return 2;
  CreateGridPlaneObject(20, 20);
  const int plane = ObjectCount;
  ObjectRecords[std::size_t(plane)].ParticleReflector = 1;
  ObjectRecords[std::size_t(plane)].ParticleGround = 1;
  const int fountain = AddBox(30, {-150, -85, 100});
  const int cube = AddBox(16, {120, 250, 150});

  ParticleSystemOn = 1;
  ParticleSystemCount = 0;
  const int sprites = AddSystem(fountain, true);
  {
    const std::size_t i = std::size_t(sprites);
    auto& a = ParticleSystemArrays;
    a.EmissionAxis[i] = 1;  // +y
    a.ConeAngle[i] = 12;
    a.Velocity[i] = 4.5;
    a.VelocityVariance[i] = 0.8;
    a.EmissionCount[i] = 250;
    a.EmissionInterval[i] = 1;
    a.Lifetime[i] = 70;
    a.Reflexion[i] = 0.45;
    a.TurbulenceOn[i] = 1;
    a.TurbulenceStrength[i] = 0.5;
    ParticleSystemRecord& r = ParticleSystemRecords[i];
    r.Red = 0.55f, r.Green = 0.8f, r.Blue = 1.0f;
    r.SpriteSize = 3;
    r.Transparency = 0.2f;
    r.FadeOut = 1;
  }
  const int copies = AddSystem(cube, false);
  {
    const std::size_t i = std::size_t(copies);
    auto& a = ParticleSystemArrays;
    a.EmissionAxis[i] = 4;  // -y
    a.Velocity[i] = 1;
    a.EmissionCount[i] = 6;
    a.EmissionInterval[i] = 6;
    a.EmissionExtent[i] = {90, 10, 90};
    a.RotationSpeed[i] = {4, 6, 3};
    a.Reflexion[i] = 0.6;
  }
  RenderStartFrame = 1;
  RenderEndFrame = 100;

  CurrentFilePath = argv[1];
  WriteProjectFile(1);
  if (UndoStepFailed) {
    std::fprintf(stderr, "particle_scene: %s could not be written\n", argv[1]);
    return 2;
  }
  std::printf("wrote %s: %d objects, %d systems\n", argv[1], ObjectCount, ParticleSystemCount);
  return 0;
}
