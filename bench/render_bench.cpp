// Render time of a reference scene through the program's render dispatch at
// 1 and 8 threads, beside POV-Ray 3.7 rendering the same scene written as a
// .pov file in the same run: a ground plane, 100 spheres (diffuse,
// reflective and refractive), a 200,000-facet mesh, two lights with
// shadows, 1280 x 720, anti-aliasing on. Prints both times and the ratio.
//
//   bench_render_bench [--width N --height N] [--keep DIR]
//
// POV-Ray's adaptive anti-aliasing (+AM2) with the same threshold and a
// recursion depth one above the tracer's stands in for its supersampling;
// reflection and refraction depths are the same (max_trace_level).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "../tests/raytrace/render_fixture.h"
#include "ball_scene.h"
#include "pov_peer.h"
#include "app/install.h"
#include "core/camera_angles.h"
#include "platform/imaging.h"
#include "platform/threads.h"
#include "render/image_output.h"
#include "render/render_buffers_control.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "render/render_display.h"
#include "ui/alerts.h"
#include "ui/language.h"
#include "viewport/camera_projection.h"

namespace {

using namespace hv;
using namespace hv::testing;

// Two facets per ring and segment cell: 2 * 200 * 500. The heading printed by main uses the same
// product.
constexpr int MeshRings = 200, MeshSegments = 500;  // 200,000 facets
const Coords3 MeshCentre{0, 250, 2600};
constexpr double MeshRadius = 300;
// The way the light travels, not where it comes from; WritePov reverses it to place its light
// source. The length does not matter there, as it is divided out.
const Coords3 SunDirection{-4, -6, 3};
const Coords3 LampPosition{600, 800, 400};

// The 200,000-facet ball, its facets turned outwards.
MeshData BigMesh() {
  MeshData mesh = SphereMesh(MeshCentre, MeshRadius, MeshRings, MeshSegments);
  // Swapping two corners reverses the winding and with it the side a facet faces. WritePov uses
  // this function too, so both programs get the same corners in the same order.
  for (auto& f : mesh.facets) std::swap(f[1], f[2]);
  return mesh;
}

// A 10 x 10 grid whose kind k cycles through 0, 1 and 2. As a row has 10 balls, the pattern shifts
// by one from row to row. Row 2, column 3 gives k = 23 % 3 = 2, white, at (-380, -60, 1140). With
// radius 40 the balls just touch the floor at y = -100.
std::vector<Ball> Balls() {
  std::vector<Ball> balls;
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      const int k = (i * 10 + j) % 3;
      const Coords3 colour = k == 0 ? Coords3{0.9, 0.4 + 0.05 * i, 0.2} : k == 1 ? Coords3{0.7, 0.7, 0.8}
                                                                                : Coords3{1, 1, 1};
      balls.push_back({{-1100 + 240.0 * j, -60, 700 + 220.0 * i}, 40, colour, k});
    }
  return balls;
}

// Builds our side of the comparison. WritePov repeats the floor, the lights and the mesh colour as
// literal text, so a change to those here has to be made there as well; the balls and the big mesh
// are shared through their functions.
void BuildScene(int threads) {
  ResetRenderScene(threads);
  ShowRenderBufferCall = nullptr;
  CheckRenderAbortCall = nullptr;
  UseOriginCamera();
  GiveMaterial(AddObject(KindMesh, FloorQuad(-100, -20000, 20000, 10, 40000)), {0.7, 0.7, 0.65});
  AddBalls(Balls());
  GiveMaterial(AddObject(KindMesh, BigMesh()), {0.3, 0.6, 0.9});
  AddLight(LightParallel, {}, SunDirection, {0.8, 0.8, 0.8});
  const int lamp = AddLight(LightLamp, LampPosition, {}, {0.6, 0.6, 0.5});
  LightRecords[lamp].LightMaxDistance = 100000;
  AddLight(LightAmbient, {}, {}, {0.15, 0.15, 0.15});
}

// Returns the wall seconds of the dispatch alone; building the scene is outside the clock. The
// settings follow BuildScene because that starts by resetting the render scene.
double RenderOurs(int threads, int w, int h) {
  BuildScene(threads);
  RenderWidth = std::int16_t(w);
  RenderHeight = std::int16_t(h);
  AntiAliasOn = 1;
  AntiAliasDepth = 1;
  // The same threshold as +A0.08 in RenderPov; change both together.
  AntiAliasThreshold = 0.08;
  ShadowsOn = ReflectionOn = TransparencyOn = 1;
  ReflectionDepth = 2;
  TransparencyDepth = 5;
  RenderRequest = RenderRayTraceImage;
  const auto start = std::chrono::steady_clock::now();
  DispatchRenderRequest();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The queue is read from index 1. It is emptied afterwards so that the next render does not
  // print these alerts again.
  for (int k = 1; k <= AlertQueueCount; ++k) std::fprintf(stderr, "alert: %s\n", AlertQueue[std::size_t(k)].c_str());
  AlertQueueCount = 0;
  return s;
}

void WritePov(const std::string& path, int w, int h) {
  std::ofstream pov(path);
  const double focal = ViewScaleFactor(w, h);
  // The full horizontal angle seen across w pixels at the focal distance, in degrees: a width of
  // 1280 with a focal of 640 would give 90. The camera line pairs it with the aspect ratio, 1.778
  // for 1280 x 720, which keeps the pixels square.
  const double angle = 2 * std::atan(w / (2 * focal)) * 180 / M_PI;
  pov << "#version 3.7;\nglobal_settings { assumed_gamma 1.0 max_trace_level 6 ambient_light rgb 0 }\n";
  pov << "camera { location <0,0,0> look_at <0,0,1> right x*" << double(w) / h << " angle " << angle << " }\n";
  pov << "background { rgb 0 }\n";
  const double n = std::sqrt(SunDirection[0] * SunDirection[0] + SunDirection[1] * SunDirection[1] +
                             SunDirection[2] * SunDirection[2]);
  // The sun stands a million units back along its direction. The length of (-4, -6, 3) is about
  // 7.81, which puts it near (512148, 768221, -384111), aimed at the origin as a parallel light.
  const Coords3 far{-SunDirection[0] / n * 1e6, -SunDirection[1] / n * 1e6, -SunDirection[2] / n * 1e6};
  pov << "light_source { " << PovVector(far) << " rgb 0.8 parallel point_at <0,0,0> }\n";
  pov << "light_source { " << PovVector(LampPosition) << " rgb <0.6,0.6,0.5> }\n";
  pov << "#default { finish { ambient 0.15 diffuse 0.85 } }\n";
  // The floor quad of BuildScene as a very thin box: its top lies at the same y = -100, and the
  // 0.001 below gives it some thickness.
  pov << "box { <-20000,-100.001,10>, <20000,-100,40000> pigment { rgb <0.7,0.7,0.65> } }\n";
  WritePovBalls(pov, Balls());
  // The same facets as the tracer's mesh, corner for corner.
  const MeshData mesh = BigMesh();
  // A mesh2 list starts with its length. The corner numbers are written unchanged, as both sides
  // count points from 0.
  pov << "mesh2 { vertex_vectors { " << mesh.points.size();
  for (const Coords3& p : mesh.points) pov << ",\n" << PovVector(p);
  pov << " }\nface_indices { " << mesh.facets.size();
  for (const auto& f : mesh.facets) pov << ",\n<" << f[0] << "," << f[1] << "," << f[2] << ">";
  pov << " }\npigment { rgb <0.3,0.6,0.9> } }\n";
}

// Runs without display or console messages and writes a PNG. The time covers the whole process,
// including start-up, parsing the scene and writing the image, and is -1 when the command fails.
double RenderPov(const std::string& pov, const std::string& out, int threads, int w, int h) {
  const std::string command = "povray -D -V +GA0 +GR0 +GS0 +GW0 +GD0 +W" + std::to_string(w) + " +H" +
                              std::to_string(h) + " +A0.08 +AM2 +R2 +WT" + std::to_string(threads) +
                              " +FN +O" + out + " +I" + pov + " > /dev/null 2>&1";
  return TimeCommand(command);
}

}  // namespace

int main(int argc, char** argv) {
  int w = 1280, h = 720;
  std::string keep;
  // Options are read in pairs, so a last option without a value is ignored, as is an unknown name
  // together with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--width") w = std::atoi(argv[i + 1]);
    else if (a == "--height") h = std::atoi(argv[i + 1]);
    else if (a == "--keep") keep = argv[i + 1];
  }
  // Has to come before the first scene is built, since it sets up the program's tables and hooks.
  StartBenchProgram();
  RenderHeadless = 1;
  const std::string folder = keep.empty() ? "/tmp" : keep;
  std::printf("reference scene %dx%d, AA on, 100 spheres, %d-facet mesh, 2 lights with shadows\n", w, h,
              2 * MeshRings * MeshSegments);
  const double ours1 = RenderOurs(1, w, h);
  const double ours8 = RenderOurs(8, w, h);
  ImageSavePath = folder + "/render_bench_halvestra.png";
  // Saves the image of the 8-thread render, the last one made, before BuildScene below resets the
  // render scene.
  WriteImageFile(RenderBufferWidth, RenderBufferHeight, 24, false, false);
  const std::string pov = folder + "/render_bench.pov";
  // Puts the origin camera back in place before WritePov takes the focal distance from
  // ViewScaleFactor.
  BuildScene(1);
  RenderWidth = std::int16_t(w);
  RenderHeight = std::int16_t(h);
  WritePov(pov, w, h);
  const double pov1 = RenderPov(pov, folder + "/render_bench_povray1.png", 1, w, h);
  const double pov8 = RenderPov(pov, folder + "/render_bench_povray8.png", 8, w, h);
  std::printf("%-10s %10s %10s\n", "threads", "halvestra", "povray");
  // Above 1 means POV-Ray took longer: 12 s against 4 s prints 3.00. A failed run has the time -1
  // and prints 0.00 instead of a negative ratio.
  std::printf("%-10d %9.3fs %9.3fs   povray / halvestra %.2f\n", 1, ours1, pov1, pov1 > 0 ? pov1 / ours1 : 0.0);
  std::printf("%-10d %9.3fs %9.3fs   povray / halvestra %.2f\n", 8, ours8, pov8, pov8 > 0 ? pov8 / ours8 : 0.0);
  if (pov1 < 0 || pov8 < 0) std::printf("povray did not run (Debian package povray)\n");
  return 0;
}
