// Camera-view projection, cone clipping and primitives (camera_projection.h).
#include "viewport/camera_projection.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/camera_angles.h"
#include "core/maths.h"
#include "raytrace/camera_space.h"
#include "viewport/gl_draw.h"
#include "viewport/opengl.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"

namespace hv {

namespace {

// Turns camera-space lines, dots and squares into pixels: each is tested or clipped against the
// cone of ViewportView, projected, and sent to OpenGL or the raster routines according to
// OpenGlOn. SetupViewportProjection and ComputeViewMatrices must run first, since they set the
// cone and the rotation and eye that WorldToCamera uses. Line callers pass their ends in
// SegmentStart and SegmentEnd, which clipping leaves intact by working on copies. Object lines and
// box edges also record their outcome in ObjectRenderFlag for CurrentDrawObject. The thread
// variants take arguments instead of the shared registers.
void Project(const Coords3& p, std::int32_t& sx, std::int32_t& sy) { ProjectToScreen(ViewportView, p, sx, sy); }

using ClipResult = SegmentClip;

// Clips the segment (copies of the caller's ends) to the drawn view's cone.
ClipResult ClipSegment(Coords3& a, Coords3& b) { return ClipSegmentToViewCone(ViewportView, a, b); }

// Both ends must already lie in front of the eye, because nothing is clipped here. Screen y grows
// downward, so the OpenGL branch negates it; a depth of z = 100 is passed there as -99.
void DrawProjectedLine(const Coords3& a, const Coords3& b) {
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Project(a, x1, y1);
  Project(b, x2, y2);
  if (OpenGlOn != 0) {
    GlBegin(GlPrimitive::Lines);
    if (OverlayDepthOn != 0) {
      GlVertex(x1, -y1, 1 - RoundToInt32(a[2]));
      GlVertex(x2, -y2, 1 - RoundToInt32(b[2]));
    } else {
      GlVertex(x1, -y1);
      GlVertex(x2, -y2);
    }
    GlEnd();
    return;
  }
  if (OverlayDepthOn != 0)
    RasterLineDepth(x1, y1, CameraDepth(a[2]), x2, y2, CameraDepth(b[2]), 2);
  else
    RasterLine(x1, y1, x2, y2, 2);
}

// Draws the registers' segment; the registers keep the caller's values.
ClipResult DrawSegment() {
  Coords3 a = SegmentStart, b = SegmentEnd;
  const ClipResult result = ClipSegment(a, b);
  if (result != ClipResult::Hidden) DrawProjectedLine(a, b);
  return result;
}

// The outcome does not depend on edge order: a clipped segment sets 16 over anything, and an
// inside one only raises 0 to 1. Inside, clipped, inside thus ends at 16. A hidden segment changes
// nothing, and neither does a CurrentDrawObject of 0.
void MarkObject(ClipResult result) {
  if (CurrentDrawObject < 1 || CurrentDrawObject >= ObjectSlotCount) return;
  std::int16_t& flag = ObjectRenderFlag[std::size_t(CurrentDrawObject)];
  if (result == ClipResult::Clipped) flag = 16;
  else if (result == ClipResult::Inside && flag == 0) flag = 1;
}

bool OnRegion(std::int32_t sx, std::int32_t sy) {
  return sx >= 0 && sx <= DrawRegion[0].XMax && sy >= 0 && sy <= DrawRegion[0].YMax;
}

void DrawDotAt(double x, double y, double z) {
  std::int32_t sx = 0, sy = 0;
  Project({x, y, z}, sx, sy);
  if (OpenGlOn != 0) {
    if (OverlayDepthOn != 0) {
      GlBegin(GlPrimitive::Points);
      GlVertex(sx, -sy, 1 - RoundToInt32(z));
    } else {
      GlBegin(GlPrimitive::LineLoop);
      GlVertex(sx - 1, -sy + 1);
      GlVertex(sx + 1, -sy + 1);
      GlVertex(sx + 1, -sy - 1);
      GlVertex(sx - 1, -sy - 1);
    }
    GlEnd();
    return;
  }
  if (OverlayDepthOn != 0) DrawPointMarkerDepth(sx, sy, CameraDepth(z));
  else DrawPointMarker(sx, sy);
}

void DrawSquareAt(int a, double x, double y, double z, std::int32_t glDepth) {
  std::int32_t sx = 0, sy = 0;
  Project({x, y, z}, sx, sy);
  // Only the centre is tested, so a square near the border may reach up to a pixels beyond it.
  if (!OnRegion(sx, sy)) return;
  if (OpenGlOn != 0) {
    GlBegin(GlPrimitive::LineLoop);
    if (OverlayDepthOn != 0) {
      GlVertex(sx - a, a - sy, glDepth);
      GlVertex(sx + a, a - sy, glDepth);
      GlVertex(sx + a, -(sy + a), glDepth);
      GlVertex(sx - a, -(sy + a), glDepth);
    } else {
      GlVertex(sx - a, a - sy);
      GlVertex(sx + a, a - sy);
      GlVertex(sx + a, -(sy + a));
      GlVertex(sx - a, -(sy + a));
    }
    GlEnd();
    return;
  }
  if (OverlayDepthOn != 0) RasterRectOutlineDepth(sx - a, sy - a, sx + a, sy + a, CameraDepth(z));
  else RasterRectOutline(sx - a, sy - a, sx + a, sy + a);
}

// Per corner of the box being classified: found inside, and where.
std::array<bool, 8> CornerInside{};
std::array<std::array<std::int32_t, 2>, 8> CornerScreen{};

}  // namespace

// ---- Set-up --------------------------------------------------------------------------

void SetupViewportProjection(int index) {
  const DrawRegionRecord& r = DrawRegion[std::size_t(std::clamp(index, 0, 4))];
  const double width = RegionWidth(r), height = RegionHeight(r);
  ViewProjection& v = ViewportView;
  v.ProjectionCentreX = std::int16_t(r.CentreX);
  v.ProjectionCentreY = std::int16_t(r.CentreY);
  // The smaller ratio wins, so a region of 1600 x 600 scales by 1, not 2, and widening it shows
  // more at the sides instead of enlarging the picture.
  v.FocalFactor = CameraImageDistance / 100 * CameraZoom * std::min(width / 800, height / 600);
  // The negated test catches NaN as well as zero and negative values, any of which would spoil the
  // slopes divided out below.
  if (!(v.FocalFactor > 0)) v.FocalFactor = 1e-9;
  // The slope is the largest |x| / z still on the region: width 800 with factor 800 gives 0.5, so
  // at z = 10 points up to 5 from the axis are visible.
  v.ViewConeSlopeX = width / (2 * v.FocalFactor);
  v.ViewConeSlopeY = height / (2 * v.FocalFactor);
  v.DrawRegion = {std::int16_t(r.XMin), std::int16_t(r.XMax), std::int16_t(r.YMin), std::int16_t(r.YMax)};
}

void ComputeViewMatrices() {
  // The inverse turn of the camera: axis 2 first, then axis 1, then axis 3.
  MatrixTable first{}, second{};
  MultiplyMatrices(CameraRotationDisplay[0], CameraRotationDisplay[1], first);
  MultiplyMatrices(CameraRotationDisplay[2], first, second);
  CopyMatrix(second, TransformMatrix);
  LoadTransformMatrix();
  // With no valid camera number the eye keeps its previous position while the rotation has already
  // changed.
  if (CurrentCamera >= 1 && CurrentCamera < ObjectSlotCount)
    ViewPosition = ObjectCentreDisplay[std::size_t(CurrentCamera)];
}

Coords3 WorldToCamera(const Coords3& p) { return CameraSpacePoint(p, ViewPosition); }

// ---- Projection and clipping ---------------------------------------------------------

std::int32_t CameraDepth(double z) {
  // The sign makes nearer points larger: with a scale of 1000, z = 10.5 gives -10000 and z = 20.5
  // gives -20000. The lower clamp is one above EmptyDepth, so a very distant point still differs
  // from an untouched pixel.
  const double d = -std::nearbyint((z - CameraDepthOffset) * DepthScale);
  return std::int32_t(std::clamp(d, double(EmptyDepth) + 1, 2147483647.0));
}

bool ProjectCameraPoint(double x, double y, double z, std::int32_t& sx, std::int32_t& sy) {
  // Written as a negation so that a NaN depth is rejected too. On false the outputs are left
  // untouched.
  if (!(z > 1) || ViewConeOutcode(ViewportView, x, y, z) != 0) return false;
  Project({x, y, z}, sx, sy);
  return true;
}

void ProjectCameraPointUnchecked(double x, double y, double z, std::int32_t& sx, std::int32_t& sy) {
  Project({x, y, z}, sx, sy);
}

bool ProjectClippedCameraLine(double x1, double y1, double z1, double x2, double y2, double z2,
                              std::int32_t& sx1, std::int32_t& sy1, std::int32_t& sx2,
                              std::int32_t& sy2) {
  Coords3 a{x1, y1, z1}, b{x2, y2, z2};
  if (ClipSegment(a, b) == ClipResult::Hidden) return false;
  Project(a, sx1, sy1);
  Project(b, sx2, sy2);
  return true;
}

void IntersectLineWithViewPlane(int plane, double x1, double y1, double z1, double x2, double y2,
                                double z2, double& x, double& y, double& z) {
  Coords3 at{x, y, z};
  if (!ConePlaneCrossingPoint(ViewportView, plane, {x1, y1, z1}, {x2, y2, z2}, at)) return;
  x = at[0];
  y = at[1];
  z = at[2];
}

void IntersectSegmentWithViewPlane() {
  const Coords3& a = SegmentStart;
  // SegmentDelta is refreshed even when no crossing is found; ClipParameter and ClipIntersection
  // then keep their old values. The parameter runs from the start, so 0.25 is a quarter of the way
  // to SegmentEnd.
  SegmentDelta = {SegmentEnd[0] - a[0], SegmentEnd[1] - a[1], SegmentEnd[2] - a[2]};
  double t = 0;
  if (!ConePlaneCrossing(ViewportView, ClipPlane, a, SegmentEnd, t)) return;
  ClipParameter = t;
  for (std::size_t k = 0; k < 3; ++k) ClipIntersection[k] = a[k] + t * SegmentDelta[k];
}

// ---- Primitives ------------------------------------------------------------------------

void DrawCameraLine() { DrawSegment(); }

void DrawObjectCameraLine() { MarkObject(DrawSegment()); }

// Sets the flag to 8 whatever it held, so a caller that still needs the classification must save
// it first. The fallback goes through DrawSegment and not MarkObject, which keeps the 8 even if
// the line turns out clipped.
void DrawObjectCameraLineUnchecked() {
  if (CurrentDrawObject >= 1 && CurrentDrawObject < ObjectSlotCount)
    ObjectRenderFlag[std::size_t(CurrentDrawObject)] = 8;
  if (!(SegmentStart[2] > 1) || !(SegmentEnd[2] > 1)) {
    // Unchecked callers know the object lies in the cone; a point at or
    // behind the eye still must not be divided by.
    DrawSegment();
    return;
  }
  DrawProjectedLine(SegmentStart, SegmentEnd);
}

void DrawCameraDot(double x, double y, double z) {
  if (!(z > 1) || ViewConeOutcode(ViewportView, x, y, z) != 0) return;
  DrawDotAt(x, y, z);
}

// Skips the cone test but not the depth test, since projecting a point at or behind the eye is
// meaningless.
void DrawCameraDotUnchecked(double x, double y, double z) {
  if (!(z > 1)) return;
  DrawDotAt(x, y, z);
}

void DrawCameraSquare(int halfSize, double x, double y, double z) {
  if (!(z > 1) || ViewConeOutcode(ViewportView, x, y, z) != 0) return;
  DrawSquareAt(halfSize, x, y, z, -RoundToInt32(z - 0.5));
}

void DrawCameraSquareUnchecked(int halfSize, double x, double y, double z) {
  if (!(z > 1)) return;
  DrawSquareAt(halfSize, x, y, z, 1 - RoundToInt32(z));
}

void DrawCameraSelectedPoint(double x, double y, double z) {
  if (!(z > 1) || ViewConeOutcode(ViewportView, x, y, z) != 0) return;
  DrawCameraSelectedPointUnchecked(x, y, z);
}

void DrawCameraSelectedPointUnchecked(double x, double y, double z) {
  if (!(z > 1) || OpenGlOn != 0) return;
  std::int32_t sx = 0, sy = 0;
  Project({x, y, z}, sx, sy);
  DrawSelectedPointMarker(sx, sy, CameraDepth(z));
}

// Takes its ends as arguments because concurrent callers would overwrite each other's segment
// registers.
void DrawCameraLineThread(int thread, double x1, double y1, double z1, double x2, double y2, double z2) {
  Coords3 a{x1, y1, z1}, b{x2, y2, z2};
  if (ClipSegment(a, b) == ClipResult::Hidden) return;
  std::int32_t sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
  Project(a, sx1, sy1);
  Project(b, sx2, sy2);
  RasterLineDepthThread(thread, sx1, sy1, CameraDepth(a[2]), sx2, sy2, CameraDepth(b[2]), 1);
}

void DrawCameraDotThread(int thread, double x, double y, double z) {
  if (!(z > 1) || ViewConeOutcode(ViewportView, x, y, z) != 0) return;
  std::int32_t sx = 0, sy = 0;
  Project({x, y, z}, sx, sy);
  RasterRectOutlineDepthThread(thread, sx - 1, sy - 1, sx + 1, sy + 1, CameraDepth(z));
}

// Must run before the first edge of each box; otherwise corners of the previous box would count as
// inside and its edges would skip clipping.
void ResetBoxCornerCache() { CornerInside.fill(false); }

void DrawBoxEdge(int i, int j) {
  // The cone is convex, so an edge between two inside corners needs no clipping. For a fully
  // visible box drawn in the order of camera_view.cpp, seven edges are clipped and five, beginning
  // with 0-3, are skipped.
  const bool bothKnown = i >= 0 && i < 8 && j >= 0 && j < 8 && CornerInside[std::size_t(i)] &&
                         CornerInside[std::size_t(j)];
  Coords3 a = SegmentStart, b = SegmentEnd;
  const ClipResult result = bothKnown ? ClipResult::Inside : ClipSegment(a, b);
  MarkObject(result);
  // Marking comes before this return because classification is needed even when no boxes are
  // drawn. The corner cache below is therefore filled only in boxes-only display; otherwise every
  // edge is clipped.
  if (result == ClipResult::Hidden || CameraBoxesOnly == 0) return;
  if (result == ClipResult::Inside && i >= 0 && i < 8 && j >= 0 && j < 8) {
    for (const int c : {i, j}) {
      if (CornerInside[std::size_t(c)]) continue;
      Project(c == i ? SegmentStart : SegmentEnd, CornerScreen[std::size_t(c)][0], CornerScreen[std::size_t(c)][1]);
      CornerInside[std::size_t(c)] = true;
    }
  }
  DrawProjectedLine(a, b);
}

}  // namespace hv
