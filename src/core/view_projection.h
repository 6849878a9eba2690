// The perspective projection of a view and its cone: one record for the
// image being traced and the camera view being drawn, the tests of a point
// against the cone, the crossing of a segment with one of its planes, the
// clipping of a segment and of a convex polygon, and the projection of a
// camera-space point to a pixel.
//
// Camera space: the eye at the origin looking along +z, x to the right, y
// up. The five planes of the cone, numbered as every test and clipper here
// numbers them: 1 top (y = z sy), 2 right (x = z sx), 3 bottom (-y = z sy),
// 4 left (-x = z sx), 5 near (z = 1).
//
// Threads: everything here reads only its arguments, so the render's and
// the views' workers may call it at once on a record that stays still
// while they run.
#pragma once

#include <array>
#include <cstdint>

#include "core/scene.h"

namespace hv {

// ---- The record ----------------------------------------------------------------------

// A perspective view: a unit of x / z and y / z is FocalFactor pixels from
// the centre, and the cone's half-tangents put its sides on the edges of
// the pixel rectangle.
struct ViewProjection {
  double FocalFactor = 1000;  // pixels per unit of x / z and y / z
  std::int16_t ProjectionCentreX = 0;
  std::int16_t ProjectionCentreY = 0;
  double ViewConeSlopeX = 1;  // width / (2 f)
  double ViewConeSlopeY = 1;  // height / (2 f)
  // The image's pixel rectangle: x min, x max, y min, y max.
  std::array<std::int16_t, 4> DrawRegion{0, 0, 0, 0};
};

// ---- Point tests -----------------------------------------------------------------------

// 0 inside (the side planes with a 0.001 tolerance, z at least 1.001),
// else the code of the first failing test: 1 (top or bottom), 2 (left or
// right), 5 (near). A point with no defined depth (z not a number) is
// outside the near plane.
std::int16_t ViewConeOutcode(const ViewProjection& view, double x, double y, double z);
// 0 on the inner side of the one plane (no tolerance on the sides), else
// the plane's number; other plane numbers give 0.
std::int16_t ClipTestAgainstPlane(const ViewProjection& view, int plane, double x, double y, double z);

// ---- Crossings and segments ------------------------------------------------------------

// Parameter t of the crossing of a -> b with plane 1..5; false for any
// other plane and when the segment runs parallel to the plane within 1e-9.
bool ConePlaneCrossing(const ViewProjection& view, int plane, const Coords3& a, const Coords3& b, double& t);
// The crossing point a + t (b - a) into `at`, which keeps its value when
// there is none.
bool ConePlaneCrossingPoint(const ViewProjection& view, int plane, const Coords3& a, const Coords3& b,
                            Coords3& at);

enum class SegmentClip { Hidden, Inside, Clipped };
// Clips the segment to the cone in place: an end outside is moved onto each
// plane it lies outside of, in plane order. Hidden when nothing of it is in
// front of the near plane and inside the sides.
SegmentClip ClipSegmentToViewCone(const ViewProjection& view, Coords3& a, Coords3& b);

// ---- Polygons ------------------------------------------------------------------------------

// A convex polygon being clipped, with two sets of values carried at its
// corners (the render carries corner normals and texture coordinates, the
// shaded views corner colours and texture coordinates) and its edge mask.
// Three corners and one more a plane: nine are enough.
struct ClipPolygon {
  int Count = 0;
  double X[9], Y[9], Z[9];
  double Carry3[9][3];
  double Carry2[9][2];
  // Bit k: the edge from corner k to k + 1 (the last closes the polygon)
  // is not drawn. What is left of an edge keeps its bit; an edge the clip
  // makes along a plane gets it.
  std::uint8_t EdgeMask = 0;
};

// Sutherland-Hodgman over the planes 1..5 in place: the carried values are
// interpolated at each crossing, and a corner made on the near plane lies
// at z = 1 exactly. False (Count 0) when fewer than three corners remain.
bool ClipPolygonToViewCone(const ViewProjection& view, ClipPolygon& polygon);

// ---- Projection ------------------------------------------------------------------------------

// The direction (not of unit length) from the eye through the pixel
// (column, row): (column - centre x, centre y - row, f). Each caller
// normalises it as its sums need.
Coords3 PixelRayDirection(const ViewProjection& view, double column, double row);

// The pixel of a camera-space point (z > 0): each coordinate rounded to the
// nearest integer (halves to even), then the centre added.
void ProjectToScreen(const ViewProjection& view, const Coords3& p, std::int32_t& sx, std::int32_t& sy);

}  // namespace hv
