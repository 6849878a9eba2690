// The viewports' software shading against Mesa's OSMesa (llvmpipe) drawing
// the same triangles with fixed-function OpenGL 1.1: a scene of 100
// spheres, 1,000,000 facets, seen by the camera at 1920 x 1080, in display
// modes 2 (flat unlit), 3 (flat lit) and 4 (Gouraud) on 1, 2, 4 and 8
// threads, and as wireframe; the same scene with every sphere selected and
// a tenth of its points or facets picked, as the points and facets modes
// show them; then the software path on the same number of facets in 9
// objects; and the lit modes lit by a lamp and an ambient light through the
// views' own lighting. The run ends with a table of frame rates and the
// software / OSMesa ratio per mode; and whole frames, the view's
// preparation with its draw, beside the peer.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../tests/viewport/shade_scene.h"
#include "core/maths.h"
#include "core/scene.h"
#include "core/selection.h"
#include "environment/lights.h"
#include "raytrace/object_prep.h"
#include "raytrace/ray_context.h"
#include "viewport/camera_projection.h"
#include "viewport/facet_shading.h"
#include "viewport/preview_lighting.h"
#include "viewport/raster.h"
#include "viewport/scan_camera.h"
#include "viewport/shaded_view.h"
#include "viewport/viewport_records.h"

namespace hv {
namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr double Focal = 1000;
constexpr int Spheres = 10;  // per side: 100 spheres
constexpr int Rings = 50, Segments = 100;  // 10,000 facets each

std::vector<std::uint8_t> ColourBuffer;
std::vector<std::int32_t> DepthBuffer;

// The scene in the arrays: 0 none yet, 1 the wall of 100 spheres, 2 the
// same facets as 9 spheres (fewer, larger objects).
int SceneBuilt = 0;

// Builds the scene asked for: a wall of spheres filling the view.
void EnsureScene(int kind = 1) {
  if (SceneBuilt == kind) return;
  SceneBuilt = kind;
  const int side = kind == 1 ? Spheres : 3;
  const int rings = kind == 1 ? Rings : 236, segments = kind == 1 ? Segments : 236;
  shade_scene::BeginScene(side * side * (rings + 1) * segments, side * side * rings * segments * 2);
  const double spacing = 20.0 / side;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
      shade_scene::AddObject(shade_scene::Sphere({(i - (side - 1) / 2.0) * spacing, (j - (side - 1) / 2.0) * spacing * 0.575, 12},
                                                 spacing * 0.45, rings, segments));
  ColourBuffer.assign(std::size_t(Width) * Height * 3, 0);
  DepthBuffer.assign(std::size_t(Width) * Height, EmptyDepth);
  ViewportRecord& r = ViewportRecords[1];
  r.ClientWidth = Width;
  r.ClientHeight = Height;
  r.ColourBuffer = ColourBuffer.data();
  r.DepthBuffer = reinterpret_cast<std::uint8_t*>(DepthBuffer.data());
  CurrentViewport = 1;
  DrawRegion[1] = {0, Width - 1, 0, Height - 1, Width / 2, Height / 2};
  // The camera view's own primitives (the point overlays) project alike.
  ViewportView.FocalFactor = Focal;
  ViewportView.ProjectionCentreX = Width / 2;
  ViewportView.ProjectionCentreY = Height / 2;
  ViewportView.ViewConeSlopeX = (Width / 2.0 + 1) / Focal;
  ViewportView.ViewConeSlopeY = (Height / 2.0 + 1) / Focal;
  ShadedProjection = ViewportView;
}

std::int32_t FacetTotal() { return ObjectLastFacet[ObjectCount]; }

// Processor time of the whole process (every thread), in seconds: on a
// shared machine the frame rate follows the load, while the processor time
// a frame costs on all threads together shows the work and the waiting.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A 32-bit FNV-1a hash of the last frame's colour and depth buffers: the
// same figure before and after a change of the drawing says its pixels are
// the same.
double FrameChecksum() {
  std::uint32_t hash = 2166136261u;
  auto add = [&](const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  };
  add(ColourBuffer.data(), ColourBuffer.size());
  add(reinterpret_cast<const std::uint8_t*>(DepthBuffer.data()), DepthBuffer.size() * sizeof(std::int32_t));
  return double(hash);
}

// A 32-bit FNV-1a hash of what the view's preparation writes: every
// facet's plane, corner normals and smooth mark. The same figure before and
// after a change of the preparation says its results are the same to the
// bit.
double PreparationChecksum() {
  std::uint32_t hash = 2166136261u;
  auto add = [&](const void* value, std::size_t n) {
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    for (std::size_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  };
  for (std::int32_t f = 1; f <= FacetTotal(); ++f) {
    const FacetPlane& plane = FacetPlanes[f];
    for (const double* value : {&plane.NormalX, &plane.NormalY, &plane.NormalZ, &plane.Offset})
      add(value, sizeof(double));
    for (int k = 0; k < 9; ++k) add(&FacetCornerNormals[k][f], sizeof(float));
    add(&FacetSmoothOff[f], 1);
  }
  return double(hash);
}

// The frames of a software shading run, with the processor time per frame.
void RunShadeFrames(benchmark::State& state) {
  RenderWorkerCount = int(state.range(1));
  ViewportRecords[1].DisplayMode = std::int16_t(state.range(0));
  ViewportRecords[1].ShadedLines = 0;
  const double start = ProcessSeconds();
  for (auto _ : state) benchmark::DoNotOptimize(DrawShadedViewThreaded());
  const double used = ProcessSeconds() - start;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["cpu_ms"] = state.iterations() > 0 ? used * 1000 / double(state.iterations()) : 0;
  state.counters["checksum"] = FrameChecksum();
  state.SetItemsProcessed(state.iterations() * FacetTotal());
}

// ---- The software path ------------------------------------------------------------------

void SoftwareShade(benchmark::State& state) {
  EnsureScene();
  RunShadeFrames(state);
}
BENCHMARK(SoftwareShade)
    ->ArgsProduct({{2, 3, 4}, {1, 2, 4, 8}})
    ->ArgNames({"mode", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Every sphere selected in the points mode (1) or the facets mode (2), a
// tenth of its points or facets picked: the picked points marked and the
// others dotted over the shading, or the picked facets in the selected
// colour with all their edges.
void SoftwareShadePicked(benchmark::State& state) {
  EnsureScene();
  const auto mode = std::int16_t(state.range(2));
  CurrentObjectGroup = 1;
  SelectionMode = mode;
  for (std::int32_t o = 1; o <= ObjectCount; ++o) {
    ObjectSelectedInGroup[o][1] = 1;
    ObjectHasSubSelection[o] = 1;
  }
  for (std::int32_t p = 1; p <= ObjectLastPoint[ObjectCount]; p += 10) PointFlags[p] |= mode == 1 ? 1u : 0u;
  for (std::int32_t f = 1; f <= FacetTotal(); f += 10) FacetFlags[f] |= mode == 2 ? 1u : 0u;
  RunShadeFrames(state);
  for (std::int32_t p = 1; p <= ObjectLastPoint[ObjectCount]; ++p) PointFlags[p] &= ~1u;
  for (std::int32_t f = 1; f <= FacetTotal(); ++f) FacetFlags[f] &= ~1u;
  for (std::int32_t o = 1; o <= ObjectCount; ++o) {
    ObjectSelectedInGroup[o][1] = 0;
    ObjectHasSubSelection[o] = 0;
  }
  SelectionMode = 0;
}
BENCHMARK(SoftwareShadePicked)
    ->ArgsProduct({{3, 4}, {1, 8}, {1, 2}})
    ->ArgNames({"mode", "threads", "picking"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The scene lit as the views light it: a lamp above and behind the eye and
// the ambient light after it, through the views' preview lighting (the
// frames above light with the shaders' own head light).
Coords3 LitByTheScenesLights(int thread, const Coords3& position, const Coords3& view, const Coords3& normal,
                             const Coords3& colour, const ShadedFacetLook& look) {
  return PreviewLitColour(thread, 0, position, view, normal, colour, look);
}

void SoftwareShadeLamp(benchmark::State& state) {
  EnsureScene();
  const int objects = ObjectCount, lamp = objects + 1, ambient = objects + 2;
  ObjectCount = ambient;  // the lights join the scene; they draw nothing
  CurrentObjectGroup = 1;
  for (const int light : {lamp, ambient}) {
    ObjectKind[light] = KindLight;
    ObjectRenderFlag[light] = 0;
    ObjectPointCount[light] = ObjectFacetCount[light] = 0;
    ObjectShownInGroup[light][1] = 1;
    ObjectCentreDisplay[light] = {0, 8, -4};
    LightRecords[light].LightMaxDistance = 3200;
    LightRecords[light].LightColour = light == lamp ? std::array<float, 3>{1, 1, 1} : std::array<float, 3>{0.2f, 0.2f, 0.2f};
  }
  LightMode[lamp] = LightLamp;
  LightMode[ambient] = LightAmbient;
  RenderLightList[1] = std::int16_t(lamp);
  RenderLightList[2] = std::int16_t(ambient);
  RenderLightCount = 2;
  // Camera space is world space here.
  ViewPosition = {0, 0, 0};
  CurrentMatrix = LoadedMatrix{};
  CollectPreviewLights(true);
  ShadedLighting = LitByTheScenesLights;
  RunShadeFrames(state);
  ShadedLighting = nullptr;
  RenderLightCount = 0;
  ObjectCount = objects;
}
BENCHMARK(SoftwareShadeLamp)
    ->ArgsProduct({{3, 4}, {1, 8}})
    ->ArgNames({"mode", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Every facet's three edges through the software line, as the wireframe
// views draw them (clipped to the viewport).
void SoftwareWireframe(benchmark::State& state) {
  EnsureScene();
  SetRasterColour(255, 255, 255);
  const std::int32_t facets = FacetTotal();
  for (auto _ : state) {
    std::fill(ColourBuffer.begin(), ColourBuffer.end(), 0);
    for (std::int32_t f = 1; f <= facets; ++f) {
      const std::int32_t corner[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
      std::int32_t x[3], y[3];
      for (int k = 0; k < 3; ++k) {
        const double s = Focal / PointDisplayZ[corner[k]];
        x[k] = std::int32_t(std::lround(PointDisplayX[corner[k]] * s)) + Width / 2;
        y[k] = Height / 2 - std::int32_t(std::lround(PointDisplayY[corner[k]] * s));
      }
      for (int k = 0; k < 3; ++k) RasterLine(x[k], y[k], x[(k + 1) % 3], y[(k + 1) % 3], 2);
    }
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * facets);
}
BENCHMARK(SoftwareWireframe)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The peer: OSMesa ---------------------------------------------------------------------

// The same triangles as client arrays: positions, facet normals (flat) or
// corner normals (smooth), and one colour.
struct GlScene {
  std::vector<float> Positions, FlatNormals, SmoothNormals;
};

const GlScene& BuildGlScene() {
  static GlScene scene;
  if (!scene.Positions.empty()) return scene;
  const std::int32_t facets = FacetTotal();
  scene.Positions.reserve(std::size_t(facets) * 9);
  scene.FlatNormals.reserve(std::size_t(facets) * 9);
  scene.SmoothNormals.reserve(std::size_t(facets) * 9);
  for (std::int32_t f = 1; f <= facets; ++f) {
    const std::int32_t corner[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
    double p[3][3];
    for (int k = 0; k < 3; ++k) {
      // OpenGL's eye looks down -z: the camera's z is mirrored.
      p[k][0] = PointDisplayX[corner[k]], p[k][1] = PointDisplayY[corner[k]], p[k][2] = -PointDisplayZ[corner[k]];
      for (int j = 0; j < 3; ++j) scene.Positions.push_back(float(p[k][j]));
    }
    const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& c : n) c = length > 0 ? c / length : 0;
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < 3; ++j) scene.FlatNormals.push_back(float(n[j]));
      scene.SmoothNormals.push_back(FacetCornerNormals[3 * k][f]);
      scene.SmoothNormals.push_back(FacetCornerNormals[3 * k + 1][f]);
      scene.SmoothNormals.push_back(-FacetCornerNormals[3 * k + 2][f]);
    }
  }
  return scene;
}

struct OsMesaTarget {
  OSMesaContext Context = nullptr;
  std::vector<std::uint8_t> Pixels;
  OsMesaTarget() {
    Context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    Pixels.assign(std::size_t(Width) * Height * 4, 0);
    if (Context != nullptr) OSMesaMakeCurrent(Context, Pixels.data(), GL_UNSIGNED_BYTE, Width, Height);
  }
  ~OsMesaTarget() {
    if (Context != nullptr) OSMesaDestroyContext(Context);
  }
};

OsMesaTarget& Target() {
  static OsMesaTarget target;
  return target;
}

// The projection of the software path: a frustum with the same focal
// factor and near plane z = 1.
void SetUpGl(int mode, bool wire) {
  glViewport(0, 0, Width, Height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double halfWidth = Width / 2.0 / Focal, halfHeight = Height / 2.0 / Focal;
  glFrustum(-halfWidth, halfWidth, -halfHeight, halfHeight, 1.0, 1000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // the mirrored z turns the winding round
  glPolygonMode(GL_FRONT_AND_BACK, wire ? GL_LINE : GL_FILL);
  glShadeModel(mode == 4 ? GL_SMOOTH : GL_FLAT);
  if (mode >= 3 && !wire) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat at[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, at);
    glEnable(GL_COLOR_MATERIAL);
  } else {
    glDisable(GL_LIGHTING);
  }
  glClearColor(0.25f, 0.25f, 0.25f, 1);
}

void DrawGl(int mode, bool wire) {
  const GlScene& scene = BuildGlScene();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor3f(0.8f, 0.8f, 0.8f);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, scene.Positions.data());
  if (mode >= 3 && !wire) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, mode == 4 ? scene.SmoothNormals.data() : scene.FlatNormals.data());
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
  }
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(scene.Positions.size() / 3));
  glFinish();
}

void OsMesaShade(benchmark::State& state) {
  EnsureScene();
  if (Target().Context == nullptr) {
    state.SkipWithError("no OSMesa context");
    return;
  }
  const int mode = int(state.range(0));
  const bool wire = mode == 1;
  BuildGlScene();
  SetUpGl(mode, wire);
  const double start = ProcessSeconds();
  for (auto _ : state) DrawGl(mode, wire);
  const double used = ProcessSeconds() - start;
  state.counters["cpu_ms"] = state.iterations() > 0 ? used * 1000 / double(state.iterations()) : 0;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * FacetTotal());
}
BENCHMARK(OsMesaShade)->Arg(2)->Arg(3)->Arg(4)->Arg(1)->ArgName("mode")->Unit(benchmark::kMillisecond)->UseRealTime();

// What a camera view's frame does before its draw: the planes of every
// facet and, in mode 4, the joined corner normals of the smooth ones (the
// flat modes hold smoothing off, as the frame does), on the shading
// threads. Runs after the peer, whose arrays hold the scene's own corner
// normals; one preparation before the timing makes the work lists.
void ViewPreparation(benchmark::State& state, int scene) {
  EnsureScene(scene);
  RenderWorkerCount = int(state.range(1));
  Trace.MultiThreadOn = 1;
  ViewportPrepView view;
  view.DisplayMode = int(state.range(0));
  const std::uint8_t smoothing = Trace.SmoothShadingOn;
  Trace.SmoothShadingOn = view.DisplayMode == 4 ? smoothing : 0;
  PrepareObjectsForViewport(view, RunOnShadingThreads);
  const double start = ProcessSeconds();
  for (auto _ : state) benchmark::DoNotOptimize(PrepareObjectsForViewport(view, RunOnShadingThreads));
  const double used = ProcessSeconds() - start;
  Trace.SmoothShadingOn = smoothing;
  state.counters["cpu_ms"] = state.iterations() > 0 ? used * 1000 / double(state.iterations()) : 0;
  state.counters["checksum"] = PreparationChecksum();
}
void ViewPreparation(benchmark::State& state) { ViewPreparation(state, 1); }
BENCHMARK(ViewPreparation)
    ->ArgsProduct({{3, 4}, {1, 8}})
    ->ArgNames({"mode", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A whole frame of a camera view as the viewports draw it while the
// camera moves: the view's preparation (planes; in mode 4 the corner
// normals of the smooth facets facing the eye, the flat modes holding
// smoothing off) and then the draw, on the same threads. The frame rate a
// user sees, where the rows above time the two apart. Runs after the
// preparation's own rows, whose corner normals it makes again.
void SoftwareFrame(benchmark::State& state) {
  EnsureScene();
  RenderWorkerCount = int(state.range(1));
  Trace.MultiThreadOn = 1;
  ViewportRecords[1].DisplayMode = std::int16_t(state.range(0));
  ViewportRecords[1].ShadedLines = 0;
  ViewportPrepView view;
  view.DisplayMode = int(state.range(0));
  const std::uint8_t smoothing = Trace.SmoothShadingOn;
  Trace.SmoothShadingOn = view.DisplayMode == 4 ? smoothing : 0;
  const double start = ProcessSeconds();
  for (auto _ : state) {
    benchmark::DoNotOptimize(PrepareObjectsForViewport(view, RunOnShadingThreads));
    benchmark::DoNotOptimize(DrawShadedViewThreaded());
  }
  const double used = ProcessSeconds() - start;
  Trace.SmoothShadingOn = smoothing;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["cpu_ms"] = state.iterations() > 0 ? used * 1000 / double(state.iterations()) : 0;
  state.counters["checksum"] = FrameChecksum();
}
BENCHMARK(SoftwareFrame)
    ->ArgsProduct({{2, 3, 4}, {1, 8}})
    ->ArgNames({"mode", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The software path on the same number of facets in 9 objects; runs last,
// as it replaces the scene the peer's arrays were made from.
void SoftwareShadeLargeObjects(benchmark::State& state) {
  EnsureScene(2);
  RunShadeFrames(state);
}
BENCHMARK(SoftwareShadeLargeObjects)
    ->ArgsProduct({{2, 3, 4}, {1, 2, 4, 8}})
    ->ArgNames({"mode", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The view's preparation of the same facets in 9 objects, each of them
// prepared by all the threads at once.
void ViewPreparationLargeObjects(benchmark::State& state) { ViewPreparation(state, 2); }
BENCHMARK(ViewPreparationLargeObjects)
    ->ArgsProduct({{3, 4}, {1, 8}})
    ->ArgNames({"mode", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- The ratio table ----------------------------------------------------------------------

// Keeps each run's frame time so that the end of the run can set the two
// paths side by side.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        seconds_[run.benchmark_name()] = run.GetAdjustedRealTime() / 1000.0;
        for (const char* counter : {"cpu_ms", "checksum"}) {
          const auto it = run.counters.find(counter);
          if (it != run.counters.end()) counters_[run.benchmark_name() + "#" + counter] = it->second.value;
        }
      }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nframes per second at %dx%d, 1,000,000 facets in 100 objects (ratio = software / OSMesa)\n",
                Width, Height);
    const char* modes[] = {"wireframe", "", "mode 2", "mode 3", "mode 4"};
    for (const int mode : {2, 3, 4, 1}) {
      const double peer = Lookup("OsMesaShade/mode:" + std::to_string(mode) + "/real_time");
      std::printf("%-10s OSMesa %7.2f fps", modes[mode == 1 ? 0 : mode], peer > 0 ? 1 / peer : 0.0);
      if (mode == 1) {
        const double soft = Lookup("SoftwareWireframe/real_time");
        std::printf("  software %7.2f fps  ratio %.2f\n", soft > 0 ? 1 / soft : 0.0, soft > 0 ? peer / soft : 0.0);
        continue;
      }
      for (const int threads : {1, 2, 4, 8}) {
        const double soft = Lookup("SoftwareShade/mode:" + std::to_string(mode) + "/threads:" +
                                   std::to_string(threads) + "/real_time");
        std::printf("  %d thr %7.2f fps (%.2f)", threads, soft > 0 ? 1 / soft : 0.0, soft > 0 ? peer / soft : 0.0);
      }
      std::printf("\n");
    }
    std::printf("lit by a lamp and an ambient light through the views' lighting (software, with the head-lit\n"
                "frame's rate and the ratio to OSMesa's one light beside it):\n");
    for (const int mode : {3, 4}) {
      const double peer = Lookup("OsMesaShade/mode:" + std::to_string(mode) + "/real_time");
      std::printf("%-10s", modes[mode]);
      for (const int threads : {1, 8}) {
        const std::string args = "mode:" + std::to_string(mode) + "/threads:" + std::to_string(threads);
        const double lit = Lookup("SoftwareShadeLamp/" + args + "/real_time");
        const double plain = Lookup("SoftwareShade/" + args + "/real_time");
        std::printf("  %d thr %7.2f fps (head-lit %7.2f, ratio %.2f)", threads, lit > 0 ? 1 / lit : 0.0,
                    plain > 0 ? 1 / plain : 0.0, lit > 0 ? peer / lit : 0.0);
      }
      std::printf("\n");
    }
    std::printf("processor time per frame on all threads together, and the frame's checksum (1 thread / 8):\n");
    for (const int mode : {2, 3, 4}) {
      std::printf("%-10s OSMesa %7.1f ms", modes[mode], Counter("OsMesaShade/mode:" + std::to_string(mode) + "/real_time", "cpu_ms"));
      for (const int threads : {1, 2, 4, 8})
        std::printf("  %d thr %7.1f ms", threads,
                    Counter("SoftwareShade/mode:" + std::to_string(mode) + "/threads:" + std::to_string(threads) + "/real_time",
                            "cpu_ms"));
      const auto sum = [&](int threads) {
        return std::uint32_t(Counter("SoftwareShade/mode:" + std::to_string(mode) + "/threads:" +
                                         std::to_string(threads) + "/real_time",
                                     "checksum"));
      };
      std::printf("  checksum %08x / %08x\n", sum(1), sum(8));
    }
    std::printf("every sphere selected, a tenth picked (software, with the unpicked frame's rate beside it):\n");
    for (const int mode : {3, 4})
      for (const int picking : {1, 2}) {
        std::printf("%-10s %-7s", modes[mode], picking == 1 ? "points" : "facets");
        for (const int threads : {1, 8}) {
          const std::string args = "mode:" + std::to_string(mode) + "/threads:" + std::to_string(threads);
          const double picked = Lookup("SoftwareShadePicked/" + args + "/picking:" + std::to_string(picking) + "/real_time");
          const double plain = Lookup("SoftwareShade/" + args + "/real_time");
          std::printf("  %d thr %7.2f fps (unpicked %7.2f)", threads, picked > 0 ? 1 / picked : 0.0,
                      plain > 0 ? 1 / plain : 0.0);
        }
        std::printf("\n");
      }
    std::printf("the view's preparation before each draw (planes; corner normals in mode 4), 100 objects / 9:\n");
    for (const char* bench : {"ViewPreparation", "ViewPreparationLargeObjects"}) {
      for (const int mode : {3, 4}) {
        std::printf("%-10s", modes[mode]);
        for (const int threads : {1, 8}) {
          const std::string name = std::string(bench) + "/mode:" + std::to_string(mode) + "/threads:" + std::to_string(threads) +
                                   "/real_time";
          std::printf("  %d thr %7.1f ms (processor %7.1f ms, checksum %08x)", threads, Lookup(name) * 1000,
                      Counter(name, "cpu_ms"), std::uint32_t(Counter(name, "checksum")));
        }
        std::printf("\n");
      }
    }
    std::printf("whole frames, the view's preparation and its draw (ratio = software / OSMesa; processor time\n"
                "per frame):\n");
    for (const int mode : {2, 3, 4}) {
      const double peer = Lookup("OsMesaShade/mode:" + std::to_string(mode) + "/real_time");
      std::printf("%-10s", modes[mode]);
      for (const int threads : {1, 8}) {
        const std::string name =
            "SoftwareFrame/mode:" + std::to_string(mode) + "/threads:" + std::to_string(threads) + "/real_time";
        const double frame = Lookup(name);
        std::printf("  %d thr %7.2f fps (%.2f, processor %7.1f ms, checksum %08x)", threads,
                    frame > 0 ? 1 / frame : 0.0, frame > 0 ? peer / frame : 0.0, Counter(name, "cpu_ms"),
                    std::uint32_t(Counter(name, "checksum")));
      }
      std::printf("\n");
    }
    std::printf("the same facets as 9 objects (software only):\n");
    for (const int mode : {2, 3, 4}) {
      std::printf("%-10s", modes[mode]);
      for (const int threads : {1, 2, 4, 8}) {
        const double soft = Lookup("SoftwareShadeLargeObjects/mode:" + std::to_string(mode) + "/threads:" +
                                   std::to_string(threads) + "/real_time");
        std::printf("  %d thr %7.2f fps", threads, soft > 0 ? 1 / soft : 0.0);
      }
      std::printf("\n");
    }
  }

 private:
  double Lookup(const std::string& name) const {
    const auto it = seconds_.find(name);
    return it == seconds_.end() ? 0 : it->second;
  }
  double Counter(const std::string& name, const char* counter) const {
    const auto it = counters_.find(name + "#" + counter);
    return it == counters_.end() ? 0 : it->second;
  }
  std::map<std::string, double> seconds_;
  std::map<std::string, double> counters_;
};

}  // namespace
}  // namespace hv

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  hv::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
