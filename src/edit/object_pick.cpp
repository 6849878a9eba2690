// Object picking and the rubber band (object_pick.h).
#include "edit/object_pick.h"

#include <algorithm>
#include <cmath>

#include "core/hooks.h"
#include "core/maths.h"
#include "core/objects.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "edit/edit_mode.h"
#include "edit/hit_tests.h"
#include "environment/lights.h"
#include "persist/undo.h"
#include "platform/menus.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/object_pick.h"
#include "ui/alerts.h"
#include "render/render_control.h"
#include "ui/gesture_state.h"
#include "ui/hooks.h"
#include "ui/language.h"
#include "viewport/camera_projection.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Turns a click or a dragged band in a viewport into a changed object selection. PickObjectAtMouse
// finds the viewport, runs the band loop if there was a drag, collects the hits, settles on one or
// several and applies them by NavigateOp, then refreshes and pushes an undo step. The hit tests
// read shared state, so PickViewType must be set first, and for a camera view the matrices and
// projection too. A band leaves its result in PickRect for camera views and in BandWorldRect for
// axis views. SelectByRubberBand also serves the sub-element modes through SelectInPixelRect.
std::uint8_t& SelectedFlag(int o) { return ObjectSelectedInGroup[o][CurrentObjectGroup]; }
bool Shown(int o) { return ObjectShownInGroup[o][CurrentObjectGroup] == 1; }
std::int32_t& Active() {
  return GroupActiveObject[std::size_t(std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount))];
}
bool HasNoPlace(int o) { return ObjectKind[o] == KindBackground || IsAmbientOrParallelLight(o); }

int SelectedCount() {
  int n = 0;
  for (int o = 1; o <= ObjectCount; ++o) n += SelectedFlag(o) == 1;
  return n;
}

// The filter before any geometry test. Fire children are left out because their selection follows
// their owner through ApplyFireChildRule, and in bone mode only bones and skins pass, subject to
// the viewport's own hide flags.
bool Candidate(int o, int viewport, bool boneMode) {
  if (!Shown(o) || ObjectRecords[o].HiddenInViewportRender != 0) return false;
  if (HasNoPlace(o) || ObjectRecords[o].IsFireChild != 0) return false;
  const bool bone = ObjectRecords[o].BoneKind != 0, skin = ObjectRecords[o].IsSkin != 0;
  if (boneMode && !bone && !skin) return false;
  const ViewportRecord& r = ViewportRecords[std::size_t(viewport)];
  if (bone && r.BonesHidden != 0) return false;
  if (skin && r.SkinHidden != 0) return false;
  return true;
}

// Operation 1 takes objects away, so only selected ones qualify; operation 4 adds, so only
// unselected ones do. Operations 0 and 2 accept either, and an unknown operation accepts nothing.
bool Allowed(int o) {
  switch (NavigateOp) {
    case 0: case 2: return true;
    case 1: return SelectedFlag(o) == 1;
    case 4: return SelectedFlag(o) == 0;
    default: return false;
  }
}

// Keeps the list ascending, nearest first. The search stops at the first strictly deeper hit, so
// equal depths stay in order of insertion: a 5 put into 2, 5, 8 lands between the 5 and the 8.
void InsertByDepth(std::vector<PickHit>& hits, int object, double depth) {
  auto at = std::find_if(hits.begin(), hits.end(), [&](const PickHit& h) { return h.depth > depth; });
  hits.insert(at, PickHit{object, depth});
}

// The in-plane pair of a world position in the view of PickViewType.
std::pair<double, double> InPlane(const Coords3& p) {
  const ViewAxes a = AxesOfViewKind(PickViewType);
  return {p[std::size_t(a.horizontal)], p[std::size_t(a.vertical)]};
}

// Tests the projected centre, not the outline, so an object whose centre lies outside the band or
// the view cone is missed. Rows grow downwards, hence the minus: with projection centre (400,
// 300), focal factor 500 and a camera-space centre of (2, 1, 10), the pixel is (500, 250).
bool CentreInPixelBand(int object) {
  const Coords3 c = WorldToCamera(ObjectCentreDisplay[object]);
  if (!(c[2] > 1) || ViewConeOutcode(ViewportView, c[0], c[1], c[2]) != 0) return false;
  const double column = ViewportView.ProjectionCentreX + std::round(c[0] * ViewportView.FocalFactor / c[2]);
  const double row = ViewportView.ProjectionCentreY - std::round(ViewportView.FocalFactor / c[2] * c[1]);
  return PickRect[0] <= column && column <= PickRect[2] && PickRect[1] <= row && row <= PickRect[3];
}

// The selection of the object's fire child follows the object's.
void ApplyFireChildRule(int object) {
  if (ObjectRecords[object].FireObject == 0) return;
  // The fire child is expected directly after its owner in tree order and one level deeper; if
  // that row is anything else, nothing changes.
  const int p = ListPositionOfObject(object);
  if (p < 1 || p >= ObjectCount) return;
  if (ObjectTreeDepth[0][std::size_t(p + 1)] != ObjectTreeDepth[0][std::size_t(p)] + 1) return;
  const int child = ObjectTreeOrder[std::size_t(p + 1)];
  if (child >= 1 && child <= ObjectCount && ObjectRecords[child].IsFireChild != 0)
    SelectedFlag(child) = SelectedFlag(object);
}

void SelectShownDescendants(int object) {
  const int p = ListPositionOfObject(object);
  if (p < 1) return;
  const int depth = ObjectTreeDepth[0][std::size_t(p)];
  // The subtree is the run of rows deeper than the object's own. With depths 1, 2, 3, 1, a start
  // at the first row reaches the next two and stops at the fourth.
  for (int q = p + 1; q <= ObjectCount && ObjectTreeDepth[0][std::size_t(q)] > depth; ++q) {
    const int o = ObjectTreeOrder[std::size_t(q)];
    if (o >= 1 && o <= ObjectCount && !HasNoPlace(o) && Shown(o)) SelectedFlag(o) = 1;
  }
}

void Deselect(int o) {
  SelectedFlag(o) = 0;
  // A deselected object must not stay the active one; EnsureActiveObject settles the active object
  // once all hits are applied.
  if (Active() == o) Active() = 0;
}

// Draws the band's outline (inverted) from one corner to the other.
void DrawBand(Handle dc, int x0, int y0, int x1, int y1) {
  // Relies on the inverting mix mode set by RunBandLoop: drawing the same outline a second time
  // restores the pixels.
  const Handle pen = CreatePen(PenDot, 1, Rgb(255, 255, 255));
  const Handle old = SelectObject(dc, pen);
  MoveTo(dc, x0, y0);
  LineTo(dc, x1, y0);
  LineTo(dc, x1, y1);
  LineTo(dc, x0, y1);
  LineTo(dc, x0, y0);
  // The pen has to be out of the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Redraws at once so that the band is drawn over a picture without tool overlays. The flag is put
// back without another redraw, so the overlays return only when the caller redraws.
void RedrawWithoutOverlays() {
  const std::uint8_t overlaysOff = ToolOverlaysOff;
  ToolOverlaysOff = 1;
  SetAllViewportRedrawFlags(true);
  RedrawAllViewports();
  ToolOverlaysOff = overlaysOff;
}

}  // namespace

// ---- Hit tests ---------------------------------------------------------------------

bool HitTestFacetsInAxisView(int object, double x, double y, double z, double& depth) {
  const auto [p, q] = InPlane({x, y, z});
  const int s = AxesOfViewKind(PickViewType).depthSign;
  // Larger values are nearer here, whatever the view, because the depth sign is multiplied in. The
  // result is negated on return, so that a smaller depth means nearer in the hit list.
  double best = -1e8;
  bool hit = false;
  const ViewAxes axes = AxesOfViewKind(PickViewType);
  const Bounds6& box = ObjectBoxDisplay[object];
  const int hx = axes.horizontal, vx = axes.vertical;
  if (p < box[std::size_t(2 * hx)] || p > box[std::size_t(2 * hx + 1)] || q < box[std::size_t(2 * vx)] ||
      q > box[std::size_t(2 * vx + 1)])
    return false;  // no facet can hold a point outside the object's box
  const GeometryArray<double>* coords[3] = {&PointDisplayX, &PointDisplayY, &PointDisplayZ};
  const GeometryArray<double>& ph = *coords[hx];
  const GeometryArray<double>& pv = *coords[vx];
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
    const int i1 = FacetV1[f], i2 = FacetV2[f], i3 = FacetV3[f];
    // The facet's in-plane box first: most facets lie elsewhere.
    if ((p < ph[i1] && p < ph[i2] && p < ph[i3]) || (p > ph[i1] && p > ph[i2] && p > ph[i3]) ||
        (q < pv[i1] && q < pv[i2] && q < pv[i3]) || (q > pv[i1] && q > pv[i2] && q > pv[i3]))
      continue;
    Coords3 a, b, c;
    ProjectPointForPick(FacetV1[f], a);
    ProjectPointForPick(FacetV2[f], b);
    ProjectPointForPick(FacetV3[f], c);
    const int s1 = EdgeSideSign(a[0], a[1], b[0], b[1], p, q);
    const int s2 = EdgeSideSign(b[0], b[1], c[0], c[1], p, q);
    const int s3 = EdgeSideSign(c[0], c[1], a[0], a[1], p, q);
    // The point is inside when all three edges see it on the same side, so either winding works. A
    // zero sign counts as a miss.
    if (s1 == 0 || s1 != s2 || s2 != s3) continue;
    hit = true;
    // The mean corner depth stands for the facet. With sign 1 and corner depths 3, 6 and 9 a facet
    // gives 6; if another gives 10, the object's depth becomes -10.
    best = std::max(best, s * (a[2] + b[2] + c[2]) / 3);
  }
  if (hit) depth = -best;
  return hit;
}

// Cuts the ray with the three pairs of box planes and keeps the stretch common to all. If the axes
// give 2 to 8, 3 to 6 and -1 to 10, the ray is inside from 3 to 6 and the depth is 3.
// CurrentMatrix and ViewPosition must already belong to the view.
bool RayHitObjectBox(int object, double mx, double my, double& depth) {
  // The pick ray in world space: from the eye along the camera-space ray
  // turned back by the transposed view rotation.
  const Coords3 r = PickRayThroughPixel(mx, my);
  const LoadedMatrix& m = CurrentMatrix;
  const Coords3 d{m.m11 * r[0] + m.m12 * r[1] + m.m13 * r[2], m.m21 * r[0] + m.m22 * r[1] + m.m23 * r[2],
                  m.m31 * r[0] + m.m32 * r[1] + m.m33 * r[2]};
  const Coords3& o = ViewPosition;
  const Bounds6& box = ObjectBoxDisplay[object];
  double t0 = -1e300, t1 = 1e300;
  for (int k = 0; k < 3; ++k) {
    const double lo = box[std::size_t(2 * k)], hi = box[std::size_t(2 * k + 1)];
    // A ray parallel to this pair of planes never crosses them: it misses if the eye is outside
    // them, and otherwise they set no limit.
    if (std::abs(d[std::size_t(k)]) < 1e-15) {
      if (o[std::size_t(k)] < lo || o[std::size_t(k)] > hi) return false;
      continue;
    }
    double a = (lo - o[std::size_t(k)]) / d[std::size_t(k)], b = (hi - o[std::size_t(k)]) / d[std::size_t(k)];
    // A negative direction meets the high plane first.
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  // Rejects rays that leave one pair of planes before entering another, boxes wholly behind the
  // eye, and boxes beyond the far limit.
  if (t0 > t1 || t1 < 0 || t0 > 2e13) return false;
  depth = t0 >= 0 ? t0 : t1;  // from inside the box the face ahead
  return true;
}

std::vector<PickHit> CollectPickHits(int viewport, bool band, double mx, double my) {
  std::vector<PickHit> hits;
  const int kind = ViewportRecords[std::size_t(viewport)].ViewKind;
  const bool boneMode = RunningEditorMode() == StateBones;
  const bool camera = kind == 0;
  Coords3 mouse{0, 0, 0};
  // Only a click in an axis view needs the world position; camera clicks use the ray, and bands
  // use rectangles prepared beforehand.
  if (!camera && !band) {
    const DrawRegionRecord& reg = DrawRegion[std::size_t(viewport)];
    PixelToWorld(kind, 0, mx, my, reg.CentreX, reg.CentreY, ViewScale, ViewCentre, mouse);
  }
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!Candidate(o, viewport, boneMode)) continue;
    bool hit = false;
    double depth = 0;
    if (camera) {
      // The camera being looked through cannot be picked in its own view.
      if (o == CurrentCamera) continue;
      hit = band ? CentreInPixelBand(o) : RayHitObjectBox(o, mx, my, depth);
    } else if (band) {
      const auto [h, v] = InPlane(ObjectCentreDisplay[o]);
      hit = BandWorldRect.hMin <= h && h <= BandWorldRect.hMax && BandWorldRect.vMin <= v && v <= BandWorldRect.vMax;
    } else {
      hit = HitTestFacetsInAxisView(o, mouse[0], mouse[1], mouse[2], depth);
    }
    if (!hit || !Allowed(o)) continue;
    // Band hits have no depth and stay in object number order, since all of them are applied.
    if (band) hits.push_back({o, 0});
    else InsertByDepth(hits, o, depth);
  }
  // A click in an axis view that met no facet is tried against the boxes, so an object without
  // facets, or one clicked in a gap, can still be picked.
  if (!camera && !band && hits.empty()) {
    const auto [h, v] = InPlane(mouse);
    const ViewAxes a = AxesOfViewKind(kind);
    for (int o = 1; o <= ObjectCount; ++o) {
      if (!Candidate(o, viewport, boneMode) || !Allowed(o)) continue;
      const Bounds6& b = ObjectBoxDisplay[o];
      const int hx = a.horizontal, vx = a.vertical;
      if (h < b[std::size_t(2 * hx)] || h > b[std::size_t(2 * hx + 1)] || v < b[std::size_t(2 * vx)] ||
          v > b[std::size_t(2 * vx + 1)])
        continue;
      double depth = 0;
      // Takes the box face nearest the viewer, with the sign chosen so that smaller is nearer. In
      // view kind 4, boxes with upper z of 5 and 9 give -5 and -9, so the higher one comes first.
      switch (kind) {
        case 1: depth = b[4]; break;
        case 4: depth = -b[5]; break;
        case 2: depth = -b[3]; break;
        case 5: depth = b[2]; break;
        case 3: depth = -b[1]; break;
        default: depth = b[0]; break;
      }
      InsertByDepth(hits, o, depth);
    }
  }
  // Where bones and skins are both hit, the skins drop out, so a bone can be picked through the
  // skin around it.
  if (boneMode && hits.size() > 1) {
    const bool anyBone = std::any_of(hits.begin(), hits.end(), [](const PickHit& h) { return ObjectRecords[h.object].BoneKind != 0; });
    const bool anySkin = std::any_of(hits.begin(), hits.end(), [](const PickHit& h) { return ObjectRecords[h.object].IsSkin != 0; });
    if (anyBone && anySkin)
      hits.erase(std::remove_if(hits.begin(), hits.end(), [](const PickHit& h) { return ObjectRecords[h.object].IsSkin != 0; }),
                 hits.end());
  }
  return hits;
}

// Lets clicks on two overlapping objects alternate, and needs at least two hits. If only A is
// selected and active, B is chosen; if only B is selected and active, A is. A lone selected object
// that is not active is chosen itself. If the selection does not decide, the nearer one wins, or
// the second at equal depth.
int ChooseOfTwoHits(const std::vector<PickHit>& hits) {
  const int first = hits[0].object, second = hits[1].object;
  const bool s1 = SelectedFlag(first) == 1, s2 = SelectedFlag(second) == 1;
  const int a = Active();
  if (s1 && !s2 && a != first) return 0;
  if (s2 && !s1 && a != second) return 1;
  if (s1 && !s2) return 1;
  if (s2 && !s1) return 0;
  if (s1 && s2) {
    if (a == first) return 1;
    if (a == second) return 0;
  }
  return hits[0].depth == hits[1].depth ? 1 : 0;
}

std::vector<std::string> DepthListLines(const std::vector<PickHit>& hits) {
  std::vector<std::string> lines;
  const char* heading = LanguageCode == "D" ? "---- Sortiert nach Tiefe ---" : "----  Depth Sorted  ---";
  lines.emplace_back(heading);
  for (std::size_t i = 0; i < hits.size(); ++i)
    lines.push_back(std::to_string(i + 1) + ": " + ObjectName[hits[i].object]);
  return lines;
}

int ChooseFromDepthList(const std::vector<PickHit>& hits, WindowId window) {
  const std::vector<std::string> lines = DepthListLines(hits);
  const MenuHandle menu = CreatePopupMenu();
  // One item per line: a name may hold any character.
  AppendMenu(menu, MenuGrayed, 0, lines[0]);
  // Item ids equal the line numbers, from 1 up, which leaves 0 to mean that the menu was closed
  // without a choice.
  for (std::size_t i = 1; i < lines.size(); ++i) AppendMenu(menu, MenuString, Handle(i), lines[i]);
  const PointI at = CursorPosition();
  const int chosen = TrackPopupMenu(menu, TrackLeftButton | TrackReturnCommand, at.x, at.y, window);
  DestroyMenu(menu);
  // Back from item id to hit index: item 2 gives index 1, and anything outside the list gives -1.
  return chosen >= 1 && chosen <= int(hits.size()) ? chosen - 1 : -1;
}

void ApplyPickToObject(int kind, int object) {
  if (object < 1 || object > ObjectCount) return;
  switch (kind) {
    case 0:
      ApplyObjectPick(2, 0, object);
      SelectShownDescendants(object);
      break;
    case 1:
      SelectedFlag(object) = 1;
      // Shown descendants join the selection with the object. The fire rule runs after the
      // object's flag is set, because it copies that flag.
      SelectShownDescendants(object);
      ApplyFireChildRule(object);
      break;
    case 2:
      Deselect(object);
      // Ancestors lose their selection as well, up to the root, while descendants keep theirs.
      for (int p = ParentOfObject(object); p != 0; p = ParentOfObject(p)) Deselect(p);
      ApplyFireChildRule(object);
      break;
    default: break;
  }
}

void PickObjectAtMouse(WindowId window) {
  // While a render runs the scene is in camera space: no edits then.
  if (BandLoopActive || RenderBusy) return;
  // The active object and the count are kept from before the pick, to tell at the end whether
  // anything changed.
  const int a0 = Active();
  const int n0 = a0 != 0 ? SelectedCount() : 0;
  const int v = FindViewportByWindow(window);
  if (v == 0) return;
  const int mode = RunningEditorMode();
  const int op = NavigateOp;
  // A drag makes a band only for adding and taking away; with the other operations the release is
  // treated as a click.
  const bool band = DragMoved != 0 && (op == 1 || op == 4);
  if (band && mode == StateBones) return;
  const int kind = ViewportRecords[std::size_t(v)].ViewKind;
  const bool overlaysOff = mode == StateEditObjects || mode == StateScaleTool || mode == StateRotateTool || mode == StateDeform;
  // Both must be set before the band and the hit tests, which read the view kind from
  // PickViewType.
  CurrentViewport = std::int16_t(v);
  PickViewType = kind;
  if (band) {
    if (overlaysOff) RedrawWithoutOverlays();
    if (kind == 0) {
      ComputeViewMatrices();
      SetupViewportProjection(v);
      DragPixelBand(window);
    } else {
      SelectByRubberBand(window, 0);
    }
  } else if (kind == 0) {
    ComputeViewMatrices();
    SetupViewportProjection(v);
  }
  NavigateOp = std::int16_t(op);  // a release inside the band loop resets it
  std::vector<PickHit> hits = CollectPickHits(v, band, MouseX, MouseY);
  if (hits.empty()) {
    // The band had the overlays removed from the picture, so they must be drawn again even though
    // nothing was hit.
    if (band && overlaysOff) {
      SetAllViewportRedrawFlags(true);
      RedrawAllViewports();
    }
    return;
  }
  std::vector<PickHit> chosen;
  if (band || hits.size() == 1) {
    chosen = hits;
  } else if (hits.size() == 2 && op == 0) {
    chosen = {hits[std::size_t(ChooseOfTwoHits(hits))]};
  } else {
    const int c = ChooseFromDepthList(hits, window);
    if (c < 0) return;
    chosen = {hits[std::size_t(c)]};
  }
  for (const PickHit& h : chosen) {
    switch (op) {
      case 0: ApplyPickToObject(0, h.object); break;
      case 2:
        ApplyObjectPick(1, 2, h.object);
        ApplyFireChildRule(h.object);
        break;
      // The flag is tested again because an earlier hit of the same band may have changed it:
      // deselecting a child also deselects its parent, and adding a parent also adds its shown
      // children.
      case 1: if (SelectedFlag(h.object) == 1) ApplyPickToObject(2, h.object); break;
      case 4: if (SelectedFlag(h.object) == 0) ApplyPickToObject(1, h.object); break;
      default: break;
    }
  }
  EnsureActiveObject(a0);
  // The same count and the same active object are taken as no change, so there is no refresh and
  // no undo step.
  if (SelectedCount() == n0 && Active() == a0) return;
  if (mode == StateEditViews || mode == StateCamera ||
      ((mode == StateEditObjects || mode == StateScaleTool || mode == StateRotateTool) && LayerEditing == 1))
    ClearSubSelection(true);
  UpdateSubSelectionFlag();
  PickedGroupObject = PickedGroup = 0;
  CallDropStaleLayerPick();
  if (mode != StateBones) RefreshHierarchyBox();
  RefreshAfterEdit();
  PushUndoStep(GeneralTexts[77]);
}

// ---- The rubber band ---------------------------------------------------------------

std::array<std::int32_t, 4> RunBandLoop(WindowId window) {
  const int v = FindViewportByWindow(window);
  // An unknown window gives a negative or zero viewport, and the lower limit keeps the index
  // valid.
  const DrawRegionRecord& reg = DrawRegion[std::size_t(std::max(v, 0))];
  const Handle dc = WindowDc(window);
  const int oldBack = SetBackgroundMode(dc, Transparent);
  const int oldMix = SetMixMode(dc, MixNot);
  const int x0 = MouseX, y0 = MouseY;
  int lx = x0, ly = y0;
  bool drawn = false;
  // Events dispatched by the loop can reach PickObjectAtMouse, which returns at once while this is
  // set.
  BandLoopActive = 1;
  // The band is the gesture from here on: its release makes no click.
  DragMoved = 255;
  for (;;) {
    // The moves that the pump below dispatches leave the pointer in the
    // mouse words.
    const int x = std::clamp<int>(MouseX, reg.XMin, std::max(reg.XMin, reg.XMax));
    // The inner maximum keeps the limits in order for an empty draw region, as clamp requires.
    const int y = std::clamp<int>(MouseY, reg.YMin, std::max(reg.YMin, reg.YMax));
    if (!drawn || x != lx || y != ly) {
      // The old outline is erased from exactly the corners it was drawn with, before the new one
      // goes on.
      if (drawn) DrawBand(dc, x0, y0, lx, ly);
      DrawBand(dc, x0, y0, x, y);
      lx = x;
      ly = y;
      drawn = true;
    }
    // The button is tested after drawing, so the last pointer position delivered before the
    // release still counts.
    if (DispatchedMouseButtons() == 0 || !WindowExists(window)) break;
    const bool delivered = PumpEvents();
    // Without a desktop nothing arrives that was not queued already.
    if (!delivered && !WindowBackendRunning()) break;
    // A short pause keeps the loop from spinning while the button is held.
    if (DispatchedMouseButtons() != 0) SleepMs(5);
  }
  // Drawing the last outline once more removes it; a window that has gone is left alone.
  if (drawn && WindowExists(window)) DrawBand(dc, x0, y0, lx, ly);
  SetMixMode(dc, oldMix);
  SetBackgroundMode(dc, oldBack);
  BandLoopActive = 0;
  // The corners are put in order whatever way the drag went: from (300, 200) to (120, 260) gives
  // 120, 200, 300, 260.
  return {std::min(x0, lx), std::min(y0, ly), std::max(x0, lx), std::max(y0, ly)};
}

// Leaves the rectangle in PickRect for CentreInPixelBand and holds NavigateOp across the loop,
// where a release resets it.
void DragPixelBand(WindowId window) {
  const int op = NavigateOp;
  PickRect = RunBandLoop(window);
  NavigateOp = std::int16_t(op);
}

void SelectInPixelRect(int v, int mode, const std::array<std::int32_t, 4>& rect) {
  const int kind = ViewportRecords[std::size_t(v)].ViewKind;
  PickViewType = kind;
  if (kind == 0) {
    // For whole objects in a camera view there is nothing to convert, since they are tested in
    // pixels.
    if (mode == 0) return;
    ComputeViewMatrices();
    SetupViewportProjection(v);
    SelectSubElementsByBand(mode, -1, rect[0], rect[1], rect[2], rect[3]);
  } else {
    const DrawRegionRecord& reg = DrawRegion[std::size_t(v)];
    const WorldBand b = PixelBandToWorld(kind, rect[0], rect[1], rect[2], rect[3], reg.CentreX, reg.CentreY,
                                         ViewScale, ViewCentre);
    // Mode 0 only stores the world rectangle; CollectPickHits compares the object centres with it
    // later.
    if (mode == 0) {
      BandWorldRect = b;
      return;
    }
    // The upper edge of a pixel rectangle is the larger vertical world value, so vMax goes where
    // the camera branch passes its top row.
    SelectSubElementsByBand(mode, AxesOfViewKind(kind).depthSign, b.hMin, b.vMax, b.hMax, b.vMin);
  }
  if (!SelectionUndoWanted) return;
  // Remembered before the words are cleared, because the choice of refresh below depends on it.
  const bool group = PickedGroupObject != 0;
  if (group) {
    PickedGroupObject = PickedGroup = 0;
    PickedLayerWords = {};
  }
  if (group) RefreshHierarchyBox();
  else CallDropStaleLayerPick();
  SetAllViewportRedrawFlags(true);
}

void SelectByRubberBand(WindowId window, int mode) {
  const int v = FindViewportByWindow(window);
  if (v == 0) return;
  CurrentViewport = std::int16_t(v);
  PickViewType = ViewportRecords[std::size_t(v)].ViewKind;
  // Cleared before the band, so that a set flag afterwards belongs to this selection alone.
  SelectionUndoWanted = 0;
  const int op = NavigateOp;
  const std::uint8_t click = ClickSelect;
  const auto rect = RunBandLoop(window);
  // Both words must be back before the selection is applied, as events handled in the loop may
  // have changed them.
  NavigateOp = std::int16_t(op);
  ClickSelect = click;
  SelectInPixelRect(v, mode, rect);
}

}  // namespace hv
