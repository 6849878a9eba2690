// Menus: the menu records behind handles, the item operations by position
// and by command, the form menu bars and the tracking of pop-ups.
//
// Contents: state / finding items / building / changing / queries / bars /
// tracking

#include <algorithm>

#include "platform/testing.h"
#include "platform/window/window_local.h"

namespace hv {
namespace win {


namespace {

// Keeps menus in one map from handle to record. Items name their sub-menus by handle, so each step
// down a tree is a fresh lookup and a destroyed menu simply is not found. The editing calls locate
// an item by position or command, change its record, and then tell the backend about the menu that
// holds it and the forms whose bars reach it. Pop-up tracking takes a choice from the responder or
// the backend and checks it against the tree as it stands afterwards. Recursive walks give up
// below depth 32.
std::map<MenuHandle, MenuRecord> g_menus;
// Counts up and is not rewound by ResetMenus, so a stale handle does not come to name a newer
// menu. It starts above 0 because a menuBar of 0 means no bar.
MenuHandle g_nextMenu = 0x4D00;
// While this is set it answers TrackPopupMenu in place of the backend.
PopupResponder g_popupResponder;

// With KindBits, the bits that MakeItem lets into a record. Callers pass lookup bits such as
// MenuByPosition in the same argument, and those must not be stored.
constexpr unsigned StateBits = MenuGrayed | MenuDisabled | MenuChecked | MenuBarBreak | MenuBreak;
constexpr unsigned KindBits = MenuPopup | MenuBitmap | MenuSeparator;

// The menu and position of an item: by position in `menu` itself, or by
// command in `menu` and its sub-menus, depth first.
struct ItemPlace {
  // Null means not found. The pointer leads into g_menus, whose nodes do not move when other menus
  // come or go, but it dies with its own menu.
  MenuRecord* menu = nullptr;
  MenuHandle handle = 0;
  int position = -1;
  // Needs a position inside the list. InsertMenu may hold a place one past the last item, where
  // this must not be called. The result is void once items are added or removed.
  MenuItemRecord* item() const { return menu ? &menu->items[std::size_t(position)] : nullptr; }
};

// Looks through the menu's own items before entering any sub-menu, so a direct match wins over a
// nested one listed earlier. With a pop-up holding command 5 at position 0 and a plain command 5
// at position 1, the result is position 1 of the outer menu.
ItemPlace FindByCommand(MenuHandle handle, int id, int depth) {
  MenuRecord* menu = FindMenu(handle);
  if (!menu || depth > 32) return {};
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItemRecord& item = menu->items[i];
    // Separators and pop-ups keep the default id 0, so without this test a search for command 0
    // would stop at them.
    if (!(item.flags & (MenuPopup | MenuSeparator)) && item.id == id)
      return {menu, handle, int(i)};
  }
  for (auto& item : menu->items) {
    if (!(item.flags & MenuPopup)) continue;
    ItemPlace inner = FindByCommand(item.subMenu, id, depth + 1);
    // The place names the sub-menu that holds the item, not the menu the search began in; callers
    // must report changes against that handle.
    if (inner.menu) return inner;
  }
  return {};
}

ItemPlace FindItem(MenuHandle handle, int item, unsigned flags) {
  MenuRecord* menu = FindMenu(handle);
  if (!menu) return {};
  if (flags & MenuByPosition) {
    // The sign is tested too, since ItemPlace turns the position into an unsigned index.
    if (item < 0 || item >= int(menu->items.size())) return {};
    return {menu, handle, item};
  }
  return FindByCommand(handle, item, 0);
}

// Every form that shows the menu, directly or through its sub-menus, and
// the backend, hear about a change.
bool Contains(MenuHandle outer, MenuHandle inner, int depth) {
  // A menu counts as containing itself. AcceptableSubMenu relies on this to refuse a menu as its
  // own sub-menu.
  if (outer == inner) return true;
  MenuRecord* menu = FindMenu(outer);
  if (!menu || depth > 32) return false;
  for (auto& item : menu->items)
    if ((item.flags & MenuPopup) && Contains(item.subMenu, inner, depth + 1)) return true;
  return false;
}

// Call it after the record is updated, because the backend expects to find the new state.
void Changed(MenuHandle handle) {
  Backend* backend = CurrentBackend();
  if (backend) backend->MenuChanged(handle);
}

MenuItemRecord MakeItem(unsigned flags, Handle idOrSubMenu, const std::string& text,
                        Handle bitmap) {
  MenuItemRecord item;
  item.flags = flags & (StateBits | KindBits);
  if (item.flags & MenuSeparator) {
    // A separator overrides the other kinds. If MenuPopup stayed set, the tree walks would follow
    // a sub-menu handle that was not filled in.
    item.flags &= ~(MenuPopup | MenuBitmap);
  } else if (item.flags & MenuPopup) {
    item.subMenu = idOrSubMenu;
  } else {
    // The one argument is a sub-menu handle for pop-ups and a command id for everything else.
    item.id = int(idOrSubMenu);
  }
  if (!(item.flags & MenuSeparator)) item.text = text;
  if (item.flags & MenuBitmap) item.bitmap = bitmap;
  return item;
}

// A sub-menu may not hold its own parent: the menus would never end.
bool AcceptableSubMenu(MenuHandle parent, const MenuItemRecord& item) {
  if (!(item.flags & MenuPopup)) return true;
  // If A already holds B, adding A to B asks whether A contains B, finds that it does and refuses.
  return FindMenu(item.subMenu) && !Contains(item.subMenu, parent, 0);
}

void DestroyTree(MenuHandle handle, int depth) {
  auto it = g_menus.find(handle);
  if (it == g_menus.end() || depth > 32) return;
  // The sub-menu handles are copied out first, because erasing the record destroys its items.
  std::vector<MenuHandle> subs;
  for (auto& item : it->second.items)
    if (item.flags & MenuPopup) subs.push_back(item.subMenu);
  // Erasing before the descent means that a sub-menu reached twice is found only once, and that
  // FindMenu already gives null when the backend hears of the loss.
  g_menus.erase(it);
  if (CurrentBackend()) CurrentBackend()->MenuDestroyed(handle);
  for (MenuHandle sub : subs) DestroyTree(sub, depth + 1);
}

// An item that the user can choose: in the menu tree, not greyed, and in
// no greyed sub-menu.
bool Choosable(MenuHandle handle, int id, int depth) {
  MenuRecord* menu = FindMenu(handle);
  if (!menu || depth > 32) return false;
  for (auto& item : menu->items) {
    // Tested before the pop-up branch, so a greyed pop-up hides its whole sub-tree. A greyed
    // command is merely skipped, and a later enabled item with the same id still counts.
    if (item.flags & (MenuGrayed | MenuDisabled)) continue;
    if (item.flags & MenuSeparator) continue;
    if (item.flags & MenuPopup) {
      if (Choosable(item.subMenu, id, depth + 1)) return true;
    } else if (item.id == id) {
      return true;
    }
  }
  return false;
}

// Writes a pop-up's own line before those of its items, which come one level deeper: File at 0,
// Open at 1, then Edit at 0.
void AddLines(MenuHandle handle, int depth, std::vector<MenuLine>* lines) {
  MenuRecord* menu = FindMenu(handle);
  if (!menu || depth > 32) return;
  for (auto& item : menu->items) {
    MenuLine line;
    line.depth = depth;
    line.item = {item.id, item.text, item.flags, item.subMenu, item.bitmap};
    lines->push_back(line);
    if (item.flags & MenuPopup) AddLines(item.subMenu, depth + 1, lines);
  }
}

}  // namespace

// The pointer stays good while other menus are created or destroyed, and ends when this one is
// erased.
MenuRecord* FindMenu(MenuHandle menu) {
  auto it = g_menus.find(menu);
  return it == g_menus.end() ? nullptr : &it->second;
}

bool MenuChoosable(MenuHandle menu, int id) { return Choosable(menu, id, 0); }

// Each turn erases at least the menu it starts from, so the loop ends. Going through DestroyTree
// lets the backend drop its side as well.
void ResetMenus() {
  while (!g_menus.empty()) DestroyTree(g_menus.begin()->first, 0);
  g_popupResponder = nullptr;
}

// The forms whose bar shows a changed menu follow it: a bar that got or
// lost all its items changes nothing of the client area, but the backend
// redraws it.
void NotifyFormsOfMenu(MenuHandle handle) {
  Backend* backend = CurrentBackend();
  if (!backend) return;
  for (auto& [number, form] : Forms())
    if (form.menuBar && Contains(form.menuBar, handle, 0)) backend->FormMenuChanged(number);
}

}  // namespace win

using namespace win;

// ---- Building ----------------------------------------------------------------

MenuHandle CreateMenu() {
  MenuHandle handle = g_nextMenu++;
  g_menus[handle].bar = true;
  return handle;
}

MenuHandle CreatePopupMenu() {
  MenuHandle handle = g_nextMenu++;
  g_menus[handle].bar = false;
  return handle;
}

bool DestroyMenu(MenuHandle menu) {
  if (!FindMenu(menu)) return false;
  // A destroyed menu leaves the bars and menus that showed it.
  for (auto& [handle, record] : g_menus) {
    auto& items = record.items;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [menu](const MenuItemRecord& item) {
                                 return (item.flags & MenuPopup) && item.subMenu == menu;
                               }),
                items.end());
  }
  // Gathered first, so that SetFormMenu does not change forms while this loop runs over them.
  // Contains has the dying menu as the outer one here: it catches bars that are this menu or lie
  // anywhere beneath it.
  std::vector<int> bareForms;
  for (auto& [number, form] : Forms())
    if (form.menuBar && Contains(menu, form.menuBar, 0)) bareForms.push_back(number);
  for (int number : bareForms) SetFormMenu(number, 0);
  DestroyTree(menu, 0);
  // The clean-up above does not note which menus lost an item, so every form that still has a bar
  // is announced.
  for (auto& [number, form] : Forms())
    if (form.menuBar && CurrentBackend()) CurrentBackend()->FormMenuChanged(number);
  return true;
}

bool IsMenu(MenuHandle menu) { return FindMenu(menu) != nullptr; }

// The item is built and checked before the list is touched, so a refusal leaves the menu unchanged
// and tells nobody.
bool AppendMenu(MenuHandle menu, unsigned flags, Handle idOrSubMenu, const std::string& text,
                Handle bitmap) {
  MenuRecord* record = FindMenu(menu);
  if (!record) return false;
  MenuItemRecord item = MakeItem(flags, idOrSubMenu, text, bitmap);
  if (!AcceptableSubMenu(menu, item)) return false;
  FindMenu(menu)->items.push_back(item);
  Changed(menu);
  NotifyFormsOfMenu(menu);
  return true;
}

bool InsertMenu(MenuHandle menu, int item, unsigned flags, Handle idOrSubMenu,
                const std::string& text, Handle bitmap) {
  MenuItemRecord newItem = MakeItem(flags, idOrSubMenu, text, bitmap);
  ItemPlace place;
  if (flags & MenuByPosition) {
    MenuRecord* record = FindMenu(menu);
    if (!record) return false;
    // A position out of range means append. With three items, both -1 and 7 become 3, the end of
    // the list.
    int position = (item < 0 || item > int(record->items.size())) ? int(record->items.size())
                                                                   : item;
    place = {record, menu, position};
  } else {
    // By command, the new item goes in front of the one found, possibly in a sub-menu. The check
    // and the notices below therefore use place.handle rather than menu.
    place = FindByCommand(menu, item, 0);
    if (!place.menu) return false;
  }
  if (!AcceptableSubMenu(place.handle, newItem)) return false;
  place.menu->items.insert(place.menu->items.begin() + place.position, newItem);
  Changed(place.handle);
  NotifyFormsOfMenu(place.handle);
  return true;
}

// ---- Changing ----------------------------------------------------------------

namespace {
bool Remove(MenuHandle menu, int item, unsigned flags, bool destroySubMenu) {
  ItemPlace place = FindItem(menu, item, flags);
  if (!place.menu) return false;
  // Copied because the erase destroys the item, and its sub-menu handle is still needed at the
  // end.
  MenuItemRecord removed = *place.item();
  MenuHandle owner = place.handle;
  place.menu->items.erase(place.menu->items.begin() + place.position);
  Changed(owner);
  NotifyFormsOfMenu(owner);
  if (destroySubMenu && (removed.flags & MenuPopup)) DestroyMenu(removed.subMenu);
  return true;
}
}  // namespace

bool DeleteMenu(MenuHandle menu, int item, unsigned flags) {
  return Remove(menu, item, flags, true);
}

// A removed pop-up's sub-menu stays alive under its handle, so the caller can attach it elsewhere
// or destroy it.
bool RemoveMenu(MenuHandle menu, int item, unsigned flags) {
  return Remove(menu, item, flags, false);
}

bool ModifyMenu(MenuHandle menu, int item, unsigned flags, Handle idOrSubMenu,
                const std::string& text, Handle bitmap) {
  ItemPlace place = FindItem(menu, item, flags);
  if (!place.menu) return false;
  // The record is replaced whole, not merged: a checked item modified without MenuChecked loses
  // its check mark.
  MenuItemRecord replaced = MakeItem(flags, idOrSubMenu, text, bitmap);
  if (!AcceptableSubMenu(place.handle, replaced)) return false;
  *place.item() = replaced;
  Changed(place.handle);
  NotifyFormsOfMenu(place.handle);
  return true;
}

// Returns the former MenuChecked bit, 0 if it was clear, or -1 when there is no such item. Test
// for -1 before testing bits, since -1 has all of them set.
int CheckMenuItem(MenuHandle menu, int item, unsigned flags) {
  ItemPlace place = FindItem(menu, item, flags);
  if (!place.menu) return -1;
  MenuItemRecord* record = place.item();
  int old = int(record->flags & MenuChecked);
  record->flags = (record->flags & ~unsigned(MenuChecked)) | (flags & MenuChecked);
  // Setting the state an item already has causes no redraw.
  if (old != int(record->flags & MenuChecked)) {
    Changed(place.handle);
    NotifyFormsOfMenu(place.handle);
  }
  return old;
}

int EnableMenuItem(MenuHandle menu, int item, unsigned flags) {
  ItemPlace place = FindItem(menu, item, flags);
  if (!place.menu) return -1;
  MenuItemRecord* record = place.item();
  unsigned mask = MenuGrayed | MenuDisabled;
  int old = int(record->flags & mask);
  // Both bits are replaced together, so flags with neither of them enable the item again.
  record->flags = (record->flags & ~mask) | (flags & mask);
  if (old != int(record->flags & mask)) {
    Changed(place.handle);
    NotifyFormsOfMenu(place.handle);
  }
  return old;
}

bool SetMenuItemText(MenuHandle menu, int item, unsigned flags, const std::string& text) {
  ItemPlace place = FindItem(menu, item, flags);
  // Separators are refused, which keeps MakeItem's rule that they carry no text.
  if (!place.menu || (place.item()->flags & MenuSeparator)) return false;
  place.item()->text = text;
  Changed(place.handle);
  NotifyFormsOfMenu(place.handle);
  return true;
}

// ---- Queries -----------------------------------------------------------------

int GetMenuItemCount(MenuHandle menu) {
  MenuRecord* record = FindMenu(menu);
  // -1 tells an unknown menu from an empty one, which gives 0.
  return record ? int(record->items.size()) : -1;
}

// A pop-up has no command and gives -1, like a bad position; a separator gives its default id 0.
int GetMenuItemId(MenuHandle menu, int position) {
  ItemPlace place = FindItem(menu, position, MenuByPosition);
  if (!place.menu || (place.item()->flags & MenuPopup)) return -1;
  return place.item()->id;
}

MenuHandle GetSubMenu(MenuHandle menu, int position) {
  ItemPlace place = FindItem(menu, position, MenuByPosition);
  if (!place.menu || !(place.item()->flags & MenuPopup)) return 0;
  return place.item()->subMenu;
}

int GetMenuState(MenuHandle menu, int item, unsigned flags) {
  ItemPlace place = FindItem(menu, item, flags);
  return place.menu ? int(place.item()->flags) : -1;
}

std::string GetMenuString(MenuHandle menu, int item, unsigned flags) {
  ItemPlace place = FindItem(menu, item, flags);
  // An empty result may mean no such item or an item without text; GetMenuState tells them apart.
  return place.menu ? place.item()->text : std::string();
}

std::vector<MenuItemInfo> ListMenuItems(MenuHandle menu) {
  std::vector<MenuItemInfo> items;
  if (MenuRecord* record = FindMenu(menu))
    for (auto& item : record->items)
      items.push_back({item.id, item.text, item.flags, item.subMenu, item.bitmap});
  return items;
}

std::vector<MenuLine> ListMenuLines(MenuHandle menu) {
  std::vector<MenuLine> lines;
  AddLines(menu, 0, &lines);
  return lines;
}

// ---- Bars --------------------------------------------------------------------

bool SetFormMenu(int number, MenuHandle bar) {
  FormRecord* form = FindForm(number);
  if (!form || (bar && !FindMenu(bar))) return false;
  if (form->menuBar == bar) return true;
  // Worked out before the new bar is stored. Going from 0 to a menu or back changes the client
  // height; swapping one bar for another does not.
  bool heightChanges = (form->menuBar == 0) != (bar == 0);
  form->menuBar = bar;
  if (CurrentBackend()) CurrentBackend()->FormMenuChanged(number);
  // The outer rectangle stays; the client area gives or takes the bar.
  if (heightChanges) RefreshFormClient(number);
  return true;
}

MenuHandle FormMenu(int number) {
  FormRecord* form = FindForm(number);
  return form ? form->menuBar : 0;
}

// ---- Tracking ----------------------------------------------------------------

int TrackPopupMenu(MenuHandle menu, unsigned flags, int x, int y, WindowId owner,
                   const RectI* exclude) {
  if (!FindMenu(menu)) return 0;
  int chosen = 0;
  if (g_popupResponder) {
    // Run from a copy, so that a responder may call SetPopupResponder without destroying the
    // function being executed.
    PopupResponder responder = g_popupResponder;
    chosen = responder(menu, {x, y}, owner);
  } else if (CurrentBackend()) {
    chosen = CurrentBackend()->TrackPopup(menu, flags, x, y, owner, exclude);
  }
  // Only what the user could have picked counts; the menu may also have been
  // destroyed by a paint handler meanwhile.
  if (chosen == 0 || !MenuChoosable(menu, chosen)) return 0;
  // The owner may have gone while the menu was open, so it is looked up only now. The id is
  // returned whether or not an event is posted.
  if (!(flags & TrackReturnCommand) && WindowExists(owner)) PostMenuEvent(owner, chosen);
  return chosen;
}

void SetPopupResponder(PopupResponder responder) { g_popupResponder = std::move(responder); }

bool InjectMenuChoice(int form, int itemId) {
  MenuHandle bar = FormMenu(form);
  // Refuses what a user could not do: a form without a bar, an item greyed itself or under a
  // greyed pop-up, or a disabled form. Nothing is queued then.
  if (!bar || !MenuChoosable(bar, itemId) || !WindowEnabled(form)) return false;
  InputMenuChoice(form, itemId);
  return true;
}

}  // namespace hv
