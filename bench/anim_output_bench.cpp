// Write speed of the stored animation's outputs beside the ffmpeg command
// encoding the same frames in the same run: 50 frames of 640 x 480 from a
// colour frame file, as an uncompressed AVI, a Motion JPEG AVI and a PNG
// sequence. Prints both times and two ratios (ours / ffmpeg; below 1 is
// faster): against ffmpeg's whole run, and against its run less its
// start-up (one frame encoded to nothing), which on a loaded machine is
// most of a short run.
//
//   bench_anim_output_bench [--frames N] [--width N --height N]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/threads.h"
#include "platform/video.h"
#include "render/animation_output.h"
#include "render/frame_files.h"
#include "render/render_control.h"

namespace {

using namespace hv;

template <typename F>
double Seconds(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A rendered-looking animation: a gradient sky, a ground and a ball that
// bounces across, with some texture so the compressors have work to do.
void WriteFrames(const std::string& path, int n, int w, int h) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint8_t> frame(std::size_t(w) * h * 3);
  for (int f = 0; f < n; ++f) {
    const double bx = w * (0.1 + 0.8 * f / std::max(n - 1, 1)), by = h * (0.7 - 0.5 * std::abs(std::sin(f * 0.25)));
    const double r = h * 0.08;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = &frame[(std::size_t(y) * w + x) * 3];
        const bool ground = y > h * 3 / 4;
        const double d = std::hypot(x - bx, y - by);
        if (d < r) {
          const double shade = 0.4 + 0.6 * (1 - d / r);
          p[0] = std::uint8_t(230 * shade), p[1] = std::uint8_t(60 * shade), p[2] = std::uint8_t(40 * shade);
        } else if (ground) {
          const bool check = ((x / 32) + (y / 16)) % 2 == 0;
          p[0] = p[1] = p[2] = std::uint8_t(check ? 200 : 90);
        } else {
          p[0] = std::uint8_t(90 + y * 80 / h), p[1] = std::uint8_t(140 + y * 60 / h), p[2] = 235;
        }
        p[0] = std::uint8_t(std::min(255, p[0] + ((x * 7 + y * 13 + f) % 5)));
      }
    out.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
  }
}

// The peer's time less its start-up (ffmpeg loads many libraries before it
// encodes anything), and both ratios.
double g_startup = 0;
void Row(const char* what, double ours, double peer) {
  const double work = std::max(peer - g_startup, 1e-6);
  std::printf("%-22s %9.3f s %9.3f s %9.3f s %7.2f %7.2f\n", what, ours, peer, work, ours / peer, ours / work);
}

}  // namespace

int main(int argc, char** argv) {
  int n = 50, w = 640, h = 480;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--frames") n = std::atoi(argv[i + 1]);
    else if (a == "--width") w = std::atoi(argv[i + 1]);
    else if (a == "--height") h = std::atoi(argv[i + 1]);
  }
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) {
    std::fprintf(stderr, "The ffmpeg command is missing (Debian package ffmpeg).\n");
    return 1;
  }
  RecordMainThread();
  char pattern[] = "/tmp/hv-anim-bench-XXXXXX";
  const std::string folder = std::string(mkdtemp(pattern)) + "/";
  const std::string frames = folder + "frames.rgb";
  WriteFrames(frames, n, w, h);
  AnimationFrameFiles = {frames, "", ""};
  AnimationFrameWidth = std::int16_t(w);
  AnimationFrameHeight = std::int16_t(h);
  AnimationFramesStored = n;
  AnimationFrameRate = 25;
  AnimationFrameSeconds = 1.0 / 25;
  const std::string input = "ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -s " + std::to_string(w) + "x" +
                            std::to_string(h) + " -r 25 -i " + frames + " ";

  // ffmpeg's start-up: the same input, one frame, thrown away.
  g_startup = Seconds([&] { std::system((input + "-frames:v 1 -f null -").c_str()); });
  std::printf("%d frames of %d x %d; ffmpeg start-up %.3f s\n%-22s %11s %11s %11s %7s %7s\n", n, w, h, g_startup,
              "output", "Halvestra", "ffmpeg", "less start", "ratio", "ratio'");
  AviOptions raw;
  const double oursRaw = Seconds([&] { WriteAviFile(FrameChannelRgb, folder + "ours_raw.avi", raw); });
  const double peerRaw = Seconds([&] {
    std::system((input + "-c:v rawvideo -pix_fmt bgr24 " + folder + "peer_raw.avi").c_str());
  });
  Row("AVI uncompressed", oursRaw, peerRaw);

  AviOptions mjpeg;
  mjpeg.codec = AviMotionJpeg;
  mjpeg.quality = 90;  // scale 2 + 10 * 29 / 99 = 4
  const double oursJpeg = Seconds([&] { WriteAviFile(FrameChannelRgb, folder + "ours_mjpeg.avi", mjpeg); });
  const double peerJpeg = Seconds([&] {
    std::system((input + "-c:v mjpeg -q:v 4 -pix_fmt yuvj420p " + folder + "peer_mjpeg.avi").c_str());
  });
  Row("AVI Motion JPEG", oursJpeg, peerJpeg);

  std::filesystem::create_directory(folder + "ours");
  std::filesystem::create_directory(folder + "peer");
  const double oursPng = Seconds([&] { WriteImageSequence(folder + "ours/shot.png", 24, false, false); });
  const double peerPng = Seconds([&] { std::system((input + folder + "peer/shot%03d.png").c_str()); });
  Row("PNG sequence", oursPng, peerPng);
  std::printf("sizes: uncompressed %lld / %lld bytes, Motion JPEG %lld / %lld bytes\n",
              (long long)std::filesystem::file_size(folder + "ours_raw.avi"),
              (long long)std::filesystem::file_size(folder + "peer_raw.avi"),
              (long long)std::filesystem::file_size(folder + "ours_mjpeg.avi"),
              (long long)std::filesystem::file_size(folder + "peer_mjpeg.avi"));
  std::filesystem::remove_all(folder);
  return 0;
}
