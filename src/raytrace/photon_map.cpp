// The photon maps (photon_map.h).
//
// Contents: storing / balancing / radii / scene sphere / random numbers /
// moves
#include "raytrace/photon_map.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <tuple>

#include "core/bounds.h"
#include "core/numbers.h"
#include "raytrace/camera_space.h"

namespace hv {

namespace {

// Collects photons from several threads into growable arrays and turns each array into a tree
// defined purely by element order. A map passes through ResetMap, then StorePhoton under one lock,
// then BalancePhotonMap, which sorts ranges in place and finally copies the result into search
// nodes, gather points and boxes. Whatever moves or reorders photons afterwards leaves those
// copies stale until IndexPhotonMap runs again. The search radii are fractions of the scene
// sphere's radius and depend on the photon counts, so they come after both. The random generators
// are picked by thread number and use no lock.
std::mutex PhotonStoreMutex;

// Rounds to the nearest step, so 0.25 becomes 8191.75 and is kept as 8192. The clamp keeps a
// component slightly longer than 1 from overflowing the cast.
std::int16_t UnitToShort(double c) {
  return static_cast<std::int16_t>(std::clamp(std::nearbyint(c * 32767), -32767.0, 32767.0));
}

// Values above 1 saturate: 1.2 would be 306 and is kept as 255.
std::uint8_t ColourByte(double c) {
  return static_cast<std::uint8_t>(std::clamp(std::nearbyint(c * 255), 0.0, 255.0));
}

// Leaves the map unbalanced: MovePhotons takes empty Nodes as the sign that there is no index to
// refresh.
void ResetMap(PhotonMapStore& map, std::int32_t room) {
  map.Photons.assign(static_cast<std::size_t>(room) + 1, PhotonRecord{});
  map.Count = 0;
  map.Capacity = room;
  map.Nodes.clear();
  map.GatherPoints.clear();
  map.Boxes.clear();
}

// Room for one more photon: true when there is, or when the map could grow.
bool MakeRoom(PhotonMapStore& map) {
  // With Capacity 10000 a Count of 10000 still fits, in element 10000; at 10001 the map is full.
  if (map.Count < map.Capacity + 1) return true;
  if (PhotonAvailableMemoryCall() <= PhotonGrowthMemoryFloor) return false;
  try {
    // The array grows before Capacity does, so a failed allocation leaves the map as it was, with
    // its photons intact.
    map.Photons.resize(static_cast<std::size_t>(map.Capacity) + PhotonMapGrowth + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  map.Capacity += PhotonMapGrowth;
  return true;
}

void StoreInto(PhotonMapStore& map, const PhotonRecord& photon) {
  if (!MakeRoom(map)) {
    // Raising the stop here also makes the test below drop this photon, so nothing is written past
    // the end. The same test drops photons after a stop raised elsewhere.
    PhotonStoreOutOfMemory.store(true);
    TraceStopRequested.store(true);
  }
  if (TraceStopRequested.load(std::memory_order_relaxed)) return;
  map.Photons[static_cast<std::size_t>(map.Count)] = photon;
  ++map.Count;
}

}  // namespace

std::int32_t PhotonAvailableMemoryDefault() { return GetAvailableMemory(); }

// ---- Storing -----------------------------------------------------------------

void CreatePhotonMaps() {
  ResetMap(PhotonMap, PhotonMapFirstRoom);
  ResetMap(CausticPhotonMap, CausticMapFirstRoom);
  PhotonStoreOutOfMemory.store(false);
}

void ErasePhotonMaps() {
  // A fresh store releases the arrays and puts Capacity back to -1, so the map counts as full
  // until it is given room.
  PhotonMap = PhotonMapStore{};
  CausticPhotonMap = PhotonMapStore{};
  PhotonMapsBuilt = 0;
}

void StorePhoton(int /*thread*/, int light, bool toCausticMap, const Coords3& point,
                 const Coords3& normal, const Coords3& direction, const Coords3& colour) {
  // The record is filled before the lock is taken, which keeps the time spent under the lock to
  // the copy and a possible growth.
  PhotonRecord photon;
  for (int k = 0; k < 3; ++k) {
    photon.PhotonPosition[k] = static_cast<float>(point[k]);
    photon.PhotonDirection[k] = UnitToShort(direction[k]);
    photon.PhotonNormal[k] = UnitToShort(normal[k]);
    photon.PhotonColour[k] = ColourByte(colour[k]);
  }
  photon.PhotonLight = static_cast<std::int16_t>(light);
  const std::lock_guard<std::mutex> lock(PhotonStoreMutex);
  // Outside the caustic pass a photon with toCausticMap set goes into both maps; during it the
  // global map is left alone.
  if (toCausticMap) StoreInto(CausticPhotonMap, photon);
  if (!CausticPass) StoreInto(PhotonMap, photon);
}

// ---- Balancing ---------------------------------------------------------------

namespace {

// Deepest level reported for the map being balanced. It starts at 0, so the root level itself is
// not reported.
int DeepestShownDepth = 0;

void SwapPhotons(PhotonMapStore& map, std::int32_t a, std::int32_t b) {
  std::swap(map.Photons[static_cast<std::size_t>(a)], map.Photons[static_cast<std::size_t>(b)]);
}

double CoordinateAt(const PhotonMapStore& map, int axis, std::int32_t i) {
  return PhotonCoordinate(map.Photons[static_cast<std::size_t>(i)], axis);
}

// Sorts the range along its longest side, makes the middle photon the node and recurses into the
// two halves. A stop request leaves ranges not yet reached as they are.
void BalanceRange(PhotonMapStore& map, int depth, std::int32_t first, std::int32_t count,
                  int parentAxis) {
  if (depth > DeepestShownDepth) {
    DeepestShownDepth = depth;
    if (PhotonBalanceProgressCall != nullptr) PhotonBalanceProgressCall(depth);
  }
  if (TraceStopRequested.load(std::memory_order_relaxed)) return;
  // 20 photons stay a bucket; 21 are split into a node at first + 10 with 10 photons on either
  // side.
  if (count <= PhotonBucketSize) {
    for (std::int32_t i = first; i < first + count; ++i)
      map.Photons[static_cast<std::size_t>(i)].PhotonSplitAxis = 0;
    return;
  }
  // Both limits start at the first photon, which is what lets the loop test the upper limit only
  // when the lower one did not move.
  std::array<double, 3> low{}, high{};
  const auto& p0 = map.Photons[static_cast<std::size_t>(first)].PhotonPosition;
  for (int k = 0; k < 3; ++k) low[k] = high[k] = p0[k];
  for (std::int32_t i = first + 1; i < first + count; ++i) {
    const auto& p = map.Photons[static_cast<std::size_t>(i)].PhotonPosition;
    for (int k = 0; k < 3; ++k) {
      if (p[k] < low[k]) low[k] = p[k];
      else if (p[k] > high[k]) high[k] = p[k];
    }
  }
  // Ties go to x, then y.
  int axis = 1;
  double best = high[0] - low[0];
  if (high[1] - low[1] > best) axis = 2, best = high[1] - low[1];
  if (high[2] - low[2] > best) axis = 4;
  // A range split along its parent's axis is already in order, because the parent's sort covered
  // it. The root is given parent axis 0 and so is sorted every time.
  if (axis != parentAxis) SortPhotonRange(map, axis, first, first + count - 1);
  const std::int32_t half = count / 2;
  map.Photons[static_cast<std::size_t>(first + half)].PhotonSplitAxis = static_cast<std::uint8_t>(axis);
  BalanceRange(map, depth + 1, first, half, axis);
  BalanceRange(map, depth + 1, first + half + 1, count - half - 1, axis);
}

}  // namespace

// Sorts and marks axes only; Nodes, GatherPoints and Boxes are not refreshed here.
void BalancePhotonTree(int depth, std::int32_t first, std::int32_t count, int parentAxis) {
  BalanceRange(CausticPass ? CausticPhotonMap : PhotonMap, depth, first, count, parentAxis);
}

void BalancePhotonMap(PhotonMapStore& map) {
  if (map.Count < 1) return;
  DeepestShownDepth = 0;
  BalanceRange(map, 0, 0, map.Count, 0);
  // The index copies positions and split axes by element number, so it can be made only after the
  // last swap.
  IndexPhotonMap(map);
}

namespace {

// The box of range h, (first, count) with count > 0, from the boxes below it.
void BoxRange(PhotonMapStore& map, std::int32_t first, std::int32_t count, std::size_t h) {
  // Doubling keeps the number of reallocations small while the recursion meets ever higher range
  // numbers.
  if (map.Boxes.size() <= h) map.Boxes.resize(std::max(h + 1, 2 * map.Boxes.size()));
  PhotonRangeBox box;
  box.Low = box.High = map.Nodes[static_cast<std::size_t>(first)].Position;
  const auto widen = [&box](const std::array<float, 3>& p) {
    for (int k = 0; k < 3; ++k) {
      box.Low[k] = std::min(box.Low[k], p[k]);
      box.High[k] = std::max(box.High[k], p[k]);
    }
  };
  if (count <= PhotonBucketSize) {
    for (std::int32_t i = first + 1; i < first + count; ++i) widen(map.Nodes[static_cast<std::size_t>(i)].Position);
  } else {
    const std::int32_t half = count / 2, node = first + half;
    widen(map.Nodes[static_cast<std::size_t>(node)].Position);
    for (const auto& [f, c, child] : {std::tuple{first, half, 2 * h}, std::tuple{node + 1, count - half - 1, 2 * h + 1}}) {
      if (c <= 0) continue;
      BoxRange(map, f, c, child);
      widen(map.Boxes[child].Low);
      widen(map.Boxes[child].High);
    }
  }
  // Stored last, from a local copy, because the calls for the lower ranges may have reallocated
  // Boxes.
  map.Boxes[h] = box;
}

}  // namespace

void IndexPhotonMap(PhotonMapStore& map) {
  // Nodes are filled before BoxRange is called, since the boxes are computed from the node
  // positions.
  map.Nodes.resize(static_cast<std::size_t>(std::max(map.Count, 0)));
  map.GatherPoints.resize(map.Nodes.size());
  for (std::size_t i = 0; i < map.Nodes.size(); ++i) {
    const PhotonRecord& r = map.Photons[i];
    map.Nodes[i] = {r.PhotonPosition, r.PhotonSplitAxis};
    map.GatherPoints[i] = {
        {r.PhotonPosition[0], r.PhotonPosition[1], r.PhotonPosition[2], 0},
        {float(r.PhotonDirection[0]), float(r.PhotonDirection[1]), float(r.PhotonDirection[2]), 0}};
  }
  map.Boxes.clear();
  if (!map.Nodes.empty()) BoxRange(map, 0, static_cast<std::int32_t>(map.Nodes.size()), 1);
  // One count over both maps and every rebuild: a map made again after an
  // erase never repeats an earlier generation.
  static std::uint32_t indexings = 0;
  // When the counter wraps round, 0 is skipped, as it stands for a map never indexed.
  if (++indexings == 0) indexings = 1;
  map.Generation = indexings;
}

// Photons up to the returned index are at most the pivot, those after it are greater. With
// coordinates 5 8 3 9 1 the 8 and the 1 change places, i stops at the 9 and j at the 3, and
// swapping 5 with 3 gives 3 1 5 9 8 and index 2. The downward scan needs no bound because the
// pivot itself, left at low until the end, stops it.
std::int32_t PartitionPhotonRange(PhotonMapStore& map, int axis, std::int32_t low, std::int32_t high) {
  const double pivot = CoordinateAt(map, axis, low);
  std::int32_t i = low, j = high;
  do {
    while (i < high && CoordinateAt(map, axis, i) <= pivot) ++i;
    while (CoordinateAt(map, axis, j) > pivot) --j;
    if (i < j) {
      SwapPhotons(map, i, j);
      --j;
    }
  } while (i < j);
  SwapPhotons(map, low, j);
  return j;
}

void SortPhotonRange(PhotonMapStore& map, int axis, std::int32_t low, std::int32_t high) {
  // The smaller side is sorted first, so the pending ranges never exceed
  // log2 of the range; the vector only guards against a miscount.
  std::vector<std::array<std::int32_t, 2>> pending;
  pending.reserve(50);
  std::int32_t lo = low, hi = high;
  for (;;) {
    while (lo < hi) {
      const std::int32_t p = PartitionPhotonRange(map, axis, lo, hi);
      // The larger side is put aside and the smaller one is worked on next; reversing this would
      // break the bound on pending ranges.
      if (hi - p < p - lo) {
        pending.push_back({lo, p - 1});
        lo = p + 1;
      } else {
        pending.push_back({p + 1, hi});
        hi = p - 1;
      }
    }
    if (pending.empty()) return;
    lo = pending.back()[0];
    hi = pending.back()[1];
    pending.pop_back();
  }
}

// ---- Radii -------------------------------------------------------------------

namespace {

// The fewer photons a map holds, the larger the share of the scene radius searched: 60000 photons
// fall under the 75000 step and give 0.15, and more than a million give 0.005.
double RadiusFactor(std::int32_t n, int k) {
  static constexpr std::array<std::pair<std::int32_t, double>, 8> steps{{{10000, 0.25},
                                                                         {25000, 0.2},
                                                                         {50000, 0.175},
                                                                         {75000, 0.15},
                                                                         {150000, 0.075},
                                                                         {250000, 0.05},
                                                                         {500000, 0.025},
                                                                         {1000000, 0.0125}}};
  double f = 0.005;
  for (const auto& [limit, factor] : steps)
    if (n <= limit) {
      f = factor;
      break;
    }
  if (k > 100) f = std::min(k / 200.0 * f, 1.0);
  return f;
}

}  // namespace

void InitPhotonSearchRadii(int globalGatherCount, int causticGatherCount) {
  // Needs final counts and a filled scene sphere. A radius of 200 and a factor of 0.15 give a
  // search radius of 30.
  PhotonSearchRadius[0] = PhotonSceneSphere[3] * RadiusFactor(PhotonMap.Count, globalGatherCount);
  PhotonSearchRadius[1] = PhotonSceneSphere[3] * RadiusFactor(CausticPhotonMap.Count, causticGatherCount);
}

std::int32_t PhotonGatherRadiusOf(int gatherCount) {
  // A gather count of 100 gives sqrt(31.83) * 1.66 = 9.37, hence 10; zero or a negative count
  // gives 1.
  return static_cast<std::int32_t>(std::floor(std::sqrt(std::max(gatherCount, 0) / 3.141592653589793) * 1.66)) + 1;
}

// ---- Scene sphere --------------------------------------------------------------

bool ComputeSceneBoundsForPhotons() {
  std::array<double, 3> low{}, high{};
  // The limits start inside out, so the first point visited sets both of them.
  low.fill(WorldLimit);
  high.fill(-double(WorldLimit));
  bool found = false;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!IsShownInCurrentGroup(o) || ObjectKind[o] >= KindLight || ObjectKind[o] == KindGridPlane ||
        ObjectRecords[o].NoPhotonMap != 0)
      continue;
    for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
      const double c[3] = {PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]};
      for (int k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], c[k]);
        high[k] = std::max(high[k], c[k]);
      }
      found = true;
    }
  }
  if (!found) return false;
  double r2 = 0;
  for (int k = 0; k < 3; ++k) {
    PhotonSceneSphere[static_cast<std::size_t>(k)] = (low[k] + high[k]) / 2;
    // Adds up the squared half sides, so the radius is half the box diagonal: sides 2, 4 and 4
    // give sqrt(9) = 3.
    r2 += (high[k] - low[k]) * (high[k] - low[k]) / 4;
  }
  PhotonSceneSphere[3] = std::sqrt(r2);
  return true;
}

// ---- Random numbers ------------------------------------------------------------

namespace {

// One element more than the thread limit, because thread numbers index it directly and start at 1.
std::array<std::mt19937, MaxRenderThreads + 1> PhotonGenerators;

}  // namespace

void SeedPhotonRandom(int seed) {
  for (int t = 0; t <= MaxRenderThreads; ++t)
    PhotonGenerators[static_cast<std::size_t>(t)].seed(static_cast<std::uint32_t>(seed * 1000 + t));
}

double PhotonRandom(int thread) {
  auto& g = PhotonGenerators[static_cast<std::size_t>(std::clamp(thread, 0, MaxRenderThreads))];
  // Takes 32 random bits per value. The factor keeps the result below 1, so callers may scale it
  // to an index.
  return std::generate_canonical<double, 32>(g) * (1 - 1e-12);
}

// ---- Moves -------------------------------------------------------------------

namespace {

// Normals are moved as directions, and both stay in the 32767 scale throughout. Each move rounds
// them to whole steps again, so a move and its reverse need not restore the exact values.
template <class PointMove, class DirectionMove>
void MovePhotons(PhotonMapStore& map, PointMove point, DirectionMove direction) {
  for (std::int32_t i = 0; i < map.Count; ++i) {
    PhotonRecord& p = map.Photons[static_cast<std::size_t>(i)];
    const Coords3 q = point(Coords3{p.PhotonPosition[0], p.PhotonPosition[1], p.PhotonPosition[2]});
    const Coords3 d = direction(Coords3{double(p.PhotonDirection[0]), double(p.PhotonDirection[1]),
                                        double(p.PhotonDirection[2])});
    const Coords3 n = direction(
        Coords3{double(p.PhotonNormal[0]), double(p.PhotonNormal[1]), double(p.PhotonNormal[2])});
    for (int k = 0; k < 3; ++k) {
      p.PhotonPosition[k] = static_cast<float>(q[k]);
      p.PhotonDirection[k] = static_cast<std::int16_t>(std::clamp(std::nearbyint(d[k]), -32767.0, 32767.0));
      p.PhotonNormal[k] = static_cast<std::int16_t>(std::clamp(std::nearbyint(n[k]), -32767.0, 32767.0));
    }
  }
  // A balanced map gets new copies and a new generation, but its photons keep their places and
  // split axes.
  if (!map.Nodes.empty()) IndexPhotonMap(map);
}

}  // namespace

void TransformPhotonsToCamera() {
  for (PhotonMapStore* map : {&PhotonMap, &CausticPhotonMap})
    MovePhotons(*map, WorldPointToCamera, WorldDirectionToCamera);
}

void TransformPhotonsToWorld() {
  for (PhotonMapStore* map : {&PhotonMap, &CausticPhotonMap})
    MovePhotons(*map, CameraPointToWorld, CameraDirectionToWorld);
}

}  // namespace hv
