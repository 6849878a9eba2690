// The render as the mesh grows, beside POV-Ray 3.7 on the same scene in the
// same run: a ground plane, 100 spheres (40 diffuse, 30 mirror, 30 glass of
// index 1.5), one displaced-sphere mesh of 50,000 to 4,000,000 smooth facets,
// two lamps with shadows, 1280 x 720, 2 x 2 supersampling wherever a pixel
// differs from a neighbour at all (threshold 0, both tracers), trace depth 5.
// Each render runs in a process of its own so that its peak memory (the
// whole render: scene, structures and image) can be read from the kernel.
//
//   bench_mesh_sweep_bench [--sizes 50000,200000,1000000,4000000]
//                          [--threads 8,1] [--width N --height N]
//                          [--keep DIR] [--no-povray]
//
// For each size and thread count it prints our set-up time (from the
// render request to the first traced row: camera space, trees, facet
// planes and normals, screen rectangles), our whole render time, our
// processor time and peak memory, POV-Ray's parse and trace times, its
// processor time and peak memory, and the ratio of POV-Ray's trace time
// over our whole render, in seconds and in processor seconds.
//
// A child alone: bench_mesh_sweep_bench --child FACETS THREADS W H [IMAGE]
// prints "setup trace total" in seconds and then in processor seconds.
// For looking into one render, the environment can take parts away:
// HV_SWEEP_SETUP_ONLY (stop where the trace would start),
// HV_SWEEP_DIAG_NO_AA, HV_SWEEP_DIAG_NO_SHADOW, HV_SWEEP_DIAG_NO_REFL,
// HV_SWEEP_DIAG_NO_GLASS.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/raytrace/render_fixture.h"
#include "ball_scene.h"
#include "pov_peer.h"
#include "platform/system.h"
#include "raytrace/render_scene.h"
#include "render/image_output.h"
#include "render/render_buffers_control.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "render/render_display.h"
#include "ui/alerts.h"

extern char** environ;

namespace {

using namespace hv;
using namespace hv::testing;

const Coords3 MeshCentre{0, 250, 2600};
constexpr double MeshRadius = 300;
const Coords3 LampA{-900, 1200, 300};
const Coords3 LampB{700, 900, 600};

// Rings and segments of the mesh with about `facets` facets (2 per quad,
// the segments about twice the rings).
void MeshGrid(int facets, int& rings, int& segments) {
  rings = std::max(4, int(std::lround(std::sqrt(facets / 4.0))));
  segments = std::max(8, int(std::lround(facets / (2.0 * rings))));
}

// The displaced ball: a UV sphere whose radius ripples over latitude and
// longitude, its facets turned outwards.
MeshData DisplacedMesh(int facets) {
  int rings = 0, segments = 0;
  MeshGrid(facets, rings, segments);
  MeshData mesh = SphereMesh({0, 0, 0}, 1, rings, segments);
  for (auto& f : mesh.facets) std::swap(f[1], f[2]);
  for (Coords3& p : mesh.points) {
    const double theta = std::acos(std::clamp(p[1], -1.0, 1.0));
    const double phi = std::atan2(p[2], p[0]);
    const double r = MeshRadius * (1 + 0.06 * std::sin(7 * theta) * std::cos(9 * phi));
    for (int k = 0; k < 3; ++k) p[k] = MeshCentre[k] + r * p[k];
  }
  return mesh;
}

std::vector<Ball> Balls() {
  std::vector<Ball> balls;
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      const int n = i * 10 + j;
      const int k = n % 10 < 4 ? 0 : n % 10 < 7 ? 1 : 2;
      const Coords3 colour = k == 0 ? Coords3{0.9, 0.4 + 0.05 * i, 0.2} : k == 1 ? Coords3{0.7, 0.7, 0.8}
                                                                                : Coords3{1, 1, 1};
      balls.push_back({{-1100 + 240.0 * j, -60, 700 + 220.0 * i}, 40, colour, k});
    }
  return balls;
}

void BuildScene(int threads, const MeshData& mesh) {
  ResetRenderScene(threads);
  ShowRenderBufferCall = nullptr;
  CheckRenderAbortCall = nullptr;
  UseOriginCamera();
  GiveMaterial(AddObject(KindMesh, FloorQuad(-100, -20000, 20000, 10, 40000)), {0.7, 0.7, 0.65});
  AddBalls(Balls());
  GiveMaterial(AddObject(KindMesh, mesh), {0.3, 0.6, 0.9});
  for (const Coords3& at : {LampA, LampB}) {
    const int lamp = AddLight(LightLamp, at, {}, {0.55, 0.55, 0.5});
    LightRecords[lamp].LightMaxDistance = 100000;
  }
  AddLight(LightAmbient, {}, {}, {0.15, 0.15, 0.15});
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

std::chrono::steady_clock::time_point TraceStart, TraceEnd;
double TraceStartCpu = 0, TraceEndCpu = 0;

// Processor seconds of the whole process so far (every thread).
double ProcessCpu() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// With HV_SWEEP_SETUP_ONLY the child stops where the trace would start.
bool SetupOnly = false;

void TimedRenderImage() {
  TraceStart = std::chrono::steady_clock::now();
  TraceStartCpu = ProcessCpu();
  if (!SetupOnly) RenderImage();
  TraceEnd = std::chrono::steady_clock::now();
  TraceEndCpu = ProcessCpu();
}

// The child: one render of ours; prints the set-up, trace and whole
// render in seconds, then the same in processor seconds.
int RenderChild(int facets, int threads, int w, int h, const std::string& image) {
  StartBenchProgram();
  RenderHeadless = 1;
  SetupOnly = std::getenv("HV_SWEEP_SETUP_ONLY") != nullptr;
  SetAvailableMemoryOverride(std::int64_t{1} << 40);
  // The generated mesh is the scene's input, as a file read would be: it is
  // gone once the scene holds it.
  BuildScene(threads, DisplacedMesh(facets));
  RenderImageCall = TimedRenderImage;
  if (std::getenv("HV_SWEEP_DIAG_NO_GLASS"))
    for (int m = 1; m <= MaterialCount; ++m) MaterialRecords[std::size_t(m)].TransparentOn = 0;
  RenderWidth = std::int16_t(w);
  RenderHeight = std::int16_t(h);
  AntiAliasOn = std::getenv("HV_SWEEP_DIAG_NO_AA") ? 0 : 1;
  AntiAliasDepth = 1;
  AntiAliasThreshold = 0;
  ShadowsOn = ReflectionOn = TransparencyOn = 1;
  if (std::getenv("HV_SWEEP_DIAG_NO_SHADOW")) ShadowsOn = 0;
  if (std::getenv("HV_SWEEP_DIAG_NO_REFL")) ReflectionOn = 0;
  ReflectionDepth = 5;
  TransparencyDepth = 5;
  RenderRequest = RenderRayTraceImage;
  const auto start = std::chrono::steady_clock::now();
  const double startCpu = ProcessCpu();
  DispatchRenderRequest();
  const auto end = std::chrono::steady_clock::now();
  const double endCpu = ProcessCpu();
  for (int k = 1; k <= AlertQueueCount; ++k) std::fprintf(stderr, "alert: %s\n", AlertQueue[std::size_t(k)].c_str());
  if (!image.empty()) {
    ImageSavePath = image;
    WriteImageFile(RenderBufferWidth, RenderBufferHeight, 24, false, false);
  }
  std::printf("%.4f %.4f %.4f %.4f %.4f %.4f\n", Seconds(start, TraceStart), Seconds(TraceStart, TraceEnd),
              Seconds(start, end), TraceStartCpu - startCpu, TraceEndCpu - TraceStartCpu, endCpu - startCpu);
  return 0;
}

// Area-weighted corner normals, so that POV-Ray shades the mesh smooth as
// we do.
std::vector<Coords3> CornerNormals(const MeshData& mesh) {
  std::vector<Coords3> n(mesh.points.size(), Coords3{0, 0, 0});
  for (const auto& f : mesh.facets) {
    const Coords3& a = mesh.points[std::size_t(f[0])];
    const Coords3& b = mesh.points[std::size_t(f[1])];
    const Coords3& c = mesh.points[std::size_t(f[2])];
    const Coords3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const Coords3 x{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    for (int k : f)
      for (int a2 = 0; a2 < 3; ++a2) n[std::size_t(k)][a2] += x[a2];
  }
  for (Coords3& v : n) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0)
      for (double& c : v) c /= l;
  }
  return n;
}

void WritePov(const std::string& path, const MeshData& mesh, int w, int h) {
  std::ofstream pov(path);
  const double focal = ViewScaleFactor(w, h);
  const double angle = 2 * std::atan(w / (2 * focal)) * 180 / M_PI;
  // POV-Ray counts the primary ray as a level: depth 5 of reflections
  // and refractions is its level 6.
  pov << "#version 3.7;\nglobal_settings { assumed_gamma 1.0 max_trace_level 6 ambient_light rgb 0 }\n";
  pov << "camera { location <0,0,0> look_at <0,0,1> right x*" << double(w) / h << " angle " << angle << " }\n";
  pov << "background { rgb 0 }\n";
  for (const Coords3& at : {LampA, LampB}) pov << "light_source { " << PovVector(at) << " rgb <0.55,0.55,0.5> }\n";
  pov << "#default { finish { ambient 0.15 diffuse 0.85 } }\n";
  pov << "box { <-20000,-100.001,10>, <20000,-100,40000> pigment { rgb <0.7,0.7,0.65> } }\n";
  WritePovBalls(pov, Balls());
  // The same facets as our mesh, corner for corner, with corner normals.
  const std::vector<Coords3> normals = CornerNormals(mesh);
  pov << "mesh2 { vertex_vectors { " << mesh.points.size();
  for (const Coords3& p : mesh.points) pov << ",\n" << PovVector(p);
  pov << " }\nnormal_vectors { " << normals.size();
  for (const Coords3& n : normals) pov << ",\n" << PovVector(n);
  pov << " }\nface_indices { " << mesh.facets.size();
  for (const auto& f : mesh.facets) pov << ",\n<" << f[0] << "," << f[1] << "," << f[2] << ">";
  pov << " }\npigment { rgb <0.3,0.6,0.9> } }\n";
}

struct Run {
  bool ok = false;
  double wall = 0, cpu = 0, peakMb = 0;
};

// Runs the command with its output in `log`; its wall time, processor
// time and peak resident memory.
Run RunChild(const std::vector<std::string>& args, const std::string& log) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  Run run;
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.wall = Seconds(start, std::chrono::steady_clock::now());
  run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peakMb = usage.ru_maxrss / 1024.0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The seconds POV-Ray's statistics give in brackets after `label`, -1
// when it is not there.
double PovSeconds(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  const std::size_t open = text.find('(', at);
  if (open == std::string::npos || text.find('\n', at) < open) return -1;
  return std::atof(text.c_str() + open + 1);
}

// The processor seconds of POV-Ray's trace: "with N CPU-seconds total"
// after its trace time; -1 when it is not there.
double PovTraceCpu(const std::string& text) {
  const std::size_t at = text.find("Trace Time:");
  if (at == std::string::npos) return -1;
  const std::size_t with = text.find(" with ", at);
  if (with == std::string::npos) return -1;
  return std::atof(text.c_str() + with + 6);
}

std::vector<int> NumberList(const std::string& text) {
  std::vector<int> out;
  std::stringstream s(text);
  std::string item;
  while (std::getline(s, item, ','))
    if (!item.empty()) out.push_back(std::atoi(item.c_str()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int w = 1280, h = 720;
  std::vector<int> sizes{50000, 200000, 1000000, 4000000}, threads{8, 1};
  std::string keep;
  bool povray = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--child" && i + 4 < argc)
      return RenderChild(std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3]),
                         std::atoi(argv[i + 4]), i + 5 < argc ? argv[i + 5] : "");
    if (a == "--no-povray") povray = false;
    else if (a == "--width" && more) w = std::atoi(argv[++i]);
    else if (a == "--height" && more) h = std::atoi(argv[++i]);
    else if (a == "--keep" && more) keep = argv[++i];
    else if (a == "--sizes" && more) sizes = NumberList(argv[++i]);
    else if (a == "--threads" && more) threads = NumberList(argv[++i]);
  }
  const std::string folder = keep.empty() ? "/tmp" : keep;
  const std::string self = "/proc/self/exe";
  char exe[4096] = {};
  const ssize_t n = readlink(self.c_str(), exe, sizeof exe - 1);
  const std::string program = n > 0 ? std::string(exe, std::size_t(n)) : argv[0];
  std::printf("mesh sweep %dx%d, 2x2 supersampling (threshold 0), depth 5, 100 spheres, 2 lamps with shadows\n", w,
              h);
  std::printf("%9s %3s | %7s %7s %7s %7s %6s | %7s %7s %7s %7s %6s | %6s %6s %6s\n", "facets", "thr", "setup",
              "render", "setcpu", "rencpu", "peakMB", "parse", "trace", "pcpu", "tcpu", "peakMB", "trace", "tcpu",
              "mem");
  std::printf("%9s %3s | %38s | %38s | %20s\n", "", "", "halvestra (seconds, processor s, MB)",
              "povray (seconds, processor s, MB)", "povray / halvestra");
  for (const int size : sizes) {
    int rings = 0, segments = 0;
    MeshGrid(size, rings, segments);
    const int facets = 2 * rings * segments;
    const std::string pov = folder + "/mesh_sweep_" + std::to_string(facets) + ".pov";
    if (povray) WritePov(pov, DisplacedMesh(size), w, h);
    for (const int t : threads) {
      const std::string image =
          keep.empty() ? "" : folder + "/mesh_sweep_" + std::to_string(facets) + "_" + std::to_string(t) + ".png";
      const std::string log = folder + "/mesh_sweep_ours.log";
      std::vector<std::string> args{program, "--child", std::to_string(size), std::to_string(t), std::to_string(w),
                                    std::to_string(h)};
      if (!image.empty()) args.push_back(image);
      const Run ours = RunChild(args, log);
      double setup = -1, trace = -1, total = -1, setupCpu = -1, traceCpu = -1, totalCpu = -1;
      const std::string text = ReadText(log);
      const std::size_t line = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
      std::sscanf(text.c_str() + (line == std::string::npos ? 0 : line + 1), "%lf %lf %lf %lf %lf %lf", &setup, &trace, &total,
                  &setupCpu, &traceCpu, &totalCpu);
      if (!ours.ok) std::printf("our render failed:\n%s\n", text.c_str());
      Run theirs;
      double parse = -1, ptrace = -1, ptraceCpu = -1;
      if (povray) {
        const std::string plog = folder + "/mesh_sweep_povray.log";
        const std::string out =
            keep.empty() ? "/tmp/mesh_sweep_povray.png" : folder + "/mesh_sweep_povray_" + std::to_string(facets) + "_" +
                                                             std::to_string(t) + ".png";
        theirs = RunChild({"povray", "-D", "+V", "+GA0", "+GR0", "+GW0", "+GD0", "+W" + std::to_string(w),
                           "+H" + std::to_string(h), "+A0.0", "+AM1", "+R2", "+WT" + std::to_string(t), "+FN",
                           "+O" + out, "+I" + pov},
                          plog);
        const std::string ptext = ReadText(plog);
        parse = PovSeconds(ptext, "Parse Time:");
        ptrace = PovSeconds(ptext, "Trace Time:");
        ptraceCpu = PovTraceCpu(ptext);
        if (!theirs.ok || ptrace < 0) std::printf("povray did not run (Debian package povray); its log: %s\n", plog.c_str());
      }
      auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
      std::printf("%9d %3d | %7.2f %7.2f %7.2f %7.2f %6.0f | %7.2f %7.2f %7.2f %7.2f %6.0f | %6.2f %6.2f %6.2f\n",
                  facets, t, setup, total, setupCpu, totalCpu, ours.peakMb, parse, ptrace, theirs.cpu, ptraceCpu,
                  theirs.peakMb, ratio(ptrace, total), ratio(ptraceCpu, totalCpu), ratio(theirs.peakMb, ours.peakMb));
      std::fflush(stdout);
    }
    if (povray && keep.empty()) std::remove(pov.c_str());
  }
  std::printf("ours: set-up (request to first traced row) and whole render, in seconds and processor seconds\n"
              "(all threads); POV-Ray: parse and trace seconds, processor seconds of the whole run and of the\n"
              "trace. trace: POV-Ray's trace time over our whole render (set-up included); tcpu: the same in\n"
              "processor seconds; mem: POV-Ray's peak resident memory over ours (above 1: ours is smaller)\n");
  return 0;
}
