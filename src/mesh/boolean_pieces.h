// The connected pieces of a boolean operand's surface after the cut and
// the weld. A facet with a corner on the other operand, or with an edge
// that not exactly two facets share, is a border facet: the cut curve runs
// through such facets, with the slivers of the cut. Two other facets
// belong to one piece when they share an edge. While the other operand is
// closed, every facet of a piece lies on the same side of it, and the
// inside classification can cast the rays of a few facets per piece (and
// of every border facet) instead of all of them.
//
// Reads the scene only; safe on a helper thread while nothing changes it.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace hv {

struct SurfacePieces {
  // Per facet of the object, in order from its first facet: its piece,
  // numbered 0 .. count - 1 in the order of each piece's first facet.
  std::vector<std::int32_t> piece;
  // Per facet: 1 for a border facet, which is a piece of its own.
  std::vector<std::uint8_t> border;
  std::int32_t count = 0;
  // As many facets run along each edge one way as the other, but where
  // both ends lie on the other operand: a closed surface with one
  // orientation.
  bool closed = false;
};

// The operands of the running cut whose surfaces were closed before it
// (0: not closed), set by the boolean drivers after the cut and read while
// BooleanRunning is set; RunBooleanCommand clears them. A cut only divides facets, so such an
// operand stays closed but for the rounding of its slivers along the
// curve.
inline int BooleanClosedBeforeCut[2] = {0, 0};

// The pieces of object x's surface; "on the other operand" means within
// 0.00001 in every coordinate of one of o's points, as the weld has it.
// onSurface(x, y, z), when given, tells further points of x that lie on
// o's surface (inside one of its facets rather than at one of its points);
// it is called from up to `threads` threads at once, and the pieces are
// the same at any thread count.
void FindSurfacePieces(SurfacePieces& out, int x, int o,
                       const std::function<bool(double, double, double)>& onSurface = {}, int threads = 1);
// Whether the object's surface is closed on its own (as `closed` above).
bool SurfaceIsClosed(int object);
// The directed edges (global point numbers, sorted) of the object's facets
// that no other facet has, either way: the rims of its holes. False, and
// nothing listed, when a corner leaves the object's point range.
bool FindUnsharedEdges(int object, std::vector<std::pair<std::int32_t, std::int32_t>>& edges);

}  // namespace hv
