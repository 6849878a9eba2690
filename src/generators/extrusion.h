// The extrusion builder: rings of the profile along z (with taper, twist
// and bevelled first and last rings) or along a spring helix, side walls
// between the rings and front and back caps. Also the routines the lathe
// builder shares: saving and restoring the profile around a build, the
// editor variant's copy and the room reservation.
#pragma once

namespace hv {

// Builds object ObjectCount + 1 from the profile store and the extrusion
// parameters (profile_store.h); ObjectCount tells the caller whether it did.
void BuildExtrudedObject();
// The same extrusion, straight and untwisted, written onto the end of
// object ObjectCount (the points, facets and ranges that building it as a
// new object and joining that into ObjectCount would give), without the
// new object; the text's later parts. False when it did not build (or the
// sweep is a helix or twisted, or there is no object).
bool AppendExtrusionToLastObject();

// The first and last steps every builder shares: an editor build keeps
// the variant's copy and flattens its splines first, and the profile is
// given back at the end (the editor's through its copy).
void BeginProfileBuild();
void EndProfileBuild();
void SaveBuildProfile();
void RestoreBuildProfile();
// The editor's copy of its variant's profile (ProfileEditorVariant).
void SaveVariantProfile();
void RestoreVariantProfile();
// compute: the bevel inset of every polygon into ProfileInsetPoints and the
// profile; otherwise the stored inset is loaded into the profile.
void InsetProfile(bool compute);
// Reserves the room of the build; false (after reporting) when there is none.
bool ReserveBuildCapacity();
// The running bounds of a straight extrusion: the profile in x and y, the
// depth about 0 in z.
void SetExtrusionBounds();
// The side walls and the ring points of object ObjectCount.
void BuildExtrusionRings();

}  // namespace hv
