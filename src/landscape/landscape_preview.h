// The landscape preview: the height grid as a top view, one pixel per grid
// point, coloured by the landscape colour map at its relative height and
// optionally shaded by a fixed light; clipped points are blue, and the
// planet formation shows its poles and seam as the planet mesh has them.
// The coloured grid (LandscapePreviewBuffer) is also the thumbnail of
// landscape files.
// The tool window draws it (editors/landscape/landscape_tool.h).
//
// Main thread only.
#pragma once

#include <array>

namespace hv {

// The fixed light and the ambient level of the shading.
constexpr std::array<double, 3> LandscapeLightVector = {-0.5, -0.70710678118, 0.5};
constexpr double LandscapeAmbientLevel = 0.15;

// Recolours LandscapePreviewBuffer from the heights (headless).
void RecolourLandscapePreview();
// The unit normal at grid point (x, z), summed over the mesh triangles
// around it (it points down on level ground: y < 0).
void ComputePreviewNormal(int x, int z, double& nx, double& ny, double& nz);
// The height of grid point (x, z) as the planet mesh blends it: the left
// quarter of a row into its right end, the rows near the poles into the
// pole rows' means m1 and mH.
double PlanetBlendedHeight(int x, int z, double m1, double mH);
// Mean height of grid row z.
double LandscapeRowMean(int z);

// The picture of the grid in a frame: its size and offset (centred).
struct LandscapePicture {
  int Width = 0, Height = 0, Left = 0, Top = 0;
};
// As the preview draws it: scale min(frame w / W, frame h / H), sizes
// rounded to the nearest integer.
LandscapePicture PreviewPicture(int frameWidth, int frameHeight);

}  // namespace hv
