// Growth and shrinking of the geometry and key arrays under the free-memory
// check.
//
// Contents: array groups / all-or-nothing re-dimensioning / geometry / keys
#include "core/capacity.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/hooks.h"
#include "core/numbers.h"
#include "core/scene.h"

namespace hv {

namespace {

constexpr std::int64_t ReservedBytes = 4194304;  // kept free by every request

// ---- Array groups ------------------------------------------------------------

// Each visit says whether the array's new elements must read 0 (see the
// growth note in scene.h); the others are left as the allocator gives them,
// so that pages no one writes are never touched.
template <class Visit>
void ForEachPointArray(Visit&& visit) {
  for (auto* a : {&PointX, &PointY, &PointZ, &PointDisplayX, &PointDisplayY, &PointDisplayZ,
                  &PointFrame0X, &PointFrame0Y, &PointFrame0Z})
    visit(*a, false);
  visit(PointFlags, true);
}

// Every facet array but FacetThreadMarks, whose rows hold one column per
// render thread.
template <class Visit>
void ForEachFacetArray(Visit&& visit) {
  for (auto* a : {&FacetV1, &FacetV2, &FacetV3, &FacetCellLink, &FacetRemap}) visit(*a, false);
  for (auto* a : {&FacetEdgeLines, &FacetSmoothOff}) visit(*a, true);
  for (auto* a : {&FacetMarkA, &FacetMarkB}) visit(*a, false);
  visit(FacetFlags, true);
  for (auto& a : FacetCornerNormals) visit(a, false);
  visit(FacetBalls, false);
  visit(FacetPlanes, false);
  for (auto* a : {&FacetTreeWorkA, &FacetTreeWorkB, &FacetTreeWorkC}) visit(*a, false);
  for (auto& a : FacetUvA) visit(a, true);
  for (auto& a : FacetUvB) visit(a, true);
}

template <class Visit>
void ForEachWorkArray(Visit&& visit) {
  visit(PointMark, false);
  visit(PointVisibleMark, false);
  for (auto* a : {&IndexMapA, &IndexMapB, &IndexMapC, &IndexList}) visit(*a, false);
  visit(CellMasks, false);
  for (auto* a : {&WorkRealX, &WorkRealY, &WorkRealZ}) visit(*a, false);
}

// ---- All-or-nothing re-dimensioning ----------------------------------------

// Reserving everything first means the only step that can fail comes before
// any array changes its bound; the resizes after it allocate nothing.
struct Reserve {
  std::size_t size;
  bool ok = true;
  template <class T>
  void operator()(GeometryArray<T>& a, bool = false) {
    ok = ok && a.try_reserve(size);
  }
};

struct Commit {
  std::size_t size;
  template <class T>
  void operator()(GeometryArray<T>& a, bool zeroed = false) const {
    const bool shrinking = size < a.size();
    if (zeroed) a.resize_zeroed(size);
    else a.resize(size);
    if (shrinking) a.shrink_to_fit();
  }
};

// FacetThreadMarks laid out for `columns` threads and facets 0..facets - 1,
// keeping the marks of the facets and threads both layouts have. Empty when
// the memory is not there.
GeometryArray<std::int32_t> RelaidThreadMarks(std::size_t facets, int columns) {
  GeometryArray<std::int32_t> marks;
  if (!marks.try_reserve(facets * static_cast<std::size_t>(columns))) return marks;
  marks.resize_zeroed(facets * static_cast<std::size_t>(columns));
  const std::size_t oldColumns = static_cast<std::size_t>(std::max(FacetThreadColumns, 1));
  const std::size_t oldFacets = FacetThreadMarks.size() / oldColumns;
  const std::size_t keepFacets = std::min(facets, oldFacets);
  const std::size_t keepColumns = std::min(oldColumns, static_cast<std::size_t>(columns));
  for (std::size_t f = 0; f < keepFacets; ++f)
    for (std::size_t t = 0; t < keepColumns; ++t)
      marks[f * static_cast<std::size_t>(columns) + t] = FacetThreadMarks[f * oldColumns + t];
  return marks;
}

bool RedimensionGeometry(std::int64_t points, std::int64_t facets) {
  const std::size_t pointSize = static_cast<std::size_t>(std::max<std::int64_t>(points, 0)) + 1;
  const std::size_t facetSize = static_cast<std::size_t>(std::max<std::int64_t>(facets, 0)) + 1;
  const std::size_t workSize = std::max(pointSize, facetSize);
  const int columns = std::max(RenderWorkerCount, 1);
  GeometryArray<std::int32_t> relaid;
  Reserve pointRows{pointSize}, facetRows{facetSize}, work{workSize};
  ForEachPointArray(pointRows);
  ForEachFacetArray(facetRows);
  ForEachWorkArray(work);
  bool marksOk = true;
  if (columns == FacetThreadColumns) {
    marksOk = FacetThreadMarks.try_reserve(facetSize * static_cast<std::size_t>(columns));
  } else {
    relaid = RelaidThreadMarks(facetSize, columns);
    marksOk = relaid.size() == facetSize * static_cast<std::size_t>(columns);
  }
  if (!pointRows.ok || !facetRows.ok || !work.ok || !marksOk) return false;
  ForEachPointArray(Commit{pointSize});
  ForEachFacetArray(Commit{facetSize});
  ForEachWorkArray(Commit{workSize});
  if (columns == FacetThreadColumns) {
    Commit{facetSize * static_cast<std::size_t>(columns)}(FacetThreadMarks, true);
  } else {
    FacetThreadMarks.swap(relaid);
    FacetThreadColumns = columns;
  }
  return true;
}

std::int64_t AvailableForRequests() {
  return static_cast<std::int64_t>(GetAvailableMemory()) - ReservedBytes;
}

// ---- Geometry ----------------------------------------------------------------

std::int64_t GeometryCost(std::int64_t points, std::int64_t facets) {
  return 52 * points + 85 * facets + 46 * std::max(points, facets) + 72 * facets + 32 * facets +
         24 * points;
}

std::int64_t LastPointInUse() { return ObjectCount > 0 ? ObjectLastPoint[ObjectCount] : 0; }
std::int64_t LastFacetInUse() { return ObjectCount > 0 ? ObjectLastFacet[ObjectCount] : 0; }

}  // namespace

int PointCapacity() { return static_cast<int>(PointX.size()) - 1; }
int FacetCapacity() { return static_cast<int>(FacetV1.size()) - 1; }
int GeometryWorkCapacity() { return static_cast<int>(IndexList.size()) - 1; }

bool EnsureGeometryCapacity(std::int32_t extraPoints, std::int32_t extraFacets) {
  // The reset size is fixed; it is not a request beyond the last object.
  if (extraPoints == -1) return RedimensionGeometry(100, 200);

  const bool flagged = ImportActive || PointEditActive || GeometryReservations > 0 || GeometryKeepSpareRoom;
  const std::int64_t lastPoint = LastPointInUse();
  const std::int64_t lastFacet = LastFacetInUse();
  std::int64_t points = extraPoints;
  std::int64_t facets = extraFacets;
  if (flagged) {
    if (lastPoint + points <= PointCapacity() && lastFacet + facets <= FacetCapacity()) return true;
    if (ImportActive) {
      points = std::max<std::int64_t>(points, 1000);
      facets = std::max<std::int64_t>(facets, 2000);
    } else if (PointEditActive) {
      points = std::max<std::int64_t>(points, 100);
      facets = std::max<std::int64_t>(facets, 200);
    }
  }

  const std::int64_t available = AvailableForRequests();
  if (ImportActive) {
    // Half the arrays again per step, so that reading n points costs O(n)
    // copies; the step shrinks towards the fixed one while memory is short.
    std::int64_t growPoints = std::max(points, lastPoint / 2);
    std::int64_t growFacets = std::max(facets, lastFacet / 2);
    while ((growPoints > points || growFacets > facets) &&
           GeometryCost(growPoints, growFacets) >= available) {
      growPoints = std::max(points, growPoints / 2);
      growFacets = std::max(facets, growFacets / 2);
    }
    points = growPoints;
    facets = growFacets;
  }
  if (GeometryCost(points, facets) >= available) return false;

  std::int64_t pointBound = ObjectCount > 0 ? lastPoint + points : points;
  std::int64_t facetBound = ObjectCount > 0 ? lastFacet + facets : facets;
  if (flagged) {
    pointBound = std::max<std::int64_t>(pointBound, PointCapacity());
    facetBound = std::max<std::int64_t>(facetBound, FacetCapacity());
  }
  // Element numbers are i32 throughout the program.
  if (pointBound > INT32_MAX - 1 || facetBound > INT32_MAX - 1) return false;
  return RedimensionGeometry(pointBound, facetBound);
}

// ---- Keys --------------------------------------------------------------------

namespace {

void ReportKeyFailure(std::int32_t reportMode) {
  if (reportMode == 0) CallReport(CoreReport::KeyArraysOutOfMemory);
  else if (reportMode == 29) CallReport(CoreReport::NoRoomForKeys);
}

template <class Key>
void TrimKeys(std::vector<Key>& keys, std::size_t size) {
  if (keys.size() > size) {
    keys.resize(size);
    keys.shrink_to_fit();
  }
}

void TrimTracks(ObjectKeyTracks& tracks, std::size_t size) {
  TrimKeys(tracks.Position, size);
  TrimKeys(tracks.Rotation, size);
  TrimKeys(tracks.Scale, size);
  TrimKeys(tracks.Kind, size);
  TrimKeys(tracks.OnOff, size);
  TrimKeys(tracks.Deform, size);
  TrimKeys(tracks.LayerMask, size);
}

// Applies the new bounds: object indices 0..objectCapacity, keys
// 0..keyCapacity. Only the object index list and the path points can need
// memory, and they are prepared before anything changes. The scene keys,
// like each object's key lists, hold only the keys written (they grow on
// write) and are only cut to the bounds here: a file that declares many
// keys costs what its keys use, not 1.4 KB for every key it may have.
bool ApplyKeyBounds(std::int32_t objectCapacity, std::int32_t keyCapacity) {
  const std::size_t objects = static_cast<std::size_t>(std::max(objectCapacity, -1) + 1);
  const std::size_t keys = static_cast<std::size_t>(std::max(keyCapacity, 0) + 1);
  std::vector<Coords3> pathPoints;
  try {
    if (objects > KeyStore.capacity()) KeyStore.reserve(objects);
    pathPoints.assign(keys, Coords3{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  KeyStore.resize(objects);
  KeyStore.shrink_to_fit();
  for (ObjectKeyTracks& tracks : KeyStore) TrimTracks(tracks, keys);
  TrimKeys(SceneKeys, keys);
  KeyPathPoints.swap(pathPoints);
  return true;
}

}  // namespace

bool EnsureKeyCapacity(std::int32_t objectCount, std::int16_t keyMax, std::int32_t reportMode,
                       bool fit) {
  if (keyMax == -1) {
    KeyCapacity = 20;
    KeyObjectCapacity = std::clamp(objectCount - 1, -1, KeyObjectIndexMax);
    KeyStore.clear();
    SceneKeys.clear();
    SceneKeys.shrink_to_fit();
    return ApplyKeyBounds(KeyObjectCapacity, KeyCapacity);
  }

  std::int64_t growth = 0;
  if (keyMax > KeyCapacity)
    growth = std::max<std::int64_t>(keyMax - KeyCapacity, 20);
  else if (fit && KeyCapacity - keyMax >= 20)
    growth = std::max<std::int64_t>(keyMax - KeyCapacity, 20 - KeyCapacity);

  const std::int32_t oldObjects = KeyObjectCapacity;
  std::int32_t newObjects = oldObjects;
  if (!(objectCount - 1 <= oldObjects && oldObjects <= objectCount + 49))
    newObjects = std::min(objectCount + 49, KeyObjectIndexMax);
  const std::int64_t kept = std::min(oldObjects, newObjects);
  if (growth == 0 && newObjects == oldObjects) return true;

  CallSetBusyPointer(true);
  const std::int64_t k = KeyCapacity;
  const std::int64_t estimate = (k + growth) * KeyBytesPerKey +
                                std::int64_t{newObjects} * (k + growth) * KeyBytesPerObjectKey -
                                k * KeyBytesPerKey - kept * k * KeyBytesPerObjectKey;
  // A shrink keeps only the keys below the new capacity, so the temporaries
  // are priced for those.
  const std::int64_t keptKeys = growth < 0 ? k + growth : k;
  const std::int64_t o = (kept + 1) * (keptKeys + 1);
  const std::int64_t reals = std::max<std::int64_t>(12 * o, 120 * (keptKeys + 1));
  const std::int64_t ints = 14 * o;
  const std::int64_t bytes = std::max<std::int64_t>(40 * o, 120 * (keptKeys + 1));
  const std::int64_t required = estimate + std::max({8 * reals, 4 * ints, bytes});

  const std::int32_t newKeys = static_cast<std::int32_t>(k + growth);
  if (newKeys <= INT16_MAX && AvailableForRequests() > required && ApplyKeyBounds(newObjects, newKeys)) {
    KeyCapacity = static_cast<std::int16_t>(newKeys);
    KeyObjectCapacity = newObjects;
    CallSetBusyPointer(false);
    return true;
  }
  ReportKeyFailure(reportMode);
  CallSetBusyPointer(false);
  return false;
}

void FitKeyCapacity() {
  int largest = 0;
  for (int object = 1; object <= ObjectCount && object - 1 <= KeyObjectIndexMax; ++object)
    for (int track = 0; track < TrackCount; ++track)
      largest = std::max<int>(largest, KeyCount[track][object - 1]);
  EnsureKeyCapacity(ObjectCount, static_cast<std::int16_t>(largest + 1), 0, true);
}

}  // namespace hv
