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
};

struct PreviewRenderSetup {
  int Width = 240, Height = 180;
  int Quality = 2;          // 0..4: from a coarse sketch to shadows, soft shadows and anti-aliasing
  bool FixedCamera = true;  // the preview camera at (0, 1875, -6250), tilted 2.5 degrees, zoom 35
  // PreviewObjects: which objects shown in the current group stay shown.
  int Objects = 0;
  bool SkyDome = false;
};

// Renders into rgb (Width x Height x 3, rows top down); false when nothing
// was rendered (no memory, a render already running). Everything the
// preview changed is restored in either case.
bool RenderPreviewImage(const PreviewRenderSetup& setup, std::vector<std::uint8_t>& rgb);

// The background editor's preview by SkyPreviewMode, with
// BackgroundPreviewRendering set while it traces.
bool RenderBackgroundPreviewImage(int width, int height, std::vector<std::uint8_t>& rgb);

}  // namespace hv
