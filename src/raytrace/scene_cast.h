// Casting rays into the prepared scene: the facet tests, the walks of the
// two face trees and of the small-object grid, and the per-object dispatch
// to the cell grids and the exact primitives.
//
// Primary rays start at the camera (the origin of render space) and see
// the meshes through the screen-space tree and the other objects through
// their screen rectangles; secondary rays start anywhere and see the big
// meshes through the world-space tree, the rest object by object (or
// through the small-object grid). Every routine writes only the calling
// thread's RayContext, its facet mailbox column and its ray cell masks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/geometry_array.h"
#include "core/scene.h"

namespace hv {

// The object that owns each facet, for the tree walks (render set-up).
inline GeometryArray<std::int16_t> FaceObject;

// Objects that primary rays test by screen rectangle (analytic objects and
// point-sphere meshes), 1-based, and their rectangles: y min, y max, x min,
// x max, two pixels wider than the projection on every side.
inline std::array<std::int16_t, ObjectSlotCount + 1> RenderObjectList{};
inline std::int16_t RenderObjectCount = 0;
inline PerObject<std::array<std::int16_t, 4>> ObjectScreenRect{};
// The same objects by screen cell (a row of ScreenCellColumns pixels), so
// that a pixel's ray looks only at those whose rectangle reaches its cell:
// for the cell of row y and columns from b * ScreenCellColumns, at index
// y * ScreenCellBands + b, the list positions of the objects the camera
// sees whose rectangle holds a pixel of the cell, in list order, at
// ScreenCellEntries[ScreenCellStart[index]] up to
// ScreenCellEntries[ScreenCellStart[index + 1]]. Made with the rectangles;
// a pixel outside the table's ScreenCellRows x ScreenCellWidth (0 x 0 when
// there is none) takes the whole list.
constexpr int ScreenCellColumns = 32;
inline std::vector<std::int32_t> ScreenCellStart;
inline std::vector<std::int16_t> ScreenCellEntries;
inline std::int32_t ScreenCellRows = 0;
inline std::int32_t ScreenCellWidth = 0;
inline std::int32_t ScreenCellBands = 0;

// ---- Facet tests -----------------------------------------------------------

// Corner weights u (corner 3) and v (corner 2) of the point p on facet f
// with plane normal n; false when p lies outside (edges count within 1e-7).
// secondaryOrder picks the edge component for v by the dominant normal
// component, as rays from anywhere need it.
bool FacetCornerWeights(int facet, const Coords3& n, const Coords3& p, bool secondaryOrder,
                        double& u, double& v);

// Whether a facet's plane lies behind the ray or through its origin, where
// `ahead` is the plane's offset less the origin's and s the direction's dot
// product with the normal: then ahead / s is never above zero, and the
// division need not be made.
inline bool PlaneLiesBehind(double ahead, double s) { return s > 0 ? !(ahead > 0) : !(ahead < 0); }

void IntersectFacePrimary(int thread, int object, int facet, const Coords3& d);
void IntersectFaceSecondary(int thread, int object, int facet, const Coords3& o,
                            const Coords3& d);

// ---- Casts -----------------------------------------------------------------

// The unit direction of the camera ray through (column, row).
Coords3 PrimaryRayDirection(double column, double row);
// The camera ray through (column, row) of the image; d, when given, is
// PrimaryRayDirection(column, row).
void CastPrimaryRay(int thread, double column, double row);
void CastPrimaryRay(int thread, double column, double row, const Coords3& d);
// The nearest hit from o along the unit direction d.
void CastSecondaryRay(int thread, const Coords3& o, const Coords3& d);

// Whether the ray meets an axis-aligned node box before the nearest hit.
bool IntersectRayTreeNodeBox(const double* box, const Coords3& o, const Coords3& inverseD,
                             double limit);
void WalkSpaceFaceTree(int thread, std::int32_t node, const Coords3& o, const Coords3& d,
                       const Coords3& inverseD);
bool WalkScreenFaceTree(int thread, std::int32_t node, int x, int y, const Coords3& d);
void IntersectAllObjectsSecondary(int thread, const Coords3& o, const Coords3& d);
void IntersectCandidateObject(int thread, int object, const Coords3& o, const Coords3& d);
void IntersectObjectSecondary(int thread, int object, const Coords3& o, const Coords3& d);

}  // namespace hv
