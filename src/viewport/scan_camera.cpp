/*
 * Projects a thread's camera-space polygon to the screen, cuts it up when it is textured and
 * large, and hands the pieces to a row filler. FillCameraPolygon is the main way in: it projects
 * vertices into the slots of the thread's ShadeContext, then fills them at once or sends fan
 * triangles through Subdivide, which reuses slots 0 to 2 for each piece. Both paths end in
 * ScanCamera, which limits the rows to the buffer's region. ShadedProjection has to be set
 * beforehand, since projection and depth both read it.
 */
#include "viewport/scan_camera.h"

#include <algorithm>
#include <cmath>

#include "core/scene.h"
#include "viewport/fill_local.h"
#include "viewport/polygon_fill.h"
#include "viewport/shading_state.h"

namespace hv {

namespace {

constexpr std::int16_t GridPlaneKind = 5;

// Far-off projections are held inside a range whose differences still fit
// 32 bits; the rows and the cut to the buffer do the rest.
std::int32_t ScreenCoordinate(double v) {
  // NaN is tested first because clamp would pass it on, and turning it into an integer has no
  // defined result. Two clamped values differ by at most 2,000,000,000, which is below the 32-bit
  // limit of 2,147,483,647.
  return std::isnan(v) ? 0 : fill::RoundHalfUp(std::clamp(v, -1.0e9, 1.0e9));
}

void ProjectIntoSlot(ShadeContext& c, int slot, const CameraPoint& p) {
  const ScreenPoint s = ProjectCameraPoint(p[0], p[1], p[2]);
  c.ScreenX[slot] = s.X;
  c.ScreenY[slot] = s.Y;
}

CameraPoint CameraVertex(const ShadeContext& c, int i) { return {c.CameraX[i], c.CameraY[i], c.CameraZ[i]}; }

struct Box {
  std::int32_t Width, Height, Top, Bottom;
};

Box ScreenBox(const ShadeContext& c, int n) {
  const auto [left, right] = std::minmax_element(c.ScreenX.begin(), c.ScreenX.begin() + n);
  const auto [top, bottom] = std::minmax_element(c.ScreenY.begin(), c.ScreenY.begin() + n);
  return {*right - *left, *bottom - *top, *top, *bottom};
}

// Large on screen by the given share of the viewport (10: the fan, 5: the
// pieces of a fan triangle).
bool Large(const Box& box, std::int32_t share) {
  const fill::Buffers b = fill::CurrentBuffers();
  const std::int32_t w = b.Width / share, h = b.Height / share;
  // In an 800 by 600 buffer with share 10, w is 80 and h is 60. A box of 100 by 5 is large and so
  // is 50 by 70, but 100 by 4 is not: thin slivers are left whole.
  return (box.Width > w && box.Height > 4) || (box.Width <= w && box.Height > h && box.Width > 4);
}

void Scan(int thread, bool smooth, int n, bool textured, const Box& box) {
  if (smooth) ScanCameraGouraud(thread, n, textured, box.Top, box.Bottom);
  else ScanCameraFlat(thread, n, textured, box.Top, box.Bottom);
}

// The values a vertex carries besides its position.
struct Values {
  double U = 0, V = 0, Red = 0, Green = 0, Blue = 0;
};

Values SlotValues(const ShadeContext& c, int slot) {
  return {c.TextureU[slot], c.TextureV[slot], c.Red[slot], c.Green[slot], c.Blue[slot]};
}

void SetSlotValues(ShadeContext& c, int slot, const Values& v) {
  c.TextureU[slot] = v.U, c.TextureV[slot] = v.V;
  c.Red[slot] = v.Red, c.Green[slot] = v.Green, c.Blue[slot] = v.Blue;
}

Values SavedValues(const ShadeContext& c, int vertex) {
  return {c.SavedU[vertex], c.SavedV[vertex], c.SavedRed[vertex], c.SavedGreen[vertex], c.SavedBlue[vertex]};
}

Values Mean(const Values& a, const Values& b) {
  return {(a.U + b.U) / 2, (a.V + b.V) / 2, (a.Red + b.Red) / 2, (a.Green + b.Green) / 2,
          (a.Blue + b.Blue) / 2};
}

// Midpoints are taken in camera space, where texture and colour values run linearly over the
// facet; the mean of two ends is therefore right at the midpoint, which it would not be at the
// middle of the projected edge.
CameraPoint Mean(const CameraPoint& a, const CameraPoint& b) {
  return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}

// The four midpoint triangles of one level, each cut again while large by
// the fifth rule and above level 2 never: at most 64 pieces.
void Subdivide(int thread, int level, bool smooth, bool textured, const CameraPoint& a,
               const CameraPoint& b, const CameraPoint& c) {
  ShadeContext& ctx = ShadeContexts[thread];
  // The corner values are copied out first, because each piece, and each deeper call, overwrites
  // slots 0 to 2.
  const Values va = SlotValues(ctx, 0), vb = SlotValues(ctx, 1), vc = SlotValues(ctx, 2);
  const CameraPoint ab = Mean(a, b), bc = Mean(b, c), ca = Mean(c, a);
  const Values vab = Mean(va, vb), vbc = Mean(vb, vc), vca = Mean(vc, va);
  struct Piece {
    const CameraPoint *p0, *p1, *p2;
    const Values *v0, *v1, *v2;
  };
  const Piece pieces[4] = {{&a, &ab, &ca, &va, &vab, &vca},
                           {&ab, &b, &bc, &vab, &vb, &vbc},
                           {&ab, &bc, &ca, &vab, &vbc, &vca},
                           {&ca, &bc, &c, &vca, &vbc, &vc}};
  for (const Piece& piece : pieces) {
    ProjectIntoSlot(ctx, 0, *piece.p0);
    ProjectIntoSlot(ctx, 1, *piece.p1);
    ProjectIntoSlot(ctx, 2, *piece.p2);
    SetSlotValues(ctx, 0, *piece.v0);
    SetSlotValues(ctx, 1, *piece.v1);
    SetSlotValues(ctx, 2, *piece.v2);
    const Box box = ScreenBox(ctx, 3);
    // The slots already hold this piece's values here, and the deeper call reads them as its
    // corners. Starting from level 0 the cuts give 4, 16, then 64 pieces; at level 2 a piece is
    // filled whatever its size.
    if (level < 2 && Large(box, 5)) Subdivide(thread, level + 1, smooth, textured, *piece.p0, *piece.p1, *piece.p2);
    else Scan(thread, smooth, 3, textured, box);
  }
}

}  // namespace

ScreenPoint ProjectCameraPoint(double x, double y, double z) {
  const ViewProjection& pr = ShadedProjection;
  // With FocalFactor 500 and centre (320, 240), the point (10, 5, 100) has scale 5 and lands at
  // (370, 215). Y is subtracted because screen rows count downwards.
  const double scale = pr.FocalFactor / z;
  return {ScreenCoordinate(x * scale) + pr.ProjectionCentreX, pr.ProjectionCentreY - ScreenCoordinate(y * scale)};
}

void ProjectCameraPointRange(const double* x, const double* y, const double* z, std::int32_t first, std::int32_t last,
                             ScreenPoint* out) {
  // A copy of the projection: the stores into `out` could otherwise alias
  // its centre and make every point read it again.
  const ViewProjection pr = ShadedProjection;
  for (std::int32_t p = first; p <= last; ++p) {
    // Written as a negated test so that a NaN depth is skipped too.
    if (!(z[p] > 1)) continue;
    const double scale = pr.FocalFactor / z[p];
    out[p] = {ScreenCoordinate(x[p] * scale) + pr.ProjectionCentreX, pr.ProjectionCentreY - ScreenCoordinate(y[p] * scale)};
  }
}

void FillProjectedCameraPolygon(int thread, bool smooth, int n, std::int32_t yTop, std::int32_t yBottom) {
  if (smooth) ScanCameraGouraud(thread, n, false, yTop, yBottom);
  else ScanCameraFlat(thread, n, false, yTop, yBottom);
}

void SubdivideCameraTriangleFlat(int thread, int level, bool textured, CameraPoint a,
                                 CameraPoint b, CameraPoint c) {
  // The first cut is made without a size test, so the caller decides whether it is wanted. A
  // starting level of 2 gives exactly four pieces.
  Subdivide(std::clamp(thread, 1, RasterThreadMax), level, false, textured, a, b, c);
}

void SubdivideCameraTriangleGouraud(int thread, int level, bool textured, CameraPoint a,
                                    CameraPoint b, CameraPoint c) {
  Subdivide(std::clamp(thread, 1, RasterThreadMax), level, true, textured, a, b, c);
}

void FillCameraPolygon(int thread, bool smooth, int n, bool textured) {
  thread = std::clamp(thread, 1, RasterThreadMax);
  n = std::clamp(n, 0, PolygonVertexMax);
  if (n < 3) return;
  ShadeContext& ctx = ShadeContexts[thread];
  const bool gridPlane = ShadedObject >= 0 && ShadedObject <= ObjectSlotCount && ObjectKind[ShadedObject] == GridPlaneKind;
  if (!textured || gridPlane) {
    for (int k = 0; k < n; ++k) ProjectIntoSlot(ctx, k, CameraVertex(ctx, k));
    Scan(thread, smooth, n, textured, ScreenBox(ctx, n));
    return;
  }
  // A triangle is cut at most once, so only larger polygons need their values again after
  // Subdivide has overwritten the slots.
  if (n > 3)
    for (int k = 0; k < n; ++k) {
      ctx.SavedU[k] = ctx.TextureU[k], ctx.SavedV[k] = ctx.TextureV[k];
      ctx.SavedRed[k] = ctx.Red[k], ctx.SavedGreen[k] = ctx.Green[k], ctx.SavedBlue[k] = ctx.Blue[k];
    }
  // The fan: slot 0 is vertex 0, slots 1.. the vertices not yet cut off.
  // The count drops on every pass, so the loop always ends.
  for (int i = 0, c = n; c >= 3; ++i, --c) {
    // For n = 5 the passes hold vertices 0 1 2 3 4, then 0 2 3 4, then 0 3 4, and cut off 0 1 2, 0
    // 2 3 and 0 3 4 in turn.
    ProjectIntoSlot(ctx, 0, CameraVertex(ctx, 0));
    for (int k = 1; k < c; ++k) ProjectIntoSlot(ctx, k, CameraVertex(ctx, i + k));
    const Box box = ScreenBox(ctx, c);
    if (!Large(box, 10)) {
      Scan(thread, smooth, c, textured, box);
      return;
    }
    Subdivide(thread, 0, smooth, textured, CameraVertex(ctx, 0), CameraVertex(ctx, i + 1),
              CameraVertex(ctx, i + 2));
    // Subdivide leaves its last piece in slots 0 to 2, and the other slots are one vertex behind
    // the next pass. With n = 5 and i = 0, slots 1 to 3 receive vertices 2 to 4.
    if (c > 3) {
      SetSlotValues(ctx, 0, SavedValues(ctx, 0));
      for (int k = 1; k <= c - 2; ++k) SetSlotValues(ctx, k, SavedValues(ctx, i + 1 + k));
    }
  }
}

namespace {

template <bool Smooth, bool Textured, bool Stippled>
void ScanCamera(int thread, int n, std::int32_t yTop, std::int32_t yBottom) {
  thread = std::clamp(thread, 1, RasterThreadMax);
  const fill::Buffers b = fill::CurrentBuffers();
  const fill::CameraDepth camera{ShadedProjection.FocalFactor, double(ShadedProjection.ProjectionCentreX),
                                 double(ShadedProjection.ProjectionCentreY)};
  // FillRows takes an inclusive last row, hence the - 1: yTop = -20, yBottom = 300 and a region of
  // 0 to 200 give rows 0 to 199. Polygons meeting at a row do not both fill it, and one without
  // height fills none.
  fill::FillRows<Smooth, Textured, Stippled, true>(thread, n, std::max(yTop, b.RegionYMin),
                                                   std::min(yBottom, b.RegionYMax) - 1, camera, b);
}

bool PolygonIsTransparent(int thread) {
  return (ShadeContexts[std::clamp(thread, 1, RasterThreadMax)].Flags & PolygonTransparent) != 0;
}

}  // namespace

void ScanCameraFlatSolid(int thread, int n, std::int32_t yTop, std::int32_t yBottom) {
  ScanCamera<false, false, false>(thread, n, yTop, yBottom);
}
void ScanCameraFlatStippled(int thread, int n, std::int32_t yTop, std::int32_t yBottom) {
  ScanCamera<false, false, true>(thread, n, yTop, yBottom);
}
void ScanCameraFlatTextured(int thread, int n, std::int32_t yTop, std::int32_t yBottom) {
  ScanCamera<false, true, false>(thread, n, yTop, yBottom);
}
void ScanCameraGouraudSolid(int thread, int n, std::int32_t yTop, std::int32_t yBottom) {
  ScanCamera<true, false, false>(thread, n, yTop, yBottom);
}
void ScanCameraGouraudStippled(int thread, int n, std::int32_t yTop, std::int32_t yBottom) {
  ScanCamera<true, false, true>(thread, n, yTop, yBottom);
}
void ScanCameraGouraudTextured(int thread, int n, std::int32_t yTop, std::int32_t yBottom) {
  ScanCamera<true, true, false>(thread, n, yTop, yBottom);
}

// Texture is asked first, so the transparent flag has no say over a textured polygon's converter.
void ScanCameraFlat(int thread, int n, bool textured, std::int32_t yTop, std::int32_t yBottom) {
  if (textured) ScanCameraFlatTextured(thread, n, yTop, yBottom);
  else if (PolygonIsTransparent(thread)) ScanCameraFlatStippled(thread, n, yTop, yBottom);
  else ScanCameraFlatSolid(thread, n, yTop, yBottom);
}

void ScanCameraGouraud(int thread, int n, bool textured, std::int32_t yTop, std::int32_t yBottom) {
  if (textured) ScanCameraGouraudTextured(thread, n, yTop, yBottom);
  else if (PolygonIsTransparent(thread)) ScanCameraGouraudStippled(thread, n, yTop, yBottom);
  else ScanCameraGouraudSolid(thread, n, yTop, yBottom);
}

}  // namespace hv
