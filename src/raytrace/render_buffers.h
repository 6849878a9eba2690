// The per-pixel buffers of a render and the per-render flags that say which
// of them exist, with the three calls the render driver makes upwards.
//
// The render control allocates the buffers before each render (the memory
// estimate and the existence flags are its business); the tracer fills them
// and the image output, frame files and motion blur read them. They live
// here, below both, so that neither reaches above itself.
//
// Every buffer is row-major: rows 0..height - 1 from the top, element
// (row, column) at row * width + column. Worker threads write only the
// pixels of the columns they claimed; the main thread resizes the buffers
// only while no worker runs.
//
// Contents: image / side buffers / per-render flags / upward calls
#pragma once

#include <cstdint>
#include <vector>

namespace hv {

// ---- Image ------------------------------------------------------------------

// The 24-bit image, 3 bytes R, G, B per pixel, RenderBufferWidth x
// RenderBufferHeight (the size it was made for, which the render window
// keeps until the next render reallocates it).
inline std::vector<std::uint8_t> RenderBuffer;
inline std::int32_t RenderBufferWidth = 0;
inline std::int32_t RenderBufferHeight = 0;

// ---- Side buffers -----------------------------------------------------------

// Distance of the first hit times DepthScaleFactor; EmptyDepthValue where
// nothing was hit (the tracer fills it before each image).
constexpr double DepthScaleFactor = 127.9999;
constexpr std::int32_t EmptyDepthValue = 2147483647;
inline std::vector<std::int32_t> DepthBuffer;
// Coverage of the pixel by objects, 0..255 (zeroed before each image).
inline std::vector<std::uint8_t> AlphaBuffer;
// Highlight strength of the primary hit, for the sparkle effect.
inline std::vector<std::uint8_t> HighlightBuffer;
// Coverage of the polygon being drawn by the sparkle and lens-flare effects.
inline std::vector<std::uint8_t> EffectCoverageBuffer;
// The object seen at the pixel, for the object halo.
inline std::vector<std::int16_t> ObjectIdBuffer;
// Rolling rows of the depth-of-field effect: 3 channels x 5 rows x width.
inline std::vector<std::uint8_t> DepthOfFieldRows;

// ---- Per-render flags -------------------------------------------------------
// Set by the render control before the frame is prepared and only read by
// the tracer while it renders (post-effects-running excepted, which the
// tracer and the animation driver set while they finish a frame).

inline std::uint8_t DepthBufferOn = 0;
inline std::uint8_t AlphaBufferOn = 0;
inline std::uint8_t DepthChannelActive = 0;
inline std::uint8_t SparkleActive = 0;
inline std::uint8_t LensFlaresActive = 0;
inline std::uint8_t ObjectHaloActive = 0;
inline std::uint8_t DepthOfFieldActive = 0;
inline std::uint8_t PrecipitationActive = 0;
inline std::uint8_t ParticlesExist = 0;
inline std::uint8_t StarFieldReady = 0;
inline std::uint8_t BackgroundShown = 1;
inline std::uint8_t FieldRenderActive = 0;
inline std::uint8_t PostEffectsRunning = 0;

// ---- Upward calls -------------------------------------------------------------
// The render control installs these; while one is unset the driver skips
// the call (a headless render shows nothing and has no progress line).

// Copies rows y..y + block - 1 of RenderBuffer to the render window and,
// when `show` is set, draws the progress line below them. Main thread.
inline void (*ShowRenderBufferCall)(int y, bool show, int block) = nullptr;
// Pumps the window events between row jobs, so that Esc can stop the
// render, and shows the progress. Main thread.
inline void (*CheckRenderAbortCall)() = nullptr;
// Smooths an 8-bit channel buffer of width x height in place (the alpha
// channel after an anti-aliased render).
inline void (*SmoothChannelBufferCall)(int width, int height) = nullptr;

}  // namespace hv
