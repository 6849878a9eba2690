// What the project files ask of the layers above them. One table, filled
// at start-up by its owners (the exchange formats' InstallExchangeFileHooks,
// the edit tools' InstallEditHooks, the frame's InstallMainWindowEvents); a hook left null means nobody
// installed it and the call does nothing, so the files build, run and are
// tested without them.
#pragma once

#include <string>

#include "persist/file_commands.h"
#include "platform/menus.h"
#include "platform/window.h"

namespace hv {

struct PersistHooks {
  // The importer of a mesh format; false for a path of no known format (or
  // no importers installed).
  bool (*runImporter)(FileAction action) = nullptr;
  // The exporter of a mesh format with the save mode; false likewise.
  bool (*runExporter)(FileAction action, int mode) = nullptr;
  // The frame's part of a new project path: the recent-file list with its
  // menu items, and the main window's title. Unset, only the project's own
  // words change.
  void (*addRecentFile)(const std::string& path) = nullptr;
  void (*updateTitle)() = nullptr;
  // True while the edit tools work on the current material layer instead of
  // the selection (a read then does not keep the old selection). Unset:
  // false.
  bool (*toolsOnMaterialLayer)() = nullptr;
  // The frame's undo and redo buttons, their drop-downs and menu items:
  // enabled or greyed, with the tooltips given. Unset: nothing is shown.
  void (*showUndoControls)(bool canUndo, bool canRedo, const std::string& undoTip,
                           const std::string& redoTip) = nullptr;
  // Shows a step list (kind 0 under the undo button, 1 under the redo
  // button) and destroys the menu; a choice reaches the dispatcher as its
  // command. Unset: the menu is destroyed unseen.
  void (*showUndoList)(int kind, MenuHandle menu) = nullptr;
};

inline PersistHooks PersistHookTable;

}  // namespace hv
