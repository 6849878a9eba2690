// The cost of each render effect over the plain render of the same scene,
// through the program's render dispatch at 8 threads: fog, clouds,
// volumetric cones, 10^5 and 10^6 photons (shot, balanced and gathered),
// depth of field and lens flares, each switched on through the scene
// records and render settings a project file would set. Then the caustic
// scene (a glass sphere over a floor under a lamp) beside POV-Ray 3.7's
// photon mapping of the same scene written as a .pov file, in the same run.
//
//   bench_effects_bench [--width N --height N] [--threads N] [--keep DIR] [--only TEXT]
// --only keeps the rows whose name holds TEXT (the caustic scene's row is
// named "caustic"); the plain render always runs.
// An effect whose code is not in this build prints "not available" in
// place of a figure.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../tests/raytrace/render_fixture.h"
#include "pov_peer.h"
#include "app/install.h"
#include "core/camera_angles.h"
#include "environment/background.h"
#include "platform/threads.h"
#include "raytrace/photon_map.h"
#include "raytrace/photon_shooting.h"
#include "raytrace/trace_ray.h"
#include "render/image_output.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "render/render_display.h"
#include "ui/alerts.h"
#include "ui/language.h"
#include "viewport/camera_projection.h"

namespace {

using namespace hv;
using namespace hv::testing;

const Coords3 GlassCentre{0, 0, 900};
constexpr double GlassRadius = 100;
const Coords3 LampPosition{0, 700, 900};
constexpr double FloorLevel = -100;
const Coords3 SpotPosition{-600, 500, 700};
const Coords3 SpotTarget{200, -100, 1300};

struct Scene {
  int lamp = 0, spot = 0, glass = 0;
};

// The effect calls InstallAllHooks put in place; the test scene's reset
// clears them, so each scene gets them back.
RenderEffectCalls InstalledEffects;

Scene BuildScene(int threads, bool withSpot) {
  ResetRenderScene(threads);
  RenderEffects = InstalledEffects;
  ErasePhotonMaps();
  UseOriginCamera();
  Scene s;
  GiveMaterial(AddObject(KindMesh, FloorQuad(FloorLevel, -3000, 3000, 200, 5000)), {0.8, 0.8, 0.75});
  s.glass = AddAnalytic(KindSphere, CubeAround(GlassCentre, GlassRadius));
  ObjectRecords[s.glass].CausticFocus = 1;
  GiveMaterial(s.glass, {1, 1, 1}, [](MaterialRecord& r) {
    r.TransparentOn = 1;
    r.Transparency = 0.95f;
    r.Density = 1.5f;
  });
  for (const double x : {-350.0, 350.0})
    GiveMaterial(AddAnalytic(KindSphere, CubeAround({x, 0, 1200}, GlassRadius)), {0.8, 0.3, 0.2});
  s.lamp = AddLight(LightLamp, LampPosition, {}, {1, 1, 1});
  MakeCausticPhotonLamp(LightRecords[s.lamp], 100000, 10, 1500);
  ObjectName[s.lamp] = "Lamp";
  if (withSpot) {
    const Coords3 d{SpotTarget[0] - SpotPosition[0], SpotTarget[1] - SpotPosition[1], SpotTarget[2] - SpotPosition[2]};
    // The room of a spot marker: a volumetric spot becomes its light cone.
    s.spot = AddLight(LightSpot, SpotPosition, d, {0.9, 0.9, 0.7}, SpotMarkerRoom());
    LightObjectReals[s.spot][LightSpotRange] = 30;
    LightRecords[s.spot].LightMaxDistance = 3000;
    LightRecords[s.spot].LightNoPhotonMap = 1;
    ObjectName[s.spot] = "Spot";
  }
  AddLight(LightAmbient, {}, {}, {0.1, 0.1, 0.1});
  return s;
}

// A background object the render takes part: a new one is not yet shown
// in the scene's group, and without it the sky, the clouds and the air
// are left out of the image.
void ShowNewBackground() {
  BackgroundObject = std::int16_t(CreateBackgroundObject());
  if (BackgroundObject > 0) ObjectShownInGroup[std::size_t(BackgroundObject)][std::size_t(CurrentObjectGroup)] = 1;
}

void PlainSettings(int w, int h) {
  RenderWidth = std::int16_t(w);
  RenderHeight = std::int16_t(h);
  AntiAliasOn = 0;
  ShadowsOn = ReflectionOn = TransparencyOn = 1;
  ReflectionDepth = 2;
  TransparencyDepth = 5;
  PhotonMapOn = CausticMapOn = PhotonIlluminationOn = 0;
  VolumetricLightOn = 0;
  DepthOfFieldOn = 0;
  LensFlaresOn = 0;
  ObjectHaloOn = 0;
  SparkleOn = 0;
  ParticleSystemOn = 0;
}

// The maps are erased after each image: their sizes are taken here.
double PhotonBuildSeconds = 0;
int GlobalPhotons = 0, CausticPhotons = 0;
void TimedPhotonBuild() {
  const auto start = std::chrono::steady_clock::now();
  BuildPhotonMaps();
  PhotonBuildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  GlobalPhotons = PhotonMap.Count;
  CausticPhotons = CausticPhotonMap.Count;
}

double Render() {
  RenderRequest = RenderRayTraceImage;
  PhotonBuildSeconds = 0;
  const auto start = std::chrono::steady_clock::now();
  DispatchRenderRequest();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (int k = 1; k <= AlertQueueCount; ++k) std::fprintf(stderr, "alert: %s\n", AlertQueue[std::size_t(k)].c_str());
  AlertQueueCount = 0;
  return s;
}

struct Effect {
  const char* name;
  // Whether this build holds the effect's code.
  std::function<bool()> available;
  // Switches it on in the scene records and render settings.
  std::function<void(Scene&)> enable;
  bool photons = false;
};

// The caustic scene for POV-Ray: the same camera, floor, glass and lamp.
void WriteCausticPov(const std::string& path, int w, int h, int photons) {
  const double angle = 2 * std::atan(w / 2.0 / View.FocalFactor) * 57.29577951308232;
  std::ofstream pov(path);
  pov << "#version 3.7;\nglobal_settings { assumed_gamma 1.0 max_trace_level 6 ambient_light rgb 0\n"
      << "  photons { count " << photons << " autostop 0 jitter 0.4 } }\n";
  pov << "camera { location <0,0,0> look_at <0,0,1> right x*" << double(w) / h << " angle " << angle << " }\n";
  pov << "background { rgb 0 }\n";
  pov << "light_source { " << PovVector(LampPosition) << " rgb 1 fade_distance 1500 fade_power 2 photons { refraction on reflection off } }\n";
  pov << "#default { finish { ambient 0.1 diffuse 0.9 } }\n";
  pov << "box { <-3000," << FloorLevel - 0.001 << ",200>, <3000," << FloorLevel << ",5000> pigment { rgb <0.8,0.8,0.75> } }\n";
  pov << "sphere { " << PovVector(GlassCentre) << ", " << GlassRadius
      << " pigment { rgbf <1,1,1,0.95> } finish { ambient 0 diffuse 0.05 } interior { ior 1.5 }"
      << " photons { target refraction on reflection off collect off } }\n";
  for (const double x : {-350.0, 350.0})
    pov << "sphere { " << PovVector({x, 0, 1200}) << ", " << GlassRadius << " pigment { rgb <0.8,0.3,0.2> } }\n";
}

double RenderPov(const std::string& pov, const std::string& out, int threads, int w, int h) {
  const std::string command = "povray -D -V +GA0 +GR0 +GS0 +GW0 +GD0 +W" + std::to_string(w) + " +H" +
                              std::to_string(h) + " -A +WT" + std::to_string(threads) + " +FN +O" + out + " +I" +
                              pov + " > /dev/null 2>&1";
  return TimeCommand(command);
}

}  // namespace

int main(int argc, char** argv) {
  int w = 1920, h = 1080, threads = 8;
  std::string keep, only;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--width") w = std::atoi(argv[i + 1]);
    else if (a == "--height") h = std::atoi(argv[i + 1]);
    else if (a == "--threads") threads = std::atoi(argv[i + 1]);
    else if (a == "--keep") keep = argv[i + 1];
    else if (a == "--only") only = argv[i + 1];
  }
  const auto wanted = [&](const std::string& name) { return only.empty() || name.find(only) != std::string::npos; };
  StartBenchProgram();
  RenderHeadless = 1;
  const std::string folder = keep.empty() ? "/tmp" : keep;
  std::printf("effects over the plain render, %dx%d, %d threads\n", w, h, threads);

  const std::vector<Effect> effects = {
      {"fog", [] { return IntegrateAirCall != nullptr; },
       [](Scene&) {
         ShowNewBackground();
         BackgroundSettings.GroundFogOn = 1;
         BackgroundSettings.GroundFogDensity = 0.5;
         BackgroundSettings.GroundFogHeight = 200;
       }},
      {"clouds", [] { return ShadeSkyCall != nullptr; },
       [](Scene&) {
         ShowNewBackground();
         BackgroundMode = 2;
         CloudsOn = 1;
       }},
      {"volumetric cones", [] { return VolumetricLightAlongRayCall != nullptr; },
       [](Scene& s) {
         VolumetricLightOn = 1;
         LightRecords[s.spot].VolumetricOn = 1;
         LightRecords[s.spot].VolumetricIntensity = 0.5f;
       }},
      {"photons 10^5", [] { return RenderEffects.BuildPhotonMaps != nullptr; },
       [](Scene& s) {
         PhotonMapOn = CausticMapOn = 1;
         LightRecords[s.lamp].PhotonNumber = 100000;
         LightRecords[s.lamp].CausticPhotonFactor = 1;
       },
       true},
      {"photons 10^6", [] { return RenderEffects.BuildPhotonMaps != nullptr; },
       [](Scene& s) {
         PhotonMapOn = CausticMapOn = 1;
         LightRecords[s.lamp].PhotonNumber = 1000000;
         LightRecords[s.lamp].CausticPhotonFactor = 1;
       },
       true},
      {"depth of field", [] { return RenderEffects.ApplyDepthOfField != nullptr; },
       [](Scene&) {
         DepthOfFieldOn = 1;
         DepthOfField = 900;
         DepthOfFieldRange = 2.5;
       }},
      {"lens flares", [] { return RenderEffects.DrawLensFlares != nullptr; },
       [](Scene& s) {
         LensFlaresOn = 1;
         // The lamp moves into the view (high above the glass it lies
         // outside it, and a flare of a light out of view is not drawn).
         ObjectCentreDisplay[s.lamp] = {250, 180, 2000};
         GiveLensFlare(s.lamp, 80);
       }},
  };
  InstalledEffects = RenderEffects;
  if (InstalledEffects.BuildPhotonMaps != nullptr) InstalledEffects.BuildPhotonMaps = TimedPhotonBuild;

  // The first render of the run also pays for first-use set-up (buffers,
  // tables): the plain figure is the faster of two.
  double plain = 0;
  for (int pass = 0; pass < 2; ++pass) {
    BuildScene(threads, true);
    PlainSettings(w, h);
    const double t = Render();
    plain = pass == 0 ? t : std::min(plain, t);
  }
  std::printf("%-18s %9.3fs\n", "plain", plain);
  for (const Effect& e : effects) {
    if (!wanted(e.name)) continue;
    if (!e.available()) {
      std::printf("%-18s not available\n", e.name);
      continue;
    }
    Scene s = BuildScene(threads, true);
    PlainSettings(w, h);
    e.enable(s);
    const double t = Render();
    if (!keep.empty()) {
      std::string name = e.name;
      for (char& c : name)
        if (c == ' ' || c == '^') c = '_';
      ImageSavePath = folder + "/effects_bench_" + name + ".png";
      WriteImageFile(RenderBufferWidth, RenderBufferHeight, 24, false, false);
    }
    std::printf("%-18s %9.3fs   cost over plain %+8.3fs  ratio %.2f", e.name, t, t - plain, t / plain);
    if (e.photons)
      std::printf("   (shoot + balance %.3fs, gather and trace %.3fs, %d global / %d caustic photons)",
                  PhotonBuildSeconds, t - PhotonBuildSeconds, GlobalPhotons, CausticPhotons);
    std::printf("\n");
  }

  // The caustic scene beside POV-Ray's photon mapping.
  if (!wanted("caustic")) return 0;
  constexpr int ShotPhotons = 200000;
  const Scene caustics = BuildScene(threads, false);
  PlainSettings(w, h);
  PhotonMapOn = CausticMapOn = 1;
  LightRecords[caustics.lamp].PhotonNumber = ShotPhotons / 10;
  LightRecords[caustics.lamp].CausticPhotonFactor = 10;
  const double ours = Render();
  const int caustic = CausticPhotons;
  ImageSavePath = folder + "/effects_bench_caustic_halvestra.png";
  WriteImageFile(RenderBufferWidth, RenderBufferHeight, 24, false, false);
  const std::string pov = folder + "/effects_bench_caustic.pov";
  WriteCausticPov(pov, w, h, ShotPhotons);
  const double theirs = RenderPov(pov, folder + "/effects_bench_caustic_povray.png", threads, w, h);
  std::printf("caustic scene (%d photons shot, %d caustic stored): halvestra %.3fs (maps %.3fs)", ShotPhotons,
              caustic, ours, PhotonBuildSeconds);
  if (theirs > 0)
    std::printf("   povray %.3fs   povray / halvestra %.2f\n", theirs, theirs / ours);
  else
    std::printf("   povray did not run (Debian package povray)\n");
  return 0;
}
