// The hierarchy box display (hierarchy_box.h): counting the shown rows,
// their widths, and drawing them with their bars, names and decorations;
// the frames of the dialogs' boxes with their scroll bars.
//
// Contents: walks / counting / widths / drawing / refresh and picks /
// the dialogs' boxes
#include "scenetree/hierarchy_box.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "materials/layers.h"
#include "mesh/subdivision_cache.h"
#include "platform/controls.h"
#include "platform/system.h"
#include "scenetree/hierarchy_input.h"
#include "scenetree/hooks.h"
#include "scenetree/row_decorations.h"
#include "scenetree/side_panel_box.h"
#include "ui/gadget_host.h"
#include "ui/interface_scheme.h"

namespace hv {

// ---- Walks ----------------------------------------------------------------------

namespace {

// This and Selected read the flags of CurrentObjectGroup only, so the answer for an object can
// change when another group becomes current.
bool Shown(int object) { return ObjectShownInGroup[std::size_t(object)][std::size_t(CurrentObjectGroup)] == 1; }
bool Selected(int object) {
  return ObjectSelectedInGroup[std::size_t(object)][std::size_t(CurrentObjectGroup)] == 1;
}

// A child directly follows its parent, so looking at the next row is enough. The last position has
// no next row and therefore no children.
bool HasChildren(int p) { return p < ObjectCount && ObjectTreeDepth[0][p + 1] > ObjectTreeDepth[0][p]; }

bool ShowsGroupRows(int box) { return box == 1 || InMaterialEditorBox(box); }

// Measuring and drawing both go through this padding, so the widths behind the scroll range match
// the drawn text.
std::string PaddedName(const std::string& name) { return " " + name + " "; }

// The context used to measure names while no drawing runs: the frame's own,
// else a one-pixel bitmap of ours, both with the interface font.
Handle MeasureDc(int box) {
  // Created at most once and kept for later calls, so it is not deleted after a measurement.
  static Handle fallback = 0;
  Handle dc = 0;
  const WindowId frame = HierarchyFrame(box);
  if (frame != 0 && WindowExists(frame)) dc = WindowDc(frame);
  if (dc == 0) {
    if (fallback == 0) fallback = CreateBitmapDc(CreateBitmap(1, 1));
    dc = fallback;
  }
  // DrawHierarchyBoxInto selects the same font; with another one here the measured widths would
  // not fit the drawn names.
  SelectObject(dc, GetStockObject(DefaultGuiFont));
  return dc;
}

// Each product is cut to a whole number: white scaled by 0.9, 0.9, 0.95 becomes 229, 229, 242.
Colour Scaled(Colour c, double r, double g, double b) {
  return Rgb(int(RedOf(c) * r), int(GreenOf(c) * g), int(BlueOf(c) * b));
}

}  // namespace

// The pitch is both the height of a row and the indent per level. It does not drop below 16, the
// width that the layout reserves for the icon column.
int HierarchyRowPitch() { return std::max(UiLineHeight, 16); }

// Box 2 serves more than one dialog, so its number alone does not tell whether it shows materials.
bool InMaterialEditorBox(int box) { return box == 2 && CurrentDialogId == MaterialEditorDialogId; }

// Returns 0 for an unknown box as well as for a box that has no frame now; callers test for both
// with one check.
WindowId HierarchyFrame(int box) {
  if (box == 1) return AusBoxFrame;
  if (box < 1 || box > HierarchyBoxCount) return 0;
  return HierarchyBoxFrames[std::size_t(box)];
}

// Expand state 2 marks a closed row, whose whole subtree is stepped over: if closed row 3 has a
// subtree ending at 7, the next shown position is 8. Counting, measuring and drawing all walk with
// this function, which keeps them in step.
int NextShownPosition(int box, int p) {
  if (ObjectTreeExpand[std::size_t(p)][std::size_t(box)] == 2) return SubtreeEndPosition(p) + 1;
  return p + 1;
}

// An object with 4 named groups takes 5 rows when they are open and 2 when they are collapsed, as
// one group row then stands for all. In box 3 the rows are tracks, and an object without shown
// tracks still takes one row.
int RowsOfPosition(int box, int p) {
  const int object = ObjectTreeOrder[std::size_t(p)];
  if (box == 3) return std::max<int>(1, ObjectRecords[std::size_t(object)].ShownTrackCount);
  if (!ShowsGroupRows(box)) return 1;
  const int groups = ObjectRecords[std::size_t(object)].NamedGroupCount;
  if (groups == 0) return 1;
  return 1 + (GroupRowsCollapsed(object, box) ? 1 : groups);
}

// ---- Counting --------------------------------------------------------------------

void BuildVisibleRows(int box, int pageRows, int reveal) {
  if (box < 1 || box > HierarchyBoxCount) return;
  const auto b = std::size_t(box);
  // Opens the closed ancestors of the object to reveal, since its row would otherwise be stepped
  // over in the count below. The object's own state is left alone.
  if (reveal >= 1 && reveal <= ObjectCount) {
    for (int p = ParentListPosition(ListPositionOfObject(reveal)); p != 0; p = ParentListPosition(p))
      if (ObjectTreeExpand[std::size_t(p)][b] == 2) ObjectTreeExpand[std::size_t(p)][b] = 1;
  }
  // Brings the states in line with the present tree before anything is counted: 0 for a row
  // without children, 1 for one that has just gained some. A row closed with 2 stays closed while
  // it has children.
  for (int p = 1; p <= ObjectCount; ++p) {
    std::uint8_t& state = ObjectTreeExpand[std::size_t(p)][b];
    if (!HasChildren(p)) state = 0;
    else if (state == 0) state = 1;
  }
  int total = 0;
  int before = 0;
  for (int p = 1; p <= ObjectCount; p = NextShownPosition(box, p)) {
    // Holds the number of rows above the revealed object, which is the scroll offset that puts it
    // at the top of the page.
    if (reveal != 0 && ObjectTreeOrder[std::size_t(p)] == reveal) before = total;
    total += RowsOfPosition(box, p);
  }
  HierarchyTotalRows[b] = std::int16_t(std::min(total, 32767));
  HierarchyPageRows[b] = std::int16_t(std::max(pageRows, 0));
  const WindowId bar = AusBoxVScroll[b];
  if (pageRows < total) {
    const int wanted = reveal != 0 ? before : HierarchyVScroll[b];
    // With 50 rows, a page of 20 and 40 rows above the revealed object, the offset is held at 50 -
    // 20 = 30, so the page ends with the last row.
    HierarchyVScroll[b] = std::int16_t(std::clamp(wanted, 0, total - pageRows));
    if (bar != 0 && WindowExists(bar)) {
      ScrollSettings settings;
      settings.minimum = 0;
      settings.smallStep = 1;
      settings.largeStep = 5;
      // The thumb of a scroll bar stops at maximum - largeStep + 1. For a range of 30 the maximum
      // is 5 + 30 - 1 = 34, and 34 - 5 + 1 gives 30 again.
      settings.maximum = settings.largeStep + (total - pageRows) - 1;
      settings.value = HierarchyVScroll[b];
      SetScrollSettings(bar, settings);
      if (!ControlVisible(bar)) ShowControl(bar, true);
    }
  } else {
    HierarchyVScroll[b] = 0;
    if (bar != 0 && WindowExists(bar) && ControlVisible(bar)) ShowControl(bar, false);
  }
}

// ---- Widths ------------------------------------------------------------------------

void UpdateHierarchyHScroll(int box) {
  if (box < 1 || box > HierarchyBoxCount) return;
  const auto b = std::size_t(box);
  const Handle dc = MeasureDc(box);
  const int pitch = HierarchyRowPitch();
  const int c = UiCharWidth;
  const int h = UiCharWidth / 2;
  int widest = 0;
  for (int p = 1; p <= ObjectCount; p = NextShownPosition(box, p)) {
    const int object = ObjectTreeOrder[std::size_t(p)];
    const int name = GetTextExtent(dc, PaddedName(ObjectName[std::size_t(object)])).width;
    // Follows the layout of DrawHierarchyBoxInto and has to change with it: indent, margin of 2,
    // marker column, icon column, name. Depth 2 with a pitch of 16, a name of 60 and a character
    // width of 8 gives 32 + 2 + 16 + 16 + 60 + 8 = 134.
    const int objectWidth = ObjectTreeDepth[0][std::size_t(p)] * pitch + 2 + pitch + 16 + name + c;
    int icons = 0, referenceWidth = 0, groupWidth = 0;
    // Each layer icon takes h + 14 and the row ends with another h: 3 layers at h = 4 need 54 + 4
    // = 58. A slot without layers takes no room.
    const auto iconsOfSlot = [&](int slot) {
      const int layers = MaterialLayerCount(ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)]);
      return layers > 0 ? int(std::lround(layers * (h + 14.0))) + h : 0;
    };
    if (ShowsGroupRows(box)) {
      const int reference = ObjectRecords[std::size_t(object)].TextureReferenceObject;
      // An object that refers to another object's texture gets room for a single icon in place of
      // its own layers.
      icons = reference != 0 ? h + 14 + h : iconsOfSlot(0);
      if (InMaterialEditorBox(box) && object == DialogObject && reference >= 1 && reference <= ObjectCount)
        referenceWidth = GetTextExtent(dc, " > " + ObjectName[std::size_t(reference)] + " ").width + h;
      // Slot 0 belongs to the object itself and group g uses slot g, so the groups are held to
      // MaterialSlotCount - 1 to stay inside the slot array.
      const int groups = std::min<int>(ObjectRecords[std::size_t(object)].NamedGroupCount, MaterialSlotCount - 1);
      const int shownGroups = GroupRowsCollapsed(object, box) ? std::min(groups, 1) : groups;
      for (int g = 1; g <= shownGroups; ++g)
        groupWidth = std::max(groupWidth, GetTextExtent(dc, PaddedName(ObjectGroupNames[std::size_t(object)][std::size_t(g - 1)])).width +
                                              iconsOfSlot(g));
      // Group rows begin to the right of the object's name, so the object's width is added to the
      // widest of them.
      if (groups > 0) groupWidth += h + objectWidth;
    }
    widest = std::max({widest, groupWidth, objectWidth + icons + referenceWidth});
  }
  HierarchyContentWidth[b] = std::int16_t(std::min(widest, 32767));
  const WindowId frame = HierarchyFrame(box);
  // Without a live frame the content counts as fitting, which resets the offset below.
  const int frameWidth = frame != 0 && WindowExists(frame) ? ControlRect(frame).Width() : widest;
  const WindowId bar = AusBoxHScroll[b];
  const bool hasBar = bar != 0 && WindowExists(bar);
  if (widest <= frameWidth) {
    HierarchyHScroll[b] = 0;
    if (hasBar && ControlVisible(bar)) ShowControl(bar, false);
    return;
  }
  // Pulls the offset back when the content has become narrower or the frame wider. It is kept
  // valid even if the box has no bar.
  HierarchyHScroll[b] = std::int16_t(std::clamp<int>(HierarchyHScroll[b], 0, widest - frameWidth));
  if (!hasBar) return;
  ScrollSettings settings;
  settings.minimum = 0;
  settings.smallStep = c;
  settings.largeStep = 2 * c;
  settings.maximum = settings.largeStep + (widest - frameWidth) - 1;
  settings.value = HierarchyHScroll[b];
  SetScrollSettings(bar, settings);
  if (!ControlVisible(bar)) ShowControl(bar, true);
}

// ---- Drawing ---------------------------------------------------------------------------

namespace {

// The state picks the bar and text colours of an object row; group rows are drawn as Plain.
enum class RowState { Plain, Marked, Selected, Active };

RowState StateOfRow(int box, int object) {
  switch (box) {
    case 1:
      // In box 1, Marked stands for an object that is shown in the current group but not selected
      // there. Active goes to the one selected object that the group names as active.
      if (!Shown(object)) return RowState::Plain;
      if (!Selected(object)) return RowState::Marked;
      return GroupActiveObject[std::size_t(CurrentObjectGroup)] == object ? RowState::Active
                                                                          : RowState::Selected;
    case 2: return object == DialogObject ? RowState::Marked : RowState::Plain;
    case 3: {
      const auto selected = SceneTreeHookTable.animEditorObjectSelected;
      return selected != nullptr && selected(object) ? RowState::Selected : RowState::Plain;
    }
    case 4: return object == PickerChoice ? RowState::Marked : RowState::Plain;
    default: return RowState::Plain;
  }
}

// A disabled row gets engraved text and no bar. Box 4 leaves the choice to PickerRowEnabled, and
// without that function every row is enabled.
bool RowEnabled(int box, int object) {
  const ObjectRecord& r = ObjectRecords[std::size_t(object)];
  if (box == 1) return r.IsFireChild == 0;
  if (InMaterialEditorBox(box)) return ObjectKind[std::size_t(object)] < KindLight && r.FireObject == 0 && r.IsNullObject == 0;
  if (box == 4) return PickerRowEnabled == nullptr || PickerRowEnabled(object);
  return true;
}

// A vertical gradient from the bar colour toward the window colour.
void DrawBar(Handle dc, int x0, int y0, int x1, int y1, Colour bar, Colour window) {
  const int height = y1 - y0 + 1;
  if (height <= 0 || x1 < x0) return;
  // The divisor of 2.5 heights ends the gradient well before the window colour. From 0 toward 255
  // over 10 lines the step is 10.2, so the last line has 91.
  const double steps[3] = {(RedOf(window) - RedOf(bar)) / (2.5 * height),
                           (GreenOf(window) - GreenOf(bar)) / (2.5 * height),
                           (BlueOf(window) - BlueOf(bar)) / (2.5 * height)};
  // Plain rows pass the window colour as bar colour; their steps are zero and nothing is drawn.
  for (double step : steps)
    if (std::abs(step) <= 1e-9) return;
  double r = RedOf(bar), g = GreenOf(bar), b = BlueOf(bar);
  for (int y = y0; y <= y1; ++y) {
    const Handle brush = CreateSolidBrush(Rgb(int(r), int(g), int(b)));
    // The first and last lines are one pixel shorter at each side, which rounds the corners. The
    // right edge of the filled rectangle is exclusive, hence x1 + 1 for a full line.
    const bool end = y == y0 || y == y1;
    FillRect(dc, RectI{end ? x0 + 1 : x0, y, end ? x1 : x1 + 1, y + 1}, brush);
    DeleteObject(brush);
    r += steps[0];
    g += steps[1];
    b += steps[2];
  }
}

void DrawRowText(Handle dc, const std::string& text, RectI box, bool enabled, Colour colour) {
  SetBackgroundMode(dc, Transparent);
  if (enabled) {
    SetTextColour(dc, colour);
    DrawText(dc, text, &box, TextCentre | TextSingleLine | TextNoPrefix | TextNoClip);
    return;
  }
  // Disabled text looks engraved: a highlight copy one pixel down and right, then the shadow copy
  // over it. The order matters, because the later copy covers the earlier one.
  RectI shifted{box.left + 1, box.top + 1, box.right + 1, box.bottom + 1};
  SetTextColour(dc, GetSystemColour(ColourButtonHighlight));
  DrawText(dc, text, &shifted, TextCentre | TextSingleLine | TextNoPrefix | TextNoClip);
  SetTextColour(dc, ShadowTint());
  DrawText(dc, text, &box, TextCentre | TextSingleLine | TextNoPrefix | TextNoClip);
}

void CountStatistics() {
  HierarchyStatistics s;
  for (int o = 1; o <= ObjectCount; ++o) {
    const bool selected = Selected(o);
    if (selected) ++s.SelectedObjects;
    // Kinds from KindLight on add no points or facets unless they have a FireObject. The selection
    // was counted before this test, so such objects still appear in SelectedObjects.
    if (ObjectKind[std::size_t(o)] >= KindLight && ObjectRecords[std::size_t(o)].FireObject == 0) continue;
    int points = 0, facets = 0;
    ShownMeshCounts(o, &points, &facets);
    s.Points += points;
    s.Facets += facets;
    if (selected) {
      s.SelectedPoints += points;
      s.SelectedFacets += facets;
    }
  }
  s.Objects = ObjectCount;
  SidePanelStatistics = s;
}

}  // namespace

void DrawHierarchyBoxInto(int box, Handle dc, int width, int height) {
  if (box < 1 || box > HierarchyBoxCount || dc == 0) return;
  const auto b = std::size_t(box);
  SelectObject(dc, GetStockObject(DefaultGuiFont));
  const Colour window = GetSystemColour(ColourWindow);
  const Handle back = CreateSolidBrush(window);
  FillRect(dc, RectI{0, 0, width, height}, back);
  DeleteObject(back);
  const bool band = HierarchyDragState.RubberBandShown && HierarchyDragState.RubberBandBox == box;
  const RectI bandRect = HierarchyDragState.RubberBandRect;
  // The band is painted before the rows so that names and icons stay readable on top of it.
  if (band) {
    const Handle fill = CreateSolidBrush(Scaled(window, 0.9, 0.9, 0.95));
    FillRect(dc, RectI{bandRect.left + 1, bandRect.top + 1, bandRect.right, bandRect.bottom}, fill);
    DeleteObject(fill);
    DrawOutline(dc, bandRect.left, bandRect.top, bandRect.right, bandRect.bottom, Scaled(window, 0.5, 0.5, 0.75));
  }
  // -1 means that no row is stored yet; each row drawn on the page raises it, so it ends as the
  // last valid index into ObjectTreeRows.
  HierarchyLastRow[b] = -1;
  if (box == 1) CountStatistics();

  RowMarks marks;
  marks.Clear(ObjectCount);
  DecorationFrame frame{box, dc, width, height};
  const int pitch = HierarchyRowPitch();
  const int half = UiCharWidth / 2;
  // Rows are counted from 0 over the whole list. An offset of 10 with a page of 20 draws rows 10
  // to 29.
  const int first = HierarchyVScroll[b];
  const int last = first + HierarchyPageRows[b] - 1;
  int counter = -1;
  int y = 2;
  for (int p = 1; p <= ObjectCount; p = NextShownPosition(box, p)) {
    const int object = ObjectTreeOrder[std::size_t(p)];
    const int depth = ObjectTreeDepth[0][std::size_t(p)];
    const int rows = RowsOfPosition(box, p);
    const int groupRows = box == 3 ? 0 : rows - 1;
    const bool allBelow = counter + 1 > last;
    // Rows below the page are laid out for their connectors only, which
    // need no name widths.
    const int objectNameWidth =
        allBelow ? 0 : GetTextExtent(dc, PaddedName(ObjectName[std::size_t(object)])).width;
    for (int r = 0; r < rows; ++r) {
      ++counter;
      // Rows above the page advance only the counter, not y, so the first row on the page lands at
      // the top.
      if (counter < first) continue;
      const bool belowPage = counter > last;
      // Further tracks in box 3 only take up height here; no name or connector is drawn for them.
      if (box == 3 && r > 0) {
        y += pitch;
        continue;
      }
      const int group = r;  // 0 the object row, then groups 1..n
      DrawnRow row;
      const int baseLeft = 2 + depth * pitch - HierarchyHScroll[b];
      if (group == 0) {
        row.MarkerLeft = std::int16_t(baseLeft);
      } else {
        const int n = baseLeft + pitch + 16;
        // Here n is where the object's own name starts. The offset makes a group's name begin
        // about where the object's name ends: with n = 36, a name width of 60, pitch 16 and
        // character width 8 the marker is at 36 + 60 - 24 - 4 = 68 and the name at 68 + 32 = 100.
        // For short names the marker stays at n.
        row.MarkerLeft = std::int16_t(std::max(n, n + objectNameWidth - (pitch - UiCharWidth + 16) - half));
      }
      row.IconLeft = std::int16_t(row.MarkerLeft + pitch);
      row.NameLeft = std::int16_t(row.IconLeft + 16);
      const std::string text =
          PaddedName(group == 0 ? ObjectName[std::size_t(object)]
                                : ObjectGroupNames[std::size_t(object)][std::size_t(group - 1)]);
      const int textWidth = group == 0 || belowPage ? objectNameWidth : GetTextExtent(dc, text).width;
      row.NameEnd = std::int16_t(row.NameLeft + textWidth + half);
      row.RowTop = std::int16_t(y);
      row.RowObject = std::int16_t(object);
      row.RowListPosition = std::int16_t(p);
      row.RowGroup = std::int16_t(group);
      if (!belowPage) {
        ++HierarchyLastRow[b];
        ObjectTreeRows[b][std::size_t(HierarchyLastRow[b])] = row;
        // Group g is tested at bit g, so group 3 looks at the mask 8 and bit 0 belongs to no group
        // row.
        const bool facetGroup = group > 0 && ((ObjectGroupBits[std::size_t(object)] >> group) & 1u) != 0;
        const bool enabled = group == 0             ? RowEnabled(box, object)
                             : box == 1             ? IsGroupRowEnabled(object, group)
                             : InMaterialEditorBox(box) ? facetGroup
                                                    : true;
        RowState state = group == 0 ? StateOfRow(box, object) : RowState::Plain;
        Colour barColour = window, textColour = GetSystemColour(ColourWindowText);
        if (state == RowState::Marked) {
          barColour = GetSystemColour(ColourHighlight);
          textColour = GetSystemColour(ColourHighlightText);
        } else if (state == RowState::Selected) {
          barColour = Rgb(0, 0, 0);
          textColour = Rgb(255, 128, 32);
        } else if (state == RowState::Active) {
          barColour = Rgb(0, 0, 0);
          textColour = Rgb(255, 245, 128);
        }
        const int textTop = y + std::max(0, (pitch - UiLineHeight + 1) / 2);
        if (band && group == 0) {
          // The name is narrowed by a quarter of its width at each side and a third of the line
          // height above and below, so the band must reach well into it. A text width of 60 with
          // half = 4 takes 16 off each side.
          const int q = (half + textWidth) / 4;
          const int t = UiLineHeight / 3;
          const bool inside = row.NameLeft + q <= bandRect.right && row.NameEnd - q >= bandRect.left &&
                              textTop + t <= bandRect.bottom && textTop + UiLineHeight - t >= bandRect.top;
          if (inside) {
            if (state == RowState::Selected) textColour = Rgb(204, 102, 25);
            else if (state == RowState::Active) textColour = Rgb(204, 196, 102);
            else {
              barColour = Scaled(barColour, 0.8, 0.8, 0.9);
              textColour = Scaled(textColour, 0.8, 0.8, 0.9);
            }
          }
        }
        // Comes after the band tint so that a disabled row shows no bar whatever its state.
        if (!enabled) barColour = window;
        const int x0 = row.NameLeft + half;
        const int x1 = x0 + textWidth - 1;
        const int y0 = textTop;
        const int y1 = y0 + UiLineHeight - 2;
        if (group == 0 && (enabled || state != RowState::Plain)) DrawBar(dc, x0, y0, x1, y1, barColour, window);
        DrawRowText(dc, text, RectI{x0, y0, x1, y1}, enabled, textColour);
        // The picked group: the side panel's selection group, the material
        // editor's slot of the picked layer.
        const bool picked =
            enabled && group > 0 &&
            ((box == 1 && PickedGroupObject == object && PickedGroup == group) ||
             (InMaterialEditorBox(box) && PickedLayerObject == object && PickedLayerSlot == group));
        if (picked) {
          DrawOutline(dc, x0, y0 - 1, x1, y1, Rgb(255, 0, 0));
          // With no layer picked, darker lines one pixel below and to the right strengthen the
          // frame.
          if (PickedLayerIndex == 0) {
            DrawOutline(dc, x0 + 1, y1 + 1, x1 + 1, y1 + 1, Rgb(128, 0, 0));
            DrawOutline(dc, x1 + 1, y0, x1 + 1, y1 + 1, Rgb(128, 0, 0));
          }
        }
        if (box == 1 || InMaterialEditorBox(box)) DrawRowMaterialIcons(frame, row, enabled);
        if (box == 1 || (box == 2 && !InMaterialEditorBox(box))) DrawRowHideIcons(frame, row, enabled);
      }
      // Also runs for rows below the page, since a connector can start on the page and end under
      // it. The marks carry over from row to row, so the rows must come in list order.
      DrawRowConnectors(frame, row, belowPage, groupRows, marks);
      y += pitch;
    }
    // Once a top-level row lies wholly below the page and has drawn its
    // line, no later row connects upward past it.
    if (allBelow && depth == 0) break;
  }
}

void DrawHierarchyBox(int box) {
  const WindowId frame = HierarchyFrame(box);
  if (frame == 0 || !WindowExists(frame)) return;
  const Handle dc = WindowDc(frame);
  if (dc == 0) return;
  const RectI rect = ControlRect(frame);
  const int border = ControlBorderWidth(frame);
  // Drawing into the frame's own bitmap shows it; no paint is asked for.
  DrawHierarchyBoxInto(box, dc, rect.Width() - 2 * border, rect.Height() - 2 * border);
  // Drawing box 1 has just recounted the statistics, so the hook finds current numbers.
  if (box == 1 && SceneTreeHookTable.showStatistics) SceneTreeHookTable.showStatistics();
  if (box == 3 && SceneTreeHookTable.animEditorBoxDrawn) SceneTreeHookTable.animEditorBoxDrawn();
}

// ---- Refresh and picks ------------------------------------------------------------------

void RefreshSidePanelStatistics() {
  CountStatistics();
  if (SceneTreeHookTable.showStatistics) SceneTreeHookTable.showStatistics();
}

void RefreshStaleSidePanelStatistics() {
  if (SidePanelStatisticsStale == 0) return;
  SidePanelStatisticsStale = 0;
  RefreshSidePanelStatistics();
}

// The order matters: the first call settles the expand states and the vertical offset, the second
// measures the rows that remain shown, and the drawing uses both offsets. A reveal of 0 keeps the
// present scroll position where the range allows it.
void RefreshHierarchyBox() {
  BuildVisibleRows(1, HierarchyPageRows[1], 0);
  UpdateHierarchyHScroll(1);
  DrawHierarchyBox(1);
}

// Returns true when a pick was cleared. A layer pick on slot 0 lasts while its object is selected;
// on a group's slot it lasts while SelectionMode is 2 and that same group is still picked. The
// reference marker is looked at only when no layer is picked.
bool DropStaleLayerPick() {
  const auto selected = [](int object) { return object >= 1 && object <= ObjectCount && Selected(object); };
  if (PickedLayerIndex > 0) {
    const int object = PickedLayerObject;
    const bool keep = PickedLayerSlot == 0 ? selected(object)
                                           : SelectionMode == 2 && PickedGroupObject == object &&
                                                 PickedGroup == PickedLayerSlot;
    if (keep) return false;
    PickedLayerObject = PickedLayerSlot = PickedLayerIndex = PickedLayerMaterial = 0;
    return true;
  }
  if (PickedReferenceMarker != 0 && !selected(PickedReferenceMarker)) {
    PickedReferenceMarker = 0;
    return true;
  }
  return false;
}

// ---- The dialogs' boxes ----------------------------------------------------------------

void CreateDialogHierarchyBox(int box, WindowId window, int x, int y, int width, int height, int pageRows,
                              int reveal) {
  // Box 1 is turned away because its frame is kept in AusBoxFrame and not in this array.
  if (box < 2 || box > HierarchyBoxCount) return;
  const auto b = std::size_t(box);
  // Removes what an earlier call left for this box, so that its controls are not orphaned when the
  // ids are overwritten.
  DestroyDialogHierarchyBox(box);
  const WindowId frame = CreateControl(window, ControlSurface, "AusBoxFrame", box, x, y, width, height, ControlBorder);
  if (frame == 0) return;
  HierarchyBoxFrames[b] = frame;
  SetSurfaceBackground(frame, Rgb(255, 255, 255));
  ControlEvents events;
  // The handlers run after this function has returned, so they capture the box number by value.
  events.paint = [box](const RectI&) { AusBoxFrame_Paint(box); };
  events.mouseDown = [box](int button, int shift, float px, float py) { AusBoxFrame_MouseDown(box, button, shift, px, py); };
  events.mouseUp = [box](int button, int shift, float px, float py) { AusBoxFrame_MouseUp(box, button, shift, px, py); };
  events.mouseMove = [box](int button, int shift, float px, float py) { AusBoxFrame_MouseMove(box, button, shift, px, py); };
  events.doubleClick = [box](int, int, float px, float py) { AusBoxFrame_DblClick(box, px, py); };
  events.mouseWheel = [box](int, int delta, float, float) { AusBoxFrame_MouseWheel(box, delta); };
  SetControlEvents(frame, std::move(events));
  const int sv = GetSystemMetric(MetricVScrollWidth) + 2;
  const int sh = GetSystemMetric(MetricHScrollHeight) + 2;
  // The bars lie outside the frame, at its right and lower edges, and start hidden; the two calls
  // at the end show them when the content needs them.
  AusBoxVScroll[b] = CreateControl(window, ControlVScroll, "AusBoxVScroll", box, x + width, y, sv, height, ControlHidden);
  if (AusBoxVScroll[b] != 0) {
    ControlEvents bar;
    // Both events go to the same handler, so the list follows the thumb while it is dragged as
    // well as when it is released.
    bar.scroll = [box](int value) { AusBoxVScroll_VScroll(box, value); };
    bar.scrolling = [box](int value) { AusBoxVScroll_VScroll(box, value); };
    SetControlEvents(AusBoxVScroll[b], std::move(bar));
  }
  AusBoxHScroll[b] = CreateControl(window, ControlHScroll, "AusBoxHScroll", box, x, y + height, width, sh, ControlHidden);
  if (AusBoxHScroll[b] != 0) {
    ControlEvents bar;
    bar.scroll = [box](int value) { AusBoxHScroll_HScroll(box, value); };
    bar.scrolling = [box](int value) { AusBoxHScroll_HScroll(box, value); };
    SetControlEvents(AusBoxHScroll[b], std::move(bar));
  }
  BuildVisibleRows(box, pageRows, reveal);
  UpdateHierarchyHScroll(box);
}

void DestroyDialogHierarchyBox(int box) {
  if (box < 2 || box > HierarchyBoxCount) return;
  const auto b = std::size_t(box);
  // The loop works on the stored ids themselves and sets each to 0 even if its window is already
  // gone, so HierarchyFrame reports no frame afterwards.
  for (WindowId* control : {&HierarchyBoxFrames[b], &AusBoxVScroll[b], &AusBoxHScroll[b]}) {
    if (*control != 0 && WindowExists(*control)) DestroyControl(*control);
    *control = 0;
  }
}

}  // namespace hv
