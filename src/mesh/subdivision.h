// Subdivision of mesh objects, and the working copies of one object's mesh
// that the subdivision, the crack filling and the subdivision cache share.
//
// Point and facet numbers inside the working copies are object-relative and
// start at 0. Facets with two equal corners (from imports or cuts) take no
// part in the edge list: they have no edges, are never split and are copied
// as they are, so no side of any facet refers to a missing edge.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace hv {

struct WorkPoint {
  double X = 0, Y = 0, Z = 0;
  std::uint32_t Flags = 0;
};

struct WorkFacet {
  std::array<std::int32_t, 3> Corner{};
  // Edge of side corner 1-2, 2-3, 3-1; -1 for the sides of a degenerate facet.
  std::array<std::int32_t, 3> Edge{-1, -1, -1};
  std::uint32_t Flags = 0;
  // u, v of corners 1..3 of set A, then of set B.
  std::array<float, 12> Uv{};
  std::uint8_t EdgeLines = 0;
  std::uint8_t SmoothOff = 0;
};

struct WorkEdge {
  std::int32_t Low = 0, High = 0;
  std::int32_t NewPoint = -1;
  std::int32_t FirstFacet = -1, SecondFacet = -1;
};

// The neighbours of every point in edge-list order: those of point p are
// Neighbour[Start[p] .. Start[p + 1] - 1]; Boundary[p] is 1 when one of its
// edges has no second facet.
struct PointRings {
  std::vector<std::int32_t> Start;
  std::vector<std::int32_t> Neighbour;
  std::vector<std::uint8_t> Boundary;
  int Count(int p) const { return Start[std::size_t(p) + 1] - Start[std::size_t(p)]; }
};

struct Vec3d {
  double X = 0, Y = 0, Z = 0;
};

// 255 while the smoothing subdivision runs, else 0.
inline std::uint8_t SubdivSmoothMode = 0;
// 255: points on open borders keep their place (the pop-up's first item).
inline std::uint8_t SubdivKeepHardEdges = 0;

// ---- Working copies ---------------------------------------------------------

std::vector<WorkPoint> CopyPointsToWork(int object);
std::vector<WorkFacet> CopyFacetsToWork(int object);
bool IsDegenerateFacet(const WorkFacet& facet);
// The distinct edges of the facets, paired by sorting the sides by their
// lower point; degenerate facets contribute none.
std::vector<WorkEdge> BuildEdgeList(const std::vector<WorkFacet>& facets);
// Fills the edge numbers of every facet from the edge list.
void LinkFacetEdges(const std::vector<WorkEdge>& edges, std::vector<WorkFacet>& facets);
PointRings BuildPointRings(int pointCount, const std::vector<WorkEdge>& edges);

// ---- Loop rules -------------------------------------------------------------

// beta(k) = (1/k)(0.625 - (0.375 + 0.25 cos(2 pi / k))^2).
double LoopBeta(int k);
// The vertex rule for point p of `in`: keep when it has fewer than three
// edges or is a boundary point with keepBoundary; a boundary point uses its
// boundary neighbours (fewer than two: kept); six neighbours 0.625/0.0625.
Vec3d LoopVertexPoint(const Vec3d* in, const PointRings& rings, int p, bool keepBoundary);
// The edge rule: with both facets split 3/8, 3/8, 1/8, 1/8 of the ends and
// the opposite corners, otherwise the midpoint.
Vec3d LoopEdgePoint(const Vec3d* in, const WorkEdge& edge, const std::vector<WorkFacet>& facets,
                    bool bothSplit);
// The four children of a facet split at its edges' new points (the
// parent's flags and smooth off, texture coordinates by corner and
// midpoint when hasUv, edge lines 0).
void SplitFacet(const WorkFacet& parent, const std::vector<WorkEdge>& edges, bool hasUv, WorkFacet* children);

// ---- The subdivide steps -----------------------------------------------------

// Midpoint edge points of the edges to split (object level: every edge;
// facet level: edges with a selected facet); sets their NewPoint.
std::vector<WorkPoint> SplitEdgesAtMidpoints(int object, const std::vector<WorkPoint>& points,
                                             std::vector<WorkEdge>& edges, const std::vector<WorkFacet>& facets);
// The same with the Loop rules of the smoothing variant.
std::vector<WorkPoint> SmoothAndSplitEdges(int object, const std::vector<WorkPoint>& points,
                                           std::vector<WorkEdge>& edges, const std::vector<WorkFacet>& facets,
                                           const PointRings& rings);
// Splits the facets to split (s of them) in four; the others are copied.
std::vector<WorkFacet> SplitFacetsInFour(int object, const std::vector<WorkEdge>& edges,
                                         const std::vector<WorkFacet>& facets, int toSplit);
// Writes the object's new mesh back into the scene arrays and shifts the
// later objects (room reserved by the caller). Null points: the points stay
// as they are.
void WriteBackMesh(int object, const std::vector<WorkPoint>* points, const std::vector<WorkFacet>& facets);

// Subdivides every chosen mesh object; the variant comes from
// SubdivSmoothMode. The caller shows the busy pointer, redraws and records
// the undo step (the commands are in edit/subdivide_command.h).
void SubdivideSelectedObjects();

}  // namespace hv
