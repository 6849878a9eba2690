// Building the photon maps of a render: every light that takes part shoots
// its photons on all render threads, light after light, each photon
// followed through the scene by TracePhoton and stored in the maps of
// photon_map.h; then both maps are balanced. A later build, while maps
// kept from an earlier frame still stand, only balances them again.
//
// Threads: the main thread (1) shoots beside the workers 2..n; work is
// shared photon by photon through WorkCounter. Projection-map cells are
// single bytes marked with atomic compare-and-swap; the maps are written
// under the store lock. The progress window is touched only by the main
// thread.
//
// Contents: build state / per-thread photon state / progress window /
// entry points / samplers / photon path
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/scene.h"
#include "raytrace/object_prep.h"
#include "raytrace/ray_context.h"

namespace hv {

// ---- Build state ---------------------------------------------------------------

// The gather counts of the render settings, copied before the build.
inline std::int32_t PhotonGatherCountSetting = 400;
inline std::int32_t CausticGatherCountSetting = 120;
// The most photons one light shoots in one pass, whatever its record says.
constexpr std::int32_t MaxPhotonsPerLight = 100000000;

enum class PhotonLightKindValue : std::uint8_t { None, Parallel, Lamp, Spot, Area };
inline std::int16_t PhotonCurrentLight = 0;
inline PhotonLightKindValue PhotonLightKind = PhotonLightKindValue::None;
inline std::uint8_t CausticsActive = 0;
inline std::uint8_t PhotonShootingActive = 0;
inline std::int32_t PhotonBudget = 0;
inline std::atomic<std::int32_t> PhotonSequenceIndex{0};
inline std::atomic<std::int32_t> PhotonBounceSequenceIndex{0};
inline std::atomic<std::int32_t> PhotonProgressCounter{0};
inline std::int32_t PhotonProgressStep = 2500;
inline double PhotonSpotTangent = 0;
inline std::array<Coords3, 2> PhotonDiscAxes{};
// Per light: the power of one photon in each map and the light's number
// among the photon lights (1-based, 0 when it takes no part).
inline PerObject<float> CausticPhotonPower{};
inline PerObject<std::int32_t> PhotonLightIndex{};
inline std::int32_t PhotonLightCount = 0;

// Where the directions of the current light lead: 0 untouched, 1 nothing
// hit, 2 a plain surface, 3 a caustic-focus object that reflects or is
// transparent. 400 x 400 for a parallel light, 320 x 160 for a lamp or spot.
inline std::vector<std::uint8_t> PhotonProjectionMap;
inline std::int32_t PhotonProjectionWidth = 0;
inline std::int32_t PhotonProjectionHeight = 0;

// ---- Per-thread photon state ---------------------------------------------------

struct PhotonThreadState {
  std::int32_t PathLength = 0;
  std::int32_t PhotonBounceCount = 0;
  std::int32_t PassThroughs = 0;
  // Projection cell of a parallel light's photon, -1 when it has none.
  std::array<std::int32_t, 2> PhotonCell{-1, -1};
};
inline std::array<PhotonThreadState, MaxRenderThreads + 1> PhotonThreads;

// ---- Progress window -----------------------------------------------------------
// The render control installs these; while unset the build shows nothing.
struct PhotonProgressCalls {
  void (*Open)() = nullptr;
  // The light label, the bar's maximum and value.
  void (*SetLabel)(const std::string& text) = nullptr;
  void (*SetBar)(int maximum, int value) = nullptr;
  // Stored photons so far (global below 0: leave its label) and the time.
  void (*SetCounts)(int global, int caustic, const std::string& elapsed) = nullptr;
  // Lets waiting interface events run (Cancel, Esc).
  void (*Pump)() = nullptr;
  void (*Close)() = nullptr;
  // Texts 2, 3 and 4 of the window: "Shooting ", " photons of ", "Balancing".
  std::string ShootingText = "Shooting ", PhotonsOfText = " photons of ", BalancingText = "Balancing";
};
inline PhotonProgressCalls PhotonProgress;

// ---- Entry points --------------------------------------------------------------

// Shoots and balances at the first call of a render, rebalances at a later
// one; the render driver calls it before the first pass. A stop leaves the
// maps unbalanced (the driver then does not trace).
void BuildPhotonMaps();
// The current pass of PhotonCurrentLight on every photon thread.
void ShootPhotonsMainThread();
// Several photon threads claim this many numbers of the budget at a time.
constexpr std::int32_t PhotonClaimSize = 64;
// The end (past the last) of the claim that starts at number first: a pass
// spends numbers 1..budget - 1, so a claim from the budget on is empty.
std::int32_t PhotonClaimEnd(std::int32_t first, std::int32_t budget);
// elapsed seconds as hh:mm:ss (hours modulo 100).
std::string FormatPhotonTime(double seconds);

// ---- Samplers ------------------------------------------------------------------

// (The low-discrepancy numbers are shading.h's RadicalInverse2 and 7.)
Coords3 HaltonSphereDirection(int thread, std::uint32_t index);
Coords3 SpotPhotonDirection(const Coords3& axis);
// Disc point of the parallel light and the start and direction of its photon.
void ParallelLightPhotonStart(int thread, const Coords3& direction, Coords3& disc, Coords3& start);
// False when the light has no facet of any area.
bool AreaLightPhotonStart(int thread, int light, Coords3& start, Coords3& direction);
bool PhotonHitsCausticTarget(int light, const Coords3& start, const Coords3& direction);
// The projection cell of a direction of a lamp or spot (false: none).
bool PhotonDirectionCell(const Coords3& d, int& column, int& row);
bool IsPhotonDirectionUseful(int thread, int light, const Coords3& direction);
void MarkPhotonProjectionCell(int thread, int light, int value, const Coords3& direction);

// ---- Photon path -----------------------------------------------------------------

void TracePhoton(int thread, int light, bool specularOnly, int skipObject, const Coords3& start,
                 const Coords3& direction, double travelled, double currentIndex, Coords3 colour);

}  // namespace hv
