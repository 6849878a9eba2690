// Motion paths (motion_paths.h).
//
// Contents: the path's points / the segment walk / axis views / camera
// views / the tree walks
#include "viewport/motion_paths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "animation/evaluation.h"
#include "animation/interpolation.h"
#include "animation/keys.h"
#include "animation/rest_frame.h"
#include "core/curves.h"
#include "core/frames.h"
#include "core/numbers.h"
#include "core/tree_rows.h"
#include "environment/lights.h"
#include "platform/surface.h"
#include "viewport/axis_projection.h"
#include "viewport/camera_projection.h"
#include "viewport/display_options.h"
#include "viewport/gl_draw.h"
#include "viewport/object_colours.h"
#include "viewport/opengl.h"
#include "viewport/overlays.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Draws the path an object takes through its position keys: a square at each key, lines between
// them and dots for the frames. DrawMotionPaths and DrawMotionPathsCameraView choose the objects
// in tree order and hand each to BuildMotionPath. That has ComputeMotionPath fill the shared
// KeyPathPoints, then calls the drawer for the current kind of view. Both drawers run
// WalkMotionPath, which works out segments and dots and leaves the drawing to a PathPen.
// KeyPathPoints holds one object's path at a time, so a path must be drawn before the next is
// computed.
bool ShownInCurrentGroup(int o) {
  const int g = CurrentObjectGroup;
  return g >= 1 && g <= ObjectGroupCount && ObjectShownInGroup[std::size_t(o)][std::size_t(g)] == 1;
}

bool SelectedInCurrentGroup(int o) {
  const int g = CurrentObjectGroup;
  // Groups count from 1, so a current group out of range makes the object count as not selected.
  return g >= 1 && g <= ObjectGroupCount && ObjectSelectedInGroup[std::size_t(o)][std::size_t(g)] == 1;
}

bool HiddenInViews(int o) { return ObjectRecords[std::size_t(o)].HiddenInViewportRender != 0; }

// The key tables are indexed by object number less one. The count leaves out key 0, which can be
// read as well, so the keys run from 0 to this number.
int PositionKeyCount(int object) {
  const int index = object - 1;
  return index >= 0 && index <= KeyObjectIndexMax ? KeyCount[0][std::size_t(index)] : 0;
}

int KeyFrameOf(int object, int key) { return ReadKeyHeader(0, object - 1, key).Frame; }

}  // namespace

// ---- The path's points ------------------------------------------------------------------

bool ObjectHasMotionPath(int object) {
  if (object < 1 || object >= ObjectSlotCount) return false;
  const int keys = PositionKeyCount(object);
  if (keys < 1) return false;
  // A single key at frame 1 gives one point and nothing to join it to. A single key at a later
  // frame gives two points, key 0 and key 1.
  return !(keys == 1 && KeyFrameOf(object, 1) == 1);
}

// Returns the number of points and sets firstKey to the key that point 0 stands for. Three keys
// with the first at frame 1 give firstKey 1 and 3 points; with the first at frame 10, key 0 is put
// in front and there are 4.
int ComputeMotionPath(int object, int& firstKey) {
  firstKey = 0;
  if (object < 1 || object >= ObjectSlotCount) return 0;
  const int keys = PositionKeyCount(object);
  if (keys >= 1 && KeyFrameOf(object, 1) == 1) firstKey = 1;
  const int count = keys - firstKey + 1;
  if (count < 1) return 0;
  // The buffer grows but is not cut back here, so its size says nothing about the current path:
  // use the returned count.
  if (KeyPathPoints.size() < std::size_t(count)) KeyPathPoints.resize(std::size_t(count));
  MatrixTable m;
  RestToWorldMatrix(object, m);
  const Coords3& origin = ObjectRestAxisFrame[std::size_t(object)][6];
  for (int k = firstKey; k <= keys; ++k) {
    // A key's position is taken as an offset in the rest frame: the matrix turns it into world
    // axes, and the rest origin is added afterwards.
    const Coords3 p = RowTimes(ReadPositionKey(object - 1, k).Position, m);
    KeyPathPoints[std::size_t(k - firstKey)] = {origin[0] + p[0], origin[1] + p[1], origin[2] + p[2]};
  }
  // The last argument is the index of the last point, not the number of points.
  ApplyAncestorScaleToPath(ListPositionOfObject(object), object, count - 1);
  return count;
}

void ApplyAncestorScaleToPath(int position, int object, int last) {
  (void)object;
  // At frame 0, or for an object without a place in the list, the points stay as they were
  // computed.
  if (CurrentFrame == 0 || position < 1) return;
  std::vector<int> ancestors;  // parent first
  for (int p = ParentListPosition(position); p >= 1; p = ParentListPosition(p)) {
    ancestors.push_back(ObjectTreeOrder[std::size_t(p)]);
    if (ancestors.size() > std::size_t(HierarchyPositionMax)) break;  // a broken tree never loops
  }
  Coords3 shift{0, 0, 0};
  // The list has the parent first, so counting down starts at the root. The order matters: the
  // shift used for an ancestor's centre is built up from the scales above it.
  for (std::size_t k = ancestors.size(); k-- > 0;) {
    const int a = ancestors[k];
    Coords3 base, now;
    if (!AnimatedScaleAtFrame(a, base, now)) continue;
    MatrixTable s;
    // The scale is taken relative to the base value: a base of 2 that is now 3 scales the path by
    // 1.5 on that axis.
    BuildScaleMatrixInObjectFrame(a, now[0] / base[0], now[1] / base[1], now[2] / base[2], s);
    const Coords3& centre0 = ObjectAxisFrame[std::size_t(a)][6];
    const Coords3 c{centre0[0] + shift[0], centre0[1] + shift[1], centre0[2] + shift[2]};
    auto scaled = [&](const Coords3& p) {
      const Coords3 d = RowTimes({p[0] - c[0], p[1] - c[1], p[2] - c[2]}, s);
      return Coords3{c[0] + d[0], c[1] + d[1], c[2] + d[2]};
    };
    for (int i = 0; i <= last; ++i) KeyPathPoints[std::size_t(i)] = scaled(KeyPathPoints[std::size_t(i)]);
    if (k > 0) {
      const Coords3& lower = ObjectAxisFrame[std::size_t(ancestors[k - 1])][6];
      const Coords3 moved = scaled(lower);
      for (int j = 0; j < 3; ++j) shift[j] += moved[j] - lower[j];
    }
  }
}

namespace {

// ---- The segment walk -------------------------------------------------------------------

// What a view does with the walk's pieces, in the space of the points
// handed over.
struct PathPen {
  virtual ~PathPen() = default;
  // Called once for each point, before the line that leads to it from the point before.
  virtual void Mark(const Coords3& p) = 0;
  virtual void Line(const Coords3& a, const Coords3& b) = 0;
  // A frame dot on a straight segment, at w of the way from a to b.
  virtual void StraightDot(const Coords3& a, const Coords3& b, double w) = 0;
  // This gets a finished position, while StraightDot gets both ends and a weight, so that a pen
  // can choose the space in which it interpolates.
  virtual void CurveDot(const Coords3& p) = 0;
};

// Points 0..last of `points`, point i being key firstKey + i. Straight
// segments get frame dots 1..F (axis views, the last on the key) or 1..F-1
// (camera views).
void WalkMotionPath(int object, const Coords3* points, int last, bool startsAtKey1, int firstKey, bool dotOnKey,
                    PathPen& pen) {
  const int index = object - 1;
  for (int i = 0; i <= last; ++i) {
    pen.Mark(points[i]);
    if (i == 0) continue;
    const int j = firstKey + i;
    const PositionKey& earlier = ReadPositionKey(index, j - 1);
    const PositionKey& later = ReadPositionKey(index, j);
    // The segment leaves the earlier key with that key's second ease value and reaches the later
    // key with its first. Eases and spline amounts are percentages: 50 becomes 0.5.
    const double e1 = earlier.Ease[1] * 0.01, e2 = later.Ease[0] * 0.01;
    const double s1 = earlier.PathSpline * 0.01, s2 = later.PathSpline * 0.01;
    int frames = later.Frame - earlier.Frame;
    // A path that starts at key 0 counts one frame less in its first segment: if key 0 stands at
    // frame 0 and key 1 at frame 10, the segment has 9 frames.
    if (i == 1 && !startsAtKey1) --frames;
    const Coords3& a = points[i - 1];
    const Coords3& b = points[i];
    // With only two points there are no neighbours to bend the curve, so the spline amounts are
    // ignored and the segment is straight.
    if ((s1 == 0 && s2 == 0) || last < 2) {
      pen.Line(a, b);
      // A segment of 10 frames gets 10 dots in an axis view and 9 in a camera view.
      const int dots = dotOnKey ? frames : frames - 1;
      for (int f = 1; f <= dots; ++f) pen.StraightDot(a, b, EaseProfile(f == 1, e1, e2, f, frames));
      continue;
    }
    // At the ends of the path the missing neighbour is replaced by the end point itself. With last
    // = 3, segment 1 uses point 0 twice and segment 3 uses point 3 twice.
    const Coords3& p0 = points[std::clamp(i - 2, 0, last)];
    const Coords3& p3 = points[std::clamp(i + 1, 0, last)];
    Coords3 previous = a;
    // Ends that coincide on all three axes get no samples or dots, only the closing line below.
    const bool apart = std::fabs(a[0] - b[0]) >= 1e-7 || std::fabs(a[1] - b[1]) >= 1e-7 || std::fabs(a[2] - b[2]) >= 1e-7;
    if (apart) {
      for (int f = 1; f <= frames - 1; ++f) {
        const double w = EaseProfile(f == 1, e1, e2, f, frames);
        // The share of curve against straight line slides from the earlier key's amount to the
        // later one's. With s1 = 1, s2 = 0 and w = 0.25, the sample is 0.75 curve and 0.25
        // straight.
        const double blend = s2 * w + s1 * (1 - w);
        const double w2 = w * w, w3 = w2 * w;
        Coords3 sample{};
        for (int c = 0; c < 3; ++c)
          sample[c] = blend * CatmullRomValue(w, w2, w3, p0[c], a[c], b[c], p3[c]) + (1 - blend) * (a[c] + w * (b[c] - a[c]));
        pen.CurveDot(sample);
        pen.Line(previous, sample);
        previous = sample;
      }
    }
    // Closes the curve on the key. When no sample was made, previous is still a and this line is
    // the whole segment.
    pen.Line(previous, b);
  }
}

// ---- Axis views -------------------------------------------------------------------------

using ScreenSpot = OverlayPoint;

// Asked only for squares and dots drawn with GDI; GDI lines go through DrawClippedLine instead.
bool OnWorldScreen(const ScreenSpot& s) { return std::abs(s.x) < WorldHalfLimit && std::abs(s.y) < WorldHalfLimit; }

// Mode 0 into the view (OpenGL or the pixel buffers), mode 1 with GDI.
struct AxisPen final : PathPen {
  int mode = 0;
  // The drawing methods test mode 1 first, then gl, then depth. Under OpenGL, depth only decides
  // whether vertices carry their z.
  bool gl = false, depth = false;

  void Vertex(const ScreenSpot& s) {
    // Screen y grows downwards and the GL projection has y upwards, hence the minus sign.
    if (depth) GlVertex(s.x, -s.y, s.z);
    else GlVertex(s.x, -s.y);
  }
  void Square(const ScreenSpot& s, int half) {
    if (mode == 1) {
      // GDI leaves out the right and bottom edges of a rectangle, so the added 1 makes it cover x
      // - half to x + half: 9 pixels for a half size of 4.
      if (OnWorldScreen(s)) Rectangle(CurrentDrawDc, s.x - half, s.y - half, s.x + half + 1, s.y + half + 1);
    } else if (gl) {
      GlBegin(GlPrimitive::LineLoop);
      Vertex({s.x - half, s.y - half, s.z});
      Vertex({s.x + half, s.y - half, s.z});
      Vertex({s.x + half, s.y + half, s.z});
      Vertex({s.x - half, s.y + half, s.z});
      GlEnd();
    } else if (depth) {
      RasterRectOutlineDepth(s.x - half, s.y - half, s.x + half, s.y + half, s.z);
    } else {
      RasterRectOutline(s.x - half, s.y - half, s.x + half, s.y + half);
    }
  }
  void ScreenLine(const ScreenSpot& a, const ScreenSpot& b) {
    if (mode == 1) {
      DrawClippedLine(a.x, a.y, b.x, b.y);
    } else if (gl) {
      GlBegin(GlPrimitive::Lines);
      Vertex(a);
      Vertex(b);
      GlEnd();
    } else if (depth) {
      RasterLineDepth(a.x, a.y, a.z, b.x, b.y, b.z, 2);
    } else {
      RasterLine(a.x, a.y, b.x, b.y, 2);
    }
  }
  void Dot(const ScreenSpot& s, bool curved) {
    if (mode == 1) {
      if (OnWorldScreen(s)) Rectangle(CurrentDrawDc, s.x - 1, s.y - 1, s.x + 2, s.y + 2);
    } else if (gl) {
      // Dots on curves are small square outlines here, while those on straight segments are GL
      // points of the size set in DrawMotionPathAxisView.
      if (curved) {
        Square(s, 1);
        return;
      }
      GlBegin(GlPrimitive::Points);
      Vertex(s);
      GlEnd();
    } else if (depth) {
      DrawPointMarkerDepth(s.x, s.y, s.z);
    } else {
      DrawPointMarker(s.x, s.y);
    }
  }

  void Mark(const Coords3& p) override { Square(ProjectOverlayPoint(p), 4); }
  void Line(const Coords3& a, const Coords3& b) override { ScreenLine(ProjectOverlayPoint(a), ProjectOverlayPoint(b)); }
  void StraightDot(const Coords3& a, const Coords3& b, double w) override {
    // The weight is applied to the projected ends, which keeps the dot on the line as drawn. From
    // x = 10 to x = 50, a weight of 0.25 gives 20.
    const ScreenSpot s = ProjectOverlayPoint(a), e = ProjectOverlayPoint(b);
    Dot({s.x + RoundToInt32(w * (e.x - s.x)), s.y + RoundToInt32(w * (e.y - s.y)), s.z + RoundToInt32(w * (e.z - s.z))},
        false);
  }
  void CurveDot(const Coords3& p) override { Dot(ProjectOverlayPoint(p), true); }
};

// ---- Camera views -----------------------------------------------------------------------

struct CameraPen final : PathPen {
  void Mark(const Coords3& p) override { DrawCameraSquare(4, p[0], p[1], p[2]); }
  void Line(const Coords3& a, const Coords3& b) override {
    // DrawCameraLine takes no arguments: the ends go through these shared variables and must be
    // set just before each call.
    SegmentStart = a;
    SegmentEnd = b;
    DrawCameraLine();
  }
  void StraightDot(const Coords3& a, const Coords3& b, double w) override {
    // Interpolated in camera space, before projection, because under perspective the middle of a
    // segment is in general not the middle of its picture.
    DrawCameraDot(a[0] + w * (b[0] - a[0]), a[1] + w * (b[1] - a[1]), a[2] + w * (b[2] - a[2]));
  }
  void CurveDot(const Coords3& p) override { DrawCameraDot(p[0], p[1], p[2]); }
};

// The object's wire colour, faded towards the window when it is switched
// off at the frame.
ColourReal PathColour(int object) {
  const ColourReal c = ObjectWireColour(object);
  return IsObjectHiddenAtFrame(object) ? FadedColour(c) : c;
}

ColourBytes PathColourBytes(int object) {
  const ColourBytes c = ObjectWireColourBytes(object);
  return IsObjectHiddenAtFrame(object) ? FadedColourBytes(c) : c;
}

}  // namespace

// Expects KeyPathPoints to hold points 0 to last of this object, as ComputeMotionPath leaves them.
void DrawMotionPathAxisView(int object, int last, bool startsAtKey1, int mode, int firstKey) {
  if (last < 0) return;
  AxisPen pen;
  pen.mode = mode;
  // Both flags stay off in mode 1, which draws with GDI whatever the view itself uses.
  pen.gl = mode == 0 && OpenGlOn != 0;
  pen.depth = mode == 0 && OverlayDepthOn != 0;
  Handle pen1 = 0, oldPen = 0, oldBrush = 0;
  if (mode == 1) {
    const ColourBytes c = PathColourBytes(object);
    pen1 = CreatePen(PenSolid, 1, Rgb(c[0], c[1], c[2]));
    oldPen = SelectObject(CurrentDrawDc, pen1);
    // The empty brush keeps Rectangle from filling the squares and dots, so the picture shows
    // through them.
    oldBrush = SelectObject(CurrentDrawDc, GetStockObject(NullBrush));
  } else if (pen.gl) {
    const ColourReal c = PathColour(object);
    GlColour(c[0], c[1], c[2]);
    GlPointSize(3);
  } else {
    const ColourBytes c = PathColourBytes(object);
    UseRasterColour(c[0], c[1], c[2]);
  }
  LineStyle = 1;
  WalkMotionPath(object, KeyPathPoints.data(), last, startsAtKey1, firstKey, true, pen);
  if (mode == 1) {
    // The old pen goes back first, since GDI does not delete a pen that is still selected. The
    // stock brush is not ours to delete.
    SelectObject(CurrentDrawDc, oldPen);
    SelectObject(CurrentDrawDc, oldBrush);
    DeleteObject(pen1);
  }
}

void DrawMotionPathCameraView(int object, int last, bool startsAtKey1, int firstKey) {
  if (last < 0) return;
  if (OpenGlOn != 0) {
    const ColourReal c = PathColour(object);
    GlColour(c[0], c[1], c[2]);
  } else {
    const ColourBytes c = PathColourBytes(object);
    UseRasterColour(c[0], c[1], c[2]);
  }
  // The walk works on a copy in camera space, so KeyPathPoints keeps its world positions.
  std::vector<Coords3> points(std::size_t(last) + 1);
  for (int i = 0; i <= last; ++i) points[std::size_t(i)] = WorldToCamera(KeyPathPoints[std::size_t(i)]);
  LineStyle = 1;
  CameraPen pen;
  WalkMotionPath(object, points.data(), last, startsAtKey1, firstKey, false, pen);
  LineStyle = 1;
}

void BuildMotionPath(int position, int object, int mode) {
  (void)position;
  int firstKey = 0;
  const int count = ComputeMotionPath(object, firstKey);
  if (count < 1) return;
  // A firstKey of 1 also means that the path starts at key 1. View kinds that are neither an axis
  // view nor 0 draw nothing.
  if (IsAxisView(CurrentViewKind)) DrawMotionPathAxisView(object, count - 1, firstKey == 1, mode, firstKey);
  else if (CurrentViewKind == 0) DrawMotionPathCameraView(object, count - 1, firstKey == 1, firstKey);
}

// ---- The tree walks ------------------------------------------------------------------------

void DrawMotionPaths(int mode) {
  if (MotionPathMode == 0) return;
  // Mode 1 draws the current camera's path alone, with GDI; the tree walk further down passes
  // cameras over.
  if (mode == 1) {
    const int c = CurrentCamera;
    if (c < 1 || c >= ObjectSlotCount || ObjectKind[std::size_t(c)] != KindCamera || HiddenInViews(c)) return;
    if (!ObjectHasMotionPath(c)) return;
    int test = 0;
    if (MotionPathMode == 1) {
      if (!SelectedInCurrentGroup(c)) return;
      // Here test is nonzero when an ancestor is selected; in the other branch it is the parent's
      // number.
      test = IsAncestorSelected(c) ? 1 : 0;
    } else {
      if (!ShownInCurrentGroup(c)) return;
      test = ParentOfObject(c);
    }
    // With children switched off, a camera below another object is left out: in the second branch
    // a parent number of 7 stops it, and 0 lets it through.
    if (MotionPathChildren != 0 || test == 0) BuildMotionPath(ListPositionOfObject(c), c, 1);
    return;
  }
  for (int i = 1; i <= ObjectCount && i <= HierarchyPositionMax; ++i) {
    const int o = ObjectTreeOrder[std::size_t(i)];
    if (o < 1 || o >= ObjectSlotCount) continue;
    const int kind = ObjectKind[std::size_t(o)];
    if (!ShownInCurrentGroup(o) || HiddenInViews(o) || kind == KindBackground || kind == KindCamera ||
        IsAmbientOrParallelLight(o))
      continue;
    if (ObjectHasMotionPath(o)) {
      if (MotionPathMode == 2 || SelectedInCurrentGroup(o)) {
        BuildMotionPath(i, o, 0);
        // Jumps to the last row of the subtree, and the loop's own step then leaves it: if the
        // subtree ends at row 9, the walk goes on at row 10.
        if (MotionPathChildren == 0) i = SubtreeEndPosition(i);
      }
    } else if (MotionPathChildren == 0) {
      // An object without a path cuts off its subtree too, selected or not. One that has a path
      // but is not selected does not, so its children are still looked at.
      i = SubtreeEndPosition(i);
    }
  }
}

void DrawMotionPathsCameraView() {
  // Unlike the axis views' walk, this one draws nothing at frame 0.
  if (MotionPathMode == 0 || CurrentFrame <= 0) return;
  for (int i = 1; i <= ObjectCount && i <= HierarchyPositionMax; ++i) {
    const int o = ObjectTreeOrder[std::size_t(i)];
    if (o < 1 || o >= ObjectSlotCount) continue;
    const int kind = ObjectKind[std::size_t(o)];
    // The camera view hides the camera and the lights while it is drawn:
    // their paths follow what was shown when it began.
    if (HiddenInViews(o) || !ShownWhenViewBegan(o) || kind == KindBackground || IsAmbientOrParallelLight(o))
      continue;
    if (!ObjectHasMotionPath(o)) {
      if (MotionPathChildren == 0) i = SubtreeEndPosition(i);
      continue;
    }
    // Goes on with the next row rather than past the subtree, so a selected child of an unselected
    // object can still show its path.
    if (MotionPathMode == 1 && !SelectedInCurrentGroup(o)) continue;
    BuildMotionPath(i, o, 0);
    if (MotionPathChildren == 0) i = SubtreeEndPosition(i);
  }
}

}  // namespace hv
