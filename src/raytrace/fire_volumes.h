// Fire volumes: a closed cylinder marked as fire is not a surface but a
// flame. Every traced ray collects the intervals in which it passes fire
// cylinders before its hit; each interval is marched through a
// height-dependent flame shape with turbulence and fractal noise, the
// absorbed amount picks an emission colour from the object's colour map,
// and what lies behind is seen through the remaining transparency. Any
// render thread: only the thread's own interval rows are written.
#pragma once

#include "core/scene.h"

namespace hv {

// Fills the thread's interval rows for the ray from o along d up to its hit
// at `distance`, sorted by entry distance; returns their number.
int CollectFireIntervals(int thread, const Coords3& o, double distance, const Coords3& point,
                         const Coords3& d, bool surfaceHit);
// The flame's own light over interval `row` of the thread and the fraction
// of the light behind that passes it. The tracer walks the rows front to
// back, one traced level per row, so that each flame is seen through the
// air in front of it and what lies behind only while enough passes.
Coords3 ShadeFireSegment(int thread, int row, double& transparency);
// The march step of a fire of radius r at quality q: never zero or
// negative, so that every march ends.
double FireMarchStep(double quality, double radius);

}  // namespace hv
