// Sparkles: a small four-ray star on every pixel whose highlight strength
// (HighlightBuffer) passes the threshold, coloured like the pixel and
// sized by the highlight and its distance. The highlight buffer is
// consumed: cells below and beside a sparkle start none of their own.
//
// Main thread, after the workers have finished (a post effect).
#pragma once

namespace hv {

// Installed as the driver's sparkle effect.
void DrawSparkles();

}  // namespace hv
