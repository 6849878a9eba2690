// The boolean result drivers: each strings together the steps of one
// boolean command between the command's preparation and its undo step.
// Union, difference and intersection: cut, weld, classify, delete, join;
// split: cut and weld; join: join and weld.
//
// Main thread only, inside RunBooleanCommand (BooleanRunning set).
#pragma once

namespace hv {

void RunBooleanJoin(int a, int b);
void RunBooleanUnion(int a, int b);
// A minus B (the command passes B minus A with the operands exchanged).
void RunBooleanDifference(int a, int b);
void RunBooleanIntersection(int a, int b);
void RunBooleanSplit(int a, int b);

// Welds the coincident points (0.00001) of every selected mesh object of
// the current group after clearing the point and facet selection.
void WeldBooleanOperands();
// Deletes the selected facets of the selected meshes that have a
// sub-selection, then the selected points no remaining facet uses; a mesh
// left without facets is deleted as an object.
void DeleteSelectedBooleanFacets();
// Closes the holes of the object's mesh: each loop of edges used by one
// facet only gets new facets, in passes while a pass still finds one.
void FillBooleanHoles(int object);

}  // namespace hv
