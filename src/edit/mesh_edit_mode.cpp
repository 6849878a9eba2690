// The point and facet editing mode (mesh_edit_mode.h).
#include "edit/mesh_edit_mode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "animation/display_geometry.h"
#include "animation/evaluation.h"
#include "animation/time_bar.h"
#include "core/numbers.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/boolean_menu.h"
#include "edit/delete_command.h"
#include "edit/edit_mode.h"
#include "edit/facet_tools.h"
#include "edit/hooks.h"
#include "edit/mesh_edit_state.h"
#include "edit/mode_procedures.h"
#include "edit/mode_refresh.h"
#include "edit/point_facet_commands.h"
#include "edit/subdivide_command.h"
#include "edit/toolbar_column.h"
#include "edit/viewport_mouse.h"
#include "mesh/detach.h"
#include "mesh/facet_extrusion.h"
#include "mesh/facet_removal.h"
#include "mesh/mesh_cracks.h"
#include "mesh/weld.h"
#include "persist/undo.h"
#include "scenetree/hierarchy_box.h"
#include "ui/fields.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/language.h"
#include "ui/mode_loop.h"
#include "ui/pointer.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Runs the point and facet editing mode: builds its tool column, carries out its commands and
// enables its gadgets to suit the selection. RunMeshEditModeWithPanel prepares the shared state,
// builds the panel and enters the mode loop, which passes commands to HandleMeshEditCommand.
// Changing the page or the selection level builds the whole panel again, so the gadget numbers
// kept here hold only until the next build, and 0 marks a gadget the present page lacks. The mode
// works at frame 0 and asks to be left when the animation frame is wanted.
std::vector<int> g_panel;
std::vector<int> g_page;
int g_toleranceField = 0;
std::array<int, 3> g_cursorFields{};
int g_depthField = 0, g_insetField = 0, g_strengthField = 0;
// The magnet page's hint, enabled with its field.
std::array<int, 1> g_pageTexts{};
// Set once the mode has asked to be left for the animation frame.
bool g_leaving = false;
// Buttons whose pop-ups open at their top right corner, by command.
std::array<int, 64> g_buttonOf{};

// n counts from 1, like the language texts; a number outside the list gives an empty caption.
std::string Line(const std::vector<std::string>& lines, int n) {
  return n >= 1 && n <= int(lines.size()) ? lines[std::size_t(n - 1)] : std::string();
}

// Copies the texts out of the shared LanguageTexts, because the next section is loaded into the
// same places: BuildPage loads section 21 while BuildPanel still holds section 20.
std::vector<std::string> Section(int section, int count) {
  LoadLanguageSection(section, 1, count);
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back(LanguageTexts[std::size_t(n)]);
  return lines;
}

// Remembers the button only for commands 0 to 63. UpdateMeshEditButtons indexes the table without
// a check, so a command number from 64 up needs a larger table first.
int Button(ToolColumn& c, int command, const std::string& caption) {
  const int id = c.PushButton(command, caption);
  if (command >= 0 && command < int(g_buttonOf.size())) g_buttonOf[std::size_t(command)] = id;
  return id;
}

// The move-axis lock of the cursor and magnet pages.
void AxisLockRow(ToolColumn& c, const std::vector<std::string>& p) {
  c.PictureRow({{41, "MOVE1.BMP", Line(p, 10), AxisLock == 0},
                {42, "MOVE2.BMP", Line(p, 11), AxisLock == 1},
                {43, "MOVE3.BMP", Line(p, 12), AxisLock == 2}},
               28, 28, GetFreeRadioGroupNumber(c.Window()));
}

// The lower page: 0 extrusion, 1 the 3-D cursor, 2 the magnet; `caption`
// is its tab's.
void BuildPage(ToolColumn& c, const std::string& caption) {
  const std::vector<std::string> p = Section(21, 12);
  // The frame hands the magnet page's presses to the mode's mouse handler.
  MeshEditAltDragArmed = MeshEditPanelPage == 2 ? 1 : 0;
  // Fields of the pages not being built have to read 0; the code that updates them then skips them
  // instead of writing to deleted gadgets.
  g_depthField = g_insetField = g_strengthField = 0;
  g_cursorFields = {};
  g_pageTexts = {};
  if (MeshEditPanelPage == 0) {
    c.Group(caption, UiLineHeightFor(3));
    g_depthField = c.NumberField(8, Line(p, 1), ExtrudeDepth, 2, 1.0);
    g_insetField = c.NumberField(9, Line(p, 2), ExtrudeInset, 2, 1.0);
    Button(c, 24, Line(p, 3));
  } else if (MeshEditPanelPage == 1) {
    c.Group(caption, UiLineHeightFor(9) + 32);
    const char* axes[3] = {"&X ", "&Y ", "&Z "};
    // The fields send commands 25, 28 and 31, which the command handler turns back into the axis
    // with (command - 25) / 3.
    for (int k = 0; k < 3; ++k)
      g_cursorFields[std::size_t(k)] = c.NumberField(25 + 3 * k, axes[k], CursorPoint[std::size_t(k)], 1, 1.0);
    Button(c, 33, Line(p, 4));
    c.Text(Line(p, 5));
    Button(c, 35, Line(p, 6));
    c.Text(Line(p, 9));
    AxisLockRow(c, p);
  } else {
    c.Group(caption, UiLineHeightFor(4) + 32);
    g_pageTexts[0] = c.Text(Line(p, 7));
    g_strengthField = c.NumberField(20, Line(p, 8), MagnetStrength, 2, 0.01);
    c.Text(Line(p, 9));
    AxisLockRow(c, p);
  }
}

void BuildPanel(bool build) {
  DeleteGadgets(g_panel);
  // Disarmed even when no panel follows; BuildPage arms it again for the magnet page.
  MeshEditAltDragArmed = 0;
  g_toleranceField = 0;
  g_buttonOf = {};
  if (!build) return;
  ToolColumn c;
  if (!c.Ready()) return;
  const std::vector<std::string> t = Section(20, 28);
  c.Heading(Line(t, 1));
  c.Group(Line(t, 2), UiLineHeight + 32);
  // The pictures stand in the order objects, facets, points, but the command still gives the level
  // as command - 2: 4 is level 2, the facets.
  c.PictureRow({{2, "SelOb.bmp", Line(t, 3), SelectionMode == 0},
                {4, "SelFac.bmp", Line(t, 4), SelectionMode == 2},
                {3, "SelPnt.bmp", Line(t, 5), SelectionMode == 1}},
               28, 28, GetFreeRadioGroupNumber(c.Window()));
  c.Group(Line(t, 12), UiLineHeightFor(5));
  Button(c, 12, Line(t, 13));
  Button(c, 50, Line(t, 16));
  Button(c, 49, Line(t, 15));
  Button(c, 36, Line(t, 14));
  g_toleranceField = c.NumberField(48, Line(t, 17), WeldTolerance, 4, 0.01);
  c.Group(Line(t, 18), UiLineHeightFor(11));
  Button(c, 40, Line(t, 19));
  Button(c, 15, Line(t, 21));
  Button(c, 34, Line(t, 20));
  Button(c, 46, Line(t, 27));
  Button(c, 16, Line(t, 22));
  Button(c, 37, Line(t, 26));
  Button(c, 47, Line(t, 28));
  Button(c, 57, Line(t, 24));
  Button(c, 38, Line(t, 25));
  Button(c, 19, Line(t, 23));
  c.Group(std::string(), UiLineHeightFor(3));
  const int group2 = GetFreeRadioGroupNumber(c.Window());
  c.RadioButton(5, Line(t, 6), group2, MeshEditPanelPage == 0);
  c.RadioButton(30, Line(t, 7), group2, MeshEditPanelPage == 1);
  c.RadioButton(7, Line(t, 8), group2, MeshEditPanelPage == 2);
  BuildPage(c, Line(t, 6 + MeshEditPanelPage));
  g_panel = c.Made();
  // Comes last because it needs the numbers of all the new gadgets to set their enabled state.
  UpdateMeshEditButtons();
}

// The pop-up corner of a panel button: its right edge and top.
void ButtonCorner(int command, int& x, int& y) {
  x = y = 0;
  // A command without a button leaves the corner at 0, 0.
  const int id = command >= 0 && command < int(g_buttonOf.size()) ? g_buttonOf[std::size_t(command)] : 0;
  if (id == 0) return;
  x = GadgetRight[std::size_t(id)];
  y = GadgetTop[std::size_t(id)];
}

void SetPage(int page) {
  MeshEditPanelPage = std::int16_t(page);
  BuildPanel(true);
}

// Back to the animation frame (the time bar's button, or a load that left
// frame 0): the mode works at frame 0 only, so it hands over to the mode it
// was entered from, or to the edit mode after a load. The time bar's move
// is one step; a load records none.
void LeaveForAnimationFrame(bool fromTimeBar) {
  // The time bar's move refreshes the mode, which must not leave again.
  if (g_leaving) return;
  g_leaving = true;
  if (SelectionMode != 0) {
    SelectionMode = 0;
    ClearSubSelection(false);
  }
  if (fromTimeBar) HandleTimeBarCommand(TimeBarAnimationCommand);
  int next = fromTimeBar ? MeshEditReturnMode : 1;
  // Neither mode 10 nor this mode itself is a place to return to; these and numbers outside 1 to
  // 10 become mode 1.
  if (next == 10 || next == StateMeshEdit || next < 1 || next > 10) next = 1;
  // This only posts the change, so the rest of the function still runs inside this mode.
  if (EditHookTable.changeEditorMode) EditHookTable.changeEditorMode(next);
  DrawHierarchyBox(1);
  SetAllViewportRedrawFlags(true);
  PostPaintToFlaggedViewports();
  if (fromTimeBar) PushUndoStep(GeneralTexts[72]);
}

void ShowCursorFields() {
  // An inactive cursor is put back at the origin, so its fields show zeros.
  if (CursorActive == 0) CursorPoint = {0, 0, 0};
  for (int k = 0; k < 3; ++k)
    if (g_cursorFields[std::size_t(k)] != 0)
      SetFieldGadgetText(g_cursorFields[std::size_t(k)], FormatReal(CursorPoint[std::size_t(k)], 1));
}

void RedrawAll() {
  SetAllViewportRedrawFlags(true);
  RedrawAllViewports();
}

// Marks the viewports, redraws, marks the scene modified and records the
// step under general text `title`.
void Commit(int title) {
  // The derived geometry is renewed before the redraw, and the undo step comes last, when the
  // change is complete.
  UpdateDerivedGeometry(0);
  RedrawAll();
  SceneModified = 1;
  PushUndoStep(GeneralTexts[std::size_t(title)]);
}

}  // namespace

// The picks have to lie on a chosen mesh: the global flag alone is not enough, since it does not
// tell which object holds them.
bool HasFacetTarget() {
  if (SelectionMode != 2 || AnySubSelection != 1) return false;
  for (int o = 1; o <= ObjectCount; ++o)
    if (IsChosenObject(o) && ObjectKind[o] == KindMesh && ObjectHasSubSelection[o] != 0) return true;
  return false;
}

// Besides enabling gadgets, this decides MagnetActive and CursorActive, so it has to run after
// each change of page, level or selection that affects them.
void UpdateMeshEditButtons() {
  const int a = GroupActiveObject[std::size_t(CurrentObjectGroup)];
  const bool activePlain = a >= 1 && a <= ObjectCount && IsChosenObject(a) && IsPlainMesh(a);
  int chosen = 0;
  bool plainChosen = false, plainPicked = false;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!IsChosenObject(o)) continue;
    // Counts objects of any kind, not just plain meshes; the Boolean button (40) needs exactly
    // two.
    ++chosen;
    if (!IsPlainMesh(o)) continue;
    plainChosen = true;
    plainPicked = plainPicked || ObjectHasSubSelection[o] != 0;
  }
  const bool target = HasEditTarget == 1;
  const bool f = HasFacetTarget();
  // b admits picked facets or, at object level, whole plain meshes. w, for welding and the magnet,
  // admits plain meshes at object level or picked points. p, for merging, insists on picked points
  // and an edit target.
  const bool b = f || (SelectionMode == 0 && target && plainChosen);
  const bool w = plainChosen && (SelectionMode == 0 || (SelectionMode == 1 && plainPicked));
  const bool p = SelectionMode == 1 && target && plainPicked;
  const std::int16_t cursor = MeshEditPanelPage == 1 && SelectionMode == 1 && activePlain ? 1 : 0;
  MagnetActive = MeshEditPanelPage == 2 && w ? 1 : 0;
  // The old CursorActive is read before the new value is stored, and ShowCursorFields runs after
  // that, because it resets the point only when it finds the cursor inactive.
  const bool lost = CursorActive == 1 && cursor == 0;
  CursorActive = cursor;
  if (lost) ShowCursorFields();
  // Counts the active mesh's picked points by bit 0 of their flags; button 35 makes a facet from
  // exactly three.
  int activePicked = 0;
  if (activePlain)
    for (int q = ObjectFirstPoint[a]; q <= ObjectLastPoint[a]; ++q) activePicked += (PointFlags[q] & 1u) != 0;

  // Only a gadget whose state changes is drawn again.
  auto enable = [](int id, bool on) {
    if (id != 0 && (GadgetEnabled[std::size_t(id)] != 0) != on) SetGadgetEnabled(id, on ? 1 : 0);
  };
  auto button = [&](int command, bool on) { enable(g_buttonOf[std::size_t(command)], on); };
  for (int command : {16, 38, 46}) button(command, f);
  for (int command : {12, 36}) button(command, target || SelectionPresent != 0);
  for (int command : {34, 15, 19, 50}) button(command, b);
  for (int command : {57, 37}) button(command, plainChosen);
  button(49, w);
  button(47, p);
  button(40, chosen == 2);
  enable(g_depthField, f);
  enable(g_insetField, f);
  button(24, f);
  for (int id : g_cursorFields) enable(id, CursorActive == 1);
  button(33, CursorActive == 1);
  button(35, CursorActive == 1 && activePicked == 3);
  enable(g_pageTexts[0], w);
  enable(g_strengthField, w);
}

void ShowMeshEditCursorFields() { ShowCursorFields(); }

void ShowExtrusionDepthField() {
  if (g_depthField != 0) SetFieldGadgetText(g_depthField, FormatReal(ExtrudeDepth, 2));
}

void AfterMeshEditBand() { RefreshMeshEditMode(); }

void SetMeshSelectionLevel(int level, bool fromPageTab) {
  if (level == SelectionMode) return;
  if (SelectionMode != 0 || AnySubSelection != 0) ClearSubSelection(true);
  SelectionMode = std::int16_t(level);
  // Points go with the cursor page, facets with the extrusion page; the
  // tabs choose their page themselves. Either way the panel is built again
  // with the level's and the page's buttons checked.
  if (!fromPageTab && level == 1 && MeshEditPanelPage != 1) MeshEditPanelPage = 1;
  else if (!fromPageTab && level == 2 && MeshEditPanelPage != 0) MeshEditPanelPage = 0;
  BuildPanel(true);
  RefreshHierarchyBox();
  RefreshMeshEditMode();
  RedrawAll();
}

void HandleMeshEditCommand(int command) {
  if (ModeLoopMessage != CommandMessage) return;
  switch (command) {
    case 2: case 3: case 4: SetMeshSelectionLevel(command - 2, false); break;
    case 5:
      if (SelectionMode == 2 && MeshEditPanelPage == 0) break;
      // Passing true keeps the level change from choosing a page; SetPage below does that and
      // builds the panel once more.
      if (SelectionMode != 2) SetMeshSelectionLevel(2, true);
      SetPage(0);
      RedrawAll();
      break;
    case 30:
      if (MeshEditPanelPage == 1 && SelectionMode == 1) break;
      if (SelectionMode != 1) SetMeshSelectionLevel(1, true);
      // Set before SetPage, because the page's fields are filled from CursorPoint as they are
      // built.
      CursorPoint = ViewCentre;
      SetPage(1);
      RedrawAll();
      break;
    case 7:
      if (MeshEditPanelPage == 2) break;
      MagnetPoint = ViewCentre;
      SetPage(2);
      RedrawAll();
      break;
    case 8: case 9: {
      double& value = command == 8 ? ExtrudeDepth : ExtrudeInset;
      // The field is rewritten with the clamped value, so it shows what is stored: typing 1500
      // gives 999.99.
      value = std::clamp(GadgetResultNumber, -999.99, 999.99);
      const int field = command == 8 ? g_depthField : g_insetField;
      if (field != 0) SetFieldGadgetText(field, FormatReal(value, 2));
      break;
    }
    case 12: RunDeleteCommand(); break;
    case 16:
      if (DetachSelectionToObject()) {
        // Takes the last object as the detached one, so DetachSelectionToObject must append its
        // result to the list.
        SelectOnlyObject(ObjectCount);
        RefreshHierarchyBox();
        RefreshMeshEditMode();
        Commit(35);
      }
      break;
    case 19:
      if (FlipSelectedFacets()) Commit(36);
      break;
    case 20: {
      // The brush never has strength 0: only the down arrow passes it
      // towards pulling, typing 0 keeps it pushing.
      double v = std::clamp(GadgetResultNumber, -1.0, 1.0);
      // With steps of 0.01, the down arrow at 0.01 arrives at 0 and gives -0.01; the up arrow at
      // -0.01 gives 0.01.
      if (v == 0) v = GadgetPressPart == PressStepperDown ? -0.01 : 0.01;
      MagnetStrength = v;
      if (g_strengthField != 0) SetFieldGadgetText(g_strengthField, FormatReal(v, 2));
      RedrawAll();
      break;
    }
    case 24: {
      SetMousePointer(PointerBusy);
      const bool extruded = ExtrudeSelectedFacets();
      // Restored before the result is tested, so the busy pointer does not stay when nothing was
      // extruded.
      SetMousePointer(PointerNormal);
      if (extruded) {
        DrawHierarchyBox(1);
        RefreshMeshEditMode();
        Commit(39);
      }
      break;
    }
    case 38: {
      int x = 0, y = 0;
      ButtonCorner(38, x, y);
      const int item = ShowFacetSmoothingMenu(x, y);
      // A negative item means no choice was made, so nothing is redrawn or recorded.
      if (item < 0) break;
      RedrawAll();
      SceneModified = 1;
      PushUndoStep(GeneralTexts[item == 0 ? 38 : 37]);
      break;
    }
    case 40: {
      int x = 0, y = 0;
      ButtonCorner(40, x, y);
      ShowBooleanMenu(x, y, 0);
      break;
    }
    case 57: {
      int x = 0, y = 0;
      ButtonCorner(57, x, y);
      ShowEdgeAngleMenu(x, y);
      break;
    }
    case 15:
      // The remembered numbers are dropped first, as they need not name the same point or facet
      // after the subdivision.
      PickedPointId = PickedFacetId = 0;
      SubdivideSelection();
      DrawHierarchyBox(1);
      Commit(31);
      break;
    case 25: case 28: case 31: {
      const int k = (command - 25) / 3;
      CursorPoint[std::size_t(k)] = std::clamp(GadgetResultNumber, -double(WorldHalfLimit), double(WorldHalfLimit));
      ShowCursorFields();
      RedrawAll();
      break;
    }
    case 33:
      if (InsertPointAtCursor()) {
        DrawHierarchyBox(1);
        Commit(40);
      }
      break;
    case 34: {
      int x = 0, y = 0;
      ButtonCorner(34, x, y);
      if (ShowSubdivideMenu(x, y)) {
        DrawHierarchyBox(1);
        PushUndoStep(GeneralTexts[34]);
      }
      break;
    }
    case 35:
      MakeFacetFromPoints();
      DrawHierarchyBox(1);
      RedrawAll();
      break;
    case 36: RemoveIsolatedPoints(); break;
    case 37:
      if (FillHoles()) {
        DrawHierarchyBox(1);
        Commit(87);
      }
      break;
    case 46:
      if (DisconnectFacets()) {
        DrawHierarchyBox(1);
        Commit(88);
      }
      break;
    case 47: MergePointsToMean(); break;
    case 48:
      // The lower limit is the smallest step that four decimals can show, so typing 0 gives 0.0001
      // and the tolerance stays positive.
      WeldTolerance = std::clamp(GadgetResultNumber, 0.0001, 99.9999);
      if (g_toleranceField != 0) SetFieldGadgetText(g_toleranceField, FormatReal(WeldTolerance, 4));
      break;
    // Commands 41 to 43 give locks 0 to 2. The second copy is the mode's own, from which AxisLock
    // is set again on the next entry.
    case 41: case 42: case 43: AxisLock = MeshEditAxisLock = std::int16_t(command - 41); break;
    case 49: WeldSelection(); break;
    case 50: RemoveDuplicateFacets(); break;
    case TimeBarAnimationCommand:
      if (CurrentFrame == 0) LeaveForAnimationFrame(true);
      break;
    case ModeChangeCommand:
      // The point or facet level belongs to this mode, so it ends before another mode takes over.
      if (SelectionMode != 0) {
        SelectionMode = 0;
        ClearSubSelection(false);
      }
      ModeLoopMessage = 0;
      break;
    default: break;
  }
}

void RunMeshEditModeWithPanel() {
  GadgetLastEdited = 0;
  // Nothing else clears this flag; left set from an earlier visit, it would stop
  // LeaveForAnimationFrame from ever acting again.
  g_leaving = false;
  if (LayerEditing == 1 && SelectionMode == 1) {
    SetAxisViewportRedrawFlags(true);
    PostPaintToFlaggedViewports();
  }
  LayerEditing = 0;
  HasEditTarget = 0;
  AxisEditing = 0;
  // When the mode is entered again from itself, the earlier return mode is kept, so leaving does
  // not lead back here.
  if (ModeEnteredFrom != StateMeshEdit) MeshEditReturnMode = ModeEnteredFrom;
  // Points and facets are edited in the modelling state: the time bar goes
  // to frame 0 and remembers the frame, with the mode's step.
  if (CurrentFrame != 0) {
    HandleTimeBarCommand(TimeBarModellingCommand);
    PushUndoStep(GeneralTexts[71]);
  }
  // The cursor page goes with the point level; at another level the panel opens on the extrusion
  // page.
  if (MeshEditPanelPage == 1 && SelectionMode != 1) MeshEditPanelPage = 0;
  AxisLock = MeshEditAxisLock;
  MagnetPoint = ViewCentre;
  BuildPanel(true);
  RefreshMeshEditMode();
  DrawHierarchyBox(1);
  ModeLoopHooks hooks;
  hooks.command = HandleMeshEditCommand;
  hooks.renderAfterUndo = true;
  hooks.helpContext = 59;
  hooks.takesFrameButtons = true;
  hooks.refresh = [] {
    // A load that left frame 0 ends the mode.
    if (CurrentFrame != 0) LeaveForAnimationFrame(false);
    else RefreshMeshEditMode();
  };
  // Returns when the mode ends, and only then are the panel's gadgets deleted.
  RunModeLoop(hooks);
  BuildPanel(false);
}

}  // namespace hv
