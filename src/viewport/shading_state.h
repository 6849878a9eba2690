// The state of one shaded view drawing that the facet shaders read. The
// view's part is written by the main thread before the workers start (their
// work flags publish it). The object's part is each thread's own: a thread
// sets it for the object of the facets it takes, so one job runs over all
// objects of the view without a barrier between them.
#pragma once

#include <array>
#include <cstdint>

#include "viewport/raster.h"

namespace hv {

// ---- The view's part ----
// The viewport's display mode for this draw (4 may be lowered to 3).
inline std::int16_t ShadedDisplayMode = 0;
inline std::uint8_t ShadedEdgesVisible = 0;  // edges not marked hidden
inline std::uint8_t ShadedEdgesAll = 0;      // every edge
// The view shows UV-mapped bitmaps (its texture switch).
inline std::uint8_t ShadedTexturesOn = 0;
// The axis view's viewing direction, from the eye into the scene.
inline std::array<double, 3> AxisViewDirection{0, 0, 1};

// ---- The object's part (each thread's own) ----
inline thread_local std::int32_t ShadedObject = 0;
inline thread_local std::uint8_t ShadedSmooth = 0;
// Mode 2, or an object with a compatibility material: flat and unlit.
inline thread_local std::uint8_t ShadedFlatUnlit = 0;
inline thread_local std::uint8_t ShadedHiddenAtFrame = 0;
inline thread_local std::uint8_t ShadedWireOnly = 0;  // edges only, no fill
// The object's line colour for its edges: its selection state's colour,
// faded towards the background while it is hidden at the frame.
inline thread_local RasterRgb ShadedWireColour{255, 255, 255};

}  // namespace hv
