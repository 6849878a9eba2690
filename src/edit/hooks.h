// What the editing modes ask of the frame above them: where the mode's
// tool column lies in the main window. Filled by the application at
// start-up (InstallAllHooks); a null entry gives the neutral answer, so the
// edit tests run without the frame. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace hv {

struct EditHooks {
  // The main window, and the top and width of the tool column at its left
  // edge (below the toolbar band).
  WindowId (*mainWindow)() = nullptr;
  int (*toolColumnTop)() = nullptr;
  int (*toolColumnWidth)() = nullptr;
  // The viewports' wheel handler (no viewport: the mode's own wheel step).
  void (*viewportWheel)(int keys, int delta) = nullptr;
  // Posts a render request that the mode loop carries out (802 draw the
  // animation into the viewport, 803 ray-trace it).
  void (*requestRender)(int request) = nullptr;
  // Shows help page `context`.
  void (*showHelp)(int context) = nullptr;
  // Finishes object ObjectCount, whose points, facets and name are in place
  // and whose bounds are in the running bounds, as a generator's new object
  // (box, axes, defaults, hierarchy row), keeping its name and asking for
  // no name and no undo step.
  void (*finishNewObject)() = nullptr;
  // The generators' bone mesh of length h as object ObjectCount + 1 (false
  // when none was made).
  bool (*buildBoneMesh)(double h) = nullptr;
  // Posts the change to editor mode `mode` that the mode loop carries out,
  // with the mode's toolbar button following.
  void (*changeEditorMode)(int mode) = nullptr;
  // A NURBS patch's facet selection follows its tessellation cells: a cell
  // with a selected facet becomes selected whole, and a cell that lost one
  // is deselected whole (`count`, when given, drops by the facets that go).
  void (*growNurbsCellSelection)(int object) = nullptr;
  void (*shrinkNurbsCellSelection)(int object, std::int32_t* count) = nullptr;
  // The generators' NURBS patches: whether a point of the patch is one of
  // its control points, and the in-between points computed again from the
  // control points (after a tool moved some of them).
  bool (*isNurbsControlPoint)(int object, int point) = nullptr;
  void (*tessellateNurbs)(int object) = nullptr;
};

inline EditHooks EditHookTable;

inline WindowId EditMainWindow() { return EditHookTable.mainWindow ? EditHookTable.mainWindow() : WindowId(0); }
inline void GrowPatchCellSelection(int object) {
  if (EditHookTable.growNurbsCellSelection) EditHookTable.growNurbsCellSelection(object);
}
inline void ShrinkPatchCellSelection(int object, std::int32_t* count) {
  if (EditHookTable.shrinkNurbsCellSelection) EditHookTable.shrinkNurbsCellSelection(object, count);
}
inline int EditToolColumnTop() { return EditHookTable.toolColumnTop ? EditHookTable.toolColumnTop() : 0; }
inline int EditToolColumnWidth() {
  return EditHookTable.toolColumnWidth ? EditHookTable.toolColumnWidth() : 0;
}

}  // namespace hv
