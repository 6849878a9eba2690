// The software rasteriser of the viewports that are not drawn through
// OpenGL: the buffer conventions, the raster colour, single pixels and
// point markers, spans, lines, rectangles and the polygon fills of the
// wireframe views.
//
// Buffers. Every routine draws into the viewport named by CurrentViewport
// and reads its record at each call (nothing is cached, so a resized
// viewport is always drawn at its new size):
// - colour: W x H pixels of 3 bytes (red, green, blue), rows top down
//   without gaps, pixel (x, y) at byte 3 * (y * W + x);
// - depth: W x H signed 32-bit values in the same order; larger is nearer,
//   EmptyDepth is the cleared value.
// Either buffer may be null (a viewport drawn through OpenGL has neither);
// a routine that needs a null buffer draws nothing.
//
// Threads. The routines whose names end in Thread run on the shaded-view
// workers: they draw in their thread's facet colour and claim each row they
// write (ClaimRasterRow), so no two threads test and write a pixel of the
// same row at once. Everything else runs on the main thread after the
// workers are done; the state words below are single globals.
//
// Contents:
//   conventions and tables / raster state / row claims / pixels and markers /
//   spans / lines / rectangles / polygons and letters
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "viewport/viewport_records.h"

namespace hv {

// ---- Conventions and tables ----------------------------------------------------

// A distance d along the viewing direction becomes the depth -round(d *
// DepthScale). 127.9999 rather than 128: WorldLimit * 128 would reach
// 2^31, and every distance in the scene must map above EmptyDepth.
constexpr double DepthScale = 127.9999;
// The value of a cleared depth entry (0x80000001).
constexpr std::int32_t EmptyDepth = -2147483647;
// Half a world unit of depth: what lies on a surface in an axis view (its
// lines, point markers, normals) is drawn this much in front of it, and a
// picked facet's half-tone fill this much behind its edges.
constexpr std::int32_t DepthBias = 64;

// The six 32 x 32 screen-door masks of transparent surfaces; pattern p
// (1..6, densest first) is element p - 1. Bit (x mod 32) of row word
// (y mod 32), least significant bit first, draws pixel (x, y). The start-up
// fills them.
constexpr int StippleLevelCount = 6;
inline std::array<std::array<std::uint32_t, 32>, StippleLevelCount> StipplePatterns{};

// The inclusive pixel limits and the centre of a drawing target. Element n
// is viewport n, element 0 the camera view being drawn or the render image.
struct DrawRegionRecord {
  std::int32_t XMin = 0;
  std::int32_t XMax = 0;
  std::int32_t YMin = 0;
  std::int32_t YMax = 0;
  std::int32_t CentreX = 0;
  std::int32_t CentreY = 0;
};
inline std::array<DrawRegionRecord, ViewportRecordMax + 1> DrawRegion{};

// ---- Raster state (main thread) --------------------------------------------------

struct RasterRgb {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
};

// The colour of the raster-colour routines.
inline RasterRgb RasterColour{};
// RasterColour / 4, remade by the depth-tested routines while
// ShadedOverlayOn is set: what an overlay shows behind a shaded surface.
inline RasterRgb RasterDimColour{};
// 255 while overlays are drawn over a finished shaded image: depth-tested
// pixels that pass keep the depth buffer as it is, and those that fail are
// drawn dim, so overlays stay visible and do not hide one another.
inline std::uint8_t ShadedOverlayOn = 0;
// The weight of the old pixel in BlendPixel and at the first end of a
// blended line (0 the raster colour replaces the pixel, 1 it stays).
inline double BlendFactor = 0;
// The blended line's colour (0..255 reals) at its first end, and colour and
// weight at its second; the line advances BlendFactor and BlendColour.
inline std::array<double, 3> BlendColour{};
inline std::array<double, 3> BlendColourEnd{};
inline double BlendFactorEnd = 0;
// 2 dashes RasterLine, RasterLineBlend and RasterLineDepth; other values
// (the drawers use 1) draw solid.
inline std::int16_t LineStyle = 1;
// While LineDashCarry is set, a dashed line starts its pattern at
// LineDashPhase (pixels along the lines drawn so far, counted from the
// caller's first end whatever the direction the line is walked in or
// where the buffer cuts it) and moves the phase on by its length, so that
// a curve drawn as many short lines keeps one pattern along its whole
// length. Clear, every dashed line starts with a dash at its first pixel.
inline std::uint8_t LineDashCarry = 0;
inline std::int64_t LineDashPhase = 0;
// Carries one dash pattern over the lines drawn while it lives, starting
// with a dash.
struct CarriedDashes {
  CarriedDashes() { LineDashCarry = 1, LineDashPhase = 0; }
  ~CarriedDashes() { LineDashCarry = 0; }
  CarriedDashes(const CarriedDashes&) = delete;
  CarriedDashes& operator=(const CarriedDashes&) = delete;
};
// The pattern of FillSpanStippled: 0 every pixel, 1..6 StipplePatterns,
// anything else nothing.
inline std::int32_t PolygonStippleIndex = 0;

// The polygon of FillViewportPolygon and FillScreenPolygonDepth: screen x,
// y and depth of vertex i at element i.
constexpr int ScreenPolyMax = 64;
inline std::array<std::int32_t, ScreenPolyMax> ScreenPolyX{};
inline std::array<std::int32_t, ScreenPolyMax> ScreenPolyY{};
inline std::array<std::int32_t, 9> ScreenPolyDepth{};

// Two facets meeting at exactly the same depth in a pixel: the larger
// colour (red, then green, then blue) stays, whichever thread drew first,
// so that the shaded views do not depend on the order of the facets.
inline bool WinsDepthTie(const std::uint8_t* colour, const std::uint8_t* held) {
  if (colour[0] != held[0]) return colour[0] > held[0];
  if (colour[1] != held[1]) return colour[1] > held[1];
  return colour[2] > held[2];
}

// ---- Row claims (any thread) -------------------------------------------------------

// Render threads 1..RasterThreadMax (1 the main thread).
constexpr int RasterThreadMax = 8;
// The viewport row each thread is filling, -1 for none. Written only by its
// own thread, through ClaimRasterRow and ReleaseRasterRow.
// Each entry has a cache line of its own: every thread writes its entry
// at every row it fills.
struct alignas(64) RowClaim : std::atomic<std::int32_t> {
  RowClaim() : std::atomic<std::int32_t>(-1) {}
};
inline std::array<RowClaim, RasterThreadMax + 1> RowClaims{};

// Claims row y for `thread`, and with it the band of eight rows it lies in:
// a row of the band the thread already holds costs nothing, another band is
// claimed after the one held is given up, waiting until no other thread
// fills it. A thread holds at most one band and never waits while it holds
// one.
void ClaimRasterRow(int thread, std::int32_t y);
// Gives up the band `thread` holds (not while RowClaimKeep is set).
void ReleaseRasterRow(int thread);
// How the calling thread claims rows, set by the shaded draw around the
// runs of facets it takes: RowClaimEach claims and gives up as above;
// RowClaimNone claims nothing, for the only thread drawing; RowClaimKeep
// keeps the band after a fill, as the next facet mostly fills the same
// rows, until ReleaseKeptRasterRow (or a claim of another band) gives it
// up. The thread never waits while it keeps one.
enum RowClaimMode : std::uint8_t { RowClaimEach = 0, RowClaimNone = 1, RowClaimKeep = 2 };
inline thread_local RowClaimMode RowClaimModeOfThread = RowClaimEach;
// Gives up the band `thread` holds in any mode.
void ReleaseKeptRasterRow(int thread);

// The rows the calling thread's Thread routines and shaded fillers may
// write, inclusive. A shaded draw on several threads hands each thread one
// strip of whole rows at a time, so that no two threads write the same row
// and none waits for another; outside such a strip, every row.
inline thread_local std::int32_t ThreadRowFirst = 0;
inline thread_local std::int32_t ThreadRowLast = 2147483647;
inline bool ThreadRowInside(std::int32_t y) { return y >= ThreadRowFirst && y <= ThreadRowLast; }

// The facet colour the thread variants draw in, one per render thread; the
// thread's own facet shading sets it before each facet.
inline std::array<RasterRgb, RasterThreadMax + 1> ThreadFacetColour{};

// ---- Pixels and markers -----------------------------------------------------------

// Stores the three bytes in RasterColour.
void SetRasterColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// Mixes RasterColour into pixel (x, y) by BlendFactor; outside, nothing.
void BlendPixel(std::int32_t x, std::int32_t y);
// A hollow 3 x 3 square around (x, y) in RasterColour, no depth; nothing
// when the centre lies outside.
void DrawPointMarker(std::int32_t x, std::int32_t y);
// The same square, depth-tested (equal depths pass).
void DrawPointMarkerDepth(std::int32_t x, std::int32_t y, std::int32_t depth);
// The 5 x 5 white-and-black marker of a selected point, depth-tested.
void DrawSelectedPointMarker(std::int32_t x, std::int32_t y, std::int32_t depth);

// ---- Spans --------------------------------------------------------------------------
// Spans do not clip: the caller keeps every pixel inside the buffer. They
// draw nothing when x1 > x2 (y1 > y2). Depth runs linearly from z1 at the
// first pixel to z2 at the last, and a pixel passes only when its stored
// depth is less than the new one.

// Pixels x1..x2 of row y in RasterColour, no depth.
void FillSpan(std::int32_t y, std::int32_t x1, std::int32_t x2);
// A depth-tested row span in RasterColour (ShadedOverlayOn behaviour).
void FillSpanDepth(std::int32_t y, std::int32_t x1, std::int32_t z1, std::int32_t x2,
                   std::int32_t z2);
// A depth-tested row span in the thread's facet colour, row claimed.
void FillSpanDepthThread(int thread, std::int32_t y, std::int32_t x1, std::int32_t z1,
                         std::int32_t x2, std::int32_t z2);
// A depth-tested column span in RasterColour (ShadedOverlayOn behaviour).
void FillColumnSpanDepth(std::int32_t x, std::int32_t y1, std::int32_t z1, std::int32_t y2,
                         std::int32_t z2);
// A depth-tested column span in the thread's facet colour, rows claimed.
void FillColumnSpanDepthThread(int thread, std::int32_t x, std::int32_t y1, std::int32_t z1,
                               std::int32_t y2, std::int32_t z2);
// A row span through the PolygonStippleIndex pattern, depth-tested where
// the pattern draws, in RasterColour.
void FillSpanStippled(std::int32_t y, std::int32_t x1, std::int32_t z1, std::int32_t x2,
                      std::int32_t z2);

// ---- Lines --------------------------------------------------------------------------
// Modes: 1 clamps each end point to the buffer (the line bends along the
// border), 2 clips it with ClipScreenLine (nothing when nothing is left),
// any other value uses the end points as they are.

// A line in RasterColour, no depth; dashed while LineStyle is 2.
void RasterLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                std::int32_t mode);
// A line that mixes BlendColour into the pixels by sqrt(BlendFactor), both
// moving towards their end values along the line.
void RasterLineBlend(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                     std::int32_t mode);
// A depth-tested line in RasterColour (ShadedOverlayOn behaviour).
void RasterLineDepth(std::int32_t x1, std::int32_t y1, std::int32_t z1, std::int32_t x2,
                     std::int32_t y2, std::int32_t z2, std::int32_t mode);
// A solid depth-tested line in the thread's facet colour, rows claimed.
void RasterLineDepthThread(int thread, std::int32_t x1, std::int32_t y1, std::int32_t z1,
                           std::int32_t x2, std::int32_t y2, std::int32_t z2, std::int32_t mode);
// The same with each pixel's depth from depthAt(context, x, y) rather than
// run evenly between the ends': a facet's edge at the depth of its own
// plane, which a depth run between ends far apart in depth falls behind.
using PixelDepthFunction = std::int32_t (*)(const void* context, std::int32_t x, std::int32_t y);
void RasterLinePixelDepthThread(int thread, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                std::int32_t mode, PixelDepthFunction depthAt, const void* context);

// ---- Rectangles -----------------------------------------------------------------------

// The outline of x1..x2 by y1..y2 (x1 <= x2, y1 <= y2) in RasterColour;
// sides outside the buffer are left out.
void RasterRectOutline(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
// The outline at depth z through the depth spans, each pixel once.
void RasterRectOutlineDepth(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                            std::int32_t z);
// The same in the thread's facet colour.
void RasterRectOutlineDepthThread(int thread, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                  std::int32_t y2, std::int32_t z);
// The rectangle with corners in any order, clamped to the buffer, filled
// with RasterColour.
void FillViewportRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
// The same rectangle mixed with RasterColour at opacity t.
void BlendViewportRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                       double t);

// ---- Polygons and letters ---------------------------------------------------------------

// Fills the n vertices of ScreenPolyX/Y in RasterColour between the outer
// crossings of each row of the region, top and bottom rows included.
void FillViewportPolygon(std::int32_t n);
// Fills the n vertices of ScreenPolyX/Y/Depth through FillSpanStippled;
// the polygon's lowest row and the region's last row are not filled.
void FillScreenPolygonDepth(std::int32_t n);
// Draws "X", "Y" or "Z" as a 7 x 9 glyph of mode-1 lines with its top left
// at (x, y); any other text draws nothing.
void DrawAxisLetter(std::int32_t x, std::int32_t y, std::string_view letter);

}  // namespace hv
