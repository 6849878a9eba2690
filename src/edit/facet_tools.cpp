// Facet-level tools of the point and facet mode (facet_tools.h).
#include "edit/facet_tools.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/bounds.h"
#include "core/maths.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/hooks.h"
#include "edit/mesh_edit_state.h"
#include "edit/move_selection.h"
#include "mesh/mesh_cleanup.h"
#include "mesh/subdivision_cache.h"
#include "persist/undo.h"
#include "platform/menus.h"
#include "platform/window.h"
#include "ui/alerts.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Edits the chosen objects at facet and point level by walking each object's facet or point range
// and changing the shared scene arrays in place. Both menu functions go through PopupAt, which
// takes a client point, destroys the menu and returns the chosen item's number, and then apply the
// choice. Touched objects are flagged in ObjectChanged. The angle menu redraws and records an undo
// step itself, the brush only redraws, and flipping and smoothing do neither.
int PopupAt(MenuHandle menu, int x, int y) {
  const PointI at = ClientToScreen(EditMainWindow(), PointI{x, y});
  const int chosen = TrackPopupMenu(menu, TrackLeftButton | TrackReturnCommand, at.x, at.y, EditMainWindow());
  DestroyMenu(menu);
  return chosen;
}

void RedrawAll() {
  SetAllViewportRedrawFlags(true);
  RedrawAllViewports();
}

}  // namespace

bool FlipSelectedFacets() {
  SetMousePointer(PointerBusy);
  bool any = false;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!IsChosenObject(o) || !IsPlainMesh(o)) continue;
    const bool hasUv = ObjectUvFlags[o] != 0;
    bool changed = false;
    for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f) {
      // In SelectionMode 0 the facet flags are ignored and the whole object is flipped.
      if (SelectionMode != 0 && (FacetFlags[f] & 1u) == 0) continue;
      std::swap(FacetV1[f], FacetV3[f]);
      if (hasUv)
        for (auto* set : {&FacetUvA, &FacetUvB}) {
          std::swap((*set)[0][f], (*set)[4][f]);
          std::swap((*set)[1][f], (*set)[5][f]);
        }
      // With corners 1 and 3 exchanged, the edge from 1 to 2 becomes the one from 3 to 2, so bits
      // 0 and 1 trade places while the higher bits stay. For example 5 (binary 101) becomes 4 | 2
      // | 0 = 6 (binary 110).
      const std::uint8_t e = FacetEdgeLines[f];
      FacetEdgeLines[f] = std::uint8_t((e & ~3u) | ((e & 1u) << 1) | ((e & 2u) >> 1));
      changed = true;
    }
    if (!changed) continue;
    // The cache was built from the old corner order, so it is dropped.
    if (ObjectRecords[o].SubdivisionOn != 0) FreeSubdivisionCache(o);
    ObjectChanged[o] = 1;
    any = true;
  }
  SetMousePointer(PointerNormal);
  return any;
}

bool SetFacetSmoothing(std::uint8_t value) {
  if (AnySubSelection != 1) return false;
  SetMousePointer(PointerBusy);
  bool any = false;
  for (int o = ObjectCount; o >= 1; --o) {
    if (ObjectKind[o] != KindMesh || !IsChosenObject(o) || ObjectHasSubSelection[o] == 0) continue;
    for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f)
      if ((FacetFlags[f] & 1u) != 0 && FacetSmoothOff[f] != value) {
        FacetSmoothOff[f] = value;
        any = true;
      }
    ObjectChanged[o] = 1;
  }
  SetMousePointer(PointerNormal);
  return any;
}

int ShowFacetSmoothingMenu(int x, int y) {
  const bool german = LanguageCode == "D";
  const MenuHandle menu = CreatePopupMenu();
  AppendMenu(menu, MenuString, 1, german ? "Ein" : "On");
  AppendMenu(menu, MenuString, 2, german ? "Aus" : "Off");
  const int chosen = PopupAt(menu, x, y);
  // Item numbers start at 1, so a dismissed menu cannot be mistaken for On. The item less 1 is the
  // FacetSmoothOff value: On gives 0, Off gives 1.
  if (chosen != 1 && chosen != 2) return -1;
  SetFacetSmoothing(std::uint8_t(chosen - 1));
  return chosen - 1;
}

double EdgeAngleThreshold(int n) {
  constexpr double rad = 0.017453292519943295;
  // This is the cosine of 89.0001 degrees, the value the last line would give for n = 89, and it
  // caps larger angles.
  if (n >= 89) return 0.017450661373827104;
  // Small angles get a margin on the cosine itself: n = 0 gives 1.0001, which no cosine can reach.
  if (n <= 4) return std::cos(n * rad) + 0.0001;
  return std::cos((n + 0.0001) * rad);
}

bool ShowEdgeAngleMenu(int x, int y) {
  const bool german = LanguageCode == "D";
  const MenuHandle menu = CreatePopupMenu();
  AppendMenu(menu, MenuString | MenuGrayed, 1000, german ? "--- Kanten zeichnen ab ---" : "--- Draw lines of adjacent ---");
  // The German literal is split because the c after \xa4 would otherwise be read as a further hex
  // digit.
  AppendMenu(menu, MenuString | MenuGrayed, 1001,
             german ? "-einem Fl\xc3\xa4" "chenwinkel von:" : "-facets for angles from: ");
  std::vector<int> angles;
  for (int n = 0; n <= 4; ++n) angles.push_back(n);
  for (int n = 5; n <= 85; n += 5) angles.push_back(n);
  angles.push_back(89);
  // Items are numbered from index + 1, so item 7 is angles[6], 10 degrees. The grayed headings
  // have numbers far above this range.
  for (std::size_t k = 0; k < angles.size(); ++k)
    AppendMenu(menu, MenuString, Handle(k + 1), std::to_string(angles[k]) + "\xc2\xb0");
  const int chosen = PopupAt(menu, x, y);
  if (chosen < 1 || chosen > int(angles.size())) return false;
  const double t = EdgeAngleThreshold(angles[std::size_t(chosen - 1)]);
  bool any = false;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!IsChosenObject(o) || !IsPlainMesh(o)) continue;
    MarkEdgesByAngle(o, t, true);
    ObjectChanged[o] = 1;
    any = true;
  }
  if (!any) return false;
  RedrawAll();
  SceneModified = 1;
  PushUndoStep(GeneralTexts[86]);
  return true;
}

bool ApplyMagnetBrush() {
  if (AnySubSelection != 1) return false;
  const double s = MagnetStrength;
  // The sign of the strength survives only in a, so a positive one pushes points away from the
  // centre and a negative one pulls them in.
  const double r = std::fabs(s) * 500, a = 50 * s;
  const double cx = MagnetPoint[0], cy = MagnetPoint[1], cz = MagnetPoint[2];
  bool anyMoved = false;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!IsChosenObject(o) || ObjectHasSubSelection[o] == 0) continue;
    if (ObjectKind[o] != KindMesh && ObjectKind[o] != KindNurbsPatch) continue;
    const ObjectRecord& rec = ObjectRecords[o];
    if (rec.IsNullObject != 0 || rec.BoneKind != 0) continue;
    bool moved = false;
    for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
      if ((PointFlags[p] & 1u) == 0) continue;
      const double dx = PointX[p] - cx, dy = PointY[p] - cy, dz = PointZ[p] - cz;
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      // The first test avoids dividing by a zero distance. At strength 0 the radius is 0 and the
      // second test skips every remaining point, so d / r is never evaluated.
      if (d <= 1e-9 || d >= r) continue;
      // Dividing by d turns the offset into a unit direction. With strength 1 (r = 500, a = 50), a
      // point at distance 250 gets k = 50 x 0.5 / 250 = 0.1 and moves 25 units, to distance 275.
      const double k = a * (1 - d / r) / d;
      // The current, frame-0 and display copies are written together so that they stay equal.
      PointX[p] = PointFrame0X[p] = PointDisplayX[p] = PointX[p] + dx * k;
      PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = PointY[p] + dy * k;
      PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = PointZ[p] + dz * k;
      moved = true;
    }
    // Set even when no point lay within the radius, as the stroke still found an object to work
    // on.
    MagnetUsed = 255;
    SceneModified = 1;
    if (!moved) continue;
    ComputeObjectBounds(o);
    StoreObjectBoundingBox(o);
    ObjectChanged[o] = 1;
    anyMoved = true;
  }
  RedrawAll();
  return anyMoved;
}

}  // namespace hv
