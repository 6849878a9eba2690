// Whether an object's materials can make its surface transparent: the
// render set-up marks such objects so that the casters ask the material
// before they accept a hit on them.
#pragma once

namespace hv {

// With transparency rendering on (`transparencyOn`): true when a layer of
// any slot 0..NamedGroupCount of the object names a material whose
// transparency is switched on and either above 0.01 or, for a bitmap
// material, given by its transparency image.
bool ObjectHasTransparency(int object, bool transparencyOn);

}  // namespace hv
