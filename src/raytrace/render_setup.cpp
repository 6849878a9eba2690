// The per-frame set-up over the objects (render_setup.h).
#include "raytrace/render_setup.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "core/maths.h"
#include "core/parallel.h"
#include "core/particle_systems.h"
#include "core/scene.h"
#include "environment/lights.h"
#include "materials/transparency.h"
#include "platform/large_blocks.h"
#include "raytrace/camera_space.h"
#include "raytrace/face_clip.h"
#include "raytrace/face_trees.h"
#include "raytrace/mapping_frames.h"
#include "raytrace/object_bounds.h"
#include "raytrace/object_prep.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_lights.h"
#include "raytrace/scene_cast.h"
#include "raytrace/small_object_grid.h"
#include "ui/reports.h"

namespace hv {

bool SizeRenderFacetArrays() {
  const std::size_t n = FacetV1.size();
  const int threads = std::clamp(RenderWorkerCount, 1, MaxRenderThreads);
  // Each array grows (and is cleared) on a render thread of its own.
  std::vector<std::function<void()>> grow;
  if (FaceObject.size() < n) grow.emplace_back([n] { FaceObject.resize(n); });
  if (CellSortedFaces.size() < n) grow.emplace_back([n] { CellSortedFaces.resize(n); });
  if (FaceStraddles.size() < n) grow.emplace_back([n] { FaceStraddles.resize(n); });
  if (FacetScreenRects.size() < n) {
    grow.emplace_back([n] { FacetScreenRects.resize(n); });
    grow.emplace_back([n] { ScreenFaceList.resize(n); });
  }
  std::atomic<bool> failed{false};
  auto run = [&](std::size_t k) {
    try {
      grow[k]();
    } catch (const std::bad_alloc&) {
      failed.store(true);
    }
  };
  if (grow.size() <= 1 || !Trace.MultiThreadOn || threads == 1) {
    for (std::size_t k = 0; k < grow.size(); ++k) run(k);
  } else {
    std::atomic<std::size_t> next{0};
    RunOnRenderThreads(std::min<int>(threads, static_cast<int>(grow.size())), [&](int) {
      for (std::size_t k = next.fetch_add(1); k < grow.size(); k = next.fetch_add(1)) run(k);
    });
  }
  return !failed.load();
}

// ---- Small objects ---------------------------------------------------------

bool ComputeSmallObjectBounds() {
  double lo[3] = {1.0 * WorldLimit, 1.0 * WorldLimit, 1.0 * WorldLimit};
  double hi[3] = {-1.0 * WorldLimit, -1.0 * WorldLimit, -1.0 * WorldLimit};
  bool any = false;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!IsSmallObject(o)) continue;
    any = true;
    for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
      const double c[3] = {PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]};
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], c[a]);
        hi[a] = std::max(hi[a], c[a]);
      }
    }
  }
  SmallObjectBounds = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
  if (any)
    SmallObjectCentre = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  return any;
}

void GroupSmallObjectsForRender() {
  SmallObjectGroupOn = 0;
  if (Trace.RenderIntoViewportFlag || !SecondaryRaysNeeded() || ObjectCount == 0) return;
  int count = 0;
  for (int o = 1; o <= ObjectCount && count < 25; ++o)
    if (IsSmallObject(o)) ++count;
  if (count < 25) return;
  SmallObjectGroupOn = 1;
  ComputeSmallObjectBounds();
  ObjectKind[0] = KindMesh;
  ObjectFacetCount[0] = 1000;
  const auto& b = SmallObjectBounds;
  const double x0 = b[0] - 1, x1 = b[3] + 1, y0 = b[1] - 1, y1 = b[4] + 1;
  const double z0 = b[2] - 1, z1 = b[5] + 1;
  ObjectBoxDisplay[0] = {x0, x1, y0, y1, z0, z1};
  ObjectBoxFrameDisplay[0] = {Coords3{x0, y1, z0}, Coords3{0, y0 - y1, 0}, Coords3{x1 - x0, 0, 0},
                              Coords3{0, 0, z1 - z0}};
  // Into camera space as the rest of the scene will be moved.
  BoxFrame& box = ObjectBoxFrameRender[0];
  auto point = [](const Coords3& p) {
    double x = p[0] - ViewCameraPosX, y = p[1] - ViewCameraPosY, z = p[2] - ViewCameraPosZ;
    TransformPoint(x, y, z);
    return Coords3{x, y, z};
  };
  box[0] = point(ObjectBoxFrameDisplay[0][0]);
  for (int e = 1; e <= 3; ++e) {
    Coords3 v = ObjectBoxFrameDisplay[0][e];
    TransformPoint(v[0], v[1], v[2]);
    box[e] = v;
  }
  ObjectCentreDisplay[0] = point(SmallObjectCentre);
  SetupObjectBoundingBox(0, ObjectCentreDisplay[0][0], ObjectCentreDisplay[0][1],
                         ObjectCentreDisplay[0][2]);
}

// ---- Facet centroids -------------------------------------------------------

void ComputeFaceCentroidAndRadius(const int& f) {
  const int p[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
  double m[3] = {0, 0, 0};
  for (int k : p) {
    m[0] += PointDisplayX[k];
    m[1] += PointDisplayY[k];
    m[2] += PointDisplayZ[k];
  }
  for (double& v : m) v *= 0.3333333333;
  // The ball about the centre as stored (single precision), holding every
  // corner, its radius rounded up.
  const float c[3] = {static_cast<float>(m[0]), static_cast<float>(m[1]), static_cast<float>(m[2])};
  double r2 = 0;
  for (int k : p) {
    const double dx = PointDisplayX[k] - c[0], dy = PointDisplayY[k] - c[1],
                 dz = PointDisplayZ[k] - c[2];
    r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
  }
  // One float step up, as std::nextafter towards infinity gives it, without
  // the call: the next bit pattern of a finite radius that is not negative
  // (an infinite or NaN radius stays as it is).
  float r = static_cast<float>(std::sqrt(r2) * (1 + 1e-7));
  if (r < std::numeric_limits<float>::infinity())
    r = std::bit_cast<float>(std::bit_cast<std::uint32_t>(r) + 1);
  FacetBalls[f] = FacetBall{c[0], c[1], c[2], r};
}

void ComputeFaceCentroidsAndRadii(int o) {
  const int first = ObjectFirstFacet[o];
  RunFacetRanges(std::max(ObjectLastFacet[o] - first + 1, 0), [first](int lo, int hi) {
    for (int f = first + lo; f < first + hi; ++f) ComputeFaceCentroidAndRadius(f);
  });
}

// ---- The frame -------------------------------------------------------------

namespace {

// The meshes whose facets go into the screen tree, where the primary rays
// meet them.
bool SeenByCamera(int o) {
  return IsTracedMesh(o) && ObjectRenderFlag[o] > 0 && !ObjectRecords[o].InvisibleToCamera;
}

bool TakesPart(int o) {
  return ObjectRenderFlag[o] > 0 || (IsShownInCurrentGroup(o) && SecondaryRaysNeeded());
}

// The pixels whose primary rays can meet a facet that lies wholly ahead of
// the camera, from the projection of its corners: the ray through (column,
// row) belongs to pixel (floor(column), floor(row)) and meets the facet where
// the facet's projection holds that point, so the columns run from the
// floor of the least projected column to the floor of the greatest, and
// the rows likewise. The projection is widened by a sliver that holds its
// rounding and the corner weights' tolerance. False when a corner lies too
// near the camera's plane for its projection to be trusted. `scales` are
// the corners' View.FocalFactor / z, as the rounded box took them.
bool TightScreenRect(int f, const double scales[3], std::int32_t rect[4]) {
  const int corners[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  for (int k = 0; k < 3; ++k) {
    const int p = corners[k];
    if (!(PointDisplayZ[p] > 1e-6)) return false;
    const double scale = scales[k];
    const double at[2] = {PointDisplayX[p] * scale + View.ProjectionCentreX,
                          View.ProjectionCentreY - PointDisplayY[p] * scale};
    for (int a = 0; a < 2; ++a) {
      lo[a] = std::min(lo[a], at[a]);
      hi[a] = std::max(hi[a], at[a]);
    }
  }
  for (int a = 0; a < 2; ++a) {
    if (!(lo[a] > -1e9 && hi[a] < 1e9)) return false;
    const double sliver = 1.0 / 64 + 1e-6 * (hi[a] - lo[a]);
    rect[2 * a] = static_cast<std::int32_t>(std::floor(lo[a] - sliver));
    rect[2 * a + 1] = static_cast<std::int32_t>(std::floor(hi[a] + sliver));
  }
  return true;
}

// The screen rectangle of a listed facet, from its projected box (min x,
// max x, min y, max y) or, for a facet not clipped (its corners' scales
// given), the tighter rectangle of its corners.
void StoreScreenRect(int f, const std::int16_t box[4], const double* scales) {
  const auto& draw = View.DrawRegion;
  // A clipped facet's rectangle is the rounded projection of the clipped
  // polygon, a pixel wider on every side.
  std::int32_t rect[4] = {box[0] - 1, box[1] + 1, box[2] - 1, box[3] + 1};
  if (scales != nullptr) {
    std::int32_t tight[4];
    if (TightScreenRect(f, scales, tight)) std::copy(tight, tight + 4, rect);
  }
  auto side = [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
  FacetScreenRects[f] = {side(std::max<std::int32_t>(draw[0], rect[0])),
                         side(std::min<std::int32_t>(draw[1], rect[1])), side(rect[2]), side(rect[3])};
}

void WidenRegion(std::int16_t region[4], const std::int16_t box[4]) {
  region[0] = std::min(region[0], box[0]);
  region[1] = std::max(region[1], box[1]);
  region[2] = std::min(region[2], box[2]);
  region[3] = std::max(region[3], box[3]);
}

// What one range of a mesh's facets found: the facets it listed, in order,
// and the union of the listed facets' boxes.
struct ScreenFacetRange {
  std::vector<std::int32_t> Entries;
  std::int16_t Region[4] = {32767, -32768, 32767, -32768};
  std::int32_t At = 0;  // where the entries go in ScreenFaceList
};

// Facets from this count on are projected on all the render threads, in
// ranges of ScreenFacetsPerRange.
constexpr int ParallelScreenFacets = 1 << 15;
constexpr int ScreenFacetsPerRange = 1 << 15;

// A particle instance whose system fades its copies out over their lives:
// its copies turn clear, so their back faces show.
bool FadingParticleInstance(int o) {
  if (!IsParticleInstance(o)) return false;
  const int s = ObjectRecords[o].ParticleSystemIndex;
  if (s < 1 || s > ParticleSystemCapacity) return false;
  return ParticleSystemRecords[static_cast<std::size_t>(s)].FadeOut != 0 &&
         ParticleSystemArrays.Lifetime[static_cast<std::size_t>(s)] != 0;
}

// The object whose materials a particle instance wears (its source), the
// object itself for any other.
int MaterialSourceOf(int o) {
  if (!IsParticleInstance(o)) return o;
  const int source = ObjectRecords[o].SourceObject;
  return source >= 1 && source <= ObjectCount && source != o ? source : 0;
}

void ProjectFacetRange(int o, int first, int last, ScreenFacetRange& out) {
  const bool open = ObjectOpen[o] != 0 || ObjectRecords[o].RenderTransparent != 0 || FadingParticleInstance(o);
  for (int f = first; f <= last; ++f) {
    const double d = open ? -1.0 : FacetPlanes[f].Offset;
    if (!(d < 0)) continue;
    const int corners[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
    bool ahead = false, outside = false;
    for (int p : corners) ahead = ahead || PointDisplayZ[p] > 1;
    if (!ahead) continue;
    if (ObjectRenderFlag[o] > 8)
      for (int p : corners)
        if (ViewConeOutcode(View, PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]) != 0) {
          outside = true;
          break;
        }
    if (outside) {
      std::int16_t box[4];
      if (!ClippedFacetScreenBox(f, box)) continue;
      StoreScreenRect(f, box, nullptr);
      WidenRegion(out.Region, box);
      out.Entries.push_back(f);
      continue;
    }
    // The three corners projected as ProjectFaceToScreen projects them,
    // each corner's scale taken once for its column, its row and the
    // tight rectangle.
    std::int32_t lo[2] = {2147483647, 2147483647}, hi[2] = {-2147483647 - 1, -2147483647 - 1};
    double scales[3];
    for (int k = 0; k < 3; ++k) {
      const int p = corners[k];
      scales[k] = View.FocalFactor / PointDisplayZ[p];
      const std::int32_t at[2] = {ColumnAtScale(PointDisplayX[p], scales[k]),
                                  RowAtScale(PointDisplayY[p], scales[k])};
      for (int a = 0; a < 2; ++a) {
        lo[a] = std::min(lo[a], at[a]);
        hi[a] = std::max(hi[a], at[a]);
      }
    }
    const std::int16_t box[4] = {ClampToScreenShort(lo[0]), ClampToScreenShort(hi[0]), ClampToScreenShort(lo[1]),
                                 ClampToScreenShort(hi[1])};
    StoreScreenRect(f, box, scales);
    WidenRegion(out.Region, box);
    out.Entries.push_back(f);
  }
}

// Lists each facet of the meshes in view that faces the camera and reaches
// past the near plane, with its screen rectangle. A big mesh's facets are
// projected by ranges on the render threads, the facets that cross the
// view cone's sides clipped where they lie; the list keeps object and facet
// order.
void ProjectScreenFacets() {
  ScreenFaceCount = 0;
  const int threads = Trace.MultiThreadOn ? std::clamp(RenderWorkerCount, 1, MaxRenderThreads) : 1;
  std::vector<ScreenFacetRange> ranges;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!SeenByCamera(o)) continue;
    const int first = ObjectFirstFacet[o], count = ObjectLastFacet[o] - first + 1;
    if (count <= 0) continue;
    // A big mesh in ranges of ScreenFacetsPerRange, taken in turn by the
    // threads: the facets out of view cost next to nothing, so equal shares
    // of the mesh would leave most of the work to some threads.
    const bool shared = count >= ParallelScreenFacets && threads > 1;
    const int parts = shared ? (count + ScreenFacetsPerRange - 1) / ScreenFacetsPerRange : 1;
    // A range whose list cannot grow stops the render with the
    // out-of-memory message rather than leave facets out.
    std::atomic<bool> failed{false};
    try {
      ranges.assign(static_cast<std::size_t>(parts), ScreenFacetRange{});
    } catch (const std::bad_alloc&) {
      failed.store(true);
    }
    auto project = [&](int part) {
      const int lo = static_cast<int>(std::int64_t{count} * part / parts);
      const int hi = static_cast<int>(std::int64_t{count} * (part + 1) / parts);
      // Into a range of the thread's own, moved into place at its end: the
      // ranges' regions lie side by side, and a region widened in place
      // at every facet would bounce its cache line between the threads.
      try {
        ScreenFacetRange range;
        ProjectFacetRange(o, first + lo, first + hi - 1, range);
        ranges[static_cast<std::size_t>(part)] = std::move(range);
      } catch (const std::bad_alloc&) {
        failed.store(true);
      }
    };
    auto eachRange = [&](auto&& body) {
      if (!shared) {
        for (int part = 0; part < parts; ++part) body(part);
        return;
      }
      std::atomic<int> next{0};
      RunOnRenderThreads(threads, [&](int) {
        for (int part = next.fetch_add(1); part < parts; part = next.fetch_add(1)) body(part);
      });
    };
    if (!failed.load()) eachRange(project);
    if (failed.load()) {
      ReportOutOfMemory();
      TraceStopRequested.store(true);
      ScreenFaceCount = 0;
      return;
    }
    // The ranges' lists follow one another in the list, each copied into
    // its place on a thread of its own.
    for (ScreenFacetRange& range : ranges) {
      WidenRegion(RenderRegion, range.Region);
      range.At = ScreenFaceCount;
      ScreenFaceCount += static_cast<std::int32_t>(range.Entries.size());
    }
    eachRange([&](int part) {
      const ScreenFacetRange& range = ranges[static_cast<std::size_t>(part)];
      if (!range.Entries.empty()) std::copy(range.Entries.begin(), range.Entries.end(), &ScreenFaceList[range.At]);
    });
  }
}

}  // namespace

void PrepareSceneForRender() {
  const auto& draw = View.DrawRegion;
  RenderRegion[0] = draw[1];
  RenderRegion[1] = draw[0];
  RenderRegion[2] = static_cast<std::int16_t>(draw[3] + 1);
  RenderRegion[3] = draw[2];
  if (ObjectCount == 0) {
    ScreenFaceCount = 0;
    return;
  }
  if (!SizeRenderFacetArrays()) {
    TraceStopRequested.store(true);
    ScreenFaceCount = 0;
    return;
  }

  // The render threads write the owners of the big meshes' facets at once:
  // the array's pages are brought in first, on this thread.
  if (Trace.MultiThreadOn && RenderWorkerCount > 1)
    PrefaultLargeBlock(FaceObject.data(), FacetV1.size() * sizeof(std::int16_t));
  for (int o = 1; o <= ObjectCount; ++o)
    if (IsTracedMesh(o) && TakesPart(o)) {
      const int first = ObjectFirstFacet[o];
      RunFacetRanges(std::max(ObjectLastFacet[o] - first + 1, 0), [first, o](int lo, int hi) {
        std::fill(FaceObject.data() + first + lo, FaceObject.data() + first + hi,
                  static_cast<std::int16_t>(o));
      });
    }
  // The balls of the big meshes serve the secondary rays, and those of every
  // mesh in view the primary rays' facet tests (the screen tree's facets).
  // The preparation makes the balls of the meshes it prepares in ranges in
  // the pass that makes their planes (the corners are in hand there), and
  // clears their marks; the others' are made here.
  const bool secondaryRays = SecondaryRaysNeeded();
  std::vector<std::uint8_t> balls(static_cast<std::size_t>(ObjectCount) + 1, 0);
  for (int o = 1; o <= ObjectCount; ++o) {
    const bool secondary = secondaryRays && IsTracedMesh(o) && IsShownInCurrentGroup(o) &&
                           ObjectRecords[o].PointSpheresOn == 0 &&
                           ObjectFacetCount[o] >= SpaceTreeFacetCount;
    balls[static_cast<std::size_t>(o)] = secondary || SeenByCamera(o) ? 1 : 0;
  }
  PrepareObjectsParallel(&balls);
  for (int o = 1; o <= ObjectCount; ++o)
    if (balls[static_cast<std::size_t>(o)] != 0) ComputeFaceCentroidsAndRadii(o);
  for (int o = 1; o <= ObjectCount; ++o) {
    if (ObjectRecords[o].PointSpheresOn != 1 || !TakesPart(o)) continue;
    for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p)
      WorkRealX[p] = PointDisplayX[p] * PointDisplayX[p] + PointDisplayY[p] * PointDisplayY[p] +
                     PointDisplayZ[p] * PointDisplayZ[p];
  }
  // The casters ask the material about hits on objects that can be
  // transparent.
  // A particle instance wears its source's materials, and a fading copy
  // turns clear whatever they are (its shadow fades with it); a hidden
  // source gets its own flag for the hits on its copies.
  SpaceTreeOpaque = 1;
  const bool transparency = Trace.TransparencyOn != 0;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (ObjectKind[o] >= KindLight) continue;
    const int source = MaterialSourceOf(o);
    if (source != o && source != 0 && !IsShownInCurrentGroup(source))
      ObjectRecords[source].RenderTransparent = ObjectHasTransparency(source, transparency) ? 1 : 0;
    if (!IsShownInCurrentGroup(o) || ObjectRecords[o].FireObject) continue;
    const bool clear = (source != 0 && ObjectHasTransparency(source, transparency)) ||
                       (transparency && FadingParticleInstance(o));
    ObjectRecords[o].RenderTransparent = clear ? 1 : 0;
    if (ObjectRecords[o].RenderTransparent && IsTracedMesh(o)) SpaceTreeOpaque = 0;
  }
  // The world tree knows from SpaceTreeOpaque whether it needs mailboxes.
  BuildSpaceFaceTree();
  BuildSpaceTreeChunks();
  // The copies' textures are placed by their source's mapping frames.
  for (int o = 1; o <= ObjectCount; ++o)
    if (IsShownInCurrentGroup(o) && !IsParticleInstance(o)) PrepareMappingFramesForRender(o);
  for (int o = 1; o <= ObjectCount; ++o)
    if (IsShownInCurrentGroup(o) && IsParticleInstance(o) && MaterialSourceOf(o) != 0)
      PrepareMappingFramesForRender(MaterialSourceOf(o));
  if (Trace.TexturesOn)
    for (int g = 1; g <= RenderLightCount; ++g) {
      const int light = RenderLightList[static_cast<std::size_t>(g)];
      if (light >= 1 && light <= ObjectCount && LightActive[light] == 1 &&
          LightRecords[light].MapOn && LightRecords[light].ImagePixels != nullptr)
        PrepareLightFrameForRender(light);
    }
  ProjectScreenFacets();
  if (ScreenFaceCount > 0) BuildScreenFaceTree(ScreenFaceCount);
}

}  // namespace hv
