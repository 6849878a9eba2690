// Height-field brush editing: the user paints the generated field in the
// preview, raising, lowering, pulling towards a target height or the local
// mean, or smoothing, with a circular or square brush whose strength falls
// off from its centre by one of four profiles. This file holds the picture
// mapping and the brush itself; the tool window feeds it the mouse.
//
// Main thread only.
#pragma once

#include <cstdint>

namespace hv {

// A stroke is under way (set by the brush, cleared with a snapshot when the
// stroke ends).
inline std::uint8_t BrushPainting = 0;

// The picture of the grid in a frame as the brush maps it: floor of the
// scaled sizes, centred.
struct BrushPicture {
  int Width = 0, Height = 0, Left = 0, Top = 0;
};
BrushPicture BrushPictureIn(int frameWidth, int frameHeight);
// True when the frame pixel lies outside the picture.
bool PixelOutsidePicture(const BrushPicture& picture, int x, int y);
// The grid point (1-based) under a frame pixel inside the picture.
void GridPointAtPixel(const BrushPicture& picture, int x, int y, int& column, int& row);
// The brush radius in landscape units.
double BrushRadiusUnits();

// Applies the brush once at frame pixel (x, y) of a frame of the size;
// false (and nothing changed) outside the picture. Sets LandscapeEdited
// and BrushPainting.
bool ApplyLandscapeBrush(int frameWidth, int frameHeight, int x, int y);
// One pass of the tool window's loop during a stroke: while a stroke runs
// and the left button alone is held (buttons as MouseButtonsDown gives
// them), the brush builds up once more at the pointer's pixel (x, y) when
// it lies strictly inside the frame, so a held button keeps raising the
// ground under a still mouse. True when the brush was applied.
bool ContinueHeldBrushStroke(int frameWidth, int frameHeight, int x, int y, int buttons);

// The 3 x 3 smoothing kernel [1 2 1; 2 6 2; 1 2 1] / 18.
double SmoothingWeight(int dx, int dz);

}  // namespace hv
