// The toolbars' controls of the windowing layer (the three combos and the
// frame slider) and the calls the toolbars make on them, each safe on a
// control that is not there (toolbar_controls.cpp).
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
