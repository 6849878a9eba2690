// The viewports' pop-up menus: the right-button context menu of a viewport
// and of the side panel's hierarchy box (object commands, selection groups,
// NURBS editing, booleans), and the menus behind the view and display
// buttons of a viewport's header bar. They only build and show the menus;
// the chosen id goes to the menu-command dispatcher.
//
// Contents: item ids / state / what the context menu offers / procedures
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/menus.h"
#include "platform/window.h"

namespace hv {

// ---- Item ids ----------------------------------------------------------------------

constexpr int ContextCentreView = 198;
constexpr int ContextAimCamera = 299;
constexpr int ContextMoveToCentre = 200;
constexpr int ContextDuplicate = 201;      // sub-menu 220..223
constexpr int ContextDelete = 202;
constexpr int ContextDeselectAll = 203;
constexpr int ContextHideFlags = 204;      // sub-menu 205..208
constexpr int ContextHideSelected = 209;
constexpr int ContextHideAll = 210;
constexpr int ContextShowAll = 211;
constexpr int ContextSelectAll = 212;
constexpr int ContextCreateGroup = 213;
constexpr int ContextSelectGroup = 214;    // sub-menu 500..
constexpr int ContextDeleteGroup = 215;    // sub-menu 531..
constexpr int ContextGroupObjects = 216;
constexpr int ContextNurbs = 217;          // sub-menu 230..233
constexpr int ContextBoolean = 218;        // sub-menu 224..229
constexpr int ContextProperties = 219;
constexpr int ContextFirstSelectGroup = 500;
constexpr int ContextDeleteAllGroups = 531;
constexpr int ContextFirstNurbsLevel = 252;
constexpr int NurbsLevelCount = 16;        // levels 0..15

constexpr int ViewMenuLayouts = 60;        // sub-menu 140..150
constexpr int ViewMenuFirstKind = 61;      // 61..67: view kinds 0..6
constexpr int ViewMenuFirstLayout = 140;   // 140..150: layouts 1..11
constexpr int DisplayMenuFirstMode = 68;   // 68..72: display modes 0..4
constexpr int DisplayMenuTextures = 73;
constexpr int DisplayMenuNoLines = 74;
constexpr int DisplayMenuLines2 = 75;
constexpr int DisplayMenuLines3 = 76;
constexpr int DisplayMenuNormals = 77;
constexpr int DisplayMenuSkinTransparent = 78;
constexpr int DisplayMenuSkinHidden = 79;
constexpr int DisplayMenuBonesHidden = 80;
constexpr int DisplayMenuPictureOn = 81;
constexpr int DisplayMenuChoosePicture = 82;
constexpr int DisplayMenuOpenGl = 83;
constexpr int DisplayMenuApplyToAll = 84;

// ---- State -----------------------------------------------------------------------------

// The object of the hierarchy row under the pointer when the context menu
// opened (0 for none).
inline std::int32_t HierarchyRowObject = 0;

// Set by the viewport event handling and the animation playback, which own
// the words behind them; unset, they answer no and do nothing.
// An animation plays in a viewport: no context menu at all.
inline std::function<bool()> ViewportPlaybackRunning;
// A press with both buttons, or a render runs: no context menu.
inline std::function<bool()> ViewportMenuBlocked;
// A render runs: no header menu either.
inline std::function<bool()> HeaderMenuBlocked;
// Resets the drag state as the end of a release does and clears the
// both-buttons press.
inline std::function<void()> EndViewportGesture;

// ---- What the context menu offers -------------------------------------------------------

struct ContextMenuFacts {
  int count = 0;             // objects shown and selected in the current group
  bool anySelected = false;
  bool someMovable = false;  // one of them is neither an ambient or parallel light nor the background
  int countMovable = 0;      // movable ones that are not grid planes
  bool twoAtFrameZero = false;
  bool isNurbs = false;      // the group's active object is a NURBS patch
  bool nurbsTypeOne = false;
  int nurbsLevel = 0;
  bool anySubSelection = false;
  int groupObject = 0;       // the object whose selection groups are offered
  bool pointGroups = false;
  bool facetGroups = false;
  bool hasGroups = false;
  int rowObject = 0;         // the hierarchy row's object, named in the entries
};
// The facts from the scene and the current object group.
ContextMenuFacts ComputeContextMenuFacts(int rowObject);
// The menu with its sub-menus (all owned by it), texts of section 197.
MenuHandle BuildViewportContextMenu(const ContextMenuFacts& facts);
MenuHandle BuildViewportViewMenu(int viewport);
MenuHandle BuildViewportDisplayMenu(int viewport);

// ---- Procedures ------------------------------------------------------------------------------

// The right-button menu; the owner (a viewport or the hierarchy box) gets
// the choice through its menu event.
void ShowViewportContextMenu(WindowId owner);
// The header menus of viewport 1..4, below its view or display button; the
// main window gets the choice.
void ShowViewportViewMenu(int viewport);
void ShowViewportDisplayMenu(int viewport);

}  // namespace hv
