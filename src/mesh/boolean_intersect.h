// Mesh intersection: two mesh objects are cut along each other so that both
// carry points and edges along their common intersection curve. The cut is
// done on work copies; only when both passes finished are the grown meshes
// written back into the scene, each in its own object's range, with every
// later object's range moved up. A cancelled or failed cut leaves the scene
// as it was.
//
// Main thread only.
#pragma once

#include <functional>

#include "mesh/boolean_cut.h"

namespace hv {

// The work copies of the running cut (empty outside IntersectMeshes).
inline BooleanWorkCopy BooleanWorkA, BooleanWorkB;

// Cuts A and B along each other. Sets BooleanCutMade to 255 when cut
// geometry was written back. When no facet pair crosses but one operand
// encloses the other, sets BooleanNestedOperands instead and changes
// nothing. Otherwise queues the no-intersection (or out-of-memory) message.
// On every path but success and nesting it closes the progress window.
// sceneAboutToChange, when given, is called once after the cut passes and
// before anything in the scene is written (helpers reading the scene
// meanwhile finish there).
void IntersectMeshes(int a, int b, const std::function<void()>& sceneAboutToChange = {});

// The facet pair tests of the two passes on the running work copies: A's
// scene facet against B's work facet k, and A's work facet k against B's
// scene facet. True when the work facet was replaced.
bool CutWorkFacetB(int facetOfA, int k);
bool CutWorkFacetA(int k, int facetOfB);
// Splits a work facet of A's or B's copy along the line L + s c.
bool RetriangulateWorkFacetA(const Vector3& l, const Vector3& c, int k);
bool RetriangulateWorkFacetB(const Vector3& l, const Vector3& c, int k);

// Writes a grown work copy back into its owner's ranges (later objects move
// up with every per-point and per-facet array; new points take their
// coordinates as rest and display state too). The caller has reserved room.
void WriteBackWorkCopy(const BooleanWorkCopy& copy);

}  // namespace hv
