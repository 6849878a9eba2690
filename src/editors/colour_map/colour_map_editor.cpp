// The colour-map editor (colour_map_editor.h).
//
// Contents: state and layout / drawing the bar / stop edits / library /
// mouse / commands and loop / opening and closing
#include "editors/colour_map/colour_map_editor.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/draw_utils.h"
#include "core/numbers.h"
#include "generators/dialog_frame.h"
#include "generators/hooks.h"
#include "persist/colour_map_file.h"
#include "persist/file_checks.h"
#include "persist/hooks.h"
#include "persist/library_browser.h"
#include "persist/project_library.h"
#include "persist/settings_file.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/menus.h"
#include "platform/system.h"
#include "platform/window.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadget_loop.h"
#include "ui/gadget_primitives.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"
#include "ui/static_gadgets.h"

namespace hv {

namespace {

// ---- State and layout ---------------------------------------------------------------

constexpr int Section = 260, SaveTitleSection = 262;
constexpr int HelpContext = 99;
constexpr int BarWidth = 300, BarHeight = 24;
constexpr int BrowserColumns = 3, BrowserRows = 5;
enum Command : int {
  CmdColour = 4, CmdRemove = 6, CmdReset = 10, CmdClose = 11, CmdSave = 13, CmdLoad = 14, CmdDelete = 15,
  CmdFolder = 16, CmdRecent = 17,
};

// Indexed as in the language section: entries 1 to 14 are filled on opening, and entry 0 stays
// unused.
std::array<std::string, 15> g_text;
std::string g_chooseText, g_saveTitle;
// The map as the caller passed it; the Reset command copies it back.
ColorMap g_original{};
int g_maxStops = ColorMapMaxStops;
bool g_open = false;
int g_ramp = 0, g_position = 0, g_label = 0, g_colourButton = 0, g_remove = 0, g_load = 0, g_delete = 0;
int g_left = 0, g_right = 0, g_top = 0, g_bottom = 0;  // the ramp's rectangle, inclusive
// 1-based number of the stop held by the mouse, 0 when none is held.
std::int16_t g_draggedStop = 0;
// g_dragStarted is set once a press has been looked at. What that first look grabbed, the cursor,
// a stop or nothing, stays in the other two flags until release.
bool g_dragStarted = false, g_cursorDrag = false, g_stopDrag = false;
PointI g_last{-1, -1};
Colour g_customColours[16]{};

ThumbnailBrowserRecord g_browser;
std::vector<std::string> g_names;  // as on disk, without ".qzc"
std::string g_subFolder;
void ScanLibrary();
void UpdateLibraryButtons();
LibraryBrowserWiring g_library =
    WireLibraryBrowser(LibraryColourMaps, g_browser, g_subFolder, ScanLibrary, UpdateLibraryButtons, "COLORMAPS/");
std::string g_fileName = "colours";

int Cw() { return UiCharWidth; }
int Lh() { return UiLineHeight; }
WindowId Host() { return NestedDialogHostWindow; }
// The ramp without its one-pixel borders: 300 pixels wide gives 299 - 2 = 297 steps. The lower
// bound of 1 keeps TAt from dividing by zero before the layout is set.
int BarSpan() { return std::max(1, g_right - g_left - 2); }
int XOf(double t) { return g_left + int(std::nearbyint(t * BarSpan())) + 1; }
// Snaps to hundredths, which makes it the inverse of XOf: position 0.5 is drawn at g_left + 149,
// and 148 / 297 = 0.498 rounds back to 0.50.
double TAt(int x) { return std::clamp(std::nearbyint(double(x - g_left - 1) / BarSpan() * 100) / 100, 0.0, 1.0); }
// Stop 1 is pinned to the left end whatever the map holds; the later stops store their position in
// hundredths, hence the factor 0.01.
int MarkerX(int stop) { return stop <= 1 ? g_left + 1 : XOf(ColorStopPosition(EditedColorMap, stop) * 0.01); }

std::string LibraryFolder() { return LibraryFolderOf(g_library); }
std::string BrowserFolder() { return LibraryShownFolder(g_library); }

// ---- Drawing the bar ---------------------------------------------------------------------

void Etched(Handle dc, int x1, int y1, int x2, int y2) {
  // A groove is a shadow line with a highlight beside it: one pixel to the right for a vertical
  // line, one pixel lower for a horizontal one.
  DrawLine(dc, 0, UiShadowRgb, x1, y1, x2, y2);
  DrawLine(dc, 0, UiHighlightRgb, x1 + (x1 == x2 ? 1 : 0), y1 + (y1 == y2 ? 1 : 0), x2 + (x1 == x2 ? 1 : 0),
           y2 + (y1 == y2 ? 1 : 0));
}

// The controls that follow the cursor: the colour button, the position,
// the label and the remove button.
void UpdateCursorControls() {
  // Set before the test for an open window, because the marker drawing and the colour command both
  // depend on CursorStop matching the cursor. It is 0 when the cursor stands on no stop.
  CursorStop = std::int16_t(ColorStopAtCursor(EditedColorMap, ColorMapCursor));
  if (!g_open) return;
  const Colour colour = PackedColorAt(EditedColorMap, ColorMapCursor);
  if (g_colourButton) {
    SetGadgetColours(g_colourButton, std::int32_t(colour), DefaultGadgetColour, 1);
    GadgetTooltip[g_colourButton] = CursorStop ? g_chooseText : g_text[3];
  }
  char position[32];
  std::snprintf(position, sizeof position, "%.2f", ColorMapCursor);
  if (g_position) SetTextGadgetTextInPlace(g_position, position);
  if (g_label) SetTextGadgetTextInPlace(g_label, CursorStop ? g_chooseText : g_text[3]);
  // Stop 1 cannot be removed from here, so the button needs a later stop under the cursor.
  if (g_remove) SetGadgetEnabled(g_remove, CursorStop > 1);
}

// Enough after a cursor move. The margins around the ramp take in the triangles above and the
// scale and markers below, whose frames end 24 pixels under g_bottom.
void Refresh() {
  UpdateCursorControls();
  if (!g_open) return;
  const RectI area{g_left - 8, g_top - 10, g_right + 8, g_bottom + 30};
  Invalidate(Host(), &area);
}

}  // namespace

// Runs as the dialog's paint-over handler and draws only around the ramp, which is a gadget of its
// own. Both strips are cleared first; otherwise the cursor and markers would leave traces at their
// former places.
void DrawColorRange() {
  if (!g_open || !FormExists(Host())) return;
  const Handle dc = WindowDc(Host());
  if (dc == 0) return;
  const int b = g_bottom + 1;
  const Colour face = UiFaceRgb;
  FillRectangle(dc, face, g_left - 5, g_top - 8, g_right + 5, g_top - 1);
  FillRectangle(dc, face, g_left - 5, b, g_right + 5, b + 25);
  Etched(dc, g_left, b, g_right + 1, b);
  // Eleven ticks, one per tenth, with longer ones at 0, 5 and 10. They round as XOf does, so the
  // middle tick and a cursor at 0.50 share the same column.
  for (int i = 0; i <= 10; ++i) {
    const int x = g_left + int(std::nearbyint(i * BarSpan() / 10.0)) + 1;
    const int length = (i % 5 == 0) ? 7 : 4;
    DrawLine(dc, 0, UiShadowRgb, x, b + 1, x, b + length);
    DrawLine(dc, 0, UiHighlightRgb, x + 1, b + 2, x + 1, b + length + 1);
  }
  // The cursor: two small triangles pointing at the bar.
  const int xc = XOf(ColorMapCursor);
  // Row k reaches k pixels to either side of the cursor, so each triangle has its tip next to the
  // bar and widens away from it.
  for (int k = 0; k <= 4; ++k) {
    DrawLine(dc, 0, Rgb(0, 0, 0), xc - k, g_top - k - 2, xc + k + 1, g_top - k - 2);
    DrawLine(dc, 0, Rgb(0, 0, 0), xc - k, b + k + 3, xc + k + 1, b + k + 3);
  }
  // The stop markers with their colours; the one at the cursor is sunken.
  const int n = ColorMapStopCount(EditedColorMap);
  // Right edge of the last marker drawn. The groove fills the gaps between markers and is left out
  // where they meet: with markers at 100 and 107, end is 105 and the next frame starts at 103, so
  // nothing is drawn.
  int end = g_left;
  for (int k = 1; k <= n; ++k) {
    const int x = MarkerX(k);
    // Four bytes per stop with the colour in the last three: stop 3 starts at byte 8 and has its
    // red, green and blue in 9, 10 and 11. Byte 0 of the map is the stop count.
    const std::size_t at = std::size_t(4 * (k - 1));
    DrawLine(dc, 0, Rgb(0, 0, 0), x, b + 11, x, b + 15);
    DrawRectOutline(dc, 0, Rgb(0, 0, 0), x - 3, b + 15, x + 3, b + 22);
    FillRectangle(dc, Rgb(EditedColorMap[at + 1], EditedColorMap[at + 2], EditedColorMap[at + 3]), x - 2, b + 16,
                  x + 2, b + 21);
    if (k == CursorStop)
      DrawSunkenFrame(dc, x - 4, b + 14, x + 4, b + 23);
    else
      DrawRaisedFrame(dc, x - 4, b + 14, x + 4, b + 23);
    if (k > 1 && end < x - 4) Etched(dc, end, b + 18, x - 4, b + 18);
    end = x + 5;
  }
  if (end < g_right) Etched(dc, end, b + 18, g_right, b + 18);
}

namespace {

// ---- Stop edits -------------------------------------------------------------------------------

bool AskColour(Colour& colour) {
  // Works on a copy, so a cancelled dialog leaves the caller's colour as it was.
  Colour chosen = colour;
  if (!ColourDialog(Host(), &chosen, g_customColours)) return false;
  colour = chosen;
  return true;
}

// For changes to the map itself: the ramp gadget must be repainted as well as the cursor and
// markers around it.
void RedrawRamp() {
  if (g_ramp) InvalidateGadget(Host(), g_ramp);
  Refresh();
}

// Needs CursorStop to be at least 1, since 0 would give an index far outside the map. The colour
// command looks the stop up and tests it before calling.
void ChooseStopColour() {
  Colour colour = PackedColorAt(EditedColorMap, ColorMapCursor);
  if (!AskColour(colour)) return;
  const std::size_t at = std::size_t(4 * (CursorStop - 1));
  EditedColorMap[at + 1] = std::uint8_t(RedOf(colour));
  EditedColorMap[at + 2] = std::uint8_t(GreenOf(colour));
  EditedColorMap[at + 3] = std::uint8_t(BlueOf(colour));
  RedrawRamp();
}

void AddStop() {
  // Tested before the dialog opens, so nobody picks a colour that could not be added.
  if (ColorMapStopCount(EditedColorMap) >= g_maxStops) {
    ReportColourMapKeyLimit(g_maxStops);
    return;
  }
  // The dialog starts from the colour the ramp already shows at the cursor, blended or not.
  Colour colour = PackedColorAt(EditedColorMap, ColorMapCursor);
  if (!AskColour(colour)) return;
  InsertColorStop(EditedColorMap, ColorMapCursor, std::uint8_t(RedOf(colour)), std::uint8_t(GreenOf(colour)),
                  std::uint8_t(BlueOf(colour)), g_maxStops);
  RedrawRamp();
}

void RemoveStop() {
  if (RemoveColorStop(EditedColorMap, CursorStop, ColorMapCursor)) RedrawRamp();
}

// The first stop does not move; dragging it only puts the cursor at 0. For the others the cursor
// follows when MoveColorStop accepts the new position, and stays put when it refuses.
void DragStop(int x) {
  if (g_draggedStop <= 1) {
    ColorMapCursor = 0;
    Refresh();
    return;
  }
  const double t = TAt(x);
  if (MoveColorStop(EditedColorMap, g_draggedStop, t)) {
    ColorMapCursor = t;
    RedrawRamp();
  }
}

// ---- Library ----------------------------------------------------------------------------------

void RepaintBrowser() { RepaintThumbnailSheet(g_browser); }
void UpdateBrowserScroll() { UpdateThumbnailBrowserScroll(g_browser); }

void UpdateLibraryButtons() {
  if (g_load) SetGadgetEnabled(g_load, g_browser.Count > 0);
  if (g_delete) SetGadgetEnabled(g_delete, g_browser.Count > 0);
}

// Browser items count from 1 and g_names from 0, so item i belongs to g_names[i - 1]. A file that
// cannot be read stays in the list with its cell unpainted, which keeps the two in step.
void ScanLibrary() {
  g_names = ListColorMapFiles(BrowserFolder());
  g_browser.Count = int(g_names.size());
  ResetBrowserSheet(g_browser);
  for (int i = 1; i <= g_browser.Count; ++i) {
    ColorMap map{};
    // Gives the map a valid single black stop before the reader is handed it.
    SetSingleStopColorMap(map, 0, 0, 0);
    if (ReadColorMapFile(BrowserFolder() + g_names[std::size_t(i - 1)] + ".qzc", map, ColorMapMaxStops) !=
        ColorMapReadResult::Read)
      continue;
    // The last argument is the length of a sheet row in bytes, at three bytes per pixel, so that a
    // thumbnail can be written into the larger sheet.
    if (std::uint8_t* cell = BrowserCellPixels(g_browser, i))
      PaintColorMapThumbnail(map, cell, g_browser.SheetWidth * 3);
  }
}

void Rescan() { RescanLibraryBrowser(g_library); }

// Returns "" when nothing valid is selected. LoadSelected relies on this test before it indexes
// g_names with the selection.
std::string SelectedPath() {
  if (g_browser.Selected < 1 || g_browser.Selected > g_browser.Count) return "";
  return BrowserFolder() + g_names[std::size_t(g_browser.Selected - 1)] + ".qzc";
}

void LoadSelected() {
  const std::string path = SelectedPath();
  if (path.empty()) return;
  // Taken before the read, so the next save proposes this name even if the file turns out
  // unreadable.
  g_fileName = g_names[std::size_t(g_browser.Selected - 1)];
  const ColorMapReadResult result = ReadColorMapFile(path, EditedColorMap, g_maxStops);
  // A file cut short is said so, as the other readers say it; the map in
  // the editor stays as it was.
  if (result == ColorMapReadResult::Damaged) ReportWrongFileType(-1);
  if (result == ColorMapReadResult::Read) {
    // Stop positions may all differ in the loaded map, so the cursor returns to the first stop.
    ColorMapCursor = 0;
    RedrawRamp();
  }
}

void SaveAs() {
  std::string name = g_fileName;
  // Separators become underscores so that the proposal stays a single file name in the shown
  // folder: "a/b" is offered as "a_b".
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  const std::string chosen =
      SaveFileDialog(Host(), g_saveTitle, {{"Colour maps", "*.qzc"}}, "qzc",
                     BrowserFolder() + name + ".qzc");
  if (chosen.empty()) return;
  const std::string file = FileStemOf(chosen);
  if (file.empty()) return;
  g_fileName = file;
  if (!WriteColorMapFile(chosen, EditedColorMap)) return;
  // The rescan comes first because the selection is looked up by name in the fresh g_names.
  RescanLibraryBrowser(g_library);
  SelectBrowserItemNamed(g_browser, g_names, file);
  UpdateBrowserScroll();
  RepaintBrowser();
}

// Deletes only a regular ".qzc" file directly inside the library folder,
// by its name as on disk.
void DeleteSelected() {
  if (DeleteBrowserItemAfterQuestion(g_browser, g_names, BrowserFolder(), ".qzc", g_text[13], g_text[14])) Rescan();
}

}  // namespace

void SelectRecentColorMapFolder(int item) { SelectLibraryBrowserRecentFolder(g_library, item); }

// ---- Mouse ------------------------------------------------------------------------------------------

void ColourRangeMouse(int x, int y, bool pressed) {
  // Called on every loop pass with the current button state, not once per click. Release clears
  // the whole drag, and resetting g_last lets a new press at the same pixel be handled.
  if (!pressed) {
    g_dragStarted = g_cursorDrag = g_stopDrag = false;
    g_draggedStop = 0;
    g_last = {-1, -1};
    return;
  }
  if (x == g_last.x && y == g_last.y) return;
  const bool inX = x >= g_left + 1 && x <= g_right - 1;
  // This zone ends at g_bottom + 10 and the marker zone starts at g_bottom + 11, so a press can
  // fall into only one of them.
  const bool bar = inX && y >= g_top - 8 && y <= g_bottom + 10;
  const bool markers = inX && y >= g_bottom + 11 && y <= g_bottom + 27;
  if (bar || g_cursorDrag) {
    // Only the first pass of a press may grab the cursor. A press that began elsewhere and slides
    // onto the bar has g_dragStarted set already and moves nothing.
    if (!g_dragStarted) g_cursorDrag = true;
    if (g_cursorDrag) {
      // Clamped because a cursor drag goes on after the pointer has left the bar.
      ColorMapCursor = TAt(std::clamp(x, g_left + 1, g_right - 1));
      Refresh();
    }
  } else if (markers || g_stopDrag) {
    if (!g_dragStarted) {
      g_draggedStop = 0;
      const int n = ColorMapStopCount(EditedColorMap);
      // The lowest-numbered stop within 4 pixels wins where markers overlap: with markers at 100
      // and 106, a press at 103 takes the first.
      for (int k = 1; k <= n && g_draggedStop == 0; ++k)
        if (std::abs(x - MarkerX(k)) <= 4) g_draggedStop = std::int16_t(k);
      g_stopDrag = g_draggedStop != 0;
    }
    if (g_stopDrag) DragStop(x);
  }
  g_dragStarted = true;
  g_last = {x, y};
}

// ---- Commands and loop ------------------------------------------------------------------------------

bool HandleColourMapEditorCommand(int command) {
  // The result tells the loop whether to go on, so only Close returns false; unknown commands are
  // ignored.
  switch (command) {
    case CmdColour:
      // Looked up afresh, as it decides between recolouring the stop under the cursor and adding a
      // new one there.
      CursorStop = std::int16_t(ColorStopAtCursor(EditedColorMap, ColorMapCursor));
      if (CursorStop != 0)
        ChooseStopColour();
      else
        AddStop();
      return true;
    case CmdRemove: RemoveStop(); return true;
    case CmdReset:
      EditedColorMap = g_original;
      RedrawRamp();
      return true;
    case CmdClose: return false;
    case CmdSave: SaveAs(); return true;
    case CmdLoad: LoadSelected(); return true;
    case CmdDelete: DeleteSelected(); return true;
    case CmdFolder: ChooseLibraryBrowserFolder(g_library, Host(), g_text[7]); return true;
    case CmdRecent: ShowLibraryBrowserRecentFolders(g_library, Host()); return true;
    default: return true;
  }
}

namespace {

void TrackMouse() {
  // While a gadget holds the mouse, its drag must not also move the cursor or a stop.
  if (GadgetHeldId != 0) return;
  const int buttons = MouseButtonsDown();
  const PointI p = ScreenToClient(Host(), CursorPosition());
  // Only the left button on its own counts as pressed; adding another button ends the drag as a
  // release would.
  ColourRangeMouse(p.x, p.y, (buttons & ButtonLeft) != 0 && buttons == ButtonLeft);
}

// Ends when the Close command returns false or when either of the two pass functions does. The
// window is shown and the library scanned only after the first pass has gone through.
void RunLoop() {
  for (bool first = true;; first = false) {
    if (!GadgetLoopPass(Host(), first, [](int message, int command) {
          if (message != GadgetCommandMessage) return true;
          return HandleColourMapEditorCommand(command);
        }))
      return;
    if (first) {
      ShowForm(Host(), ShowNormal);
      Rescan();
      Refresh();
    }
    TrackMouse();
    if (!EditorLoopPassEnd(Host(), HelpContext)) return;
  }
}

void BuildControls() {
  const WindowId w = Host();
  const int c = Cw(), h = Lh();
  const int panelWidth = 7 * c + BarWidth;
  const int panelHeight = h / 2 + 3 * h + 45 + 2 * h + 16 + 8;
  CreateLabelGadget(w, c, h / 2, panelWidth, panelHeight, g_text[2], AlignLeft, LabelStyleGroupBox);
  // The rectangle is inclusive, hence the - 1 on the right and bottom. The drawing and mouse code
  // measure from these four values, so they must match the ramp gadget created below.
  g_left = 3 * c;
  g_top = h / 2 + 2 * h;
  g_right = g_left + BarWidth - 1;
  g_bottom = g_top + BarHeight - 1;
  g_ramp = CreateColourRampGadget(w, g_left, g_top, BarWidth, BarHeight, EditedColorMap.data());
  g_position = CreateTextGadget(w, g_right + c, 2 * h + 12, "0.00  ");
  // Starts as 40 blanks because the real text is put in later, in place, by UpdateCursorControls.
  g_label = CreateTextGadget(w, 3 * c, h / 2 + 3 * h + 45, std::string(40, ' '));
  const int buttonsTop = h / 2 + 4 * h + 45 + 4;
  g_colourButton = CreateButtonGadget(w, CmdColour, 3 * c, buttonsTop, 8 * c, h + 8, "", ButtonStyleTintedFrame, 0, "", "");
  g_remove = CreateButtonGadget(w, CmdRemove, 3 * c + 8 * c + 4 * c, buttonsTop + 1, 10 * c, h + 6, g_text[4],
                                ButtonStylePush, 0, "", "");
  const int bottomTop = h / 2 + panelHeight + 6;
  const int half = (panelWidth - 3 * c) / 2;
  CreateButtonGadget(w, CmdReset, 2 * c, bottomTop, half, h + 8, g_text[5], ButtonStylePush, 0, "", "");
  CreateButtonGadget(w, CmdClose, 2 * c + half + c, bottomTop, half, h + 8, g_text[6], ButtonStyleDefault, 0, "", "");

  // The library.
  const int browserLeft = c + panelWidth + 2 * c;
  // Clears the count and selection left from an earlier opening before the layout is filled in.
  g_browser = ThumbnailBrowserRecord{};
  g_browser.Rows = BrowserRows;
  g_browser.Columns = BrowserColumns;
  g_browser.CellWidth = ColorMapThumbnailWidth;
  g_browser.CellHeight = ColorMapThumbnailHeight;
  const int frameWidth = BrowserColumns * (ColorMapThumbnailWidth + 10) + 10;
  const int frameHeight = BrowserRows * (ColorMapThumbnailHeight + h + 7) + 10;
  int y = h / 2;
  const int scrollWidth = GetSystemMetric(MetricVScrollWidth) + 2;
  ThumbnailSheetEvents events;
  // The sheet gets a pointer to the list, which works because g_names is a global that ScanLibrary
  // refills in place.
  events.captions = &g_names;
  events.activate = [](int) { LoadSelected(); };
  CreateThumbnailSheet(g_browser, w, "ColRangeThumbFrame", "dColRangeThumbScroll",
                       {browserLeft, y, frameWidth, frameHeight, browserLeft + frameWidth, y, scrollWidth, frameHeight},
                       events);
  y += frameHeight + 6;
  CreateLibraryBrowserFolderRows(g_library, w, {browserLeft, frameWidth + scrollWidth, CmdFolder, CmdRecent},
                                 {g_text[7], g_text[8], g_text[9]}, "ComboColRangeVBpath", y);
  // Three equal buttons with two gaps of 4 pixels, hence the 8 taken off first.
  const int third = (frameWidth + scrollWidth - 8) / 3;
  CreateButtonGadget(w, CmdSave, browserLeft, y, third, h + 4, g_text[10], ButtonStylePush, 0, "", "");
  g_load = CreateButtonGadget(w, CmdLoad, browserLeft + third + 4, y, third, h + 4, g_text[11], ButtonStylePush, 0, "", "");
  g_delete = CreateButtonGadget(w, CmdDelete, browserLeft + 2 * (third + 4), y, third, h + 4, g_text[12],
                                ButtonStylePush, 0, "", "");
}

// Repeats the horizontal sums of BuildControls and must change with them. The library's scroll bar
// ends at 10 * c + 302 plus the frame and the bar's metric, which leaves a margin of c + 8.
int WindowWidth() {
  const int c = Cw();
  return (8 * c + 306) + (2 * c + BrowserColumns * (ColorMapThumbnailWidth + 10) + 10 +
                          GetSystemMetric(MetricVScrollWidth) + 4) + c;
}
// The taller of the two columns decides: the ramp panel with Reset and Close under it, or the
// library with its folder rows and buttons. It too has to follow BuildControls.
int WindowHeight() {
  const int h = Lh();
  const int left = h / 2 + (h / 2 + 4 * h + 45 + 2 * h + 24) + 6 + h + 8 + 8;
  const int right = h / 2 + BrowserRows * (ColorMapThumbnailHeight + h + 7) + 10 + 6 + 32 + h + 14 + h + 4 + 8;
  return std::max(left, right);
}

}  // namespace

// Edits a working copy in EditedColorMap while the nested dialog runs its own loop, then writes it
// back. Closing keeps the edits, since there is no cancel; Reset is the way back.
bool EditColorMap(int ownerWindow, ColorMap& map, int maxStops) {
  g_maxStops = std::clamp(maxStops, 1, ColorMapMaxStops);
  EditedColorMap = g_original = map;
  // A map from elsewhere keeps its count inside the editor's maximum.
  EditedColorMap[0] = std::uint8_t(ColorMapStopCount(EditedColorMap, g_maxStops));
  ColorMapCursor = 0;
  CursorStop = 1;
  g_draggedStop = 0;
  g_dragStarted = g_cursorDrag = g_stopDrag = false;
  g_last = {-1, -1};
  if (!g_open) {
    GadgetLastEdited = 0;
    // Each load puts its texts into the same LanguageTexts, so they are copied out before the next
    // section is loaded.
    LoadLanguageSection(Section, 1, 14);
    for (int n = 1; n <= 14; ++n) g_text[std::size_t(n)] = LanguageTexts[std::size_t(n)];
    LoadLanguageSection(130, 1, 4);
    g_chooseText = LanguageTexts[4];
    LoadLanguageSection(SaveTitleSection, 1, 1);
    g_saveTitle = LanguageTexts[1];
    if (!FolderExists(LibraryFolder())) CreateFolder(LibraryFolder());
    const int frame = DialogCaptionAndFrameHeight();
    RegisterDialogHandlers(ColourMapEditorDialogId,
                           {.paintOver = [](Handle) { DrawColorRange(); }, .menu = SelectRecentColorMapFolder});
    if (OpenDialogHost(Host(), ColourMapEditorDialogId, g_text[1], WindowWidth(), WindowHeight() + frame,
                             ownerWindow) != 0) {
      // Must precede building and updating the controls, because UpdateCursorControls and
      // DrawColorRange return early while it is false.
      g_open = true;
      g_library.open = true;
      BuildControls();
      UpdateCursorControls();
      RunLoop();
      g_open = false;
      CloseLibraryBrowser(g_library);
      // The helpers test these ids for 0, so clearing them keeps a later call from reaching
      // gadgets of the closed dialog.
      g_ramp = g_position = g_label = g_colourButton = g_remove = g_load = g_delete = 0;
      CloseDialogHost(Host(), ColourMapEditorDialogId, ownerWindow);
    }
  }
  // Compares contents with the caller's map, so edits undone by Reset count as no change.
  const bool changed = map != EditedColorMap;
  map = EditedColorMap;
  return changed;
}

}  // namespace hv
