/*
 * Shortens a screen line to the part inside the current viewport. Both public forms end in
 * ClipLine, which first rejects a line lying wholly past one side, then moves end 1 and then end 2
 * to the limits they passed, y before x each time. The ends are changed in place, and depth
 * follows by the same fraction.
 */
#include "viewport/screen_clip.h"

#include <algorithm>
#include <cmath>

#include "viewport/viewport_records.h"

namespace hv {

namespace {

// The limit is the last valid pixel, so a value equal to it is inside.
int Code(std::int64_t v, std::int64_t limit) { return v > limit ? 1 : (v < 0 ? -1 : 0); }

// Differences in reals: the ends may lie anywhere in the i32 range.
double Diff(std::int32_t a, std::int32_t b) { return double(a) - double(b); }

std::int32_t RoundToInt(double v) { return static_cast<std::int32_t>(std::lround(v)); }

// One routine for both forms: without depth the depths are dummies.
bool ClipLine(std::int32_t& x1, std::int32_t& y1, std::int32_t& z1, std::int32_t& x2,
              std::int32_t& y2, std::int32_t& z2) {
  const ViewportRecord& r = ViewportRecords[std::clamp<int>(CurrentViewport, 0, ViewportRecordMax)];
  const std::int32_t w = r.ClientWidth - 1;
  const std::int32_t h = r.ClientHeight - 1;
  const int cx1 = Code(x1, w), cx2 = Code(x2, w), cy1 = Code(y1, h), cy2 = Code(y2, h);
  if ((cx1 != 0 && cx1 == cx2) || (cy1 != 0 && cy1 == cy2)) return false;
  // End 1: first to the y limit it passed, then to the x limit.
  if (cy1 != 0 && y2 != y1) {
    const std::int32_t limit = cy1 > 0 ? h : 0;
    // With h = 99, a line from (0, -50) to (100, 50) has t = 0.5, so end 1 moves to (50, 0).
    const double t = Diff(limit, y1) / Diff(y2, y1);
    x1 += RoundToInt(Diff(x2, x1) * t);
    z1 = RoundToInt(z1 + t * Diff(z2, z1));
    y1 = limit;
  }
  // The code is taken afresh, since the y step may have moved x1 past a limit or back inside.
  if (const int c = Code(x1, w); c != 0 && x2 != x1) {
    const std::int32_t limit = c > 0 ? w : 0;
    const double t = Diff(limit, x1) / Diff(x2, x1);
    y1 += RoundToInt(Diff(y2, y1) * t);
    z1 = RoundToInt(z1 + t * Diff(z2, z1));
    x1 = limit;
  }
  // End 2, with y2's code from before end 1 moved.
  if (cy2 != 0 && y2 != y1) {
    const std::int32_t limit = cy2 > 0 ? h : 0;
    const double t = Diff(limit, y1) / Diff(y2, y1);
    x2 = RoundToInt(x1 + Diff(x2, x1) * t);
    z2 = RoundToInt(z1 + t * Diff(z2, z1));
    y2 = limit;
  }
  if (const int c = Code(x2, w); c != 0 && x2 != x1) {
    const std::int32_t limit = c > 0 ? w : 0;
    const double t = Diff(limit, x1) / Diff(x2, x1);
    y2 = RoundToInt(y1 + Diff(y2, y1) * t);
    z2 = RoundToInt(z1 + t * Diff(z2, z1));
    x2 = limit;
  }
  if (x1 == x2 && y1 == y2) return false;
  // A client size of 0 makes w or h -1; the inner max keeps the clamp's bounds in order.
  x1 = std::clamp(x1, 0, std::max(w, 0));
  x2 = std::clamp(x2, 0, std::max(w, 0));
  y1 = std::clamp(y1, 0, std::max(h, 0));
  y2 = std::clamp(y2, 0, std::max(h, 0));
  return true;
}

}  // namespace

bool ClipScreenLine(std::int32_t& x1, std::int32_t& y1, std::int32_t& x2, std::int32_t& y2) {
  std::int32_t z1 = 0, z2 = 0;
  return ClipLine(x1, y1, z1, x2, y2, z2);
}

bool ClipScreenLineWithDepth(std::int32_t& x1, std::int32_t& y1, std::int32_t& z1,
                             std::int32_t& x2, std::int32_t& y2, std::int32_t& z2) {
  return ClipLine(x1, y1, z1, x2, y2, z2);
}

}  // namespace hv
