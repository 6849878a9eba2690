// The viewports of the main window: the eleven layouts that
// split the viewport area into two to four cells, the splitters between the
// cells and at the side panel, maximising one viewport, and the band metrics
// that the toolbars, the side panel and the render window place themselves
// by.
//
// The viewport records themselves are the viewport display's
// (viewport/viewport_records.h); the frame arranges their windows.
//
// Contents: layout state / band metrics / splitter state / hooks /
// procedures
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/surface.h"
#include "platform/window.h"
#include "scenetree/hooks.h"
#include "scenetree/side_panel_box.h"
#include "viewport/viewport_records.h"

namespace hv {

// ---- Layout state ----------------------------------------------------------------

// Rebuild state.
inline std::uint8_t ViewportRelayoutFlag = 0;
inline std::uint8_t UseStoredViewportSettings = 0;
inline std::int16_t PreviousViewportCount = 0;
inline std::uint8_t PaintSuspended = 0;

// ---- Band metrics ------------------------------------------------------------------

inline std::int16_t ToolbarRowHeight = 0;
inline std::int16_t ToolbarBandHeight = 0;
inline std::int16_t ToolPanelWidth = 0;
inline std::int16_t BottomBandHeight = 0;
inline std::int16_t SidePanelContentTop = 0;
inline std::int32_t SidePanelMinWidth = 0;
inline std::int32_t SidePanelListMinHeight = 0;
inline std::int32_t SidePanelListReserve = 0;
inline std::int32_t RenderStatusStripHeight = 0;
// The smallest cell; start-up sets the height while the line height is not
// measured yet, and nothing changes it afterwards.
inline std::int32_t MinCellWidth = 100;
inline std::int32_t MinCellHeight = 116;
// The side panel's width is the side panel box's (SidePanelWidth,
// scenetree/side_panel_box.h).

// ---- Splitter state ------------------------------------------------------------------

inline std::uint8_t ViewportSplitterDragging = 0;
inline std::uint8_t SidePanelSplitterDragging = 0;
// Left by the hover test: 0 none, 1 a splitter between viewports, 2 the
// side-panel border.
inline std::int32_t SplitterDragKind = 0;
inline std::int16_t SplitterDragStartX = 0;
inline std::int16_t SplitterDragStartY = 0;
inline std::int16_t SidePanelDragStartX = 0;
inline std::int32_t SplitterDragDx = 0;
inline std::int32_t SplitterDragDy = 0;
// A resize or drag happened: the mode loop redraws every viewport once no
// mouse button is held.
inline std::uint8_t ViewportsResized = 0;

// ---- Hooks -----------------------------------------------------------------------------

// Gives viewport control n its events (paint, focus, mouse, menu); set by
// the viewport event handling, without it the controls get none.
inline std::function<void(WindowId control, int index)> AttachViewportEvents;

// ---- Procedures ------------------------------------------------------------------------

// Fills the band metrics from UiLineHeight and UiCharWidth.
void ComputeLayoutMetrics();
// The viewport area: left, top, width, height; at least three minimum cells
// each way, reaching past the window's edge below that.
void GetViewportArea(int* left, int* top, int* width, int* height);

// Creates the viewports of ViewportLayout anew, or re-places them while
// ViewportRelayoutFlag is set or one is maximised.
void ArrangeViewports();
void CreateViewport(int n, int viewKind);
// Display options of a new viewport n, from the saved record of the same
// view kind, or (the first arrangement) from the stored record itself.
struct ViewportOptions {
  int ViewKind = 0;
  int DisplayMode = 0;
  int Textures = 1;
  int Lines = 2;
  int ShadedLines = 0;
  int Normals = 0;
  int SkinTransparency = 0;
  int SkinHidden = 0;
  int BonesHidden = 0;
};
void TakeOverViewportSettings(int n, ViewportOptions* options);
// The control rectangle (inclusive) of viewport n of the layout in the area;
// updates the record's fractions and applies a running splitter drag.
void ComputeViewportCell(int n, int areaLeft, int areaTop, int areaWidth, int areaHeight,
                         std::int16_t* x1, std::int16_t* y1, std::int16_t* x2, std::int16_t* y2);
void CreateViewportControl(int x1, int y1, int x2, int y2, const ViewportOptions& options);
void MoveViewport(int n, int x, int y, int width, int height);
void DestroyViewport(int n);

// Viewport n's drawing surfaces for its client size (a bitmap with OpenGL,
// else colour and depth buffers); FreeViewportSurfaces releases them
// (viewport/viewport_records.h).
void AllocateViewportSurfaces(int n);
// Loads entry n of ViewportBitmapFile as the viewport's picture (a bitmap
// with OpenGL, else an RGB block); a picture that cannot be loaded switches
// the picture off (false).
// FreeViewportPicture releases it (viewport/viewport_records.h).
bool LoadViewportPicture(int n);

// Re-places the existing viewports after a size change.
void RelayoutViewports();
// x, y in main-window client pixels: true on a splitter, with the pointer
// shape to show; leaves SplitterDragKind and the records' edge codes.
bool HitTestSplitters(int x, int y, int* pointer);
// One drag step each (mouse position read from the cursor).
void DragViewportSplitter();
void DragSidePanelSplitter();
// The hierarchy box's place in the side panel, its height in whole rows of
// `rowHeight`: SidePanelWidth is first clamped to the room that three
// minimum cells leave.
HierarchyBoxPlace SidePanelBoxPlace(int rowHeight);

// Hands HitTestSplitters to the gadget toolkit's pointer update.
void RegisterSplitterHitTest();
// The same steps at a given client position (the cursor's, for the two
// above).
void DragViewportSplitterTo(int x, int y);
void DragSidePanelSplitterTo(int x);

void ToggleViewportMaximised(int n);
// F11 of the mode loops: maximises the current viewport, or restores the
// layout when one is maximised.
void ToggleFocusedViewportMaximised();
void HideAllViewports();
void ShowAllViewports();
// Every other viewport takes the current one's display options.
void ApplyViewportOptionsToAll();

// The view kinds of layout 1..11's viewports (0 past the last).
int LayoutViewKind(int layout, int cell);
int LayoutViewportCount(int layout);

}  // namespace hv
