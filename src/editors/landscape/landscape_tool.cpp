// The landscape tool window (landscape_tool.h): a modal tool on dialog host
// 4 with three parameter pages, the 256 x 256 preview that the brush paints
// on, the colour ramp, the library browser and the create command.
//
// Contents: layout and state / preview drawing / parameter rows / pages /
// library browser / commands / the loop / opening and closing
#include "editors/landscape/landscape_tool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "animation/keys.h"
#include "core/camera_angles.h"
#include "core/capacity.h"
#include "core/draw_utils.h"
#include "core/objects.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "edit/camera_navigation.h"
#include "editors/landscape/landscape_brush.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "editors/colour_map/colour_map_editor.h"
#include "generators/environment_objects.h"
#include "generators/new_object.h"
#include "generators/primitives.h"
#include "landscape/landscape_file.h"
#include "landscape/landscape_mesh.h"
#include "landscape/landscape_preview.h"
#include "landscape/landscape_state.h"
#include "landscape/terrain.h"
#include "persist/file_checks.h"
#include "persist/library_browser.h"
#include "persist/project_library.h"
#include "persist/settings_file.h"
#include "persist/undo.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "platform/menus.h"
#include "platform/system.h"
#include "platform/window.h"
#include "scenetree/hierarchy_box.h"
#include "ui/alerts.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/dials_sliders.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadget_loop.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"
#include "ui/static_gadgets.h"
#include "ui/value_rows.h"

namespace hv {

namespace {

// ---- Layout and state --------------------------------------------------------------

constexpr int ToolSection = 255, TerrainSection = 256, FeaturesSection = 257, EditSection = 258;
// Side of the preview in pixels. The ramp, the close button and the window width are laid out from
// it as well.
constexpr int PreviewSize = 256;
constexpr int BrowserColumns = 3, BrowserRows = 4;
constexpr int LandscapeHelpContext = 370;

// These numbers share one space with the literal commands of the page gadgets.
// HandleLandscapeCommand tests these first, so a row or radio button given one of them would never
// be reached.
enum Command : int {
  CmdPage0 = 1, CmdPage1 = 2, CmdPage2 = 35, CmdClose = 5, CmdCreate = 6, CmdShading = 30, CmdColourMap = 31,
  CmdFolder = 50, CmdRecent = 51, CmdSave = 84, CmdLoad = 85, CmdDelete = 86, CmdUndo = 87, CmdRedo = 88,
};

// Entries count from 1 as in LanguageTexts, so element 0 stays unused. The texts are copied
// because later section loads overwrite LanguageTexts.
std::array<std::string, 25> g_tool;            // section 255
std::array<std::string, 27> g_pageTexts;       // the current page's section
// These two are window controls, not gadgets: they are destroyed with DestroyControl and are not
// listed in g_pageGadgets.
WindowId g_frame = 0, g_divisionCombo = 0;
// Gadget ids, 0 while the gadget does not exist; the functions that update them test for that, as
// they can be called without the window.
int g_undo = 0, g_redo = 0, g_marker = 0, g_shading = 0, g_ramp = 0, g_lowText = 0, g_highText = 0;
int g_heightText = 0, g_gridText = 0, g_save = 0, g_load = 0, g_delete = 0;
std::array<int, 3> g_tabs{};
// The area in which the Add functions place rows. Some builders narrow it for a moment to put a
// row beside a check box, and must restore it afterwards.
int g_pageLeft = 0, g_pageTop = 0, g_pageWidth = 0;
int g_frameLeft = 0, g_frameTop = 0;
// Everything Track has collected for the current page, to be deleted when the page is taken down.
std::vector<int> g_pageGadgets;
// Three bytes per pixel, sized for the picture at the last RenderLandscapePreview with bit 1 set.
std::vector<std::uint8_t> g_display;  // the scaled picture
// While false, RenderLandscapePreview and RebuildAfterLoad return at once.
bool g_open = false;
bool g_previewPending = false;        // regenerate once no button is held
// Goes with g_previewPending: the new resolution is applied just before the regeneration. It stays
// set until then, even if later requests do not ask for a resize.
bool g_gridResizePending = false;
// Not reset on closing, so a tool opened again shows the field as it was left instead of
// generating a new one.
bool g_generatedOnce = false;
// Names of the objects made by the create command, appended to the text of the undo step after
// closing.
std::string g_newObjectNames;
// Ends the loop after a create command and makes ShowLandscapeGenerator refresh the scene and
// record the undo step.
bool g_objectsCreated = false;
// The current page, 0 to 2; it is kept between openings.
std::int16_t g_page = 0;
// The brush outline's centre in frame pixels. A negative x means that no outline is drawn.
int g_outlineX = -1, g_outlineY = -1;

ThumbnailBrowserRecord g_browser;
std::vector<std::string> g_fileNames;  // as on disk, without ".qzf"
std::string g_subFolder;
// The name that the save dialog proposes; loading or saving a landscape replaces it.
std::string g_lastName = "landscape";
// Declared ahead because the initialiser of g_library takes both functions as callbacks.
void ScanLandscapeFolder();
void UpdateLibraryButtons();
LibraryBrowserWiring g_library =
    WireLibraryBrowser(LibraryLandscapes, g_browser, g_subFolder, ScanLandscapeFolder, UpdateLibraryButtons);

int Cw() { return UiCharWidth; }
int Lh() { return UiLineHeight; }

std::string LibraryFolder() { return LibraryFolderOf(g_library); }
std::string BrowserFolder() { return LibraryShownFolder(g_library); }

std::string Fixed(double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

// ---- Preview drawing --------------------------------------------------------------------

void PaintPreview() {
  if (g_frame == 0) return;
  const Handle dc = WindowDc(g_frame);
  if (dc == 0) return;
  const SizeI client = ClientSize(g_frame);
  const LandscapePicture picture = PreviewPicture(client.width, client.height);
  // The picture keeps the grid's proportions, so bars remain at the sides or at top and bottom.
  // They are painted separately, and the picture's own area is not filled first.
  const Colour blue = Rgb(0, 0, 128);
  if (picture.Left != 0) FillRectangle(dc, blue, 0, 0, picture.Left - 1, client.height - 1);
  if (picture.Left + picture.Width <= client.width)
    FillRectangle(dc, blue, picture.Left + picture.Width, 0, client.width - 1, client.height - 1);
  if (picture.Top != 0) FillRectangle(dc, blue, 0, 0, client.width - 1, picture.Top - 1);
  if (picture.Top + picture.Height <= client.height)
    FillRectangle(dc, blue, 0, picture.Top + picture.Height, client.width - 1, client.height - 1);
  // Draws only when the buffer fits the picture computed now. Before the first render the buffer
  // is empty, and reading it at the picture's size would run past its end.
  if (g_display.size() == static_cast<std::size_t>(picture.Width) * picture.Height * 3)
    DrawRgbCrop(dc, g_display.data(), picture.Width, picture.Height, picture.Left, picture.Top, 0, 0,
                picture.Width, picture.Height);
  if (g_outlineX >= 0 && g_page == 2) {
    // The outline uses the brush's own mapping, not PreviewPicture, so that it surrounds the
    // points which ApplyLandscapeBrush would reach.
    const BrushPicture bp = BrushPictureIn(client.width, client.height);
    const double w = BrushRadiusUnits();
    // The radius becomes whole grid steps, as in the brush, and then pixels: 150 units at GRIDDX
    // 10 are 15 steps, and with 200 columns in 256 pixels 15 * 256 / 200 = 19.2 gives 20.
    const int rx = static_cast<int>(std::ceil(std::ceil(w / LandscapeParameters.GRIDDX) * bp.Width / LandscapeGridWidth));
    const int ry = static_cast<int>(std::ceil(std::ceil(w / LandscapeParameters.GRIDDZ) * bp.Height / LandscapeGridDepth));
    if (BrushShape == 2)
      DrawRectOutlineRgb(dc, 0, 255, 255, 255, g_outlineX - rx, g_outlineY - ry, g_outlineX + rx, g_outlineY + ry);
    else
      DrawEllipseOutlineRgb(dc, 0, 255, 255, 255, g_outlineX - rx, g_outlineY - ry, g_outlineX + rx, g_outlineY + ry);
  }
}

// The lowest height left-aligned and the highest right-aligned under the
// colour ramp.
void ShowRangeLabels() {
  if (g_lowText != 0) SetTextGadgetTextAndSize(g_lowText, std::to_string(static_cast<long>(std::lround(LandscapeBounds[2]))));
  if (g_highText != 0) {
    const std::string high = std::to_string(static_cast<long>(std::lround(LandscapeBounds[3])));
    SetTextGadgetTextAndSize(g_highText, high);
    // The width is known only after the text has been set. If the right edge is off, the label is
    // emptied at its old place, moved by that width and written again.
    const int width = GadgetRight[g_highText] - GadgetLeft[g_highText];
    const int right = g_frameLeft + PreviewSize;
    if (GadgetRight[g_highText] != right) {
      SetTextGadgetTextAndSize(g_highText, "");
      GadgetLeft[g_highText] = std::int16_t(right - width);
      GadgetRight[g_highText] = std::int16_t(right);
      SetTextGadgetTextInPlace(g_highText, high);
    }
  }
}

void UpdateEditedMarker() {
  if (g_marker == 0) return;
  if (LandscapeEdited)
    ShowGadget(g_marker);
  else
    HideGadget(g_marker);
}

}  // namespace

// Bit 1 of the mode recolours the field and scales it into g_display. Mode 0 only removes the
// brush outline and repaints, which is much cheaper and is used once the mouse has left the
// preview.
void RenderLandscapePreview(int mode) {
  if (!g_open || g_frame == 0) return;
  if (mode & 1) {
    RecolourLandscapePreview();
    const SizeI client = ClientSize(g_frame);
    const LandscapePicture picture = PreviewPicture(client.width, client.height);
    // Negative sizes count as 0, which leaves the buffer empty and skips the scaling.
    g_display.assign(static_cast<std::size_t>(std::max(picture.Width, 0)) * std::max(picture.Height, 0) * 3, 0);
    if (!g_display.empty() &&
        !ResizeImageFiltered(LandscapePreviewBuffer.data(), LandscapeGridWidth, LandscapeGridDepth, g_display.data(),
                             picture.Width, picture.Height, 3))
      ReportImageLibraryError();
  }
  if (mode == 0) g_outlineX = g_outlineY = -1;
  ShowRangeLabels();
  UpdateEditedMarker();
  Invalidate(g_frame);
}

// Shows the height under a frame pixel, or blanks the text when show is 0 or the pixel lies
// outside the picture. It reads the grid through the brush's mapping, so the number belongs to the
// point that a press would edit.
void ShowLandscapeHeightAtCursor(int x, int y, int show) {
  if (g_heightText == 0) return;
  std::string text = " ";
  if (show && g_frame != 0) {
    const SizeI client = ClientSize(g_frame);
    const BrushPicture picture = BrushPictureIn(client.width, client.height);
    if (!PixelOutsidePicture(picture, x, y)) {
      int i, j;
      GridPointAtPixel(picture, x, y, i, j);
      text = Fixed(std::nearbyint(LandscapeHeight(i, j) * 100) / 100, 1);
    }
  }
  SetTextGadgetTextInPlace(g_heightText, text);
  // Remembers that a height may be on display, so that ServicePendingPreviewWork blanks it once
  // after the mouse has left.
  LandscapeHeightPending = show ? 1 : 0;
}

namespace {

// ---- Parameter rows ---------------------------------------------------------------------------

enum class Effect { Regenerate, RegenerateResize, Preview, Store };

// A row of a slider and its value field, a check box, or a number field.
// The number of a slider or number row is a value row (ui/value_rows.h):
// its commands (a number row's field is its number field), range (the
// heights' ranges follow each other), decimals and slider step.
struct Row {
  // A row with a number sets either Real or Int, and a check box row sets Flag instead. These
  // pointers lead straight into the parameters, so an edit needs no separate copying back.
  ValueRow value{.holdSlider = true};
  int Check = 0;                      // a check box's command
  int TextLine = 0;
  double* Real = nullptr;
  std::int32_t* Int = nullptr;        // the value (whole when set)
  std::int32_t* Flag = nullptr;       // a check box's value
  // What follows an edit: a new field, a new field on a resized grid, a recoloured preview, or
  // only the stored value.
  Effect Does = Effect::Regenerate;
  std::int32_t* Gate = nullptr;       // regenerates only while this is on
  // Filled in by the Add functions; an id left at 0 tells HandleRowCommand and RefreshRow that the
  // row has no such part.
  int SliderId = 0, FieldId = 0, CheckId = 0;
};
// The rows of the current page only. Adding a row or clearing the page invalidates pointers and
// references into it, so a page must not be rebuilt while a row is being handled.
std::vector<Row> g_rows;

// Needs a row with Int or Real set; for a check box row both are null, so RefreshRow tests them
// first.
double Value(const Row& r) { return r.Int ? double(*r.Int) : *r.Real; }

// Only marks the work. BetweenPasses does it once no mouse button is held, so dragging a slider
// through many values generates the field once, at the end.
void RequestRegeneration(bool resize) {
  g_previewPending = true;
  if (resize) g_gridResizePending = true;
}

void ShowGridInfo(int w, int h) {
  if (g_gridText == 0) return;
  const std::string lead = LanguageCode == "D" ? "Pkt: " : "Pnt: ";
  // Each grid cell makes two triangles: 100 * 100 points give 99 * 99 * 2 = 19602. The product is
  // formed in 64 bits so that it cannot overflow an int.
  SetTextGadgetTextAndSize(g_gridText, lead + std::to_string(w) + " * " + std::to_string(h) + "    Fac: " +
                                           std::to_string(std::int64_t(w - 1) * (h - 1) * 2));
}

void RefreshRow(const Row& r) {
  if (r.Real || r.Int) ShowValueRow(r.value, Value(r), r.SliderId, r.FieldId);
  if (r.CheckId && r.Flag) SetGadgetChecked(r.CheckId, *r.Flag ? 1 : 0, 1);
}

// Null when the current page has no row for the value; callers must test it.
Row* RowOf(double* value) {
  for (Row& r : g_rows)
    if (r.Real == value) return &r;
  return nullptr;
}

void Act(const Row& r) {
  // The edited value has already been stored. With the gate off it simply waits, without effect on
  // the field, until its feature is switched on.
  if (r.Gate && !*r.Gate) return;
  switch (r.Does) {
    case Effect::Regenerate: RequestRegeneration(false); break;
    case Effect::RegenerateResize: RequestRegeneration(true); break;
    case Effect::Preview:
      RenderLandscapePreview(1);
      // No regeneration follows here, so the snapshot is taken at once; for the other effects
      // BetweenPasses takes it after generating.
      PushLandscapeSnapshot();
      break;
    case Effect::Store: break;
  }
}

// The interlocks between the heights of page 0.
void AfterHeightChange(const Row& r) {
  // With HEIGHT lowered to 100, a clip level of 150 becomes 99 and a plateau of 120 becomes 100.
  // Raising GROUNDLEVEL above the plateau lifts the plateau to it. Both dependent rows are then
  // shown again.
  auto& p = LandscapeParameters;
  if (r.Real == &p.HEIGHT) {
    if (p.HEIGHT <= p.CLIPHEIGHT) p.CLIPHEIGHT = p.HEIGHT - 1;
    if (p.HEIGHT < p.PLATEAUHEIGHT) p.PLATEAUHEIGHT = p.HEIGHT;
  }
  if (r.Real == &p.GROUNDLEVEL && p.GROUNDLEVEL > p.PLATEAUHEIGHT) p.PLATEAUHEIGHT = p.GROUNDLEVEL;
  for (double* v : {&p.CLIPHEIGHT, &p.PLATEAUHEIGHT})
    if (Row* other = RowOf(v)) RefreshRow(*other);
}

// Stores the number an edit of the row's slider or field gives; true when
// the value changed.
bool Store(Row& r, int command, double entered) {
  // The command tells ValueRowEntry whether the slider or the field was used.
  const double v = ValueRowEntry(r.value, command, entered, Value(r));
  const bool changed = v != Value(r);
  if (changed) {
    if (r.Int)
      *r.Int = static_cast<std::int32_t>(v);
    else
      *r.Real = v;
  }
  // Done even when nothing changed, so that a field whose entry was not taken shows the stored
  // value again.
  RefreshRow(r);
  return changed;
}

// Finds the row that owns the command and handles it; false means that no row does, and the caller
// then tries the radio buttons. A check box takes its new state from the gadget, while sliders and
// fields deliver GadgetResultNumber.
bool HandleRowCommand(int command) {
  auto& p = LandscapeParameters;
  for (Row& r : g_rows) {
    if (command == r.Check && r.Flag) {
      *r.Flag = GadgetChecked[r.CheckId] == 1 ? 1 : 0;
      if (r.Flag == &p.CLIP) {
        // The clip level is shown in the preview only; a pedestal does not
        // go with it, and the field is generated again without one.
        if (p.CLIP && p.PEDESTAL) {
          p.PEDESTAL = 0;
          RequestRegeneration(false);
        }
        // The pedestal can be chosen only with clipping off and on a flat landscape.
        // BuildTerrainPage and HandlePageRadio apply the same condition and must change together
        // with this one.
        for (Row& other : g_rows)
          if (other.Flag == &p.PEDESTAL && other.CheckId) {
            SetGadgetChecked(other.CheckId, 0, 1);
            SetGadgetEnabled(other.CheckId, !p.CLIP && !p.FORMATION);
          }
        RenderLandscapePreview(1);
        PushLandscapeSnapshot();
        return true;
      }
      // Checks with the Store effect end here: their flag is read later, by the create command or
      // the brush.
      if (r.Does == Effect::Regenerate || r.Does == Effect::RegenerateResize) RequestRegeneration(false);
      return true;
    }
    if (command == r.value.slider && r.SliderId) {
      double v = GadgetResultNumber;
      // Keeps a dragged seed to two decimals, for example 0.4567 becomes 0.46.
      if (r.Real == &p.NOISEINIT) v = std::nearbyint(v * 100) / 100;
      if (Store(r, command, v)) {
        if (r.Int == &p.RESOLUTION) {
          // Shows the point and face counts for the new resolution at once, although the grid
          // itself is resized only after the button is released.
          const auto [w, h] = ComputeLandscapeGrid(p.RESOLUTION);
          ShowGridInfo(w, h);
        }
        // AfterHeightChange is not needed here, as the height rows have a field but no slider.
        Act(r);
      }
      return true;
    }
    if (command == r.value.field && r.FieldId) {
      if (Store(r, command, GadgetResultNumber)) {
        // The dependent heights must be in order before Act, which may redraw the preview and take
        // a snapshot with them.
        AfterHeightChange(r);
        Act(r);
      }
      return true;
    }
  }
  return false;
}

// ---- Pages ------------------------------------------------------------------------------------------

void Track(int id) {
  // Ids of 0 are left out, so the page's deletion meets only real gadgets.
  if (id != 0) g_pageGadgets.push_back(id);
}

int RowPitch() { return Lh() + 8; }

// A picture radio button of the page with its tooltip; the disabled picture
// is the name with "D" in front ("d" for the lower-case names).
void PictureRadio(int command, int x, int y, int width, int height, const std::string& picture,
                  const std::string& tooltip, int group, bool on) {
  // One lower-case letter anywhere decides it: "fbas.bmp" gets "dfbas.bmp" and "FRACFS.BMP" gets
  // "DFRACFS.BMP".
  const bool lower = std::any_of(picture.begin(), picture.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  const int id = CreateButtonGadget(DialogHostWindow, command, x, y, width, height, "",
                                    ButtonStyleImage | ButtonStyleRadio | (on ? ButtonStyleChecked : 0), group, picture,
                                    (lower ? "d" : "D") + picture);
  if (id != 0) GadgetTooltip[std::size_t(id)] = tooltip;
  Track(id);
}

// Places caption, slider and field on one line and moves y to the next. With captionFromCheck the
// caption is left out and the slider starts at the left edge, because a check box already names
// the row.
void AddSliderRow(Row r, int& y, int x = 0, bool captionFromCheck = false) {
  const int left = g_pageLeft + x;
  const int fieldWidth = Cw() * 5;
  const int captionWidth = captionFromCheck ? 0 : Cw() * 12;
  if (!captionFromCheck) Track(CreateTextGadget(DialogHostWindow, left, y + 4, g_pageTexts[std::size_t(r.TextLine)]));
  const int sliderLeft = captionFromCheck ? left : left + captionWidth;
  const int sliderRight = g_pageLeft + g_pageWidth - fieldWidth - 4;
  r.SliderId = CreateSliderGadget(DialogHostWindow, r.value.slider, sliderLeft, y, sliderRight - sliderLeft, Lh() + 4,
                                  ValueRowLow(r.value), ValueRowHigh(r.value), Value(r), r.value.step, r.Int ? 0 : 1);
  Track(r.SliderId);
  r.FieldId = CreateTextFieldGadget(DialogHostWindow, r.value.field, 0, 0, 4, 4, g_pageLeft + g_pageWidth - fieldWidth,
                                    fieldWidth, y, "", ValueRowText(r.value, Value(r)), GadgetKindValueField, CharSetNumber);
  Track(r.FieldId);
  // The row is copied into the list only now, with its gadget ids filled in. A caller that wants
  // to change it afterwards has to do so through g_rows.back().
  g_rows.push_back(r);
  y += RowPitch();
}

// Leaves y alone, so the caller can put another gadget on the same line or advance by itself. The
// returned id serves for disabling the box.
int AddCheck(int command, int line, std::int32_t* flag, int x, int y, Effect does = Effect::Regenerate) {
  const int id = CreateButtonGadget(DialogHostWindow, command, g_pageLeft + x, y, 0, Lh() + 4,
                                    g_pageTexts[std::size_t(line)], ButtonStyleCheckBox | (*flag ? ButtonStyleChecked : 0), 0,
                                    "", "");
  Track(id);
  Row r;
  r.Check = command;
  r.CheckId = id;
  r.Flag = flag;
  r.Does = does;
  g_rows.push_back(r);
  return id;
}

// A check box with the slider row of its first sub-value on the same line.
void AddFeatureRow(int check, int line, std::int32_t* flag, Row r, int& y) {
  const int id = AddCheck(check, line, flag, 0, y);
  // At least twelve characters are reserved, so the sliders of rows with short captions start at
  // the same place.
  const int width = GadgetRight[id] - GadgetLeft[id] + 4;
  // While the box is off, the slider still stores its value but starts no regeneration.
  r.Gate = flag;
  const int saved = g_pageLeft;
  const int savedWidth = g_pageWidth;
  // The left edge and the width move by the same amount, so the right edge stays: 12 and 208
  // shifted by 96 become 108 and 112, both ending at 220.
  g_pageLeft += std::max(width, Cw() * 12);
  g_pageWidth -= std::max(width, Cw() * 12);
  AddSliderRow(r, y, 0, true);
  g_pageLeft = saved;
  g_pageWidth = savedWidth;
}

// The caption belongs to the field gadget here. SliderId stays 0, so HandleRowCommand never takes
// such a row for a slider.
void AddNumberRow(Row r, int& y) {
  r.FieldId = CreateNumberFieldGadget(DialogHostWindow, r.value.field, 0, 10, g_pageLeft, y, g_pageWidth,
                                      g_pageTexts[std::size_t(r.TextLine)], ValueRowText(r.value, Value(r)), 1.0);
  Track(r.FieldId);
  g_rows.push_back(r);
  y += RowPitch();
}

// A slider row, and one of a whole value (its field shows no decimals).
Row Slider(int slider, int field, int line, double* real, double low, double high, double step = 0.01) {
  Row r;
  r.value.slider = slider;
  r.value.field = field;
  r.value.low = low;
  r.value.high = high;
  r.value.step = step;
  r.TextLine = line;
  r.Real = real;
  return r;
}
Row WholeSlider(int slider, int field, int line, std::int32_t* value, double low, double high, double step) {
  Row r = Slider(slider, field, line, nullptr, low, high, step);
  r.value.decimals = 0;
  // With Int set, Value and Store use the whole number, and Real stays null.
  r.Int = value;
  return r;
}
// A number row: one decimal, its range narrowed at each edit by the values
// lowNow and highNow give (null: none).
Row Number(int command, int line, double* value, double low, double high, double (*lowNow)(), double (*highNow)(),
           Effect does = Effect::Regenerate) {
  Row r;
  r.value.field = command;
  r.value.low = low;
  r.value.high = high;
  // Plain functions without captured state: they read the parameters at each edit, so the range
  // follows a limit that changed after the page was built.
  r.value.lowNow = lowNow;
  r.value.highNow = highNow;
  r.value.decimals = 1;
  r.TextLine = line;
  r.Real = value;
  r.Does = does;
  return r;
}

// DIVISION is the position in the list, not the number shown, and it survives a change of
// formation: position 3 means 16 for a flat landscape and 18 for a planet.
void FillDivisionCombo() {
  if (g_divisionCombo == 0) return;
  ClearItems(g_divisionCombo);
  const bool planet = LandscapeParameters.FORMATION != 0;
  for (const char* item : planet ? std::array<const char*, 5>{"1", "4", "8", "18", "27"}
                                 : std::array<const char*, 5>{"1", "4", "9", "16", "25"})
    AddItem(g_divisionCombo, item);
  SetSelectedIndex(g_divisionCombo, std::clamp<int>(LandscapeParameters.DIVISION, 0, 4));
}

// Lays out page 0 from top to bottom. Commands, text lines and parameters are bound here by
// number, and HandleRowCommand later finds the rows by the same commands, so each number may be
// used once.
void BuildTerrainPage() {
  auto& p = LandscapeParameters;
  const double huge = WorldHalfLimit;
  int y = g_pageTop;
  g_gridText = CreateTextGadget(DialogHostWindow, g_pageLeft, y, std::string(40, ' '));
  Track(g_gridText);
  ShowGridInfo(LandscapeGridWidth, LandscapeGridDepth);
  y += Lh() + 4;
  Track(CreateTextGadget(DialogHostWindow, g_pageLeft, y + 4, g_pageTexts[1]));
  const int group = 7;
  PictureRadio(141, g_pageLeft + Cw() * 12, y, 29, 20, "fbas.bmp", g_pageTexts[2], group, p.PERLIN == 1);
  PictureRadio(142, g_pageLeft + Cw() * 12 + 31, y, 29, 20, "fridg.bmp", g_pageTexts[3], group, p.PERLIN != 1);
  y += RowPitch();
  Row resolution = WholeSlider(100, 101, 4, &p.RESOLUTION, 25, 1024, 10);
  // Resolution, width and depth change the grid, so they ask for the resize as well as for a new
  // field.
  resolution.Does = Effect::RegenerateResize;
  AddSliderRow(resolution, y);
  AddSliderRow(Slider(98, 99, 5, &p.SCALE, 0.01, 1), y);
  AddSliderRow(WholeSlider(102, 103, 6, &p.ITERATION, 1, 10, 1), y);
  AddSliderRow(Slider(144, 145, 7, &p.SMOOTHPEAK, 0.01, 1), y);
  AddSliderRow(Slider(104, 105, 8, &p.SMOOTHSLOPE, 0.01, 1), y);
  AddSliderRow(Slider(106, 107, 9, &p.RUGGEDNESS, 0, 1), y);
  AddFeatureRow(7, 10, &p.FLATBORDER, Slider(109, 110, 0, &p.FLATBORDER_R, 0.01, 1), y);
  {
    Row seed = Slider(3, 108, 0, &p.NOISEINIT, 0.01, 1);
    AddFeatureRow(44, 11, &p.NOISE, seed, y);
    g_rows.back().Gate = nullptr;  // a new seed regenerates with the noise off too
  }
  Row width = Number(10, 12, &p.WIDTH, 5, huge, nullptr, nullptr, Effect::RegenerateResize);
  AddNumberRow(width, y);
  AddNumberRow(Number(12, 13, &p.DEPTH, 5, huge, nullptr, nullptr, Effect::RegenerateResize), y);
  // The heights keep their order: the ground level at or above 0 and at
  // most the height, the plateau between them, the clip level below the
  // height.
  AddNumberRow(Number(15, 14, &p.HEIGHT, 0, huge, [] { return LandscapeParameters.GROUNDLEVEL; }, nullptr),
               y);
  AddNumberRow(Number(21, 15, &p.GROUNDLEVEL, -huge, huge, nullptr, [] { return LandscapeParameters.HEIGHT; }), y);
  {
    const int id = AddCheck(33, 17, &p.PLATEAU, 0, y);
    (void)id;
    Row plateau = Number(34, 16, &p.PLATEAUHEIGHT, -huge, huge, [] { return LandscapeParameters.GROUNDLEVEL; },
                         [] { return LandscapeParameters.HEIGHT; });
    plateau.Gate = &p.PLATEAU;
    const int saved = g_pageLeft, savedWidth = g_pageWidth;
    g_pageLeft += Cw() * 9;
    g_pageWidth -= Cw() * 9;
    AddNumberRow(plateau, y);
    g_pageLeft = saved;
    g_pageWidth = savedWidth;
  }
  {
    AddCheck(23, 19, &p.CLIP, 0, y, Effect::Preview);
    // The upper end of HEIGHT - 1 is the same limit that AfterHeightChange enforces when the
    // height itself is lowered.
    Row clip = Number(22, 18, &p.CLIPHEIGHT, -huge, huge, nullptr, [] { return LandscapeParameters.HEIGHT - 1; },
                      Effect::Preview);
    clip.Gate = &p.CLIP;
    const int saved = g_pageLeft, savedWidth = g_pageWidth;
    g_pageLeft += Cw() * 9;
    g_pageWidth -= Cw() * 9;
    AddNumberRow(clip, y);
    g_pageLeft = saved;
    g_pageWidth = savedWidth;
  }
  Track(CreateSeparatorGadget(DialogHostWindow, g_pageLeft, y + 2, g_pageWidth));
  y += 8;
  const int formation = 8;
  Track(CreateButtonGadget(DialogHostWindow, 135, g_pageLeft, y, 0, Lh() + 4, g_pageTexts[20],
                           ButtonStyleRadio | (p.FORMATION == 0 ? ButtonStyleChecked : 0), formation, "", ""));
  Track(CreateButtonGadget(DialogHostWindow, 136, g_pageLeft + Cw() * 14, y, 0, Lh() + 4, g_pageTexts[21],
                           ButtonStyleRadio | (p.FORMATION != 0 ? ButtonStyleChecked : 0), formation, "", ""));
  y += RowPitch();
  // A scene that has a grid plane gets no second one.
  bool gridPlane = false;
  for (int o = 1; o <= ObjectCount; ++o) gridPlane = gridPlane || ObjectKind[o] == KindGridPlane;
  // Set anew at each build of this page, so a box that was switched off is on again after a change
  // of page when the scene has no grid plane.
  AddGroundPlane = gridPlane ? 0 : 1;
  const int ground = AddCheck(80, 22, &AddGroundPlane, 0, y, Effect::Store);
  if (gridPlane) SetGadgetEnabled(ground, 0);
  y += RowPitch();
  AddCheck(20, 23, &FitCameraToLandscape, 0, y, Effect::Store);
  y += RowPitch();
  const int pedestal = AddCheck(8, 24, &p.PEDESTAL, 0, y);
  if (p.CLIP || p.FORMATION) SetGadgetEnabled(pedestal, 0);
  y += RowPitch();
  Track(CreateTextGadget(DialogHostWindow, g_pageLeft, y + 4, g_pageTexts[25]));
  const int comboLeft = g_pageLeft + GetGadgetTextWidth(DialogHostWindow, g_pageTexts[25]);
  // Destroyed by BuildLandscapePage(0) through g_divisionCombo, as it is not a gadget that Track
  // could collect.
  g_divisionCombo = CreateControl(DialogHostWindow, ControlCombo, "dfracObParts", 0, comboLeft, y, Cw() * 6, Lh() + 8, 0);
  SetComboListHeight(g_divisionCombo, 6);
  ControlEvents events;
  events.click = [] {
    // The clamp keeps DIVISION a valid position even when the index lies outside the list. The
    // choice asks for no regeneration.
    if (g_divisionCombo != 0) LandscapeParameters.DIVISION = std::clamp(SelectedIndex(g_divisionCombo), 0, 4);
  };
  SetControlEvents(g_divisionCombo, events);
  Track(CreateTextGadget(DialogHostWindow, comboLeft + Cw() * 7, y + 4, g_pageTexts[26]));
  FillDivisionCombo();
}

// Each feature has a check box with its first value beside it; the values below carry the same
// flag as their gate, so they regenerate only while the feature is on.
void BuildFeaturesPage() {
  auto& p = LandscapeParameters;
  int y = g_pageTop;
  auto separator = [&y] {
    Track(CreateSeparatorGadget(DialogHostWindow, g_pageLeft, y + 2, g_pageWidth));
    y += 8;
  };
  AddFeatureRow(36, 1, &p.PEAK, Slider(111, 112, 0, &p.PEAKFILTER, 0.01, 1), y);
  separator();
  AddFeatureRow(38, 2, &p.DUNES, Slider(113, 114, 0, &p.DUNESFILTER, 0.01, 1), y);
  Row rows = WholeSlider(115, 116, 3, &p.DUNESROWS, 1, 20, 1);
  rows.Gate = &p.DUNES;
  AddSliderRow(rows, y);
  Row turbulence = Slider(117, 118, 4, &p.DUNESTURB, 0, 1);
  turbulence.Gate = &p.DUNES;
  AddSliderRow(turbulence, y);
  separator();
  AddFeatureRow(45, 5, &p.CRATER, WholeSlider(119, 120, 0, &p.CRATERNO, 1, 1000, 10), y);
  Row size = Slider(121, 122, 6, &p.CRATERSIZE, 0.01, 1);
  size.Gate = &p.CRATER;
  AddSliderRow(size, y);
  separator();
  AddFeatureRow(49, 7, &p.CRACKS, WholeSlider(123, 124, 0, &p.CRACKSNO, 1, 200, 1), y);
  Row length = Slider(125, 126, 8, &p.CRACKSLENGTH, 0.01, 1);
  length.Gate = &p.CRACKS;
  AddSliderRow(length, y);
  separator();
  AddFeatureRow(53, 9, &p.TERRACE, WholeSlider(127, 128, 0, &p.TERRACENO, 2, 100, 1), y);
  Row ratio = Slider(129, 130, 10, &p.TERRACERATIO, 0, 1);
  ratio.Gate = &p.TERRACE;
  AddSliderRow(ratio, y);
}

void BuildEditPage() {
  auto& p = LandscapeParameters;
  const double huge = WorldHalfLimit;
  // The limits are widened to take in the present heights, so that the brush does not cut existing
  // ground: a maximum of 500 with a peak at 620 becomes 620.
  p.EDITYMAX = std::max({p.EDITYMAX, p.HEIGHT, LandscapeBounds[3]});
  p.EDITYMIN = std::min({p.EDITYMIN, p.GROUNDLEVEL, LandscapeBounds[2]});
  if ((BrushTargetHeight > p.EDITYMAX && p.EDITLIMITYMAX) || (BrushTargetHeight < p.EDITYMIN && p.EDITLIMITYMIN))
    BrushTargetHeight = p.EDITYMIN + (p.EDITYMAX - p.EDITYMIN) / 2;
  int y = g_pageTop;
  Row radius = Slider(131, 132, 1, &BrushRadius, 0.01, 1);
  // Radius and strength matter only to the brush, which reads them at each application, so nothing
  // is regenerated.
  radius.Does = Effect::Store;
  AddSliderRow(radius, y);
  Row strength = Slider(133, 134, 2, &BrushStrength, 0.01, 1);
  strength.Does = Effect::Store;
  AddSliderRow(strength, y);
  Track(CreateTextGadget(DialogHostWindow, g_pageLeft, y + 4, g_pageTexts[3]));
  y += Lh() + 4;
  const char* profiles[4] = {"FRACFS.BMP", "FRACFSIN.BMP", "FRACFL.BMP", "FRACFK.BMP"};
  for (int k = 0; k < 4; ++k)
    PictureRadio(72 + k, g_pageLeft + k * 31, y, 29, 20, profiles[k], g_pageTexts[std::size_t(4 + k)], 9, BrushProfile == k + 1);
  y += RowPitch();
  Track(CreateTextGadget(DialogHostWindow, g_pageLeft, y + 4, g_pageTexts[8]));
  y += Lh() + 4;
  const char* shapes[2] = {"FRACBCIRC.BMP", "FRACBREC.BMP"};
  for (int k = 0; k < 2; ++k)
    PictureRadio(78 + k, g_pageLeft + k * 22, y, 20, 20, shapes[k], g_pageTexts[std::size_t(9 + k)], 10, BrushShape == k + 1);
  y += RowPitch();
  {
    const int saved = g_pageLeft, savedWidth = g_pageWidth;
    AddCheck(64, 12, &p.EDITLIMITYMAX, 0, y, Effect::Store);
    g_pageLeft += Cw() * 9;
    g_pageWidth -= Cw() * 9;
    // The two limits bound each other, so the maximum cannot be entered below the minimum or the
    // reverse.
    AddNumberRow(Number(63, 11, &p.EDITYMAX, -huge, huge, [] { return LandscapeParameters.EDITYMIN; }, nullptr, Effect::Store), y);
    g_pageLeft = saved;
    g_pageWidth = savedWidth;
    AddCheck(66, 14, &p.EDITLIMITYMIN, 0, y, Effect::Store);
    g_pageLeft += Cw() * 9;
    g_pageWidth -= Cw() * 9;
    AddNumberRow(Number(65, 13, &p.EDITYMIN, -huge, huge, nullptr, [] { return LandscapeParameters.EDITYMAX; }, Effect::Store), y);
    g_pageLeft = saved;
    g_pageWidth = savedWidth;
  }
  Track(CreateSeparatorGadget(DialogHostWindow, g_pageLeft, y + 2, g_pageWidth));
  y += 8;
  const int tools = 11;
  // The value is the BrushTool number that ApplyLandscapeBrush switches on: 1 raises, 2 lowers, 3
  // pulls to the target, 4 to the mean and 5 smooths. The commands are not in sequence, so
  // HandlePageRadio lists each pair.
  auto tool = [&](int command, int line, int value, int x) {
    Track(CreateButtonGadget(DialogHostWindow, command, g_pageLeft + x, y, 0, Lh() + 4, g_pageTexts[std::size_t(line)],
                             ButtonStyleRadio | (BrushTool == value ? ButtonStyleChecked : 0), tools, "", ""));
  };
  tool(61, 15, 1, 0);
  tool(62, 16, 2, Cw() * 13);
  y += RowPitch();
  tool(68, 18, 3, 0);
  {
    const int saved = g_pageLeft, savedWidth = g_pageWidth;
    g_pageLeft += Cw() * 13;
    g_pageWidth -= Cw() * 13;
    AddNumberRow(Number(67, 17, &BrushTargetHeight, -huge, huge, nullptr, nullptr, Effect::Store), y);
    g_pageLeft = saved;
    g_pageWidth = savedWidth;
  }
  tool(69, 19, 4, 0);
  y += RowPitch();
  tool(70, 20, 5, 0);
}

// 0 takes the current page down and 1 builds the page that g_page names; other values do nothing.
// The call with 0 has to come first, or the old gadgets and rows would stay beside the new ones.
void BuildLandscapePage(int build) {
  if (build == 0) {
    for (int id : g_pageGadgets) DeleteGadget(id);
    g_pageGadgets.clear();
    // The rows hold the ids of the gadgets just deleted, so they must go too.
    g_rows.clear();
    g_gridText = 0;
    if (g_divisionCombo != 0) DestroyControl(g_divisionCombo);
    g_divisionCombo = 0;
    return;
  }
  if (build != 1) return;
  GadgetLastEdited = 0;
  const int section = g_page == 0 ? TerrainSection : g_page == 1 ? FeaturesSection : EditSection;
  const int lines = g_page == 0 ? 26 : g_page == 1 ? 10 : 20;
  LoadLanguageSection(section, 1, lines);
  // Copied because LanguageTexts is shared and the next section load overwrites it.
  for (int n = 1; n <= lines; ++n) g_pageTexts[std::size_t(n)] = LanguageTexts[std::size_t(n)];
  if (g_page == 0)
    BuildTerrainPage();
  else if (g_page == 1)
    BuildFeaturesPage();
  else
    BuildEditPage();
}

// The radio buttons have no rows and are handled by number. Choosing the kind or formation that is
// already set does nothing, so it costs no regeneration.
void HandlePageRadio(int command) {
  auto& p = LandscapeParameters;
  switch (command) {
    case 141:
    case 142: {
      const int kind = command == 141 ? 1 : 2;
      if (kind != p.PERLIN) {
        p.PERLIN = kind;
        RequestRegeneration(false);
      }
      break;
    }
    case 135:
    case 136: {
      const int formation = command == 136 ? 1 : 0;
      if (formation != p.FORMATION) {
        p.FORMATION = formation;
        // The list of divisions differs between a flat landscape and a planet.
        FillDivisionCombo();
        for (Row& r : g_rows)
          if (r.Flag == &p.PEDESTAL && r.CheckId) SetGadgetEnabled(r.CheckId, !p.CLIP && !p.FORMATION);
        RequestRegeneration(false);
      }
      break;
    }
    case 72: case 73: case 74: case 75: BrushProfile = command - 71; break;
    case 78: case 79: BrushShape = command - 77; break;
    case 61: BrushTool = 1; break;
    case 62: BrushTool = 2; break;
    case 68: BrushTool = 3; break;
    case 69: BrushTool = 4; break;
    case 70: BrushTool = 5; break;
    default: break;
  }
}

// ---- Library browser ------------------------------------------------------------------------------

void RepaintBrowser() { RepaintThumbnailSheet(g_browser); }

void UpdateBrowserScroll() { UpdateThumbnailBrowserScroll(g_browser); }

// Loading and deleting need a file, so both buttons are disabled for an empty folder.
void UpdateLibraryButtons() {
  if (g_load) SetGadgetEnabled(g_load, g_browser.Count > 0);
  if (g_delete) SetGadgetEnabled(g_delete, g_browser.Count > 0);
}

// Lists the folder's landscape files once, with their names as on disk,
// sorted without regard to case, and reads each thumbnail.
void ScanLandscapeFolder() {
  g_fileNames = ListLandscapeFiles(BrowserFolder());
  g_browser.Count = static_cast<int>(g_fileNames.size());
  ResetBrowserSheet(g_browser);
  std::vector<std::uint8_t> cell(LandscapeThumbnailSize * LandscapeThumbnailSize * 3);
  // Browser cells count from 1 and the names from 0. A file whose thumbnail cannot be read is
  // still listed; its cell just stays as the reset left it.
  for (int n = 1; n <= g_browser.Count; ++n)
    if (ReadLandscapeThumbnail(BrowserFolder() + g_fileNames[std::size_t(n - 1)] + ".qzf", cell.data()))
      CopyPictureToBrowserCell(g_browser, n, cell.data(), LandscapeThumbnailSize, LandscapeThumbnailSize);
}

void Rescan() { RescanLibraryBrowser(g_library); }

// Empty when nothing valid is selected; the selection counts from 1.
std::string SelectedPath() {
  if (g_browser.Selected < 1 || g_browser.Selected > g_browser.Count) return "";
  return BrowserFolder() + g_fileNames[std::size_t(g_browser.Selected - 1)] + ".qzf";
}

// Installed as LandscapeLoadedHook. The page is rebuilt because its gadgets still show the old
// parameters. When a file and not a snapshot brings an edited field, the tool also turns to the
// edit page.
void RebuildAfterLoad(bool snapshot) {
  if (!g_open) return;
  BuildLandscapePage(0);
  if (!snapshot && LandscapeEdited && g_page != 2) {
    g_page = 2;
    SelectRadioGadget(g_tabs[2], 1);
    if (g_frame) SetWindowPointer(g_frame, PointerCross);
  }
  BuildLandscapePage(1);
  RenderLandscapePreview(1);
}

void LoadSelectedLandscape() {
  const std::string path = SelectedPath();
  if (!path.empty()) {
    g_lastName = g_fileNames[std::size_t(g_browser.Selected - 1)];
    ReadLandscapeFile(path, false);
  }
  // The ring restarts with the state now shown, loaded or not.
  ClearLandscapeUndoRing();
  PushLandscapeSnapshot();
}

void SaveLandscapeAs() {
  const std::string chosen = SaveFileDialog(DialogHostWindow, g_tool[24], {{"Landscapes", "*.qzf"}}, "qzf",
                                            BrowserFolder() + g_lastName + ".qzf");
  // An empty result means that the dialog was cancelled.
  if (chosen.empty()) return;
  const std::string name = FileStemOf(chosen);
  if (name.empty()) return;
  g_lastName = name;
  if (!WriteLandscapeFile(chosen, false)) return;
  Rescan();
  // The rescan has replaced the list, so the saved file is looked up by its name, not by its
  // former position.
  SelectBrowserItemNamed(g_browser, g_fileNames, name);
  UpdateBrowserScroll();
  RepaintBrowser();
}

// Deletes only a regular ".qzf" file directly inside the library folder.
void DeleteSelectedLandscape() {
  if (DeleteBrowserItemAfterQuestion(g_browser, g_fileNames, BrowserFolder(), ".qzf", g_tool[21], g_tool[22]))
    Rescan();
}

}  // namespace

void SelectRecentLandscapeFolder(int item) { SelectLibraryBrowserRecentFolder(g_library, item); }

namespace {

// ---- Commands -----------------------------------------------------------------------------------

// The ground plane under a flat landscape: at the clip level or the flat
// border where they hold, else at the landscape's lowest height.
void AddLandscapeGroundPlane() {
  const auto& p = LandscapeParameters;
  if (p.FORMATION != 0 || !AddGroundPlane) return;
  // With both on, the higher of the clip level and 0 counts: a clip level of -20 gives 0, one of
  // 30 gives 30.
  if (p.FLATBORDER && p.CLIP)
    GridPlaneLevel = std::max(p.CLIPHEIGHT, 0.0);
  else if (p.FLATBORDER)
    GridPlaneLevel = 0;
  else if (p.CLIP)
    GridPlaneLevel = p.CLIPHEIGHT;
  else
    GridPlaneLevel = LandscapeBounds[2];
  // Saved and restored, so the quiet setting covers only this one creation.
  const std::uint8_t quiet = QuietObjectCreation;
  QuietObjectCreation = 255;
  const bool made = MakeGroundPlane();
  QuietObjectCreation = quiet;
  // Drops the pending undo step of the single object; the whole creation is recorded as one step
  // after the window has closed.
  UndoStepPending = 0;
  if (!made) return;
  g_objectsCreated = true;
  // The object just made is the last one in the list.
  g_newObjectNames = ObjectName[ObjectCount] + "/";
}

// A clipped planet gets the sphere of its clip level as its child.
void AddClipSphere() {
  const auto& p = LandscapeParameters;
  // Needed only where part of the surface lies below the clip level, and only with room left for
  // another object.
  if (p.FORMATION != 1 || !p.CLIP || !(LandscapeBounds[2] < p.CLIPHEIGHT) || ObjectCount >= MaxObjectCount - 1) return;
  const int planet = ObjectCount;
  const std::uint8_t quiet = QuietObjectCreation;
  QuietObjectCreation = 255;
  CreateAnalyticSphere(PlanetRadius + p.CLIPHEIGHT);
  QuietObjectCreation = quiet;
  UndoStepPending = 0;
  // An unchanged count means that no sphere was created.
  if (ObjectCount == planet) return;
  const int sphere = ObjectCount;
  std::vector<std::string> names;
  // The sphere itself is left out of the names, so that its own present name cannot clash with the
  // new one.
  for (int o = 1; o < sphere; ++o) names.push_back(ObjectName[o]);
  ObjectName[sphere] = MakeUniqueName(ObjectName[planet] + "_CLIP", names);
  ObjectSelectedInGroup[sphere][CurrentObjectGroup] = 1;
  const int position = ObjectCount;
  // One level deeper than the entry before it, and in the same block, makes the sphere the child
  // of the planet. This relies on the planet being the last object before it.
  ObjectTreeDepth[0][std::size_t(position)] = std::int16_t(ObjectTreeDepth[0][std::size_t(position - 1)] + 1);
  ObjectTreeDepth[1][std::size_t(position)] = ObjectTreeDepth[1][std::size_t(position - 1)];
  TreeBlockCount = ObjectTreeDepth[1][std::size_t(position)] + 1;
  // A planet at the top level is opened in the four hierarchy boxes, so that its new child can be
  // seen.
  if (ObjectTreeDepth[0][std::size_t(position - 1)] == 0)
    for (int box = 1; box <= 4; ++box) ObjectTreeExpand[std::size_t(position - 1)][std::size_t(box)] = 1;
}

// The camera looks at the new landscape from its front edge.
void FitCameraToNewLandscape() {
  if (!FitCameraToLandscape || CurrentCamera < 1 || CurrentCamera > ObjectCount) return;
  const auto& p = LandscapeParameters;
  const std::int32_t force = ForceTrackTree;
  ForceTrackTree = 0;
  if (EnsureKeyRoomForObject(CurrentCamera, 11)) {
    const double half = WorldHalfLimit;
    const double l = std::max(p.WIDTH, p.DEPTH);
    // For a landscape of 1200 by 800 with its top at 300, the height is the largest of 200, 133.3
    // and 225, so 225, and z is -(600 + 150) = -750. Both are kept within the world limit.
    const double y = std::clamp(std::max({p.WIDTH / 6, p.DEPTH / 6, 0.75 * LandscapeBounds[3]}), -half, half);
    const double z = std::max(-(l / 2 + l / 8), -half);
    CameraAngle1 = -2.5;
    CameraAngle2 = CameraAngle3 = 0;
    CameraZoom = 35;
    PlaceCamera({0, y, z});
    SyncCameraFromAngles();
    // Records the new view in the camera's keys at the current frame; EnsureKeyRoomForObject was
    // asked for room with the same argument 11 before the camera was moved.
    SetKeysAtCurrentFrame(CurrentCamera, 11, true);
  }
  ForceTrackTree = force;
  if (BackgroundObject >= 1 && BackgroundObject <= ObjectCount &&
      ObjectShownInGroup[BackgroundObject][CurrentObjectGroup] == 0) {
    // A background object hidden in the current group is shown, and a mode other than 1 or 2 is
    // set to 2 with clouds on.
    ObjectShownInGroup[BackgroundObject][CurrentObjectGroup] = 1;
    TextureMapsStale = 1;
    if (BackgroundMode != 1 && BackgroundMode != 2) {
      BackgroundMode = 2;
      CloudsOn = 1;
    }
  }
}

void CreateObjects() {
  g_newObjectNames.clear();
  // The plane comes first so that the landscape is the last object when AddClipSphere runs. It
  // also counts as a created object if the landscape itself fails.
  AddLandscapeGroundPlane();
  if (RunLandscapeCreate(g_newObjectNames)) {
    g_objectsCreated = true;
    AddClipSphere();
    FitCameraToNewLandscape();
  }
}

// The landscape's colour map in the colour-map editor; the preview shows
// the new colours at once.
void EditLandscapeColours() {
  // False leaves the preview and the undo ring untouched.
  if (!EditColorMap(DialogHostWindow, LandscapeColorMap, ColorMapMaxStops)) return;
  if (g_ramp) InvalidateGadget(DialogHostWindow, g_ramp);
  RenderLandscapePreview(1);
  PushLandscapeSnapshot();
}

void UpdateUndoButtons() {
  // Positions count from 1, so undo needs one state before the current and redo one after it.
  if (g_undo) SetGadgetEnabled(g_undo, LandscapeUndoPosition > 1);
  if (g_redo) SetGadgetEnabled(g_redo, LandscapeUndoPosition < LandscapeUndoCount);
}

// The old page is taken down before the new number is set and built. The outline goes as well, as
// it belongs to the edit page only.
void SwitchPage(int page) {
  if (page == g_page) return;
  if (g_frame) SetWindowPointer(g_frame, page == 2 ? PointerCross : PointerArrow);
  BuildLandscapePage(0);
  g_page = static_cast<std::int16_t>(page);
  BuildLandscapePage(1);
  g_outlineX = -1;
  Invalidate(g_frame);
}


// Returns false to end the loop. Commands that are not listed go to the rows first and then to the
// radio buttons.
bool HandleLandscapeCommand(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  switch (command) {
    case CmdPage0: SwitchPage(0); return true;
    case CmdPage1: SwitchPage(1); return true;
    case CmdPage2: SwitchPage(2); return true;
    case CmdClose: return false;
    case CmdCreate:
      CreateObjects();
      // The tool closes only if something was created; after a failure it stays open with its
      // settings.
      return !g_objectsCreated;
    case CmdShading:
      PreviewShading = GadgetChecked[g_shading] == 1 ? 1 : 0;
      RenderLandscapePreview(1);
      return true;
    case CmdColourMap: EditLandscapeColours(); return true;
    case CmdFolder: ChooseLibraryBrowserFolder(g_library, DialogHostWindow, g_tool[23]); return true;
    case CmdRecent: ShowLibraryBrowserRecentFolders(g_library, DialogHostWindow); return true;
    case CmdSave: SaveLandscapeAs(); return true;
    case CmdLoad: LoadSelectedLandscape(); return true;
    case CmdDelete: DeleteSelectedLandscape(); return true;
    case CmdUndo: StepLandscapeUndo(-1); return true;
    case CmdRedo: StepLandscapeUndo(+1); return true;
    default: break;
  }
  if (!HandleRowCommand(command)) HandlePageRadio(command);
  return true;
}

// ---- Preview events ------------------------------------------------------------------------------

void EndStroke() {
  // Reached from the mouse release and from BetweenPasses; this test makes the second call do
  // nothing, so a stroke leaves one snapshot. Clearing LandscapeSnapshotPending prevents another
  // from ServicePendingPreviewWork.
  if (!BrushPainting) return;
  BrushPainting = 0;
  LandscapeSnapshotPending = 0;
  PushLandscapeSnapshot();
}

void FrameMouseDown(int, int, float fx, float fy) {
  if (g_page != 2) return;
  const SizeI client = ClientSize(g_frame);
  const int x = static_cast<int>(std::lround(fx)), y = static_cast<int>(std::lround(fy));
  if (ApplyLandscapeBrush(client.width, client.height, x, y)) {
    // Only noted, not taken: the whole stroke is to become one undo state, whatever number of
    // applications it has.
    LandscapeSnapshotPending = 1;
    RenderLandscapePreview(1);
  }
  ShowLandscapeHeightAtCursor(x, y, 1);
}

void FrameMouseMove(int, int, float fx, float fy) {
  const SizeI client = ClientSize(g_frame);
  const int x = static_cast<int>(std::lround(fx)), y = static_cast<int>(std::lround(fy));
  if (BrushPainting && (MouseButtonsDown() & ButtonLeft)) {
    // Its result is not needed: outside the picture the brush changes nothing, and the outline
    // still follows the mouse.
    ApplyLandscapeBrush(client.width, client.height, x, y);
    g_outlineX = x;
    g_outlineY = y;
    RenderLandscapePreview(1);
  } else if (g_page == 2) {
    g_outlineX = x;
    g_outlineY = y;
    // Without a stroke the field is unchanged, so a repaint with the outline is enough and the
    // picture is not scaled again.
    Invalidate(g_frame);
  }
  // Asks ServicePendingPreviewWork to remove the outline after the mouse has left.
  if (g_page == 2) LandscapePreviewPending = 1;
  ShowLandscapeHeightAtCursor(x, y, 1);
}

void FrameMouseUp(int, int, float, float) { EndStroke(); }

// ---- The loop ---------------------------------------------------------------------------------------

void FirstPass() {
  ShowForm(DialogHostWindow, ShowNormal);
  Rescan();
  // The first field is generated only after the window is shown, and once per run of the program.
  // Its snapshot gives the undo ring a state to return to.
  if (!g_generatedOnce) {
    GenerateTerrain();
    g_generatedOnce = true;
    PushLandscapeSnapshot();
  }
  UpdateUndoButtons();
  RenderLandscapePreview(1);
}

// The work between the passes: the regeneration that a change asked for,
// once no mouse button is held, and the end of a stroke.
void BetweenPasses() {
  const int buttons = MouseButtonsDown();
  if (g_previewPending && buttons == 0) {
    g_previewPending = false;
    if (g_gridResizePending) {
      // The grid must have its new size before GenerateTerrain fills it. The resolution row is
      // then shown again from the parameter.
      ApplyLandscapeResolution();
      g_gridResizePending = false;
      for (Row& r : g_rows)
        if (r.Int == &LandscapeParameters.RESOLUTION) RefreshRow(r);
    }
    GenerateTerrain();
    RenderLandscapePreview(1);
    PushLandscapeSnapshot();
  }
  // Catches a button that came up without a call of FrameMouseUp.
  if (BrushPainting && (buttons & ButtonLeft) == 0) EndStroke();
  if (BrushPainting && g_page == 2 && g_frame != 0) {
    const PointI at = ScreenToClient(g_frame, CursorPosition());
    const SizeI client = ClientSize(g_frame);
    // The brush works once more in each pass while the button is held, so the ground keeps
    // changing under a mouse that does not move.
    if (ContinueHeldBrushStroke(client.width, client.height, at.x, at.y, buttons)) {
      g_outlineX = at.x;
      g_outlineY = at.y;
      RenderLandscapePreview(1);
      ShowLandscapeHeightAtCursor(at.x, at.y, 1);
    }
  }
  // Such a held stroke brings no new input, so polling is asked for just while one runs.
  LoopPollsWhileHeld = BrushPainting ? 1 : 0;
  // Ctrl+Z and Ctrl+Y step the ring while no stroke runs.
  if (!BrushPainting && KeyMessage == MessageChar) {
    // The same limits as in UpdateUndoButtons, so the keys do nothing where the button is
    // disabled.
    if (KeyCode == 26 && LandscapeUndoPosition > 1) {
      FlashButtonGadget(g_undo);
      StepLandscapeUndo(-1);
    } else if (KeyCode == 25 && LandscapeUndoPosition < LandscapeUndoCount) {
      FlashButtonGadget(g_redo);
      StepLandscapeUndo(+1);
    }
  }
}

void RunLandscapeLoop() {
  for (bool first = true;; first = false) {
    if (!GadgetLoopPass(DialogHostWindow, first, HandleLandscapeCommand)) return;
    // FirstPass comes after the first gadget pass and before BetweenPasses, which already needs a
    // generated field.
    if (first) FirstPass();
    BetweenPasses();
    if (TakeDialogCloseRequest(DialogHostWindow)) return;
    if (KeyMessage == MessageKeyDown && KeyCode == VkF1) ShowHelpContext(LandscapeHelpContext);
    // Leaves when the window itself is gone, as the next pass would have no form to work on.
    if (!FormExists(DialogHostWindow)) return;
  }
}

// ---- Opening and closing -------------------------------------------------------------------------

void BuildLandscapeWindow(int pageHeight) {
  const WindowId window = DialogHostWindow;
  const int cw = Cw(), lh = Lh();
  const int left = 4, leftWidth = cw * 28;
  g_frameLeft = left + leftWidth + cw;
  g_frameTop = 4 + 24;
  const int browserLeft = g_frameLeft + PreviewSize + cw * 2;

  g_undo = CreateButtonGadget(window, CmdUndo, left, 4, 22, 20, "", ButtonStyleImage, 0, "UNDO1816.BMP", "DUNDO1816.BMP");
  GadgetTooltip[g_undo] = g_tool[2];
  g_redo = CreateButtonGadget(window, CmdRedo, left + 24, 4, 22, 20, "", ButtonStyleImage, 0, "REDO1816.BMP", "DREDO1816.BMP");
  GadgetTooltip[g_redo] = g_tool[3];
  g_marker = CreateTextGadget(window, g_frameLeft + PreviewSize - cw * 10, 8, g_tool[4]);
  SetGadgetColours(g_marker, DefaultGadgetColour, Rgb(220, 0, 0), 0);
  const int tabTop = 4 + 24;
  for (int k = 0; k < 3; ++k)
    g_tabs[std::size_t(k)] = CreateButtonGadget(window, k == 0 ? CmdPage0 : k == 1 ? CmdPage1 : CmdPage2, left + k * cw * 9,
                                                tabTop, cw * 9, lh + 6, g_tool[std::size_t(5 + k)],
                                                ButtonStyleRadio | ButtonStyleTab | (g_page == k ? ButtonStyleChecked : 0),
                                                5, "", "");
  CreateLabelGadget(window, left, tabTop + lh + 5, leftWidth, pageHeight, "", AlignLeft, LabelStyleFramed);
  // The page's area lies inside the framed label and must be set before BuildLandscapePage(1)
  // below.
  g_pageLeft = left + cw;
  g_pageTop = tabTop + lh + 12;
  g_pageWidth = leftWidth - 2 * cw;
  const int bottom = tabTop + lh + 5 + pageHeight + 6;
  CreateButtonGadget(window, CmdCreate, left, bottom, leftWidth, lh + 8, g_tool[9], ButtonStylePush, 0, "", "");

  ControlEvents frame;
  frame.paint = [](const RectI&) { PaintPreview(); };
  frame.mouseDown = FrameMouseDown;
  frame.mouseMove = FrameMouseMove;
  frame.mouseUp = FrameMouseUp;
  g_frame = CreateControl(window, ControlSurface, "FracRenderFrame", 0, g_frameLeft, g_frameTop, PreviewSize + 2,
                          PreviewSize + 2, ControlBorder);
  SetControlEvents(g_frame, frame);
  SetSurfaceBackground(g_frame, Rgb(0, 0, 128));
  SetWindowPointer(g_frame, g_page == 2 ? PointerCross : PointerArrow);
  int y = g_frameTop + PreviewSize + 8;
  g_shading = CreateButtonGadget(window, CmdShading, g_frameLeft, y, 0, lh + 4, g_tool[10],
                                 ButtonStyleCheckBox | (PreviewShading ? ButtonStyleChecked : 0), 0, "", "");
  g_heightText = CreateTextGadget(window, g_frameLeft + PreviewSize - cw * 9, y + 2, std::string(12, ' '));
  y += lh + 8;
  CreateTextGadget(window, g_frameLeft, y, g_tool[11]);
  y += lh + 2;
  g_ramp = CreateButtonGadget(window, CmdColourMap, g_frameLeft, y, PreviewSize, lh + 8, "", ButtonStyleRamp, 0, "", "");
  // The ramp gadget reads the colour map itself through this pointer, so EditLandscapeColours only
  // has to invalidate it after a change.
  GadgetRecords[std::size_t(g_ramp)].rampBlock = LandscapeColorMap.data();
  // Overwrites LanguageTexts; the tool's own texts are not affected, as they are read from g_tool.
  LoadLanguageSection(130, 1, 5);
  GadgetTooltip[g_ramp] = LanguageTexts[5];
  y += lh + 10;
  g_lowText = CreateTextGadget(window, g_frameLeft, y, "");
  g_highText = CreateTextGadget(window, g_frameLeft + PreviewSize - cw * 8, y, "");
  CreateButtonGadget(window, CmdClose, g_frameLeft, bottom, PreviewSize, lh + 8, g_tool[8], ButtonStyleDefault, 0, "", "");

  // The library browser.
  g_browser = ThumbnailBrowserRecord{};
  // The record was reset by assignment and not replaced by another, so g_library, which was wired
  // to g_browser, still works on the same one.
  g_browser.Rows = BrowserRows;
  g_browser.Columns = BrowserColumns;
  g_browser.CellWidth = g_browser.CellHeight = LandscapeThumbnailSize;
  // Three columns of 90 and a margin of 10 give 280. In height each row adds a text line: at a
  // line height of 16, 4 * 103 + 10 = 422.
  const int frameWidth = BrowserColumns * (80 + 10) + 10;
  const int frameHeight = BrowserRows * (80 + lh + 7) + 10;
  y = 4;
  CreateLibraryBrowserFolderRows(g_library, window, {browserLeft, frameWidth, CmdFolder, CmdRecent},
                                 {g_tool[13], g_tool[14], g_tool[15]}, "ComboLandscapeVBpath", y);
  const int scrollWidth = GetSystemMetric(MetricVScrollWidth) + 2;
  ThumbnailSheetEvents events;
  // The sheet keeps a pointer to the list, so g_fileNames has to outlive it and may be refilled by
  // a scan.
  events.captions = &g_fileNames;
  events.activate = [](int) { LoadSelectedLandscape(); };
  CreateThumbnailSheet(g_browser, window, "dFracThumbFrame", "dFracThumbScroll",
                       {browserLeft, y, frameWidth, frameHeight, browserLeft + frameWidth, y, scrollWidth, frameHeight},
                       events);
  y += frameHeight + 8;
  // The three buttons with two gaps of 4 fill the width of sheet and scroll bar.
  const int third = (frameWidth + scrollWidth - 8) / 3;
  g_save = CreateButtonGadget(window, CmdSave, browserLeft, y, third, lh + 8, g_tool[16], ButtonStylePush, 0, "", "");
  g_load = CreateButtonGadget(window, CmdLoad, browserLeft + third + 4, y, third, lh + 8, g_tool[17], ButtonStylePush, 0, "", "");
  g_delete = CreateButtonGadget(window, CmdDelete, browserLeft + 2 * (third + 4), y, third, lh + 8, g_tool[18],
                                ButtonStylePush, 0, "", "");
  BuildLandscapePage(1);
  UpdateEditedMarker();
}

// The preview leaves its slow work for the first move that reaches the
// host, once the mouse has left the preview.
void ServicePendingPreviewWork() {
  if (LandscapePreviewPending) {
    RenderLandscapePreview(0);
    LandscapePreviewPending = 0;
    // Still set only when no EndStroke has taken the snapshot, so the edit is not recorded twice.
    if (LandscapeSnapshotPending) {
      LandscapeSnapshotPending = 0;
      PushLandscapeSnapshot();
    }
  }
  if (LandscapeHeightPending) {
    ShowLandscapeHeightAtCursor(0, 0, 0);
    LandscapeHeightPending = 0;
  }
}

}  // namespace

void ShowLandscapeGenerator() {
  GadgetLastEdited = 0;
  LoadLanguageSection(ToolSection, 1, 24);
  for (int n = 1; n <= 24; ++n) g_tool[std::size_t(n)] = LanguageTexts[std::size_t(n)];
  // A folder chosen earlier is kept; only an empty one gets the default.
  if (LibraryBrowsers[LibraryLandscapes].Folder.empty())
    LibraryBrowsers[LibraryLandscapes].Folder = UserFolder() + "LANDSCAPES/";
  if (!FolderExists(LibraryFolder())) CreateFolder(LibraryFolder());
  const int cw = Cw(), lh = Lh();
  const int pageHeight = 22 * (lh + 8) + 8;
  // Follows the columns of BuildLandscapeWindow: with a character width of 8 and a scroll bar of
  // 17 it comes to 815.
  const int width = 4 + cw * 28 + cw + PreviewSize + cw * 2 + 3 * 90 + 10 + GetSystemMetric(MetricVScrollWidth) + 2 + 8;
  const int height = 4 + 24 + lh + 5 + pageHeight + 6 + lh + 8 + 8;
  const int caption = DialogCaptionAndFrameHeight();
  RegisterDialogHandlers(LandscapeDialogId, {.mouseMove = ServicePendingPreviewWork, .menu = SelectRecentLandscapeFolder});
  if (OpenDialogHost(DialogHostWindow, LandscapeDialogId, g_tool[1], width + 6, height + caption, MainWindowNumber) == 0)
    return;
  CurrentDialogId = LandscapeDialogId;
  // Must be set before the loop starts, as FirstPass draws through RenderLandscapePreview, which
  // does nothing while it is false.
  g_open = true;
  g_library.open = true;
  g_objectsCreated = false;
  g_newObjectNames.clear();
  // The hooks let the undo ring, the file reader and the grid code update this window. They point
  // to functions that use its gadgets, so they are cleared again as soon as the loop ends.
  LandscapeUndoButtonsHook = UpdateUndoButtons;
  LandscapeLoadedHook = RebuildAfterLoad;
  LandscapeGridChangedHook = [](int w, int h) { ShowGridInfo(w, h); };
  BuildLandscapeWindow(pageHeight);
  RunLandscapeLoop();

  // Goes down first, so that a late call during the closing draws and rebuilds nothing.
  g_open = false;
  // The window can be closed in the middle of a stroke; a flag left set would let the next opening
  // continue it.
  BrushPainting = 0;
  LoopPollsWhileHeld = 0;
  LandscapePreviewPending = LandscapeSnapshotPending = LandscapeHeightPending = 0;
  LandscapeUndoButtonsHook = nullptr;
  LandscapeLoadedHook = nullptr;
  LandscapeGridChangedHook = nullptr;
  BuildLandscapePage(0);
  if (g_frame != 0) DestroyControl(g_frame);
  g_frame = 0;
  CloseLibraryBrowser(g_library);
  g_display.clear();
  // With these at 0, UpdateUndoButtons and the text functions skip the gadgets that go with the
  // host.
  g_undo = g_redo = g_marker = g_shading = g_ramp = g_lowText = g_highText = g_heightText = 0;
  g_save = g_load = g_delete = 0;
  g_tabs.fill(0);
  CloseDialogHost(DialogHostWindow, LandscapeDialogId, MainWindowNumber);
  CurrentDialogId = 0;
  // The scene is refreshed after the dialog has closed, and plane, landscape and clip sphere
  // together become one undo step.
  if (g_objectsCreated) {
    g_objectsCreated = false;
    RefreshHierarchyBox();
    RefreshAfterEdit();
    ModeRefreshRequest = 1;
    PushUndoStep(g_tool[20] + g_newObjectNames);
  }
}

}  // namespace hv
