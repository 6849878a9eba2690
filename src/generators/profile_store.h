// The profile store: the 2D polygons that the extrusion and lathe builders
// turn into meshes, with their point kinds and spline steps, the builder
// parameters and one saved copy per profile-editor variant. The editor
// edits it, the template files save and load it, and every creator of a
// ring mesh fills it and calls a builder.
//
// Point indices start at 1 (element 0 is unused), polygon indices at 0.
// Polygon 0 is the outer outline, polygons 1 and up are its holes. The
// current polygon is held apart in ProfileX/ProfileY; the commit writes it
// back into the stored arrays.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// ---- Capacities ---------------------------------------------------------------

constexpr std::int16_t ProfilePolygonCapacity = 300;               // polygons 0..300
constexpr int ProfilePointBound = 2 * ProfilePolygonCapacity + 999;  // points 0..1599
constexpr std::int32_t ProfilePointLimit = ProfilePointBound - 4;
// The editor keeps a profile below this many curve points; the saved copies
// hold points 1..999.
constexpr int ProfileCurvePointLimit = 999;

using ProfileReals = std::array<double, ProfilePointBound + 1>;
using ProfileBytes = std::array<std::uint8_t, ProfilePointBound + 1>;
using ProfilePolygonIndex = std::array<std::int16_t, ProfilePolygonCapacity + 1>;

// ---- The current polygon ---------------------------------------------------------

inline ProfileReals ProfileX{}, ProfileY{};
// 0 line point, 1 spline point.
inline ProfileBytes ProfilePointKind{};
// Pieces of the curve from a spline point to the next point (3..255).
inline ProfileBytes ProfileSplineSteps{};
inline std::int32_t ProfilePointCount = 0;
inline std::int32_t ProfileCurrentPoint = 0;
inline std::int16_t ProfileCurrentPolygon = 0;

// ---- All polygons ------------------------------------------------------------------

inline ProfileReals ProfileAllX{}, ProfileAllY{};
inline ProfileBytes ProfileAllPointKind{}, ProfileAllSplineSteps{};
inline std::int32_t ProfileTotalPoints = 0;
inline ProfilePolygonIndex ProfilePolygonFirst = [] {
  ProfilePolygonIndex first{};
  first[0] = 1;
  return first;
}();
inline ProfilePolygonIndex ProfilePolygonLast{};
inline std::int16_t ProfileLastPolygon = 0;
// 1: the profile is one open polyline without its closing edge.
inline std::int16_t ProfileOpen = 0;

// ---- Work arrays -------------------------------------------------------------------

inline ProfileReals ProfileWorkX{}, ProfileWorkY{};
// Row 0 point kinds, row 1 spline steps.
inline std::array<ProfileBytes, 2> ProfileWorkBytes{};

// ---- Builder parameters --------------------------------------------------------------

// 0 extrusion (editor state 5), 1 lathe (state 8).
inline std::int16_t ProfileEditorVariant = 0;
inline std::int32_t ExtrusionSegments = 1;
inline double ExtrusionDepth = 10;
inline double ExtrusionScale = 1;
inline double ExtrusionTwist = 0;
inline double ExtrusionBevelDepth = 5;
inline std::int16_t ExtrusionFrontBevel = 0, ExtrusionBackBevel = 0;
inline std::int16_t ProfileFrontCap = 1, ProfileBackCap = 1;
inline std::int16_t LatheSegments = 10;
inline double LatheAngle = 360;
// 0 along z, 1 along the spring helix.
inline std::int16_t ExtrusionSweepMode = 0;
// The kind code of a creator other than the editor; the new object's kind.
inline std::int16_t ProfileCreatorKind = 0;
// 255 while a build comes from the profile editor: the variant copy is
// saved, the splines flattened, and the copy restored afterwards.
inline std::uint8_t ProfileBuildFromEditor = 0;
// 1 while the running build may go on; 0 again when the builder returns.
inline std::int32_t ProfileBuildOk = 0;

// ---- Saved copy per editor variant ------------------------------------------------------

// Header: 0 point count, 1 current polygon, 2 current point, 3/4 bevels
// (extrusion only), 7 total points (0: no profile), 8 last polygon, 9 open,
// 10/11 caps.
struct SavedProfile {
  std::array<std::int16_t, 12> Header{};
  std::array<std::array<double, ProfileCurvePointLimit + 1>, 2> Points{};
  std::array<ProfileBytes, 2> Kinds{};
  ProfilePolygonIndex First{}, Last{};
};
inline SavedProfile ProfileSavedExtrusion = [] {
  SavedProfile saved;
  saved.Header[10] = saved.Header[11] = 1;
  return saved;
}();
inline SavedProfile ProfileSavedLathe;

// ---- Operations ----------------------------------------------------------------------------

// Rebuilds the stored arrays and every polygon range from the current
// polygon and the other stored polygons.
void CommitProfilePolygon();
// Commits, then replaces every spline edge by its curve points. Callers
// save the variant copy first and restore it afterwards. Stops at the
// point bound, so an oversized profile from outside cannot overrun it.
void FlattenProfileSplines();
// The points the profile would have after flattening.
std::int32_t CountProfileCurvePoints();
// Writes the curve points (s - 1 of them for s steps) of the spline edge
// that starts at stored point p of the polygon first..last into x/y from
// index at; returns the number written. kinds and steps are the stored
// point kinds and steps, px/py the coordinates read.
int SplineEdgePoints(const ProfileReals& px, const ProfileReals& py, const ProfileBytes& kinds,
                     const ProfileBytes& steps, int p, int first, int last, bool open,
                     ProfileReals& x, ProfileReals& y, int at);
// Fills the store with one polygon of n points (a creator outside the
// editor): ProfileX/ProfileY 1..n, counts, polygon 0 from 1, line points.
void SetSingleProfilePolygon(const double* x, const double* y, int n);
// Empties the store (no points, one empty polygon).
void ClearProfileStore();
// Makes every point kind 0 or 1 (stored and current points).
void NormaliseProfilePointKinds();

}  // namespace hv
