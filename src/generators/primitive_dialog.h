// The new-primitive dialog: a picture of the primitive, up to three size
// fields, for the lathe-built meshes a segments slider with the counts it
// gives, cancel and create.
#pragma once

#include <string>

namespace hv {

// The count text the dialog shows for slider value n ("Pnt: 392     Fac:
// 780     Seg: 30" for a sphere of 15); empty for primitives without a
// slider. r1 and r2 are fields 1 and 2 (the tube's radii).
std::string PrimitiveCountText(int primitiveId, int n, double r1, double r2);
// Runs the generator of the primitive with the field values and slider.
void CreatePrimitive(int primitiveId, double f1, double f2, double f3, int s);

}  // namespace hv
