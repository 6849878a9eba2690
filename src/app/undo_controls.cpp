// Undo controls of the main window (undo_controls.h).
#include "app/undo_controls.h"

#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/toolbars.h"
#include "persist/hooks.h"
#include "platform/menus.h"
#include "platform/window.h"
#include "ui/gadgets.h"

namespace hv {

namespace {

// Brings one button, its list button and the matching menu item to the same state, so undo and
// redo each stay consistent across toolbar and menu.
void ShowControlPair(int button, int listButton, int menuItem, bool enabled, const std::string& tip) {
  for (int gadget : {button, listButton}) {
    if (!GadgetIdInRange(gadget)) continue;
    // SetGadgetEnabled is called only when the state flips; the tooltip is written regardless,
    // since its text can change while the state stays the same.
    if ((GadgetEnabled[gadget] != 0) != enabled) SetGadgetEnabled(gadget, enabled ? 1 : 0);
    GadgetTooltip[gadget] = tip;
  }
  if (ModeMenu != 0) EnableMenuItem(ModeMenu, menuItem, enabled ? MenuEnabled : MenuGrayed);
}

void ShowUndoControls(bool canUndo, bool canRedo, const std::string& undoTip, const std::string& redoTip) {
  ShowControlPair(UndoButton, UndoListButton, MenuItemUndo, canUndo, undoTip);
  ShowControlPair(RedoButton, RedoListButton, MenuItemRedo, canRedo, redoTip);
}

// The list opens at the left edge of its button, one pixel below it.
void ShowUndoList(int kind, MenuHandle menu) {
  // Kind 0 is undo, any other value redo.
  const int button = kind == 0 ? UndoButton : RedoButton;
  // This function owns the menu passed in, so it destroys it on this early exit too.
  if (!GadgetIdInRange(button) || MainWindow == 0) {
    DestroyMenu(menu);
    return;
  }
  // Gadget positions are client coordinates, but the pop-up needs screen ones; a button bottom of
  // 40 gives client y 41 before conversion.
  const PointI at = ClientToScreen(MainWindow, PointI{GadgetLeft[button], GadgetBottom[button] + 1});
  TrackPopupMenu(menu, TrackLeftButton, at.x, at.y, MainWindow);
  DestroyMenu(menu);
}

}  // namespace

void InstallUndoControlHooks() {
  PersistHookTable.showUndoControls = ShowUndoControls;
  PersistHookTable.showUndoList = ShowUndoList;
}

}  // namespace hv
