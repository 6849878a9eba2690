/*
 * Fills a pop-up menu with the six boolean commands and hands it on through the BooleanMenu
 * global, since nothing is returned. Both differences are labelled with the names of the selected
 * objects, so that the user sees which one is taken from which. Unless it is only to be built, the
 * menu lives no longer than the call.
 */
#include "edit/boolean_menu.h"

#include "core/scene.h"
#include "ui/language.h"

namespace hv {

void ShowBooleanMenu(int x, int y, int buildOnly) {
  LoadLanguageSection(233, 1, 6);
  BooleanMenu = CreatePopupMenu();
  AppendMenu(BooleanMenu, MenuString, 224, LanguageTexts[1]);
  AppendMenu(BooleanMenu, MenuSeparator, 0, "");
  // The first and the second object selected in the current group, in
  // hierarchy order: the differences name them.
  int first = 0, second = 0;
  // Ends at the second hit, so further selected objects do not appear in the labels.
  for (int position = 1; position <= ObjectCount && second == 0; ++position) {
    const int o = ObjectTreeOrder[std::size_t(position)];
    if (o < 1 || o > ObjectCount || ObjectSelectedInGroup[o][CurrentObjectGroup] != 1) continue;
    if (first == 0) first = o;
    else second = o;
  }
  AppendMenu(BooleanMenu, MenuString, 225, LanguageTexts[2]);
  AppendMenu(BooleanMenu, MenuString, 226, LanguageTexts[3] + ObjectName[first] + " - " + ObjectName[second]);
  AppendMenu(BooleanMenu, MenuString, 227, LanguageTexts[4] + ObjectName[second] + " - " + ObjectName[first]);
  AppendMenu(BooleanMenu, MenuString, 228, LanguageTexts[5]);
  AppendMenu(BooleanMenu, MenuSeparator, 0, "");
  AppendMenu(BooleanMenu, MenuString, 229, LanguageTexts[6]);
  if (buildOnly != 0) return;
  constexpr int MainWindowForm = 1;
  TrackPopupMenu(BooleanMenu, TrackLeftButton, x, y, MainWindowForm);
  DestroyMenu(BooleanMenu);
  BooleanMenu = 0;
}

}  // namespace hv
