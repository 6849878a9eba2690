// The folder rows of the library browsers (library_folder_rows.h).
#include "ui/library_folder_rows.h"

#include <cstdint>

#include "platform/controls.h"
#include "platform/files.h"
#include "ui/buttons.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/static_gadgets.h"

namespace hv {

// y comes in as the top of the first row and goes out below the second. With a button height of 24
// and a line height of 15 it grows by 28 + 29 = 57.
LibraryFolderRows CreateLibraryFolderRows(WindowId window, const LibraryFolderRowsLayout& layout, int& y) {
  LibraryFolderRows rows;
  const int h = layout.buttonHeight, lh = UiLineHeight;
  // The folder and recent-folders pictures of every library browser.
  rows.folderButton =
      CreateButtonGadget(window, layout.folderCommand, layout.left, y, 28, h, "", ButtonStyleImage, 0, "b35.bmp", "db35.bmp");
  // The id indexes the gadget tables, so an id of 0 must not be written through.
  if (rows.folderButton) GadgetTooltip[std::size_t(rows.folderButton)] = layout.folderTip;
  rows.recentButton = CreateButtonGadget(window, layout.recentCommand, layout.left + 28, y, 13, h, "", ButtonStyleImage, 0,
                                         "b41.bmp", "db41.bmp");
  if (rows.recentButton) GadgetTooltip[std::size_t(rows.recentButton)] = layout.recentTip;
  rows.folderText = CreateTintedTextGadget(window, layout.left + 46, y + (h - 16) / 2, "");
  if (rows.folderText) {
    GadgetRight[std::size_t(rows.folderText)] = std::int16_t(layout.left + layout.width);
    SetTextGadgetTextFitted(rows.folderText, layout.folder, 1);
  }
  y += h + 4;
  CreateTextGadget(window, layout.left, y + 3, layout.subFolderLabel);
  // The combo gets the width the label leaves: of 200 with a label of 60 it takes 140, ending at
  // the same right edge as the folder text.
  const int labelWidth = GetGadgetTextWidth(window, layout.subFolderLabel);
  const WindowId combo = CreateControl(window, ControlCombo, layout.comboName, 0, layout.left + labelWidth, y,
                                       layout.width - labelWidth, lh + 8, 0);
  rows.subFolderCombo = combo;
  SetComboListHeight(combo, 6);
  ControlEvents events;
  // The id and the callback are captured by value, because the handler runs after this function
  // has returned and its reference to the layout may be dead.
  events.click = [combo, chosen = layout.subFolderChosen] {
    const std::string text = ItemText(combo, SelectedIndex(combo));
    if (chosen) chosen(text == "/" || text.empty() ? std::string() : text + "/");
  };
  SetControlEvents(combo, events);
  y += lh + 14;
  return rows;
}

void FillLibrarySubFolderCombo(int combo, const std::string& folder, std::string& subFolder) {
  if (combo == 0) return;
  ClearItems(combo);
  // The root entry takes index 0, so folder names start at 1 and a selected value of 0 means that
  // no name matched.
  AddItem(combo, "/");
  int selected = 0, index = 0;
  for (const std::string& name : ListFolder(folder, "*", true)) {
    AddItem(combo, name);
    ++index;
    if (name + "/" == subFolder) selected = index;
  }
  // A subfolder that is no longer listed falls back to the root, and the caller's string is
  // cleared to agree with the selection.
  if (selected == 0) subFolder.clear();
  SetSelectedIndex(combo, selected);
}

}  // namespace hv
