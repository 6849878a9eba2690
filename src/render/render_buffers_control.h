// Sizing the render's per-pixel buffers (raytrace/render_buffers.h) before
// each render: the memory estimate with its refusal, the buffers each
// setting needs, and their release after a ray-traced render. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/gadget_host.h"

namespace hv {

// PreviewRenderFlag (ui/gadget_host.h): a dialog preview render runs, no
// buffer grows and no alpha buffer is made.
// 255 while an animation render (802 or 803) runs.
inline std::uint8_t AnimationRenderRunning = 0;
// 1 for a display-mode animation, 2 for a ray-traced one.
inline std::int16_t AnimationRenderTarget = 0;

// The bytes the buffers of the current settings add to what exists now
// (the growth of the image, then the post-effect buffers); 64-bit, so no
// image size overflows it.
std::int64_t EstimateRenderBufferBytes();

// Mode 1: estimate, refuse when less than the estimate plus 2 MiB is free
// (the message of section 181 is queued and true returned; nothing changes
// then), otherwise make exactly the buffers the settings use and return
// false. A buffer that cannot be had refuses the same way and leaves
// none of the post-effect buffers behind. Mode 0: release the post-effect
// buffers (depth and alpha stay for the image's channels); false. Other
// modes: nothing, false.
bool AllocateRenderBuffers(int mode);
// Erases the depth and alpha buffers and clears their flags and the depth
// channel's.
void ReleaseDepthAndAlphaBuffers();
// Sets w x h x 3 bytes of the buffer to 0; nothing for an empty one.
void ClearRgbBuffer(std::vector<std::uint8_t>& buffer, int w, int h);

}  // namespace hv
