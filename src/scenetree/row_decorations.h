// Everything of a hierarchy-box row but its name and bar: the expand
// marker, the tree connectors, the kind icon, the material-layer and hide
// icons; and whether a named-group row of the side panel's box is enabled.
#pragma once

#include <vector>

#include "platform/surface.h"
#include "scenetree/hierarchy_box.h"

namespace hv {

// The box being drawn and its drawing target.
struct DecorationFrame {
  int Box = 1;
  Handle Dc = 0;
  int Width = 0;
  int Height = 0;
};

// Per list position: a connector from a row above has already reached
// this row. Cleared at the start of every drawing.
struct RowMarks {
  std::vector<unsigned char> Marked;
  void Clear(int count) { Marked.assign(std::size_t(count) + 2, 0); }
  bool Has(int p) const { return p >= 0 && std::size_t(p) < Marked.size() && Marked[std::size_t(p)] != 0; }
  void Set(int p) {
    if (p >= 0 && std::size_t(p) < Marked.size()) Marked[std::size_t(p)] = 1;
  }
};

// Icon table indices.
enum HierarchyIcon : int {
  IconAnalytic = 0, IconCamera = 1, IconBackground = 2, IconLight = 3, IconGridPlane = 4,
  IconMesh = 5, IconCylinder = 6, IconCone = 7, IconNurbs = 8, IconFire = 9, IconBone = 10,
  IconAreaLight = 11, IconNullObject = 12, IconPointGroup = 13, IconFacetGroup = 14,
  IconMaterial = 15, IconMaterialReference = 16, IconMeshUv = 17, IconFacetGroupUv = 18,
  IconSubdivided = 19, IconSubdividedUv = 20, IconHiddenInViewports = 21, IconHiddenInRender = 22,
  HierarchyIconCount = 23,
};

// Loads the 23 icon pairs from IconFolder (a missing file leaves its entry
// empty: nothing is drawn for it). Done once, on the first drawing.
void LoadHierarchyIcons();
// Forgets the loaded icons (at exit; tests that change IconFolder).
void ReleaseHierarchyIcons();
// The icon a row shows for the object (group 0) or its named group.
int KindIconIndex(int object, int group);

// A one-pixel outline through the four corners (inclusive) in the pen
// style (platform/surface.h PenStyle).
void DrawOutline(Handle dc, int left, int top, int right, int bottom, Colour colour, int style = 0);

// COLOR_BTNSHADOW tinted toward red: the embossed texts' shade.
Colour ShadowTint();

// Marker, connectors and kind icon of one row; rows below the page only
// pass their connectors' marks on. groupRows: the group rows that follow
// an object row.
void DrawRowConnectors(const DecorationFrame& frame, const DrawnRow& row, bool belowPage, int groupRows,
                       RowMarks& marks);
// One kind icon at (x, y), embossed when not enabled.
void DrawKindIcon(Handle dc, int object, int group, int x, int y, bool enabled);
// The material-layer icons (or the reference marker) right of the name:
// a material's own icon when it has a thumbnail (greyed on a disabled
// row), else the generic one; only the layers of `materialFilter` when it
// is not 0 (the material editor repaints the icons of one material).
void DrawRowMaterialIcons(const DecorationFrame& frame, const DrawnRow& row, bool enabled, int materialFilter = 0);
// The top of a row's material icons and the left of its icon k (1-based;
// the reference marker stands where icon 1 would).
int MaterialIconTop(const DrawnRow& row);
int MaterialIconLeft(const DrawnRow& row, int k);
// The hide icons of an object row right of its material icons.
void DrawRowHideIcons(const DecorationFrame& frame, const DrawnRow& row, bool enabled);
// The x where the first hide icon of an object row starts.
int HideIconsLeft(int box, const DrawnRow& row);
// Whether group row `group` of the object is enabled in box 1; clears the
// picked group when it is not.
bool IsGroupRowEnabled(int object, int group);

}  // namespace hv
