// The connected pieces of a boolean operand's surface after the cut and
// the weld. Two facets of the operand belong to one piece when they share
// an edge that no third facet uses, unless both ends of that edge lie on
// the other operand: the cut curve runs along such edges, so a piece never
// reaches across it. While the other operand is closed, every facet of a
// piece lies on the same side of it, and the inside classification can
// cast the rays of a few facets per piece instead of all of them.
//
// Reads the scene only; safe on a helper thread while nothing changes it.
#pragma once

#include <cstdint>
#include <vector>

namespace hv {

struct SurfacePieces {
  // Per facet of the object, in order from its first facet: its piece,
  // numbered 0 .. count - 1 in the order of each piece's first facet.
  std::vector<std::int32_t> piece;
  // Per facet: 1 when a corner lies on the other operand or an edge is
  // not shared by exactly two facets; such facets border a piece.
  std::vector<std::uint8_t> border;
  std::int32_t count = 0;
  // Every edge of the object is used by exactly two facets, once in each
  // direction: a closed surface with one orientation.
  bool closed = false;
};

// The pieces of object x's surface; "on the other operand" means within
// 0.00001 in every coordinate of one of o's points, as the weld has it.
void FindSurfacePieces(SurfacePieces& out, int x, int o);

}  // namespace hv
