// The scale and rotate tools (transform_tools.h).
#include "edit/transform_tools.h"

#include <algorithm>
#include <numbers>
#include <span>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "animation/evaluation.h"
#include "animation/display_geometry.h"
#include "animation/time_bar.h"
#include "core/maths.h"
#include "core/numbers.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "edit/edit_mouse.h"
#include "edit/mode_refresh.h"
#include "edit/rotate_tool.h"
#include "edit/tool_options.h"
#include "edit/toolbar_column.h"
#include "edit/transform_engine.h"
#include "edit/viewport_mouse.h"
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
  int keyAngleField = 0, reverseKeyButton = 0;
  bool atAnimationFrame = false;  // built at an animation frame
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

// The axis-choice rows under the axis system: the world set or the
// own-axes set of the tool as picture buttons, checked at the running
// choice (AxisLock), their captions as tooltips. Entries: group label 19,
// then the buttons' captions.
void BuildAxisChoiceRows(ToolColumn& c, const std::vector<std::string>& t, bool scale) {
  struct Button {
    int command, entry;
    const char* picture;
    int width, height;
    bool endsRow;
  };
  static constexpr Button scaleWorld[] = {{50, 21, "ws1.BMP", 26, 26, false}, {51, 22, "ws2.BMP", 26, 26, false},
                                          {52, 23, "ws3.BMP", 26, 26, false}, {53, 24, "ws4.BMP", 26, 26, false},
                                          {54, 25, "ws5.BMP", 26, 26, true}};
  // The single axes over the planes, the uniform choice beside the axes.
  static constexpr Button scaleOwn[] = {{40, 26, "as1.BMP", 28, 17, false}, {41, 27, "as2.BMP", 28, 17, false},
                                        {42, 28, "as3.BMP", 28, 17, false}, {43, 29, "move4.BMP", 28, 28, true},
                                        {44, 30, "as4.BMP", 28, 17, false}, {45, 31, "as5.BMP", 28, 17, false},
                                        {46, 32, "as6.BMP", 28, 17, true}};
  static constexpr Button rotateWorld[] = {{50, 21, "MOVE1.BMP", 28, 28, false}, {51, 22, "MOVE2.BMP", 28, 28, false},
                                           {52, 23, "MOVE3.BMP", 28, 28, false}, {43, 24, "ROT2.BMP", 28, 28, true}};
  static constexpr Button rotateOwn[] = {{40, 25, "SCALE3.BMP", 28, 28, false}, {41, 26, "SCALE4.BMP", 28, 28, false},
                                         {42, 27, "SCALE5.BMP", 28, 28, true}};
  const bool own = AxisSystem == 1;
  const std::span<const Button> set = scale ? (own ? std::span<const Button>(scaleOwn) : scaleWorld)
                                            : (own ? std::span<const Button>(rotateOwn) : rotateWorld);
  int height = 0, rowHeight = 0;
  for (const Button& b : set) {
    rowHeight = std::max(rowHeight, b.height + 4);
    if (b.endsRow) height += std::exchange(rowHeight, 0);
  }
  c.Group(Entry(t, 19), height);
  const int group = GetFreeRadioGroupNumber(c.Window());
  for (const Button& b : set) {
    const int stored = scale ? ScaleAxisButtonChoice(b.command, own) : RotateAxisButtonChoice(b.command, own);
    const int id = c.PictureButton(b.command, b.picture, b.width, b.height, group, stored == AxisLock);
    if (id != 0) GadgetTooltip[std::size_t(id)] = Entry(t, b.entry);
    if (b.endsRow) c.EndRow();
  }
}

// The rows both tools share: the title, the selection level, the axis
// system, its axis choice and the pivot fields. Entries of the tool's
// section: 1 level group, 2..4 objects, facets, points; axisEntry the
// axis-system group and its two choices; pivotEntry the pivot-field group.
// The rotate tool adds the axis-frame level (entry 31).
void BuildCommonRows(ToolColumn& c, const std::string& title, const std::vector<std::string>& t, int axisEntry,
                     int pivotEntry, bool scale) {
  c.Heading(title);
  c.Group(Entry(t, 1), UiLineHeightFor(3) + (scale ? 0 : 32));
  const int group1 = GetFreeRadioGroupNumber(c.Window());
  const bool frameLevel = !scale && AxisEditing == 1;
  c.RadioButton(C::LevelObjects, Entry(t, 2), group1, SelectionMode == 0 && !frameLevel);
  c.RadioButton(C::LevelFacets, Entry(t, 3), group1, SelectionMode == 2);
  c.RadioButton(C::LevelPoints, Entry(t, 4), group1, SelectionMode == 1);
  if (!scale) {
    // The axis-frame level on a row of its own under the three captions.
    c.EndRow();
    const int id = c.PictureButton(C::LevelAxisFrame, "obaxis.bmp", 28, 28, group1, SelectionMode == 0 && frameLevel);
    if (id != 0) GadgetTooltip[std::size_t(id)] = Entry(t, 31);
  }
  c.Group(Entry(t, axisEntry), UiLineHeightFor(2));
  const int group2 = GetFreeRadioGroupNumber(c.Window());
  c.RadioButton(C::WorldAxes, Entry(t, axisEntry + 1), group2, AxisSystem == 0);
  c.RadioButton(C::ObjectAxes, Entry(t, axisEntry + 2), group2, AxisSystem == 1);
  BuildAxisChoiceRows(c, t, scale);
  c.Group(Entry(t, pivotEntry), UiLineHeightFor(3));
  const char* axes[3] = {"X ", "Y ", "Z "};
  const int ids[3] = {C::PivotX, C::PivotY, C::PivotZ};
  for (std::size_t k = 0; k < 3; ++k) g_panel.pivotFields[k] = c.NumberField(ids[k], axes[k], ToolPivot[k], 1, 1.0);
}

void ShowKeyAngleField();

void BuildScalePanel() {
  DeletePanel();
  ToolColumn c;
  if (!c.Ready()) return;
  const std::vector<std::string> h = Section(7, 1);
  const std::vector<std::string> t = Section(8, 32);
  BuildCommonRows(c, Entry(h, 1), t, 11, 14, true);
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
  const std::vector<std::string> t = Section(15, 34);
  BuildCommonRows(c, Entry(h, 1), t, 11, 14, false);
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
  // At an animation frame: the angle of the active object's rotation key
  // at this frame.
  g_panel.atAnimationFrame = CurrentFrame > 0;
  if (g_panel.atAnimationFrame) {
    c.Group(Entry(t, 28), UiLineHeightFor(2));
    g_panel.keyAngleField = c.NumberField(C::KeyAngle, Entry(t, 29), 0, 2, 1.0);
    g_panel.reverseKeyButton = c.PushButton(C::ReverseKey, Entry(t, 30));
  }
  g_panel.gadgets = c.Made();
  ShowKeyAngleField();
}

// The key-angle field shows the angle of the active object's rotation key
// at this frame; without one it reads 0.00 and it and its button are off.
void ShowKeyAngleField() {
  if (g_panel.keyAngleField == 0) return;
  const int k = FindCurrentRotationKey();
  const int o = ActiveObject();
  const double degrees = k < 0 ? 0 : KeyRotationAngle(o - 1, k) * 180 / std::numbers::pi;
  SetFieldGadgetText(g_panel.keyAngleField, FormatReal(degrees, 2));
  SetGadgetEnabled(g_panel.keyAngleField, k >= 0);
  if (g_panel.reverseKeyButton != 0) SetGadgetEnabled(g_panel.reverseKeyButton, k >= 0);
}

// The running tool's axis choice for its axis system.
std::int16_t RememberedAxisChoice(bool scale) {
  if (scale) return AxisSystem == 1 ? ScaleObjectAxisChoice : ScaleWorldAxisChoice;
  return AxisSystem == 1 ? RotateObjectAxisChoice : RotateWorldAxisChoice;
}

void RebuildPanel(bool scale) { scale ? BuildScalePanel() : BuildRotatePanel(); }

// An axis button: the choice becomes the running one and is remembered for
// the axis system. Own-axes choices show in the views' axis overlay.
bool HandleAxisButton(int command, bool scale) {
  const bool own = AxisSystem == 1;
  const int choice = scale ? ScaleAxisButtonChoice(command, own) : RotateAxisButtonChoice(command, own);
  if (choice < 0) return false;
  AxisLock = std::int16_t(choice);
  std::int16_t& kept = scale ? (own ? ScaleObjectAxisChoice : ScaleWorldAxisChoice)
                             : (own ? RotateObjectAxisChoice : RotateWorldAxisChoice);
  kept = std::int16_t(choice);
  if (own) RedrawViews();
  return true;
}

// Commands of both tools; false when the id is not one of them.
bool HandleCommonCommand(int command, bool scale) {
  if (HandleAxisButton(command, scale)) return true;
  switch (command) {
    case C::LevelObjects: case C::LevelFacets: case C::LevelPoints: case C::LevelAxisFrame: {
      if (scale && command == C::LevelAxisFrame) return false;
      const int level = command == C::LevelFacets ? 2 : command == C::LevelPoints ? 1 : 0;
      const std::int16_t frameLevel = command == C::LevelAxisFrame ? 1 : 0;
      if (level == SelectionMode && (scale || frameLevel == AxisEditing)) return true;
      if (SelectionMode != 0 || AnySubSelection != 0) ClearSubSelection(true);
      SelectionMode = std::int16_t(level);
      if (!scale) AxisEditing = frameLevel;
      // The own axis frame is turned in its own axes.
      const bool switchAxes = frameLevel == 1 && AxisSystem == 0;
      if (switchAxes) {
        AxisSystem = 1;
        AxisLock = RotateObjectAxisChoice;
      }
      DrawHierarchyBox(1);
      scale ? RefreshScaleTool() : RefreshRotateTool();
      if (switchAxes) RebuildPanel(scale);
      RedrawViews();
      return true;
    }
    case C::WorldAxes: case C::ObjectAxes:
      if (AxisSystem == (command == C::WorldAxes ? 0 : 1)) return true;
      AxisSystem = command == C::WorldAxes ? 0 : 1;
      AxisLock = RememberedAxisChoice(scale);
      UpdateSelectionBounds();
      // The other set of axis buttons.
      RebuildPanel(scale);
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

void RunToolLoop(bool scale, void (*build)(), void (*handler)(int), void (*refresh)()) {
  LayerEditing = 0;
  // The scale tool has no axis-frame level.
  if (scale) AxisEditing = 0;
  AxisLock = RememberedAxisChoice(scale);
  build();
  refresh();
  ShowToolPivotFields();
  ModeLoopHooks hooks;
  hooks.command = handler;
  hooks.refresh = refresh;
  RunModeLoop(hooks);
  DeletePanel();
  // The move tools know three choices.
  AxisLock = std::int16_t(AxisLock % 3);
}

}  // namespace

bool TurnActiveObjectAxisFrame(bool align) {
  const int o = ActiveObject();
  if (AxisSystem != 1 || o == 0) return false;
  if (ObjectKind[o] == KindCamera || ObjectKind[o] == KindLight) {
    ReportObjectKindRefused(2);
    return false;
  }
  // Keyed objects are warned about once; later turns go through.
  if (KeyedAxisFrameWarned(o)) return false;
  AxisFrameOnly = 255;
  AlignToWorldAxes = align ? 1 : 0;
  const bool done = ApplyToolRotation();
  AlignToWorldAxes = 0;
  AxisFrameOnly = 0;
  return done;
}

void ShowToolPivotFields() { ShowTriple(g_panel.pivotFields, ToolPivot, 1); }
void ShowScaleFactorFields() { ShowTriple(g_panel.valueFields, ScaleToolFactors, 2); }
void ShowRotateAngleFields() { ShowTriple(g_panel.valueFields, RotateToolAngles, 2); }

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
      ShowScaleFactorFields();
      break;
    }
    case C::Reset:
      ScaleToolFactors = {1, 1, 1};
      ShowScaleFactorFields();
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
      ShowRotateAngleFields();
      break;
    }
    case C::Reset:
      RotateToolAngles = {0, 0, 0};
      ShowRotateAngleFields();
      break;
    case C::Apply:
      if (RotateToolAngles == std::array<double, 3>{0, 0, 0}) break;
      if (AxisEditing == 1) {
        AfterTransform(TurnActiveObjectAxisFrame(false), 15);
        break;
      }
      if (PlaneRefusesTurn()) break;
      AfterTransform(ApplyToolRotation(), 13);
      break;
    case C::KeyAngle: {
      GadgetResultNumber = std::clamp(GadgetResultNumber, -99999.99, 99999.99);
      InteractiveRedraw = 1;
      const bool turned = SetKeyRotationAngle(GadgetResultNumber);
      InteractiveRedraw = 0;
      ShowKeyAngleField();
      AfterTransform(turned, 73);
      break;
    }
    case C::ReverseKey:
      if (!ReverseKeyRotation()) break;
      ShowKeyAngleField();
      PushUndoStep(GeneralTexts[74]);
      break;
    case C::AlignWorld: {
      if (AxisEditing == 1) {
        AfterTransform(TurnActiveObjectAxisFrame(true), 15);
        break;
      }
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
  RunToolLoop(true, BuildScalePanel, HandleScaleToolCommand, [] {
    RefreshScaleTool();
    ShowSizeFields();
  });
}

void RunRotateToolWithPanel() {
  RunToolLoop(false, BuildRotatePanel, HandleRotateToolCommand, [] {
    RefreshRotateTool();
    // The key-angle group is there at animation frames only.
    if (g_panel.atAnimationFrame != (CurrentFrame > 0)) BuildRotatePanel();
    else ShowKeyAngleField();
  });
}

}  // namespace hv
