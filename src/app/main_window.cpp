// Creating the main window and its title.
//
// Contents: title / default events / creation

#include "app/main_window.h"

#include <algorithm>
#include <utility>

#include "app/about.h"
#include "app/defaults.h"
#include "app/dispatcher.h"
#include "app/frame_paint.h"
#include "app/layouts.h"
#include "app/main_events.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/popup_menus.h"
#include "app/redraw.h"
#include "app/startup.h"
#include "app/toolbars.h"
#include "core/scene.h"
#include "platform/controls.h"
#include "platform/system.h"
#include "scenetree/side_panel_box.h"
#include "ui/alerts.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/hover.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "viewport/opengl.h"
#include "viewport/viewport_redraw.h"

namespace hv {

// ---- Title ---------------------------------------------------------------------------

std::string MainWindowTitle() {
  // The flag decides, not the text: with ProjectHasName at 0 the untitled text is shown even if
  // ProjectName still holds something.
  const std::string name = ProjectHasName != 0 ? ProjectName : UntitledProjectText;
  return " " + ProgramTitleText + "  -  " + name;
}

void UpdateMainWindowTitle() {
  // Before the form is made, or once it is gone, this does nothing; OpenMainWindowForm passes the
  // title itself, so no early call is needed.
  if (MainWindow != 0 && FormExists(MainWindow)) SetFormTitle(MainWindow, MainWindowTitle());
}

// ---- Default events ---------------------------------------------------------------------

void AttachDefaultMainWindowEvents() {
  FormEvents events;
  // Only the area asking for it is painted again: a header button that
  // shows its menu is drawn pressed, the others keep their look.
  events.paint = [](const RectI& update) {
    // The frame goes first because the gadgets lie on top of it. The clip is lifted at the end so
    // that later drawing through this context is not cut to an old update area.
    const Handle dc = WindowDc(MainWindow);
    SetClipRect(dc, &update);
    PaintMainWindowFrame();
    DrawWindowGadgets(MainWindow);
    SetClipRect(dc, nullptr);
  };
  events.resize = [] {
    // Resizes arrive while the window is still being built, before there are viewports and
    // toolbars to lay out. CreateMainWindow sets MainWindowReady as its last step. In the profile
    // editor the viewports are hidden, so they are left alone too.
    if (MainWindowReady == 0 || InProfileEditor()) return;
    ViewportsResized = 255;
    RelayoutViewports();
    ResizeHierarchyBox();
    BuildSetToolbar(2);
    BuildTimeBar(2);
    Invalidate(MainWindow, nullptr, true);
  };
  events.menu = [](int id) {
    // Nothing runs here: ServiceModeLoopCommands takes the id on its next pass. There is one slot,
    // so a second choice made before that pass replaces the first.
    MenuCommandPending = 255;
    MenuCommandFromMenuBar = 255;
    PendingMenuCommandId = id;
  };
  events.close = [](bool* cancel) {
    *cancel = true;
    MenuCommandPending = 255;
    // The profile editor has an Exit item of its own, so the id depends on the running state.
    PendingMenuCommandId = ExitItemOfState();
  };
  events.mouseDown = [](int button, int, float x, float y) {
    // Each press starts with no drag, whatever the last one left behind. SplitterDragKind is
    // looked at only after a hit: 2 is the side panel's splitter, 1 the viewports'.
    ViewportSplitterDragging = SidePanelSplitterDragging = 0;
    int pointer = PointerArrow;
    if (button != ButtonLeft || !HitTestSplitters(int(x), int(y), &pointer)) return;
    if (SplitterDragKind == 2) DragSidePanelSplitterTo(int(x));
    else if (SplitterDragKind == 1) DragViewportSplitterTo(int(x), int(y));
  };
  events.mouseMove = [](int, int, float x, float y) {
    if (ViewportSplitterDragging != 0) DragViewportSplitterTo(int(x), int(y));
    else if (SidePanelSplitterDragging != 0) DragSidePanelSplitterTo(int(x));
    else UpdatePointerOverGadgets(MainWindow);
  };
  events.mouseUp = [](int, int, float, float) {
    // The button is not tested, so releasing any of them ends a drag.
    if (MouseCaptured) ReleaseCapture();
    MouseCaptured = false;
    ViewportSplitterDragging = SidePanelSplitterDragging = 0;
  };
  SetFormEvents(MainWindow, std::move(events));
}

void AttachDefaultViewportEvents(WindowId control, int index) {
  ControlEvents events;
  events.paint = [control](const RectI&) {
    // CreateMainWindow holds PaintSuspended at 255 while it arranges the viewports; paints that
    // come in then draw nothing.
    if (PaintSuspended == 0) RedrawViewportWindow(control);
  };
  events.gotFocus = [control] {
    FocusedViewportWindow = control;
    DrawActiveViewportFrame(true);
  };
  // FocusedViewportWindow keeps its value, so the last viewport stays the current one while
  // another control has the focus.
  events.lostFocus = [] { DrawActiveViewportFrame(true); };
  events.mouseDown = [control](int, int, float, float) { SetFocus(control); };
  events.mouseUp = [control](int button, int, float, float) {
    if (button == ButtonRight) ShowViewportContextMenu(control);
  };
  // Unlike the main window's menu, a choice here goes straight to the dispatcher without waiting
  // for a loop pass.
  events.menu = [](int id) { HandleMenuCommand(id); };
  (void)index;
  SetControlEvents(control, std::move(events));
}

// ---- Creation ---------------------------------------------------------------------------

namespace {

// The interface font's units, measured on a context that carries the
// default interface font.
void MeasureInterfaceFont() {
  // A memory context is enough for measuring and needs no window; the main window does not exist
  // yet.
  const Handle dc = CreateCompatibleDc(0);
  if (dc == 0) return;
  const Handle old = SelectObject(dc, GetStockObject(DefaultGuiFont));
  const TextMetrics metrics = GetTextMetrics(dc);
  // The units include spacing: an average width of 6 and a height of 13 give 9 and 15.
  UiCharWidth = metrics.averageCharWidth + 3;
  UiLineHeight = metrics.height + 2;
  const SizeI digit = GetTextExtent(dc, "0");
  DigitTextWidth = digit.width;
  DigitTextHeight = digit.height;
  // The old font goes back in before the context is deleted, as GDI expects.
  SelectObject(dc, old);
  DeleteDc(dc);
}

// Needs the main window to exist. Returns 0 when no context can be made; otherwise the caller owns
// the result.
Handle MainWindowMemoryDc(bool viewportDrawing) {
  const Handle dc = CreateCompatibleDc(WindowDc(MainWindow));
  if (dc == 0) return 0;
  if (viewportDrawing) {
    SetBackColour(dc, Rgb(0, 0, 0));
    SetTextColour(dc, Rgb(255, 255, 0));
    SelectObject(dc, GetStockObject(DefaultGuiFont));
  }
  return dc;
}

// The main window's form with its events, made but not shown.
void OpenMainWindowForm() {
  const int screenWidth = ScreenWidth > 0 ? ScreenWidth : GetSystemMetric(MetricScreenWidth);
  const int screenHeight = ScreenHeight > 0 ? ScreenHeight : GetSystemMetric(MetricScreenHeight);
  // On a 1920 x 1080 screen this gives position 120, 67 and size 1440 x 810, by integer division.
  // The form is shown maximised later.
  MainWindow = OpenForm(MainFormNumber, MainWindowTitle(), screenWidth / 16, screenHeight / 16,
                        screenWidth - screenWidth / 4, screenHeight - screenHeight / 4,
                        FormMainStyle, 0, UiWindowBack);
  if (MainWindow == 0) return;
  // The events are attached while the form is still hidden, so they are in place for its first
  // paint.
  if (AttachMainWindowEvents) AttachMainWindowEvents();
  else AttachDefaultMainWindowEvents();
  // The viewports are made later, so their default is stored here instead of being called.
  if (!AttachViewportEvents) AttachViewportEvents = AttachDefaultViewportEvents;
  RegisterSplitterHitTest();
  PrepareForm(MainWindow);
}

}  // namespace

void CreateMainWindow(const std::function<void()>& behindSplash) {
  // Behind the splash: the tooltip form and the interface font's units,
  // needed from the main window on, and the main window's form, made but
  // hidden, so that the splash comes up without waiting for the fonts and
  // the main window is on the screen as soon as the splash's time is up.
  ShowSplashScreen(
      [&behindSplash] {
        if (behindSplash) behindSplash();
        LoadTooltipForm();
        MeasureInterfaceFont();
        OpenMainWindowForm();
      },
      [] {
        if (MainWindow != 0) ShowForm(MainWindow, ShowMaximised);
      });
  // If the form could not be made, creation stops here and MainWindowReady stays 0.
  if (MainWindow == 0) return;
  UpdateMainWindowTitle();

  // Measured again on the window's own context, replacing the values MeasureInterfaceFont took
  // from the default font.
  const SizeI digit = GetTextExtent(WindowDc(MainWindow), "0");
  DigitTextWidth = digit.width;
  DigitTextHeight = digit.height;
  BuildMenuBar();
  ComputeLayoutMetrics();
  AcceptDrops(MainWindow, true);
  ViewportMemoryDc = MainWindowMemoryDc(true);
  BlitMemoryDc = MainWindowMemoryDc(false);

  EditorMode = 1;
  CurrentObjectGroup = 1;
  BuildMainToolbar(1, 1);
  if (OpenGlOn != 0) InitOpenGL();

  PaintSuspended = 255;
  // The stored settings apply to this one arrangement only: both the flag and the block count are
  // cleared right after it, so a later relayout does not bring them back.
  if (StoredViewportBlocks > 0) UseStoredViewportSettings = 255;
  ArrangeViewports();
  Invalidate(MainWindow, nullptr, true);
  StoredViewportBlocks = 0;
  UseStoredViewportSettings = 0;

  BuildViewportHeaders(1);
  CreateHierarchyBox();
  BuildSetToolbar(1);
  PaintSuspended = 0;
  // Must stay last: from here on the default resize event rebuilds viewports, side panel and
  // toolbars, which all have to exist.
  MainWindowReady = 255;
}

}  // namespace hv
