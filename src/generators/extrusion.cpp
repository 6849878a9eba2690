// The extrusion builder (extrusion.h).
#include "generators/extrusion.h"

#include <algorithm>
#include <cmath>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/geometry_shift.h"
#include "core/objects.h"
#include "core/scene.h"
#include "generators/new_object.h"
#include "generators/profile_caps.h"
#include "generators/profile_store.h"
#include "generators/spring.h"
#include "platform/dialogs.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

namespace {

constexpr int BevelQuestionSection = 237;

SavedProfile& VariantCopy() { return ProfileEditorVariant == 0 ? ProfileSavedExtrusion : ProfileSavedLathe; }

// Reloads the current polygon from the stored points.
void ReloadCurrentPolygon(bool withKinds) {
  const int c = ProfileCurrentPolygon;
  int i = 0;
  for (int p = ProfilePolygonFirst[c]; p <= ProfilePolygonLast[c] && i < ProfilePointBound; ++p) {
    ++i;
    ProfileX[i] = ProfileAllX[p];
    ProfileY[i] = ProfileAllY[p];
    if (withKinds) {
      ProfilePointKind[i] = ProfileAllPointKind[p];
      ProfileSplineSteps[i] = ProfileAllSplineSteps[p];
    }
  }
}

bool SpringMode() { return ExtrusionSweepMode == 1; }

// Asks whether to build although the bevel inset crosses itself.
bool ConfirmCrossingBevel() {
  SetMousePointer(PointerNormal);
  LoadLanguageSection(BevelQuestionSection, 1, 4);
  const int answer = AlertBox(LanguageTexts[3] + "|" + LanguageTexts[4], {LanguageTexts[1], LanguageTexts[2]}, 1);
  if (answer == 1) SetMousePointer(PointerBusy);
  return answer == 1;
}

}  // namespace

void BeginProfileBuild() {
  if (!ProfileBuildFromEditor) return;
  SaveVariantProfile();
  FlattenProfileSplines();
}

void EndProfileBuild() {
  if (ProfileBuildFromEditor) {
    RestoreVariantProfile();
  } else {
    RestoreBuildProfile();
  }
  ProfileBuildOk = 0;
}

void SaveBuildProfile() {
  CommitProfilePolygon();
  for (int p = 1; p <= ProfileTotalPoints && p <= ProfilePointBound; ++p) {
    ProfileWorkX[p] = ProfileAllX[p];
    ProfileWorkY[p] = ProfileAllY[p];
    ProfileWorkBytes[0][p] = ProfileAllPointKind[p];
    ProfileWorkBytes[1][p] = ProfileAllSplineSteps[p];
  }
  for (int i = 0; i <= ProfileLastPolygon; ++i) {
    ProfileWorkFirst[i] = ProfilePolygonFirst[i];
    ProfileWorkLast[i] = ProfilePolygonLast[i];
  }
  ProfileWorkCounts = {ProfilePointCount, ProfileTotalPoints, ProfileLastPolygon, ProfileCurrentPolygon};
}

void RestoreBuildProfile() {
  ProfilePointCount = ProfileWorkCounts[0];
  ProfileTotalPoints = ProfileWorkCounts[1];
  ProfileLastPolygon = std::int16_t(ProfileWorkCounts[2]);
  ProfileCurrentPolygon = std::int16_t(ProfileWorkCounts[3]);
  for (int p = 1; p <= ProfileTotalPoints && p <= ProfilePointBound; ++p) {
    ProfileAllX[p] = ProfileWorkX[p];
    ProfileAllY[p] = ProfileWorkY[p];
    ProfileAllPointKind[p] = ProfileWorkBytes[0][p];
    ProfileAllSplineSteps[p] = ProfileWorkBytes[1][p];
  }
  for (int i = 0; i <= ProfileLastPolygon; ++i) {
    ProfilePolygonFirst[i] = ProfileWorkFirst[i];
    ProfilePolygonLast[i] = ProfileWorkLast[i];
  }
  if (ProfilePointCount > 0) ReloadCurrentPolygon(true);
}

void SaveVariantProfile() {
  SavedProfile& copy = VariantCopy();
  copy.Header[9] = ProfileOpen;
  copy.Header[10] = ProfileFrontCap;
  copy.Header[11] = ProfileBackCap;
  if (ProfileEditorVariant == 0) {
    copy.Header[3] = ExtrusionFrontBevel;
    copy.Header[4] = ExtrusionBackBevel;
  }
  // The copy holds the editor's profile, which stays below the curve-point
  // limit; a larger one is not kept rather than overrunning the copy.
  if (ProfileTotalPoints < 1 || ProfileTotalPoints > ProfileCurvePointLimit) {
    copy.Header[7] = 0;
    return;
  }
  CommitProfilePolygon();
  for (int p = 1; p <= ProfileTotalPoints; ++p) {
    copy.Points[0][p] = ProfileAllX[p];
    copy.Points[1][p] = ProfileAllY[p];
    copy.Kinds[0][p] = ProfileAllPointKind[p];
    copy.Kinds[1][p] = ProfileAllSplineSteps[p];
  }
  for (int i = 0; i <= ProfileLastPolygon; ++i) {
    copy.First[i] = ProfilePolygonFirst[i];
    copy.Last[i] = ProfilePolygonLast[i];
  }
  copy.Header[0] = std::int16_t(ProfilePointCount);
  copy.Header[2] = std::int16_t(ProfileCurrentPoint);
  copy.Header[7] = std::int16_t(ProfileTotalPoints);
  copy.Header[8] = ProfileLastPolygon;
  copy.Header[1] = ProfileCurrentPolygon;
}

void RestoreVariantProfile() {
  const SavedProfile& copy = VariantCopy();
  ProfileOpen = copy.Header[9];
  ProfileFrontCap = copy.Header[10];
  ProfileBackCap = copy.Header[11];
  if (ProfileEditorVariant == 0) {
    ExtrusionFrontBevel = copy.Header[3];
    ExtrusionBackBevel = copy.Header[4];
  }
  if (copy.Header[7] <= 0) return;
  ProfilePointCount = copy.Header[0];
  ProfileCurrentPoint = copy.Header[2];
  ProfileTotalPoints = copy.Header[7];
  ProfileLastPolygon = copy.Header[8];
  ProfileCurrentPolygon = copy.Header[1];
  for (int p = 1; p <= ProfileTotalPoints; ++p) {
    ProfileAllX[p] = copy.Points[0][p];
    ProfileAllY[p] = copy.Points[1][p];
    ProfileAllPointKind[p] = copy.Kinds[0][p];
    ProfileAllSplineSteps[p] = copy.Kinds[1][p];
  }
  for (int i = 0; i <= ProfileLastPolygon; ++i) {
    ProfilePolygonFirst[i] = copy.First[i];
    ProfilePolygonLast[i] = copy.Last[i];
  }
  ReloadCurrentPolygon(true);
}

void InsetProfile(bool compute) {
  if (!compute) {
    for (int p = 1; p <= ProfileTotalPoints; ++p) {
      ProfileAllX[p] = ProfileInsetPoints[0][p];
      ProfileAllY[p] = ProfileInsetPoints[1][p];
    }
    ReloadCurrentPolygon(false);
    return;
  }
  std::array<double, 2> inset{};
  for (int polygon = 0; polygon <= ProfileLastPolygon; ++polygon) {
    const int first = ProfilePolygonFirst[polygon], last = ProfilePolygonLast[polygon];
    // The length of an edge is measured once: a point's run back to its
    // predecessor is the negated run forward from there (a - b is exactly
    // -(b - a)), and hypot does not see the signs.
    double firstBack = 0, forward = 0;
    for (int p = first; p <= last; ++p) {
      const int prev = p == first ? last : p - 1;
      const int next = p == last ? first : p + 1;
      double u1x = ProfileAllX[prev] - ProfileAllX[p], u1y = ProfileAllY[prev] - ProfileAllY[p];
      double u2x = ProfileAllX[next] - ProfileAllX[p], u2y = ProfileAllY[next] - ProfileAllY[p];
      const double l1 = p == first ? (firstBack = std::hypot(u1x, u1y)) : forward;
      const double l2 = p == last && last != first ? firstBack : std::hypot(u2x, u2y);
      forward = l2;
      if (l1 > 1e-9) u1x /= l1, u1y /= l1;
      if (l2 > 1e-9) u2x /= l2, u2y /= l2;
      double bx = u1x + u2x, by = u1y + u2y;
      const double lb = std::hypot(bx, by);
      if (lb > 1e-9) bx *= ExtrusionBevelDepth / lb, by *= ExtrusionBevelDepth / lb;
      const double cross = u1x * u2y - u2x * u1y;
      inset = cross > 0 ? std::array<double, 2>{ProfileAllX[p] + bx, ProfileAllY[p] + by}
                        : std::array<double, 2>{ProfileAllX[p] - bx, ProfileAllY[p] - by};
      ProfileInsetPoints[0][p] = inset[0];
      ProfileInsetPoints[1][p] = inset[1];
    }
  }
  for (int p = 1; p <= ProfileTotalPoints; ++p) {
    ProfileAllX[p] = ProfileInsetPoints[0][p];
    ProfileAllY[p] = ProfileInsetPoints[1][p];
  }
  ReloadCurrentPolygon(false);
}

bool ReserveBuildCapacity() {
  const double t = ProfileTotalPoints, h = ProfileLastPolygon;
  double points = 0;
  if (ProfileEditorVariant == 0) {
    points = SpringMode() ? std::round(t * (double(SpringTurns) * SpringSegments + 1))
                          : t * (ExtrusionSegments + ExtrusionFrontBevel + ExtrusionBackBevel + 1);
  } else {
    points = LatheAngle >= 360 ? t * LatheSegments : t * (LatheSegments + 1);
  }
  const double facets = ProfileEditorVariant == 0 ? 2 * points - 4 + 4 * h : 2 * points + 4 * h;
  if (ObjectReadFromFile || CapacityReserved) return true;
  if (points > 2e9 || facets > 2e9 ||
      !EnsureGeometryCapacity(std::int32_t(points), std::int32_t(std::max(0.0, facets)))) {
    ReportOutOfMemory();
    return false;
  }
  return true;
}

void SetExtrusionBounds() {
  OpenRunningBounds();
  for (int p = 1; p <= ProfileTotalPoints; ++p) WidenRunningBounds(ProfileAllX[p], ProfileAllY[p], 0);
  const int bevels = ExtrusionFrontBevel + ExtrusionBackBevel;
  const double h = (ExtrusionSegments * ExtrusionDepth + bevels * ExtrusionBevelDepth) / 2;
  ObjectBoundsMinZ = -h;
  ObjectBoundsMaxZ = h;
}

namespace {

// The side walls between the S + 1 rings of T points, two facets per
// polygon edge and ring step, at BuildCursor (corners NewPointBase + ring
// place). Written through the arrays' own pointers: a write to one byte
// array may alias any other, which would make the compiler reload every
// array's pointer after it.
void WriteExtrusionWalls(int T, int S) {
  std::int32_t* v1 = FacetV1.data();
  std::int32_t* v2 = FacetV2.data();
  std::int32_t* v3 = FacetV3.data();
  std::uint8_t* edges = FacetEdgeLines.data();
  std::uint8_t* smooth = FacetSmoothOff.data();
  auto* flags = FacetFlags.data();
  const std::int32_t base = NewPointBase;
  std::int32_t f = BuildCursor;
  auto facet = [&](std::int32_t a, std::int32_t b, std::int32_t c, std::uint8_t e) {
    v1[f] = a + base, v2[f] = b + base, v3[f] = c + base;
    edges[f] = e, smooth[f] = 0, flags[f] = 0;
    ++f;
  };
  for (int i = 0; i <= ProfileLastPolygon; ++i) {
    const int first = ProfilePolygonFirst[i];
    const int count = ProfileOpen == 1 ? ProfilePointCount - 1 : ProfilePolygonLast[i] - first + 1;
    const int last = first + count - 1;
    const int closingPlace = ProfilePolygonLast[i];
    for (int r = 1; r <= S; ++r) {
      for (int k = first; k <= last; ++k) {
        const int a = (r - 1) * T + k, b = r * T + k;
        const bool closing = k == closingPlace;
        const int c = closing ? (r - 1) * T + first : a + 1;
        const int d = closing ? r * T + first : b + 1;
        facet(a, b, c, 2);
        facet(b, d, c, 4);
      }
    }
  }
  BuildCursor = f;
}

// The S + 1 ring points of a straight extrusion (taper and twist
// allowed) about centre from BuildCursor on, the rings' z from
// ObjectBoundsMinZ. coordinatesOnly leaves the frame-0 and display
// coordinates unwritten, for a builder that writes them itself once the
// object is whole. Returns the points written.
int WriteStraightRings(const Coords3& centre, int T, int S, bool coordinatesOnly) {
  const int start = BuildCursor;
  double* x = PointX.data();
  double* y = PointY.data();
  double* zs = PointZ.data();
  double* x0 = PointFrame0X.data();
  double* y0 = PointFrame0Y.data();
  double* z0 = PointFrame0Z.data();
  double* xd = PointDisplayX.data();
  double* yd = PointDisplayY.data();
  double* zd = PointDisplayZ.data();
  auto* flags = PointFlags.data();
  const bool untapered = ExtrusionScale == 1;
  const bool twisted = ExtrusionTwist != 0;
  const bool tapering = ExtrusionSegments >= 1 && S > 0;
  int p = start;
  double z = ObjectBoundsMinZ;
  for (int r = 0; r <= S; ++r) {
    const double theta = double(std::lround(ExtrusionTwist * r) % 360) * M_PI / 180;
    const double cosT = std::cos(theta), sinT = std::sin(theta);
    const bool bevelRing = (r == 0 && ExtrusionFrontBevel == 1) || (r == S && ExtrusionBackBevel == 1);
    const double* xs = bevelRing ? ProfileInsetPoints[0].data() : ProfileAllX.data();
    const double* ys = bevelRing ? ProfileInsetPoints[1].data() : ProfileAllY.data();
    for (int k = 1; k <= T; ++k, ++p) {
      double ex = xs[k] - centre[0];
      double ey = ys[k] - centre[1];
      // Without a taper the step is +0 for every finite coordinate and
      // leaves it as it is, so only a taper or a coordinate that is not
      // finite takes it.
      if (tapering && (!untapered || !std::isfinite(ex) || !std::isfinite(ey))) {
        ex -= r * (ex - ex * ExtrusionScale) / S;
        ey -= r * (ey - ey * ExtrusionScale) / S;
      }
      if (twisted) {
        const double tx = cosT * ex + sinT * ey, ty = -sinT * ex + cosT * ey;
        ex = tx, ey = ty;
      }
      const double px = centre[0] + ex, py = centre[1] + ey;
      x[p] = px, y[p] = py, zs[p] = z;
      if (!coordinatesOnly) x0[p] = xd[p] = px, y0[p] = yd[p] = py, z0[p] = zd[p] = z;
      flags[p] = 0;
    }
    const bool bevelStep = (r == 0 && ExtrusionFrontBevel == 1) || (r == S - 1 && ExtrusionBackBevel == 1);
    z += bevelStep ? ExtrusionBevelDepth : ExtrusionDepth;
  }
  BuildCursor = p;
  return p - start;
}

}  // namespace

void BuildExtrusionRings() {
  const int n = ObjectCount;
  const int T = ProfileTotalPoints;
  const int S = ObjectSegments[n];
  WriteExtrusionWalls(T, S);
  if (!ImportBuildActive) {
    const bool open = (ProfileOpen == 1 && (ExtrusionSegments > 0 || SpringMode())) || ProfileFrontCap == 0 ||
                      ProfileBackCap == 0 || S == 0;
    ObjectOpen[n] = open ? 1 : 0;
    ObjectLastFacet[n] = BuildCursor - 1;
    ObjectFacetCount[n] = ObjectLastFacet[n] - ObjectFirstFacet[n] + 1;
  } else {
    ObjectFacetCount[n] = BuildCursor - ObjectFirstFacet[n];
    ObjectLastFacet[n] = BuildCursor - 1;
  }
  if (!ImportBuildActive) ObjectFirstPoint[n] = LastPointBefore(n) + 1;
  BuildCursor = ImportBuildActive ? ObjectLastPoint[n] + 1 : ObjectFirstPoint[n];
  if (SpringMode()) {
    SweepProfileAlongHelix();
    return;
  }
  // A text writes every point's frame-0 and display coordinates itself
  // when it is whole (text_outlines.cpp), and its parts' are not read
  // before then.
  const int written = WriteStraightRings(ObjectCentre[n], T, S, TextBuildActive != 0);
  if (ImportBuildActive) {
    ObjectPointCount[n] += written;
  } else {
    ObjectPointCount[n] = written;
  }
  ObjectLastPoint[n] = ObjectFirstPoint[n] + ObjectPointCount[n] - 1;
}

namespace {

// The walls and rings of a straight, untwisted extrusion of `segments`
// steps written onto the end of object ObjectCount, where a new object
// joined into it afterwards would have had them: the rings about the
// centre of the running bounds (the new object's centre), the object's
// ranges grown by them.
void AppendStraightRings(std::int32_t segments) {
  const int n = ObjectCount;
  const int T = ProfileTotalPoints;
  WriteExtrusionWalls(T, segments);
  const bool open = (ProfileOpen == 1 && ExtrusionSegments > 0) || ProfileFrontCap == 0 ||
                    ProfileBackCap == 0 || segments == 0;
  ObjectOpen[n] = ObjectOpen[n] | (open ? 1 : 0);
  ObjectFacetCount[n] += BuildCursor - 1 - ObjectLastFacet[n];
  ObjectLastFacet[n] = BuildCursor - 1;
  BuildCursor = ObjectLastPoint[n] + 1;
  const Coords3 centre = {(ObjectBoundsMinX + ObjectBoundsMaxX) / 2,
                          (ObjectBoundsMinY + ObjectBoundsMaxY) / 2,
                          (ObjectBoundsMinZ + ObjectBoundsMaxZ) / 2};
  const int written = WriteStraightRings(centre, T, segments, TextBuildActive != 0);
  ObjectPointCount[n] += written;
  ObjectLastPoint[n] += written;
  ObjectChanged[n] = 1;
}

}  // namespace

namespace {

// The extrusion of the profile: as a new object, onto the end of the
// import's object (ImportBuildActive) or, with append, onto the end of
// object ObjectCount as the new object joined into it would lie there.
// True when it built.
bool BuildExtrusion(bool append) {
  BevelInsetIgnored = 0;
  if (!(ProfilePointCount > 2 || ProfileCreatorKind != 0)) return false;
  BeginProfileBuild();
  SaveBuildProfile();
  ProfileBuildOk = 0;
  const bool newObject = !ImportBuildActive && !append;
  const bool capped = ProfileFrontCap == 1 || ProfileBackCap == 1;
  const bool bevelled = ExtrusionFrontBevel == 1 || ExtrusionBackBevel == 1;
  const bool reserved = ImportBuildActive || ReserveBuildCapacity();
  if (reserved && ObjectCount >= MaxObjectCount && newObject) ReportOutOfMemory();
  if (reserved && (ObjectCount < MaxObjectCount || !newObject)) {
    ProfileBuildOk = 1;
    if (ProfileCreatorKind == 0) {
      if ((bevelled || TextBuildActive) && RemoveCollinearPoints()) SaveBuildProfile();
      OrientProfilePolygons();
      if (ProfileReversed) SaveBuildProfile();
      if (capped) {
        if (ProfileLastPolygon > 0 && !BridgeHoles()) ProfileBuildOk = 0;
        if (ProfileBuildOk == 1 && !TextBuildActive) CheckProfileOutline();
      }
      if (ProfileBuildOk == 1 && bevelled) {
        RestoreBuildProfile();
        InsetProfile(true);
        bool insetValid = ProfileLastPolygon == 0 || BridgeHoles();
        if (insetValid) {
          CheckProfileOutline();
          insetValid = ProfileBuildOk == 1;
        }
        ProfileBuildOk = 1;
        if (!insetValid) {
          BevelInsetIgnored = 255;
          if (!TextBuildActive && !ConfirmCrossingBevel()) ProfileBuildOk = 0;
        }
      } else if (ProfileBuildOk == 0) {
        if (ImportBuildActive && ExtrusionSegments > 0) {
          ProfileFrontCap = ProfileBackCap = 0;
          ProfileBuildOk = 1;
        } else {
          ReportInvalidProfile();
        }
      }
    }
  }
  const bool built = ProfileBuildOk == 1;
  if (built) {
    const std::int32_t segments = SpringMode()
                                      ? std::int32_t(std::lround(double(SpringTurns) * SpringSegments))
                                      : ExtrusionSegments + ExtrusionFrontBevel + ExtrusionBackBevel;
    // The caps' back ring follows the object's segment count, which an
    // append lends them for the build.
    std::int32_t lentSegments = 0;
    if (newObject) {
      const int n = ++ObjectCount;
      ResetObjectSlot(n);
      ObjectSegments[n] = segments;
      ObjectFirstFacet[n] = LastFacetBefore(n) + 1;
      NewPointBase = LastPointBefore(n);
      BuildCursor = ObjectFirstFacet[n];
    } else if (append) {
      lentSegments = ObjectSegments[ObjectCount];
      ObjectSegments[ObjectCount] = segments;
      NewPointBase = ObjectLastPoint[ObjectCount];
      BuildCursor = ObjectLastFacet[ObjectCount] + 1;
    }
    // Both caps of one outline, both inset or neither, are the same ears
    // (the outline, its bridges and its ring points alike): the back cap
    // is written from the front cap's.
    const bool backCap = ProfileBackCap == 1 && (ExtrusionSegments > 0 || SpringMode());
    const bool sameEars = ProfileFrontCap == 1 && backCap && ExtrusionFrontBevel == ExtrusionBackBevel;
    static std::vector<CapEar> ears;  // kept for the next build (main thread only)
    if (ProfileFrontCap == 1) {
      RestoreBuildProfile();
      if (ExtrusionFrontBevel == 1 && !BevelInsetIgnored) InsetProfile(false);
      if (ProfileLastPolygon > 0) BridgeHoles();
      TriangulateCap(true, sameEars ? &ears : nullptr);
    }
    if (sameEars) {
      WriteCapFromEars(false, ears);
    } else if (backCap) {
      RestoreBuildProfile();
      if (ExtrusionBackBevel == 1 && !BevelInsetIgnored) InsetProfile(false);
      if (ProfileLastPolygon > 0) BridgeHoles();
      TriangulateCap(false);
    }
    RestoreBuildProfile();
    SetExtrusionBounds();
    if (append) {
      AppendStraightRings(segments);
      ObjectSegments[ObjectCount] = lentSegments;
    } else {
      if (!ImportBuildActive || SpringMode()) SetNewObjectBoxAndAxes();
      BuildExtrusionRings();
      if (!SpringMode() && ExtrusionTwist != 0) {
        ComputeObjectBounds(ObjectCount);
        SetNewObjectBoxAndAxes();
      }
      if (!ImportBuildActive) FinishNewObject();
    }
  }
  // An append restored the saved profile before its rings and only read
  // it since, so giving it back again would change nothing.
  if (append && built && !ProfileBuildFromEditor) {
    ProfileBuildOk = 0;
  } else {
    EndProfileBuild();
  }
  return built;
}

}  // namespace

void BuildExtrudedObject() { BuildExtrusion(false); }

bool AppendExtrusionToLastObject() {
  if (ObjectCount < 1 || ImportBuildActive || SpringMode() || ExtrusionTwist != 0) return false;
  return BuildExtrusion(true);
}

}  // namespace hv
