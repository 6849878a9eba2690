// The menu-command dispatcher (dispatcher.h). The groups below are tried in
// the order of their rows; the first that takes the id acts and ends the
// call.
//
// Contents: flags for the mode loop / undo lists, snap and grid / modes /
// viewports / viewport and hierarchy pop-up / files / dialogs, editors and
// generators / the dispatcher

#include "app/dispatcher.h"

#include <algorithm>
#include <string>

#include "animation/animation_modes.h"
#include "editors/keys/key_editor_window.h"
#include "app/about.h"
#include "app/defaults.h"
#include "app/help.h"
#include "app/layouts.h"
#include "app/main_events.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/options_dialog.h"
#include "app/popup_menus.h"
#include "app/project_info.h"
#include "app/redraw.h"
#include "app/startup.h"
#include "app/toolbars.h"
#include "core/numbers.h"
#include "core/object_commands.h"
#include "core/selection.h"
#include "edit/mode_procedures.h"
#include "editors/object/object_properties.h"
#include "editors/particles/particle_dialog.h"
#include "editors/render/render_settings_dialog.h"
#include "app/view_commands.h"
#include "editors/light/light_editor.h"
#include "editors/background/background_editor.h"
#include "generators/generator_dialogs.h"
#include "generators/group_command.h"
#include "generators/helper_object.h"
#include "editors/landscape/landscape_tool.h"
#include "editors/material/material_editor.h"
#include "persist/file_checks.h"
#include "persist/file_commands.h"
#include "persist/file_dialogs.h"
#include "editors/library/interface_colours_dialog.h"
#include "editors/library/project_browser.h"
#include "persist/project_file.h"
#include "persist/settings_file.h"
#include "persist/undo_history.h"
#include "platform/files.h"
#include "platform/menus.h"
#include "platform/system.h"
#include "platform/window.h"
#include "editors/render/render_window.h"
#include "render/render_control.h"
#include "ui/buttons.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"
#include "viewport/opengl.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// ---- Flags for the mode loop -----------------------------------------------

bool FlagForModeLoop(int id) {
  // The kind of render goes in RenderRequest beside the pending flag, so one flag serves all four
  // render commands. Nothing is drawn here; both words wait for the mode loop.
  auto render = [](int request) {
    RenderCommandPending = 255;
    RenderRequest = request;
  };
  if (id == MenuItemDrawCameraView) render(RenderDrawCameraView);
  else if (id == MenuItemRenderImage) render(RenderRayTraceImage);
  else if (id == MenuItemDrawAnimation) render(RenderDrawAnimation);
  else if (id == MenuItemRenderAnimation) render(RenderRayTraceAnimation);
  else if (id == MenuItemUndo) UndoCommandPending = 255;
  else if (id == MenuItemRedo) RedoCommandPending = 255;
  else return false;
  // True means the id was taken, not that its work is done: the flagged render, undo or redo still
  // lies ahead when the dispatcher returns.
  return true;
}

// ---- Undo lists, snap and grid ---------------------------------------------

// A switch of the toolbar: off to on, or on to off with its button shown
// unchecked (the button checks itself when it is pressed on).
void ToggleSwitch(std::int16_t& word, std::int32_t button) {
  // Any non-zero word counts as on, so a stored 2 would go to 0 and not to 1. Switching on touches
  // no gadget, while switching off also needs the button, where 0 means there is none to update.
  if (word == 0) {
    word = 1;
    return;
  }
  word = 0;
  if (button != 0) {
    SetGadgetChecked(button, 0, 0);
    InvalidateGadget(GetGadgetWindow(button), button);
  }
}

// The undo list's ids start at 302 and end at 300 plus the smaller of UndoMax and UndoCapacity: a
// limit of 20 accepts 302 to 320. For the list of kind 0 the step is id - 300, so 302 jumps to
// step 2; for the other kind it is id - 299, so 302 jumps to step 3.
bool UndoListsSnapAndGrid(int id) {
  if (id == MenuItemUndoList) {
    ShowUndoListMenu();
  } else if (id == MenuItemRedoList) {
    ShowRedoListMenu();
  } else if (id >= 302 && id <= 300 + std::min(UndoMax, UndoCapacity)) {
    // The list ids stop below the recent-file ids whatever UndoMax holds.
    JumpToUndoStep(UndoListKind == 0 ? id - 300 : id - 299);
  } else if (id == SnapCommand) {
    // The settings file is written right after the switch, so the new state does not depend on a
    // later save.
    ToggleSwitch(SnapOn, SnapButton);
    SaveSettingsFile(0);
  } else if (id == GridCommand) {
    ToggleSwitch(GridOn, GridButton);
    RedrawAxisViewports();
    SaveSettingsFile(0);
  } else if (id == GridWidthCommand) {
    // The width comes from the last gadget result and is forced into 0.1 to 1000. The field is
    // then rewritten from the clamped number: an entry of 5000 leaves 1000 both in GridWidth and
    // in the field.
    GridWidth = std::clamp(GadgetResultNumber, GridWidthMin, GridWidthMax);
    if (GridWidthField != 0) SetFieldGadgetText(GridWidthField, FormatReal(GridWidth, 1));
    // InteractiveRedraw is up only around this one redraw. It must go back to 0 afterwards, or
    // later redraws would still run with it set.
    InteractiveRedraw = 255;
    RedrawAxisViewports();
    InteractiveRedraw = 0;
  } else {
    return false;
  }
  return true;
}

// ---- Modes -------------------------------------------------------------------

void ChangeMode(int mode, int buttonCommand, bool always) {
  // Choosing the mode that is already active raises no request unless `always` is set. EditorMode
  // changes at once, while the switch itself waits for the mode loop; HandleMenuCommand has
  // already kept the old mode in PreviousEditorMode.
  if (always || EditorMode != mode) {
    EditorMode = static_cast<std::int16_t>(mode);
    ModeChangeRequest = 255;
  }
  // Only a command from the menu bar moves the toolbar's radio selection here. A buttonCommand of
  // 0, or a command whose GadgetOfCommand entry is 0, has no button to select.
  if (buttonCommand != 0 && MenuCommandFromMenuBar) {
    const int button = GadgetOfCommand[buttonCommand];
    if (button != 0) SelectRadioGadget(button, 0);
  }
}

bool Modes(int id) {
  // The two profile modes pass `always`, so choosing one again raises a fresh request even when
  // EditorMode already holds it. They name no button, so the radio selection stays where it was.
  if (id == MenuItemExtrudeProfile) ChangeMode(ModeExtrudeProfile, 0, true);
  else if (id == MenuItemLatheProfile) ChangeMode(ModeLatheProfile, 0, true);
  else if (id == MenuItemCameraMode) ChangeMode(ModeCamera, 1002, false);
  else if (id == MenuItemEditMode) ChangeMode(ModeEditObjects, 1003, false);
  else if (id == MenuItemModellingMode) ChangeMode(ModeEditViews, 1006, false);
  else if (id == MenuItemRotateMode) ChangeMode(ModeRotateTool, 1005, false);
  else if (id == MenuItemScaleMode) ChangeMode(ModeScaleTool, 1004, false);
  else if (id == MenuItemMeshEditMode) ChangeMode(ModeMeshEdit, 1028, false);
  else if (id == MenuItemBoneMode) ChangeMode(ModeBones, 1047, false);
  else if (id == MenuItemDeformMode) ChangeMode(ModeDeform, 1038, false);
  else if (id == MenuItemDeformerDisplay) ToggleDeformerDisplay(true);
  else if (id == MenuItemShowAsBox) {
    // This one is a display setting and not a mode: it leaves EditorMode alone, brings the menu's
    // check mark into line and is saved at once.
    ShowAsBox = ShowAsBox == 0 ? 1 : 0;
    if (MainMenuBar) CheckMenuItem(MainMenuBar, MenuItemShowAsBox, ShowAsBox ? MenuChecked : MenuUnchecked);
    SaveSettingsFile(0);
  } else {
    return false;
  }
  return true;
}

// ---- Viewports ---------------------------------------------------------------

void MarkAndRedraw(int viewport, bool redraw) {
  // The mark goes to the viewport number but the redraw to the focused window. The two agree
  // because ViewportCommands looks the number up from FocusedViewportWindow; a caller with another
  // number would mark one viewport and redraw a different one.
  MarkViewport(viewport, true);
  if (redraw) RedrawViewportWindow(FocusedViewportWindow);
}

// Item 81: the background picture on or off.
void ToggleViewportPicture(int v) {
  ViewportRecord& record = ViewportRecords[v];
  if (record.PictureOn) {
    record.PictureOn = 0;
    FreeViewportPicture(v);
  } else {
    // PictureOn follows the result of the load, so a picture that can't be loaded leaves the
    // switch off and the next use of the item tries again.
    record.PictureOn = LoadViewportPicture(v) ? 1 : 0;
  }
}

// Item 82: choose the picture file. The whole path is kept, so that a
// picture from outside the image search folders is found again.
void ChooseViewportPicture(int v) {
  // The main window is disabled while the file dialog is open and enabled on the single path out,
  // whatever was chosen. An early return between the two calls would leave it dead to input.
  if (MainWindow) EnableWindow(MainWindow, false);
  const std::string chosen = ChooseImagePath(MainFormNumber);
  // An empty result, or the file already in use, counts as no change, so the loaded picture is
  // neither freed nor read again.
  const bool changed = !chosen.empty() && chosen != ViewportBitmapFile[v];
  if (changed) ViewportBitmapFile[v] = chosen;
  if (MainWindow) EnableWindow(MainWindow, true);
  // With the picture off only the name is stored. With it on, the old picture is freed before the
  // new one is loaded, and a failed load turns the switch off.
  if (changed && ViewportRecords[v].PictureOn) {
    FreeViewportPicture(v);
    ViewportRecords[v].PictureOn = LoadViewportPicture(v) ? 1 : 0;
  }
}

// The layout, header-button, OpenGL and apply-to-all commands come first because they don't depend
// on the focus. Only ids 61 to 82 go on to the focused viewport.
bool ViewportCommands(int id) {
  if (id >= 140 && id <= 150) {
    // The headers are called with 0 before the cells move and with 1 once they are in place. Ids
    // 140 to 150 give layouts 1 to 11, and MaximisedViewport is cleared before arranging so that
    // the new layout starts with no viewport maximised. Painting is suspended for the arranging
    // alone.
    BuildViewportHeaders(0);
    ViewportLayout = static_cast<std::int16_t>(id - 139);
    MaximisedViewport = 0;
    PaintSuspended = 255;
    ArrangeViewports();
    PaintSuspended = 0;
    BuildViewportHeaders(1);
    return true;
  }
  for (int n = 1; n <= 4; ++n) {
    if (id == ViewButtonCommand(n)) {
      ShowViewportViewMenu(n);
      return true;
    }
    if (id == DisplayButtonCommand(n)) {
      ShowViewportDisplayMenu(n);
      return true;
    }
    if (id == MaximiseButtonCommand(n)) {
      ToggleViewportMaximised(n);
      return true;
    }
  }
  if (id == 83) {
    // The request is up only while the display-change handler is called directly, so a later
    // display change is not taken for this switch. The redraw flags are set before
    // RedrawAllViewports runs.
    OpenGlToggleRequest = 255;
    Win_1_DisplayChange();
    OpenGlToggleRequest = 0;
    SaveSettingsFile(0);
    SetAllViewportRedrawFlags(true);
    RedrawAllViewports();
    return true;
  }
  if (id == 84) {
    ApplyViewportOptionsToAll();
    return true;
  }
  if (id < 61 || id > 82) return false;

  // The rest work on the focused viewport.
  const int v = FindViewportByWindow(FocusedViewportWindow);
  // Without a focused viewport the id still counts as taken: it does nothing, and no later group
  // is tried.
  if (v == 0) return true;
  ViewportRecord& record = ViewportRecords[v];
  if (id >= 61 && id <= 67) {
    // The ids run in the order of the stored values: 61 to 67 give ViewKind 0 to 6, and 68 to 72
    // below give DisplayMode 0 to 4. Renumbering either needs both sides changed together.
    record.ViewKind = static_cast<std::int16_t>(id - 61);
    MarkAndRedraw(v, true);
  } else if (id >= 68 && id <= 72) {
    record.DisplayMode = static_cast<std::int16_t>(id - 68);
    // Id 70 is display mode 2, which must not start without lines: a ShadedLines of 0 becomes 2,
    // while a 3 chosen earlier is kept.
    if (id == 70 && record.ShadedLines == 0) record.ShadedLines = 2;
    MarkAndRedraw(v, true);
  } else if (id == 73) {
    record.Textures = record.Textures == 0 ? 1 : 0;
    // Below display mode 2 the new value is stored and the viewport marked, but it is not redrawn
    // now.
    MarkAndRedraw(v, record.DisplayMode >= 2);
  } else if (id == 74) {
    record.ShadedLines = 0;
    MarkAndRedraw(v, true);
  } else if (id == 75 || id == 76) {
    const std::int16_t option = id == 75 ? 2 : 3;
    // Modes 0 and 1 keep their line option in Lines and the higher ones in ShadedLines, so each
    // kind remembers its own choice. Id 75 stores 2 and id 76 stores 3.
    if (record.DisplayMode <= 1) record.Lines = option;
    else record.ShadedLines = option;
    MarkAndRedraw(v, true);
  } else if (id == 77) {
    record.Normals = record.Normals == 0 ? 1 : 0;
    MarkAndRedraw(v, true);
  } else if (id == 78) {
    record.SkinTransparency = record.SkinTransparency == 0 ? 1 : 0;
    MarkAndRedraw(v, record.DisplayMode >= 2 && record.DisplayMode <= 4);
  } else if (id == 79) {
    record.SkinHidden = record.SkinHidden == 0 ? 1 : 0;
    MarkAndRedraw(v, true);
  } else if (id == 80) {
    record.BonesHidden = record.BonesHidden == 0 ? 1 : 0;
    MarkAndRedraw(v, true);
  } else if (id == 81) {
    ToggleViewportPicture(v);
    MarkAndRedraw(v, true);
  } else if (id == 82) {
    ChooseViewportPicture(v);
    MarkAndRedraw(v, true);
  } else {
    // 60 and the other view-menu ids carry no command.
    return id >= 61 && id <= 82;
  }
  return true;
}

// ---- Viewport and hierarchy pop-up -------------------------------------------

bool PopupCommands(int id) {
  // Many rows pass the id's distance from a base: 222 calls DuplicateObjects(2) and 206 passes 1
  // to the hide call. The two group ranges differ in their base: 500 selects group 1, but 531
  // deletes with index 0.
  if (id == 198) CentreViewOnSelection();
  else if (id == 299) AimCameraAtSelection();
  else if (id == 200) MoveSelectionToViewCentre();
  else if (id >= 220 && id <= 223) DuplicateObjects(id - 220);
  else if (id == 202) HandleDeleteMenuItem();
  else if (id == 203) DeselectAllObjects();
  else if (id == 205 || id == 206) SetHideInViewportsOfSelected(static_cast<std::uint8_t>(id - 205), 0, true);
  else if (id == 207 || id == 208) SetHideInRenderOfSelected(static_cast<std::uint8_t>(id - 207), 0, true);
  else if (id == 211) ShowAllObjects();
  else if (id == 212) SelectAllVisibleObjects();
  else if (id == 209) HideSelectedObjects();
  else if (id == 210) HideAllObjects();
  else if (id == 213) CreateSelectionGroup();
  else if (id == 216) GroupSelectedObjects();
  else if (id == 219) ShowObjectPropertiesDialog();
  else if (id >= 500 && id <= 530) SelectBoneSkinGroup(id - 499);
  else if (id >= 531 && id <= 562) DeleteSelectionGroup(id - 531);
  else if (id >= 240 && id <= 243) AddNurbsRowOrColumn(id);
  else if (id >= 244 && id <= 247) RemoveNurbsRowOrColumn(id);
  else if (id >= 252 && id <= 252 + NurbsSubdivisionLevelMax) SetNurbsSubdivision(id - 252);
  else if (id == 233) ConvertNurbsToMesh();
  else if (id >= 224 && id <= 229) RunBooleanCommand(id);
  else return false;
  return true;
}

// ---- Files -------------------------------------------------------------------

bool FileCommands(int id) {
  // The highest slot accepted is RecentCount, held within 0 to RecentProjectSlots - 1, so the
  // index can't run past the last slot. An empty slot takes the command and does nothing.
  if (id >= FirstRecentItemId && id <= FirstRecentItemId + std::clamp(RecentCount, 0, RecentProjectSlots - 1)) {
    const std::string& path = RecentProjects[id - FirstRecentItemId];
    if (path.empty()) return true;
    // A recent project goes through the ordinary open command, with its path handed over in
    // StartFile. StartFilePresent is lowered after the call so that a later Open does not find it
    // still set.
    StartFile = path;
    StartFilePresent = 255;
    RunFileCommand(MenuItemOpen);
    StartFilePresent = 0;
  } else if (id == MenuItemNewProject) {
    // NewProject asks the save question itself and returns with the scene untouched unless the
    // answer lets it go on.
    NewProject();
  } else if (id == MenuItemSave) {
    RunFileCommand(id);
  } else if (id == MenuItemSaveAs) {
    // Raised before the call, since RunFileCommand gets only the id. Plain Save leaves the flag as
    // it is.
    SaveNeedsFileName = 255;
    RunFileCommand(id);
  } else if (id == MenuItemSaveSelection) {
    if (AnyObjectShownInGroup()) {
      SaveNeedsFileName = 255;
      RunFileCommand(id);
    } else {
      ReportNothingSelected();
    }
  } else if (id == MenuItemOpen || id == MenuItemMerge) {
    RunFileCommand(id);
  } else if (id == MenuItemProjectBrowser) {
    ShowProjectBrowser();
  } else if (id == MenuItemExit) {
    // This can return with the program still running: a cancelled save question stops it, and
    // during a render it asks for a stop and queues the exit command again.
    ExitProgram();
  } else {
    return false;
  }
  return true;
}

// ---- Dialogs, editors and generators -------------------------------------------

// Opens a picture sub-menu just below the toolbar button of a command.
void OpenPictureMenu(MenuHandle menu, int buttonCommand) {
  if (!menu) return;
  const int button = GadgetOfCommand[buttonCommand];
  PointI at{0, 0};
  // Gadget positions are relative to the main window's client area, while the menu is tracked in
  // screen coordinates. One pixel is added so that the menu starts below the button's bottom edge;
  // without a button or window it opens at 0, 0.
  if (button != 0 && MainWindow) at = ClientToScreen(MainWindow, {GadgetLeft[button], GadgetBottom[button] + 1});
  PopupPoint = at;
  TrackPopupMenu(menu, TrackLeftButton, at.x, at.y, MainWindow);
}

// The primitives are tested as two id ranges, Box to Torus and analytic sphere to open cylinder,
// plus the billboard. A new id placed inside either range would go to RunPrimitiveDialog unless an
// earlier row takes it.
bool DialogCommands(int id) {
  if (id == MenuItemOptions) ShowOptionsDialog();
  else if (id == MenuItemRenderSettings) RunRenderSettingsDialog();
  else if (id == MenuItemAnimationEditor) ShowAnimationEditor();
  else if (id == MenuItemParticleSystems) ShowParticleSystemsDialog();
  else if (id == MenuItemLightEditor) ShowLightEditor();
  else if (id == MenuItemMaterialEditor) ShowMaterialEditor();
  else if (id == MenuItemObjectProperties) ShowObjectPropertiesDialog();
  else if (id == MenuItemBackgroundEditor) ShowBackgroundEditor();
  else if (id == MenuItemGroundPlane) ShowGroundPlaneDialog();
  else if (id == MenuItemText3D) RunTextToolDialog();
  else if (id == MenuItemInterfaceColours) EditInterfaceColors();
  else if (id == MenuItemAnalyticObjects) OpenPictureMenu(AnalyticMenu, 1021);
  else if (id == MenuItemPrimitives) OpenPictureMenu(PrimitivesMenu, 1037);
  else if ((id >= MenuItemBox && id <= MenuItemTorus) ||
           (id >= MenuItemAnalyticSphere && id <= MenuItemAnalyticOpenCylinder) || id == MenuItemBillboard)
    RunPrimitiveDialog(id);
  else if (id == MenuItemLandscape) ShowLandscapeGenerator();
  else if (id == MenuItemFormulaSurface) RunFormulaSurfaceDialog();
  else if (id == MenuItemNurbsPatch) RunNurbsDialog();
  else if (id == MenuItemHelperObject) CreateHelperObject();
  else if (id == MenuItemRenderWindow) ShowRenderWindow();
  else if (id == MenuItemAbout) ShowAboutBox(1);
  else if (id == MenuItemHelpContents || id == MenuItemHelpContext) ShowHelp(id, 0);
  else if (id == MenuItemHomePage) {
    // Only the built-in addresses are handed to the desktop's opener.
    const std::string address = HomePageAddress(LanguageCode);
    // An empty address opens nothing, yet the command still counts as taken.
    if (!address.empty()) OpenAddress(address);
  } else if (id == MenuItemContactMail) {
    OpenAddress(ContactMailAddress);
  } else if (id == MenuItemProjectInfo) {
    ShowProjectInfoDialog();
  } else {
    return false;
  }
  return true;
}

}  // namespace

// ---- The dispatcher ------------------------------------------------------------

void HandleMenuCommand(int id) {
  // Taken before any group runs, because ChangeMode overwrites EditorMode. It is refreshed by
  // every command, so after one that changes no mode here it equals EditorMode.
  PreviousEditorMode = EditorMode;
  // The || chain stops at the first group that returns true, so a group must return false for ids
  // it does not own, or the later ones never see them. The final result is dropped.
  FlagForModeLoop(id) || UndoListsSnapAndGrid(id) || Modes(id) || ViewportCommands(id) ||
      PopupCommands(id) || FileCommands(id) || DialogCommands(id);
  // ChangeMode reads this flag, so it is cleared only after the groups have run; left set, a later
  // toolbar command would pass for a menu one.
  MenuCommandFromMenuBar = 0;
}

}  // namespace hv
