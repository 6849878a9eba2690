// Axis-aligned bounds of one object over one of its three point sets, the
// planes of facets, and the orientation of a new facet against the facet it
// shares an edge with.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// The running bounds: the bounds routines overwrite them, ResetBoundsAccumulator
// (edit/edit_mode.h) opens a scan that widens them over several objects, and
// callers read them right afterwards. Main thread only: workers take the
// by-value forms below.
inline double ObjectBoundsMinX = 0, ObjectBoundsMaxX = 0;
inline double ObjectBoundsMinY = 0, ObjectBoundsMaxY = 0;
inline double ObjectBoundsMinZ = 0, ObjectBoundsMaxZ = 0;

// Elements 1 and 2: the corners of the shared edge found by FlipFacetEdge, in
// the order in which the neighbouring facet runs through them.
inline std::array<std::int32_t, 3> SharedEdge{};

// The bounds of one object's points, returned by value: any thread.
// Empty (and all six values 0) when the object has no points in the arrays.
struct ObjectBounds {
  double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, MinZ = 0, MaxZ = 0;
  bool Empty = true;
};
// Over the current, display or frame-0 points.
ObjectBounds ObjectPointBounds(int object);
ObjectBounds ObjectDisplayBounds(int object);
ObjectBounds ObjectRestBounds(int object);

// The same into ObjectBoundsMinX..MaxZ, which an object without points
// leaves as they were (main thread).
void ComputeObjectBounds(int object);
void ComputeDerivedObjectBounds(int object);
void ComputeRestObjectBounds(int object);
// The object's box, box frame and centre (current, or derived) from the
// running bounds.
void StoreObjectBoundingBox(int object);
void StoreDerivedBoundingBox(int object);

// (B - A) x (C - A), not normalised, and d = n . A, from the display points;
// in camera space d < 0 means the facet faces the eye.
void ComputeFacePlane(int facet, double& nx, double& ny, double& nz, double& d);
// The same from the editable points of the current frame.
void ComputeFacePlaneAlt(int facet, double& nx, double& ny, double& nz, double& d);

// Orients newFacet (a facet of the object, normally its last) consistently
// with the first facet that shares an edge with it: the new facet takes the
// neighbour's position, reversed when it ran through the shared edge in the
// neighbour's direction, and the neighbour takes the new facet's position.
// Each facet keeps its own flag word and texture coordinates. Nothing
// changes when no facet shares two corners with it.
void FlipFacetEdge(int object, int newFacet);

// The exchange step: the new facet (reversed or not) goes to the neighbour's
// position and the neighbour to the new facet's.
void ExchangeWithNeighbourFacet(int neighbour, int newFacet, bool reverse);

// The edge bits of the source facet as they read after its corners are
// reversed (edges 1-2 and 2-3 change places, 3-1 stays), stored into the
// target facet.
void ReverseEdgeBits(int target, int source);
std::uint8_t ReversedEdgeBits(std::uint8_t bits);

}  // namespace hv
