// Cached subdivision levels of the objects whose subdivision is on. Level 0
// is a copy of the object's display points and facets; level i + 1 is level
// i refined by the Loop rules over every facet: the points of level i (same
// numbers, smoothed) followed by one edge point per edge of level i in
// edge-list order, and four facets per facet of level i in the order of
// SplitFacet (a degenerate facet is carried over as one). The viewports draw
// their level straight from the cache; a render or an export swaps its level
// into the global arrays and restores the editable meshes afterwards.
//
// Field names: ObjectRecord::SubdivisionEditLevel holds ">SDOL", the level
// count of renders and exports; SubdivisionRenderLevel holds ">SDOLV", that
// of the viewports.
//
// Main thread only; render workers read the swapped arrays between a swap
// and its restore.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/scene.h"
#include "mesh/subdivision.h"

namespace hv {

constexpr int SubdivisionLevelCount = 6;  // levels 0..5
constexpr int SubdivisionLevelMax = 5;

struct SubdivisionCacheLevel {
  std::vector<Vec3d> Points;          // display positions
  std::vector<Vec3d> Points0;         // from the frame-0 points (after a refresh with them)
  std::vector<std::uint32_t> Flags;   // level 0, after a refresh with the frame-0 data
  std::vector<WorkFacet> Facets;      // corners are level-relative
  std::vector<WorkEdge> Edges;        // levels below the top: NewPoint is the edge point above
  PointRings Rings;                   // levels below the top
};

struct SubdivisionCache {
  std::array<SubdivisionCacheLevel, SubdivisionLevelCount> Levels;
};

// Per object; null without a cache. Moved with the objects, cleared for a
// copy (the mesh state owner's slot operations, install.h).
inline PerObject<std::unique_ptr<SubdivisionCache>> ObjectSubdivCache;

// 255 from a swap until the caller has restored the meshes.
inline std::uint8_t SubdivMeshesSwapped = 0;

// The level counts of renders and exports and of the viewports, 1..5 (a
// count outside that, from an older file, reads as the nearest).
int RenderSubdivisionLevels(int object);
int ViewportSubdivisionLevels(int object);

// Builds levels 0..max(both counts) of a subdivided object (nothing when its
// subdivision is off). Without memory for a level the partial levels are
// freed and the object has no cache.
void BuildSubdivisionCache(int object);
// Recomputes the levels up to the viewport (viewports) or render count
// after points moved, through the stored edges and rings; facets also
// refreshes flags, texture coordinates and smoothing, frame0 the frame-0
// positions and the point flags. Nothing when the count exceeds the cache.
void UpdateSubdivisionCache(int object, bool facets, bool viewports, bool frame0);
// UpdateSubdivisionCache on every subdivided object whose ObjectChanged is 1.
void RefreshAllChangedCaches(bool facets, bool viewports, bool frame0);
// The derived-geometry pass's step for a changed object: update its cache,
// or build one when it has none.
void RefreshSubdivisionAfterChange(int object);
// Frees the cached levels of the object, cached count 0.
void FreeSubdivisionCache(int object);
// The same for every used slot (at exit and before a read).
void FreeAllSubdivisionCaches();

// A cached level's counts: false when the object has no such level.
bool SubdivisionLevelCounts(int object, int level, int* points, int* facets);
// The counts the hierarchy statistics and the properties dialog show: those
// of the cached level max(both counts), else the object's own.
void ShownMeshCounts(int object, int* points, int* facets);

// The swap for a render (forExport false: the objects shown in the current
// group, or those of the animation render) or an export (every subdivided
// object with a cache); limit chooses, for the 3DS format, the highest level
// whose counts fit 16 bits. Records which objects went in at which level.
// False when there was no room: nothing is replaced (the caller reports it).
bool SwapInSubdividedMeshes(bool forExport, bool limit);
// Puts back the meshes the last swap replaced, from the list the swap
// recorded.
void RestoreEditableMeshes(bool forExport);
// The callers' end of a swap: restore when swapped, fit the arrays, clear
// the flag.
void EndSubdividedSwap(bool forExport);
// 3DS export with limit: true when some swapped object's level still has
// more than 65,535 points or facets (level 1 taken all the same).
bool SwapExceededShortCounts();
// The cached level the viewports show for a subdivided object (its
// viewport count, or the highest cached below it), building the cache of
// an object whose subdivision was just switched on or read with it on;
// null when its subdivision is off or there is no memory for the levels.
const SubdivisionCacheLevel* ViewportSubdivisionLevel(int object);
// The viewports' swap around a shaded draw: the viewport level of every
// subdivided object shown in the current group, except those with a point
// or facet selection. False when nothing was swapped (also while another
// swap is in force); the arrays keep their room until the next fit.
bool SwapInViewportSubdivision();
void RestoreViewportSubdivision();
// Swaps the cached viewport levels in for the life of the object.
class ViewportSubdivisionSwap {
 public:
  explicit ViewportSubdivisionSwap(bool on)
      : swapped_(on && SwapInViewportSubdivision()) {}
  ~ViewportSubdivisionSwap() {
    if (swapped_) RestoreViewportSubdivision();
  }
  ViewportSubdivisionSwap(const ViewportSubdivisionSwap&) = delete;
  ViewportSubdivisionSwap& operator=(const ViewportSubdivisionSwap&) = delete;

 private:
  bool swapped_;
};

// The subdivided mesh of an object as the viewports read it: points as x, y, z triples, and per
// facet, in records FacetBytes long, its three corners (point numbers from
// 0), its flag word (material slot and selection, as FacetFlags), the
// texture coordinates of its corners (u, v of corners 1..3 of set A, then
// of set B) and its flat mark (as FacetSmoothOff).
struct CachedMeshView {
  int PointCount = 0;
  const double* Xyz = nullptr;
  int FacetCount = 0;
  const std::uint8_t* Facets = nullptr;
  std::size_t FacetBytes = 0;
  std::size_t CornersAt = 0, FlagsAt = 0, UvAt = 0, SmoothOffAt = 0;

  const std::int32_t* Corners(int f) const {
    return reinterpret_cast<const std::int32_t*>(Facets + std::size_t(f) * FacetBytes + CornersAt);
  }
  std::uint32_t Flags(int f) const {
    return *reinterpret_cast<const std::uint32_t*>(Facets + std::size_t(f) * FacetBytes + FlagsAt);
  }
  const float* Uv(int f) const { return reinterpret_cast<const float*>(Facets + std::size_t(f) * FacetBytes + UvAt); }
  std::uint8_t SmoothOff(int f) const { return Facets[std::size_t(f) * FacetBytes + SmoothOffAt]; }
};

// The viewport level of an object (ViewportSubdivisionLevel) seen as
// above; false when it has none.
bool CachedViewportMesh(int object, CachedMeshView* mesh);

}  // namespace hv
