// The light editor (environment_editors.h), in its compact form: the
// scene's lights in a list, the chosen light's colour, colour range,
// direction, spot opening, reach, shadow switch and glow, a new fire, and
// the ray-traced preview of the scene with the light as it is set.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/draw_utils.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/tree_rows.h"
#include "environment/lights.h"
#include "generators/colour_map_editor.h"
#include "generators/environment_editors.h"
#include "generators/dialog_frame.h"
#include "generators/hooks.h"
#include "persist/hooks.h"
#include "persist/undo.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/imaging.h"
#include "platform/window.h"
#include "render/preview_render.h"
#include "render/render_settings.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/object_pick.h"
#include "ui/buttons.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadget_loop.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Runs a modal dialog that edits the scene's lights one at a time. CurrentLight names the light
// being edited, and the page and the command handler reach it through Light(). The page is deleted
// and built again when another light is chosen, because its fields depend on the light's mode.
// Page commands write straight into the light's stored data and then call Changed, which marks the
// scene and may render the preview into g_image for the surface to paint. ShowLightEditor owns the
// loop and turns the changes of one session into a single undo step.
constexpr int DialogId = 9, HelpContext = 160, Section = 31;
// The page's command numbers also index g_gadgetOf, so they have to stay below its 40 entries.
enum Command : int {
  CmdColour = 20, CmdRange = 21, CmdAngle1 = 22, CmdAngle2 = 23, CmdSpot = 24, CmdReach = 25, CmdShadow = 26,
  CmdGlow = 27, CmdGlowRadius = 28, CmdHalo = 29, CmdFire = 30, CmdPreview = 31, CmdClose = 32, CmdVisible = 33,
};

std::array<std::string, 20> g_text;
bool g_open = false;
WindowId g_list = 0, g_preview = 0;
int g_visibleBox = 0;
std::vector<int> g_lights;  // object numbers in list order
// Gadgets of the current light's page only. The buttons around it are not listed, so they survive
// DeletePage.
std::vector<int> g_gadgets;
// Page gadget id by command number, 0 where the current page has no such gadget.
std::array<int, 40> g_gadgetOf{};
// Preview pixels, three bytes each: 240 * 180 * 3 = 129600 bytes while the dialog is open, empty
// otherwise.
std::vector<std::uint8_t> g_image;
constexpr int PreviewW = 240, PreviewH = 180;
int g_previewLeft = 0, g_previewTop = 0, g_pageLeft = 0, g_pageTop = 0, g_pageWidth = 0;
Colour g_customColours[16]{};

bool LightShown(int light) { return ObjectShownInGroup[std::size_t(light)][std::size_t(CurrentObjectGroup)] == 1; }

// CurrentLight may be out of range or name an object that is not a light; both give 0, which
// callers must test before indexing the light records.
int Light() { return CurrentLight >= 1 && CurrentLight <= ObjectCount && ObjectKind[CurrentLight] == KindLight ? CurrentLight : 0; }

std::string Fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Only fills g_image and invalidates the surface; the paint event set in ShowLightEditor does the
// drawing.
void RenderPreview() {
  if (!g_open || g_preview == 0) return;
  PreviewRenderSetup setup;
  setup.Width = PreviewW;
  setup.Height = PreviewH;
  setup.Quality = PreviewQuality;
  setup.FixedCamera = false;
  setup.Objects = 2;
  RenderPreviewImage(setup, g_image);
  Invalidate(g_preview);
}

// Rebuilds the combo and g_lights together, so that a combo index can be used directly as an index
// into g_lights. Skipped entries must be left out of both.
void FillList() {
  g_lights.clear();
  if (g_list == 0) return;
  ClearItems(g_list);
  int selected = 0;
  for (int n = 1; n <= RenderLightCount; ++n) {
    const int light = RenderLightList[std::size_t(n)];
    if (light < 1 || light > ObjectCount || ObjectKind[light] != KindLight) continue;
    // Read before the push, so the size is the index this light is about to get.
    if (light == CurrentLight) selected = int(g_lights.size());
    g_lights.push_back(light);
    AddItem(g_list, (LightShown(light) ? "on - " : "off - ") + ObjectName[light]);
  }
  // With no valid current light the first one is taken; selected is still 0 then and matches it.
  if (!g_lights.empty() && !Light()) CurrentLight = std::int16_t(g_lights.front());
  SetSelectedIndex(g_list, selected);
}

void UpdateVisibilityBox() {
  if (g_visibleBox == 0) return;
  const int light = Light();
  SetGadgetChecked(g_visibleBox, light && LightShown(light) ? 1 : 0, 1);
}

// Shows or hides the current light in the current object group; a fire
// lamp takes its fire object along, and the group keeps an active object.
void ToggleLightVisibility() {
  const int light = Light();
  if (!light) return;
  // Remembered before the pick, which can leave the group without an active object.
  const int active = GroupActiveObject[std::size_t(CurrentObjectGroup)];
  ApplyObjectPick(1, 1, light);
  if (ObjectRecords[std::size_t(light)].IsFireChild != 0) {
    const int parent = ParentOfObject(light);
    if (parent >= 1 && parent <= ObjectCount) {
      // The fire object copies the state its lamp has now, after the pick, so the two cannot drift
      // apart.
      ObjectSelectedInGroup[std::size_t(parent)][std::size_t(CurrentObjectGroup)] =
          ObjectSelectedInGroup[std::size_t(light)][std::size_t(CurrentObjectGroup)];
      ObjectShownInGroup[std::size_t(parent)][std::size_t(CurrentObjectGroup)] =
          ObjectShownInGroup[std::size_t(light)][std::size_t(CurrentObjectGroup)];
      // The fire object does not stay the active one; the check below then looks for a
      // replacement.
      if (GroupActiveObject[std::size_t(CurrentObjectGroup)] == parent) GroupActiveObject[std::size_t(CurrentObjectGroup)] = 0;
    }
  }
  if (active != 0 && GroupActiveObject[std::size_t(CurrentObjectGroup)] == 0) EnsureActiveObject(active);
  SceneModified = 255;
  // The on/off prefix is part of each row's text, so the list has to be filled again.
  FillList();
  UpdateVisibilityBox();
  RefreshHierarchyBox();
}

// Removes the page's gadgets and forgets their ids. It has to run before BuildPage, which only
// appends, and before the dialog host closes.
void DeletePage() {
  for (int id : g_gadgets) DeleteGadget(id);
  g_gadgets.clear();
  g_gadgetOf = {};
  Invalidate(DialogHostWindow);
}

// Adds one number field to the page, records it for deletion and for lookup by command, and moves
// y down to the next row. The line argument is an index into g_text.
int Number(int command, int line, const std::string& value, int& y, double step) {
  const int id = CreateNumberFieldGadget(DialogHostWindow, command, 1, 8, g_pageLeft, y, g_pageWidth,
                                         g_text[std::size_t(line)], value, step);
  g_gadgets.push_back(id);
  g_gadgetOf[std::size_t(command)] = id;
  y += UiLineHeight + 8;
  return id;
}

// The check box counterpart of Number, with the same bookkeeping. The width passed is 0.
int Check(int command, int line, bool on, int& y) {
  const int id = CreateButtonGadget(DialogHostWindow, command, g_pageLeft, y, 0, UiLineHeight + 4,
                                    g_text[std::size_t(line)], ButtonStyleCheckBox | (on ? ButtonStyleChecked : 0), 0,
                                    "", "");
  g_gadgets.push_back(id);
  g_gadgetOf[std::size_t(command)] = id;
  y += UiLineHeight + 6;
  return id;
}

// Appends the gadgets that fit the current light's mode from g_pageTop downwards, and leaves the
// page empty when there is no light.
void BuildPage() {
  const int light = Light();
  if (!light) return;
  const WindowId w = DialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  const LightRecord& r = LightRecords[light];
  const int mode = LightMode[light];
  int y = g_pageTop;
  // Modes 0 to 3 use texts 2 to 5; the clamp keeps any other mode within those four.
  g_gadgets.push_back(CreateTintedTextGadget(w, g_pageLeft, y, g_text[std::size_t(2 + std::clamp(mode, 0, 3))]));
  y += lh + 6;
  g_gadgets.push_back(CreateTextGadget(w, g_pageLeft, y + 4, g_text[6]));
  const int swatch = CreateButtonGadget(w, CmdColour, g_pageLeft + 12 * cw, y, 8 * cw, lh + 8, "", ButtonStyleTintedFrame,
                                        0, "", "");
  // Turns a 0..1 channel into a byte, rounding to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1
  // gives 255.5, floored to 255.
  const auto byte = [](float v) { return int(std::floor(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f)); };
  SetGadgetColours(swatch, std::int32_t(Rgb(byte(r.LightColour[0]), byte(r.LightColour[1]), byte(r.LightColour[2]))),
                   DefaultGadgetColour, 0);
  g_gadgets.push_back(swatch);
  g_gadgetOf[CmdColour] = swatch;
  y += lh + 12;
  if (mode != LightParallel) {
    g_gadgets.push_back(CreateTextGadget(w, g_pageLeft, y, g_text[7]));
    y += lh + 2;
    const int range = CreateButtonGadget(w, CmdRange, g_pageLeft, y, g_pageWidth, lh + 10, "", ButtonStyleRamp, 0, "", "");
    // The ramp points into the light's own colour map instead of holding a copy, the same map that
    // CmdRange hands to the editor.
    GadgetRecords[std::size_t(range)].rampBlock = ObjectColourMap[std::size_t(light)].data();
    g_gadgets.push_back(range);
    g_gadgetOf[CmdRange] = range;
    y += lh + 16;
  }
  if (mode == LightParallel || mode == LightSpot) {
    Number(CmdAngle1, 8, Fixed(LightObjectReals[light][LightAngle1], 1), y, 1);
    Number(CmdAngle2, 9, Fixed(LightObjectReals[light][LightAngle2], 1), y, 1);
  }
  if (mode == LightSpot) Number(CmdSpot, 10, Fixed(LightObjectReals[light][LightSpotRange], 1), y, 1);
  if (mode == LightLamp || mode == LightSpot) Number(CmdReach, 11, std::to_string(r.LightMaxDistance), y, 10);
  if (mode != LightAmbient) {
    // The record stores the absence of shadows while the box shows their presence, so the value is
    // inverted here and again in CmdShadow.
    Check(CmdShadow, 12, r.LightNoShadow == 0, y);
    Check(CmdGlow, 13, r.LightVisible != 0, y);
    Number(CmdGlowRadius, 14, std::to_string(r.LightRadius), y, 1);
    Number(CmdHalo, 15, std::to_string(r.HaloRadius), y, 1);
  }
  Invalidate(w);
}

// Called after each edit of the light. A rebuild is asked for when the swatch, the ramp or the
// whole page must show something new; number fields write their own text back and check boxes
// already show their state, so they do without.
void Changed(bool rebuild = false) {
  SceneModified = 255;
  if (rebuild) {
    DeletePage();
    BuildPage();
  }
  if (AutoPreview) RenderPreview();
}

// The number just entered, held within lo..hi. Anything not finite becomes lo first, because
// std::clamp would let a NaN through. With limits -90 and 90 an entry of 200 gives 90.
double Clamped(double lo, double hi) {
  const double v = std::isfinite(GadgetResultNumber) ? GadgetResultNumber : lo;
  return std::clamp(v, lo, hi);
}

}  // namespace

// One command of the open light editor; false ends it.
bool HandleLightEditorCommand(int command) {
  const int light = Light();
  if (command == CmdClose) return false;
  if (command == CmdVisible) {
    ToggleLightVisibility();
    if (AutoPreview) RenderPreview();
    return true;
  }
  if (command == CmdPreview) {
    RenderPreview();
    return true;
  }
  if (command == CmdFire) {
    // The object count tells whether a fire was really made. If it grew, the last object becomes
    // the current light, and the list and page follow.
    const int before = ObjectCount;
    CreateFireObject(DialogHostWindow);
    if (ObjectCount > before) {
      CurrentLight = std::int16_t(ObjectCount);
      FillList();
      Changed(true);
    }
    return true;
  }
  // The commands above work without a current light; those below index its records and must not
  // run with light 0.
  if (!light) return true;
  LightRecord& r = LightRecords[light];
  switch (command) {
    case CmdColour: {
      const auto byte = [](float v) { return int(std::floor(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f)); };
      Colour colour = Rgb(byte(r.LightColour[0]), byte(r.LightColour[1]), byte(r.LightColour[2]));
      // Cancelling leaves before the record is touched, so the scene is not marked as changed.
      if (!ColourDialog(DialogHostWindow, &colour, g_customColours)) return true;
      r.LightColour = {float(RedOf(colour) / 255.0), float(GreenOf(colour) / 255.0), float(BlueOf(colour) / 255.0)};
      Changed(true);
      return true;
    }
    case CmdRange:
      if (EditColorMap(DialogHostWindow, ObjectColourMap[std::size_t(light)], ObjectColourMapMaxStops)) Changed(true);
      return true;
    case CmdAngle1:
    case CmdAngle2: {
      // A reference into the light's reals, so the next line stores the angle. The direction calls
      // below read both angles from there and must come after it.
      double& angle = LightObjectReals[light][command == CmdAngle1 ? LightAngle1 : LightAngle2];
      angle = command == CmdAngle1 ? Clamped(-90, 90) : Clamped(-360, 360);
      LightObjectReals[light][command == CmdAngle1 ? LightAngle1Display : LightAngle2Display] = angle;
      SetLightDirection(light, LightObjectReals[light][LightAngle1], LightObjectReals[light][LightAngle2]);
      SetDerivedLightDirection(light, LightObjectReals[light][LightAngle1], LightObjectReals[light][LightAngle2]);
      // Writes the stored value back, so an entry outside the limits is replaced by the limit in
      // the field too.
      SetFieldGadgetText(g_gadgetOf[std::size_t(command)], Fixed(angle, 1));
      Changed();
      return true;
    }
    case CmdSpot:
      LightObjectReals[light][LightSpotRange] = Clamped(1, 179);
      SetFieldGadgetText(g_gadgetOf[CmdSpot], Fixed(LightObjectReals[light][LightSpotRange], 1));
      Changed();
      return true;
    case CmdReach:
      // Clamped before it is rounded to a whole number; the lower limit keeps the reach at 1 or
      // more.
      r.LightMaxDistance = std::int32_t(std::nearbyint(Clamped(1, WorldHalfLimit)));
      SetFieldGadgetText(g_gadgetOf[CmdReach], std::to_string(r.LightMaxDistance));
      Changed();
      return true;
    case CmdShadow:
      r.LightNoShadow = GadgetChecked[std::size_t(g_gadgetOf[CmdShadow])] == 1 ? 0 : 1;
      Changed();
      return true;
    case CmdGlow:
      r.LightVisible = GadgetChecked[std::size_t(g_gadgetOf[CmdGlow])] == 1 ? 1 : 0;
      Changed();
      return true;
    case CmdGlowRadius:
    case CmdHalo: {
      std::int16_t& value = command == CmdGlowRadius ? r.LightRadius : r.HaloRadius;
      // The glow radius has to be at least 1, while the halo may be 0, which is why the lower
      // limit differs. The upper limit of 9999 fits the 16 bit field.
      value = std::int16_t(std::nearbyint(Clamped(command == CmdGlowRadius ? 1 : 0, 9999)));
      SetFieldGadgetText(g_gadgetOf[std::size_t(command)], std::to_string(value));
      // Runs after the new value is stored.
      ResizeLightMarker(light);
      Changed();
      return true;
    }
    // Unknown commands keep the dialog open; only CmdClose returns false.
    default: return true;
  }
}

void ShowLightEditor() {
  const PersistHooks& hooks = PersistHookTable;
  // Both host hooks are required, and g_open stops a second editor from starting inside the first,
  // since they would share all the state above.
  if (!hooks.openDialogHost || !hooks.closeDialogHost || g_open) return;
  // The old mark is set aside and cleared, so that a nonzero SceneModified at the end means this
  // session changed something.
  const std::uint8_t modifiedBefore = SceneModified;
  SceneModified = 0;
  GadgetLastEdited = 0;
  LoadLanguageSection(Section, 1, 19);
  for (int n = 1; n <= 18; ++n) g_text[std::size_t(n)] = LanguageTexts[std::size_t(n)];
  const int cw = UiCharWidth, lh = UiLineHeight;
  const int left = cw, leftWidth = 30 * cw;
  // The left margin, the 30 character page, a gap of two characters, the preview and the right
  // margin: 34 * cw + 240, or 512 for a character width of 8.
  const int width = left + leftWidth + 2 * cw + PreviewW + cw;
  const int height = lh / 2 + 22 * lh + 20;
  const int frame = hooks.dialogCaptionAndFrameHeight ? hooks.dialogCaptionAndFrameHeight() : 0;
  if (hooks.openDialogHost(DialogHostWindow, DialogId, g_text[1], width, height + frame, MainWindowNumber) == 0) {
    SceneModified = modifiedBefore;
    return;
  }
  CurrentDialogId = DialogId;
  g_open = true;
  const WindowId w = DialogHostWindow;
  g_list = CreateControl(w, ControlCombo, "LightList", 0, left, lh / 2, leftWidth, lh + 8, 0);
  SetComboListHeight(g_list, 10);
  ControlEvents list;
  list.click = [] {
    const int selected = SelectedIndex(g_list);
    // A choice is ignored while a preview is being rendered. Choosing another light is no edit: it
    // rebuilds the page without marking the scene or rendering.
    if (PreviewRenderFlag || selected < 0 || selected >= int(g_lights.size())) return;
    if (g_lights[std::size_t(selected)] == CurrentLight) return;
    DeletePage();
    CurrentLight = std::int16_t(g_lights[std::size_t(selected)]);
    BuildPage();
    UpdateVisibilityBox();
  };
  SetControlEvents(g_list, list);
  // Fills the list before BuildPage below, because it may have to pick the current light.
  FillList();
  g_pageLeft = left;
  g_pageTop = lh / 2 + lh + 16;
  g_pageWidth = leftWidth;
  g_previewLeft = left + leftWidth + 2 * cw;
  g_previewTop = lh / 2;
  ControlEvents events;
  events.paint = [](const RectI&) {
    const Handle dc = WindowDc(g_preview);
    if (dc == 0) return;
    // Draws only when the buffer holds a whole frame, since DrawRgbCrop is told the full size.
    if (g_image.size() == std::size_t(PreviewW) * PreviewH * 3)
      DrawRgbCrop(dc, g_image.data(), PreviewW, PreviewH, 0, 0, 0, 0, PreviewW, PreviewH);
  };
  g_preview = CreateControl(w, ControlSurface, "RenderFrame", 0, g_previewLeft, g_previewTop, PreviewW, PreviewH, 0);
  SetControlEvents(g_preview, events);
  SetSurfaceBackground(g_preview, Rgb(0, 0, 0));
  // Starts out black, so a paint before the first render has a complete image to draw.
  g_image.assign(std::size_t(PreviewW) * PreviewH * 3, 0);
  const int below = g_previewTop + PreviewH + 8;
  CreateButtonGadget(w, CmdPreview, g_previewLeft, below, 10 * cw, lh + 6, g_text[16], ButtonStylePush, 0, "", "");
  CreateButtonGadget(w, CmdFire, g_previewLeft + 11 * cw, below, 12 * cw, lh + 6, g_text[17], ButtonStylePush, 0, "", "");
  g_visibleBox = CreateButtonGadget(w, CmdVisible, g_previewLeft, below + lh + 12, 0, lh + 4, g_text[19],
                                    ButtonStyleCheckBox, 0, "", "");
  UpdateVisibilityBox();
  CreateButtonGadget(w, CmdClose, g_previewLeft, height - lh - 12, PreviewW, lh + 8, g_text[18],
                     ButtonStyleDefault, 0, "", "");
  BuildPage();
  // The first pass runs before the form is shown; only then is the first preview rendered. Either
  // the pass or EditorLoopPassEnd can end the loop.
  for (bool first = true;; first = false) {
    if (!GadgetLoopPass(w, first, [](int message, int command) {
          if (message != GadgetCommandMessage) return true;
          return HandleLightEditorCommand(command);
        }))
      break;
    if (first) {
      ShowForm(w, ShowNormal);
      if (AutoPreview) RenderPreview();
    }
    if (!EditorLoopPassEnd(w, HelpContext)) break;
  }
  // Cleared first, so that RenderPreview does nothing while the controls are being taken down.
  g_open = false;
  g_visibleBox = 0;
  DeletePage();
  for (WindowId* control : {&g_list, &g_preview})
    if (*control != 0) {
      DestroyControl(*control);
      *control = 0;
    }
  g_image.clear();
  hooks.closeDialogHost(w, DialogId, MainWindowNumber);
  CurrentDialogId = 0;
  // A changed session leaves SceneModified set and records one undo step for all its edits. An
  // unchanged one puts back the mark found on entry, so earlier unsaved changes are not forgotten.
  if (SceneModified) {
    RefreshHierarchyBox();
    PostPaintToAllViewports();
    PushUndoStep(GeneralTexts[55]);
  } else if (modifiedBefore) {
    SceneModified = modifiedBefore;
  }
}

}  // namespace hv
