// Anti-aliasing and fields (antialias.h).
#include "raytrace/antialias.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "raytrace/face_clip.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "raytrace/render_driver.h"
#include "raytrace/trace_ray.h"

namespace hv {

namespace {

// Finds pixels that stand out from a neighbour in a saved copy of the image and retraces them with
// a grid of rays, and separately decides which rows a field render traces or shows.
// CopyImageForAntiAlias must run before AntiAliasPixel, which hands a differing pixel and its
// first colour to SupersamplePixel. IsRowInRenderedField may switch shading features off for a
// row, and RestoreFieldSwitches puts them back.
std::size_t PixelIndex(int x, int y) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(Trace.Width) +
         static_cast<std::size_t>(x);
}

std::uint8_t ToByte(double c) {
  return static_cast<std::uint8_t>(std::clamp(std::nearbyint(c * 255), 0.0, 255.0));
}

// The saved switches of a row traced only for its depth and object ids.
struct SavedSwitches {
  std::uint8_t Shadows = 0, Reflection = 0, Transparency = 0, Background = 0;
};
SavedSwitches Saved;

}  // namespace

void CopyImageForAntiAlias() {
  const std::size_t bytes = static_cast<std::size_t>(Trace.Width) * Trace.Height * 3;
  // The length is limited to the buffer's own size, so a buffer smaller than the frame gives a
  // short copy; AntiAliasPixel checks its indices against that size.
  AntiAliasImageCopy.assign(RenderBuffer.begin(),
                            RenderBuffer.begin() + static_cast<std::ptrdiff_t>(std::min(bytes, RenderBuffer.size())));
}

bool AntiAliasPixel(int thread, int x, int y, int nx, int ny) {
  const auto& draw = View.DrawRegion;
  if (nx < 0 || nx > draw[1] || ny < 0 || ny > draw[3]) return false;
  if (ny < y - 1 || ny > y + 1) return false;
  const std::size_t index = PixelIndex(x, y) * 3, neighbour = PixelIndex(nx, ny) * 3;
  if (index + 3 > AntiAliasImageCopy.size() || neighbour + 3 > AntiAliasImageCopy.size()) return false;
  // A threshold of 0.2 becomes 51, so a channel difference of 51 passes and 52 triggers the
  // supersampling.
  const int h = static_cast<int>(static_cast<long>(std::nearbyint(Trace.AntiAliasThreshold * 255)) & 0xFF);
  const std::uint8_t* own = &AntiAliasImageCopy[index];
  // The row above is finished: its pixel is read as anti-aliased.
  const std::uint8_t* other = ny == y - 1 ? &RenderBuffer[neighbour] : &AntiAliasImageCopy[neighbour];
  bool differs = false;
  for (int i = 0; i < 3; ++i) differs |= std::abs(int(own[i]) - int(other[i])) > h;
  if (!differs) return false;
  // The colour already traced for the pixel serves as the sample at its corner, which is why
  // SupersamplePixel skips i = j = 0.
  RayContexts[thread].Colour = {own[0] / 255.0, own[1] / 255.0, own[2] / 255.0};
  SupersamplePixel(thread, x, y);
  return true;
}

void SupersamplePixel(int thread, int x, int y) {
  RayContext& c = RayContexts[thread];
  // A depth of 2 gives u = 3: eight new rays a third of a pixel apart, plus the existing sample,
  // divided by 9.
  const int u = std::max(1, int{Trace.AntiAliasDepth} + 1);
  const double step = 1.0 / u;
  const double savedRow = c.Row;
  const std::size_t index = PixelIndex(x, y);
  Coords3 colour = c.Colour;
  // Depth keeps the nearest sample, while highlight and alpha are summed and averaged.
  double depth = DepthBufferOn ? DepthBuffer[index] / DepthScaleFactor : 0;
  double highlight = SparkleActive ? HighlightBuffer[index] : 0;
  double alpha = AlphaBufferOn ? AlphaBuffer[index] : 0;
  c.SupersampleActive = -1;
  c.GatherCached = 0;
  c.GatherReuse = 0;
  for (int j = 0; j < u; ++j)
    for (int i = 0; i < u; ++i) {
      if (i == 0 && j == 0) continue;
      c.Column = x + i * step;
      c.Row = y + j * step;
      c.RayLevel = -1;
      c.PrimaryHighlight = 0;
      c.PixelDepth = 2147483647.0;
      // Cleared before each ray so that the value added below belongs to this sample alone.
      if (AlphaBufferOn) AlphaBuffer[index] = 0;
      TraceRay(thread, AlphaBufferOn != 0, 0, 0, 0, {0, 0, 0}, {0, 0, 0}, 1.0, 1.0, 0, false, 0);
      if (DepthBufferOn) depth = std::min(depth, c.PixelDepth);
      // A miss adds no colour but still counts in the divisor n.
      if (c.HitFlag) {
        if (SparkleActive) highlight += std::min(std::nearbyint(c.PrimaryHighlight * 255), 255.0);
        for (int k = 0; k < 3; ++k) colour[k] += c.Colour[k];
      }
      if (AlphaBufferOn) alpha += AlphaBuffer[index];
      if (c.GatherCached) c.GatherReuse = -1;
    }
  const double n = double(u) * u;
  c.Colour = {colour[0] / n, colour[1] / n, colour[2] / n};
  if (DepthBufferOn)
    DepthBuffer[index] =
        static_cast<std::int32_t>(std::min(std::nearbyint(depth * DepthScaleFactor), 2147483647.0));
  if (SparkleActive) HighlightBuffer[index] = static_cast<std::uint8_t>(std::nearbyint(highlight / n));
  if (AlphaBufferOn) AlphaBuffer[index] = static_cast<std::uint8_t>(std::nearbyint(alpha / n));
  std::uint8_t* pixel = &RenderBuffer[index * 3];
  for (int k = 0; k < 3; ++k) pixel[k] = ToByte(c.Colour[k]);
  c.Row = savedRow;
  c.Column = x;
  c.SupersampleActive = 0;
  c.GatherCached = 0;
  c.GatherReuse = 0;
}

// With FieldDominance 1 and an odd counter the even rows belong to the field. The final frame is
// traced and shown whole.
bool IsRowInRenderedField(int row, bool display) {
  if (!FieldRenderActive) return true;
  if (Trace.CurrentFrame == Trace.RenderEndFrame) return true;
  const bool odd = (Trace.RenderFieldCounter & 1) != 0;
  const bool evenRows = (Trace.FieldDominance == 1 && odd) || (Trace.FieldDominance != 1 && !odd);
  if (((row & 1) == 0) == evenRows) return true;
  if (display) return false;
  if (!ObjectHaloActive && !DepthOfFieldActive) return false;
  if (DepthOfFieldActive) return true;
  // RestoreFieldSwitches must run before this point is reached again, or the zeros set below would
  // be saved as the originals.
  Saved = {Trace.ShadowsOn, Trace.ReflectionOn, Trace.TransparencyOn, BackgroundShown};
  Trace.ShadowsOn = Trace.ReflectionOn = Trace.TransparencyOn = 0;
  BackgroundShown = 0;
  FieldSwitchesSaved = 1;
  return true;
}

void RestoreFieldSwitches() {
  if (!FieldSwitchesSaved) return;
  Trace.ShadowsOn = Saved.Shadows;
  Trace.ReflectionOn = Saved.Reflection;
  Trace.TransparencyOn = Saved.Transparency;
  BackgroundShown = Saved.Background;
  FieldSwitchesSaved = 0;
}

}  // namespace hv
