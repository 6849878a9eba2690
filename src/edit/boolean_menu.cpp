#include "edit/boolean_menu.h"

#include "ui/language.h"

namespace hv {

void ShowBooleanMenu(int x, int y, int buildOnly) {
  LoadLanguageSection(233, 1, 6);
  BooleanMenu = CreatePopupMenu();
  AppendMenu(BooleanMenu, MenuString, 224, LanguageTexts[1]);
  AppendMenu(BooleanMenu, MenuSeparator, 0, "");
  for (int id = 225; id <= 228; ++id) AppendMenu(BooleanMenu, MenuString, id, LanguageTexts[id - 223]);
  AppendMenu(BooleanMenu, MenuSeparator, 0, "");
  AppendMenu(BooleanMenu, MenuString, 229, LanguageTexts[6]);
  if (buildOnly != 0) return;
  constexpr int MainWindowForm = 1;
  TrackPopupMenu(BooleanMenu, TrackLeftButton, x, y, MainWindowForm);
  DestroyMenu(BooleanMenu);
  BooleanMenu = 0;
}

}  // namespace hv
