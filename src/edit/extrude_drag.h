// The drag of the extrusion depth in the point and facet mode: each step
// extrudes or pushes the caps (mesh/facet_extrusion.h) and redraws the
// viewports. Main thread only.
#pragma once

namespace hv {

// One drag step: the first extrudes with depth 1, later ones push the caps
// by the mouse movement (screen units over the axis zoom), taken back at
// the world bound. dx and dy: the mouse movement in view units (right and
// up positive).
void DragExtrudeDepth(bool firstStep, double dx, double dy);

}  // namespace hv
