// The primitive generators: each writes a one-polygon profile and calls the
// lathe or extrusion builder, or writes its mesh directly (the grid plane).
// Success is ObjectCount grown by one; the new object is object ObjectCount.
// The analytic kinds (1 sphere, 2 disc, 3 closed cylinder, 4 open cylinder,
// 5 plane, 6 tube) get a coarse display mesh; the renderer traces the exact
// shape from the object's box and axis frame.
#pragma once

#include <cstdint>

namespace hv {

// The open primitive dialog's menu id (the cylinder-cone generator's shape).
inline std::int16_t PrimitiveDialogId = 0;

// Menu ids of the primitives.
enum PrimitiveId : std::int16_t {
  PrimitiveBillboard = 55,
  PrimitiveBox = 121,
  PrimitiveSphere = 122,
  PrimitiveEllipsoid = 123,
  PrimitiveCylinder = 124,
  PrimitiveTube = 125,
  PrimitiveHyperboloid = 126,
  PrimitiveCone = 127,
  PrimitiveTruncatedCone = 128,
  PrimitiveTorus = 129,
  PrimitiveAnalyticSphere = 130,
  PrimitiveAnalyticDisc = 131,
  PrimitiveAnalyticCylinder = 132,
  PrimitiveAnalyticTube = 133,
};

void CreateEllipsoidObject(double rx, double ry, double rz, int n);
void CreateHyperboloidObject(double r1, double r2, double height, int n);
void CreateTorusObject(double ringRadius, double tubeRadius, int n);
// The shape comes from PrimitiveDialogId: cylinder, tube, cone or truncated cone.
void CreateCylinderConeObject(double r1, double r2, double height, int n);
void CreateBoxObject(double width, double height, double depth);
void CreateBillboardObject(double width, double height);
void CreateAnalyticSphere(double radius);
void CreateAnalyticDisc(double radius);
void CreateAnalyticCylinder(double radius, double radius2, double height);
// a x b points over the whole world limit at GridPlaneHeight; the caller
// checks the object limit and reserves the room.
void CreateGridPlaneObject(int a, int b);
inline double GridPlaneHeight = 0;

// The material preview's landscape patch: a closed-flagged mesh of
// PreviewPatchPoints points and PreviewPatchFacets facets, hills on a
// square of twice PreviewPatchHalfWidth standing on the preview floor (y
// from -50), about as wide as the other preview objects; flat
// shading, auto-smooth angle 90. The caller checks the object limit and
// reserves the room.
constexpr int PreviewPatchPoints = 325;
constexpr int PreviewPatchFacets = 578;
constexpr double PreviewPatchHalfWidth = 90;
void LoadPreviewObject();

// The torus cross-section points for n segments: n / 2 held to 3..30 and
// rounded half to even.
int TorusSectionPoints(int n);

}  // namespace hv
