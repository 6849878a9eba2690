/*
 * Fills the hook slots with small getters and frame functions, so the toolkit, the scene tree and
 * the animation ask the frame by call. The getters read the globals at the moment of the call, so
 * a later change of mode, focus or main window needs no second installation.
 */
#include "app/hooks_install.h"

#include "animation/hooks.h"
#include "animation/tree_hooks.h"
#include "app/layouts.h"
#include "app/main_loop.h"
#include "app/main_window.h"
#include "app/modes.h"
#include "exchange/file_hooks.h"
#include "scenetree/hooks.h"
#include "ui/hooks.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

int CurrentEditorMode() { return EditorMode; }
WindowId CurrentViewportWindow() { return FocusedViewportWindow; }
WindowId MainWindowOfFrame() { return MainWindow; }

}  // namespace

void InstallFrameHooks() {
  UiHookTable.editorMode = CurrentEditorMode;
  UiHookTable.focusedViewportWindow = CurrentViewportWindow;
  UiHookTable.runModeLoop = RunFrameModeLoop;
  SceneTreeHookTable.hierarchyBoxHost = MainWindowOfFrame;
  SceneTreeHookTable.hierarchyBoxPlace = SidePanelBoxPlace;
  AnimationHookTable.postPaintToAllViewports = PostPaintToAllViewports;
  InstallAnimationTreeHooks();
  InstallExchangeFileHooks();
}

}  // namespace hv
