// The toolbars' controls of the windowing layer (the three combos and the
// frame slider), kept in toolbar_controls.cpp: platform/controls.h and the
// gadget toolkit's headers name their alignments alike and cannot meet in
// one translation unit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/window.h"

namespace hv {

// A drop-down list on the main window, listItems lines high when open, with
// the items, the selection and a click handler; typed characters reach it
// as spaces.
WindowId CreateToolbarCombo(const std::string& name, int x, int y, int width, int listItems,
                            const std::string& tooltip, const std::vector<std::string>& items,
                            int selected, std::function<void()> click);
// The frame slider of the time bar.
WindowId CreateFrameSliderControl(int x, int y, int width, int height, int minimum, int maximum,
                                  int value);
void MoveToolbarControl(WindowId control, int x, int y, int width, int height);
RectI ToolbarControlRect(WindowId control);
bool ToolbarControlVisible(WindowId control);
void DestroyToolbarControl(WindowId* control);

}  // namespace hv
