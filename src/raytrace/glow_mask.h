// The glow mask and its star rasteriser: the sparkles, the light glows and
// star rays of the lens flares and the light editor's flare preview draw
// their soft shapes into an 8-bit intensity image of the render's size
// (0 nothing, 255 full) and then add a colour into the image by it.
// Star rays are shaded triangles in render space, clipped against the view
// cone, projected and scan-converted with anti-aliased edges; a cell only
// ever rises (max of old and new).
//
// Main thread: the post effects run after the workers have finished.
#pragma once

#include <cstdint>
#include <vector>

#include "core/scene.h"
#include "raytrace/render_buffers.h"

namespace hv {

// The mask: the render's effect coverage buffer, RenderWidth x
// RenderHeight.
inline std::vector<std::uint8_t>& GlowMask = EffectCoverageBuffer;
// Set by the light editor while it draws its flare preview: the fills then
// ask for no progress.
inline std::uint8_t LightPreviewDrawing = 0;

// The projected corners of the polygon last clipped and their intensities.
struct GlowPolygon {
  int Count = 0;
  double X[9] = {}, Y[9] = {};
  double Intensity[9] = {};
};

// Clears the mask (sized to the image when it is not).
void ClearGlowMask();
// A star of `rays` rays (iterations + 1 sets, each later set between the
// rays of the one before, 0.94 as long) of the given size (scene units) at
// the render-space centre; width in percent of the ray length, angle in
// degrees. With `random` the rays jitter from the seeded generator.
void DrawStarRays(double size, int rays, int iterations, bool random, int seed,
                  double widthPercent, double angle, const Coords3& centre);
// Clips the render-space triangle against the view cone and projects it.
GlowPolygon ClipAndProjectGlowPolygon(const Coords3& a, const Coords3& b, const Coords3& c,
                                      double ia, double ib, double ic);
// Scan-converts the polygon into the mask row by row or column by column.
void FillPolygonRows(const GlowPolygon& polygon);
void FillPolygonColumns(const GlowPolygon& polygon);
// Adds the colour (bytes) by the mask into the square of `size` pixels
// around (x, y) and shows those rows.
void AddGlowMaskToImage(int x, int y, int size, int red, int green, int blue);

// The opacity of the air between the camera and the render-space point
// (0 without fog or atmosphere) and the air's colour.
double AirOpacityTo(int thread, const Coords3& p, Coords3& airColour);

// Shows one row of the render window when it belongs to the shown field.
void ShowEffectRow(int y);
// Lets events run and the progress move; true when the render was stopped.
bool EffectStopped();

}  // namespace hv
