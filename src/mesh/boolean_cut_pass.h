// One pass of the mesh intersection: every scene facet of the cutter, in
// facet order, cuts the work facets of the other operand's copy that exist
// when its turn comes.
//
// Called on the main thread; the pass runs on up to RenderWorkerCount
// threads (at most 8), which read the scene and write only their own
// blocks' results.
#pragma once

#include <memory>

#include "mesh/boolean_cut.h"

namespace hv {

// The facets of one cutter that meet the common box, with their boxes in
// a grid: what a pass needs before it cuts. Reads the scene only.
struct BooleanCutters;
struct BooleanCuttersDeleter {
  void operator()(BooleanCutters* cutters) const;
};
using BooleanCuttersPtr = std::unique_ptr<BooleanCutters, BooleanCuttersDeleter>;

// Finds the facets of `cutter` meeting the box lo .. hi on up to `threads`
// threads; safe on a helper thread while nothing changes the scene.
BooleanCuttersPtr PrepareBooleanCutters(int cutter, const Vector3& lo, const Vector3& hi, int threads);
// The pass of CutWorkCopyByObject with cutters prepared for its box.
bool CutWorkCopyByCutters(const BooleanCutters& cutters, BooleanWorkCopy& copy);

// Cuts the copy by the facets of `cutter` that meet the box lo .. hi (the
// common box of the operands). The copy comes out exactly as cutting pair
// by pair in that order leaves it, at any thread count. Names the step in
// the progress window and polls the Cancel button; false when cancelled
// (the copy is then left as it was).
bool CutWorkCopyByObject(int cutter, BooleanWorkCopy& copy, const Vector3& lo, const Vector3& hi);

}  // namespace hv
