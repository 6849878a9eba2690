// A main window for the frame's tests, on the windowing model without a
// backend: the language file, empty gadget tables, the built-in colour
// scheme, fixed layout units (line height 15, character width 8) and form 1
// sized so that the viewport area has an exact size.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/install.h"
#include "app/defaults.h"
#include "app/layouts.h"
#include "app/main_window.h"
#include "app/redraw.h"
#include "app/toolbars_local.h"
#include "core/state_owners.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"

namespace hv {
void InitInterfaceTables();  // ui/gadgets.h
}

namespace hv::testing {

// Every word of the layouts back at its start value: the owners' program
// resets (the viewports release what their records hold), and the default
// viewport events.
inline void ResetLayoutState() {
  ResetOwnersForProgram();
  AttachViewportEvents = nullptr;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    InitInterfaceTables();
    InstallAllHooks();
    ResetLayoutState();
    LanguageCode = "GB";
    LanguageFilePath = ":gb";
    ReadLanguageIndex();
    BuildColourScheme();
    UiLineHeight = 15;
    UiCharWidth = 8;
    ComputeLayoutMetrics();
    MainWindow = OpenForm(MainFormNumber, "Main", 0, 0, 1200, 900, FormMainStyle, 0,
                          Rgb(200, 200, 200));
    SetArea(1001, 601);
  }
  void TearDown() override {
    for (int n = ViewportCount; n >= 1; --n) DestroyViewport(n);
    ResetLayoutState();
    ResetWindowing();
    MainWindow = 0;
  }

  // Sizes the client so that the viewport area is width x height.
  void SetArea(int width, int height) {
    InjectResize(MainFormNumber, width + ToolPanelWidth + SidePanelWidth - 1,
                 height + ToolbarBandHeight + BottomBandHeight);
  }
  static int Header() { return std::max(UiLineHeight, 16); }

  struct Area {
    int left, top, width, height;
    int Right() const { return left + width - 1; }
    int Bottom() const { return top + height - 1; }
  };
  static Area ViewportArea() {
    Area a{};
    GetViewportArea(&a.left, &a.top, &a.width, &a.height);
    return a;
  }

  // The cell of viewport n (inclusive), from its control: the control keeps
  // 3 pixels to every edge of its cell and the header band above it.
  struct Cell {
    int x1, y1, x2, y2;
    int Width() const { return x2 - x1 + 1; }
    int Height() const { return y2 - y1 + 1; }
  };
  static Cell CellOf(int n) {
    const RectI c = ToolbarControlRect(ViewportRecords[n].Window);
    return Cell{c.left - 3, c.top - Header() - 3, c.right - 1 + 3, c.bottom - 1 + 3};
  }

  static void MakeLayout(int layout) {
    ViewportLayout = std::int16_t(layout);
    MaximisedViewport = 0;
    ArrangeViewports();
  }

  // A press on a splitter at (x, y) moved to (x + dx, y + dy) and let go.
  static bool DragSplitter(int x, int y, int dx, int dy) {
    int pointer = 0;
    if (!HitTestSplitters(x, y, &pointer) || SplitterDragKind != 1) return false;
    DragViewportSplitterTo(x, y);
    DragViewportSplitterTo(x + dx, y + dy);
    ViewportSplitterDragging = 0;
    return true;
  }
};

}  // namespace hv::testing
