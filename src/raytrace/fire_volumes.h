// Fire volumes: a closed cylinder marked as fire is not a surface but a
// flame. Every traced ray collects the intervals in which it passes fire
// cylinders before its hit; each interval is marched through a
// height-dependent flame shape with turbulence and fractal noise, the
// absorbed amount picks an emission colour from the object's colour map,
// and what lies behind is seen through the remaining transparency. Any
// render thread: only the thread's own interval rows are written.
#pragma once

#include <vector>

#include "core/scene.h"

namespace hv {

// Fills the thread's interval rows for the ray from o along d up to its hit
// at `distance`, sorted by entry distance; returns their number.
int CollectFireIntervals(int thread, const Coords3& o, double distance, const Coords3& point,
                         const Coords3& d, bool surfaceHit);
// The flame's own light over interval `row` of the thread and the fraction
// of the light behind that passes it.
Coords3 ShadeFireSegment(int thread, int row, double& transparency);
// The light of the thread's `count` intervals, front to back, and the
// fraction of what lies behind them that passes all of them. Called right
// after the intervals were collected: the next cast of the thread reuses
// the rows.
void ComposeFireIntervals(int thread, int count, Coords3& emission, double& transmittance);

// One interval as the ray sees it through fog or atmosphere: the flame's
// own light and transparency, and the air between the previous interval's
// entry (the ray's origin for the first) and this one's.
struct FireLayer {
  Coords3 Light{};
  double Transparency = 1;
  double AirOpacity = 0;
  Coords3 AirColour{};
};
// The thread's `count` intervals front to back, each with the air in front
// of it (IntegrateAirCall). Called right after the intervals were collected.
void ShadeFireLayers(int thread, int count, const Coords3& origin, std::vector<FireLayer>& layers);
// What the ray brings back when `behind` lies past the last interval: each
// flame from the back forwards adds its light to what passes it, and the
// air in front of it is blended over the result.
void ComposeFireLayers(const std::vector<FireLayer>& layers, Coords3& behind);
// The march step of a fire of radius r at quality q: never zero or
// negative, so that every march ends.
double FireMarchStep(double quality, double radius);

}  // namespace hv
