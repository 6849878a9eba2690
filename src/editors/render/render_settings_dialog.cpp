// The render settings dialog (render_settings_dialog.h).
//
// Contents: presets / gadget tables / building / values / commands / dialog
#include "editors/render/render_settings_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/requests.h"
#include "core/scene.h"
#include "editors/object/object_picker.h"
#include "platform/controls.h"
#include "render/hooks.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "scenetree/hierarchy_box.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

// ---- Presets ------------------------------------------------------------------

const std::array<RenderSizePreset, 21> RenderSizePresets = {{
    {"160 * 120", 160, 120},
    {"240 * 180", 240, 180},
    {"320 * 240", 320, 240},
    {"384 * 288", 384, 288},
    {"428 * 240  (16:9)", 428, 240},
    {"480 * 360", 480, 360},
    {"640 * 480  NTSC", 640, 480},
    {"642 * 360  (16:9)", 642, 360},
    {"720 * 486  NTSC D1", 720, 486},
    {"720 * 576  PAL D1", 720, 576},
    {"768 * 576  PAL", 768, 576},
    {"800 * 600", 800, 600},
    {"856 * 480  (16:9)", 856, 480},
    {"960 * 540  (16:9)", 960, 540},
    {"1024 * 576  (16:9)", 1024, 576},
    {"1024 * 768", 1024, 768},
    {"1152 * 864", 1152, 864},
    {"1280 * 720  HDTV (16:9)", 1280, 720},
    {"1280 * 1024", 1280, 1024},
    {"1600 * 1200", 1600, 1200},
    {"1920 * 1080  HDTV FULL (16:9)", 1920, 1080},
}};

// The result counts from 1, and 0 stands for a size that is not in the table. 320 by 240 is the
// third entry and gives 3, while 321 by 240 gives 0. The same number is the index in the size
// list, whose entry 0 is a text of its own.
int FindRenderSizePreset() {
  RenderPresetIndex = 0;
  for (std::size_t k = 0; k < RenderSizePresets.size(); ++k)
    if (RenderSizePresets[k].Width == RenderWidth && RenderSizePresets[k].Height == RenderHeight) {
      RenderPresetIndex = std::int16_t(k + 1);
      break;
    }
  return RenderPresetIndex;
}

// ---- Gadget tables --------------------------------------------------------------

namespace {

// A switch of 0 and 1 in either width of the settings.
struct Switch {
  // One of the two pointers is set in each table row. A row with a single address fills Short; a
  // 32-bit setting needs nullptr in front of its address.
  std::int16_t* Short = nullptr;
  std::int32_t* Long = nullptr;
  int Get() const { return Short ? *Short : *Long; }
  void Set(int v) const {
    if (Short) *Short = std::int16_t(v);
    else *Long = v;
  }
};

// The command, the line of the caption in g_texts and the setting behind the box.
struct CheckBox {
  int Command, Text;
  Switch Value;
};

// The rows point at the live settings, so a click changes the setting at once and closing the
// dialog has nothing left to store. A row serves both to build the box and to handle its command.
const std::array<CheckBox, 23> CheckBoxes = {{
    {RsFieldsWindow, 14, {&FieldsInRenderWindowOn}},
    {RsFieldsViewport, 15, {&FieldsInViewportOn}},
    {RsAlpha, 19, {nullptr, &AlphaChannelOn}},
    {RsDepth, 20, {nullptr, &DepthChannelOn}},
    {RsAnimationChannels, 21, {nullptr, &AnimationChannelsOn}},
    {RsShadows, 23, {&ShadowsOn}},
    {RsSoftShadows, 24, {&SoftShadowsOn}},
    {RsReflection, 25, {&ReflectionOn}},
    {RsTransparency, 27, {&TransparencyOn}},
    {RsAntiAlias, 29, {&AntiAliasOn}},
    {RsPhotonStatic, 35, {&PhotonMapStatic}},
    {RsCaustics, 39, {&CausticMapOn}},
    {RsLensFlares, 42, {&LensFlaresOn}},
    {RsParticles, 43, {&ParticleSystemOn}},
    {RsBones, 44, {&RenderBonesOn}},
    {RsHalo, 45, {&ObjectHaloOn}},
    {RsTextures, 46, {&TexturesOn}},
    {RsSmoothShading, 47, {&SmoothShadingOn}},
    {RsHighlights, 48, {&HighlightsOn}},
    {RsVolumetric, 49, {&VolumetricLightOn}},
    {RsVolumetricShadows, 50, {&VolumetricShadowsOn}},
    {RsDepthOfField, 52, {&DepthOfFieldOn}},
    {RsSparkle, 58, {&SparkleOn}},
}};

// A number field: the value, its range and step, the box width and the
// decimals it shows; `scale` is what the field shows per stored unit.
struct NumberField {
  // A Text of 0 gives a blank caption and a Tooltip of 0 gives none. The two trace depth fields
  // and the anti-alias depth use this, since a check box beside them already names them.
  int Command, Text, Tooltip;
  std::int16_t* Short;
  std::int32_t* Long;
  double* Real;
  // Limits and step are in the units the field shows, not in stored units.
  double Low, High, Step;
  int Chars, Decimals;
  double Scale;
};

// Each row sets one of the three value pointers. A Scale other than 1 is supported for Short
// values only: VolumetricQuality is stored as 1 to 100 and shown as 0.01 to 1.00.
const std::array<NumberField, 13> NumberFields = {{
    {RsWidth, 10, 0, &RenderWidth, nullptr, nullptr, MinImageSide, MaxImageWidth, 1, 5, 0, 1},
    {RsHeight, 11, 0, &RenderHeight, nullptr, nullptr, MinImageSide, MaxImageHeight, 1, 5, 0, 1},
    {RsReflectionDepth, 0, 26, &ReflectionDepth, nullptr, nullptr, 1, MaxTraceDepth, 1, 4, 0, 1},
    {RsTransparencyDepth, 0, 28, &TransparencyDepth, nullptr, nullptr, 1, MaxTraceDepth, 1, 4, 0, 1},
    {RsAntiAliasDepth, 0, 30, &AntiAliasDepth, nullptr, nullptr, -1, MaxAntiAliasDepth, 1, 4, 0, 1},
    {RsAntiAliasThreshold, 31, 0, nullptr, nullptr, &AntiAliasThreshold, 0, 0.25, 0.01, 4, 2, 1},
    {RsPhotonGather, 38, 0, nullptr, &PhotonGatherCount, nullptr, MinGatherCount, MaxGatherCount, 10, 4, 0, 1},
    {RsCausticGather, 40, 0, nullptr, &CausticGatherCount, nullptr, MinGatherCount, MaxGatherCount, 10, 4, 0, 1},
    {RsVolumetricQuality, 51, 0, &VolumetricQuality, nullptr, nullptr, 0.01, 1, 0.01, 4, 2, 0.01},
    {RsFocusDistance, 53, 0, nullptr, nullptr, &DepthOfField, 1, WorldHalfLimit, 10, 8, 0, 1},
    {RsFocusRange, 54, 0, nullptr, nullptr, &DepthOfFieldRange, 0.1, 9.9, 0.1, 8, 1, 1},
    {RsSparkleSize, 59, 0, &SparkleSize, nullptr, nullptr, 1, 9999, 1, 4, 0, 1},
    {RsSparkleThreshold, 60, 0, nullptr, nullptr, &SparkleThreshold, 0.01, 1, 0.01, 4, 2, 1},
}};

constexpr int TextCount = 61;
std::array<std::string, TextCount + 1> g_texts;
// Gadget of each command (ids are below 100).
std::array<int, 100> g_gadget{};
// The two lists are platform controls, not gadgets, so they are kept apart from g_gadget and have
// to be destroyed separately.
WindowId g_sizeCombo = 0, g_fieldCombo = 0;
// What is enabled only while photon maps are the chosen method.
const int PhotonGadgets[] = {RsPhotonDirect, RsPhotonIllumination, RsCaustics, RsCausticGather, RsPhotonGather,
                             RsPhotonStatic};
const int SparkleGadgets[] = {RsSparkle, RsSparkleSize, RsSparkleThreshold};
// The state last given to each group, so that enabling is sent to the gadgets only when it
// changes.
bool g_photonEnabled = true, g_sparkleEnabled = true;

// A null result is how HandleRenderSettingsCommand recognises that a command does not belong to a
// number field.
const NumberField* FieldOf(int command) {
  for (const NumberField& f : NumberFields)
    if (f.Command == command) return &f;
  return nullptr;
}

// Gives the value in stored units; FieldText applies the scale.
double Stored(const NumberField& f) {
  if (f.Short) return *f.Short;
  if (f.Long) return *f.Long;
  return *f.Real;
}

// A stored 50 with scale 0.01 and two decimals becomes "0.50".
std::string FieldText(const NumberField& f) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", f.Decimals, Stored(f) * f.Scale);
  return text;
}

// Does nothing for a command without a field or a field that is not built, so values may be
// changed before the dialog has its gadgets.
void ShowField(int command) {
  const NumberField* f = FieldOf(command);
  if (f && g_gadget[std::size_t(command)] != 0) SetFieldGadgetText(g_gadget[std::size_t(command)], FieldText(*f));
}

// Stores an entered or stepped value: clamped, whole values rounded, shown
// again as stored.
void StoreField(const NumberField& f, double entered) {
  // Clamping lets a value that is not a number through, and converting it to an integer would be
  // undefined, so it is replaced by the lower limit first.
  if (!std::isfinite(entered)) entered = f.Low;
  double v = std::clamp(entered, f.Low, f.High);
  if (f.Decimals == 0) v = std::round(v);
  // The quotient is rounded to the nearest whole number, because a division such as 0.35 by 0.01
  // may come out slightly below 35 and would lose one when cut off. The limits are converted to
  // stored units in the same way, here 1 and 100.
  if (f.Scale != 1) {
    *f.Short = std::int16_t(std::clamp(std::lround(v / f.Scale), long(f.Low / f.Scale), long(f.High / f.Scale)));
  } else if (f.Short) {
    *f.Short = std::int16_t(v);
  } else if (f.Long) {
    *f.Long = std::int32_t(v);
  } else {
    // Rounds to the decimals the field shows, so that the stored value and the visible one agree:
    // with two decimals 0.1234 becomes 0.12.
    const double unit = std::pow(10.0, f.Decimals);
    *f.Real = std::round(v * unit) / unit;
  }
  // The text is written back even if the value did not change, which replaces an entry that was
  // out of range.
  ShowField(f.Command);
}

// The object's name is added only for a number within the object list; with 0 the button shows its
// plain caption.
std::string FocusButtonText() {
  std::string text = g_texts[57];
  if (DepthOfFieldObject >= 1 && DepthOfFieldObject <= ObjectCount)
    text += " " + ObjectName[std::size_t(DepthOfFieldObject)];
  return text;
}

// The range is tested before the kind is read, so any number may be passed, including the 0 that
// stands for no object.
bool ValidFocusObject(int object) {
  return object >= 1 && object <= ObjectCount && ObjectKind[std::size_t(object)] <= 110;
}

// Recomputes the distance while following is on. It is called whenever the chosen object or the
// following state may have changed.
void FollowFocusObject() {
  if (DepthOfFieldAnim == 1 && ValidFocusObject(DepthOfFieldObject)) {
    DepthOfField = FocusDistanceTo(DepthOfFieldObject);
    ShowField(RsFocusDistance);
  }
}

// The group number is clamped before it is used as an index. The result is 0 when the group has no
// active object or names one outside the list.
int ActiveObject() {
  const int a = GroupActiveObject[std::size_t(std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount))];
  return a >= 1 && a <= ObjectCount ? a : 0;
}

// ---- Building ----------------------------------------------------------------------

struct Column {
  // A column of the layout; y is where its next frame starts and moves down as frames are added.
  int x, width, y;
};

int RowHeight() { return UiLineHeight + 6; }

// Makes a group box for the given number of rows, moves the column on and gives the y where the
// contents start. With a line height of 16 a row is 22 high. Three rows give a box 88 high, so a
// column at 8 has its contents from 24 and its next frame at 100.
int Frame(Column& c, int textLine, int rows) {
  const int h = rows * RowHeight() + UiLineHeight + 6;
  CreateLabelGadget(DialogHostWindow, c.x, c.y, c.width, h, textLine ? g_texts[std::size_t(textLine)] : "",
                    AlignLeft, LabelStyleGroupBox);
  const int top = c.y + UiLineHeight;
  c.y += h + 4;
  return top;
}

void Check(int command, int x, int y, int width) {
  for (const CheckBox& b : CheckBoxes)
    if (b.Command == command) {
      // Only the value 1 counts as checked; any other value shows an empty box.
      const int style = ButtonStyleCheckBox | (b.Value.Get() == 1 ? ButtonStyleChecked : 0);
      const int id = CreateButtonGadget(DialogHostWindow, command, x, y, width, UiLineHeight,
                                        g_texts[std::size_t(b.Text)], style, 0, "", "");
      g_gadget[std::size_t(command)] = id;
      if (id && b.Value.Get() == 1) SetGadgetChecked(id, 1, 0);
    }
}

// The caller takes one group number for each set of choices. Sharing a number between two sets
// would tie their selections together.
void Radio(int command, int textLine, bool selected, int group, int x, int y, int width) {
  const int id = CreateButtonGadget(DialogHostWindow, command, x, y, width, UiLineHeight,
                                    g_texts[std::size_t(textLine)],
                                    ButtonStyleRadio | (selected ? ButtonStyleChecked : 0), group, "", "");
  g_gadget[std::size_t(command)] = id;
}

// The command must have a row in NumberFields, as the result of the lookup is used without a test.
void Number(int command, int x, int y, int width) {
  const NumberField& f = *FieldOf(command);
  const std::string caption = f.Text ? g_texts[std::size_t(f.Text)] : std::string(" ");
  const int id = CreateNumberFieldGadget(DialogHostWindow, command, 0, f.Chars, x, y, width, caption,
                                         FieldText(f), f.Step);
  g_gadget[std::size_t(command)] = id;
  if (id && f.Tooltip) GadgetTooltip[id] = g_texts[std::size_t(f.Tooltip)];
}

// A textLine other than 0 takes precedence over the caption. The caption is for text composed at
// run time, such as that of the focus button.
void Push(int command, int textLine, const std::string& caption, int x, int y, int width, int style) {
  g_gadget[std::size_t(command)] = CreateButtonGadget(DialogHostWindow, command, x, y, width, UiLineHeight + 4,
                                                      textLine ? g_texts[std::size_t(textLine)] : caption, style,
                                                      0, "", "");
}

WindowId Combo(const char* name, int x, int y, int width, int lines) {
  const WindowId id = CreateControl(DialogHostWindow, ControlCombo, name, 0, x, y, width, UiLineHeight + 6);
  SetComboListHeight(id, lines);
  return id;
}

// Lays out three columns, each with its own running y, and puts the close button under the
// longest. Every row count given to Frame must match the rows placed in it, or the contents run
// over the box. The result is the content height, which the caller uses to fit the window.
int BuildRenderSettingsGadgets() {
  const int cw = UiCharWidth, row = RowHeight();
  // Ids left from an earlier opening would otherwise be taken for gadgets of this one.
  g_gadget.fill(0);
  // Left column.
  Column left{cw, 28 * cw, UiLineHeight / 2};
  int y = Frame(left, 2, 3);
  int group = GetFreeRadioGroupNumber(DialogHostWindow);
  Radio(RsRayTracing, 3, PhotonMapOn == 0, group, left.x + cw, y + 2, 24 * cw);
  Radio(RsPhotonMaps, 4, PhotonMapOn == 1, group, left.x + cw, y + 2 + row, 24 * cw);
  CreateTintedTextGadget(DialogHostWindow, left.x + 3 * cw, y + 2 + 2 * row, g_texts[5]);
  y = Frame(left, 6, 2);
  group = GetFreeRadioGroupNumber(DialogHostWindow);
  Radio(RsProgressive, 7, RenderScanMode == 0, group, left.x + cw, y + 2, 24 * cw);
  Radio(RsRowByRow, 8, RenderScanMode == 1, group, left.x + cw, y + 2 + row, 24 * cw);
  y = Frame(left, 9, 3);
  Number(RsWidth, left.x + cw, y + 2, 26 * cw);
  Number(RsHeight, left.x + cw, y + 2 + row, 26 * cw);
  g_sizeCombo = Combo("d12Combo", left.x + cw, y + 2 + 2 * row, 24 * cw, 15);
  // This text must come before the presets: it takes index 0, the index for a size of the user's
  // own, and moves the presets to 1 and up.
  AddItem(g_sizeCombo, g_texts[12]);
  for (const RenderSizePreset& p : RenderSizePresets) AddItem(g_sizeCombo, p.Text);
  y = Frame(left, 13, 3);
  Check(RsFieldsWindow, left.x + cw, y + 2, 24 * cw);
  Check(RsFieldsViewport, left.x + cw, y + 2 + row, 24 * cw);
  g_fieldCombo = Combo("d12ComboField", left.x + cw, y + 2 + 2 * row, 20 * cw, 2);
  AddItem(g_fieldCombo, g_texts[16]);
  AddItem(g_fieldCombo, g_texts[17]);
  // A stored value outside 0 and 1 would select no entry, so it is clamped.
  SetSelectedIndex(g_fieldCombo, std::clamp<int>(FieldDominance, 0, 1));
  y = Frame(left, 18, 3);
  Check(RsAlpha, left.x + cw, y + 2, 24 * cw);
  Check(RsDepth, left.x + cw, y + 2 + row, 24 * cw);
  Check(RsAnimationChannels, left.x + cw, y + 2 + 2 * row, 24 * cw);
  // Middle column.
  Column mid{30 * cw, 24 * cw, UiLineHeight / 2};
  y = Frame(mid, 22, 6);
  Check(RsShadows, mid.x + cw, y + 2, 20 * cw);
  Check(RsSoftShadows, mid.x + cw, y + 2 + row, 20 * cw);
  Check(RsReflection, mid.x + cw, y + 2 + 2 * row, 14 * cw);
  Number(RsReflectionDepth, mid.x + 15 * cw, y + 2 + 2 * row, 8 * cw);
  Check(RsTransparency, mid.x + cw, y + 2 + 3 * row, 14 * cw);
  Number(RsTransparencyDepth, mid.x + 15 * cw, y + 2 + 3 * row, 8 * cw);
  Check(RsAntiAlias, mid.x + cw, y + 2 + 4 * row, 14 * cw);
  Number(RsAntiAliasDepth, mid.x + 15 * cw, y + 2 + 4 * row, 8 * cw);
  Number(RsAntiAliasThreshold, mid.x + cw, y + 2 + 5 * row, 22 * cw);
  y = Frame(mid, 32, 9);
  group = GetFreeRadioGroupNumber(DialogHostWindow);
  Radio(RsPhotonDirect, 33, PhotonIlluminationOn == 0, group, mid.x + cw, y + 2, 22 * cw);
  Radio(RsPhotonIllumination, 34, PhotonIlluminationOn == 1, group, mid.x + cw, y + 2 + row, 22 * cw);
  Check(RsPhotonStatic, mid.x + cw, y + 2 + 2 * row, 22 * cw);
  CreateSeparatorGadget(DialogHostWindow, mid.x + cw, y + 3 * row, 22 * cw);
  CreateTintedTextGadget(DialogHostWindow, mid.x + cw, y + 2 + 3 * row, g_texts[36]);
  CreateTintedTextGadget(DialogHostWindow, mid.x + cw, y + 2 + 4 * row, g_texts[37]);
  Number(RsPhotonGather, mid.x + cw, y + 2 + 5 * row, 22 * cw);
  Check(RsCaustics, mid.x + cw, y + 2 + 6 * row, 22 * cw);
  Number(RsCausticGather, mid.x + cw, y + 2 + 7 * row, 22 * cw);
  CreateSeparatorGadget(DialogHostWindow, mid.x + cw, y + 2 + 8 * row + row / 2, 22 * cw);
  // Right column.
  Column right{55 * cw, 24 * cw, UiLineHeight / 2};
  y = Frame(right, 41, 7);
  const int options[] = {RsLensFlares, RsParticles, RsBones, RsHalo, RsTextures, RsSmoothShading, RsHighlights};
  for (int k = 0; k < 7; ++k) Check(options[k], right.x + cw, y + 2 + k * row, 22 * cw);
  y = Frame(right, 0, 3);
  Check(RsVolumetric, right.x + cw, y + 2, 22 * cw);
  Check(RsVolumetricShadows, right.x + cw, y + 2 + row, 22 * cw);
  Number(RsVolumetricQuality, right.x + cw, y + 2 + 2 * row, 22 * cw);
  y = Frame(right, 0, 6);
  Check(RsDepthOfField, right.x + cw, y + 2, 22 * cw);
  Number(RsFocusDistance, right.x + cw, y + 2 + row, 22 * cw);
  Number(RsFocusRange, right.x + cw, y + 2 + 2 * row, 22 * cw);
  Push(RsFocusFromActive, 55, "", right.x + cw, y + 2 + 3 * row, 22 * cw, ButtonStylePush);
  Check(RsFocusFollows, right.x + cw, y + 2 + 4 * row, 22 * cw);
  Push(RsFocusObject, 0, FocusButtonText(), right.x + cw, y + 2 + 5 * row, 22 * cw, ButtonStylePush);
  y = Frame(right, 0, 3);
  Check(RsSparkle, right.x + cw, y + 2, 22 * cw);
  Number(RsSparkleSize, right.x + cw, y + 2 + row, 22 * cw);
  Number(RsSparkleThreshold, right.x + cw, y + 2 + 2 * row, 22 * cw);
  // The columns have different heights, so the button goes below the lowest end of the three.
  const int bottom = std::max({left.y, mid.y, right.y}) + 2;
  Push(RsClose, 61, "", cw, bottom, 78 * cw, ButtonStyleDefault);
  // New gadgets start enabled, and both flags record that. UpdateRenderSettingsEnabling then has
  // to disable only the groups whose setting is off.
  g_photonEnabled = g_sparkleEnabled = true;
  // The close button is a line and 4 high, with half a line left free below it.
  return bottom + UiLineHeight + 4 + UiLineHeight / 2;
}

void ApplyFocusFollowsEnabling() {
  // Taking the distance from the active object makes sense only when there is one, and is locked
  // while the distance follows an object, since following would overwrite it.
  const int button = g_gadget[RsFocusFromActive];
  if (button) SetGadgetEnabled(button, ActiveObject() != 0 && DepthOfFieldAnim != 1);
}

void RefreshRenderSettingsDialog() {
  FindRenderSizePreset();
  if (g_sizeCombo) SetSelectedIndex(g_sizeCombo, RenderPresetIndex);
  // The object may have become invalid since it was chosen. It is dropped together with following
  // before the caption is set and the distance computed, as both use it.
  if (!ValidFocusObject(DepthOfFieldObject)) {
    DepthOfFieldObject = 0;
    if (DepthOfFieldAnim) {
      DepthOfFieldAnim = 0;
      if (g_gadget[RsFocusFollows]) SetGadgetChecked(g_gadget[RsFocusFollows], 0, 0);
    }
  }
  if (g_gadget[RsFocusObject]) SetGadgetCaption(g_gadget[RsFocusObject], FocusButtonText());
  ApplyFocusFollowsEnabling();
  FollowFocusObject();
}

// Smooth shading shows in display mode 4, transparency in modes 2..4.
void RedrawChangedShadedViewports(bool smooth, bool transparency) {
  for (int v = 1; v <= ViewportCount; ++v) {
    const ViewportRecord& r = ViewportRecords[std::size_t(v)];
    // Viewports without a window, or whose form is hidden, are passed over. The tests run in this
    // order so that later ones get an existing window.
    if (r.Window == 0 || !WindowExists(r.Window) || !FormVisible(FormOfWindow(r.Window))) continue;
    if ((smooth && r.DisplayMode == 4) || (transparency && r.DisplayMode > 1)) {
      MarkViewport(v, true);
      PostPaintToViewport(v);
    }
  }
}

bool HandleMessage(int message, int command) {
  // True keeps the dialog running. Messages other than gadget commands are ignored here, and only
  // the close command ends the loop.
  if (message != GadgetCommandMessage || command < 0) return true;
  return HandleRenderSettingsCommand(command);
}

}  // namespace

// ---- Values ---------------------------------------------------------------------------

double FocusDistanceTo(int object) {
  // An object outside the list gives 1, the lowest distance the field accepts.
  if (object < 1 || object > ObjectCount) return 1;
  // Without a valid camera the distance is measured from the world origin. An object centred at
  // (3, 4, 12) is then 13 away.
  Coords3 eye{};
  if (CurrentCamera >= 1 && CurrentCamera <= ObjectCount) eye = ObjectCentre[std::size_t(CurrentCamera)];
  const Coords3& c = ObjectCentre[std::size_t(object)];
  const double d = std::sqrt((c[0] - eye[0]) * (c[0] - eye[0]) + (c[1] - eye[1]) * (c[1] - eye[1]) +
                             (c[2] - eye[2]) * (c[2] - eye[2]));
  // Whole units, as the field shows no decimals, and at least 1 even when camera and object
  // coincide.
  return std::max(1.0, std::round(d));
}

void UpdateRenderSettingsEnabling() {
  // The photon group depends on the rendering method and the sparkle group on highlights.
  // Comparing with the remembered state keeps unchanged gadgets from being set again.
  const bool photon = PhotonMapOn != 0, sparkle = HighlightsOn != 0;
  if (photon != g_photonEnabled) {
    for (int c : PhotonGadgets)
      if (g_gadget[std::size_t(c)]) SetGadgetEnabled(g_gadget[std::size_t(c)], photon);
    g_photonEnabled = photon;
  }
  if (sparkle != g_sparkleEnabled) {
    for (int c : SparkleGadgets)
      if (g_gadget[std::size_t(c)]) SetGadgetEnabled(g_gadget[std::size_t(c)], sparkle);
    g_sparkleEnabled = sparkle;
  }
}

void ChooseRenderSizePreset(int index) {
  // A list without a selection may report a negative index, which becomes 0 here. Index 0 keeps
  // width and height as they are; index 3 takes the third entry, 320 by 240.
  RenderPresetIndex = std::int16_t(std::clamp(index, 0, int(RenderSizePresets.size())));
  if (RenderPresetIndex >= 1) {
    const RenderSizePreset& p = RenderSizePresets[std::size_t(RenderPresetIndex - 1)];
    RenderWidth = p.Width;
    RenderHeight = p.Height;
    ShowField(RsWidth);
    ShowField(RsHeight);
  }
  SceneModified = 1;
}

// ---- Commands ----------------------------------------------------------------------------

bool HandleRenderSettingsCommand(int command) {
  // This is the one command that gives false, and so the one that ends the dialog.
  if (command == RsClose) return false;
  bool modified = true;
  if (const NumberField* f = FieldOf(command)) {
    double v = GadgetResultNumber;
    // The depth may be -1 or 1 and up, but not 0. Stepping down from 1 arrives at 0 and is carried
    // on to -1; stepping up from -1 goes on to 1. A typed 0 becomes 1 unless the down stepper was
    // the part pressed.
    if (command == RsAntiAliasDepth) {
      v = std::clamp(std::round(std::isfinite(v) ? v : 1), -1.0, double(MaxAntiAliasDepth));
      if (v == 0) v = GadgetPressPart == PressStepperDown ? -1 : 1;
    }
    StoreField(*f, v);
    // A size entered by hand may match a preset or leave one, so the list is brought into line.
    // 640 by 480 selects its entry, 641 by 480 selects index 0.
    if (command == RsWidth || command == RsHeight) {
      FindRenderSizePreset();
      if (g_sizeCombo) SetSelectedIndex(g_sizeCombo, RenderPresetIndex);
    }
    if (command == RsFocusDistance) {
      DepthOfField = std::round(DepthOfField);
    }
  } else {
    for (const CheckBox& b : CheckBoxes)
      if (b.Command == command) {
        const int id = g_gadget[std::size_t(command)];
        // The gadget already holds its new state, and the setting is copied from it. This has to
        // happen before the switch below, where UpdateRenderSettingsEnabling reads the new
        // HighlightsOn.
        b.Value.Set(id != 0 && GadgetChecked[id] == 1 ? 1 : 0);
      }
    switch (command) {
      case RsRayTracing: PhotonMapOn = 0; UpdateRenderSettingsEnabling(); break;
      case RsPhotonMaps: PhotonMapOn = 1; UpdateRenderSettingsEnabling(); break;
      // The order in which the picture is built up does not count as a change to the scene, so the
      // modified mark is left alone.
      case RsProgressive: RenderScanMode = 0; modified = false; break;
      case RsRowByRow: RenderScanMode = 1; modified = false; break;
      case RsPhotonDirect: PhotonIlluminationOn = 0; break;
      case RsPhotonIllumination: PhotonIlluminationOn = 1; break;
      case RsParticles: TextureMapsStale = 255; break;
      case RsHighlights: UpdateRenderSettingsEnabling(); break;
      case RsFocusFollows:
        ApplyFocusFollowsEnabling();
        FollowFocusObject();
        break;
      case RsFocusObject: {
        PickObjectInHierarchyWindow();
        // The choice is copied first and stored only if it is valid; otherwise the earlier focus
        // object stays and the scene is not marked as modified.
        const int chosen = PickerChoice;
        if (!ValidFocusObject(chosen)) {
          modified = false;
          break;
        }
        DepthOfFieldObject = std::int16_t(chosen);
        if (g_gadget[RsFocusObject]) SetGadgetCaption(g_gadget[RsFocusObject], FocusButtonText());
        // If following is on, the distance must change to that of the new object at once.
        FollowFocusObject();
        break;
      }
      case RsFocusFromActive:
        // The button may still be pressed after the active object has gone, so this is tested
        // again here.
        if (ActiveObject() == 0) {
          modified = false;
          break;
        }
        DepthOfField = FocusDistanceTo(ActiveObject());
        ShowField(RsFocusDistance);
        break;
      default:
        break;
    }
  }
  if (modified) SceneModified = 1;
  return true;
}

// ---- Dialog ------------------------------------------------------------------------------

void RunRenderSettingsDialog() {
  GadgetLastEdited = 0;
  // Kept to find out at the end whether the viewports need redrawing, since the dialog changes the
  // settings directly.
  const std::int16_t smooth = SmoothShadingOn, transparency = TransparencyOn;
  LoadLanguageSection(RenderSettingsSection, 1, TextCount);
  // LanguageTexts is shared, and any other section loaded while the dialog is open replaces its
  // lines. The focus button builds its caption again later and needs its own copy.
  for (int k = 1; k <= TextCount; ++k) g_texts[std::size_t(k)] = LanguageTexts[std::size_t(k)];
  const int frame = DialogCaptionAndFrameHeight();
  // The gadgets are built into the opened host; its height follows the
  // columns, measured once with the same layout.
  const int rows = 45;
  // An estimate that only serves to open the window; the true height is known once the gadgets are
  // built into it.
  const int height = frame + rows * RowHeight() + 2 * UiLineHeight + 10;
  if (OpenDialogHost(DialogHostWindow, RenderSettingsDialogId, g_texts[1], 80 * UiCharWidth + 6,
                                     height, MainWindowNumber) == 0)
    return;
  CurrentDialogId = RenderSettingsDialogId;
  const int contentHeight = BuildRenderSettingsGadgets();
  const RectI outer = GetWindowRect(DialogHostWindow);
  // Corrects the height when the estimate was off, keeping the position and the width.
  if (outer.Height() != frame + contentHeight)
    MoveForm(DialogHostWindow, outer.left, outer.top, outer.Width(), frame + contentHeight);
  ControlEvents sizeEvents;
  sizeEvents.click = [] { ChooseRenderSizePreset(SelectedIndex(g_sizeCombo)); };
  // Typed characters are turned into blanks, so the list is changed by selecting and not by typing
  // text into it.
  sizeEvents.keyPress = [](int* c) { *c = ' '; };
  SetControlEvents(g_sizeCombo, sizeEvents);
  ControlEvents fieldEvents;
  // Stored at once like the other settings, but without marking the scene as modified.
  fieldEvents.click = [] { FieldDominance = std::int16_t(std::clamp(SelectedIndex(g_fieldCombo), 0, 1)); };
  fieldEvents.keyPress = [](int* c) { *c = ' '; };
  SetControlEvents(g_fieldCombo, fieldEvents);
  // Runs after the gadgets exist and before the loop, so that list selection, focus caption and
  // enabling are right when the user first acts.
  RefreshRenderSettingsDialog();
  UpdateRenderSettingsEnabling();
  RunDialogHostLoop(DialogHostWindow, RenderSettingsHelpContext, HandleMessage);
  // The lists are destroyed before their host closes, and their ids are cleared because
  // RefreshRenderSettingsDialog and the size fields test them.
  if (g_sizeCombo) DestroyControl(g_sizeCombo);
  if (g_fieldCombo) DestroyControl(g_fieldCombo);
  g_sizeCombo = g_fieldCombo = 0;
  CloseDialogHost(DialogHostWindow, RenderSettingsDialogId, MainWindowNumber);
  g_gadget.fill(0);
  CurrentDialogId = 0;
  // Only a net change counts: a switch turned off and on again causes no redraw.
  RedrawChangedShadedViewports(smooth != SmoothShadingOn, transparency != TransparencyOn);
}

}  // namespace hv
