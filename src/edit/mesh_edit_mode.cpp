// The point and facet editing mode (mesh_edit_mode.h).
#include "edit/mesh_edit_mode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/delete_command.h"
#include "edit/edit_mode.h"
#include "edit/facet_removal.h"
#include "edit/mesh_cracks.h"
#include "edit/mesh_edit_state.h"
#include "edit/mode_procedures.h"
#include "edit/mode_refresh.h"
#include "edit/subdivision.h"
#include "edit/toolbar_column.h"
#include "edit/weld.h"
#include "persist/undo.h"
#include "scenetree/hierarchy_box.h"
#include "ui/fields.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/language.h"
#include "ui/mode_loop.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

std::vector<int> g_panel;
int g_toleranceField = 0;
std::array<int, 3> g_cursorFields{};
int g_smoothButton = 0;

std::string Line(const std::vector<std::string>& lines, int n) {
  return n >= 1 && n <= int(lines.size()) ? lines[std::size_t(n - 1)] : std::string();
}

std::vector<std::string> Section(int section, int count) {
  LoadLanguageSection(section, 1, count);
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back(LanguageTexts[std::size_t(n)]);
  return lines;
}

void BuildPanel(bool build) {
  DeleteGadgets(g_panel);
  g_toleranceField = g_smoothButton = 0;
  g_cursorFields = {};
  if (!build) return;
  ToolColumn c;
  if (!c.Ready()) return;
  const std::vector<std::string> t = Section(20, 28);
  const std::vector<std::string> p = Section(21, 12);
  c.Heading(Line(t, 1));
  c.Group(Line(t, 2), UiLineHeightFor(3));
  c.RadioButton(2, Line(t, 3), 1, SelectionMode == 0);
  c.RadioButton(4, Line(t, 4), 1, SelectionMode == 2);
  c.RadioButton(3, Line(t, 5), 1, SelectionMode == 1);
  c.Group(Line(t, 12), UiLineHeightFor(5));
  c.PushButton(12, Line(t, 13));
  c.PushButton(50, Line(t, 16));
  c.EndRow();
  c.PushButton(49, Line(t, 15));
  c.PushButton(36, Line(t, 14));
  c.EndRow();
  g_toleranceField = c.NumberField(48, Line(t, 17), WeldTolerance, 4, 0.01);
  c.EndRow();
  c.Group(Line(t, 18), UiLineHeightFor(4));
  c.PushButton(15, Line(t, 21));
  g_smoothButton = c.PushButton(34, Line(t, 20));
  c.EndRow();
  c.PushButton(37, Line(t, 26));
  c.PushButton(46, Line(t, 27));
  c.EndRow();
  c.PushButton(47, Line(t, 28));
  c.EndRow();
  c.Group(Line(t, 7), UiLineHeightFor(5));
  const char* axes[3] = {"&X ", "&Y ", "&Z "};
  for (int k = 0; k < 3; ++k) {
    g_cursorFields[std::size_t(k)] = c.NumberField(25 + 3 * k, axes[k], CursorPoint[std::size_t(k)], 1, 1.0);
    c.EndRow();
  }
  c.PushButton(33, Line(p, 4));
  c.PushButton(35, Line(p, 6));
  c.EndRow();
  g_panel = c.Made();
}

void ShowCursorFields() {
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
  RedrawAll();
  SceneModified = 1;
  PushUndoStep(GeneralTexts[std::size_t(title)]);
}

}  // namespace

void SetMeshSelectionLevel(int level, bool) {
  if (level == SelectionMode) return;
  if (SelectionMode != 0 || AnySubSelection != 0) ClearSubSelection(true);
  SelectionMode = std::int16_t(level);
  RefreshHierarchyBox();
  RefreshMeshEditMode();
  RedrawAll();
}

void HandleMeshEditCommand(int command) {
  if (ModeLoopMessage != CommandMessage) return;
  switch (command) {
    case 2: case 3: case 4: SetMeshSelectionLevel(command - 2, false); break;
    case 12: RunDeleteCommand(); break;
    case 15:
      PickedPointId = PickedFacetId = 0;
      SubdivideSelectedObjects();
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
      if (g_smoothButton != 0) {
        x = GadgetRight[std::size_t(g_smoothButton)];
        y = GadgetTop[std::size_t(g_smoothButton)];
      }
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
      WeldTolerance = std::clamp(GadgetResultNumber, 0.0001, 99.9999);
      if (g_toleranceField != 0) SetFieldGadgetText(g_toleranceField, FormatReal(WeldTolerance, 4));
      break;
    case 49: WeldSelection(); break;
    case 50: RemoveDuplicateFacets(); break;
    case ModeChangeCommand:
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
  if (ModeEnteredFrom != 7) MeshEditReturnMode = ModeEnteredFrom;
  LayerEditing = 0;
  BuildPanel(true);
  RefreshMeshEditMode();
  DrawHierarchyBox(1);
  ModeLoopHooks hooks;
  hooks.command = HandleMeshEditCommand;
  hooks.renderAfterUndo = true;
  hooks.refresh = [] { RefreshMeshEditMode(); };
  RunModeLoop(hooks);
  BuildPanel(false);
}

}  // namespace hv
