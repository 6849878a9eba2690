// The subdivision cache and the swap of subdivided meshes (subdivision_cache.h).
#include "mesh/subdivision_cache.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "core/capacity.h"
#include "core/parallel.h"
#include "core/requests.h"
#include "core/state_owners.h"

namespace hv {

namespace {

// One object taking part in a swap. EditablePoints and EditableFacets are its plain counts from
// before the swap; they show whether level 0 still fits the object and how much room the swap
// needs. The restore takes its counts from level 0 of the cache instead.
struct SwappedObject {
  int Object = 0;
  int Level = 0;
  int EditablePoints = 0, EditableFacets = 0;
};
// Filled by SwapInSubdividedMeshes and used again by the restore, so it has to live unchanged from
// one to the other. It is emptied on failure and after a restore.
std::vector<SwappedObject> SwappedObjects;
// Set when a swap with a size limit finds an object that exceeds 65535 points or facets even at
// level 1.
bool SwapOverShort = false;

// Null for object 0, for numbers out of range and for objects without a cache. The pointer is only
// borrowed: BuildSubdivisionCache and FreeSubdivisionCache destroy what it points to, so fetch it
// again after either.
SubdivisionCache* CacheOf(int object) {
  if (object < 1 || object >= ObjectSlotCount) return nullptr;
  return ObjectSubdivCache[std::size_t(object)].get();
}

// The number of the highest level held, not a count of entries: 2 means that levels 0, 1 and 2 can
// be read. There is no range check on the object number.
int CachedLevels(int object) { return ObjectRecords[std::size_t(object)].SubdivisionCachedLevels; }

// Row k of the level is scene point first + k, which gives the object-relative numbering the
// facets use. Without frame0, Points0 and Flags keep whatever they held, possibly nothing.
void CopyDisplayPoints(int object, SubdivisionCacheLevel& level, bool frame0) {
  const int first = ObjectFirstPoint[object];
  const std::size_t n = std::size_t(std::max(0, ObjectPointCount[object]));
  level.Points.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const int p = first + int(k);
    level.Points[k] = {PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]};
  }
  if (!frame0) return;
  level.Points0.resize(n);
  level.Flags.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const int p = first + int(k);
    level.Points0[k] = {PointFrame0X[p], PointFrame0Y[p], PointFrame0Z[p]};
    level.Flags[k] = PointFlags[p];
  }
}

// Corner and Edge are left alone on purpose: the level's edge list and rings were built from these
// corners, and the edge links were filled in afterwards. Only attributes that don't alter the
// topology are taken over.
void RefreshLevel0Facets(int object, SubdivisionCacheLevel& level) {
  const std::vector<WorkFacet> fresh = CopyFacetsToWork(object);
  for (std::size_t k = 0; k < fresh.size() && k < level.Facets.size(); ++k) {
    WorkFacet& w = level.Facets[k];
    w.Flags = fresh[k].Flags;
    w.Uv = fresh[k].Uv;
    w.EdgeLines = fresh[k].EdgeLines;
    w.SmoothOff = fresh[k].SmoothOff;
  }
}

// Positions of level `above` from `below` through its edges and rings; the
// rows are shared out over the workers (each writes only its own).
void SmoothPositions(const std::vector<Vec3d>& in, const SubdivisionCacheLevel& below, bool hard,
                     std::vector<Vec3d>& out) {
  // The result holds the n moved old points first, then one new point per edge in edge order. This
  // has to agree with NewPoint = n + e set in BuildSubdivisionCache: with 4 points and 5 edges
  // there are 9 rows, and edge 0 owns row 4. `out` must be a different vector from `in`, whose old
  // positions are read throughout.
  const std::size_t n = in.size();
  out.resize(n + below.Edges.size());
  ParallelRanges(out.size(), [&](std::size_t begin, std::size_t end, int) {
    for (std::size_t k = begin; k < end; ++k)
      out[k] = k < n ? LoopVertexPoint(in.data(), below.Rings, int(k), hard)
                     : LoopEdgePoint(in.data(), below.Edges[k - n], below.Facets, true);
  });
}

// Needs the edges' NewPoint and the facets' edge links to be set already. Children keep the order
// of their parents, four for a normal facet and one for a degenerate one, so three facets with the
// middle one degenerate give 4 + 1 + 4 = 9, starting at 0, 4 and 5. RefreshLevels relies on this
// fixed order to match new children with old ones by index.
void SplitLevelFacets(int object, const SubdivisionCacheLevel& below, std::vector<WorkFacet>& out) {
  const bool hasUv = ObjectUvFlags[std::size_t(object)] != 0;
  const std::size_t facets = below.Facets.size();
  // Each range counts its children first, so that every range knows where
  // its own children start.
  const int ranges = ParallelRangeCount(facets);
  std::vector<std::size_t> start(std::size_t(ranges) + 1, 0);
  for (int r = 0; r < ranges; ++r) {
    std::size_t count = 0;
    for (std::size_t f = ParallelRangeBegin(facets, ranges, r); f < ParallelRangeBegin(facets, ranges, r + 1); ++f)
      count += IsDegenerateFacet(below.Facets[f]) ? 1 : 4;
    start[std::size_t(r) + 1] = start[std::size_t(r)] + count;
  }
  // Sized before the workers start, so that they write to disjoint slots of a vector that no
  // longer reallocates.
  out.resize(start.back());
  // The ranges here must be cut exactly as in the counting loop above, because r picks the start
  // computed for that range.
  ParallelRanges(facets, [&](std::size_t begin, std::size_t end, int r) {
    std::size_t k = start[std::size_t(r)];
    for (std::size_t f = begin; f < end; ++f) {
      const WorkFacet& parent = below.Facets[f];
      if (IsDegenerateFacet(parent)) {
        out[k++] = parent;
        continue;
      }
      SplitFacet(parent, below.Edges, hasUv, &out[k]);
      k += 4;
    }
  });
}

// Refreshes levels 0..top (top at most the cached count).
void RefreshLevels(int object, int top, bool facets, bool frame0) {
  // Works upwards, since each level is computed from the one just refreshed below it. With top 0
  // only the copy of the scene data is renewed. Edges and rings are reused, so the point and facet
  // numbering must be the same as when the cache was built; callers compare the level 0 counts
  // first.
  SubdivisionCache* cache = CacheOf(object);
  if (!cache) return;
  SubdivisionCacheLevel& level0 = cache->Levels[0];
  CopyDisplayPoints(object, level0, frame0);
  if (facets) RefreshLevel0Facets(object, level0);
  const bool hard = ObjectRecords[std::size_t(object)].SubdivisionHardEdges != 0;
  for (int i = 1; i <= top; ++i) {
    const SubdivisionCacheLevel& below = cache->Levels[std::size_t(i - 1)];
    SubdivisionCacheLevel& level = cache->Levels[std::size_t(i)];
    SmoothPositions(below.Points, below, hard, level.Points);
    // The frame-0 positions go through the same edges and rings as the display positions, so both
    // arrays get equally many rows. WriteLevel takes equal sizes as the sign that Points0 is
    // usable.
    if (frame0 && below.Points0.size() == below.Points.size()) SmoothPositions(below.Points0, below, hard, level.Points0);
    if (facets) {
      // The split gives the children's corners, flags and coordinates; their
      // links to this level's edges (made when the cache was built, and the
      // next level splits through them) stay, as the topology is unchanged.
      std::vector<WorkFacet> split;
      SplitLevelFacets(object, below, split);
      for (std::size_t k = 0; k < split.size() && k < level.Facets.size(); ++k) split[k].Edge = level.Facets[k].Edge;
      level.Facets.swap(split);
    }
  }
}

// Moves point records (display, frame-0, flags; the current-frame points stay
// where they are) and whole facet records.
template <class T>
void MoveRange(GeometryArray<T>& a, int to, int from, int count) {
  // Source and target usually overlap when an object shifts by less than its own length, hence
  // memmove. The count test also keeps an empty object from indexing the array.
  if (count > 0 && to != from) std::memmove(&a[std::size_t(to)], &a[std::size_t(from)], std::size_t(count) * sizeof(T));
}
void MoveDisplayPoints(int to, int from, int count) {
  for (auto* a : {&PointDisplayX, &PointDisplayY, &PointDisplayZ, &PointFrame0X, &PointFrame0Y, &PointFrame0Z})
    MoveRange(*a, to, from, count);
  MoveRange(PointFlags, to, from, count);
}
// Facet corners are scene-wide point numbers, so they have to follow the object's points. If those
// start at 301 instead of 101, every corner gets +200. This is needed even when the facet records
// themselves stay in place.
void MoveFacetRecords(int to, int from, int count, int cornerShift) {
  MoveRange(FacetV1, to, from, count);
  MoveRange(FacetV2, to, from, count);
  MoveRange(FacetV3, to, from, count);
  MoveRange(FacetEdgeLines, to, from, count);
  MoveRange(FacetSmoothOff, to, from, count);
  MoveRange(FacetFlags, to, from, count);
  for (int k = 0; k < 6; ++k) {
    MoveRange(FacetUvA[std::size_t(k)], to, from, count);
    MoveRange(FacetUvB[std::size_t(k)], to, from, count);
  }
  if (cornerShift != 0)
    for (int f = to; f < to + count; ++f) {
      FacetV1[f] += cornerShift;
      FacetV2[f] += cornerShift;
      FacetV3[f] += cornerShift;
    }
}

// Writes a cache level into the object's (already placed) ranges.
void WriteLevel(int object, const SubdivisionCacheLevel& level, bool withFlags) {
  const int first = ObjectFirstPoint[std::size_t(object)];
  const bool have0 = level.Points0.size() == level.Points.size();
  for (std::size_t k = 0; k < level.Points.size(); ++k) {
    const int p = first + int(k);
    PointDisplayX[p] = level.Points[k].X;
    PointDisplayY[p] = level.Points[k].Y;
    PointDisplayZ[p] = level.Points[k].Z;
    // Levels whose frame-0 positions were not computed use their display positions instead. This
    // can happen in the viewports' swap, which refreshes only level 0.
    const Vec3d& q = have0 ? level.Points0[k] : level.Points[k];
    PointFrame0X[p] = q.X;
    PointFrame0Y[p] = q.Y;
    PointFrame0Z[p] = q.Z;
    if (withFlags) PointFlags[p] = k < level.Flags.size() ? level.Flags[k] : 0;
  }
  const bool hasUv = ObjectUvFlags[std::size_t(object)] != 0;
  const int firstFacet = ObjectFirstFacet[std::size_t(object)];
  for (std::size_t k = 0; k < level.Facets.size(); ++k) {
    const int f = firstFacet + int(k);
    const WorkFacet& w = level.Facets[k];
    FacetV1[f] = w.Corner[0] + first;
    FacetV2[f] = w.Corner[1] + first;
    FacetV3[f] = w.Corner[2] + first;
    FacetFlags[f] = w.Flags;
    FacetSmoothOff[f] = w.SmoothOff;
    FacetEdgeLines[f] = withFlags ? w.EdgeLines : 0;
    if (hasUv)
      for (int i = 0; i < 6; ++i) {
        FacetUvA[std::size_t(i)][f] = w.Uv[std::size_t(i)];
        FacetUvB[std::size_t(i)][f] = w.Uv[std::size_t(i + 6)];
      }
  }
}

// Rewrites every object's ranges for new counts of the listed objects: walks
// from the top down when the arrays grow and from the bottom up when they
// shrink, so no record is overwritten before it moved.
void Relayout(const std::vector<SwappedObject>& list, bool toLevel) {
  // Indexed by object number, so element 0 stays unused. Unlisted objects keep their counts;
  // listed ones take those of the level to be written. Each listed object must still have its
  // cache, so no cache may be freed between a swap and its restore.
  std::vector<int> newPoints(std::size_t(ObjectCount) + 1), newFacets(std::size_t(ObjectCount) + 1);
  std::vector<const SwappedObject*> entry(std::size_t(ObjectCount) + 1, nullptr);
  for (const SwappedObject& s : list)
    if (s.Object >= 1 && s.Object <= ObjectCount) entry[std::size_t(s.Object)] = &s;
  for (int o = 1; o <= ObjectCount; ++o) {
    newPoints[std::size_t(o)] = ObjectPointCount[o];
    newFacets[std::size_t(o)] = ObjectFacetCount[o];
    if (const SwappedObject* s = entry[std::size_t(o)]) {
      const SubdivisionCacheLevel& level = ObjectSubdivCache[std::size_t(o)]->Levels[std::size_t(toLevel ? s->Level : 0)];
      newPoints[std::size_t(o)] = int(level.Points.size());
      newFacets[std::size_t(o)] = int(level.Facets.size());
    }
  }
  // New first numbers.
  std::vector<int> firstPoint(std::size_t(ObjectCount) + 1), firstFacet(std::size_t(ObjectCount) + 1);
  // Ranges are packed without gaps in object order, starting at 1. With 4, 8 and 8 points the
  // objects start at 1, 5 and 13; when the first grows to 9 points, they start at 1, 10 and 18.
  // Object 3 must then move before object 2, whose new range 10..17 covers object 3's old start.
  int p = 1, f = 1;
  for (int o = 1; o <= ObjectCount; ++o) {
    firstPoint[std::size_t(o)] = p;
    firstFacet[std::size_t(o)] = f;
    p += newPoints[std::size_t(o)];
    f += newFacets[std::size_t(o)];
  }
  // Moves one object to its new ranges. The records of a listed object are not moved, since
  // WriteLevel replaces them all, but its numbers are updated the same way. The move has to come
  // before the updates below, as it still needs the old first numbers and counts.
  auto place = [&](int o) {
    const int dp = firstPoint[std::size_t(o)] - ObjectFirstPoint[o];
    const int df = firstFacet[std::size_t(o)] - ObjectFirstFacet[o];
    const SwappedObject* s = entry[std::size_t(o)];
    if (!s) {
      MoveDisplayPoints(firstPoint[std::size_t(o)], ObjectFirstPoint[o], ObjectPointCount[o]);
      MoveFacetRecords(firstFacet[std::size_t(o)], ObjectFirstFacet[o], ObjectFacetCount[o], dp);
    }
    ObjectFirstPoint[o] += dp;
    ObjectFirstFacet[o] += df;
    ObjectPointCount[o] = newPoints[std::size_t(o)];
    ObjectFacetCount[o] = newFacets[std::size_t(o)];
    // For an empty object the last number is one less than the first, so loops from first to last
    // do nothing.
    ObjectLastPoint[o] = ObjectFirstPoint[o] + ObjectPointCount[o] - 1;
    ObjectLastFacet[o] = ObjectFirstFacet[o] + ObjectFacetCount[o] - 1;
  };
  // A swap only grows ranges and a restore only shrinks them: objects moving
  // up go from the top down, those moving down from the bottom up. The
  // listed objects' records are written from the cache once all have moved.
  std::vector<int> up, down;
  for (int o = 1; o <= ObjectCount; ++o)
    (firstPoint[std::size_t(o)] > ObjectFirstPoint[o] || firstFacet[std::size_t(o)] > ObjectFirstFacet[o] ? up : down)
        .push_back(o);
  // Objects that do not move at all also land in this list; their shifts are 0 and the moves do
  // nothing.
  for (int o : down) place(o);
  for (auto it = up.rbegin(); it != up.rend(); ++it) place(*it);
  for (const SwappedObject& s : list)
    if (s.Object >= 1 && s.Object <= ObjectCount)
      WriteLevel(s.Object, ObjectSubdivCache[std::size_t(s.Object)]->Levels[std::size_t(toLevel ? s.Level : 0)],
                 !toLevel);
}

}  // namespace

// The clamp means a stored 0 still gives one level. Whether an object is subdivided at all is
// decided by SubdivisionOn, not by this value.
int RenderSubdivisionLevels(int object) {
  return std::clamp<int>(ObjectRecords[std::size_t(object)].SubdivisionEditLevel, 1, SubdivisionLevelMax);
}
int ViewportSubdivisionLevels(int object) {
  return std::clamp<int>(ObjectRecords[std::size_t(object)].SubdivisionRenderLevel, 1, SubdivisionLevelMax);
}

// The level count is cleared together with the cache, so that CachedLevels never promises levels
// that are gone. Calling it for an object without a cache is harmless.
void FreeSubdivisionCache(int object) {
  if (object < 0 || object >= ObjectSlotCount) return;
  ObjectSubdivCache[std::size_t(object)].reset();
  ObjectRecords[std::size_t(object)].SubdivisionCachedLevels = 0;
}

void FreeAllSubdivisionCaches() {
  for (int object = UsedObjectSlots(); object >= 0; --object) FreeSubdivisionCache(object);
}

// Replaces the cache with levels 0..top, enough for both level settings. A closed tetrahedron with
// 4 points, 6 edges and 4 facets gets 4 + 6 = 10 points and 16 facets at level 1, then 10 + 24 =
// 34 points and 64 facets at level 2. When memory runs out the object is left with no cache and a
// count of 0, so callers test CacheOf afterwards.
void BuildSubdivisionCache(int object) {
  if (object < 1 || object > ObjectCount || ObjectRecords[std::size_t(object)].SubdivisionOn == 0) return;
  FreeSubdivisionCache(object);
  const int top = std::max(RenderSubdivisionLevels(object), ViewportSubdivisionLevels(object));
  try {
    auto cache = std::make_unique<SubdivisionCache>();
    SubdivisionCacheLevel& level0 = cache->Levels[0];
    // Frame-0 positions and flags are not collected here; a later RefreshLevels with frame0 adds
    // them.
    CopyDisplayPoints(object, level0, false);
    level0.Facets = CopyFacetsToWork(object);
    const bool hard = ObjectRecords[std::size_t(object)].SubdivisionHardEdges != 0;
    for (int i = 1; i <= top; ++i) {
      SubdivisionCacheLevel& below = cache->Levels[std::size_t(i - 1)];
      // The order matters: facets are linked to the finished edge list, the edges get their new
      // point numbers, and only then can the facets be split. The top level never passes through
      // here as `below`, so it has no edges or rings.
      below.Edges = BuildEdgeList(below.Facets);
      LinkFacetEdges(below.Edges, below.Facets);
      const std::int32_t n = std::int32_t(below.Points.size());
      for (std::size_t e = 0; e < below.Edges.size(); ++e) below.Edges[e].NewPoint = n + std::int32_t(e);
      below.Rings = BuildPointRings(n, below.Edges);
      SubdivisionCacheLevel& level = cache->Levels[std::size_t(i)];
      SmoothPositions(below.Points, below, hard, level.Points);
      SplitLevelFacets(object, below, level.Facets);
    }
    // Handed over only when every level is complete, so other code never sees a half-built cache.
    ObjectSubdivCache[std::size_t(object)] = std::move(cache);
    NoteObjectSlotUsed(object);
    ObjectRecords[std::size_t(object)].SubdivisionCachedLevels = std::uint8_t(top);
  } catch (const std::bad_alloc&) {
    // The partial levels went with the unique pointer.
    FreeSubdivisionCache(object);
  }
}

// Refreshes levels up to the one the caller shows; levels above it keep their earlier contents.
// Nothing happens when that level is not in the cache.
void UpdateSubdivisionCache(int object, bool facets, bool viewports, bool frame0) {
  if (object < 1 || object > ObjectCount || ObjectRecords[std::size_t(object)].SubdivisionOn == 0) return;
  const int count = viewports ? ViewportSubdivisionLevels(object) : RenderSubdivisionLevels(object);
  if (count > CachedLevels(object) || !CacheOf(object)) return;
  // Points or facets added or removed without freeing the cache: build anew.
  if (CacheOf(object)->Levels[0].Points.size() != std::size_t(std::max(0, ObjectPointCount[object])) ||
      CacheOf(object)->Levels[0].Facets.size() != std::size_t(std::max(0, ObjectFacetCount[object]))) {
    // A new build reads the current points and facets for all its levels, so no refresh has to
    // follow.
    BuildSubdivisionCache(object);
    return;
  }
  try {
    RefreshLevels(object, count, facets, frame0);
  } catch (const std::bad_alloc&) {
    // A refresh that stopped midway may leave levels that no longer belong together, so the whole
    // cache goes.
    FreeSubdivisionCache(object);
  }
}

void RefreshAllChangedCaches(bool facets, bool viewports, bool frame0) {
  for (int o = 1; o <= ObjectCount; ++o)
    if (ObjectChanged[o] == 1) UpdateSubdivisionCache(o, facets, viewports, frame0);
}

void RefreshSubdivisionAfterChange(int object) {
  if (ObjectRecords[std::size_t(object)].SubdivisionOn == 0 || ObjectKind[std::size_t(object)] != KindMesh) return;
  if (CachedLevels(object) != 0 && CacheOf(object)) UpdateSubdivisionCache(object, true, true, false);
  else BuildSubdivisionCache(object);
}

// On false the outputs are left untouched. ShownMeshCounts depends on this: it stores the plain
// counts first and lets this call replace them.
bool SubdivisionLevelCounts(int object, int level, int* points, int* facets) {
  const SubdivisionCache* cache = CacheOf(object);
  if (!cache || level < 0 || level > CachedLevels(object)) return false;
  *points = int(cache->Levels[std::size_t(level)].Points.size());
  *facets = int(cache->Levels[std::size_t(level)].Facets.size());
  return true;
}

void ShownMeshCounts(int object, int* points, int* facets) {
  *points = ObjectPointCount[std::size_t(object)];
  *facets = ObjectFacetCount[std::size_t(object)];
  if (ObjectRecords[std::size_t(object)].SubdivisionOn == 0 || CachedLevels(object) == 0) return;
  const int level = std::min(CachedLevels(object), std::max(RenderSubdivisionLevels(object), ViewportSubdivisionLevels(object)));
  SubdivisionLevelCounts(object, level, points, facets);
}

namespace {
// Set while the viewports' swap runs: their level counts, objects with a
// point or facet selection left editable, only level 0 brought up to date
// (the derived-geometry pass keeps the levels above it current).
bool g_viewportSwap = false;
}  // namespace

// Chooses the objects and levels, brings their caches up to date, reserves room and only then
// rewrites the scene arrays. A false result therefore means that no object was swapped. True with
// SubdivMeshesSwapped still 0 means there was nothing to swap.
bool SwapInSubdividedMeshes(bool forExport, bool limit) {
  SwappedObjects.clear();
  SwapOverShort = false;
  std::int64_t d = 0, c = 0;
  for (int o = 1; o <= ObjectCount; ++o) {
    const ObjectRecord& r = ObjectRecords[std::size_t(o)];
    if (r.SubdivisionOn == 0 || r.SubdivisionCachedLevels == 0 || !CacheOf(o)) continue;
    if (!forExport && ObjectShownInGroup[std::size_t(o)][std::size_t(CurrentObjectGroup)] != 1) continue;
    if (g_viewportSwap && ObjectHasSubSelection[std::size_t(o)] != 0) continue;
    int level = std::min(g_viewportSwap ? ViewportSubdivisionLevels(o) : RenderSubdivisionLevels(o), CachedLevels(o));
    if (limit) {
      // Takes the highest level with at most 65535 points and facets. If level 3 has 70000 facets
      // and level 2 has 17500, level 2 is used. When none fits, level 1 is used anyway and
      // SwapOverShort reports it.
      int chosen = 1;
      for (int l = level; l >= 1; --l) {
        int pc = 0, fc = 0;
        SubdivisionLevelCounts(o, l, &pc, &fc);
        if (pc <= 65535 && fc <= 65535) {
          chosen = l;
          break;
        }
      }
      level = chosen;
      int pc = 0, fc = 0;
      SubdivisionLevelCounts(o, level, &pc, &fc);
      if (pc > 65535 || fc > 65535) SwapOverShort = true;
    }
    SwappedObjects.push_back({o, level, ObjectPointCount[o], ObjectFacetCount[o]});
  }
  if (SwappedObjects.empty()) return true;
  SubdivMeshesSwapped = 255;
  try {
    for (const SwappedObject& s : SwappedObjects) {
      // Level 0 must hold what the restore writes back: the current display,
      // frame-0, flag and facet data.
      const SubdivisionCache* cache = CacheOf(s.Object);
      if (cache->Levels[0].Points.size() != std::size_t(s.EditablePoints) ||
          cache->Levels[0].Facets.size() != std::size_t(s.EditableFacets))
        BuildSubdivisionCache(s.Object);
      // A failed build leaves no cache; throwing here sends it through the same cleanup as running
      // out of memory directly.
      if (!CacheOf(s.Object)) throw std::bad_alloc();
      // Both ways pass frame0, because the restore writes the point flags and frame-0 positions
      // back from level 0.
      if (g_viewportSwap)
        RefreshLevels(s.Object, 0, true, true);
      else
        RefreshLevels(s.Object, std::max(s.Level, std::min(RenderSubdivisionLevels(s.Object), CachedLevels(s.Object))),
                      true, true);
      // Restore needs the level-0 edge lines as the object has them.
      std::vector<WorkFacet> fresh = CopyFacetsToWork(s.Object);
      auto& facets = ObjectSubdivCache[std::size_t(s.Object)]->Levels[0].Facets;
      for (std::size_t k = 0; k < facets.size() && k < fresh.size(); ++k) facets[k].EdgeLines = fresh[k].EdgeLines;
      int pc = 0, fc = 0;
      SubdivisionLevelCounts(s.Object, s.Level, &pc, &fc);
      d += pc - s.EditablePoints;
      c += fc - s.EditableFacets;
    }
  } catch (const std::bad_alloc&) {
    SwappedObjects.clear();
    SubdivMeshesSwapped = 0;
    return false;
  }
  // The growth is summed in 64 bits and checked before it is narrowed. The room must exist before
  // Relayout, which moves records to higher indices.
  if (d > 0x7fffffff || c > 0x7fffffff || !EnsureGeometryCapacity(std::int32_t(std::max<std::int64_t>(d, 0)),
                                                                  std::int32_t(std::max<std::int64_t>(c, 0)))) {
    SwappedObjects.clear();
    SubdivMeshesSwapped = 0;
    return false;
  }
  Relayout(SwappedObjects, true);
  return true;
}

// Leaves SubdivMeshesSwapped set; the callers clear it. A second call before that finds an empty
// list and moves nothing, as the ranges are already packed.
void RestoreEditableMeshes(bool) {
  if (SubdivMeshesSwapped == 0) return;
  Relayout(SwappedObjects, false);
  SwappedObjects.clear();
}

void EndSubdividedSwap(bool forExport) {
  if (SubdivMeshesSwapped != 0) {
    RestoreEditableMeshes(forExport);
    EnsureGeometryCapacity(0, 0);
  }
  SubdivMeshesSwapped = 0;
  SwapOverShort = false;
}

bool SwapExceededShortCounts() { return SwapOverShort; }

// Builds the cache on first use and returns null when subdivision is off or the build fails. The
// result points into the cache and is valid only until that is rebuilt or freed.
const SubdivisionCacheLevel* ViewportSubdivisionLevel(int object) {
  if (ObjectRecords[std::size_t(object)].SubdivisionOn == 0) return nullptr;
  if (!CacheOf(object)) {
    BuildSubdivisionCache(object);
    if (!CacheOf(object)) return nullptr;
    // The side panel's counts, drawn from the plain mesh, follow the levels.
    SidePanelStatisticsStale = 1;
  }
  const int level = std::min(ViewportSubdivisionLevels(object), CachedLevels(object));
  return &CacheOf(object)->Levels[std::size_t(level)];
}

bool SwapInViewportSubdivision() {
  if (SubdivMeshesSwapped != 0) return false;  // a render's or export's swap is in force
  // An object whose subdivision was just switched on (or that was read
  // with it on) gets its levels now, and the side panel's counts, drawn
  // from its plain mesh, follow them.
  bool built = false;
  for (int o = 1; o <= ObjectCount; ++o)
    if (ObjectRecords[std::size_t(o)].SubdivisionOn != 0 && !CacheOf(o) &&
        ObjectShownInGroup[std::size_t(o)][std::size_t(CurrentObjectGroup)] == 1) {
      BuildSubdivisionCache(o);
      built = true;
    }
  if (built) SidePanelStatisticsStale = 1;
  // Set only around this one call, so that later swaps for a render or export again use their own
  // level counts and include objects with a selection.
  g_viewportSwap = true;
  const bool done = SwapInSubdividedMeshes(false, false);
  g_viewportSwap = false;
  // True only if at least one object was really swapped, which is when RestoreViewportSubdivision
  // is due.
  return done && SubdivMeshesSwapped != 0;
}

// To be called only after SwapInViewportSubdivision returned true: SubdivMeshesSwapped is shared
// with the render and export swaps and does not tell whose swap is in force.
void RestoreViewportSubdivision() {
  if (SubdivMeshesSwapped == 0) return;
  RestoreEditableMeshes(false);
  SubdivMeshesSwapped = 0;
}

// Gives a view into the cached level without copying it: facets are read with a stride of
// FacetBytes and the byte offsets below. Corners are object-relative and start at 0. Empty arrays
// give null pointers with a count of 0, and the view ends with the cache it points into.
bool CachedViewportMesh(int object, CachedMeshView* mesh) {
  const SubdivisionCacheLevel* l = ViewportSubdivisionLevel(object);
  if (l == nullptr) return false;
  // Readers take Xyz as consecutive doubles, three per point, which works only if Vec3d has no
  // padding.
  static_assert(sizeof(Vec3d) == 3 * sizeof(double));
  mesh->PointCount = int(l->Points.size());
  mesh->Xyz = l->Points.empty() ? nullptr : &l->Points[0].X;
  mesh->FacetCount = int(l->Facets.size());
  mesh->Facets = l->Facets.empty() ? nullptr : reinterpret_cast<const std::uint8_t*>(l->Facets.data());
  mesh->FacetBytes = sizeof(WorkFacet);
  mesh->CornersAt = offsetof(WorkFacet, Corner);
  mesh->FlagsAt = offsetof(WorkFacet, Flags);
  mesh->UvAt = offsetof(WorkFacet, Uv);
  mesh->SmoothOffAt = offsetof(WorkFacet, SmoothOff);
  return true;
}

}  // namespace hv
