// The last preparation of a ray-traced image, once the scene is in camera
// space and prepared: the Fresnel factors, the objects primary rays test by
// screen rectangle, their rectangles, the analytic objects' constants and
// the traced region clamped to the image; then the image is rendered.
#pragma once

namespace hv {

// The image render that follows the preparation; the render driver
// installs it.
inline void (*RenderImageCall)() = nullptr;

void RenderScene();
// The screen rectangle of the object's box (camera space), widened by one
// pixel; the traced region grows to include it.
void ComputeObjectScreenRect(int object);

}  // namespace hv
