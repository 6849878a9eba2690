// Joining coincident points (weld), pulling selected points into their mean
// (merge) and removing repeated facets. Each takes out what it made
// redundant through the removal engines of facet_removal.h. Main thread
// only.
#pragma once

namespace hv {

// The weld command with WeldTolerance: in object mode every point of the
// chosen mesh objects takes part, otherwise only selected points. Facets
// left with two equal corners are removed. Records its undo step unless
// BooleanRunning is set; nothing when no point welded.
void WeldSelection();
// Welds every point of the chosen mesh objects at 0.00001; the tolerance
// and the selection level are restored afterwards.
void WeldSelectedObjectsTight();
// The merge command: per chosen object the first selected point moves to the
// mean of its selected points and absorbs the others.
void MergePointsToMean();
// The duplicate-facets command: facets whose corners coincide with another
// eligible facet's (in any order) are removed.
void RemoveDuplicateFacets();

// Facet g's corners coincide with f's in some order.
bool FacetsAreDuplicates(int f, int g);
// The points' x, y and z each differ by less than WeldTolerance.
bool FacetPointsCoincide(int p, int q);

// The coincidence sweep over points first..first+count-1 of one object:
// target[k] receives the absorbing point (global number) of point first+k,
// 0 when it stays. eligible(p) chooses the points that take part. Returns
// the number of points welded away.
template <class Eligible>
int FindCoincidentPoints(int first, int count, double tolerance, Eligible eligible, int* target);

}  // namespace hv

#include "mesh/weld_search.h"
