// The material editor (material_editor.h).
//
// Contents: value rows / showing values / value edits / preview / browser /
// commands / the dialog
#include "editors/material/material_editor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "animation/value_tracks.h"
#include "editors/material/material_pages.h"
#include "editors/material/material_preview.h"
#include "core/draw_utils.h"
#include "core/hooks.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/state_owners.h"
#include "core/tree_rows.h"
#include "materials/layers.h"
#include "materials/material_merge.h"
#include "materials/material_table.h"
#include "persist/file_checks.h"
#include "persist/file_dialogs.h"
#include "persist/library_browser.h"
#include "persist/material_file.h"
#include "persist/settings_file.h"
#include "persist/project_file.h"
#include "persist/project_library.h"
#include "persist/settings_file.h"
#include "persist/undo.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "raytrace/texture_maps.h"
#include "render/render_settings.h"
#include "scenetree/hierarchy_input.h"
#include "scenetree/hooks.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/row_decorations.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/dials_sliders.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"
#include "ui/value_rows.h"

namespace hv {

namespace {

// Sections of the language texts. LoadTexts copies them into the arrays below, where an entry's
// index is its 1-based number in the section.
constexpr int FrameSection = 57;   // the editor's frame texts
constexpr int BasicSection = 59;   // the basic page's captions
constexpr int BrowserSection = 68; // the browser's buttons
constexpr int HelpContext = 200;
// Upper end of the halo radius, which runs in whole steps from 1. The slider's range and the clamp
// in HandleMaterialBasicCommand both use it, and it must fit the one-byte Radius of the halo
// record.
constexpr int MaxHaloRadius = 25;

// ---- Value rows ------------------------------------------------------------------

// One slider and value field pair (ui/value_rows.h) of a real of the
// material record; gate is the switch whose value the row is (the preview
// follows only while it is on), stale the redraw flag a change sets.
struct MaterialValueRow : ValueRow {
  // A pointer to member, not an address: the row names a field and is applied to the record
  // Current() returns, so one table serves whichever material is current.
  float MaterialRecord::*value;
  // Null means that a change of the value is previewed regardless of any switch. Otherwise the
  // switch is read from the same record when the edit arrives.
  std::uint8_t MaterialRecord::*gate;
  // Null when a change of the value marks neither kind of viewport picture for redrawing. The
  // preview is handled separately through gate.
  std::uint8_t* stale;
  int caption;  // entry of the basic page's section
  int check;    // the check box naming the row, 0 for a plain caption
};
// The order here is also the order of the rows on the page, since BuildValueRows walks the table.
// It sets its separators by slider id, after roughness and after density, so moving those two
// entries moves the separators with them.
const std::array<MaterialValueRow, 6> ValueRows = {{
    {{MeReflectionSlider, MeReflectionField, 0, 1, 2}, &MaterialRecord::Reflection, nullptr, &SpecularViewsStale, 5,
     MeReflectionOn},
    {{MeShininessSlider, MeShininessField, 0.01, 1, 2}, &MaterialRecord::Shininess, nullptr, &SpecularViewsStale, 6,
     0},
    {{MeRoughnessSlider, MeRoughnessField, 0, 1, 2}, &MaterialRecord::Roughness, nullptr, nullptr, 7, 0},
    {{MeTransparencySlider, MeTransparencyField, 0.01, 1, 2}, &MaterialRecord::Transparency,
     &MaterialRecord::TransparentOn, &ShadedViewsStale, 8, MeTransparentOn},
    {{MeDensitySlider, MeDensityField, 1, 9.99, 2}, &MaterialRecord::Density, &MaterialRecord::TransparentOn, nullptr,
     9, 0},
    {{MeGleamingSlider, MeGleamingField, 0.01, 1, 2}, &MaterialRecord::Gleaming, &MaterialRecord::GleamOn,
     &SpecularViewsStale, 10, MeGleamOn},
}};

// A check box bound straight to a flag of the material record. The halo switch and the smoothing
// switch are not in this table and have their own cases in HandleMaterialBasicCommand.
struct CheckRow {
  int command;
  std::uint8_t MaterialRecord::*flag;
  std::uint8_t* stale;
};
const std::array<CheckRow, 3> CheckRows = {{
    {MeReflectionOn, &MaterialRecord::ReflectionOn, nullptr},
    {MeTransparentOn, &MaterialRecord::TransparentOn, &ShadedViewsStale},
    {MeGleamOn, &MaterialRecord::GleamOn, &SpecularViewsStale},
}};

// Gadget ids by command while the dialog is open.
std::array<int, 400> g_gadget{};
// Copies of the language sections. They are needed because LanguageTexts is a shared buffer:
// loading the next section puts its entry 1 where the previous section's entry 1 stood. Entry 0
// stays unused.
std::array<std::string, 30> g_frameTexts, g_basicTexts, g_browserTexts;
// Zero while the control does not exist. PaintPreview, UpdatePreview and the teardown rely on that
// to tell whether there is a frame.
WindowId g_previewFrame = 0, g_combo = 0;
// The preview's box (the frame fills it, or stands reduced inside it),
// the caption of the layer alpha row and the reference source's name.
int g_previewLeft = 0, g_previewTop = 0, g_alphaCaption = 0, g_referenceLabel = 0;
// The editor's hierarchy box and its rows.
constexpr int EditorBox = 2;
// Sets both the pixel height of the box in BuildControls and the row count given to
// BuildVisibleRows. The two must agree, or rows would be laid out for a box of another height.
constexpr int EditorBoxRows = 20;
// True from the moment the host window stands until the dialog loop ends. Showing values,
// rebuilding the page and selecting from the hierarchy box return at once while it is false, and
// it keeps a second editor from opening over the first.
bool g_open = false;
// The page's gadgets and combo boxes, and where the page stands.
std::vector<int> g_pageGadgets;
// Real child windows of the page, kept apart from the gadgets because they are removed with
// DestroyControl and not DeleteGadget.
std::vector<WindowId> g_pageControls;
// True only while BuildPage runs. Gadgets made then belong to the page and are deleted with it;
// those BuildControls makes outside it stay for the life of the dialog.
bool g_tracking = false;
// g_lastVolumePage remembers the page to return to when a bitmap material, which has just its own
// page, gives way to a volume material.
int g_pageLeft = 0, g_pageTop = 0, g_lastVolumePage = 0;
// Indexed by page number, so the position of an entry matters. A 0 marks a page number without a
// tab, and HandleCommand skips it.
constexpr std::array<int, 6> PageTabs = {MeTabBasic, MeTabTexture, MeTabBitmap, 0, MeTabLandscape, MeTabWave};

// Passes the id through so that it can wrap a creation call. An id of 0, a gadget that was not
// made, is not recorded.
int Track(int id) {
  if (g_tracking && id != 0) g_pageGadgets.push_back(id);
  return id;
}

// Gives 0 for a command outside the table and for a gadget that is not on the page now shown.
// Callers test for 0, which lets the same display code run for whichever page is up.
int Gadget(int command) {
  return command > 0 && command < int(g_gadget.size()) ? g_gadget[std::size_t(command)] : 0;
}

// Materials are numbered from 1, so index 0 of the tables is not a material. Null tells the caller
// that CurrentMaterial lies outside 1..MaterialCount.
MaterialRecord* Current() {
  if (CurrentMaterial < 1 || CurrentMaterial > MaterialCount) return nullptr;
  return &MaterialRecords[std::size_t(CurrentMaterial)];
}

std::string TwoDecimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

const MaterialValueRow* RowOf(int command) { return FindValueRow(ValueRows, command); }

// Maps 0..1 to a byte by rounding and then holds the result in range: 0.5 gives 127.5 and so 128,
// while 1.2 gives 306 and is held to 255.
Colour ToColour(double r, double g, double b) {
  auto byte = [](double v) { return int(std::clamp(std::lround(v * 255), 0L, 255L)); };
  return Rgb(byte(r), byte(g), byte(b));
}

// ---- Showing values ------------------------------------------------------------------

void ShowColourButton(int command, Colour colour) {
  if (const int id = Gadget(command)) SetGadgetColours(id, std::int32_t(colour), -1, 1);
}

// Copies the current material into the controls that exist at the moment. The bitmap page shares
// the name and value rows with the basic page, so they are filled here for it too, and a page
// other than the basic one then adds its own values at the end.
void ShowMaterialBasicValues() {
  const MaterialRecord* r = Current();
  if (r == nullptr || !g_open) return;
  const std::size_t m = std::size_t(CurrentMaterial);
  if (const int id = Gadget(MeName)) SetFieldGadgetText(id, MaterialName[m]);
  const auto& c1 = MaterialColour1[m];
  ShowColourButton(MeColour1, ToColour(c1[0], c1[1], c1[2]));
  ShowColourButton(MeSpecular, ToColour(r->SpecularColour[0], r->SpecularColour[1], r->SpecularColour[2]));
  const auto& halo = MaterialHalo[m];
  ShowColourButton(MeHaloColour, ToColour(halo.Colour[0], halo.Colour[1], halo.Colour[2]));
  for (const CheckRow& row : CheckRows)
    if (const int id = Gadget(row.command)) SetGadgetChecked(id, (r->*row.flag) != 0 ? 1 : 0, 1);
  if (const int id = Gadget(MeHaloOn)) SetGadgetChecked(id, halo.On != 0 ? 1 : 0, 1);
  for (const MaterialValueRow& row : ValueRows) ShowValueRow(row, r->*row.value, Gadget(row.slider), Gadget(row.field));
  if (const int id = Gadget(MeHaloRadiusSlider)) SetSliderGadgetValue(id, halo.Radius);
  if (const int id = Gadget(MeHaloRadiusField)) SetFieldGadgetText(id, MaterialFieldText(MeHaloRadiusField));
  if (const int id = Gadget(MeSmoothingOn)) SetGadgetChecked(id, r->TextureSmoothing != 0 ? 1 : 0, 1);
  // BumpSmoothing is a whole percentage while the slider works in 0.01..1: a stored 5 shows as
  // 0.05.
  if (const int id = Gadget(MeSmoothingSlider)) SetSliderGadgetValue(id, r->BumpSmoothing * 0.01);
  if (const int id = Gadget(MeSmoothingField)) SetFieldGadgetText(id, MaterialFieldText(MeSmoothingField));
  if (MaterialEditorPage != MaterialPageBasic) ShowMaterialPageValues(MaterialEditorPage);
}

// ---- Value edits ------------------------------------------------------------------------

void Changed(std::uint8_t* stale, bool preview) {
  SceneModified = 255;
  if (stale != nullptr) *stale = 255;
  if (preview) PreviewRefreshPending = 255;
}

}  // namespace

// The text a value field should show for the stored value, not for what was typed. It is empty
// when there is no current material or the command has no field text here.
std::string MaterialFieldText(int command) {
  const MaterialRecord* r = Current();
  if (r == nullptr) return "";
  if (command == MeHaloRadiusField) return std::to_string(int(MaterialHalo[std::size_t(CurrentMaterial)].Radius));
  if (command == MeSmoothingField) return TwoDecimals(r->BumpSmoothing * 0.01);
  const MaterialValueRow* row = RowOf(command);
  return row ? ValueRowText(*row, r->*row->value) : "";
}

// Applies one command to the current material's record. True means the command was taken, even
// when nothing changed; false lets HandleCommand go on to its own cases. The outcome of an edit is
// left in flags that AfterValueEdit acts on afterwards.
bool HandleMaterialBasicCommand(int command) {
  MaterialRecord* r = Current();
  if (r == nullptr) return false;
  const std::size_t m = std::size_t(CurrentMaterial);
  MaterialHaloRecord& halo = MaterialHalo[m];
  if (const MaterialValueRow* row = RowOf(command)) {
    // A reference into the record, so assigning to it stores the value.
    float& stored = r->*row->value;
    // For a value behind a switch, such as density behind transparency, the preview is requested
    // only while the switch is on. The value is stored either way.
    const bool preview = row->gate == nullptr || (r->*row->gate) != 0;
    // An equal number does nothing; a typed one that differs is a change
    // even when the range holds it back to the stored value.
    const float entered = float(std::isfinite(GadgetResultNumber) ? GadgetResultNumber : stored);
    // Both sides are floats, the type the record keeps. Comparing at a higher precision would
    // report a change for a number like 0.3, whose float form differs from its double form.
    if (entered != stored) {
      stored = float(ValueRowEntry(*row, command, GadgetResultNumber, stored));
      Changed(row->stale, preview);
    }
    // The field is rewritten in either case, so that it shows the value kept. The slider's gadget
    // is passed only when the value was typed; while the slider itself is being moved, 0 stands in
    // its place.
    ShowValueRow(*row, stored, command == row->field ? Gadget(row->slider) : 0, Gadget(row->field));
    return true;
  }
  for (const CheckRow& row : CheckRows)
    if (row.command == command) {
      // The command carries no state: the box's new state is read from GadgetChecked. Without a
      // gadget the flag is stored as off.
      const int id = Gadget(command);
      r->*row.flag = id != 0 && GadgetChecked[id] == 1 ? 1 : 0;
      // The switch itself alters the picture in both directions, so the preview is requested when
      // turning off as well as on.
      Changed(row.stale, true);
      return true;
    }
  switch (command) {
    case MeHaloOn: {
      const int id = Gadget(command);
      halo.On = id != 0 && GadgetChecked[id] == 1 ? 1 : 0;
      Changed(nullptr, true);
      return true;
    }
    case MeHaloRadiusSlider:
    case MeHaloRadiusField: {
      const double entered = std::isfinite(GadgetResultNumber) ? GadgetResultNumber : halo.Radius;
      // Rounded first, then held to 1..25: 12.6 becomes 13 and 40 becomes 25. The clamp also keeps
      // the later cast to a byte in range. An entry that is not a finite number has already been
      // replaced by the stored radius.
      const int radius = int(std::clamp(std::nearbyint(entered), 1.0, double(MaxHaloRadius)));
      if (radius != halo.Radius) {
        halo.Radius = std::uint8_t(radius);
        Changed(nullptr, halo.On != 0);
      }
      // Shown again even when the radius did not change, so that a typed 40 on a stored 25 does
      // not stay in the field.
      if (const int id = Gadget(MeHaloRadiusSlider)) SetSliderGadgetValue(id, halo.Radius);
      if (const int id = Gadget(MeHaloRadiusField)) SetFieldGadgetText(id, MaterialFieldText(MeHaloRadiusField));
      return true;
    }
    case MeSmoothingOn: {
      const int id = Gadget(command);
      r->TextureSmoothing = id != 0 && GadgetChecked[id] == 1 ? 1 : 0;
      Changed(nullptr, true);
      return true;
    }
    case MeSmoothingSlider:
    case MeSmoothingField: {
      // Stored in whole hundredths: a typed value is compared at two decimals.
      if (std::isfinite(GadgetResultNumber)) {
        // Worked in percent. With 5 stored, a typed 0.054 rounds to 5 and changes nothing, a typed
        // 3 is held to 1.0 and stored as 100, and a typed 0.004 is held to 0.01 and stored as 1.
        int percent = r->BumpSmoothing;
        if (command == MeSmoothingSlider) {
          percent = int(std::nearbyint(GadgetResultNumber * 100));
        } else if (std::nearbyint(GadgetResultNumber * 100) != r->BumpSmoothing) {
          percent = int(std::nearbyint(std::clamp(GadgetResultNumber, 0.01, 1.0) * 100));
        }
        // Covers the slider's path too, and lifts a stored 0 to 1, which then counts as a change.
        percent = std::clamp(percent, 1, 100);
        if (percent != r->BumpSmoothing) {
          r->BumpSmoothing = std::uint8_t(percent);
          Changed(nullptr, r->TextureSmoothing != 0);
        }
      }
      if (const int id = Gadget(MeSmoothingSlider)) SetSliderGadgetValue(id, r->BumpSmoothing * 0.01);
      if (const int id = Gadget(MeSmoothingField)) SetFieldGadgetText(id, MaterialFieldText(MeSmoothingField));
      return true;
    }
    case MeName: {
      MaterialName[m] = GadgetResultText;
      // While the browser lists the project, its captions come from MaterialLibraryNames, which
      // counts from 0 where materials count from 1. Changing the one caption and repainting spares
      // a new listing. In library mode the same list holds file names and must be left alone.
      if (MaterialLibraryMode == 0 && m >= 1 && m <= MaterialLibraryNames.size()) {
        MaterialLibraryNames[m - 1] = GadgetResultText;
        if (MaterialBrowser.Window != 0) Invalidate(MaterialBrowser.Window);
      }
      // A name does not alter the picture, so the scene is marked as modified but no preview is
      // requested.
      Changed(nullptr, false);
      return true;
    }
    case MeColour1:
      if (ChooseMaterialColour(MaterialColour1[m])) {
        ShowMaterialBasicValues();
        Changed(&ShadedViewsStale, true);
      }
      return true;
    case MeSpecular:
    case MeHaloColour: {
      // The chooser is given doubles while these two colours are stored as floats, so it works on
      // a copy. The record is written only when the chooser returns true.
      std::array<float, 3>& target = command == MeSpecular ? r->SpecularColour : halo.Colour;
      std::array<double, 3> rgb{target[0], target[1], target[2]};
      if (ChooseMaterialColour(rgb)) {
        target = {float(rgb[0]), float(rgb[1]), float(rgb[2])};
        ShowMaterialBasicValues();
        // The specular colour marks the shaded views and requests a preview; the halo colour marks
        // no view and requests a preview only while the halo is on.
        Changed(command == MeSpecular ? &ShadedViewsStale : nullptr, command == MeSpecular || halo.On != 0);
      }
      return true;
    }
    case MeCopyColour: {
      const auto& c = MaterialColour1[m];
      // Copies the numbers once; later changes of the first colour do not carry over to the
      // specular one.
      r->SpecularColour = {float(c[0]), float(c[1]), float(c[2])};
      ShowMaterialBasicValues();
      Changed(&ShadedViewsStale, true);
      return true;
    }
    default: return false;
  }
}

namespace {

// ---- Preview -------------------------------------------------------------------------------

int PreviewWidth() { return PreviewResolution != 0 ? 160 : MaterialPreviewWidth; }
int PreviewHeight() { return PreviewResolution != 0 ? 120 : MaterialPreviewHeight; }

// Paints plain grey when there is no image yet or while a render is running. Otherwise the image
// is drawn at its own recorded size, which must be kept in step with its data.
void PaintPreview() {
  const Handle dc = WindowDc(g_previewFrame);
  if (dc == 0) return;
  if (PreviewImage.empty() || PreviewRenderFlag) {
    const SizeI size = ClientSize(g_previewFrame);
    FillRectangle(dc, Rgb(142, 142, 142), 0, 0, size.width, size.height);
    return;
  }
  DrawRgbCrop(dc, PreviewImage.data(), PreviewImageW, PreviewImageH, 0, 0, 0, 0, PreviewImageW, PreviewImageH);
}

// A new thumbnail: the editor's tree repaints the icons of the current
// material in place, every row taken as enabled.
void RepaintMaterialIcons() {
  const WindowId frame = HierarchyBoxFrames[EditorBox];
  const Handle dc = frame != 0 ? WindowDc(frame) : 0;
  if (dc == 0) return;
  const SizeI size = ClientSize(frame);
  const DecorationFrame target{EditorBox, dc, size.width, size.height};
  for (int s = 0; s <= HierarchyLastRow[EditorBox]; ++s)
    DrawRowMaterialIcons(target, ObjectTreeRows[EditorBox][std::size_t(s)], true, CurrentMaterial);
}

// The thumbnail renders at 160 x 120 on the preview sphere, with shadows and
// without anti-aliasing.
void RenderThumbnail() {
  // The renderer takes mode and quality from these globals, so they are borrowed for one render
  // and put back afterwards. The function has no early return, so they are restored after a failed
  // render as well.
  const std::int16_t mode = MaterialPreviewMode, quality = PreviewQuality;
  MaterialPreviewMode = 0;
  PreviewQuality = 2;
  std::vector<std::uint8_t> image;
  if (RenderMaterialPreview(DialogObject, image, 160, 120)) MakeMaterialThumbnail(CurrentMaterial, image.data(), 160, 120);
  MaterialPreviewMode = mode;
  PreviewQuality = quality;
}

// renderNow: the Render button, renders whether or not Automatic is on;
// force: with Automatic on, renders whatever the preview shows (otherwise
// the edited object or the scene is rendered again only when it uses the
// material); remakeThumbnail: the material's thumbnail and icon are made
// again (they are also made when the material has none yet).
void UpdatePreview(bool renderNow, bool force, bool remakeThumbnail) {
  bool rendered = false;
  if (renderNow || AutoPreview) {
    // Modes 0 to 3 show a preview object that carries the current material, so a render is due
    // there whenever rendering is allowed. Mode 4 shows the edited object and mode 5 the scene;
    // without force they are rendered only if the material is used there.
    bool due = renderNow || force || MaterialPreviewMode <= 3;
    if (!due && MaterialPreviewMode == 4)
      due = DialogObject > 0 && ObjectUsesMaterial(CurrentMaterial, DialogObject);
    if (!due && MaterialPreviewMode == 5) due = ObjectUsesMaterial(CurrentMaterial, 0, true);
    std::vector<std::uint8_t> image;
    // When the render fails, the previous picture and its size stay in place and the thumbnail
    // below does not take it for a new one.
    if (due && RenderMaterialPreview(DialogObject, image, PreviewWidth(), PreviewHeight())) {
      PreviewImage = std::move(image);
      PreviewImageW = PreviewWidth();
      PreviewImageH = PreviewHeight();
      rendered = true;
    }
  }
  // Runs with Automatic off as well, so a material without a thumbnail gets one even though the
  // large preview is not rendered.
  if (CurrentMaterial >= 1 && CurrentMaterial <= MaterialCount &&
      (remakeThumbnail || !MaterialRecords[std::size_t(CurrentMaterial)].HasThumbnail)) {
    // The thumbnail shows one of the preview objects: the edited object and
    // the scene do not serve.
    if (!rendered || MaterialPreviewMode >= 4)
      RenderThumbnail();
    else
      MakeMaterialThumbnail(CurrentMaterial, PreviewImage.data(), PreviewImageW, PreviewImageH);
    RepaintMaterialIcons();
  }
  if (g_previewFrame != 0) Invalidate(g_previewFrame);
  if (MaterialBrowser.Window != 0) Invalidate(MaterialBrowser.Window);
}

// The preview frame fills the 240 x 180 box, or stands at 160 x 120 in its
// middle while the preview resolution is reduced (the host draws the box's
// frame and the shadow then).
void CreatePreviewFrame() {
  // The frame rectangle describes the full box in both states, with inclusive right and bottom
  // edges, hence the - 1. Only the control itself is moved inward and made smaller when the
  // resolution is reduced.
  const bool reduced = PreviewResolution != 0;
  PreviewFrameRect = {g_previewLeft, g_previewTop, g_previewLeft + MaterialPreviewWidth - 1,
                      g_previewTop + MaterialPreviewHeight - 1};
  g_previewFrame = CreateControl(DialogHostWindow, ControlSurface, "MaterialRenderFrame", 0,
                                 g_previewLeft + (reduced ? PreviewImageOffsetX : 0),
                                 g_previewTop + (reduced ? PreviewImageOffsetY : 0), PreviewWidth(), PreviewHeight(),
                                 reduced ? 0 : int(ControlBorder));
  ControlEvents frame;
  frame.paint = [](const RectI&) { PaintPreview(); };
  SetControlEvents(g_previewFrame, frame);
}

// The control is destroyed and made anew because its size, place and border all depend on the
// resolution. The old image is dropped since it was rendered for the other size. With Automatic
// off the new frame stays grey until Render is pressed.
void TogglePreviewResolution() {
  if (g_previewFrame != 0) DestroyControl(g_previewFrame);
  g_previewFrame = 0;
  PreviewImage.clear();
  PreviewResolution = PreviewResolution != 0 ? 0 : 1;
  CreatePreviewFrame();
  if (const int id = Gadget(MeResolution))
    SetGadgetBitmaps(id, PreviewResolution ? "lupep.bmp" : "lupen.bmp", PreviewResolution ? "dlupep.bmp" : "dlupen.bmp");
  Invalidate(DialogHostWindow);
  SaveSettingsFile(0);
  UpdatePreview(false, true, false);
}

// The choice is written to the settings file at once, not when the dialog closes.
void SetPreviewQuality(int quality) {
  PreviewQuality = std::int16_t(quality);
  SaveSettingsFile(0);
  UpdatePreview(false, true, false);
}

// ---- Browser --------------------------------------------------------------------------------

// After each listing: the project's materials select the current one, and
// the buttons follow the tab and the count.
void BrowserListed() {
  // The selection is at least 1, because browser items count from 1.
  if (MaterialLibraryMode == 0) MaterialBrowser.Selected = std::max(1, int(CurrentMaterial));
  for (int command : {MeLoad, MeAddFromLibrary, MeDeleteFiles})
    if (const int id = Gadget(command)) SetGadgetEnabled(id, MaterialLibraryMode == 1 && MaterialBrowser.Count > 0);
  for (int command : {MeNewVolume, MeNewBitmap, MeDelete, MeDuplicate, MeMerge, MePurge})
    if (const int id = Gadget(command)) SetGadgetEnabled(id, MaterialLibraryMode == 0);
}

// The browser shows the project's materials or the library folder's files
// (by MaterialLibraryMode); its folder rows are the library's.
LibraryBrowserWiring g_library =
    WireLibraryBrowser(LibraryMaterials, MaterialBrowser, MaterialSubFolder, ListMaterialBrowser, BrowserListed);

// Runs the listing again; BrowserListed then sets the selection and the buttons.
void RefreshBrowser() { RescanLibraryBrowser(g_library); }

void RebuildPage();
void ClearPickedLayer();
void RefreshBoxes();

// Another material becomes the current one: a picked layer or reference
// marker is let go.
void SwitchToMaterial(int material) {
  // CurrentMaterial has to be set before the calls below: the page chosen, the browser's selection
  // and the preview all follow from it. The preview is not forced, so the edited object or the
  // scene is rendered again only if it uses the new material.
  if (material < 1 || material > MaterialCount) return;
  CurrentMaterial = material;
  if (PickedLayerMaterial != 0 || PickedReferenceMarker != 0) {
    ClearPickedLayer();
    RefreshBoxes();
  }
  RebuildPage();
  RefreshBrowser();
  UpdatePreview(false, false, false);
}

// A press on an item: the project's material becomes the current one; a
// library file is selected (shift and control add to the selection).
void BrowserItemPressed(int item, int shift) {
  // In project mode an item number is the material number itself, and pressing the current one
  // does nothing. In library mode a press merely selects, and Load needs exactly one selected
  // file.
  if (MaterialLibraryMode == 0) {
    if (item != CurrentMaterial) SwitchToMaterial(item);
    return;
  }
  SelectLibraryItem(item, (shift & 1) != 0, (shift & 2) != 0);
  if (const int id = Gadget(MeLoad)) SetGadgetEnabled(id, SelectedLibraryItemCount() == 1);
  Invalidate(MaterialBrowser.Window);
}

// ---- The hierarchy box, the picked layer and references ------------------------------------

// Objects that carry materials: no light, camera or background, no fire
// or null object.
bool Editable(int o) {
  // The range test comes first, and short-circuiting keeps the arrays from being read with a bad
  // index. Callers rely on this and pass 0 or a remembered object number that may be out of date.
  return o >= 1 && o <= ObjectCount && ObjectKind[o] < KindLight && !ObjectRecords[o].FireObject &&
         !ObjectRecords[o].IsNullObject;
}

// The picked layer's entry, while that layer still exists.
bool PickedLayerExists(MaterialLayerEntry* entry = nullptr) {
  // The picked layer is remembered as plain numbers that can outlive the layer, so it is checked
  // anew before use. PickedLayerIndex counts from 1 and the block's entries from 0: index 3 needs
  // at least three layers and reads entry 2. When the result is false, entry is left untouched.
  const int object = PickedLayerObject, slot = PickedLayerSlot, k = PickedLayerIndex;
  if (PickedLayerMaterial == 0 || object < 1 || object > ObjectCount || slot < 0 || slot >= MaterialSlotCount ||
      k < 1)
    return false;
  const void* block = ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)];
  if (k > MaterialLayerCount(block)) return false;
  if (entry != nullptr) *entry = GetMaterialLayerEntry(block, k - 1);
  return true;
}

// The mask holds a set bit for a layer that is off, bit 0 for layer 1. For layer 3 the mask 0b100
// gives off and 0b011 gives on. The picked numbers are used unchecked, so PickedLayerExists must
// have succeeded first.
bool PickedLayerOn() {
  return ((ObjectLayerOffBits[std::size_t(PickedLayerObject)][std::size_t(PickedLayerSlot)] >>
           (PickedLayerIndex - 1)) & 1) == 0;
}

// Leaves PickedLayerObject and PickedLayerSlot as they are. AssignLayer counts on that, as the
// slot remains the place where the next layer goes.
void ClearPickedLayer() {
  PickedLayerIndex = PickedLayerMaterial = 0;
  PickedReferenceMarker = 0;
}

void ShowPickedLayerControls() {
  // The entry is filled only when the layer exists, so its alpha is read under that condition;
  // without a picked layer the controls show 0 and are disabled.
  MaterialLayerEntry entry;
  const bool picked = PickedLayerExists(&entry);
  for (int command : {MeLayerOn, MeLayerAlphaSlider, MeLayerAlphaField})
    if (const int id = Gadget(command)) SetGadgetEnabled(id, picked ? 1 : 0);
  if (g_alphaCaption != 0) SetGadgetEnabled(g_alphaCaption, picked ? 1 : 0);
  const double alpha = picked ? entry.Alpha : 0;
  if (const int id = Gadget(MeLayerOn)) SetGadgetChecked(id, picked && PickedLayerOn() ? 1 : 0, 1);
  if (const int id = Gadget(MeLayerAlphaSlider)) SetSliderGadgetValue(id, alpha);
  if (const int id = Gadget(MeLayerAlphaField)) SetFieldGadgetText(id, TwoDecimals(alpha));
}

// The editor's box measured and drawn again, the main window's box, the
// layer controls and the fit button brought up to date.
void RefreshBoxes() {
  if (HierarchyBoxFrames[EditorBox] != 0) {
    // The rows are built first, since the scroll bar and the drawing work from them.
    BuildVisibleRows(EditorBox, EditorBoxRows, DialogObject);
    UpdateHierarchyHScroll(EditorBox);
    DrawHierarchyBox(EditorBox);
  }
  RefreshHierarchyBox();
  ShowPickedLayerControls();
  UpdateColourMapFitButton();
}

// Switches the picked layer on or off at the current frame. The click has already changed the
// check box, so on both early exits the controls are shown again to bring the box back to the
// stored state.
void LayerOnCommand() {
  if (!PickedLayerExists()) {
    ShowPickedLayerControls();
    return;
  }
  const int object = PickedLayerObject;
  // Room for the key is secured before the mask is touched, so when there is none the mask stays
  // unchanged.
  if (!EnsureKeyRoomForObject(object, 64)) {
    ShowPickedLayerControls();
    return;
  }
  std::int32_t& bits = ObjectLayerOffBits[std::size_t(object)][std::size_t(PickedLayerSlot)];
  // Layer 1 is bit 0, layer 3 is bit 2. Checking the box clears the bit, since a set bit means
  // off.
  const std::int32_t bit = std::int32_t(1) << (PickedLayerIndex - 1);
  const int id = Gadget(MeLayerOn);
  if (id != 0 && GadgetChecked[id] == 1) bits &= ~bit;
  else bits |= bit;
  SetKeysAtCurrentFrame(object, 64, true);
  EvaluateLayerMaskTrack(object);
  // LayerMaskPreviewPending tells AfterValueEdit that only a layer changed and not the material,
  // so the thumbnail need not be made again.
  SceneModified = PreviewRefreshPending = LayerMaskPreviewPending = 255;
}

// The slider stores its value as it comes, the field clamps to 0..0.99;
// the effective alphas follow from the layer mask track.
void SetPickedLayerAlpha(int command) {
  // A copy of the layer's entry. It is edited below and has to be written back with
  // SetMaterialLayerEntry to take effect.
  MaterialLayerEntry entry;
  if (!PickedLayerExists(&entry)) return;
  double value = std::isfinite(GadgetResultNumber) ? GadgetResultNumber : entry.Alpha;
  // A typed 1.5 becomes 0.99 and a typed -1 becomes 0. The slider needs no clamp because its own
  // range was set to 0..0.99 when it was created.
  if (command == MeLayerAlphaField) value = std::clamp(value, 0.0, 0.99);
  const float alpha = float(value);
  const bool on = PickedLayerOn();
  if (alpha != entry.Alpha) {
    SceneModified = 255;
    // The alpha of a layer that is off does not show, so changing it marks the scene as modified
    // without asking for a preview.
    if (on) PreviewRefreshPending = LayerMaskPreviewPending = 255;
    if (command == MeLayerAlphaField)
      if (const int id = Gadget(MeLayerAlphaSlider)) SetSliderGadgetValue(id, alpha);
  }
  if (const int id = Gadget(MeLayerAlphaField)) SetFieldGadgetText(id, TwoDecimals(alpha));
  entry.Alpha = alpha;
  // Only a visible layer takes the new alpha as its effective one here. For a hidden layer the
  // effective value is left to the evaluation at the end.
  if (on) entry.EffectiveAlpha = alpha;
  void* block = ObjectMaterialLayers[std::size_t(PickedLayerObject)][std::size_t(PickedLayerSlot)];
  SetMaterialLayerEntry(block, PickedLayerIndex - 1, entry);
  // Must come after the entry is written back, since the evaluation works on the object's stored
  // layers.
  EvaluateLayerMaskTrack(PickedLayerObject);
}

// The edited object (with Shift its whole subtree, the source left out)
// takes the reference source's layers.
void ReferenceCommand() {
  // The source is -1 until the user picks one in this dialog, so without a choice the command does
  // nothing.
  const int source = MaterialReferenceSource;
  if (source < 1 || source > ObjectCount) return;
  bool changed = false;
  // The source cannot refer to itself, and objects that carry no materials are passed over one by
  // one, so a light inside the subtree does not stop the rest of it.
  const auto refer = [&](int object) {
    if (object == source || !Editable(object)) return;
    CopyReferencedMaterialLayers(object, source);
    changed = true;
  };
  // The subtree is a contiguous run of positions in the tree order, so walking from the edited
  // object's position to its end position covers it.
  if ((ShiftState() & ShiftKey) != 0) {
    const int first = ListPositionOfObject(DialogObject);
    if (first > 0)
      for (int p = first, last = SubtreeEndPosition(first); p <= last; ++p) refer(ObjectTreeOrder[std::size_t(p)]);
  } else {
    refer(DialogObject);
  }
  if (changed) {
    RefreshReferencedLayers();
    ShadedViewsStale = SceneModified = TextureMapsStale = 255;
  }
  // The picked layer may belong to an object whose own layers have just been replaced, so it is
  // let go before the boxes are drawn.
  ClearPickedLayer();
  RefreshBoxes();
  if (changed && MaterialPreviewMode >= 4) UpdatePreview(false, true, false);
}

void ShowReferenceSource() {
  // The button is enabled only while the source is an existing object; its name stands beside the
  // button, or an empty text when there is none.
  const bool chosen = MaterialReferenceSource >= 1 && MaterialReferenceSource <= ObjectCount;
  if (g_referenceLabel != 0)
    SetTextGadgetTextFitted(g_referenceLabel, chosen ? ObjectName[std::size_t(MaterialReferenceSource)] : "", 1);
  if (const int id = Gadget(MeReference)) SetGadgetEnabled(id, chosen ? 1 : 0);
}

}  // namespace

// Handles a press on a row of the editor's hierarchy box. There are three outcomes: a reference
// marker is picked, the edited row pressed again becomes the reference source, or object and slot
// become the edited ones, with the layer picked as well if its icon was hit. Slot 0 is the whole
// object.
void SelectObjectInMaterialEditor(int position, int slot, bool iconHit) {
  if (!g_open || position < 1 || position > ObjectCount) return;
  const int object = ObjectTreeOrder[std::size_t(position)];
  if (!Editable(object)) return;
  // A slot above 0 is accepted only if the object has that group, that is, if the slot's bit is
  // set in its group bits. For slot 3 that is bit 3.
  if (slot > 0 && (slot >= MaterialSlotCount || ((ObjectGroupBits[std::size_t(object)] >> slot) & 1u) == 0)) return;
  // Kept to tell at the end whether the edited object changed, since only then does a preview of
  // the edited object need a new render.
  const int before = DialogObject;
  const MaterialIconHitRecord hit = MaterialIconHit;
  if (iconHit && hit.Reference != 0) {
    ClearPickedLayer();
    PickedReferenceMarker = hit.Reference;
    DialogObject = PickedLayerObject = object;
    PickedLayerSlot = 0;
    RefreshBoxes();
    if (MaterialPreviewMode == 4 && DialogObject != before) UpdatePreview(false, true, false);
    return;
  }
  if (!iconHit && object == DialogObject && slot == PickedLayerSlot) {
    // The edited row again: its object becomes the reference source.
    if (ObjectRecords[std::size_t(object)].TextureReferenceObject != 0) return;
    // An object that itself refers to another has been turned away just before, so the source
    // holds layers of its own and references do not chain.
    MaterialReferenceSource = std::int16_t(object);
    ShowReferenceSource();
    return;
  }
  // Comes before the assignments below because it resets the index and the material that an icon
  // hit then sets.
  ClearPickedLayer();
  DialogObject = PickedLayerObject = object;
  PickedLayerSlot = slot;
  if (iconHit && hit.Index != 0) {
    PickedLayerObject = hit.Object;
    PickedLayerSlot = hit.Slot;
    PickedLayerIndex = hit.Index;
    PickedLayerMaterial = hit.Material;
    // The page and the browser are rebuilt only when the layer's material differs from the current
    // one; picking another layer of the same material leaves them as they are.
    if (hit.Material >= 1 && hit.Material <= MaterialCount && hit.Material != CurrentMaterial) {
      CurrentMaterial = hit.Material;
      RebuildPage();
      RefreshBrowser();
    }
    RefreshBoxes();
    // Modes 0 to 3 show the material on a preview object, so they follow the picked layer. In mode
    // 5 the picture is unchanged by a selection and the function ends; mode 4 goes on to the test
    // for another edited object.
    if (MaterialPreviewMode <= 3) UpdatePreview(false, false, false);
    if (MaterialPreviewMode != 4) return;
  } else {
    RefreshBoxes();
  }
  if (DialogObject != before && MaterialPreviewMode == 4) UpdatePreview(false, true, false);
}

namespace {

// ---- Commands ---------------------------------------------------------------------------------

// The current material as a new layer of the edited slot, which becomes
// the picked layer. An object that shared another's layers keeps its own
// copy of them for a group slot, loses them for the whole-object slot,
// and shares no more.
void AssignLayer() {
  const int object = DialogObject, slot = PickedLayerSlot;
  if (!Editable(object) || slot < 0 || slot >= MaterialSlotCount) return;
  ObjectRecord& record = ObjectRecords[std::size_t(object)];
  // The reference is resolved before the layer is added, so that the new layer goes into the
  // object's own slot and not on top of borrowed ones.
  if (const int reference = record.TextureReferenceObject; reference != 0) {
    if (slot > 0) CopyReferencedMaterialLayers(object, reference);
    else FreeMaterialSlot(object, 0);
    record.TextureReferenceObject = 0;
  }
  const bool added = AddMaterialLayer(object, CurrentMaterial, slot, CurrentFrame != 0, true);
  TextureMapsStale = 255;
  ClearPickedLayer();
  // The added layer is taken from the end of the slot: with three layers after the call it becomes
  // index 3. If nothing was added, no layer stays picked.
  if (const int count = MaterialLayerCount(ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)]);
      added && count > 0) {
    PickedLayerObject = object;
    PickedLayerIndex = count;
    PickedLayerMaterial = CurrentMaterial;
  }
  RefreshBoxes();
  Changed(&ShadedViewsStale, MaterialPreviewMode >= 4);
}

void LoadSelectedLibraryFile(int material) {
  const int item = MaterialBrowser.Selected;
  const std::string path = MaterialLibraryItemPath(item);
  // Ends here for an item without a path, before the names are indexed with item - 1.
  if (path.empty()) return;
  if (LoadMaterialFile(path, material, MaterialLibraryNames[std::size_t(item - 1)])) {
    MaterialFileName = MaterialLibraryNames[std::size_t(item - 1)];
    Changed(&ShadedViewsStale, true);
  }
}

void SaveToLibrary() {
  // A material's name is only proposed as the file name: path separators
  // in it must not lead the file elsewhere.
  std::string name = MaterialName[std::size_t(CurrentMaterial)];
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\\', '_');
  // The file dialog takes its proposed path from LastDialogPath. The value is borrowed for this
  // one call and put back, so other dialogs still start where they last were.
  const std::string previous = LastDialogPath;
  LastDialogPath = MaterialLibraryFolderPath() + name + ".mat";
  LoadLanguageSection(91, 1, 1);
  ShowFileDialog(4, 1, "MAT", LanguageTexts[1]);
  LastDialogPath = previous;
  const std::string path = CurrentFilePath;
  if (path.empty()) return;
  if (!WriteMaterialFile(path, CurrentMaterial)) return;
  const std::size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
  // Takes the bare name between the last slash and the last dot: "lib/Red.Oak.mat" gives
  // "Red.Oak". A dot that lies before the slash belongs to a folder, so "dir.v2/Oak" gives "Oak".
  // Without a slash, npos + 1 wraps to 0 and the name starts at the beginning.
  MaterialFileName = path.substr(slash + 1, dot == std::string::npos || dot < slash + 1 ? std::string::npos
                                                                                          : dot - slash - 1);
  if (MaterialLibraryMode == 1) RefreshBrowser();
}

// The common end of every value edit: carries out what the handlers only flagged. The page is
// rebuilt here, after the handler has returned, because rebuilding deletes the gadgets the command
// came from.
void AfterValueEdit() {
  if (MaterialPageRebuildPending) RebuildPage();
  UpdateColourMapFitButton();
  // While a mouse button is held the request stays set, so a drag costs no render; a later call
  // with the button up carries it out.
  if (PreviewRefreshPending && DispatchedMouseButtons() == 0) {
    PreviewRefreshPending = 0;
    // A layer's visibility or alpha shows only on the edited object or
    // the scene.
    const bool layerOnly = LayerMaskPreviewPending != 0;
    LayerMaskPreviewPending = 0;
    if (!layerOnly) UpdatePreview(false, false, true);
    else if (MaterialPreviewMode >= 4) UpdatePreview(false, false, false);
  }
}

// The bitmap page is not remembered as the last volume page, since it is chosen by the kind of
// material and not by the user.
void ShowPage(int page) {
  if (page == MaterialEditorPage) return;
  MaterialEditorPage = page;
  if (page != MaterialPageBitmap) g_lastVolumePage = page;
  RebuildPage();
}

// Follows a merge or a purge, after which the current number may stand for another material. So
// the listing, the page and the preview are all brought up to date, the last one forced.
void AfterTableChange() {
  TextureMapsStale = 255;
  SceneModified = 255;
  ShadedViewsStale = 255;
  RefreshBrowser();
  RebuildPage();
  UpdatePreview(false, true, false);
}

// Dispatches one command of the dialog loop: page tabs first, then the shown page, then the
// commands shared with the basic page, then those of the frame and the browser. False ends the
// dialog, which only MeClose does; other messages are ignored.
bool HandleCommand(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  for (std::size_t page = 0; page < PageTabs.size(); ++page)
    if (PageTabs[page] != 0 && command == PageTabs[page]) {
      ShowPage(int(page));
      return true;
    }
  // The shown page is asked before the basic handler, so it can take a command that both know.
  if (MaterialEditorPage != MaterialPageBasic && HandleMaterialPageCommand(MaterialEditorPage, command)) {
    AfterValueEdit();
    return true;
  }
  if (HandleMaterialBasicCommand(command)) {
    AfterValueEdit();
    return true;
  }
  switch (command) {
    case MeMerge:
      if (MergeMaterialsCommand()) AfterTableChange();
      break;
    case MePurge:
      if (PurgeMaterialsCommand()) AfterTableChange();
      break;
    case MeDeleteFiles:
      if (MaterialLibraryMode == 1 && DeleteLibraryMaterialsCommand() > 0) RefreshBrowser();
      break;
    case MeFolder:
      LoadLanguageSection(BrowserSection, 1, 1);
      ChooseLibraryBrowserFolder(g_library, DialogHostWindow, LanguageTexts[1]);
      break;
    case MeRecentFolders:
      g_library.rows.recentButton = Gadget(MeRecentFolders);
      ShowLibraryBrowserRecentFolders(g_library, DialogHostWindow);
      break;
    case MeReloadBitmaps:
      FreeSceneTextureMaps();
      TextureMapsStale = 255;
      // Rendered even with Automatic off, and the thumbnail is made again, as both may show
      // pictures from the maps just freed.
      UpdatePreview(true, false, true);
      break;
    case MeClose: return false;
    case MeResolution: TogglePreviewResolution(); break;
    case MeQuality0:
    case MeQuality1:
    case MeQuality2:
    // Relies on MeQuality0 to MeQuality3 being numbered in a row. MeQuality4 has its own case and
    // does not depend on that.
    case MeQuality3: SetPreviewQuality(command - MeQuality0); break;
    case MeQuality4: SetPreviewQuality(4); break;
    case MeReference: ReferenceCommand(); break;
    case MeLayerOn:
      LayerOnCommand();
      AfterValueEdit();
      break;
    case MeLayerAlphaSlider:
    case MeLayerAlphaField:
      SetPickedLayerAlpha(command);
      AfterValueEdit();
      break;
    case MeRender: UpdatePreview(true, false, false); break;
    case MeAutoPreview:
      AutoPreview = GadgetChecked[Gadget(command)] == 1 ? 1 : 0;
      // Render is of use only while Automatic is off, so the two are kept opposite here and in
      // BuildControls.
      if (const int id = Gadget(MeRender)) SetGadgetEnabled(id, AutoPreview ? 0 : 1);
      SaveSettingsFile(0);
      if (AutoPreview) UpdatePreview(false, true, false);
      break;
    case MeNewVolume:
    case MeNewBitmap:
      if (AddMaterial(command == MeNewBitmap ? 1 : 0)) {
        SceneModified = 255;
        // A new material is appended, so its number is the new MaterialCount.
        SwitchToMaterial(MaterialCount);
      }
      break;
    case MeDuplicate:
      if (DuplicateMaterial(CurrentMaterial)) {
        SceneModified = 255;
        CurrentMaterial = MaterialCount;
        // The page is kept and only its values, the copy's name among them, are shown again.
        ShowMaterialBasicValues();
        RefreshBrowser();
      }
      break;
    case MeDelete: {
      DeleteMaterial(CurrentMaterial, true);
      EnsureMaterialCapacity(false, MaterialCount);
      // The table must not stay empty, because the page, the browser and the preview need a
      // current material.
      if (MaterialCount == 0) AddMaterial(0);
      TextureMapsStale = 255;
      Changed(&ShadedViewsStale, true);
      // Moves to the material before the current number. For number 1 that would be 0, which the
      // clamp holds to 1.
      SwitchToMaterial(std::clamp<int>(CurrentMaterial - 1, 1, MaterialCount));
      break;
    }
    case MeAssign:
      AssignLayer();
      // The edited object or the scene shows the new layer.
      if (MaterialPreviewMode >= 4) UpdatePreview(false, true, false);
      break;
    case MeProjectTab:
    case MeLibraryTab:
      MaterialLibraryMode = command == MeLibraryTab ? 1 : 0;
      MaterialBrowser.FirstRow = 0;
      // In project mode BrowserListed sets the selection from the current material, so only the
      // library list needs a starting item.
      if (MaterialLibraryMode == 1) MaterialBrowser.Selected = 1;
      RefreshBrowser();
      break;
    case MeLoad:
      if (MaterialLibraryMode == 1 && SelectedLibraryItemCount() == 1) {
        LoadSelectedLibraryFile(CurrentMaterial);
        ShowMaterialBasicValues();
        UpdatePreview(false, false, true);
      }
      break;
    case MeAddFromLibrary: {
      // The number of the first file that loaded; it becomes the current material at the end. Zero
      // after the loop means that none did, and the browser then stays on the library.
      int first = 0;
      for (std::size_t i = 0; i < MaterialLibrarySelection.size(); ++i) {
        // A selected file is loaded into a freshly added material. The list counts from 0 and the
        // item path from 1, hence i + 1. If the load fails, the new material is removed again, so
        // no empty entry is left behind.
        if (MaterialLibrarySelection[i] != 1 || !AddMaterial(0)) continue;
        const int added = MaterialCount;
        if (!LoadMaterialFile(MaterialLibraryItemPath(int(i) + 1), added, MaterialLibraryNames[i])) {
          DeleteMaterial(added, true);
          continue;
        }
        if (first == 0) first = added;
      }
      if (first == 0) break;
      SceneModified = 255;
      // Set only after the loop, because the loop reads the library's selection and names, and
      // SwitchToMaterial lists the project's materials in their place.
      MaterialLibraryMode = 0;
      if (const int id = Gadget(MeProjectTab)) SetGadgetChecked(id, 1, 1);
      SwitchToMaterial(first);
      break;
    }
    case MeSave: SaveToLibrary(); break;
    default: break;
  }
  return true;
}

// ---- The dialog -----------------------------------------------------------------------------------

// The layer picked by the material-layer choice or in the hierarchy box:
// its object, slot and material, when they still exist.
bool TakePickedLayer() {
  if (!Editable(PickedLayerObject)) return false;
  MaterialLayerEntry entry;
  if (!PickedLayerExists(&entry) || entry.Material < 1 || entry.Material > MaterialCount) return false;
  DialogObject = PickedLayerObject;
  // The material is taken from the layer as it is now, not from the number remembered when it was
  // picked.
  PickedLayerMaterial = CurrentMaterial = entry.Material;
  return true;
}

// The edited object, slot and material: a picked layer's; else a picked
// facet group's object and slot; else the current group's active object,
// the object shown last or the first editable one, on its whole-object
// slot. Without a picked layer the first slot that has layers picks its
// first layer; an object without layers shows material 1.
void ChooseObjectAndMaterial() {
  // The code below makes material 1 current, so at least one must exist.
  if (MaterialCount == 0) AddMaterial(0);
  PickedReferenceMarker = 0;
  if (TakePickedLayer()) return;
  PickedLayerIndex = PickedLayerMaterial = 0;
  const int group = PickedGroup;
  if (Editable(PickedGroupObject) && group > 0 && group < MaterialSlotCount &&
      ((ObjectGroupBits[std::size_t(PickedGroupObject)] >> group) & 1u) != 0) {
    DialogObject = PickedLayerObject = PickedGroupObject;
    PickedLayerSlot = group;
  } else {
    // The candidates are tried in order: the active object of the current group, the object of the
    // last session, then the lowest-numbered editable one. It stays 0 when the scene has no
    // editable object.
    int candidate = GroupActiveObject[std::size_t(std::clamp<int>(CurrentObjectGroup, 1, ObjectGroupCount))];
    if (!Editable(candidate)) candidate = Editable(LastMaterialEditorObject) ? LastMaterialEditorObject : 0;
    for (int o = 1; o <= ObjectCount && candidate == 0; ++o)
      if (Editable(o)) candidate = o;
    DialogObject = PickedLayerObject = candidate;
    PickedLayerSlot = 0;
  }
  CurrentMaterial = 1;
  if (DialogObject == 0) return;
  // Slot 0 is the whole object and the groups follow from 1, so the last slot visited is the group
  // count, held below the size of the slot table.
  const int groups = std::min<int>(ObjectRecords[std::size_t(DialogObject)].NamedGroupCount, MaterialSlotCount - 1);
  for (int slot = 0; slot <= groups; ++slot) {
    const void* block = ObjectMaterialLayers[std::size_t(DialogObject)][std::size_t(slot)];
    if (MaterialLayerCount(block) == 0) continue;
    const int m = GetMaterialLayerEntry(block, 0).Material;
    // A first layer that names a material outside the table does not count; the search goes on
    // with the next slot.
    if (m < 1 || m > MaterialCount) continue;
    PickedLayerSlot = slot;
    PickedLayerIndex = 1;
    PickedLayerMaterial = CurrentMaterial = m;
    break;
  }
}

// Loads entries 1 to count and copies them out of the shared buffer. The copy stops at the size of
// the array, so the last entry it can hold is 29.
void LoadTexts(std::array<std::string, 30>& texts, int section, int count) {
  LoadLanguageSection(section, 1, count);
  for (int n = 1; n <= count && n < int(texts.size()); ++n) texts[std::size_t(n)] = LanguageTexts[std::size_t(n)];
}

// Creates a button and enters it under its command, which is how Gadget finds it later. The
// command indexes g_gadget unchecked and must stay below its size of 400. On a page the button is
// also tracked for deletion.
int Button(int command, int x, int y, int w, int h, const std::string& caption, int style = ButtonStylePush,
           int group = 0) {
  const int id = CreateButtonGadget(DialogHostWindow, command, x, y, w, h, caption, style, group, "", "");
  g_gadget[std::size_t(command)] = id;
  return Track(id);
}

// ---- Pages ---------------------------------------------------------------------------------

constexpr int PageWidthChars = 36;

// Builds the name field and the line below it for both the basic and the bitmap page, and returns
// the y at which the page continues.
int BuildNameRow(int L, int y) {
  const WindowId window = DialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  Track(CreateTintedTextGadget(window, L, y + 2, g_basicTexts[1]));
  const int nameX = L + GetGadgetTextWidth(window, g_basicTexts[1]) + cw;
  g_gadget[MeName] = Track(CreateTextFieldGadget(window, MeName, 0, 0, 255, 19, nameX, 0, y, "", "",
                                                 GadgetKindTextField, 0));
  y += lh + 10;
  Track(CreateSeparatorGadget(window, L, y, PageWidthChars * cw));
  return y + lh / 2;
}

// The reflection, shininess, roughness, transparency, refraction and gleam
// rows; a bitmap material has no roughness and shows its specular colour
// among them.
int BuildValueRows(int L, int y, bool bitmap) {
  const WindowId window = DialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  for (const MaterialValueRow& row : ValueRows) {
    // The roughness gadgets are not created here, so their entries in g_gadget stay 0 and the
    // display code passes over them.
    if (bitmap && row.slider == MeRoughnessSlider) {
      Track(CreateTextGadget(window, L, y + 2, g_basicTexts[3]));
      Button(MeSpecular, L + 11 * cw, y - 2, 8 * cw, lh + 4, "", ButtonStyleTintedFrame);
      y += lh + 10;
      y += lh / 2;
      Track(CreateSeparatorGadget(window, L, y, PageWidthChars * cw));
      y += lh / 2;
      continue;
    }
    if (row.check != 0)
      Button(row.check, L + 1, y + 2, 10 * cw, lh, g_basicTexts[std::size_t(row.caption)],
             ButtonStyleCheckBox | ButtonStyleTinted);
    else
      Track(CreateTextBoxGadget(window, L, y, 10 * cw, g_basicTexts[std::size_t(row.caption)]));
    // Slider and field start with placeholder values. ShowMaterialBasicValues fills in the
    // material's own once the page stands, so a page must not be left without that call.
    g_gadget[std::size_t(row.slider)] = Track(CreateSliderGadget(window, row.slider, L + 11 * cw, y, 13 * cw, lh + 4,
                                                                 row.low, row.high, row.low, 0.01, 1));
    g_gadget[std::size_t(row.field)] = Track(
        CreateTextFieldGadget(window, row.field, 0, 0, 4, 4, L + 25 * cw, 0, y, "", "0.00", GadgetKindValueField, 1));
    y += lh + 4;
    if (row.slider == MeRoughnessSlider || row.slider == MeDensitySlider) {
      y += lh / 2;
      Track(CreateSeparatorGadget(window, L, y, PageWidthChars * cw));
      y += lh / 2;
    }
  }
  return y;
}

int BuildBasicPage(int L, int y) {
  const WindowId window = DialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  y = BuildNameRow(L, y);
  Track(CreateTintedTextGadget(window, L + cw, y, g_basicTexts[2]));
  Track(CreateTintedTextGadget(window, L + 17 * cw, y, g_basicTexts[3]));
  y += lh + 2;
  Button(MeColour1, L + cw, y, 9 * cw, lh + 6, "", ButtonStyleTintedFrame);
  Button(MeCopyColour, L + 12 * cw, y + 1, lh + 4, lh + 4, g_basicTexts[4]);
  Button(MeSpecular, L + 17 * cw, y, 9 * cw, lh + 6, "", ButtonStyleTintedFrame);
  // The tip is read straight from the shared buffer, so it must be used before another section is
  // loaded.
  LoadLanguageSection(130, 4, 4);
  for (int c : {MeColour1, MeSpecular})
    if (Gadget(c)) GadgetTooltip[Gadget(c)] = LanguageTexts[4];
  y += lh + 14;
  y = BuildValueRows(L, y, false);
  y += lh / 2;
  Track(CreateSeparatorGadget(window, L, y, PageWidthChars * cw));
  y += lh / 2;
  Button(MeHaloOn, L, y + 4, 7 * cw, lh, g_basicTexts[11], ButtonStyleCheckBox);
  Button(MeHaloColour, L + 8 * cw, y, 6 * cw, lh + 6, "", ButtonStyleTintedFrame);
  y += lh + 8;
  Track(CreateTextBoxGadget(window, L, y, 10 * cw, g_basicTexts[13]));
  g_gadget[MeHaloRadiusSlider] = Track(
      CreateSliderGadget(window, MeHaloRadiusSlider, L + 11 * cw, y, 13 * cw, lh + 4, 1, MaxHaloRadius, 1, 1, 0));
  g_gadget[MeHaloRadiusField] = Track(CreateTextFieldGadget(window, MeHaloRadiusField, 0, 0, 2, 4, L + 25 * cw, 0, y,
                                                            "", "1", GadgetKindValueField, 1));
  y += lh + 4;
  y += lh / 2;
  Track(CreateSeparatorGadget(window, L, y, PageWidthChars * cw));
  y += lh / 2;
  // Texture smoothing: the switch names the row, the amount in hundredths.
  Button(MeSmoothingOn, L + 1, y + 2, 10 * cw, lh, g_basicTexts[14], ButtonStyleCheckBox | ButtonStyleTinted);
  g_gadget[MeSmoothingSlider] = Track(
      CreateSliderGadget(window, MeSmoothingSlider, L + 11 * cw, y, 13 * cw, lh + 4, 0.01, 1, 0.05, 0.01, 1));
  g_gadget[MeSmoothingField] = Track(CreateTextFieldGadget(window, MeSmoothingField, 0, 0, 4, 4, L + 25 * cw, 0, y,
                                                           "", "0.05", GadgetKindValueField, 1));
  return y + lh + 12;
}

// The height of the page panel: that of the left column, so that the
// dialog fits a 1024 x 768 screen at the standard font.
int PageHeightReserve() {
  // A fixed height that does not depend on the page shown, so switching pages leaves the dialog's
  // size alone. With a line height of 16 and a scroll bar of 17: 32 + 80 + 196 + 326 + 19 + 60 =
  // 713.
  const int lh = UiLineHeight;
  const int sy = GetSystemMetric(MetricHScrollHeight) + 2;
  // Three more rows than the left column: the bitmap page with its
  // projection grid is the tallest.
  return 4 * (lh / 2) + 5 * lh + 196 + (std::max(lh, 16) * 20 + 6) + sy + 3 * (lh + 4);
}

void BuildPage() {
  const WindowId window = DialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  // When the page up to now was the bitmap page, the last volume page is asked for instead.
  // MaterialPageFor then settles which page suits the current material.
  const int requested = MaterialEditorPage == MaterialPageBitmap ? g_lastVolumePage : MaterialEditorPage;
  MaterialEditorPage = MaterialPageFor(CurrentMaterial, requested);
  if (MaterialEditorPage != MaterialPageBitmap) g_lastVolumePage = MaterialEditorPage;
  g_tracking = true;
  // The tabs: the four volume pages, or the bitmap page alone.
  const bool bitmap = MaterialEditorPage == MaterialPageBitmap;
  const std::array<int, 4> volumePages = {MaterialPageBasic, MaterialPageTexture, MaterialPageLandscape,
                                          MaterialPageWave};
  const std::array<int, 4> captions = {18, 19, 20, 21};
  const int tabWidth = PageWidthChars * cw / 4;
  for (std::size_t k = 0; k < (bitmap ? 1u : 4u); ++k) {
    const int page = bitmap ? MaterialPageBitmap : volumePages[k];
    // Tips for the basic, texture and landscape tabs and the bitmap tab.
    const int tip = bitmap ? 26 : k < 3 ? 23 + int(k) : 0;
    const int id = Button(PageTabs[std::size_t(page)], g_pageLeft + int(k) * tabWidth, g_pageTop, tabWidth, lh + 5,
                          g_frameTexts[std::size_t(bitmap ? 22 : captions[k])],
                          ButtonStyleTab | ButtonStyleRadio | (page == MaterialEditorPage ? ButtonStyleChecked : 0), 8);
    if (id != 0 && tip != 0) GadgetTooltip[id] = g_frameTexts[std::size_t(tip)];
  }
  const int top = g_pageTop + lh + 10;
  const int L = g_pageLeft + cw;
  // Hands the page builders pointers to the gadget table and to both page lists, so that what they
  // create is found by command and removed with the page like the rest.
  MaterialPageFrame frame{window, L, top, (PageWidthChars - 2) * cw, &g_gadget, &g_pageGadgets, &g_pageControls};
  switch (MaterialEditorPage) {
    case MaterialPageBasic: BuildBasicPage(L, top); break;
    case MaterialPageBitmap:
      frame.top = BuildNameRow(L, top);
      // The inner call runs first and returns the y below the bitmap page's own controls, where
      // the value rows then start.
      BuildValueRows(L, BuildMaterialValuePage(MaterialPageBitmap, frame), true);
      break;
    default: BuildMaterialValuePage(MaterialEditorPage, frame); break;
  }
  // Ended here so that the browser's buttons, which BuildControls makes next, are not taken for
  // part of the page.
  g_tracking = false;
  MaterialPageRebuildPending = 0;
}

// The table entries of a gadget are cleared before it is deleted, so that Gadget gives 0 and not
// the id of something gone. The page modules are told to forget their controls as well.
void DeletePage() {
  for (int id : g_pageGadgets) {
    for (int& slot : g_gadget)
      if (slot == id) slot = 0;
    DeleteGadget(id);
  }
  g_pageGadgets.clear();
  for (WindowId control : g_pageControls) DestroyControl(control);
  g_pageControls.clear();
  ForgetMaterialPageControls();
  Invalidate(DialogHostWindow);
}

// Replaces the page by the one that suits the current material. The last edited gadget is reset
// first, since it may be among those about to be deleted.
void RebuildPage() {
  if (!g_open) return;
  GadgetLastEdited = 0;
  DeletePage();
  BuildPage();
  ShowMaterialBasicValues();
}

// Builds every control; returns the content size.
SizeI BuildControls() {
  const WindowId window = DialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  // Left column: the preview and its options, the hierarchy box with the
  // picked layer's row and the reference row, the layer command.
  g_previewLeft = 2 * cw;
  g_previewTop = 2 * (lh / 2);
  CreatePreviewFrame();
  int y = g_previewTop + MaterialPreviewHeight + 1;
  g_combo = CreateControl(window, ControlCombo, "ComboMatPrevMode", 0, 2 * cw, y, 168 - cw, lh + 8, 0);
  // The entries stand in the order of the preview modes 0..5.
  for (int n = 2; n <= 7; ++n) AddItem(g_combo, g_frameTexts[std::size_t(n)]);
  SetSelectedIndex(g_combo, std::clamp<int>(MaterialPreviewMode, 0, 5));
  ControlEvents combo;
  combo.click = [] {
    // A render is still running, so a new mode is refused and the list is set back to the mode in
    // force.
    if (PreviewRenderFlag) {
      SetSelectedIndex(g_combo, std::clamp<int>(MaterialPreviewMode, 0, 5));
      return;
    }
    const int index = std::clamp(SelectedIndex(g_combo), 0, 5);
    if (index == MaterialPreviewMode) return;
    MaterialPreviewMode = std::int16_t(index);
    UpdatePreview(false, true, false);
  };
  SetControlEvents(g_combo, combo);
  // The quality radios, three over two, the resolution button beside the
  // second row.
  const int qualityGroup = GetFreeRadioGroupNumber(window);
  const std::array<int, 5> qualities = {MeQuality0, MeQuality1, MeQuality2, MeQuality3, MeQuality4};
  // Three to a row, 24 pixels apart: k = 3 stands in the first column of the second row. Its
  // pictures are "pmq4.bmp" and "dpmq4.bmp", its tip is frame text 11.
  for (int k = 0; k < 5; ++k) {
    const std::string picture = "pmq" + std::to_string(k + 1) + ".bmp";
    const int id = CreateButtonGadget(window, qualities[std::size_t(k)], 2 * cw + 168 + (k % 3) * 24, y + (k / 3) * 24,
                                      24, 22, "",
                                      ButtonStyleImage | ButtonStyleRadio | (PreviewQuality == k ? ButtonStyleChecked : 0),
                                      qualityGroup, picture, "d" + picture);
    g_gadget[std::size_t(qualities[std::size_t(k)])] = id;
    if (id != 0) GadgetTooltip[std::size_t(id)] = g_frameTexts[std::size_t(8 + k)];
  }
  g_gadget[MeResolution] = CreateButtonGadget(window, MeResolution, 2 * cw + 216, y + 24, 21, 21, "", ButtonStyleImage,
                                              0, PreviewResolution ? "lupep.bmp" : "lupen.bmp",
                                              PreviewResolution ? "dlupep.bmp" : "dlupen.bmp");
  y += 48 + lh / 2 - 2;
  Button(MeRender, 2 * cw, y, 8 * cw, lh + 4, g_frameTexts[13]);
  Button(MeAutoPreview, 12 * cw, y + 2, 12 * cw, lh, g_frameTexts[14],
         ButtonStyleCheckBox | (AutoPreview ? ButtonStyleChecked : 0));
  if (AutoPreview) SetGadgetChecked(Gadget(MeAutoPreview), 1, 0);
  SetGadgetEnabled(Gadget(MeRender), AutoPreview ? 0 : 1);
  y += lh + 4 + lh / 2;
  // The hierarchy box: the objects with their group rows and layers.
  const int sx = GetSystemMetric(MetricVScrollWidth) + 2, sy = GetSystemMetric(MetricHScrollHeight) + 2;
  // The box is narrower than the preview by the width of a scroll bar, so that both together line
  // up with the preview above.
  const int boxWidth = MaterialPreviewWidth - sx, boxHeight = std::max(lh, 16) * EditorBoxRows + 6;
  CreateDialogHierarchyBox(EditorBox, window, 2 * cw, y, boxWidth, boxHeight, EditorBoxRows, DialogObject);
  y += boxHeight + sy + lh / 2 + 2;
  // The picked layer: on or off, and its alpha.
  Button(MeLayerOn, 2 * cw, y + 2, 5 * cw, lh, g_frameTexts[15], ButtonStyleCheckBox);
  g_alphaCaption = CreateTextGadget(window, 7 * cw, y + 2, g_frameTexts[16]);
  // The range ends at 0.99, the same limit SetPickedLayerAlpha holds a typed alpha to.
  g_gadget[MeLayerAlphaSlider] =
      CreateSliderGadget(window, MeLayerAlphaSlider, 15 * cw, y, 11 * cw, lh + 4, 0, 0.99, 0, 0.01, 1);
  g_gadget[MeLayerAlphaField] = CreateTextFieldGadget(window, MeLayerAlphaField, 0, 0, 4, 4, 27 * cw, 0, y, "",
                                                      "0.0", GadgetKindValueField, 1);
  y += lh + 8 + lh / 2;
  // The reference button and the name of the reference source.
  Button(MeReference, 2 * cw, y, 8 * cw, lh + 4, g_frameTexts[17]);
  g_referenceLabel = CreateTextBoxGadget(window, 10 * cw + 2, y, 2 * cw + boxWidth + sx - (10 * cw + 2), "");
  ShowReferenceSource();
  y += lh + 8;
  Button(MeAssign, 2 * cw, y, MaterialPreviewWidth, lh + 4, g_browserTexts[14]);
  // Without an editable object there is nothing to put a layer on.
  if (DialogObject == 0) SetGadgetEnabled(Gadget(MeAssign), 0);
  const int leftBottom = y + lh + 8;

  // Middle column: the tabs and the page.
  g_pageLeft = 4 * cw + MaterialPreviewWidth;
  g_pageTop = lh / 2;
  BuildPage();
  const int L = g_pageLeft;
  const int middleBottom = g_pageTop + PageHeightReserve();

  // Right column: the browser.
  const int x1 = L + 38 * cw;
  const int bw = MaterialBrowser.Columns * MaterialBrowser.CellWidth + (MaterialBrowser.Columns + 1) * 10 + sx + 2;
  Button(MeProjectTab, x1, lh / 2, bw / 2, lh + 5, g_frameTexts[27],
         ButtonStyleTab | ButtonStyleRadio | (MaterialLibraryMode == 0 ? ButtonStyleChecked : 0), 7);
  Button(MeLibraryTab, x1 + bw / 2 - 1, lh / 2, bw / 2, lh + 5, g_frameTexts[28],
         ButtonStyleTab | ButtonStyleRadio | (MaterialLibraryMode == 1 ? ButtonStyleChecked : 0), 7);
  const int frameTop = lh / 2 + lh + 7;
  const int frameHeight = MaterialBrowser.Rows * (MaterialBrowser.CellHeight + lh + 7) + 10;
  ThumbnailSheetEvents events;
  // The sheet is given a pointer to the list, so a renamed material shows up by repainting alone.
  events.captions = &MaterialLibraryNames;
  events.click = BrowserItemPressed;
  // Activating a library file loads it into the current material at once. It first becomes the
  // only selected file, as a selection of several has no single file to load.
  events.activate = [](int item) {
    if (MaterialLibraryMode != 1) return;
    SelectLibraryItem(item, false, false);
    LoadSelectedLibraryFile(CurrentMaterial);
    ShowMaterialBasicValues();
    UpdatePreview(false, false, true);
  };
  events.takesFocus = true;
  CreateThumbnailSheet(MaterialBrowser, window, "dMatThumbFrame", "dMatThumbScroll",
                       {x1 + 2, frameTop, bw - sx - 4, frameHeight, x1 + bw - sx - 2, frameTop + 1, sx, frameHeight - 2},
                       events);
  y = frameTop + frameHeight + 6;
  const int w = (bw - 3 * cw) / 2;
  const std::array<std::array<int, 2>, 6> rows = {{{MeNewVolume, MeDelete},
                                                   {MeNewBitmap, MeDuplicate},
                                                   {MeMerge, MePurge},
                                                   {MeLoad, MeSave},
                                                   {MeAddFromLibrary, MeDeleteFiles},
                                                   {MeFolder, MeRecentFolders}}};
  // Text numbers for the buttons above, matched by position: the two tables must be changed
  // together.
  const std::array<std::array<int, 2>, 6> captions = {{{8, 9}, {10, 12}, {11, 13}, {4, 5}, {6, 7}, {1, 2}}};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < 2; ++c)
      if (rows[r][c] != 0)
        Button(rows[r][c], x1 + cw + int(c) * (cw + w), y, w, lh + 4, g_browserTexts[std::size_t(captions[r][c])]);
    y += lh + 8;
  }
  // The library's sub-folders.
  CreateTextGadget(window, x1 + cw, y + 4, g_browserTexts[3]);
  const int labelWidth = GetGadgetTextWidth(window, g_browserTexts[3]) + cw;
  const WindowId folders = CreateControl(window, ControlCombo, "ComboMaterialSubFolder", 0, x1 + cw + labelWidth, y,
                                         bw - 2 * cw - labelWidth, lh + 8, 0);
  SetComboListHeight(folders, 6);
  ControlEvents subFolder;
  // The entry "/" stands for the library folder itself and is passed on as an empty sub-folder;
  // another entry gets its closing slash, so "Wood" becomes "Wood/". The window id is captured by
  // value because the handler outlives this function.
  subFolder.click = [folders] {
    const std::string text = ItemText(folders, SelectedIndex(folders));
    ChooseLibraryBrowserSubFolder(g_library, text == "/" || text.empty() ? "" : text + "/");
  };
  SetControlEvents(folders, subFolder);
  g_library.rows.subFolderCombo = folders;
  g_library.rows.recentButton = Gadget(MeRecentFolders);
  FillLibraryBrowserSubFolders(g_library);
  y += lh + 12;
  // The columns are built independently, so Close goes below whichever of the three reaches
  // lowest.
  const int bottom = std::max({leftBottom, middleBottom, y}) + 4;
  LoadLanguageSection(130, 1, 1);
  const int width = x1 + bw + cw;
  Button(MeClose, cw, bottom, width - 2 * cw, lh + 6, LanguageTexts[1], ButtonStyleDefault);
  return {width, bottom + lh + 12};
}

}  // namespace

// Success is judged by the material count, so the caller refreshes the dialog only when materials
// were really merged.
bool MergeMaterialsCommand() {
  const int before = MaterialCount;
  MergeDuplicateMaterials(1);
  return MaterialCount != before;
}

bool PurgeMaterialsCommand() {
  const int before = MaterialCount;
  PurgeUnusedMaterials();
  if (MaterialCount == before) return false;
  EnsureMaterialCapacity(false, MaterialCount);
  if (MaterialCount == 0 && AddMaterial(0)) CurrentMaterial = 1;
  // The current number may lie past the end of the shortened table and is brought back into it, at
  // least to 1.
  CurrentMaterial = std::clamp<int>(CurrentMaterial, 1, std::max<int>(MaterialCount, 1));
  return true;
}

// Returns the number of files deleted, 0 when nothing is selected or the question is not answered
// with yes. With ask false the question is skipped.
int DeleteLibraryMaterialsCommand(bool ask) {
  if (SelectedLibraryItemCount() == 0) return 0;
  if (ask) {
    LoadLanguageSection(285, 1, 1);
    if (QuestionBox(LanguageTexts[1], ProgramTitleText, QuestionYesNo, IconQuestion, 2) != AnswerYes) return 0;
  }
  // Names from the folder listing; only regular files directly inside the
  // library folder are ever deleted.
  const std::string folder = MaterialLibraryFolderPath();
  int deleted = 0;
  // The selection and the file names are parallel lists. The loop stops at the shorter one, and a
  // file that could not be deleted is not counted.
  for (std::size_t i = 0; i < MaterialLibrarySelection.size() && i < MaterialLibraryFiles.size(); ++i)
    if (MaterialLibrarySelection[i] == 1 && DeleteLibraryFile(folder, MaterialLibraryFiles[i])) ++deleted;
  if (deleted > 0) {
    ListMaterialBrowser();
    // The list may now be shorter than the selected number, or empty, in which case the selection
    // stays at 1.
    MaterialBrowser.Selected = std::clamp(MaterialBrowser.Selected, 1, std::max(1, MaterialBrowser.Count));
  }
  return deleted;
}

void SelectRecentMaterialFolder(int item) { SelectLibraryBrowserRecentFolder(g_library, item); }

// Runs the whole life of the dialog and returns when it closes. The order matters: texts and the
// edited object come first, then the window and its controls, then the first display; the hooks
// are set just before the loop and taken back just after it. Viewports, texture maps and the undo
// step are dealt with once at the end.
void ShowMaterialEditor() {
  if (g_open) return;
  LoadTexts(g_frameTexts, FrameSection, 28);
  LoadTexts(g_basicTexts, BasicSection, 14);
  LoadTexts(g_browserTexts, BrowserSection, 15);
  // The flag is saved and cleared so that after the loop it tells whether this dialog changed
  // something. If not, the old state is put back, also when the window does not open.
  const std::uint8_t modifiedBefore = SceneModified;
  SceneModified = 0;
  ShadedViewsStale = SpecularViewsStale = PreviewRefreshPending = LayerMaskPreviewPending = 0;
  ChooseObjectAndMaterial();
  MaterialReferenceSource = -1;
  // A library folder that is gone (a settings file from elsewhere) falls
  // back to the one beside the program.
  std::string& library = LibraryBrowsers[LibraryMaterials].Folder;
  if (library.empty() || !FolderExists(library)) {
    library = ProgramFolder();
    if (!library.empty() && library.back() != '/') library += '/';
    library += "MATERIAL/";
  }
  g_gadget.fill(0);
  // The size is known once the controls stand; the host opens large enough
  // and is sized to them.
  const int caption = DialogCaptionAndFrameHeight();
  RegisterDialogHandlers(MaterialEditorDialogId, {.paintOver = [](Handle dc) {
    if (PreviewResolution != 0) DrawPreviewFrame(dc);
  },
                                                  .menu = SelectRecentMaterialFolder});
  const WindowId window = OpenDialogHost(4, MaterialEditorDialogId, g_frameTexts[1], 1200, 640 + caption, MainWindowNumber);
  if (window == 0) {
    SceneModified = modifiedBefore;
    return;
  }
  // Must be set before the values are shown below, because ShowMaterialBasicValues returns at once
  // while it is false.
  g_open = true;
  g_library.open = true;
  const SizeI size = BuildControls();
  const RectI placed = GetWindowRect(window);
  MoveForm(4, placed.left, placed.top, size.width + 6, size.height + caption);
  ShowMaterialBasicValues();
  RefreshBrowser();
  RefreshBoxes();
  UpdatePreview(false, true, false);
  MaterialPageEdited = AfterValueEdit;
  SceneTreeHookTable.selectObjectInMaterialEditor = SelectObjectInMaterialEditor;
  RunDialogHostLoop(4, HelpContext, HandleCommand);
  // Taken back before the teardown, so that a press in the hierarchy box or a page edit no longer
  // reaches an editor whose controls are going away.
  SceneTreeHookTable.selectObjectInMaterialEditor = nullptr;
  MaterialPageEdited = nullptr;
  g_open = false;
  DestroyDialogHierarchyBox(EditorBox);
  g_alphaCaption = g_referenceLabel = 0;
  for (WindowId control : g_pageControls) DestroyControl(control);
  g_pageControls.clear();
  g_pageGadgets.clear();
  ForgetMaterialPageControls();
  g_gadget.fill(0);
  CloseLibraryBrowser(g_library);
  for (WindowId* control : {&g_previewFrame, &g_combo})
    if (*control != 0) {
      DestroyControl(*control);
      *control = 0;
    }
  PreviewImage.clear();
  CloseDialogHost(4, MaterialEditorDialogId, MainWindowNumber);
  LastMaterialEditorObject = DialogObject;
  RefreshReferencedLayers();
  // The maps are loaded again before the viewports are marked for repainting, so that the shaded
  // views are drawn with the new ones.
  if (TextureMapsStale) LoadSceneTextureMaps();
  if (ShadedViewsStale || SpecularViewsStale) {
    CallSetAllViewportRedrawFlags(true);
    CallPostPaintToShadedViewports();
  }
  PickedLayerWords.fill(0);
  CallRefreshHierarchyBox();
  if (SceneModified) {
    // The running mode's panel follows the changed materials (the tools'
    // layer pages list the active object's layers).
    ModeRefreshRequest = 1;
    // One undo step covers everything done while the dialog was open. SceneModified keeps its new
    // value here, so the scene goes on counting as changed.
    PushUndoStep(GeneralTexts[51]);
  } else {
    SceneModified = modifiedBefore;
  }
}

}  // namespace hv
