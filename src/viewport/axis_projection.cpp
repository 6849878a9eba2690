// The axis-view projection and the 2-D line clippers (axis_projection.h).
#include "viewport/axis_projection.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/scene.h"
#include "platform/surface.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"

namespace hv {

// Maps display coordinates to pixels for the six axis views and finds which objects and points
// fall into the viewport. SetAxisViewOrigin turns ViewCentre and ViewScale into the origins the
// projection adds, so it has to run after a change of kind, centre or scale and before points are
// projected. ProjectAxisViewPoints tests object boxes against AxisViewBounds, which
// ComputeAxisViewBounds must have filled for the same view, and projects the points of the objects
// that pass. DrawClippedLine stands apart and cuts device context lines to WorldHalfLimit.
int AxisViewHorizontalAxis(int kind) { return (kind == 3 || kind == 6) ? 2 : 0; }
int AxisViewVerticalAxis(int kind) { return (kind == 2 || kind == 5) ? 2 : 1; }

void EnsureViewPointCapacity(int lastPoint) {
  // Point numbers index the arrays directly, hence the one added. PointScreenX stands for the
  // three screen arrays, which grow together; the mark arrays are tested separately. Nothing
  // shrinks here.
  const std::size_t n = std::size_t(std::max(lastPoint, 0)) + 1;
  if (PointScreenX.size() < n) {
    PointScreenX.resize(n);
    PointScreenY.resize(n);
    PointScreenDepth.resize(n);
  }
  if (PointMark.size() < n) PointMark.resize(n);
  if (PointVisibleMark.size() < n) PointVisibleMark.resize(n);
}

// ---- Projection -------------------------------------------------------------------

void ProjectToAxisViewWithDepth(double x, double y, double z, double& sx, double& sy,
                                double& depth) {
  // Vertical terms are subtracted because screen y grows downwards: in kind 1 with scale 2 and
  // AxisViewOriginY 300, y = 10 gives sy = 280.
  const double s = ViewScale;
  switch (CurrentViewKind) {
    case 1: sx = AxisViewOriginX + x * s; sy = AxisViewOriginY - y * s; depth = -z * DepthScale; break;
    case 2: sx = AxisViewOriginX + x * s; sy = AxisViewOriginZ - z * s; depth = y * DepthScale; break;
    case 3: sx = AxisViewOriginZ + z * s; sy = AxisViewOriginY - y * s; depth = x * DepthScale; break;
    case 4: sx = AxisViewOriginX - x * s; sy = AxisViewOriginY - y * s; depth = z * DepthScale; break;
    case 5: sx = AxisViewOriginX - x * s; sy = AxisViewOriginZ - z * s; depth = -y * DepthScale; break;
    case 6: sx = AxisViewOriginZ - z * s; sy = AxisViewOriginY - y * s; depth = -x * DepthScale; break;
    default: break;
  }
}

void ProjectToAxisView(double x, double y, double z, double& sx, double& sy) {
  double depth = 0;
  ProjectToAxisViewWithDepth(x, y, z, sx, sy, depth);
}

void ProjectToAxisViewRounded(double x, double y, double z, std::int32_t& sx, std::int32_t& sy,
                              std::int32_t& depth) {
  // Without this return a kind outside 1..6 would write the zeros of fx, fy and fz into the
  // outputs, which are to stay as they were.
  if (CurrentViewKind < 1 || CurrentViewKind > 6) return;
  double fx = 0, fy = 0, fz = 0;
  ProjectToAxisViewWithDepth(x, y, z, fx, fy, fz);
  sx = RoundToInt32(fx);
  sy = RoundToInt32(fy);
  depth = RoundToInt32(fz);
}

void SetAxisViewOrigin(int v) {
  if (v < 0 || v >= int(DrawRegion.size())) return;
  // The projection solved for its origin. In kind 1 with cx 400, s 2 and c[0] 50, AxisViewOriginX
  // becomes 300, and x = 50 then lands on 300 + 100 = 400.
  const double cx = DrawRegion[v].CentreX, cy = DrawRegion[v].CentreY, s = ViewScale;
  const auto& c = ViewCentre;
  switch (CurrentViewKind) {
    case 1: AxisViewOriginX = cx - s * c[0]; AxisViewOriginY = cy + s * c[1]; break;
    case 2: AxisViewOriginX = cx - s * c[0]; AxisViewOriginZ = cy + s * c[2]; break;
    case 3: AxisViewOriginZ = cx - s * c[2]; AxisViewOriginY = cy + s * c[1]; break;
    case 4: AxisViewOriginX = cx + s * c[0]; AxisViewOriginY = cy + s * c[1]; break;
    case 5: AxisViewOriginX = cx + s * c[0]; AxisViewOriginZ = cy + s * c[2]; break;
    case 6: AxisViewOriginZ = cx + s * c[2]; AxisViewOriginY = cy + s * c[1]; break;
    default: break;
  }
}

void ComputeAxisViewBounds() {
  const DrawRegionRecord& r = DrawRegion[std::size_t(std::clamp<int>(CurrentViewport, 0, 4))];
  const double s = ViewScale;
  // Half the viewport in world units: 800 pixels at scale 2 show 200 units to either side of the
  // centre.
  const double hw = RegionWidth(r) / (2 * s), hh = RegionHeight(r) / (2 * s);
  const double ch = ViewCentre[std::size_t(AxisViewHorizontalAxis(CurrentViewKind))];
  const double cv = ViewCentre[std::size_t(AxisViewVerticalAxis(CurrentViewKind))];
  AxisViewBounds = {ch - hw, ch + hw, cv - hh, cv + hh};
}

void TestObjectInAxisView(int object, int kind) {
  if (kind < 1 || kind > 6 || object < 0 || object >= ObjectSlotCount) return;
  const Bounds6& box = ObjectBoxDisplay[std::size_t(object)];
  const int h = AxisViewHorizontalAxis(kind), w = AxisViewVerticalAxis(kind);
  // A box keeps the minimum of axis h at 2 * h and the maximum after it. The margin of one gives a
  // flat object some area: 5..5 becomes 4..6, where an empty range could never meet the view.
  const RectI objectRect{RoundToInt32(box[std::size_t(2 * h)]) - 1, RoundToInt32(box[std::size_t(2 * w)]) - 1,
                         RoundToInt32(box[std::size_t(2 * h + 1)]) + 1,
                         RoundToInt32(box[std::size_t(2 * w + 1)]) + 1};
  const RectI viewRect{RoundToInt32(AxisViewBounds[0]), RoundToInt32(AxisViewBounds[2]),
                       RoundToInt32(AxisViewBounds[1]), RoundToInt32(AxisViewBounds[3])};
  // Intersection of half-open rectangles: a shared edge is no overlap.
  const bool meet = std::max(objectRect.left, viewRect.left) < std::min(objectRect.right, viewRect.right) &&
                    std::max(objectRect.top, viewRect.top) < std::min(objectRect.bottom, viewRect.bottom);
  if (meet) ObjectRenderFlag[std::size_t(object)] = 16;
}

void ProjectAxisViewPoints() {
  const ViewportRecord& record = ViewportRecords[std::size_t(std::clamp<int>(CurrentViewport, 0, ViewportRecordMax))];
  const DrawRegionRecord& region = DrawRegion[std::size_t(std::clamp<int>(CurrentViewport, 0, 4))];
  const int width = record.Window != 0 ? record.ClientWidth : RegionWidth(region);
  const int height = record.Window != 0 ? record.ClientHeight : RegionHeight(region);
  const int group = CurrentObjectGroup;
  // The size comes from the last object's last point alone, so the loop below relies on no earlier
  // object holding a higher point number.
  if (ObjectCount > 0) EnsureViewPointCapacity(ObjectLastPoint[std::size_t(ObjectCount)]);
  for (int o = 1; o <= ObjectCount; ++o) {
    const auto object = std::size_t(o);
    // Cleared before the tests because TestObjectInAxisView sets the flag but never resets it; an
    // object skipped below must not keep its 16 from an earlier view.
    ObjectRenderFlag[object] = 0;
    if (group < 1 || group > ObjectGroupCount || ObjectShownInGroup[object][std::size_t(group)] != 1) continue;
    if (ObjectRecords[object].HiddenInViewportRender != 0 || ObjectKind[object] > 110) continue;
    TestObjectInAxisView(o, CurrentViewKind);
    if (ObjectRenderFlag[object] == 0) continue;
    for (int j = ObjectFirstPoint[object]; j <= ObjectLastPoint[object] && j > 0; ++j) {
      const auto p = std::size_t(j);
      ProjectToAxisViewRounded(PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p], PointScreenX[p],
                               PointScreenY[p], PointScreenDepth[p]);
      const bool outside = PointScreenX[p] < 0 || PointScreenX[p] > width - 1 || PointScreenY[p] < 0 ||
                           PointScreenY[p] > height - 1;
      PointMark[p] = outside ? 255 : 0;
    }
  }
}

// ---- Clipping ---------------------------------------------------------------------

void DrawClippedLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const double l = WorldHalfLimit;
  auto code = [l](double v) { return std::abs(v) <= l ? 0 : (v > 0 ? 1 : -1); };
  double fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
  const int cx1 = code(fx1), cx2 = code(fx2), cy1 = code(fy1), cy2 = code(fy2);
  // Both ends beyond the same side: no part of the line can be inside.
  if ((cx1 != 0 && cx1 == cx2) || (cy1 != 0 && cy1 == cy2)) return;
  if (cy1 != 0 && fy2 != fy1) {
    // With a limit of 100, the line from (0, 200) to (100, 0) gets its first end moved by 100 *
    // (100 - 200) / (0 - 200) = 50, to (50, 100).
    fx1 += std::nearbyint((fx2 - fx1) * (l * cy1 - fy1) / (fy2 - fy1));
    fy1 = l * cy1;
  }
  // Moving the end along the line to the y limit changed fx1, so its x side has to be judged anew.
  const int cx1b = code(fx1);
  if (cx1b != 0 && fx2 != fx1) {
    fy1 += std::nearbyint((fy2 - fy1) * (l * cx1b - fx1) / (fx2 - fx1));
    fx1 = l * cx1b;
  }
  if (cy2 != 0 && fy2 != fy1) {
    fx2 = std::nearbyint(fx1 + (fx2 - fx1) * (l * cy2 - fy1) / (fy2 - fy1));
    fy2 = l * cy2;
  }
  const int cx2b = code(fx2);
  if (cx2b != 0 && fx2 != fx1) {
    fy2 = std::nearbyint(fy1 + (fy2 - fy1) * (l * cx2b - fx1) / (fx2 - fx1));
    fx2 = l * cx2b;
  }
  MoveTo(CurrentDrawDc, int(fx1), int(fy1));
  LineTo(CurrentDrawDc, int(fx2), int(fy2));
}

}  // namespace hv
