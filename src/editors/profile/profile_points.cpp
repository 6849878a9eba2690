// The profile editor's point edits (profile_viewport.h): every change the
// mouse and the panel make to the points of the profile store.
#include <algorithm>
#include <cmath>

#include "editors/profile/profile_editor.h"
#include "editors/profile/profile_viewport.h"
#include "generators/profile_store.h"
#include "ui/gesture_state.h"
#include "ui/reports.h"

namespace hv {

namespace {

// The mouse x as the variant reads it: in the lathe variant a position left
// of the axis counts as its mirror image on the right.
int VariantMouseX(int mx) {
  // With the axis at column 200, a lathe click at 150 is read as 250, so both sides of the axis
  // edit the same half of the outline.
  if (ProfileEditorVariant == 1 && mx < ProfileOriginX) return 2 * ProfileOriginX - mx;
  return mx;
}

double ToProfileX(int mx) { return double(mx - ProfileOriginX); }
// Screen rows grow downwards while profile y grows upwards, so the subtraction is reversed
// compared with x. One pixel is one profile unit.
double ToProfileY(int my) { return double(ProfileOriginY - my); }

// The first stored point (in index order) within the pick radius, else 0.
int FindStoredPointNear(double px, double py) {
  // The search runs over the store, not the working copy of the current polygon, so it finds a
  // point where the last commit left it. The second bound keeps the index inside the arrays.
  for (int i = 1; i <= ProfileTotalPoints && i <= ProfilePointBound; ++i)
    if (std::hypot(ProfileAllX[i] - px, ProfileAllY[i] - py) <= ProfilePickRadius) return i;
  return 0;
}

void RefreshEditor() {
  // The redraw comes first because it commits the working copy to the store, which the panel then
  // reads.
  RedrawProfileEditor();
  UpdateProfilePanel();
}

// Snaps one coordinate to the nearest grid line (the truncating remainder
// keeps the sign of the dividend, as the column arithmetic expects).
int SnapCoordinate(int m, int origin, int low, int high, bool downwards) {
  // A spacing below 1 would make the remainders divide by zero.
  const int s = std::max(1, ProfileGridSpacing);
  // Distance from the low edge to the first grid line. With origin 203 and spacing 10 it is 3, so
  // 47 (remainder 4) snaps to 43 and 49 (remainder 6) to 53. An exact half goes to the lower line.
  const int offset = (origin - low) % s;
  const int h = (m - low - offset) % s;
  if (h > s / 2) m = m + s - h;
  else m = m - h;
  // Rounding near an edge can land on a line outside the client area, so one spacing is taken
  // back. With high 99, spacing 10 and offset 3, position 99 first becomes 103 and then 93.
  if (!downwards) {
    if (m < low) m += s;
    else if (m > high) m -= s;
  } else {
    if (m > high) m -= s;
    else if (m < low) m += s;
  }
  return m;
}

}  // namespace

// Takes client pixels and returns profile units. The origin and client size must be current, so
// callers run UpdateProfileOrigin first.
void SnapToProfileGrid(int mx, int my, double* px, double* py) {
  const int right = std::max(0, ProfileClientWidth - 1), bottom = std::max(0, ProfileClientHeight - 1);
  mx = SnapCoordinate(mx, ProfileOriginX, 0, right, false);
  my = SnapCoordinate(my, ProfileOriginY, 0, bottom, true);
  *px = ToProfileX(mx);
  *py = ToProfileY(my);
}

bool SelectProfilePoint(int n) {
  // Edits in the working copy must reach the store before another polygon is loaded over them, and
  // n is an index into that store.
  CommitProfilePolygon();
  int polygon = 0;
  // An empty polygon has its last index one below its first, so it matches no n. An n outside
  // every range falls back to polygon 0.
  for (int c = 0; c <= ProfileLastPolygon; ++c)
    if (n >= ProfilePolygonFirst[c] && n <= ProfilePolygonLast[c]) {
      polygon = c;
      break;
    }
  const int first = ProfilePolygonFirst[polygon];
  if (polygon == ProfileCurrentPolygon) {
    ProfileCurrentPoint = n - first + 1;
    return true;
  }
  // A polygon with one or two points may not be left. The selection stays as it was and the press
  // is ended; an empty polygon may be left.
  if (ProfilePointCount == 1 || ProfilePointCount == 2) {
    ReportPolygonTooFewPoints();
    ViewportPressActive = 0;
    return false;
  }
  ProfileCurrentPoint = n - first + 1;
  // Leaving an empty polygon in the last slot drops that slot. Once a single polygon remains the
  // open gadget is enabled again, except for an extrusion with no segments.
  if (ProfilePointCount == 0 && ProfileCurrentPolygon == ProfileLastPolygon && ProfileLastPolygon > 0) {
    --ProfileLastPolygon;
    if (ProfileLastPolygon == 0 && !(ProfileEditorVariant == 0 && ExtrusionSegments == 0))
      SetProfilePanelEnabled(ProfileCmdOpen, true);
  }
  ProfileCurrentPolygon = std::int16_t(polygon);
  const int last = ProfilePolygonLast[polygon];
  int count = 0;
  // Store indices become working indices from 1: a polygon stored at 5..8 is loaded into 1..4.
  for (int p = first; p <= last && count < ProfilePointBound; ++p) {
    ++count;
    ProfileX[count] = ProfileAllX[p];
    ProfileY[count] = ProfileAllY[p];
    ProfilePointKind[count] = ProfileAllPointKind[p];
    ProfileSplineSteps[count] = ProfileAllSplineSteps[p];
  }
  ProfilePointCount = count;
  return true;
}

// Inserts after the current point, in the working copy only; the caller's redraw commits it. The
// origin must already be up to date.
void AddProfilePoint() {
  double px = ToProfileX(VariantMouseX(MouseX)), py = ToProfileY(MouseY);
  // A spline point uses up as many curve points as it has steps, a line point one. Landing exactly
  // on the curve-point limit is still allowed.
  const int weight = ProfileNewPointKind == 1 ? ProfileNewSplineSteps : 1;
  if (CountProfileCurvePoints() + weight >= ProfileCurvePointLimit + 1 ||
      ProfileTotalPoints + 1 > ProfilePointLimit) {
    ReportProfilePointLimit();
    ViewportPressActive = 0;
    return;
  }
  if (ProfileSnapOn) SnapToProfileGrid(VariantMouseX(MouseX), MouseY, &px, &py);
  ++ProfilePointCount;
  ++ProfileTotalPoints;
  // The current index moves on first and so names the new slot. With 4 points and point 2 current,
  // the new one becomes 3 and the old 3 and 4 move to 4 and 5. In an empty polygon 0 becomes 1.
  ++ProfileCurrentPoint;
  for (int p = ProfilePointCount; p > ProfileCurrentPoint; --p) {
    ProfileX[p] = ProfileX[p - 1];
    ProfileY[p] = ProfileY[p - 1];
    ProfilePointKind[p] = ProfilePointKind[p - 1];
    ProfileSplineSteps[p] = ProfileSplineSteps[p - 1];
  }
  const int c = ProfileCurrentPoint;
  ProfileX[c] = px;
  ProfileY[c] = py;
  ProfilePointKind[c] = std::uint8_t(ProfileNewPointKind == 1 ? 1 : 0);
  ProfileSplineSteps[c] = ProfileNewPointKind == 1 ? ProfileNewSplineSteps : 0;
}

void PickOrAddProfilePoint() {
  UpdateProfileOrigin();
  const int mx = VariantMouseX(MouseX);
  double px = ToProfileX(mx), py = ToProfileY(MouseY);
  int found = FindStoredPointNear(px, py);
  // A click that misses every point may still snap onto one. Searching again from the snapped
  // position selects that point instead of adding a duplicate on it.
  if (found == 0 && ProfileSnapOn) {
    SnapToProfileGrid(mx, MouseY, &px, &py);
    found = FindStoredPointNear(px, py);
  }
  if (found != 0) SelectProfilePoint(found);
  else AddProfilePoint();
  RefreshEditor();
}

void MoveProfilePointToMouse() {
  if (ProfileCurrentPoint < 1 || ProfileCurrentPoint > ProfilePointCount) return;
  UpdateProfileOrigin();
  // Clamping comes before mirroring, so a drag beyond the window keeps the point within the
  // visible area.
  const int mx = VariantMouseX(std::clamp<int>(MouseX, 0, std::max(0, ProfileClientWidth - 1)));
  const int my = std::clamp<int>(MouseY, 0, std::max(0, ProfileClientHeight - 1));
  double px = ToProfileX(mx), py = ToProfileY(my);
  if (ProfileSnapOn) SnapToProfileGrid(mx, my, &px, &py);
  // A closed profile refuses a position that a stored point already holds exactly. The moved point
  // itself counts too, so a drag that stays on one spot causes no redraw.
  if (ProfileOpen == 0) {
    for (int i = 1; i <= ProfileTotalPoints && i <= ProfilePointBound; ++i)
      if (ProfileAllX[i] == px && ProfileAllY[i] == py) return;
  }
  ProfileX[ProfileCurrentPoint] = px;
  ProfileY[ProfileCurrentPoint] = py;
  RefreshEditor();
}

void DeleteProfilePoint() {
  if (ProfilePointCount <= 0) return;
  // While other polygons exist, the first one may not fall below three points.
  if (ProfileLastPolygon > 0 && ProfileCurrentPolygon == 0 && ProfilePointCount <= 3) {
    ReportPointDeleteRefused();
    return;
  }
  CommitProfilePolygon();
  const int c = std::clamp<int>(ProfileCurrentPoint, 1, ProfilePointCount);
  for (int p = c; p < ProfilePointCount; ++p) {
    ProfileX[p] = ProfileX[p + 1];
    ProfileY[p] = ProfileY[p + 1];
    ProfilePointKind[p] = ProfilePointKind[p + 1];
    ProfileSplineSteps[p] = ProfileSplineSteps[p + 1];
  }
  --ProfilePointCount;
  --ProfileTotalPoints;
  // The point before the deleted one becomes current, and deleting the first wraps to the new
  // last: removing point 1 of 5 selects 4. With two points left it is always 2, so the next click
  // appends.
  if (ProfilePointCount == 2) ProfileCurrentPoint = 2;
  else if (ProfilePointCount == 0) ProfileCurrentPoint = 0;
  else ProfileCurrentPoint = c > 1 ? c - 1 : ProfilePointCount;

  const int current = ProfileCurrentPolygon;
  if (ProfilePointCount == 0 && ProfileLastPolygon > 0) {
    // The emptied polygon's slot goes: the later polygons move down one slot
    // (their stored points by the removed size), and the last slot becomes
    // the new empty current polygon.
    const int removed = ProfilePolygonLast[current] - ProfilePolygonFirst[current] + 1;
    const int from = ProfilePolygonLast[current] + 1;
    // ProfileTotalPoints is already lowered, so adding the removed size reaches the old end of the
    // store. Going upwards reads each point before its place is overwritten.
    for (int p = from; p <= ProfileTotalPoints + removed && p <= ProfilePointBound; ++p) {
      const int to = p - removed;
      ProfileAllX[to] = ProfileAllX[p];
      ProfileAllY[to] = ProfileAllY[p];
      ProfileAllPointKind[to] = ProfileAllPointKind[p];
      ProfileAllSplineSteps[to] = ProfileAllSplineSteps[p];
    }
    // With ranges 1..4, 5..5 and 6..9 and the middle one emptied, slot 1 becomes 5..8 and slot 2
    // the empty range 9..8.
    for (int k = current; k < ProfileLastPolygon; ++k) {
      ProfilePolygonFirst[k] = std::int16_t(ProfilePolygonFirst[k + 1] - removed);
      ProfilePolygonLast[k] = std::int16_t(ProfilePolygonLast[k + 1] - removed);
    }
    const int last = ProfileLastPolygon;
    ProfileCurrentPolygon = std::int16_t(last);
    ProfilePolygonFirst[last] = std::int16_t(last > 0 ? ProfilePolygonLast[last - 1] + 1 : 1);
    ProfilePolygonLast[last] = std::int16_t(ProfilePolygonFirst[last] - 1);
    ProfilePointCount = 0;
    ProfileCurrentPoint = 0;
  } else {
    --ProfilePolygonLast[current];
  }
  RefreshEditor();
}

void StepProfileCurrentPoint(int next) {
  if (ProfilePointCount < 2) return;
  // Stepping wraps at both ends, so from the last point forward leads to 1 and from 1 backward
  // leads to the last.
  if (next) ProfileCurrentPoint = ProfileCurrentPoint >= ProfilePointCount ? 1 : ProfileCurrentPoint + 1;
  else ProfileCurrentPoint = ProfileCurrentPoint <= 1 ? ProfilePointCount : ProfileCurrentPoint - 1;
  RefreshEditor();
}

void StartProfilePolygon() {
  if (ProfilePointCount == 0) return;
  if (ProfilePointCount < 3) {
    ReportPolygonTooFewPoints();
    return;
  }
  if (ProfileLastPolygon >= ProfilePolygonCapacity) return;
  // The commit has to precede the reading of the last polygon's end index, from which the new
  // range starts.
  CommitProfilePolygon();
  ++ProfileLastPolygon;
  const int last = ProfileLastPolygon;
  ProfileCurrentPolygon = std::int16_t(last);
  // The new slot follows the last polygon, whichever was current. After a range ending at 4 it
  // starts as 5..4, which marks it as empty.
  ProfilePolygonFirst[last] = std::int16_t(ProfilePolygonLast[last - 1] + 1);
  ProfilePolygonLast[last] = std::int16_t(ProfilePolygonFirst[last] - 1);
  ProfileCurrentPoint = 0;
  ProfilePointCount = 0;
  UpdateProfilePanel();
}

void ClearProfile() {
  ClearProfileStore();
  ProfileCurrentPoint = 0;
  SetProfilePanelEnabled(ProfileCmdOpen, !(ProfileEditorVariant == 0 && ExtrusionSegments == 0));
  // Further polygons can be started only while the profile is closed.
  SetProfilePanelEnabled(ProfileCmdNewPolygon, ProfileOpen == 0);
  RefreshEditor();
}

void DropEmptyCurrentPolygon() {
  if (ProfilePointCount != 0 || ProfileLastPolygon == 0 || ProfileTotalPoints == 0) return;
  // Selecting the last stored point makes SelectProfilePoint drop the empty slot and load the
  // polygon that owns the point.
  SelectProfilePoint(ProfileTotalPoints);
  RefreshEditor();
}

}  // namespace hv
