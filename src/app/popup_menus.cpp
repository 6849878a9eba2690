// The viewports' pop-up menus.
//
// Contents: facts / context menu / header menus / showing

#include "app/popup_menus.h"

#include <algorithm>
#include <vector>

#include "animation/evaluation.h"
#include "app/defaults.h"
#include "app/layouts.h"
#include "app/main_window.h"
#include "app/modes.h"
#include "app/toolbars.h"
#include "core/draw_utils.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/boolean_menu.h"
#include "environment/lights.h"
#include "platform/system.h"
#include "scenetree/side_panel_box.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"

namespace hv {

// ---- Facts --------------------------------------------------------------------------

namespace {

// Object numbers start at 1, so 0 means no object. This test comes before an active object or a
// skin number is used as an index.
bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

// Ambient and parallel lights and the background stay where they are.
bool IsMovable(int object) {
  if (ObjectKind[object] == KindBackground) return false;
  if (ObjectKind[object] == KindLight && (LightMode[object] == 0 || LightMode[object] == 1))
    return false;
  return true;
}

}  // namespace

// One pass over the objects gathers the selection counts. The NURBS and selection-group facts then
// come from the group's active object, which is not required to be selected itself.
ContextMenuFacts ComputeContextMenuFacts(int rowObject) {
  ContextMenuFacts f;
  f.rowObject = rowObject;
  // The group is the second index of the per-group arrays, so it is clamped first. 0 is a valid
  // group.
  const int group = std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount);
  for (int o = 1; o <= ObjectCount; ++o) {
    if (ObjectShownInGroup[o][group] == 0 || ObjectSelectedInGroup[o][group] == 0) continue;
    ++f.count;
    if (!IsMovable(o)) continue;
    f.someMovable = true;
    // Grid planes can be moved but do not count towards grouping. With a mesh, a grid plane and
    // the background selected, count is 3, someMovable is true and countMovable is 1, so the
    // grouping entry stays grey.
    if (ObjectKind[o] != KindGridPlane) ++f.countMovable;
  }
  f.anySelected = f.count > 0;
  f.twoAtFrameZero = f.count == 2 && CurrentFrame == 0;

  const int active = GroupActiveObject[group];
  if (ValidObject(active) && ObjectKind[active] == KindNurbsPatch) {
    f.isNurbs = true;
    f.nurbsTypeOne = ObjectNurbs[active].Type == 1;
    f.nurbsLevel = ObjectNurbs[active].Resolution;
  }

  f.anySubSelection = AnySubSelection != 0;
  if (ValidObject(active)) {
    const ObjectRecord& r = ObjectRecords[active];
    // In editor mode 10 an active bone offers the groups of its skin, whether or not anything is
    // sub-selected on it. Otherwise the active object offers its own groups, and only when it has
    // a sub-selection.
    if (EditorMode == 10 && r.BoneKind != 0 && ValidObject(r.BoneSkin)) f.groupObject = r.BoneSkin;
    else if (ObjectHasSubSelection[active] != 0) f.groupObject = active;
  }
  if (f.groupObject != 0) {
    // The count is capped so that the loops over the group bits and names stay within
    // NamedGroupMax.
    const int n = std::min<int>(ObjectRecords[f.groupObject].NamedGroupCount, NamedGroupMax);
    f.hasGroups = n >= 1;
    if (f.anySubSelection) {
      for (int g = 1; g <= n; ++g) {
        // Bit g marks group g as a facet group, a clear bit as a point group. With bits 4 and two
        // groups, group 1 holds points and group 2 facets, so selection mode 1 sets pointGroups
        // through group 1 and mode 2 sets facetGroups through group 2. Other modes set neither.
        const bool facetGroup = (ObjectGroupBits[f.groupObject] & (1u << g)) != 0;
        if (SelectionMode == 1 && !facetGroup) f.pointGroups = true;
        if (SelectionMode == 2 && facetGroup) f.facetGroups = true;
      }
    }
  }
  return f;
}

// ---- Context menu -----------------------------------------------------------------------

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Endings of four entries: a for duplicate, b for delete, c for the hide flags, d for hide
// selected. Only the selection form of b carries a tab and the key name.
struct Suffixes {
  std::string a, b, c, d;
};

// Without a row object the entries speak of the selection; with one they
// name it.
Suffixes ContextSuffixes(const ContextMenuFacts& f) {
  const bool german = LanguageCode == "D";
  if (f.rowObject == 0) {
    if (german) return {" Selektion", " Selektion\tEntf", " - Selektion", " - Selektion"};
    return {" Selection", " Selection\tDel", " of Selection", " Selection"};
  }
  const int group = std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount);
  const int active = GroupActiveObject[group];
  // ShowViewportContextMenu keeps a row object only if it became the active object, so both names
  // agree there. The row's name is the fallback when the group has no valid active object.
  const std::string name = Quoted(ValidObject(active) ? ObjectName[active] : ObjectName[f.rowObject]);
  if (german) return {" " + name, " " + name, " - " + name, " - " + name};
  return {" " + name, " " + name, " of " + name, " " + name};
}

void Item(MenuHandle menu, int id, const std::string& text, bool enabled) {
  AppendMenu(menu, enabled ? MenuString : MenuGrayed, id, text);
}

void Separator(MenuHandle menu) { AppendMenu(menu, MenuSeparator, 0, ""); }

// An entry that carries a sub-menu when its condition holds, else a plain
// (greyed) item of the same id and text.
void SubMenuOrItem(MenuHandle menu, int id, const std::string& text, MenuHandle sub) {
  // For a sub-menu the handle takes the place of the id, so the id is used only by the greyed
  // form. Once attached, the sub-menu is destroyed together with its parent.
  if (sub != 0) AppendMenu(menu, MenuPopup, sub, text);
  else Item(menu, id, text, false);
}

MenuHandle TextSubMenu(std::initializer_list<std::pair<int, int>> items) {
  MenuHandle sub = CreatePopupMenu();
  for (auto [id, line] : items) AppendMenu(sub, MenuString, id, LanguageTexts[line]);
  return sub;
}

// The selection groups of the group object: a disabled title line, a
// separator, then the entries.
MenuHandle GroupSubMenu(const ContextMenuFacts& f, bool deleting) {
  MenuHandle sub = CreatePopupMenu();
  AppendMenu(sub, MenuGrayed, 0, LanguageTexts[21] + ObjectName[f.groupObject]);
  Separator(sub);
  const int n = std::min<int>(ObjectRecords[f.groupObject].NamedGroupCount, NamedGroupMax);
  const auto& names = ObjectGroupNames[f.groupObject];
  if (deleting) {
    AppendMenu(sub, MenuString, ContextDeleteAllGroups, LanguageTexts[22]);
    // Ids follow the group number here: group 3 gets 534, while 531 itself deletes them all. Names
    // are stored from index 0, groups count from 1.
    for (int g = 1; g <= n; ++g)
      AppendMenu(sub, MenuString, ContextDeleteAllGroups + g, Quoted(names[g - 1]));
    return sub;
  }
  int listed = 0;
  for (int g = 1; g <= n; ++g) {
    const bool facetGroup = (ObjectGroupBits[f.groupObject] & (1u << g)) != 0;
    // Mode 2 lists the facet groups, any other mode the point groups.
    if (SelectionMode == 2 ? !facetGroup : facetGroup) continue;
    // Ids follow the position in the list, not the group number. If groups 1 and 3 hold points and
    // group 2 facets, the point list gives group 3 the id 501. Turning an id back into a group
    // therefore needs the same filter and the same order.
    AppendMenu(sub, MenuString, ContextFirstSelectGroup + listed, Quoted(names[g - 1]));
    ++listed;
  }
  return sub;
}

// Rows and columns of control points: left, right, up, down; a patch of
// type one has no left and right.
MenuHandle NurbsSideMenu(int firstId, bool typeOne) {
  MenuHandle sub = CreatePopupMenu();
  for (int side = 0; side < 4; ++side) {
    // The skipped sides still use up their ids and pictures, so up and down mean the same for both
    // types. With first id 240, a type-one patch gets just 242 and 243.
    if (typeOne && side < 2) continue;
    const Handle picture = MenuPictures[20 + side];
    AppendMenu(sub, MenuBitmap, firstId + side, "", picture);
  }
  return sub;
}

MenuHandle NurbsMenu(const ContextMenuFacts& f) {
  MenuHandle sub = CreatePopupMenu();
  AppendMenu(sub, MenuPopup, NurbsSideMenu(240, f.nurbsTypeOne), LanguageTexts[31]);
  AppendMenu(sub, MenuPopup, NurbsSideMenu(244, f.nurbsTypeOne), LanguageTexts[32]);
  MenuHandle levels = CreatePopupMenu();
  for (int level = 0; level < NurbsLevelCount; ++level) {
    // The ampersand makes a single digit the entry's keyboard mnemonic; levels 10 to 15 have two
    // digits and go without. Level 3 becomes "&3" with id 255.
    const std::string text = level < 10 ? "&" + std::to_string(level) : std::to_string(level);
    AppendMenu(levels, level == f.nurbsLevel ? MenuChecked : MenuString,
               ContextFirstNurbsLevel + level, text);
  }
  AppendMenu(sub, MenuPopup, levels, LanguageTexts[33]);
  AppendMenu(sub, MenuString, 233, LanguageTexts[34]);
  return sub;
}

}  // namespace

// Entries that do not apply are greyed so that the layout stays stable, except the two
// selection-group entries, which are left out. The caller owns the result and must destroy it.
MenuHandle BuildViewportContextMenu(const ContextMenuFacts& f) {
  LoadLanguageSection(197, 1, 34);
  const Suffixes s = ContextSuffixes(f);
  MenuHandle menu = CreatePopupMenu();
  // This points into the shared texts and is no copy. Entries 1 to 6 must be used before the
  // boolean menu is built below, since that overwrites them.
  const std::string* t = LanguageTexts.data();
  Item(menu, ContextCentreView, t[1], f.someMovable);
  Item(menu, ContextAimCamera, t[2], f.someMovable);
  Item(menu, ContextMoveToCentre, t[3], f.someMovable);
  Separator(menu);
  // The sub-menu is created only when it will be attached. One built for a greyed entry would have
  // no parent to destroy it.
  SubMenuOrItem(menu, ContextDuplicate, t[4] + s.a,
                f.anySelected ? TextSubMenu({{220, 27}, {221, 28}, {222, 29}, {223, 30}}) : 0);
  Item(menu, ContextDelete, t[5] + s.b, f.anySelected);
  Separator(menu);
  Item(menu, ContextDeselectAll, t[6], f.anySelected);
  SubMenuOrItem(menu, ContextHideFlags, t[7] + s.c,
                f.anySelected ? TextSubMenu({{205, 8}, {206, 9}, {207, 10}, {208, 11}}) : 0);
  Item(menu, ContextHideSelected, t[12] + s.d, f.anySelected);
  Item(menu, ContextHideAll, t[13], true);
  Item(menu, ContextShowAll, t[14], true);
  Item(menu, ContextSelectAll, t[15], true);
  Separator(menu);
  Item(menu, ContextCreateGroup, t[16], f.anySubSelection);
  // The two flags depend on different selection modes, so at most one is set and it picks the
  // caption.
  if (f.pointGroups || f.facetGroups)
    AppendMenu(menu, MenuPopup, GroupSubMenu(f, false), f.pointGroups ? t[18] : t[19]);
  // Deleting lists point and facet groups alike, whatever the selection mode.
  if (f.hasGroups) AppendMenu(menu, MenuPopup, GroupSubMenu(f, true), t[20]);
  Separator(menu);
  Item(menu, ContextGroupObjects, t[23], f.countMovable >= 2);
  Separator(menu);
  SubMenuOrItem(menu, ContextNurbs, t[24], f.isNurbs ? NurbsMenu(f) : 0);
  Separator(menu);
  MenuHandle booleans = 0;
  if (f.twoAtFrameZero) {
    // The boolean menu reads its own texts into entries 1..6 only.
    ShowBooleanMenu(0, 0, -1);
    // The handle is taken out of the shared variable because the context menu now owns it. Left
    // there, it would refer to a menu already destroyed with its parent.
    booleans = BooleanMenu;
    BooleanMenu = 0;
  }
  SubMenuOrItem(menu, ContextBoolean, t[25], booleans);
  Separator(menu);
  Item(menu, ContextProperties, t[26], true);
  return menu;
}

// ---- Header menus ----------------------------------------------------------------------------

namespace {

// The layout pictures of the open view menu, freed when it closes.
std::vector<Handle> ViewMenuPictures;

// Destroying a menu does not delete the bitmaps its items show, so they are kept here and deleted
// separately. Zero entries stand for missing files.
void FreeViewMenuPictures() {
  for (Handle picture : ViewMenuPictures)
    if (picture != 0) DeleteObject(picture);
  ViewMenuPictures.clear();
}

const ViewportRecord* RecordOf(int viewport) {
  if (viewport < 1 || viewport > LayoutViewportMax) return nullptr;
  return &ViewportRecords[viewport];
}

}  // namespace

// The returned menu draws from ViewMenuPictures, so those must stay loaded until it is destroyed.
// Building again frees the previous set.
MenuHandle BuildViewportViewMenu(int viewport) {
  const ViewportRecord* r = RecordOf(viewport);
  if (r == nullptr) return 0;
  FreeViewMenuPictures();
  for (int layout = 1; layout <= LayoutCount; ++layout) {
    const std::string path = IconFolder + "views" + std::to_string(layout) + ".bmp";
    // A missing file still adds a 0, which keeps layout n at index n - 1.
    ViewMenuPictures.push_back(FileExists(path) ? LoadBitmapFile(path) : 0);
  }
  LoadLanguageSection(281, 0, 7);
  MenuHandle layouts = CreatePopupMenu();
  // Odd layouts in the first column, even ones after the column break.
  for (int pass = 0; pass < 2; ++pass) {
    bool first = true;
    for (int layout = 1 + pass; layout <= LayoutCount; layout += 2) {
      unsigned flags = MenuBitmap;
      // The break goes on the first even entry alone. With eleven layouts the first column holds
      // 1, 3, 5, 7, 9, 11 and the second 2, 4, 6, 8, 10; layout 2 has id 141.
      if (pass == 1 && first) flags |= MenuBarBreak;
      if (layout == ViewportLayout) flags |= MenuChecked;
      AppendMenu(layouts, flags, ViewMenuFirstLayout + layout - 1, std::to_string(layout),
                 ViewMenuPictures[layout - 1]);
      first = false;
    }
  }
  MenuHandle menu = CreatePopupMenu();
  AppendMenu(menu, MenuPopup, layouts, LanguageTexts[0]);
  Separator(menu);
  for (int kind = 0; kind <= 6; ++kind)
    AppendMenu(menu, kind == r->ViewKind ? MenuChecked : MenuString, ViewMenuFirstKind + kind,
               LanguageTexts[kind + 1]);
  return menu;
}

MenuHandle BuildViewportDisplayMenu(int viewport) {
  const ViewportRecord* r = RecordOf(viewport);
  if (r == nullptr) return 0;
  LoadLanguageSection(282, 1, 18);
  const std::string* t = LanguageTexts.data();
  const int mode = r->DisplayMode;
  const bool shaded = mode >= 2 && mode <= 4;
  auto checked = [](bool on) { return on ? MenuChecked : MenuString; };
  MenuHandle menu = CreatePopupMenu();
  for (int m = 0; m <= 4; ++m)
    AppendMenu(menu, checked(m == mode), DisplayMenuFirstMode + m, t[m + 1]);
  Separator(menu);
  AppendMenu(menu, checked(r->Textures != 0), DisplayMenuTextures, t[6]);
  Separator(menu);
  if (mode > 2) AppendMenu(menu, checked(r->ShadedLines == 0), DisplayMenuNoLines, t[7]);
  // Modes 2 to 4 have a line setting of their own, apart from that of modes 0 and 1. In mode 3 a
  // ShadedLines of 0 checks the no-lines entry above, 2 and 3 the entries below; mode 2 does not
  // show the no-lines entry.
  const int lines = shaded ? r->ShadedLines : r->Lines;
  AppendMenu(menu, checked(lines == 2), DisplayMenuLines2, t[8]);
  AppendMenu(menu, checked(lines == 3), DisplayMenuLines3, t[9]);
  Separator(menu);
  AppendMenu(menu, checked(r->Normals != 0), DisplayMenuNormals, t[11]);
  Separator(menu);
  AppendMenu(menu, checked(r->SkinTransparency != 0), DisplayMenuSkinTransparent, t[12]);
  AppendMenu(menu, checked(r->SkinHidden != 0), DisplayMenuSkinHidden, t[13]);
  AppendMenu(menu, checked(r->BonesHidden != 0), DisplayMenuBonesHidden, t[14]);
  Separator(menu);
  AppendMenu(menu, checked(r->PictureOn != 0), DisplayMenuPictureOn, t[15]);
  AppendMenu(menu, MenuString, DisplayMenuChoosePicture,
             t[16] + " '" + ViewportBitmapFile[viewport] + "'");
  Separator(menu);
  // The check mark and the greying combine, so at 8 bits or fewer the entry still shows the
  // current setting but cannot be chosen.
  unsigned openGl = checked(OpenGlOn != 0);
  if (ScreenColourBits() <= 8) openGl |= MenuGrayed;
  AppendMenu(menu, openGl, DisplayMenuOpenGl, t[17]);
  Separator(menu);
  AppendMenu(menu, MenuString, DisplayMenuApplyToAll, t[18]);
  return menu;
}

// ---- Showing ---------------------------------------------------------------------------------------

void ShowViewportContextMenu(WindowId owner) {
  // Cleared before any early return, so that a row from an earlier opening is not taken for the
  // current one.
  HierarchyRowObject = 0;
  if (ViewportPlaybackRunning && ViewportPlaybackRunning()) return;
  // An unset hook counts as no; calling an empty std::function would throw. A blocked menu still
  // reaches the gesture reset at the end, whereas running playback returns before it.
  if (!(ViewportMenuBlocked && ViewportMenuBlocked())) {
    // A row under the pointer is selected first, as a left click would.
    if (AusBoxFrame != 0 && WindowExists(AusBoxFrame)) {
      const PointI at = ScreenToClient(AusBoxFrame, CursorPosition());
      const int row = HierarchyRowAt(1, at.x, at.y);
      if (row != 0) {
        HierarchyRowObject = row;
        if (EndViewportGesture) EndViewportGesture();
        AusBoxFrame_MouseDown(1, ButtonLeft, 0, float(at.x), float(at.y));
        AusBoxFrame_MouseUp(1, ButtonLeft, 0, float(at.x), float(at.y));
        const int group = std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount);
        // The simulated click need not leave the row active. If it does not, the menu speaks of
        // the selection instead of naming the row.
        if (GroupActiveObject[group] != row) HierarchyRowObject = 0;
      }
    }
    // The facts are computed after the click, because the click can change the selection and the
    // active object.
    const MenuHandle menu = BuildViewportContextMenu(ComputeContextMenuFacts(HierarchyRowObject));
    const PointI cursor = CursorPosition();
    TrackPopupMenu(menu, TrackLeftButton, cursor.x, cursor.y, owner);
    DestroyMenu(menu);
  }
  if (EndViewportGesture) EndViewportGesture();
}

namespace {

// Takes over the menu and destroys it on both paths, including when the button is not in use.
void ShowHeaderMenu(int button, MenuHandle menu) {
  if (!GadgetIdInRange(button) || GadgetInUse[button] == 0 || MainWindow == 0) {
    DestroyMenu(menu);
    return;
  }
  const PointI topLeft = ClientToScreen(MainWindow, PointI{GadgetLeft[button], GadgetTop[button]});
  // The gadget's right and bottom edges are inclusive, the rectangle's are not, hence the 1: a
  // right edge of 99 becomes 100.
  const PointI bottomRight =
      ClientToScreen(MainWindow, PointI{GadgetRight[button] + 1, GadgetBottom[button] + 1});
  const RectI exclude{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  GadgetMenuOpen = 255;
  InvalidateGadget(MainWindow, button);
  // The menu opens at the button's lower left corner. If it does not fit there, the vertical flag
  // and the excluded rectangle make the system place it clear of the button.
  TrackPopupMenu(menu, TrackLeftButton | TrackVertical, exclude.left, exclude.bottom, MainWindow,
                 &exclude);
  DestroyMenu(menu);
  InvalidateGadget(MainWindow, button);
  GadgetMenuOpen = 0;
}

}  // namespace

void ShowViewportViewMenu(int viewport) {
  if (HeaderMenuBlocked && HeaderMenuBlocked()) return;
  const ViewportRecord* r = RecordOf(viewport);
  if (r == nullptr) return;
  const MenuHandle menu = BuildViewportViewMenu(viewport);
  if (menu != 0) ShowHeaderMenu(r->ViewButton, menu);
  // Only now, with the menu destroyed, may its pictures go.
  FreeViewMenuPictures();
}

void ShowViewportDisplayMenu(int viewport) {
  if (HeaderMenuBlocked && HeaderMenuBlocked()) return;
  const ViewportRecord* r = RecordOf(viewport);
  if (r == nullptr) return;
  const MenuHandle menu = BuildViewportDisplayMenu(viewport);
  if (menu != 0) ShowHeaderMenu(r->DisplayButton, menu);
}

}  // namespace hv
