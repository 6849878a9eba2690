// The photon light at a shaded hit: the k nearest photons of each balanced
// map around the hit point, kept when they lie on the surface's side and
// close to its tangent plane, turned into a filtered density estimate per
// light. The photons found by a thread's last search at the same ray depth
// bound its next search from the start (k photons lie within the farthest
// of them), so neighbouring hits prune most of the tree.
//
// Threads: every render thread gathers for its own hits at once. Each work
// array has a block per thread, so the shared maps are only read (no cache
// line of them is written while the image is traced). No lock.
//
// Contents: work arrays / entry points / search pieces
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/scene.h"
#include "raytrace/ray_context.h"

namespace hv {

// ---- Work arrays -----------------------------------------------------------------

constexpr int PhotonGatherDepths = 6;  // depths 0..5 keep a previous list

struct PhotonAcceptedEntry {
  std::int32_t Index = 0;
  double Cosine = 0;
  double Distance = 0;
};

// Global density, colour r, g, b, caustic density, caustic colour r, g, b.
using PhotonEstimate = std::array<float, 8>;

// A photon found by a running search and its squared distance.
struct PhotonCandidate {
  double Distance2 = 0;
  std::int32_t Index = 0;
};

struct PhotonGatherBlock {
  // Positions 1..max(kG, kC): the photons the last search found (a gather's
  // or FindNearestPhotons'), and the distances of FindNearestPhotons' ones.
  std::vector<double> HeapDistances;
  std::vector<std::int32_t> HeapIndices;
  // Room for 2 max(kG, kC) + 64 candidates while a search runs. After
  // FindNearestPhotons its found photons are candidates 0..FoundCount - 1
  // (a gather may leave them among a few farther ones). As many
  // doubles for the distances alone while the nearest of many are
  // selected, then for the weights of the accepted photons.
  std::vector<PhotonCandidate> Candidates;
  std::vector<double> Scratch;
  std::vector<PhotonAcceptedEntry> Accepted;
  // [depth] lists of photon indices of the last search, entries 1..k, and
  // their squared distances from its point.
  std::array<std::vector<std::int32_t>, PhotonGatherDepths> PhotonPrevious, CausticPrevious;
  std::array<std::vector<double>, PhotonGatherDepths> PhotonPreviousDistances, CausticPreviousDistances;
  std::array<std::int32_t, PhotonGatherDepths> PhotonPreviousCount{}, CausticPreviousCount{};
  // [map][depth] where the listed search was made: its point, the largest
  // of the listed distances and the map's generation (0: none).
  struct PreviousSearch {
    Coords3 Point{};
    double Farthest2 = 0;
    std::uint32_t Generation = 0;
  };
  std::array<std::array<PreviousSearch, PhotonGatherDepths>, 2> PreviousSearches{};
  // Per PhotonLightIndex 1..n.
  std::vector<PhotonEstimate> Estimates;
  // Inside a supersampled pixel: per depth the hit of the last fresh gather
  // (point, GatherNormal, object) and its estimates, [depth * n + slot - 1].
  struct GatherKey {
    Coords3 Point{};
    Coords3 Normal{};
    std::int32_t Object = -1;
  };
  std::array<GatherKey, PhotonGatherDepths> GatherKeys{};
  std::vector<PhotonEstimate> EstimateCache;
  // The coverage grid, (g + 1) x (g + 1) cells.
  std::vector<std::uint8_t> Coverage;
  // Per map ([0] global, [1] caustic): the grid each coverage starts from,
  // the cells 1..g outside the disc already marked, its side and the count
  // of cells 1..g inside the disc.
  std::array<std::vector<std::uint8_t>, 2> CoverageStart;
  std::array<int, 2> CoverageStartSide{}, CoverageInside{};
  // The same cells 1..g inside the disc as one bit row per line (grids of
  // side up to 62), and the small disc of one photon's share for the last
  // accepted count, one row per line offset -span..span.
  std::array<std::array<std::uint64_t, 64>, 2> CoverageInsideRows{};
  std::array<std::array<std::uint64_t, 64>, 2> CoverageDiscRows{};
  std::array<int, 2> CoverageDiscCount{-1, -1}, CoverageDiscSide{};
  // Search state: the limit and its square, set together.
  double SearchLimit = 0;
  double SearchLimitSquared = 0;
  void SetSearchLimit(double limit) {
    SearchLimit = limit;
    SearchLimitSquared = limit * limit;
  }
  double FoundRadius = -1;
  std::int32_t FoundCount = 0;
};
inline std::array<PhotonGatherBlock, MaxRenderThreads + 1> PhotonGatherArrays;

// Sizes every thread's block for the gather counts and the photon lights.
void PreparePhotonGatherArrays(int threads, int globalCount, int causticCount, int lights);
// Empties every previous list (their indices are stale after a rebalance).
void ClearPhotonGatherHistory();
// Frees the blocks.
void FreePhotonGatherArrays();

// ---- Entry points ------------------------------------------------------------------

// Fills the thread's estimates of every photon light at p (n the shading
// normal, GatherNormal of the context the geometric one). With photon
// illumination on it returns their sum times SurfaceColour, else black.
Coords3 GatherPhotons(int thread, int hitObject, const Coords3& p, const Coords3& n);
// The photon-map light of one light at the current hit; visible is the
// light's factor (attenuation, cosine, cone) averaged over its shadow
// samples, blocked ones counting 0. The global half fills in what the
// direct light leaves: weight min((1 - visible) / density, 1).
Coords3 PhotonLightContribution(int thread, int light, double visible);

// ---- Search pieces -------------------------------------------------------------------

// The at most k photons of a map nearest to p within radius, into positions
// 1..count of the thread's held arrays (no first bound); returns the count.
int FindNearestPhotons(int thread, bool caustic, const Coords3& p, int k, double radius);
// The covered share of the estimate disc of the accepted photons, S the sum
// of their stored normals.
double PhotonDiscCoverage(int thread, bool caustic, int accepted, const Coords3& p, const Coords3& s);

}  // namespace hv
