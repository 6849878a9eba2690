// Drawing helpers of the edit overlays (overlay_pens.h).
#include "edit/overlay_pens.h"

#include "core/scene.h"
#include "edit/edit_overlays.h"
#include "environment/lights.h"
#include "ui/interface_scheme.h"
#include "viewport/axis_projection.h"
#include "viewport/camera_projection.h"
#include "viewport/object_colours.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"

namespace hv::overlay {

// Gives the edit overlays their projection, colours and drawing primitives for the viewport
// numbered in Viewport. The camera test and the region sizes index their tables with that number,
// so it must be set before they are called. In axis views a world point goes through ScreenExact
// and Screen and then to Stroke::Line; in camera views Stroke::CameraLine projects and clips the
// segment itself before drawing it.
bool Camera() { return ViewportRecords[std::size_t(Viewport)].ViewKind == 0; }

// The clamp keeps the table index valid, and a stored number outside 1..ObjectCount is reported as
// 0, meaning no active object.
int ActiveObject() {
  const int a = GroupActiveObject[std::size_t(std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount))];
  return a >= 1 && a <= ObjectCount ? a : 0;
}

Colour InterfaceColour(int n) {
  const auto& c = InterfaceColourBytes[std::size_t(n)];
  return Rgb(c[0], c[1], c[2]);
}

Colour BackgroundColour() {
  const ColourBytes w = WindowColourBytes();
  return Rgb(w[0], w[1], w[2]);
}

int RegionW() { return RegionWidth(DrawRegion[std::size_t(Viewport)]); }
int RegionH() { return RegionHeight(DrawRegion[std::size_t(Viewport)]); }

// mix_ and back_ stay 0 unless the mode was changed here; the destructor reads 0 as nothing to
// restore.
Stroke::Stroke(Handle dc, int style, int width, Colour colour, bool inverted) : dc_(dc) {
  pen_ = CreatePen(style, width, colour);
  old_ = SelectObject(dc, pen_);
  if (inverted) mix_ = SetMixMode(dc, MixNot);
  if (style == PenDot) back_ = SetBackgroundMode(dc, Transparent);
}

Stroke::~Stroke() {
  if (mix_) SetMixMode(dc_, mix_);
  if (back_) SetBackgroundMode(dc_, back_);
  // The old object goes back first, so the pen is no longer selected when it is deleted.
  SelectObject(dc_, old_);
  DeleteObject(pen_);
}

void Stroke::Line(int x1, int y1, int x2, int y2) const {
  // DrawClippedLine takes no device context and is handed it through this global, set again for
  // each line so that strokes on different contexts can alternate.
  CurrentDrawDc = dc_;
  DrawClippedLine(x1, y1, x2, y2);
}

bool Stroke::CameraLine(const Coords3& a, const Coords3& b) const {
  std::int32_t x1, y1, x2, y2;
  if (!ProjectClippedCameraLine(a[0], a[1], a[2], b[0], b[1], b[2], x1, y1, x2, y2)) return false;
  Line(x1, y1, x2, y2);
  return true;
}

std::pair<double, double> ScreenExact(const Coords3& p) {
  double sx = 0, sy = 0;
  ProjectToAxisView(p[0], p[1], p[2], sx, sy);
  return {sx, sy};
}

std::pair<int, int> Screen(const Coords3& p) {
  const auto [sx, sy] = ScreenExact(p);
  // Far beyond any window; the clipped line drawer takes the rest.
  const double limit = 1e9;
  // Clamping comes before rounding so that the result fits an int: 3e12 becomes 1000000000.
  return {int(std::lround(std::clamp(sx, -limit, limit))), int(std::lround(std::clamp(sy, -limit, limit)))};
}

void DrawLabel(Handle dc, const std::pair<int, int>& end, const std::pair<int, int>& other, const char* letter,
               Colour colour) {
  const int c = std::min(UiCharWidth, UiLineHeight);
  // The letter stands on the side facing away from the other end. With c = 8 and end.first = 100,
  // it starts at 102 when the other end is at 40, and at 90 when that is at 160.
  const int x = other.first < end.first ? end.first + 2 : end.first - c - 2;
  const int y = end.second - c / 2;
  const int back = SetBackgroundMode(dc, Transparent);
  const Colour old = SetTextColour(dc, BackgroundColour());
  TextOut(dc, x + 1, y + 1, letter);
  SetTextColour(dc, colour);
  TextOut(dc, x, y, letter);
  SetTextColour(dc, old);
  SetBackgroundMode(dc, back);
}

double PixelsToWorld(const Coords3& p, double pixels) {
  if (Camera()) return pixels * WorldToCamera(p)[2] / ViewportView.FocalFactor;
  return pixels / ViewScale;
}

ArmColours ArmColoursOfKind(int kind) {
  if (kind == 2 || kind == 5) return {AxisColourX, AxisColourZ, AxisColourY};
  if (kind == 3 || kind == 6) return {AxisColourZ, AxisColourY, AxisColourX};
  return {AxisColourX, AxisColourY, AxisColourZ};
}

std::vector<int> SelectedTopObjects() {
  std::vector<int> out;
  const int group = std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount);
  for (int p = 1; p <= ObjectCount; ++p) {
    const int object = ObjectTreeOrder[std::size_t(p)];
    if (object < 1 || object > ObjectCount || ObjectSelectedInGroup[object][std::size_t(group)] != 1) continue;
    // Only the object itself is left out here; the walk goes on into its children, which may be
    // selected on their own.
    if (ObjectKind[object] == KindBackground || IsAmbientOrParallelLight(object)) continue;
    out.push_back(object);
    // Deeper entries that follow belong to this object's branch. For depths 0, 1, 2, 1, 0 with the
    // first taken, the walk resumes at the fifth.
    const int depth = ObjectTreeDepth[0][std::size_t(p)];
    while (p + 1 <= ObjectCount && ObjectTreeDepth[0][std::size_t(p + 1)] > depth) ++p;
  }
  return out;
}

}  // namespace hv::overlay
