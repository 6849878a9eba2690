// The menu bars and the recent-project list.
//
// Contents: helpers / main bar / picture sub-menus / profile editor bars /
// building and destroying / recent files

#include "app/menu_bar.h"

#include <algorithm>
#include <utility>

#include "app/defaults.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/toolbars.h"
#include "ui/language.h"

namespace hv {

// ---- Helpers ---------------------------------------------------------------------

namespace {

// The middle of a text longer than n characters gives way to "...": its
// first 6 characters, "..." and its last n - 9.
std::string ShortenMiddle(const std::string& text, int n) {
  // The result is exactly n characters long: 6 + 3 + (n - 9). A 50-character text with n = 30
  // keeps its first 6 and its last 21. Below n = 10 the tail would have no characters left, or a
  // negative count, so such a text is returned whole.
  if (int(text.size()) <= n || n < 10) return text;
  return text.substr(0, 6) + "..." + text.substr(text.size() - std::size_t(n - 9));
}

// Reads the next `count` lines of the open language file into
// LanguageTexts[1..count]; text(k) is the group's line k.
struct LineGroup {
  // The lines come from wherever the file's reading position stands, so groups must be constructed
  // in the order the file holds them. The object stores no text itself: the next group overwrites
  // the shared table, and a text must be used before then.
  explicit LineGroup(int count) { ReadLanguageTexts(1, count); }
  const std::string& operator()(int k) const { return LanguageTexts[k]; }
};

// Stores the id in its named word and adds the item under that same id, so the word and the menu
// cannot disagree. A command of 0 means that no toolbar command stands for the item.
void AppendItem(MenuHandle menu, std::int16_t* word, int id, int command, const std::string& text,
                unsigned flags = MenuString) {
  *word = std::int16_t(id);
  // The index is not checked here, so a command has to stay below the table's 1120 entries.
  // Command 1035, for example, gets item 3.
  if (command > 0) MenuItemOfCommand[command] = std::int16_t(id);
  AppendMenu(menu, flags, id, text);
}

void AppendSeparator(MenuHandle menu) { AppendMenu(menu, MenuSeparator, 0, ""); }

// RecentCount is the index of the last entry, not the number of entries: 0 stands for a list of
// one. The clamp keeps a loop up to this index inside the slots.
int RecentLast() { return std::clamp(RecentCount, 0, RecentProjectSlots - 1); }

}  // namespace

std::string RecentItemText(int index, const std::string& path, int length) {
  // Shortening comes before the ampersands are doubled, so a pair is never cut in half; the
  // returned text can therefore be longer than `length`.
  std::string text = ShortenMiddle("&" + std::to_string(index + 1) + " " + path, length);
  // An ampersand of the path is shown as itself, not as a mnemonic.
  std::string shown = text.substr(0, 1);
  // The loop starts after the leading ampersand, which has to stay single to underline the digit.
  // Index 0 with the path C:\A&B gives "&1 C:\A&&B".
  for (std::size_t i = 1; i < text.size(); ++i) {
    shown += text[i];
    if (text[i] == '&') shown += '&';
  }
  return shown;
}

std::string HomePageAddress(std::string_view languageCode) {
  // Any code other than "D", an empty one included, gets the English page.
  return languageCode == "D" ? "https://www.halvestra.org/de/" : "https://www.halvestra.org/en/";
}

// ---- Main bar ----------------------------------------------------------------------

namespace {

void BuildFileMenu() {
  const LineGroup t(11);
  AppendItem(FileMenu, &MenuItemProjectBrowser, 2, 1046, t(1));
  AppendSeparator(FileMenu);
  AppendItem(FileMenu, &MenuItemOpen, 3, 1035, t(2));
  AppendItem(FileMenu, &MenuItemMerge, 4, 0, t(3));
  AppendItem(FileMenu, &MenuItemSave, 5, 1001, t(4));
  AppendItem(FileMenu, &MenuItemSaveAs, 6, 0, t(5));
  AppendItem(FileMenu, &MenuItemSaveSelection, 7, 0, t(6));
  AppendSeparator(FileMenu);
  AppendItem(FileMenu, &MenuItemNewProject, 8, 1036, t(7));
  AppendSeparator(FileMenu);
  AppendItem(FileMenu, &MenuItemRenderWindow, 9, 1025, t(8));
  AppendSeparator(FileMenu);
  AppendItem(FileMenu, &MenuItemOptions, 10, 0, t(9));
  AppendSeparator(FileMenu);
  AppendItem(FileMenu, &MenuItemExit, 11, 0, t(10));
  // This separator closes the fixed part: ten items and six separators take positions 0 to 15, so
  // the recent entries begin at FirstRecentItemPosition, 16. An item added or removed above needs
  // that constant changed too, or RebuildRecentFileMenu deletes the wrong entries.
  AppendSeparator(FileMenu);
  // The list as the settings left it, shortened to 30 characters.
  for (int i = 0; i <= RecentLast(); ++i)
    if (!RecentProjects[i].empty())
      AppendMenu(FileMenu, MenuString, FirstRecentItemId + i,
                 RecentItemText(i, RecentProjects[i], 30));
  AppendMenu(MainMenuBar, MenuPopup, FileMenu, t(11));
}

void BuildModeMenu() {
  const LineGroup t(13);
  AppendItem(ModeMenu, &MenuItemUndo, 13, 1029, t(1));
  // The toolbar's undo and redo drop-downs have no item of their own.
  MenuItemUndoList = 14;
  // The ids 14 and 16 go into the table although no item carries them, so that commands 1041 and
  // 1042 still translate into ids different from plain undo and redo.
  MenuItemOfCommand[1041] = 14;
  AppendItem(ModeMenu, &MenuItemRedo, 15, 1040, t(2));
  MenuItemRedoList = 16;
  MenuItemOfCommand[1042] = 16;
  AppendSeparator(ModeMenu);
  AppendItem(ModeMenu, &MenuItemCameraMode, 17, 1002, t(3));
  AppendItem(ModeMenu, &MenuItemEditMode, 18, 1003, t(4));
  AppendItem(ModeMenu, &MenuItemScaleMode, 19, 1004, t(5));
  AppendItem(ModeMenu, &MenuItemRotateMode, 20, 1005, t(6));
  AppendItem(ModeMenu, &MenuItemModellingMode, 21, 1006, t(7));
  AppendItem(ModeMenu, &MenuItemMeshEditMode, 22, 1028, t(8));
  AppendItem(ModeMenu, &MenuItemBoneMode, 23, 1047, t(9));
  AppendItem(ModeMenu, &MenuItemDeformMode, 24, 1038, t(10));
  AppendSeparator(ModeMenu);
  AppendItem(ModeMenu, &MenuItemDeformerDisplay, 25, 1039, t(11));
  AppendSeparator(ModeMenu);
  AppendItem(ModeMenu, &MenuItemShowAsBox, 26, 0, t(12));
  AppendMenu(MainMenuBar, MenuPopup, ModeMenu, t(13));
  // A newly built item has no check mark, so the present state of ShowAsBox is put back on each
  // build.
  if (ShowAsBox == 1) CheckMenuItem(ModeMenu, MenuItemShowAsBox, MenuChecked);
}

void BuildRenderMenu() {
  const LineGroup t(5);
  AppendItem(RenderMenu, &MenuItemDrawCameraView, 33, 1032, t(1));
  AppendItem(RenderMenu, &MenuItemRenderImage, 34, 1033, t(2));
  AppendItem(RenderMenu, &MenuItemDrawAnimation, 35, 1034, t(3));
  AppendItem(RenderMenu, &MenuItemRenderAnimation, 36, 1044, t(4));
  AppendMenu(MainMenuBar, MenuPopup, RenderMenu, t(5));
}

void BuildEditorsMenu() {
  const LineGroup t(7);
  AppendItem(EditorsMenu, &MenuItemRenderSettings, 40, 1008, t(1));
  AppendItem(EditorsMenu, &MenuItemLightEditor, 41, 1009, t(2));
  AppendItem(EditorsMenu, &MenuItemBackgroundEditor, 42, 1010, t(3));
  AppendSeparator(EditorsMenu);
  AppendItem(EditorsMenu, &MenuItemInterfaceColours, 43, 0, t(4));
  AppendSeparator(EditorsMenu);
  AppendItem(EditorsMenu, &MenuItemAnimationEditor, 44, 1011, t(5));
  AppendSeparator(EditorsMenu);
  AppendItem(EditorsMenu, &MenuItemParticleSystems, 45, 1030, t(7));
  AppendMenu(MainMenuBar, MenuPopup, EditorsMenu, t(6));
}

void BuildObjectsMenu() {
  const LineGroup t(15);
  AppendItem(ObjectsMenu, &MenuItemExtrudeProfile, 46, 1019, t(1));
  AppendItem(ObjectsMenu, &MenuItemLatheProfile, 47, 1020, t(2));
  AppendItem(ObjectsMenu, &MenuItemNurbsPatch, 48, 1043, t(3));
  AppendItem(ObjectsMenu, &MenuItemPrimitives, 49, 1037, t(4));
  AppendItem(ObjectsMenu, &MenuItemAnalyticObjects, 50, 1021, t(5));
  AppendItem(ObjectsMenu, &MenuItemLandscape, 51, 1023, t(8));
  AppendItem(ObjectsMenu, &MenuItemGroundPlane, 52, 1026, t(9));
  AppendItem(ObjectsMenu, &MenuItemText3D, 53, 1027, t(6));
  AppendItem(ObjectsMenu, &MenuItemFormulaSurface, 54, 1022, t(7));
  AppendItem(ObjectsMenu, &MenuItemBillboard, 55, 0, t(10));
  AppendItem(ObjectsMenu, &MenuItemHelperObject, 56, 0, t(11));
  AppendSeparator(ObjectsMenu);
  AppendItem(ObjectsMenu, &MenuItemMaterialEditor, 57, 1013, t(12));
  AppendItem(ObjectsMenu, &MenuItemObjectProperties, 58, 1031, t(13));
  AppendSeparator(ObjectsMenu);
  AppendItem(ObjectsMenu, &MenuItemProjectInfo, 59, 0, t(14));
  AppendMenu(MainMenuBar, MenuPopup, ObjectsMenu, t(15));
}

void BuildHelpMenu() {
  const LineGroup t(5);
  AppendItem(HelpMenu, &MenuItemHelpContents, 92, 1014, t(1));
  AppendSeparator(HelpMenu);
  AppendItem(HelpMenu, &MenuItemHelpContext, 93, 0, t(4));
  AppendSeparator(HelpMenu);
  AppendItem(HelpMenu, &MenuItemHomePage, 95, 0, HomePageAddress(LanguageCode));
  AppendItem(HelpMenu, &MenuItemContactMail, 96, 0, ContactMailAddress);
  AppendSeparator(HelpMenu);
  AppendItem(HelpMenu, &MenuItemAbout, 97, 0, t(2) + ProgramTitleText);
  AppendMenu(MainMenuBar, MenuPopup, HelpMenu, t(3));
}

// ---- Picture sub-menus ------------------------------------------------------------------

struct PictureItem {
  std::int16_t* word;
  int id;
  int picture;  // index into MenuPictures
};

// One column after another; a separator between the items of a column, a
// column break before the first item of every column after the first.
void FillPictureMenu(MenuHandle menu, std::initializer_list<std::initializer_list<PictureItem>> columns) {
  bool firstColumn = true;
  for (const auto& column : columns) {
    bool first = true;
    for (const PictureItem& item : column) {
      // Separators stand only between items, so a column of three pictures gets two.
      if (!first) AppendSeparator(menu);
      unsigned flags = MenuBitmap;
      // The break flag starts a new column at this item. The very first item goes without it,
      // since there is no column before it.
      if (first && !firstColumn) flags |= MenuBarBreak;
      *item.word = std::int16_t(item.id);
      // The text stays empty because the picture stands for the item. MenuPictures is read at this
      // moment, so the pictures must be in place before the menus are built.
      AppendMenu(menu, flags, item.id, "", MenuPictures[item.picture]);
      first = false;
    }
    firstColumn = false;
  }
}

void BuildPictureMenus() {
  // The primitives fill three columns of three. These items have no toolbar command, so only their
  // id words are set and MenuItemOfCommand is left alone.
  FillPictureMenu(PrimitivesMenu,
                  {{{&MenuItemBox, 121, 1}, {&MenuItemSphere, 122, 2}, {&MenuItemEllipsoid, 123, 6}},
                   {{&MenuItemClosedCylinder, 124, 4},
                    {&MenuItemOpenCylinder, 125, 5},
                    {&MenuItemHyperboloid, 126, 10}},
                   {{&MenuItemCone, 127, 7}, {&MenuItemTruncatedCone, 128, 8}, {&MenuItemTorus, 129, 9}}});
  // A single column of four; the sphere and both cylinders use the same pictures as in the
  // primitives menu, under ids of their own.
  FillPictureMenu(AnalyticMenu, {{{&MenuItemAnalyticSphere, 130, 2},
                                  {&MenuItemAnalyticDisc, 131, 3},
                                  {&MenuItemAnalyticClosedCylinder, 132, 4},
                                  {&MenuItemAnalyticOpenCylinder, 133, 5}}});
  // Items 49 and 50 become the headers of the two sub-menus, keeping their
  // texts.
  const std::string primitives = GetMenuString(ObjectsMenu, MenuItemPrimitives, MenuByCommand);
  // The text is read first because the change sets the whole item anew, text included. From here
  // on the sub-menu belongs to the Objects pop-up and is destroyed along with it.
  ModifyMenu(ObjectsMenu, MenuItemPrimitives, MenuByCommand | MenuPopup, PrimitivesMenu, primitives);
  const std::string analytic = GetMenuString(ObjectsMenu, MenuItemAnalyticObjects, MenuByCommand);
  ModifyMenu(ObjectsMenu, MenuItemAnalyticObjects, MenuByCommand | MenuPopup, AnalyticMenu, analytic);
}

// ---- Profile editor bars -----------------------------------------------------------------

void BuildProfileBar(MenuHandle bar, bool lathe) {
  // Each call goes back to the start of the section, so both bars read the same 16 lines: 1 to 4
  // for the file menu, 5 to 8 for the extrusion's edit menu, 9 to 13 for the lathe's, 14 to 16 for
  // help.
  MoveToLanguageSection(2);
  const LineGroup t(16);
  // The three pop-ups need no global handle: once appended they belong to the bar and go when it
  // is destroyed.
  MenuHandle file = CreatePopupMenu();
  AppendItem(file, &ProfileItemSaveTemplate, 100, 0, t(1));
  AppendItem(file, &ProfileItemLoadTemplate, 101, 0, t(2));
  AppendSeparator(file);
  AppendItem(file, &ProfileItemExit, 107, 0, t(3));
  AppendMenu(bar, MenuPopup, file, t(4));
  MenuHandle edit = CreatePopupMenu();
  // Both variants share items 102 and 105 with the same ids and commands, so the handling of those
  // need not know which bar is shown. Item 103 is only in the extrusion bar, 104 and 108 only in
  // the lathe bar.
  if (!lathe) {
    AppendItem(edit, &ProfileItem102, 102, 1015, t(5));
    AppendSeparator(edit);
    AppendItem(edit, &ProfileItem103, 103, 1016, t(6));
    AppendSeparator(edit);
    AppendItem(edit, &ProfileItemLeaveEditor, 105, 1018, t(7));
    AppendMenu(bar, MenuPopup, edit, t(8));
  } else {
    AppendItem(edit, &ProfileItem108, 108, 1045, t(9));
    AppendSeparator(edit);
    AppendItem(edit, &ProfileItem102, 102, 1015, t(10));
    AppendSeparator(edit);
    AppendItem(edit, &ProfileItem104, 104, 1017, t(11));
    AppendSeparator(edit);
    AppendItem(edit, &ProfileItemLeaveEditor, 105, 1018, t(12));
    AppendMenu(bar, MenuPopup, edit, t(13));
  }
  MenuHandle help = CreatePopupMenu();
  // This is the same id as in the main Help menu. The command is 0 because BuildHelpMenu has
  // already entered 1014 for it.
  AppendItem(help, &MenuItemHelpContents, 92, 0, t(14));
  AppendSeparator(help);
  AppendItem(help, &ProfileItemAbout, 106, 0, t(15) + ProgramTitleText + "...");
  AppendMenu(bar, MenuPopup, help, t(16));
}

}  // namespace

// ---- Building and destroying ----------------------------------------------------------------

void DestroyMenuBars() {
  // The bar is taken off the window first, so that the window is not left with the handle of a
  // destroyed menu.
  if (MainWindow != 0 && FormExists(MainWindow)) SetFormMenu(MainWindow, 0);
  for (MenuHandle* bar : {&MainMenuBar, &ExtrudeEditorMenuBar, &LatheEditorMenuBar}) {
    // Destroying a bar also destroys the pop-ups hung into it, which is why their handles are only
    // set to 0 below. With the handles at 0, a second call does nothing.
    if (*bar != 0 && IsMenu(*bar)) DestroyMenu(*bar);
    *bar = 0;
  }
  FileMenu = ModeMenu = RenderMenu = EditorsMenu = ObjectsMenu = HelpMenu = 0;
  PrimitivesMenu = AnalyticMenu = 0;
}

void BuildMenuBar() {
  // Removing the old bars first allows a rebuild at any time without leaking menus.
  DestroyMenuBars();
  // Commands that get no item in this build must read 0, not an id from an earlier one.
  MenuItemOfCommand.fill(0);
  MainMenuBar = CreateMenu();
  FileMenu = CreatePopupMenu();
  ModeMenu = CreatePopupMenu();
  RenderMenu = CreatePopupMenu();
  EditorsMenu = CreatePopupMenu();
  ObjectsMenu = CreatePopupMenu();
  HelpMenu = CreatePopupMenu();
  PrimitivesMenu = CreatePopupMenu();
  AnalyticMenu = CreatePopupMenu();
  ExtrudeEditorMenuBar = CreateMenu();
  LatheEditorMenuBar = CreateMenu();

  // The result decides at the end whether this call closes the file.
  const bool opened = OpenLanguageFile();
  // The groups of section 1 are read one after another, so the build calls below must keep the
  // order of the file.
  MoveToLanguageSection(1);
  BuildFileMenu();
  BuildModeMenu();
  BuildRenderMenu();
  BuildEditorsMenu();
  BuildObjectsMenu();
  { const LineGroup unused(9); }
  { const LineGroup unused(4); }
  BuildHelpMenu();
  // This has to follow BuildObjectsMenu, since it turns two items of that menu into sub-menu
  // headers.
  BuildPictureMenus();
  BuildProfileBar(ExtrudeEditorMenuBar, false);
  BuildProfileBar(LatheEditorMenuBar, true);
  // The bar is attached once it is complete; without a main window the menus are built all the
  // same.
  if (MainWindow != 0 && FormExists(MainWindow)) SetFormMenu(MainWindow, MainMenuBar);
  if (opened) CloseLanguageFile();
}

// ---- Recent files -----------------------------------------------------------------------------

void AddRecentFile(const std::string& path) {
  ProjectHasName = 255;
  ProjectPath = path;
  const int last = RecentLast();
  int found = -1;
  for (int i = 0; i <= last; ++i)
    if (RecentProjects[i] == path) found = i;
  if (found >= 0) {
    // Swapping step by step carries the entry to the front and keeps the others in order: A B C D
    // with C found becomes C A B D.
    for (int k = found; k >= 1; --k) std::swap(RecentProjects[k], RecentProjects[k - 1]);
  } else {
    // Copying from the end down keeps an entry from being overwritten before it has moved. The
    // last one drops out; with a list of one the loop does not run and entry 0 is simply replaced.
    for (int i = last - 1; i >= 0; --i) RecentProjects[i + 1] = RecentProjects[i];
    RecentProjects[0] = path;
  }
  RebuildRecentFileMenu(RecentCount);
  // Slot 6 follows the project's path; the Options dialog offers only slots 0 to 5 for choosing.
  BitmapPaths[6] = path;
  ShowProjectPathInSidePanel();
}

void RebuildRecentFileMenu(int /*oldCount*/) {
  // Without a File menu only the stored list has changed; BuildFileMenu shows it when the bar is
  // built.
  if (FileMenu == 0 || !IsMenu(FileMenu)) return;
  // Everything after the fixed items is the list as it was last shown,
  // however many entries it had.
  while (GetMenuItemCount(FileMenu) > FirstRecentItemPosition)
    DeleteMenu(FileMenu, FirstRecentItemPosition, MenuByPosition);
  // The id is 400 plus the slot index, so an item's id leads straight back to its entry: 402 is
  // RecentProjects[2].
  for (int i = 0; i <= RecentLast(); ++i)
    if (!RecentProjects[i].empty())
      InsertMenu(FileMenu, FirstRecentItemPosition + i, MenuByPosition, FirstRecentItemId + i,
                 RecentItemText(i, RecentProjects[i], 40));
}

}  // namespace hv
