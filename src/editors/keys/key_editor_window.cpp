// The animation key editor window (key_editor_window.h).
//
// Contents: layout / drawing the key area / drawing the ruler and frame /
// mouse / menu / panel / commands / loop / opening and closing
#include "editors/keys/key_editor_window.h"

#include <algorithm>
#include <vector>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "animation/animation_modes.h"
#include "animation/evaluation.h"
#include "animation/key_editor.h"
#include "animation/keys.h"
#include "core/requests.h"
#include "core/scene.h"
#include "edit/camera_mode.h"
#include "edit/hooks.h"
#include "editors/keys/key_length_dialog.h"
#include "editors/keys/key_editor_files.h"
#include "persist/settings_file.h"
#include "persist/undo.h"
#include "platform/controls.h"
#include "platform/menus.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/hooks.h"
#include "ui/alerts.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadget_loop.h"
#include "ui/hooks.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/static_gadgets.h"
#include "viewport/display_options.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Index of this editor's tree box in the arrays shared by the hierarchy boxes, such as
// HierarchyVScroll, HierarchyBoxFrames and AusBoxVScroll.
constexpr int EditorBox = 3;
// Rows shown at once, both in the tree box and in the key area beside it. Layout, row building,
// scrolling and drawing share this number, which is what keeps the names and the key rows level.
constexpr int EditorRows = 22;
constexpr int EditorSection = 41;
constexpr int MenuSection = 272;

// Commands of the panel (the gadgets' command ids).
enum EditorCommand : int {
  // These numbers go to the gadgets as they are created and come back through HandleMessage to
  // HandleCommand. They are also the keys of EditorState::gadgets, so two gadgets must not share
  // one.
  CmdInsertFrames = 5,
  CmdDeleteFrames = 6,
  CmdPasteCount = 9,
  CmdRenderStart = 10,
  CmdShowTracks = 11,
  CmdRenderEnd = 13,
  CmdFrameRate = 16,
  CmdPathShown = 19,
  CmdPathAll = 20,
  CmdPathChildren = 22,
  CmdPathOff = 25,
  CmdDrawAnimation = 26,
  CmdRenderAnimation = 28,
  CmdEaseIn = 29,
  CmdEaseOut = 30,
  CmdFramesToInsert = 31,
  CmdDeleteTracks = 32,
  CmdCutFrames = 33,
  CmdCutKeys = 34,
  CmdCopy = 35,
  CmdPasteReplace = 36,
  CmdPasteInsert = 37,
  CmdPositionAbsolute = 41,
  CmdPositionRelative = 42,
  CmdRotationAbsolute = 44,
  CmdRotationRelative = 45,
  CmdUndo = 47,
  CmdRedo = 48,
  CmdZoom = 54,
  CmdSetKeys = 56,
  CmdDeleteKeys = 58,
  CmdLength = 68,
  CmdMotionBlur = 71,
  CmdBlurFrames = 73,
  CmdBlurSteps = 76,
  CmdClose = 100,
};

// Items of the pop-up menu.
enum MenuItem : int {
  // The single tracks use 21 to 27, track t being item 21 + t; BuildTrackMenu makes these numbers
  // and HandleAnimEditorMenu turns them back into a track bit.
  MenuShowTracksAll = 20,
  MenuDeleteTracks = 2,
  MenuSetKeys = 3,
  MenuDeleteKeys = 4,
  MenuDeleteFrames = 5,
  MenuInsertFrames = 6,
};

// Base colours by track index, for the frames up to a track's last key. Scaled brightens them for
// keys, selected rows and the edit range; the frames behind the last key use dark red instead.
const Colour TrackBase[TrackCount] = {Rgb(80, 127, 64), Rgb(127, 96, 0),  Rgb(32, 64, 127),  Rgb(96, 32, 127),
                                      Rgb(96, 96, 96),  Rgb(127, 96, 96), Rgb(127, 64, 127)};

// Pixel measures in window coordinates, computed once per opening from the character and line
// size. The splitter position is not part of it: that is KeyAreaLeft, which changes while the
// editor is open.
struct EditorLayout {
  int cw = 8, lh = 15, rh = 16, sbw = 16, sbh = 16;
  int width = 0, height = 0, mainWidth = 0;
  int stripTop = 0, stripBottom = 0, boxTop = 0, boxBottom = 0;
  int areaRight = 0;  // right edge of the box area (window x, exclusive)
  int panelLeft = 0, panelRight = 0;
  int lowerTop = 0;
};

// State of the one editor window. A window of 0 means closed, and the drawing and mouse entry
// points test it before they touch anything else.
struct EditorState {
  EditorLayout layout;
  WindowId window = 0;
  WindowId keyArea = 0;
  WindowId hscroll = 0;
  std::map<int, int> gadgets;  // command -> gadget id
  std::array<std::string, TrackCount> trackNames;
  std::string header;
  int lengthText = 0, timeText = 0;
  // Where the left press began. A click acts on release, and the release looks at these two to
  // decide between choosing a track row and choosing a frame.
  bool pressInNames = false, pressInCells = false;
  bool dragging = false;
  // Tells a drag from a click: a press inside the range that never changed x is still handled as a
  // frame click on release.
  bool dragMoved = false;
  // The keys found at the press, used unchanged for the whole drag.
  KeyDragSpan span;
  // Pointer column and frame at the last handled move; the next move is measured from here and not
  // from the press.
  int previousX = 0, previousFrame = 0;
  bool splitterDrag = false;
  // SceneModified as it was before the editor opened. It is put back when the editor changed
  // nothing, so an older unsaved change is not forgotten.
  int savedSceneModified = 0;
  // Set when a command ends the editor; PassCheck reads it and leaves the loop.
  bool closing = false;
};
EditorState g;

// Returns 0 for a command whose gadget was not created. Callers that can run without the gadget
// test for 0 first, since the result is used as an index into the gadget arrays.
int Gadget(int command) {
  const auto it = g.gadgets.find(command);
  return it == g.gadgets.end() ? 0 : it->second;
}

// Reads whatever language section is loaded at the moment of the call; a line number outside the
// table is pulled to its nearest end.
std::string Text(int line) { return LanguageTexts[std::size_t(std::clamp(line, 0, LanguageTextMax))]; }

std::string Real2(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// ---- Layout ------------------------------------------------------------------------------

EditorLayout ComputeLayout() {
  // Everything follows from the character size. With cw 8, lh 15, rh 16 and 16-pixel scroll bars:
  // width 886, strip from 7 to 26, box from 26 to 384, areaRight 702, panel from 728 to 878, lower
  // row from 409, height 514.
  EditorLayout l;
  l.cw = std::max(1, UiCharWidth);
  l.lh = std::max(1, UiLineHeight);
  l.rh = HierarchyRowPitch();
  l.sbw = GetSystemMetric(MetricVScrollWidth);
  l.sbh = GetSystemMetric(MetricHScrollHeight);
  l.width = 110 * l.cw + 6;
  // The panel gets what this leaves, which is the larger term of std::max plus 6 pixels: 144 + 6 =
  // 150 at cw 8. The 2 * cw + 110 term wins for characters of 6 pixels or less and keeps room for
  // the five 22-pixel clipboard buttons in a row.
  l.mainWidth = int(std::lround(107.0 * l.cw - (l.sbw + 2) - std::max(2 * l.cw + 110, 18 * l.cw)));
  l.stripTop = l.lh / 2;
  l.stripBottom = l.stripTop + l.lh + 4;
  l.boxTop = l.stripBottom;
  // The 6 extra pixels hold the borders and the 3-pixel gap above the first row that DrawKeyArea
  // leaves.
  l.boxBottom = l.boxTop + EditorRows * l.rh + 6;
  l.areaRight = l.cw + l.mainWidth;
  l.panelLeft = l.areaRight + l.sbw + 2 + l.cw;
  l.panelRight = l.width - l.cw;
  l.lowerTop = l.boxBottom + l.sbh + 2 + l.lh / 2;
  l.height = l.lowerTop + 7 + (l.lh + l.lh / 2) + 4 * l.lh + 2 + l.lh / 2 + l.lh / 2;
  return l;
}

// ---- Drawing the key area -----------------------------------------------------------------

void Fill(Handle dc, int left, int top, int right, int bottom, Colour colour) {
  // Callers clamp their edges to the visible area, so a strip that lies outside arrives here with
  // no width and is skipped. The right and bottom edges are exclusive.
  if (right <= left || bottom <= top) return;
  const Handle brush = CreateSolidBrush(colour);
  FillRect(dc, RectI{left, top, right, bottom}, brush);
  DeleteObject(brush);
}

void Line(Handle dc, int x1, int y1, int x2, int y2, Colour colour) {
  const Handle pen = CreatePen(0, 1, colour);
  const Handle old = SelectObject(dc, pen);
  MoveTo(dc, x1, y1);
  LineTo(dc, x2, y2);
  // The old pen goes back before the new one is deleted, because a GDI object must not be deleted
  // while it is selected into a device context.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Takes the same exclusive right and bottom as Fill, so a hollow cell covers the same rectangle as
// a filled one.
void Outline(Handle dc, int left, int top, int right, int bottom, Colour colour) {
  Line(dc, left, top, right - 1, top, colour);
  Line(dc, right - 1, top, right - 1, bottom - 1, colour);
  Line(dc, right - 1, bottom - 1, left, bottom - 1, colour);
  Line(dc, left, bottom - 1, left, top, colour);
}

// Adds first, then scales, rounds down and caps at 255. A channel of 80 with b 1.3 gives 187 for
// add 64 (144 * 1.3 = 187.2) and 255 for add 128 (208 * 1.3 = 270.4).
Colour Scaled(Colour base, int add, double b) {
  auto channel = [&](int c) { return std::min(255, int(std::floor((c + add) * b))); };
  return Rgb(channel(RedOf(base)), channel(GreenOf(base)), channel(BlueOf(base)));
}

// Left edge of a frame's cell in key-area coordinates. With a 64-pixel name column, first frame 10
// and 8 pixels per frame, frame 12 starts at 64 + 2 * 8 = 80. A frame before the first shown one
// gives an x inside or left of the name column, so callers clamp or test the result.
int CellLeft(int frame) { return NameColumnWidth + (frame - KeyAreaFirstFrame) * PixelsPerFrame; }

// One track row of the key area.
void DrawTrackRow(Handle dc, int object, int track, int top, int width) {
  // Walks the visible frames from left to right with k as a running key number, so the keys are
  // searched once per row and not once per cell. Keys count from 1; slot 0 is read when no key
  // lies at or before the frame.
  const EditorLayout& l = g.layout;
  const int bottom = top + l.rh;
  // A row is lit when its object is selected and the track is in that object's selection mask;
  // either alone is not enough.
  const bool selected = AnimEditorSelected[object] == 1 && (ObjectRecords[object].SelectedTrackMask & (1 << track));
  const int s = EditRangeStart(), e = EditRangeEnd();
  // The track name in the name column.
  SetBackgroundMode(dc, 1);
  SetTextColour(dc, selected ? Rgb(255, 92, 32) : Rgb(235, 235, 215));
  // For line heights up to 16 the text is moved down by half of what is missing to 17, so 15 gives
  // 1 pixel; taller text starts at the row's top.
  RectI name{l.cw / 2, top + (l.lh <= 16 ? (17 - l.lh) / 2 : 0), 9 * l.cw, top + l.lh + 1};
  DrawText(dc, g.trackNames[std::size_t(track)], &name, TextLeft | TextSingleLine | TextNoPrefix);
  // Objects count from 1, the key arrays from 0.
  const int index = object - 1;
  const int count = KeyCount[track][index];
  // With no keys this reads slot 0, but the value is then not used: the loop tests count == 0
  // before it compares with lastFrame.
  const int lastFrame = ReadKeyHeader(track, index, count).Frame;
  // A result of 0 is raised to 1 below, so that the scan starts on a real key; the while loop in
  // the cells then moves k on as far as needed.
  int k = FirstKeyAtOrAfter(track, index, KeyAreaFirstFrame);
  if (k == 0 && count > 0) k = 1;
  int easeOut = 0;  // ease-away value of the key before the next span cell
  Colour easeColour = 0;
  for (int f = KeyAreaFirstFrame; CellLeft(f) < width - 1 && f <= 9999; ++f) {
    const int x = CellLeft(f);
    // The last cell may be cut off by the edge of the area; its right side is held 3 pixels
    // inside.
    const int right = std::min(x + PixelsPerFrame, width - 3);
    const bool inRange = f >= s && f <= e;
    Colour colour;
    Colour light = 0, dark = 0;
    bool keyCell = false;
    bool on = true;
    // Frames behind the last key, or a track without keys. The red grows with what applies: 48
    // behind LastFrame, 84 up to LastFrame (48 * 1.75), and 144 when the row is also selected and
    // the frame in the edit range (48 * 3).
    if (count == 0 || f > lastFrame) {
      double b = 1 + (f <= LastFrame ? 0.75 : 0) + (selected ? 0.5 : 0) + (inRange ? 0.75 : 0);
      colour = Rgb(int(std::floor(48 * b)), 0, 0);
      // Behind the last key that key's on/off state goes on; a track without keys takes slot 0.
      if (track == 4) on = KeyOnOff(index, count) != 0;
    } else {
      // Brightness is 1.3 for a selected row, 1.35 inside the edit range and 1.65 for both.
      const double b = 1 + (selected ? 0.3 : 0) + (inRange ? 0.35 : 0);
      while (k <= count && ReadKeyHeader(track, index, k).Frame < f) ++k;
      const Colour base = TrackBase[track];
      // A key sits on this frame: one colour for the face, a lighter and a darker one for the
      // edges.
      if (k <= count && ReadKeyHeader(track, index, k).Frame == f) {
        keyCell = true;
        colour = Scaled(base, 64, b);
        light = Scaled(base, 128, b);
        dark = Scaled(base, 0, b);
        if (track == 4) on = KeyOnOff(index, k) != 0;
      } else {
        colour = Scaled(base, 0, b);
        // Here k is the next key after f, so k - 1 is the one whose state still holds. With keys
        // on frames 5 and 10, frame 7 has k = 2 and reads key 1; before the first key it reads
        // slot 0.
        if (track == 4) on = KeyOnOff(index, std::max(0, k - 1)) != 0;
      }
    }
    // Leaves rows top + 1 and bottom - 2 free for the red lines that mark a selected track.
    const int y1 = top + 2, y2 = bottom - 3;
    // On track 4 a frame that is off is drawn hollow, so on and off can be told apart without a
    // second colour.
    if (track == 4 && !on) Outline(dc, x + 1, y1, right, y2, colour);
    else Fill(dc, x + 1, y1, right, y2, colour);
    // Light edges at the bottom and right, dark ones at the top and left. A hollow key takes light
    // edges on all four sides, as it has no filled face for a dark edge to stand against.
    if (keyCell) {
      Line(dc, x + 1, y2 - 1, right - 1, y2 - 1, light);
      Line(dc, right - 1, y1, right - 1, y2 - 1, light);
      const Colour edge = track == 4 && !on ? light : dark;
      Line(dc, x + 1, y1, right - 1, y1, edge);
      Line(dc, x + 1, y1, x + 1, y2 - 1, edge);
      if (track != 4) {
        const KeyHeader& key = ReadKeyHeader(track, index, k);
        // The mark for Ease[0] is a small triangle, four rows of 1 to 4 pixels, drawn in the cell
        // before the key. In the first visible column that cell would be the name column, hence
        // the test. The sign decides which side the triangle leans on.
        if (f > KeyAreaFirstFrame && key.Ease[0] != 0)
          for (int i = 1; i <= 4; ++i) {
            const int row = bottom - 7 + i;
            if (key.Ease[0] < 0) Line(dc, x - 4, row, x - 4 + i, row, colour);
            else Line(dc, x - 1 - i, row, x - 1, row, colour);
          }
        // Kept for the next cell, as the mark for Ease[1] belongs behind the key. If the next
        // frame holds a key too, its own value replaces this one and no mark is drawn.
        easeOut = key.Ease[1];
        easeColour = colour;
      }
      // This key is done; the cells that follow look for the one after it.
      ++k;
    } else if (easeOut != 0) {
      for (int i = 1; i <= 4; ++i) {
        const int row = bottom - 7 + i;
        if (easeOut < 0) Line(dc, x + 1, row, x + 1 + i, row, easeColour);
        else Line(dc, x + 4 - i, row, x + 4, row, easeColour);
      }
      // Cleared after one cell, so the mark does not repeat along the span.
      easeOut = 0;
    }
  }
  if (selected) {
    Line(dc, NameColumnWidth, top + 1, width, top + 1, Rgb(228, 0, 0));
    Line(dc, NameColumnWidth, bottom - 2, width, bottom - 2, Rgb(228, 0, 0));
  }
}

// Paints the whole area back to front: the background split at the edit range, the track rows, the
// separators, then the red range lines on top. It serves the control's paint event and is also
// called directly after a change, so it must cope with a control that is already gone.
void DrawKeyArea() {
  if (g.keyArea == 0 || !WindowExists(g.keyArea)) return;
  const Handle dc = WindowDc(g.keyArea);
  if (dc == 0) return;
  const RectI rect = ControlRect(g.keyArea);
  const int border = ControlBorderWidth(g.keyArea);
  // The control's rectangle includes its border, while drawing coordinates start inside it.
  const int width = rect.Width() - 2 * border, height = rect.Height() - 2 * border;
  SelectObject(dc, GetStockObject(DefaultGuiFont));
  const int s = EditRangeStart(), e = EditRangeEnd();
  Fill(dc, 0, 0, NameColumnWidth, height, Rgb(48, 48, 48));
  const int rangeLeft = std::clamp(CellLeft(s), int(NameColumnWidth), width);
  // The range includes frame e, so its right edge is the left edge of frame e + 1.
  const int rangeRight = std::clamp(CellLeft(e + 1), int(NameColumnWidth), width);
  Fill(dc, NameColumnWidth, 0, rangeLeft, height, Rgb(0, 0, 0));
  Fill(dc, rangeLeft, 0, rangeRight, height, Rgb(32, 32, 32));
  Fill(dc, rangeRight, 0, width, height, Rgb(0, 0, 0));
  const int rh = g.layout.rh;
  // The scroll position counts rows, not objects, and is the tree box's own; using it here keeps
  // the two sides level.
  const int first = HierarchyVScroll[EditorBox];
  int row = 0;
  auto visible = [&](int r) { return r >= first && r < first + EditorRows; };
  // Row r to pixels: row 5 with first row 2 and a pitch of 16 gives 3 + 3 * 16 = 51.
  // KeyAreaMouseUp does the reverse and must change together with this.
  auto topOf = [&](int r) { return 3 + (r - first) * rh; };
  if (ObjectCount > 0) {
    Line(dc, 0, 2, NameColumnWidth, 2, UiShadowRgb);
    Line(dc, NameColumnWidth, 2, width, 2, Rgb(128, 128, 128));
  }
  // Rows above the view are not drawn but still counted, since the row number of an object depends
  // on the tracks of all objects shown before it. The walk ends once the last visible row is
  // passed.
  for (int p = 1; p <= ObjectCount && row < first + EditorRows; p = NextShownPosition(EditorBox, p)) {
    const int o = ObjectTreeOrder[std::size_t(p)];
    if (o < 1 || o > ObjectCount) break;
    // An object without shown tracks still takes one empty row. TrackOfRow counts by the same
    // rule; if the two differed, clicks would land on the wrong track.
    const int rows = std::max(1, int(ObjectRecords[std::size_t(o)].ShownTrackCount));
    int r = row;
    for (int t = 0; t < TrackCount; ++t) {
      if (!(ObjectRecords[std::size_t(o)].ShownTrackMask & (1 << t))) continue;
      if (visible(r)) DrawTrackRow(dc, o, t, topOf(r), width);
      ++r;
    }
    row += rows;
    // The separator lies on the last pixel line of the object's last row. It is left out when that
    // row is above the view or is the bottom one.
    if (visible(row - 1) && row < first + EditorRows) {
      const int y = topOf(row) - 1;
      Line(dc, 0, y, NameColumnWidth, y, UiShadowRgb);
      Line(dc, NameColumnWidth, y, width, y, Rgb(92, 92, 92));
    }
  }
  Line(dc, NameColumnWidth - 2, 0, NameColumnWidth - 2, height, Rgb(48, 48, 48));
  Line(dc, NameColumnWidth - 1, 0, NameColumnWidth - 1, height, Rgb(0, 0, 0));
  // The scale is held at 1 or more so that the division cannot be by zero.
  const int firstShown = KeyAreaFirstFrame, lastShown = KeyAreaFirstFrame + (width - NameColumnWidth) / std::max<int>(1, PixelsPerFrame);
  // The two red lines stand on the outer edges of the range. One whose side lies outside the view
  // is left out, which tells a range that goes on beyond the edge from one that ends there.
  if (e >= firstShown && s <= lastShown) {
    if (s >= firstShown) Line(dc, CellLeft(s), 0, CellLeft(s), height, Rgb(255, 0, 0));
    if (CellLeft(e + 1) < width) Line(dc, CellLeft(e + 1), 0, CellLeft(e + 1), height, Rgb(255, 0, 0));
  }
}

// ---- Drawing the ruler and the frame --------------------------------------------------------

int RulerLeft() {
  // Left edge of the first frame's cell in window coordinates. The ruler is drawn on the window
  // and the cells on the key area, whose drawing starts inside its border; without the border
  // width the ruler would be shifted against the cells.
  return KeyAreaLeft + (g.keyArea != 0 ? ControlBorderWidth(g.keyArea) : 0) + NameColumnWidth;
}

// Right and bottom are inclusive here, unlike in Fill, so callers pass the exclusive edge minus 1.
void FrameRect(Handle dc, int left, int top, int right, int bottom, bool sunken) {
  const Colour a = sunken ? UiShadowRgb : UiHighlightRgb, b = sunken ? UiHighlightRgb : UiShadowRgb;
  Line(dc, left, top, right, top, a);
  Line(dc, left, top, left, bottom, a);
  Line(dc, left, bottom, right + 1, bottom, b);
  Line(dc, right, top, right, bottom, b);
}

}  // namespace

// Draws straight onto the window, from the same first frame, scale and edit range as DrawKeyArea.
// It repaints its own background and can therefore be called alone after a scroll.
void DrawAnimEditorRuler() {
  if (g.window == 0) return;
  const Handle dc = WindowDc(g.window);
  if (dc == 0) return;
  const EditorLayout& l = g.layout;
  SelectObject(dc, GetStockObject(DefaultGuiFont));
  const int x0 = RulerLeft();
  const int top = l.stripTop + 1, bottom = l.stripBottom - 1;
  const int s = EditRangeStart(), e = EditRangeEnd();
  const int ppf = std::max<int>(1, PixelsPerFrame);
  const int rangeLeft = std::clamp(x0 + (s - KeyAreaFirstFrame) * ppf, x0, l.areaRight);
  const int rangeRight = std::clamp(x0 + (e + 1 - KeyAreaFirstFrame) * ppf, x0, l.areaRight);
  Fill(dc, x0, top, rangeLeft, bottom, UiFaceRgb);
  Fill(dc, rangeLeft, top, rangeRight, bottom, UiTintLight2);
  Fill(dc, rangeRight, top, l.areaRight, bottom, UiFaceRgb);
  SetBackgroundMode(dc, 1);
  SetTextColour(dc, UiTextRgb);
  // Each label ends at the right edge of the frame it names. With first frame 1, a step of 10 and
  // 8 pixels per frame, the first label is 10 and ends just before x0 + 80, where the cell of
  // frame 10 ends.
  for (int k = 1;; ++k) {
    const int end = x0 + k * RulerLabelStep * ppf - l.cw / 4;
    if (x0 + k * RulerLabelStep * ppf >= l.areaRight) break;
    char text[16];
    std::snprintf(text, sizeof text, "%4d", KeyAreaFirstFrame + k * RulerLabelStep - 1);
    std::string label(text);
    if (label.size() > 4) label.resize(4);
    const SizeI size = GetTextExtent(dc, label);
    TextOut(dc, end - size.width, l.stripTop, label);
  }
  const Colour tick = Scaled(UiFaceRgb, 0, 0.8);
  // A long line at each label step, a short tick at the other frames. The line at column 0 runs
  // down to the bottom of the box, along the left edge of the cells.
  for (int c = 0;; ++c) {
    const int x = x0 + c * ppf;
    if (x >= l.areaRight) break;
    if (c % RulerLabelStep == 0) Line(dc, x, l.stripTop, x, c == 0 ? l.boxBottom - 1 : bottom, Rgb(0, 0, 0));
    else Line(dc, x, bottom - 1, x, bottom - std::max(16 - l.lh, 5), tick);
  }
  // The fills above reach over the right edge of the strip's sunken frame, so that edge is drawn
  // again.
  Line(dc, l.areaRight - 1, l.stripTop, l.areaRight - 1, bottom, UiHighlightRgb);
}

// Ruler and cells share first frame and scale, so a change to either is drawn on both. The tree
// box also calls this through its hook after drawing itself.
void DrawAnimEditorTracks() {
  DrawAnimEditorRuler();
  DrawKeyArea();
}

// Paints what lies on the window itself and not on a control: the header strip, the ruler strip
// with its frame, and the splitter bar. Backgrounds come before frames, and the ruler last, as it
// lies inside its frame.
void PaintAnimEditorFrame(WindowId window) {
  if (g.window == 0 || window != g.window) return;
  const Handle dc = WindowDc(window);
  if (dc == 0) return;
  const EditorLayout& l = g.layout;
  SelectObject(dc, GetStockObject(DefaultGuiFont));
  Fill(dc, l.cw, l.stripTop, KeyAreaLeft - 5, l.stripBottom, UiCaptionRgb);
  SetBackgroundMode(dc, 1);
  SetTextColour(dc, UiSelectionTextRgb);
  RectI header{l.cw + 4, l.stripTop + 2, KeyAreaLeft - 8, l.stripBottom};
  DrawText(dc, g.header, &header, TextLeft | TextSingleLine | TextNoPrefix | TextEndEllipsis);
  Fill(dc, KeyAreaLeft, l.stripTop, l.areaRight, l.stripBottom, UiFaceRgb);
  FrameRect(dc, l.cw, l.stripTop, KeyAreaLeft - 6, l.stripBottom - 1, true);
  FrameRect(dc, KeyAreaLeft, l.stripTop, l.areaRight - 1, l.stripBottom - 1, true);
  // The splitter bar, in the gap between the tree box and the key area. HandleAnimRulerClick tests
  // for the same strip of pixels, so both must move together.
  Fill(dc, KeyAreaLeft - 5, l.stripTop, KeyAreaLeft - 1, l.boxBottom, UiFaceRgb);
  FrameRect(dc, KeyAreaLeft - 5, l.stripTop, KeyAreaLeft - 2, l.boxBottom - 1, false);
  DrawAnimEditorRuler();
}

namespace {

// ---- Panel ---------------------------------------------------------------------------------

void ShowFrameFields() {
  // Writes the length as five digits, 120 as 00120, the running time at the current frame rate,
  // and the render range. Gadgets that do not exist are skipped.
  if (g.lengthText != 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", int(LastFrame));
    SetGadgetCaption(g.lengthText, Text(45) + " " + text);
  }
  if (g.timeText != 0) SetGadgetCaption(g.timeText, Text(46) + " " + AnimationTimeText(LastFrame, FramesPerSecond));
  if (Gadget(CmdRenderStart)) SetFieldGadgetText(Gadget(CmdRenderStart), std::to_string(RenderStartFrame));
  if (Gadget(CmdRenderEnd)) SetFieldGadgetText(Gadget(CmdRenderEnd), std::to_string(RenderEndFrame));
}

// Copies the scene's frame rate and motion blur values into the panel. ApplyRefresh calls it on
// RefreshPanelValues, for changes that did not come from these gadgets themselves.
void ShowPanelValues() {
  if (Gadget(CmdFrameRate)) SetFieldGadgetText(Gadget(CmdFrameRate), std::to_string(FramesPerSecond));
  if (Gadget(CmdMotionBlur)) SetGadgetChecked(Gadget(CmdMotionBlur), MotionBlurOn ? 1 : 0, 1);
  if (Gadget(CmdBlurFrames)) SetFieldGadgetText(Gadget(CmdBlurFrames), std::to_string(MotionBlurFrames));
  if (Gadget(CmdBlurSteps)) SetFieldGadgetText(Gadget(CmdBlurSteps), std::to_string(MotionBlurSteps));
}

void SetEnabled(int command, bool on) {
  const int id = Gadget(command);
  // Touches the gadget only when its state really changes, as this runs after nearly every action
  // in the editor.
  if (id != 0 && (GadgetEnabled[std::size_t(id)] != 0) != on) SetGadgetEnabled(id, on ? 1 : 0);
}

void RefreshPanelButtons() {
  const AnimEditorButtonStates states = UpdateAnimEditorButtons();
  SetEnabled(CmdSetKeys, states.SetKeys);
  // Inserting frames follows the same condition as setting keys.
  SetEnabled(CmdInsertFrames, states.SetKeys);
  for (int c : {CmdCutFrames, CmdCutKeys, CmdCopy}) SetEnabled(c, states.CutCopy);
  for (int c : {CmdPasteReplace, CmdPasteInsert}) SetEnabled(c, states.Paste);
  // Read before the fields are switched. A field that is disabled just now still gets the new
  // value once; one that was disabled before is left alone.
  const bool wasIn = Gadget(CmdEaseIn) && GadgetEnabled[std::size_t(Gadget(CmdEaseIn))];
  const bool wasOut = Gadget(CmdEaseOut) && GadgetEnabled[std::size_t(Gadget(CmdEaseOut))];
  SetEnabled(CmdEaseIn, states.EaseIn);
  SetEnabled(CmdEaseOut, states.EaseOut);
  if (Gadget(CmdEaseIn) && (states.EaseIn || wasIn)) SetFieldGadgetText(Gadget(CmdEaseIn), Real2(states.EaseInValue));
  if (Gadget(CmdEaseOut) && (states.EaseOut || wasOut))
    SetFieldGadgetText(Gadget(CmdEaseOut), Real2(states.EaseOutValue));
  // The undo buttons depend on the step history and not on the selection, so they are asked for
  // separately.
  SetEnabled(CmdUndo, AnimEditorCanUndo());
  SetEnabled(CmdRedo, AnimEditorCanRedo());
}

// Carries out what the commands asked the window to bring up to date.
void ApplyRefresh() {
  // The flags are taken and cleared before the work; a request raised while refreshing then stays
  // for the next pass instead of being lost. The order below matters: rows first, then the scale,
  // then the scroll bar that uses the scale's results, and drawing after all of them.
  const std::uint32_t r = AnimEditorRefresh;
  AnimEditorRefresh = 0;
  if (r & RefreshRows) BuildVisibleRows(EditorBox, EditorRows, 0);
  if (r & (RefreshRows | RefreshKeyArea)) {
    if (g.keyArea != 0) {
      const RectI rect = ControlRect(g.keyArea);
      UpdateKeyAreaScale(rect.Width() - 2 * ControlBorderWidth(g.keyArea));
    }
    if (g.hscroll != 0) {
      ScrollSettings bar;
      bar.minimum = 1;
      // The last first-frame the bar offers: with 80 frames visible it is 9919. It never drops
      // below the minimum of 1.
      bar.maximum = std::max(1, 9999 - VisibleFrameCount);
      bar.smallStep = 1;
      // A page keeps one label step in view: 80 visible frames with a step of 10 move by 70.
      bar.largeStep = std::max(1, VisibleFrameCount - RulerLabelStep);
      bar.value = KeyAreaFirstFrame;
      SetScrollSettings(g.hscroll, bar);
    }
  }
  if (r & (RefreshButtons | RefreshKeyArea | RefreshRows)) RefreshPanelButtons();
  if (r & (RefreshTreeBox | RefreshRows)) DrawHierarchyBox(EditorBox);
  // Any of these four requests redraws ruler and cells, because selection, rows, range and scale
  // all show in them.
  if (r & (RefreshKeyArea | RefreshRows | RefreshTreeBox | RefreshButtons)) DrawAnimEditorTracks();
  if (r & RefreshFrameFields) ShowFrameFields();
  if (r & RefreshPanelValues) ShowPanelValues();
}

// ---- Menu ------------------------------------------------------------------------------------

MenuHandle BuildTrackMenu() {
  // Must run before the other menu texts are read, since it loads the section they come from.
  LoadLanguageSection(MenuSection, 1, 14);
  const MenuHandle tracks = CreatePopupMenu();
  AppendMenu(tracks, MenuString, MenuShowTracksAll, LanguageTexts[7]);
  for (int t = 0; t < TrackCount; ++t) AppendMenu(tracks, MenuString, 21 + t, LanguageTexts[std::size_t(8 + t)]);
  return tracks;
}

void ShowAnimEditorMenu(bool full, PointI screen) {
  // With full unset the track list itself is the pop-up, as the panel button wants it; otherwise
  // it becomes the first submenu of the full menu.
  const MenuHandle tracks = BuildTrackMenu();
  MenuHandle menu = tracks;
  if (full) {
    menu = CreatePopupMenu();
    // Setting keys and inserting frames work at one frame, so both are greyed while the edit range
    // covers more.
    const unsigned one = EditRangeIsOneFrame() ? MenuEnabled : MenuGrayed;
    AppendMenu(menu, MenuPopup, tracks, LanguageTexts[1]);
    AppendMenu(menu, MenuSeparator, 0, "");
    AppendMenu(menu, MenuString, MenuDeleteTracks, LanguageTexts[2]);
    AppendMenu(menu, MenuString | one, MenuSetKeys, LanguageTexts[3]);
    AppendMenu(menu, MenuString, MenuDeleteKeys, LanguageTexts[4]);
    AppendMenu(menu, MenuString, MenuDeleteFrames, LanguageTexts[5]);
    AppendMenu(menu, MenuString | one, MenuInsertFrames, LanguageTexts[6] + " " + std::to_string(FramesToInsert) + " ");
  }
  const int chosen = TrackPopupMenu(menu, TrackLeftButton | TrackReturnCommand, screen.x, screen.y, g.window);
  // Destroying a menu also destroys its submenus, so tracks needs no call of its own. The choice
  // is a plain number by now and is carried out after the menu is gone.
  DestroyMenu(menu);
  // 0 means the menu was left without a choice.
  if (chosen != 0) HandleAnimEditorMenu(chosen);
}

// ---- Mouse ------------------------------------------------------------------------------------

// The object and track of key-area row `row` (counted from the first row
// of the list); object 0 for an empty object row or below the last.
std::pair<int, int> TrackOfRow(int row) {
  // Walks the objects just as DrawKeyArea does. If the first object shows two tracks, the second
  // none and the third one, rows 0 and 1 belong to the first, row 2 gives {0, 0} and row 3 is the
  // third object's track.
  int r = 0;
  for (int p = 1; p <= ObjectCount; p = NextShownPosition(EditorBox, p)) {
    const int o = ObjectTreeOrder[std::size_t(p)];
    if (o < 1 || o > ObjectCount) break;
    const int rows = std::max(1, int(ObjectRecords[std::size_t(o)].ShownTrackCount));
    if (row < r + rows) {
      int k = r;
      for (int t = 0; t < TrackCount; ++t) {
        if (!(ObjectRecords[std::size_t(o)].ShownTrackMask & (1 << t))) continue;
        if (k == row) return {o, t};
        ++k;
      }
      return {0, 0};
    }
    r += rows;
  }
  return {0, 0};
}

// Bit 1 wins when both are set: 1 and 3 give 1, 2 gives 2, anything without these bits gives 0.
int ShiftState(int shift) { return (shift & 1) ? 1 : (shift & 2) ? 2 : 0; }

// The left button only notes where the press began; moves and the release do the work. The right
// button opens the full menu at once.
void KeyAreaMouseDown(int button, int, float x, float y) {
  g.pressInNames = g.pressInCells = false;
  g.dragging = g.dragMoved = false;
  if (button == ButtonLeft) {
    if (int(x) < NameColumnWidth) {
      g.pressInNames = true;
    } else {
      g.pressInCells = true;
      const int m = FrameUnderKeyAreaX(int(x));
      g.span = FindKeyDragSpan();
      g.previousX = int(x);
      g.previousFrame = m;
      // A drag needs keys to move and a press inside the edit range. Otherwise the press can still
      // become a frame click.
      g.dragging = g.span.Any && m >= EditRangeStart() && m <= EditRangeEnd();
    }
  } else if (button == ButtonRight) {
    ShowAnimEditorMenu(true, ClientToScreen(g.keyArea, PointI{int(x), int(y)}));
  }
}

void KeyAreaMouseMove(int, int, float fx, float) {
  // The button state is asked again here, so that a move arriving after a release that was not
  // seen cannot go on dragging.
  if (!g.pressInCells || !g.dragging || (MouseButtonsDown() & 1) == 0) return;
  int x = int(fx);
  // Moves that change y alone do nothing and do not turn a click into a drag.
  if (x == g.previousX) return;
  g.dragMoved = true;
  const RectI rect = ControlRect(g.keyArea);
  const int width = rect.Width() - 2 * ControlBorderWidth(g.keyArea);
  // At either edge the view scrolls one frame and the pointer is put back.
  if (x < NameColumnWidth + 1 && KeyAreaFirstFrame > 1) {
    --KeyAreaFirstFrame;
    x = NameColumnWidth + PixelsPerFrame / 2;
    SetCursorPosition(ClientToScreen(g.keyArea, PointI{x, int(0)}));
    g.previousFrame -= 1;
  } else if (x > width - PixelsPerFrame - 1 && KeyAreaFirstFrame < 10000 - VisibleFrameCount) {
    ++KeyAreaFirstFrame;
    x = width - PixelsPerFrame / 2 - 1;
    g.previousFrame += 1;
  }
  const int m = FrameUnderKeyAreaX(x);
  // The drag is applied in small steps: d is the distance from the last handled frame, so going
  // from frame 12 to 15 asks for a move by 3.
  const int d = m - g.previousFrame;
  const bool inside = g.previousFrame >= EditRangeStart() && g.previousFrame <= EditRangeEnd();
  if (d != 0 && inside && MoveRangeKeys(g.span, d)) {
    SceneModified = 0xFF;
    AnimEditorRefresh |= RefreshKeyArea | RefreshFrameFields;
  } else {
    // Nothing moved, but the view may have scrolled above, so the cells are still redrawn.
    AnimEditorRefresh |= RefreshKeyArea;
  }
  g.previousX = x;
  g.previousFrame = m;
  ApplyRefresh();
}

void KeyAreaMouseUp(int button, int shift, float x, float y) {
  if (button == ButtonLeft) {
    // A press in the name column counts only if it is also released there; pulling the pointer
    // away cancels it.
    if (g.pressInNames && int(x) < NameColumnWidth) {
      // The reverse of topOf in DrawKeyArea: y 51 with a pitch of 16 and scroll position 2 gives
      // 48 / 16 + 2 = row 5.
      const int row = (int(y) - 3) / std::max(1, g.layout.rh) + HierarchyVScroll[EditorBox];
      const auto [object, track] = TrackOfRow(row);
      if (object != 0) {
        SelectTrackRow(object, track, ShiftState(shift));
        // The step is not recorded here; PassCheck does it once all mouse buttons are up.
        AnimEditorUndoPending = 1;
      }
    } else if (g.pressInCells) {
      // A drag of the range's keys ends with the range where it moved to.
      if (g.dragging && g.dragMoved) AnimEditorUndoPending = 1;
      else ApplyFrameClick(FrameUnderKeyAreaX(int(x)), ShiftState(shift));
    }
  }
  // Cleared for the release of any button, so no half-finished press is left behind.
  g.pressInNames = g.pressInCells = false;
  g.dragging = g.dragMoved = false;
  ApplyRefresh();
}

void KeyAreaDoubleClick(int button, int, float, float) {
  if (button != ButtonLeft) return;
  SelectWholeAnimation();
  ApplyRefresh();
}

// Follows the pointer in its own loop until the left button is up, pumping events itself. The
// window may be closed during that, hence the test in the loop condition.
void DragSplitter() {
  const EditorLayout& l = g.layout;
  // Leaves 8 characters for the tree box and 8 for the key area: 72 to 638 at cw 8 and areaRight
  // 702. ShowAnimationEditor clamps to the same limits.
  const int low = l.cw + 8 * l.cw, high = l.areaRight - 8 * l.cw;
  int last = KeyAreaLeft;
  while ((MouseButtonsDown() & 1) != 0 && WindowExists(g.window)) {
    const PointI at = ScreenToClient(g.window, CursorPosition());
    const int x = std::clamp(at.x, low, high);
    if (x != last) {
      const int delta = x - last;
      last = x;
      // Set before anything is moved or painted, because the ruler, the frame and the splitter bar
      // all take their position from it.
      KeyAreaLeft = static_cast<std::int16_t>(x);
      if (HierarchyBoxFrames[EditorBox] != 0)
        MoveControl(HierarchyBoxFrames[EditorBox], l.cw, l.boxTop, x - 5 - l.cw, l.boxBottom - l.boxTop);
      MoveControl(g.keyArea, x, l.boxTop, l.areaRight - x, l.boxBottom - l.boxTop);
      if (const int zoom = Gadget(CmdZoom)) {
        const RectI r{GadgetLeft[std::size_t(zoom)], GadgetTop[std::size_t(zoom)], GadgetRight[std::size_t(zoom)],
                      GadgetBottom[std::size_t(zoom)]};
        // The zoom field sits in the ruler strip and has to travel with the key area. It is
        // invalidated at the old place and again at the new one, so that both are repainted.
        InvalidateGadget(g.window, zoom);
        GadgetLeft[std::size_t(zoom)] = r.left + delta;
        GadgetRight[std::size_t(zoom)] = r.right + delta;
        InvalidateGadget(g.window, zoom);
      }
      BuildVisibleRows(EditorBox, EditorRows, 0);
      AnimEditorRefresh |= RefreshKeyArea | RefreshTreeBox;
      ApplyRefresh();
      PaintAnimEditorFrame(g.window);
      DrawWindowGadgets(g.window);
    }
    PumpEvents();
  }
}

}  // namespace

// Serves the splitter bar and the ruler strip. The position comes from the cursor and is converted
// to window coordinates here.
void HandleAnimRulerClick(int button, int shift) {
  if (g.window == 0 || button != ButtonLeft) return;
  const EditorLayout& l = g.layout;
  const PointI at = ScreenToClient(g.window, CursorPosition());
  if (at.x >= KeyAreaLeft - 5 && at.x <= KeyAreaLeft - 1 && at.y >= l.stripTop && at.y < l.boxBottom) {
    DragSplitter();
    return;
  }
  const int x0 = RulerLeft();
  if (at.x >= x0 && at.x < l.areaRight && at.y > l.stripTop && at.y < l.stripBottom) {
    // The cell under the pointer: with x0 100, 8 pixels per frame and first frame 10, x 117 gives
    // 17 / 8 + 10 = 12. The clamp keeps cells behind the end of the time line at 9999.
    const int f = std::clamp((at.x - x0) / std::max<int>(1, PixelsPerFrame) + KeyAreaFirstFrame, 1, 9999);
    ApplyFrameClick(f, ShiftState(shift));
    ApplyRefresh();
  }
}

namespace {

// ---- Commands -----------------------------------------------------------------------------

int NearestOf(double v, int low, int high) {
  // Not-a-number and infinity become the low limit. The clamp is done on the double, before the
  // conversion, so a huge entry cannot overflow the int. Halves go to the even neighbour in the
  // default rounding mode: 2.5 gives 2 and 3.5 gives 4.
  if (!std::isfinite(v)) return low;
  return int(std::clamp(std::nearbyint(v), double(low), double(high)));
}

void SetAnimationLength() {
  ShowAnimationLengthDialog(g.window);
  ApplyRefresh();
}

// Runs one command; false when it ends the editor.
bool HandleCommand(int command) {
  // The number from the gadget that sent the command; it means something just for the field
  // commands below.
  const double value = GadgetResultNumber;
  switch (command) {
    case CmdInsertFrames: InsertFramesAtCurrentFrame(127); break;
    case CmdDeleteFrames: DeleteFramesInEditRange(127); break;
    case CmdPasteCount:
      PasteCount = static_cast<std::int16_t>(NearestOf(value, 1, 100));
      // The field is written back after limiting, so it shows what was stored: an entry of 250
      // turns into 100.
      SetFieldGadgetText(Gadget(command), std::to_string(PasteCount));
      break;
    case CmdRenderStart: {
      // Start is limited by the end, and the end by the start in CmdRenderEnd, so the render range
      // cannot turn around.
      const int v = NearestOf(value, 1, std::max(1, int(RenderEndFrame)));
      // Leaving the field with the same value must not mark the scene as changed or add an undo
      // step.
      if (v != RenderStartFrame) {
        RenderStartFrame = v;
        AnimEditorUndoPending = 1;
        SceneModified = 0xFF;
      }
      SetFieldGadgetText(Gadget(command), std::to_string(RenderStartFrame));
      break;
    }
    case CmdShowTracks: {
      const int id = Gadget(command);
      const PointI at = ClientToScreen(g.window, PointI{GadgetLeft[std::size_t(id)], GadgetBottom[std::size_t(id)]});
      ShowAnimEditorMenu(false, at);
      break;
    }
    case CmdRenderEnd: {
      const int v = NearestOf(value, std::max(1, int(RenderStartFrame)), 9999);
      if (v != RenderEndFrame) {
        RenderEndFrame = v;
        // A render end behind the animation's last frame makes the animation longer; a smaller one
        // leaves the length alone.
        if (LastFrame < v) {
          LastFrame = static_cast<std::int16_t>(v);
          // PassCheck answers this with a redraw of the key area once no mouse button is down, as
          // the shading up to LastFrame has changed.
          MouseUpActionPending = 1;
        }
        AnimEditorUndoPending = 1;
        SceneModified = 0xFF;
      }
      UpdateAnimEditorFrameFields(false);
      break;
    }
    case CmdFrameRate: {
      const int v = NearestOf(value, 1, 50);
      if (v != FramesPerSecond) {
        FramesPerSecond = static_cast<std::int16_t>(v);
        SceneModified = 0xFF;
        AnimEditorUndoPending = 1;
      }
      SetFieldGadgetText(Gadget(command), std::to_string(FramesPerSecond));
      // The running time is shown from the frame rate, so it changes although the frame count does
      // not.
      AnimEditorRefresh |= RefreshFrameFields;
      break;
    }
    case CmdPathShown:
    case CmdPathAll:
    case CmdPathOff:
      // 1 for shown, 2 for all, 0 for off; BuildWindow checks the radio buttons by the same
      // numbers. This is a setting kept in the settings file, so it is saved at once and makes no
      // editor undo step.
      MotionPathMode = static_cast<std::int16_t>(command == CmdPathShown ? 1 : command == CmdPathAll ? 2 : 0);
      DialogChangedScene = 1;
      SaveSettingsFile(0);
      break;
    case CmdPathChildren:
      // The box is the reverse of the variable: checked stores 0 and unchecked stores 1.
      // BuildWindow sets the check mark by the same rule.
      MotionPathChildren = static_cast<std::int16_t>(GadgetChecked[std::size_t(Gadget(command))] == 1 ? 0 : 1);
      DialogChangedScene = 1;
      SaveSettingsFile(0);
      break;
    case CmdDrawAnimation:
    case CmdRenderAnimation:
      // The render is only requested here. Returning false then ends the editor, with or without a
      // hook to take the request.
      if (EditHookTable.requestRender)
        EditHookTable.requestRender(command == CmdDrawAnimation ? RenderDrawAnimation : RenderRayTraceAnimation);
      return false;
    case CmdEaseIn:
    case CmdEaseOut:
      // Index 0 is the ease in and 1 the ease out, as in a key's Ease array. The field shows the
      // value that comes back, which need not be the one typed.
      SetFieldGadgetText(Gadget(command), Real2(SetEaseEditValue(command == CmdEaseIn ? 0 : 1, value)));
      break;
    case CmdFramesToInsert:
      FramesToInsert = static_cast<std::int16_t>(NearestOf(value, 1, 9998));
      SetFieldGadgetText(Gadget(command), std::to_string(FramesToInsert));
      break;
    case CmdDeleteTracks: DeleteTracks(127); break;
    case CmdCutFrames:
      // Deletes only after the copy succeeded; if the clipboard could not be written, the frames
      // stay.
      if (CopyKeysToClipboard()) {
        DeleteFramesInEditRange(127);
        DialogChangedScene = 1;
      }
      break;
    case CmdCutKeys:
      if (CopyKeysToClipboard()) {
        DeleteKeysInEditRange(127);
        DialogChangedScene = 1;
      }
      break;
    case CmdCopy:
      if (CopyKeysToClipboard()) DialogChangedScene = 1;
      break;
    case CmdPasteReplace: PasteKeysFromClipboard(true); break;
    case CmdPasteInsert: PasteKeysFromClipboard(false); break;
    case CmdPositionAbsolute: PastePositionRelative = 0; break;
    case CmdPositionRelative: PastePositionRelative = 1; break;
    case CmdRotationAbsolute: PasteRotationRelative = 0; break;
    case CmdRotationRelative: PasteRotationRelative = 1; break;
    case CmdUndo: StepAnimEditorUndo(-1); break;
    case CmdRedo: StepAnimEditorUndo(+1); break;
    case CmdZoom:
      KeyAreaZoom = static_cast<std::int16_t>(NearestOf(value, 1, 17));
      SetFieldGadgetText(Gadget(command), std::to_string(KeyAreaZoom));
      AnimEditorRefresh |= RefreshKeyArea;
      break;
    case CmdSetKeys: CreateKeysInEditRange(127); break;
    case CmdDeleteKeys: DeleteKeysInEditRange(127); break;
    case CmdLength: SetAnimationLength(); break;
    case CmdMotionBlur:
      MotionBlurOn = static_cast<std::int16_t>(GadgetChecked[std::size_t(Gadget(command))] == 1);
      SceneModified = 0xFF;
      AnimEditorUndoPending = 1;
      break;
    case CmdBlurFrames:
    case CmdBlurSteps: {
      // Both fields share one branch through this reference; they differ in the target and in the
      // limits, from 2 for the frames and from 0 for the steps.
      std::int16_t& target = command == CmdBlurFrames ? MotionBlurFrames : MotionBlurSteps;
      const int v = command == CmdBlurFrames ? NearestOf(value, 2, MaxMotionBlurFrames) : NearestOf(value, 0, MaxMotionBlurSteps);
      if (v != target) {
        target = static_cast<std::int16_t>(v);
        SceneModified = 0xFF;
        AnimEditorUndoPending = 1;
      }
      SetFieldGadgetText(Gadget(command), std::to_string(target));
      break;
    }
    case CmdClose: return false;
    default: break;
  }
  // The commands above raise refresh flags, and this one call serves them all. The cases that
  // return false skip it, since the window is about to close.
  ApplyRefresh();
  return true;
}

}  // namespace

void HandleAnimEditorMenu(int item) {
  switch (item) {
    case MenuDeleteTracks: DeleteTracks(127); break;
    case MenuSetKeys: CreateKeysInEditRange(127); break;
    case MenuDeleteKeys: DeleteKeysInEditRange(127); break;
    case MenuDeleteFrames: DeleteFramesInEditRange(127); break;
    case MenuInsertFrames: InsertFramesAtCurrentFrame(127); break;
    // One bit per track: 127 is bits 0 to 6, all seven.
    case MenuShowTracksAll: ShowTracks(127); break;
    default:
      // Items 21 to 27 are single tracks: item 24 gives 1 << 3 = 8, track 3 alone.
      if (item >= 21 && item <= 27) ShowTracks(1 << (item - 21));
      break;
  }
  ApplyRefresh();
}

namespace {

// ---- Building ------------------------------------------------------------------------------------

int Add(int command, int id) {
  // A gadget that could not be created is not entered, so Gadget answers 0 for it and the update
  // functions pass over it.
  if (id != 0) g.gadgets[command] = id;
  return id;
}

int Button(int command, int x, int y, int width, int height, const std::string& caption, int style = ButtonStylePush,
           int group = 0, const std::string& tip = "") {
  const int id = Add(command, CreateButtonGadget(g.window, command, x, y, width, height, caption, style, group, "", ""));
  if (id != 0 && !tip.empty()) GadgetTooltip[std::size_t(id)] = tip;
  return id;
}

// A picture button; its disabled picture is the name with "d" in front
// ("D" for all-capital names).
int Picture(int command, int x, int y, int width, int height, const std::string& picture, const std::string& tip) {
  // One small letter anywhere in the name, extension included, selects "d": cut.bmp gives
  // dcut.bmp, UNDO1816.BMP gives DUNDO1816.BMP.
  const bool lower = std::any_of(picture.begin(), picture.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  const int id = Add(command, CreateButtonGadget(g.window, command, x, y, width, height, "", ButtonStyleImage, 0, picture,
                                                 (lower ? "d" : "D") + picture));
  if (id != 0) GadgetTooltip[std::size_t(id)] = tip;
  return id;
}

int Number(int command, int length, int x, int y, int width, const std::string& caption, const std::string& value,
           double step = 1) {
  return Add(command, CreateNumberFieldGadget(g.window, command, 0, length, x, y, width, caption, value, step));
}

int Group(int x, int y, int width, int height, const std::string& caption) {
  return CreateLabelGadget(g.window, x, y, width, height, caption, AlignLeft, LabelStyleGroupBox);
}

// Makes every control and gadget from the layout. The host window must be open, the editor's
// language section loaded, and KeyAreaLeft and NameColumnWidth set, because captions and positions
// are taken from them here.
void BuildWindow() {
  const EditorLayout& l = g.layout;
  const int cw = l.cw, lh = l.lh;
  // The tree box, the key area and their bars.
  CreateDialogHierarchyBox(EditorBox, g.window, cw, l.boxTop, KeyAreaLeft - 5 - cw, l.boxBottom - l.boxTop, EditorRows, 0);
  // The box's own horizontal bar goes, as its place under the box is taken by the frame scroll bar
  // below.
  if (AusBoxHScroll[EditorBox] != 0) {
    DestroyControl(AusBoxHScroll[EditorBox]);
    AusBoxHScroll[EditorBox] = 0;
  }
  // The box's vertical bar is moved to the right of the key area, where it stands for both: its
  // position drives the tree rows and the key rows.
  if (AusBoxVScroll[EditorBox] != 0)
    MoveControl(AusBoxVScroll[EditorBox], l.areaRight, l.stripTop, l.sbw + 2, l.boxBottom - l.stripTop);
  g.keyArea = CreateControl(g.window, ControlSurface, "AnimBoxFrame", 0, KeyAreaLeft, l.boxTop, l.areaRight - KeyAreaLeft,
                            l.boxBottom - l.boxTop, ControlBorder);
  if (g.keyArea != 0) {
    SetSurfaceBackground(g.keyArea, Rgb(0, 0, 0));
    ControlEvents events;
    events.paint = [](const RectI&) { DrawKeyArea(); };
    events.mouseDown = KeyAreaMouseDown;
    events.mouseMove = KeyAreaMouseMove;
    events.mouseUp = KeyAreaMouseUp;
    events.doubleClick = KeyAreaDoubleClick;
    SetControlEvents(g.keyArea, std::move(events));
  }
  g.hscroll = CreateControl(g.window, ControlHScroll, "d35h51Scroll", 0, cw, l.boxBottom, l.mainWidth, l.sbh + 2, 0);
  if (g.hscroll != 0) {
    ControlEvents bar;
    // Serves both the finished scroll and the steps while the thumb is held, so the cells follow
    // the drag. A repeated value returns early and saves a redraw.
    auto moved = [](int value) {
      if (value == KeyAreaFirstFrame) return;
      KeyAreaFirstFrame = static_cast<std::int16_t>(value);
      ClampKeyAreaFirstFrame();
      DrawAnimEditorTracks();
    };
    bar.scroll = moved;
    bar.scrolling = moved;
    SetControlEvents(g.hscroll, std::move(bar));
  }
  // The zoom stepper left of the first ruler cell.
  Number(CmdZoom, 1, KeyAreaLeft + 2, l.stripTop + 1, NameColumnWidth - 4, "", std::to_string(KeyAreaZoom));
  if (Gadget(CmdZoom)) GadgetTooltip[std::size_t(Gadget(CmdZoom))] = Text(10);

  // The command panel, groups 1 to 4 from the top.
  const int px = l.panelLeft, pw = l.panelRight - l.panelLeft;
  // Content area of a group: half a character of margin on either side, split into two columns
  // with a 4-pixel gap.
  const int inner = px + cw / 2, iw = pw - cw;
  const int half = (iw - 4) / 2;
  const int bh = lh + 6, step = lh + 9;
  // Each group frame is made before its gadgets, so that they draw over it.
  const int g1 = lh + 2 + step + 2;
  // The terms are the steps y takes through this group further down, so a change there must be
  // made here too or the frame no longer fits. At line height 15 it is 17 + 26 + 16 + 19 + 16 + 21
  // + 24 = 139.
  const int g2 = lh + 2 + 26 + (lh + 1) + (lh + 4) + (lh + 1) + (lh + 6) + step;
  const int g3 = lh + 2 + 4 * step + 2;
  const int g4 = lh + 2 + 2 * step;
  int y = l.stripTop;
  Group(px, y, pw, g1, Text(11));
  y += lh + 2;
  Picture(CmdUndo, inner, y, 22, 20, "UNDO1816.BMP", Text(12));
  Picture(CmdRedo, inner + 24, y, 22, 20, "REDO1816.BMP", Text(13));
  y = l.stripTop + g1;
  const int top2 = y;
  Group(px, y, pw, g2, Text(14));
  y += lh + 2;
  // Cut frames, cut keys, copy, paste replacing, paste inserting: one row.
  const std::pair<int, const char*> clipboard[5] = {{CmdCutFrames, "cut.bmp"},
                                                    {CmdCutKeys, "copdel.bmp"},
                                                    {CmdCopy, "copy.bmp"},
                                                    {CmdPasteReplace, "pastedel.bmp"},
                                                    {CmdPasteInsert, "paste.bmp"}};
  for (int k = 0; k < 5; ++k)
    Picture(clipboard[k].first, inner + 22 * k, y, 22, 22, clipboard[k].second, Text(15 + k));
  y += 26;
  CreateTextGadget(g.window, inner, y, Text(20));
  y += lh + 1;
  // Position and rotation each get their own group number; with a shared one, choosing in one pair
  // would clear the other.
  const int positionGroup = GetFreeRadioGroupNumber(g.window);
  Button(CmdPositionAbsolute, inner, y, half, lh + 2, Text(21), ButtonStyleRadio | (PastePositionRelative ? 0 : ButtonStyleChecked),
         positionGroup, Text(23));
  Button(CmdPositionRelative, inner + half + 4, y, half, lh + 2, Text(22),
         ButtonStyleRadio | (PastePositionRelative ? ButtonStyleChecked : 0), positionGroup, Text(24));
  y += lh + 4;
  CreateTextGadget(g.window, inner, y, Text(25));
  y += lh + 1;
  const int rotationGroup = GetFreeRadioGroupNumber(g.window);
  Button(CmdRotationAbsolute, inner, y, half, lh + 2, Text(26), ButtonStyleRadio | (PasteRotationRelative ? 0 : ButtonStyleChecked),
         rotationGroup, Text(28));
  Button(CmdRotationRelative, inner + half + 4, y, half, lh + 2, Text(27),
         ButtonStyleRadio | (PasteRotationRelative ? ButtonStyleChecked : 0), rotationGroup, Text(29));
  y += lh + 6;
  Number(CmdPasteCount, 3, inner, y, iw, Text(30), std::to_string(PasteCount));
  y = top2 + g2;
  const int top3 = y;
  Group(px, y, pw, g3, Text(31));
  y += lh + 2;
  Button(CmdShowTracks, inner, y, half, bh, Text(32));
  Button(CmdDeleteTracks, inner + half + 4, y, half, bh, Text(33));
  y += step;
  Button(CmdSetKeys, inner, y, half, bh, Text(34));
  Button(CmdDeleteKeys, inner + half + 4, y, half, bh, Text(35));
  y += step;
  Button(CmdDeleteFrames, inner, y, half, bh, Text(36));
  y += step;
  Button(CmdInsertFrames, inner, y, half, bh, Text(37));
  // The frame count has no caption of its own; it stands beside the insert button and is what that
  // button uses.
  Add(CmdFramesToInsert, CreateTextFieldGadget(g.window, CmdFramesToInsert, 0, 0, 5, 4, inner + half + 4, half, y + 2, "",
                                               std::to_string(FramesToInsert), GadgetKindValueField, 0));
  y = top3 + g3;
  Group(px, y, pw, g4, Text(38));
  y += lh + 2;
  Number(CmdEaseIn, 5, inner, y, iw, Text(39), "0.00", 0.01);
  y += step;
  Number(CmdEaseOut, 5, inner, y, iw, Text(40), "0.00", 0.01);
  // Placed from the bottom of the window and not from y, so it stays there whatever height the
  // groups above take.
  Button(CmdClose, inner, l.height - lh - 6 - lh / 2 - 4, iw, bh, AlertButtonText, ButtonStyleDefault);

  // The lower row: render, length and rate, paths, motion blur.
  const int ly = l.lowerTop, lhgt = l.height - l.lowerTop - lh / 2;
  int gx = cw;
  const int w1 = 17 * cw, w2 = 29 * cw + 26, w3 = 19 * cw;
  Group(gx, ly, w1, lhgt, Text(41));
  Button(CmdDrawAnimation, gx + cw / 2 + 2, ly + lh + 4, 13 * cw - 1, bh, Text(42));
  Button(CmdRenderAnimation, gx + cw / 2 + 2, ly + lh + 4 + step + 2, 13 * cw - 1, bh, Text(43));
  gx += w1 + cw;
  Group(gx, ly, w2, lhgt, Text(44));
  // Placeholder texts; ShowFrameFields replaces both on the first pass of the loop.
  g.lengthText = CreateTextGadget(g.window, gx + cw / 2 + 2, ly + lh + 2, Text(45) + " 00000   ");
  g.timeText = CreateTextGadget(g.window, gx + cw / 2 + 2, ly + 2 * lh + 4, Text(46) + " 00:00.0   ");
  Picture(CmdLength, gx + w2 - 26 - cw, ly + lh + 2, 26, 22, "anmtime.bmp", Text(47));
  // A third of the group for each field: at cw 8 the group is 258 wide and fw is 80. The start
  // field is then 88, the end field 80 and the rate field 68.
  const int fw = (w2 - 2 * cw) / 3;
  // "Start" takes a little of the rate field's room, whose caption is short.
  Number(CmdRenderStart, 4, gx + cw / 2, ly + 3 * lh + 12, fw + 8, Text(48), std::to_string(RenderStartFrame));
  Number(CmdRenderEnd, 4, gx + cw / 2 + fw + 12, ly + 3 * lh + 12, fw, Text(49), std::to_string(RenderEndFrame));
  Number(CmdFrameRate, 2, gx + cw / 2 + 2 * fw + 16, ly + 3 * lh + 12, fw - 12, Text(50), std::to_string(FramesPerSecond));
  if (Gadget(CmdFrameRate)) GadgetTooltip[std::size_t(Gadget(CmdFrameRate))] = Text(51);
  gx += w2 + cw;
  Group(gx, ly, w3, lhgt, Text(52));
  const int pathGroup = GetFreeRadioGroupNumber(g.window);
  const int radioStyle = ButtonStyleRadio;
  Button(CmdPathShown, gx + cw / 2, ly + lh + 2, w3 - cw, lh + 2, Text(53),
         radioStyle | (MotionPathMode == 1 ? ButtonStyleChecked : 0), pathGroup);
  Button(CmdPathAll, gx + cw / 2, ly + 2 * lh + 5, w3 - cw, lh + 2, Text(54),
         radioStyle | (MotionPathMode == 2 ? ButtonStyleChecked : 0), pathGroup);
  Button(CmdPathOff, gx + cw / 2, ly + 3 * lh + 8, w3 - cw, lh + 2, Text(55),
         radioStyle | (MotionPathMode == 0 ? ButtonStyleChecked : 0), pathGroup);
  Button(CmdPathChildren, gx + cw / 2, ly + 4 * lh + 11, w3 - cw, lh + 2, Text(56),
         ButtonStyleCheckBox | (MotionPathChildren == 0 ? ButtonStyleChecked : 0));
  gx += w3 + cw;
  // The last group takes what is left up to the right edge of the vertical scroll bar: 720 - 578 =
  // 142 at cw 8 with a 16-pixel bar.
  const int w4 = l.areaRight + l.sbw + 2 - gx;
  Group(gx, ly, w4, lhgt, Text(57));
  Button(CmdMotionBlur, gx + cw / 2, ly + lh + 2, w4 - cw, lh + 2, Text(58),
         ButtonStyleCheckBox | (MotionBlurOn ? ButtonStyleChecked : 0));
  Number(CmdBlurFrames, 2, gx + cw / 2, ly + 2 * lh + 8, w4 - cw, Text(59), std::to_string(MotionBlurFrames));
  Number(CmdBlurSteps, 2, gx + cw / 2, ly + 3 * lh + 14, w4 - cw, Text(61), std::to_string(MotionBlurSteps));
  if (Gadget(CmdBlurFrames)) GadgetTooltip[std::size_t(Gadget(CmdBlurFrames))] = Text(60);
  if (Gadget(CmdBlurSteps)) GadgetTooltip[std::size_t(Gadget(CmdBlurSteps))] = Text(62);
}

void DestroyWindowControls() {
  DestroyDialogHierarchyBox(EditorBox);
  // The existence test covers controls that went down with their window. Zeroing the ids makes a
  // late DrawKeyArea or RulerLeft treat them as absent.
  for (WindowId* control : {&g.keyArea, &g.hscroll}) {
    if (*control != 0 && WindowExists(*control)) DestroyControl(*control);
    *control = 0;
  }
}

// ---- Loop ------------------------------------------------------------------------------------------

void FlashAndRun(int command) {
  // Despite its name this just flashes the button; the caller runs the command itself right after.
  const int id = Gadget(command);
  if (id != 0) FlashButtonGadget(id);
}

// The keys the editor takes before the gadgets; true when one was used.
bool HandleEditorKeys() {
  // Works on the message in KeyMessage and KeyCode. The held modifier keys are noted but still
  // passed on to the gadgets, hence the false.
  if (KeyMessage == MessageKeyDown || KeyMessage == MessageSysKeyDown) {
    if (KeyCode == VkShift) NavigateOp = std::int16_t(NavigateOp | 1);
    else if (KeyCode == VkControl) NavigateOp = std::int16_t(NavigateOp | 4);
    else if (KeyCode == VkMenu) NavigateOp = std::int16_t(NavigateOp | 8);
    else if (KeyCode == VkDelete) {
      // The Delete key removes the frames of the range, as the delete-frames button does, and not
      // just the keys on them. The result can be ignored, since this command does not end the
      // editor.
      HandleCommand(CmdDeleteFrames);
      return true;
    }
    return false;
  }
  if (KeyMessage == MessageKeyUp || KeyMessage == MessageSysKeyUp) {
    // Releasing any key clears all the modifier bits, not just that key's own.
    NavigateOp = 0;
    return false;
  }
  if (KeyMessage != MessageChar) return false;
  // Control characters: 1 is Ctrl+A, 26 Ctrl+Z, 25 Ctrl+Y, 24 Ctrl+X and 3 Ctrl+C.
  switch (KeyCode) {
    case 1: SelectAllInAnimEditor(); ApplyRefresh(); return true;
    case 26:
      // With nothing to undo the key is still reported as used, so it does not reach a field that
      // has the focus.
      if (AnimEditorCanUndo()) {
        FlashAndRun(CmdUndo);
        HandleCommand(CmdUndo);
      }
      return true;
    case 25:
      if (AnimEditorCanRedo()) {
        FlashAndRun(CmdRedo);
        HandleCommand(CmdRedo);
      }
      return true;
    case 24: FlashAndRun(CmdCutFrames); HandleCommand(CmdCutFrames); return true;
    case 3: FlashAndRun(CmdCopy); HandleCommand(CmdCopy); return true;
    default: return false;
  }
}

bool g_firstPass = true;

// Called on each pass of the gadget loop; false ends the editor. Keys are handled first, then
// pending redraws and undo steps, then the close requests.
bool PassCheck() {
  if (g_firstPass) {
    g_firstPass = false;
    if (FormExists(DialogHostWindow)) ShowForm(DialogHostWindow, ShowNormal);
    // The first step is the state at opening. Without it the first edit could not be undone, as a
    // step holds the state after a change.
    PushAnimEditorUndoStep();
    UpdateAnimEditorFrameFields(false);
    AnimEditorRefresh |= RefreshButtons | RefreshKeyArea | RefreshTreeBox | RefreshFrameFields;
    ApplyRefresh();
    if (HierarchyBoxFrames[EditorBox] != 0) SetFocus(HierarchyBoxFrames[EditorBox]);
  }
  if (g.closing) return false;
  if (HandleEditorKeys()) {
    // Wiping the message keeps the gadgets from handling the same key again.
    KeyMessage = 0;
    KeyCode = 0;
    if (g.closing) return false;
  }
  // Waits until the left, right and middle buttons are all up. A long drag therefore ends as one
  // undo step and not as one for each frame passed.
  if ((MouseButtonsDown() & 7) == 0) {
    if (MouseUpActionPending) {
      MouseUpActionPending = 0;
      AnimEditorRefresh |= RefreshKeyArea;
    }
    if (AnimEditorRefresh) ApplyRefresh();
    if (AnimEditorUndoPending) {
      // Several changes since the last pass fall into one step. The buttons are refreshed
      // afterwards, because a new step changes what can be undone and redone.
      AnimEditorUndoPending = 0;
      PushAnimEditorUndoStep();
      RefreshPanelButtons();
    }
  }
  RunDialogLoopPassHook(DialogHostWindow);
  if (TakeDialogCloseRequest(DialogHostWindow)) return false;
  return WindowExists(g.window);
}

bool HandleMessage(int message, int command) {
  // Messages that are not gadget commands are let through, and the loop goes on.
  if (message != GadgetCommandMessage || command < 0) return true;
  if (!HandleCommand(command)) {
    g.closing = true;
    return false;
  }
  return true;
}

// The hierarchy box of the editor hands its clicks here.
void RowClicked(int position, int op) {
  SelectObjectSubtreeInAnimEditor(position, op);
  ApplyRefresh();
}

// A drag over rows of the box: their objects by the held keys.
void RowsDragged(int mode, const int* positions, int count) {
  // Copies the positions, so the selection code does not depend on the caller's array; a negative
  // count is taken as an empty list.
  SelectAnimEditorFromMarkedRows(mode, std::vector<int>(positions, positions + std::max(count, 0)));
  ApplyRefresh();
}

}  // namespace

// ---- Opening and closing ---------------------------------------------------------------------------------

void ShowAnimationEditor() {
  // Runs the editor from opening to closing: RunGadgetLoop returns only when the user is done, and
  // the code after it undoes the setup. A second call while the window is open does nothing.
  if (g.window != 0) return;
  GadgetLastEdited = 0;
  g.savedSceneModified = SceneModified;
  // Starts from 0 so that a nonzero value at the end means a change made in the editor.
  SceneModified = 0;
  CurrentDialogId = AnimKeyEditorDialogId;
  HierarchyPageRows[EditorBox] = EditorRows;
  PasteCount = 1;
  g.layout = ComputeLayout();
  const EditorLayout& l = g.layout;
  // The tree box starts wide enough for the default objects' names.
  if (KeyAreaLeft == 0) KeyAreaLeft = static_cast<std::int16_t>(16 * l.cw + 17);
  // The splitter position is kept from one opening to the next, but the character size may differ
  // by now, so it is limited again.
  KeyAreaLeft = static_cast<std::int16_t>(std::clamp<int>(KeyAreaLeft, 9 * l.cw, l.areaRight - 8 * l.cw));
  NameColumnWidth = static_cast<std::int16_t>(8 * l.cw);
  // Comes before the title, the copied names and BuildWindow, which all read this section.
  LoadLanguageSection(EditorSection, 1, 62);
  const std::string title = LanguageTexts[1];
  for (int t = 0; t < TrackCount; ++t) g.trackNames[std::size_t(t)] = LanguageTexts[std::size_t(2 + t)];
  g.header = LanguageTexts[9];
  const int frameHeight = DialogCaptionAndFrameHeight();
  // Registered before the window opens, so that its first paint already finds the handler. The
  // layout covers the client area alone; caption and frame height are added for the host.
  RegisterDialogHandlers(AnimKeyEditorDialogId, {.paintUnder = [](Handle) { PaintAnimEditorFrame(DialogHostWindow); },
                                                 .mouseDown = HandleAnimRulerClick,
                                                 .menu = HandleAnimEditorMenu});
  g.window = OpenDialogHost(DialogHostWindow, AnimKeyEditorDialogId, title, l.width, l.height + frameHeight,
                                          EditMainWindow());
  if (g.window == 0) {
    // The window could not be opened: the dialog id and the saved change flag go back, and nothing
    // else has been set up yet.
    CurrentDialogId = 0;
    SceneModified = std::uint8_t(g.savedSceneModified);
    return;
  }
  ModeRefreshRequest = 0;
  DialogChangedScene = 0;
  MarkedFrame = CurrentFrame;
  // Compared with CurrentFrame at the end to find out whether the editor left the scene on another
  // frame.
  AnimEditorOpeningFrame = CurrentFrame;
  AnimEditorRefresh = 0;
  g.gadgets.clear();
  g.closing = false;
  InitAnimEditorSelection();
  InitAnimEditorTracks();
  BuildWindow();
  // Needs the key area's real width, so it follows BuildWindow; 600 stands in if the control could
  // not be made.
  UpdateKeyAreaScale(g.keyArea != 0 ? ControlRect(g.keyArea).Width() - 2 * ControlBorderWidth(g.keyArea) : 600);
  BuildVisibleRows(EditorBox, EditorRows, 0);
  // Connected just for the time of the loop and cleared straight after it, so the hierarchy code
  // cannot call into an editor that is being taken down.
  SceneTreeHookTable.animEditorRowClicked = RowClicked;
  SceneTreeHookTable.animEditorRowsDragged = RowsDragged;
  SceneTreeHookTable.animEditorBoxDrawn = DrawAnimEditorTracks;
  SceneTreeHookTable.animEditorObjectSelected = ObjectSelectedInAnimEditor;
  g_firstPass = true;
  RunGadgetLoop(g.window, HandleMessage, PassCheck);
  SceneTreeHookTable.animEditorRowClicked = nullptr;
  SceneTreeHookTable.animEditorRowsDragged = nullptr;
  SceneTreeHookTable.animEditorBoxDrawn = nullptr;
  SceneTreeHookTable.animEditorObjectSelected = nullptr;

  DeleteAnimEditorUndoFiles();
  // A frame moved by the editor (a click or a double click) is shown even
  // when nothing else changed.
  if (CurrentFrame != AnimEditorOpeningFrame) DialogChangedScene = 1;
  if (DialogChangedScene) {
    EvaluateAnimationAtCurrentFrame();
    // In editor mode 6 the camera's values are shown again, since the evaluation may have changed
    // them.
    if (RunningEditorMode() == 6) ShowCameraValues();
  }
  // Controls go before the window that holds them, and g.window is zeroed after both, which turns
  // the drawing functions off.
  DestroyWindowControls();
  CloseDialogHost(DialogHostWindow, AnimKeyEditorDialogId, EditMainWindow());
  g.window = 0;
  g.gadgets.clear();
  UpdateFrameSlider();
  // Marks the scene as modified too, so that a mere change of frame also reaches the undo step
  // below.
  if (DialogChangedScene) {
    ModeRefreshRequest = 1;
    SceneModified = 0xFF;
    SetAllViewportRedrawFlags(true);
    PostPaintToFlaggedViewports();
  }
  CurrentDialogId = 0;
  DeleteKeyClipboard();
  // Everything done in the editor becomes one step of the program's main undo history. If nothing
  // changed, the flag from before the opening is restored instead.
  if (SceneModified) PushUndoStep(GeneralTexts[58]);
  else if (g.savedSceneModified) SceneModified = std::uint8_t(g.savedSceneModified);
}

}  // namespace hv
