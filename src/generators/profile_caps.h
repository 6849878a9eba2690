// The 2D polygon steps between the profile store and a ring mesh: collinear
// points removed, polygons oriented (the outline clockwise in the profile's
// y-up coordinates, holes the other way), holes joined into the outline by
// bridge edges, the joined outline checked for crossings and cut into the
// cap triangles by ear clipping (mesh/triangulation.h).
//
// They work in place on the profile store (profile_store.h); the builder
// saves the profile first and restores it afterwards (SaveBuildProfile,
// RestoreBuildProfile). During a build ProfileX/ProfileY with
// ProfilePointCount points hold the working outline.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "generators/profile_store.h"

namespace hv {

// ---- Working data of a build --------------------------------------------------------

// The profile as the builder saved it: points, kinds (row 0) and steps
// (row 1) in ProfileWorkX/ProfileWorkY/ProfileWorkBytes, the polygon ranges
// here, and the counts: 0 ProfilePointCount, 1 ProfileTotalPoints,
// 2 ProfileLastPolygon, 3 ProfileCurrentPolygon.
inline ProfilePolygonIndex ProfileWorkFirst{}, ProfileWorkLast{};
inline std::array<std::int32_t, 4> ProfileWorkCounts{};
// The bevel-inset profile: row 0 x, row 1 y.
inline std::array<ProfileReals, 2> ProfileInsetPoints{};
// 255: the inset outline crosses itself and the user chose to build anyway.
inline std::uint8_t BevelInsetIgnored = 0;
// Per working-outline vertex its position before the ear clipping began.
inline std::array<std::int32_t, ProfilePointBound + 1> CapVertexMap{};
inline std::int16_t CapTriangleCount = 0;
// 255 when OrientProfilePolygons reversed a polygon.
inline std::uint8_t ProfileReversed = 0;

// ---- Steps ----------------------------------------------------------------------------

// Removes points on a straight line between their neighbours from polygons
// of more than three points; true when a point was removed.
bool RemoveCollinearPoints();
// Reverses every polygon whose winding is wrong; sets ProfileReversed.
void OrientProfilePolygons();
// The ear-clipping winding test of ProfileX/ProfileY 1..n (which it
// destroys): true for a clockwise polygon.
bool HasPositiveWinding(int n);
// The same test made anew (HasPositiveWinding keeps the answers for the
// last outlines it was asked about, which a text asks about twice).
bool WindingOfOutline(int n);
// Joins every hole into the outline. False when some hole cannot be reached
// by an allowed bridge (a hole that crosses the outline): the profile is
// then invalid and the caller reports it.
bool BridgeHoles();
// True when the segment (x1, y1)-(x2, y2) may not serve as a bridge against
// the edges of polygons 0..n.
bool BridgeCrossesProfile(int n, double x1, double y1, double x2, double y2);
// ProfileBuildOk = 1 when the working outline does not cross itself, else 0.
void CheckProfileOutline();
// One ear of a cap: its ring points in the order the front cap writes
// them, and which of its edges (A-B, B-C, C-A) the wireframe hides.
struct CapEar {
  int A = 0, B = 0, C = 0;
  bool InnerAB = false, InnerBC = false, InnerCA = false;
};
// Ear-clips the working outline into cap facets at BuildCursor: the front
// cap faces forward, the back cap (on the last ring) backward. The ears
// are also kept in *ears when given.
void TriangulateCap(bool front, std::vector<CapEar>* ears = nullptr);
// Writes a cap at BuildCursor from the ears another cap of the same outline
// and ring points was clipped into: the facets TriangulateCap(front) would
// write for that outline.
void WriteCapFromEars(bool front, const std::vector<CapEar>& ears);
// The profile point number whose coordinates working vertex v holds.
int FindRingPointIndex(bool front, int v);
// True for an edge between the working outline's vertices at places i and
// j before the clipping (profile points a and b) that the wireframe hides:
// a diagonal or a bridge.
bool IsInnerCapEdge(int i, int j, int a, int b);

}  // namespace hv
