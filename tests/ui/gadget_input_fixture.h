// A dialog window with a clock of its own for the gadget input tests: the
// tables, colours, press, hover and edit state start clean, the key preview
// is installed, and the mouse is driven through the windowing layer's test
// seam at client points of the window.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/system.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadget_loop.h"
#include "ui/gadgets.h"
#include "ui/hover.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/pointer.h"

namespace hv {

class GadgetWindowTest : public ::testing::Test {
 protected:
  static constexpr int Window = 4;
  static constexpr int Left = 200, Top = 150;

  void SetUp() override {
    ResetWindowing();
    // The clock stands still unless a test lets it tick on every read (the
    // flash of a button waits on it).
    SetClockOverride([this] { return now_ += tick_; });
    InitInterfaceTables();
    BuildColourScheme();
    ResetGadgetPressState();
    ResetHoverState();
    ClearKeyRecord();
    GadgetLastEdited = 0;
    EditLoopPassHook = nullptr;
    InstallKeyPreview();
    OpenForm(Window, "dialog", Left, Top, 480, 320, FormDialogStyle, 0, Rgb(212, 208, 200));
    // The window paints its gadgets, as every dialog host does.
    FormEvents events;
    events.paint = [](const RectI&) { DrawWindowGadgets(Window); };
    AddGadgetMouseHandlers(Window, &events);
    SetFormEvents(Window, events);
    ShowForm(Window);
    PumpEvents();
  }

  void TearDown() override {
    EditLoopPassHook = nullptr;
    ResetHoverState();
    CloseTooltipForm();
    ResetWindowing();
    SetClockOverride(nullptr);
    MenuCommandPending = 0;
    PendingMenuCommandId = 0;
  }

  void MoveTo(int x, int y) { Mouse(MouseMotion, 0, x, y); }
  void Press(int x, int y) { Mouse(MousePress, ButtonLeft, x, y); }
  void Release(int x, int y) { Mouse(MouseRelease, ButtonLeft, x, y); }
  void Mouse(int action, int button, int x, int y) {
    InjectMouse(Window, action, button, 0, float(x), float(y));
    PumpEvents();
  }

  // One poll; the clock moves on by `ms` first.
  bool Poll(int ms = 0) {
    now_ += ms;
    return PollGadgetClick(Window);
  }

  int CentreX(int id) const { return (GadgetLeft[id] + GadgetRight[id]) / 2; }
  int CentreY(int id) const { return (GadgetTop[id] + GadgetBottom[id]) / 2; }

  // Pixels of a gadget's rectangle in the window, to compare looks.
  std::vector<Colour> Look(int id) const {
    std::vector<Colour> pixels;
    for (int y = GadgetTop[id]; y <= GadgetBottom[id]; ++y)
      for (int x = GadgetLeft[id]; x <= GadgetRight[id]; ++x) pixels.push_back(WindowPixel(Window, x, y));
    return pixels;
  }

  std::int64_t now_ = 100000;
  std::int64_t tick_ = 0;
};

}  // namespace hv
