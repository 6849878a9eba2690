// Equal materials and their merging: the importers and the editor's merge
// command fold materials that differ in nothing that renders into one,
// remapping every layer that names a duplicate before it is deleted.
#pragma once

namespace hv {

// True when materials a and b (1..MaterialCount) render alike: every value
// that the kind and the switched-on features use agrees exactly (names,
// thumbnails and icons are never compared).
bool MaterialsEqual(int a, int b);
// Merges every material numbered first or above into the first earlier
// one (first or above) it equals: the layers naming the duplicate are
// remapped, the duplicate is deleted and CurrentMaterial follows it. The
// table shrinks when materials went.
void MergeDuplicateMaterials(int first);
// Each layer of the object's whole-object slot whose material equals
// another one takes the first such material, and its own copy is deleted.
// For materials that only this object names (an importer's fresh ones).
void MergeDuplicateMaterialsOfObject(int object);
// Deletes every material that no mesh or analytic object names in any
// slot; CurrentMaterial moves down with the deletions (not below 1).
void PurgeUnusedMaterials();

}  // namespace hv
