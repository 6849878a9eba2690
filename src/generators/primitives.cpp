// The primitive generators (primitives.h).
#include "generators/primitives.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/geometry_shift.h"
#include "core/objects.h"
#include "core/scene.h"
#include "generators/extrusion.h"
#include "generators/lathe.h"
#include "generators/new_object.h"
#include "generators/profile_store.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/material_file.h"
#include "core/requests.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Turns degrees into the radians that std::cos and std::sin take; the profile angles below are
// worked out in degrees.
constexpr double Degrees = M_PI / 180;

using Profile = std::vector<std::array<double, 2>>;

// Replaces the shared profile with one polygon of these points. It also clears ProfileOpen, so a
// caller that wants an open outline must set the flag after this call, and one that gives the old
// flag back must read it before.
void FillProfile(const Profile& points) {
  std::vector<double> x, y;
  for (const auto& p : points) x.push_back(p[0]), y.push_back(p[1]);
  SetSingleProfilePolygon(x.data(), y.data(), int(points.size()));
  ProfileOpen = 0;
}

// Reports and answers true when no object slot is left. The generators that use it call it first,
// before any shared builder setting changes, so a refusal leaves those settings as they were.
bool RefuseAtLimit() {
  if (ObjectCount < MaxObjectCount) return false;
  ReportOutOfMemory();
  return true;
}

// A lathe build of the profile with the given segments and kind; the
// builder parameters it borrows are given back. True when it made an object.
bool LatheProfile(const Profile& points, int segments, std::int16_t kind, const std::string& name,
                  bool open = false) {
  // Saved before FillProfile, which overwrites ProfileOpen.
  const double angle = LatheAngle;
  const std::int16_t savedSegments = LatheSegments;
  const std::int16_t front = ProfileFrontCap, back = ProfileBackCap, wasOpen = ProfileOpen;
  FillProfile(points);
  ProfileOpen = open ? 1 : 0;
  ProfileEditorVariant = 1;
  ProfileFrontCap = ProfileBackCap = 0;
  LatheAngle = 360;
  // Held in range before narrowing to 16 bits: a request for 40000 segments becomes 32767 instead
  // of wrapping to a negative count, and one for 2 becomes 3.
  LatheSegments = std::int16_t(std::clamp(segments, 3, 32767));
  ProfileCreatorKind = kind;
  NewObjectName = name;
  // Set only for ordinary meshes (kind 0); the analytic kinds build with it at 0.
  PrimitiveBuildActive = kind == 0 ? 255 : 0;
  // The builder's success is read from the object count, so the count must be taken before the
  // call.
  const int before = ObjectCount;
  BuildLatheObject();
  PrimitiveBuildActive = 0;
  NewObjectName.clear();
  ProfileCreatorKind = 0;
  LatheAngle = angle;
  LatheSegments = savedSegments;
  ProfileFrontCap = front, ProfileBackCap = back, ProfileOpen = wasOpen;
  return ObjectCount > before;
}

// Extrudes the profile as a plain capped prism: bevels, twist and sweep are switched off for the
// build so that settings left from earlier work can't shape the primitive. As in LatheProfile, the
// result is whether ObjectCount grew.
bool ExtrudeProfile(const Profile& points, int segments, double depth, std::int16_t kind, const std::string& name) {
  const std::int32_t savedSegments = ExtrusionSegments;
  const double savedTwist = ExtrusionTwist, savedDepth = ExtrusionDepth;
  const std::int16_t front = ProfileFrontCap, back = ProfileBackCap;
  const std::int16_t frontBevel = ExtrusionFrontBevel, backBevel = ExtrusionBackBevel, sweep = ExtrusionSweepMode;
  FillProfile(points);
  ProfileEditorVariant = 0;
  ProfileFrontCap = ProfileBackCap = 1;
  ExtrusionFrontBevel = ExtrusionBackBevel = 0;
  ExtrusionSweepMode = 0;
  ExtrusionTwist = 0;
  ExtrusionSegments = segments;
  ExtrusionDepth = depth;
  ProfileCreatorKind = kind;
  NewObjectName = name;
  PrimitiveBuildActive = kind == 0 ? 255 : 0;
  const int before = ObjectCount;
  BuildExtrudedObject();
  PrimitiveBuildActive = 0;
  NewObjectName.clear();
  ProfileCreatorKind = 0;
  // These settings go back to their saved values, while the build flag, name and kind above return
  // to neutral ones.
  ExtrusionSegments = savedSegments, ExtrusionTwist = savedTwist, ExtrusionDepth = savedDepth;
  ProfileFrontCap = front, ProfileBackCap = back;
  ExtrusionFrontBevel = frontBevel, ExtrusionBackBevel = backBevel, ExtrusionSweepMode = sweep;
  return ObjectCount > before;
}

// Points from the top pole to the bottom pole of a half ellipse.
Profile HalfEllipse(double rx, double ry, int n) {
  Profile points;
  for (int i = 1; i <= n; ++i) {
    // Equal angle steps from 90 down to -90 degrees: n = 5 gives 90, 45, 0, -45, -90. n must be at
    // least 2, or the step divides by zero; CreateEllipsoidObject holds it to 3.
    const double t = (90 - (i - 1) * 180.0 / (n - 1)) * Degrees;
    points.push_back({rx * std::cos(t), ry * std::sin(t)});
  }
  // The poles lie exactly on the axis so that the builder welds them.
  points.front()[0] = points.back()[0] = 0;
  return points;
}

// A material of the project by name, or a new one of that name; 0 when the
// table cannot grow (an existing material is never taken over).
// Planar texture coordinates over the object's x and y extent.
void PlanarUv(int n) {
  const Bounds6 box = ObjectBox[n];
  // The box holds min x, max x, min y, max y in its first four places.
  const double w = box[1] - box[0], h = box[3] - box[2];
  for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) {
    const std::int32_t corners[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
    for (int c = 0; c < 3; ++c) {
      // An extent of zero gives coordinate 0 instead of a division by zero. In a box from -2 to 2,
      // x = 1 gives u = 0.75.
      const float u = float(w > 0 ? (PointX[corners[c]] - box[0]) / w : 0);
      const float v = float(h > 0 ? (PointY[corners[c]] - box[2]) / h : 0);
      // Rows run u, v per corner, so corner 2 uses rows 4 and 5. Both UV sets get the same values.
      FacetUvA[std::size_t(2 * c)][f] = FacetUvB[std::size_t(2 * c)][f] = u;
      FacetUvA[std::size_t(2 * c + 1)][f] = FacetUvB[std::size_t(2 * c + 1)][f] = v;
    }
  }
  ObjectUvFlags[n] |= 1;
}

}  // namespace

int TorusSectionPoints(int n) {
  // n = 15 gives 7.5 and then 8, n = 17 gives 8.5 and also 8; n = 100 is held to 30.
  const double half = std::clamp(n / 2.0, 3.0, 30.0);
  return int(std::nearbyint(half));
}

void CreateEllipsoidObject(double rx, double ry, double rz, int n) {
  if (RefuseAtLimit()) return;
  n = std::max(n, 3);
  const bool sphere = rx == ry && rx == rz;
  // The lathe profile knows only rx and ry; the depth comes from this scale, so rx = 4 and rz = 2
  // give 0.5. LatheProfile does not reset the pair, so it is put back to off and 1 after the
  // build, or later lathe objects would be built with it.
  EllipsoidZScaleOn = sphere ? 0 : 1;
  EllipsoidZScale = rx != 0 ? rz / rx : 1;
  // Twice as many segments as profile points: n = 15 gives 30 segments, and 13 rings of 30 points
  // plus two welded poles make 392 points.
  LatheProfile(HalfEllipse(rx, ry, n), 2 * n, 0, sphere ? "Sphere" : "Ellipsoid");
  EllipsoidZScaleOn = 0;
  EllipsoidZScale = 1;
}

void CreateHyperboloidObject(double r1, double r2, double height, int n) {
  if (RefuseAtLimit()) return;
  n = std::max(n, 2);
  // The larger radius goes to the ends and the smaller to the waist, whichever order they come in.
  const double a = std::max(r1, r2), b = std::min(r1, r2);
  Profile points = {{0, height / 2}};
  for (int i = 1; i <= n; ++i) {
    const double t = (90 - (i - 1) * 180.0 / (n - 1)) * Degrees;
    // The cosine is 0 at both ends and 1 in the middle: radii 5 and 3 with n = 3 give 5, 3, 5.
    // With n = 2 only the end rings exist, so the waist radius has no effect. The axis points
    // before and after the loop close the ends.
    points.push_back({b + (a - b) * (1 - std::cos(t)), height / 2 * std::sin(t)});
  }
  points.push_back({0, -height / 2});
  LatheProfile(points, 2 * n, 0, "Hyperboloid");
}

void CreateTorusObject(double ringRadius, double tubeRadius, int n) {
  if (RefuseAtLimit()) return;
  const int m = TorusSectionPoints(n);
  Profile points;
  for (int i = 1; i <= m; ++i) {
    // The step is 360 / m, so the last point stops short of the first and the closed polygon joins
    // them: n = 20 gives 10 points 36 degrees apart.
    const double t = (i - 1) * 360.0 / m * Degrees;
    points.push_back({ringRadius + tubeRadius * std::cos(t), tubeRadius * std::sin(t)});
  }
  LatheProfile(points, n, 0, "Torus");
}

void CreateCylinderConeObject(double r1, double r2, double height, int n) {
  if (RefuseAtLimit()) return;
  const double hh = height / 2;
  const double lo = std::min(r1, r2), hi = std::max(r1, r2);
  // The shape depends on this global, not on the arguments, so it must be set before the call.
  // Cone and plain cylinder ignore r2.
  switch (PrimitiveDialogId) {
    case PrimitiveCone:
      // The tip is a tiny ring of radius 0.01 around the axis point, not a single point.
      LatheProfile({{0, hh}, {0.01, hh}, {r1, -hh}, {0, -hh}}, n, 0, "Cone");
      break;
    case PrimitiveTruncatedCone:
      // Here the order of the radii matters: r1 is the top and r2 the bottom.
      LatheProfile({{0, hh}, {r1, hh}, {r2, -hh}, {0, -hh}}, n, 0, "Cone");
      break;
    case PrimitiveTube:
      if (r1 != r2) {
        LatheProfile({{lo, hh}, {hi, hh}, {hi, -hh}, {lo, -hh}}, n, 0, "Cylinder");
      } else {
        // Equal radii leave no wall thickness, so a closed outline would fold onto itself; a
        // two-point open profile makes a single wall instead.
        LatheProfile({{r1, hh}, {r1, -hh}}, n, 0, "Cylinder", true);
      }
      break;
    default:
      LatheProfile({{0, hh}, {r1, hh}, {r1, -hh}, {0, -hh}}, n, 0, "Cylinder");
      break;
  }
}

void CreateBoxObject(double width, double height, double depth) {
  if (RefuseAtLimit()) return;
  const double w = width / 2, h = height / 2;
  // The corners run clockwise from the top left, and the depth comes from a single extrusion
  // segment.
  ExtrudeProfile({{-w, h}, {w, h}, {w, -h}, {-w, -h}}, 1, depth, 0, "Box");
}

void CreateBillboardObject(double width, double height) {
  if (RefuseAtLimit()) return;
  const double w = width / 2, h = height / 2;
  // Stops on failure, because ObjectCount would then still name an older object and the lines
  // below would change that one.
  if (!ExtrudeProfile({{-w, h}, {w, h}, {w, -h}, {-w, -h}}, 0, ExtrusionDepth, 0, "Billboard")) return;
  const int n = ObjectCount;
  ObjectRecords[n].SmoothShading = 0;
  // The program's own masks, added once by name and filled the first time.
  for (const int source : {BuiltInTransparencyMask, BuiltInTreeMask}) {
    const int material = FindOrAddBuiltInMaterial(source);
    // A material that can't be had (0) only costs its layer; the billboard stays.
    if (material != 0) AddMaterialLayer(n, material, 0, false, false);
  }
  PlanarUv(n);
  TextureMapsStale = 1;
  ObjectRecords[n].AimTarget = CurrentCamera;
  ObjectRecords[n].AimOn = 1;
  ObjectRecords[n].AimVerticalAxisOnly = 1;
}

void CreateAnalyticSphere(double radius) {
  if (RefuseAtLimit()) return;
  Profile points;
  // Seven points, 30 degrees apart from pole to pole.
  for (int t = 90; t >= -90; t -= 30) points.push_back({radius * std::cos(t * Degrees), radius * std::sin(t * Degrees)});
  points.front()[0] = points.back()[0] = 0;
  if (LatheProfile(points, 12, 1, "")) ObjectRecords[ObjectCount].SmoothAngle = 60;
}

void CreateAnalyticDisc(double radius) {
  if (RefuseAtLimit()) return;
  Profile points;
  // The negated sine runs the 16 points clockwise, like the box's corners; i = 16 lands on the
  // positive x axis.
  for (int i = 1; i <= 16; ++i) points.push_back({radius * std::cos(i * 22.5 * Degrees), -radius * std::sin(i * 22.5 * Degrees)});
  ExtrudeProfile(points, 0, ExtrusionDepth, 2, "");
}

void CreateAnalyticCylinder(double radius, double radius2, double height) {
  if (RefuseAtLimit()) return;
  const double hh = height / 2;
  const double lo = std::min(radius, radius2), hi = std::max(radius, radius2);
  std::int16_t kind = 3;
  bool made = false;
  // The second radius picks the kind: 5 and 0 give a closed cylinder, 5 and 3 a tube, 5 and 5 an
  // open wall.
  if (radius2 == 0) {
    made = LatheProfile({{0, hh}, {radius, hh}, {radius, -hh}, {0, -hh}}, 16, 3, "");
  } else if (radius2 != radius) {
    kind = 6;
    made = LatheProfile({{lo, hh}, {hi, hh}, {hi, -hh}, {lo, -hh}}, 16, 6, "");
  } else {
    kind = 4;
    made = LatheProfile({{radius, hh}, {radius, -hh}}, 16, 4, "", true);
  }
  if (!made) return;
  const int n = ObjectCount;
  // Facets are taken to follow the profile's edges in order. The closed cylinder has 16 cap, 32
  // wall and 16 cap facets, 64 in all, so a quarter is one cap. The tube has four bands of 32,
  // with the end rings first and third. Only these flat ends lose smoothing; the open wall has
  // none.
  const int q = ObjectFacetCount[n] / 4;
  const int first = ObjectFirstFacet[n];
  auto flat = [&](int from, int to) {
    for (int f = from; f <= to; ++f) FacetSmoothOff[f] = 1;
  };
  if (kind == 3) {
    flat(first, first + q - 1);
    flat(ObjectLastFacet[n] - q + 1, ObjectLastFacet[n]);
  } else if (kind == 6) {
    flat(first, first + q - 1);
    flat(first + 2 * q, first + 3 * q - 1);
  }
}

void CreateGridPlaneObject(int a, int b) {
  // At least two points each way, which keeps the step's divisor and the facet count above zero.
  a = std::max(a, 2), b = std::max(b, 2);
  const int n = ++ObjectCount;
  ResetObjectSlot(n);
  ProfileCreatorKind = KindGridPlane;
  ObjectOpen[n] = 1;
  ObjectSegments[n] = a - 1;
  ObjectFirstPoint[n] = LastPointBefore(n) + 1;
  ObjectPointCount[n] = a * b;
  ObjectLastPoint[n] = ObjectFirstPoint[n] + a * b - 1;
  const double H = WorldHalfLimit;
  // One step for both directions, taken from the longer side, keeps the cells square.
  const double s = double(WorldLimit) / std::max(a - 1, b - 1);
  // Counts i and j from 1, with b points to a row.
  auto index = [&](int i, int j) { return ObjectFirstPoint[n] + (i - 1) * b + (j - 1); };
  for (int i = 1; i <= a; ++i)
    for (int j = 1; j <= b; ++j) WriteNewPoint(index(i, j), -H + (i - 1) * s, GridPlaneHeight, -H + (j - 1) * s);
  OpenRunningBounds();
  WidenRunningBounds(-H, GridPlaneHeight, -H);
  WidenRunningBounds(H, GridPlaneHeight, H);
  SetNewObjectBoxAndAxes();
  int f = ObjectFirstFacet[n] = LastFacetBefore(n) + 1;
  for (int i = 1; i <= a - 1; ++i) {
    for (int j = 1; j <= b - 1; ++j) {
      // Bits 1, 2 and 4 mark the edges AB, BC and CA as inner; those on the plane's border are
      // cleared. A 2 x 2 grid gives 1 and 4, leaving only the shared diagonal marked.
      std::uint8_t first = 7, second = 7;
      if (i == 1) first &= ~4;
      if (j == 1) first &= ~2;
      if (i == a - 1) second &= ~2;
      if (j == b - 1) second &= ~1;
      WriteNewFacet(f++, index(i, j + 1), index(i + 1, j), index(i, j), first);
      WriteNewFacet(f++, index(i, j + 1), index(i + 1, j + 1), index(i + 1, j), second);
    }
  }
  ObjectFacetCount[n] = 2 * (a - 1) * (b - 1);
  ObjectLastFacet[n] = ObjectFirstFacet[n] + ObjectFacetCount[n] - 1;
  FinishNewObject();
  // The kind stays set until FinishNewObject has run, then is cleared for the next build.
  ProfileCreatorKind = 0;
}

void LoadPreviewObject() {
  // An 18 x 18 grid of heights (324 points, 2 x 17 x 17 = 578 facets) and
  // the patch's highest point once more, so that the patch has the size
  // the preview's room is reserved for. The heights are written 225 below
  // their place and lifted as they are stored.
  constexpr int side = 18;
  constexpr double half = PreviewPatchHalfWidth, lift = 225;
  const int n = ++ObjectCount;
  ResetObjectSlot(n);
  ObjectFirstPoint[n] = LastPointBefore(n) + 1;
  ObjectPointCount[n] = PreviewPatchPoints;
  ObjectLastPoint[n] = ObjectFirstPoint[n] + PreviewPatchPoints - 1;
  // Counts i and j from 0, unlike the grid plane's index.
  auto index = [&](int i, int j) { return ObjectFirstPoint[n] + i * side + j; };
  auto height = [](double u, double v) {
    // Two hills and a shallow valley, falling to the floor at the edges.
    const double edge = std::sin(u * 3.14159265358979) * std::sin(v * 3.14159265358979);
    const double hills = 50 * std::exp(-((u - 0.35) * (u - 0.35) + (v - 0.4) * (v - 0.4)) * 18) +
                         32 * std::exp(-((u - 0.72) * (u - 0.72) + (v - 0.65) * (v - 0.65)) * 25) +
                         3 * std::sin(u * 11) * std::cos(v * 9);
    // The ripple takes at most 3 from the 12, so the sum stays positive and only the edge factor
    // brings the height down to 0.
    return std::max(0.0, edge * (12 + hills));
  };
  double top = 0, topX = 0, topZ = 0;
  OpenRunningBounds();
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      const double u = double(i) / (side - 1), v = double(j) / (side - 1);
      const double x = -half + 2 * half * u, z = -half + 2 * half * v, y = -50 - lift + height(u, v);
      WriteNewPoint(index(i, j), x, y + lift, z);
      // The first point is taken whatever its height: it lies at -50, below the starting top of 0.
      // Of equal heights the first stays.
      if (y + lift > top || (i == 0 && j == 0)) top = y + lift, topX = x, topZ = z;
    }
  // Fills the last slot, 324 past the first. No facet uses it, and it repeats an existing place,
  // so the patch's extent is unchanged.
  WriteNewPoint(ObjectLastPoint[n], topX, top, topZ);
  SetNewObjectBoxAndAxes();
  int f = ObjectFirstFacet[n] = LastFacetBefore(n) + 1;
  for (int i = 0; i + 1 < side; ++i)
    for (int j = 0; j + 1 < side; ++j) {
      WriteNewFacet(f++, index(i, j), index(i, j + 1), index(i + 1, j), 0);
      WriteNewFacet(f++, index(i + 1, j), index(i, j + 1), index(i + 1, j + 1), 0);
    }
  ObjectFacetCount[n] = PreviewPatchFacets;
  ObjectLastFacet[n] = ObjectFirstFacet[n] + PreviewPatchFacets - 1;
  ObjectOpen[n] = 0;
  FinishNewObject();
  // After the finishing, which gives every new object the default shading.
  ObjectRecords[n].SmoothShading = 0;
  ObjectRecords[n].SmoothAngle = 90;
}

}  // namespace hv
