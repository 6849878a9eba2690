// Bitmap materials at a hit: the colour, bump, reflection, transparency and
// alpha images of a layer projected through its placement (planar,
// cylindrical, spherical, box or the facets' own texture coordinates),
// the side of the surface that receives them, centring, tiling and
// clipping, and the texel lookups: nearest, a two-neighbour blend, or a
// box average on the image's smaller copies for distant surfaces.
//
// Every routine writes only the calling thread's RayContext and the lookup
// record it is handed; images and materials are read-only while a render
// runs.
#pragma once

#include <cstdint>

#include "core/scene.h"
#include "materials/layers.h"

namespace hv {

// One layer's lookup state.
struct BitmapLookup {
  int Thread = 1;
  int Material = 0;
  double Facing = 0;
  // RestNormal along the placement rows A, B, C.
  double NormalA = 0, NormalB = 0, NormalC = 0;
  double TextureU = 0, TextureV = 0;
  bool UvValid = false;
  bool DistanceBlurOn = false;
  int DistanceBlurLevel = 0;
  double TexelSizeA = 1, TexelSizeB = 1;
  // Results of the last lookup.
  bool LookupHit = false;
  double TexelValue = 0;
  Coords3 TexelColour{};
  // The layer's alpha from its alpha image, when it gave one.
  bool AlphaMapUsed = false;
  double MapAlpha = 0;
  double LayerEffectiveAlpha = 0;
};

// One bitmap layer (installed as EvaluateBitmapLayerCall).
void EvaluateBitmapLayer(int thread, const MaterialLayerEntry& entry, int object, int facet,
                         int sourceFacet, int material, bool full, double distance,
                         const Coords3& point, const Coords3& normal, double facing);

// Projection and side choice of one channel: the texel position (x, y),
// whether it is a facet-coordinate position, and the blur. False when this
// side gets nothing.
bool ProjectBitmapPoint(BitmapLookup& lookup, int channel, double a, double b, double c,
                        double& x, double& y, bool& uvPosition, bool& blurred, int& level);
// Maps and samples one channel: LookupHit and TexelValue or TexelColour.
bool LookupBitmapLayer(BitmapLookup& lookup, int channel, double a, double b, double c);
// Centring, tiling and clipping of a texel position: the integer form moves
// (ix, iy), the real form (x, y) and gives the texel in (ix, iy). False
// outside the image or the tile limits.
bool WrapBitmapCoordinates(int material, int channel, double& x, double& y, int& ix, int& iy,
                           bool realForm);
// The texel, or the box average at blur level `level` on the smaller copies.
void SampleBitmapBox(BitmapLookup& lookup, int channel, int ix, int iy, bool blurred,
                     int level);
// The texel blended with its horizontal and vertical neighbour by the
// fractions of the position.
void SampleBitmapBilinear(BitmapLookup& lookup, int channel, int ix, int iy, double fx,
                          double fy);
// The two-neighbour blend of an RGB texel (x, y) by the fractions of its
// position: the horizontal neighbour weighs 1.5 - f (f >= 0.5, the right
// one) or 0.5 + f (the left one), then the vertical one likewise; at the
// edge the neighbour wraps when tiling, else it is the texel itself. Each
// step rounds to whole bytes.
void BlendRgbNeighbours(const std::uint8_t* pixels, int width, int height, int x, int y,
                        double fx, double fy, bool tile, int rgb[3]);
// t - trunc(t) for t > 0, else t - trunc(t) + 1 (0 and negative whole
// numbers give 1): the wrap of facet texture coordinates.
double FacetCoordinateFraction(double t);

}  // namespace hv
