// The preparation's own joins of one point's facets (object_prep.cpp),
// seen by its tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/scene.h"

namespace hv {

// The normal of facet f's plane as the preparation stored it. The one
// place that knows how the planes are held.
inline void StoredPlaneNormal(int f, double& x, double& y, double& z) {
  const FacetPlane& plane = FacetPlanes[f];
  x = plane.NormalX;
  y = plane.NormalY;
  z = plane.NormalZ;
}

// The unit normal that the smoothing compares and sums: the stored plane
// normal over its length (left as it is when nearly 0). Made again from
// the plane wherever the joins read it, to the same bits as the
// preparation of the plane makes it, so that no array of unit normals is
// written and read back.
inline void NormaliseFacetNormal(double& x, double& y, double& z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length > 1e-9) {
    x /= length;
    y /= length;
    z /= length;
  }
}
inline void UnitFacetNormal(int f, double& x, double& y, double& z) {
  StoredPlaneNormal(f, x, y, z);
  NormaliseFacetNormal(x, y, z);
}

// Joins the facets listed at `point` (in the order listed) whose unit
// normals (UnitFacetNormal) are within the smoothing angle of cosine c, or all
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
