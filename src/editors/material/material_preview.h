// The material editor's preview: the current material ray-traced on a
// small scene of its own (a preview object on a chequered floor under a sky
// plane and a sun), on the edited object, or on the whole scene. The
// preview scene is appended to the real one for the render and removed
// again before the render returns: object and material numbers of the real
// scene never change, the edited object comes back from exact saved
// copies, and only what the preview created is dropped.
//
// Main thread only (the render itself uses the tracer's workers).
#pragma once

#include <cstdint>
#include <vector>

#include "render/preview_render.h"

namespace hv {

// 0 sphere, 1 cube, 2 cylinder, 4 the edited object, 5 the whole scene.
inline std::int16_t MaterialPreviewMode = 0;
constexpr int MaterialPreviewWidth = 240;
constexpr int MaterialPreviewHeight = 180;
// The preview frame's picture, 3 bytes R, G, B a pixel, rows top down.
inline std::vector<std::uint8_t> PreviewImage;
inline int PreviewImageW = 0, PreviewImageH = 0;

// Renders the current material by MaterialPreviewMode into an image of
// width x height (resized to fit); the object of modes 4 is `object` (0:
// none). False, with the image left as it was, when the scene has no room
// for the preview objects.
bool RenderMaterialPreview(int object, std::vector<std::uint8_t>& image, int width, int height);


}  // namespace hv
