// The background editor (background_editor.h): the background's mode
// (colour range, sky, image), the seven sky pages built from the value rows
// of background_values.h, the ray-traced preview with its mode, quality and
// size, and the scene helpers (ground plane, standard camera).
//
// Contents: state / preview / the value rows on a page / pages / mode part
// / commands / loop / opening and closing
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/camera_angles.h"
#include "core/draw_utils.h"
#include "core/numbers.h"
#include "core/requests.h"
#include "core/scene.h"
#include "edit/camera_navigation.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "editors/background/background_values.h"
#include "editors/colour_map/colour_map_editor.h"
#include "editors/background/background_editor.h"
#include "generators/environment_objects.h"
#include "generators/dialog_frame.h"
#include "generators/hooks.h"
#include "generators/new_object.h"
#include "editors/background/preset_browser.h"
#include "persist/background_presets.h"
#include "persist/file_dialogs.h"
#include "persist/hooks.h"
#include "persist/library_browser.h"
#include "persist/project_library.h"
#include "persist/settings_file.h"
#include "persist/undo.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/imaging.h"
#include "platform/window.h"
#include "raytrace/texture_maps.h"
#include "render/preview_render.h"
#include "render/render_settings.h"
#include "scenetree/hierarchy_box.h"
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
#include "ui/reports.h"
#include "ui/static_gadgets.h"
#include "viewport/viewport_redraw.h"
#include "core/objects.h"

namespace hv {

namespace {

// ---- State --------------------------------------------------------------------------

constexpr int DialogId = BackgroundEditorDialogId, HelpContext = 170;
// These ids arrive as the command argument of HandleBackgroundEditorCommand and share one number
// space with the tab ids, the quality ids and the field ids of the value rows. That function tests
// the commands here first, then tabs, quality buttons and rows, so a new id that equals a row's
// field would hide that row's edits.
enum Command : int {
  CmdVisible = 10, CmdImage = 13, CmdColourMap = 33, CmdAddLayer = 55, CmdDeleteLayer = 56, CmdLayerOnly = 57,
  CmdClose = 50, CmdPreview = 51, CmdAuto = 52, CmdGround = 100, CmdCamera = 101, CmdResolution = 116,
  CmdClouds = 123, CmdDuplicateLayer = 200,
  CmdSavePreset = 65, CmdLoadPreset = 66, CmdDeletePreset = 67, CmdPresetFolder = 180, CmdPresetRecent = 181,
  CmdTakeSuns = 182, CmdPresetKeys = 183,
};
// The panel width and the browser's column count both derive from this. With 3 columns the sheet
// takes 3 x (80 + 10) + 10 = 280 pixels, to which PresetPanelWidth adds the scroll bar and 2 more.
constexpr int PresetColumns = 3;
// The thumbnail rows shown: as many as fit in the panel, set as it is built.
int g_presetRows = 1;
// The position in this table is the page number stored in BackgroundPage: id 131 stands fifth, so
// it opens page 4. SwitchPage relies on that order, and the tab captions follow it shifted by one
// (page 4 shows g_tabs[5]).
constexpr std::array<int, 7> TabIds = {124, 125, 126, 127, 131, 205, 208};
// The position here is the value written to PreviewQuality, and QualityPictures must keep the same
// order. The ids are not consecutive, so they have to be looked up and cannot be computed from the
// first one.
constexpr std::array<int, 5> QualityIds = {112, 113, 114, 115, 70};
constexpr std::array<const char*, 5> QualityPictures = {"pmq1.bmp", "pmq2.bmp", "pmq3.bmp", "pmq4.bmp", "pmq5.bmp"};

// The text arrays are filled from index 1, as the language sections count, and element 0 stays
// empty. That is why a caption number of 0 means no caption.
std::array<std::string, 32> g_main;    // section 34
std::array<std::string, 9> g_tabs;     // section 35
std::array<std::string, 81> g_page;    // the page's section
std::string g_imageCaption, g_angleCaption, g_rangeText;
std::string g_chooseColour, g_editColourMap;
bool g_open = false;
WindowId g_preview = 0, g_modeCombo = 0, g_previewCombo = 0, g_layerCombo = 0, g_fogCombo = 0;
// Three bytes per pixel, row after row. Its size must stay g_imageWidth x g_imageHeight x 3
// (129600 bytes at 240 x 180), because PaintPreview draws nothing but black when the two disagree.
std::vector<std::uint8_t> g_image;
int g_imageWidth = 240, g_imageHeight = 180;
int g_previewLeft = 0, g_previewTop = 0;
// Two owners: the mode list holds what belongs to the mode (tabs and page frame, or the whole mode
// part outside the sky modes), the page list what stands inside the page frame. This lets a cloud
// layer change replace the page and leave the tabs alone.
std::vector<int> g_modeGadgets, g_pageGadgets;
std::vector<int> g_modeControlsOwned;
// Ties a row of the value table to the gadgets that show it at the moment. A handle of 0 means the
// row has no such gadget: check boxes, swatches and number fields use FieldGadget, a dial is added
// to some number rows, and slider rows fill both the slider and the field.
struct Shown {
  int Row = 0;  // index into BackgroundValueRows
  int SliderGadget = 0, FieldGadget = 0, DialGadget = 0;
};
std::vector<Shown> g_shown;
// One on/off button per star class, all 0 while another page is shown. ApplyEdit tests for 0
// before it touches them, so DeletePage has to reset them.
std::array<int, 4> g_starButtons{};
int g_groundButton = 0, g_cameraButton = 0, g_previewButton = 0, g_resolutionButton = 0, g_imageButton = 0;
int g_autoGadget = 0, g_layerOnlyGadget = 0, g_visibleGadget = 0;
int g_rangeButton = 0, g_addLayer = 0, g_duplicateLayer = 0, g_deleteLayer = 0;
int g_pageLeft = 0, g_pageTop = 0, g_pageWidth = 0;
Colour g_customColours[16]{};
// The preset library panel.
int g_loadPreset = 0, g_deletePreset = 0;
// Declared ahead because the command handler, the loop and the library wiring below use these
// three before the preset section defines them.
bool HandlePresetCommand(int command);
void RescanPresets();
void UpdatePresetButtons();
LibraryBrowserWiring g_presets = WireLibraryBrowser(LibraryBackgrounds, BackgroundBrowser, BackgroundSubFolder,
                                                    ScanBackgroundPresets, UpdatePresetButtons, "BACKGROUND/");

int Cw() { return UiCharWidth; }
int Lh() { return UiLineHeight; }
WindowId Host() { return DialogHostWindow; }

// The range test comes first because BackgroundObject indexes ObjectShownInGroup; with no
// background object (0) the answer is false and the array is not read.
bool BackgroundShown() {
  return BackgroundObject >= 1 && BackgroundObject <= ObjectCount &&
         ObjectShownInGroup[BackgroundObject][CurrentObjectGroup] != 0;
}

// ---- Preview --------------------------------------------------------------------------

void PaintPreview() {
  if (g_preview == 0) return;
  const Handle dc = WindowDc(g_preview);
  if (dc == 0) return;
  const SizeI client = ClientSize(g_preview);
  // The surface is blacked first, so a buffer whose size does not match the current dimensions
  // leaves a plain black preview instead of reading past its end.
  FillRectangle(dc, Rgb(0, 0, 0), 0, 0, client.width - 1, client.height - 1);
  if (g_image.size() == std::size_t(g_imageWidth) * std::size_t(g_imageHeight) * 3)
    DrawRgbCrop(dc, g_image.data(), g_imageWidth, g_imageHeight, 0, 0, 0, 0, g_imageWidth, g_imageHeight);
}

// Fills g_image and then invalidates the preview control, whose paint event copies the buffer to
// the screen through PaintPreview. A hidden background gives a black picture. It does nothing
// before g_open is set or while the preview control does not exist.
void RenderPreview() {
  if (!g_open || g_preview == 0) return;
  if (!BackgroundShown()) {
    std::fill(g_image.begin(), g_image.end(), std::uint8_t(0));
  } else {
    // Texture maps are reloaded here, at the first render that needs them, and not when a command
    // marks them stale. While the background is hidden this branch is not reached, so the mark
    // survives until it is shown again.
    if (TextureMapsStale) {
      LoadSceneTextureMaps();
      TextureMapsStale = 0;
    }
    RenderBackgroundPreviewImage(g_imageWidth, g_imageHeight, g_image);
  }
  Invalidate(g_preview);
}

// Takes the size from PreviewResolution, so a caller changes that setting first and destroys the
// old control. The reduced 160 x 120 image is centred in the 240 x 180 box: (240 - 160) / 2 = 40
// pixels across and (180 - 120) / 2 = 30 down.
void CreatePreviewFrame() {
  const bool small = PreviewResolution != 0;
  g_imageWidth = small ? 160 : 240;
  g_imageHeight = small ? 120 : 180;
  const int x = g_previewLeft + (small ? 40 : 0), y = g_previewTop + (small ? 30 : 0);
  // The host frames the reduced image in the full box (DrawPreviewFrame).
  PreviewFrameRect = {g_previewLeft, g_previewTop, g_previewLeft + 239, g_previewTop + 179};
  ControlEvents events;
  events.paint = [](const RectI&) { PaintPreview(); };
  g_preview = CreateControl(Host(), ControlSurface, "RenderFrame", 0, x, y, g_imageWidth, g_imageHeight, 0);
  SetControlEvents(g_preview, events);
  SetSurfaceBackground(g_preview, Rgb(0, 0, 0));
  // Sizes the buffer to the new dimensions and blacks it, so a paint that comes before the next
  // render finds a buffer that fits.
  g_image.assign(std::size_t(g_imageWidth) * std::size_t(g_imageHeight) * 3, 0);
}

// ---- The value rows on a page -------------------------------------------------------------

void Track(std::vector<int>& list, int id) {
  // A gadget number of 0 stands for no gadget and is left out, so callers can pass the result of a
  // create call straight in and the delete loops meet real numbers only.
  if (id != 0) list.push_back(id);
}

const BackgroundValueRow& RowAt(int index) { return BackgroundValueRows()[std::size_t(index)]; }

Colour ColourOf(const BackgroundValueRow& row) {
  // Reads three doubles in a row, red, green and blue, so this may be called for colour rows only;
  // the other kinds do not promise three values at that address.
  const double* c = static_cast<const double*>(row.Where());
  // Clamps before scaling and rounds to the nearest step: 0.5 gives floor(127.5 + 0.5) = 128, and
  // 1.0 gives floor(255.5) = 255, so no channel can leave 0..255.
  const auto byte = [](double v) { return int(std::floor(std::clamp(v, 0.0, 1.0) * 255 + 0.5)); };
  return Rgb(byte(c[0]), byte(c[1]), byte(c[2]));
}

// Brings the gadgets of one row in line with the stored value. Number and slider rows share the
// default branch, where each handle is tested because a number row has no slider and a slider row
// no dial.
void RefreshShown(const Shown& s) {
  const BackgroundValueRow& row = RowAt(s.Row);
  switch (row.Kind) {
    case BackgroundControl::Check:
      SetGadgetChecked(s.FieldGadget, ShownBackgroundValue(row) != 0 ? 1 : 0, 1);
      break;
    case BackgroundControl::Colour:
      SetGadgetColours(s.FieldGadget, std::int32_t(ColourOf(row)), DefaultGadgetColour, 1);
      break;
    default:
      if (s.SliderGadget) SetSliderGadgetValue(s.SliderGadget, ShownBackgroundValue(row));
      if (s.FieldGadget) SetFieldGadgetText(s.FieldGadget, BackgroundValueText(row));
      if (s.DialGadget) SetDialGadgetValue(s.DialGadget, BackgroundValueText(row));
      break;
  }
}

// An id may name any of a row's field, slider or dial, and a match refreshes all of that row's
// gadgets; that is how an edit in the value field also moves the slider. Ids of rows that are not
// on screen match nothing and are passed over.
void RefreshIds(const std::vector<int>& ids) {
  for (const Shown& s : g_shown) {
    const BackgroundValueRow& row = RowAt(s.Row);
    for (int id : ids)
      if (id == row.field || id == row.slider || id == row.Dial) RefreshShown(s);
  }
}

std::string PageText(int line) {
  // Line -2 is the one caption that lies outside the page's section; AddRow asks for it for the
  // rows of page -1. Any other number outside 0..80 gives an empty text.
  if (line == -2) return g_angleCaption;
  return line >= 0 && line < int(g_page.size()) ? g_page[std::size_t(line)] : std::string();
}

// Pixels a number row leaves free at its right end for a button beside it.
int g_numberRowInset = 0;

// Lays the row out at y: check boxes and swatches on their own line, a
// slider row as caption, slider and value field, a number field across the
// page (with its dial to the right).
void AddRow(std::vector<int>& list, int index, int& y) {
  // y is taken by reference and moved below the new row, so successive calls stack downwards. The
  // horizontal place comes from g_pageLeft and g_pageWidth, which callers shift for a moment to
  // put a row beside another one.
  const BackgroundValueRow& row = RowAt(index);
  const WindowId w = Host();
  const int cw = Cw(), lh = Lh();
  const int left = g_pageLeft + cw, right = g_pageLeft + g_pageWidth - cw;
  Shown s;
  s.Row = index;
  switch (row.Kind) {
    case BackgroundControl::Check:
      s.FieldGadget = CreateButtonGadget(w, row.field, left, y, 0, lh + 4, PageText(row.Caption),
                                         ButtonStyleCheckBox | (ShownBackgroundValue(row) != 0 ? ButtonStyleChecked : 0),
                                         0, "", "");
      y += lh + 6;
      break;
    case BackgroundControl::Colour: {
      const std::string caption = row.Caption ? PageText(row.Caption) : std::string();
      int x = left;
      if (!caption.empty()) {
        Track(list, CreateTextGadget(w, left, y + 4, caption));
        // The swatch starts at least 9 characters from the margin, so swatches with short captions
        // line up; a longer caption pushes its swatch to the right.
        x = left + std::max(GetGadgetTextWidth(w, caption), 9 * cw);
      }
      s.FieldGadget = CreateButtonGadget(w, row.field, x, y, 8 * cw, lh + 8, "", ButtonStyleTintedFrame, 0, "", "");
      SetGadgetColours(s.FieldGadget, std::int32_t(ColourOf(row)), DefaultGadgetColour, 0);
      GadgetTooltip[s.FieldGadget] = g_chooseColour;
      y += lh + 12;
      break;
    }
    case BackgroundControl::Number: {
      // A row with a dial gives up 6 characters at its right end, 5 for the dial and 1 as a gap.
      // g_numberRowInset is taken off as well, which leaves room for a picture button.
      const int width = (row.Dial ? right - left - 6 * cw : right - left) - g_numberRowInset;
      s.FieldGadget = CreateNumberFieldGadget(w, row.field, 0, row.decimals ? 8 : 9, left, y, width,
                                              PageText(row.Page == -1 ? -2 : row.Caption),
                                              BackgroundValueText(row), row.step);
      if (row.Dial) {
        // The dial is three lines tall and begins two lines above its row, so it ends one line
        // below the row's top. Whoever places a row with a dial must keep those two lines free
        // above it.
        s.DialGadget = CreateDialGadget(w, row.Dial, right - 5 * cw, y - 2 * lh, 5 * cw, 3 * lh, "",
                                        BackgroundValueText(row), row.Dial == 9 ? 270 : 0, DialArrow, AlignCentre);
        Track(list, s.DialGadget);
      }
      y += lh + 8;
      break;
    }
    default: {
      const int fieldWidth = 5 * cw;
      Track(list, CreateTextGadget(w, left, y + 3, PageText(row.Caption)));
      // The caption gets 10 characters, the value field 5 at the right edge with 1 before it, and
      // the slider the rest. With 8 pixel characters and a page 27 x 8 - 8 = 208 wide, the slider
      // is 208 - 16 - 80 - 40 - 8 = 64 pixels long.
      const int sliderLeft = left + 10 * cw;
      const int sliderRight = right - fieldWidth - cw;
      // Rows with DensityScale run their slider from 0.01 to 1 whatever low and high the table
      // gives, since the slider works on the shown value, the one ShownBackgroundValue returns.
      const double low = row.DensityScale ? 0.01 : row.low, high = row.DensityScale ? 1.0 : row.high;
      s.SliderGadget = CreateSliderGadget(w, row.slider, sliderLeft, y, sliderRight - sliderLeft, lh + 4, low, high,
                                          ShownBackgroundValue(row), row.step, row.decimals == 0 ? 0 : 1);
      Track(list, s.SliderGadget);
      s.FieldGadget = CreateTextFieldGadget(w, row.field, 1, 0, 4, 4, right - fieldWidth, fieldWidth, y, "",
                                            BackgroundValueText(row), GadgetKindValueField, CharSetNumber);
      y += lh + 7;
      break;
    }
  }
  Track(list, s.FieldGadget);
  g_shown.push_back(s);
}

// Adds the rows of a page from firstId to lastId, both included, in the order of the table. The
// ids are compared for equality and not as a numeric range, so the table's order decides what lies
// between them. A firstId that is not met adds nothing; a lastId that is not met lets the walk run
// to the end of the page. With the defaults the whole page is added.
void AddRowsOfPage(std::vector<int>& list, int page, int& y, int firstId = 0, int lastId = 1 << 30) {
  const auto& rows = BackgroundValueRows();
  bool inRange = firstId == 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].Page != page) continue;
    if (rows[i].field == firstId) inRange = true;
    if (inRange) AddRow(list, int(i), y);
    if (rows[i].field == lastId) break;
  }
}

// The button goes into the list passed in and is deleted together with it. The result is the
// gadget number, which callers keep only if they have to enable or disable the button later.
int AddButton(std::vector<int>& list, int id, int x, int y, int width, const std::string& caption, int style = 0) {
  const int g = CreateButtonGadget(Host(), id, x, y, width, Lh() + 6, caption, ButtonStylePush | style, 0, "", "");
  Track(list, g);
  return g;
}

// A 20 x 20 picture button at the right end of the number row just laid
// out above y (laid out with g_numberRowInset for it).
void AddPictureButtonBesideRow(std::vector<int>& list, int id, int y, const std::string& picture, int tooltip) {
  // Steps back over the lh + 8 that a number row adds to y, so this has to follow the row
  // directly. The picture is centred on the row's height: with 20 pixel lines it sits (20 + 4 -
  // 20) / 2 = 2 pixels down. y is not moved.
  const int lh = Lh(), rowTop = y - (lh + 8);
  const int g = CreateButtonGadget(Host(), id, g_pageLeft + g_pageWidth - Cw() - 20, rowTop + (lh + 4 - 20) / 2, 20, 20,
                                   "", ButtonStyleImage, 0, picture, "d" + picture);
  if (g) GadgetTooltip[std::size_t(g)] = PageText(tooltip);
  Track(list, g);
}

void AddSeparator(std::vector<int>& list, int& y) {
  Track(list, CreateSeparatorGadget(Host(), g_pageLeft + Cw(), y + 2, g_pageWidth - 2 * Cw()));
  y += 8;
}

// ---- Pages ---------------------------------------------------------------------------------

void LoadPageTexts(int page) {
  // Cleared first because the sections differ in length: after an 80 line page, the 10 or 14 lines
  // of a shorter one would otherwise leave old captions behind them.
  g_page.fill("");
  const int section = page == 0 ? 40 : page == 6 ? 49 : 36;
  const int count = page == 0 ? 14 : page == 6 ? 10 : 80;
  LoadLanguageSection(section, 1, count);
  // The texts are copied because LanguageTexts is one shared buffer that the next
  // LoadLanguageSection call overwrites.
  for (int n = 1; n <= count; ++n) g_page[std::size_t(n)] = LanguageTexts[std::size_t(n)];
}

void FillLayerCombo() {
  if (g_layerCombo == 0) return;
  ClearItems(g_layerCombo);
  // CloudLayerLast is the index of the last layer and not a count, hence the inclusive bound: a
  // value of 0 lists the single entry "Layer 1". List positions equal layer indices, only the
  // shown number is one higher.
  for (int k = 0; k <= CloudLayerLast; ++k) AddItem(g_layerCombo, "Layer " + std::to_string(k + 1));
  SetSelectedIndex(g_layerCombo, CloudLayerCurrent);
}

// Declared ahead because the layer combo's click handler replaces the very page that its own build
// function belongs to.
void BuildPage();
void DeletePage();

void BuildSkyColourPage(std::vector<int>& list, int& y) {
  const WindowId w = Host();
  const int cw = Cw(), lh = Lh(), left = g_pageLeft + cw;
  const auto& b = BackgroundSettings;
  Track(list, CreateTintedTextGadget(w, left, y, PageText(1)));
  y += lh + 2;
  const int group = GetFreeRadioGroupNumber(w);
  Track(list, CreateButtonGadget(w, 177, left, y, 0, lh + 4, PageText(2),
                                 ButtonStyleRadio | (b.ColourRangeMode == 0 ? ButtonStyleChecked : 0), group, "", ""));
  Track(list, CreateButtonGadget(w, 178, left + g_pageWidth / 2, y, 0, lh + 4, PageText(3),
                                 ButtonStyleRadio | (b.ColourRangeMode == 1 ? ButtonStyleChecked : 0), group, "", ""));
  y += lh + 8;
  // The two colour range modes share the ramp button but not its caption. Mode 0 adds a heading
  // above it and the rows 103 to 109 below, so a change of mode needs the page to be rebuilt and
  // not merely refreshed.
  if (b.ColourRangeMode == 0) {
    Track(list, CreateTintedTextGadget(w, left, y, PageText(5)));
    y += lh + 2;
  }
  Track(list, CreateTextGadget(w, left, y, PageText(b.ColourRangeMode == 0 ? 6 : 4)));
  y += lh + 2;
  g_rangeButton = CreateButtonGadget(w, CmdColourMap, left, y, g_pageWidth - 2 * cw, lh + 10, "", ButtonStyleRamp, 0, "", "");
  // The gadget draws straight from BackgroundColourMap and keeps no copy, so after an edit of the
  // map it is enough to invalidate the button.
  GadgetRecords[std::size_t(g_rangeButton)].rampBlock = BackgroundColourMap.data();
  GadgetTooltip[g_rangeButton] = g_editColourMap;
  Track(list, g_rangeButton);
  y += lh + 16;
  if (b.ColourRangeMode == 0) {
    AddSeparator(list, y);
    AddRowsOfPage(list, 0, y, 103, 109);
  }
  AddSeparator(list, y);
  AddRowsOfPage(list, 0, y, 280, 292);
}

void BuildCloudPage(std::vector<int>& list, int& y) {
  const WindowId w = Host();
  const int cw = Cw(), lh = Lh(), left = g_pageLeft + cw;
  Track(list, CreateButtonGadget(w, CmdClouds, left, y, 0, lh + 4, PageText(1),
                                 ButtonStyleCheckBox | (CloudsOn ? ButtonStyleChecked : 0), 0, "", ""));
  // The swatch is laid out with a copy of y and with the page's left edge moved 10 characters in,
  // so that it shares the line of the check box. Left edge and width must both be put back before
  // the next row is added.
  int colourY = y;
  const int saved = g_pageLeft;
  g_pageLeft += 10 * cw;
  g_pageWidth -= 10 * cw;
  AddRowsOfPage(list, 1, colourY, 23, 23);
  g_pageLeft = saved;
  g_pageWidth += 10 * cw;
  // The swatch stands on the clouds row, right of its caption.
  y += lh + 12;
  g_layerCombo = CreateControl(w, ControlCombo, "ComboCloudLayer", 0, left, y, 9 * cw, lh + 8, 0);
  SetComboListHeight(g_layerCombo, 6);
  ControlEvents combo;
  combo.click = [] {
    const int selected = SelectedIndex(g_layerCombo);
    // The combo has already changed its own selection when this runs, so a refused choice (a
    // render in progress, no entry, an index past the last layer) is undone by selecting the
    // current layer again. Picking the same layer ends here too, without a rebuild.
    if (PreviewRenderFlag || selected < 0 || selected > CloudLayerLast || selected == CloudLayerCurrent) {
      SetSelectedIndex(g_layerCombo, CloudLayerCurrent);
      return;
    }
    // The page is taken down, the layer switched, and the page built again, because the gadgets
    // read their starting values while they are created.
    DeletePage();
    CloudLayerCurrent = std::int16_t(selected);
    BuildPage();
  };
  SetControlEvents(g_layerCombo, combo);
  FillLayerCombo();
  // Three equal buttons share what is left after the combo and the margins: with 8 pixel
  // characters and a 208 pixel page each is (208 - 96) / 3 = 37 wide, with gaps of 2.
  const int bw = (g_pageWidth - 12 * cw) / 3;
  g_addLayer = AddButton(list, CmdAddLayer, left + 10 * cw, y, bw, PageText(3));
  g_duplicateLayer = AddButton(list, CmdDuplicateLayer, left + 10 * cw + bw + 2, y, bw, PageText(4));
  g_deleteLayer = AddButton(list, CmdDeleteLayer, left + 10 * cw + 2 * (bw + 2), y, bw, PageText(5));
  // Since CloudLayerLast is an index, the list is full at CloudLayerMax - 1, and a single layer
  // (0) cannot be deleted. CloudLayerCommand repeats both tests, so the limits do not depend on
  // the buttons' state.
  SetGadgetEnabled(g_addLayer, CloudLayerLast < CloudLayerMax - 1);
  SetGadgetEnabled(g_duplicateLayer, CloudLayerLast < CloudLayerMax - 1);
  SetGadgetEnabled(g_deleteLayer, CloudLayerLast > 0);
  y += lh + 12;
  AddRowsOfPage(list, 1, y, 59, 84);
  AddSeparator(list, y);
  AddRowsOfPage(list, 1, y, 47, 86);
  AddSeparator(list, y);
  AddRowsOfPage(list, 1, y, 199, 204);
}

void BuildAtmospherePage(std::vector<int>& list, int& y) {
  AddRowsOfPage(list, 2, y);
  AddSeparator(list, y);
  std::string text;
  // Seven lines of the section are joined without anything between them and shown as one label, so
  // the spaces between sentences have to be part of the texts.
  for (int n = 25; n <= 31; ++n) text += PageText(n);
  Track(list, CreateLabelGadget(Host(), g_pageLeft + Cw(), y, g_pageWidth - 2 * Cw(), 8 * Lh(), text, AlignLeft, LabelStylePlain));
}

void BuildFogPage(std::vector<int>& list, int& y) {
  const int cw = Cw(), lh = Lh(), left = g_pageLeft + cw;
  // The lower limits, each with the button that takes it from the scene.
  g_numberRowInset = 20 + cw / 2;
  AddRowsOfPage(list, 3, y, 129, 134);
  g_numberRowInset = 0;
  AddPictureButtonBesideRow(list, 92, y, "fogh.bmp", 41);
  AddRowsOfPage(list, 3, y, 135, 135);
  AddSeparator(list, y);
  g_numberRowInset = 20 + cw / 2;
  AddRowsOfPage(list, 3, y, 137, 138);
  g_numberRowInset = 0;
  AddPictureButtonBesideRow(list, 121, y, "fogh.bmp", 47);
  AddRowsOfPage(list, 3, y, 136, 156);
  Track(list, CreateTextGadget(Host(), left, y + 4, PageText(58)));
  g_fogCombo = CreateControl(Host(), ControlCombo, "ComboFogAnim", 0, left + 12 * cw, y, g_pageWidth - 14 * cw, lh + 8, 0);
  SetComboListHeight(g_fogCombo, 3);
  for (const char* item : {"Drift", "Rise", "Swirl"}) AddItem(g_fogCombo, item);
  SetSelectedIndex(g_fogCombo, std::clamp<int>(BackgroundSettings.GroundFogAnimationMode, 0, 2));
  ControlEvents combo;
  combo.click = [] {
    const int selected = SelectedIndex(g_fogCombo);
    auto& mode = BackgroundSettings.GroundFogAnimationMode;
    if (PreviewRenderFlag || selected < 0 || selected > 2 || selected == mode) {
      // Puts the combo back on the stored mode when the choice is refused or changes nothing.
      SetSelectedIndex(g_fogCombo, mode);
      return;
    }
    mode = std::int16_t(selected);
    SceneModified = 255;
    if (BackgroundSettings.GroundFogOn && BackgroundSettings.GroundFogVolumeOn) PreviewRefreshPending = 0xff;
  };
  SetControlEvents(g_fogCombo, combo);
  y += lh + 12;
  AddRowsOfPage(list, 3, y, 161, 161);
}

void BuildPrecipitationPage(std::vector<int>& list, int& y) {
  const WindowId w = Host();
  const int cw = Cw(), lh = Lh(), left = g_pageLeft + cw;
  AddRowsOfPage(list, 5, y, 206, 206);
  // Both pictures belong to one radio group, so choosing rain releases snow. Their position is the
  // value of PrecipitationType and is added to 228 to form the id.
  const int group = GetFreeRadioGroupNumber(w);
  const int type = BackgroundSettings.PrecipitationType;
  // Rain or snow, side by side.
  for (int k = 0; k < 2; ++k) {
    const std::string picture = k == 0 ? "rain.bmp" : "snow.bmp";
    const int g = CreateButtonGadget(w, 228 + k, left + 24 * k, y, 24, 24, "",
                                     ButtonStyleImage | ButtonStyleRadio | (type == k ? ButtonStyleChecked : 0), group,
                                     picture, "d" + picture);
    if (g) GadgetTooltip[std::size_t(g)] = PageText(68 + k);
    Track(list, g);
  }
  y += 24 + 6;
  AddRowsOfPage(list, 5, y, 207, 227);
  AddSeparator(list, y);
  Track(list, CreateTextGadget(w, left, y, PageText(76)));
  y += lh + 2;
  // Rain, snow and light snow, side by side.
  for (int k = 0; k < 3; ++k) {
    const std::string picture = k == 0 ? "srain.bmp" : k == 1 ? "sflake.bmp" : "sflake2.bmp";
    // Unlike the pair above, these three are plain picture buttons without a radio group or a
    // checked state: each sends its command and shows no setting.
    const int g = CreateButtonGadget(w, 230 + k, left + 29 * k, y, 29, 29, "", ButtonStyleImage, 0, picture, "d" + picture);
    if (g) GadgetTooltip[std::size_t(g)] = PageText(77 + k);
    Track(list, g);
  }
  y += 29 + 8;
}

void BuildStarPage(std::vector<int>& list, int& y) {
  const WindowId w = Host();
  const int cw = Cw(), lh = Lh(), left = g_pageLeft + cw;
  AddRowsOfPage(list, 6, y, 216, 216);
  AddSeparator(list, y);
  for (int k = 0; k < StarClassCount; ++k) {
    // Every class gets a radio group of its own, so the buttons do not release one another and
    // several classes can be on together. The ids go in steps of 4: class k uses 244 + 4k for the
    // button and the next three for its rows, so the second class has 248 to 251.
    const int group = GetFreeRadioGroupNumber(w);
    const std::string picture = "startyp" + std::to_string(k + 1) + ".bmp";
    g_starButtons[std::size_t(k)] =
        CreateButtonGadget(w, 244 + 4 * k, left, y, 24, 24, "",
                           ButtonStyleImage | ButtonStyleRadio | (StarClasses[std::size_t(k)].On ? ButtonStyleChecked : 0),
                           group, picture, "d" + picture);
    if (g_starButtons[std::size_t(k)]) GadgetTooltip[std::size_t(g_starButtons[std::size_t(k)])] = PageText(2) + " " + std::to_string(k + 1);
    Track(list, g_starButtons[std::size_t(k)]);
    int swatchY = y;
    const int saved = g_pageLeft;
    // Moves the left edge so that a swatch without caption, 8 characters wide after a margin of 1,
    // ends at the page's right margin. It is laid out with a copy of y and so stands on the line
    // of the class button.
    g_pageLeft += g_pageWidth - 10 * cw;
    AddRowsOfPage(list, 6, swatchY, 246 + 4 * k, 246 + 4 * k);
    g_pageLeft = saved;
    y += lh + 12;
    AddRowsOfPage(list, 6, y, 245 + 4 * k, 245 + 4 * k);
    AddRowsOfPage(list, 6, y, 247 + 4 * k, 247 + 4 * k);
  }
  AddSeparator(list, y);
  AddRowsOfPage(list, 6, y, 263, 271);
  AddButton(list, 274, left, y, g_pageWidth - 2 * cw, PageText(10));
  y += lh + 10;
}

// Builds the page of the sky modes into g_pageGadgets. BuildModeControls must have set g_pageLeft,
// g_pageWidth and g_pageTop before; the old page must already be deleted, because the lists are
// simply emptied here and its gadgets would stay on the form.
void BuildPage() {
  GadgetLastEdited = 0;
  LoadPageTexts(BackgroundPage);
  g_shown.clear();
  g_pageGadgets.clear();
  int y = g_pageTop;
  switch (BackgroundPage) {
    case 0: BuildSkyColourPage(g_pageGadgets, y); break;
    case 1: BuildCloudPage(g_pageGadgets, y); break;
    case 2: BuildAtmospherePage(g_pageGadgets, y); break;
    case 3: BuildFogPage(g_pageGadgets, y); break;
    case 4: AddRowsOfPage(g_pageGadgets, 4, y); break;
    case 5: BuildPrecipitationPage(g_pageGadgets, y); break;
    default: BuildStarPage(g_pageGadgets, y); break;
  }
  Invalidate(Host());
}

// The counterpart of BuildPage. Besides deleting the gadgets it zeroes each handle kept for this
// page, since other functions take a nonzero handle as a sign that the gadget exists. The two
// combos are controls and not gadgets, so they are in no list and are destroyed one by one.
// Calling it without a page is harmless.
void DeletePage() {
  for (int id : g_pageGadgets) DeleteGadget(id);
  g_pageGadgets.clear();
  g_shown.clear();
  g_starButtons = {};
  g_rangeButton = g_addLayer = g_duplicateLayer = g_deleteLayer = 0;
  for (WindowId* combo : {&g_layerCombo, &g_fogCombo})
    if (*combo != 0) {
      DestroyControl(*combo);
      *combo = 0;
    }
  Invalidate(Host());
}

// ---- Mode part -------------------------------------------------------------------------------

int g_modeLeft = 0, g_modeTop = 0, g_modeWidth = 0, g_panelHeight = 0;

std::string ImageCaption() {
  const std::string name = FileNameOf(BackgroundBitmapFile);
  // The caption is held to 16 characters: three dots and the last 13, which keeps the extension in
  // sight. "sunset_over_sea.bmp" (19 characters) becomes "..._over_sea.bmp".
  return name.size() > 16 ? "..." + name.substr(name.size() - 13) : name;
}

// Builds the part below the mode combo: mode 0 gives the colour range, 5 the image, anything else
// the sky pages with their tabs. It assumes that DeleteModeControls has removed the former part.
void BuildModeControls() {
  const WindowId w = Host();
  const int cw = Cw(), lh = Lh();
  g_modeGadgets.clear();
  g_shown.clear();
  int y = g_modeTop;
  g_pageLeft = g_modeLeft;
  g_pageWidth = g_modeWidth;
  if (BackgroundMode == 0) {
    // Starts three lines down because a dial reaches two lines above its row; the first dial
    // therefore begins one line below the top of the mode part.
    int rowY = y + 3 * lh;
    const auto& rows = BackgroundValueRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].Page == -1) AddRow(g_modeGadgets, int(i), rowY);
    y = rowY + 4;
    Track(g_modeGadgets, CreateTextGadget(w, g_modeLeft + cw, y, g_rangeText));
    y += lh + 2;
    g_rangeButton = CreateButtonGadget(w, CmdColourMap, g_modeLeft + cw, y, g_modeWidth - 2 * cw, lh + 10, "",
                                       ButtonStyleRamp, 0, "", "");
    GadgetRecords[std::size_t(g_rangeButton)].rampBlock = BackgroundColourMap.data();
    GadgetTooltip[g_rangeButton] = g_editColourMap;
    Track(g_modeGadgets, g_rangeButton);
    return;
  }
  if (BackgroundMode == 5) {
    Track(g_modeGadgets, CreateTextGadget(w, g_modeLeft + cw, y, g_imageCaption));
    y += lh + 2;
    g_imageButton = CreateButtonGadget(w, CmdImage, g_modeLeft + cw, y, 18 * cw, lh + 8, ImageCaption(), ButtonStylePush,
                                       0, "", "");
    Track(g_modeGadgets, g_imageButton);
    return;
  }
  // The sky: two rows of tabs, the front row (the one with the current
  // page) directly above the page frame.
  const bool rowA = BackgroundPage == 0 || BackgroundPage == 2 || BackgroundPage == 4;
  const int frontTop = y + lh + 5, backTop = y;
  const std::array<int, 3> a = {0, 2, 4};
  const std::array<int, 4> b = {1, 3, 5, 6};
  // Both tab rows share one radio group, so exactly one of the seven pages can be marked although
  // the rows are built by separate calls.
  const int group = GetFreeRadioGroupNumber(w);
  const auto addTabs = [&](auto pages, int top) {
    // Each row divides the full width by its own number of tabs: at 208 pixels the row of three
    // gets 69 each, the row of four 52.
    const int width = g_modeWidth / int(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const int page = pages[i];
      Track(g_modeGadgets,
            CreateButtonGadget(w, TabIds[std::size_t(page)], g_modeLeft + int(i) * width, top, width, lh + 5,
                               g_tabs[std::size_t(page + 1)],
                               ButtonStyleRadio | ButtonStyleTab | (page == BackgroundPage ? ButtonStyleChecked : 0), group,
                               "", ""));
    }
  };
  addTabs(a, rowA ? frontTop : backTop);
  addTabs(b, rowA ? backTop : frontTop);
  // The frame begins right under the front row and ends 4 pixels above the bottom of the panel.
  // g_pageTop must be set from it before BuildPage runs, which starts its first row there.
  const int frameTop = frontTop + lh + 5;
  Track(g_modeGadgets, CreateLabelGadget(w, g_modeLeft, frameTop, g_modeWidth, g_panelHeight - (frameTop - g_modeTop) - 4,
                                         "", AlignLeft, LabelStyleFramed));
  g_pageTop = frameTop + lh / 2;
  BuildPage();
}

void DeleteModeControls() {
  // Whether there is a page to delete is read from BackgroundMode, so the mode has to be the one
  // the controls were built for. ModeComboClick therefore calls this before it stores the new
  // mode.
  if (BackgroundMode == 1 || BackgroundMode == 2) DeletePage();
  for (int id : g_modeGadgets) DeleteGadget(id);
  g_modeGadgets.clear();
  g_shown.clear();
  g_rangeButton = g_imageButton = 0;
  Invalidate(Host());
}

void RebuildMode() {
  DeleteModeControls();
  BuildModeControls();
}

// Modes 1 and 2, the sky without and with clouds, share the second entry. Any other value than
// those listed leaves the selection as it is.
void SelectModeComboEntry() {
  if (g_modeCombo == 0) return;
  if (BackgroundMode == 0) SetSelectedIndex(g_modeCombo, 0);
  else if (BackgroundMode == 1 || BackgroundMode == 2) SetSelectedIndex(g_modeCombo, 1);
  else if (BackgroundMode == 5) SetSelectedIndex(g_modeCombo, 2);
}

void ModeComboClick() {
  const int entry = SelectedIndex(g_modeCombo);
  // The list has one sky entry for two modes, and CloudsOn decides between them: the second entry
  // gives 2 with clouds on and 1 without.
  const int mode = entry == 0 ? 0 : entry == 1 ? (CloudsOn ? 2 : 1) : 5;
  if (PreviewRenderFlag) {
    SelectModeComboEntry();
    return;
  }
  if (mode == BackgroundMode) return;
  // Going to or from the image mode changes which pictures the scene needs, so the next preview
  // has to load the texture maps again.
  if (mode == 5 || BackgroundMode == 5) TextureMapsStale = 1;
  DeleteModeControls();
  BackgroundMode = std::int16_t(mode);
  BuildModeControls();
  SceneModified = 255;
  PreviewRefreshPending = 0xff;
}

// ---- Commands -----------------------------------------------------------------------------------

bool ViewRefreshOnClose = false;

// Turns a tab id into a page number by its place in TabIds. The tabs are rebuilt along with the
// page because the two rows may trade places: going from page 0 to page 1 brings the row of four
// to the front.
void SwitchPage(int id) {
  const auto it = std::find(TabIds.begin(), TabIds.end(), id);
  if (it == TabIds.end()) return;
  const int page = int(it - TabIds.begin());
  if (page == BackgroundPage) return;
  DeleteModeControls();
  BackgroundPage = std::int16_t(page);
  BuildModeControls();
}

void EditBackgroundColourMap() {
  // Room for the keys is secured before the dialog opens, so the user cannot finish an edit that
  // then fails to be keyed. Without a background object there are no keys to set and the map is
  // edited all the same.
  if (BackgroundObject > 0 && !EnsureKeyRoomForObject(BackgroundObject, 8)) return;
  if (!EditColorMap(Host(), BackgroundColourMap, ColorMapMaxStops)) return;
  if (g_rangeButton) InvalidateGadget(Host(), g_rangeButton);
  if (BackgroundObject > 0) SetKeysAtCurrentFrame(BackgroundObject, 8, true);
  SceneModified = 255;
  PreviewRefreshPending = 0xff;
}

void CloudLayerCommand(int command) {
  if (command == CmdDeleteLayer) {
    // The last remaining layer is kept. Otherwise the selection moves to the layer before the
    // deleted one, or stays at 0: with three layers and the third current, CloudLayerLast goes
    // from 2 to 1 and the current layer becomes 1.
    if (CloudLayerLast == 0) return;
    DeleteCloudLayer(CloudLayerCurrent);
    --CloudLayerLast;
    CloudLayerCurrent = std::int16_t(std::max(0, CloudLayerCurrent - 1));
  } else {
    if (CloudLayerLast >= CloudLayerMax - 1) return;
    ++CloudLayerLast;
    ResetCloudLayer(CloudLayerLast);
    // The copy must be made before CloudLayerCurrent moves to the new layer on the next line, or
    // the layer would be copied onto itself. An added layer skips this and keeps the reset values.
    if (command == CmdDuplicateLayer) CloudLayers[std::size_t(CloudLayerLast)] = CloudLayers[std::size_t(CloudLayerCurrent)];
    CloudLayerCurrent = CloudLayerLast;
    CopyCloudLayerToKeys(CloudLayerCurrent);
  }
  RebuildMode();
  SceneModified = 255;
  // Only a request: RunLoop rebuilds the noise once the mouse buttons are up, and does so ahead of
  // the preview, so the picture is rendered with the new table.
  NoiseRebuildRequest = 0xff;
  if (CloudsOn) PreviewRefreshPending = 0xff;
}

void StandardCamera() {
  if (CurrentCamera < 1 || CurrentCamera > ObjectCount) return;
  // Tracking is switched off while the camera is placed. The old value is put back at the end
  // whether or not there was room for the keys.
  const std::int32_t force = ForceTrackTree;
  ForceTrackTree = 0;
  if (EnsureKeyRoomForObject(CurrentCamera, 11)) {
    // The angles, zoom and position are set first, then SyncCameraFromAngles brings the rest of
    // the camera in line, and only then are the keys recorded, so that they hold the finished
    // state.
    CameraAngle1 = -2.5;
    CameraAngle2 = CameraAngle3 = 0;
    CameraZoom = 35;
    PlaceCamera({0, 1875, -6250});
    SyncCameraFromAngles();
    SetKeysAtCurrentFrame(CurrentCamera, 11, true);
    if (g_cameraButton) SetGadgetEnabled(g_cameraButton, 0);
    ViewRefreshOnClose = true;
    SceneModified = 255;
    if (SkyPreviewMode > 2 && AutoPreview) RenderPreview();
  }
  ForceTrackTree = force;
}

void GroundPlane() {
  GridPlaneLevel = 0;
  // The quiet flag is restored straight after the call, before the result is looked at, so a
  // failed creation cannot leave later object creation quiet.
  const std::uint8_t quiet = QuietObjectCreation;
  QuietObjectCreation = 255;
  const bool made = MakeGroundPlane();
  QuietObjectCreation = quiet;
  // Drops any step left pending by the creation. The new plane is covered by the single undo step
  // that ShowBackgroundEditor pushes on closing, since SceneModified is set below.
  UndoStepPending = 0;
  if (!made) return;
  if (CurrentFrame == 0) StoreObjectBaseState(ObjectCount);
  RefreshHierarchyBox();
  if (g_groundButton) SetGadgetEnabled(g_groundButton, 0);
  SceneModified = 255;
  ViewRefreshOnClose = true;
  if (AutoPreview) RenderPreview();
}

void ToggleResolution() {
  PreviewResolution = PreviewResolution == 1 ? 0 : 1;
  if (g_resolutionButton != 0)
    SetGadgetBitmaps(g_resolutionButton, PreviewResolution ? "lupep.bmp" : "lupen.bmp",
                     PreviewResolution ? "dlupep.bmp" : "dlupen.bmp");
  // Size and position of the preview both change, so the control is replaced instead of resized.
  // The new image starts black, and with AutoPreview off it stays so until the preview button is
  // pressed.
  if (g_preview) DestroyControl(g_preview);
  g_preview = 0;
  CreatePreviewFrame();
  SaveSettingsFile(0);
  if (AutoPreview) RenderPreview();
}

// A value control's edit through the rows, then what it changed on screen.
void ApplyEdit(const BackgroundEditResult& result) {
  if (!result.Handled) return;
  // A rebuild creates the gadgets from the current values, so the refresh list below is not needed
  // then. Outside the sky modes there is no page, and nothing is rebuilt.
  if (result.RebuildPage) {
    if (BackgroundMode == 1 || BackgroundMode == 2) {
      DeleteModeControls();
      BuildModeControls();
    }
    return;
  }
  RefreshIds(result.Refresh);
  for (int k = 0; k < StarClassCount; ++k)
    if (g_starButtons[std::size_t(k)])
      SetGadgetChecked(g_starButtons[std::size_t(k)], StarClasses[std::size_t(k)].On ? 1 : 0, 1);
}

// Asks for a new colour and hands it back packed into a double, because ApplyBackgroundValue takes
// every value that way; a 32 bit colour fits in a double exactly. False means that nothing was
// chosen or that there is no room for keys, and the stored colour is unchanged. Room is checked
// before the dialog opens.
bool ChooseRowColour(int id, double& packed) {
  const BackgroundValueRow* row = BackgroundRowOf(id);
  if (!row || row->Kind != BackgroundControl::Colour) return false;
  if (row->Keyed && BackgroundObject > 0 && !EnsureKeyRoomForObject(BackgroundObject, 8)) return false;
  Colour colour = ColourOf(*row);
  if (!ColourDialog(Host(), &colour, g_customColours)) return false;
  packed = double(colour);
  return true;
}

}  // namespace

// The editor's own commands and the value edits of every page; false ends
// the dialog. (Declared for the tests in background_values.h's seam.)
bool HandleBackgroundEditorCommand(int command) {
  // The preset library gets the first look at each command; what it does not know goes on to the
  // switch, the tabs, the quality buttons, the value rows and at last ApplyBackgroundCommand.
  if (HandlePresetCommand(command)) return true;
  switch (command) {
    case CmdClose: return false;
    case CmdPreview: RenderPreview(); return true;
    case CmdAuto:
      // The check box has already changed its own state when the command arrives, so the setting
      // is read from the gadget and not toggled. The preview button is enabled exactly while
      // automatic rendering is off.
      AutoPreview = GadgetChecked[std::size_t(g_autoGadget)] == 1 ? 1 : 0;
      if (g_previewButton) SetGadgetEnabled(g_previewButton, !AutoPreview);
      if (AutoPreview) PreviewRefreshPending = 0xff;
      SaveSettingsFile(0);
      return true;
    case CmdResolution: ToggleResolution(); return true;
    case CmdLayerOnly:
      PreviewCurrentLayerOnly = GadgetChecked[std::size_t(g_layerOnlyGadget)] == 1 ? 1 : 0;
      if (CloudLayerLast > 0) PreviewRefreshPending = 0xff;
      return true;
    case CmdGround: GroundPlane(); return true;
    case CmdCamera: StandardCamera(); return true;
    case CmdVisible:
      if (BackgroundObject >= 1 && BackgroundObject <= ObjectCount)
        ObjectShownInGroup[BackgroundObject][CurrentObjectGroup] =
            GadgetChecked[std::size_t(g_visibleGadget)] == 1 ? 1 : 0;
      TextureMapsStale = 1;
      DrawHierarchyBox(1);
      SceneModified = 255;
      // Rendered directly and not through PreviewRefreshPending, because RunLoop drops a pending
      // refresh while the background is hidden; the preview would then keep showing a background
      // that was just switched off.
      if (AutoPreview) RenderPreview();
      return true;
    case CmdImage: {
      std::string name;
      if (!ChooseImageFileName(Host(), 0, name, BackgroundBitmapFile)) return true;
      if (g_imageButton) SetGadgetCaption(g_imageButton, ImageCaption());
      TextureMapsStale = 1;
      PreviewRefreshPending = 0xff;
      SceneModified = 255;
      return true;
    }
    case CmdColourMap: EditBackgroundColourMap(); return true;
    case CmdClouds:
      // BackgroundMode and CloudsOn have to change together, as mode 2 stands for the sky with
      // clouds. Both modes show the same controls, so nothing is rebuilt here.
      if (CloudsOn) {
        BackgroundMode = 1;
        CloudsOn = 0;
      } else {
        BackgroundMode = 2;
        CloudsOn = 1;
      }
      SceneModified = 255;
      PreviewRefreshPending = 0xff;
      return true;
    case CmdAddLayer:
    case CmdDuplicateLayer:
    case CmdDeleteLayer: CloudLayerCommand(command); return true;
    default: break;
  }
  if (std::find(TabIds.begin(), TabIds.end(), command) != TabIds.end()) {
    SwitchPage(command);
    return true;
  }
  for (int k = 0; k < 5; ++k)
    if (command == QualityIds[std::size_t(k)]) {
      PreviewQuality = std::int16_t(k);
      SaveSettingsFile(0);
      if (AutoPreview) RenderPreview();
      return true;
    }
  if (const BackgroundValueRow* row = BackgroundRowOf(command)) {
    double number = GadgetResultNumber;
    if (row->Kind == BackgroundControl::Check) {
      // Without a gadget on screen the stored value is flipped. If the row is shown, the loop
      // below replaces that with the state of its check box, so box and value cannot drift apart.
      number = ShownBackgroundValue(*row) != 0 ? 0 : 1;
      for (const Shown& s : g_shown)
        if (RowAt(s.Row).field == command) number = GadgetChecked[std::size_t(s.FieldGadget)] == 1 ? 1 : 0;
    }
    // A cancelled colour choice still counts as handled; returning false here would close the
    // dialog.
    if (row->Kind == BackgroundControl::Colour && !ChooseRowColour(command, number)) return true;
    ApplyEdit(ApplyBackgroundValue(command, number));
    return true;
  }
  ApplyEdit(ApplyBackgroundCommand(command));
  return true;
}

namespace {

// ---- Loop ---------------------------------------------------------------------------------------

void RunLoop() {
  // Runs the dialog until a command returns false or a pass reports its end. Commands mostly just
  // set request flags; the costly work, noise and preview, is done here between passes, so several
  // edits in one pass cost a single render.
  NoiseRebuildRequest = 0;
  for (bool first = true;; first = false) {
    if (!GadgetLoopPass(Host(), first, [](int message, int command) {
          if (message != GadgetCommandMessage) return true;
          return HandleBackgroundEditorCommand(command);
        }))
      return;
    // The first pass shows the form before it scans the presets and renders, so the window is
    // already up during that slower work.
    if (first) {
      SelectModeComboEntry();
      ShowForm(Host(), ShowNormal);
      RescanPresets();
      if (AutoPreview) RenderPreview();
    }
    // Requests wait until no mouse button is held, so dragging a slider does not start a render at
    // each step.
    if (MouseButtonsDown() == 0) {
      if (NoiseRebuildRequest) {
        NoiseRebuildRequest = 0;
        if (NoiseTableBuilder) NoiseTableBuilder();
      }
      if (PreviewRefreshPending) {
        // Cleared before the test, so with AutoPreview off or the background hidden the request is
        // dropped and does not fire later when that changes.
        PreviewRefreshPending = 0;
        if (BackgroundShown() && AutoPreview) RenderPreview();
      }
    }
    if (!EditorLoopPassEnd(Host(), HelpContext)) return;
  }
}

// ---- Opening and closing ------------------------------------------------------------------------

void LoadTexts() {
  // Each section is copied out before the next one is loaded, because all of them arrive in the
  // same LanguageTexts buffer from index 1.
  LoadLanguageSection(34, 1, 31);
  for (int n = 1; n <= 31; ++n) g_main[std::size_t(n)] = LanguageTexts[std::size_t(n)];
  LoadLanguageSection(35, 1, 8);
  for (int n = 1; n <= 8; ++n) g_tabs[std::size_t(n)] = LanguageTexts[std::size_t(n)];
  LoadLanguageSection(38, 1, 2);
  g_imageCaption = LanguageTexts[1];
  g_angleCaption = LanguageTexts[2];
  LoadLanguageSection(39, 1, 1);
  g_rangeText = LanguageTexts[1];
  LoadLanguageSection(130, 1, 5);
  g_chooseColour = LanguageTexts[4];
  g_editColourMap = LanguageTexts[5];
}

// Tells whether the scene already has a ground plane, in which case the button that makes one
// starts disabled. Object numbers run from 1 to ObjectCount.
bool AnyGridPlane() {
  for (int o = 1; o <= ObjectCount; ++o)
    if (ObjectKind[o] == KindGridPlane) return true;
  return false;
}

// ---- Preset library -------------------------------------------------------------------

int PresetPanelWidth() { return PresetColumns * (80 + 10) + 10 + GetSystemMetric(MetricVScrollWidth) + 2; }

void RepaintPresets() { RepaintThumbnailSheet(BackgroundBrowser); }

void UpdatePresetButtons() {
  // The library wiring holds this function as a callback, so it tolerates the handles being 0, as
  // they are before the panel is built and after the dialog closes.
  for (int id : {g_loadPreset, g_deletePreset})
    if (id) SetGadgetEnabled(id, BackgroundBrowser.Count > 0 ? 1 : 0);
}

void RescanPresets() { RescanLibraryBrowser(g_presets); }

// The selected preset into the scene; the mode part follows the loaded
// mode. `now`: render the preview at once (the load button) rather than
// at the next pass (a double click).
void LoadSelectedPreset(bool now) {
  // Selected counts from 1, so the name is at item - 1. An empty path, meaning no usable
  // selection, ends the load before the name or the scene is touched.
  const int item = BackgroundBrowser.Selected;
  const std::string path = BackgroundPresetPath(item);
  if (path.empty()) return;
  BackgroundPresetName = BackgroundPresetNames[std::size_t(item - 1)];
  const int lights = RenderLightCount;
  if (!LoadBackgroundPreset(path)) return;
  // A preset may bring or remove lights, and a changed count asks for a full refresh of the views
  // on closing. With an equal count the closing code still repaints the shaded viewports.
  if (RenderLightCount != lights) ViewRefreshOnClose = true;
  DeleteModeControls();
  BuildModeControls();
  SelectModeComboEntry();
  if (g_visibleGadget) SetGadgetChecked(g_visibleGadget, BackgroundShown() ? 1 : 0, 1);
  RefreshHierarchyBox();
  Invalidate(Host());
  if (now && AutoPreview) RenderPreview();
  else PreviewRefreshPending = 0xff;
}

void SavePresetAs() {
  std::string name = BackgroundPresetName.empty() ? std::string("background") : BackgroundPresetName;
  // The name becomes part of the suggested path, where a slash would be read as a folder:
  // "night/sky" is proposed as "night_sky".
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  const std::string chosen = SaveFileDialog(Host(), g_main[5], {{"Background presets", "*.qzs"}}, "qzs",
                                            BackgroundPresetFolder() + name + ".qzs");
  if (chosen.empty()) return;
  std::string file = FileNameOf(chosen);
  // Cuts at the last dot only, so "dusk.v2.qzs" is kept as "dusk.v2".
  if (const auto dot = file.rfind('.'); dot != std::string::npos) file = file.substr(0, dot);
  if (file.empty()) return;
  BackgroundPresetName = file;
  // The current preview image is passed along and stored with the preset. If writing fails the
  // list is left alone, though BackgroundPresetName already holds the new name.
  if (!WriteBackgroundPreset(chosen, g_image, g_imageWidth, g_imageHeight)) return;
  RescanPresets();
  // The listed names are lower case; the saved one is shown and selected.
  std::string lower = file;
  // The cast matters: tolower is undefined for negative values, which a plain char can have for
  // letters outside ASCII.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  // Selecting works on the rescanned list, so it must follow RescanPresets; the scroll position is
  // then brought up to date, and the repaint comes last to show both.
  SelectBrowserItemNamed(BackgroundBrowser, BackgroundPresetNames, lower);
  UpdateThumbnailBrowserScroll(BackgroundBrowser);
  RepaintPresets();
}

void DeleteSelectedPreset() {
  if (DeleteBrowserItemAfterQuestion(BackgroundBrowser, BackgroundPresetNames, BackgroundPresetFolder(), ".qzs", g_main[30],
                                     g_main[31], &BackgroundPresetFiles))
    RescanPresets();
}

// The panel: the thumbnails with their scroll bar, the folder buttons and
// text, the sub-folder choice, save, load and delete, the two options.
// The thumbnail rows that fit between the frame's top and the panel's
// bottom, under which the preset buttons and the two options stand.
int PresetRowsThatFit(int frameTop, int bottom, int lh) {
  // Adds up the gap, the button row, the two options and a margin under the sheet. With 16 pixel
  // lines that is 6 + 28 + 22 + 20 + 8 = 84, so 500 free pixels hold (500 - 84 - 10) / 83 = 4
  // rows. At least one row is given even when there is no room.
  const int below = 6 + (lh + 12) + (lh + 6) + (lh + 4) + lh / 2;
  return std::max(1, (bottom - frameTop - below - 10) / (60 + lh + 7));
}

void BuildPresetPanel(int left, int top, int width, int bottom) {
  const WindowId w = Host();
  const int lh = Lh();
  BackgroundBrowser.Columns = PresetColumns;
  BackgroundBrowser.CellWidth = 80;
  BackgroundBrowser.CellHeight = 60;
  const int scrollWidth = GetSystemMetric(MetricVScrollWidth) + 2;
  const int frameWidth = width - scrollWidth;
  int y = top;
  CreateLibraryBrowserFolderRows(g_presets, w, {left, width, CmdPresetFolder, CmdPresetRecent},
                                 {g_main[2], g_main[3], g_main[4]}, "ComboBkgVBpath", y);
  g_presetRows = PresetRowsThatFit(y, bottom, lh);
  BackgroundBrowser.Rows = g_presetRows;
  BackgroundBrowser.ScrollPage = g_presetRows;
  // Must use the same row height as PresetRowsThatFit, 60 + lh + 7 with 10 for the borders, or the
  // buttons below would leave the space kept for them. Four rows at 16 pixel lines come to 342.
  const int frameHeight = g_presetRows * (60 + lh + 7) + 10;
  ThumbnailSheetEvents events;
  events.captions = &BackgroundPresetNames;
  events.activate = [](int) { LoadSelectedPreset(false); };
  events.busy = [] { return PreviewRenderFlag != 0; };
  CreateThumbnailSheet(BackgroundBrowser, w, "ThumbFrame", "dThumbScroll",
                       {left, y, frameWidth, frameHeight, left + frameWidth, y, scrollWidth, frameHeight}, events);
  y += frameHeight + 6;
  const int third = (width - 8) / 3;
  // The gadgets of this panel are in neither tracked list, because they stay while modes and pages
  // change and last as long as the dialog.
  CreateButtonGadget(w, CmdSavePreset, left, y, third, lh + 6, g_main[5], ButtonStylePush, 0, "", "");
  g_loadPreset = CreateButtonGadget(w, CmdLoadPreset, left + third + 4, y, third, lh + 6, g_main[6], ButtonStylePush, 0, "", "");
  g_deletePreset = CreateButtonGadget(w, CmdDeletePreset, left + 2 * (third + 4), y, third, lh + 6, g_main[7],
                                      ButtonStylePush, 0, "", "");
  y += lh + 12;
  CreateButtonGadget(w, CmdTakeSuns, left, y, 0, lh + 4, g_main[8],
                     ButtonStyleCheckBox | (PresetTakesSunLights ? ButtonStyleChecked : 0), 0, "", "");
  y += lh + 6;
  CreateButtonGadget(w, CmdPresetKeys, left, y, 0, lh + 4, g_main[9],
                     ButtonStyleCheckBox | (PresetWithKeys ? ButtonStyleChecked : 0), 0, "", "");
}

// The preset commands; false for another command.
bool HandlePresetCommand(int command) {
  switch (command) {
    case CmdSavePreset: SavePresetAs(); return true;
    case CmdLoadPreset: LoadSelectedPreset(true); return true;
    case CmdDeletePreset: DeleteSelectedPreset(); return true;
    case CmdPresetFolder: ChooseLibraryBrowserFolder(g_presets, Host(), g_main[2]); return true;
    case CmdPresetRecent: ShowLibraryBrowserRecentFolders(g_presets, Host()); return true;
    case CmdTakeSuns:
    case CmdPresetKeys: {
      // These two options affect how presets are handled and not the scene, so neither
      // SceneModified nor a preview refresh is set.
      std::int16_t& option = command == CmdTakeSuns ? PresetTakesSunLights : PresetWithKeys;
      option = option ? 0 : 1;
      return true;
    }
    default: return false;
  }
}

// Builds the three panels from left to right, then the close button and the mode part. With 8
// pixel characters the left panel spans 8 to 224, the middle one starts at 232 and the right one
// at 232 + 16 + 240 + 8 = 496.
void BuildControls(int contentHeight) {
  const WindowId w = Host();
  const int cw = Cw(), lh = Lh();
  const int top = lh / 2;
  // Left panel: visibility, mode and the mode part.
  CreateLabelGadget(w, cw, top, 27 * cw, contentHeight, "", AlignLeft, LabelStyleFramed);
  g_visibleGadget = CreateButtonGadget(w, CmdVisible, 2 * cw, top + lh / 2, 0, lh + 4, g_main[10],
                     ButtonStyleCheckBox | (BackgroundShown() ? ButtonStyleChecked : 0), 0, "", "");
  g_modeCombo = CreateControl(w, ControlCombo, "d28h1Combo", 0, 2 * cw, top + lh / 2 + lh + 8, 19 * cw, lh + 8, 0);
  SetComboListHeight(g_modeCombo, 3);
  for (int n = 11; n <= 13; ++n) AddItem(g_modeCombo, g_main[std::size_t(n)]);
  ControlEvents mode;
  mode.click = ModeComboClick;
  SetControlEvents(g_modeCombo, mode);
  g_modeLeft = cw + 4;
  g_modeWidth = 27 * cw - 8;
  g_modeTop = top + lh / 2 + 2 * lh + 20;
  // The height left below the mode combo. This and the three values above must be set before
  // BuildModeControls at the end, which lays everything out against them.
  g_panelHeight = contentHeight - (g_modeTop - top);
  // Middle panel: the preview and its settings, the scene helpers.
  const int middle = 29 * cw;
  CreateLabelGadget(w, middle, top, 2 * cw + 240, contentHeight, "", AlignLeft, LabelStyleFramed);
  g_previewLeft = 30 * cw;
  g_previewTop = 2 * top;
  CreatePreviewFrame();
  // Counts the full 180 pixels even when the small preview is shown, so the controls below keep
  // their place when the resolution is toggled.
  int y = g_previewTop + 180 + 8;
  g_previewCombo = CreateControl(w, ControlCombo, "ComboSkyPrevMode", 0, g_previewLeft, y, 168 - cw, lh + 8, 0);
  SetComboListHeight(g_previewCombo, 6);
  for (int n = 14; n <= 19; ++n) AddItem(g_previewCombo, g_main[std::size_t(n)]);
  SetSelectedIndex(g_previewCombo, std::clamp<int>(SkyPreviewMode, 0, 5));
  ControlEvents previewMode;
  previewMode.click = [] {
    const int selected = SelectedIndex(g_previewCombo);
    if (PreviewRenderFlag || selected < 0 || selected > 5 || selected == SkyPreviewMode) {
      SetSelectedIndex(g_previewCombo, SkyPreviewMode);
      return;
    }
    SkyPreviewMode = std::int16_t(selected);
    PreviewRefreshPending = 0xff;
  };
  SetControlEvents(g_previewCombo, previewMode);
  const int group = GetFreeRadioGroupNumber(w);
  const int qx = g_previewLeft + 168;
  for (int k = 0; k < 5; ++k) {
    // Three quality buttons fill the first row and two the second; the free third place of the
    // second row takes the magnifier button.
    const int row = k < 3 ? 0 : 1, column = k < 3 ? k : k - 3;
    const std::string name = QualityPictures[std::size_t(k)];
    const int id = CreateButtonGadget(w, QualityIds[std::size_t(k)], qx + column * 24, y + row * 23, 24, 22, "",
                                      ButtonStyleImage | ButtonStyleRadio | (PreviewQuality == k ? ButtonStyleChecked : 0),
                                      group, name, "d" + name);
    GadgetTooltip[id] = g_main[std::size_t(20 + k)];
  }
  // The magnifier shows what a click does: "+" enlarges the small preview.
  g_resolutionButton = CreateButtonGadget(w, CmdResolution, qx + 2 * 24 + 1, y + 23, 21, 21, "", ButtonStyleImage, 0,
                                          PreviewResolution ? "lupep.bmp" : "lupen.bmp",
                                          PreviewResolution ? "dlupep.bmp" : "dlupen.bmp");
  y += 2 * 23 + 8;
  g_previewButton = CreateButtonGadget(w, CmdPreview, g_previewLeft, y, 8 * cw, lh + 6, g_main[25], ButtonStylePush, 0, "", "");
  SetGadgetEnabled(g_previewButton, !AutoPreview);
  g_autoGadget = CreateButtonGadget(w, CmdAuto, g_previewLeft + 9 * cw, y + 2, 0, lh + 4, g_main[26],
                     ButtonStyleCheckBox | (AutoPreview ? ButtonStyleChecked : 0), 0, "", "");
  y += lh + 14;
  g_groundButton = CreateButtonGadget(w, CmdGround, g_previewLeft, y, 14 * cw, lh + 6, g_main[27], ButtonStylePush, 0, "", "");
  SetGadgetEnabled(g_groundButton, !AnyGridPlane());
  g_cameraButton = CreateButtonGadget(w, CmdCamera, g_previewLeft + 14 * cw + 8, y, 14 * cw, lh + 6, g_main[28],
                                      ButtonStylePush, 0, "", "");
  y += lh + 12;
  CreateSeparatorGadget(w, g_previewLeft, y, 240);
  y += 8;
  g_layerOnlyGadget = CreateButtonGadget(w, CmdLayerOnly, g_previewLeft, y, 0, lh + 4, g_tabs[8],
                     ButtonStyleCheckBox | (PreviewCurrentLayerOnly ? ButtonStyleChecked : 0), 0, "", "");
  // Right panel: the preset library.
  const int right = middle + 2 * cw + 240 + cw;
  CreateLabelGadget(w, right, top, PresetPanelWidth() + 2 * cw, contentHeight, "", AlignLeft, LabelStyleFramed);
  BuildPresetPanel(right + cw, 2 * top, PresetPanelWidth(), top + contentHeight);
  CreateButtonGadget(w, CmdClose, cw, top + contentHeight + lh / 2, 31 * cw + 240 + PresetPanelWidth() + 3 * cw, lh + 6,
                     g_main[29], ButtonStyleDefault, 0, "", "");
  BuildModeControls();
}

}  // namespace

void ShowBackgroundEditor() {
  if (g_open) return;
  // The flag is set aside and cleared so that on return it tells whether this editor changed
  // anything. On closing without a change the old value comes back, and an earlier modification is
  // not lost.
  const std::uint8_t modifiedBefore = SceneModified;
  SceneModified = 0;
  GadgetLastEdited = 0;
  // Layer and page are remembered between openings, while the scene may have changed and have
  // fewer layers now, so both are brought into range before anything indexes with them.
  CloudLayerCurrent = std::int16_t(std::clamp<int>(CloudLayerCurrent, 0, CloudLayerLast));
  BackgroundPage = std::int16_t(std::clamp<int>(BackgroundPage, 0, 6));
  LoadTexts();
  const int cw = Cw(), lh = Lh();
  // Taller than the pages need at the default font, so the fog page fits.
  const int contentHeight = 36 * lh + 9 * (lh / 2) + 92;
  const int width = 31 * cw + 240 + 2 * cw + PresetPanelWidth() + 3 * cw;
  const int height = lh / 2 + contentHeight + 2 * lh + 12;
  const int frame = DialogCaptionAndFrameHeight();
  RegisterDialogHandlers(DialogId, {.paintOver = [](Handle dc) {
    if (PreviewResolution != 0) DrawPreviewFrame(dc);
  },
                                   .menu = SelectRecentBackgroundFolder});
  // If the dialog cannot open, nothing was edited, and the caller's modified flag is restored
  // before leaving.
  if (OpenDialogHost(Host(), DialogId, g_main[1], width, height + frame, MainWindowNumber) == 0) {
    SceneModified = modifiedBefore;
    return;
  }
  CurrentDialogId = DialogId;
  // Must be set before the controls and the loop run, since RenderPreview does nothing while it is
  // false. It is also what turns away a second call while the dialog is up.
  g_open = true;
  g_presets.open = true;
  ViewRefreshOnClose = false;
  PreviewRefreshPending = 0;
  BuildControls(contentHeight);
  RunLoop();
  // Cleared first, so that no render can start during the teardown. The mode part goes next, then
  // the three combo and preview controls, and the handles are zeroed so that later calls do not
  // take them for living gadgets.
  g_open = false;
  DeleteModeControls();
  CloseLibraryBrowser(g_presets);
  for (WindowId* control : {&g_preview, &g_modeCombo, &g_previewCombo})
    if (*control != 0) {
      DestroyControl(*control);
      *control = 0;
    }
  g_loadPreset = g_deletePreset = 0;
  g_image.clear();
  g_groundButton = g_cameraButton = g_previewButton = g_resolutionButton = 0;
  CloseDialogHost(Host(), DialogId, MainWindowNumber);
  CurrentDialogId = 0;
  if (ViewRefreshOnClose) {
    RefreshAfterEdit();
    ModeRefreshRequest = 1;
    PostPaintToAllViewports();
  }
  // Nonzero only through edits made in this dialog. They all become one undo step, however many
  // there were, and SceneModified stays set.
  if (SceneModified) {
    // Every shaded display mode shows the lights the background brought.
    if (!ViewRefreshOnClose) PostPaintToShadedViewports();
    PushUndoStep(GeneralTexts[52]);
  } else if (modifiedBefore) {
    SceneModified = modifiedBefore;
  }
}

void SelectRecentBackgroundFolder(int item) { SelectLibraryBrowserRecentFolder(g_presets, item); }

}  // namespace hv
