// The preparation's own joins of one point's facets (object_prep.cpp),
// seen by its tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hv {

// Joins the facets listed at `point` (in the order listed) whose unit
// normals (WorkRealX..Z) are within the smoothing angle of cosine c, or all
// of them with joinAll: each adds its normal into the other's corner normal
// there, and a joined non-coplanar pair clears both smooth marks. The
// plain form reads everything from the arrays; JoinPointFacets gathers a
// few facets' inputs first and comes to the same bits. Each listed facet's
// corner normals start as its unit normal in floats, as the preparation of
// its plane leaves them: JoinPointFacets starts its sums from the unit
// normal rather than reading the corners back.
void JoinPointFacetsDirect(int point, const std::int32_t* facets, std::size_t count, double c, bool joinAll);
void JoinPointFacets(int point, const std::int32_t* facets, std::size_t count, double c, bool joinAll);

}  // namespace hv
