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
#include "edit/edit_mode_loop.h"
#include "edit/edit_mouse.h"
#include "edit/material_layer_choice.h"
#include "edit/mode_refresh.h"
#include "edit/rotate_tool.h"
#include "edit/texture_projection_panel.h"
#include "edit/tool_options.h"
#include "edit/toolbar_column.h"
#include "edit/transform_engine.h"
#include "edit/viewport_mouse.h"
#include "materials/material_table.h"
#include "persist/undo.h"
#include "persist/view_combos.h"
#include "platform/controls.h"
#include "scenetree/hierarchy_box.h"
#include "ui/alerts.h"
#include "ui/fields.h"
#include "ui/gadgets.h"
#include "ui/language.h"
#include "ui/mode_loop.h"
#include "ui/reports.h"
#include "platform/window.h"
#include "viewport/display_options.h"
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
  std::array<int, 2> tabs{};      // 1 objects, 2 material layer
  WindowId layerCombo = 0;        // the layer layout's list of layers
  bool bitmapForm = false;        // the scale layer rows of a bitmap material
  std::vector<int> layerButtons;  // 60, 61, 63 of the layer layout
  std::vector<std::pair<int, int>> axisButtons;  // (command, gadget) of the axis-choice rows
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


// The selection's extents, along the active object's axes in own axes.
void ShowSizeFields() {
  const Bounds6& b = AxisSystem == 1 && ActiveObject() != 0 ? ObjectAxesBounds : SelectionBounds;
  const std::array<double, 3> size = {b[1] - b[0], b[3] - b[2], b[5] - b[4]};
  ShowTriple(g_panel.sizeFields, HasEditTarget == 1 ? size : std::array<double, 3>{}, 1);
}

void DeletePanel() {
  BuildUVPanel(0, 0);
  DeleteGadgets(g_panel.gadgets);
  if (g_panel.layerCombo != 0) DestroyControl(g_panel.layerCombo);
  g_panel = ToolPanel{};
}

// The axis-choice rows under the axis system: the world set or the
// own-axes set of the tool as picture buttons, checked at the running
// choice (AxisLock), their captions as tooltips. Entries: group label 19,
// then the buttons' captions.
void BuildAxisChoiceRows(ToolColumn& c, const std::vector<std::string>& t, bool scale, int entryShift = 0) {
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
  // The rotate tool's layer layout has its own section: its label and
  // tooltips lie entryShift entries from the object layout's (its label
  // one further on).
  c.Group(Entry(t, entryShift == 0 ? 19 : 19 + entryShift + 1), height);
  const int group = GetFreeRadioGroupNumber(c.Window());
  for (const Button& b : set) {
    const int stored = scale ? ScaleAxisButtonChoice(b.command, own) : RotateAxisButtonChoice(b.command, own);
    const int id = c.PictureButton(b.command, b.picture, b.width, b.height, group, stored == AxisLock);
    if (id != 0) {
      GadgetTooltip[std::size_t(id)] = Entry(t, b.entry + entryShift);
      g_panel.axisButtons.emplace_back(b.command, id);
    }
    if (b.endsRow) c.EndRow();
  }
}

// The rows both tools share: the selection level, the axis
// system, its axis choice and the pivot fields. Entries of the tool's
// section: 1 level group, 2..4 objects, facets, points; axisEntry the
// axis-system group and its two choices; pivotEntry the pivot-field group.
// The rotate tool adds the axis-frame level (entry 31).
void BuildCommonRows(ToolColumn& c, const std::vector<std::string>& t, int axisEntry, int pivotEntry, bool scale) {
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

// ---- The material-layer layout ---------------------------------------------------

// The header strip: the tool's title and the two layout tabs (the layer tab
// is hidden at an animation frame). Entries of the header section: 1 title,
// 2 and 3 the tabs, 4..6 their tooltips.
void BuildHeader(ToolColumn& c, int section) {
  const std::vector<std::string> h = Section(section, 6);
  c.Heading(Entry(h, 1));
  c.Group("", UiLineHeightFor(2));
  const int tabs = GetFreeRadioGroupNumber(c.Window());
  g_panel.tabs = {c.RadioButton(C::ObjectsTab, Entry(h, 2), tabs, LayerEditing == 0),
                  c.RadioButton(C::LayerTab, Entry(h, 3), tabs, LayerEditing == 1)};
  if (g_panel.tabs[0]) GadgetTooltip[std::size_t(g_panel.tabs[0])] = Entry(h, CurrentFrame == 0 ? 4 : 6);
  if (g_panel.tabs[1]) GadgetTooltip[std::size_t(g_panel.tabs[1])] = Entry(h, 5);
  if (CurrentFrame != 0 && g_panel.tabs[1]) HideGadget(g_panel.tabs[1]);
}

// The current layer's material is a bitmap material.
bool CurrentLayerIsBitmap() {
  if (CurrentLayerChoice == 0) return false;
  const int material = CurrentLayerObject[2];
  return material >= 1 && std::size_t(material) < MaterialRecords.size() &&
         MaterialRecords[std::size_t(material)].Kind != 0;
}

void LayerComboChosen(bool scale);

// The framed list of the current object's layers, filled.
void BuildLayerCombo(ToolColumn& c, const std::string& caption, const char* name, bool scale) {
  c.Group(caption, UiLineHeight + 10);
  g_panel.layerCombo = c.Combo(name, 3);
  if (g_panel.layerCombo == 0) return;
  ControlEvents events;
  events.click = [scale] { LayerComboChosen(scale); };
  SetControlEvents(g_panel.layerCombo, events);
}

void FinishLayerRows(ToolColumn& c) {
  g_panel.gadgets = c.Made();
  FillMaterialLayerCombo(g_panel.layerCombo);
  ResolveCurrentMaterialLayer();
  // The texture projection panel sits at the foot of the layer layout.
  BuildUVPanel(1, c.NextTop());
}

// Scale tool: the layer's scale (a bitmap material has one for each image
// direction, with the drag's direction choice and the 1:1 button).
void BuildScaleLayerRows(ToolColumn& c) {
  const std::vector<std::string> t = Section(12, 5);
  const std::vector<std::string> tips = Section(13, 3);
  BuildLayerCombo(c, Entry(t, 1), "d7h10Combo", true);
  FillMaterialLayerCombo(g_panel.layerCombo);
  ResolveCurrentMaterialLayer();
  g_panel.bitmapForm = CurrentLayerIsBitmap();
  const char* axes[2] = {"&X ", "&Y "};
  const int ids[2] = {C::ValueX, C::ValueY};
  if (g_panel.bitmapForm) {
    c.Group(Entry(t, 4), UiLineHeightFor(6));
    const int group = GetFreeRadioGroupNumber(c.Window());
    static constexpr int modes[3] = {0, 1, 3};
    for (std::size_t k = 0; k < 3; ++k)
      c.RadioButton(C::LayerScaleModeBase + modes[k], Entry(tips, int(k) + 1), group, LayerScaleMode == modes[k]);
    for (std::size_t k = 0; k < 2; ++k) g_panel.valueFields[k] = c.NumberField(ids[k], axes[k], 1, 2, 0.01);
    g_panel.layerButtons.push_back(c.PushButton(C::Reset, "1:1"));
  } else {
    c.Group(Entry(t, 3), UiLineHeightFor(1));
    g_panel.valueFields[0] = c.NumberField(C::ValueX, Entry(t, 5), 1, 2, 0.01);
  }
  FinishLayerRows(c);
}

// Rotate tool: the layer's axis system and axis choice, the typed angles
// with reset and apply, and the alignment onto the world axes.
void BuildRotateLayerRows(ToolColumn& c) {
  const std::vector<std::string> t = Section(18, 18);
  BuildLayerCombo(c, Entry(t, 1), "d6h10Combo", false);
  c.Group(Entry(t, 3), UiLineHeightFor(2));
  const int axes = GetFreeRadioGroupNumber(c.Window());
  c.RadioButton(C::WorldAxes, Entry(t, 4), axes, AxisSystem == 0);
  c.RadioButton(C::ObjectAxes, Entry(t, 5), axes, AxisSystem == 1);
  // The turn axis as picture buttons, as in the object layout.
  BuildAxisChoiceRows(c, t, false, -14);
  c.Group(Entry(t, 14), UiLineHeightFor(4) + 4);
  const char* names[3] = {"&X ", "&Y ", "&Z "};
  const int ids[3] = {C::ValueX, C::ValueY, C::ValueZ};
  for (std::size_t k = 0; k < 3; ++k)
    g_panel.valueFields[k] = c.NumberField(ids[k], names[k], RotateToolAngles[k], 2, 1.0);
  const auto [reset, apply] = c.PushButtons(C::Reset, Entry(t, 15), C::Apply, Entry(t, 16));
  g_panel.layerButtons.push_back(reset);
  g_panel.layerButtons.push_back(apply);
  c.Group(Entry(t, 17), UiLineHeightFor(1));
  g_panel.layerButtons.push_back(c.PushButton(C::AlignWorld, Entry(t, 18)));
  FinishLayerRows(c);
}

void BuildScalePanel() {
  DeletePanel();
  ToolColumn c;
  if (!c.Ready()) return;
  BuildHeader(c, 7);
  if (LayerEditing == 1) return BuildScaleLayerRows(c);
  const std::vector<std::string> t = Section(8, 32);
  BuildCommonRows(c, t, 11, 14, true);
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
  c.Group(Entry(t, 16), UiLineHeightFor(4) + 4);
  const int ids[3] = {C::ValueX, C::ValueY, C::ValueZ};
  for (std::size_t k = 0; k < 3; ++k)
    g_panel.valueFields[k] = c.NumberField(ids[k], axes[k], ScaleToolFactors[k], 2, 0.1);
  c.PushButtons(C::Reset, Entry(t, 17), C::Apply, Entry(t, 18));
  g_panel.gadgets = c.Made();
  ApplyScaleAxisConstraints();
  ShowSizeFields();
}

void BuildRotatePanel() {
  DeletePanel();
  ToolColumn c;
  if (!c.Ready()) return;
  BuildHeader(c, 14);
  if (LayerEditing == 1) return BuildRotateLayerRows(c);
  const std::vector<std::string> t = Section(15, 34);
  BuildCommonRows(c, t, 11, 14, false);
  c.Group(Entry(t, 5), UiLineHeightFor(2));
  const int group3 = GetFreeRadioGroupNumber(c.Window());
  c.RadioButton(C::RotateWithChildren, Entry(t, 6), group3, RotateParentOnly == 0);
  c.RadioButton(C::RotateParentAlone, Entry(t, 7), group3, RotateParentOnly == 1);
  c.Group(Entry(t, 8), UiLineHeightFor(2));
  const int group4 = GetFreeRadioGroupNumber(c.Window());
  c.RadioButton(C::RotatePivotTool, Entry(t, 9), group4, RotatePivotPerObject == 0);
  c.RadioButton(C::RotatePivotEach, Entry(t, 10), group4, RotatePivotPerObject == 1);
  c.Group(Entry(t, 15), UiLineHeightFor(5) + 8);
  const char* axes[3] = {"&X ", "&Y ", "&Z "};
  const int ids[3] = {C::ValueX, C::ValueY, C::ValueZ};
  for (std::size_t k = 0; k < 3; ++k)
    g_panel.valueFields[k] = c.NumberField(ids[k], axes[k], RotateToolAngles[k], 2, 1.0);
  c.PushButtons(C::Reset, Entry(t, 16), C::Apply, Entry(t, 17));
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

// The axis system and choice of the layout: the rotate tool keeps its own
// for the layer layout; the scale tool's layer layout changes nothing.
void RestoreToolAxisLock(bool scale) {
  if (LayerEditing != 1) {
    AxisLock = RememberedAxisChoice(scale);
  } else if (!scale) {
    AxisSystem = RotateLayerAxisSystem;
    AxisLock = AxisSystem == 1 ? RotateLayerObjectAxisChoice : RotateLayerWorldAxisChoice;
  }
}

// ---- Material-layer layout: fields and commands ----------------------------------

// The layer layout's fields and buttons work only with a current layer.
void UpdateLayerGadgetState() {
  const bool target = HasEditTarget == 1;
  for (int id : g_panel.valueFields)
    if (id != 0) SetGadgetEnabled(id, target);
  for (int id : g_panel.layerButtons) SetGadgetEnabled(id, target);
  UpdateUVPanelState();
}

void ShowLayerFields(bool scale) {
  scale ? ShowLayerScaleFields() : ShowRotateAngleFields();
  UpdateLayerGadgetState();
}

void LayerChanged(int title) {
  SceneModified = 1;
  RedrawViews();
  PushUndoStep(GeneralTexts[std::size_t(title)]);
}

void EnterToolLayerLayout(bool scale) {
  if (LayerEditing == 1 || CurrentFrame != 0) return;
  LayerEditing = 1;
  PendingOffset = {0, 0, 0};
  RestoreToolAxisLock(scale);
  SaveRestoreSelectionMode(true);
  FillMaterialLayerCombo(0);
  ResolveCurrentMaterialLayer();
  RebuildPanel(scale);
  DrawHierarchyBox(1);
  ShowLayerFields(scale);
  RedrawViews();
}

// Back to the object layout; full brings back the selection level kept on
// entering, otherwise whole objects become the selection.
void LeaveToolLayerLayout(bool scale, bool full) {
  if (LayerEditing != 1) return;
  LayerEditing = 0;
  RestoreToolAxisLock(scale);
  if (full) {
    SaveRestoreSelectionMode(false);
  } else {
    if (SelectionMode != 0 || AnySubSelection != 0) ClearSubSelection(true);
    SelectionMode = 0;
  }
  UpdateSelectionBounds();
  RebuildPanel(scale);
  ShowToolPivotFields();
  DrawHierarchyBox(1);
  RedrawViews();
}

void LayerComboChosen(bool scale) {
  if (g_panel.layerCombo == 0) return;
  const int index = SelectedIndex(g_panel.layerCombo);
  if (index < 0 || index + 1 == CurrentLayerChoice) return;
  CurrentLayerChoice = std::int16_t(index + 1);
  // The side panel's picked row follows the list.
  PickedLayerWords[2] = CurrentLayerChoice;
  PendingOffset = {0, 0, 0};
  ResolveCurrentMaterialLayer();
  // A bitmap layer has two scales, a plain one one.
  if (scale && g_panel.bitmapForm != CurrentLayerIsBitmap()) RebuildPanel(scale);
  ShowLayerFields(scale);
  RedrawViews();
}

// The layer layout's refresh: the list, the current layer and the fields
// follow a changed scene.
void RefreshLayerLayout(bool scale) {
  PendingOffset = {0, 0, 0};
  FillMaterialLayerCombo(g_panel.layerCombo);
  ResolveCurrentMaterialLayer();
  if (scale && g_panel.bitmapForm != CurrentLayerIsBitmap()) RebuildPanel(scale);
  ShowLayerFields(scale);
}

// The projection panel's commands go to it; false for the others.
bool PassUvPanelCommand(int command) {
  if (command < UvApplyCommand || command > UvAllEdgesCommand) return false;
  HandleUVPanelCommand(command, GadgetResultNumber, GadgetResultNumber != 0);
  return true;
}

// Commands of the scale tool's layer layout; false for the others.
bool HandleScaleLayerCommand(int command) {
  if (PassUvPanelCommand(command)) return true;
  switch (command) {
    case C::ValueX: case C::ValueY:
      if (HasEditTarget == 1) {
        const int value = CurrentLayerIsBitmap() ? (command == C::ValueX ? 2 : 3) : 1;
        if (SetCurrentLayerScale(value, GadgetResultNumber)) {
          // The step is recorded once no mouse button is held, so a held
          // stepper makes one step.
          SceneModified = 1;
          RedrawViews();
          DragUndoPending = 255;
        }
      }
      ShowLayerScaleFields();
      return true;
    case C::LayerScaleModeBase + 0: case C::LayerScaleModeBase + 1: case C::LayerScaleModeBase + 3:
      LayerScaleMode = std::int16_t(command - C::LayerScaleModeBase);
      return true;
    case C::Reset:
      if (HasEditTarget != 1) return true;
      SetCurrentLayerScale(2, 1.0);
      SetCurrentLayerScale(3, 1.0);
      ShowLayerScaleFields();
      LayerChanged(10);
      return true;
    default: return false;
  }
}

// Commands of the rotate tool's layer layout that differ from the object
// layout's; false for the others (the angle fields and reset are shared).
bool HandleRotateLayerCommand(int command) {
  if (PassUvPanelCommand(command)) return true;
  switch (command) {
    case C::WorldAxes: case C::ObjectAxes:
      if (AxisSystem == (command == C::WorldAxes ? 0 : 1)) return true;
      RotateLayerAxisSystem = command == C::WorldAxes ? 0 : 1;
      RestoreToolAxisLock(false);
      // The other set of axis buttons.
      RebuildPanel(false);
      UpdateLayerGadgetState();
      return true;
    case 40: case 41: case 42: case 43: case 50: case 51: case 52: {
      const bool own = AxisSystem == 1;
      const int choice = RotateAxisButtonChoice(command, own);
      if (choice < 0) return true;
      AxisLock = std::int16_t(choice);
      (own ? RotateLayerObjectAxisChoice : RotateLayerWorldAxisChoice) = std::int16_t(choice);
      return true;
    }
    case C::Apply:
      if (RotateToolAngles == std::array<double, 3>{0, 0, 0}) return true;
      if (TurnCurrentLayerPlacement(false)) LayerChanged(14);
      return true;
    case C::AlignWorld:
      if (TurnCurrentLayerPlacement(true)) LayerChanged(14);
      return true;
    default: return false;
  }
}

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
  // The material-layer layout stays open from the last tool or edit page,
  // at frame 0 only.
  if (CurrentFrame != 0 && LayerEditing == 1) LeaveToolLayerLayout(scale, false);
  // The scale tool has no axis-frame level.
  if (scale) AxisEditing = 0;
  RestoreToolAxisLock(scale);
  build();
  refresh();
  if (LayerEditing != 1) ShowToolPivotFields();
  DragUndoPending = ScaleUndoPending = 0;
  ModeLoopHooks hooks;
  hooks.command = handler;
  hooks.refresh = refresh;
  hooks.pass = [scale] { ServeToolUndoSteps(scale, false); };
  RunModeLoop(hooks);
  // A change that still waits for its step keeps it.
  ServeToolUndoSteps(scale, true);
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

int GetScaleConstraintKind() {
  const int a = ActiveObject();
  if (a == 0) return 0;
  const int kind = ObjectKind[a];
  if (kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 6) return kind;
  // A bone keeps its proportions in world axes.
  if (kind == KindMesh && ObjectRecords[std::size_t(a)].BoneKind != 0 && AxisSystem == 0) return 1;
  return 0;
}

void KeepScaleFactorsConsistent(int which) {
  std::array<double, 3>& f = ScaleToolFactors;
  if (AxisSystem != 1) {
    if (which != 0) ShowScaleFactorFields();
    return;
  }
  if (ActiveObject() == 0) return;
  const int kind = GetScaleConstraintKind();
  if (kind == 1 || kind == 2) {
    // Spheres and discs scale alike on all three axes.
    if (which != 0) f.fill(f[std::size_t(which - 1)]);
    else if (!(f[0] == f[1] && f[1] == f[2])) f = {1, 1, 1};
  } else if (kind == 3 || kind == 4 || kind == 6) {
    // Cylinders keep X and Z alike.
    if (which == 1) f[2] = f[0];
    else if (which == 3) f[0] = f[2];
    else if (which == 2 && f[0] != f[2]) f[0] = f[2] = 1;
    else if (which == 0 && f[2] != f[0]) f = {1, 1, 1};
  } else if (which == 0) {
    return;
  }
  ShowScaleFactorFields();
}

void ScaleToTypedSize(int axis) {
  if (HasEditTarget != 1 || axis < 0 || axis > 2) return ShowSizeFields();
  GadgetResultNumber = ClampTypedSize(GadgetResultNumber);
  const bool own = AxisSystem == 1;
  const Bounds6& b = own ? ObjectAxesBounds : SelectionBounds;
  const std::size_t k = std::size_t(axis);
  const double factor = FactorForSize(GadgetResultNumber, b[2 * k + 1] - b[2 * k]);
  if (factor == 1.0) return ShowSizeFields();
  ScaleToolFactors = {1, 1, 1};
  const int kind = GetScaleConstraintKind();
  if (kind == 1 || kind == 2) {
    ScaleToolFactors.fill(factor);
  } else if (own && (kind == 3 || kind == 4 || kind == 6) && axis != 1) {
    ScaleToolFactors[0] = ScaleToolFactors[2] = factor;
  } else {
    ScaleToolFactors[k] = factor;
  }
  InteractiveRedraw = 1;
  const bool done = ScaleSelectionWithBoundCheck();
  InteractiveRedraw = 0;
  if (done) {
    UpdateDerivedGeometry(0);
    SceneModified = 1;
    // Recorded once no mouse button is held: a held stepper makes one step.
    ScaleUndoPending = 255;
  }
  UpdateBoundsKeepingPivot();
  RedrawViews();
  DrawHierarchyBox(1);
  ShowScaleFactorFields();
  ShowSizeFields();
}

void ApplyScaleAxisConstraints() {
  if (LayerEditing == 1 || SelectionMode != 0 || ActiveObject() == 0) return;
  const bool own = AxisSystem == 1;
  const int kind = ObjectKind[ActiveObject()];
  const bool bone = ObjectRecords[std::size_t(ActiveObject())].BoneKind != 0;
  int check = 0;
  if (AxisLock != 3 && (kind == 1 || kind == 2 || (!own && bone))) {
    AxisLock = 3;
    (own ? ScaleObjectAxisChoice : ScaleWorldAxisChoice) = 3;
    check = own ? 43 : 54;
  }
  if (kind == 3 || kind == 4 || kind == 6) {
    if (!(AxisLock == 3 || (own && (AxisLock == 1 || AxisLock == 5)))) {
      AxisLock = 3;
      ScaleObjectAxisChoice = 3;
    }
    check = !own ? 54 : AxisLock == 1 ? 41 : AxisLock == 5 ? 45 : 43;
  }
  for (const auto& [command, id] : g_panel.axisButtons) {
    if (command == check) SelectRadioGadget(id, 1);
    if (!own) continue;
    // Own axes offer only the choices the kind can take.
    bool enabled = true;
    if (kind == 1 || kind == 2) enabled = command == 43;
    else if (kind == 3 || kind == 4 || kind == 6) enabled = command == 41 || command == 43 || command == 45;
    SetGadgetEnabled(id, enabled ? 1 : 0);
  }
}

void ServeToolUndoSteps(bool scale, bool leaving) {
  if (!leaving && MouseButtonsDown() != 0) return;
  if (DragUndoPending != 0) {
    DragUndoPending = 0;
    if (!scale && ShowAsBox == 1) RedrawViews();
    // The scale tool's layer values (text 10); the rotate tool's key angle.
    PushUndoStep(GeneralTexts[scale ? 10 : 73]);
  }
  if (ScaleUndoPending != 0) {
    ScaleUndoPending = 0;
    if (ShowAsBox == 1) RedrawViews();
    PushUndoStep(GeneralTexts[9]);
  }
}

void ShowLayerScaleFields() {
  if (g_panel.valueFields[0] == 0) return;
  const bool target = HasEditTarget == 1;
  if (g_panel.bitmapForm) {
    SetFieldGadgetText(g_panel.valueFields[0], FormatReal(target ? GetCurrentLayerScale(2) : 1.0, 2));
    SetFieldGadgetText(g_panel.valueFields[1], FormatReal(target ? GetCurrentLayerScale(3) : 1.0, 2));
  } else {
    SetFieldGadgetText(g_panel.valueFields[0], FormatReal(target ? GetCurrentLayerScale(1) : 1.0, 2));
  }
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

double ClampLayerScale(double value) { return std::clamp(value, 0.01, 9999.99); }

double GetCurrentLayerScale(int value) {
  MaterialLayerEntry entry;
  if (!GetCurrentLayerPlacement(entry)) return 1.0;
  return value == 2 ? entry.BitmapScale1 : value == 3 ? entry.BitmapScale2 : entry.Scale;
}

bool SetCurrentLayerScale(int value, double scale) {
  MaterialLayerEntry entry;
  if (HasEditTarget != 1 || !GetCurrentLayerPlacement(entry)) return false;
  float& kept = value == 2 ? entry.BitmapScale1 : value == 3 ? entry.BitmapScale2 : entry.Scale;
  kept = float(ClampLayerScale(scale));
  return SetCurrentLayerPlacement(entry);
}

namespace {

std::array<double, 3> AxisLengths(const MaterialLayerEntry& e) {
  std::array<double, 3> lengths{};
  const std::array<const Coords3*, 3> axes = {&e.Axis1, &e.Axis2, &e.Axis3};
  for (std::size_t k = 0; k < 3; ++k) {
    const Coords3& a = *axes[k];
    lengths[k] = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  }
  return lengths;
}

}  // namespace

bool TurnCurrentLayerBy(const Matrix3x3& turn) {
  MaterialLayerEntry entry;
  if (HasEditTarget != 1 || !GetCurrentLayerPlacement(entry)) return false;
  for (Coords3* a : {&entry.Axis1, &entry.Axis2, &entry.Axis3}) *a = Apply(turn, *a);
  return SetCurrentLayerPlacement(entry);
}

bool TurnCurrentLayerByAngles(const std::array<double, 3>& angles, bool ownAxes) {
  MaterialLayerEntry entry;
  if (HasEditTarget != 1 || !GetCurrentLayerPlacement(entry)) return false;
  Matrix3x3 turn = TypedAnglesTurn(angles);
  if (ownAxes) {
    // The angles about the layer's own axes: F T F^-1, with F the layer's
    // unit axes as columns (its axes are at right angles).
    const std::array<const Coords3*, 3> axes = {&entry.Axis1, &entry.Axis2, &entry.Axis3};
    const std::array<double, 3> lengths = AxisLengths(entry);
    Matrix3x3 frame, inverse;
    for (int k = 1; k <= 3; ++k) {
      const Coords3& a = *axes[std::size_t(k - 1)];
      const double length = lengths[std::size_t(k - 1)];
      if (length <= 0) return false;
      for (int r = 1; r <= 3; ++r) {
        frame(r, k) = a[std::size_t(r - 1)] / length;
        inverse(k, r) = frame(r, k);
      }
    }
    turn = Product(Product(frame, turn), inverse);
  }
  return TurnCurrentLayerBy(turn);
}

bool TurnCurrentLayerPlacement(bool align) {
  if (!align) return TurnCurrentLayerByAngles(RotateToolAngles, AxisSystem == 1);
  MaterialLayerEntry entry;
  if (HasEditTarget != 1 || !GetCurrentLayerPlacement(entry)) return false;
  // Each axis onto its world axis, its length kept.
  const std::array<double, 3> lengths = AxisLengths(entry);
  std::array<Coords3*, 3> axes = {&entry.Axis1, &entry.Axis2, &entry.Axis3};
  for (std::size_t k = 0; k < 3; ++k) {
    Coords3 onto{};
    onto[k] = lengths[k];
    *axes[k] = onto;
  }
  return SetCurrentLayerPlacement(entry);
}

double ClampScaleFactor(double value) { return std::clamp(value, 0.01, 99.99); }
double ClampTypedSize(double value) { return std::clamp(value, 0.0001, double(WorldLimit)); }
double FactorForSize(double size, double extent) { return std::fabs(extent) > 1e-9 ? size / extent : 1.0; }

void HandleScaleToolCommand(int command) {
  if (command == ModeChangeCommand) return LeaveOnModeChange();
  if (ModeLoopMessage != CommandMessage) return;
  if (command == C::ObjectsTab) return LeaveToolLayerLayout(true, true);
  if (command == C::LayerTab) return EnterToolLayerLayout(true);
  if (LayerEditing == 1) {
    HandleScaleLayerCommand(command);
    return;
  }
  if (HandleCommonCommand(command, true)) return ApplyScaleAxisConstraints();
  switch (command) {
    case C::ScaleWithChildren: case C::ScaleParentAlone: ScaleParentOnly = command == C::ScaleParentAlone; break;
    case C::ScalePivotTool: case C::ScalePivotEach:
      ScalePivotPerObject = command == C::ScalePivotEach;
      RedrawViews();
      break;
    case C::ValueX: case C::ValueY: case C::ValueZ: {
      const std::size_t k = std::size_t((command - C::ValueX) / 3);
      ScaleToolFactors[k] = ClampScaleFactor(GadgetResultNumber);
      KeepScaleFactorsConsistent(int(k) + 1);
      break;
    }
    case C::Reset:
      ScaleToolFactors = {1, 1, 1};
      ShowScaleFactorFields();
      break;
    case C::Apply:
      KeepScaleFactorsConsistent(0);
      if (ScaleToolFactors == std::array<double, 3>{1, 1, 1}) break;
      AfterTransform(ScaleSelectionWithBoundCheck(), 9);
      ShowSizeFields();
      break;
    case C::SizeX: case C::SizeY: case C::SizeZ:
      if (ActiveObject() == 0 && AxisSystem == 1) return ShowSizeFields();
      ScaleToTypedSize(command - C::SizeX);
      break;
    default: break;
  }
  // Constrained kinds keep the uniform choice whatever was picked.
  ApplyScaleAxisConstraints();
}

void HandleRotateToolCommand(int command) {
  if (command == ModeChangeCommand) return LeaveOnModeChange();
  if (ModeLoopMessage != CommandMessage) return;
  if (command == C::ObjectsTab) return LeaveToolLayerLayout(false, true);
  if (command == C::LayerTab) return EnterToolLayerLayout(false);
  if (LayerEditing == 1 && HandleRotateLayerCommand(command)) return;
  if (LayerEditing != 1 && HandleCommonCommand(command, false)) return;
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
      if (turned) {
        // Recorded once no mouse button is held: a held stepper makes one
        // step.
        UpdateDerivedGeometry(0);
        UpdateBoundsKeepingPivot();
        RedrawViews();
        SceneModified = 1;
        DragUndoPending = 255;
      }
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
    if (LayerEditing == 1) return RefreshLayerLayout(true);
    RefreshScaleTool();
    ApplyScaleAxisConstraints();
    ShowSizeFields();
  });
}

void RunRotateToolWithPanel() {
  RunToolLoop(false, BuildRotatePanel, HandleRotateToolCommand, [] {
    if (LayerEditing == 1) return RefreshLayerLayout(false);
    RefreshRotateTool();
    // The key-angle group is there at animation frames only.
    if (g_panel.atAnimationFrame != (CurrentFrame > 0)) BuildRotatePanel();
    else ShowKeyAngleField();
  });
}

}  // namespace hv
