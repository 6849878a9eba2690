// The drag of the extrusion depth (extrude_drag.h).
#include "edit/extrude_drag.h"

#include <algorithm>
#include <cmath>

#include "animation/time_bar.h"
#include "core/scene.h"
#include "mesh/facet_extrusion.h"
#include "mesh/mesh_state.h"
#include "ui/alerts.h"
#include "ui/reports.h"
#include "viewport/viewport_redraw.h"

namespace hv {

// The first step creates the extrusion at depth 1; later steps only move the selected facets along
// their normals by the change in depth.
void DragExtrudeDepth(bool firstStep, double dx, double dy) {
  double step;
  if (firstStep) {
    ExtrudeDepth = 1;
    step = 1;
  } else {
    // The larger mouse movement wins, and a tie goes to dy.
    step = std::fabs(dy) >= std::fabs(dx) ? dy : dx;
    const double depth = std::clamp(ExtrudeDepth + step, -999.99, 999.99);
    // The step is taken again from the clamped depth so that geometry and depth agree: 999 plus 5
    // stops at 999.99 and moves 0.99.
    step = depth - ExtrudeDepth;
    ExtrudeDepth = depth;
  }
  // With no inset, a depth of zero is stepped over by 0.1 in the drag's direction.
  if (std::fabs(ExtrudeInset) <= 1e-9 && std::fabs(ExtrudeDepth) <= 1e-9) {
    const double sign = step > 0 ? 1 : step < 0 ? -1 : 0;
    ExtrudeDepth += sign * 0.1;
    step += sign * 0.1;
  }
  InteractiveRedraw = 255;
  if (firstStep) {
    ExtrudeSelectedFacets();
  } else {
    MoveSelectedAlongNormals(step);
    for (int o = 1; o <= ObjectCount; ++o) {
      if (ObjectChanged[o] != 1) continue;
      bool beyond = false;
      for (double v : ObjectBox[o]) beyond = beyond || std::floor(std::fabs(v)) > double(WorldHalfLimit);
      if (!beyond) continue;
      ReportWorldBoundExceeded();
      MoveSelectedAlongNormals(-step);
      break;
    }
    LastErrorCode = 0;
  }
  SetAllViewportRedrawFlags(true);
  RedrawAllViewports();
  InteractiveRedraw = 0;
}

}  // namespace hv
