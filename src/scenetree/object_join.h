// Joining one mesh object into another (the boolean operations and the 3D
// text tool), and the small prompt for the joined object's name.
//
// Main thread only.
#pragma once

namespace hv {

// Clears every point and facet selection, joins source into target, makes
// the target the active object of the current group, marks every object
// changed, asks for the target's name and marks the scene modified.
void JoinObjects(int target, int source);
// Appends the source's points and facets (with their flags, edge, shading
// and texture values and its named groups) to the target and deletes the
// source. target is lowered by one when the source came before it.
void JoinObjectInto(int& target, int source);
// The modal prompt for the object's name; returns with a non-empty name.
// Without a shown main window the name stands.
void AskJoinedObjectName(int object);

}  // namespace hv
