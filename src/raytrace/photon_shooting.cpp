// Building the photon maps (photon_shooting.h).
//
// Contents: vectors / light walk / samplers / projection map / photon path
// / passes / build
#include "raytrace/photon_shooting.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/maths.h"
#include "core/numbers.h"
#include "core/parallel.h"
#include "environment/lights.h"
#include "raytrace/hit_material.h"
#include "raytrace/object_bounds.h"
#include "raytrace/photon_gather.h"
#include "raytrace/photon_map.h"
#include "raytrace/render_buffers.h"
#include "raytrace/render_driver.h"
#include "raytrace/render_lights.h"
#include "raytrace/scene_cast.h"
#include "raytrace/shading.h"
#include "raytrace/trace_ray.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Shoots photons from the lights through the scene and leaves both photon maps balanced for
// gathering. The first build shoots; while PhotonMapsBuilt stays set, later builds only balance
// again. For each light SetUpLight fixes power, axes and projection cells, then a global pass runs
// and a caustic pass may follow, each spending PhotonBudget through WorkCounter. ShootOnePhoton
// picks a start and a direction, and TracePhoton follows the path by recursion and stores photons
// at diffuse hits. The light values and CausticPass are changed between passes, because the
// shooting threads read them without a lock.
constexpr double Pi = 3.141592653589793;
// Photons shot before the projection map may skip directions.
constexpr std::int32_t ProjectionWarmUp = 20000;
// A path never passes through more surfaces unbent than this.
constexpr int MaxPassThroughs = 64;

// ---- Vectors ---------------------------------------------------------------------

double Dot3(const Coords3& a, const Coords3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A zero vector comes back unchanged instead of turning into NaN.
Coords3 Normalised(Coords3 v) {
  const double l = std::sqrt(Dot3(v, v));
  if (l > 0) v = {v[0] / l, v[1] / l, v[2] / l};
  return v;
}
Coords3 CrossOf(const Coords3& a, const Coords3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Average(const Coords3& c) { return (c[0] + c[1] + c[2]) / 3; }
// One channel above the limit keeps a photon going. At 0.004 a channel is still stored as 1, since
// 0.004 * 255 = 1.02.
bool Survives(const Coords3& c) { return c[0] > 0.004 || c[1] > 0.004 || c[2] > 0.004; }
bool Dark(const Coords3& c) { return c[0] < 0.005 && c[1] < 0.005 && c[2] < 0.005; }
Coords3 ToColour(const std::array<float, 3>& c) { return {c[0], c[1], c[2]}; }

// Unit u and v across the unit direction d.
void AxesAcross(const Coords3& d, Coords3& u, Coords3& v) {
  // Close to the z axis {d[1], -d[0], 0} would be almost zero and could not be normalised
  // reliably, so the other perpendicular is used there.
  if (std::fabs(d[1]) < 1.0 / 64 && std::fabs(d[0]) < 1.0 / 64)
    u = {-d[2], 0, d[0]};
  else
    u = {d[1], -d[0], 0};
  u = Normalised(u);
  v = Normalised(CrossOf(d, u));
}

// A random point of the unit ball whose squared length lies in (low, 1].
Coords3 BallPoint(int thread, double low) {
  // About 52 percent of the points of the cube lie in the ball, so few tries are needed. A low of
  // -1 admits the centre too, while a small positive low keeps out vectors too short to normalise.
  // The fixed result after 1000 tries only bounds the loop.
  for (int tries = 0; tries < 1000; ++tries) {
    const Coords3 p{2 * PhotonRandom(thread) - 1, 2 * PhotonRandom(thread) - 1, 2 * PhotonRandom(thread) - 1};
    const double l = Dot3(p, p);
    if (l <= 1 && l > low) return p;
  }
  return {0, 0, 1};
}

// ---- Light walk --------------------------------------------------------------------

int PhotonLightOfWalk(int j, bool& area) {
  // The walk numbers run from 1 through the lights and on through the emitters: with 3 lights,
  // number 4 is emitter 1. A list entry outside the objects gives 0, which callers skip.
  area = j > RenderLightCount;
  const int light = area ? RenderEmitterList[static_cast<std::size_t>(j - RenderLightCount)]
                         : RenderLightList[static_cast<std::size_t>(j)];
  return light >= 1 && light <= ObjectCount ? light : 0;
}

void NumberPhotonLights() {
  PhotonLightIndex.fill(0);
  PhotonLightCount = 0;
  for (int j = 1; j <= RenderLightCount + RenderEmitterCount; ++j) {
    bool area = false;
    const int light = PhotonLightOfWalk(j, area);
    // Numbers are given out without gaps from 1, and lights that are switched off keep 0.
    // PhotonLightCount sizes the gather arrays, so this runs before they are prepared.
    if (light != 0 && (area || LightActive[light] == 1)) PhotonLightIndex[light] = ++PhotonLightCount;
  }
}

}  // namespace

// ---- Samplers ------------------------------------------------------------------

Coords3 HaltonSphereDirection(int thread, std::uint32_t index) {
  // Spreading z evenly over -1..1 spreads directions evenly over the sphere, since equal steps of
  // z cut equal areas. A base 2 value of 0.5 gives z = 0 and s = 1, a point on the equator. The
  // small random offset comes from the thread's own generator, so equal indices need not give
  // equal directions.
  const Coords3 o = BallPoint(thread, -1);
  const double z = 2 * RadicalInverse2(index) - 1;
  const double s = std::sqrt(std::max(0.0, 1 - z * z));
  const double phi = 12.566370614359172 * RadicalInverse7(index);
  return Normalised({o[0] * 0.005 + s * std::cos(phi), o[1] * 0.005 + s * std::sin(phi), o[2] * 0.005 + z});
}

// Picks a point of the unit disc, scales it by the tangent of the half angle and adds it across
// the axis. With a half angle of 45 degrees the tangent is 1, so the rim of the disc lies 45
// degrees off the axis.
Coords3 SpotPhotonDirection(const Coords3& axis) {
  double a = 0, b = 0;
  do {
    // A point outside the disc is dropped, but its index stays used, so photons and sequence
    // indices do not match one to one.
    const auto i = static_cast<std::uint32_t>(PhotonSequenceIndex.fetch_add(1));
    a = 2 * RadicalInverse2(i) - 1;
    b = 2 * RadicalInverse7(i) - 1;
  } while (a * a + b * b > 1);
  Coords3 u, v;
  AxesAcross(axis, u, v);
  const double t = PhotonSpotTangent;
  return Normalised({axis[0] + t * (b * v[0] + a * u[0]), axis[1] + t * (b * v[1] + a * u[1]),
                     axis[2] + t * (b * v[2] + a * u[2])});
}

// The start points fill a disc as large as the scene sphere and square to the light, so the
// parallel rays cover the whole sphere. PhotonDiscAxes must be set for this light beforehand.
void ParallelLightPhotonStart(int thread, const Coords3& d, Coords3& disc, Coords3& start) {
  double l = 0, h = 0, f = 0, g = 0;
  do {
    const auto i = static_cast<std::uint32_t>(PhotonSequenceIndex.fetch_add(1));
    l = RadicalInverse2(i);
    h = RadicalInverse7(i);
    f = 2 * l - 1;
    g = 2 * h - 1;
  } while (f * f + g * g > 1);
  const double r = PhotonSceneSphere[3];
  const Coords3& u = PhotonDiscAxes[0];
  const Coords3& v = PhotonDiscAxes[1];
  for (int k = 0; k < 3; ++k) {
    disc[k] = PhotonSceneSphere[static_cast<std::size_t>(k)] + r * f * u[k] + r * g * v[k];
    // Moves the start far back against the direction, so the ray begins well before the scene.
    start[k] = disc[k] - 2.0 * WorldLimit * d[k];
  }
  // All photons of a parallel light share one direction, so their cell comes from the place on the
  // disc. It is kept per thread for CellOf: l = 0.25 with a width of 400 gives 99.75, hence column
  // 100.
  PhotonThreads[thread].PhotonCell = {static_cast<std::int32_t>(std::nearbyint(l * (PhotonProjectionWidth - 1))),
                                      static_cast<std::int32_t>(std::nearbyint(h * (PhotonProjectionHeight - 1)))};
}

bool AreaLightPhotonStart(int thread, int light, Coords3& start, Coords3& direction) {
  const int first = ObjectFirstFacet[light], count = ObjectFacetCount[light];
  if (count < 1) return false;
  auto corner = [](int p) { return Coords3{PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]}; };
  // A facet without area emits nothing; a light made only of such facets
  // shoots no photons.
  for (int tries = 0; tries < 64; ++tries) {
    // Each facet is equally likely whatever its area. The min keeps the index inside the light's
    // facets.
    const int f = first + std::min(count - 1, static_cast<int>(PhotonRandom(thread) * count));
    const Coords3 p1 = corner(FacetV1[f]), p2 = corner(FacetV2[f]), p3 = corner(FacetV3[f]);
    const Coords3 e1{p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const Coords3 e2{p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    const Coords3 cross = CrossOf(e1, e2);
    if (Dot3(cross, cross) < 1e-18) continue;
    const Coords3 n = Normalised(cross);
    double s = 0, t = 0;
    // Pairs with s + t above 1 lie in the other half of the parallelogram; redrawing them leaves
    // points spread evenly over the triangle.
    do {
      s = PhotonRandom(thread);
      t = PhotonRandom(thread);
    } while (s + t > 1);
    for (int k = 0; k < 3; ++k) start[k] = p1[k] + s * e1[k] + t * e2[k];
    for (int draws = 0; draws < 1000; ++draws) {
      // Directions start out uniform and are kept with a chance equal to their cosine with the
      // normal, so at 60 degrees half of them pass. If 1000 draws all fail, another facet is
      // tried.
      Coords3 d = Normalised(BallPoint(thread, 0.001));
      double c = Dot3(d, n);
      if (c < 0) {
        // A one-sided light turns the direction to the front of the facet; a two-sided one lets it
        // leave at the back, and only the cosine changes sign.
        if (!ObjectRecords[light].AreaLightTwoSided) d = {-d[0], -d[1], -d[2]};
        c = -c;
      }
      if (PhotonRandom(thread) < c) {
        direction = d;
        return true;
      }
    }
  }
  return false;
}

// Tests the bounding spheres only, so a true result means the photon may reach a caustic object,
// not that it will.
bool PhotonHitsCausticTarget(int light, const Coords3& start, const Coords3& d) {
  for (int o = 1; o <= ObjectCount; ++o) {
    const ObjectRecord& r = ObjectRecords[o];
    if (!r.CausticFocus || r.NoPhotonMap || !IsShownInCurrentGroup(o) || ObjectKind[o] == KindGridPlane ||
        o == light)
      continue;
    const Coords3& c = ObjectCentreDisplay[o];
    const Coords3 w{c[0] - start[0], c[1] - start[1], c[2] - start[2]};
    const double v = Dot3(w, w), r2 = ObjectBoundingRadiusSq[o];
    if (v <= r2) return true;
    // Here d must be a unit vector. A centre 10 ahead and 3 aside has v = 109 and along = 10, so
    // the squared gap is 9 and the ray meets spheres with a squared radius above 9. Centres behind
    // the start do not count unless the start lies inside.
    const double along = Dot3(w, d);
    if (along > 0 && v - along * along < r2) return true;
  }
  return false;
}

// ---- Projection map ------------------------------------------------------------

bool PhotonDirectionCell(const Coords3& d, int& column, int& row) {
  const int w = PhotonProjectionWidth, h = PhotonProjectionHeight;
  // Elevation picks the row and the angle about the y axis the column. With 320 by 160 cells the
  // direction (0, 0, -1) has both angles 0 and falls in column 160, row 80.
  const double e = std::atan2(d[1], std::sqrt(d[0] * d[0] + d[2] * d[2]));
  const double a = std::atan2(d[0], -d[2]);
  column = static_cast<int>(std::floor(a * (w - 1) / (2 * Pi) + w / 2));
  row = static_cast<int>(std::floor(-e * h / Pi + h / 2));
  // Straight down gives row 160, one past the last. Callers treat a false result as no knowledge:
  // the direction is shot and nothing is marked.
  return column >= 0 && column < w && row >= 0 && row < h;
}

namespace {

bool CellOf(int thread, const Coords3& d, int& column, int& row) {
  // The cells exist only while a light that is not an area light is shot; without them every
  // direction counts as useful.
  if (PhotonProjectionMap.empty()) return false;
  if (PhotonLightKind == PhotonLightKindValue::Parallel) {
    column = PhotonThreads[thread].PhotonCell[0];
    row = PhotonThreads[thread].PhotonCell[1];
    return column >= 0 && column < PhotonProjectionWidth && row >= 0 && row < PhotonProjectionHeight;
  }
  return PhotonDirectionCell(d, column, row);
}

// The cells are plain bytes shared by all shooting threads, so each access has to go through an
// atomic reference.
std::atomic_ref<std::uint8_t> CellAt(int column, int row) {
  return std::atomic_ref<std::uint8_t>(
      PhotonProjectionMap[static_cast<std::size_t>(row) * PhotonProjectionWidth + column]);
}

}  // namespace

// Cell values are 0 not yet tried, 1 missed, 2 hit, and 3 hit on a caustic object that reflects or
// transmits. A direction is turned away only if its cell and all eight neighbours rule it out,
// which protects small objects near a cell border. In the caustic pass a 2 is not enough.
bool IsPhotonDirectionUseful(int thread, int /*light*/, const Coords3& d) {
  int column = 0, row = 0;
  if (!CellOf(thread, d, column, row)) return true;
  const int w = PhotonProjectionWidth, h = PhotonProjectionHeight;
  for (int dy : {0, -1, 1})
    for (int dx : {0, -1, 1}) {
      // Adding the size before the remainder wraps -1 to the last cell, so neighbours stay inside
      // the map.
      const int x = (column + dx + w) % w, y = (row + dy + h) % h;
      const std::uint8_t v = CellAt(x, y).load(std::memory_order_relaxed);
      if (v == 0 || v == 3) return true;
      if (v == 2 && !CausticPass) return true;
    }
  return false;
}

void MarkPhotonProjectionCell(int thread, int light, int value, const Coords3& d) {
  if (ObjectRecords[light].AreaLightOn) return;
  int column = 0, row = 0;
  if (!CellOf(thread, d, column, row)) return;
  auto cell = CellAt(column, row);
  std::uint8_t old = cell.load(std::memory_order_relaxed);
  for (;;) {
    // A cell that already holds the value is not written again: the other
    // threads read these cells for every photon they shoot.
    if (old == 3 || old == value || (value == 1 && old >= 2)) return;
    // Marks only rise, so a miss never hides an earlier hit in the same cell. A failed exchange
    // reloads old, and the tests above are made again with the value another thread wrote.
    if (cell.compare_exchange_weak(old, static_cast<std::uint8_t>(value), std::memory_order_relaxed)) return;
  }
}

// ---- Photon path -----------------------------------------------------------------

void TracePhoton(int thread, int light, bool specularOnly, int skipObject, const Coords3& start,
                 const Coords3& direction, double travelled, double currentIndex, Coords3 colour) {
  // The context and the path state belong to the thread and are overwritten by the recursive
  // calls, while colour, index and distance travel as arguments.
  RayContext& c = RayContexts[thread];
  PhotonThreadState& s = PhotonThreads[thread];
  // Objects outside the photon map and the shooting light are not there
  // for photons: the ray goes on behind them.
  Coords3 origin = start;
  int skip = skipObject;
  for (int passes = 0;; ++passes) {
    // SkipObject works both ways: it goes in as the object to start from and comes back as the
    // object hit.
    c.SkipObject = skip;
    CastSecondaryRay(thread, origin, direction);
    if (!c.HitFlag) break;
    const int o = c.SkipObject;
    if (ObjectRecords[o].NoPhotonMap == 0 && o != light) break;
    if (passes >= MaxPassThroughs) return;
    // Distance through ignored objects still counts, and since PathLength is untouched, the next
    // real hit can still be the first.
    travelled += c.NearestDistance;
    origin = c.HitPoint;
    skip = o;
  }
  ++s.PathLength;
  if (!c.HitFlag) {
    // Only a photon's first leg tells something about the light's own directions, so later misses
    // leave no mark.
    if (s.PathLength == 1) MarkPhotonProjectionCell(thread, light, 1, direction);
    return;
  }
  if (s.PathLength >= 20) return;
  travelled += c.NearestDistance;
  const int o = c.SkipObject;
  // Hit values are copied into locals before any recursion. The geometric normal must be taken
  // before EvaluateHitMaterial, as the normal read again after that call is the one used for
  // reflecting and refracting.
  const Coords3 hit = c.HitPoint;
  const Coords3 ng = Normalised(c.Normal);
  const double facing = c.FacingValue;
  EvaluateHitMaterial(thread, o, c.HitFace, true, travelled, hit, c.Normal, facing);
  const Coords3 n = Normalised(c.Normal);
  const Coords3 surface = c.SurfaceColour, specular = c.HighlightColour;
  const double T = c.Transparency, eta = c.RefractionIndex;
  double R = c.Reflection;
  const bool open = ObjectOpen[o] != 0;
  const bool focus = ObjectRecords[o].CausticFocus != 0;
  // Inside a closed transparent object, on the way out, no photon is reflected back.
  if (!open && T > 0 && facing > 0) R = 0;
  if (T > 0.01 && R > 0) {
    const double a = T * Average(surface), cosine = std::fabs(Dot3(direction, n));
    const double f0 = c.FresnelFactor;
    // Weakens reflection on transparent surfaces seen head-on. With a = 1 the factor is f0 at a
    // cosine of 1 and grows to 1 at grazing angles; with a near 0 it stays close to 1.
    R *= 1 - a + a * (f0 + (1 - f0) * (1 - cosine));
  }
  if (R > 0) R *= Average(specular);
  const double D = std::min(Average(surface) * (1 - R), 9.333333);
  const double A = 1 - (R + D);
  const bool first = s.PathLength == 1;
  // Value 3 needs both a specular surface and a caustic object; any other first hit is marked 2.
  const int mark = (T > 0 || R > 0) && focus ? 3 : 2;
  if (first) MarkPhotonProjectionCell(thread, light, mark, direction);

  enum { Diffuse, Reflect, Refract } event = Diffuse;
  // An opaque first hit that is no caustic source cannot start a caustic. A transparent one goes
  // on, because a caustic object may stand behind it.
  if (CausticPass && first && mark == 2 && T <= 0) return;
  if (T > 0 && R > 0) {
    // With T = 0.6 and R = 0.2 the specular chance is 0.6 + 0.2 * 0.4 = 0.68. A quarter of that,
    // 0.17, reflects and 0.51 refracts, leaving 0.32 for a diffuse hit.
    if (PhotonRandom(thread) < T + R * (1 - T)) event = PhotonRandom(thread) * (R + T) < R ? Reflect : Refract;
  } else if (T > 0) {
    if (PhotonRandom(thread) < T) event = Refract;
  } else if (R > 0) {
    if (PhotonRandom(thread) < R) event = Reflect;
  }

  if (event == Diffuse) {
    // Light arriving straight from the source is not a caustic, so the caustic pass ends such a
    // path without storing it.
    if (CausticPass && first) return;
    if (!first || Trace.PhotonIlluminationOn) {
      // Direct light is stored only when PhotonIlluminationOn is set, and then into the global map
      // alone.
      if (first) specularOnly = false;
      StorePhoton(thread, light, specularOnly, hit, ng, direction, colour);
    }
    // Caustic paths end at their first diffuse surface; bounced light belongs to the global pass.
    if (CausticPass) return;
    // The photon goes on with chance D / (D + A). R = 0.2 and an average colour of 0.5 give D =
    // 0.4 and A = 0.4, an even chance.
    if (PhotonRandom(thread) * (D + A) >= D) return;
    // Counted before the colour test, so a bounce that dies out just below still takes a number of
    // the budget.
    ++s.PhotonBounceCount;
    for (int k = 0; k < 3; ++k) colour[k] *= surface[k];
    if (!Survives(colour)) return;
    Coords3 d{};
    for (int tries = 0;; ++tries) {
      const auto i = static_cast<std::uint32_t>(PhotonBounceSequenceIndex.fetch_add(1));
      d = HaltonSphereDirection(thread, i);
      double cosine = Dot3(d, ng);
      if (cosine < 0) {
        // Turns directions below the surface over to the side of the geometric normal, so no draw
        // is lost to the wrong half.
        d = {-d[0], -d[1], -d[2]};
        cosine = -cosine;
      }
      // The square root makes the chance the square of the cosine: a direction at 60 degrees
      // passes one time in four. After 1000 tries the current direction is taken as it is.
      if (std::sqrt(PhotonRandom(thread)) < cosine || tries >= 1000) break;
    }
    TracePhoton(thread, light, false, o, hit, d, travelled, currentIndex, colour);
    return;
  }
  if (event == Reflect) {
    // Without a caustic map, mirrored photons are dropped here.
    if (!Trace.CausticMapOn) return;
    for (int k = 0; k < 3; ++k) colour[k] *= specular[k];
    if (!Survives(colour)) return;
    Coords3 d = direction;
    ReflectDirection(n, d);
    TracePhoton(thread, light, specularOnly, o, hit, d, travelled, currentIndex, colour);
    return;
  }
  for (int k = 0; k < 3; ++k) colour[k] *= surface[k];
  if (!Survives(colour)) return;
  if (CausticsActive && focus) {
    // An open surface has no inside, so meeting it is treated as entering from either side.
    const bool entering = open || facing < 0;
    // Going from air into an index of 1.5 the ratio is 1.5; coming out again it is 1 / 1.5, about
    // 0.67.
    const double ratio = entering ? eta / currentIndex : 1 / currentIndex;
    Coords3 d = direction;
    RefractDirection(ratio, n, d, ng);
    // The index carried on is that of the medium the photon is now in: eta after entering, 1 after
    // leaving, unchanged behind an open surface.
    const double next = open ? currentIndex : (entering ? eta : 1.0);
    TracePhoton(thread, light, specularOnly, o, hit, d, travelled, next, colour);
    return;
  }
  // The surface lets the photon through unbent and does not count as a step, so a photon straight
  // from the light still has its first hit ahead and is not taken for a caustic. PathLength
  // therefore cannot limit such crossings, which is why they have their own counter.
  if (++s.PassThroughs > MaxPassThroughs) return;
  --s.PathLength;
  TracePhoton(thread, light, specularOnly, o, hit, direction, travelled, 1.0, colour);
}

// ---- Passes ------------------------------------------------------------------------

namespace {

std::chrono::steady_clock::time_point PhotonBuildStart;
int PhotonThreadCount = 1;

double ElapsedSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - PhotonBuildStart).count();
}

bool StopRequested() { return TraceStopRequested.load(std::memory_order_relaxed); }

void ShowPhotonCounts(bool global) {
  // During the caustic pass -1 is handed over in place of the global count, which does not change
  // then.
  if (PhotonProgress.SetCounts != nullptr)
    PhotonProgress.SetCounts(global ? PhotonMap.Count : -1, CausticPhotonMap.Count,
                             FormatPhotonTime(ElapsedSeconds()));
}

// The light's values every thread reads during a pass.
struct PassLight {
  int light = 0;
  Coords3 position{}, axis{}, colour{};
  double halfAngle = 0, interpolation = 0;
  bool image = false;
};
// Filled by SetUpLight before the threads start; they only read it.
PassLight CurrentPass;

// One photon of the pass on this thread; returns its diffuse bounces, each
// of which takes a number of the budget as a photon does. A lamp's photon
// takes its direction from `sequence` when that is not negative, else from
// the shared sequence.
int ShootOnePhoton(int thread, std::int32_t taken, std::int32_t sequence = -1) {
  const PassLight& L = CurrentPass;
  Coords3 start = L.position, d{0, 0, 1}, disc{}, colour = L.colour;
  double angle = 0;
  switch (PhotonLightKind) {
    case PhotonLightKindValue::Lamp:
      d = HaltonSphereDirection(
          thread, static_cast<std::uint32_t>(sequence >= 0 ? sequence : PhotonSequenceIndex.fetch_add(1)));
      break;
    case PhotonLightKindValue::Spot:
      d = SpotPhotonDirection(L.axis);
      if (L.interpolation > 0) angle = SafeArcCos(Dot3(d, L.axis)) * RadiansToDegrees;
      break;
    case PhotonLightKindValue::Parallel:
      d = L.axis;
      ParallelLightPhotonStart(thread, d, disc, start);
      break;
    case PhotonLightKindValue::Area:
      // A photon given up here or in the tests below returns 0, and the number it took stays
      // spent.
      if (!AreaLightPhotonStart(thread, L.light, start, d)) return 0;
      break;
    default: return 0;
  }
  // Area lights have no projection cells, so in the caustic pass their rays are tested against the
  // bounding spheres. For the other kinds the first numbers of each pass are shot regardless, to
  // fill the cells.
  if (PhotonLightKind == PhotonLightKindValue::Area) {
    if (CausticPass && !PhotonHitsCausticTarget(L.light, start, d)) return 0;
  } else if (taken >= ProjectionWarmUp && !IsPhotonDirectionUseful(thread, L.light, d)) {
    return 0;
  }
  if (L.image && LightColourAtPointCall != nullptr) {
    // The light image is looked up one unit along the ray, or on the disc for a parallel light,
    // whose start points lie far away.
    const Coords3 at = PhotonLightKind == PhotonLightKindValue::Parallel
                           ? disc
                           : Coords3{start[0] + d[0], start[1] + d[1], start[2] + d[2]};
    LightColourAtPointCall(thread, L.light, at, colour);
    if (Dark(colour)) return 0;
  }
  if (PhotonLightKind == PhotonLightKindValue::Spot && L.interpolation > 0) {
    // Fades the light from the inner cone to the rim. With a half angle of 30 and an interpolation
    // of 0.5 the inner cone ends at 15 degrees, and a photon at 22.5 keeps half its colour.
    // Comparing half with inner avoids dividing by zero.
    const double half = L.halfAngle, inner = (1 - L.interpolation) * half;
    if (angle > inner && half != inner) {
      const double f = std::max(0.0, 1 - (angle - inner) / (half - inner));
      for (double& x : colour) x *= f;
      if (Dark(colour)) return 0;
    }
  }
  PhotonThreadState& s = PhotonThreads[thread];
  // TracePhoton adds to these counters and never clears them, so each photon must begin with all
  // of them at zero.
  s.PathLength = 0;
  s.PhotonBounceCount = 0;
  s.PassThroughs = 0;
  RayContexts[thread].RayLevel = 0;
  // The path starts as specular only, from no object, with distance 0 and in air.
  TracePhoton(thread, L.light, true, 0, start, d, 0, 1.0, colour);
  return s.PhotonBounceCount;
}

// Shows the progress and lets waiting events run (thread 1 only).
void ShowShootingProgress() {
  PhotonProgressCounter.store(0);
  if (PhotonProgress.SetBar != nullptr)
    PhotonProgress.SetBar(PhotonBudget, std::min(WorkCounter.load(), PhotonBudget));
  ShowPhotonCounts(!CausticPass);
  // This is where a waiting stop can get in while shooting: the pump runs if there is one, else
  // the abort check.
  if (PhotonProgress.Pump != nullptr) PhotonProgress.Pump();
  else if (CheckRenderAbortCall != nullptr) CheckRenderAbortCall();
}

// One thread alone takes the numbers of the budget one at a time, each
// photon's bounces counted on at once.
void ShootLoopAlone(int thread) {
  while (WorkCounter.load(std::memory_order_relaxed) < PhotonBudget) {
    const std::int32_t i = WorkCounter.fetch_add(1);
    PhotonProgressCounter.fetch_add(1, std::memory_order_relaxed);
    const int bounces = ShootOnePhoton(thread, i);
    // Photon 7 with two bounces moves the counter from 8 to 10, so the next photon is number 10.
    if (bounces > 0) WorkCounter.fetch_add(bounces);
    if (PhotonProgressCounter.load(std::memory_order_relaxed) >= PhotonProgressStep) ShowShootingProgress();
    if (StopRequested()) break;
  }
}

// Numbers of the budget one of several threads claims at once. Taken one
// at a time, the shared counters (numbers, directions, progress) pass
// between the threads' caches at every photon, which costs more than most
// photons of a caustic pass (a direction that the projection map turns
// away). The photons of a claim are numbered in order and each photon's
// bounces take numbers of the same claim, so a pass still spends numbers
// 1..budget - 1 on photons and bounces.
void ShootLoopShared(int thread) {
  const bool lamp = PhotonLightKind == PhotonLightKindValue::Lamp;
  // A lamp's photons take the directions of the shared sequence one after
  // another, this thread's a few at a time. They are used in order, one to
  // each photon shot: a direction left out after a photon that bounced
  // would make the photons' directions depend on where the ones before
  // them went. Only the last few of the pass go unused.
  constexpr std::int32_t DirectionClaim = 16;
  std::int32_t nextDirection = 0, directionEnd = 0;
  while (WorkCounter.load(std::memory_order_relaxed) < PhotonBudget) {
    const std::int32_t first = WorkCounter.fetch_add(PhotonClaimSize);
    const std::int32_t end = PhotonClaimEnd(first, PhotonBudget);
    // Another thread may have used up the budget between the test and the claim; the claim is then
    // empty.
    if (end <= first) break;
    std::int32_t shot = 0;
    for (std::int32_t i = first; i < end; ++shot) {
      std::int32_t direction = -1;
      if (lamp) {
        // Runs out only after every direction of the claim has been used, also across several
        // number claims.
        if (nextDirection == directionEnd) {
          nextDirection = PhotonSequenceIndex.fetch_add(DirectionClaim);
          directionEnd = nextDirection + DirectionClaim;
        }
        direction = nextDirection++;
      }
      const int bounces = ShootOnePhoton(thread, i, direction);
      // Bounces use up the numbers that follow the photon. If they run past the end of the claim,
      // the rest is not charged to the next one.
      i += 1 + bounces;
      if (StopRequested()) break;
    }
    PhotonProgressCounter.fetch_add(shot, std::memory_order_relaxed);
    // The interface is touched from thread 1 alone; the other threads only add to the counter.
    if (thread == 1 && PhotonProgressCounter.load(std::memory_order_relaxed) >= PhotonProgressStep)
      ShowShootingProgress();
    if (StopRequested()) break;
  }
}

void ShootLoop(int thread) {
  RayContexts[thread].ShadowLight = CurrentPass.light;
  if (PhotonThreadCount > 1) ShootLoopShared(thread);
  else ShootLoopAlone(thread);
}

}  // namespace

// Restarts the numbers and the direction sequence for a pass. Callers change CausticPass and
// PhotonBudget right afterwards, so no worker may still be shooting when this returns.
void ShootPhotonsMainThread() {
  PhotonProgressCounter.store(0);
  WorkCounter.store(1);
  PhotonSequenceIndex.store(0);
  for (int t = 2; t <= PhotonThreadCount; ++t) {
    // Asked before any thread starts. If thread 4 may not start, three threads shoot this pass and
    // the later ones.
    if (RenderWorkerMayStart == nullptr || RenderWorkerMayStart(t)) continue;
    // The threads allowed shoot this pass; the rest of the run shoots on
    // fewer threads.
    PhotonThreadCount = t - 1;
    RenderWorkersFailed.store(true);
    Trace.MultiThreadOn = 0;
    break;
  }
  // Thread t is the pool's worker t - 1 (core/parallel.h); thread 1, this
  // one, shows the progress.
  ParallelRun(PhotonThreadCount, [](int worker) { ShootLoop(worker + 1); });
}

std::int32_t PhotonClaimEnd(std::int32_t first, std::int32_t budget) {
  // With a budget of 1000, a claim starting at 998 ends at 1000 at the latest, and one starting at
  // 1010 ends at 1010 and is empty.
  return std::max(first, std::min(first + PhotonClaimSize, budget));
}

std::string FormatPhotonTime(double seconds) {
  // Negative times count as 0, and hours start again after 99. 3725 seconds split into 1, 2 and 5.
  const auto total = static_cast<std::int64_t>(std::max(0.0, seconds));
  return FormatPaddedInt(0, 2, (total / 3600) % 100) + ":" + FormatPaddedInt(0, 2, (total / 60) % 60) + ":" +
         FormatPaddedInt(0, 2, total % 60);
}

// ---- Build ---------------------------------------------------------------------------

namespace {

void BalanceBoth() {
  if (PhotonProgress.SetLabel != nullptr) PhotonProgress.SetLabel(PhotonProgress.BalancingText);
  for (PhotonMapStore* map : {&PhotonMap, &CausticPhotonMap}) {
    if (map->Count < 1 || StopRequested()) continue;
    // The bar runs to the base 2 logarithm of the count, 13 for 10000 photons. A single photon
    // would give 0, so at least 1 is used.
    const int levels = std::max(1, static_cast<int>(std::floor(std::log2(double(map->Count)))));
    if (PhotonProgress.SetBar != nullptr) PhotonProgress.SetBar(levels, 0);
    BalancePhotonMap(*map);
  }
}

// Power of one photon of the light, and the pass set-up of its kind.
bool SetUpLight(int light, bool area) {
  const LightRecord& rec = LightRecords[light];
  const std::int32_t n = std::min(rec.PhotonNumber, MaxPhotonsPerLight);
  if (n <= 0) return false;
  const double D = rec.LightMaxDistance;
  const double cone = LightObjectReals[light][LightSpotRange];
  double p = 0;
  // The power is shared out over n photons. A parallel light uses the area of its disc. A spot
  // uses the cap cut out by its cone, and opened to a half angle of 180 degrees it gives D * D *
  // 0.1257, the same as a lamp.
  switch (PhotonLightKind) {
    case PhotonLightKindValue::Parallel: p = PhotonSceneSphere[3] * PhotonSceneSphere[3] * Pi / n; break;
    case PhotonLightKindValue::Spot:
      p = D * 0.06283185307179587 * (D - D * std::cos(cone / 2 * DegreesToRadians)) / n;
      break;
    default: p = D * D * 0.12566370614359174 / n; break;
  }
  p *= 4;
  const int factor = std::max<int>(rec.CausticPhotonFactor, 1);
  // The caustic map also receives specular photons from the global pass. With a factor of 5 the n
  // photons there and 4n in the caustic pass make 5n, so each carries a fifth of the power.
  double caustic = CausticsActive && rec.PhotonCaustics ? p / factor : p;
  const float power = static_cast<float>(p * rec.PhotonEnergyCorrection);
  LightRecords[light].PhotonPower = {power, power, power};
  CausticPhotonPower[light] = static_cast<float>(caustic * rec.CausticEnergyCorrection);

  CurrentPass = PassLight{};
  CurrentPass.light = light;
  CurrentPass.colour = ToColour(rec.LightColour);
  CurrentPass.position = LightRenderPosition[light];
  CurrentPass.halfAngle = cone / 2;
  CurrentPass.interpolation = rec.SpotInterpolation;
  const bool imageKind =
      PhotonLightKind == PhotonLightKindValue::Spot || PhotonLightKind == PhotonLightKindValue::Parallel;
  CurrentPass.image = imageKind && Trace.TexturesOn && rec.MapOn;
  if (PhotonLightKind == PhotonLightKindValue::Spot) {
    CurrentPass.axis = Normalised(LightRenderDirection[light]);
    // The half angle is held below 90 degrees, where the tangent has no finite value.
    PhotonSpotTangent = std::tan(std::min(cone / 2, 89.9) * DegreesToRadians);
  } else if (PhotonLightKind == PhotonLightKindValue::Parallel) {
    CurrentPass.axis = Normalised(LightRenderDirection[light]);
    AxesAcross(CurrentPass.axis, PhotonDiscAxes[0], PhotonDiscAxes[1]);
  }
  if (!area) {
    const bool parallel = PhotonLightKind == PhotonLightKindValue::Parallel;
    PhotonProjectionWidth = parallel ? 400 : 320;
    PhotonProjectionHeight = parallel ? 400 : 160;
    // All cells start as not yet tried. They are kept from the global to the caustic pass, which
    // profits from the hits already marked.
    PhotonProjectionMap.assign(static_cast<std::size_t>(PhotonProjectionWidth) * PhotonProjectionHeight, 0);
  }
  return true;
}

void ShootLight(int light, bool area) {
  const LightRecord& rec = LightRecords[light];
  // Seeding once per light makes a thread's numbers independent of the lights before it; the
  // caustic pass goes on with the same generators.
  SeedPhotonRandom(99);
  if (!SetUpLight(light, area)) return;
  const std::int32_t n = std::min(rec.PhotonNumber, MaxPhotonsPerLight);
  PhotonBudget = n;
  if (PhotonProgress.SetBar != nullptr) PhotonProgress.SetBar(n, 0);
  if (PhotonProgress.SetLabel != nullptr)
    PhotonProgress.SetLabel(PhotonProgress.ShootingText + std::to_string(n) + PhotonProgress.PhotonsOfText +
                            ObjectName[light]);
  PhotonProgressStep = 2500;
  CausticPass = 0;
  ShootPhotonsMainThread();
  // PhotonCaustics and an active caustic object are both needed; a stop during the global pass
  // skips this one.
  if (!StopRequested() && CausticsActive && rec.PhotonCaustics) {
    CausticPass = 1;
    const double factor = rec.CausticPhotonFactor;
    // The global pass already covers one share, so only factor - 1 shares remain, up to the limit
    // per light. A factor of 1 or less leaves no budget, and the pass is skipped.
    PhotonBudget = static_cast<std::int32_t>(std::min(std::nearbyint(n * (factor - 1)), double(MaxPhotonsPerLight)));
    if (PhotonProgress.SetBar != nullptr) PhotonProgress.SetBar(std::max(PhotonBudget, 1), 0);
    if (PhotonProgress.SetLabel != nullptr)
      PhotonProgress.SetLabel(PhotonProgress.ShootingText + " Caustic" + PhotonProgress.PhotonsOfText +
                              ObjectName[light]);
    PhotonProgressStep = std::max(1, static_cast<int>(std::nearbyint(factor * 2500)));
    if (PhotonBudget > 0) ShootPhotonsMainThread();
    CausticPass = 0;
  }
  if (!area) {
    // Area lights rely on finding no cells, so the map is emptied after each light that used it.
    PhotonProjectionMap.clear();
    PhotonProjectionMap.shrink_to_fit();
  }
}

void FirstBuild() {
  PhotonBounceSequenceIndex.store(0);
  PhotonBuildStart = std::chrono::steady_clock::now();
  // Set before the early return below, so a scene without receiving objects also counts as built,
  // with empty maps.
  PhotonMapsBuilt = 1;
  CreatePhotonMaps();
  const int threads = std::clamp(RenderWorkerCount, 1, MaxRenderThreads);
  PhotonGatherRadius = {PhotonGatherRadiusOf(PhotonGatherCountSetting), PhotonGatherRadiusOf(CausticGatherCountSetting)};
  NumberPhotonLights();
  PreparePhotonGatherArrays(threads, PhotonGatherCountSetting, CausticGatherCountSetting, PhotonLightCount);
  // The sphere is needed both for the power and for the start points of parallel lights, so it
  // comes before any shooting.
  if (!ComputeSceneBoundsForPhotons()) return;
  PhotonShootingActive = 1;
  CausticsActive = 0;
  // Looks for one shown caustic object; without any, no light gets a caustic pass and no photon is
  // bent.
  if (Trace.CausticMapOn)
    for (int o = 1; o <= ObjectCount; ++o)
      if (ObjectRecords[o].CausticFocus && IsShownInCurrentGroup(o)) CausticsActive = 1;
  if (PhotonProgress.Open != nullptr) PhotonProgress.Open();
  // If workers failed earlier, the whole build stays on one thread.
  PhotonThreadCount = (Trace.MultiThreadOn && !RenderWorkersFailed.load()) ? threads : 1;
  for (int j = 1; j <= RenderLightCount + RenderEmitterCount && !StopRequested(); ++j) {
    bool area = false;
    const int light = PhotonLightOfWalk(j, area);
    if (light == 0) continue;
    PhotonLightKind = PhotonLightKindValue::None;
    if (area) {
      PhotonLightKind = PhotonLightKindValue::Area;
    } else {
      switch (LightMode[light]) {
        case LightParallel: PhotonLightKind = PhotonLightKindValue::Parallel; break;
        case LightLamp: PhotonLightKind = PhotonLightKindValue::Lamp; break;
        case LightSpot: PhotonLightKind = PhotonLightKindValue::Spot; break;
        default: break;
      }
    }
    // Emitters shoot whatever LightActive says; other lights need a known kind and must be
    // switched on.
    const bool shoots = area || (PhotonLightKind != PhotonLightKindValue::None && LightActive[light] == 1);
    if (!shoots || LightRecords[light].LightNoPhotonMap) continue;
    PhotonCurrentLight = static_cast<std::int16_t>(light);
    ShootLight(light, area);
  }
  PhotonShootingActive = 0;
  CausticsActive = 0;
  if (!StopRequested()) {
    ShowPhotonCounts(true);
    BalanceBoth();
    // Done last, because the radii depend on the final number of photons in each map.
    InitPhotonSearchRadii(PhotonGatherCountSetting, CausticGatherCountSetting);
  }
}

// Keeps the stored photons and shoots none. The order of the tree belongs to the coordinates it
// was sorted by, so photons moved since then need a new balancing. The search radii stay those of
// the first build.
void LaterBuild() {
  PhotonBounceSequenceIndex.store(0);
  NumberPhotonLights();
  PreparePhotonGatherArrays(std::clamp(RenderWorkerCount, 1, MaxRenderThreads), PhotonGatherCountSetting,
                            CausticGatherCountSetting, PhotonLightCount);
  if (PhotonProgress.Open != nullptr) PhotonProgress.Open();
  if (PhotonProgress.SetCounts != nullptr) PhotonProgress.SetCounts(PhotonMap.Count, CausticPhotonMap.Count, " ");
  BalanceBoth();
  ClearPhotonGatherHistory();
}

}  // namespace

void BuildPhotonMaps() {
  if (PhotonMapsBuilt) LaterBuild();
  else FirstBuild();
  if (PhotonProgress.Close != nullptr) PhotonProgress.Close();
  // The exchange clears the flag as it reads it, so one shortage is reported once. This runs on
  // the calling thread after the shooting is over.
  if (PhotonStoreOutOfMemory.exchange(false)) ReportPhotonMapOutOfMemory();
}

}  // namespace hv
