// Writes a small caustic scene to look at the photon maps by hand: a glass
// ball that focuses the photons of a lamp on a light floor, beside a red
// ball, seen by the scene's own camera. Global and caustic photon maps are
// on; the lamp's photon count is given (a large one makes the build last
// long enough to watch its progress window). Not part of the program.
//
//   caustic_scene OUTPUT.qzo [PHOTONS]
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "../tests/raytrace/photon_lamp.h"
#include "headless_start.h"
#include "core/scene.h"
#include "environment/lights.h"
#include "generators/primitives.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/project_file.h"
#include "render/render_settings.h"

namespace {

using namespace hv;

void GiveMaterial(int object, const Coords3& colour, const std::function<void(MaterialRecord&)>& edit = {}) {
  AddMaterial(0);
  const int m = MaterialCount;
  MaterialColour1[std::size_t(m)] = colour;
  MaterialRecord& r = MaterialRecords[std::size_t(m)];
  r.GleamOn = 0;
  if (edit) edit(r);
  AddMaterialLayer(object, m, 0, false, false);
}

int AddBall(double radius, const Coords3& at) {
  CreateAnalyticSphere(radius);
  MoveNewObjectTo(ObjectCount, at);
  return ObjectCount;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: caustic_scene OUTPUT.qzo [PHOTONS]\n");
    return 1;
  }
  const long photons = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 200000;
  if (photons < 1000 || photons > 100000000) {
    std::fprintf(stderr, "caustic_scene: PHOTONS must lie in 1000..100000000\n");
    return 1;
  }
  StartHeadlessScene();
  // The default sun lights the scene dimly and shoots no photons.
  for (int o = 1; o <= ObjectCount; ++o)
    if (ObjectKind[o] == KindLight && LightMode[o] == LightParallel) {
      LightRecords[o].LightNoPhotonMap = 1;
      for (auto& c : LightRecords[o].LightColour) c *= 0.35f;
    }

  CreateBoxObject(1600, 20, 1600);
  MoveNewObjectTo(ObjectCount, {0, -110, 700});
  GiveMaterial(ObjectCount, {0.85, 0.85, 0.8});
  const int glass = AddBall(60, {0, -40, 600});
  ObjectRecords[glass].CausticFocus = 1;
  GiveMaterial(glass, {1, 1, 1}, [](MaterialRecord& r) {
    r.TransparentOn = 1;
    r.Transparency = 0.95f;
    r.Density = 1.5f;
  });
  GiveMaterial(AddBall(45, {-190, -55, 750}), {0.8, 0.25, 0.2});

  const int lamp = CreateLightObject(LightLamp);
  if (lamp == 0) return 2;
  MoveNewObjectTo(lamp, {60, 330, 900});
  testing::MakeCausticPhotonLamp(LightRecords[lamp], std::int32_t(photons / 10), 10, 1500);

  PhotonMapOn = 1;
  CausticMapOn = 1;
  RenderWidth = 480;
  RenderHeight = 270;
  CurrentFilePath = argv[1];
  WriteProjectFile(1);
  if (UndoStepFailed) {
    std::fprintf(stderr, "caustic_scene: %s could not be written\n", argv[1]);
    return 2;
  }
  std::printf("wrote %s: %d objects, %ld photons\n", argv[1], ObjectCount, photons);
  return 0;
}
