// Dropping particles onto ground objects: a start point is lowered along
// -y onto the nearest facet of a shown ground object below it whose slope
// and landing height the system allows. Ground objects of more than 500
// facets are searched through an 8 x 8 grid over x and z built once per
// emitter step. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace hv {

constexpr int DropGridFacetLimit = 500;

// Per object: facets sorted by cell and each cell's first slot (cells
// 0..63, 64 the facets spanning cells, 65 the end).
struct DropGrid {
  std::vector<std::int32_t> Facets;
  std::array<std::int32_t, 66> Start{};
  std::uint64_t Mask = 0;
};

void BuildDropGrids();
// Lowers (x, y, z) onto the ground for system s, leaving out object
// `excluded` (0 none): true and y lowered to the landing point on success.
bool DropOntoGround(int excluded, int s, double x, double& y, double z);

}  // namespace hv
