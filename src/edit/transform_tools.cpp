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
  std::vector<std::pair<int, int>> commands;     // (command, gadget) of every gadget with a command
  std::array<std::string, 2> tabTips;            // the objects tab's tooltips at frame 0 and at a frame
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

// One button of the axis-choice rows.
struct AxisButton {
  int command;
  const char* picture;
  int width, height;
  bool endsRow;
};

// The axis-choice buttons of a tool in one axis system, in their order.
std::span<const AxisButton> AxisButtonSet(bool scale, bool own) {
  static constexpr AxisButton scaleWorld[] = {{50, "ws1.BMP", 26, 26, false}, {51, "ws2.BMP", 26, 26, false},
                                              {52, "ws3.BMP", 26, 26, false}, {53, "ws4.BMP", 26, 26, false},
                                              {54, "ws5.BMP", 26, 26, true}};
  // The single axes over the planes, the uniform choice beside the axes.
  static constexpr AxisButton scaleOwn[] = {{40, "as1.BMP", 28, 17, false}, {41, "as2.BMP", 28, 17, false},
                                            {42, "as3.BMP", 28, 17, false}, {43, "move4.BMP", 28, 28, true},
                                            {44, "as4.BMP", 28, 17, false}, {45, "as5.BMP", 28, 17, false},
                                            {46, "as6.BMP", 28, 17, true}};
  static constexpr AxisButton rotateWorld[] = {{50, "MOVE1.BMP", 28, 28, false}, {51, "MOVE2.BMP", 28, 28, false},
                                               {52, "MOVE3.BMP", 28, 28, false}, {43, "ROT2.BMP", 28, 28, true}};
  static constexpr AxisButton rotateOwn[] = {{40, "SCALE3.BMP", 28, 28, false}, {41, "SCALE4.BMP", 28, 28, false},
                                             {42, "SCALE5.BMP", 28, 28, true}};
  if (scale) return own ? std::span<const AxisButton>(scaleOwn) : scaleWorld;
  return own ? std::span<const AxisButton>(rotateOwn) : rotateWorld;
}

int AxisRowsHeight(std::span<const AxisButton> set) {
  int height = 0, rowHeight = 0;
  for (const AxisButton& b : set) {
    rowHeight = std::max(rowHeight, b.height + 4);
    if (b.endsRow) height += std::exchange(rowHeight, 0);
  }
  return height;
}

constexpr int PictureSize = 28;  // the square picture buttons of the panels

// The axis-system group: the world and object axes buttons (without the
// world one when `worldButton` is false), the hint under them, and the
// axis-choice rows of the system in force, checked at the running choice
// (AxisLock). Entries from `first`, the group's label: +1 and +2 the
// systems' tooltips, +3 the hint, from +4 the world choices' tooltips and
// after them the object choices'.
void BuildAxisSystemGroup(ToolColumn& c, const std::vector<std::string>& t, int first, bool scale, bool worldButton) {
  const bool own = AxisSystem == 1;
  const std::span<const AxisButton> set = AxisButtonSet(scale, own);
  c.Group(Entry(t, first), PictureSize + 4 + UiLineHeight + 2 + AxisRowsHeight(set));
  std::vector<PictureChoice> systems;
  if (worldButton) systems.push_back({C::WorldAxes, "waxis.bmp", Entry(t, first + 1), !own});
  systems.push_back({C::ObjectAxes, "obaxis.bmp", Entry(t, first + 2), own});
  c.PictureRow(systems, PictureSize, PictureSize, GetFreeRadioGroupNumber(c.Window()));
  c.Text(Entry(t, first + 3));
  const int group = GetFreeRadioGroupNumber(c.Window());
  int entry = first + 4 + (own ? int(AxisButtonSet(scale, false).size()) : 0);
  for (const AxisButton& b : set) {
    const int stored = scale ? ScaleAxisButtonChoice(b.command, own) : RotateAxisButtonChoice(b.command, own);
    const int id = c.PictureButton(b.command, b.picture, b.width, b.height, group, stored == AxisLock);
    if (id != 0) {
      GadgetTooltip[std::size_t(id)] = Entry(t, entry);
      g_panel.axisButtons.emplace_back(b.command, id);
    }
    ++entry;
    if (b.endsRow) c.EndRow();
  }
}

// A framed row of picture radio buttons.
void PictureGroup(ToolColumn& c, const std::string& caption, const std::vector<PictureChoice>& choices) {
  c.Group(caption, PictureSize + 4);
  c.PictureRow(choices, PictureSize, PictureSize, GetFreeRadioGroupNumber(c.Window()));
}

// The pivot fields' group.
void BuildPivotFields(ToolColumn& c, const std::string& caption) {
  c.Group(caption, UiLineHeightFor(3));
  const char* axes[3] = {"X ", "Y ", "Z "};
  const int ids[3] = {C::PivotX, C::PivotY, C::PivotZ};
  for (std::size_t k = 0; k < 3; ++k) g_panel.pivotFields[k] = c.NumberField(ids[k], axes[k], ToolPivot[k], 1, 1.0);
}

// The panel's gadgets by command, once it is built.
void KeepPanelGadgets(const ToolColumn& c) {
  g_panel.gadgets = c.Made();
  for (int id : g_panel.gadgets) {
    const int row = GadgetRegistryRow(id);
    const int command = row > 0 ? GadgetRegistry[std::size_t(row)][RegistryCommand] : 0;
    if (command != 0) g_panel.commands.emplace_back(command, id);
  }
}

int PanelGadget(int command) {
  for (const auto& [c, id] : g_panel.commands)
    if (c == command) return id;
  return 0;
}

void EnableCommand(int command, bool enabled) {
  if (const int id = PanelGadget(command)) SetGadgetEnabled(id, enabled ? 1 : 0);
}

void CheckCommand(int command) {
  if (const int id = PanelGadget(command)) SelectRadioGadget(id, 1);
}

void ShowCommand(int command, bool shown) {
  if (const int id = PanelGadget(command)) shown ? ShowGadget(id) : HideGadget(id);
}

void ShowKeyAngleField();

// ---- The material-layer layout ---------------------------------------------------

// The header strip: the tool's title and the two layout tabs (the layer tab
// is hidden at an animation frame). Entries of the header section: 1 title,
// 2 and 3 the tabs, 4..6 their tooltips.
void UpdateHeaderTabs();

void BuildHeader(ToolColumn& c, int section) {
  const std::vector<std::string> h = Section(section, 6);
  c.Heading(Entry(h, 1));
  c.Group("", UiLineHeightFor(2));
  const int tabs = GetFreeRadioGroupNumber(c.Window());
  g_panel.tabs = {c.RadioButton(C::ObjectsTab, Entry(h, 2), tabs, LayerEditing == 0),
                  c.RadioButton(C::LayerTab, Entry(h, 3), tabs, LayerEditing == 1)};
  g_panel.tabTips = {Entry(h, 4), Entry(h, 6)};
  if (g_panel.tabs[1]) GadgetTooltip[std::size_t(g_panel.tabs[1])] = Entry(h, 5);
  UpdateHeaderTabs();
}

// At an animation frame the layer tab is hidden and the objects tab says
// that keys are set.
void UpdateHeaderTabs() {
  const bool frame = CurrentFrame != 0;
  if (g_panel.tabs[0]) GadgetTooltip[std::size_t(g_panel.tabs[0])] = g_panel.tabTips[frame ? 1 : 0];
  if (g_panel.tabs[1]) frame ? HideGadget(g_panel.tabs[1]) : ShowGadget(g_panel.tabs[1]);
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
  KeepPanelGadgets(c);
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
    c.Group(Entry(t, 4), PictureSize + 4 + UiLineHeightFor(3));
    const int b = C::LayerScaleModeBase;
    c.PictureRow({{b, "SCALE3.BMP", Entry(tips, 1), LayerScaleMode == 0},
                  {b + 1, "SCALE4.BMP", Entry(tips, 2), LayerScaleMode == 1},
                  {b + 3, "MOVE4.BMP", Entry(tips, 3), LayerScaleMode == 3}},
                 PictureSize, PictureSize, GetFreeRadioGroupNumber(c.Window()));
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
  BuildAxisSystemGroup(c, t, 3, false, true);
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
  const std::vector<std::string> t = Section(8, 38);
  // At an animation frame the keys choice takes the children's place and
  // world axes are not offered.
  const bool frame = g_panel.atAnimationFrame = CurrentFrame > 0;
  PictureGroup(c, Entry(t, 1), {{C::LevelObjects, "SelOb.bmp", Entry(t, 2), SelectionMode == 0},
                                {C::LevelFacets, "SelFac.bmp", Entry(t, 3), SelectionMode == 2},
                                {C::LevelPoints, "SelPnt.bmp", Entry(t, 4), SelectionMode == 1}});
  if (!frame)
    PictureGroup(c, Entry(t, 5), {{C::ScaleWithChildren, "parchild.bmp", Entry(t, 6), ScaleParentOnly == 0},
                                  {C::ScaleParentAlone, "parnochild.bmp", Entry(t, 7), ScaleParentOnly == 1}});
  else
    PictureGroup(c, Entry(t, 8), {{C::ScaleKeysAlone, "scaleabs.bmp", Entry(t, 9), ScaleKeysRelative == 0},
                                  {C::ScaleKeysLater, "scalerel.bmp", Entry(t, 10), ScaleKeysRelative == 1}});
  // In own axes the pivot is the object's origin, nothing to choose.
  if (AxisSystem == 1)
    PictureGroup(c, Entry(t, 11), {{0, "gsc3.bmp", Entry(t, 14), true}});
  else
    PictureGroup(c, Entry(t, 11), {{C::ScalePivotTool, "gsc1.bmp", Entry(t, 12), ScalePivotPerObject == 0},
                                   {C::ScalePivotEach, "gsc2.bmp", Entry(t, 13), ScalePivotPerObject == 1}});
  BuildAxisSystemGroup(c, t, 15, true, !frame);
  BuildPivotFields(c, Entry(t, 31));
  c.Group(Entry(t, 33), UiLineHeightFor(3));
  const char* axes[3] = {"&X ", "&Y ", "&Z "};
  const int sizeIds[3] = {C::SizeX, C::SizeY, C::SizeZ};
  for (std::size_t k = 0; k < 3; ++k) g_panel.sizeFields[k] = c.NumberField(sizeIds[k], axes[k], 0, 1, 1.0);
  c.Group(Entry(t, 34), UiLineHeightFor(4) + 4);
  const int ids[3] = {C::ValueX, C::ValueY, C::ValueZ};
  for (std::size_t k = 0; k < 3; ++k)
    g_panel.valueFields[k] = c.NumberField(ids[k], axes[k], ScaleToolFactors[k], 2, 0.1);
  c.PushButtons(C::Reset, Entry(t, 35), C::Apply, Entry(t, 36));
  KeepPanelGadgets(c);
  UpdateScaleToolbarState();
  ShowSizeFields();
}

void BuildRotatePanel() {
  DeletePanel();
  ToolColumn c;
  if (!c.Ready()) return;
  BuildHeader(c, 14);
  if (LayerEditing == 1) {
    BuildRotateLayerRows(c);
    return UpdateRotateToolbarState();
  }
  const std::vector<std::string> t = Section(15, 35);
  const bool frame = g_panel.atAnimationFrame = CurrentFrame > 0;
  const bool frameLevel = AxisEditing == 1;
  PictureGroup(c, Entry(t, 1), {{C::LevelObjects, "SelOb.bmp", Entry(t, 2), SelectionMode == 0 && !frameLevel},
                                {C::LevelFacets, "SelFac.bmp", Entry(t, 3), SelectionMode == 2},
                                {C::LevelPoints, "SelPnt.bmp", Entry(t, 4), SelectionMode == 1},
                                {C::LevelAxisFrame, "obaxis.bmp", Entry(t, 5), SelectionMode == 0 && frameLevel}});
  if (!frame)
    PictureGroup(c, Entry(t, 6), {{C::RotateWithChildren, "parchild.bmp", Entry(t, 7), RotateParentOnly == 0},
                                  {C::RotateParentAlone, "parnochild.bmp", Entry(t, 8), RotateParentOnly == 1}});
  else
    PictureGroup(c, Entry(t, 9), {{C::RotateKeysAlone, "rotabs.bmp", Entry(t, 10), RotateKeysRelative == 0},
                                  {C::RotateKeysLater, "rotrel.bmp", Entry(t, 11), RotateKeysRelative == 1}});
  // The tool pivot's picture follows the axis system; at an animation frame
  // only each object's own origin is offered.
  std::vector<PictureChoice> pivots;
  const bool own = AxisSystem == 1;
  if (!frame)
    pivots.push_back({C::RotatePivotTool, own ? "grot3.bmp" : "grot1.bmp", Entry(t, own ? 14 : 13),
                      RotatePivotPerObject == 0});
  pivots.push_back({C::RotatePivotEach, "grot2.bmp", Entry(t, 15), RotatePivotPerObject == 1});
  PictureGroup(c, Entry(t, 12), pivots);
  BuildAxisSystemGroup(c, t, 16, false, true);
  BuildPivotFields(c, Entry(t, 27));
  c.Group(Entry(t, 28), UiLineHeightFor(4) + 4);
  const char* axes[3] = {"&X ", "&Y ", "&Z "};
  const int ids[3] = {C::ValueX, C::ValueY, C::ValueZ};
  for (std::size_t k = 0; k < 3; ++k)
    g_panel.valueFields[k] = c.NumberField(ids[k], axes[k], RotateToolAngles[k], 2, 1.0);
  c.PushButtons(C::Reset, Entry(t, 29), C::Apply, Entry(t, 30));
  // At an animation frame: the angle of the active object's rotation key
  // at this frame.
  if (frame) {
    c.Group(Entry(t, 31), UiLineHeightFor(2));
    g_panel.keyAngleField = c.NumberField(C::KeyAngle, Entry(t, 32), 0, 2, 1.0);
    g_panel.reverseKeyButton = c.PushButton(C::ReverseKey, Entry(t, 33));
  }
  c.Group(Entry(t, 34), UiLineHeightFor(1));
  c.PushButton(C::AlignWorld, Entry(t, 35));
  KeepPanelGadgets(c);
  UpdateRotateToolbarState();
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

void BuildScaleToolPanel() { BuildScalePanel(); }
void BuildRotateToolPanel() { BuildRotatePanel(); }
void DeleteToolPanel() { DeletePanel(); }
int ToolPanelGadget(int command) { return PanelGadget(command); }

void UpdateScaleToolbarState() {
  if (g_panel.gadgets.empty() || LayerEditing == 1) return;
  UpdateHeaderTabs();
  const bool frame = CurrentFrame != 0, own = AxisSystem == 1, objects = SelectionMode == 0;
  const bool target = HasEditTarget == 1;
  // Facets and points are edited at frame 0 only.
  ShowCommand(C::LevelFacets, !frame);
  ShowCommand(C::LevelPoints, !frame);
  // Points and facets leave the children alone.
  if (!frame) {
    if (!objects) {
      ScaleParentOnly = 0;
      CheckCommand(C::ScaleWithChildren);
    }
    EnableCommand(C::ScaleWithChildren, objects);
    EnableCommand(C::ScaleParentAlone, objects);
  }
  ApplyScaleAxisConstraints();
  // Points and facets are scaled about the tool pivot.
  if (!own) {
    if (!objects) {
      ScalePivotPerObject = 0;
      CheckCommand(C::ScalePivotTool);
    }
    EnableCommand(C::ScalePivotEach, objects);
  }
  for (int command : {C::SizeX, C::SizeY, C::SizeZ}) EnableCommand(command, target && ActiveObject() != 0);
  const bool pivotTyped = !own && target && ScalePivotPerObject != 1;
  for (int command : {C::PivotX, C::PivotY, C::PivotZ}) EnableCommand(command, pivotTyped);
  EnableCommand(C::Apply, target);
}

void UpdateRotateToolbarState() {
  if (g_panel.gadgets.empty()) return;
  UpdateHeaderTabs();
  const bool target = HasEditTarget == 1;
  if (LayerEditing == 1) {
    EnableCommand(C::AlignWorld, target);
    EnableCommand(C::Apply, target);
    return UpdateUVPanelState();
  }
  const bool frame = CurrentFrame != 0, own = AxisSystem == 1, objects = SelectionMode == 0;
  const bool axisFrame = AxisEditing == 1;
  const int a = ActiveObject();
  for (int command : {C::LevelFacets, C::LevelPoints, C::LevelAxisFrame}) ShowCommand(command, !frame);
  // Points, facets and the own axis frame leave the children alone.
  if (!frame) {
    const bool alone = !objects || axisFrame;
    if (alone) {
      RotateParentOnly = 0;
      CheckCommand(C::RotateWithChildren);
    }
    EnableCommand(C::RotateWithChildren, !alone);
    EnableCommand(C::RotateParentAlone, !alone);
  }
  ShowKeyAngleField();
  // Points and facets turn about the tool pivot.
  if (!objects) {
    RotatePivotPerObject = 0;
    CheckCommand(C::RotatePivotTool);
  }
  const bool pivotTyped = !own && target && !axisFrame && RotatePivotPerObject == 0;
  for (int command : {C::PivotX, C::PivotY, C::PivotZ}) EnableCommand(command, pivotTyped);
  // The own axis frame turns in own axes about its origin.
  EnableCommand(C::WorldAxes, !axisFrame);
  EnableCommand(C::RotatePivotTool, !axisFrame);
  EnableCommand(C::RotatePivotEach, !axisFrame && objects);
  // The axis frame of a bone or a cylinder turns about its own Y axis only.
  const bool yOnly = axisFrame && a != 0 &&
                     (ObjectRecords[std::size_t(a)].BoneKind != 0 || ObjectKind[a] == 3 || ObjectKind[a] == 4 ||
                      ObjectKind[a] == 6);
  const int x = own ? PanelGadget(40) : 0;
  if (yOnly && x != 0 && GadgetEnabled[std::size_t(x)] != 0) {
    if (AxisLock != 1) {
      CheckCommand(41);
      AxisLock = RotateObjectAxisChoice = 1;
    }
    RotateToolAngles[0] = RotateToolAngles[2] = 0;
    for (int command : {40, 42, C::ValueX, C::ValueZ}) EnableCommand(command, false);
    for (int k : {0, 2})
      if (g_panel.valueFields[std::size_t(k)] != 0) SetFieldGadgetText(g_panel.valueFields[std::size_t(k)], "0.00");
  } else if (!yOnly && x != 0 && GadgetEnabled[std::size_t(x)] == 0) {
    for (int command : {40, 42, C::ValueX, C::ValueZ}) EnableCommand(command, true);
  }
  EnableCommand(C::Apply, target && !(axisFrame && a == 0));
  EnableCommand(C::AlignWorld, target && AnySubSelection == 0);
}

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
  if (LayerEditing == 1) return;
  const bool own = AxisSystem == 1;
  const int a = ActiveObject();
  const int kind = a != 0 ? ObjectKind[a] : 0;
  const bool cylinder = kind == 3 || kind == 4 || kind == 6;
  if (a != 0 && SelectionMode == 0) {
    const bool bone = ObjectRecords[std::size_t(a)].BoneKind != 0;
    int check = 0;
    if (AxisLock != 3 && (kind == 1 || kind == 2 || (!own && bone))) {
      AxisLock = 3;
      (own ? ScaleObjectAxisChoice : ScaleWorldAxisChoice) = 3;
      check = own ? 43 : 54;
    }
    if (cylinder) {
      if (!(AxisLock == 3 || (own && (AxisLock == 1 || AxisLock == 5)))) {
        AxisLock = 3;
        ScaleObjectAxisChoice = 3;
      }
      check = !own ? 54 : AxisLock == 1 ? 41 : AxisLock == 5 ? 45 : 43;
    }
    for (const auto& [command, id] : g_panel.axisButtons)
      if (command == check) SelectRadioGadget(id, 1);
  }
  if (!own) return;
  // Own axes offer only the choices the active object's kind can take.
  for (const auto& [command, id] : g_panel.axisButtons) {
    bool enabled = true;
    if (kind == 1 || kind == 2) enabled = command == 43;
    else if (cylinder) enabled = command == 41 || command == 43 || command == 45;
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
    SetFieldGadgetText(g_panel.valueFields[0], FormatReal(target ? GetMaterialLayerScale(2) : 1.0, 2));
    SetFieldGadgetText(g_panel.valueFields[1], FormatReal(target ? GetMaterialLayerScale(3) : 1.0, 2));
  } else {
    SetFieldGadgetText(g_panel.valueFields[0], FormatReal(target ? GetMaterialLayerScale(1) : 1.0, 2));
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

bool SetCurrentLayerScale(int value, double scale) {
  return HasEditTarget == 1 && SetMaterialLayerScale(value, ClampLayerScale(scale));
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

namespace {

void ScaleToolCommand(int command) {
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
    case C::ScaleKeysAlone: case C::ScaleKeysLater: ScaleKeysRelative = command == C::ScaleKeysLater; break;
    case C::ScalePivotTool: case C::ScalePivotEach:
      ScalePivotPerObject = command == C::ScalePivotEach;
      ShowToolPivotFields();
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

void RotateToolCommand(int command) {
  if (command == ModeChangeCommand) return LeaveOnModeChange();
  if (ModeLoopMessage != CommandMessage) return;
  if (command == C::ObjectsTab) return LeaveToolLayerLayout(false, true);
  if (command == C::LayerTab) return EnterToolLayerLayout(false);
  if (LayerEditing == 1 && HandleRotateLayerCommand(command)) return;
  if (LayerEditing != 1 && HandleCommonCommand(command, false)) return;
  switch (command) {
    case C::RotateWithChildren: case C::RotateParentAlone: RotateParentOnly = command == C::RotateParentAlone; break;
    case C::RotateKeysAlone: case C::RotateKeysLater: RotateKeysRelative = command == C::RotateKeysLater; break;
    case C::RotatePivotTool: case C::RotatePivotEach:
      RotatePivotPerObject = command == C::RotatePivotEach;
      ShowToolPivotFields();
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

}  // namespace

// The panel's rules follow every command.
void HandleScaleToolCommand(int command) {
  ScaleToolCommand(command);
  UpdateScaleToolbarState();
}

void HandleRotateToolCommand(int command) {
  RotateToolCommand(command);
  UpdateRotateToolbarState();
}

void RunScaleToolWithPanel() {
  RunToolLoop(true, BuildScalePanel, HandleScaleToolCommand, [] {
    if (LayerEditing == 1) return RefreshLayerLayout(true);
    RefreshScaleTool();
    // The keys choice and the axis buttons differ at animation frames.
    if (g_panel.atAnimationFrame != (CurrentFrame > 0)) return BuildScalePanel();
    UpdateScaleToolbarState();
    ShowSizeFields();
  });
}

void RunRotateToolWithPanel() {
  RunToolLoop(false, BuildRotatePanel, HandleRotateToolCommand, [] {
    if (LayerEditing == 1) return RefreshLayerLayout(false);
    RefreshRotateTool();
    // The key-angle group is there at animation frames only.
    if (g_panel.atAnimationFrame != (CurrentFrame > 0)) BuildRotatePanel();
    else UpdateRotateToolbarState();
  });
}

}  // namespace hv
