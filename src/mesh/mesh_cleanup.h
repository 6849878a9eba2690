// Mesh clean-up after an import or a generator: welding coincident points,
// removing points no facet uses, and marking the edges between coplanar
// facets as hidden. Each works on one object's ranges and keeps the later
// objects' ranges and corner numbers consistent.
//
// Main thread only.
#pragma once

namespace hv {

// Merges each of the object's points into an earlier one whose x, y and z
// (PointX, PointY, PointZ) all differ by less than 0.00001; corners follow
// the kept point, and facets left with two equal corners are removed. The
// merged points are removed.
void WeldObjectPoints(int object);

// Removes the object's points that no facet of the object uses.
void RemoveUnusedPoints(int object);

// Edge marks by the angle between neighbouring facets: an edge shared by two
// facets whose plane normals meet at an angle whose cosine is at least
// `cosine` is hidden (its bit set in FacetEdgeLines of both facets). Edges
// hidden already stay hidden (a file may hide edges of its own). With
// showOthers (the edge-angle command) an edge is hidden when the cosine
// is above the threshold and shown otherwise; border edges keep their bits.
void MarkEdgesByAngle(int object, double cosine, bool showOthers = false);

// Deletes the object's facets with two equal corners, keeping the others in
// order with all their per-facet values; later objects' facets follow
// without a gap.
void RemoveDegenerateFacets(int object);

}  // namespace hv
