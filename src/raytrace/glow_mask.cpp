// Glow mask and star rasteriser (glow_mask.h).
//
// Contents: helpers / clipping / fills / stars / colour
#include "raytrace/glow_mask.h"

#include <algorithm>
#include <cmath>

#include "core/maths.h"
#include "platform/random.h"
#include "raytrace/antialias.h"
#include "raytrace/background_shading.h"
#include "raytrace/face_clip.h"
#include "raytrace/ray_context.h"

namespace hv {

namespace {

// No bounds check: callers must keep x and y inside the image and have checked the mask's size.
std::uint8_t& Cell(int x, int y) {
  return GlowMask[static_cast<std::size_t>(y) * Trace.Width + x];
}

struct Clip {
  int Count = 0;
  Coords3 P[9];
  double I[9] = {};
};

// The running intensity of a span: the crossings of the row (or column)
// with every edge whose ends lie on different sides.
struct Span {
  double Low = 0, LowI = 0, High = 0, HighI = 0;
  bool Found = false;
};

// Finds where a scan line enters and leaves the polygon, with rows choosing which axis is scanned.
// Only the two outermost crossings are kept, which describes a convex polygon fully but would fill
// the gaps of a concave one.
Span SpanAt(const GlowPolygon& p, double at, bool rows) {
  Span s;
  for (int k = 0; k < p.Count; ++k) {
    const int n = (k + 1) % p.Count;
    const double a1 = rows ? p.Y[k] : p.X[k], a2 = rows ? p.Y[n] : p.X[n];
    const double b1 = rows ? p.X[k] : p.Y[k], b2 = rows ? p.X[n] : p.Y[n];
    // An edge parallel to the scan line has no single crossing and would divide by zero; its
    // neighbours supply its end points. A corner met by two edges is counted twice, which cannot
    // change the extremes.
    if (a1 == a2 || at < std::min(a1, a2) || at > std::max(a1, a2)) continue;
    const double t = (at - a1) / (a2 - a1);
    const double b = b1 + t * (b2 - b1);
    const double i = p.Intensity[k] + t * (p.Intensity[n] - p.Intensity[k]);
    if (!s.Found || b < s.Low) s.Low = b, s.LowI = i;
    if (!s.Found || b > s.High) s.High = b, s.HighI = i;
    s.Found = true;
  }
  return s;
}

// Equals twice l up to one half and 1 beyond it: 0.25 gives 0.5, and 0.75 already gives full
// coverage.
double EdgeCoverage(double l) { return std::min(l + 0.5 * (1 - std::fabs(1 - 2 * l)), 1.0); }

void FillSpans(const GlowPolygon& p, bool rows) {
  if (p.Count < 3 || GlowMask.size() < static_cast<std::size_t>(Trace.Width) * Trace.Height) return;
  const int outerLimit = rows ? Trace.Height - 1 : Trace.Width - 1;
  const int innerLimit = rows ? Trace.Width - 1 : Trace.Height - 1;
  double lo = 1e30, hi = -1e30;
  for (int k = 0; k < p.Count; ++k) {
    const double a = rows ? p.Y[k] : p.X[k];
    lo = std::min(lo, a), hi = std::max(hi, a);
  }
  const int first = std::max(0, static_cast<int>(lo)), last = std::min(outerLimit, static_cast<int>(hi));
  for (int at = first; at <= last; ++at) {
    const Span s = SpanAt(p, at, rows);
    if (!s.Found) continue;
    const double xl = s.Low, xr = s.High;
    // A span that is a single point gets slope 0 instead of a division by zero.
    const double slope = xr > xl ? (s.HighI - s.LowI) / (xr - xl) : 0;
    const double fl = std::fabs(xl - std::trunc(xl));
    const double fr = std::fabs(std::floor(xr) - xr);
    // The span widens to whole cells around fractional ends: 2.25 to 5.5 becomes cells 2 to 6,
    // with the two end cells weighted by EdgeCoverage.
    const int xs = static_cast<int>(std::floor(xl));
    int xe = fr != 0 ? static_cast<int>(std::floor(xr + 1)) : static_cast<int>(std::nearbyint(xr));
    xe = std::min(xe, innerLimit);
    double intensity = s.LowI;
    for (int x = xs; x <= xe; ++x) {
      // Cells left of the image are skipped inside the loop, not by moving its start, so that
      // intensity still advances across them.
      if (x >= 0) {
        std::uint8_t& cell = rows ? Cell(x, at) : Cell(at, x);
        if (cell != 255) {
          double coverage = 1;
          if (x == xs && fl != 0) coverage = EdgeCoverage(1 - fl);
          else if (x == xe && fr != 0) coverage = EdgeCoverage(fr);
          const double value = std::clamp(std::nearbyint(intensity * coverage * 255), 0.0, 255.0);
          // Keeping the larger value stops overlapping triangles and their shared edges from
          // adding up to bright seams.
          cell = std::max(cell, static_cast<std::uint8_t>(value));
        }
      }
      // Partial end cells advance by their share of the slope so that the last cell lands on
      // HighI. For 2.25 to 5.5 with slope 0.1 from 0, cells 2 to 6 get 0, 0.075, 0.175, 0.275 and
      // 0.325.
      if (x == xs && fl != 0) intensity = xs + 1 == xe ? s.HighI : intensity + (1 - fl) * slope;
      else if (x == xe - 1 && fr != 0) intensity += fr * slope;
      else intensity += slope;
    }
  }
  // Called for its side effect: it polls for an abort, and DrawStarRays then reads the stop flag
  // between half rays.
  if (!LightPreviewDrawing) EffectStopped();
}

constexpr int MaxStarRaysPerSet = 8192;

// The star's points: 0 centre, 1 tip, 2 base corner, 4 the first base
// corner, 5..7 the inner points of a ray half.
struct StarPoints {
  Coords3 P[8];
};

Coords3 Along(const Coords3& from, const Coords3& to, double t) {
  return {from[0] + t * (to[0] - from[0]), from[1] + t * (to[1] - from[1]),
          from[2] + t * (to[2] - from[2])};
}

double Distance(const Coords3& a, const Coords3& b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void FillTriangle(const Coords3& a, const Coords3& b, const Coords3& c, double ia, double ib,
                  double ic, bool byRows) {
  const GlowPolygon p = ClipAndProjectGlowPolygon(a, b, c, ia, ib, ic);
  if (p.Count <= 2) return;
  if (byRows) FillPolygonRows(p);
  else FillPolygonColumns(p);
}

// Splits half a ray into four triangles. p5 lies on the base side and p7 on the axis, equally far
// from the centre, and p6 completes the parallelogram p7, p5, p6, p1. Intensity starts at 1.33,
// which saturates the mask around the centre, and fades to 0 at the base corner, p6 and the tip.
void DrawStarRayHalf(StarPoints& s, double w, double cosine) {
  const Coords3& p0 = s.P[0];
  const Coords3& p1 = s.P[1];
  const Coords3& p2 = s.P[2];
  const double k = std::max(0.3 - w, 0.01);
  const Coords3 p5 = Along(p0, p2, k);
  const double a = Distance(p5, p0), h = Distance(p1, p0);
  if (h <= 0) return;
  const Coords3 p7 = Along(p0, p1, a / h);
  const Coords3 p6{p5[0] + p1[0] - p7[0], p5[1] + p1[1] - p7[1], p5[2] + p1[2] - p7[2]};
  const double e = 1.33 - a / h;
  // Rays steeper than 45 degrees are filled by rows and flatter ones by columns, so that scan
  // lines cut across the narrow side.
  const bool rows = cosine < 0.7071;
  FillTriangle(p0, p5, p7, 1.33, e, e, rows);
  FillTriangle(p5, p2, p6, e, 0, 0, rows);
  FillTriangle(p7, p5, p6, e, e, 0, rows);
  FillTriangle(p7, p6, p1, e, 0, 0, rows);
}

}  // namespace

// ---- Helpers -------------------------------------------------------------------

void ClearGlowMask() {
  // Negative sizes count as 0 before the multiplication, where they would otherwise wrap to a huge
  // size.
  const std::size_t n = static_cast<std::size_t>(std::max(Trace.Width, 0)) * std::max(Trace.Height, 0);
  if (GlowMask.size() != n) GlowMask.assign(n, 0);
  else std::fill(GlowMask.begin(), GlowMask.end(), std::uint8_t{0});
}

double AirOpacityTo(int thread, const Coords3& p, Coords3& airColour) {
  airColour = {0, 0, 0};
  if (!(AtmosphereActive || GroundFogActive) || IntegrateAirCall == nullptr) return 0;
  const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  double opacity = 0;
  IntegrateAirCall(thread, length, {0, 0, 0}, p, opacity, airColour);
  // An opacity that is not finite counts as fully opaque, so NaN does not reach the caller.
  return std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
}

void ShowEffectRow(int y) {
  if (ShowRenderBufferCall != nullptr && IsRowInRenderedField(y, true)) ShowRenderBufferCall(y, false, 1);
}

bool EffectStopped() {
  if (CheckRenderAbortCall != nullptr) CheckRenderAbortCall();
  return TraceStopRequested.load();
}

// ---- Clipping ------------------------------------------------------------------

GlowPolygon ClipAndProjectGlowPolygon(const Coords3& a, const Coords3& b, const Coords3& c,
                                      double ia, double ib, double ic) {
  // The one cone clipper, the intensity carried as a corner value.
  ClipPolygon clip;
  clip.Count = 3;
  const Coords3* corners[3] = {&a, &b, &c};
  const double intensity[3] = {ia, ib, ic};
  for (int k = 0; k < 3; ++k) {
    clip.X[k] = (*corners[k])[0], clip.Y[k] = (*corners[k])[1], clip.Z[k] = (*corners[k])[2];
    // The unused carry values are zeroed so that the clipper does not work on uninitialised
    // numbers.
    clip.Carry2[k][0] = intensity[k], clip.Carry2[k][1] = 0;
    clip.Carry3[k][0] = clip.Carry3[k][1] = clip.Carry3[k][2] = 0;
  }
  if (!ClipPolygonToViewCone(View, clip)) return {};
  Clip poly;
  poly.Count = clip.Count;
  for (int k = 0; k < clip.Count; ++k) {
    poly.P[k] = {clip.X[k], clip.Y[k], clip.Z[k]};
    poly.I[k] = clip.Carry2[k][0];
  }
  GlowPolygon result;
  result.Count = poly.Count;
  const auto& region = View.DrawRegion;
  for (int k = 0; k < poly.Count; ++k) {
    const Coords3& p = poly.P[k];
    // The offset is rounded before the centre is added, so corners lie whole pixels from the
    // projection centre. Rows count downwards, hence the subtraction. This has to follow the clip
    // because it divides by depth.
    const double column = std::nearbyint(p[0] * View.FocalFactor / p[2]) + View.ProjectionCentreX;
    const double row = View.ProjectionCentreY - std::nearbyint(p[1] * View.FocalFactor / p[2]);
    result.X[k] = std::clamp(column, 0.0, double(region[1]));
    result.Y[k] = std::clamp(row, 0.0, double(region[3]));
    result.Intensity[k] = poly.I[k];
  }
  return result;
}

// ---- Fills ---------------------------------------------------------------------

void FillPolygonRows(const GlowPolygon& polygon) { FillSpans(polygon, true); }
void FillPolygonColumns(const GlowPolygon& polygon) { FillSpans(polygon, false); }

// ---- Stars ---------------------------------------------------------------------

void DrawStarRays(double size, int rays, int iterations, bool random, int seed,
                  double widthPercent, double angle, const Coords3& centre) {
  if (rays < 1) return;
  RandomState generator;
  if (random) SeedRandom(generator, seed);
  StarPoints s;
  s.P[0] = centre;
  const double m = size / 2;
  // With angle 0 the first ray points straight up.
  const double theta0 = angle + 90;
  int u = rays;
  double t = m;
  // Draws iterations + 1 sets. With 4 rays, set 0 starts at 90 degrees, set 1 puts 4 more at 135
  // and onwards, and set 2 puts 8 at 112.5 and onwards, midway between those already drawn.
  for (int i = 0; i <= iterations; ++i) {
    const double step = 360.0 / u, half = step / 2;
    const double start = i == 0 ? theta0 : theta0 + half;
    for (int k = 1; k <= u; ++k) {
      const double theta = start + (k - 1) * step;
      double th = theta, length = t, width = widthPercent / 100 * m;
      if (random) {
        // Three numbers are drawn per ray in a fixed order, so changing the order changes the star
        // a seed gives. The angle's jitter grows with theta, up to 6.75 degrees at 90, while
        // length varies by a tenth either way.
        th = theta + (NextRandom(generator) - 0.5) * theta * 0.15;
        length = (NextRandom(generator) * 0.2 + 0.9) * t;
        width = std::max((NextRandom(generator) * 0.2 + 0.9) * widthPercent / 100 * m, 0.1);
      }
      const double r = th * DegreesToRadians, rh = half * DegreesToRadians;
      s.P[1] = {centre[0] + length * std::cos(r), centre[1] + length * std::sin(r), centre[2]};
      s.P[2] = {centre[0] + width * std::cos(r - rh), centre[1] + width * std::sin(r - rh), centre[2]};
      // The last ray ends on this corner, which closes the star even when random widths differ.
      if (k == 1) s.P[4] = s.P[2];
      const double cosine = std::fabs(std::cos(r));
      DrawStarRayHalf(s, widthPercent / 100, cosine);
      // The second half reuses centre and tip; only the base corner moves to the other side of the
      // ray.
      s.P[2] = k == u ? s.P[4]
                      : Coords3{centre[0] + width * std::cos(r + rh),
                                centre[1] + width * std::sin(r + rh), centre[2]};
      if (TraceStopRequested.load()) return;
      DrawStarRayHalf(s, widthPercent / 100, cosine);
    }
    // Later sets get shorter, but their width still comes from m and does not shrink.
    t *= 0.94;
    // Each later set doubles the rays; past this many a set adds nothing
    // the mask can show, and the loop stays bounded for any count.
    if (i >= 1) u *= 2;
    // Tested after the doubling, so the first set is drawn whatever its ray count.
    if (u > MaxStarRaysPerSet) return;
    if (TraceStopRequested.load()) return;
  }
}

// ---- Colour --------------------------------------------------------------------

void AddGlowMaskToImage(int x, int y, int size, int red, int green, int blue) {
  if (TraceStopRequested.load()) return;
  const int w = Trace.Width, h = Trace.Height;
  const std::size_t n = static_cast<std::size_t>(w) * h;
  // Both buffers must cover the whole image, because the loops below index them without further
  // checks.
  if (GlowMask.size() < n || RenderBuffer.size() < n * 3) return;
  const int half = std::max(1, size / 2);
  const int colour[3] = {red, green, blue};
  for (int row = std::max(0, y - half); row <= std::min(h - 1, y + half); ++row) {
    for (int column = std::max(0, x - half); column <= std::min(w - 1, x + half); ++column) {
      const int m = Cell(column, row);
      if (m == 0) continue;
      std::uint8_t* p = &RenderBuffer[(static_cast<std::size_t>(row) * w + column) * 3];
      // Adds light and holds the sum at 255: mask 128 with colour 200 adds 100, so a channel at
      // 180 becomes 255.
      for (int k = 0; k < 3; ++k)
        p[k] = static_cast<std::uint8_t>(std::min(p[k] + std::nearbyint(colour[k] * m / 255.0), 255.0));
    }
    ShowEffectRow(row);
  }
}

}  // namespace hv
