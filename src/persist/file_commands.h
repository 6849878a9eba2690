// The five file commands of the File menu (open, merge, save, save as, save
// selection) for the dispatcher, the recent-file items, the project
// browser, the command-line file at start-up and files dropped on the main
// window.
//
// Open asks before a changed scene is replaced; the path comes from the
// open dialog or, with DirectOpen (or the start-up's StartFilePresent) set,
// from StartFile. The file goes by its extension to the project reader or
// to an importer of the exchange formats; a save goes by its extension to
// the project writer or an exporter. The recent-file list, the project name
// and the title follow a project only once it was written or read
// successfully, and a mesh file opened in place of the scene once its
// objects replaced the scene, so a failed open or save, a merge or an
// export never renames the project.
//
// Every failure is reported by the checks, dialogs, readers and writers;
// the commands show no message of their own. Main thread only.
//
// Contents: state / extensions / commands
#pragma once

#include <cstdint>
#include <string>

namespace hv {

// ---- State -----------------------------------------------------------------

// 255: the path to open or merge is StartFile; no dialog.
inline std::uint8_t DirectOpen = 0;
// 255 after a dropped file was opened: the running mode refreshes itself.
inline std::uint8_t DropRefreshRequest = 0;
// 255 once an importer has replaced the scene with a file's objects; the
// open command clears it before the importer runs.
inline std::uint8_t ImportReplacedScene = 0;

// The File menu's items of the five commands; the menu bar sets them as it
// builds the menu. (What the commands ask of the exchange formats and the
// frame is in hooks.h.)
inline std::int16_t MenuItemOpen = 3;
inline std::int16_t MenuItemMerge = 4;
inline std::int16_t MenuItemSave = 5;
inline std::int16_t MenuItemSaveAs = 6;
inline std::int16_t MenuItemSaveSelection = 7;

// ---- Extensions --------------------------------------------------------------

// What a file command does with a file by its extension.
enum FileAction : int {
  FileActionNone = 0,
  FileActionProject,   // the project reader or writer
  FileActionDxf,
  FileActionRaw,
  FileActionStl,
  FileAction3ds,
  FileActionVrml,
  FileActionObj,
  FileActionDirectX,
};
// Open and merge look at the last three characters of the path, upper-cased:
// QZO, DXF, RAW, 3DS, OBJ.
FileAction OpenActionOfPath(const std::string& path);
// A save looks at the text after the last "." of the file name, upper-cased:
// QZO, DXF, RAW, STL, 3DS, WRL, OBJ, X.
FileAction SaveActionOfPath(const std::string& path);

// ---- Commands ------------------------------------------------------------------

// Runs the command of the menu item id (MenuItemOpen, MenuItemMerge,
// MenuItemSave, MenuItemSaveAs, MenuItemSaveSelection). The path used is
// left in CurrentFilePath, "" when a dialog was cancelled.
void RunFileCommand(int itemId);
// Opens a dropped file (at most 765 characters of its name) as the open
// command does with a given path, then raises DropRefreshRequest.
void OpenDroppedFile(const std::string& path);
// True when at least one object is shown in the current object group.
bool AnyObjectShownInGroup();
// The scene now belongs to the project file at path: the path heads the
// recent-file list, the project takes its name, the title and the settings
// file follow.
void AdoptProjectPath(const std::string& path);

}  // namespace hv
