// The axis views' mapping and the view centre (view_mapping.h).
#include "edit/view_mapping.h"

#include <algorithm>
#include <cmath>

#include "edit/edit_mode.h"
#include "edit/selection_bounds.h"
#include "edit/viewport_mouse.h"
#include "persist/view_combos.h"
#include "ui/gesture_state.h"
#include "viewport/display_options.h"
#include "viewport/opengl.h"
#include "viewport/raster.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

// Converts between window pixels and world coordinates in the axis views, and moves the view
// centre those conversions are measured from. Each conversion takes its world axes and horizontal
// sign from this one table, so picking, bands and panning agree on directions. A window is first
// resolved to its viewport record, whose kind selects the table row. Centre moves gather in
// PendingOffset, are held to the world limit there, and reach ViewCentre only in StepViewCentre.
ViewAxes AxesOfViewKind(int kind) {
  switch (kind) {
    case 4: return {0, 1, 2, -1, +1};
    case 2: return {0, 2, 1, +1, +1};
    case 5: return {0, 2, 1, -1, -1};
    case 3: return {2, 1, 0, +1, +1};
    case 6: return {2, 1, 0, -1, -1};
    default: return {0, 1, 2, +1, -1};
  }
}

// Part 1 writes the horizontal coordinate alone, part 2 the vertical alone, other values both; the
// depth coordinate keeps what the caller put in. At scale 10, a pixel 50 right of cx lies 5 units
// above the centre's coordinate with sign +1, 5 below with -1.
void PixelToWorld(int kind, int part, double mx, double my, double cx, double cy, double scale,
                  const Coords3& centre, Coords3& point) {
  if (!IsAxisViewKind(kind) || scale == 0) return;
  const ViewAxes a = AxesOfViewKind(kind);
  if (part != 2) point[a.horizontal] = centre[a.horizontal] + a.horizontalSign * (mx - cx) / scale;
  // Pixel rows grow downward, hence cy - my.
  if (part != 1) point[a.vertical] = centre[a.vertical] + (cy - my) / scale;
}

// Returns -1 when the window has no viewport. Any other non-axis kind is returned with x, y and z
// untouched, so check the result before using them.
int ProjectPixelToWorld(WindowId window, int part, double mx, double my, double& x, double& y,
                        double& z) {
  const int v = FindViewportByWindow(window);
  if (v == 0) return -1;
  const int kind = ViewportRecords[std::size_t(v)].ViewKind;
  if (!IsAxisViewKind(kind)) return kind;
  const DrawRegionRecord& r = DrawRegion[std::size_t(v)];
  Coords3 p{x, y, z};
  PixelToWorld(kind, part, mx, my, r.CentreX, r.CentreY, ViewScale, ViewCentre, p);
  x = p[0];
  y = p[1];
  z = p[2];
  return kind;
}

// Runs the mapping backwards, from world to whole pixels. The reach is a square with its edge
// included: at reach 3, offsets (3, 3) hit and (4, 0) misses.
bool PixelNearPoint(WindowId window, double mx, double my, const Coords3& point, int reach) {
  const int v = FindViewportByWindow(window);
  if (v == 0) return false;
  const int kind = ViewportRecords[std::size_t(v)].ViewKind;
  if (!IsAxisViewKind(kind)) return false;
  const DrawRegionRecord& r = DrawRegion[std::size_t(v)];
  const ViewAxes a = AxesOfViewKind(kind);
  const std::size_t h = std::size_t(a.horizontal), w = std::size_t(a.vertical);
  const double sx = std::round(r.CentreX + a.horizontalSign * (point[h] - ViewCentre[h]) * ViewScale);
  const double sy = std::round(r.CentreY - (point[w] - ViewCentre[w]) * ViewScale);
  return std::fabs(mx - sx) <= reach && std::fabs(my - sy) <= reach;
}

int ProjectMouseToWorld(WindowId window, int part, double& x, double& y, double& z) {
  return ProjectPixelToWorld(window, part, MouseX, MouseY, x, y, z);
}

WorldBand PixelBandToWorld(int kind, int left, int top, int right, int bottom, double cx, double cy,
                           double scale, const Coords3& centre) {
  Coords3 a = centre, b = centre;
  PixelToWorld(kind, 0, left, top, cx, cy, scale, centre, a);
  PixelToWorld(kind, 0, right, bottom, cx, cy, scale, centre, b);
  const ViewAxes axes = AxesOfViewKind(kind);
  WorldBand band;
  // The corners may come in any order, and a negative sign mirrors the axis, so both ends are
  // sorted.
  band.hMin = std::min(a[axes.horizontal], b[axes.horizontal]);
  band.hMax = std::max(a[axes.horizontal], b[axes.horizontal]);
  band.vMax = std::max(a[axes.vertical], b[axes.vertical]);
  band.vMin = std::min(a[axes.vertical], b[axes.vertical]);
  return band;
}

// ---- The view centre --------------------------------------------------------------

void ClampPendingOffset(int axis) {
  if (axis < 0 || axis > 2) return;
  const double c = ViewCentre[std::size_t(axis)];
  double& o = PendingOffset[std::size_t(axis)];
  constexpr double H = WorldHalfLimit;
  // With the centre 10 below the limit, an offset of 25 is cut to 10.
  if (c + o > H) o = H - c;
  if (c + o < -H) o = -H - c;
  if (EditModeVariant == 1) ShowViewCentreFields(axis);
}

void OffsetViewCentre(int axis, double delta) {
  if (axis < 0 || axis > 2) return;
  PendingOffset[std::size_t(axis)] += delta;
  ClampPendingOffset(axis);
}

void StepViewCentre(int kind, double dxPixels, double dyPixels) {
  if (!IsAxisViewKind(kind) || ViewScale == 0) return;
  const double h = dxPixels / ViewScale;
  const double g = -dyPixels / ViewScale;  // up is positive
  const ViewAxes a = AxesOfViewKind(kind);
  if (AxisLock != 2) {
    // Subtracting makes the scene follow the mouse: 20 pixels right at scale 10 and sign +1 lowers
    // the centre by 2.
    PendingOffset[std::size_t(a.horizontal)] -= a.horizontalSign * h;
    ClampPendingOffset(a.horizontal);
  }
  if (AxisLock != 1) {
    PendingOffset[std::size_t(a.vertical)] -= g;
    ClampPendingOffset(a.vertical);
  }
  InteractiveRedraw = 1;
  // Adds all three axes, including offsets left by OffsetViewCentre; they are then zeroed so the
  // next step doesn't apply them again.
  for (int k = 0; k < 3; ++k) ViewCentre[std::size_t(k)] += PendingOffset[std::size_t(k)];
  PendingOffset = {0, 0, 0};
  RedrawAxisViewports();
  InteractiveRedraw = 0;
}

void DragViewCentre(WindowId window) {
  // The first step only stores the mouse position, since no earlier one belongs to this drag.
  if (FirstDragStep == 0) {
    const int v = FindViewportByWindow(window);
    if (v != 0) StepViewCentre(ViewportRecords[std::size_t(v)].ViewKind, MouseX - PrevMouseX,
                               MouseY - PrevMouseY);
  }
  PrevMouseX = MouseX;
  PrevMouseY = MouseY;
}

}  // namespace hv
