// Texture projection: texture coordinates for the facets of one mesh
// object, or of one named group of it, from its rest-state points projected
// onto a plane, a box, a cylinder or a sphere in the object's axis frame (or
// the placement axes of the current material layer). The coordinates go to
// FacetUvA (the object's own mapping) or FacetUvB (a group's), and the
// mapping's bit is set in ObjectUvFlags.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// 0 planar, 1 box, 2 cylindrical, 3 spherical; kept for the run.
inline std::int16_t UvProjectionType = 0;
// The layout: 0..1 (planar, box, spherical), 0..2 (cylindrical).
inline std::int16_t UvProjectionVariant = 0;
// The UV template image: its size, whether a projection sets the height
// from the layout's shape, and whether every edge is drawn.
inline std::int32_t UvTemplateWidth = 512;
inline std::int32_t UvTemplateHeight = 512;
inline std::int16_t UvTemplateAutoSize = 1;
inline std::int16_t UvTemplateAllEdges = 0;

// Projects the mapping of the current type and variant. flags bit 0: an
// internal call (the billboard generator): the active object, slot 0, its
// axis frame, no hierarchy redraw.
void ApplyUVProjection(int flags);

// The projection of one object's group slot n (0 the whole object) in the
// frame whose x axis is along d and z axis along up, with the current type
// and variant; false when no point takes part (nothing changed).
bool ProjectObjectUV(int object, int n, const std::array<double, 3>& d, const std::array<double, 3>& up);

// The height the automatic template size gives for ratio r (width/height):
// width / r rounded, within 1..12000; the height kept when r is not a
// finite positive number.
std::int32_t AutoTemplateHeight(double r);

}  // namespace hv
