// Menu bars and pop-up menus behind handles. The menus are kept here, so the
// program and the tests can ask what they hold; the backend shows them.
//
// Item texts use "&" for the mnemonic ("&&" is one "&") and a tab before the
// shortcut text that is shown right-aligned ("Delete\tDel").
//
// Contents: handles and flags / building / changing / queries / form menu
// bars / tracking pop-ups
#pragma once

#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/window.h"

namespace hv {

// ---- Handles and flags -------------------------------------------------------

using MenuHandle = Handle;  // 0 is none

enum MenuFlag : unsigned {
  MenuString = 0x0,
  MenuByCommand = 0x0,
  MenuEnabled = 0x0,
  MenuUnchecked = 0x0,
  MenuGrayed = 0x1,        // shown dimmed, cannot be chosen
  MenuDisabled = 0x2,      // cannot be chosen (treated like MenuGrayed)
  MenuChecked = 0x8,
  MenuPopup = 0x10,        // the id argument is a sub-menu handle
  MenuBarBreak = 0x20,     // starts a new column
  MenuBreak = 0x40,        // starts a new column (no dividing line)
  MenuBitmap = 0x4,        // the item shows a bitmap (surface.h) in place of text
  MenuByPosition = 0x400,  // the item argument is a 0-based position
  MenuSeparator = 0x800,
};

// ---- Building ----------------------------------------------------------------

MenuHandle CreateMenu();       // a menu bar
MenuHandle CreatePopupMenu();  // a pop-up or sub-menu
// Destroys the menu and, with it, every sub-menu it holds.
bool DestroyMenu(MenuHandle menu);
bool IsMenu(MenuHandle menu);

// Appends an item: a text item with an id, a separator (MenuSeparator), a
// sub-menu (MenuPopup, idOrSubMenu the sub-menu) or a bitmap item
// (MenuBitmap with the bitmap handle). Flags may add MenuGrayed,
// MenuChecked and the breaks.
bool AppendMenu(MenuHandle menu, unsigned flags, Handle idOrSubMenu, const std::string& text,
                Handle bitmap = 0);
// Inserts before the item named by `item` (a position with MenuByPosition,
// else a command id); a position past the end appends.
bool InsertMenu(MenuHandle menu, int item, unsigned flags, Handle idOrSubMenu,
                const std::string& text, Handle bitmap = 0);

// ---- Changing ----------------------------------------------------------------

// Removes the item; DeleteMenu also destroys a sub-menu it carries,
// RemoveMenu keeps it.
bool DeleteMenu(MenuHandle menu, int item, unsigned flags);
bool RemoveMenu(MenuHandle menu, int item, unsigned flags);
// Replaces the item's kind, id, text, bitmap and states.
bool ModifyMenu(MenuHandle menu, int item, unsigned flags, Handle idOrSubMenu,
                const std::string& text, Handle bitmap = 0);
// Set MenuChecked (or not) in flags; returns the old state (MenuChecked or
// 0), or -1 when there is no such item. Commands are searched in sub-menus
// too.
int CheckMenuItem(MenuHandle menu, int item, unsigned flags);
// Set MenuGrayed or MenuDisabled (or neither, to enable); returns the old
// state bits or -1.
int EnableMenuItem(MenuHandle menu, int item, unsigned flags);
bool SetMenuItemText(MenuHandle menu, int item, unsigned flags, const std::string& text);

// ---- Queries -----------------------------------------------------------------

struct MenuItemInfo {
  int id = 0;            // 0 for separators and sub-menus
  std::string text;
  unsigned flags = 0;    // MenuGrayed, MenuChecked, MenuPopup, MenuSeparator, MenuBitmap, breaks
  MenuHandle subMenu = 0;
  Handle bitmap = 0;
};
int GetMenuItemCount(MenuHandle menu);  // -1 for a bad handle
// The item's id at a position; -1 for a sub-menu or a bad position.
int GetMenuItemId(MenuHandle menu, int position);
MenuHandle GetSubMenu(MenuHandle menu, int position);
// The item's states (MenuFlag bits), or -1.
int GetMenuState(MenuHandle menu, int item, unsigned flags);
std::string GetMenuString(MenuHandle menu, int item, unsigned flags);
std::vector<MenuItemInfo> ListMenuItems(MenuHandle menu);

// ---- Form menu bars ----------------------------------------------------------

// Shows the bar on the form (0 removes it); several bars may be swapped. The
// client area shrinks or grows by the bar's height.
bool SetFormMenu(int form, MenuHandle bar);
MenuHandle FormMenu(int form);

// ---- Tracking pop-ups --------------------------------------------------------

enum TrackFlag : unsigned {
  TrackLeftButton = 0x0,
  TrackRightButton = 0x2,
  TrackCentreAlign = 0x4,
  TrackRightAlign = 0x8,
  TrackBottomAlign = 0x20,
  TrackVertical = 0x40,      // with an exclusion rectangle: keep above or below it
  TrackNoNotify = 0x80,
  TrackReturnCommand = 0x100,
};
// Shows the pop-up at the screen point and waits for a choice. The chosen id
// is returned (0 when none); unless TrackReturnCommand is given it also
// reaches the owner window's MenuEvent through the queue. The menu is not
// placed over `exclude` (screen coordinates) when one is given.
int TrackPopupMenu(MenuHandle menu, unsigned flags, int x, int y, WindowId owner,
                   const RectI* exclude = nullptr);

}  // namespace hv
