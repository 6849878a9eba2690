// The per-render values of the sky, the air and the effects of the
// background, made once before each traced frame after the scene is in
// camera space, and the set-up and release of the star field and the
// volumetric cones around a render. Main thread.
#pragma once

namespace hv {

// Which air parts run, the sun lights and their far points, the fog's
// phase and the clouds' drift up to the current frame, the haze colour
// tinted by the lights, the world directions of the image corners, the
// height order of the cloud layers and the cloud detail.
void PrepareAtmosphere();
// A keyed background value (slot of the key's reals) at a frame: between
// the keys around it with their ease, `current` without keys.
double KeyedBackgroundReal(int slot, int frame, double current);
// A keyed cloud value of a layer at a frame, the same way.
double KeyedCloudValue(int value, int layer, int frame, double current);

}  // namespace hv
