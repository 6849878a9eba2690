/*
 * Creates, moves, queries and destroys the child controls that sit among the toolbar's gadgets.
 * The toolbar builders keep the returned ids in globals, where 0 stands for no control, and the
 * helpers test both for 0 and for a window that still exists, so a stale id is ignored. Selections
 * are kept apart from the controls and can be shown again from the remembered indices.
 */
#include <algorithm>
#include <utility>

#include "app/main_window.h"
#include "app/toolbars.h"
#include "app/toolbars_local.h"
#include "platform/controls.h"
#include "ui/interface_scheme.h"

namespace hv {

WindowId CreateToolbarCombo(const std::string& name, int x, int y, int width, int listItems,
                            const std::string& tooltip, const std::vector<std::string>& items,
                            int selected, std::function<void()> click) {
  const int height = UiLineHeight + UiLineHeight / 2 + 4;
  const WindowId combo = CreateControl(MainWindow, ControlCombo, name, 0, x, y, width, height);
  if (combo == 0) return 0;
  SetComboListHeight(combo, listItems);
  SetControlTooltip(combo, tooltip);
  for (const std::string& item : items) AddItem(combo, item);
  // The entries must be in the list before one can be selected, and the handlers are attached
  // last, so none is in place while the combo is being filled.
  SetSelectedIndex(combo, selected);
  ControlEvents events;
  events.click = std::move(click);
  events.keyPress = [](int* character) { ComboBox_KeyPress(character); };
  SetControlEvents(combo, std::move(events));
  return combo;
}

WindowId CreateFrameSliderControl(int x, int y, int width, int height, int minimum, int maximum,
                                  int value) {
  const WindowId slider = CreateControl(MainWindow, ControlSlider, "NaviFrameSlider", 0, x, y,
                                        std::max(1, width), std::max(1, height));
  if (slider == 0) return 0;
  ScrollSettings range;
  range.minimum = minimum;
  range.maximum = maximum;
  // The frame may lie outside the range: with a minimum of 1, frame 0 puts the slider at 1.
  range.value = std::clamp(value, minimum, maximum);
  SetScrollSettings(slider, range);
  return slider;
}

void MoveToolbarControl(WindowId control, int x, int y, int width, int height) {
  if (control != 0 && WindowExists(control))
    MoveControl(control, x, y, std::max(1, width), std::max(1, height));
}

RectI ToolbarControlRect(WindowId control) {
  return control != 0 && WindowExists(control) ? ControlRect(control) : RectI{};
}

bool ToolbarControlVisible(WindowId control) {
  return control != 0 && WindowExists(control) && ControlVisible(control);
}

// Takes the caller's variable by address and zeroes it even when the window has already gone, so
// no stale id remains.
void DestroyToolbarControl(WindowId* control) {
  if (*control != 0 && WindowExists(*control)) DestroyControl(*control);
  *control = 0;
}

void ShowToolbarComboSelections() {
  if (ZoomCombo != 0 && WindowExists(ZoomCombo)) SetSelectedIndex(ZoomCombo, ZoomComboSelection);
  if (SetCombo != 0 && WindowExists(SetCombo)) SetSelectedIndex(SetCombo, SetComboSelection);
}

void VPSnapCombo_Click() {
  // A negative index, meaning no selection, is stored as snap mode 0.
  if (VPSnapCombo != 0) SnapMode = std::int16_t(std::max(0, SelectedIndex(VPSnapCombo)));
}

}  // namespace hv
