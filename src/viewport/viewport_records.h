// The viewports' records: per position its window, client size, drawing
// surfaces, background picture and display options; the layout word and
// the viewport count; the current viewport; the view kinds' names; and the
// view centre and zoom of the axis views. The frame's layouts (app/) make
// and arrange the windows; the display, the settings file and the redraw
// requests read and write the records.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/surface.h"
#include "platform/window.h"

namespace hv {

// ---- Records -------------------------------------------------------------------

constexpr int LayoutCount = 11;
constexpr int LayoutViewportMax = 4;  // records 1..4; 5..8 the save area
constexpr int ViewportRecordMax = 8;

// View kinds: 0 the camera view, 1..6 the axis views in opposite pairs
// (1 and 4 the x-y plane, 2 and 5 x-z, 3 and 6 y-z). Display modes 0 and 1
// are wireframe kinds, 2..4 shaded ones.
struct ViewportRecord {
  WindowId Window = 0;
  std::int32_t ClientWidth = 0;
  std::int32_t ClientHeight = 0;
  // Cell extent over the area's extent (">VP_RSIZE" width;height).
  double HeightFraction = 0;
  double WidthFraction = 0;
  // OpenGL on: a bitmap of the client size. Off: zero-filled colour (3 bytes
  // a pixel) and depth (4 bytes a pixel) buffers from the heap.
  Handle Bitmap = 0;
  std::uint8_t* ColourBuffer = nullptr;
  std::uint8_t* DepthBuffer = nullptr;
  // The background picture of the position: a bitmap with OpenGL, an RGB
  // block (heap) without.
  std::int32_t PictureOn = 0;
  Handle PictureBitmap = 0;
  std::uint8_t* PictureRgb = nullptr;
  std::int32_t PictureWidth = 0;
  std::int32_t PictureHeight = 0;
  std::int32_t SkinTransparency = 0;
  std::int32_t SkinHidden = 0;
  std::int32_t BonesHidden = 0;
  std::int16_t ViewKind = 0;
  std::int16_t DisplayMode = 0;
  std::int16_t Textures = 0;
  std::int16_t Lines = 0;
  std::int16_t ShadedLines = 0;
  std::int16_t Normals = 0;
  // Gadget ids of the header bar's buttons.
  std::int16_t ViewButton = 0;
  std::int16_t DisplayButton = 0;
  std::int16_t MaximiseButton = 0;
  // The last splitter hit test: 1 none, 7 top or bottom edge, 9 left or
  // right edge, 5 both.
  std::int32_t EdgeCode = 1;
};

inline std::array<ViewportRecord, ViewportRecordMax + 1> ViewportRecords{};
// The background picture file of each position ("test.tga" until chosen).
inline std::array<std::string, ViewportRecordMax + 1> ViewportBitmapFile{
    "test.tga", "test.tga", "test.tga", "test.tga", "test.tga",
    "test.tga", "test.tga", "test.tga", "test.tga"};

// ---- Layout state ----------------------------------------------------------------

inline std::int16_t ViewportCount = 0;
// 1..11 (">VPMODE"); a value outside creates no viewports.
inline std::int16_t ViewportLayout = 11;
// The viewport shown over the whole area, 0 for none.
inline std::int32_t MaximisedViewport = 0;
// The viewport (1..4) being drawn, and the one a click pick works in: the
// rasteriser and the projections draw into its record.
inline std::int16_t CurrentViewport = 0;
// The current viewport (set by the viewport focus and wheel events).
inline WindowId FocusedViewportWindow = 0;
// The viewport background, entry 4 of the interface colours.
inline Colour ViewportBackRgb = Rgb(64, 64, 64);
// Viewport blocks read from the settings file; the first arrangement takes
// their settings and fractions.
inline std::int32_t StoredViewportBlocks = 0;

// Names of the view kinds 0..6 (0 the camera view), section 281 lines 1..7.
inline std::array<std::string, 7> ViewKindNames;

// Releases what record n holds of its drawing surfaces (the bitmap, or the
// colour and depth buffers), and of its background picture.
void FreeViewportSurfaces(int n);
void FreeViewportPicture(int n);

// ---- View of the axis views ----------------------------------------------------------

// The centre the axis views show, and the point new objects are placed at.
inline std::array<double, 3> ViewCentre{};
// Zoom of the axis views (1.0 = 100 %), one of the zoom entries / 100; the
// toolbar knows it as AxisViewZoom.
inline double ViewScale = 1.0;
// The zoom list of the axis views in per cent.
constexpr std::array<int, 19> ZoomPercentages = {1,   2,   3,   4,   5,   10,   25,   50,   75,  100,
                                                 200, 300, 400, 600, 800, 1000, 2000, 3000, 4000};

}  // namespace hv
