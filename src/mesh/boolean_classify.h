// Inside classification of the boolean operations: after the cut and the
// weld, each facet of an operand lies inside or outside the other operand.
// A facet's centre casts six axis rays against the other object's facets;
// it is inside when some ray hits and no ray meets the front side of the
// nearest facet it hits. The other object counts as a closed surface whose
// normals point outwards.
//
// While the other object is closed, the facets of one piece of the
// operand's surface (boolean_pieces.h) share one side of it: only the
// first facet of each piece, the facets along its border and a sample of
// the rest cast rays, and a piece whose casts disagree is classified facet
// by facet.
//
// The marks go to PointMark by global facet number (1 inside, 0 not).
// Called on the main thread; the rays of one pass are cast by up to
// RenderWorkerCount threads (at most 8), each marking only its own facets.
#pragma once

#include "mesh/boolean_cut.h"

namespace hv {

// One facet of the other object as the rays see it: its plane normal
// (V2 - V1) x (V3 - V1), not normalised, its constant and its corners.
struct ClassifyFacet {
  Vector3 n{};
  double d = 0;
  std::array<Vector3, 3> corners{};
};

// Sets every mark to 0, then classifies A's facets against B and B's
// against A. Polls the Cancel button between blocks of facets.
void ClassifyFacetsInside(int a, int b);
// Marks the facets of x that lie inside o; false when cancelled.
bool ClassifyFacetsAgainst(int x, int o);
// Axis ray from c along +axis (sign 1) or -axis (sign -1) against facet g
// whose den (n . direction) is given: true and nearest lowered on a hit at
// t >= 0.00001 closer than nearest (borders and corners count).
bool RayHitsFacet(const Vector3& c, int axis, int sign, double den, double& nearest, const ClassifyFacet& g);
// Whether the point lies inside object o by the same six rays (no box test).
bool PointInsideObject(const Vector3& c, int o);

}  // namespace hv
