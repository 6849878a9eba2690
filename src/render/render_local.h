// What the render drivers of this folder share: the pieces of one image
// that the single-image render and the animation render both run.
// Main thread only.
#pragma once

namespace hv {

// The render image's projection and the view through the camera at the
// current frame.
void PrepareRenderView();
// The display-mode image: the camera view drawn by the viewport code into
// viewport record 0, whose colour buffer is the render image.
void DrawCameraViewIntoImage();
// The ray-traced chain of one image into RenderBuffer. A frame of an
// animation leaves the star field to the animation (built before the
// first frame, freed after the last) and frees the render trees itself.
void TraceRenderImage(bool animationFrame);

}  // namespace hv
