// The two photon maps of a render: the stored photon record, the growable
// global and caustic maps, storing a photon from any photon thread,
// balancing each map into an implicit kd-tree, the initial search radii,
// the photon scene sphere, the per-thread random generators of the photon
// threads and the moves of the stored photons between world and camera
// space for the frames of an animation.
//
// Balanced layout (no pointers are stored): a range (first, count) of at
// most PhotonBucketSize photons is a bucket in no order, every photon with
// split axis 0. A longer range is sorted by its split coordinate; its node
// is the photon at first + count / 2, which carries the axis (1 x, 2 y,
// 4 z); the left subtree is (first, count / 2), the right one
// (node + 1, count - count / 2 - 1).
//
// The searches walk a compact copy of the tree (PhotonSearchNode: position
// and split axis, four to a cache line), made whenever a map is balanced or
// moved, with the positions and decoded directions the acceptance of the
// photons found reads (PhotonGatherPoint, two to a cache line).
//
// Threads: StorePhoton runs on every photon thread under the store lock;
// balancing, radii and the moves run on the main thread only, while no
// photon or render thread runs. While the image is traced the maps are
// read-only (each gathering thread keeps its own mark bytes).
//
// Contents: record / maps / build state / storing / balancing / radii /
// scene sphere / random numbers / moves
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

#include "core/scene.h"
#include "raytrace/ray_context.h"

namespace hv {

// ---- Record ------------------------------------------------------------------

struct PhotonRecord {
  std::array<float, 3> PhotonPosition{};
  // Unit vectors times 32767, rounded: the travel direction on arrival
  // (into the surface) and the geometric normal before any bump.
  std::array<std::int16_t, 3> PhotonDirection{};
  std::array<std::int16_t, 3> PhotonNormal{};
  // The light object that shot it.
  std::int16_t PhotonLight = 0;
  std::uint8_t PhotonSplitAxis = 0;
  std::array<std::uint8_t, 3> PhotonColour{};
};

// ---- Maps --------------------------------------------------------------------

constexpr int PhotonBucketSize = 20;
constexpr std::int32_t PhotonMapFirstRoom = 10000;
constexpr std::int32_t CausticMapFirstRoom = 5000;
constexpr std::int32_t PhotonMapGrowth = 5000;
// A map grows only while more than this is free.
constexpr std::int32_t PhotonGrowthMemoryFloor = 4150000;

// What a tree walk reads of photon i: its position and split axis.
struct PhotonSearchNode {
  std::array<float, 3> Position{};
  std::uint32_t SplitAxis = 0;
};

// What the gathering reads of photon i when it weighs a found photon: its
// position and its travel direction on arrival (PhotonDirection, each
// component held exactly as a float), each padded to four floats so that
// the two halves load whole.
struct PhotonGatherPoint {
  std::array<float, 4> Position{};
  std::array<float, 4> Direction{};
};

// The box of the photons of one range of the balanced tree. The ranges are
// numbered as in a binary heap: the whole map is 1, and below range h its
// lower range (first, count / 2) is 2h and its upper range 2h + 1. A search
// passes over a range whose box lies beyond its limit: every photon in it
// lies at least as far.
struct PhotonRangeBox {
  std::array<float, 3> Low{}, High{};
};

// Elements 0..Capacity exist; photons are 0..Count - 1, so the map is full
// when Count is Capacity + 1. Nodes and GatherPoints hold photons
// 0..Count - 1 once the map is balanced (empty before), Boxes the boxes of
// the ranges of that tree (element 0 unused).
struct PhotonMapStore {
  std::vector<PhotonRecord> Photons;
  std::int32_t Count = 0;
  std::int32_t Capacity = -1;
  std::vector<PhotonSearchNode> Nodes;
  std::vector<PhotonGatherPoint> GatherPoints;
  std::vector<PhotonRangeBox> Boxes;
  // Set anew by every indexing of either map (never 0 once indexed): a
  // distance kept from an earlier search holds only for the same
  // generation.
  std::uint32_t Generation = 0;
};
inline PhotonMapStore PhotonMap;
inline PhotonMapStore CausticPhotonMap;

// ---- Build state -------------------------------------------------------------

inline std::uint8_t PhotonMapsBuilt = 0;
// Set while the caustic pass of a light is shot; also picks the map that
// BalancePhotonTree works on.
inline std::uint8_t CausticPass = 0;
// Initial search radius of the global and of the caustic map.
inline std::array<double, 2> PhotonSearchRadius{};
// Coverage grid sizes floor(sqrt(k / pi) * 1.66) + 1 of the two gather counts.
inline std::array<std::int32_t, 2> PhotonGatherRadius{};
// Centre x, y, z and radius of the box of every object that receives photons.
inline std::array<double, 4> PhotonSceneSphere{};
// Set by a photon thread when a map could not grow; the main thread queues
// the message once the photon threads have ended.
inline std::atomic<bool> PhotonStoreOutOfMemory{false};
// Free memory in bytes for the growth test; tests put a smaller figure here.
std::int32_t PhotonAvailableMemoryDefault();
inline std::int32_t (*PhotonAvailableMemoryCall)() = PhotonAvailableMemoryDefault;
// Shown while a map is balanced (the deepest level reached so far); unset
// in a headless render.
inline void (*PhotonBalanceProgressCall)(int depth) = nullptr;

// ---- Storing -----------------------------------------------------------------

// Empties both maps and gives them their first room.
void CreatePhotonMaps();
// Frees both maps and clears PhotonMapsBuilt.
void ErasePhotonMaps();
// Stores the photon into the caustic map when toCausticMap, and into the
// global map outside the caustic pass. A map that is full and cannot grow
// raises the stop request and the out-of-memory flag and takes nothing.
void StorePhoton(int thread, int light, bool toCausticMap, const Coords3& point,
                 const Coords3& normal, const Coords3& direction, const Coords3& colour);

// ---- Balancing ---------------------------------------------------------------

// Balances the range (first, count) of the map chosen by CausticPass.
void BalancePhotonTree(int depth, std::int32_t first, std::int32_t count, int parentAxis);
// Balances a whole map (nothing when it is empty) and makes its search nodes.
void BalancePhotonMap(PhotonMapStore& map);
// Copies positions and split axes of photons 0..Count - 1 into Nodes, their
// positions and directions into GatherPoints, and makes the boxes of their
// ranges.
void IndexPhotonMap(PhotonMapStore& map);
// Sorts photons low..high (inclusive) of the map by the axis coordinate.
void SortPhotonRange(PhotonMapStore& map, int axis, std::int32_t low, std::int32_t high);
// One partition step about the coordinate of photon low; returns the
// pivot's final index.
std::int32_t PartitionPhotonRange(PhotonMapStore& map, int axis, std::int32_t low,
                                  std::int32_t high);
// The coordinate of a photon along axis 1, 2 or 4 (0 for any other value).
inline double PhotonCoordinate(const PhotonRecord& p, int axis) {
  return axis & 1 ? p.PhotonPosition[0] : axis & 2 ? p.PhotonPosition[1]
                                        : axis & 4 ? p.PhotonPosition[2] : 0.0;
}

// ---- Radii -------------------------------------------------------------------

// Both values of PhotonSearchRadius from the map sizes, the gather counts
// and the scene sphere.
void InitPhotonSearchRadii(int globalGatherCount, int causticGatherCount);
// The coverage grid size of a gather count.
std::int32_t PhotonGatherRadiusOf(int gatherCount);

// ---- Scene sphere --------------------------------------------------------------

// Fills PhotonSceneSphere from the display points of every drawn object
// that can receive photons; false (sphere kept) when there is none.
bool ComputeSceneBoundsForPhotons();

// ---- Random numbers ------------------------------------------------------------

// One generator per photon thread, seeded for each light from 99 and the
// thread number, so that no two threads share a state.
void SeedPhotonRandom(int seed);
double PhotonRandom(int thread);

// ---- Moves -------------------------------------------------------------------

// Positions, directions and normals of every stored photon into the camera
// space of the frame (after TransformSceneToCamera), and back.
void TransformPhotonsToCamera();
void TransformPhotonsToWorld();

}  // namespace hv
