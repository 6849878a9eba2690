// The boolean commands on the two mesh objects selected in the current
// object group (menu ids 224..229): join, union, A minus B, B minus A,
// intersection and split. A is the object that receives the result.
//
// Main thread only; the command runs modally.
#pragma once

namespace hv {

// Runs command 224..229: checks and orders the operands, asks, prepares,
// runs the driver in the progress window, fills holes, refreshes and
// records the undo step, or after a cancel restores the scene.
void RunBooleanCommand(int id);
// The operands in hierarchy order (the first selected is a, the last b),
// ordered for the command. False when the command must not run; an operand
// that is not a plain mesh queues the invalid-operand message first.
bool CheckBooleanOperands(int id, int& a, int& b);
// Asks whether to go on with A receiving the result.
bool ConfirmBooleanOperation(int a);

// The facet deletion steps by the inside marks (PointMark per facet).
void DeleteFacetsForUnion(int a, int b);
// A minus B: B's kept facets are turned over.
void DeleteFacetsForDifference(int a, int b);
void DeleteFacetsForIntersection(int a, int b);

}  // namespace hv
