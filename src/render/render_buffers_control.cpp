// The render buffers' sizes and lifetimes (render_buffers_control.h).
#include "render/render_buffers_control.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/numbers.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "render/particles.h"
#include "render/render_settings.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Headroom kept free on top of the estimate. The test in AllocateRenderBuffers refuses at equality
// too, so strictly more than the need plus this must be available.
constexpr std::int64_t ReserveBytes = 2097152;

bool SparkleWanted() { return SparkleOn != 0 && HighlightsOn != 0; }
bool ParticlesWanted() { return ParticleSystemCount > 0 && ParticleSystemOn != 0; }
bool DepthWanted() {
  return SparkleWanted() || DepthOfFieldOn != 0 || LensFlaresOn != 0 || ObjectHaloOn != 0 ||
         ParticlesWanted() || AlphaChannelOn != 0 || DepthChannelOn != 0;
}
// An animation of several frames keeps no channels unless asked to.
bool ChannelsDropped() {
  return AnimationRenderRunning != 0 && AnimationChannelsOn == 0 && RenderStartFrame != RenderEndFrame;
}

template <class T>
void Erase(std::vector<T>& buffer) {
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity
  // allocated.
  std::vector<T>().swap(buffer);
}

template <class T>
void Resize(std::vector<T>& buffer, std::size_t n) {
  // assign zeroes the elements even when the size is unchanged, so no values of the last render
  // remain.
  buffer.assign(n, T{});
}

// Goes by the Active flags, which record what was made, because the switches may have changed
// since. Highlights and flares share the coverage buffer, so either flag frees it, and the flags
// are cleared only after they were tested.
void ReleasePostEffectBuffers() {
  if (DepthOfFieldActive) Erase(DepthOfFieldRows);
  if (SparkleActive || LensFlaresActive) Erase(EffectCoverageBuffer);
  if (SparkleActive) Erase(HighlightBuffer);
  if (ObjectHaloActive) Erase(ObjectIdBuffer);
  DepthOfFieldActive = SparkleActive = LensFlaresActive = ObjectHaloActive = 0;
}

// Step 5 of mode 1; throws when memory runs out.
void MakeBuffers() {
  const std::size_t w = std::size_t(std::max<int>(RenderWidth, 0));
  const std::size_t n = w * std::size_t(std::max<int>(RenderHeight, 0));
  if (DepthWanted()) {
    Resize(DepthBuffer, n);
    DepthBufferOn = 1;
  } else {
    Erase(DepthBuffer);
    DepthBufferOn = 0;
  }
  // A preview skips this block: it neither makes nor erases the alpha buffer here, and the flag
  // keeps its value.
  if (PreviewRenderFlag == 0) {
    if (DepthBufferOn && AlphaChannelOn != 0 && !ChannelsDropped()) {
      Resize(AlphaBuffer, n);
      AlphaBufferOn = 1;
    } else {
      Erase(AlphaBuffer);
      AlphaBufferOn = 0;
    }
  }
  DepthChannelActive = DepthBufferOn && DepthChannelOn != 0 && !ChannelsDropped() ? 1 : 0;
  if (DepthOfFieldOn != 0) {
    // The size depends on the width alone, 12000 elements for a width of 800, and matches the w *
    // 15 of the estimate.
    Resize(DepthOfFieldRows, 3 * 5 * w);
    DepthOfFieldActive = 1;
  }
  if (SparkleWanted()) {
    Resize(HighlightBuffer, n);
    SparkleActive = 1;
  }
  if (SparkleWanted() || LensFlaresOn != 0) {
    Resize(EffectCoverageBuffer, n);
    LensFlaresActive = LensFlaresOn != 0 ? 1 : 0;
  }
  if (ObjectHaloOn != 0) {
    Resize(ObjectIdBuffer, n);
    ObjectHaloActive = 1;
  }
}

}  // namespace

std::int64_t EstimateRenderBufferBytes() {
  if (PreviewRenderFlag != 0) return 0;
  const std::int64_t w = RenderWidth, h = RenderHeight;
  const std::int64_t wh = w * h;
  // Only growth counts: going from 640 x 480 to 800 x 600 adds 1440000 - 921600 = 518400 bytes. A
  // smaller image gives 0 rather than a negative amount that would hide the need of the other
  // buffers.
  std::int64_t n = std::max<std::int64_t>(
      wh * 3 - std::int64_t(RenderBufferWidth) * RenderBufferHeight * 3, 0);
  if (Trace.RenderIntoViewportFlag != 0) return n;
  const bool sparkle = SparkleWanted();
  if (sparkle || DepthOfFieldOn || LensFlaresOn || ObjectHaloOn || ParticlesWanted()) n += wh * 4;
  if (AntiAliasOn && AntiAliasDepth > 0) n += wh;
  if (DepthOfFieldOn) n += w * 15;
  if (sparkle) n += wh;
  if (sparkle || LensFlaresOn) n += wh;
  if (ObjectHaloOn) n += wh * 2;
  return n;
}

bool AllocateRenderBuffers(int mode) {
  if (mode == 0) {
    ReleasePostEffectBuffers();
    return false;
  }
  if (mode != 1) return false;
  const std::int64_t need = EstimateRenderBufferBytes();
  const std::int64_t available = GetAvailableMemory();
  if (need + ReserveBytes >= available) {
    ReportRenderMemoryInsufficient();
    return true;
  }
  if (Trace.RenderIntoViewportFlag != 0) {
    ReleaseDepthAndAlphaBuffers();
    return false;
  }
  try {
    MakeBuffers();
  } catch (const std::bad_alloc&) {
    // The system promised more than it gave: refuse as for a short
    // estimate, and keep nothing half made.
    ReleasePostEffectBuffers();
    ReleaseDepthAndAlphaBuffers();
    ReportRenderMemoryInsufficient();
    return true;
  } catch (const std::length_error&) {
    // assign throws length_error instead of bad_alloc when the count is more than a vector can
    // ever hold, so an absurd image size ends in the same refusal.
    ReleasePostEffectBuffers();
    ReleaseDepthAndAlphaBuffers();
    ReportRenderMemoryInsufficient();
    return true;
  }
  return false;
}

void ReleaseDepthAndAlphaBuffers() {
  Erase(DepthBuffer);
  Erase(AlphaBuffer);
  DepthBufferOn = AlphaBufferOn = DepthChannelActive = 0;
}

void ClearRgbBuffer(std::vector<std::uint8_t>& buffer, int w, int h) {
  if (buffer.empty() || w <= 0 || h <= 0) return;
  // The smaller of the two sizes is cleared, so dimensions larger than the buffer cannot write
  // past its end.
  const std::size_t n = std::min(buffer.size(), std::size_t(w) * std::size_t(h) * 3);
  std::memset(buffer.data(), 0, n);
}

}  // namespace hv
