// The mesh of a new bone: a four-sided double pyramid made by the lathe
// builder, which the bone tool then places and turns.
#pragma once

namespace hv {

// Builds object ObjectCount + 1, named "BONE" (made unique), centred on the
// origin along y: for a length h >= 1 a spindle from y = h/2 (its base) to
// y = -h/2 (its tip) whose widest ring, of radius h/12, lies h/6 below the
// base, and whose falloff radii grow to at least h/6 and h/4; for h < 1 a
// diamond of radius 10. Reports the object limit (nothing built). The
// lathe's own parameters are given back. True when the object was made.
bool BuildBoneMesh(double h);

}  // namespace hv
