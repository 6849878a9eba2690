// The scale and rotate tools (transform_tools.h).
#include "edit/transform_tools.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "animation/evaluation.h"
#include "animation/display_geometry.h"
#include "core/maths.h"
#include "core/numbers.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "edit/mode_refresh.h"
#include "edit/rotate_tool.h"
#include "edit/toolbar_column.h"
#include "edit/transform_engine.h"
#include "persist/undo.h"
#include "scenetree/hierarchy_box.h"
#include "ui/alerts.h"
#include "ui/fields.h"
#include "ui/gadgets.h"
#include "ui/language.h"
#include "ui/mode_loop.h"
#include "ui/reports.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

namespace C = TransformCommand;

// The panel of the running tool.
struct ToolPanel {
  std::vector<int> gadgets;
  std::array<int, 3> pivotFields{};
  std::array<int, 3> valueFields{};
  std::array<int, 3> sizeFields{};
};
ToolPanel g_panel;

std::vector<std::string> Section(int section, int count) {
  LoadLanguageSection(section, 1, count);
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back(LanguageTexts[std::size_t(n)]);
  return lines;
}

std::string Entry(const std::vector<std::string>& lines, int n) {
  return n >= 1 && n <= int(lines.size()) ? lines[std::size_t(n - 1)] : std::string();
}

void RedrawViews() {
  SetAllViewportRedrawFlags(true);
  RedrawAllViewports();
}

int ActiveObject() {
  const int o = GroupActiveObject[std::size_t(CurrentObjectGroup)];
  return o >= 1 && o <= ObjectCount ? o : 0;
}

// The selection bounds again, the pivot left where it is.
void UpdateBoundsKeepingPivot() {
  const Coords3 pivot = ToolPivot;
  const std::uint8_t held = ToolPivotHeld;
  ToolPivotHeld = 1;
  UpdateSelectionBounds();
  ToolPivotHeld = held;
  ToolPivot = pivot;
}

void ShowTriple(const std::array<int, 3>& fields, const std::array<double, 3>& values, int decimals) {
  for (std::size_t k = 0; k < 3; ++k)
    if (fields[k] != 0) SetFieldGadgetText(fields[k], FormatReal(values[k], decimals));
}


void ShowSizeFields() {
  const std::array<double, 3> size = {SelectionBounds[1] - SelectionBounds[0], SelectionBounds[3] - SelectionBounds[2],
                                      SelectionBounds[5] - SelectionBounds[4]};
  ShowTriple(g_panel.sizeFields, HasEditTarget == 1 ? size : std::array<double, 3>{}, 1);
}

void DeletePanel() {
  DeleteGadgets(g_panel.gadgets);
  g_panel = ToolPanel{};
}

// The rows both tools share: the title, the selection level, the axis
// system and the pivot fields. Entries of the tool's section: 1 level
// group, 2..4 objects, facets, points; axisEntry the axis-system group and
// its two choices; pivotEntry the pivot-field group.
void BuildCommonRows(ToolColumn& c, const std::string& title, const std::vector<std::string>& t, int axisEntry,
                     int pivotEntry) {
  c.Heading(title);
  c.Group(Entry(t, 1), UiLineHeightFor(3));
  const int group1 = GetFreeRadioGroupNumber(c.Window());
  c.RadioButton(C::LevelObjects, Entry(t, 2), group1, SelectionMode == 0);
  c.RadioButton(C::LevelFacets, Entry(t, 3), group1, SelectionMode == 2);
  c.RadioButton(C::LevelPoints, Entry(t, 4), group1, SelectionMode == 1);
  c.Group(Entry(t, axisEntry), UiLineHeightFor(2));
  const int group2 = GetFreeRadioGroupNumber(c.Window());
  c.RadioButton(C::WorldAxes, Entry(t, axisEntry + 1), group2, AxisSystem == 0);
  c.RadioButton(C::ObjectAxes, Entry(t, axisEntry + 2), group2, AxisSystem == 1);
  c.Group(Entry(t, pivotEntry), UiLineHeightFor(3));
  const char* axes[3] = {"X ", "Y ", "Z "};
  const int ids[3] = {C::PivotX, C::PivotY, C::PivotZ};
  for (std::size_t k = 0; k < 3; ++k) g_panel.pivotFields[k] = c.NumberField(ids[k], axes[k], ToolPivot[k], 1, 1.0);
}

void BuildScalePanel() {
  DeletePanel();
  ToolColumn c;
  if (!c.Ready()) return;
  const std::vector<std::string> h = Section(7, 1);
  const std::vector<std::string> t = Section(8, 20);
  BuildCommonRows(c, Entry(h, 1), t, 11, 14);
  c.Group(Entry(t, 5), UiLineHeightFor(2));
  const int group3 = GetFreeRadioGroupNumber(c.Window());
  c.RadioButton(C::ScaleWithChildren, Entry(t, 6), group3, ScaleParentOnly == 0);
  c.RadioButton(C::ScaleParentAlone, Entry(t, 7), group3, ScaleParentOnly == 1);
  c.Group(Entry(t, 8), UiLineHeightFor(2));
  const int group4 = GetFreeRadioGroupNumber(c.Window());
  c.RadioButton(C::ScalePivotTool, Entry(t, 9), group4, ScalePivotPerObject == 0);
  c.RadioButton(C::ScalePivotEach, Entry(t, 10), group4, ScalePivotPerObject == 1);
  c.Group(Entry(t, 15), UiLineHeightFor(3));
  const char* axes[3] = {"&X ", "&Y ", "&Z "};
  const int sizeIds[3] = {C::SizeX, C::SizeY, C::SizeZ};
  for (std::size_t k = 0; k < 3; ++k) g_panel.sizeFields[k] = c.NumberField(sizeIds[k], axes[k], 0, 1, 1.0);
  c.Group(Entry(t, 16), UiLineHeightFor(5));
  const int ids[3] = {C::ValueX, C::ValueY, C::ValueZ};
  for (std::size_t k = 0; k < 3; ++k)
    g_panel.valueFields[k] = c.NumberField(ids[k], axes[k], ScaleToolFactors[k], 2, 0.1);
  c.PushButton(C::Reset, Entry(t, 17));
  c.PushButton(C::Apply, Entry(t, 18));
  g_panel.gadgets = c.Made();
  ShowSizeFields();
}

void BuildRotatePanel() {
  DeletePanel();
  ToolColumn c;
  if (!c.Ready()) return;
  const std::vector<std::string> h = Section(14, 1);
  const std::vector<std::string> t = Section(15, 20);
  BuildCommonRows(c, Entry(h, 1), t, 11, 14);
  c.Group(Entry(t, 5), UiLineHeightFor(2));
  const int group3 = GetFreeRadioGroupNumber(c.Window());
  c.RadioButton(C::RotateWithChildren, Entry(t, 6), group3, RotateParentOnly == 0);
  c.RadioButton(C::RotateParentAlone, Entry(t, 7), group3, RotateParentOnly == 1);
  c.Group(Entry(t, 8), UiLineHeightFor(2));
  const int group4 = GetFreeRadioGroupNumber(c.Window());
  c.RadioButton(C::RotatePivotTool, Entry(t, 9), group4, RotatePivotPerObject == 0);
  c.RadioButton(C::RotatePivotEach, Entry(t, 10), group4, RotatePivotPerObject == 1);
  c.Group(Entry(t, 15), UiLineHeightFor(6));
  const char* axes[3] = {"&X ", "&Y ", "&Z "};
  const int ids[3] = {C::ValueX, C::ValueY, C::ValueZ};
  for (std::size_t k = 0; k < 3; ++k)
    g_panel.valueFields[k] = c.NumberField(ids[k], axes[k], RotateToolAngles[k], 2, 1.0);
  c.PushButton(C::Reset, Entry(t, 16));
  c.PushButton(C::Apply, Entry(t, 17));
  c.PushButton(C::AlignWorld, Entry(t, 18));
  g_panel.gadgets = c.Made();
}

// Commands of both tools; false when the id is not one of them.
bool HandleCommonCommand(int command, bool scale) {
  switch (command) {
    case C::LevelObjects: case C::LevelFacets: case C::LevelPoints: {
      const int level = command == C::LevelObjects ? 0 : command == C::LevelFacets ? 2 : 1;
      if (level == SelectionMode) return true;
      if (SelectionMode != 0 || AnySubSelection != 0) ClearSubSelection(true);
      SelectionMode = std::int16_t(level);
      DrawHierarchyBox(1);
      scale ? RefreshScaleTool() : RefreshRotateTool();
      RedrawViews();
      return true;
    }
    case C::WorldAxes: case C::ObjectAxes:
      AxisSystem = command == C::WorldAxes ? 0 : 1;
      UpdateSelectionBounds();
      ShowToolPivotFields();
      if (scale) ShowSizeFields();
      RedrawViews();
      return true;
    case C::PivotX: case C::PivotY: case C::PivotZ: {
      const std::size_t k = std::size_t(command == C::PivotX ? 0 : command == C::PivotY ? 1 : 2);
      if (HasEditTarget != 1) {
        if (g_panel.pivotFields[k] != 0) SetFieldGadgetText(g_panel.pivotFields[k], "0.0");
        return true;
      }
      // In own axes the pivot is the active object's origin.
      if (AxisSystem == 1 && ActiveObject() != 0) {
        ShowToolPivotFields();
        return true;
      }
      ToolPivot[k] = std::clamp(GadgetResultNumber, -double(WorldHalfLimit), double(WorldHalfLimit));
      ToolPivotHeld = 1;
      ShowToolPivotFields();
      RedrawViews();
      return true;
    }
    default: return false;
  }
}

// A selected grid plane cannot be turned (outside a point selection): the
// message names it and nothing turns.
bool PlaneRefusesTurn() {
  if (AnySubSelection != 0) return false;
  for (int o = 1; o <= ObjectCount; ++o)
    if (ObjectKind[o] == KindGridPlane && ObjectSelectedInGroup[o][std::size_t(CurrentObjectGroup)] == 1) {
      ReportPlaneCannotRotate(o);
      return true;
    }
  return false;
}

void AfterTransform(bool done, int title) {
  // Display copies and subdivided levels follow the changed objects.
  if (done) UpdateDerivedGeometry(0);
  UpdateBoundsKeepingPivot();
  RedrawViews();
  DrawHierarchyBox(1);
  if (!done) return;
  SceneModified = 1;
  PushUndoStep(GeneralTexts[std::size_t(title)]);
}

void LeaveOnModeChange() {
  ModeLoopMessage = 0;
  DeletePanel();
}

void RunToolLoop(void (*build)(), void (*handler)(int), void (*refresh)()) {
  LayerEditing = 0;
  build();
  refresh();
  ShowToolPivotFields();
  ModeLoopHooks hooks;
  hooks.command = handler;
  hooks.refresh = refresh;
  RunModeLoop(hooks);
  DeletePanel();
}

}  // namespace

void ShowToolPivotFields() { ShowTriple(g_panel.pivotFields, ToolPivot, 1); }

void AfterScaleToolBand() {
  UpdateSelectionBounds();
  ShowToolPivotFields();
  ShowSizeFields();
}

void AfterRotateToolBand() {
  UpdateSelectionBounds();
  ShowToolPivotFields();
}

double ClampScaleFactor(double value) { return std::clamp(value, 0.01, 99.99); }
double ClampTypedSize(double value) { return std::clamp(value, 0.0001, double(WorldLimit)); }
double FactorForSize(double size, double extent) { return std::fabs(extent) > 1e-9 ? size / extent : 1.0; }

void HandleScaleToolCommand(int command) {
  if (command == ModeChangeCommand) return LeaveOnModeChange();
  if (ModeLoopMessage != CommandMessage) return;
  if (HandleCommonCommand(command, true)) return;
  switch (command) {
    case C::ScaleWithChildren: case C::ScaleParentAlone: ScaleParentOnly = command == C::ScaleParentAlone; break;
    case C::ScalePivotTool: case C::ScalePivotEach:
      ScalePivotPerObject = command == C::ScalePivotEach;
      RedrawViews();
      break;
    case C::ValueX: case C::ValueY: case C::ValueZ: {
      const std::size_t k = std::size_t((command - C::ValueX) / 3);
      ScaleToolFactors[k] = ClampScaleFactor(GadgetResultNumber);
      ShowTriple(g_panel.valueFields, ScaleToolFactors, 2);
      break;
    }
    case C::Reset:
      ScaleToolFactors = {1, 1, 1};
      ShowTriple(g_panel.valueFields, ScaleToolFactors, 2);
      break;
    case C::Apply:
      if (ScaleToolFactors == std::array<double, 3>{1, 1, 1}) break;
      AfterTransform(ScaleSelectionWithBoundCheck(), 9);
      ShowSizeFields();
      break;
    case C::SizeX: case C::SizeY: case C::SizeZ: {
      if (HasEditTarget != 1) {
        ShowSizeFields();
        break;
      }
      const std::size_t k = std::size_t(command - C::SizeX);
      const double size = ClampTypedSize(GadgetResultNumber);
      const double factor = FactorForSize(size, SelectionBounds[2 * k + 1] - SelectionBounds[2 * k]);
      if (factor == 1.0) {
        ShowSizeFields();
        break;
      }
      const std::array<double, 3> kept = ScaleToolFactors;
      const int saved = AxisSystem;
      // A size is measured along the world axes.
      AxisSystem = 0;
      ScaleToolFactors = {1, 1, 1};
      ScaleToolFactors[k] = factor;
      const bool done = ScaleSelectionWithBoundCheck();
      AxisSystem = saved;
      ScaleToolFactors = kept;
      AfterTransform(done, 9);
      ShowSizeFields();
      break;
    }
    default: break;
  }
}

void HandleRotateToolCommand(int command) {
  if (command == ModeChangeCommand) return LeaveOnModeChange();
  if (ModeLoopMessage != CommandMessage) return;
  if (HandleCommonCommand(command, false)) return;
  switch (command) {
    case C::RotateWithChildren: case C::RotateParentAlone: RotateParentOnly = command == C::RotateParentAlone; break;
    case C::RotatePivotTool: case C::RotatePivotEach:
      RotatePivotPerObject = command == C::RotatePivotEach;
      RedrawViews();
      break;
    case C::ValueX: case C::ValueY: case C::ValueZ: {
      const std::size_t k = std::size_t((command - C::ValueX) / 3);
      RotateToolAngles[k] = WrapAngle180(GadgetResultNumber);
      ShowTriple(g_panel.valueFields, RotateToolAngles, 2);
      break;
    }
    case C::Reset:
      RotateToolAngles = {0, 0, 0};
      ShowTriple(g_panel.valueFields, RotateToolAngles, 2);
      break;
    case C::Apply:
      if (RotateToolAngles == std::array<double, 3>{0, 0, 0} || PlaneRefusesTurn()) break;
      AfterTransform(ApplyToolRotation(), 13);
      break;
    case C::AlignWorld: {
      if (ActiveObject() == 0 || PlaneRefusesTurn()) break;
      const std::int32_t savedAxes = AxisSystem;
      AxisSystem = 1;
      AlignToWorldAxes = 1;
      const bool done = ApplyToolRotation();
      AlignToWorldAxes = 0;
      AxisSystem = savedAxes;
      AfterTransform(done, 13);
      break;
    }
    default: break;
  }
}

void RunScaleToolWithPanel() {
  RunToolLoop(BuildScalePanel, HandleScaleToolCommand, [] {
    RefreshScaleTool();
    ShowSizeFields();
  });
}

void RunRotateToolWithPanel() { RunToolLoop(BuildRotatePanel, HandleRotateToolCommand, RefreshRotateTool); }

}  // namespace hv
