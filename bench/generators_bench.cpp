// Creation time of three generated objects, each beside a peer doing the
// same work in the plainest way in the same run; "ratio" is ours over the
// peer.
// - A 20 x 20 NURBS patch at resolution 15 (93,025 points): the peer
//   evaluates every point directly as a bicubic Catmull-Rom patch of its
//   4 x 4 control neighbourhood.
// - A lathe of 1000 segments of a 40-point profile: the peer writes the
//   rings and quads into plain vectors.
// - A 3D text of 60 characters with both bevels: the peer flattens the
//   same glyphs with FreeType's own outline decomposition, extrudes them
//   into two rings with walls and ear-clips each contour for the caps.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/install.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/scene.h"
#include "generators/generator_dialogs.h"
#include "generators/lathe.h"
#include "generators/new_object.h"
#include "generators/profile_store.h"
#include "generators/text_outlines.h"
#include "mesh/nurbs.h"
#include "persist/scene_reset.h"
#include "platform/system.h"

namespace hv {
namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// A sum over the last object's points, facet corners, edge lines and (when
// it has them) texture coordinates, so that a change meant to leave the
// generated meshes alone can be seen to (printed before each row).
double MeshChecksum() {
  // Objects are numbered from 1, so the count is also the number of the last one, and a count of 0
  // leaves nothing to sum.
  const int n = ObjectCount;
  if (n < 1) return 0;
  double sum = 0;
  // The unequal weights let a swap of two coordinates show in the sum, and the % 7 term ties X to
  // the point's place within its object.
  for (std::int32_t p = ObjectFirstPoint[n]; p <= ObjectLastPoint[n]; ++p)
    sum += PointX[p] * 1.000001 + PointY[p] * 2.000003 + PointZ[p] * 3.000007 + (p - ObjectFirstPoint[n]) % 7 * PointX[p];
  for (std::int32_t f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) {
    const std::int32_t k = f - ObjectFirstFacet[n];
    // Corners count from the object's first point, so the sum does not depend on where its points
    // lie in the shared arrays. The cycling weights (1 to 5, 2 to 4 and 3 to 13) make it depend on
    // corner and facet order.
    sum += double(FacetV1[f] - ObjectFirstPoint[n]) * (k % 5 + 1) + double(FacetV2[f] - ObjectFirstPoint[n]) * (k % 3 + 2) +
           double(FacetV3[f] - ObjectFirstPoint[n]) * (k % 11 + 3);
    sum += double(FacetEdgeLines[f]) * (k % 13 + 1) * 1e-3;
    if (ObjectUvFlags[n] == 0) continue;
    for (std::size_t u = 0; u < 6; ++u) sum += double(FacetUvA[u][f]) * double(u + 1) + double(FacetUvB[u][f]) * double(u + 7);
  }
  return sum + ObjectPointCount[n] * 1e-3 + ObjectFacetCount[n] * 1e-6;
}

void EmptyScene() {
  // The initialiser of a static local runs once per process, so the hooks go in on the first call
  // even though each benchmark pass calls this function again.
  static bool ready = [] {
    InstallAllHooks();
    SetAvailableMemoryOverride(std::int64_t{1} << 33);
    return true;
  }();
  (void)ready;
  ClearScene();
  ObjectCount = 0;
  EnsureGeometryCapacity(-1, 0);
  QuietObjectCreation = 255;
}

// ---- NURBS ----------------------------------------------------------------------

double CatmullRom(double t, double p0, double p1, double p2, double p3) {
  // The curve passes through its two middle values: t = 0 gives p1 and t = 1 gives p2, while p0
  // and p3 only shape the slopes. Halfway, the weights are -1/16, 9/16, 9/16 and -1/16.
  return p1 + t * (-0.5 * p0 + 0.5 * p2) + t * t * (p0 - 2.5 * p1 + 2 * p2 - 0.5 * p3) +
         t * t * t * (-0.5 * p0 + 1.5 * p1 - 1.5 * p2 + 0.5 * p3);
}

// Builds its own control grid, then computes each surface point from scratch, sharing no partial
// results between neighbours. Building the grid and allocating the vectors count towards the
// returned time.
double PeerNurbs(int c, int r, int s) {
  const auto start = Clock::now();
  std::vector<double> control(std::size_t(c * r * 3));
  for (int k = 0; k < c; ++k)
    for (int j = 0; j < r; ++j) {
      control[std::size_t((k * r + j) * 3)] = k * 20.0;
      control[std::size_t((k * r + j) * 3 + 1)] = j * 20.0;
      control[std::size_t((k * r + j) * 3 + 2)] = std::sin(k + j);
    }
  // Each gap between control points gains s extra samples: 20 columns at s = 15 give 20 + 19 * 15
  // = 305 lines, and 305 * 305 = 93,025 points.
  const int N = c + (c - 1) * s, L = r + (r - 1) * s;
  std::vector<double> points(std::size_t(N * L * 3));
  auto at = [&](int k, int j, int a) {
    // The 4 x 4 neighbourhood reaches past the border, where the nearest border point is repeated:
    // with 20 columns, k = -1 reads column 0 and k = 20 reads column 19.
    k = std::clamp(k, 0, c - 1), j = std::clamp(j, 0, r - 1);
    return control[std::size_t((k * r + j) * 3 + a)];
  };
  for (int line = 0; line < N; ++line) {
    const int k = std::min(line / (s + 1), c - 2);
    const double u = double(line - k * (s + 1)) / (s + 1);
    for (int pos = 0; pos < L; ++pos) {
      const int j = std::min(pos / (s + 1), r - 2);
      const double v = double(pos - j * (s + 1)) / (s + 1);
      for (int a = 0; a < 3; ++a) {
        double rows[4];
        // Four curves along v give the values that one curve across u then blends, so each
        // coordinate costs five curve evaluations.
        for (int dk = -1; dk <= 2; ++dk) rows[dk + 1] = CatmullRom(v, at(k + dk, j - 1, a), at(k + dk, j, a), at(k + dk, j + 1, a), at(k + dk, j + 2, a));
        points[std::size_t((line * L + pos) * 3 + a)] = CatmullRom(u, rows[0], rows[1], rows[2], rows[3]);
      }
    }
  }
  benchmark::DoNotOptimize(points.data());
  return Ms(start);
}

void BM_NurbsPatch20x20Resolution15(benchmark::State& state) {
  double ours = 0, peer = 0, mesh = 0;
  std::int64_t passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyScene();
    NurbsNewColumns = NurbsNewRows = 20;
    NurbsNewResolution = 15;
    NurbsNewClosed = 0;
    state.ResumeTiming();
    // This second clock adds up our time alone, so that it can be divided by the peer's, which the
    // library's timer does not see.
    const auto start = Clock::now();
    CreateNurbsObject();
    TessellateNurbsObject(ObjectCount);
    ours += Ms(start);
    state.PauseTiming();
    // EmptyScene has set the count to 0, so the new object is number 1. A different point count
    // would make the comparison with the peer meaningless, hence the error.
    if (ObjectPointCount[1] != 93025) state.SkipWithError("wrong point count");
    mesh = MeshChecksum();
    peer += PeerNurbs(20, 20, 15);
    ++passes;
    state.ResumeTiming();
  }
  state.counters["ours_ms"] = ours / double(passes);
  state.counters["peer_ms"] = peer / double(passes);
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
  std::printf("NURBS patch: mesh checksum %.17g\n", mesh);
}
BENCHMARK(BM_NurbsPatch20x20Resolution15)->Unit(benchmark::kMillisecond);

// ---- Lathe ----------------------------------------------------------------------

std::vector<std::array<double, 2>> LatheProfile() {
  std::vector<std::array<double, 2>> profile;
  for (int i = 0; i < 40; ++i) {
    const double t = (90 - i * 180.0 / 39) * M_PI / 180;
    // The angle runs from 90 down to -90 degrees, and both ends are forced onto the axis. The
    // formula alone would give radii of 60 and 40 there, and PeerLathe recognises a pole by an
    // exact 0.
    profile.push_back({i == 0 || i == 39 ? 0 : 50 + 10 * std::sin(5 * t) + 40 * std::cos(t), 60 * std::sin(t)});
  }
  return profile;
}

double PeerLathe(const std::vector<std::array<double, 2>>& profile, int segments) {
  const auto start = Clock::now();
  const int T = int(profile.size());
  std::vector<double> points;
  std::vector<int> facets;
  points.reserve(std::size_t(T * segments * 3));
  for (int ring = 0; ring < segments; ++ring) {
    const double a = ring * 2 * M_PI / segments;
    for (const auto& p : profile) {
      if (ring > 0 && p[0] == 0) continue;  // a pole has one point
      points.push_back(std::cos(a) * p[0]);
      points.push_back(p[1]);
      points.push_back(std::sin(a) * p[0]);
    }
  }
  const int inner = T - 2;
  for (int ring = 0; ring < segments; ++ring) {
    const int next = (ring + 1) % segments;
    // Ring 0 holds all T points, poles included, and each later ring only the T - 2 between them.
    // With T = 40, point 5 of ring 2 is 40 + 38 + 5 - 1 = 82.
    auto index = [&](int r, int k) { return k == 0 ? 0 : k == T - 1 ? T - 1 : (r == 0 ? k : T + (r - 1) * inner + k - 1); };
    for (int k = 0; k + 1 < T; ++k) {
      const int a = index(ring, k), b = index(next, k), c = index(ring, k + 1), d = index(next, k + 1);
      // At the first pole a and b are the same point, and at the last one c and d are, so those
      // bands take one triangle instead of two. A 40-point profile gives 2 + 37 * 2 = 76 facets
      // per segment.
      if (k == 0) {
        facets.insert(facets.end(), {a, d, c});
      } else if (k + 1 == T - 1) {
        facets.insert(facets.end(), {a, b, c});
      } else {
        facets.insert(facets.end(), {a, b, c, b, d, c});
      }
    }
  }
  benchmark::DoNotOptimize(facets.data());
  return Ms(start);
}

void BM_Lathe1000Segments(benchmark::State& state) {
  const auto profile = LatheProfile();
  double ours = 0, peer = 0, mesh = 0;
  std::int64_t passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyScene();
    std::vector<double> x, y;
    for (const auto& p : profile) x.push_back(p[0]), y.push_back(p[1]);
    SetSingleProfilePolygon(x.data(), y.data(), int(profile.size()));
    ProfileEditorVariant = 1;
    ProfileFrontCap = ProfileBackCap = 0;
    ProfileOpen = 0;
    LatheAngle = 360;
    LatheSegments = 1000;
    state.ResumeTiming();
    const auto start = Clock::now();
    BuildLatheObject();
    ours += Ms(start);
    state.PauseTiming();
    if (ObjectCount != 1) state.SkipWithError("no object");
    mesh = MeshChecksum();
    // The peer gets the same profile and segment count but runs while the benchmark's timer is
    // paused, so the reported time stays ours.
    peer += PeerLathe(profile, 1000);
    ++passes;
    state.ResumeTiming();
  }
  state.counters["ours_ms"] = ours / double(passes);
  state.counters["peer_ms"] = peer / double(passes);
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
  std::printf("Lathe: mesh checksum %.17g\n", mesh);
}
BENCHMARK(BM_Lathe1000Segments)->Unit(benchmark::kMillisecond);

// ---- Text -----------------------------------------------------------------------

const std::string SixtyCharacters = "Halvestra builds solid text from any TrueType font, 60 char";

struct PeerOutline {
  std::vector<std::vector<std::array<double, 2>>> contours;
  // FreeType hands a curve callback its control and end points but not its start, so each callback
  // leaves its end point here for the next.
  double lastX = 0, lastY = 0;
  int steps = 3;
};

// FreeType opens each contour with this call, so the other callbacks can rely on contours.back().
// A return of 0 tells it to go on; any other value would stop the decomposition.
int PeerMoveTo(const FT_Vector* to, void* user) {
  auto* o = static_cast<PeerOutline*>(user);
  o->contours.emplace_back();
  o->contours.back().push_back({double(to->x), double(to->y)});
  o->lastX = to->x, o->lastY = to->y;
  return 0;
}
int PeerLineTo(const FT_Vector* to, void* user) {
  auto* o = static_cast<PeerOutline*>(user);
  o->contours.back().push_back({double(to->x), double(to->y)});
  o->lastX = to->x, o->lastY = to->y;
  return 0;
}
int PeerConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* o = static_cast<PeerOutline*>(user);
  // Starts at 1 because the curve's start is already in the contour. With 3 steps the first point
  // weighs start, control and end by 4/9, 4/9 and 1/9, and the last is the end point itself.
  for (int i = 1; i <= o->steps; ++i) {
    const double t = double(i) / o->steps, u = 1 - t;
    o->contours.back().push_back({u * u * o->lastX + 2 * u * t * control->x + t * t * to->x,
                                  u * u * o->lastY + 2 * u * t * control->y + t * t * to->y});
  }
  o->lastX = to->x, o->lastY = to->y;
  return 0;
}
int PeerCubicTo(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* user) { return PeerLineTo(to, user); }

// Ear clipping with wrap-around, O(n^2), as a plain cap triangulator does.
int ClipEars(std::vector<std::array<double, 2>> polygon) {
  int triangles = 0;
  double area = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const auto& a = polygon[i];
    const auto& b = polygon[(i + 1) % polygon.size()];
    // The sum is twice the signed area; only its sign is used, so that contours of either
    // direction pass the same convexity test below.
    area += a[0] * b[1] - b[0] * a[1];
  }
  const double sign = area > 0 ? 1 : -1;
  for (std::size_t guard = 0; polygon.size() > 3 && guard < 100000; ++guard) {
    const std::size_t n = polygon.size();
    bool clipped = false;
    for (std::size_t i = 0; i < n && !clipped; ++i) {
      const auto& a = polygon[(i + n - 1) % n];
      const auto& b = polygon[i];
      const auto& c = polygon[(i + 1) % n];
      const double cross = ((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) * sign;
      // A reflex or straight corner cannot be an ear.
      if (cross <= 0) continue;
      bool empty = true;
      for (std::size_t k = 0; k < n && empty; ++k) {
        if (k == i || k == (i + 1) % n || k == (i + n - 1) % n) continue;
        const auto& p = polygon[k];
        const double d1 = ((b[0] - a[0]) * (p[1] - a[1]) - (p[0] - a[0]) * (b[1] - a[1])) * sign;
        const double d2 = ((c[0] - b[0]) * (p[1] - b[1]) - (p[0] - b[0]) * (c[1] - b[1])) * sign;
        const double d3 = ((a[0] - c[0]) * (p[1] - c[1]) - (p[0] - c[0]) * (a[1] - c[1])) * sign;
        empty = !(d1 > 0 && d2 > 0 && d3 > 0);
      }
      if (!empty) continue;
      // The erase ends the use of a, b and c, which refer into the vector; setting clipped leaves
      // the loop before they are read again.
      polygon.erase(polygon.begin() + std::ptrdiff_t(i));
      ++triangles;
      clipped = true;
    }
    if (!clipped) break;
  }
  // The last three corners form one more triangle: a square loses one ear and counts 1 + 1 = 2.
  return triangles + 1;
}

double PeerText(FT_Face face) {
  const auto start = Clock::now();
  FT_Outline_Funcs funcs{PeerMoveTo, PeerLineTo, PeerConicTo, PeerCubicTo, 0, 0};
  std::vector<double> points;
  int facets = 0;
  double pen = 0;
  for (unsigned char c : SixtyCharacters) {
    if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) continue;
    PeerOutline outline;
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &outline);
    for (const auto& contour : outline.contours) {
      // Four rings (two bevels) of the contour and the walls between them.
      for (int ring = 0; ring < 4; ++ring)
        for (const auto& p : contour) points.insert(points.end(), {pen + p[0], p[1], ring * 10.0});
      // Three wall strips join the four rings with two facets per contour point, and the caps are
      // counted twice. A convex contour of 10 points adds 60 + 2 * 8 = 76.
      facets += 3 * 2 * int(contour.size()) + 2 * ClipEars(contour);
    }
    // The advance and the outline points share FreeType's 26.6 units, so they add up without
    // conversion.
    pen += double(face->glyph->advance.x);
  }
  benchmark::DoNotOptimize(points.data());
  benchmark::DoNotOptimize(facets);
  return Ms(start);
}

void BM_Text60CharactersWithBevels(benchmark::State& state) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_Init_FreeType(&library);
  if (FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) != 0) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, 250);
  // Matches the three steps per curve in PeerOutline, so both sides flatten curves equally finely.
  TextSplineSteps = 3;
  TextFrontBevel = TextBackBevel = 1;
  TextBevelPercent = 10;
  double ours = 0, peer = 0, mesh = 0;
  std::int64_t passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyScene();
    const Handle font = CreateFont("DejaVu Sans", -250);
    TextToolText = SixtyCharacters;
    state.ResumeTiming();
    const auto start = Clock::now();
    ExtractTextOutlines(font, TextToolText);
    BuildTextObject();
    ours += Ms(start);
    state.PauseTiming();
    // The font is made anew in each pass, and both its creation and its deletion stay off the
    // clock.
    DeleteObject(font);
    if (ObjectCount != 1) state.SkipWithError("no text object");
    mesh = MeshChecksum();
    peer += PeerText(face);
    ++passes;
    state.ResumeTiming();
  }
  state.counters["ours_ms"] = ours / double(passes);
  state.counters["peer_ms"] = peer / double(passes);
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
  std::printf("Text: mesh checksum %.17g\n", mesh);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_Text60CharactersWithBevels)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hv
