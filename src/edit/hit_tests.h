// Point and facet selection with the mouse: the projection that every pick
// of the program shares, the eight hit tests (pick, add, unpick, remove,
// for points and for facets) behind a click or a band, and the wheel's
// stepping of the last picked point or facet in depth.
//
// Positions are pixels in the camera view and world values of the view's
// in-plane pair in axis views (view_mapping.h); s is the view's depth sign,
// -1 in the camera view, and a larger s x depth is nearer the viewer.
// Before a camera-view test the caller loads the view (ComputeViewMatrices
// and SetupViewportProjection of viewport/camera_projection.h).
// Main thread only.
#pragma once

#include <cstdint>

#include "core/scene.h"

namespace hv {

// The view kind of the viewport being picked (0 the camera view).
inline std::int32_t PickViewType = 0;
// Set when a point or facet selection changed.
inline std::uint8_t SelectionUndoWanted = 0;
// The request is a click (else a band).
inline std::uint8_t ClickSelect = 0;
// Set the first time a point or facet pick meets an analytic object; from
// then on the pick and add tests pass such objects silently.
inline std::uint8_t SubSelectionRefused = 0;
// The point-and-facet mode's tool works on the active object only.
inline std::int16_t MeshEditActiveOnly = 0;

// The last click pick, kept for the wheel's stepping.
inline std::int32_t LastPickedPoint = 0;
inline std::int32_t LastPickedFacet = 0;
inline std::int32_t LastPickedObject = 0;
inline std::int32_t LastPickViewType = 1;
inline std::int32_t LastPickDepthSign = -1;
inline std::uint8_t LastPickWasSelect = 1;
inline double LastFacetPickVertical = 0, LastFacetPickHorizontal = 0;
inline std::uint8_t WheelStepping = 0;
inline std::int32_t WheelStepDirection = 0;

// The projection of a position for picking: (horizontal, vertical, depth)
// in the axis views (unmirrored world values), (column, row, depth) in the
// camera view, where false means behind the eye or outside the view cone.
bool ProjectPositionForPick(double x, double y, double z, Coords3& out);
// The same for a point's display position.
bool ProjectPointForPick(int point, Coords3& out);
// The side of (e, f) against the line (a, b)-(c, d): -1, 0 or +1.
int EdgeSideSign(double a, double b, double c, double d, double e, double f);
// Camera view: the ray from the eye along (dx, dy, dz) (camera space) meets
// the facet nearer than best; best becomes the distance.
bool RayHitFacet(int facet, double dx, double dy, double dz, double& best);
// The camera view's pick ray through a pixel (camera space, unit length).
Coords3 PickRayThroughPixel(double column, double row);

// mode 1 points, 2 facets; (a, b, c, d) horizontal minimum, vertical
// maximum, horizontal maximum, vertical minimum in axis views, left, top,
// right, bottom in the camera view; a click at (a, b). The operation is
// NavigateOp: 0 replace (clicks only), 4 add, 1 remove.
void SelectSubElementsByBand(int mode, int s, double a, double b, double c, double d);

void PickPointAtClick(bool add, int s, double h, double v);
void PickFacetAtClick(bool add, int s, double h, double v);
void UnpickPointAtClick(int s, double h, double v);
void UnpickFacetAtClick(int s, double h, double v);
void AddPointsInBand(double a, double b, double c, double d);
void AddFacetsInBand(double a, double b, double c, double d);
void RemovePointsInBand(double a, double b, double c, double d);
void RemoveFacetsInBand(double a, double b, double c, double d);

// The middle button's wheel: exchanges the last picked point or facet for
// the next one in depth (delta > 0 farther, < 0 nearer). True when the
// selection changed.
bool StepLastPickInDepth(int delta);

}  // namespace hv
