// The menu bars: the main window's bar with its six pop-ups and the picture
// sub-menus of the primitives, the profile editor's two small bars, the
// table that turns a toolbar command into its menu item, and the
// recent-project list at the end of the File pop-up.
//
// Every item id is a fixed number, kept in a named word below so that the
// dispatcher, the main loop, the toolbars and the profile editor compare
// against the words, never against literals.
//
// Contents: menu handles / item id words / command table / recent files /
// addresses / procedures
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "editors/profile/profile_editor.h"
#include "persist/file_commands.h"
#include "platform/menus.h"

namespace hv {

// ---- Menu handles ----------------------------------------------------------------

inline MenuHandle MainMenuBar = 0;
inline MenuHandle FileMenu = 0;
inline MenuHandle ModeMenu = 0;
inline MenuHandle RenderMenu = 0;
inline MenuHandle EditorsMenu = 0;
inline MenuHandle ObjectsMenu = 0;
inline MenuHandle HelpMenu = 0;
inline MenuHandle PrimitivesMenu = 0;
inline MenuHandle AnalyticMenu = 0;
// The profile editor's bars: state 5 (extrusion) and state 8 (lathe).
inline MenuHandle ExtrudeEditorMenuBar = 0;
inline MenuHandle LatheEditorMenuBar = 0;

// ---- Item id words ----------------------------------------------------------------

// File
inline std::int16_t MenuItemProjectBrowser = 2;
// (MenuItemOpen, MenuItemMerge, MenuItemSave, MenuItemSaveAs and
// MenuItemSaveSelection are the file commands': persist/file_commands.h.)
inline std::int16_t MenuItemNewProject = 8;
inline std::int16_t MenuItemRenderWindow = 9;
inline std::int16_t MenuItemOptions = 10;
inline std::int16_t MenuItemExit = 11;
// Mode (14 and 16 exist only as the toolbar's undo and redo drop-downs)
inline std::int16_t MenuItemUndo = 13;
inline std::int16_t MenuItemUndoList = 14;
inline std::int16_t MenuItemRedo = 15;
inline std::int16_t MenuItemRedoList = 16;
inline std::int16_t MenuItemCameraMode = 17;
inline std::int16_t MenuItemEditMode = 18;
inline std::int16_t MenuItemScaleMode = 19;
inline std::int16_t MenuItemRotateMode = 20;
inline std::int16_t MenuItemModellingMode = 21;
inline std::int16_t MenuItemMeshEditMode = 22;
inline std::int16_t MenuItemBoneMode = 23;
inline std::int16_t MenuItemDeformMode = 24;
inline std::int16_t MenuItemDeformerDisplay = 25;
inline std::int16_t MenuItemShowAsBox = 26;
// Render
inline std::int16_t MenuItemDrawCameraView = 33;
inline std::int16_t MenuItemRenderImage = 34;
inline std::int16_t MenuItemDrawAnimation = 35;
inline std::int16_t MenuItemRenderAnimation = 36;
// Editors
inline std::int16_t MenuItemRenderSettings = 40;
inline std::int16_t MenuItemLightEditor = 41;
inline std::int16_t MenuItemBackgroundEditor = 42;
inline std::int16_t MenuItemInterfaceColours = 43;
inline std::int16_t MenuItemAnimationEditor = 44;
inline std::int16_t MenuItemParticleSystems = 45;
// Objects
inline std::int16_t MenuItemExtrudeProfile = 46;
inline std::int16_t MenuItemLatheProfile = 47;
inline std::int16_t MenuItemNurbsPatch = 48;
inline std::int16_t MenuItemPrimitives = 49;
inline std::int16_t MenuItemAnalyticObjects = 50;
inline std::int16_t MenuItemLandscape = 51;
inline std::int16_t MenuItemGroundPlane = 52;
inline std::int16_t MenuItemText3D = 53;
inline std::int16_t MenuItemFormulaSurface = 54;
inline std::int16_t MenuItemBillboard = 55;
inline std::int16_t MenuItemHelperObject = 56;
inline std::int16_t MenuItemMaterialEditor = 57;
inline std::int16_t MenuItemObjectProperties = 58;
inline std::int16_t MenuItemProjectInfo = 59;
// Help
inline std::int16_t MenuItemHelpContents = 92;
inline std::int16_t MenuItemHelpContext = 93;
inline std::int16_t MenuItemHomePage = 95;
inline std::int16_t MenuItemContactMail = 96;
inline std::int16_t MenuItemAbout = 97;
// The primitive picture sub-menus
inline std::int16_t MenuItemBox = 121;
inline std::int16_t MenuItemSphere = 122;
inline std::int16_t MenuItemEllipsoid = 123;
inline std::int16_t MenuItemClosedCylinder = 124;
inline std::int16_t MenuItemOpenCylinder = 125;
inline std::int16_t MenuItemHyperboloid = 126;
inline std::int16_t MenuItemCone = 127;
inline std::int16_t MenuItemTruncatedCone = 128;
inline std::int16_t MenuItemTorus = 129;
inline std::int16_t MenuItemAnalyticSphere = 130;
inline std::int16_t MenuItemAnalyticDisc = 131;
inline std::int16_t MenuItemAnalyticClosedCylinder = 132;
inline std::int16_t MenuItemAnalyticOpenCylinder = 133;
// The profile editor's bars: editors/profile/profile_editor.h.

// ---- Command table ---------------------------------------------------------------------

// By toolbar command number 0..1119: the menu item the command stands for,
// 0 where it has none.
inline std::array<std::int16_t, 1120> MenuItemOfCommand{};

// ---- Recent files ------------------------------------------------------------------------

constexpr int FirstRecentItemId = 400;
// Position of the first recent item in the File pop-up (after its ten items
// and six separators).
constexpr int FirstRecentItemPosition = 16;
// An item text of the list: "&" + (index + 1) + " " + path, shortened to
// `length` characters by the middle.
std::string RecentItemText(int index, const std::string& path, int length);

// ---- Addresses ---------------------------------------------------------------------------

// The home page by language code, and the contact address as a mail link.
std::string HomePageAddress(std::string_view languageCode);
constexpr const char* ContactMailAddress = "mailto:contact@halvestra.org";

// ---- Procedures ----------------------------------------------------------------------------

// Builds the three bars, fills the id words and MenuItemOfCommand, checks
// the show-as-box item, and attaches the main bar to the main window.
void BuildMenuBar();
// Destroys the three bars (at exit).
void DestroyMenuBars();
// The project was opened or saved under `path`: it becomes the first recent
// entry (an entry already listed moves up), the menu and the side panel's
// path line show it.
void AddRecentFile(const std::string& path);
// Deletes the recent items and inserts the list's present entries
// (0..RecentCount), shortened to 40 characters.
void RebuildRecentFileMenu(int oldCount);

}  // namespace hv
