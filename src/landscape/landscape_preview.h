// The landscape preview: the height grid as a top view, one pixel per grid
// point, coloured by the landscape colour map at its relative height and
// optionally shaded by a fixed light; clipped points are blue, and the
// planet formation shows its poles and seam as the planet mesh has them.
// The coloured grid (LandscapePreviewBuffer) is also the thumbnail of
// landscape files.
//
// Also what the dialog host calls while the tool is open in host window 4:
// the preview work that the brush leaves for the next mouse move over the
// host, and the recent-folder choice.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// Set by the brush while the mouse works over the preview: the outline is
// shown, a stroke is under way, the height text is shown. The host's mouse
// move (the pointer has left the preview) wipes them.
inline std::uint8_t LandscapePreviewPending = 0;
inline std::uint8_t LandscapeSnapshotPending = 0;
inline std::uint8_t LandscapeHeightPending = 0;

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

// bit 0 of mode: recolour and rescale; otherwise only redraw the frame and
// the height labels. Nothing while the tool window is closed.
void RenderLandscapePreview(int mode);
// An undo snapshot of the landscape into the ring of temporary files.
void PushLandscapeSnapshot();
// With show 0, blanks the height display of the tool window.
void ShowLandscapeHeightAtCursor(int x, int y, int show);
// The tool's recent-folder pop-up choice (column 3 of the folder table).
void SelectRecentLandscapeFolder(int item);

}  // namespace hv
