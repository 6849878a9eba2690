// The editors' small ray-traced previews: the render switches, the view
// camera and the shown flags are saved, set for the preview, and put back
// exactly afterwards, and the image is traced by the normal render path
// into the caller's buffer.
//
// Main thread only; nothing may add or remove objects while it runs.
#pragma once

#include <cstdint>
#include <vector>

namespace hv {

// 0 the background with the ambient and parallel lights, 1 also the grid
// planes, 2 every object; 3 the lights and fire objects alone, 4 those with
// the grid planes and the background.
enum PreviewObjects : int {
  PreviewSkyOnly = 0,
  PreviewSkyAndGrids = 1,
  PreviewAllObjects = 2,
  PreviewLightsAndFires = 3,
  PreviewLightsGridsAndBackground = 4,
  // Only PreviewRenderSetup::Light and its parent (a fire lamp with its fire).
  PreviewFireLamp = 5,
};

struct PreviewRenderSetup {
  int Width = 240, Height = 180;
  int Quality = 2;          // 0..4: from a coarse sketch to shadows, soft shadows and anti-aliasing
  bool FixedCamera = true;  // the preview camera at (0, 1875, -6250), tilted 2.5 degrees, zoom 35
  // With FixedCamera: the close stage camera instead, at (0, 100, -500)
  // looking at (0, -10, 0), zoom 100.
  bool CloseCamera = false;
  // PreviewObjects: which objects shown in the current group stay shown.
  int Objects = 0;
  bool SkyDome = false;
  int Light = 0;  // the light of PreviewFireLamp
};

// 0 saves every render switch the previews change (with the stars and
// precipitation, the view camera and the shown flags); 1 puts back exactly
// what 0 saved. One block at a time: every preview saves before it changes
// a switch and restores once it has traced.
void SaveRestorePreviewSettings(int mode);
// The previews' fixed switches (no depth of field, photons or caustics,
// smooth shading, highlights, halos, transparency, reflections and textures
// on) with the quality's shadows and anti-aliasing, 0..4.
void ApplyPreviewQuality(int quality);

// Renders into rgb (Width x Height x 3, rows top down); false when nothing
// was rendered (no memory, a render already running). Everything the
// preview changed is restored in either case.
bool RenderPreviewImage(const PreviewRenderSetup& setup, std::vector<std::uint8_t>& rgb);

// A fire lamp (a light whose parent is a fire object) with its fire, both
// scaled and moved onto the close stage for the render and put back
// exactly afterwards, seen from the close camera. False when nothing was
// rendered or the light is no fire lamp.
bool RenderFireLampPreviewImage(int light, int width, int height, int quality, std::vector<std::uint8_t>& rgb);

// The placement an object had before FitObjectForPreview moved it.
struct PreviewPlacement;
// Scales and moves the object so that it stands in the preview space (on
// the floor at -50, its largest extent 120; a grid plane or an object
// without extent keeps its size). A fire object is scaled to 140 about the
// centre of the close stage, and its lamp, fitted after it, by the same
// scale (its light's effects too) a sixth of the fire's height below.
// Returns the exact copies to put back.
PreviewPlacement* FitObjectForPreview(int object);
// Puts the object back from its saved copies (and frees them).
void RestoreObjectAfterPreview(int object, PreviewPlacement* saved);

// The background editor's preview by SkyPreviewMode, with
// BackgroundPreviewRendering set while it traces.
bool RenderBackgroundPreviewImage(int width, int height, std::vector<std::uint8_t>& rgb);

}  // namespace hv
