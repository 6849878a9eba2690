// Texture projection (texture_projection.h).
#include "edit/texture_projection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/maths.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "edit/material_layer_choice.h"
#include "materials/layers.h"
#include "scenetree/hierarchy_box.h"

namespace hv {

namespace {

// Computes texture coordinates for the facets of a mesh by planar, box, cylinder or sphere
// projection. ApplyUVProjection chooses the object, the slot n and two directions; ProjectObjectUV
// turns the points into a frame built from these and fills a Run; the layout chosen by
// UvProjectionType then works facet by facet through EachFacet. The helpers for angles and side
// coordinates read the corners that LoadCorners left in the Run, so they speak of the facet loaded
// last. Points that take part run from 0 to ex, ey and ez, and the layouts scale them into the
// unit square with margins of 0.02.
constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 6.283185307179586;
constexpr double Degrees = 57.29577951308232;
constexpr std::int32_t MaxTemplateSize = 12000;

using V3 = std::array<double, 3>;

// One run: projected coordinates per point of the object (index from the
// object's first point), the extents, half extents and radius.
struct Run {
  // With n 0 the whole object is projected; from 1 on, n is the bit number in PointFlags and
  // FacetFlags that selects the part.
  int object = 0, n = 0;
  std::int32_t firstPoint = 0;
  std::vector<V3> p;
  double ex = 0, ey = 0, ez = 0, cx = 0, cy = 0, cz = 0, r = 0;
  // The corners of the facet being laid out.
  V3 c[3]{};
};

// The corners must belong to the object's own point range, because p holds nothing else.
void LoadCorners(Run& run, int f) {
  run.c[0] = run.p[std::size_t(FacetV1[f] - run.firstPoint)];
  run.c[1] = run.p[std::size_t(FacetV2[f] - run.firstPoint)];
  run.c[2] = run.p[std::size_t(FacetV3[f] - run.firstPoint)];
}

// The angle in degrees between the loaded facet's normal and (dx, dy, dz).
double FacetNormalAngle(const Run& run, double dx, double dy, double dz) {
  const V3 &a = run.c[0], &b = run.c[1], &c = run.c[2];
  const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
  const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
  double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  NormalizeVector(nx, ny, nz);
  // The direction must have unit length, as only the normal is normalised here.
  return SafeArcCos(nx * dx + ny * dy + nz * dz) * Degrees;
}

float Clamped(double value) {
  // The negated test also catches not-a-number, which a box of zero extent produces: with ey 0, ey
  // * (0.96 / ey) is 0 times infinity, and 0 is stored.
  if (!(value >= 0)) value = 0;  // below 0 or not a number
  if (value > 1) value = 1;
  return float(value);
}

void StoreFacetUV(const Run& run, int f, const double uv[6]) {
  // Slot 0 has its own set of coordinates; all other slots share the second one.
  auto& set = run.n == 0 ? FacetUvA : FacetUvB;
  for (std::size_t k = 0; k < 6; ++k) set[k][f] = Clamped(uv[k]);
}

template <class Layout>
void EachFacet(Run& run, Layout layout) {
  for (int f = ObjectFirstFacet[run.object]; f <= ObjectLastFacet[run.object]; ++f) {
    if (run.n >= 1 && (FacetFlags[f] & (1u << run.n)) == 0) continue;
    LoadCorners(run, f);
    double uv[6];
    // A layout that returns false leaves the facet's former coordinates in place.
    if (layout(f, uv)) StoreFacetUV(run, f, uv);
  }
}

void SetAutoHeight(double r) {
  if (UvTemplateAutoSize != 0) UvTemplateHeight = AutoTemplateHeight(r);
}

// ---- Planar ----------------------------------------------------------------

void ProjectPlanar(Run& run) {
  // The argument is width by height of the layout with its margins. An object 200 wide and 100
  // high gives 2, so a template 1000 wide becomes 500 high.
  SetAutoHeight((run.ex * 1.04) / (run.ey * 1.04));
  const double a = 0.96 / run.ex, b = 0.96 / run.ey;
  EachFacet(run, [&](int, double uv[6]) {
    for (int k = 0; k < 3; ++k) {
      uv[2 * k] = a * run.c[k][0] + 0.02;
      // v runs downwards: the top, y = ey, lands at 0.02 and the bottom, y = 0, at 0.98.
      uv[2 * k + 1] = (run.ey * b + 0.02) - b * run.c[k][1];
    }
    return true;
  });
}

void ProjectPlanarFrontBack(Run& run) {
  SetAutoHeight((2 * run.ex * 1.06) / (run.ey * 1.04));
  const double a = 0.94 / (2 * run.ex), b = 0.96 / run.ey;
  EachFacet(run, [&](int, double uv[6]) {
    // On equal angles the facet goes to the front.
    const bool front = FacetNormalAngle(run, 0, 0, -1) <= FacetNormalAngle(run, 0, 0, 1);
    for (int k = 0; k < 3; ++k) {
      const double x = run.c[k][0];
      // The front fills u from 0.02 to 0.49. The back is mirrored beside it: x = ex lands at 0.51
      // and x = 0 at 0.98.
      uv[2 * k] = front ? a * x + 0.02 : a * (run.ex - x) + (a * run.ex + 0.04);
      uv[2 * k + 1] = (run.ey * b + 0.02) - b * run.c[k][1];
    }
    return true;
  });
}

// ---- Box -------------------------------------------------------------------

// The six angles in the order -x, -z, +x, +z, +y, -y and the smallest.
void BoxAngles(const Run& run, double angle[6], double& m) {
  angle[0] = FacetNormalAngle(run, -1, 0, 0);
  angle[1] = FacetNormalAngle(run, 0, 0, -1);
  angle[2] = FacetNormalAngle(run, 1, 0, 0);
  angle[3] = FacetNormalAngle(run, 0, 0, 1);
  angle[4] = FacetNormalAngle(run, 0, 1, 0);
  angle[5] = FacetNormalAngle(run, 0, -1, 0);
  m = *std::min_element(angle, angle + 6);
}

void ProjectBoxUnfolded(Run& run) {
  const double ex = run.ex, ey = run.ey, ez = run.ez;
  SetAutoHeight(((2 * ez + 2 * ex) * 1.1) / ((2 * ez + ey) * 1.08));
  // Four side faces with five margins fill the width (0.9 + 5 * 0.02 = 1); the top, the sides and
  // the bottom with four margins fill the height (0.92 + 4 * 0.02 = 1).
  const double w = 0.9 / (2 * ez + 2 * ex), t = 0.92 / (2 * ez + ey);
  const double s = (ey + ez) * t + 0.04;
  EachFacet(run, [&](int, double uv[6]) {
    double angle[6], m = 0;
    BoxAngles(run, angle, m);
    int face = 5;
    // The exact comparison works because m is a copy of one of the angles. On a tie the first face
    // in the order of BoxAngles wins.
    for (int k = 0; k < 5; ++k)
      if (angle[k] == m) {
        face = k;
        break;
      }
    for (int k = 0; k < 3; ++k) {
      const double x = run.c[k][0], y = run.c[k][1], z = run.c[k][2];
      double u = 0, v = s - t * y;
      // For a cube of side 10, w is 0.0225 and the four sides start at u 0.02, 0.265, 0.51 and
      // 0.755, each 0.225 wide. The +y and -y faces lie above and below the second of them and use
      // z for v.
      switch (face) {
        case 0: u = w * (ez - z) + 0.02; break;
        case 1: u = w * x + (ez * w + 0.04); break;
        case 2: u = w * z + (ex * w + ez * w + 0.06); break;
        case 3: u = w * (ex - x) + (2 * ez * w + ex * w + 0.08); break;
        case 4:
          u = w * x + (ez * w + 0.04);
          v = (ez * t + 0.02) - t * z;
          break;
        default:
          u = w * x + (ez * w + 0.04);
          v = ((2 * ez + ey) * t + 0.06) - t * (ez - z);
          break;
      }
      uv[2 * k] = u;
      uv[2 * k + 1] = v;
    }
    return true;
  });
}

void ProjectBoxThreeViews(Run& run) {
  const double ex = run.ex, ey = run.ey, ez = run.ez;
  SetAutoHeight(((ex + ez) * 1.06) / ((ey + ez) * 1.06));
  const double w = 0.94 / (ex + ez), t = 0.94 / (ey + ez);
  EachFacet(run, [&](int, double uv[6]) {
    double angle[6], m = 0;
    BoxAngles(run, angle, m);
    // Opposite faces share one area and so overlap. On a tie the z faces go before the y faces,
    // and those before the x faces.
    const bool zFace = m == angle[3] || m == angle[1];
    const bool yFace = !zFace && (m == angle[5] || m == angle[4]);
    for (int k = 0; k < 3; ++k) {
      const double x = run.c[k][0], y = run.c[k][1], z = run.c[k][2];
      if (zFace) {
        uv[2 * k] = w * x + 0.02;
        uv[2 * k + 1] = (ey * t + 0.02) - t * y;
      } else if (yFace) {
        uv[2 * k] = w * x + 0.02;
        uv[2 * k + 1] = ((ez + ey) * t + 0.04) - t * z;
      } else {
        uv[2 * k] = w * z + (ex * w + 0.04);
        uv[2 * k + 1] = (ey * t + 0.02) - t * y;
      }
    }
    return true;
  });
}

// ---- Cylinder and sphere -------------------------------------------------------

// Side coordinates of the loaded facet: u (after the seam step) and the
// corners relative to the box centre. False when a corner lies at the
// centre.
bool SideCoordinates(const Run& run, double u[3], V3 rel[3]) {
  for (int k = 0; k < 3; ++k) rel[k] = {run.c[k][0] - run.cx, run.c[k][1] - run.cy, run.c[k][2] - run.cz};
  for (int k = 0; k < 3; ++k) {
    const V3 p = rel[k];
    const double l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (l <= 1e-9) return false;
    // A corner close to the vertical axis through the centre has no steady angle, so it is moved a
    // tenth of the way towards each of the other two. The change is made in rel itself: the caller
    // receives the moved corner, and a later corner of the facet already sees it.
    if (std::fabs(p[2] / l) < 0.01 && std::fabs(p[0] / l) < 0.01) {
      const V3& a = rel[(k + 1) % 3];
      const V3& b = rel[(k + 2) % 3];
      for (std::size_t i = 0; i < 3; ++i) rel[k][i] = p[i] + 0.1 * (a[i] - p[i]) + 0.1 * (b[i] - p[i]);
    }
  }
  for (int k = 0; k < 3; ++k) {
    double theta = AngleOfVector(-rel[k][2], rel[k][0]) - Pi;
    if (theta < 0) theta += TwoPi;
    u[k] = theta / TwoPi;
  }
  // A facet across the seam would otherwise stretch back over the whole texture. The values 0.9,
  // 0.95 and 0.05 become 0.9, 0.95 and 1.05; anything raised stays below 1.25.
  if (u[0] > 0.65 || u[1] > 0.65 || u[2] > 0.65)
    for (int k = 0; k < 3; ++k)
      if (u[k] < 0.25) u[k] += 1;
  return true;
}

double Length(const V3& p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

// The largest u over the side facets (at least 1): the squeeze of pass 2.
template <class IsSide>
double SeamScale(Run& run, IsSide isSide, bool sinusoidal) {
  double q = 1;
  for (int f = ObjectFirstFacet[run.object]; f <= ObjectLastFacet[run.object]; ++f) {
    // The same choice of facets as in EachFacet; if the two differ, q no longer covers every facet
    // laid out.
    if (run.n >= 1 && (FacetFlags[f] & (1u << run.n)) == 0) continue;
    LoadCorners(run, f);
    if (!isSide()) continue;
    double u[3];
    V3 rel[3];
    if (!SideCoordinates(run, u, rel)) continue;
    (void)sinusoidal;  // q is taken before the sinusoidal squeeze
    // The layouts divide by q so that the raised values fit again: with q 1.05, u 1.05 ends at
    // 0.96 + 0.02 = 0.98.
    q = std::max({q, u[0], u[1], u[2]});
  }
  return q;
}

void ProjectCylinder(Run& run, int variant) {
  const double ex = run.ex, ey = run.ey, ez = run.ez, R = run.r;
  const double s = 0.96 / (TwoPi * R);
  double t = 0, base = 0;
  // Variant 0 puts the top cap above the side band and the bottom cap below it, variant 1 puts
  // both caps next to each other above it, and variant 2 has no caps. The value base is the v of y
  // = 0 on the side.
  if (variant == 0) {
    SetAutoHeight((TwoPi * R * 1.04) / ((2 * ez + ey) * 1.08));
    t = 0.92 / (2 * ez + ey);
    base = (ey + ez) * t + 0.04;
  } else if (variant == 1) {
    SetAutoHeight((TwoPi * R * 1.04) / ((ey + ez) * 1.06));
    t = 0.94 / (ey + ez);
    base = (ey + ez) * t + 0.04;
  } else {
    SetAutoHeight((TwoPi * R * 1.04) / (ey * 1.04));
    t = 0.96 / ey;
    base = ey * t + 0.02;
  }
  // 1 top cap, 2 bottom cap, 0 side.
  auto capOf = [&]() {
    if (variant == 2) return 0;
    if (FacetNormalAngle(run, 0, 1, 0) < 25) return 1;
    if (FacetNormalAngle(run, 0, -1, 0) < 25) return 2;
    return 0;
  };
  const double q = SeamScale(run, [&] { return capOf() == 0; }, false);
  if (UvTemplateAutoSize != 0) {
    // The side is narrowed by q in u, so its height shrinks by the same factor to keep its
    // proportions. Since base depends on t it is formed again; variant 2 keeps its bottom edge at
    // 0.98.
    t /= q;
    if (variant != 2) base = (ey + ez) * t + 0.04;
  }
  EachFacet(run, [&](int, double uv[6]) {
    const int cap = capOf();
    if (cap != 0) {
      for (int k = 0; k < 3; ++k) {
        const double x = run.c[k][0], z = run.c[k][2];
        if (variant == 0) {
          // Centres the cap over the unrolled side: with R 50 and ex 100 it reaches from about
          // 0.347 to 0.653.
          uv[2 * k] = (TwoPi * R - ex) * 0.5 * s + 0.02 + s * x;
          uv[2 * k + 1] = cap == 1 ? (ez * t + 0.02) - t * z : ((2 * ez + ey) * t + 0.06) - t * (ez - z);
        } else {
          uv[2 * k] = cap == 1 ? s * x + 0.02 : s * x + (s * ex + 0.04);
          uv[2 * k + 1] = cap == 1 ? (ez * t + 0.02) - t * z : (ez * t + 0.02) - t * (ez - z);
        }
      }
      return true;
    }
    double u[3];
    V3 rel[3];
    if (!SideCoordinates(run, u, rel)) return false;
    for (int k = 0; k < 3; ++k) {
      uv[2 * k] = u[k] / q * 0.96 + 0.02;
      // Adding cy turns the height relative to the centre back into one from the bottom of the
      // box, with a corner moved by SideCoordinates included.
      uv[2 * k + 1] = base - t * (rel[k][1] + run.cy);
    }
    return true;
  });
}

void ProjectSphere(Run& run, bool sinusoidal) {
  SetAutoHeight(2);
  const double R = run.r;
  // R cancels out: a quarter of the circumference times 0.96 / (Pi * R) is 0.48, which puts the
  // equator at 0.5 and the poles at 0.02 and 0.98. The test avoids 0 / 0.
  const double base = R > 0 ? (TwoPi * R / 4) * (0.96 / (Pi * R)) + 0.02 : 0.5;
  const double q = SeamScale(run, [] { return true; }, sinusoidal);
  EachFacet(run, [&](int, double uv[6]) {
    double u[3];
    V3 rel[3];
    if (!SideCoordinates(run, u, rel)) return false;
    for (int k = 0; k < 3; ++k) {
      const double length = Length(rel[k]);
      // Tested again because SideCoordinates may have moved the corner after its own test.
      if (length <= 1e-9) return false;
      const double latitude = std::asin(std::clamp(rel[k][1] / length, -1.0, 1.0));
      double uk = u[k];
      if (sinusoidal) {
        const double c = std::cos(latitude);
        // Narrows each row about its middle by the cosine of the latitude: at 60 degrees u 0
        // becomes 0.25 and u 1 becomes 0.75.
        uk = c * uk + (1 - c) / 2;
      }
      uv[2 * k] = uk / q * 0.96 + 0.02;
      uv[2 * k + 1] = base - latitude / Pi * 0.96;
    }
    return true;
  });
}

V3 Normalised(V3 v) {
  const double l = Length(v);
  // A vector of almost no length is returned unchanged instead of being divided by zero.
  if (l > 1e-12)
    for (double& c : v) c /= l;
  return v;
}

}  // namespace

std::int32_t AutoTemplateHeight(double r) {
  // An unusable ratio, such as one from an object without height, keeps the present template
  // height.
  if (!std::isfinite(r) || r <= 0) return UvTemplateHeight;
  const double h = std::nearbyint(double(UvTemplateWidth) / r);
  if (!std::isfinite(h)) return UvTemplateHeight;
  // Limiting the value before the conversion keeps it within the integer's range.
  return std::int32_t(std::clamp(h, 1.0, double(MaxTemplateSize)));
}

bool ProjectObjectUV(int object, int n, const std::array<double, 3>& d, const std::array<double, 3>& up) {
  if (object < 1 || object > ObjectCount || ObjectKind[object] != KindMesh) return false;
  const std::int32_t first = ObjectFirstPoint[object];
  const std::int32_t last = ObjectLastPoint[object];
  // n must stay below 32, the width of the flag word.
  const std::uint32_t bit = n >= 1 ? (1u << n) : 0u;
  if (n >= 1) {
    if (ObjectHasSubSelection[object] == 0) return false;
    bool any = false;
    for (std::int32_t p = first; p <= last && !any; ++p) any = (PointFlags[p] & bit) != 0;
    if (!any) return false;
  }
  if (last < first) return false;
  // Frame: Z along up, X the part of d across Z, Y = Z x X.
  const V3 Z = Normalised(up);
  // Removing the share of d along Z makes X perpendicular to Z, so d and up need not be at right
  // angles.
  const double along = d[0] * Z[0] + d[1] * Z[1] + d[2] * Z[2];
  const V3 X = Normalised({d[0] - along * Z[0], d[1] - along * Z[1], d[2] - along * Z[2]});
  const V3 Y = {Z[1] * X[2] - Z[2] * X[1], Z[2] * X[0] - Z[0] * X[2], Z[0] * X[1] - Z[1] * X[0]};
  V3 origin = ObjectCentre0[object];
  if (n >= 1) {
    V3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (std::int32_t p = first; p <= last; ++p) {
      if ((PointFlags[p] & bit) == 0) continue;
      const V3 q{PointFrame0X[p], PointFrame0Y[p], PointFrame0Z[p]};
      for (std::size_t k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], q[k]);
        hi[k] = std::max(hi[k], q[k]);
      }
    }
    // The origin is the middle of the marked points' box. As lo is taken off below, it affects the
    // result only through rounding.
    for (std::size_t k = 0; k < 3; ++k) origin[k] = (lo[k] + hi[k]) / 2;
  }
  Run run;
  run.object = object;
  run.n = n;
  run.firstPoint = first;
  run.p.resize(std::size_t(last - first + 1));
  V3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  for (std::int32_t p = first; p <= last; ++p) {
    const V3 q{PointFrame0X[p] - origin[0], PointFrame0Y[p] - origin[1], PointFrame0Z[p] - origin[2]};
    V3& c = run.p[std::size_t(p - first)];
    c = {q[0] * X[0] + q[1] * X[1] + q[2] * X[2], q[0] * Y[0] + q[1] * Y[1] + q[2] * Y[2],
         q[0] * Z[0] + q[1] * Z[1] + q[2] * Z[2]};
    // Every point gets its projected coordinates, since facets look them up by point number, but
    // only the marked ones shape the extents.
    if (n >= 1 && (PointFlags[p] & bit) == 0) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  // The radius needs the finished extents, hence a second pass, and it must come before the points
  // are shifted by lo because midX and midZ refer to the unshifted ones.
  const double midX = (lo[0] + hi[0]) / 2, midZ = (lo[2] + hi[2]) / 2;
  for (std::int32_t p = first; p <= last; ++p) {
    if (n >= 1 && (PointFlags[p] & bit) == 0) continue;
    const V3& c = run.p[std::size_t(p - first)];
    run.r = std::max(run.r, std::sqrt((c[0] - midX) * (c[0] - midX) + (c[2] - midZ) * (c[2] - midZ)));
  }
  for (V3& c : run.p)
    for (std::size_t k = 0; k < 3; ++k) c[k] -= lo[k];
  run.ex = hi[0] - lo[0];
  run.ey = hi[1] - lo[1];
  run.ez = hi[2] - lo[2];
  run.cx = run.ex / 2;
  run.cy = run.ey / 2;
  run.cz = run.ez / 2;
  const int variant = UvProjectionVariant;
  switch (UvProjectionType) {
    case 0: variant == 0 ? ProjectPlanarFrontBack(run) : ProjectPlanar(run); break;
    case 1: variant == 0 ? ProjectBoxUnfolded(run) : ProjectBoxThreeViews(run); break;
    case 2: ProjectCylinder(run, std::clamp(variant, 0, 2)); break;
    default: ProjectSphere(run, variant != 0); break;
  }
  // Records that this slot has coordinates: bit n, or bit 0 for the whole object.
  ObjectUvFlags[object] |= n >= 1 ? bit : 1u;
  ObjectChanged[object] = 1;
  return true;
}

void ApplyUVProjection(int flags) {
  // With bit 0 set, the active object is projected as a whole along its own axis frame, and the
  // hierarchy box is not redrawn.
  const bool internal = (flags & 1) != 0;
  int object = GroupActiveObject[std::size_t(CurrentObjectGroup)];
  int n = 0;
  const AxisFrame* frame = nullptr;
  V3 d{}, up{};
  bool fromLayer = false;
  if (!internal && HasEditTarget != 0 && CurrentLayerObject[0] >= 1 && CurrentLayerObject[0] <= ObjectCount) {
    object = CurrentLayerObject[0];
    n = CurrentLayerObject[1];
    const void* block = n >= 0 && n < MaterialSlotCount ? ObjectMaterialLayers[object][std::size_t(n)] : nullptr;
    // Layer choices count from 1, entries from 0.
    if (block != nullptr && CurrentLayerChoice >= 1 && MaterialLayerCount(block) >= CurrentLayerChoice) {
      const MaterialLayerEntry entry = GetMaterialLayerEntry(block, CurrentLayerChoice - 1);
      // The layer's axes are used only if the entry still holds the remembered material; otherwise
      // the object's axis frame serves, though object and n stay those of the layer.
      if (entry.Material == CurrentLayerObject[2]) {
        d = entry.Axis1;
        up = entry.Axis3;
        fromLayer = true;
      }
    }
  } else if (!internal && PickedGroupObject == object) {
    n = PickedGroup;
  }
  if (object < 1 || object > ObjectCount) return;
  if (!fromLayer) {
    frame = &ObjectAxisFrame[object];
    for (std::size_t k = 0; k < 3; ++k) {
      // The directions are differences between pairs of frame points; their lengths do not matter,
      // as ProjectObjectUV normalises them.
      d[k] = (*frame)[1][k] - (*frame)[0][k];
      up[k] = (*frame)[5][k] - (*frame)[4][k];
    }
  }
  if (!ProjectObjectUV(object, n, d, up)) return;
  if (!internal) DrawHierarchyBox(1);
}

}  // namespace hv
