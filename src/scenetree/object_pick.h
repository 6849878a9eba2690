// Picking whole objects through the current object group's selection: a
// pick from a viewport or from the light editor's lists.
#pragma once

namespace hv {

// Mode 1 with kind 1 or 4 switches the object's visibility; mode 1 with
// kind 2 shows, selects and activates it with its shown subtree; mode 2
// selects it alone. Ambient and parallel lights and the background never
// become the active object.
void ApplyObjectPick(int mode, int kind, int object);
// True for an existing object with a place in space: not an ambient or
// parallel light, not the background.
bool IsPlaceableObject(int object);

}  // namespace hv
