// The animation render's own cost beside POV-Ray rendering the same frames
// as an animation in the same run:
// - driver overhead: a 100-frame display-mode animation at 640 x 480
//   (evaluation, drawing, the frame-file store, the clears), against 100
//   single display-mode images of the same scene, and POV-Ray's lowest
//   quality (+Q0) animation of the same 100 frames written as PNG files;
// - motion blur 10 x 5 at 1920 x 1080 (a ring of 55 sub-frames): four
//   stored frames from 19 traced sub-frames, the ring written and read back
//   (6, 12 and 18 files per blended frame), against the same four frames
//   without blur, and POV-Ray tracing the same 19 sub-frames.
// Prints the times and the ratios (ours over the peer).
//
//   bench_anim_render_bench [--keep DIR]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../tests/raytrace/render_fixture.h"
#include "animation/evaluation.h"
#include "pov_peer.h"
#include "persist/scene_reset.h"
#include "render/animation_render.h"
#include "render/frame_files.h"
#include "render/render_buffers_control.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "render/render_display.h"
#include "ui/alerts.h"

namespace {

using namespace hv;
using namespace hv::testing;
using Clock = std::chrono::steady_clock;

const Coords3 LampPosition{600, 800, 400};

void BuildScene() {
  ResetRenderScene(int(std::thread::hardware_concurrency()));
  ShowRenderBufferCall = nullptr;
  CheckRenderAbortCall = nullptr;
  UseOriginCamera();
  GiveMaterial(AddObject(KindMesh, FloorQuad(-100, -20000, 20000, 10, 40000)), {0.7, 0.7, 0.65});
  for (int i = 0; i < 10; ++i)
    GiveMaterial(AddAnalytic(KindSphere, CubeAround({-900 + 200.0 * i, -40, 1200}, 60)), {0.9, 0.4, 0.2});
  const int lamp = AddLight(LightLamp, LampPosition, {}, {0.8, 0.8, 0.7});
  LightRecords[lamp].LightMaxDistance = 100000;
  AddLight(LightAmbient, {}, {}, {0.15, 0.15, 0.15});
}

double Timed(int request, int first, int last) {
  RenderStartFrame = first;
  RenderEndFrame = last;
  RenderRequest = request;
  const auto start = Clock::now();
  DispatchRenderRequest();
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  for (int k = 1; k <= AlertQueueCount; ++k) std::fprintf(stderr, "alert: %s\n", AlertQueue[std::size_t(k)].c_str());
  AlertQueueCount = 0;
  return s;
}

void WritePov(const std::string& path) {
  std::ofstream pov(path);
  const double focal = ViewScaleFactor(RenderWidth, RenderHeight);
  const double angle = 2 * std::atan(RenderWidth / (2 * focal)) * 180 / M_PI;
  pov << "#version 3.7;\nglobal_settings { assumed_gamma 1.0 ambient_light rgb 0 }\n";
  pov << "camera { location <0,0,0> look_at <0,0,1> right x*" << double(RenderWidth) / RenderHeight << " angle "
      << angle << " }\n";
  pov << "background { rgb 0 }\n";
  pov << "light_source { " << PovVector(LampPosition) << " rgb <0.8,0.8,0.7> }\n";
  pov << "#default { finish { ambient 0.15 diffuse 0.85 } }\n";
  pov << "box { <-20000,-100.001,10>, <20000,-100,40000> pigment { rgb <0.7,0.7,0.65> } }\n";
  for (int i = 0; i < 10; ++i)
    pov << "sphere { " << PovVector({-900 + 200.0 * i, -40, 1200}) << ", 60 pigment { rgb <0.9,0.4,0.2> } }\n";
}

double PovAnimation(const std::string& folder, int frames, const std::string& quality) {
  const std::string pov = folder + "/scene.pov";
  WritePov(pov);
  const std::string command = "povray -D -V +GA0 +GR0 +GS0 +GW0 +GD0 " + quality + " +W" +
                              std::to_string(RenderWidth) + " +H" + std::to_string(RenderHeight) +
                              " +KFI1 +KFF" + std::to_string(frames) + " +FN +I" + pov + " +O" + folder +
                              "/frame > /dev/null 2>&1";
  return TimeCommand(command);
}

}  // namespace

int main(int argc, char** argv) {
  std::string keep;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--keep") keep = argv[i + 1];
  StartBenchProgram();
  RenderHeadless = 1;
  const std::string folder = keep.empty() ? (std::filesystem::temp_directory_path() / "hv_anim_bench").string() : keep;
  std::filesystem::create_directories(folder);

  // 1. Driver overhead of a display-mode animation.
  BuildScene();
  RenderWidth = 640;
  RenderHeight = 480;
  CurrentFrame = 0;
  double singles = 0;
  for (int k = 0; k < 100; ++k) singles += Timed(RenderDrawCameraView, 1, 1);
  const double animation = Timed(RenderDrawAnimation, 1, 100);
  const double povLow = PovAnimation(folder, 100, "+Q0");
  std::printf("display animation 100 x 640x480: %.3f s (%d frames stored), 100 single images %.3f s\n", animation,
              AnimationFramesStored, singles);
  std::printf("  driver overhead per frame: %.2f ms\n", (animation - singles) / 100 * 1000);
  std::printf("  POV-Ray +Q0 animation of the same 100 frames: %.3f s, ratio %.2f\n", povLow,
              povLow > 0 ? animation / povLow : 0.0);

  // 2. Motion blur 10 x 5 at 1080p: the ring written and read back.
  RenderWidth = 1920;
  RenderHeight = 1080;
  MotionBlurOn = 0;
  const double plain = Timed(RenderRayTraceAnimation, 1, 4);
  MotionBlurOn = 1;
  MotionBlurFrames = 10;
  MotionBlurSteps = 5;
  const double blurred = Timed(RenderRayTraceAnimation, 1, 4);
  MotionBlurOn = 0;
  const double povSubframes = PovAnimation(folder, 19, "+Q9");
  std::printf("traced 4 frames 1920x1080: %.3f s; with blur 10x5 (19 sub-frames, ring of 55): %.3f s (%d stored)\n",
              plain, blurred, AnimationFramesStored);
  std::printf("  per sub-frame with ring I/O: %.3f s, per plain frame %.3f s\n", blurred / 19, plain / 4);
  std::printf("  POV-Ray tracing the same 19 sub-frames: %.3f s, ratio %.2f\n", povSubframes,
              povSubframes > 0 ? blurred / povSubframes : 0.0);
  DeleteFrameFiles();
  if (keep.empty()) std::filesystem::remove_all(folder);
  return 0;
}
