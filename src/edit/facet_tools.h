// Facet-level tools of the point and facet mode: flipping facets, flat or
// smooth facets, hidden edges by the angle between facets, and the magnet
// brush that pushes or pulls selected points. Main thread only.
#pragma once

#include <cstdint>

namespace hv {

// 255 once a brush step found an object to work on; the mouse-up of the
// viewports records the stroke's undo step and clears it.
inline std::uint8_t MagnetUsed = 0;

// Reverses every facet (objects level) or every selected facet of the chosen
// plain meshes: first and third corners exchanged with their texture
// coordinates, edge bits 0 and 1 exchanged. True when a facet turned.
bool FlipSelectedFacets();
// FacetSmoothOff := value (0 smooth, 1 flat) on the selected facets of the
// chosen meshes; true when a facet changed.
bool SetFacetSmoothing(std::uint8_t value);
// The On/Off pop-up at a main-window client point: -1 nothing chosen, else
// the item (0 on, 1 off) after it was applied.
int ShowFacetSmoothingMenu(int x, int y);

// The cosine threshold of the angle menu's item for n degrees.
double EdgeAngleThreshold(int degrees);
// The angle pop-up; true when an angle was chosen and an object marked (the
// undo step is then recorded).
bool ShowEdgeAngleMenu(int x, int y);

// One brush step at MagnetPoint with MagnetStrength: radius |s| x 500, push
// 50 s (1 - d / r) along the line from the centre. True when a point moved.
bool ApplyMagnetBrush();

}  // namespace hv
