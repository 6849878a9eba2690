// The main loop over the editor modes and the frame's mode-loop protocol
// (main_loop.h).

#include "app/main_loop.h"

#include "animation/animation_modes.h"
#include "animation/evaluation.h"
#include "app/about.h"
#include "app/dispatcher.h"
#include "app/help.h"
#include "app/layouts.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/redraw.h"
#include "app/startup.h"
#include "app/toolbars.h"
#include "core/object_commands.h"
#include "core/scene.h"
#include "edit/bone_mode.h"
#include "edit/camera_mode.h"
#include "edit/deform_mode.h"
#include "edit/edit_mode.h"
#include "edit/mode_procedures.h"
#include "editors/profile/profile_editor.h"
#include "persist/file_commands.h"
#include "persist/undo_history.h"
#include "platform/controls.h"
#include "platform/menus.h"
#include "platform/window.h"
#include "render/render_control.h"
#include "viewport/viewport_redraw.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/object_dialogs.h"
#include "ui/gadget_host.h"
#include "ui/gadget_loop.h"
#include "ui/hooks.h"
#include "ui/key_record.h"
#include "ui/language.h"

namespace hv {

namespace {

std::function<bool()> ContinueHook;

bool IsProfileEditorMode(int mode) { return mode == ModeExtrudeProfile || mode == ModeLatheProfile; }

bool IsPlainMode(int mode) {
  return mode >= FirstEditorMode && mode <= LastEditorMode && !IsProfileEditorMode(mode);
}

void RunModeProcedure(int mode) {
  switch (mode) {
    case ModeEditObjects:
    case ModeEditViews: RunEditMode(); break;
    case ModeScaleTool: RunScaleTool(); break;
    case ModeRotateTool: RunRotateTool(); break;
    case ModeCamera: RunCameraMode(); break;
    case ModeMeshEdit: RunMeshEditMode(); break;
    case ModeDeform: RunDeformMode(); break;
    case ModeBones: RunBoneMode(); break;
    default: break;
  }
}

// States 5 and 8: the profile editor takes the whole window with its own
// menu bar and toolbar, and hands back to the mode it was entered from.
void RunProfileEditorTurn() {
  // The mode to go back to is taken now: a dispatcher call while the
  // editor runs would otherwise leave the editor's own state there and the
  // loop would enter the editor again and again.
  int returnMode = PreviousEditorMode;
  if (!IsPlainMode(returnMode)) returnMode = ModeEditObjects;

  HideAllViewports();
  HideHierarchyBox();
  CreateProfileViewport();
  BuildMainToolbar(returnMode, 0);
  BuildMainToolbar(EditorMode, 1);
  if (MainWindow) Invalidate(MainWindow, nullptr, false);
  SetFormMenu(MainFormNumber, EditorMode == ModeExtrudeProfile ? ExtrudeEditorMenuBar : LatheEditorMenuBar);
  ProfileEditorVariant = EditorMode == ModeExtrudeProfile ? 0 : 1;

  RunProfileEditor();

  BuildMainToolbar(EditorMode, 0);
  EditorMode = static_cast<std::int16_t>(returnMode);
  BuildMainToolbar(EditorMode, 1);
  SetFormMenu(MainFormNumber, MainMenuBar);
  ShowAllViewports();
  ShowHierarchyBox();
  UpdateUndoControls();
  if (FocusedViewportWindow && WindowExists(FocusedViewportWindow)) SetFocus(FocusedViewportWindow);
  if (MainWindow && WindowExists(MainWindow)) {
    Invalidate(MainWindow, nullptr, false);
    UpdateNow(MainWindow);
  }
  SkipFirstRedraw = 255;
}

// The profile editor's loop takes its own menu items; the program-wide ones
// among them (Exit, About, the help contents) run here.
bool HandleProfileEditorItem(int id, const ModeLoopHooks& hooks) {
  if (id == ProfileItemExit) {
    ExitProgram();
    return true;
  }
  if (id == ProfileItemAbout) {
    ShowAboutBox(1);
    return true;
  }
  if (id == MenuItemHelpContents) {
    ShowHelp(MenuItemHelpContents, 0);
    return true;
  }
  ModeLoopMessage = CommandMessage;
  if (hooks.command) hooks.command(id);
  return ModeLoopMessage != 0;
}

}  // namespace

// ---- The main loop ---------------------------------------------------------

int ModeMenuItem(int mode) {
  switch (mode) {
    case ModeEditObjects: return MenuItemEditMode;
    case ModeEditViews: return MenuItemModellingMode;
    case ModeScaleTool: return MenuItemScaleMode;
    case ModeRotateTool: return MenuItemRotateMode;
    case ModeCamera: return MenuItemCameraMode;
    case ModeMeshEdit: return MenuItemMeshEditMode;
    case ModeDeform: return MenuItemDeformMode;
    case ModeBones: return MenuItemBoneMode;
    default: return 0;
  }
}

void PrepareMainLoop() {
  UiHookTable.runModeLoop = RunFrameModeLoop;
  SetAllViewportRedrawFlags(true);
  SkipFirstRedraw = 255;
  PostPaintToFlaggedViewports();
  RefreshHierarchyBox();
}

void RunMainLoopTurn() {
  const int mode = EditorMode;
  if (IsProfileEditorMode(mode)) {
    RunProfileEditorTurn();
    return;
  }
  if (!IsPlainMode(mode)) {
    // No code stores such a value; should one appear, the edit mode is the
    // state the program can always run in.
    EditorMode = ModeEditObjects;
    return;
  }
  if (mode == ModeEditObjects) EditModeVariant = 2;
  if (mode == ModeEditViews) EditModeVariant = 1;
  // The item unchecked afterwards is the one of the state entered, even when
  // the mode procedure changed EditorMode meanwhile.
  const int item = ModeMenuItem(mode);
  if (MainMenuBar) CheckMenuItem(MainMenuBar, item, MenuChecked);
  ModeEnteredFrom = PreviousEditorMode;
  RunModeProcedure(mode);
  if (MainMenuBar) CheckMenuItem(MainMenuBar, item, MenuUnchecked);
}

void RunMainLoop() {
  PrepareMainLoop();
  while (!ContinueHook || ContinueHook()) RunMainLoopTurn();
}

void SetMainLoopContinueHook(std::function<bool()> hook) { ContinueHook = std::move(hook); }

// ---- The modes' keys ------------------------------------------------------

bool PostShortcutOfCharacter(int character) {
  // The digits choose the modes in the order of the mode toolbar.
  static constexpr int modeOfDigit[8] = {ModeCamera, ModeEditObjects, ModeScaleTool, ModeRotateTool,
                                         ModeEditViews, ModeMeshEdit, ModeBones, ModeDeform};
  const bool german = LanguageCode == "D";
  int item = 0;
  switch (character) {
    case 1: ShowAllObjects(); return true;  // Ctrl+A
    case 26: item = MenuItemUndo; break;    // Ctrl+Z
    case 25: item = MenuItemRedo; break;    // Ctrl+Y
    case 14: item = MenuItemNewProject; break;
    case 15: item = MenuItemOpen; break;
    case 19: item = MenuItemSave; break;
    case 'A':
      if (CurrentFrame == 0) return false;
      item = MenuItemAnimationEditor;
      break;
    case 'L': item = MenuItemLightEditor; break;
    case 'M': item = MenuItemMaterialEditor; break;
    case 'P': item = german ? 0 : MenuItemObjectProperties; break;
    case 'E': item = german ? MenuItemObjectProperties : 0; break;
    case 'H': item = german ? MenuItemBackgroundEditor : 0; break;
    case 'R': item = german ? 0 : MenuItemRenderSettings; break;
    case 'B': item = german ? MenuItemRenderSettings : MenuItemBackgroundEditor; break;
    default:
      if (character >= '1' && character <= '8') {
        MenuCommandPending = 255;
        MenuCommandFromMenuBar = 255;
        PendingMenuCommandId = ModeMenuItem(modeOfDigit[character - '1']);
        return true;
      }
      return false;
  }
  if (item == 0) return false;
  MenuCommandPending = 255;
  MenuCommandFromMenuBar = 0;
  PendingMenuCommandId = item;
  return true;
}

namespace {

// Key-down messages of a mode pass: F1 the mode's help, Delete the delete
// command, F11 the current viewport maximised or restored.
void HandleModeKeyDown(const ModeLoopHooks& hooks) {
  if (KeyMessage != MessageKeyDown) return;
  if (KeyCode == VkF1 && hooks.helpContext != 0) ShowHelp(HelpContextCode, hooks.helpContext);
  else if (KeyCode == VkDelete) HandleDeleteKey();
  else if (KeyCode == VkF11) ToggleFocusedViewportMaximised();
}

}  // namespace

// ---- Mode loops ------------------------------------------------------------

bool RouteSharedCommand(int command) {
  // Toolbar buttons that stand for menu items, and the controls the
  // dispatcher handles under their own numbers, reach it as a pending
  // command of this pass: the same path as a menu choice.
  int item = 0;
  if (command >= 1001 && command <= 1047) item = MenuItemOfCommand[command];
  else if (command == SnapCommand || command == GridCommand || command == GridWidthCommand) item = command;
  else if (command >= 1501 && command <= 1803 && command % 100 >= 1 && command % 100 <= 3) item = command;
  if (item != 0) {
    MenuCommandPending = 255;
    MenuCommandFromMenuBar = 0;
    PendingMenuCommandId = item;
    return true;
  }
  if (command == ModellingCommand || command == AnimationCommand) {
    // The time bar only moves the frame; the switch between the animation
    // frame and frame 0 is the mode's own step.
    const int before = CurrentFrame;
    HandleTimeBarCommand(command);
    if (CurrentFrame != before) PushUndoStep(GeneralTexts[command == ModellingCommand ? 71 : 72]);
    return true;
  }
  if ((command >= FirstTimeBarCommand && command <= FirstTimeBarCommand + 19) || command == FrameFieldCommand) {
    HandleTimeBarCommand(command);
    return true;
  }
  return false;
}

bool ServiceModeLoopCommands(bool renderAfterUndo) {
  if (MenuCommandPending) {
    // A toolbar command taken in the same pass is dropped. The pending word
    // is cleared before the call, so that a command posted while the
    // dispatcher runs waits for the next pass instead of being lost.
    ModeLoopMessage = 0;
    const int id = PendingMenuCommandId;
    MenuCommandPending = 0;
    HandleMenuCommand(id);
  }
  auto render = [] {
    if (!RenderCommandPending) return;
    RenderCommandPending = 0;
    DispatchRenderRequest();
    RedrawDeferredViewports();
  };
  auto history = [] {
    if (UndoCommandPending) {
      UndoCommandPending = 0;
      StepUndo(-1);
    }
    if (RedoCommandPending) {
      RedoCommandPending = 0;
      StepUndo(+1);
    }
  };
  if (renderAfterUndo) {
    history();
    render();
  } else {
    render();
    history();
  }
  return ModeChangeRequest != 0;
}

void RunFrameModeLoop(const ModeLoopHooks& hooks) {
  ModeChangeRequest = 0;
  for (bool first = true;; first = false) {
    int gadgetMessage = 0;
    int gadgetCommand = 0;
    const bool plainMode = !IsProfileEditorMode(EditorMode);
    GadgetLoopPass(
        hooks.window, first,
        [&](int message, int command) {
          gadgetMessage = message;
          gadgetCommand = command;
          return true;
        },
        plainMode ? GadgetKeyFilter(PostShortcutOfCharacter) : GadgetKeyFilter());
    if (first) {
      if (SkipFirstRedraw) {
        SkipFirstRedraw = 0;
      } else {
        SetAllViewportRedrawFlags(true);
        RedrawAllViewports();
      }
    }
    // The first pass of the edit mode ends the start-up, whatever else the
    // pass brings.
    if (first && (EditorMode == ModeEditObjects || EditorMode == ModeEditViews)) FinishStartupOnFirstPass();

    ModeLoopMessage = gadgetMessage;
    const bool frameButton = gadgetCommand == ModellingCommand || gadgetCommand == AnimationCommand;
    if (gadgetMessage == CommandMessage && gadgetCommand > 0 && !(frameButton && hooks.takesFrameButtons) &&
        RouteSharedCommand(gadgetCommand))
      gadgetMessage = 0;
    if (plainMode) HandleModeKeyDown(hooks);

    // A file handed over by a later start opens like the command-line file.
    if (!IsProfileEditorMode(EditorMode)) OpenFileOfLaterStart();

    if (IsProfileEditorMode(EditorMode) && MenuCommandPending) {
      const int id = PendingMenuCommandId;
      MenuCommandPending = 0;
      MenuCommandFromMenuBar = 0;
      ModeLoopMessage = 0;
      gadgetMessage = 0;
      if (!HandleProfileEditorItem(id, hooks)) return;
    }
    // A dropped file opened during the wait is served like a pending
    // command: the gadget command of the same pass is dropped.
    if (DropRefreshRequest) {
      ModeLoopMessage = 0;
      gadgetMessage = 0;
    }
    const bool modeChange = ServiceModeLoopCommands(hooks.renderAfterUndo);
    // The scene changed under the mode (a dropped file, a load, an edit):
    // the mode shows it in its panel and fields again.
    if (DropRefreshRequest || ModeRefreshRequest) {
      DropRefreshRequest = 0;
      ModeRefreshRequest = 0;
      if (hooks.refresh) hooks.refresh();
    }
    if (modeChange) {
      ModeLoopMessage = CommandMessage;
      if (!hooks.command) return;
      hooks.command(ModeChangeCommand);
      if (ModeLoopMessage == 0) return;
    } else if (ModeLoopMessage == CommandMessage && gadgetMessage == CommandMessage && hooks.command) {
      hooks.command(gadgetCommand);
      if (ModeLoopMessage == 0) return;
    }

    if (first && hooks.firstPass) hooks.firstPass();
    // A character no gadget took: the shortcuts that act on the views.
    if (plainMode && KeyMessage == MessageChar && HandleModeCharacter(KeyCode)) ClearKeyRecord();
    if (hooks.pass) hooks.pass();
  }
}

}  // namespace hv
