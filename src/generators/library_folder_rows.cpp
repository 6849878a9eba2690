// The folder rows of the library browsers (library_folder_rows.h).
#include "generators/library_folder_rows.h"

#include <cstdint>

#include "platform/controls.h"
#include "ui/buttons.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/static_gadgets.h"

namespace hv {

// Lays out two rows of gadgets from the spec and hands their ids back, so the caller can fill the
// combo and later destroy it. The value y goes both ways: it comes in as the top of the first row
// and leaves below the second. A choice in the combo reaches the owner through the subFolderChosen
// callback, which may be null.
LibraryFolderRows CreateLibraryFolderRows(WindowId window, const LibraryFolderRowsSpec& spec, int& y) {
  LibraryFolderRows rows;
  const int h = spec.buttonHeight, lh = UiLineHeight;
  // The folder and recent-folders pictures of every library browser.
  rows.folderButton =
      CreateButtonGadget(window, spec.folderCommand, spec.left, y, 28, h, "", ButtonStyleImage, 0, "b35.bmp", "db35.bmp");
  if (rows.folderButton) GadgetTooltip[std::size_t(rows.folderButton)] = spec.folderTip;
  rows.recentButton = CreateButtonGadget(window, spec.recentCommand, spec.left + 28, y, 13, h, "", ButtonStyleImage, 0,
                                         "b41.bmp", "db41.bmp");
  if (rows.recentButton) GadgetTooltip[std::size_t(rows.recentButton)] = spec.recentTip;
  // The two buttons take 28 + 13 = 41, so 46 leaves a gap of 5. A button height of 28 puts the 16
  // high text 6 down.
  rows.folderText = CreateTintedTextGadget(window, spec.left + 46, y + (h - 16) / 2, "");
  if (rows.folderText) {
    GadgetRight[std::size_t(rows.folderText)] = std::int16_t(spec.left + spec.width);
    SetTextGadgetTextFitted(rows.folderText, spec.folder, 1);
  }
  y += h + 4;
  CreateTextGadget(window, spec.left, y + 3, spec.subFolderLabel);
  const int labelWidth = GetGadgetTextWidth(window, spec.subFolderLabel);
  const WindowId combo = CreateControl(window, ControlCombo, spec.comboName, 0, spec.left + labelWidth, y,
                                       spec.width - labelWidth, lh + 8, 0);
  rows.subFolderCombo = combo;
  SetComboListHeight(combo, 6);
  ControlEvents events;
  // The handler runs after this call has returned, so it copies the combo id and the callback
  // instead of referring to spec.
  events.click = [combo, chosen = spec.subFolderChosen] {
    const std::string text = ItemText(combo, SelectedIndex(combo));
    if (chosen) chosen(text == "/" || text.empty() ? std::string() : text + "/");
  };
  SetControlEvents(combo, events);
  y += lh + 14;
  return rows;
}

}  // namespace hv
