// The hierarchy box: the program's own drawn tree view of the hierarchy
// list, in four instances (1 the side panel, 2 the material editor and the
// object properties dialog, 3 the animation editor, 4 the object picker).
// Each box has its scroll state, its expanded states (ObjectTreeExpand[p]
// [box]) and the geometry of its last drawing, which the hit tests of the
// box's input read.
//
// Contents: per-box state / drawn rows / counting and drawing / the
// dialogs' boxes
#pragma once

#include <array>
#include <cstdint>

#include "core/scene.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace hv {

// ---- Per-box state (index 1..4) --------------------------------------------------

constexpr int HierarchyBoxCount = 4;
template <class T>
using PerBox = std::array<T, HierarchyBoxCount + 1>;

// Whole rows that fit in the frame.
inline PerBox<std::int16_t> HierarchyPageRows{};
// Index of the first shown row (vertical scroll, in rows).
inline PerBox<std::int16_t> HierarchyVScroll{};
// Horizontal scroll offset in pixels.
inline PerBox<std::int16_t> HierarchyHScroll{};
// Rows of the whole shown tree, scrolled-out rows included.
inline PerBox<std::int16_t> HierarchyTotalRows{};
// Width in pixels of the widest shown row.
inline PerBox<std::int16_t> HierarchyContentWidth{};
// Index of the last row recorded in ObjectTreeRows; -1 when none.
inline PerBox<std::int16_t> HierarchyLastRow{-1, -1, -1, -1, -1};
// The drawing frame and the scroll bars of boxes 2..4 (box 1 keeps its
// frame in AusBoxFrame, side_panel_box.h); 0 while the box does not exist.
inline PerBox<WindowId> HierarchyBoxFrames{};
inline PerBox<WindowId> AusBoxVScroll{};
// The horizontal scroll bar below each frame (box 3 has none).
inline PerBox<WindowId> AusBoxHScroll{};

// Bit k (1..4) of ObjectFlagBits: box k shows the object's named-group rows
// collapsed to the first one.
inline bool GroupRowsCollapsed(int object, int box) {
  return (ObjectFlagBits[std::size_t(object)] >> box) & 1;
}

// ---- Drawn rows ------------------------------------------------------------------

// One drawn row, in client pixels of the box's frame.
struct DrawnRow {
  std::int16_t MarkerLeft = 0;
  std::int16_t IconLeft = 0;
  std::int16_t NameLeft = 0;
  std::int16_t NameEnd = 0;
  std::int16_t RowTop = 0;
  std::int16_t RowObject = 0;
  std::int16_t RowListPosition = 0;
  std::int16_t RowGroup = 0;  // 0 the object's row, n its named group n
};
constexpr int DrawnRowCapacity = 5001;
// Per box, the rows of its last drawing from the top of the page.
inline PerBox<std::array<DrawnRow, DrawnRowCapacity>> ObjectTreeRows{};

// The object whose row is marked in box 2 (the dialog's object) and in box 4
// (the picker's choice); 0 for none.
inline std::int32_t DialogObject = 0;
inline std::int32_t PickerChoice = 0;

// Which rows of box 4 take part (the picker's caller): null takes every row.
inline bool (*PickerRowEnabled)(int object) = nullptr;

// ---- Counting and drawing -----------------------------------------------------------

// The pitch of every row: max(UiLineHeight, 16).
int HierarchyRowPitch();
// Box 2 while the material editor is open: it shows the named-group rows
// and the material icons, and picks layers.
bool InMaterialEditorBox(int box);
// The frame of box 1..4 (0 while it does not exist).
WindowId HierarchyFrame(int box);
// The list position after the rows that position p shows in the box
// (p + 1, or past its subtree when p is collapsed there).
int NextShownPosition(int box, int p);
// The rows position p takes in the box: its object row and its group rows.
int RowsOfPosition(int box, int p);
// Normalises the box's expanded states, opens the ancestors of `reveal`
// (0 none), counts the rows and keeps the vertical scroll in range.
void BuildVisibleRows(int box, int pageRows, int reveal);
// Measures the widest shown row and keeps the horizontal scroll in range.
void UpdateHierarchyHScroll(int box);
// Draws the box into its frame.
void DrawHierarchyBox(int box);
// Draws the box into `dc`, a client area of width x height (tests draw into
// a bitmap of their own).
void DrawHierarchyBoxInto(int box, Handle dc, int width, int height);
// BuildVisibleRows, UpdateHierarchyHScroll and DrawHierarchyBox of box 1.
void RefreshHierarchyBox();
// Clears the picked material layer when it no longer fits the selection:
// a whole-object layer when its object is no longer selected in the
// current group, a group layer unless facets are being picked and its
// group is the picked one; else clears a picked reference marker whose
// object is no longer selected. True when it cleared a pick.
bool DropStaleLayerPick();
// The side panel's statistics of the last drawing of box 1: objects,
// points and facets, all and selected.
struct HierarchyStatistics {
  int Objects = 0, SelectedObjects = 0;
  long long Points = 0, SelectedPoints = 0;
  long long Facets = 0, SelectedFacets = 0;
};
inline HierarchyStatistics SidePanelStatistics;
// Counts the statistics anew and shows them in the side panel without
// drawing the rows: for a shown mesh whose size changed outside the tree
// (the subdivided levels of an object are built when it is first drawn).
void RefreshSidePanelStatistics();
// The same when SidePanelStatisticsStale asks for it (and clears it).
void RefreshStaleSidePanelStatistics();

// ---- The dialogs' boxes ------------------------------------------------------------

// Creates the frame and both scroll bars of box 2 or 4 on `window` at x, y
// with the frame's size, counts its rows (revealing `reveal`) and ranges
// the bars; DestroyDialogHierarchyBox removes them again.
void CreateDialogHierarchyBox(int box, WindowId window, int x, int y, int width, int height,
                              int pageRows, int reveal);
void DestroyDialogHierarchyBox(int box);

}  // namespace hv
