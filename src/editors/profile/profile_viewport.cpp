// The profile editor's drawing (profile_viewport.h).
#include "editors/profile/profile_viewport.h"

#include <algorithm>
#include <cmath>

#include "editors/profile/profile_editor.h"
#include "generators/image_loading.h"
#include "generators/profile_store.h"
#include "render/render_settings.h"
#include "ui/gadget_primitives.h"
#include "ui/interface_scheme.h"
#include "viewport/object_colours.h"

namespace hv {

namespace {

Colour InterfaceColour(int entry) {
  const auto& c = InterfaceColourBytes[std::size_t(entry)];
  return Rgb(c[0], c[1], c[2]);
}

Colour WindowRgb() { return InterfaceColour(4); }
Colour WireRgb() { return InterfaceColour(1); }
Colour SelectedRgb() { return InterfaceColour(2); }
Colour CurrentPolygonRgb() { return InterfaceColour(6); }

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double v) { return int(std::nearbyint(v)); }

// Keeps one pen for as long as the colour stays the same. It must be destroyed before its device
// context is, because the destructor still selects the original pen back into it.
struct Painter {
  Handle dc = 0;
  Colour pen = 0;
  Handle penHandle = 0;
  Handle oldPen = 0;

  void UsePen(Colour colour) {
    if (penHandle != 0 && colour == pen) return;
    const Handle next = CreatePen(PenSolid, 1, colour);
    const Handle previous = SelectObject(dc, next);
    // Only the first object replaced is the context's own pen; later ones are pens made here.
    if (oldPen == 0) oldPen = previous;
    // The old pen is deleted only after the new one is selected, since GDI does not delete a pen
    // that is still selected.
    if (penHandle != 0) DeleteObject(penHandle);
    penHandle = next;
    pen = colour;
  }
  void Line(Colour colour, int x1, int y1, int x2, int y2) {
    UsePen(colour);
    MoveTo(dc, x1, y1);
    LineTo(dc, x2, y2);
    // LineTo leaves out the end pixel, so it is set separately.
    SetPixel(dc, x2, y2, colour);
  }
  void Box(Colour colour, int cx, int cy, int half) {
    const Handle brush = CreateSolidBrush(colour);
    // FillRect excludes the right and bottom edges, hence the added 1: a half size of 2 fills 5 by
    // 5 pixels.
    FillRect(dc, RectI{cx - half, cy - half, cx + half + 1, cy + half + 1}, brush);
    DeleteObject(brush);
  }
  ~Painter() {
    if (oldPen != 0) SelectObject(dc, oldPen);
    if (penHandle != 0) DeleteObject(penHandle);
  }
};

int ScreenX(double x) { return RoundEven(ProfileOriginX + x); }
int ScreenMirrorX(double x) { return RoundEven(ProfileOriginX - x); }
int ScreenY(double y) { return RoundEven(ProfileOriginY - y); }

void DrawProfileLine(Painter& p, Colour colour, double x1, double y1, double x2, double y2) {
  p.Line(colour, ScreenX(x1), ScreenY(y1), ScreenX(x2), ScreenY(y2));
  // The lathe variant repeats each line on the other side of the axis; the store holds only one
  // side.
  if (ProfileEditorVariant == 1) p.Line(colour, ScreenMirrorX(x1), ScreenY(y1), ScreenMirrorX(x2), ScreenY(y2));
}

void DrawSplineSegment(Painter& p, int first, int last, int point, Colour colour) {
  // Static buffers are shared by all calls, so each call's curve has to be drawn before the next
  // one fills them.
  static ProfileReals curveX, curveY;
  const int n = SplineEdgePoints(ProfileAllX, ProfileAllY, ProfileAllPointKind, ProfileAllSplineSteps, point, first,
                                 last, ProfileOpen != 0, curveX, curveY, 1);
  const int successor = point + 1 > last ? first : point + 1;
  double x = ProfileAllX[point], y = ProfileAllY[point];
  // The path runs from the point through the n curve points to its successor, so n = 0 leaves one
  // straight line.
  for (int i = 1; i <= n; ++i) {
    DrawProfileLine(p, colour, x, y, curveX[i], curveY[i]);
    x = curveX[i];
    y = curveY[i];
    if (ProfileShowPoints) p.Box(colour, ScreenX(x), ScreenY(y), 1);
  }
  DrawProfileLine(p, colour, x, y, ProfileAllX[successor], ProfileAllY[successor]);
}

void DrawProfilePolygon(Painter& p, int polygon, int first, int last) {
  const int n = last - first + 1;
  if (n <= 0) return;
  // A single point has no edge to draw, so it appears as one pixel, with a mirrored one in the
  // lathe variant.
  if (n == 1) {
    SetPixel(p.dc, ScreenX(ProfileAllX[first]), ScreenY(ProfileAllY[first]), WireRgb());
    if (ProfileEditorVariant == 1)
      SetPixel(p.dc, ScreenMirrorX(ProfileAllX[first]), ScreenY(ProfileAllY[first]), WireRgb());
    return;
  }
  const bool current = polygon == ProfileCurrentPolygon;
  auto colourOf = [&](int c) {
    // An edge takes the colour of the point it starts from, so the selected point also highlights
    // the edge that leaves it.
    if (current && c - first + 1 == ProfileCurrentPoint) return SelectedRgb();
    return current ? CurrentPolygonRgb() : WireRgb();
  };
  auto edge = [&](int c, int next) {
    // A spline edge needs at least three points in the polygon; with two it is drawn straight
    // whatever its kind.
    if (n >= 3 && ProfileAllPointKind[c] != 0) DrawSplineSegment(p, first, last, c, colourOf(c));
    else DrawProfileLine(p, colourOf(c), ProfileAllX[c], ProfileAllY[c], ProfileAllX[next], ProfileAllY[next]);
  };
  for (int c = first; c < last; ++c) edge(c, c + 1);
  // With two points the closing edge would only retrace the first one, and an open profile has
  // none.
  if (n != 2 && ProfileOpen == 0) edge(last, first);
}

void DrawProfileGrid(Painter& p, Colour colour, int left, int top, int width, int height) {
  if (ProfileGridOn != 1) return;
  // The spacing must be at least 1, or the endless loops below would never pass the edge.
  const int s = std::max(1, ProfileGridSpacing);
  const int right = left + width - 1, bottom = top + height - 1;
  for (int i = 0;; ++i) {
    const int x = ProfileGridColumn(i, ProfileOriginX, s, left);
    if (x > right + 1) break;
    p.Line(colour, x, top, x, bottom);
  }
  for (int i = 0;; ++i) {
    const int y = ProfileGridColumn(i, ProfileOriginY, s, top);
    if (y > bottom + 1) break;
    p.Line(colour, left, y, right, y);
  }
}

void DrawBackgroundPicture(Handle dc) {
  if (!ProfileBackgroundOn) return;
  // The picture is loaded at the first redraw that needs it and its handle kept, so later redraws
  // do not read the file again.
  if (ProfileBackgroundBitmap == 0) {
    std::int32_t w = 0, h = 0;
    ProfileBackgroundBitmap = LoadImageAsBitmap(dc, ExtrudeBitmap, &w, &h, ReportImageFailures);
    if (ProfileBackgroundBitmap == 0) {
      // Switched off once, so that a missing file is reported once.
      ProfileBackgroundOn = 0;
      SetProfilePanelChecked(ProfileCmdBackground, false);
      return;
    }
    ProfileBackgroundWidth = w;
    ProfileBackgroundHeight = h;
  }
  const Handle source = CreateBitmapDc(ProfileBackgroundBitmap);
  // Centres the picture. One larger than the client area gets a negative offset and is cropped
  // equally on both sides: 1000 pixels in 800 start at -100.
  BitBlt(dc, (ProfileClientWidth - ProfileBackgroundWidth) / 2, (ProfileClientHeight - ProfileBackgroundHeight) / 2,
         ProfileBackgroundWidth, ProfileBackgroundHeight, source, 0, 0, RopSourceCopy);
  DeleteDc(source);
}

}  // namespace

int ProfileGridColumn(int index, int originX, int spacing, int left) {
  // The first grid column at or right of `left`.
  int first = originX - ((originX - left) / spacing) * spacing;
  if (first < left) first += spacing;
  return first + index * spacing;
}

void UpdateProfileOrigin() {
  // Without a live window the last known client size stays in use.
  if (ProfileViewportWindow != 0 && WindowExists(ProfileViewportWindow)) {
    const SizeI client = ClientSize(ProfileViewportWindow);
    ProfileClientWidth = client.width;
    ProfileClientHeight = client.height;
  }
  ProfileOriginX = ProfileClientWidth / 2;
  ProfileOriginY = ProfileClientHeight / 2;
}

void RedrawProfileEditor() {
  UpdateProfileOrigin();
  // Committing before the window check brings the store up to date even when nothing can be drawn.
  // The outlines below are read from the store.
  CommitProfilePolygon();
  if (ProfileViewportWindow == 0 || !WindowExists(ProfileViewportWindow)) return;
  const int w = ProfileClientWidth, h = ProfileClientHeight;
  if (w <= 0 || h <= 0) return;
  const Handle windowDc = WindowDc(ProfileViewportWindow);
  const bool buffered = ProfileBackBuffer != 0;
  // Without a back buffer the drawing goes straight to the window.
  const Handle dc = buffered ? CreateBitmapDc(ProfileBackBuffer) : windowDc;
  if (dc == 0) return;
  {
    // The inner block ends the painter's life before the buffer's context is deleted further down.
    Painter p;
    p.dc = dc;
    const Handle brush = CreateSolidBrush(WindowRgb());
    FillRect(dc, RectI{0, 0, w, h}, brush);
    DeleteObject(brush);
    // The picture comes before the grid, axes and outlines, which would otherwise be covered by
    // it.
    DrawBackgroundPicture(dc);
    DrawProfileGrid(p, Colour(GetViewportGridColour()), 0, 0, w, h);
    const Colour window = WindowRgb();
    // The axes take the complement of the window colour: a white background gives black axes.
    const Colour axes = Rgb(255 - RedOf(window), 255 - GreenOf(window), 255 - BlueOf(window));
    p.Line(axes, 0, ProfileOriginY, w - 1, ProfileOriginY);
    p.Line(axes, ProfileOriginX, 0, ProfileOriginX, h - 1);
    for (int c = 0; c <= ProfileLastPolygon; ++c)
      DrawProfilePolygon(p, c, ProfilePolygonFirst[c], ProfilePolygonLast[c]);
    if (ProfileShowPoints) {
      for (int c = 0; c <= ProfileLastPolygon; ++c)
        for (int i = ProfilePolygonFirst[c]; i <= ProfilePolygonLast[c]; ++i)
          p.Box(CurrentPolygonRgb(), ScreenX(ProfileAllX[i]), ScreenY(ProfileAllY[i]), 2);
    }
    // The selected point is marked last, on top of the other marks, and also when the point marks
    // are switched off.
    if (ProfileCurrentPoint >= 1 && ProfileCurrentPoint <= ProfilePointCount)
      p.Box(SelectedRgb(), ScreenX(ProfileX[ProfileCurrentPoint]), ScreenY(ProfileY[ProfileCurrentPoint]), 2);
  }
  if (buffered) {
    // The finished picture reaches the window in one copy, so the drawing steps are not seen.
    BitBlt(windowDc, 0, 0, w, h, dc, 0, 0, RopSourceCopy);
    DeleteDc(dc);
  }
}

void DrawOptionPreviewDots(Handle dc, int n, int left, int top, int right, int bottom) {
  const int height = bottom - top - 1;
  // The radius follows from the height. With top 0, bottom 21, left 0 and right 99 the height is
  // 20 and r is 9, so m = 98 / 18 = 5 circles fit. The spare 10 pixels are split, and the first
  // centre is at 9 + 5 = 14.
  const int r = std::max(1, int(std::lround((height - 2) / 2.0 + 0.1)));
  const int width = right - left + 1;
  const int m = std::max(0, (width - 2) / (2 * r));
  const int spare = width - 2 * r * m;
  const int x0 = left + r + spare / 2;
  const Colour red = Rgb(255, 0, 0);
  if (n == 1) {
    for (int v = 0; v < m; ++v) DrawCircleOctants(dc, red, x0 + 2 * r * v, top + (3 * height) / 4, r, 2);
  } else if (n == 2) {
    for (int v = 0; v < m; ++v) DrawCircleOctants(dc, red, x0 + 2 * r * v, top + height - (3 * height) / 4, r, 1);
  } else if (n == 3) {
    // The two kinds alternate in pairs, with centres 2r apart. With m = 5 and r = 9 there are two
    // pairs, at 14 and 32 and at 50 and 68; an odd last place stays empty.
    for (int v = 0; v < m / 2; ++v) {
      DrawCircleOctants(dc, red, x0 + 4 * r * v, top + height / 2 + 1, r, 1);
      DrawCircleOctants(dc, red, x0 + r * (4 * v + 2), top + height / 2 + 1, r, 2);
    }
  }
}

}  // namespace hv
