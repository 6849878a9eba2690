// The application's entries of every lower library's hook table, and the one
// place that installs every folder's hooks and state owners (install.h).
#include "app/install.h"

#include <algorithm>

#include "animation/bones.h"
#include "animation/evaluation.h"
#include "animation/hooks.h"
#include "animation/install.h"
#include "edit/bone_mode.h"
#include "animation/tree_hooks.h"
#include "ui/dialog_hosts.h"
#include "app/dispatcher.h"
#include "app/help.h"
#include "edit/deform_mode.h"
#include "mesh/hooks.h"
#include "mesh/install.h"
#include "edit/viewport_mouse.h"
#include "editors/object/object_properties.h"
#include "app/layouts.h"
#include "app/main_loop.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/popup_menus.h"
#include "render/render_control.h"
#include "app/time_bar_hooks.h"
#include "app/toolbars.h"
#include "app/redraw.h"
#include "app/viewport_events.h"
#include "core/hooks.h"
#include "core/install.h"
#include "core/objects.h"
#include "core/state_owners.h"
#include "edit/edit_mode.h"
#include "edit/hooks.h"
#include "edit/install.h"
#include "editors/install.h"
#include "edit/mode_refresh.h"
#include "environment/install.h"
#include "exchange/exchange_frame.h"
#include "exchange/file_hooks.h"
#include "generators/install.h"
#include "generators/new_object.h"
#include "generators/hooks.h"
#include "landscape/install.h"
#include "materials/install.h"
#include "persist/hooks.h"
#include "persist/install.h"
#include "persist/project_paths.h"
#include "persist/settings_file.h"
#include "raytrace/install.h"
#include "raytrace/texture_maps.h"
#include "persist/file_dialogs.h"
#include "persist/project_file.h"
#include "platform/menus.h"
#include "persist/activity_log.h"
#include "render/hooks.h"
#include "render/install.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/side_panel_box.h"
#include "scenetree/hooks.h"
#include "scenetree/install.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"
#include "ui/static_gadgets.h"
#include "ui/install.h"
#include "viewport/hooks.h"
#include "viewport/install.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// These three read the globals when called, so the hooks can be installed while MainWindow is
// still 0 and answer with the later window afterwards.
int CurrentEditorMode() { return EditorMode; }
WindowId CurrentViewportWindow() { return FocusedViewportWindow; }
WindowId MainWindowOfFrame() { return MainWindow; }

// Raises ModeRefreshRequest before it calls the running mode's own refresh, so the refresh finds
// the request set. A mode without a case here is left alone.
void RefreshRunningMode() {
  switch (EditorMode) {
    case ModeEditObjects:
    case ModeEditViews:
      ModeRefreshRequest = 1;
      RefreshEditMode();
      break;
    case ModeScaleTool:
      ModeRefreshRequest = 1;
      RefreshScaleTool();
      break;
    case ModeRotateTool:
      ModeRefreshRequest = 1;
      RefreshRotateTool();
      break;
    // The camera mode is the one branch that refreshes without raising ModeRefreshRequest.
    case ModeCamera:
      RefreshCameraMode();
      break;
    case ModeMeshEdit:
      ModeRefreshRequest = 1;
      RefreshMeshEditMode();
      break;
    case ModeDeform:
      ModeRefreshRequest = 1;
      RefreshDeformPanel();
      break;
    case ModeBones:
      ModeRefreshRequest = 1;
      RefreshBonePanel();
      break;
    default:
      break;
  }
}

// Selection groups select in the editing modes; the bone mode refuses while
// it waits for the bone to assign to, and layer editing in the object modes
// picks from the active object only.
int GroupSelectionRule() {
  // Answers 0 to refuse, 1 for a plain selection and 2 for a pick within the active object. The
  // waiting bone step has to be tested before the switch, which lets ModeBones through.
  if (EditorMode == ModeBones && BoneAssignSwitch != 0 && BoneAssignStep == 0) return 0;
  switch (EditorMode) {
    case ModeEditObjects: case ModeEditViews: case ModeScaleTool: case ModeRotateTool:
    case ModeCamera: case ModeMeshEdit: case ModeBones:
      break;
    default:
      return 0;
  }
  // Layer editing narrows the pick in these three modes; the views, camera, mesh and bone modes
  // still answer 1 while LayerEditing is 1.
  if (LayerEditing == 1 &&
      (EditorMode == ModeEditObjects || EditorMode == ModeScaleTool || EditorMode == ModeRotateTool))
    return 2;
  return 1;
}

// A double click on a kind icon of the scene tree posts the editor of
// the object's kind to the running mode loop (the editors open on the
// active object, which the double click's first press made).
void OpenObjectEditorFromTree(int object) {
  // The number indexes ObjectKind and ObjectRecords from 1, so 0 or a number past ObjectCount
  // posts nothing.
  if (object < 1 || object > ObjectCount) return;
  const int kind = ObjectKind[std::size_t(object)];
  int item = MenuItemObjectProperties;
  // The fire test shares the first branch, so an object with a FireObject opens the light editor
  // whatever its kind, even a camera.
  if (kind == KindLight || ObjectRecords[std::size_t(object)].FireObject != 0) item = MenuItemLightEditor;
  else if (kind == KindCamera) item = MenuItemRenderSettings;
  else if (kind == KindBackground) item = MenuItemBackgroundEditor;
  // The properties editor gets its object by number; the other editors leave DialogTargetObject as
  // it was.
  if (item == MenuItemObjectProperties) DialogTargetObject = object;
  // Storing the id and raising the flag is all that happens here, so no dialog opens while the
  // double click is still being handled.
  PendingMenuCommandId = item;
  MenuCommandPending = 0xFF;
}

// The side panel's three count lines: the total, then " - " and the
// selected part right after it (" " when nothing is selected).
void ShowSidePanelStatistics() {
  // The two arrays run parallel to SidePanelInfoTexts: row k holds the gadget of the total in
  // entry 1 and that of the selected part in entry 2.
  const HierarchyStatistics& s = SidePanelStatistics;
  const long long totals[3] = {s.Objects, s.Points, s.Facets};
  const long long selected[3] = {s.SelectedObjects, s.SelectedPoints, s.SelectedFacets};
  for (int k = 0; k < 3; ++k) {
    const int total = SidePanelInfoTexts[std::size_t(k)][1];
    const int part = SidePanelInfoTexts[std::size_t(k)][2];
    // Without its total a line is skipped whole, because the part takes its position from the
    // total's right edge.
    if (!GadgetIdInRange(total) || GadgetInUse[total] == 0) continue;
    // The total is written first, since its new text may move the right edge that the part is
    // placed against.
    SetTextGadgetTextAndSize(total, std::to_string(totals[k]));
    if (!GadgetIdInRange(part) || GadgetInUse[part] == 0) continue;
    // The part moves but keeps its width: with the part at 40 to 60 and the total now ending at
    // 52, it lands at 52 to 72.
    const int width = GadgetRight[part] - GadgetLeft[part];
    GadgetLeft[part] = GadgetRight[total];
    GadgetRight[part] = std::int16_t(GadgetLeft[part] + width);
    // SelectedObjects decides for all three lines, so a selected object without points still shows
    // " - 0" on the points line.
    SetTextGadgetTextAndSize(part, s.SelectedObjects > 0 ? " - " + std::to_string(selected[k]) : " ");
  }
}

// Greys (or enables) the main window's menus, its tool windows and the
// toolbar combos while a render runs.
void EnableMainMenuForRender(bool on) {
  if (MainMenuBar != 0) {
    // At most the first eight menus change; on a longer bar the rest keep their state, and a count
    // below 1 skips the loop.
    const int count = std::min(GetMenuItemCount(MainMenuBar), 8);
    for (int k = 0; k < count; ++k)
      EnableMenuItem(MainMenuBar, k, MenuByPosition | (on ? MenuEnabled : MenuGrayed));
    // The bar is set on the form after the loop, so the form takes it with the new item states.
    if (MainWindow != 0 && FormExists(MainWindow)) SetFormMenu(MainWindow, MainMenuBar);
  }
  if (VPSnapCombo != 0 && WindowExists(VPSnapCombo)) EnableWindow(VPSnapCombo, on);
}

// The dialog hands its answer over in CurrentFilePath, so whatever it leaves there is returned, as
// a copy that a later dialog cannot change. The video hook uses the same dialog with true and a
// fixed depth of 24.
std::string AskImageSavePath(int owner, const std::string& title, int depth) {
  ShowImageSaveDialog(owner, title, false, depth);
  return CurrentFilePath;
}

// A run starts in the edit mode with no mode change waiting, and with the
// layouts' words at rest: nothing dragged, resized or suspended.
void ResetForProgram() {
  EditorMode = PreviousEditorMode = 1;
  ModeChangeRequest = 0;
  // With both layout flags at 0 ComputeViewportCell treats the next arrangement as new and uses
  // the default splits instead of the stored fractions.
  ViewportRelayoutFlag = UseStoredViewportSettings = PaintSuspended = 0;
  PreviousViewportCount = 0;
  ViewportSplitterDragging = SidePanelSplitterDragging = 0;
  SplitterDragKind = 0;
  SplitterDragDx = SplitterDragDy = 0;
  ViewportsResized = 0;
  // These minimums must be set before ComputeLayoutMetrics runs, which derives
  // SidePanelListMinHeight from the height. GetViewportArea makes them a floor of 300 by 348
  // pixels for the whole viewport area.
  MinCellWidth = 100;
  MinCellHeight = 116;
}

}  // namespace

void InstallAppHooks() {
  CoreHookTable.SetAllViewportRedrawFlags = SetAllViewportRedrawFlags;
  CoreHookTable.SetAxisViewportRedrawFlags = SetAxisViewportRedrawFlags;
  CoreHookTable.RedrawAllViewports = RedrawAllViewports;
  CoreHookTable.PostPaintToShadedViewports = PostPaintToShadedViewports;
  CoreHookTable.RefreshRunningMode = RefreshRunningMode;
  CoreHookTable.BoneModeRunning = [] { return EditorMode == ModeBones; };
  // The bone mode keeps the active object in any case. Mode 1 keeps it when KinematicsMode is 2,
  // but not during layer editing: with LayerEditing 1 the answer is false.
  CoreHookTable.KeepActiveObject = [] {
    return EditorMode == ModeBones || (EditorMode == 1 && KinematicsMode == 2 && LayerEditing == 0);
  };
  CoreHookTable.GroupSelectionRule = GroupSelectionRule;
  UiHookTable.editorMode = CurrentEditorMode;
  UiHookTable.focusedViewportWindow = CurrentViewportWindow;
  UiHookTable.runModeLoop = RunFrameModeLoop;
  UiHookTable.reportLateFailures = ReportLateHelpFailures;
  // The hook carries a context and no code, so it can open a page but not close the help; a
  // context without a page of its own ends at the start page.
  UiHookTable.showHelp = [](int context) { ShowHelp(HelpContextCode, context); };
  SceneTreeHookTable.hierarchyBoxHost = MainWindowOfFrame;
  SceneTreeHookTable.hierarchyBoxPlace = SidePanelBoxPlace;
  SceneTreeHookTable.currentFrame = [] { return int(CurrentFrame); };
  SceneTreeHookTable.layerEditing = [] { return LayerEditing != 0; };
  SceneTreeHookTable.openObjectEditor = OpenObjectEditorFromTree;
  SceneTreeHookTable.openMaterialEditor = [] {
    PendingMenuCommandId = MenuItemMaterialEditor;
    MenuCommandPending = 0xFF;
  };
  SceneTreeHookTable.showStatistics = ShowSidePanelStatistics;
  // A join drops the edit target in mode 6, the one changeEditorMode below reaches through the
  // camera command; in other modes HasEditTarget stays.
  SceneTreeHookTable.objectJoined = [] {
    if (EditorMode == 6) HasEditTarget = 0;
  };
  SceneTreeHookTable.openContextMenu = [] { ShowViewportContextMenu(AusBoxFrame); };
  // HandleMenuCommand runs inside this call and can read both words. Clearing them afterwards
  // limits the restriction to the tree's object to this one command.
  SceneTreeHookTable.runContextMenuCommand = [](int item) {
    ContextMenuObjectOnly = HierarchyRowObject != 0 ? 1 : 0;
    HandleMenuCommand(item);
    ContextMenuObjectOnly = 0;
    HierarchyRowObject = 0;
  };
  AnimationHookTable.postPaintToAllViewports = PostPaintToAllViewports;
  ViewportHookTable.saveSettingsFile = [] { SaveSettingsFile(0); };
  AnimationHookTable.timeBarFollowFrame = ShowTimeBarFrameState;
  InstallTimeBarHooks();
  RenderHookTable.askImageSavePath = AskImageSavePath;
  RenderHookTable.askVideoSavePath = [](int owner, const std::string& title) {
    ShowImageSaveDialog(owner, title, true, 24);
    return CurrentFilePath;
  };
  RenderHookTable.enableMainMenu = EnableMainMenuForRender;
  RenderHookTable.writeActivityLog = WriteActivityLog;
  // The pointer is stored and the pixels are not copied, so the renderer's buffer must stay alive
  // as long as RenderImagePixels is read.
  RenderHookTable.imageReady = [](const std::uint8_t* rgb, int width, int height) {
    SceneRenderDone = 1;
    RenderImagePixels = rgb;
    RenderImageWidth = width;
    RenderImageHeight = height;
  };
  GeneratorsHookTable.fitObjectsToWindow = FitObjectsToWindow;
  // Adds the side panel back to the viewport area. With a client width of 1200, a tool panel of
  // 134 and a side panel of 154, the area is 913 wide and the result 1067, which reaches the
  // window's right edge.
  GeneratorsHookTable.profileViewportArea = [](int* left, int* top, int* width, int* height) {
    GetViewportArea(left, top, width, height);
    *width += SidePanelWidth;
  };
  GeneratorsHookTable.attachProfileViewportEvents = [](int control) { AttachProfileViewportEvents(control); };
  EditHookTable.mainWindow = [] { return MainWindow; };
  EditHookTable.toolColumnTop = [] { return int(ToolbarBandHeight); };
  EditHookTable.toolColumnWidth = [] { return int(ToolPanelWidth); };
  EditHookTable.viewportWheel = [](int keys, int delta) { ViewportMouseWheel(0, keys, delta); };
  // The request number is stored and the flag raised; the render does not start inside this call.
  EditHookTable.requestRender = [](int request) {
    RenderRequest = request;
    RenderCommandPending = 255;
  };
  // Finishes a mesh-made object with its name kept and without the usual prompts of creation. Both
  // switches are put back to their former values, not to 0, so a caller that had set them itself
  // finds them unchanged.
  MeshHookTable.finishNewObject = [] {
    const std::uint8_t keep = KeepObjectName, quiet = QuietObjectCreation;
    KeepObjectName = QuietObjectCreation = 1;
    SetNewObjectBoxAndAxes();
    FinishNewObject();
    KeepObjectName = keep;
    QuietObjectCreation = quiet;
    // Cleared after FinishNewObject, so no undo step stays pending from the object's creation, nor
    // one that was pending before the call.
    UndoStepPending = 0;
  };
  // Changes the mode by posting its menu command, so EditorMode is still the old one when this
  // returns. The table is indexed by mode: 7 posts the mesh edit command, while 5 and 8 hold 0 and
  // post nothing.
  EditHookTable.changeEditorMode = [](int mode) {
    const std::int16_t items[11] = {0, MenuItemEditMode, MenuItemModellingMode, MenuItemScaleMode, MenuItemRotateMode,
                                    0, MenuItemCameraMode, MenuItemMeshEditMode, 0, MenuItemDeformMode, MenuItemBoneMode};
    // The range is tested before the table is read, so a mode outside 1 to 10 does not index past
    // its ends.
    if (mode < 1 || mode > 10 || items[mode] == 0) return;
    MenuCommandPending = 255;
    MenuCommandFromMenuBar = 255;
    PendingMenuCommandId = items[mode];
  };
  InstallAnimationTreeHooks();
  InstallExchangeFileHooks();
  // The reset is registered here and not run, so installing the hooks leaves the mode and layout
  // words untouched.
  StateOwner owner;
  owner.Name = "app";
  owner.ResetForProgram = ResetForProgram;
  RegisterStateOwner(owner);
}

void InstallAllHooks() {
  InstallCoreHooks();
  InstallUiHooks();
  InstallEnvironmentHooks();
  InstallMaterialsHooks();
  InstallMeshHooks();
  InstallSceneTreeHooks();
  InstallAnimationHooks();
  InstallRaytraceHooks();
  InstallViewportHooks();
  // The texture maps look for their files in the image search folders.
  TextureSearchFolders = &BitmapPaths;
  InstallRenderHooks();
  InstallPersistHooks();
  InstallEditHooks();
  InstallGeneratorsHooks();
  InstallLandscapeHooks();
  InstallEditorsHooks();
  // The application comes last, so an entry it assigns replaces whatever an earlier installer put
  // in the same slot.
  InstallAppHooks();
}

}  // namespace hv
