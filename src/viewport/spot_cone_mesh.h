// The mesh of a volumetric spot light for a render: the light's own points
// and facets become a long cone along its direction before the render, and
// its box marker again afterwards. Both shapes use the light's n points and
// 2 (n - 2) facets; only the display points and facet corners change.
#pragma once

namespace hv {

// For every volumetric spot of the render's light list (IsVolumetricSpot,
// raytrace/render_lights.h): restore 0 builds the cone, 1 the box marker. Nothing unless the render setting for visible
// cones (volumetricLightOn) is set.
void BuildSpotlightConeMeshes(int restore, bool volumetricLightOn);
// The cone: apex at the light, 100000 units long, the opening angle cut
// to 179.9 degrees.
void BuildSpotConeMesh(int light);
// The box marker: rings of four points from the top down.
void BuildLightMarkerBox(int light);

}  // namespace hv
