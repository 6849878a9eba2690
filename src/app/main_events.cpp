// The main window's event subs (main_events.h).
//
// Contents: busy / commands and the close box / painting and colours /
// display change / mouse / resize / drops / install

#include "app/main_events.h"

#include <algorithm>
#include <utility>

#include "app/defaults.h"
#include "ui/dialog_hosts.h"
#include "app/dispatcher.h"
#include "app/frame_paint.h"
#include "app/help.h"
#include "app/layouts.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/redraw.h"
#include "app/startup.h"
#include "app/toolbars.h"
#include "app/undo_controls.h"
#include "app/viewport_events.h"
#include "editors/profile/profile_viewport.h"
#include "persist/file_commands.h"
#include "persist/hooks.h"
#include "platform/controls.h"
#include "platform/system.h"
#include "render/render_control.h"
#include "scenetree/side_panel_box.h"
#include "ui/alerts.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/pointer.h"
#include "viewport/opengl.h"

namespace hv {

// ---- Busy --------------------------------------------------------------------

namespace {

// A modal dialog or prompt runs over the main window.
bool ModalDialogOpen() {
  if (CurrentDialogId != 0 || CurrentDialogWindow != 0 || NestedDialogWindow != 0 ||
      PromptWindow != 0)
    return true;
  // Every dialog disables its owner while it runs, also those that keep
  // their own words.
  return MainWindow != 0 && WindowExists(MainWindow) && !WindowEnabled(MainWindow);
}

void PostCommand(int itemId) {
  MenuCommandPending = 255;
  PendingMenuCommandId = itemId;
}

}  // namespace

bool MainWindowBusy() { return RenderBusy != 0 || EditBoxActive != 0 || ModalDialogOpen(); }

int ExitItemOfState() { return InProfileEditor() ? ProfileItemExit : MenuItemExit; }

// ---- Commands and the close box --------------------------------------------------

void Win_1_MenuEvent(int itemId) {
  MenuCommandPending = 255;
  MenuCommandFromMenuBar = 255;
  PendingMenuCommandId = itemId;
}

void Win_1_Close(bool* cancel) {
  if (cancel) *cancel = true;
  // While the scene is in camera space and the workers run, the close box
  // does nothing at all.
  if (RenderBusy) return;
  PostCommand(ExitItemOfState());
}

void Win_1_EndSession() {
  if (RenderBusy) {
    // The render is stopped and the Exit command waits for the mode loop,
    // which runs it once the render has unwound: saving or shutting down
    // under the workers would lose the scene.
    RequestRenderStop();
    PostCommand(ExitItemOfState());
    return;
  }
  if (EditBoxActive || ModalDialogOpen()) {
    // The open dialog or field ends on the waiting Exit command first.
    PostCommand(ExitItemOfState());
    return;
  }
  ExitProgram();
}

void Win_1_Activate() {
  while (MouseButtonsDown() != 0) {
    if (!PumpEvents()) SleepMs(1);
  }
}

void Win_1_Deactivate() { SetMousePointer(PointerNormal); }

// ---- Painting and colours ------------------------------------------------------------

void Win_1_Paint(const RectI& update) {
  if (MainWindow == 0 || !FormExists(MainWindow)) return;
  const Handle dc = WindowDc(MainWindow);
  if (dc == 0) return;
  SetClipRect(dc, &update);
  PaintMainWindowFrame();
  DrawWindowGadgets(MainWindow);
  SetClipRect(dc, nullptr);
}

void Win_1_SysColorChange() { BuildColourScheme(); }

// ---- Display change -------------------------------------------------------------------

namespace {

// The layout units measured as at start-up, on the interface font.
void MeasureUnitsAgain() {
  const Handle dc = CreateCompatibleDc(0);
  if (dc != 0) {
    const Handle old = SelectObject(dc, GetStockObject(DefaultGuiFont));
    const TextMetrics metrics = GetTextMetrics(dc);
    UiCharWidth = metrics.averageCharWidth + 3;
    UiLineHeight = metrics.height + 2;
    SelectObject(dc, old);
    DeleteDc(dc);
  }
  RenderStatusStripHeight = std::max(UiLineHeight + 7, 21);
  if (MainWindow != 0 && WindowExists(MainWindow)) {
    const SizeI digit = GetTextExtent(WindowDc(MainWindow), "0");
    DigitTextWidth = digit.width;
    DigitTextHeight = digit.height;
  }
  ComputeLayoutMetrics();
}

void RemakeMemoryContexts() {
  if (ViewportMemoryDc != 0) DeleteDc(ViewportMemoryDc);
  if (BlitMemoryDc != 0) DeleteDc(BlitMemoryDc);
  ViewportMemoryDc = BlitMemoryDc = 0;
  if (MainWindow == 0 || !WindowExists(MainWindow)) return;
  const Handle main = WindowDc(MainWindow);
  ViewportMemoryDc = CreateCompatibleDc(main);
  if (ViewportMemoryDc != 0) {
    SetBackColour(ViewportMemoryDc, Rgb(0, 0, 0));
    SetTextColour(ViewportMemoryDc, Rgb(255, 255, 0));
    SelectObject(ViewportMemoryDc, GetStockObject(DefaultGuiFont));
  }
  BlitMemoryDc = CreateCompatibleDc(main);
}

}  // namespace

void RebuildViewportSurfaces(bool) {
  for (int v = 1; v <= ViewportCount; ++v) {
    FreeViewportSurfaces(v);
    FreeViewportPicture(v);
  }
  for (int v = 1; v <= ViewportCount; ++v) {
    AllocateViewportSurfaces(v);
    // A picture that cannot be loaded any more switches itself off.
    if (ViewportRecords[std::size_t(v)].PictureOn != 0) LoadViewportPicture(v);
    MarkViewport(v, true);
  }
}

void Win_1_DisplayChange() {
  const bool toggling = OpenGlToggleRequest != 0;
  const bool wasOn = OpenGlOn != 0;
  if (!toggling) {
    ScreenWidth = GetSystemMetric(MetricScreenWidth);
    ScreenHeight = GetSystemMetric(MetricScreenHeight);
    MeasureUnitsAgain();
  }
  if (wasOn) {
    OpenGlOn = 0;
    ReleaseOpenGL();
  }
  if (!toggling) RemakeMemoryContexts();
  // A toggle switches OpenGL over; a real change restores what was on. On
  // screens of 256 colours or fewer it stays off.
  if (ScreenColourBits() > 8 && ((toggling && !wasOn) || (!toggling && wasOn))) {
    OpenGlOn = 255;
    InitOpenGL();
  }
  RebuildViewportSurfaces(wasOn);
  ResizeHierarchyBox();
  if (InProfileEditor()) {
    if (ProfileBackBuffer != 0 && ProfileViewportWindow != 0 && WindowExists(ProfileViewportWindow)) {
      DeleteObject(ProfileBackBuffer);
      const SizeI client = ClientSize(ProfileViewportWindow);
      ProfileBackBuffer =
          CreateCompatibleBitmap(WindowDc(ProfileViewportWindow), client.width, client.height);
    }
    if (ProfileBackgroundBitmap != 0) DeleteObject(ProfileBackgroundBitmap);
    ProfileBackgroundBitmap = 0;
  }
}

// ---- Mouse ------------------------------------------------------------------------------

namespace {

// Focuses the first visible viewport whose header band (the band just above
// its client area) holds the main-window point.
void FocusViewportByHeaderBand(int x, int y) {
  const int band = std::max(UiLineHeight, 16);
  for (int v = 1; v <= ViewportCount; ++v) {
    const WindowId window = ViewportRecords[std::size_t(v)].Window;
    if (window == 0 || !WindowExists(window) || !ControlVisible(window)) continue;
    const RectI cell = ControlRect(window);
    if (x >= cell.left && x <= cell.right - 1 && y >= cell.top - band && y <= cell.top - 1) {
      SetFocus(window);
      return;
    }
  }
}

// Gives the hierarchy box the keyboard when its vertical scroll bar is
// shown.
void FocusHierarchyBoxWhenScrollable() {
  const WindowId scroll = FindControl(MainFormNumber, "AusBoxVScroll", 1);
  if (AusBoxFrame != 0 && WindowExists(AusBoxFrame) && scroll != 0 && ControlVisible(scroll))
    SetFocus(AusBoxFrame);
}

}  // namespace

void Win_1_MouseDown(int button, int, float pressX, float pressY) {
  ViewportSplitterDragging = 0;
  SidePanelSplitterDragging = 0;
  if (InProfileEditor() || EditorMode < FirstEditorMode || EditorMode > LastEditorMode) return;
  const int x = int(pressX), y = int(pressY);

  // A press in the header band of a viewport focuses it, buttons included.
  FocusViewportByHeaderBand(x, y);
  const int label = SidePanelHeaderLabel;
  if (GadgetIdInRange(label) && GadgetInUse[label] && x > GadgetLeft[label] &&
      x < GadgetRight[label] && y > GadgetTop[label] && y < GadgetBottom[label])
    FocusHierarchyBoxWhenScrollable();

  // The splitter test of the hover, again at the press point: it leaves the
  // kind of splitter under the pointer.
  int pointer = PointerArrow;
  if (button != ButtonLeft || !HitTestSplitters(x, y, &pointer)) return;
  if (SplitterDragKind == 2) DragSidePanelSplitterTo(x);
  else if (SplitterDragKind == 1) DragViewportSplitterTo(x, y);
}

void Win_1_MouseUp(int, int, float, float) {
  if (MouseCaptured) {
    ReleaseCapture();
    MouseCaptured = false;
  }
  ViewportSplitterDragging = 0;
  SidePanelSplitterDragging = 0;
}

void Win_1_MouseMove(int, int, float x, float y) {
  if (MainWindow == 0 || !FormIsForeground(MainWindow)) return;
  if (ViewportSplitterDragging) DragViewportSplitterTo(int(x), int(y));
  else if (SidePanelSplitterDragging) DragSidePanelSplitterTo(int(x));
  else UpdatePointerOverGadgets(MainWindow);
}

// ---- Resize ---------------------------------------------------------------------------------

void Win_1_ReSize() {
  if (!MainWindowReady) return;
  if (InProfileEditor()) {
    ResizeProfileViewport();
    return;
  }
  ViewportsResized = 255;
  RelayoutViewports();
  ResizeHierarchyBox();
  BuildSetToolbar(2);
  BuildTimeBar(2);
  if (MainWindow != 0) Invalidate(MainWindow, nullptr, true);
}

// ---- Drops ------------------------------------------------------------------------------------

void Win_1_DropFile(const std::string& path) {
  // A drop must not replace the scene under a render, a dialog or a field
  // being edited, nor reach the full-window profile editor: it is refused.
  if (MainWindowBusy() || InProfileEditor()) return;
  OpenDroppedFile(path);
}

// ---- Install -------------------------------------------------------------------------------------

void AttachMainWindowEventSubs() {
  if (MainWindow == 0 || !FormExists(MainWindow)) return;
  FormEvents events;
  events.paint = Win_1_Paint;
  events.resize = Win_1_ReSize;
  events.menu = Win_1_MenuEvent;
  events.mouseDown = Win_1_MouseDown;
  events.mouseUp = Win_1_MouseUp;
  events.mouseMove = Win_1_MouseMove;
  events.close = Win_1_Close;
  events.activate = Win_1_Activate;
  events.deactivate = Win_1_Deactivate;
  events.displayChange = Win_1_DisplayChange;
  events.sysColorChange = Win_1_SysColorChange;
  events.endSession = Win_1_EndSession;
  events.dropFile = Win_1_DropFile;
  SetFormEvents(MainWindow, std::move(events));
}

void InstallMainWindowEvents() {
  AttachMainWindowEvents = AttachMainWindowEventSubs;
  InstallViewportEvents();
  PersistHookTable.addRecentFile = AddRecentFile;
  PersistHookTable.updateTitle = UpdateMainWindowTitle;
  InstallUndoControlHooks();
}

}  // namespace hv
