// Texture projection panel commands (texture_projection_panel.h).
#include "edit/texture_projection_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/scene.h"
#include "core/selection.h"
#include "edit/hooks.h"
#include "edit/material_layer_choice.h"
#include "edit/texture_projection.h"
#include "materials/material_queries.h"
#include "persist/undo.h"
#include "platform/controls.h"
#include "platform/window.h"
#include "raytrace/render_buffers.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "render/render_display.h"
#include "scenetree/hierarchy_box.h"
#include "ui/buttons.h"
#include "ui/fields.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"
#include "viewport/raster.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Runs the texture projection panel: it creates the controls, carries out their commands and draws
// the UV template picture. Gadget commands arrive in HandleUVPanelCommand, which stores a choice
// in the shared UvProjection and UvTemplate variables or starts a projection, a removal or the
// drawing; the type list reports through its own click handler instead. g_panel holds the ids from
// BuildUVPanel with a non-zero mode until the call with mode 0, and the commands also work while
// it is empty. A change of type must refresh the layout buttons before the enabled states, because
// the second step skips hidden buttons.
constexpr int MinTemplateSize = 32;
constexpr int MaxTemplateSize = 12000;

constexpr int PanelSection = 291;

// The panel while it exists: its gadgets in creation order, the ids that
// change, and the projection-type list.
struct UvPanel {
  // Doubles as the sign that the panel exists: building is refused while it holds ids, and
  // UpdateUVPanelState returns when it is empty.
  std::vector<int> gadgets;
  std::array<int, 3> variant{};
  // An id of 0 means that there is no such gadget, so it is tested before it is used as an index.
  int apply = 0, remove = 0, autoSize = 0, templ = 0, width = 0, height = 0, allEdges = 0;
  // A window control rather than a gadget, so it is kept out of the gadgets list and destroyed
  // separately.
  WindowId list = 0;
};
UvPanel g_panel;

// The result may lie outside 1..ObjectCount, so callers check it before indexing any object array.
int ActiveObjectOfGroup() { return GroupActiveObject[std::size_t(CurrentObjectGroup)]; }

// The object and bit the panel's mapping names.
bool NamedMapping(int& object, int& bit) {
  const int a = ActiveObjectOfGroup();
  // On failure object and bit keep the values the caller gave them.
  if (a < 1 || a > ObjectCount) return false;
  object = a;
  // A picked group counts only when it belongs to the active object; otherwise bit 0, the object's
  // own mapping, is meant.
  bit = PickedGroupObject == a ? PickedGroup : 0;
  return true;
}

}  // namespace

int UvVariantCount(int type) { return type == 2 ? 3 : 2; }

// The layout is checked after the type is stored, because its limit depends on the type. Going
// from cylindrical with layout 2 to planar gives a count of 2, and 2 >= 2 turns the layout into 1.
void SetUvProjectionType(int type) {
  UvProjectionType = std::int16_t(std::clamp(type, 0, 3));
  if (UvProjectionVariant >= UvVariantCount(UvProjectionType)) UvProjectionVariant = 1;
}

bool UvCanApply() {
  const int a = ActiveObjectOfGroup();
  return a >= 1 && a <= ObjectCount && ObjectKind[a] == KindMesh;
}

bool UvHasMapping() {
  int object = 0, bit = 0;
  // The range test comes before the shift, which is undefined for a negative count or one of 32
  // and above. Group 3, for example, tests mask 8.
  if (!NamedMapping(object, bit) || bit < 0 || bit > 30) return false;
  return (ObjectUvFlags[object] & (1u << bit)) != 0;
}

bool UvCanRemove() {
  int object = 0, bit = 0;
  if (!UvHasMapping() || !NamedMapping(object, bit)) return false;
  const int owner = PickedGroupObject == object ? PickedGroupObject : object;
  return ObjectKind[owner] != KindNurbsPatch;
}

void ApplyUVProjectionCommand() {
  if (!UvCanApply()) return;
  // With flags 0 this is an ordinary user call, so the hierarchy redraw is left to the projection;
  // removal below has to ask for it itself.
  ApplyUVProjection(0);
  PushUndoStep(GeneralTexts[83]);
  PostPaintToTexturedViewports();
}

void RemoveUVProjectionCommand() {
  int object = 0, bit = 0;
  if (CurrentLayerObject[0] >= 1 && CurrentLayerObject[0] <= ObjectCount) {
    object = CurrentLayerObject[0];
    bit = CurrentLayerObject[1];
  } else if (PickedGroup != 0 && PickedGroupObject != 0) {
    object = PickedGroupObject;
    bit = PickedGroup;
  } else {
    // bit stays 0 here, so the object's own mapping is the one removed.
    object = ActiveObjectOfGroup();
  }
  if (object < 1 || object > ObjectCount || bit < 0 || bit > 30) return;
  // Only the flag is cleared; the coordinates in FacetUvA or FacetUvB are not touched here.
  ObjectUvFlags[object] &= ~(1u << bit);
  DrawHierarchyBox(1);
  PushUndoStep(GeneralTexts[84]);
  PostPaintToTexturedViewports();
}

int SetUvTemplateSize(bool width, double value) {
  // NaN and infinities become the minimum before the conversion to int, which would be undefined
  // for them. A typed 20 is raised to 32, and 20000 is cut to 12000.
  const double rounded = std::isfinite(value) ? std::nearbyint(value) : MinTemplateSize;
  const int kept = int(std::clamp(rounded, double(MinTemplateSize), double(MaxTemplateSize)));
  (width ? UvTemplateWidth : UvTemplateHeight) = kept;
  return kept;
}

void HandleUVPanelCommand(int command, double number, bool checked) {
  switch (command) {
    case UvApplyCommand:
      ApplyUVProjectionCommand();
      // Applying or removing changes the mapping's bit, on which the template and remove buttons
      // depend, so their states are worked out again.
      UpdateUVPanelState();
      break;
    case UvTemplateCommand: DrawUVTemplateImage(); break;
    case UvWidthCommand:
      // The kept value is written back, so a typed 5 shows as 32. Without a field the size is
      // still stored.
      if (g_panel.width) SetFieldGadgetText(g_panel.width, std::to_string(SetUvTemplateSize(true, number)));
      else SetUvTemplateSize(true, number);
      break;
    case UvHeightCommand:
      if (g_panel.height) SetFieldGadgetText(g_panel.height, std::to_string(SetUvTemplateSize(false, number)));
      else SetUvTemplateSize(false, number);
      break;
    case UvAutoSizeCommand: UvTemplateAutoSize = checked ? 1 : 0; break;
    case UvVariantCommand0:
    case UvVariantCommand0 + 1:
    case UvVariantCommand0 + 2:
      // The command offset is limited to the layouts of the current type: command 213 gives 2 for
      // cylindrical, but min(2, 1) = 1 for the others.
      UvProjectionVariant = std::int16_t(std::min(command - UvVariantCommand0, UvVariantCount(UvProjectionType) - 1));
      break;
    case UvRemoveCommand:
      RemoveUVProjectionCommand();
      UpdateUVPanelState();
      break;
    case UvAllEdgesCommand: UvTemplateAllEdges = checked ? 1 : 0; break;
    default: break;
  }
}

namespace {

// The pictures of the layout buttons by projection type (planar, box,
// cylindrical, spherical), each with its "d" twin for the disabled face; an
// empty name hides the button.
constexpr std::array<std::array<const char*, 3>, 4> VariantPictures{{
    {"puv0.bmp", "puv1.bmp", ""},
    {"quv1.bmp", "quv2.bmp", ""},
    {"cuv0.bmp", "cuv1.bmp", "cuv2.bmp"},
    {"suv0.bmp", "suv1.bmp", ""},
}};

// Ignores id 0 and calls SetGadgetEnabled only when the state really changes.
void SetEnabled(int id, bool on) {
  if (id != 0 && (GadgetEnabled[std::size_t(id)] != 0) != on) SetGadgetEnabled(id, on ? 1 : 0);
}

}  // namespace

void BuildUVPanel(int mode, int y) {
  if (mode == 0) {
    for (int id : g_panel.gadgets) DeleteGadget(id);
    if (g_panel.list != 0) DestroyControl(g_panel.list);
    // Resetting the whole record drops the stale ids and lets a later call build the panel again.
    g_panel = UvPanel{};
    return;
  }
  const WindowId window = EditMainWindow();
  if (window == 0 || !g_panel.gadgets.empty()) return;
  const int cw = UiCharWidth, lh = UiLineHeight;
  const int panel = 19 * cw;
  const int x = cw + cw / 2;
  LoadLanguageSection(PanelSection, 1, 14);
  // The texts are copied out of the shared LanguageTexts before any control is made, so the layout
  // below doesn't depend on that table staying unchanged. Index 0 is unused, which keeps the
  // section's own numbering.
  const std::array<std::string, 15> text = [] {
    std::array<std::string, 15> t;
    for (std::size_t i = 1; i <= 14; ++i) t[i] = LanguageTexts[i];
    return t;
  }();
  auto keep = [](int id) {
    if (id != 0) g_panel.gadgets.push_back(id);
    return id;
  };
  y += lh;
  keep(CreateSeparatorGadget(window, cw / 2, y, panel - cw));
  y += lh / 2;
  // The frame's height must follow the rows below. They end 9 * lh + 2 * (lh / 2) + 75 pixels
  // under its top, which leaves lh / 2 - 4 to spare: with lh = 16 the rows end at 235 and the
  // frame at 239. Adding or resizing a row means changing this sum too.
  keep(CreateLabelGadget(window, cw / 2, y, panel - cw, 3 * (lh / 2) + 9 * lh + 71, text[1], 0, 2));
  y += lh + 3;
  const int caption = keep(CreateTextGadget(window, x, y + lh / 4, text[2]));
  // The list starts one character after the caption's right edge, or after an assumed
  // six-character caption when none was created.
  const int listLeft = (caption ? GadgetRight[std::size_t(caption)] : x + 6 * cw) + cw;
  const int comboHeight = lh + lh / 2 + 4;
  g_panel.list = CreateControl(window, ControlCombo, "d8h204Combo", 0, listLeft, y,
                               std::max(4 * cw, panel - cw - listLeft), comboHeight);
  if (g_panel.list != 0) {
    SetComboListHeight(g_panel.list, 4);
    // Texts 3 to 6 must stay in the order of the projection types, since the selected index is
    // used directly as the type.
    for (std::size_t i = 3; i <= 6; ++i) AddItem(g_panel.list, text[i]);
    SetSelectedIndex(g_panel.list, UvProjectionType);
    ControlEvents events;
    events.click = [] {
      // A negative index, as for no selection, is taken as type 0.
      SetUvProjectionType(std::max(0, SelectedIndex(g_panel.list)));
      UpdateUVVariantButtons();
      UpdateUVPanelState();
    };
    SetControlEvents(g_panel.list, std::move(events));
  }
  y += comboHeight + 4;
  // The three layout buttons share one radio group number, so that they act as one choice.
  const int group = GetFreeRadioGroupNumber(window);
  // The picture given here is a placeholder; UpdateUVVariantButtons, called right after the loop,
  // sets the proper pictures and hides a button the type doesn't use.
  for (int k = 0; k < 3; ++k)
    g_panel.variant[std::size_t(k)] =
        keep(CreateButtonGadget(window, UvVariantCommand0 + k, x + 28 * k, y, 28, 28, "",
                                ButtonStyleImage | ButtonStyleRadio, group, "quv1.bmp", "dquv1.bmp"));
  UpdateUVVariantButtons();
  y += 32;
  keep(CreateTextGadget(window, x, y, text[7]));
  y += lh;
  const int buttonWidth = (15 * cw) / 2;
  g_panel.apply = keep(CreateButtonGadget(window, UvApplyCommand, x, y, buttonWidth, lh + 4, text[8], ButtonStylePush, 0, "", ""));
  g_panel.remove = keep(CreateButtonGadget(window, UvRemoveCommand, x + (17 * cw) / 2, y, buttonWidth, lh + 4, text[9],
                                           ButtonStylePush, 0, "", ""));
  y += lh + 8;
  g_panel.autoSize = keep(CreateButtonGadget(window, UvAutoSizeCommand, x, y, 0, lh, text[10],
                                             ButtonStyleCheckBox | (UvTemplateAutoSize ? ButtonStyleChecked : 0), 0, "", ""));
  y += lh + 4;
  keep(CreateSeparatorGadget(window, x, y, panel - 3 * cw));
  y += lh / 2;
  g_panel.templ = keep(CreateButtonGadget(window, UvTemplateCommand, x, y, 16 * cw, lh + 4, text[11], ButtonStylePush, 0, "", ""));
  y += lh + 8;
  g_panel.width = keep(CreateNumberFieldGadget(window, UvWidthCommand, 1, 6, x, y, panel - 3 * cw, text[12],
                                               std::to_string(UvTemplateWidth), 1));
  y += lh + 4;
  g_panel.height = keep(CreateNumberFieldGadget(window, UvHeightCommand, 1, 6, x, y, panel - 3 * cw, text[13],
                                                std::to_string(UvTemplateHeight), 1));
  y += lh + 8;
  g_panel.allEdges = keep(CreateButtonGadget(window, UvAllEdgesCommand, x, y, 0, lh, text[14],
                                             ButtonStyleCheckBox | (UvTemplateAllEdges ? ButtonStyleChecked : 0), 0, "", ""));
  UpdateUVPanelState();
}

void UpdateUVVariantButtons() {
  // Passing the type through its own setter brings type and layout back into range before they
  // serve as indices, even when other code wrote the variables.
  SetUvProjectionType(UvProjectionType);
  if (g_panel.variant[0] == 0) return;
  const auto& pictures = VariantPictures[std::size_t(UvProjectionType)];
  for (std::size_t k = 0; k < 3; ++k) {
    const int id = g_panel.variant[k];
    if (id == 0) continue;
    if (pictures[k][0] == '\0') {
      HideGadget(id);
      continue;
    }
    ShowGadget(id);
    const std::string name = pictures[k];
    SetGadgetBitmaps(id, name, "d" + name);
  }
  // The layout is now below the type's count, so this picks a button that was shown above, not a
  // hidden one.
  const int current = g_panel.variant[std::size_t(std::clamp<int>(UvProjectionVariant, 0, 2))];
  if (current != 0) SelectRadioGadget(current, 1);
}

void UpdateUVPanelState() {
  if (g_panel.gadgets.empty()) return;
  const bool apply = UvCanApply();
  // The apply button's state stands for the check box and the list as well; those two are switched
  // only when it differs from the new state.
  if (g_panel.apply != 0 && (GadgetEnabled[std::size_t(g_panel.apply)] != 0) != apply) {
    SetEnabled(g_panel.apply, apply);
    SetEnabled(g_panel.autoSize, apply);
    if (g_panel.list != 0) EnableWindow(g_panel.list, apply);
  }
  for (int id : g_panel.variant)
    if (id != 0 && GadgetRecords[std::size_t(id)].hidden == 0) SetEnabled(id, apply);
  // The template button follows the mapping and not the object's kind, so it is set apart from the
  // apply state.
  SetEnabled(g_panel.templ, UvHasMapping());
  SetEnabled(g_panel.remove, UvCanRemove());
}

void DrawUVTemplateImage() {
  const int object = ActiveObjectOfGroup();
  if (object < 1 || object > ObjectCount) return;
  const int group = PickedGroupObject == object ? PickedGroup : 0;
  // These values are put back at the end, so an early return added between here and there would
  // leave the render size and current viewport changed.
  const std::int16_t savedWidth = RenderWidth, savedHeight = RenderHeight;
  const int savedViewport = CurrentViewport;
  // Clamped again, from 1 and not 32, because the automatic height may be below the limit for
  // typed sizes.
  const int w = std::clamp(UvTemplateWidth, 1, MaxImageWidth);
  const int h = std::clamp(UvTemplateHeight, 1, MaxImageHeight);
  RenderWidth = std::int16_t(w);
  RenderHeight = std::int16_t(h);
  DrawRegion[0] = {0, w - 1, 0, h - 1, w / 2, h / 2};
  // The raster calls below take no target, so viewport 0 is made current and its record is pointed
  // at the render image.
  CurrentViewport = 0;
  ViewportRecord& record = ViewportRecords[0];
  record.ClientWidth = w;
  record.ClientHeight = h;
  RenderBusy = 255;
  ResetRenderTimers();
  OpenRenderWindow();
  UpdateRenderMenuState();
  // Three bytes are needed per pixel, so 512 by 512 takes 786432. With a smaller buffer the
  // drawing is skipped, but the closing steps and the restoring still run.
  if (RenderBuffer.size() >= std::size_t(w) * std::size_t(h) * 3) {
    record.ColourBuffer = RenderBuffer.data();
    record.DepthBuffer = nullptr;
    SetRasterColour(255, 255, 255);
    FillViewportRect(0, 0, w - 1, h - 1);
    // Maps coordinate 0 to pixel 0 and 1 to the last pixel, hence w - 1 and h - 1. Corner k has
    // its two coordinates at rows 2k and 2k + 1 of the table, so corner 2 reads rows 4 and 5.
    const auto corner = [&](int f, int k, std::int32_t& px, std::int32_t& py) {
      const auto& uv = group >= 1 ? FacetUvB : FacetUvA;
      px = std::int32_t(std::nearbyint((w - 1) * uv[std::size_t(2 * k)][std::size_t(f)]));
      py = std::int32_t(std::nearbyint((h - 1) * uv[std::size_t(2 * k + 1)][std::size_t(f)]));
    };
    const auto shade = [&](int f) {
      FacetShading shading;
      SetHitMaterialParameters(object, FacetFlags[std::size_t(f)], FacetShadingQuery{}, shading);
      return shading.Colour;
    };
    const auto byte = [](double c) { return std::uint8_t(std::clamp(std::nearbyint(255 * c), 0.0, 255.0)); };
    // Without a group every facet of the object takes part; otherwise the facet must carry the
    // group's bit.
    const auto taking = [&](int f) { return group < 1 || (FacetFlags[std::size_t(f)] & (1u << group)) != 0; };
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
      if (!taking(f)) continue;
      const auto c = shade(f);
      SetRasterColour(byte(c[0]), byte(c[1]), byte(c[2]));
      // The corners go into the shared ScreenPoly arrays, which must be filled before
      // FillViewportPolygon is called with the corner count.
      for (int k = 0; k < 3; ++k) corner(f, k, ScreenPolyX[std::size_t(k)], ScreenPolyY[std::size_t(k)]);
      FillViewportPolygon(3);
    }
    // Edges get a second pass over the facets, so that the fill of a later facet can't cover lines
    // already drawn.
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
      if (!taking(f)) continue;
      auto c = shade(f);
      for (double& v : c) {
        v = 1 - v;
        // Inverting a middle tone barely changes it, so such values are pushed up: 0.5 inverts to
        // 0.5 and becomes 0.83, while 0.9 simply becomes 0.1. The result stays below 1.
        if (v > 0.33 && v < 0.66) v += 0.33;
      }
      SetRasterColour(byte(c[0]), byte(c[1]), byte(c[2]));
      std::array<std::int32_t, 3> px{}, py{};
      for (int k = 0; k < 3; ++k) corner(f, k, px[std::size_t(k)], py[std::size_t(k)]);
      // Edge e runs from corner e to the next one, with edge 2 closing back to corner 0. A set bit
      // e in FacetEdgeLines leaves that edge out unless every edge is wanted.
      for (int e = 0; e < 3; ++e)
        if (UvTemplateAllEdges != 0 || (FacetEdgeLines[std::size_t(f)] & (1u << e)) == 0)
          RasterLine(px[std::size_t(e)], py[std::size_t(e)], px[std::size_t((e + 1) % 3)], py[std::size_t((e + 1) % 3)], 2);
    }
    // The record must not keep a pointer into RenderBuffer after the drawing, as it would dangle
    // if the buffer were reallocated.
    record.ColourBuffer = nullptr;
    ShowRenderBuffer(-1, false, 0);
  }
  FinishRenderDisplay();
  RenderBusy = 0;
  ShowRenderProgress();
  UpdateRenderMenuState();
  RenderWidth = savedWidth;
  RenderHeight = savedHeight;
  CurrentViewport = savedViewport;
}

}  // namespace hv
