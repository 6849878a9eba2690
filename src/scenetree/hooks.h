// What the scene tree asks of the layers above it. One table, filled at
// start-up by its owners (the animation's InstallAnimationTreeHooks, the
// application's InstallAllHooks); a hook left null means nobody installed it
// and the call does nothing, so the tree's own tests run without them.
#pragma once

#include <string>

#include "core/scene.h"
#include "platform/window.h"

namespace hv {

// Where the hierarchy box of the side panel goes, in its host's client
// pixels.
struct HierarchyBoxPlace {
  int left = 0, top = 0, width = 0, height = 0;
};

struct SceneTreeHooks {
  // After rows moved: each bone takes the skin its new place gives it (one
  // that changed skin loses its point list), then the skin flags follow.
  void (*updateBoneSkins)() = nullptr;
  void (*updateBoneSkinFlags)() = nullptr;
  // Evaluates the scene at the current frame moved by `delta`.
  void (*stepCurrentFrame)(int delta) = nullptr;
  // The window the side panel's hierarchy box sits on (0 while none).
  WindowId (*hierarchyBoxHost)() = nullptr;
  // The side panel's place for the box, its height in whole rows of
  // `rowHeight`; it may narrow the side panel to the room the viewports
  // leave.
  HierarchyBoxPlace (*hierarchyBoxPlace)(int rowHeight) = nullptr;
  // The animation frame shown now (null: frame 0, the modelling state).
  int (*currentFrame)() = nullptr;
  // Whether the material-layer placement tool is on (null: off).
  bool (*layerEditing)() = nullptr;
  // A double click on a kind icon: opens the object's editor (the light
  // editor, render settings, background editor or object properties) for
  // it by posting the menu command.
  void (*openObjectEditor)(int object) = nullptr;
  // A double click on a material icon: opens the material editor (on the
  // picked layer) by posting its menu command.
  void (*openMaterialEditor)() = nullptr;
  // A release on a row of the material editor's box: the row's list
  // position, its group (0 the object row) and whether a material icon was
  // hit (MaterialIconHit holds what). Set while the editor is open.
  void (*selectObjectInMaterialEditor)(int position, int group, bool iconHit) = nullptr;
  // The object properties dialog's box (box 2), set while the dialog is
  // open: a release on the row at list position `position` shows that
  // object, and after a click on a row's hide icons changed the object's
  // flags the dialog shows them anew.
  void (*selectObjectInPropertiesDialog)(int position) = nullptr;
  void (*propertiesObjectFlagsChanged)(int object) = nullptr;
  // After a drawing of the side panel's box: the panel shows the counts of
  // SidePanelStatistics (hierarchy_box.h).
  void (*showStatistics)() = nullptr;
  // The key editor's tree box (box 3): a click on row `position` with the
  // held keys (Shift 1, Ctrl 4, both 5, none 0), and a drawing of the box
  // (the key area beside it scrolls with it). Set while the editor is open.
  void (*animEditorRowClicked)(int position, int op) = nullptr;
  void (*animEditorBoxDrawn)() = nullptr;
  // Whether the object is selected in the key editor: its row in box 3
  // shows as selected. Set while the editor is open.
  bool (*animEditorObjectSelected)(int object) = nullptr;
  // A row drag in box 3 passed `count` rows (list positions): mode 0
  // selects their objects alone, 1 removes them, 2 adds them, 3 nothing.
  void (*animEditorRowsDragged)(int mode, const int* positions, int count) = nullptr;
  // After a join removed its source object: the camera mode drops its
  // move target (the joined object's number may have changed).
  void (*objectJoined)() = nullptr;
  // A right-button release on box 1: the side panel's context menu opens
  // at the pointer (the row under it is selected first).
  void (*openContextMenu)() = nullptr;
  // The item chosen from that menu runs, on the row's object alone when
  // the menu opened over a row.
  void (*runContextMenuCommand)(int item) = nullptr;
};

inline SceneTreeHooks SceneTreeHookTable;

}  // namespace hv

namespace hv {

inline int TreeCurrentFrame() {
  return SceneTreeHookTable.currentFrame ? SceneTreeHookTable.currentFrame() : 0;
}
inline bool TreeLayerEditing() {
  return SceneTreeHookTable.layerEditing && SceneTreeHookTable.layerEditing();
}

}  // namespace hv
