// Picking whole objects with the mouse: a click selects the object under
// the pointer (the nearest, the other of two overlapping ones on a repeat,
// or one chosen from a depth-sorted pop-up), a Shift or Ctrl band removes
// or adds every object whose centre lies inside it. The rubber band itself,
// drawn inverted while the button is held, is here too.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/scene.h"
#include "edit/view_mapping.h"
#include "platform/window.h"

namespace hv {

// The last axis-view band of object picking in world units, and the last
// camera-view band in pixels (left, top, right, bottom).
inline WorldBand BandWorldRect;
inline std::array<std::int32_t, 4> PickRect{};
// Set while a band loop runs (the mode handlers then ignore the mouse).
inline std::uint8_t BandLoopActive = 0;

// One object under the pointer with its depth (smaller is nearer).
struct PickHit {
  int object = 0;
  double depth = 0;
};

// The click or band of NavigateOp in the window's viewport; the mouse is in
// MouseX, MouseY; a band when the gesture moved (DragMoved) with Shift or
// Ctrl. Records one undo step (general text 77) when the selection changed.
void PickObjectAtMouse(WindowId window);

// The parts, exposed for their tests. The hit list of a click, nearest
// first (equal depths keep the object order); a band's list in object
// order. viewport is the viewport number; (mx, my) the click pixel.
std::vector<PickHit> CollectPickHits(int viewport, bool band, double mx, double my);
// The two-hit rule: which of two entries a plain click takes (0 or 1).
int ChooseOfTwoHits(const std::vector<PickHit>& hits);
// The pop-up of a depth list: its lines (the title first, then "n: name"
// per entry), built item by item so that any character of a name is
// shown as it is.
std::vector<std::string> DepthListLines(const std::vector<PickHit>& hits);
// Shows the pop-up; the chosen entry (0-based) or -1.
int ChooseFromDepthList(const std::vector<PickHit>& hits, WindowId window);
// kind 0 replace, 1 add, 2 remove the object (with its shown descendants
// for 0 and 1, with its ancestors for 2).
void ApplyPickToObject(int kind, int object);
// The facets of the object under the in-plane point of an axis view
// (PickViewType); depth of the front-most one.
bool HitTestFacetsInAxisView(int object, double x, double y, double z, double& depth);
// The camera-view pick ray through the pixel meets the object's display box.
bool RayHitObjectBox(int object, double mx, double my, double& depth);

// ---- The rubber band ---------------------------------------------------------------

// Draws the band inverted from (MouseX, MouseY) to the pointer until the
// buttons are released, kept inside the viewport's drawing region; returns
// the ordered rectangle (left, top, right, bottom).
std::array<std::int32_t, 4> RunBandLoop(WindowId window);
// The band of point and facet selection (mode 1 or 2), or of object
// picking in an axis view (mode 0, into BandWorldRect); sets
// SelectionUndoWanted when a point or facet selection changed.
void SelectByRubberBand(WindowId window, int mode);
// The same after the band: the rectangle handed to the hit tests.
void SelectInPixelRect(int viewport, int mode, const std::array<std::int32_t, 4>& rect);
// The object band of a camera view, into PickRect.
void DragPixelBand(WindowId window);

}  // namespace hv
