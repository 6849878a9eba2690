// The light editor (light_editor.h): every light and area light of
// the scene in one list with its on/off state in the current object
// group, new, duplicate and delete commands, the three colours, the page of
// the light's mode (ambient sky dome, parallel light, lamp with its fire or
// area-light variant, spot with its cone), the image projection, the
// photon values, the effects page (glow, halo, ring, star rays, flare
// spots) and a preview that shows either the light's own effects or a
// ray-traced part of the scene, drawn again as values change. Everything
// the editor changes is one undo step.
//
// Contents: state / list and visibility / preview / page building / value
// rules / frame commands / opening and closing
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/draw_utils.h"
#include "core/maths.h"
#include "core/numbers.h"
#include "core/object_commands.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "edit/light_turn.h"
#include "environment/lights.h"
#include "editors/colour_map/colour_map_editor.h"
#include "generators/dialog_frame.h"
#include "editors/light/light_editor.h"
#include "generators/hooks.h"
#include "persist/file_dialogs.h"
#include "persist/hooks.h"
#include "persist/settings_file.h"
#include "persist/undo.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "platform/window.h"
#include "raytrace/texture_maps.h"
#include "render/animation_render.h"
#include "render/light_effects_preview.h"
#include "render/preview_render.h"
#include "render/render_settings.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/object_pick.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/dials_sliders.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadget_loop.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"
#include "ui/value_rows.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// ---- State -------------------------------------------------------------------

constexpr int DialogId = LightEditorDialogId, HelpContext = 160;
// Language sections whose texts fill g_frame, g_page and g_effects when the editor opens. The text
// numbers used throughout the page builders are the line numbers within these sections.
constexpr int FrameSection = 31, PageSection = 32, EffectsSection = 33;

// Each number is the gadget's command and also its index into g_gadgetOf and g_frameOf. Some runs
// must stay contiguous because the code does arithmetic on them: 8 to 10 become light modes 1 to 3
// by subtracting 7, 93 to 96 become qualities 0 to 3, 105 to 112 fire shapes 0 to 7 and 125 to 127
// flare spot types 0 to 2. CmdQuality4 lies outside its run, so it is tested separately wherever
// qualities are handled.
enum Command : int {
  CmdVisible = 0,
  CmdNoShadow = 3, CmdVolumetric = 5,
  CmdNewParallel = 8, CmdNewLamp = 9, CmdNewSpot = 10,
  CmdStarCount = 12, CmdMapBilinear = 13, CmdSun = 14, CmdStarIterations = 15, CmdNewFire = 16, CmdStarSize = 18,
  CmdRender = 21, CmdAuto = 22, CmdLightRadius = 23, CmdHaloRadius = 24, CmdMapProjection = 26, CmdStarAngle = 27,
  CmdCausticEnergy = 28, CmdStarRandom = 29, CmdStarSeed = 30, CmdMapOn = 31, CmdMapTile = 32, CmdStarWidth = 33,
  CmdImageDistance = 34, CmdImageFile = 35, CmdFitDistance = 37, CmdGlow = 38, CmdStarOn = 40,
  CmdLightColour = 41, CmdHaloColour = 42, CmdRingOn = 44, CmdRingRadius = 46, CmdRingWidth = 49,
  CmdMaxDistance = 52, CmdFlareIntensity = 56, CmdAngleA = 61, CmdResolution = 62, CmdAngleB = 63, CmdCone = 65,
  CmdSpotInterpolation = 67, CmdSpotsOn = 71, CmdSpotCount = 73, CmdFireMap = 75, CmdSpotSize = 76,
  CmdSpotIntensity = 79, CmdFireIterationsSlider = 80, CmdFireIterations = 81, CmdSpotSeed = 82,
  CmdBehindObjects = 84, CmdGlobalScale = 87, CmdDialA = 90, CmdDialB = 91, CmdDialCone = 92,
  CmdQuality0 = 93, CmdQuality3 = 96, CmdClose = 100, CmdFireShape0 = 105, CmdFireShape7 = 112,
  CmdNoPhotonMap = 117, CmdPhotonCount = 119, CmdPhotonEnergy = 120, CmdCaustics = 121, CmdCausticFactor = 122,
  CmdShadowFeeler = 123, CmdTwoSided = 124, CmdSpotType0 = 125, CmdSpotType2 = 127, CmdHaloRainbow = 128,
  CmdRingRainbow = 129, CmdDuplicate = 130, CmdDelete = 131, CmdSecondColour = 133, CmdVolumetricShadows = 134,
  CmdVolumetricIntensity = 135, CmdSkyMap = 136, CmdSkyDome = 137, CmdSkyColourMode = 139, CmdQuality4 = 140,
  CmdContrast = 145,
  // Size of the two lookup tables, so it has to stay above the highest command number in use,
  // including the slider and field numbers listed in FireValues.
  CommandSlots = 150,
};

// The fire object's slider and value-field pairs (ui/value_rows.h), each
// 0.01..1: the language line of section 32 and the field of the fire
// object.
struct FireValue : ValueRow {
  // Index into g_page for the caption in front of the slider.
  int line;
  // Pointer to the member of the fire object's record, which lets one row builder and one command
  // handler serve all seven values.
  float ObjectRecord::*value;
};
// The first two numbers of a row are its slider and field commands. They are not in the Command
// enum but share its number space, so they must not collide with it: the effects, projection and
// mode handlers are asked before FireValueCommand and would take the command first. The order of
// the rows is their order on the page, with the iterations inserted before index 2.
constexpr std::array<FireValue, 7> FireValues{{
    {{58, 59, 0.01, 1, 2}, 34, &ObjectRecord::FireScale},
    {{114, 115, 0.01, 1, 2}, 35, &ObjectRecord::FireCluster},
    {{85, 86, 0.01, 1, 2}, 37, &ObjectRecord::FireRandom},
    {{77, 78, 0.01, 1, 2}, 38, &ObjectRecord::FireQ},
    {{88, 89, 0.01, 1, 2}, 39, &ObjectRecord::FireTurbulence},
    {{102, 103, 0.01, 1, 2}, 40, &ObjectRecord::FireV},
    {{98, 99, 0.01, 1, 2}, 41, &ObjectRecord::FireFlicker},
}};

// The other value fields of the pages (ui/value_rows.h): the reals with
// their ranges and decimals, the whole numbers, and the values kept in
// hundredths, which are edited on their shown scale 0.01..1.
constexpr ValueRow Hundredths{.low = 0.01, .high = 1, .decimals = 2};
// Rows with a fixed field command can be handed to RealValue or FindValueRow style code as they
// are. Hundredths and EnergyRow have no field because several commands share them; their callers
// pass the command separately.
constexpr ValueRow ContrastRow{.field = CmdContrast, .low = 0.01, .high = 1, .decimals = 2};
constexpr ValueRow SpotInterpolationRow{.field = CmdSpotInterpolation, .low = 0, .high = 1, .decimals = 2};
constexpr ValueRow VolumetricIntensityRow{.field = CmdVolumetricIntensity, .low = 0.01, .high = 1, .decimals = 2};
constexpr ValueRow GlobalScaleRow{.field = CmdGlobalScale, .low = 0.01, .high = 99.99, .decimals = 2};
constexpr ValueRow ConeRow{.field = CmdCone, .low = 1, .high = 180, .decimals = 1};
constexpr ValueRow EnergyRow{.low = 0.1, .high = 9.99, .decimals = 2};  // photon and caustic energy
constexpr ValueRow PhotonCountRow{.field = CmdPhotonCount, .low = 1000, .high = 20000000, .decimals = 0};
constexpr ValueRow CausticFactorRow{.field = CmdCausticFactor, .low = 2, .high = 100, .decimals = 0};
// Iterations are a whole number from 1 to 4, kept out of FireValues because the record stores them
// in a byte, not in a float that a FireValue could point to.
constexpr ValueRow FireIterationsRow{.slider = CmdFireIterationsSlider, .field = CmdFireIterations, .low = 1,
                                     .high = 4, .decimals = 0, .step = 1, .holdSlider = true};

// Slot 0 of the text arrays is not a language line, because the sections are copied to indices
// starting at 1. g_page[0] is filled separately with the tooltip of the colour ramp.
std::array<std::string, 28> g_frame;    // section 31
std::array<std::string, 72> g_page;     // section 32
std::array<std::string, 25> g_effects;  // section 33
bool g_open = false;
// Zero means that the window or gadget does not exist. The drawing and refresh functions test for
// it, so they can be called before the frame is built and after it is gone.
WindowId g_list = 0, g_preview = 0, g_modeCombo = 0;
int g_visibleBox = 0, g_renderButton = 0, g_resolutionButton = 0, g_effectsFrame = 0;
int g_swatch[3] = {0, 0, 0};  // light, second, halo
std::vector<int> g_lights;    // object numbers in list order
std::vector<int> g_gadgets;   // the page on screen
// Looked up through Gadget(), which prefers the page's entry. This table is cleared with each
// page; without that a command could resolve to a gadget already deleted.
std::array<int, CommandSlots> g_gadgetOf{};  // the page's gadgets by command
std::array<int, CommandSlots> g_frameOf{};   // the frame's, which stay while pages change
// Preview pixels, three bytes each, g_imageW * g_imageH of them. The paint handler draws only when
// the size matches those dimensions.
std::vector<std::uint8_t> g_image;
int g_imageW = 240, g_imageH = 180;
int g_previewRectLeft = 0, g_previewRectTop = 0;
// The columns: left (list, colours, mode page), middle (preview, photon
// frame), right (effects frame); the page area's top and bottom.
int g_leftX = 0, g_leftW = 0, g_middleX = 0, g_middleW = 0, g_rightX = 0, g_rightW = 0;
// g_pageTop and g_photonTop are where the left page and the photon column start; g_pageBottom is
// the lower edge shared by the group frames. ShowLightEditor sets all of them before the first
// page is built.
int g_pageTop = 0, g_photonTop = 0, g_pageBottom = 0;
// The custom colours of the colour dialog, kept here so they outlast one call of the dialog and
// are shared by the three swatches.
Colour g_customColours[16]{};
// What the editor changed, for the redraw on close.
bool g_dialogChangedScene = false, g_shadedViewsNeedRepaint = false, g_lightsAddedOrRemoved = false;
// Asks for a new preview. LightEditorPassEnd acts on it once no mouse button is held, so dragging
// a slider does not start a render for each step.
bool g_mouseUpActionPending = false;

// The current light as an object number, or 0 when CurrentLight is out of range or names an object
// that is neither a light nor an area light. The range is tested before the arrays are indexed,
// and callers treat 0 as "no light".
int Light() {
  return CurrentLight >= 1 && CurrentLight <= ObjectCount &&
                 (ObjectKind[CurrentLight] == KindLight || ObjectRecords[std::size_t(CurrentLight)].AreaLightOn)
             ? CurrentLight
             : 0;
}
// The same test as in Light(), for an arbitrary object number. It decides which objects get a row
// in the list.
bool IsLightEntry(int object) {
  return object >= 1 && object <= ObjectCount &&
         (ObjectKind[object] == KindLight || ObjectRecords[std::size_t(object)].AreaLightOn != 0);
}
// Visibility belongs to the current object group, so the answer can change with the group. An
// out-of-range number, including the 0 from Light(), counts as hidden.
bool Shown(int object) {
  return object >= 1 && object <= ObjectCount &&
         ObjectShownInGroup[std::size_t(object)][std::size_t(CurrentObjectGroup)] == 1;
}
// Expects 0 or a number that passed IsLightEntry. An ordinary object would also be reported as an
// area light, because only the kind is compared here.
bool IsAreaLight(int light) { return light && ObjectKind[light] != KindLight; }
// An area light is treated as a lamp throughout the editor, whatever LightMode holds for it. For
// real lights the clamp keeps the result among the four modes that choose a page.
int ModeOf(int light) { return IsAreaLight(light) ? int(LightLamp) : std::clamp(int(LightMode[light]), 0, 3); }
bool IsFireLamp(int light) { return light && ObjectRecords[std::size_t(light)].IsFireChild != 0; }
// The fire object above a fire lamp, or 0 when the light is no fire lamp, has no valid parent, or
// the parent is not a fire object. The fire rows are built and handled only when this is not 0.
int FireObjectOf(int light) {
  if (!IsFireLamp(light)) return 0;
  const int parent = ParentOfObject(light);
  return parent >= 1 && parent <= ObjectCount && ObjectRecords[std::size_t(parent)].FireObject ? parent : 0;
}

// Finds the gadget for a command, first on the page and then in the frame. 0 means it is not on
// screen, which is normal: the fit button, for instance, exists on the spot page alone.
int Gadget(int command) {
  if (command < 0 || command >= CommandSlots) return 0;
  const int id = g_gadgetOf[std::size_t(command)];
  return id != 0 ? id : g_frameOf[std::size_t(command)];
}
// Reads the state the gadget shows, not the scene value. A missing gadget counts as unchecked.
bool Checked(int command) {
  const int id = Gadget(command);
  return id != 0 && GadgetChecked[std::size_t(id)] == 1;
}
// Does nothing when the field is not on the current page, so value handlers can call it without
// knowing which page is up.
void Show(int command, const std::string& text) {
  if (const int id = Gadget(command)) SetFieldGadgetText(id, text);
}

// Converts components of 0..1 to bytes with rounding: 0.5 gives floor(127.5 + 0.5) = 128. The
// clamp keeps components above 1 from overflowing a byte. ColourCommand stores byte / 255, and 128
// / 255 converts back to 128, so reopening the dialog does not shift a colour.
Colour ColourOf(const std::array<float, 3>& c) {
  const auto byte = [](float v) { return int(std::floor(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f)); };
  return Rgb(byte(c[0]), byte(c[1]), byte(c[2]));
}
void PaintSwatch(int index, const std::array<float, 3>& colour) {
  if (g_swatch[index] == 0) return;
  SetGadgetColours(g_swatch[index], std::int32_t(ColourOf(colour)), DefaultGadgetColour, 0);
  InvalidateGadget(DialogHostWindow, g_swatch[index]);
}

// ---- List and visibility -----------------------------------------------------------

// The light entries in hierarchy order.
std::vector<int> LightEntries() {
  std::vector<int> entries;
  // Tree positions count from 1. The second bound keeps the index within the range of the tree
  // order table as well as the object count.
  for (int p = 1; p <= ObjectCount && p <= HierarchyPositionMax; ++p) {
    const int object = ObjectTreeOrder[std::size_t(p)];
    if (IsLightEntry(object)) entries.push_back(object);
  }
  return entries;
}

// Rebuilds the list texts, which carry the on/off state, so it has to run again after a light's
// visibility changes as well as after lights are added or removed. The remembered entry counts
// from 1 and the control from 0; an entry outside the list leaves nothing selected.
void FillLightList() {
  g_lights = LightEntries();
  if (g_list == 0) return;
  ClearItems(g_list);
  for (int light : g_lights) AddItem(g_list, (Shown(light) ? "on - " : "off - ") + ObjectName[std::size_t(light)]);
  if (CurrentLightListEntry >= 1 && CurrentLightListEntry <= int(g_lights.size()))
    SetSelectedIndex(g_list, CurrentLightListEntry - 1);
}

// The light the editor opens on: the group's active light (a fire object
// gives its lamp), else the one at the remembered list position, else
// the first.
void ChooseFirstLight() {
  const std::vector<int> entries = LightEntries();
  int taken = GroupActiveObject[std::size_t(CurrentObjectGroup)];
  if (taken >= 1 && taken <= ObjectCount && ObjectRecords[std::size_t(taken)].FireObject) {
    // A fire object is no list entry itself. Its lamp is expected at the next tree position and
    // one level deeper: a fire at position 4 with depth 1 needs a fire child at position 5 with
    // depth 2. Otherwise the choice falls through to the later rules.
    const int position = ListPositionOfObject(taken);
    const int next = position >= 1 && position < ObjectCount ? ObjectTreeOrder[std::size_t(position + 1)] : 0;
    taken = next >= 1 && ObjectRecords[std::size_t(next)].IsFireChild &&
                    ObjectTreeDepth[0][std::size_t(position + 1)] == ObjectTreeDepth[0][std::size_t(position)] + 1
                ? next
                : 0;
  }
  // Without a usable active object, a current light that has no list position yet is taken next.
  // When a position is remembered, that position decides instead.
  if (!IsLightEntry(taken) && IsLightEntry(CurrentLight) && CurrentLightListEntry == 0) taken = CurrentLight;
  // The chosen light must also be found in the list, because CurrentLight and
  // CurrentLightListEntry have to name the same row. SelectListRow relies on that pair to
  // recognise a second click on the current row.
  for (std::size_t n = 0; n < entries.size(); ++n)
    if (IsLightEntry(taken) && entries[n] == taken) {
      CurrentLight = std::int16_t(taken);
      CurrentLightListEntry = std::int32_t(n + 1);
      return;
    }
  if (entries.empty()) return;
  // Falls back to row 1, or to the remembered row when the list is still long enough to contain
  // it.
  std::size_t position = 1;
  if (CurrentLightListEntry >= 1 && CurrentLightListEntry <= int(entries.size())) position = std::size_t(CurrentLightListEntry);
  CurrentLight = std::int16_t(entries[position - 1]);
  CurrentLightListEntry = std::int32_t(position);
}

void UpdateVisibilityBox() {
  if (g_visibleBox == 0) return;
  SetGadgetChecked(g_visibleBox, Shown(Light()) ? 1 : 0, 1);
}

// Shows or hides the current light in the current object group; a fire
// lamp takes its fire object along, and the group keeps an active object.
void ToggleLightVisibility() {
  const int light = Light();
  if (!light) return;
  // Remembered before the pick, since the pick may leave the group without an active object. The
  // test further down compares against it.
  const int active = GroupActiveObject[std::size_t(CurrentObjectGroup)];
  ApplyObjectPick(1, 1, light);
  if (IsFireLamp(light)) {
    const int parent = ParentOfObject(light);
    if (parent >= 1 && parent <= ObjectCount) {
      // The fire object gets the lamp's resulting state copied, not its own toggle, so the two
      // cannot drift apart even if they differed before.
      ObjectSelectedInGroup[std::size_t(parent)][std::size_t(CurrentObjectGroup)] =
          ObjectSelectedInGroup[std::size_t(light)][std::size_t(CurrentObjectGroup)];
      ObjectShownInGroup[std::size_t(parent)][std::size_t(CurrentObjectGroup)] =
          ObjectShownInGroup[std::size_t(light)][std::size_t(CurrentObjectGroup)];
      // The fire object must not remain the group's active object here. Clearing the slot lets the
      // next test hand the choice to EnsureActiveObject, with the earlier active object as its
      // starting point.
      if (GroupActiveObject[std::size_t(CurrentObjectGroup)] == parent) GroupActiveObject[std::size_t(CurrentObjectGroup)] = 0;
    }
  }
  if (active != 0 && GroupActiveObject[std::size_t(CurrentObjectGroup)] == 0) EnsureActiveObject(active);
  // Visibility affects the drawing in the viewports, so closing the editor will redraw all of
  // them, not just the shaded ones.
  g_dialogChangedScene = true;
  g_mouseUpActionPending = true;
  SceneModified = 255;
  FillLightList();
  UpdateVisibilityBox();
  RefreshHierarchyBox();
}

// ---- Preview ---------------------------------------------------------------------

void RenderLightPreview() {
  if (!g_open || g_preview == 0) return;
  const int light = Light();
  // Starts from black. A hidden light in mode 0, a light without image effects, or no light at all
  // leaves the picture that way.
  g_image.assign(std::size_t(g_imageW) * std::size_t(g_imageH) * 3, 0);
  // Mode 0 shows the light by itself: a fire lamp is rendered with its fire, while another light
  // only has its effects drawn and needs no ray tracing. The other modes render the scene, and
  // there a hidden current light does not prevent the render.
  if (light && (LightPreviewMode != 0 || IsFireLamp(light))) {
    if (LightPreviewMode == 0) {
      // A fire lamp alone: it and its fire on the close stage.
      if (Shown(light)) RenderFireLampPreviewImage(light, g_imageW, g_imageH, PreviewQuality, g_image);
    } else {
      PreviewRenderSetup setup;
      setup.Width = g_imageW;
      setup.Height = g_imageH;
      setup.Quality = PreviewQuality;
      setup.FixedCamera = false;
      // Mode 1 takes lights and fires, mode 2 adds the grids and the background, and mode 3 takes
      // all objects. The sky dome is switched on for mode 3 alone, which is why several value
      // handlers ask for a preview only in that mode.
      setup.Objects = LightPreviewMode == 3 ? PreviewAllObjects
                      : LightPreviewMode == 2 ? PreviewLightsGridsAndBackground
                                              : PreviewLightsAndFires;
      setup.SkyDome = LightPreviewMode == 3;
      RenderPreviewImage(setup, g_image);
    }
  } else if (light && Shown(light) && LightHasImageEffects(light)) {
    DrawLightEffects(light, g_imageW, g_imageH, g_image);
  }
  Invalidate(g_preview);
}

// Creates the drawing surface in one of two sizes. The reduced 160 by 120 picture is centred in
// the 240 by 180 box: (240 - 160) / 2 = 40 and (180 - 120) / 2 = 30. The position and size depend
// on PreviewResolution, so that must be set first.
void CreateLightPreviewFrame() {
  const bool reduced = PreviewResolution == 1;
  g_imageW = reduced ? 160 : 240;
  g_imageH = reduced ? 120 : 180;
  const int x = g_previewRectLeft + (reduced ? 40 : 0), y = g_previewRectTop + (reduced ? 30 : 0);
  // The host frames the reduced image in the full box (DrawPreviewFrame).
  PreviewFrameRect = {g_previewRectLeft, g_previewRectTop, g_previewRectLeft + 239, g_previewRectTop + 179};
  g_preview = CreateControl(DialogHostWindow, ControlSurface, "LightRenderFrame", 0, x, y, g_imageW, g_imageH, 0);
  ControlEvents events;
  events.paint = [](const RectI&) {
    const Handle dc = WindowDc(g_preview);
    if (dc == 0) return;
    // Skips painting while the buffer does not fit the current size, for example 57600 bytes of a
    // reduced picture against 129600 for the full one. Drawing anyway would read past the end of
    // the buffer.
    if (g_image.size() == std::size_t(g_imageW) * std::size_t(g_imageH) * 3)
      DrawRgbCrop(dc, g_image.data(), g_imageW, g_imageH, 0, 0, 0, 0, g_imageW, g_imageH);
  };
  SetControlEvents(g_preview, events);
  SetSurfaceBackground(g_preview, Rgb(0, 0, 0));
  // Gives the new surface a black picture of matching size, so it can be painted before the first
  // render.
  g_image.assign(std::size_t(g_imageW) * std::size_t(g_imageH) * 3, 0);
}

// ---- Page building -------------------------------------------------------------------

// Places the controls of one column top to bottom.
struct Column {
  // The next free y. Each helper creates its gadget here and moves y down, so the order of the
  // calls is the order on screen.
  int x, width, y;
  // Registers a gadget for deletion with the page and, for a real command, for lookup by Gadget().
  // Captions, lines and frames pass -1: they are deleted with the page but cannot be looked up.
  void Add(int command, int id) {
    g_gadgets.push_back(id);
    if (command >= 0 && command < CommandSlots) g_gadgetOf[std::size_t(command)] = id;
  }
  // The keyed flag marks the field as one whose value is animated. It should agree with what the
  // command's handler does, since the handler decides separately whether to set a key.
  int Number(int command, const std::string& caption, const std::string& value, double step, bool keyed,
             int chars = 6) {
    const int id = CreateNumberFieldGadget(DialogHostWindow, command, keyed ? 1 : 0, chars, x, y, width, caption, value, step);
    Add(command, id);
    y += UiLineHeight + 5;
    return id;
  }
  // With advance false, y stays where it is and the next control shares the row; dx then moves
  // that control to the right.
  int Check(int command, const std::string& caption, bool on, int dx = 0, bool advance = true) {
    const int id = CreateButtonGadget(DialogHostWindow, command, x + dx, y, 0, UiLineHeight + 4, caption,
                                      ButtonStyleCheckBox | (on ? ButtonStyleChecked : 0), 0, "", "");
    Add(command, id);
    if (advance) y += UiLineHeight + 4;
    return id;
  }
  void Text(const std::string& caption, bool tinted = false, int dx = 0) {
    Add(-1, tinted ? CreateTintedTextGadget(DialogHostWindow, x + dx, y + 2, caption)
                   : CreateTextGadget(DialogHostWindow, x + dx, y + 2, caption));
    y += UiLineHeight + 2;
  }
  void Separator() {
    Add(-1, CreateSeparatorGadget(DialogHostWindow, x, y + 1, width));
    y += 6;
  }
  // The bottom is an absolute y, not a height. The frame reaches half a character beyond the
  // column on both sides, and y moves past the caption only, so the following controls land inside
  // the frame.
  int Frame(const std::string& caption, int bottom) {
    const int id = CreateLabelGadget(DialogHostWindow, x - UiCharWidth / 2, y, width + UiCharWidth, bottom - y, caption,
                                     AlignLeft, LabelStyleGroupBox);
    Add(-1, id);
    y += UiLineHeight + 4;
    return id;
  }
  int Ramp(int command, const ColorMap& map, int w) {
    const int id = CreateButtonGadget(DialogHostWindow, command, x, y, w, UiLineHeight + 6, "", ButtonStyleRamp, 0, "", "");
    // The button holds a pointer to the colour map and not a copy, so after the map is edited it
    // only needs to be invalidated. The map has to outlive the gadget.
    GadgetRecords[std::size_t(id)].rampBlock = map.data();
    GadgetTooltip[std::size_t(id)] = g_page[0];
    Add(command, id);
    y += UiLineHeight + 12;
    return id;
  }
};

// A picture radio button (the disabled picture with "d" in front) with
// its tooltip.
int PictureRadio(int command, int x, int y, int w, int h, const std::string& picture, const std::string& tooltip, bool on,
                 int group) {
  // The command indexes the page table directly, so it must be a valid slot. Buttons given the
  // same group number exclude one another; a group number of its own makes a button stand alone.
  const int id = CreateButtonGadget(DialogHostWindow, command, x, y, w, h, "",
                                    ButtonStyleImage | ButtonStyleRadio | (on ? ButtonStyleChecked : 0), group, picture,
                                    "d" + picture);
  if (id != 0) GadgetTooltip[std::size_t(id)] = tooltip;
  g_gadgets.push_back(id);
  g_gadgetOf[std::size_t(command)] = id;
  return id;
}

// The button shows the file name without its folder, or "..." when no image has been chosen.
std::string ImageCaption(int light) {
  const std::string name = FileNameOf(LightBitmapFile[std::size_t(light)]);
  return name.empty() ? std::string("...") : name;
}

// Fitting needs the projection to be on and an image to be named. On pages without the button this
// does nothing, so it can be called after any change to either.
void UpdateFitButton(int light) {
  if (const int id = Gadget(CmdFitDistance))
    SetGadgetEnabled(id, LightRecords[light].MapOn == 1 && !LightBitmapFile[std::size_t(light)].empty());
}

// Two or three dials over their number fields.
void BuildDials(Column& c, int light, bool spot) {
  const int cw = UiCharWidth, lh = UiLineHeight;
  // A dial takes 11 characters of width, or a third of the column when that is narrower, so three
  // always fit side by side.
  const int dialW = std::min(11 * cw, (c.width - cw) / 3), dialH = 4 * lh + 6;
  const double a = LightObjectReals[light][LightAngle1], b = LightObjectReals[light][LightAngle2];
  const double cone = LightObjectReals[light][LightSpotRange];
  const struct {
    int dial, field, line;
    double value;
    int mode;
  } dials[3] = {{CmdDialA, CmdAngleA, spot ? 43 : 14, a, DialArrow},
                {CmdDialB, CmdAngleB, spot ? 44 : 15, b, DialArrow},
                {CmdDialCone, CmdCone, 45, cone, DialHalf}};
  const int count = spot ? 3 : 2;
  for (int k = 0; k < count; ++k) {
    // The number field below a dial has the same x and width. Both edit the same value under
    // different commands, and the handlers update the partner after a change.
    const int x = c.x + k * (dialW + cw / 2);
    c.Add(dials[k].dial, CreateDialGadget(DialogHostWindow, dials[k].dial, x, c.y, dialW, dialH, g_page[std::size_t(dials[k].line)],
                                          FormatFixed(dials[k].value, 1), 0, dials[k].mode, AlignCentre));
    c.Add(dials[k].field, CreateNumberFieldGadget(DialogHostWindow, dials[k].field, 1, 5, x, c.y + dialH + 4, dialW, " ",
                                                  FormatFixed(dials[k].value, 1), 1));
  }
  // A parallel light has no cone, so an empty framed box fills the place of the third dial.
  if (!spot)
    c.Add(-1, CreateLabelGadget(DialogHostWindow, c.x + 2 * (dialW + cw / 2), c.y, dialW, dialH, "", AlignLeft,
                                LabelStyleFramed));
  c.y += dialH + lh + 12;
}

// The page of the ambient light. The sky dome switch and its colour mode are values of the scene,
// not of this light, while contrast, feelers, distance and the colour map belong to the light.
void BuildAmbientPage(Column& c, int light) {
  const LightRecord& r = LightRecords[light];
  c.Frame(g_page[1], g_pageBottom);
  c.Check(CmdSkyDome, g_page[2], SkyDomeOn != 0);
  c.Number(CmdContrast, g_page[3], ValueRowText(ContrastRow, r.LightContrast), 0.01, false);
  c.Number(CmdShadowFeeler, g_page[4], std::to_string(r.ShadowFeelers), 1, false);
  c.Number(CmdMaxDistance, g_page[5], std::to_string(r.LightMaxDistance), 1, true);
  c.Check(CmdNoShadow, g_page[6], r.LightNoShadow != 0);
  c.Check(CmdSkyColourMode, g_page[7], SkyDomeColourMode != 0);
  c.Ramp(CmdSkyMap, ObjectColourMap[std::size_t(light)], 20 * UiCharWidth);
  c.Separator();
  const bool gb = LanguageCode == "GB";
  const std::string note = g_page[10] + (gb ? "\n" : " ") + g_page[11] + "\n\n" + g_page[12] + (gb ? "\n" : " ") + g_page[13];
  // The note gets up to ten text lines, but less when the space left above the page bottom is
  // smaller.
  c.Add(-1, CreateLabelGadget(DialogHostWindow, c.x, c.y, c.width, std::min(10 * UiLineHeight, g_pageBottom - c.y - 8),
                              note, AlignLeft, LabelStylePlain));
}

void BuildParallelPage(Column& c, int light) {
  const LightRecord& r = LightRecords[light];
  BuildDials(c, light, false);
  c.Frame(g_page[16], c.y + 5 * (UiLineHeight + 5) + 3 * (UiLineHeight + 1) + 16);
  c.Number(CmdContrast, g_page[17], ValueRowText(ContrastRow, r.LightContrast), 0.01, false);
  c.Number(CmdLightRadius, g_page[18], std::to_string(r.LightRadius), 1, true);
  c.Number(CmdShadowFeeler, g_page[19], std::to_string(r.ShadowFeelers), 1, false);
  c.Check(CmdNoShadow, g_page[20], r.LightNoShadow != 0);
  // The sun box sits beside three lines of explanation. It does not advance the column, and y is
  // set afterwards to lie below the taller block of text.
  const int sunY = c.y;
  c.Check(CmdSun, g_page[21], r.LightIsSun != 0, 0, false);
  const int tx = c.x + 12 * UiCharWidth;
  for (int k = 0; k < 3; ++k)
    c.Add(-1, CreateTintedTextGadget(DialogHostWindow, tx, sunY + k * (UiLineHeight + 1), g_page[std::size_t(22 + k)]));
  c.y = sunY + 3 * (UiLineHeight + 1) + 12;
}

// Expects the number of the fire object, not of its lamp: all values and the colour map shown here
// are stored with the fire object.
void BuildFirePart(Column& c, int fire) {
  ObjectRecord& f = ObjectRecords[std::size_t(fire)];
  const int cw = UiCharWidth, lh = UiLineHeight;
  c.Separator();
  const int textY = c.y;
  c.Text(g_page[33], true);
  // The ramp fills the row from the end of the caption to the right edge, whatever the length of
  // the translated text, but is never narrower than four characters.
  const int rampX = c.x + GetGadgetTextWidth(DialogHostWindow, g_page[33]) + cw;
  const int ramp = CreateButtonGadget(DialogHostWindow, CmdFireMap, rampX, textY, std::max(4 * cw, c.x + c.width - rampX),
                                      lh + 8, "", ButtonStyleRamp, 0, "", "");
  GadgetRecords[std::size_t(ramp)].rampBlock = ObjectColourMap[std::size_t(fire)].data();
  c.Add(CmdFireMap, ramp);
  c.y = textY + lh + 12;
  const int textW = 12 * cw, fieldW = 5 * cw;
  // One caption, slider and field on a row. The column is 31 characters wide, so after 12 for the
  // caption, 5 for the field and a gap of 1 the slider gets 13. The slider and the field carry
  // separate commands that lead to the same value.
  const auto row = [&](int slider, int field, int line, double lo, double hi, double value, double step, bool real,
                       const std::string& text) {
    c.Add(-1, CreateTextGadget(DialogHostWindow, c.x, c.y + 2, g_page[std::size_t(line)]));
    c.Add(slider, CreateSliderGadget(DialogHostWindow, slider, c.x + textW, c.y, c.width - textW - fieldW - cw, lh + 4, lo,
                                     hi, value, step, real ? 1 : 0));
    c.Add(field, CreateTextFieldGadget(DialogHostWindow, field, 0, 0, real ? 4 : 1, real ? 4 : 1, c.x + c.width - fieldW,
                                       fieldW, c.y, "", text, GadgetKindValueField, CharSetNumber));
    c.y += lh + 6;
  };
  for (std::size_t k = 0; k < FireValues.size(); ++k) {
    if (k == 2)  // the iterations come third
      row(FireIterationsRow.slider, FireIterationsRow.field, 36, FireIterationsRow.low, FireIterationsRow.high,
          f.FireIterations, FireIterationsRow.step, false, ValueRowText(FireIterationsRow, f.FireIterations));
    const FireValue& v = FireValues[k];
    row(v.slider, v.field, v.line, v.low, v.high, f.*v.value, 0.01, true, ValueRowText(v, f.*v.value));
  }
  c.Text(g_page[42]);
  const int group = GetFreeRadioGroupNumber(DialogHostWindow);
  // Pictures are numbered from 1 and shapes from 0, so shape 0 shows "fz1.bmp".
  for (int k = 0; k < 8; ++k)
    PictureRadio(CmdFireShape0 + k, c.x + k * 23, c.y, 21, 21, "fz" + std::to_string(k + 1) + ".bmp",
                 g_page[42] + " " + std::to_string(k + 1), f.FireShape == k, group);
  c.y += 27;
}

// One builder for three variants: lamp, fire lamp and area light. An area light gets no radius
// field. The fire rows follow only when FireObjectOf finds the fire object, so a fire lamp without
// one still gets the ordinary values.
void BuildLampPage(Column& c, int light) {
  const LightRecord& r = LightRecords[light];
  const bool area = IsAreaLight(light), fire = IsFireLamp(light);
  c.Frame(g_page[area ? 27 : fire ? 26 : 25], g_pageBottom);
  c.Number(CmdMaxDistance, g_page[28], std::to_string(r.LightMaxDistance), 10, true);
  c.Number(CmdContrast, g_page[29], ValueRowText(ContrastRow, r.LightContrast), 0.01, false);
  if (!area) c.Number(CmdLightRadius, g_page[30], std::to_string(r.LightRadius), 1, true);
  c.Number(CmdShadowFeeler, g_page[31], std::to_string(r.ShadowFeelers), 1, false);
  c.Check(CmdNoShadow, g_page[32], r.LightNoShadow != 0);
  if (const int fireObject = FireObjectOf(light)) BuildFirePart(c, fireObject);
}

void BuildSpotPage(Column& c, int light) {
  const LightRecord& r = LightRecords[light];
  BuildDials(c, light, true);
  c.Frame(g_page[46], c.y + 7 * (UiLineHeight + 5) + 2 * (UiLineHeight + 4) + 10);
  c.Number(CmdMaxDistance, g_page[47], std::to_string(r.LightMaxDistance), 10, true);
  c.Number(CmdContrast, g_page[48], ValueRowText(ContrastRow, r.LightContrast), 0.01, false);
  c.Number(CmdSpotInterpolation, g_page[49], ValueRowText(SpotInterpolationRow, r.SpotInterpolation), 0.01, false);
  c.Number(CmdLightRadius, g_page[50], std::to_string(r.LightRadius), 1, true);
  c.Number(CmdShadowFeeler, g_page[51], std::to_string(r.ShadowFeelers), 1, false);
  // The volumetric box and its intensity share this row. The box does not advance the column,
  // which is why y is moved by hand after the field has been added.
  const int rowY = c.y;
  c.Check(CmdVolumetric, g_page[53], r.VolumetricOn != 0, 0, false);
  const int half = c.width / 2;
  c.Add(CmdVolumetricIntensity, CreateNumberFieldGadget(DialogHostWindow, CmdVolumetricIntensity, 0, 4, c.x + half, rowY,
                                                        c.width - half, " ", ValueRowText(VolumetricIntensityRow, r.VolumetricIntensity), 0.01));
  c.y = rowY + UiLineHeight + 5;
  c.Check(CmdNoShadow, g_page[52], r.LightNoShadow != 0, 0, false);
  c.Check(CmdVolumetricShadows, g_page[54], r.VolumetricShadows != 0, half);
}

// Continues in the column the mode page has used, below its last control, and extends its frame to
// the page bottom. Parallel lights and spots have an image projection; the image distance, the fit
// button and the projection choice appear for a spot only.
void BuildProjectionGroup(Column& c, int light, bool spot) {
  const LightRecord& r = LightRecords[light];
  const int cw = UiCharWidth;
  c.y += 4;
  c.Frame(g_page[55], g_pageBottom);
  c.Check(CmdMapOn, g_page[56], r.MapOn != 0, 0, false);
  // Ends the row for a parallel light. For a spot one more box follows on the same row, so the
  // step down is left to that one.
  c.Check(CmdMapBilinear, g_page[62], r.MapBilinear != 0, 12 * cw, !spot);
  if (spot) c.Check(CmdMapProjection, g_page[61], r.MapProjection != 0, 23 * cw);
  c.Text(g_page[57], true);
  const int file = CreateButtonGadget(DialogHostWindow, CmdImageFile, c.x + 3 * cw, c.y, 19 * cw, UiLineHeight + 6, "",
                                      ButtonStylePush, 0, "", "");
  // The caption is set after the button exists, so that a long file name can be shortened to the
  // width of the button.
  SetGadgetCaptionEllipsis(file, ImageCaption(light));
  c.Add(CmdImageFile, file);
  c.Check(CmdMapTile, g_page[59], r.MapTile != 0, 23 * cw);
  // A parallel light shows the tile box but cannot change it.
  if (!spot) SetGadgetEnabled(Gadget(CmdMapTile), 0);
  c.y += 4;
  if (spot) {
    const int rowY = c.y;
    c.Add(CmdImageDistance, CreateNumberFieldGadget(DialogHostWindow, CmdImageDistance, 0, 4, c.x, rowY, 16 * cw, g_page[58],
                                                    std::to_string(int(std::lround(r.ImageDistance))), 1));
    c.Add(CmdFitDistance, CreateButtonGadget(DialogHostWindow, CmdFitDistance, c.x + 18 * cw, rowY, 12 * cw,
                                             UiLineHeight + 6, g_page[60], ButtonStylePush, 0, "", ""));
    UpdateFitButton(light);
    c.y = rowY + UiLineHeight + 10;
  }
}

// Uses a column of its own inside the fixed photon frame in the middle. Its gadgets still join the
// page and are deleted with it, as the two-sided box depends on the kind of light.
void BuildPhotonGroup(int light) {
  const LightRecord& r = LightRecords[light];
  Column c{g_middleX + UiCharWidth, g_middleW - 2 * UiCharWidth, g_photonTop + UiLineHeight + 6};
  if (IsAreaLight(light))
    c.Check(CmdTwoSided, g_page[63], ObjectRecords[std::size_t(light)].AreaLightTwoSided != 0);
  c.Number(CmdPhotonCount, g_page[64], ValueRowText(PhotonCountRow, r.PhotonNumber), 5000, false, 8);
  c.Number(CmdPhotonEnergy, g_page[65], ValueRowText(EnergyRow, r.PhotonEnergyCorrection), 0.01, false, 8);
  c.Separator();
  c.Check(CmdCaustics, g_page[66], r.PhotonCaustics != 0);
  c.Text("    " + g_page[67]);
  c.Number(CmdCausticFactor, g_page[68], ValueRowText(CausticFactorRow, r.CausticPhotonFactor), 1, false, 8);
  c.Number(CmdCausticEnergy, g_page[69], ValueRowText(EnergyRow, r.CausticEnergyCorrection), 0.01, false, 8);
  c.Separator();
  c.Check(CmdNoPhotonMap, g_page[70], r.LightNoPhotonMap != 0);
  c.Text("    " + g_page[71]);
}

void BuildLightEffectsPage(int light) {
  const int mode = ModeOf(light);
  // An ambient light or area light has no image effects: the frame is greyed and stays empty.
  // BuildLightPage applies the same condition to the halo swatch.
  const bool none = mode == LightAmbient || IsAreaLight(light);
  if (g_effectsFrame) SetGadgetEnabled(g_effectsFrame, none ? 0 : 1);
  if (none) return;
  const LightRecord& r = LightRecords[light];
  const std::array<std::uint8_t, 4>& spots = LightFlareSpots[std::size_t(light)];
  const int cw = UiCharWidth, lh = UiLineHeight;
  Column c{g_rightX + cw, g_rightW - 2 * cw, UiLineHeight / 2 + lh + 6};
  const int toggleX = c.x + c.width - 34;
  // A rainbow switch at the right end of the current row. It does not move y, so it is placed
  // before the control that shares its row. A radio group of its own keeps it independent of the
  // other pictures; in return, EffectsCommand has to uncheck it itself.
  const auto toggle = [&](int command, bool on) {
    PictureRadio(command, toggleX, c.y, 20, 20, "rainbow.bmp", g_effects[21], on, GetFreeRadioGroupNumber(DialogHostWindow));
  };
  toggle(CmdHaloRainbow, r.HaloColourType != 0);
  c.Check(CmdGlow, g_effects[1], r.LightVisible != 0);
  c.Number(CmdHaloRadius, g_effects[2], std::to_string(r.HaloRadius), 1, true, 4);
  // Stored as a whole number of hundredths and shown as a fraction: 35 appears as 0.35. The star
  // width, star seed, spot intensity and spot seed work the same way.
  c.Number(CmdFlareIntensity, g_effects[3], ValueRowText(Hundredths, r.LensFlareIntensity / 100.0), 0.01, true, 4);
  c.Check(CmdBehindObjects, g_effects[4], r.VisibleBehindObjects != 0);
  c.Separator();
  toggle(CmdRingRainbow, r.RingColourType != 0);
  c.Check(CmdRingOn, g_effects[5], r.RingOn != 0);
  c.Number(CmdRingRadius, g_effects[6], std::to_string(r.RingRadius), 1, true, 4);
  c.Number(CmdRingWidth, g_effects[7], std::to_string(r.RingWidth), 1, true, 4);
  c.Separator();
  c.Check(CmdStarOn, g_effects[8], r.StarOn != 0);
  c.Number(CmdStarCount, g_effects[9], std::to_string(int(r.StarCount)), 1, false, 4);
  c.Number(CmdStarIterations, g_effects[10], std::to_string(int(r.StarIterations)), 1, false, 4);
  c.Number(CmdStarSize, g_effects[11], std::to_string(r.StarSize), 1, true, 4);
  c.Number(CmdStarWidth, g_effects[12], ValueRowText(Hundredths, r.StarWidth / 100.0), 0.01, true, 4);
  c.Number(CmdStarAngle, g_effects[14], std::to_string(r.StarAngle), 1, true, 4);
  const int rowY = c.y;
  c.Check(CmdStarRandom, g_effects[13], r.StarRandomOn != 0, 0, false);
  const int half = c.width / 2;
  c.Add(CmdStarSeed, CreateNumberFieldGadget(DialogHostWindow, CmdStarSeed, 0, 4, c.x + half, rowY, c.width - half, " ",
                                             ValueRowText(Hundredths, r.StarSeed / 100.0), 0.01));
  c.y = rowY + lh + 5;
  c.Separator();
  c.Check(CmdSpotsOn, g_effects[15], spots[FlareSpotsOn] != 0);
  const int group = GetFreeRadioGroupNumber(DialogHostWindow);
  for (int k = 0; k < 3; ++k)
    PictureRadio(CmdSpotType0 + k, c.x + k * 26, c.y, 24, 24, "bl" + std::to_string(k + 1) + ".bmp",
                 g_effects[std::size_t(22 + k)], r.FlareSpotType == k, group);
  c.y += 28;
  c.Number(CmdSpotCount, g_effects[16], std::to_string(int(spots[FlareSpotCount])), 1, false, 4);
  c.Number(CmdSpotSize, g_effects[17], std::to_string(r.FlareSpotSize), 1, true, 4);
  c.Number(CmdSpotIntensity, g_effects[18], ValueRowText(Hundredths, spots[FlareSpotIntensity] / 100.0), 0.01, true, 4);
  c.Number(CmdSpotSeed, g_effects[19], ValueRowText(Hundredths, spots[FlareSpotSeed] / 100.0), 0.01, false, 4);
  c.Separator();
  c.Number(CmdGlobalScale, g_effects[20], ValueRowText(GlobalScaleRow, r.GlobalScale), 0.1, true, 5);
}

// Removes the gadgets of the current page and leaves those of the frame alone. Both tables are
// emptied along with them, so a later lookup finds nothing instead of a deleted id.
void DeleteLightPage() {
  for (int id : g_gadgets) DeleteGadget(id);
  g_gadgets.clear();
  g_gadgetOf = {};
  Invalidate(DialogHostWindow);
}

// Builds all three columns for the current light. Pass true unless no page exists yet, or the old
// gadgets would stay under the new ones. Without a current light the page remains empty.
void BuildLightPage(bool deleteFirst) {
  if (deleteFirst) DeleteLightPage();
  const int light = Light();
  if (!light) return;
  const int mode = ModeOf(light);
  if (g_swatch[2]) {
    SetGadgetEnabled(g_swatch[2], mode == LightAmbient || IsAreaLight(light) ? 0 : 1);
    PaintSwatch(2, LightRecords[light].HaloColour);
  }
  PaintSwatch(0, LightRecords[light].LightColour);
  PaintSwatch(1, LightRecords[light].SecondColour);
  Column c{g_leftX + UiCharWidth, g_leftW - 2 * UiCharWidth, g_pageTop};
  switch (mode) {
    case LightAmbient: BuildAmbientPage(c, light); break;
    case LightParallel: BuildParallelPage(c, light); break;
    case LightSpot: BuildSpotPage(c, light); break;
    default: BuildLampPage(c, light); break;
  }
  // Relies on the column still standing where the mode page ended, so it has to follow the switch
  // directly.
  if (mode == LightParallel || mode == LightSpot) BuildProjectionGroup(c, light, mode == LightSpot);
  if (mode != LightAmbient) BuildPhotonGroup(light);
  BuildLightEffectsPage(light);
  Invalidate(DialogHostWindow);
}

// ---- Value rules -----------------------------------------------------------------

// A typed or stepped number; false (the old value kept) when it is not one.
bool Typed(double& value) {
  // The number comes from the gadget loop, which leaves it in a global for the command being
  // handled. The argument is overwritten even when the result is false, so callers must test the
  // result before using it.
  value = GadgetResultNumber;
  return std::isfinite(value);
}
// A keyed value has room for its key first; without room it stays.
bool KeyRoom(int object) {
  EnsureKeyRoomForObject(object, 8);
  return KeyRoomAvailable;
}
// Records the values as they are now, so the new value has to be stored before this call, and
// KeyRoom has to have succeeded before either.
void Key(int object) { SetKeysAtCurrentFrame(object, 8, true); }

// Only raises the request and never withdraws it, so one command may call it several times with
// different conditions.
void Pending(bool when) {
  if (when) g_mouseUpActionPending = true;
}

// A whole value of the record: keyed or not, clamped, the field shows the
// stored value.
template <typename T>
void WholeValue(int light, int command, T& field, int lo, int hi, bool keyed, bool pending) {
  // The range is built for each call, which lets one function serve fields of different types. T
  // must be able to hold hi: the byte fields use limits such as 60 and 99, while 9999 goes to
  // wider ones.
  const ValueRow row{.field = command, .low = double(lo), .high = double(hi), .decimals = 0};
  double v = 0;
  // Key room is asked for only after the number proved valid, so a mistyped entry does not touch
  // the keys. If either test fails, the field below is reset to the stored value.
  if (Typed(v) && (!keyed || KeyRoom(light))) {
    field = T(ValueRowEntry(row, command, v, double(field)));
    if (keyed) Key(light);
    SceneModified = 255;
    Pending(pending);
  }
  Show(command, ValueRowText(row, double(field)));
}

// A value stored in hundredths.
void HundredthsValue(int light, int command, std::uint8_t& field, bool keyed, bool pending) {
  double v = 0;
  if (Typed(v) && (!keyed || KeyRoom(light))) {
    // Rounds instead of cutting off, because 0.29 * 100 is 28.999999999999996 in floating point
    // and would otherwise be stored as 28.
    field = std::uint8_t(std::nearbyint(ValueRowEntry(Hundredths, command, v, field / 100.0) * 100));
    if (keyed) Key(light);
    SceneModified = 255;
    Pending(pending);
  }
  Show(command, ValueRowText(Hundredths, field / 100.0));
}

// A real of the row's range, not keyed.
void RealValue(const ValueRow& row, float& field, bool pending) {
  double v = 0;
  if (Typed(v)) {
    // The row supplies the range, the command and the field to refresh, so it must be one that has
    // its field set.
    field = float(ValueRowEntry(row, row.field, v, field));
    SceneModified = 255;
    Pending(pending);
  }
  Show(row.field, ValueRowText(row, field));
}

template <typename T>
void CheckValue(int command, T& field, bool pending) {
  // Takes over the state the box already shows; it does not toggle the value. The command's gadget
  // must therefore be on the page, or the value becomes 0.
  field = T(Checked(command) ? 1 : 0);
  SceneModified = 255;
  Pending(pending);
}

// The two direction angles (which 0: A, 1: B) from a dial or a field.
void DirectionAngle(int light, int which, bool typed) {
  const int fieldCommand = which == 0 ? CmdAngleA : CmdAngleB, dialCommand = which == 0 ? CmdDialA : CmdDialB;
  double& angle = LightObjectReals[light][which == 0 ? LightAngle1 : LightAngle2];
  // Writes the stored angle to both the field and the dial, so each follows a change made with the
  // other.
  const auto show = [&] {
    Show(fieldCommand, FormatFixed(angle, 1));
    if (const int dial = Gadget(dialCommand)) SetDialGadgetValue(dial, FormatFixed(angle, 1));
  };
  double raw = 0;
  if (!Typed(raw)) {
    show();
    return;
  }
  const double v = WrapAngle180(raw);
  // Nothing changed, so no key is set. A typed entry such as 360 for a stored 0 still needs its
  // text replaced by the wrapped angle.
  if (v == angle) {
    if (typed) show();
    return;
  }
  const bool spot = ModeOf(light) == LightSpot;
  // Turning a spot turns its whole subtree, so each object below it needs room for keys as well. A
  // parallel light needs room for itself only.
  if (spot) EnsureKeyRoomForHierarchy(light, 2);
  else EnsureKeyRoomForObject(light, 8);
  if (KeyRoomAvailable) {
    // Must run before the new angle is stored, because the turn is the difference between the old
    // angle and the new one. For another light the object is only marked as changed.
    if (spot) TurnLightAngle(light, which, -AngleDifference(angle, v));
    else ObjectChanged[std::size_t(light)] = 1;
    angle = v;
    // The displayed angle and both direction vectors are derived from the pair of angles and have
    // to follow each change, so they are updated before the key is set.
    LightObjectReals[light][which == 0 ? LightAngle1Display : LightAngle2Display] = v;
    SetLightDirection(light, LightObjectReals[light][LightAngle1], LightObjectReals[light][LightAngle2]);
    SetDerivedLightDirection(light, LightObjectReals[light][LightAngle1], LightObjectReals[light][LightAngle2]);
    if (!spot) Key(light);  // the turn keyed the spot and its subtree
    SceneModified = 255;
    if (Shown(light)) {
      // A spot can carry other objects along, so all viewports need a redraw on close. For a
      // parallel light only the shaded views depend on the direction.
      if (spot) g_dialogChangedScene = true;
      g_shadedViewsNeedRepaint = true;
      Pending(LightPreviewMode != 0);
    }
  }
  show();
}

void ConeAngle(int light, bool typed) {
  double& cone = LightObjectReals[light][LightSpotRange];
  double v = 0;
  // An unchanged angle sets no key and leaves the dial alone. If the entry is invalid, unchanged
  // or without key room, the branch below restores the text, though only for a typed value.
  if (Typed(v) && v != cone && KeyRoom(light)) {
    cone = ValueRowEntry(ConeRow, CmdCone, v, cone);
    Key(light);
    SceneModified = 255;
    if (Shown(light)) {
      g_dialogChangedScene = true;
      g_shadedViewsNeedRepaint = true;
      Pending(LightPreviewMode != 0);
    }
    if (const int dial = Gadget(CmdDialCone)) SetDialGadgetValue(dial, ValueRowText(ConeRow, cone));
    Show(CmdCone, ValueRowText(ConeRow, cone));
  } else if (typed) {
    Show(CmdCone, ValueRowText(ConeRow, cone));
  }
}

bool ColourCommand(int light, int command) {
  LightRecord& r = LightRecords[light];
  const int index = command == CmdLightColour ? 0 : command == CmdSecondColour ? 1 : 2;
  std::array<float, 3>& field = index == 0 ? r.LightColour : index == 1 ? r.SecondColour : r.HaloColour;
  // Key room comes first, so the user is not asked to choose a colour that could not be stored.
  // Without room, or when the dialog is cancelled, nothing changes.
  if (!KeyRoom(light)) return true;
  Colour colour = ColourOf(field);
  if (!ColourDialog(DialogHostWindow, &colour, g_customColours)) return true;
  // Back from bytes to 0..1, the range ColourOf expects: 128 becomes about 0.502.
  field = {float(RedOf(colour) / 255.0), float(GreenOf(colour) / 255.0), float(BlueOf(colour) / 255.0)};
  PaintSwatch(index, field);
  Key(light);
  SceneModified = 255;
  if (Shown(light)) {
    // Only the light's main colour shows in the shaded viewports. The second and halo colours
    // affect the preview alone.
    if (index == 0) g_shadedViewsNeedRepaint = true;
    g_mouseUpActionPending = true;
  }
  return true;
}

// The effects page; false for a command it does not know.
bool EffectsCommand(int light, int command) {
  LightRecord& r = LightRecords[light];
  std::array<std::uint8_t, 4>& spots = LightFlareSpots[std::size_t(light)];
  // spotsOn is read before the command is carried out. The handlers for the spot values use it to
  // skip a preview that would show no difference.
  const bool shown = Shown(light), spotsOn = spots[FlareSpotsOn] != 0;
  switch (command) {
    case CmdGlow: CheckValue(command, r.LightVisible, shown); return true;
    case CmdHaloRainbow:
    case CmdRingRainbow: {
      std::uint8_t& type = command == CmdHaloRainbow ? r.HaloColourType : r.RingColourType;
      // A click on a radio picture checks it but cannot clear it. Switching the rainbow off
      // therefore needs the explicit uncheck, while switching it on leaves the gadget as the click
      // made it.
      if (type != 0) {
        type = 0;
        SetGadgetChecked(Gadget(command), 0, 1);
      } else {
        type = 1;
      }
      SceneModified = 255;
      Pending(shown && (command == CmdHaloRainbow ? r.LightVisible != 0 : r.RingOn != 0));
      return true;
    }
    case CmdHaloRadius: {
      // Compared after the entry has been handled, because a rejected or clamped entry can leave
      // the radius as it was. The marker in the scene is resized only on a real change.
      const std::int16_t before = r.HaloRadius;
      WholeValue(light, command, r.HaloRadius, 1, 9999, true, shown && r.LightVisible);
      if (r.HaloRadius != before) {
        ResizeLightMarker(light);
        if (shown) g_dialogChangedScene = true;
      }
      return true;
    }
    case CmdFlareIntensity:
      HundredthsValue(light, command, r.LensFlareIntensity, true, shown && (r.RingOn || r.StarOn || r.LightVisible));
      return true;
    case CmdBehindObjects: CheckValue(command, r.VisibleBehindObjects, LightPreviewMode != 0 && shown); return true;
    case CmdRingOn: CheckValue(command, r.RingOn, shown); return true;
    case CmdRingRadius: WholeValue(light, command, r.RingRadius, 1, 9999, true, shown && r.RingOn); return true;
    case CmdRingWidth: WholeValue(light, command, r.RingWidth, 1, 9999, true, shown && r.RingOn); return true;
    case CmdStarOn: CheckValue(command, r.StarOn, shown); return true;
    case CmdStarCount: WholeValue(light, command, r.StarCount, 2, 60, false, shown && r.StarOn); return true;
    case CmdStarIterations: WholeValue(light, command, r.StarIterations, 0, 4, false, shown && r.StarOn); return true;
    case CmdStarSize: WholeValue(light, command, r.StarSize, 1, 9999, true, shown && r.StarOn); return true;
    case CmdStarAngle: {
      double v = 0;
      if (Typed(v) && KeyRoom(light)) {
        // Rounded to whole degrees and wrapped into half a turn either way: 270 is stored as -90.
        // The outer rounding guards the conversion to a short integer.
        r.StarAngle = std::int16_t(std::nearbyint(WrapAngle180(std::nearbyint(v))));
        Key(light);
        SceneModified = 255;
        Pending(shown && r.StarOn);
      }
      Show(command, std::to_string(r.StarAngle));
      return true;
    }
    case CmdStarRandom: CheckValue(command, r.StarRandomOn, shown && r.StarOn); return true;
    case CmdStarSeed: HundredthsValue(light, command, r.StarSeed, false, shown && r.StarOn && r.StarRandomOn); return true;
    case CmdStarWidth: HundredthsValue(light, command, r.StarWidth, true, shown && r.StarOn); return true;
    case CmdSpotsOn: CheckValue(command, spots[FlareSpotsOn], shown); return true;
    case CmdSpotCount: WholeValue(light, command, spots[FlareSpotCount], 1, 99, false, shown && spotsOn); return true;
    case CmdSpotSize: WholeValue(light, command, r.FlareSpotSize, 1, 9999, true, shown && spotsOn); return true;
    case CmdSpotIntensity: HundredthsValue(light, command, spots[FlareSpotIntensity], true, shown && spotsOn); return true;
    case CmdSpotSeed: HundredthsValue(light, command, spots[FlareSpotSeed], false, shown && spotsOn); return true;
    case CmdGlobalScale: {
      double v = 0;
      if (Typed(v) && KeyRoom(light)) {
        r.GlobalScale = ValueRowEntry(GlobalScaleRow, command, v, r.GlobalScale);
        Key(light);
        SceneModified = 255;
        // In mode 0 the effects of an ordinary light are not redrawn for this value, but the
        // picture of a fire lamp is.
        Pending(shown && (LightPreviewMode != 0 || IsFireLamp(light)));
      }
      Show(command, ValueRowText(GlobalScaleRow, r.GlobalScale));
      return true;
    }
    default:
      if (command >= CmdSpotType0 && command <= CmdSpotType2) {
        r.FlareSpotType = std::uint8_t(command - CmdSpotType0);
        SceneModified = 255;
        Pending(shown && spotsOn);
        return true;
      }
      return false;
  }
}

// The image projection; false for a command it does not know.
bool ProjectionCommand(int light, int command) {
  LightRecord& r = LightRecords[light];
  const bool shown = Shown(light), preview = LightPreviewMode != 0 && shown;
  switch (command) {
    case CmdMapOn:
      CheckValue(command, r.MapOn, preview);
      // Runs whether the projection was switched on or off, provided an image is named. An image
      // chosen while the projection was off is loaded here for the first time.
      if (!LightBitmapFile[std::size_t(light)].empty()) LoadSceneTextureMaps();
      UpdateFitButton(light);
      return true;
    case CmdMapBilinear: CheckValue(command, r.MapBilinear, preview && r.MapOn); return true;
    case CmdMapProjection: CheckValue(command, r.MapProjection, preview && r.MapOn); return true;
    case CmdMapTile: CheckValue(command, r.MapTile, preview && r.MapOn); return true;
    case CmdImageFile: {
      // The whole path is kept: an image from a folder of the user's own
      // is found where it was chosen.
      std::string name;
      if (!ChooseImageFileName(DialogHostWindow, Gadget(CmdImageFile), name, LightBitmapFile[std::size_t(light)]))
        return true;
      SceneModified = 255;
      // With the projection off the loading is left until CmdMapOn switches it on.
      if (r.MapOn) LoadSceneTextureMaps();
      UpdateFitButton(light);
      Pending(preview && r.MapOn);
      return true;
    }
    case CmdImageDistance: {
      double v = 0;
      if (Typed(v)) {
        // The distance is kept as a real and shown as a whole number, so a value with decimals is
        // stored exactly even though the field displays it rounded. It is not keyed.
        r.ImageDistance = std::clamp(v, 1.0, 9999.0);
        SceneModified = 255;
        Pending(preview && r.MapOn);
      }
      Show(command, std::to_string(int(std::lround(r.ImageDistance))));
      return true;
    }
    case CmdFitDistance:
      // Overwrites the distance with the computed one. The result is already rounded and within 1
      // to 9999, so it needs no further limit.
      r.ImageDistance = FittedImageDistance(light);
      Show(CmdImageDistance, std::to_string(int(std::lround(r.ImageDistance))));
      SceneModified = 255;
      Pending(preview && r.MapOn);
      return true;
    default: return false;
  }
}

// The mode pages' values; false for a command they do not know.
bool ModeValueCommand(int light, int command) {
  LightRecord& r = LightRecords[light];
  const int mode = ModeOf(light);
  const bool shown = Shown(light);
  // An ambient light influences shadows in the picture only through the sky dome. Without the
  // dome, changes to its shadow values do not ask for a new preview.
  const bool skyOrLit = SkyDomeOn != 0 || mode != LightAmbient;
  switch (command) {
    case CmdSkyDome: CheckValue(command, SkyDomeOn, LightPreviewMode != 0 && shown); return true;
    case CmdSkyColourMode: CheckValue(command, SkyDomeColourMode, shown && SkyDomeOn); return true;
    case CmdSkyMap: {
      if (!KeyRoom(light)) return true;
      if (EditColorMap(DialogHostWindow, ObjectColourMap[std::size_t(light)], ObjectColourMapMaxStops)) {
        Key(light);
        SceneModified = 255;
        // The ramp button draws from the map itself, so repainting it is enough to show the edited
        // colours.
        InvalidateGadget(DialogHostWindow, Gadget(command));
        Pending(shown && SkyDomeOn && SkyDomeColourMode);
      }
      return true;
    }
    case CmdMaxDistance: {
      // For an ambient light the distance matters only to the shadows of the sky dome, which
      // appear in mode 3 with a quality above 1 and shadows enabled. Other lights need just a
      // scene preview.
      const bool pending = shown && LightPreviewMode != 0 &&
                           (mode != LightAmbient ||
                            (SkyDomeOn && r.LightNoShadow != 1 && PreviewQuality > 1 && LightPreviewMode == 3));
      WholeValue(light, command, r.LightMaxDistance, 1, 100000, true, pending);
      if (shown) g_shadedViewsNeedRepaint = true;
      return true;
    }
    case CmdContrast: {
      double v = 0;
      if (Typed(v)) {
        // Converted to float before the comparison. Comparing the stored float with the typed
        // double would report a change for values such as 0.3 even when nothing had changed.
        const float stored = float(ValueRowEntry(ContrastRow, command, v, r.LightContrast));
        if (stored != r.LightContrast) {
          r.LightContrast = stored;
          SceneModified = 255;
          if (shown) {
            g_shadedViewsNeedRepaint = true;
            Pending(LightPreviewMode > 1);
          }
        }
      }
      Show(command, ValueRowText(ContrastRow, r.LightContrast));
      return true;
    }
    case CmdShadowFeeler: {
      int lo = 1, hi = 300;
      // An area light may use at most as many feelers as it has points, limited to 500: 40 points
      // allow 40, 2000 allow 500, and an object without points still allows 1. Ambient lights
      // start at 5 instead of 1.
      if (IsAreaLight(light)) hi = std::max(1, std::min(500, int(ObjectPointCount[std::size_t(light)])));
      else if (mode == LightAmbient) lo = 5;
      WholeValue(light, command, r.ShadowFeelers, lo, hi, false,
                 r.LightNoShadow == 0 && LightPreviewMode == 3 && PreviewQuality > 2 && shown && skyOrLit);
      return true;
    }
    case CmdNoShadow:
      CheckValue(command, r.LightNoShadow, LightPreviewMode == 3 && PreviewQuality > 1 && shown && skyOrLit);
      return true;
    case CmdLightRadius: {
      const std::int16_t before = r.LightRadius;
      WholeValue(light, command, r.LightRadius, 1, 9999, true,
                 shown && (r.LightVisible || (LightPreviewMode == 3 && PreviewQuality > 2 && r.LightNoShadow == 0)));
      if (r.LightRadius != before) {
        ResizeLightMarker(light);
        if (shown) g_dialogChangedScene = true;
      }
      return true;
    }
    case CmdSun:
      CheckValue(command, r.LightIsSun, LightPreviewMode != 0);
      if (r.LightIsSun) {
        // Making a light a sun also switches on its glow, and the box on the effects page has to
        // show that. Clearing the sun later leaves the glow on.
        r.LightVisible = 1;
        if (const int glow = Gadget(CmdGlow)) SetGadgetChecked(glow, 1, 1);
        Pending(shown);
      }
      return true;
    case CmdSpotInterpolation:
      RealValue(SpotInterpolationRow, r.SpotInterpolation, shown && LightPreviewMode != 0);
      if (shown) g_shadedViewsNeedRepaint = true;
      return true;
    case CmdVolumetric: CheckValue(command, r.VolumetricOn, LightPreviewMode != 0 && PreviewQuality >= 1 && shown); return true;
    case CmdVolumetricIntensity:
      RealValue(VolumetricIntensityRow, r.VolumetricIntensity,
                r.VolumetricOn && LightPreviewMode != 0 && PreviewQuality > 0 && shown);
      return true;
    case CmdVolumetricShadows:
      CheckValue(command, r.VolumetricShadows,
                 r.LightNoShadow == 0 && r.VolumetricOn && LightPreviewMode != 0 && PreviewQuality > 1 && shown);
      return true;
    // The last argument tells a typed value from a dial movement. Only a typed value needs its
    // text put back when the angle turns out unchanged.
    case CmdAngleA:
    case CmdDialA: DirectionAngle(light, 0, command == CmdAngleA); return true;
    case CmdAngleB:
    case CmdDialB: DirectionAngle(light, 1, command == CmdAngleB); return true;
    case CmdCone:
    case CmdDialCone: ConeAngle(light, command == CmdCone); return true;
    default: return false;
  }
}

// The fire object's values of a fire lamp's page; false for another
// command or light.
bool FireValueCommand(int light, int command) {
  const int fire = FireObjectOf(light);
  if (!fire) return false;
  ObjectRecord& f = ObjectRecords[std::size_t(fire)];
  // Fire values are not tied to the visibility test the other handlers use: each real change asks
  // for a new preview.
  const auto changed = [] {
    SceneModified = 255;
    g_mouseUpActionPending = true;
  };
  if (command == CmdFireMap) {
    if (!KeyRoom(fire)) return true;
    if (EditColorMap(DialogHostWindow, ObjectColourMap[std::size_t(fire)], ObjectColourMapMaxStops)) {
      Key(fire);
      InvalidateGadget(DialogHostWindow, Gadget(command));
      changed();
    }
    return true;
  }
  if (command >= CmdFireShape0 && command <= CmdFireShape7) {
    f.FireShape = std::uint8_t(command - CmdFireShape0);
    changed();
    return true;
  }
  double v = 0;
  // The slider and the field of a row both lead here, as either command finds the row.
  if (const FireValue* value = FindValueRow(FireValues, command)) {
    float& field = f.*value->value;
    if (Typed(v)) {
      const float stored = float(ValueRowEntry(*value, command, v, field));
      // Values are compared as stored floats, so an entry that changes nothing neither marks the
      // scene as modified nor renders. After a change the slider is set to match, and the field is
      // refreshed in any case.
      if (stored != field) {
        field = stored;
        if (const int slider = Gadget(value->slider)) SetSliderGadgetValue(slider, field);
        changed();
      }
    }
    Show(value->field, ValueRowText(*value, field));
    return true;
  }
  if (command == FireIterationsRow.slider || command == FireIterationsRow.field) {
    if (Typed(v)) {
      const int stored = int(ValueRowEntry(FireIterationsRow, command, v, f.FireIterations));
      if (stored != f.FireIterations) {
        f.FireIterations = std::uint8_t(stored);
        if (const int slider = Gadget(FireIterationsRow.slider)) SetSliderGadgetValue(slider, stored);
        changed();
      }
    }
    Show(FireIterationsRow.field, ValueRowText(FireIterationsRow, f.FireIterations));
    return true;
  }
  return false;
}

// Photon and area-light values; false for a command they do not know.
bool PhotonValueCommand(int light, int command) {
  LightRecord& r = LightRecords[light];
  double v = 0;
  // Shared by the photon and caustic energies. Photon values are not keyed and never ask for a
  // preview, so they only mark the scene as modified.
  const auto real = [&](float& field) {
    if (Typed(v)) field = float(ValueRowEntry(EnergyRow, command, v, field));
    SceneModified = 255;
    Show(command, ValueRowText(EnergyRow, field));
  };
  switch (command) {
    case CmdPhotonCount:
      if (Typed(v)) r.PhotonNumber = std::int32_t(ValueRowEntry(PhotonCountRow, command, v, r.PhotonNumber));
      SceneModified = 255;
      Show(command, ValueRowText(PhotonCountRow, r.PhotonNumber));
      return true;
    case CmdPhotonEnergy: real(r.PhotonEnergyCorrection); return true;
    case CmdCausticEnergy: real(r.CausticEnergyCorrection); return true;
    case CmdCaustics: CheckValue(command, r.PhotonCaustics, false); return true;
    case CmdCausticFactor:
      if (Typed(v)) r.CausticPhotonFactor = std::uint8_t(ValueRowEntry(CausticFactorRow, command, v, r.CausticPhotonFactor));
      SceneModified = 255;
      Show(command, ValueRowText(CausticFactorRow, r.CausticPhotonFactor));
      return true;
    case CmdNoPhotonMap: CheckValue(command, r.LightNoPhotonMap, false); return true;
    // This flag belongs to the object that acts as an area light, so it lives in the object record
    // and not in the light record.
    case CmdTwoSided: CheckValue(command, ObjectRecords[std::size_t(light)].AreaLightTwoSided, false); return true;
    default: return false;
  }
}

// ---- Frame commands -------------------------------------------------------------

// After the current light changed: list, swatches, page, visibility box.
void ShowCurrentLight() {
  // Expects CurrentLight and CurrentLightListEntry to be set already: the list selects by the
  // entry, and the page is built from the light.
  FillLightList();
  BuildLightPage(true);
  UpdateVisibilityBox();
  RefreshHierarchyBox();
  g_mouseUpActionPending = true;
}

void NewLight(int mode) {
  const int before = ObjectCount;
  CreateLightObject(mode);
  // An unchanged object count means that no light was created, so the current light and its page
  // stay as they are.
  if (ObjectCount <= before) return;
  const int light = CurrentLight;
  if (mode == LightLamp || mode == LightSpot) SelectOnlyObject(light);
  ResizeLightMarker(light);
  // At frame 0 the new light's state, including the marker size just set, is stored as its base
  // state. This has to follow the resize.
  if (CurrentFrame == 0) StoreObjectBaseState(light);
  CurrentLightListEntry = std::int32_t(LightEntries().size());
  const std::vector<int> entries = LightEntries();
  // The list runs in tree order, so the new light need not be the last row. The count set above is
  // only the starting value.
  for (std::size_t n = 0; n < entries.size(); ++n)
    if (entries[n] == light) CurrentLightListEntry = std::int32_t(n + 1);
  g_lightsAddedOrRemoved = true;
  SceneModified = 255;
  ShowCurrentLight();
}

// Shows and selects the light alone in the current group (with its fire
// object, which stands just before a fire lamp).
void SelectLightAlone(int light) {
  const std::size_t group = std::size_t(CurrentObjectGroup);
  // Clears the selection of the current group only. The duplicate and delete commands work on the
  // selection, so anything left selected here would be duplicated or deleted too.
  for (int o = 1; o <= ObjectCount; ++o) ObjectSelectedInGroup[std::size_t(o)][group] = 0;
  // Relies on the fire object having the number just before its lamp. For any other light the
  // second value is 0 and is skipped.
  for (int o : {light, IsFireLamp(light) ? light - 1 : 0})
    if (o >= 1) {
      ObjectShownInGroup[std::size_t(o)][group] = 1;
      ObjectSelectedInGroup[std::size_t(o)][group] = 1;
    }
}

void DuplicateCurrentLight(int light) {
  if (ObjectCount > 4999) return;
  const std::size_t group = std::size_t(CurrentObjectGroup);
  // Remembered because SelectLightAlone makes the light visible, and a hidden light must be hidden
  // again afterwards.
  const bool wasShown = Shown(light);
  const int active = GroupActiveObject[group];
  const bool fire = IsFireLamp(light);
  SelectLightAlone(light);
  const int before = ObjectCount;
  DuplicateOrDeleteSelected(1);
  if (ObjectCount <= before) return;
  if (!wasShown) {
    // Hides the original and its copy. The copy has the highest object number, with a copied fire
    // object just before it: for lamp 8 with fire 7 in a scene of 10 objects the copies are 11 and
    // 12, so 8, 7, 12 and 11 are hidden and deselected.
    for (int o : {light, fire ? light - 1 : 0, int(ObjectCount), fire ? int(ObjectCount) - 1 : 0})
      if (o >= 1) {
        ObjectShownInGroup[std::size_t(o)][group] = 0;
        ObjectSelectedInGroup[std::size_t(o)][group] = 0;
      }
    GroupActiveObject[group] = 0;
  }
  // Gives the group an active object again if the steps above have left it without one.
  if (active != 0 && GroupActiveObject[group] == 0) EnsureActiveObject(active);
  int count = 0;
  for (int o = 1; o <= ObjectCount; ++o)
    if (IsLightEntry(o)) ++count;
  CurrentLightListEntry = count;
  CurrentLight = std::int16_t(ObjectCount);
  // The list runs in hierarchy order: find the copy's own row.
  const std::vector<int> entries = LightEntries();
  for (std::size_t n = 0; n < entries.size(); ++n)
    if (entries[n] == CurrentLight) CurrentLightListEntry = std::int32_t(n + 1);
  g_lightsAddedOrRemoved = true;
  SceneModified = 255;
  ShowCurrentLight();
}

void DeleteCurrentLight(int light) {
  const std::size_t group = std::size_t(CurrentObjectGroup);
  SelectLightAlone(light);
  // Cleared before the deletion so that the group does not go on naming an object that is about to
  // disappear.
  GroupActiveObject[group] = 0;
  DuplicateOrDeleteSelected(0);
  const std::vector<int> entries = LightEntries();
  // The row number normally stays, so the following light moves up into it. Only when the last row
  // went does it step back: with row 3 of 3 deleted, two entries remain and row 2 becomes current.
  // Deleting the only entry leaves 0.
  if (int(entries.size()) < CurrentLightListEntry) --CurrentLightListEntry;
  if (!entries.empty() && CurrentLightListEntry >= 1)
    CurrentLight = std::int16_t(entries[std::size_t(CurrentLightListEntry - 1)]);
  g_lightsAddedOrRemoved = true;
  SceneModified = 255;
  ShowCurrentLight();
}

// The five buttons are set from PreviewQuality, so they match it even when the command did not
// come from a click on one of them.
void SetQualityButtons() {
  for (int k = 0; k < 5; ++k) {
    const int command = k < 4 ? CmdQuality0 + k : CmdQuality4;
    if (const int id = Gadget(command)) SetGadgetChecked(id, PreviewQuality == k ? 1 : 0, 1);
  }
}

void ToggleResolution() {
  // The surface has a fixed size, so it is destroyed and created anew. PreviewResolution has to be
  // switched in between, because CreateLightPreviewFrame reads it. The new picture is black until
  // the next render.
  if (g_preview) DestroyControl(g_preview);
  g_preview = 0;
  PreviewResolution = PreviewResolution == 1 ? 0 : 1;
  CreateLightPreviewFrame();
  if (g_resolutionButton)
    SetGadgetBitmaps(g_resolutionButton, PreviewResolution ? "lupep.bmp" : "lupen.bmp",
                     PreviewResolution ? "dlupep.bmp" : "dlupen.bmp");
  SaveSettingsFile(0);
  g_mouseUpActionPending = true;
}

void SelectListRow(int row) {
  // While a preview is being rendered the current light must not change, so the list goes back to
  // the row it had.
  if (PreviewRenderFlag) {
    if (g_list && CurrentLightListEntry >= 1) SetSelectedIndex(g_list, CurrentLightListEntry - 1);
    return;
  }
  const std::vector<int> entries = LightEntries();
  if (row < 1 || row > int(entries.size())) return;
  // A click on the row that is already current switches the light on or off. The light is compared
  // too, so a row whose entry has changed is selected, not toggled.
  if (row == CurrentLightListEntry && entries[std::size_t(row - 1)] == CurrentLight) {
    ToggleLightVisibility();
    return;
  }
  CurrentLightListEntry = row;
  CurrentLight = std::int16_t(entries[std::size_t(row - 1)]);
  BuildLightPage(true);
  UpdateVisibilityBox();
  // In the other modes the preview shows the scene, which does not depend on which light is
  // selected.
  if (LightPreviewMode == 0) g_mouseUpActionPending = true;
}

}  // namespace

// ---- Commands and the dialog -----------------------------------------------------

double FittedImageDistance(int light) {
  // The distance at which the cone just meets the image. Without loaded pixels a 100 by 100 image
  // is assumed. The radius is half the shorter side when MapProjection is 0, otherwise half the
  // diagonal.
  const LightRecord& r = LightRecords[light];
  double w = 100, h = 100;
  if (r.ImagePixels != nullptr && r.ImageWidth > 0 && r.ImageHeight > 0) w = r.ImageWidth, h = r.ImageHeight;
  const double radius = r.MapProjection == 0 ? std::min(w, h) / 2 : std::sqrt(w * w / 4 + h * h / 4);
  // The lower limit keeps the sine below from becoming zero.
  const double cone = std::clamp(LightObjectReals[light][LightSpotRange], 1.0, 180.0);
  const double half = cone / 2 * 0.017453292519943295;
  // By Pythagoras the distance is the other leg of a triangle with hypotenuse radius / sin(half).
  // A radius of 50 with a cone of 90 degrees gives a slant of 70.71 and a distance of 50. At 180
  // degrees the distance shrinks to 0 and is raised to 1.
  const double slant = radius / std::sin(half);
  return std::clamp(std::nearbyint(std::sqrt(std::max(0.0, slant * slant - radius * radius))), 1.0, 9999.0);
}

// Gives code outside the editor the gadget of a command; 0 while the editor is closed or the
// command is not on the current page.
int LightEditorGadget(int command) { return g_open ? Gadget(command) : 0; }

// Same effect as a click on the list, with rows counted from 1. Selecting the current row
// therefore toggles its visibility.
void SelectLightEditorRow(int row) {
  if (g_open) SelectListRow(row);
}

// One command of the open light editor; false ends it.
bool HandleLightEditorCommand(int command) {
  if (command == CmdClose) return false;
  switch (command) {
    case CmdVisible: ToggleLightVisibility(); return true;
    case CmdRender: RenderLightPreview(); return true;
    case CmdAuto:
      AutoPreview = Checked(CmdAuto) ? 1 : 0;
      // With automatic preview the render button has no use and is disabled. Switching automatic
      // on also asks for a render, to catch up with changes made while it was off.
      if (g_renderButton) SetGadgetEnabled(g_renderButton, AutoPreview ? 0 : 1);
      if (AutoPreview) g_mouseUpActionPending = true;
      SaveSettingsFile(0);
      return true;
    case CmdResolution: ToggleResolution(); return true;
    case CmdNewParallel:
    case CmdNewLamp:
    // The commands 8, 9 and 10 become the modes 1, 2 and 3.
    case CmdNewSpot: NewLight(command - 7); return true;
    case CmdNewFire: {
      const int before = ObjectCount;
      CreateFireObject(DialogHostWindow);
      if (ObjectCount > before) {
        // The lamp of a new fire is the last object created, so the object count is its number.
        CurrentLight = std::int16_t(ObjectCount);
        const std::vector<int> entries = LightEntries();
        for (std::size_t n = 0; n < entries.size(); ++n)
          if (entries[n] == CurrentLight) CurrentLightListEntry = std::int32_t(n + 1);
        g_lightsAddedOrRemoved = true;
        ShowCurrentLight();
      }
      return true;
    }
    default: break;
  }
  // Handled before the light is looked up, so the quality can be changed even in a scene without a
  // current light.
  if (command >= CmdQuality0 && command <= CmdQuality3) {
    PreviewQuality = std::int16_t(command - CmdQuality0);
  } else if (command == CmdQuality4) {
    PreviewQuality = 4;
  }
  if ((command >= CmdQuality0 && command <= CmdQuality3) || command == CmdQuality4) {
    SetQualityButtons();
    SaveSettingsFile(0);
    g_mouseUpActionPending = true;
    return true;
  }
  const int light = Light();
  // Everything below works on the current light. Without one the command is ignored and the editor
  // stays open.
  if (!light) return true;
  if (command == CmdDuplicate || command == CmdDelete) {
    // The ambient light can be neither duplicated nor deleted.
    if (ModeOf(light) > LightAmbient) {
      if (command == CmdDuplicate) DuplicateCurrentLight(light);
      else DeleteCurrentLight(light);
    }
    return true;
  }
  if (command == CmdLightColour || command == CmdSecondColour || command == CmdHaloColour) return ColourCommand(light, command);
  // The handlers are asked in turn, and the first that knows the command ends the search. Unknown
  // commands are ignored: only CmdClose returns false and so ends the editor.
  if (EffectsCommand(light, command) || ProjectionCommand(light, command) || ModeValueCommand(light, command) ||
      FireValueCommand(light, command) || PhotonValueCommand(light, command))
    return true;
  return true;
}

// Called once per pass of the editor's loop. The request is cleared before rendering, so one
// raised during the render survives to the next pass. It is also dropped when automatic preview is
// off, and the render button then updates the picture.
void LightEditorPassEnd() {
  if (!g_mouseUpActionPending || MouseButtonsDown() != 0) return;
  g_mouseUpActionPending = false;
  if (AutoPreview) RenderLightPreview();
}

// Runs the whole life of the dialog and returns when it has been closed: texts, window, frame
// gadgets, the input loop, teardown, then the viewport redraw and the undo step. A call while the
// editor is open does nothing.
void ShowLightEditor() {
  if (g_open) return;
  GadgetLastEdited = 0;
  g_lightsAddedOrRemoved = g_dialogChangedScene = g_shadedViewsNeedRepaint = g_mouseUpActionPending = false;
  LoadLanguageSection(FrameSection, 1, 27);
  // Copied out at once, because each section is read through the same LanguageTexts array.
  for (int n = 1; n <= 27; ++n) g_frame[std::size_t(n)] = LanguageTexts[std::size_t(n)];
  LoadLanguageSection(PageSection, 1, 71);
  for (int n = 1; n <= 71; ++n) g_page[std::size_t(n)] = LanguageTexts[std::size_t(n)];
  LoadLanguageSection(EffectsSection, 1, 24);
  for (int n = 1; n <= 24; ++n) g_effects[std::size_t(n)] = LanguageTexts[std::size_t(n)];
  LoadLanguageSection(130, 4, 5);
  const std::string swatchTip = LanguageTexts[4];
  g_page[0] = LanguageTexts[5];
  const int cw = UiCharWidth, t = UiLineHeight, h = t / 2;
  const int page = 26 * t + 14 * h + 70 + std::max(t, 21);
  // The three columns with their gaps end at 64 characters + 240, which leaves a margin of one
  // character + 6 on the right. With 8 pixel characters the width is 766 and the right frame ends
  // at 752.
  const int width = 65 * cw + 246;
  const int height = 2 * t + h + 10 + page;
  const int frame = DialogCaptionAndFrameHeight();
  const std::uint8_t modifiedBefore = SceneModified;
  // Cleared so that after the loop the flag tells whether the editor changed anything. The earlier
  // value is put back if the window cannot be opened or nothing was changed; otherwise an older
  // unsaved change would be forgotten.
  SceneModified = 0;
  RegisterDialogHandlers(DialogId, {.paintOver = [](Handle dc) {
    if (PreviewResolution != 0) DrawPreviewFrame(dc);
  }});
  if (OpenDialogHost(DialogHostWindow, DialogId, g_frame[1], width, height + frame, MainWindowNumber) == 0) {
    SceneModified = modifiedBefore;
    return;
  }
  CurrentDialogId = DialogId;
  g_open = true;
  // Sets the current light and its row before any gadget is created, since the page and the list
  // are built from them.
  ChooseFirstLight();
  const WindowId w = DialogHostWindow;
  g_leftX = cw;
  g_leftW = 33 * cw;
  g_middleX = g_leftX + g_leftW + cw;
  g_middleW = 2 * cw + 240;
  g_rightX = g_middleX + g_middleW + cw;
  g_rightW = 26 * cw;
  // Leaves room below the frames for the close button, which starts 6 lower, is t + 8 high and so
  // ends 4 above the bottom edge.
  g_pageBottom = height - t - 18;

  // The list frame: the list, the visibility box, the new/duplicate/delete
  // buttons to its right.
  int y = h;
  const int listTop = y + t + 4, listH = 6 * t + 8;
  const int buttonsX = g_leftX + cw + 16 * cw;
  const int buttonsW = g_leftW - (buttonsX - g_leftX) - cw;
  const int listFrameBottom = listTop + 6 * (t + 8) + 6;
  CreateLabelGadget(w, g_leftX, y, g_leftW, listFrameBottom - y, g_frame[2], AlignLeft, LabelStyleGroupBox);
  g_list = CreateControl(w, ControlList, "d9listbox", 0, g_leftX + cw, listTop, 15 * cw, listH, 0);
  ControlEvents list;
  // The control counts from 0 and the editor's rows from 1. No selection (-1) becomes row 0, which
  // SelectListRow ignores.
  list.click = [] { SelectListRow(SelectedIndex(g_list) + 1); };
  SetControlEvents(g_list, list);
  g_visibleBox = CreateButtonGadget(w, CmdVisible, g_leftX + cw, listTop + listH + 6, 0, t + 4, g_frame[3],
                                    ButtonStyleCheckBox, 0, "", "");
  g_frameOf[CmdVisible] = g_visibleBox;
  CreateTintedTextGadget(w, buttonsX, listTop, g_frame[4]);
  // The first three commands are consecutive, the fire command is not, so it is picked separately
  // for the last button.
  for (int k = 0; k < 4; ++k)
    CreateButtonGadget(w, k < 3 ? CmdNewParallel + k : CmdNewFire, buttonsX, listTop + (k + 1) * (t + 8) - 4,
                       std::min(14 * cw, buttonsW), t + 6, g_frame[std::size_t(5 + k)], ButtonStylePush, 0, "", "");
  const int rowY = listTop + 5 * (t + 8) - 4;
  const int duplicateW = int(6.5 * cw);
  CreateButtonGadget(w, CmdDuplicate, buttonsX, rowY, duplicateW, t + 6, g_frame[9], ButtonStylePush, 0, "", "");
  CreateButtonGadget(w, CmdDelete, buttonsX + duplicateW + 4, rowY, std::min(14 * cw, buttonsW) - duplicateW - 4, t + 6,
                     g_frame[10], ButtonStylePush, 0, "", "");

  // The colours.
  y = listFrameBottom + 6;
  const int coloursH = 2 * t + 20;
  CreateLabelGadget(w, g_leftX, y, g_leftW, coloursH, "", AlignLeft, LabelStyleFramed);
  // The order fixes the swatch index 0, 1, 2 that PaintSwatch and ColourCommand use.
  const int swatchCommands[3] = {CmdLightColour, CmdSecondColour, CmdHaloColour};
  for (int k = 0; k < 3; ++k) {
    const int x = g_leftX + cw + k * 11 * cw;
    CreateTextGadget(w, x, y + 4, g_frame[std::size_t(11 + k)]);
    g_swatch[k] = CreateButtonGadget(w, swatchCommands[k], x, y + t + 8, 9 * cw, t + 6, "", ButtonStyleTintedFrame, 0, "", "");
    GadgetTooltip[std::size_t(g_swatch[k])] = swatchTip;
    // Entered in the frame's table, so the swatch can still be found after a page change has
    // cleared the page's table.
    g_frameOf[std::size_t(swatchCommands[k])] = g_swatch[k];
  }
  g_pageTop = y + coloursH + 8;

  // The preview panel.
  y = h;
  const int previewPanelH = 180 + 2 * 23 + t + 34;
  CreateLabelGadget(w, g_middleX, y, g_middleW, previewPanelH, "", AlignLeft, LabelStyleFramed);
  g_previewRectLeft = g_middleX + cw;
  g_previewRectTop = y + 6;
  CreateLightPreviewFrame();
  int py = g_previewRectTop + 180 + 6;
  g_modeCombo = CreateControl(w, ControlCombo, "ComboLgtPrevMode", 0, g_previewRectLeft, py, 168 - cw, t + 8, 0);
  for (int k = 0; k < 4; ++k) AddItem(g_modeCombo, g_frame[std::size_t(14 + k)]);
  // Clamped because the stored mode must name one of the four entries just added.
  SetSelectedIndex(g_modeCombo, std::clamp(int(LightPreviewMode), 0, 3));
  ControlEvents modeEvents;
  modeEvents.click = [] {
    const int selected = SelectedIndex(g_modeCombo);
    // While a render runs, or without a valid entry, the box returns to the current mode. The mode
    // must not change under a running render.
    if (PreviewRenderFlag || selected < 0 || selected > 3) {
      SetSelectedIndex(g_modeCombo, LightPreviewMode);
      return;
    }
    if (selected == LightPreviewMode) return;
    LightPreviewMode = std::int16_t(selected);
    g_mouseUpActionPending = true;
  };
  SetControlEvents(g_modeCombo, modeEvents);
  const int group = GetFreeRadioGroupNumber(w);
  const int qx = g_previewRectLeft + 168;
  for (int k = 0; k < 5; ++k) {
    // Three buttons in the first row and two in the second, whose third place is taken by the
    // magnifier.
    const int row = k < 3 ? 0 : 1, column = k < 3 ? k : k - 3;
    const int command = k < 4 ? CmdQuality0 + k : CmdQuality4;
    const std::string picture = "pmq" + std::to_string(k + 1) + ".bmp";
    const int id = CreateButtonGadget(w, command, qx + column * 24, py + row * 23, 24, 22, "",
                                      ButtonStyleImage | ButtonStyleRadio | (PreviewQuality == k ? ButtonStyleChecked : 0),
                                      group, picture, "d" + picture);
    GadgetTooltip[std::size_t(id)] = g_frame[std::size_t(18 + k)];
    g_frameOf[std::size_t(command)] = id;
  }
  // The magnifier shows what a click does: "+" enlarges the small preview.
  g_resolutionButton = CreateButtonGadget(w, CmdResolution, qx + 2 * 24 + 1, py + 23, 21, 21, "", ButtonStyleImage, 0,
                                          PreviewResolution ? "lupep.bmp" : "lupen.bmp",
                                          PreviewResolution ? "dlupep.bmp" : "dlupen.bmp");
  py += 2 * 23 + 4;
  g_renderButton = CreateButtonGadget(w, CmdRender, g_previewRectLeft, py, 8 * cw, t + 6, g_frame[23], ButtonStylePush, 0, "", "");
  SetGadgetEnabled(g_renderButton, AutoPreview ? 0 : 1);
  const int autoBox = CreateButtonGadget(w, CmdAuto, g_previewRectLeft + 11 * cw, py + 2, 0, t + 4, g_frame[24],
                                         ButtonStyleCheckBox | (AutoPreview ? ButtonStyleChecked : 0), 0, "", "");
  g_frameOf[CmdAuto] = autoBox;
  g_photonTop = h + previewPanelH + 6;
  CreateLabelGadget(w, g_middleX, g_photonTop, g_middleW, g_pageBottom - g_photonTop, g_frame[25], AlignLeft,
                    LabelStyleGroupBox);
  g_effectsFrame = CreateLabelGadget(w, g_rightX, h, g_rightW, g_pageBottom - h, g_frame[26], AlignLeft, LabelStyleGroupBox);
  CreateButtonGadget(w, CmdClose, g_leftX, g_pageBottom + 6, width - 2 * cw, t + 8, g_frame[27], ButtonStyleDefault, 0, "", "");

  for (bool first = true;; first = false) {
    // Messages other than commands keep the loop running. For a command the handler decides, and
    // its false ends the editor.
    if (!GadgetLoopPass(w, first, [](int message, int command) {
          if (message != GadgetCommandMessage) return true;
          return HandleLightEditorCommand(command);
        }))
      break;
    // Once, after the first pass, the page, the list and the visibility box are filled, and only
    // then is the window shown. The first render is made directly instead of through the pending
    // flag.
    if (first) {
      BuildLightPage(false);
      FillLightList();
      UpdateVisibilityBox();
      ShowForm(w, ShowNormal);
      if (AutoPreview) RenderLightPreview();
    }
    LightEditorPassEnd();
    // The second way out of the loop, besides the close command. Both lead through the same
    // teardown.
    if (!EditorLoopPassEnd(w, HelpContext)) break;
  }
  // Cleared first, so that during the teardown the preview and the two lookup functions for
  // outside callers already treat the editor as closed.
  g_open = false;
  g_visibleBox = g_renderButton = g_resolutionButton = g_effectsFrame = 0;
  g_swatch[0] = g_swatch[1] = g_swatch[2] = 0;
  // The ids are only forgotten here. The gadgets themselves, of the page and of the frame, are
  // deleted together by DeleteWindowGadgets.
  g_gadgets.clear();
  g_gadgetOf = {};
  g_frameOf = {};
  DeleteWindowGadgets(w);
  // Controls are not gadgets and need their own destruction, done while their host window still
  // exists. Zeroing the handles makes a later call from outside find no list or preview.
  for (WindowId* control : {&g_list, &g_preview, &g_modeCombo})
    if (*control != 0) {
      DestroyControl(*control);
      *control = 0;
    }
  g_image.clear();
  CloseDialogHost(w, DialogId, MainWindowNumber);
  CurrentDialogId = 0;
  // A redraw of all viewports includes the shaded ones, so the smaller repaint is needed only when
  // nothing else has changed.
  if (g_lightsAddedOrRemoved || g_dialogChangedScene) {
    SetAllViewportRedrawFlags(true);
    PostPaintToAllViewports();
  } else if (g_shadedViewsNeedRepaint) {
    PostPaintToShadedViewports();
  }
  // All changes since opening become one undo step. The flag then stays set and the earlier value
  // need not be restored.
  if (SceneModified) {
    RefreshHierarchyBox();
    PushUndoStep(GeneralTexts[55]);
  } else if (modifiedBefore) {
    SceneModified = modifiedBefore;
  }
}

}  // namespace hv
