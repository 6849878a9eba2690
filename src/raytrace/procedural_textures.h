// Volume materials at a hit: the pattern of two colours (tiles and
// checkerboard, stripes, rings, spheres, a colour-map gradient, a noise
// blend) in the layer's placement, with sine and noise distortion, soft
// edges and the fade to the pattern's average colour with distance; the
// landscape colour layers and the layer's bump (bump.h) are gathered here
// too.
//
// Every routine writes only the calling thread's RayContext; materials and
// the noise tables are read-only while a render runs.
#pragma once

#include "core/scene.h"
#include "materials/layers.h"

namespace hv {

// The work values of one volume layer: the pattern coordinates, the edge
// blend of the soft edges and the layer's bump sums along the placement
// axes.
struct VolumeWork {
  int Thread = 1;
  int Material = 0;
  bool Full = false;
  bool SoftOn = false;
  double SoftWidth = 0;
  double U = 0, V = 0, W = 0;  // before any distortion
  double u = 0, v = 0, w = 0;
  double Noise = 0;
  double EdgeBlend = 0;
  bool EdgeBlendOn = false;
  double A = 0, B = 0, C = 0;
};

// Everything of a volume layer after its plain values (installed as
// VolumePatternCall): pattern, distance fade, landscape layers and bump.
void EvaluateVolumePatterns(int thread, const MaterialLayerEntry& entry, int object, int facet,
                            int sourceFacet, int material, bool full, double distance,
                            const Coords3& point, const Coords3& normal, double facing);

// The layer's placement coordinates of a texture-space point.
void PlacementCoordinates(const MaterialLayerEntry& entry, const Coords3& point, double& a,
                          double& b, double& c);

// The pattern routines: true for the second colour. They may move u, v, w.
bool EvaluateTilePattern(VolumeWork& work);
bool EvaluateStripePattern(VolumeWork& work);
bool EvaluateRingPattern(VolumeWork& work);
bool EvaluateSpherePattern(VolumeWork& work);
// These two write SurfaceColour themselves.
void EvaluateGradientPattern(VolumeWork& work);
void EvaluateNoiseBlendPattern(VolumeWork& work);

// The colour a material's pattern averages to, 0..1.
Coords3 ComputePatternAverageColour(int material);
// The growth of the distance blur per pixel size for a smoothing strength
// 1..100: 0.1 at 1, 4.0 at 100.
double TextureSmoothingFactor(int strength);

// The edge steps of the soft pattern edges (position t 0..1, half width h);
// count is the number of steps taken for the pixel so far.
void SoftenCheckerEdge(VolumeWork& work, double t, double h, int& count);
void SoftenJointEdge(VolumeWork& work, double t, double h, int& count);

}  // namespace hv
