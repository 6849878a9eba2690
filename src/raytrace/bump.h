// Bump of the material layers: the octave-noise bump, the roughness and
// the animated waves of volume layers (summed along the placement axes of
// the layer, VolumeWork), and the slope of a bitmap layer's bump image.
//
// Every routine writes only the calling thread's RayContext and the sums
// it is given.
#pragma once

#include "raytrace/procedural_textures.h"
#include "raytrace/texture_layers.h"

namespace hv {

// The wave height field's normal over the placement plane (u, w): replaces
// the three sums.
void ComputeWaveBump(int thread, int material, double u, double w, double& a, double& b,
                     double& c);
// How far the material's waves have drifted at the frame (1 unless they
// are animated), in placement units.
double WaveTravel(int material, int frame);
// Noise bump of bump kinds 4 and 5 (distorted or undistorted coordinates).
void AddNoiseBump(VolumeWork& work);
// The material's roughness on the undistorted coordinates.
void AddRoughness(VolumeWork& work);
// The bump image's slope at the placement coordinates; (nA, nB, nC) holds
// the normal along the placement rows and receives the bump vector. False
// when the image gives no slope there.
bool LookupBitmapBump(BitmapLookup& lookup, double a, double b, double c, double& nA,
                      double& nB, double& nC);

}  // namespace hv
