// Landscape colour layers of a volume material: up to three layers that
// paint over the surface colour below (or above) a relative height of the
// object and on faces flatter than a slope limit, with soft borders,
// noise-jittered limits, two-colour noise mixing, patches, a snow look and
// a noise distortion of the normal.
//
// Writes only the calling thread's RayContext and the caller's bump sums.
#pragma once

#include "core/scene.h"

namespace hv {

// Runs inside the volume layer after its pattern colour. (U, V, W) are the
// undistorted placement coordinates, blur the distance blur (0 none), (a,
// b, c) the layer's bump sums along the placement axes; damping asks for
// the bump below to fade where a layer covers.
void EvaluateLandscapeLayers(int thread, int object, int material, double distance, double blur,
                             const Coords3& point, const Coords3& normal, double U, double V,
                             double W, bool damping, bool full, double& a, double& b, double& c);

// The coverage of a layer by the relative height t alone (1 full, 0 none).
double LandscapeHeightCover(double t, double heightLimit, double heightBlend);
// The coverage factor of the slope: steepness q (degrees from horizontal)
// against the limit p and its blend.
double LandscapeSlopeCover(double q, double p, double slopeBlend);

}  // namespace hv
