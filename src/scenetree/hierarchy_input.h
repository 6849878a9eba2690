// The mouse input of the hierarchy boxes: the hit test of the drawn rows,
// presses, releases, double clicks, the wheel and the drag starts; the
// selection operations of a row click; and the two drags (rubber band and
// row drag) with their drops.
//
// Contents: drag state / event subs / hit test and clicks / selection
// operations / drags and drops
#pragma once

#include <vector>

#include <cstdint>

#include "platform/surface.h"

namespace hv {

// ---- Drag state ------------------------------------------------------------------

// The state of one press and what followed it, shared by all boxes.
struct HierarchyDragStateRecord {
  bool PressPending = false;
  int Button = 0;             // 1 while a left-button action runs
  PointI PressPoint{};        // client point of the last left press
  PointI ReplayPoint{};       // kept for the double click
  bool MarkerToggled = false;
  bool IconPressed = false;
  bool DoubleClickReplay = false;
  bool DragMoved = false;
  bool RowDragAllowed = false;
  bool LinkTarget = false;
  bool InsertTarget = false;
  bool OnName = false;        // the link target's pointer is on its icon or name
  bool RubberBandAllowed = false;
  // Box 3: the press was on a row, so a drag marks the rows it passes
  // while a release without a drag stays a click.
  bool EditorRowPressed = false;
  PointI RubberBandStart{};   // content coordinates
  bool RubberBandShown = false;
  int RubberBandBox = 0;
  RectI RubberBandRect{};     // client coordinates
  // The pressed row: screen row, list position, depth and line key.
  int DraggedScreenRow = -1;
  int DraggedPosition = 0;
  int DraggedDepth = 0;
  int DraggedKey = 0;
  int InsertAfter = 0;        // list position after which an insert lands
};
inline HierarchyDragStateRecord HierarchyDragState;

// Operation of the running click of box 1: 0 plain, 1 Shift, 2 Shift+Ctrl,
// 4 Ctrl, 8 mark a subtree, 32 mark a top-level tree.
inline int HierarchyClickOp = 0;

// ---- Event subs ---------------------------------------------------------------------

void AusBoxFrame_Paint(int box);
void AusBoxFrame_MouseDown(int box, int button, int shift, float x, float y);
void AusBoxFrame_MouseUp(int box, int button, int shift, float x, float y);
void AusBoxFrame_DblClick(int box, float x, float y);
void AusBoxFrame_MouseWheel(int box, int delta);
void AusBoxFrame_MouseMove(int box, int button, int shift, float x, float y);
// The vertical scroll bar of the box moved to `value`.
void AusBoxVScroll_VScroll(int box, int value);
// The horizontal scroll bar of the box moved to `value` (pixels).
void AusBoxHScroll_HScroll(int box, int value);

// ---- Hit test and clicks ------------------------------------------------------------

// What a point of a box hits in its last drawing.
struct HierarchyHit {
  int ScreenRow = -1;  // -1: nothing
  int Object = 0;
  int Position = 0;
  int Group = 0;
  bool Marker = false;
  bool KindIcon = false;
  bool Row = false;  // on the kind icon or the name
};
HierarchyHit HitHierarchyRow(int box, int x, int y);
// The object of the row at x, y when the point is on its kind icon or
// name, else 0 (the side panel's context menu).
int HierarchyRowAt(int box, int x, int y);
// True when a press at x, y hit a hide icon of a row and cleared its flag.
bool HitRowHideIcon(int box, int x, int y);

// What the last hit of a material icon found: a layer (its object, group
// slot, 1-based index and material) or a reference marker (its object).
struct MaterialIconHitRecord {
  int Object = 0, Slot = 0, Index = 0, Material = 0;
  int Reference = 0;
};
inline MaterialIconHitRecord MaterialIconHit;
// True when x, y lies on a material icon of drawn row `screenRow` that the
// box lets the user pick: the reference marker of an object row, or a layer
// of an object row (box 1 and the material editor's box) or of a facet
// group's row (in box 1 only while facets are picked). Fills MaterialIconHit
// and clears the picked selection group.
bool HitRowMaterialIcon(int box, int screenRow, int x, int y);

// ---- Selection operations ----------------------------------------------------------------

// Op 0: selects the row's subtree alone (showing hidden objects first when
// the row's object was hidden); keepSubSelection keeps the point and facet
// selections.
void SelectRowSubtree(int position, bool keepSubSelection);
// Op 4: adds the row's subtree to the selection.
void AddRowSubtreeToSelection(int position);
// Op 1: hides an unselected row's object, deselects a selected one with its
// ancestors and its subtree.
void DeselectOrHideRow(int position);
// Op 2: makes the row's object (or its top selected ancestor) active.
void MakeRowActive(int position);
// Expands every collapsed row of the subtree in the box.
void ExpandHierarchySubtree(int box, int position);

// ---- Drags and drops --------------------------------------------------------------------

// The drop targets of a row drag with the pointer at x, y of box 1: fills
// LinkTarget, OnName, InsertTarget and InsertAfter of the drag state.
void FindRowDropTarget(int x, int y);
// Performs the drop of the dragged row at the release point: link or
// unlink, or insert. True when the tree changed (then one undo step is
// recorded).
bool DropDraggedRow(int x, int y);
// The rubber band's selection change over box 1: m marked rows, s of them
// selected, v shown; the marks are per list position in `marked`.
bool ApplyHierarchyRubberBand(int shift, const unsigned char* marked, int m, int s, int v);
// Marks the rows of box 1 whose names the rectangle (client coordinates)
// touches and applies them; true when the selection changed.
bool ApplyRubberBandRect(int shift, const RectI& rect);
// The list positions of the rows of the box that the band from client y
// top to bottom passes over, in list order (a collapsed row counts as its
// own object only).
std::vector<int> RowPositionsInBand(int box, int top, int bottom);
// A row drag in the key editor's box 3 from client y top to bottom: hands
// the rows it passed to the editor with the held keys (none: those alone,
// Shift: taken out, Ctrl: added, both: nothing) and redraws the box. True
// when rows were handed over.
bool ApplyEditorRowDrag(int shift, int top, int bottom);

}  // namespace hv
