// The main window's toolbars and their combos, and the icon bitmaps.
//
// Contents: helpers / icons and pictures / main toolbar / profile editor
// toolbars / time bar / viewport header bars / object-group toolbar /
// combo events

#include "app/toolbars.h"

#include <algorithm>

#include "animation/animation_modes.h"
#include "animation/evaluation.h"
#include "animation/keys.h"
#include "app/defaults.h"
#include "app/layouts.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/startup.h"
#include "app/toolbars_local.h"
#include "core/draw_utils.h"
#include "core/numbers.h"
#include "core/scene.h"
#include "app/toolbar_combos.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "platform/menus.h"
#include "platform/system.h"
#include "render/render_settings.h"
#include "scenetree/side_panel_box.h"
#include "ui/buttons.h"
#include "ui/fields.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"

namespace hv {

// ---- Helpers ---------------------------------------------------------------------

int ZoomListIndex(double zoom) {
  // Finds the first entry at or above the zoom, which relies on the list ascending: with entries
  // 50, 75 and 100 a zoom of 0.6 picks 75. A zoom above all of them gets the last entry.
  for (int i = 0; i < int(ZoomPercentages.size()); ++i)
    if (ZoomPercentages[i] / 100.0 >= zoom) return i;
  return int(ZoomPercentages.size()) - 1;
}

namespace {

std::string NumberText(int n) { return std::to_string(n); }

// The button of a command from the toolbar table, with its bitmap pair
// "B<n>.BMP" / "DB<n>.BMP" (n = command - 1000) and its tooltip.
int TableButton(int command, int x, int y, int width, int height, int style, int radioGroup,
                const std::string& tooltip) {
  // Command 1003 gives "B3.BMP" and "DB3.BMP".
  const std::string number = NumberText(command - 1000);
  const int id = CreateButtonGadget(MainWindow, command, x, y, width, height, "", style,
                                    radioGroup, "B" + number + ".BMP", "DB" + number + ".BMP");
  if (id == 0) return 0;
  // This entry is how the time-bar, enabling and deleting code finds the button again from its
  // command. A command beyond the table still gets a button, but no entry.
  if (command < int(GadgetOfCommand.size())) GadgetOfCommand[command] = std::int16_t(id);
  GadgetTooltip[id] = tooltip;
  return id;
}

// The entry is cleared even if the gadget is no longer in use, so the command cannot later lead to
// another gadget that was given the same id.
void DeleteCommandButton(int command) {
  if (command < 0 || command >= int(GadgetOfCommand.size())) return;
  const int id = GadgetOfCommand[command];
  if (id != 0 && GadgetInUse[id] != 0) DeleteGadget(id);
  GadgetOfCommand[command] = 0;
}

// Takes a pointer to any integer type because some gadget ids are kept in 16-bit variables and
// others in wider ones. The variable ends at 0 whether or not a gadget was deleted.
void DeleteGadgetWord(auto* word) {
  if (*word != 0 && GadgetIdInRange(*word) && GadgetInUse[*word] != 0) DeleteGadget(*word);
  *word = 0;
}

// Moves a gadget (fields with their caption, value box and arrows) by dx, dy.
void MoveGadgetBy(int id, int dx, int dy) {
  // An id of an absent gadget or a zero move returns early, which spares callers the test and
  // avoids a needless repaint.
  if (!GadgetIdInRange(id) || (dx == 0 && dy == 0)) return;
  const WindowId window = GetGadgetWindow(id);
  // The old place is invalidated before the coordinates change and the new place after, otherwise
  // the gadget would leave its former image behind.
  if (window > 0) InvalidateGadget(window, id);
  auto shift = [id](auto& table, int d) { table[id] = std::int16_t(table[id] + d); };
  shift(GadgetLeft, dx);
  shift(GadgetRight, dx);
  shift(GadgetTop, dy);
  shift(GadgetBottom, dy);
  const int kind = GadgetKind[id];
  // These kinds keep separate coordinates for the caption, the value box and the stepper arrows.
  // They have to move with the outer rectangle, or the field would be drawn and clicked in two
  // different places. Caption and value box have only horizontal coordinates here; the arrows have
  // both.
  if (kind == GadgetKindNumberField || kind == GadgetKindValueField ||
      kind == GadgetKindTextField) {
    shift(GadgetCaptionLeft, dx);
    shift(GadgetCaptionRight, dx);
    shift(GadgetValueLeft, dx);
    shift(GadgetValueRight, dx);
    GadgetRecord& r = GadgetRecords[id];
    r.stepperLeft += dx;
    r.stepperRight += dx;
    r.upArrowTop += dy;
    r.upArrowBottom += dy;
    r.downArrowTop += dy;
    r.downArrowBottom += dy;
  }
  if (window > 0) InvalidateGadget(window, id);
}

// Turns an absolute position into a shift, so that the parts of a field move along with it through
// MoveGadgetBy.
void PlaceGadget(int id, int left, int top) {
  if (!GadgetIdInRange(id)) return;
  MoveGadgetBy(id, left - GadgetLeft[id], top - GadgetTop[id]);
}

// Ignores ids that are out of range or not in use, so callers can pass the buttons of a viewport
// that has none.
void SetHidden(int id, bool hidden) {
  if (!GadgetIdInRange(id) || GadgetInUse[id] == 0) return;
  if (hidden) HideGadget(id);
  else ShowGadget(id);
}

}  // namespace

// Overwrites whatever character was typed with 32, the space. CreateToolbarCombo attaches this to
// every combo it makes.
void ComboBox_KeyPress(int* keyCode) {
  if (keyCode != nullptr) *keyCode = 32;
}

// ---- Icons and pictures ----------------------------------------------------------------

const std::array<const char*, ObjectIconCount> ObjectIconFiles = {
    "obsel_ob.bmp",   "obsel_cam.bmp",  "obsel_bkg.bmp",     "obsel_lgt.bmp",  "obsel_pla.bmp",
    "obsel_f.bmp",    "obsel_cyl.bmp",  "obsel_cle.bmp",     "obsel_nurb.bmp", "obsel_fire.bmp",
    "obsel_bone.bmp", "obselarealgt.bmp", "obselhand.bmp",   "obselsel.bmp",   "obselself.bmp",
    "maticon.bmp",    "matref.bmp",     "obsel_fuv.bmp",     "obselselfuv.bmp", "obselsd.bmp",
    "obselsduv.bmp",  "hv.bmp",         "hr.bmp"};

// Returns a new bitmap handle that the caller owns and must delete, or 0 if the file cannot be
// opened, read or delivered with three bytes per pixel.
Handle LoadBitmapHandle(const std::string& path) {
  const ImageSource source = OpenImageSource(path);
  if (source == 0) return 0;
  ImageBuffer image;
  const bool read = ReadBmp(source, 24, &image);
  // The source is closed before the result is tested, so a failed read does not leave it open.
  CloseImageSource(source);
  if (!read || image.bytesPerPixel != 3) return 0;
  return RgbToBitmap(image.pixels.data(), image.width, image.height);
}

// Row 0 holds the normal icons and row 1 those from the files with a "d" in front. A handle
// already in the slot is deleted first, so the icons can be loaded again without leaking; a
// missing file leaves 0.
void LoadObjectIcons() {
  for (int i = 0; i < ObjectIconCount; ++i) {
    for (int row = 0; row < 2; ++row) {
      Handle& icon = ObjectIcons[row][i];
      if (icon != 0) DeleteObject(icon);
      const std::string path = IconFolder + (row == 0 ? "" : "d") + ObjectIconFiles[i];
      icon = FileExists(path) ? LoadBitmapHandle(path) : 0;
    }
  }
}

void LoadMenuPictures() {
  // The first number is the slot in MenuPictures. The slots run 0 to 10 and 20 to 23, so that
  // table needs at least 24 entries, and the slots between are not touched here.
  static const std::array<std::pair<int, const char*>, 15> pictures = {{
      {0, "Primitives.bmp"}, {1, "Mbox.bmp"},      {2, "MaSphere.bmp"},   {3, "MaDisc.bmp"},
      {4, "MaCylClose.bmp"}, {5, "MaCylOpen.bmp"}, {6, "MaEllipsoid.bmp"}, {7, "MaCone.bmp"},
      {8, "MaTCone.bmp"},    {9, "MaTorus.bmp"},   {10, "MaHyperbo.bmp"}, {20, "N_AddRowL.bmp"},
      {21, "N_AddRowR.bmp"}, {22, "N_AddRowU.bmp"}, {23, "N_AddRowD.bmp"},
  }};
  for (const auto& [index, name] : pictures) {
    Handle& picture = MenuPictures[index];
    if (picture != 0) DeleteObject(picture);
    const std::string path = IconFolder + name;
    picture = FileExists(path) ? LoadBitmapFile(path) : 0;
  }
}

// Each handle is set to 0 after deletion, so a second call, or a later load into the same slot,
// does not delete it twice.
void FreeToolbarBitmaps() {
  for (auto& row : ObjectIcons)
    for (Handle& icon : row) {
      if (icon != 0) DeleteObject(icon);
      icon = 0;
    }
  for (Handle& picture : MenuPictures) {
    if (picture != 0) DeleteObject(picture);
    picture = 0;
  }
}

// ---- Main toolbar --------------------------------------------------------------------------

namespace {

// A step of 30 puts 28-pixel buttons 2 pixels apart, and a step of 42 after such a button leaves a
// gap of 14 between groups. The steps from 408 to 450 and from 450 to 492 belong to the two
// 40-pixel buttons, again 2 pixels apart.
constexpr std::array<int, 21> RowOneOffsets = {0,   30,  60,  90,  120, 162, 204, 234, 264, 294, 336,
                                               366, 408, 450, 492, 522, 552, 582, 612, 654, 684};
// The same spacing for the eight mode buttons, with wider gaps after the fifth and the seventh.
constexpr std::array<int, 8> RowTwoOffsets = {0, 30, 60, 90, 120, 162, 192, 234};

// The mode buttons' commands by editor mode (0 for modes without one).
int ModeButtonCommand(int mode) {
  // Modes 5 and 8 never get here, because BuildMainToolbar sends them to the profile toolbars.
  switch (mode) {
    case 1: return 1003;
    case 2: return 1006;
    case 3: return 1004;
    case 4: return 1005;
    case 6: return 1002;
    case 7: return 1028;
    case 9: return 1038;
    case 10: return 1047;
    default: return 0;
  }
}

// Centres a height of one and a half lines in the 30 pixels that start at y = 34. With a line
// height of 16 the height is 24, so the top is (30 - 24) / 2 + 34 = 37.
int ComboTop() { return (30 - (UiLineHeight + UiLineHeight / 2)) / 2 + 34; }

// The snap and grid switches of the second row: a picture button in a
// radio group of its own, which the dispatcher handles under the command's
// own number.
int CreateSwitchButton(int command, int x, bool on, const char* picture, const char* disabledPicture,
                       const std::string& tooltip) {
  const int id = CreateButtonGadget(MainWindow, command, x, 39, 21, 21, "",
                                    ButtonStyleImage | ButtonStyleRadio | (on ? ButtonStyleChecked : 0),
                                    GetFreeRadioGroupNumber(MainWindow), picture, disabledPicture);
  // These commands are not created through TableButton, so their table entries are written here,
  // and DeleteMainToolbarGadgets clears them by hand.
  GadgetOfCommand[command] = std::int16_t(id);
  MenuItemOfCommand[command] = command;
  if (id != 0) GadgetTooltip[id] = tooltip;
  return id;
}

// Builds both rows from left to right and then the time bar. LanguageTexts is one shared buffer
// that each section read overwrites, so the gadgets of a section must be created before the next
// section is read.
void BuildMainToolbarGadgets(int mode) {
  const bool opened = OpenLanguageFile();
  MoveToLanguageSection(24);
  ReadLanguageTexts(1, 23);
  const std::string modellingCaption = LanguageTexts[1];
  const std::string animationCaption = LanguageTexts[2];

  // The tool panel's pair: the modelling state and the animation.
  const int panelGroup = GetFreeRadioGroupNumber(MainWindow);
  // The two buttons share a radio group, and the frame decides which starts checked: frame 0 is
  // the modelling state, any later frame the animation.
  const int panelStyle = ButtonStyleImage | ButtonStyleRadio;
  ModellingButton = std::int16_t(CreateButtonGadget(
      MainWindow, ModellingCommand, 2, 3, ToolPanelWidth - 4, 28, modellingCaption,
      panelStyle | (CurrentFrame == 0 ? ButtonStyleChecked : 0), panelGroup, "modell.bmp",
      "dmodell.bmp"));
  AnimationButton = CreateButtonGadget(
      MainWindow, AnimationCommand, 2, 35, ToolPanelWidth - 4, 28, animationCaption,
      panelStyle | (CurrentFrame > 0 ? ButtonStyleChecked : 0), panelGroup, "anim.bmp",
      "danim.bmp");

  // Row 1: files, editors and generators.
  const int x0 = ToolPanelWidth + 8;
  // Entries 1 and 2 of this section are the panel captions, so the tooltip of button r is entry r
  // + 2, from 3 up to 23. Buttons 13 and 14 are the wide ones allowed for in RowOneOffsets.
  for (int r = 1; r <= 21; ++r) {
    const int width = (r == 13 || r == 14) ? 40 : 28;
    TableButton(ToolbarCommandTable[0][r], x0 + RowOneOffsets[r - 1], 3, width, 28,
                ButtonStyleImage, 0, LanguageTexts[r + 2]);
  }

  // Row 2: the modes, the deformer display, rendering, undo and redo.
  MoveToLanguageSection(25);
  // From here the tooltip index is r - 21: entries 1 to 8 for the modes, 9 for the deformer toggle
  // and 10 to 13 for buttons 31 to 34. Undo and redo share 14 and 15 with their list buttons.
  ReadLanguageTexts(1, 24);
  const int modeGroup = GetFreeRadioGroupNumber(MainWindow);
  const int checkedCommand = ModeButtonCommand(mode);
  // The mode buttons share one radio group, so checking one releases the others.
  for (int r = 22; r <= 29; ++r) {
    const int command = ToolbarCommandTable[0][r];
    const int style = ButtonStyleImage | ButtonStyleRadio |
                      (command == checkedCommand ? ButtonStyleChecked : 0);
    TableButton(command, x0 + RowTwoOffsets[r - 22], 35, 28, 28, style, modeGroup,
                LanguageTexts[r - 21]);
  }
  // A toggle in a group of its own, checked while the display is off.
  TableButton(ToolbarCommandTable[0][30], x0 + 262, 35, 14, 28,
              ButtonStyleImage | ButtonStyleRadio | (DeformerDisplayOn == 0 ? ButtonStyleChecked : 0),
              GetFreeRadioGroupNumber(MainWindow), LanguageTexts[9]);
  for (int r = 31; r <= 34; ++r)
    TableButton(ToolbarCommandTable[0][r], x0 + 288 + 30 * (r - 31), 35, 28, 28, ButtonStyleImage,
                0, LanguageTexts[r - 21]);
  // The four ids are kept apart from GadgetOfCommand as well, so both copies have to be cleared on
  // deletion.
  UndoButton = TableButton(ToolbarCommandTable[0][35], x0 + 420, 35, 28, 28, ButtonStyleImage, 0,
                           LanguageTexts[14]);
  // The narrow list button starts where the undo button ends: 420 + 28 = 448. Redo follows in the
  // same way at 461 and 489.
  UndoListButton = TableButton(ToolbarCommandTable[0][36], x0 + 448, 35, 13, 28,
                               ButtonStyleImage, 0, LanguageTexts[14]);
  RedoButton = TableButton(ToolbarCommandTable[0][37], x0 + 461, 35, 28, 28, ButtonStyleImage, 0,
                           LanguageTexts[15]);
  RedoListButton = TableButton(ToolbarCommandTable[0][38], x0 + 489, 35, 13, 28,
                               ButtonStyleImage, 0, LanguageTexts[15]);

  // The zoom of the axis views always equals a list entry.
  const int yc = ComboTop();
  int x = x0 + 516;
  std::vector<std::string> zoomItems;
  for (int percent : ZoomPercentages) zoomItems.push_back(NumberText(percent) + "%");
  const int zoomIndex = ZoomListIndex(AxisViewZoom);
  ZoomComboSelection = zoomIndex;
  ZoomCombo = ZoomComboWindow = CreateToolbarCombo("ZoomCombo", x, yc, 7 * UiCharWidth, 15,
                                                   LanguageTexts[16], zoomItems, zoomIndex,
                                                   [] { ZoomCombo_Click(); });
  // Raises a zoom that lies between two entries to the larger one, and cuts one above the list to
  // the last entry, so that the views agree with what the combo shows.
  AxisViewZoom = ZoomPercentages[ZoomListIndex(AxisViewZoom)] / 100.0;

  x += 9 * UiCharWidth;
  SnapButton = CreateSwitchButton(SnapCommand, x, SnapOn != 0, "snap.bmp", "dsnap.bmp", LanguageTexts[17]);
  x += 22;
  // The list order is the value of SnapMode: two plain entries at 0 and 1, then four pairs of 2D
  // and 3D at 2 to 9. Since VPSnapCombo_Click stores the index directly, an entry added or moved
  // here changes what the stored modes mean.
  std::vector<std::string> snapItems = {LanguageTexts[18], LanguageTexts[19]};
  for (int k = 20; k <= 23; ++k) {
    snapItems.push_back(LanguageTexts[k] + " 2D");
    snapItems.push_back(LanguageTexts[k] + " 3D");
  }
  VPSnapCombo = CreateToolbarCombo("VPSnapCombo", x, yc, 12 * UiCharWidth, 12, LanguageTexts[17],
                                   snapItems, std::clamp<int>(SnapMode, 0, 9),
                                   [] { VPSnapCombo_Click(); });

  x += 14 * UiCharWidth;
  GridButton = CreateSwitchButton(GridCommand, x, GridOn != 0, "rast.bmp", "drast.bmp", LanguageTexts[24]);
  x += 22;
  // The value in the notation the dispatcher writes back after an edit.
  GridWidthField = std::int16_t(CreateAlignedNumberFieldGadget(
      MainWindow, GridWidthCommand, 0, 0, 5, x, 0, (26 - UiLineHeight) / 2 + 35, "",
      FormatReal(GridWidth, 1), 5));
  // Like the switches, the field is not created through TableButton and needs its command entries
  // written here.
  GadgetOfCommand[GridWidthCommand] = GridWidthField;
  MenuItemOfCommand[GridWidthCommand] = GridWidthCommand;

  // The time bar comes last because it reads its own section into LanguageTexts, and nothing after
  // this line needs the tooltips of this one.
  BuildTimeBar(1);
  if (opened) CloseLanguageFile();
}

void DeleteMainToolbarGadgets() {
  DeleteGadgetWord(&ModellingButton);
  DeleteGadgetWord(&AnimationButton);
  for (int r = 1; r <= ToolbarColumnLength[0]; ++r) DeleteCommandButton(ToolbarCommandTable[0][r]);
  // DeleteCommandButton cleared only the command table; these copies would still hold the ids of
  // deleted gadgets.
  UndoButton = UndoListButton = RedoButton = RedoListButton = 0;
  DestroyToolbarControl(&ZoomCombo);
  // ZoomComboWindow is a second copy of the id, which DestroyToolbarControl does not know about.
  ZoomComboWindow = 0;
  DestroyToolbarControl(&VPSnapCombo);
  DeleteGadgetWord(&SnapButton);
  DeleteGadgetWord(&GridButton);
  DeleteGadgetWord(&GridWidthField);
  // These three gadgets were deleted through their own variables, so the command table still
  // points at them until it is cleared here.
  GadgetOfCommand[SnapCommand] = GadgetOfCommand[GridCommand] = 0;
  GadgetOfCommand[GridWidthCommand] = 0;
  BuildTimeBar(0);
}

// ---- Profile editor toolbars ----------------------------------------------------------------

struct ProfileButton {
  // The position of a button within the profile toolbar, in pixels from the window's corner.
  int command, x, y;
};

// Mode 5 takes table column 1 and language section 27, the other profile mode column 2 and section
// 28.
void BuildProfileToolbar(int mode) {
  const bool extrusion = mode == 5;
  const int column = extrusion ? 1 : 2;
  static const std::array<ProfileButton, 4> extrusionButtons = {
      {{1015, 2, 3}, {1016, 32, 3}, {1014, 76, 3}, {1018, 14, 35}}};
  static const std::array<ProfileButton, 5> latheButtons = {
      {{1045, 2, 3}, {1015, 32, 3}, {1017, 62, 3}, {1014, 106, 3}, {1018, 14, 35}}};
  const bool opened = OpenLanguageFile();
  MoveToLanguageSection(extrusion ? 27 : 28);
  // The column length also indexes the position arrays, so it must not exceed 4 for the extrusion
  // or 5 for the lathe. The rows there have to stand in the order of the command table, which
  // supplies the command that TableButton receives.
  const int count = ToolbarColumnLength[column];
  ReadLanguageTexts(1, count);
  for (int r = 1; r <= count; ++r) {
    const ProfileButton& b = extrusion ? extrusionButtons[r - 1] : latheButtons[r - 1];
    TableButton(ToolbarCommandTable[column][r], b.x, b.y, 28, 28, ButtonStyleImage, 0,
                LanguageTexts[r]);
  }
  if (opened) CloseLanguageFile();
}

// Must be given the mode the toolbar was built for, as the mode alone selects the column of
// commands to delete.
void DeleteProfileToolbar(int mode) {
  const int column = mode == 5 ? 1 : 2;
  for (int r = 1; r <= ToolbarColumnLength[column]; ++r)
    DeleteCommandButton(ToolbarCommandTable[column][r]);
}

}  // namespace

// Modes 5 and 8 have a small toolbar of their own and no time bar. All other modes share the main
// toolbar, which builds and deletes the time bar with it.
void BuildMainToolbar(int mode, int create) {
  if (mode == 5 || mode == 8) {
    if (create != 0) BuildProfileToolbar(mode);
    else DeleteProfileToolbar(mode);
    return;
  }
  if (create != 0) BuildMainToolbarGadgets(mode);
  else DeleteMainToolbarGadgets();
}

// ---- Time bar ----------------------------------------------------------------------------------

namespace {

// The top of the 22-pixel buttons and the top of the frame field, which differ so that both are
// centred on one line.
struct TimeBarRows {
  int buttonY = 0;
  int fieldY = 0;
};

// The four cells for the present client size and where the buttons and
// the frame field sit in them.
TimeBarRows ComputeTimeBarCells() {
  // Without a main window the size is 0 x 0, and the viewport area alone then decides the bottom
  // edge.
  const SizeI client = MainWindow != 0 && WindowExists(MainWindow) ? ClientSize(MainWindow) : SizeI{};
  int areaLeft, areaTop, areaWidth, areaHeight;
  GetViewportArea(&areaLeft, &areaTop, &areaWidth, &areaHeight);
  // In a client area too low for the viewports the bar stays below them instead of moving up over
  // them.
  const int bottom = std::max(client.height, areaTop + areaHeight + BottomBandHeight);
  const int right = client.width;
  const int uc = UiCharWidth, ul = UiLineHeight;
  // The cell is as high as the taller of a text field and a 22-pixel button, plus one pixel above
  // and below.
  const int h = std::max(ul + 4, 22) + 2;
  int s = 100;
  // The frame cell holds eight 22-pixel buttons (176), a gap of five characters and 6 pixels for
  // the field, and 2 pixels of border, hence 184. In the same way 74 is 22 + 22 + 14 + 14 + 2, and
  // 187 is 8 x 22 + 9 + 2.
  const int a = 5 * uc + 184;
  const int needed = ToolPanelWidth + s + a + 74 + 187 + 4 * uc + 26;
  // Only the slider cell takes up spare width. In a narrower window it stays at 100 and the cells
  // to its right run past the edge.
  if (needed < right) s += right - needed;

  const int t = bottom - BottomBandHeight + 2;
  TimeBarRows rows;
  // The lower of the two is centred on the other. With a line height of 14 the buttons start at t
  // + 4 and the field at t + 6; with 20 the field starts at t + 4 and the buttons at t + 5.
  if (ul + 4 < 22) {
    rows.buttonY = t + 4;
    rows.fieldY = (18 - ul) / 2 + t + 4;
  } else {
    rows.fieldY = t + 4;
    rows.buttonY = (ul - 18) / 2 + t + 4;
  }
  const int top = std::min(rows.buttonY, rows.fieldY) - 1;
  const std::array<int, 4> widths = {s, a, 74, 187};
  int left = ToolPanelWidth + 26;
  for (int c = 0; c < 4; ++c) {
    TimeBarCell& cell = TimeBarCells[c];
    cell.Left = left;
    cell.Right = left + widths[c] - 1;
    cell.Top = top;
    cell.Bottom = top + h - 1;
    cell.Width = widths[c];
    cell.Height = h;
    // Right is the last pixel inside the cell, so this leaves a gap of exactly one character
    // width.
    left = cell.Right + uc + 1;
  }
  return rows;
}

// Uses the same inset as the creation in BuildTimeBarGadgets; the two must be changed together or
// the slider jumps at the first resize.
void PlaceFrameSlider() {
  const TimeBarCell& cell = TimeBarCells[0];
  MoveToolbarControl(NaviFrameSlider, cell.Left + 1, cell.Top + 1, cell.Width - 2, cell.Height - 3);
}

// Column 3 of the table holds the time bar, with r counted from 1: 1 to 8 frame buttons, 9 to 12
// playback, 13 to 20 keys and forced tracks.
int TimeBarCommand(int r) { return ToolbarCommandTable[3][r]; }

void BuildTimeBarGadgets() {
  // The cells must be computed first, because every position below is taken from TimeBarCells.
  const TimeBarRows rows = ComputeTimeBarCells();
  const bool opened = OpenLanguageFile();
  MoveToLanguageSection(26);
  ReadLanguageTexts(1, 21);
  AnimationEditorButton = std::int16_t(CreateButtonGadget(
      MainWindow, AnimationEditorCommand, ToolPanelWidth + 2, rows.buttonY, 22, 22, "",
      ButtonStyleImage, 0, "b11.bmp", "db11.bmp"));
  GadgetOfCommand[AnimationEditorCommand] = AnimationEditorButton;
  if (AnimationEditorButton != 0) GadgetTooltip[AnimationEditorButton] = LanguageTexts[1];

  const TimeBarCell& sliderCell = TimeBarCells[0];
  // The range starts at 1 and covers at least 100 frames. In the modelling state, frame 0, the
  // slider is therefore created at 1.
  NaviFrameSlider = CreateFrameSliderControl(sliderCell.Left + 1, sliderCell.Top + 1,
                                             sliderCell.Width - 2, sliderCell.Height - 3, 1,
                                             std::max<int>(LastFrame, 100), CurrentFrame);
  if (NaviFrameSlider != 0) {
    // Dragged or stepped by the user, the slider moves the frame.
    ControlEvents events;
    // The same handler serves the finished movement and the dragging, so the frame follows while
    // the thumb is still held.
    events.scroll = events.scrolling = [](int value) { FrameSliderMoved(value); };
    SetControlEvents(NaviFrameSlider, events);
  }

  const TimeBarCell& frame = TimeBarCells[1];
  for (int r = 1; r <= 8; ++r) {
    // After the fourth button a gap of five characters and 6 pixels is left for the frame field.
    // With 8-pixel characters the fourth button starts at 67 and the fifth at 135 from the cell's
    // left.
    const int x = frame.Left + 1 + 22 * (r - 1) + (r >= 5 ? 5 * UiCharWidth + 6 : 0);
    TableButton(TimeBarCommand(r), x, rows.buttonY, 22, 22, ButtonStyleImage, 0,
                LanguageTexts[r + 1]);
  }
  const TimeBarCell& play = TimeBarCells[2];
  const int image = ButtonStyleImage | ButtonStyleRadio;
  // Buttons 9 and 10 each get a radio group of their own, so they are checked independently of
  // each other. The two after them share a group, because only one play mode can hold at a time.
  TableButton(TimeBarCommand(9), play.Left + 1, rows.buttonY, 22, 22, image,
              GetFreeRadioGroupNumber(MainWindow), LanguageTexts[10]);
  TableButton(TimeBarCommand(10), play.Left + 23, rows.buttonY, 22, 22, image,
              GetFreeRadioGroupNumber(MainWindow), LanguageTexts[11]);
  const int playGroup = GetFreeRadioGroupNumber(MainWindow);
  TableButton(TimeBarCommand(11), play.Left + 45, rows.buttonY, 14, 22,
              image | (PlayMode == 1 ? ButtonStyleChecked : 0), playGroup,
              LanguageTexts[12]);
  TableButton(TimeBarCommand(12), play.Left + 59, rows.buttonY, 14, 22,
              image | (PlayMode == 2 ? ButtonStyleChecked : 0), playGroup,
              LanguageTexts[13]);

  // Offset 89 is the end of the first four buttons, 1 + 4 x 22, so the field fills the gap left
  // between the fourth and fifth.
  FrameField = CreateTextFieldGadget(MainWindow, FrameFieldCommand, 0, 0, 5, 5, frame.Left + 89,
                                     0, rows.fieldY, "", NumberText(CurrentFrame),
                                     GadgetKindValueField, CharSetNumber);

  // The key cell: set a key, then the forced tracks, each a toggle.
  const TimeBarCell& key = TimeBarCells[3];
  TableButton(TimeBarCommand(13), key.Left + 1, rows.buttonY, 22, 22, ButtonStyleImage, 0,
              LanguageTexts[14]);
  // Listed in button order, not in bit order: the second button tests bit value 4 and the third 2.
  // The last two are flags of their own outside the mask.
  const std::array<bool, 7> forced = {
      (ForcedTrackMask & 1u) != 0,  (ForcedTrackMask & 4u) != 0, (ForcedTrackMask & 2u) != 0,
      (ForcedTrackMask & 32u) != 0, (ForcedTrackMask & 8u) != 0, ForceTrackChildren != 0,
      ForceTrackTree != 0};
  // Seven independent toggles, set 9 pixels apart from the key button: the first starts at offset
  // 32, and the last ends one pixel before the cell's right border.
  for (int r = 14; r <= 20; ++r)
    TableButton(TimeBarCommand(r), key.Left + 1 + 22 * (r - 13) + 9, rows.buttonY, 22, 22,
                image | (forced[r - 14] ? ButtonStyleChecked : 0),
                GetFreeRadioGroupNumber(MainWindow), LanguageTexts[r + 1]);
  if (opened) CloseLanguageFile();
  UpdateFrameSlider();
}

void ReplaceTimeBarGadgets() {
  // Copied before ComputeTimeBarCells overwrites the cells, since the shift is the difference
  // between the old and the new frame cell.
  const TimeBarCell oldFrame = TimeBarCells[1];
  ComputeTimeBarCells();
  const int dx = TimeBarCells[1].Left - oldFrame.Left;
  const int dy = TimeBarCells[1].Top - oldFrame.Top;
  // Only the slider cell changes its width with the window, so the frame, play and key cells all
  // move by the same amount and one shift serves all their buttons.
  for (int r = 1; r <= ToolbarColumnLength[3]; ++r)
    MoveGadgetBy(GadgetOfCommand[TimeBarCommand(r)], dx, dy);
  MoveGadgetBy(FrameField, dx, dy);
  // This button stands at a fixed distance from the tool panel, left of the slider, so it moves
  // only vertically.
  MoveGadgetBy(AnimationEditorButton, 0, dy);
  PlaceFrameSlider();
}

void DeleteTimeBarGadgets() {
  DeleteGadgetWord(&AnimationEditorButton);
  // The editor button is not in the column walked below, so its command entry is cleared
  // separately.
  GadgetOfCommand[AnimationEditorCommand] = 0;
  DestroyToolbarControl(&NaviFrameSlider);
  for (int r = 1; r <= ToolbarColumnLength[3]; ++r) DeleteCommandButton(TimeBarCommand(r));
  DeleteGadgetWord(&FrameField);
}

// The slider reaches the last frame (a shorter animation keeps the length
// it had, down to 100 frames), marks the render range and ticks more
// sparsely the longer the animation is. Each is written only when it
// changes.
void ShowFrameOnSlider() {
  ScrollSettings range = GetScrollSettings(NaviFrameSlider);
  int maximum = range.maximum;
  // From a maximum of 100, a last frame of 250 raises it to 250. Going down to 150 keeps 250, and
  // going down to 80 brings it back to 100.
  if (maximum < LastFrame) maximum = LastFrame;
  else if (maximum > LastFrame && LastFrame <= 100 && maximum > 100) maximum = 100;
  if (maximum != range.maximum) {
    range.maximum = maximum;
    // The value is brought inside the new range before both are written together, so the slider is
    // never given a value beyond its maximum.
    range.value = std::clamp(range.value, range.minimum, maximum);
    SetScrollSettings(NaviFrameSlider, range);
  }
  int start = 0, length = 0;
  GetSliderSelection(NaviFrameSlider, &start, &length);
  // The selection is a start and a length: a render range of 10 to 50 is start 10, length 40.
  if (start != RenderStartFrame || length != RenderEndFrame - RenderStartFrame)
    SetSliderSelection(NaviFrameSlider, RenderStartFrame, RenderEndFrame - RenderStartFrame);
  if (ScrollValue(NaviFrameSlider) != CurrentFrame) SetScrollValue(NaviFrameSlider, CurrentFrame);
  // The limits belong to the larger step: 499 frames still tick every 10, 500 every 20, 1000 every
  // 50, 5000 every 100 and 10000 every 200.
  const int ticks = LastFrame < 500 ? 10 : LastFrame < 1000 ? 20 : LastFrame < 5000 ? 50 : LastFrame < 10000 ? 100 : 200;
  if (SliderTickFrequency(NaviFrameSlider) != ticks) SetSliderTickFrequency(NaviFrameSlider, ticks);
}

}  // namespace

// Brings the menu item, buttons, field and slider in line with CurrentFrame: at frame 0 they are
// disabled, above it enabled. It may run while parts of the bar do not exist, so each one is
// tested first.
void ShowTimeBarFrameState() {
  const bool on = CurrentFrame > 0;
  if (MainMenuBar != 0)
    EnableMenuItem(MainMenuBar, MenuItemAnimationEditor, MenuByCommand | (on ? MenuEnabled : MenuGrayed));
  const int enabled = on ? 1 : 0;
  if (GadgetIdInRange(AnimationEditorButton) && GadgetInUse[AnimationEditorButton] != 0)
    SetGadgetEnabled(AnimationEditorButton, enabled);
  for (int r = 1; r <= 20; ++r) {
    const int command = TimeBarCommand(r);
    if (command <= 0 || command >= int(GadgetOfCommand.size())) continue;
    const int id = GadgetOfCommand[std::size_t(command)];
    if (GadgetIdInRange(id) && GadgetInUse[id] != 0) SetGadgetEnabled(id, enabled);
  }
  if (GadgetIdInRange(FrameField) && GadgetInUse[FrameField] != 0) SetGadgetEnabled(FrameField, enabled);
  if (NaviFrameSlider != 0) {
    // Skipped at frame 0, which lies below the slider's minimum of 1; the disabled slider keeps
    // its last position.
    if (on) ShowFrameOnSlider();
    EnableWindow(NaviFrameSlider, on);
  }
  if (GadgetIdInRange(FrameField) && GadgetInUse[FrameField] != 0) SetFieldGadgetText(FrameField, std::to_string(CurrentFrame));
  const int mode = on ? AnimationButton : ModellingButton;
  // Selects the panel button that matches the state, and only if it is not yet checked, so
  // repeated calls while frames advance do not select it again.
  if (GadgetIdInRange(mode) && GadgetInUse[mode] != 0 && GadgetChecked[mode] != 1) SelectRadioGadget(mode, 1);
}

// Kind 1 creates the bar, 2 moves the existing one after a change of size and 0 deletes it; other
// values do nothing.
void BuildTimeBar(int kind) {
  switch (kind) {
    case 1: BuildTimeBarGadgets(); break;
    case 2: ReplaceTimeBarGadgets(); break;
    case 0: DeleteTimeBarGadgets(); break;
    default: break;
  }
}

// ---- Viewport header bars ----------------------------------------------------------------------

namespace {

// At least 16 pixels, the height of the maximise button.
int HeaderBand() { return std::max(UiLineHeight, 16); }

// The view and display buttons keep to the room left of the maximise
// button; where there is none they are hidden.
void FitHeaderButton(int id, int right) {
  if (!GadgetIdInRange(id) || GadgetInUse[id] == 0) return;
  const int uc = UiCharWidth;
  // The button needs more than two and a half characters left of the 16-pixel maximise button.
  // With 8-pixel characters and a right edge of 300 it is shown if its left is below 264, and it
  // then ends at its text's end or at 276, whichever comes first.
  if (right - 16 - 2 * uc - uc / 2 > GadgetLeft[id]) {
    const int textRight = GadgetLeft[id] + GetGadgetTextWidth(MainWindow, GadgetCaption[id]);
    GadgetRight[id] = std::int16_t(std::min(right - uc - 16, textRight));
    SetHidden(id, false);
  } else {
    SetHidden(id, true);
  }
}

// The header strip of one viewport in client coordinates. The defaults describe a viewport without
// a window, which counts as not visible.
struct HeaderPlace {
  int left = 0, top = 0, right = 0;
  bool visible = false;
};

HeaderPlace HeaderPlaceOf(int n) {
  HeaderPlace place;
  const WindowId w = ViewportRecords[n].Window;
  if (w == 0 || !WindowExists(w)) return place;
  const RectI c = ToolbarControlRect(w);
  place.left = c.left;
  // The strip lies directly above the viewport's window, so the layout has to leave that height
  // free.
  place.top = c.top - HeaderBand();
  place.right = c.left + c.Width() - 1;
  place.visible = ToolbarControlVisible(w);
  return place;
}

// Aligned to the right edge of the strip and centred in its height. The tooltip is set again too,
// because the viewport may have been maximised or restored since.
void PlaceMaximiseButton(int n, const HeaderPlace& place) {
  const int id = ViewportRecords[n].MaximiseButton;
  if (!GadgetIdInRange(id) || GadgetInUse[id] == 0) return;
  PlaceGadget(id, place.right - 15, place.top + (HeaderBand() - 16) / 2);
  GadgetTooltip[id] = n == MaximisedViewport ? RestoreTooltipText : MaximiseTooltipText;
}

void BuildHeaders() {
  LoadLanguageSection(280, 1, 4);
  const std::string viewCaption = LanguageTexts[1];
  const std::string displayCaption = LanguageTexts[2];
  // Kept in globals because SetMaximiseButtonLook and PlaceMaximiseButton need them later, when
  // LanguageTexts holds another section.
  MaximiseTooltipText = LanguageTexts[3];
  RestoreTooltipText = LanguageTexts[4];
  const Colour captionText = GetSystemColour(ColourCaptionText);
  for (int n = 1; n <= ViewportCount; ++n) {
    const HeaderPlace place = HeaderPlaceOf(n);
    ViewportRecord& r = ViewportRecords[n];
    // Created with width 0; FitHeaderButton then sets the right edge from the caption's width and
    // the room available.
    const int view = CreateButtonGadget(MainWindow, ViewButtonCommand(n), place.left, place.top,
                                        0, HeaderBand(), viewCaption, ButtonStyleFlat, 0, "", "");
    r.ViewButton = std::int16_t(view);
    if (view != 0) {
      SetGadgetColours(view, std::int32_t(UiAccentMid), std::int32_t(captionText), 0);
      FitHeaderButton(view, place.right);
    }
    // The display button starts just after the view button, so the view button has to be fitted
    // first.
    const int displayLeft = view != 0 ? GadgetRight[view] + 1 : place.left;
    const int display = CreateButtonGadget(MainWindow, DisplayButtonCommand(n), displayLeft,
                                           place.top, 0, HeaderBand(), displayCaption,
                                           ButtonStyleFlat, 0, "", "");
    r.DisplayButton = std::int16_t(display);
    if (display != 0) {
      SetGadgetColours(display, std::int32_t(UiAccentMid), std::int32_t(captionText), 0);
      FitHeaderButton(display, place.right);
    }
    const int maximise = CreateButtonGadget(
        MainWindow, MaximiseButtonCommand(n), place.right - 15,
        place.top + (HeaderBand() - 16) / 2, 16, 16, "", ButtonStyleImage, 0, "WSizeMax.bmp",
        "dWSizeMax.bmp");
    r.MaximiseButton = std::int16_t(maximise);
    if (maximise != 0) {
      SetGadgetColours(maximise, std::int32_t(UiAccentMid), DefaultGadgetColour, 0);
      GadgetTooltip[maximise] = n == MaximisedViewport ? RestoreTooltipText : MaximiseTooltipText;
    }
    // Hiding comes last because FitHeaderButton shows any button that has room, even over a
    // viewport that is not visible.
    if (!place.visible)
      for (int id : {view, display, maximise}) SetHidden(id, true);
  }
}

void ReplaceHeaders() {
  for (int n = 1; n <= ViewportCount; ++n) {
    const HeaderPlace place = HeaderPlaceOf(n);
    const ViewportRecord& r = ViewportRecords[n];
    // Visibility is set for all three first; for a visible viewport the fitting below may then
    // hide a button again for lack of room.
    for (int id : {int(r.ViewButton), int(r.DisplayButton), int(r.MaximiseButton)})
      SetHidden(id, !place.visible);
    if (GadgetIdInRange(r.ViewButton) && GadgetInUse[r.ViewButton] != 0) {
      // The shift is measured on the view button and applied to both, which keeps the display
      // button at its distance from it.
      const int dx = place.left - GadgetLeft[r.ViewButton];
      const int dy = place.top - GadgetTop[r.ViewButton];
      MoveGadgetBy(r.ViewButton, dx, dy);
      MoveGadgetBy(r.DisplayButton, dx, dy);
    }
    if (place.visible) {
      FitHeaderButton(r.ViewButton, place.right);
      FitHeaderButton(r.DisplayButton, place.right);
    }
    PlaceMaximiseButton(n, place);
  }
}

}  // namespace

// Kind 1 creates the headers, 2 places them again, 3 hides them but keeps the gadgets, and 0
// deletes them.
void BuildViewportHeaders(int kind) {
  switch (kind) {
    case 1: BuildHeaders(); break;
    case 2: ReplaceHeaders(); break;
    case 3:
      for (int n = 1; n <= ViewportCount; ++n) {
        const ViewportRecord& r = ViewportRecords[n];
        for (int id : {int(r.ViewButton), int(r.DisplayButton), int(r.MaximiseButton)})
          SetHidden(id, true);
      }
      break;
    case 0:
      // Runs over every possible viewport, not just the current count, so buttons left from a
      // layout with more viewports are deleted too.
      for (int n = 1; n <= LayoutViewportMax; ++n) {
        ViewportRecord& r = ViewportRecords[n];
        DeleteGadgetWord(&r.ViewButton);
        DeleteGadgetWord(&r.DisplayButton);
        DeleteGadgetWord(&r.MaximiseButton);
      }
      break;
    default: break;
  }
}

// Swaps picture and tooltip together. The number is checked because it indexes ViewportRecords
// directly.
void SetMaximiseButtonLook(int n, bool maximised) {
  if (n < 1 || n > LayoutViewportMax) return;
  const int id = ViewportRecords[n].MaximiseButton;
  if (!GadgetIdInRange(id) || GadgetInUse[id] == 0) return;
  if (maximised) SetGadgetBitmaps(id, "WSize.bmp", "dWSize.bmp");
  else SetGadgetBitmaps(id, "WSizeMax.bmp", "dWSizeMax.bmp");
  GadgetTooltip[id] = maximised ? RestoreTooltipText : MaximiseTooltipText;
}

// ---- Object-group toolbar -------------------------------------------------------------------------

namespace {

struct BoxRect {
  int left = 0, top = 0, width = 0, height = 0;
  // The last column inside the box, not the one after it: left 10 and width 5 give 14.
  int Right() const { return left + width - 1; }
};

// Without a side panel frame the result is an empty box at 0, 0, whose Right() is -1.
BoxRect SidePanelBox() {
  BoxRect box;
  if (AusBoxFrame != 0) {
    const RectI r = ToolbarControlRect(AusBoxFrame);
    box = {r.left, r.top, r.Width(), r.Height()};
  }
  return box;
}

// Positions shared by building and replacing the toolbar, so that both give the same layout.
struct SetToolbarPlace {
  int labelLeft, labelWidth;
  int comboX, comboY;
  int infoLeft, infoTop, infoWidth;
};

SetToolbarPlace ComputeSetToolbarPlace() {
  const BoxRect box = SidePanelBox();
  const int vs = GetSystemMetric(MetricVScrollWidth);
  const int hs = GetSystemMetric(MetricHScrollHeight);
  const int ul = UiLineHeight, uc = UiCharWidth;
  SetToolbarPlace p;
  p.labelLeft = box.left;
  p.labelWidth = vs + box.Right() - box.left + 3;
  // The label and the combo reach over the panel's vertical scroll bar. The combo is five
  // characters wide and ends 2 pixels before the label's right edge.
  p.comboX = vs + 2 + box.Right() - 5 * uc - 1;
  // Centres one and a half lines between the toolbar band and the panel's content. With a line
  // height of 16 and 40 pixels between them, the combo starts 8 pixels below the band.
  p.comboY = ToolbarBandHeight + (SidePanelContentTop - ul / 2 - ul - ToolbarBandHeight) / 2 + ul % 2;
  p.infoLeft = box.left + 3;
  // Below the horizontal scroll bar under the panel, with half a line of space.
  p.infoTop = hs + 2 + box.top + box.height + ul / 2;
  p.infoWidth = vs + box.Right() - box.left - 3;
  return p;
}

void BuildSetToolbarGadgets() {
  const SetToolbarPlace p = ComputeSetToolbarPlace();
  const bool opened = OpenLanguageFile();
  MoveToLanguageSection(283);
  ReadLanguageTexts(1, 5);
  const Colour captionText = GetSystemColour(ColourCaptionText);
  const Colour window = GetSystemColour(ColourWindow);
  SidePanelHeaderLabel = std::int16_t(CreateLabelGadget(
      MainWindow, p.labelLeft, ToolbarBandHeight, p.labelWidth,
      SidePanelContentTop - ToolbarBandHeight, LanguageTexts[1], AlignLeft, LabelStyleFramed));
  SetGadgetColours(SidePanelHeaderLabel, std::int32_t(UiAccent1), std::int32_t(captionText), 0);

  std::vector<std::string> groups;
  for (int g = 0; g < ObjectGroupCount; ++g) groups.push_back("S" + NumberText(g));
  // The group counts from 1 and the list from 0, so group 1 is shown as "S0". A number out of
  // range is held to the nearest entry.
  SetComboSelection = std::clamp<int>(CurrentObjectGroup - 1, 0, ObjectGroupCount - 1);
  SetCombo = SetComboWindow =
      CreateToolbarCombo("SetCombo", p.comboX, p.comboY, 5 * UiCharWidth, 8, LanguageTexts[2],
                         groups, SetComboSelection, [] { SetCombo_Click(); });

  SidePanelInfoBox = std::int16_t(CreateLabelGadget(MainWindow, p.infoLeft, p.infoTop,
                                                    p.infoWidth, 5 * UiLineHeight, "",
                                                    AlignCentre, LabelStyleFramed));
  SetGadgetColours(SidePanelInfoBox, std::int32_t(window), std::int32_t(Rgb(0, 0, 0)), 0);

  const int x = UiCharWidth / 2 + p.infoLeft;
  // The text starts as a full stop, and the real path is put in by ShowProjectPathInSidePanel once
  // the right edge is set.
  ProjectPathText = std::int16_t(CreateTextGadget(MainWindow, x, p.infoTop + UiLineHeight / 2, "."));
  SetGadgetColours(ProjectPathText, std::int32_t(window), std::int32_t(UiAccentMid), 0);
  // Widened from the width of the placeholder to nearly the whole box, so the path has that room
  // when it is fitted.
  if (ProjectPathText != 0) GadgetRight[ProjectPathText] = std::int16_t(x + p.infoWidth - 1 - UiCharWidth);
  ShowProjectPathInSidePanel();

  const Colour labelText = LabelTextColour();
  // Three lines under the path, each made of a caption and two values. The values start as full
  // stops and are chained: each begins at the right edge of the text before it, or at the previous
  // position if that text could not be created.
  for (int k = 1; k <= 3; ++k) {
    const int y = p.infoTop + UiLineHeight / 2 + k * UiLineHeight;
    auto& texts = SidePanelInfoTexts[k - 1];
    texts[0] = std::int16_t(CreateTextGadget(MainWindow, x, y, LanguageTexts[k + 2]));
    const int valueX = texts[0] != 0 ? GadgetRight[texts[0]] + UiCharWidth / 2 : x;
    texts[1] = std::int16_t(CreateTextGadget(MainWindow, valueX, y, "."));
    const int secondX = texts[1] != 0 ? GadgetRight[texts[1]] : valueX;
    texts[2] = std::int16_t(CreateTextGadget(MainWindow, secondX, y, "."));
    SetGadgetColours(texts[0], std::int32_t(window), std::int32_t(labelText), 0);
    SetGadgetColours(texts[1], std::int32_t(window), std::int32_t(labelText), 0);
    SetGadgetColours(texts[2], std::int32_t(window), std::int32_t(Rgb(255, 128, 32)), 0);
  }
  if (opened) CloseLanguageFile();
}

void ReplaceSetToolbarGadgets() {
  const SetToolbarPlace p = ComputeSetToolbarPlace();
  if (GadgetIdInRange(SidePanelHeaderLabel) && GadgetInUse[SidePanelHeaderLabel] != 0) {
    InvalidateGadget(MainWindow, SidePanelHeaderLabel);
    GadgetLeft[SidePanelHeaderLabel] = std::int16_t(p.labelLeft);
    GadgetRight[SidePanelHeaderLabel] = std::int16_t(p.labelLeft + p.labelWidth - 1);
    InvalidateGadget(MainWindow, SidePanelHeaderLabel);
  }
  if (SetCombo != 0) {
    // The combo keeps its present size; only its position follows the panel.
    const RectI r = ToolbarControlRect(SetCombo);
    MoveToolbarControl(SetCombo, p.comboX, p.comboY, r.Width(), r.Height());
  }
  if (GadgetIdInRange(SidePanelInfoBox) && GadgetInUse[SidePanelInfoBox] != 0) {
    InvalidateGadget(MainWindow, SidePanelInfoBox);
    // Taken before top and bottom are overwritten. It is their plain difference, so adding it to
    // the new top restores the same height.
    const int height = GadgetBottom[SidePanelInfoBox] - GadgetTop[SidePanelInfoBox];
    GadgetLeft[SidePanelInfoBox] = std::int16_t(p.infoLeft);
    GadgetRight[SidePanelInfoBox] = std::int16_t(p.infoLeft + p.infoWidth - 1);
    GadgetTop[SidePanelInfoBox] = std::int16_t(p.infoTop);
    GadgetBottom[SidePanelInfoBox] = std::int16_t(p.infoTop + height);
    InvalidateGadget(MainWindow, SidePanelInfoBox);
  }
  if (GadgetIdInRange(ProjectPathText) && GadgetInUse[ProjectPathText] != 0) {
    const int dx = p.infoLeft + UiCharWidth / 2 - GadgetLeft[ProjectPathText];
    const int dy = p.infoTop + UiLineHeight / 2 - GadgetTop[ProjectPathText];
    MoveGadgetBy(ProjectPathText, dx, dy);
    // The info lines move by the path's shift, so the block keeps its inner spacing whatever the
    // texts currently contain.
    for (auto& line : SidePanelInfoTexts)
      for (std::int16_t id : line) MoveGadgetBy(id, dx, dy);
    // The shift moved the right edge too, but the box may have a new width, so the edge is set
    // anew and the path is then fitted again.
    GadgetRight[ProjectPathText] = std::int16_t(p.infoLeft + p.infoWidth - 1 - UiCharWidth);
    ShowProjectPathInSidePanel();
  }
}

void DeleteSetToolbarGadgets() {
  DestroyToolbarControl(&SetCombo);
  // The second copy of the combo's id, as with the zoom combo.
  SetComboWindow = 0;
  DeleteGadgetWord(&SidePanelHeaderLabel);
  DeleteGadgetWord(&SidePanelInfoBox);
  DeleteGadgetWord(&ProjectPathText);
  for (auto& line : SidePanelInfoTexts)
    for (std::int16_t& id : line) DeleteGadgetWord(&id);
}

}  // namespace

// The same kinds as BuildTimeBar: 1 creates, 2 moves, 0 deletes.
void BuildSetToolbar(int kind) {
  switch (kind) {
    case 1: BuildSetToolbarGadgets(); break;
    case 2: ReplaceSetToolbarGadgets(); break;
    case 0: DeleteSetToolbarGadgets(); break;
    default: break;
  }
}

void ShowProjectPathInSidePanel() {
  // Does nothing while the side panel texts are not built, so it can be called whenever the
  // project's name changes.
  if (!GadgetIdInRange(ProjectPathText) || GadgetInUse[ProjectPathText] == 0) return;
  SetTextGadgetTextFitted(ProjectPathText, ProjectHasName != 0 ? ProjectPath : UntitledProjectText,
                          1);
}

}  // namespace hv
