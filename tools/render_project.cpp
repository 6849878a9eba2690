// Renders a project file without a window, through the program's own render
// dispatch, and writes the image by the output name's extension (BMP, JPG,
// PNG, PCX, TGA, TIF). For the benchmarks, the tests and looking at scenes
// by hand; not part of the program.
//
//   render_project PROJECT OUTPUT [--width N] [--height N] [--aa on|off]
//                  [--aa-depth N] [--threads N] [--scan progressive|rows]
//                  [--alpha] [--frame N] [--quiet]
//
// Resolution, anti-aliasing and the scan order come from the project's
// render settings unless an option overrides them; the threads default to
// the processor count (at most 8). --alpha writes a 32-bit image with the
// alpha channel (PNG, TGA and TIF). --frame renders that animation frame
// (a frame above 0 runs as a one-frame animation, with the particle
// systems simulated up to it). Prints the render time in seconds.
// Exit codes: 0 written, 1 bad arguments, 2 the project could not be read,
// 3 the render was refused or stopped, 4 the image could not be written.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "animation/evaluation.h"
#include "headless_start.h"
#include "core/scene.h"
#include "core/hooks.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "platform/imaging.h"
#include "platform/system.h"
#include "platform/threads.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "render/image_output.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "render/render_display.h"
#include "ui/alerts.h"
#include "ui/language.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: render_project PROJECT OUTPUT [--width N] [--height N] [--aa on|off] [--aa-depth N]\n"
               "                      [--threads N] [--scan progressive|rows] [--alpha] [--frame N] [--quiet]\n");
  return 1;
}

bool ParseInt(const char* text, int low, int high, int* value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != 0 || v < low || v > high) return false;
  *value = int(v);
  return true;
}

void PrintAlerts() {
  for (int k = 1; k <= hv::AlertQueueCount; ++k) {
    std::string text = hv::AlertQueue[std::size_t(k)];
    std::replace(text.begin(), text.end(), '|', ' ');
    std::fprintf(stderr, "render_project: %s\n", text.c_str());
  }
  hv::AlertQueueCount = 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace hv;
  if (argc < 3) return Usage();
  const std::string project = argv[1], output = argv[2];
  int width = -1, height = -1, aa = -1, aaDepth = 0, threads = 0, scan = -1, frame = -1;
  bool alpha = false, quiet = false;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--width" && more) {
      if (!ParseInt(argv[++i], MinImageSide, MaxImageWidth, &width)) return Usage();
    } else if (a == "--height" && more) {
      if (!ParseInt(argv[++i], MinImageSide, MaxImageHeight, &height)) return Usage();
    } else if (a == "--aa" && more) {
      const std::string v = argv[++i];
      if (v != "on" && v != "off") return Usage();
      aa = v == "on" ? 1 : 0;
    } else if (a == "--aa-depth" && more) {
      if (!ParseInt(argv[++i], -1, MaxAntiAliasDepth, &aaDepth) || aaDepth == 0) return Usage();
    } else if (a == "--threads" && more) {
      if (!ParseInt(argv[++i], 1, MaxRenderThreads, &threads)) return Usage();
    } else if (a == "--scan" && more) {
      const std::string v = argv[++i];
      if (v != "progressive" && v != "rows") return Usage();
      scan = v == "rows" ? 1 : 0;
    } else if (a == "--frame" && more) {
      if (!ParseInt(argv[++i], 0, 99999, &frame)) return Usage();
    } else if (a == "--alpha") {
      alpha = true;
    } else if (a == "--quiet") {
      quiet = true;
    } else {
      return Usage();
    }
  }
  if (ImageFormatOfPath(output) == ImageFormat::None) {
    std::fprintf(stderr, "render_project: the output must end in BMP, JPG, PNG, PCX, TGA or TIF\n");
    return 1;
  }

  StartHeadlessScene();
  CurrentFilePath = project;
  ReplaceScene = 255;
  ReadProjectFile();
  if (!LastProjectReadOk) {
    PrintAlerts();
    std::fprintf(stderr, "render_project: %s could not be read\n", project.c_str());
    return 2;
  }
  AlertQueueCount = 0;
  if (frame >= 0) CurrentFrame = frame;
  CallEvaluateCurrentFrame();

  if (width > 0) RenderWidth = std::int16_t(width);
  if (height > 0) RenderHeight = std::int16_t(height);
  if (aa >= 0) AntiAliasOn = std::int16_t(aa);
  if (aaDepth != 0) AntiAliasDepth = std::int16_t(aaDepth);
  if (scan >= 0) RenderScanMode = std::int16_t(scan);
  if (alpha) AlphaChannelOn = 1;
  RenderWorkerCount = threads > 0 ? threads : std::clamp(int(std::thread::hardware_concurrency()), 1, MaxRenderThreads);

  const auto start = std::chrono::steady_clock::now();
  RenderRequest = RenderRayTraceImage;
  DispatchRenderRequest();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool stopped = TraceStopRequested.load() || RenderBuffer.empty();
  PrintAlerts();
  if (stopped) {
    std::fprintf(stderr, "render_project: the render did not finish\n");
    return 3;
  }
  ImageSavePath = output;
  if (!WriteImageFile(RenderBufferWidth, RenderBufferHeight, alpha ? 32 : 24, alpha, false)) {
    PrintAlerts();
    std::fprintf(stderr, "render_project: %s could not be written\n", output.c_str());
    return 4;
  }
  if (!quiet)
    std::printf("%dx%d, %d thread%s, AA %s: %.3f s\n", RenderBufferWidth, RenderBufferHeight, RenderWorkerCount,
                RenderWorkerCount == 1 ? "" : "s", AntiAliasOn ? "on" : "off", seconds);
  return 0;
}
