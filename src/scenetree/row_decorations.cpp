// Row decorations of the hierarchy box (row_decorations.h).
#include "scenetree/row_decorations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/scene.h"
#include "core/selection.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "platform/imaging.h"
#include "platform/system.h"
#include "scenetree/hooks.h"
#include "ui/gadget_host.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"

namespace hv {

namespace {

// Draws what surrounds a name in a hierarchy row: connectors, expand marker, kind icon, material
// icons and hide icons. The drawing functions take a DecorationFrame for the target and a DrawnRow
// for the position, and DrawIcon loads the shared icon table on first use. Connectors depend on
// rows being handled from top to bottom, because each row marks the later positions it has already
// joined. File names stand in the order of HierarchyIcon, whose values index this table, so both
// must change together.
constexpr std::array<const char*, HierarchyIconCount> IconFiles = {
    "obsel_ob.bmp",  "obsel_cam.bmp",    "obsel_bkg.bmp",   "obsel_lgt.bmp",  "obsel_pla.bmp",
    "obsel_f.bmp",   "obsel_cyl.bmp",    "obsel_cle.bmp",   "obsel_nurb.bmp", "obsel_fire.bmp",
    "obsel_bone.bmp", "obselarealgt.bmp", "obselhand.bmp",  "obselsel.bmp",   "obselself.bmp",
    "maticon.bmp",   "matref.bmp",       "obsel_fuv.bmp",   "obselselfuv.bmp", "obselsd.bmp",
    "obselsduv.bmp", "hv.bmp",           "hr.bmp"};

// One icon with its mask, each with a memory context to blit from. Zero means not loaded; an icon
// can have an image without a mask.
struct IconPair {
  Handle Image = 0, Mask = 0;
  Handle ImageDc = 0, MaskDc = 0;
};
std::array<IconPair, HierarchyIconCount> Icons{};
// Set even when files are missing, so loading is tried once until ReleaseHierarchyIcons clears it.
bool IconsLoaded = false;

int Pitch() { return HierarchyRowPitch(); }

// Rounds the character width up to an even number and halves it: widths 7 and 8 both give 4. The
// marker thus reaches equally far on both sides of its centre.
int MarkerHalf() { return ((UiCharWidth + 1) / 2 * 2) / 2; }

// Ends below the drawing area are pulled up to its last row: at height 200, a line from 150 to 260
// stops at 199. This suits the horizontal and vertical lines drawn here; a slanted line would
// change its slope.
void Line(const DecorationFrame& f, int x0, int y0, int x1, int y1, Colour colour) {
  const int bottom = f.Height - 1;
  if (y0 > bottom && y1 > bottom) return;
  y0 = std::min(y0, bottom);
  y1 = std::min(y1, bottom);
  const Handle pen = CreatePen(PenSolid, 1, colour);
  const Handle old = SelectObject(f.Dc, pen);
  MoveTo(f.Dc, x0, y0);
  LineTo(f.Dc, x1, y1);
  // The old pen goes back first, because GDI does not delete a pen that is still selected into a
  // context.
  SelectObject(f.Dc, old);
  DeleteObject(pen);
}

// The expand marker: a square in the shadow tint with a minus, and the
// plus stroke when collapsed.
void Marker(const DecorationFrame& f, int cx, int cy, bool collapsed) {
  const int s = MarkerHalf();
  DrawOutline(f.Dc, cx - s, cy - s, cx + s, cy + s, ShadowTint());
  const Colour text = GetSystemColour(ColourWindowText);
  // LineTo leaves out its end point, so this paints the five pixels from cx - 2 to cx + 2, centred
  // on the marker.
  Line(f, cx - 2, cy, cx + 3, cy, text);
  if (collapsed) Line(f, cx, cy - 2, cx, cy + 3, text);
}

// With a mask, an enabled icon is drawn in two steps: AND clears its shape, then OR puts the image
// there. A disabled one uses only the mask, painted in the highlight colour one pixel down and
// right and then in the shadow colour on top, which looks embossed. Without a mask the image is
// copied plainly, even for a disabled row.
void DrawIcon(Handle dc, int index, int x, int y, int size, bool enabled) {
  LoadHierarchyIcons();
  const IconPair& icon = Icons[std::size_t(index)];
  if (icon.Image == 0) return;
  if (enabled || icon.Mask == 0) {
    if (icon.Mask != 0) BitBlt(dc, x, y, size, size, icon.MaskDc, 0, 0, RopSourceAnd);
    BitBlt(dc, x, y, size, size, icon.ImageDc, 0, 0, icon.Mask != 0 ? RopSourcePaint : RopSourceCopy);
    return;
  }
  for (int pass = 0; pass < 2; ++pass) {
    const Handle brush = CreateSolidBrush(pass == 0 ? GetSystemColour(ColourButtonHighlight)
                                                    : GetSystemColour(ColourButtonShadow));
    const Handle old = SelectObject(dc, brush);
    BitBlt(dc, x + (pass == 0 ? 1 : 0), y + (pass == 0 ? 1 : 0), size, size, icon.MaskDc, 0, 0,
           RopBrushWhereSourceBlack);
    SelectObject(dc, old);
    DeleteObject(brush);
  }
}

// The red frames of a picked layer icon or reference marker.
void PickedFrame(Handle dc, int x, int y) {
  DrawOutline(dc, x + 1, y + 1, x + 12, y + 12, Rgb(255, 128, 64));
  DrawOutline(dc, x, y, x + 13, y + 13, Rgb(255, 0, 0));
  const Handle pen = CreatePen(PenSolid, 1, Rgb(128, 0, 0));
  const Handle old = SelectObject(dc, pen);
  // These dark strokes lie one pixel outside the red frame, along its bottom and right edges.
  MoveTo(dc, x + 1, y + 14);
  LineTo(dc, x + 15, y + 14);
  MoveTo(dc, x + 14, y + 1);
  LineTo(dc, x + 14, y + 14);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// A material's own 14 x 14 icon, greyed and lightened on a disabled row;
// false when the material has none.
bool DrawMaterialThumbnailIcon(Handle dc, int material, int x, int y, bool enabled) {
  // The index is checked against the icon table as well as the material count, so a shorter table
  // means no icon instead of a read past its end.
  if (material < 1 || material > MaterialCount || std::size_t(material) >= MaterialIcon.size() ||
      MaterialRecords[std::size_t(material)].HasThumbnail == 0)
    return false;
  // Works on a copy, so greying a disabled row leaves the stored icon unchanged.
  std::array<std::uint8_t, MaterialIconBytes> icon = MaterialIcon[std::size_t(material)];
  if (!enabled) {
    RgbToGreyRgb(icon.data(), 14, 14);
    ApplyGammaToRgb(icon.data(), 14, 14, 1.6);
  }
  DrawRgbCrop(dc, icon.data(), 14, 14, x, y, 0, 0, 14, 14);
  return true;
}

int LayersOfSlot(int object, int slot) {
  if (slot < 0 || slot >= MaterialSlotCount) return 0;
  return MaterialLayerCount(ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)]);
}

}  // namespace

// LineTo leaves out its end pixel, but each edge starts where the previous one ended, so all four
// corners are painted.
void DrawOutline(Handle dc, int left, int top, int right, int bottom, Colour colour, int style) {
  const Handle pen = CreatePen(style, 1, colour);
  const Handle old = SelectObject(dc, pen);
  MoveTo(dc, left, top);
  LineTo(dc, right, top);
  LineTo(dc, right, bottom);
  LineTo(dc, left, bottom);
  LineTo(dc, left, top);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void LoadHierarchyIcons() {
  if (IconsLoaded) return;
  IconsLoaded = true;
  for (std::size_t i = 0; i < IconFiles.size(); ++i) {
    // With no folder set the table stays empty although IconsLoaded is already true. Setting
    // IconFolder later takes effect only after ReleaseHierarchyIcons.
    if (IconFolder.empty()) break;
    IconPair& icon = Icons[i];
    icon.Image = LoadBmpAsBitmap(IconFolder + IconFiles[i]);
    if (icon.Image == 0) continue;
    // The mask's file name is the image's with a leading d: obsel_cam.bmp goes with
    // dobsel_cam.bmp.
    icon.Mask = LoadBmpAsBitmap(IconFolder + "d" + IconFiles[i]);
    icon.ImageDc = CreateBitmapDc(icon.Image);
    if (icon.Mask != 0) icon.MaskDc = CreateBitmapDc(icon.Mask);
  }
}

void ReleaseHierarchyIcons() {
  for (IconPair& icon : Icons) {
    // The contexts go before the bitmaps, since GDI does not delete a bitmap while it is selected
    // into a context.
    if (icon.ImageDc != 0) DeleteDc(icon.ImageDc);
    if (icon.MaskDc != 0) DeleteDc(icon.MaskDc);
    if (icon.Image != 0) DeleteObject(icon.Image);
    if (icon.Mask != 0) DeleteObject(icon.Mask);
    icon = IconPair{};
  }
  IconsLoaded = false;
}

// Scales red by 0.9 and green and blue by 0.95, so a shadow colour of 160, 160, 160 becomes 144,
// 152, 152.
Colour ShadowTint() {
  const Colour c = GetSystemColour(ColourButtonShadow);
  return Rgb(std::min(255, int(std::lround(RedOf(c) * 0.9))), std::min(255, int(std::lround(GreenOf(c) * 0.95))),
             std::min(255, int(std::lround(BlueOf(c) * 0.95))));
}

int KindIconIndex(int object, int group) {
  if (group > 0) {
    // Bit number `group` tells facet groups from point groups: group 3 tests bit 3. The UV flags
    // are numbered alike, with bit 0 standing for the object itself.
    if (((ObjectGroupBits[std::size_t(object)] >> group) & 1) == 0) return IconPointGroup;
    return ((ObjectUvFlags[std::size_t(object)] >> group) & 1) ? IconFacetGroupUv : IconFacetGroup;
  }
  const ObjectRecord& r = ObjectRecords[std::size_t(object)];
  // The order decides when several properties hold: bone comes before area light, then null
  // object, and only then the object's kind.
  if (r.BoneKind != 0) return IconBone;
  if (r.AreaLightOn != 0) return IconAreaLight;
  if (r.IsNullObject != 0) return IconNullObject;
  switch (ObjectKind[std::size_t(object)]) {
    case 1: return IconAnalytic;
    case 2: return IconCone;
    case 3:
    case 4:
    case 6: return r.FireObject != 0 ? IconFire : IconCylinder;
    case KindGridPlane: return IconGridPlane;
    case KindNurbsPatch: return IconNurbs;
    case KindLight: return IconLight;
    case KindCamera: return IconCamera;
    case KindBackground: return IconBackground;
    default: break;
  }
  const bool uv = (ObjectUvFlags[std::size_t(object)] & 1) != 0;
  if (r.SubdivisionOn != 0) return uv ? IconSubdividedUv : IconSubdivided;
  return uv ? IconMeshUv : IconMesh;
}

void DrawKindIcon(Handle dc, int object, int group, int x, int y, bool enabled) {
  // Centres the 16-pixel icon in a taller line: a line height of 20 moves it down by 2.
  if (UiLineHeight > 16) y += (UiLineHeight - 16) / 2;
  DrawIcon(dc, KindIconIndex(object, group), x, y, 16, enabled);
}

void DrawRowConnectors(const DecorationFrame& f, const DrawnRow& row, bool belowPage, int groupRows,
                       RowMarks& marks) {
  const int pitch = Pitch();
  const int cx = row.MarkerLeft + pitch / 2;
  const int cy = row.RowTop + pitch / 2;
  const int s = MarkerHalf();
  const Colour line = GetSystemColour(ColourHighlight);
  const int object = row.RowObject;
  if (row.RowGroup > 0) {
    // Group rows leave no marks for later rows, so below the page there is nothing to do for them.
    if (belowPage) return;
    const int groups = ObjectRecords[std::size_t(object)].NamedGroupCount;
    // The first group row carries the marker that folds the others, so it needs one only when
    // there are at least two groups.
    if (row.RowGroup == 1) {
      if (groups > 1) {
        Marker(f, cx, cy, GroupRowsCollapsed(object, f.Box));
        Line(f, cx + s + 1, cy, row.IconLeft, cy, line);
      }
    } else {
      Line(f, cx, cy, row.IconLeft, cy, line);
      // The second row's line stops at the lower edge of the marker above it, later ones at the
      // centre of the row above. With cy 40, pitch 16 and s 4 that is 28 against 24.
      const int top = row.RowGroup == 2 ? cy + s - pitch : cy - pitch;
      Line(f, cx, cy, cx, top, line);
    }
    DrawKindIcon(f.Dc, object, row.RowGroup, row.IconLeft, row.RowTop, true);
    return;
  }
  const int p = row.RowListPosition;
  const int depth = ObjectTreeDepth[0][std::size_t(p)];
  // State 0 means no marker, 1 expanded and 2 collapsed.
  const int state = ObjectTreeExpand[std::size_t(p)][std::size_t(f.Box)];
  const bool marker = state != 0;
  if (!belowPage) {
    if (marker) {
      Marker(f, cx, cy, state == 2);
      Line(f, cx + s + 1, cy, row.IconLeft + 8, cy, line);
    } else {
      Line(f, cx, cy, row.IconLeft + 8, cy, line);
    }
  }
  // Without a mark, no row handled so far has joined this one, so its connector comes from above
  // the page and runs up to the top edge. This also holds for rows below the page: their line
  // crosses the whole page, and Line cuts it off at the bottom.
  if (p > 1 && !marks.Has(p)) Line(f, cx, marker ? cy - s - 1 : cy, cx, 0, line);
  if (p < ObjectCount) {
    // Adds up the height down to the next row of the same depth, counting this row, its group rows
    // and the shown rows of its subtree. With pitch 16, two group rows and one single-row child it
    // is 48 + 16 = 64.
    int distance = (1 + groupRows) * pitch;
    int q = NextShownPosition(f.Box, p);
    while (q <= ObjectCount && ObjectTreeDepth[0][std::size_t(q)] > depth) {
      distance += RowsOfPosition(f.Box, q) * pitch;
      q = NextShownPosition(f.Box, q);
    }
    // A shallower row ends the search too, and then this is the last of its siblings and gets no
    // line downward.
    if (q <= ObjectCount && ObjectTreeDepth[0][std::size_t(q)] == depth) {
      // Marked even below the page; otherwise the sibling would draw a line up to the top edge.
      marks.Set(q);
      if (!belowPage) {
        const bool siblingMarker = ObjectTreeExpand[std::size_t(q)][std::size_t(f.Box)] != 0;
        const int siblingCentre = cy + distance;
        Line(f, cx, marker ? cy + s + 1 : cy, cx, siblingMarker ? siblingCentre - s : siblingCentre + 1, line);
      }
    }
    // Only an expanded row reaches for its first child, which is the next list position if that
    // lies deeper.
    if (state == 1 && ObjectTreeDepth[0][std::size_t(p + 1)] > depth) {
      marks.Set(p + 1);
      if (!belowPage) {
        const bool childMarker = ObjectTreeExpand[std::size_t(p + 1)][std::size_t(f.Box)] != 0;
        const int childCentre = cy + (1 + groupRows) * pitch;
        Line(f, row.IconLeft + 8, cy, row.IconLeft + 8, childMarker ? childCentre - s : childCentre, line);
      }
    }
  }
  // Drawn last, so the icon covers the connector ends that run to its middle at IconLeft + 8.
  if (!belowPage) DrawKindIcon(f.Dc, object, 0, row.IconLeft, row.RowTop, true);
}

int MaterialIconTop(const DrawnRow& row) {
  const int pitch = Pitch();
  return row.RowTop + (pitch > 14 ? (pitch - 14) / 2 : 0);
}

// With a character width of 8, icons stand 18 pixels apart, so icon 3 starts at NameEnd + 4 + 36.
int MaterialIconLeft(const DrawnRow& row, int k) {
  return row.NameEnd + UiCharWidth / 2 + (k - 1) * (UiCharWidth / 2 + 14);
}

void DrawRowMaterialIcons(const DecorationFrame& f, const DrawnRow& row, bool enabled, int materialFilter) {
  const int half = UiCharWidth / 2;
  const int object = row.RowObject;
  const int y = MaterialIconTop(row);
  const Colour frameColour = enabled ? Rgb(0, 0, 0) : Rgb(128, 128, 128);
  // While the material editor is open its own box shows the picks; the
  // side panel's does not.
  const bool showPick = !(f.Box == 1 && CurrentDialogId == MaterialEditorDialogId);
  const int reference = ObjectRecords[std::size_t(object)].TextureReferenceObject;
  // On an object row a texture reference replaces the object's own layer icons, hence the return
  // below. Group rows still show their layers.
  if (row.RowGroup == 0 && reference != 0) {
    const int x = MaterialIconLeft(row, 1);
    DrawIcon(f.Dc, IconMaterialReference, x, y, 14, true);
    DrawOutline(f.Dc, x, y, x + 13, y + 13, frameColour);
    if (showPick && PickedReferenceMarker == object) PickedFrame(f.Dc, x, y);
    if (InMaterialEditorBox(f.Box) && object == DialogObject && reference >= 1 && reference <= ObjectCount) {
      const std::string text = " > " + ObjectName[std::size_t(reference)];
      const int tx = x + 14 + half, ty = row.RowTop + std::max(0, (Pitch() - UiLineHeight + 1) / 2);
      SetBackgroundMode(f.Dc, Transparent);
      SetTextColour(f.Dc, GetSystemColour(ColourButtonHighlight));
      // The light copy goes one pixel down and right, then the dark text is drawn over it to give
      // the embossed look.
      TextOut(f.Dc, tx + 1, ty + 1, text);
      SetTextColour(f.Dc, ShadowTint());
      TextOut(f.Dc, tx, ty, text);
    }
    return;
  }
  const void* block = row.RowGroup >= 0 && row.RowGroup < MaterialSlotCount
                          ? ObjectMaterialLayers[std::size_t(object)][std::size_t(row.RowGroup)]
                          : nullptr;
  const int layers = MaterialLayerCount(block);
  for (int k = 1; k <= layers; ++k) {
    const int material = GetMaterialLayerEntry(block, k - 1).Material;
    // A skipped layer still counts in k, so the remaining icons keep the places they have in an
    // unfiltered drawing.
    if (materialFilter != 0 && material != materialFilter) continue;
    const int x = MaterialIconLeft(row, k);
    if (!DrawMaterialThumbnailIcon(f.Dc, material, x, y, enabled)) DrawIcon(f.Dc, IconMaterial, x, y, 14, enabled);
    DrawOutline(f.Dc, x, y, x + 13, y + 13, frameColour);
    // Layer, object and slot must all match, because the same layer number occurs on other rows.
    // PickedLayerIndex counts from 1, like k.
    if (showPick && PickedLayerIndex == k && PickedLayerObject == object && PickedLayerSlot == row.RowGroup)
      PickedFrame(f.Dc, x, y);
  }
}

// In box 1 this is where the next material icon would stand: with a character width of 8 and two
// layers, NameEnd + 36 + 4. Other boxes reserve no room for material icons.
int HideIconsLeft(int box, const DrawnRow& row) {
  const int half = UiCharWidth / 2;
  const int object = row.RowObject;
  int t = 0;
  if (box == 1)
    t = ObjectRecords[std::size_t(object)].TextureReferenceObject != 0 ? 1 : LayersOfSlot(object, 0);
  return row.NameEnd + int(std::lround(t * (half + 14.0))) + half;
}

void DrawRowHideIcons(const DecorationFrame& f, const DrawnRow& row, bool enabled) {
  if (row.RowGroup != 0) return;
  const ObjectRecord& r = ObjectRecords[std::size_t(row.RowObject)];
  const int pitch = Pitch();
  int x = HideIconsLeft(f.Box, row);
  const int y = row.RowTop + (pitch > 16 ? (pitch - 16) / 2 : 0);
  if (r.HiddenInViewportRender != 0) {
    DrawIcon(f.Dc, IconHiddenInViewports, x, y, 16, enabled);
    // The position moves on only when the first icon was drawn, so a single hide icon starts at
    // the left place.
    x += UiCharWidth / 2 + 16;
  }
  if (r.HiddenInFinalRender != 0) DrawIcon(f.Dc, IconHiddenInRender, x, y, 16, enabled);
}

// The first matching condition decides. A current frame other than 0 or selection mode 0 disables
// all group rows; layer editing in modes 1, 3 and 4 allows facet groups only. Otherwise selection
// mode 1 takes point groups and the other modes take facet groups.
bool IsGroupRowEnabled(int object, int group) {
  const bool facetGroup = ((ObjectGroupBits[std::size_t(object)] >> group) & 1) != 0;
  const int mode = RunningEditorMode();
  bool enabled = false;
  if (TreeCurrentFrame() != 0 || SelectionMode == 0) enabled = false;
  else if (TreeLayerEditing() && (mode == 1 || mode == 3 || mode == 4)) enabled = facetGroup;
  else if (mode == 10) enabled = false;  // only the skin tools pick groups there
  else enabled = SelectionMode == 1 ? !facetGroup : facetGroup;
  // Asking about a row also changes state: a picked group whose row is now disabled is dropped
  // here, so the pick cannot outlast a change of mode.
  if (!enabled && PickedGroupObject == object && PickedGroup == group) {
    PickedGroupObject = 0;
    PickedGroup = 0;
  }
  return enabled;
}

}  // namespace hv
