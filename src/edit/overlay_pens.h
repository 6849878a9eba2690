// Drawing helpers shared by the edit overlays (edit_overlays.cpp and
// tool_overlays.cpp): the viewport being drawn, its projection, one pen per
// stroke, axis labels and the selected-object walk. Main thread only.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/scene.h"
#include "platform/surface.h"

namespace hv::overlay {

// The viewport PrepareOverlayProjection set up.
inline int Viewport = 0;
bool Camera();
int ActiveObject();
Colour InterfaceColour(int n);
inline Colour SelectedObjectColour() { return InterfaceColour(2); }
inline Colour SelectedPointerColour() { return InterfaceColour(6); }
Colour BackgroundColour();
// Width and height of the viewport's drawing region.
int RegionW();
int RegionH();
// The region's smaller side.
inline int RegionMin() { return std::min(RegionW(), RegionH()); }

// One pen (and mix mode) for a stroke, restored afterwards.
class Stroke {
 public:
  Stroke(Handle dc, int style, int width, Colour colour, bool inverted = false);
  ~Stroke();
  Stroke(const Stroke&) = delete;
  Stroke& operator=(const Stroke&) = delete;
  void Line(int x1, int y1, int x2, int y2) const;
  // A camera-space segment, clipped; false when nothing of it is visible.
  bool CameraLine(const Coords3& a, const Coords3& b) const;

 private:
  Handle dc_, pen_, old_;
  int mix_ = 0, back_ = 0;
};

// A world point in the axis view, rounded.
std::pair<int, int> Screen(const Coords3& p);
// The same unrounded (for the tests against the coordinate limit).
std::pair<double, double> ScreenExact(const Coords3& p);

inline Coords3 Add(const Coords3& a, const Coords3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Coords3 Sub(const Coords3& a, const Coords3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Coords3 Scale(const Coords3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline double Length(const Coords3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
// a scaled to the length l (zero stays zero).
inline Coords3 ScaledTo(const Coords3& a, double l) {
  const double n = Length(a);
  return n > 0 ? Scale(a, l / n) : Coords3{0, 0, 0};
}

// The letter beside the projected end `end`, `other` being the axis's
// other end: its shadow in the background colour, then the letter.
void DrawLabel(Handle dc, const std::pair<int, int>& end, const std::pair<int, int>& other, const char* letter,
               Colour colour);

// A world length of `pixels` at the world point p: pixels / ViewScale in
// axis views, pixels x depth / focal factor in camera views.
double PixelsToWorld(const Coords3& p, double pixels);

// The colours of the horizontal and vertical screen directions and of the
// third axis in an axis view of the kind.
struct ArmColours {
  Colour horizontal, vertical, third;
};
ArmColours ArmColoursOfKind(int kind);

// The topmost selected objects of each branch of the hierarchy list, in list
// order, without ambient and parallel lights and the background.
std::vector<int> SelectedTopObjects();

}  // namespace hv::overlay
