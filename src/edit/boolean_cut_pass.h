// One pass of the mesh intersection: every scene facet of the cutter, in
// facet order, cuts the work facets of the other operand's copy that exist
// when its turn comes.
//
// Called on the main thread; the pass runs on up to RenderWorkerCount
// threads (at most 8), which read the scene and write only their own
// blocks' results.
#pragma once

#include "edit/boolean_cut.h"

namespace hv {

// Cuts the copy by the facets of `cutter` that meet the box lo .. hi (the
// common box of the operands). The copy comes out exactly as cutting pair
// by pair in that order leaves it, at any thread count. Names the step in
// the progress window and polls the Cancel button; false when cancelled
// (the copy is then left as it was).
bool CutWorkCopyByObject(int cutter, BooleanWorkCopy& copy, const Vector3& lo, const Vector3& hi);

}  // namespace hv
