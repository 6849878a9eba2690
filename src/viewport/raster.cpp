#include "viewport/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>

#include "viewport/screen_clip.h"

namespace hv {

// Contents: target / row claims / pixels and markers / spans / lines /
// rectangles / polygons and letters

namespace {

// ---- Target ---------------------------------------------------------------------

// The current viewport's buffers as the routines see them at this call.
struct Target {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint8_t* Colour = nullptr;
  std::int32_t* Depth = nullptr;
};

Target CurrentTarget() {
  const ViewportRecord& r = ViewportRecords[std::clamp<int>(CurrentViewport, 0, ViewportRecordMax)];
  Target t;
  t.Width = r.ClientWidth;
  t.Height = r.ClientHeight;
  t.Colour = r.ColourBuffer;
  t.Depth = reinterpret_cast<std::int32_t*>(r.DepthBuffer);
  if (t.Width <= 0 || t.Height <= 0) t.Colour = nullptr, t.Depth = nullptr;
  return t;
}

bool Inside(const Target& t, std::int32_t x, std::int32_t y) {
  return x >= 0 && x < t.Width && y >= 0 && y < t.Height;
}

std::size_t PixelIndex(const Target& t, std::int32_t x, std::int32_t y) {
  return std::size_t(y) * std::size_t(t.Width) + std::size_t(x);
}

void Put(std::uint8_t* p, const RasterRgb& c) {
  p[0] = c.Red;
  p[1] = c.Green;
  p[2] = c.Blue;
}

std::uint8_t RoundByte(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

void RefreshDimColour() {
  if (ShadedOverlayOn == 0) return;
  RasterDimColour = {std::uint8_t(RasterColour.Red >> 2), std::uint8_t(RasterColour.Green >> 2),
                     std::uint8_t(RasterColour.Blue >> 2)};
}

// The depth along a span or line: the first pixel takes z1 exactly, each
// later one the floor of a running real that grows by one step per pixel.
struct DepthRun {
  double Value;
  double Step;
  DepthRun(std::int32_t z1, std::int32_t z2, std::int64_t pixels)
      : Value(z1), Step(pixels > 1 ? (double(z2) - double(z1)) / double(pixels - 1) : 0.0) {}
  std::int32_t Next() {
    const auto z = static_cast<std::int32_t>(std::floor(Value));
    Value += Step;
    return z;
  }
};

// How a depth-tested pixel of the raster colour is drawn: stored while no
// shaded image lies under the overlays, dimmed where one hides it.
// The state a run of such pixels reads, taken once before the run: the
// pixel stores could alias the globals and reload them at every pixel.
struct OverlayPen {
  RasterRgb Colour = RasterColour;
  RasterRgb Dim = RasterDimColour;
  bool Over = ShadedOverlayOn != 0;
};

void DepthTestedOverlayPixel(const Target& t, std::size_t i, std::int32_t z, const OverlayPen& pen) {
  if (t.Depth[i] < z) {
    if (!pen.Over) t.Depth[i] = z;
    Put(t.Colour + 3 * i, pen.Colour);
  } else if (pen.Over) {
    Put(t.Colour + 3 * i, pen.Dim);
  }
}

void ThreadPixel(const Target& t, std::size_t i, std::int32_t z, const RasterRgb& colour) {
  const std::uint8_t c[3] = {colour.Red, colour.Green, colour.Blue};
  if (t.Depth[i] < z || (t.Depth[i] == z && z > EmptyDepth && WinsDepthTie(c, t.Colour + 3 * i))) {
    t.Depth[i] = z;
    Put(t.Colour + 3 * i, colour);
  }
}

// One busy word per band of RowBandRows rows (bands beyond the table share
// words, which costs only waiting): claiming a band is one compare-and-set
// on its word, so the check of the other threads and the claim are a single
// atomic step. A small facet lies within one band, so filling it costs one
// claim rather than one per row. Each word has a cache line of its own, so
// that threads filling different bands do not take the line from each
// other.
constexpr std::int32_t RowBandShift = 3;
constexpr std::int32_t RowWordCount = 4096;
// A word is free (0), held (1) or held with a thread asleep on it (2).
enum BandState : int { BandFree = 0, BandHeld = 1, BandWaited = 2 };
struct alignas(64) RowWord {
  std::atomic<int> Busy{BandFree};
};
std::array<RowWord, RowWordCount> RowBusy{};

std::atomic<int>& BandWord(std::int32_t y) {
  return RowBusy[(std::uint32_t(y) >> RowBandShift) & (RowWordCount - 1)].Busy;
}

int ClampThread(int thread) { return std::clamp(thread, 1, RasterThreadMax); }

}  // namespace

// ---- Row claims ---------------------------------------------------------------------

void ClaimRasterRow(int thread, std::int32_t y) {
  if (RowClaimModeOfThread == RowClaimNone) return;
  RowClaim& claim = RowClaims[ClampThread(thread)];
  const std::int32_t held = claim.load(std::memory_order_relaxed);
  if (held >= 0) {
    // Only the thread itself writes its claim word: a row of the band it
    // holds needs no atomic step at all.
    if ((std::uint32_t(held) >> RowBandShift) == (std::uint32_t(y) >> RowBandShift)) {
      claim.store(y, std::memory_order_relaxed);
      return;
    }
    ReleaseKeptRasterRow(thread);
  }
  std::atomic<int>& word = BandWord(y);
  int expected = BandFree;
  if (!word.compare_exchange_strong(expected, BandHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
    // Bands are held for the few rows of a facet: spin briefly. A holder
    // that lost its processor keeps its band for a whole time slice, so a
    // thread that still finds it taken sleeps on the word rather than take
    // processor time from the holder; a band taken after a sleep stays
    // marked waited, so that its release wakes any other sleeper.
    bool taken = false;
    for (int spins = 0; spins < 256 && !taken; ++spins) {
      expected = BandFree;
      if (word.load(std::memory_order_relaxed) == BandFree)
        taken = word.compare_exchange_weak(expected, BandHeld, std::memory_order_acquire, std::memory_order_relaxed);
    }
    if (!taken)
      while (word.exchange(BandWaited, std::memory_order_acquire) != BandFree)
        word.wait(BandWaited, std::memory_order_relaxed);
  }
  claim.store(y, std::memory_order_relaxed);
}

void ReleaseRasterRow(int thread) {
  if (RowClaimModeOfThread == RowClaimEach) ReleaseKeptRasterRow(thread);
}

void ReleaseKeptRasterRow(int thread) {
  RowClaim& claim = RowClaims[ClampThread(thread)];
  const std::int32_t y = claim.load(std::memory_order_relaxed);
  if (y < 0) return;
  claim.store(-1, std::memory_order_relaxed);
  std::atomic<int>& word = BandWord(y);
  if (word.exchange(BandFree, std::memory_order_release) == BandWaited) word.notify_all();
}

// ---- Pixels and markers -------------------------------------------------------------

void SetRasterColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  RasterColour = {red, green, blue};
}

void BlendPixel(std::int32_t x, std::int32_t y) {
  const Target t = CurrentTarget();
  if (t.Colour == nullptr || !Inside(t, x, y)) return;
  std::uint8_t* p = t.Colour + 3 * PixelIndex(t, x, y);
  const double f = BlendFactor;
  p[0] = RoundByte(f * p[0] + (1 - f) * RasterColour.Red);
  p[1] = RoundByte(f * p[1] + (1 - f) * RasterColour.Green);
  p[2] = RoundByte(f * p[2] + (1 - f) * RasterColour.Blue);
}

void DrawPointMarker(std::int32_t x, std::int32_t y) {
  const Target t = CurrentTarget();
  if (t.Colour == nullptr || !Inside(t, x, y)) return;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i)
      if ((i != 0 || j != 0) && Inside(t, x + i, y + j))
        Put(t.Colour + 3 * PixelIndex(t, x + i, y + j), RasterColour);
}

void DrawPointMarkerDepth(std::int32_t x, std::int32_t y, std::int32_t depth) {
  RefreshDimColour();
  const Target t = CurrentTarget();
  if (t.Colour == nullptr || t.Depth == nullptr || !Inside(t, x, y)) return;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      if ((i == 0 && j == 0) || !Inside(t, x + i, y + j)) continue;
      const std::size_t k = PixelIndex(t, x + i, y + j);
      // Markers pass at equal depth, unlike spans and lines.
      if (t.Depth[k] <= depth) {
        if (ShadedOverlayOn == 0) t.Depth[k] = depth;
        Put(t.Colour + 3 * k, RasterColour);
      } else if (ShadedOverlayOn != 0) {
        Put(t.Colour + 3 * k, RasterDimColour);
      }
    }
}

void DrawSelectedPointMarker(std::int32_t x, std::int32_t y, std::int32_t depth) {
  const Target t = CurrentTarget();
  if (t.Colour == nullptr || t.Depth == nullptr || !Inside(t, x, y)) return;
  for (int j = -2; j <= 2; ++j)
    for (int i = -2; i <= 2; ++i) {
      const bool centre = i == 0 && j == 0;
      const bool corner = std::abs(i) == 2 && std::abs(j) == 2;
      if (centre || corner || !Inside(t, x + i, y + j)) continue;
      const std::size_t k = PixelIndex(t, x + i, y + j);
      if (t.Depth[k] > depth) continue;
      const bool inner = std::abs(i) <= 1 && std::abs(j) <= 1;
      const std::uint8_t v = inner ? 255 : 0;
      t.Depth[k] = depth;
      Put(t.Colour + 3 * k, RasterRgb{v, v, v});
    }
}

// ---- Spans ---------------------------------------------------------------------------

void FillSpan(std::int32_t y, std::int32_t x1, std::int32_t x2) {
  const Target t = CurrentTarget();
  if (t.Colour == nullptr || x1 > x2) return;
  std::uint8_t* p = t.Colour + 3 * PixelIndex(t, x1, y);
  for (std::int32_t x = x1; x <= x2; ++x, p += 3) Put(p, RasterColour);
}

void FillSpanDepth(std::int32_t y, std::int32_t x1, std::int32_t z1, std::int32_t x2,
                   std::int32_t z2) {
  RefreshDimColour();
  const Target t = CurrentTarget();
  if (t.Colour == nullptr || t.Depth == nullptr || x1 > x2) return;
  DepthRun depth(z1, z2, std::int64_t(x2) - x1 + 1);
  std::size_t i = PixelIndex(t, x1, y);
  const OverlayPen pen;
  for (std::int32_t x = x1; x <= x2; ++x, ++i) DepthTestedOverlayPixel(t, i, depth.Next(), pen);
}

void FillSpanDepthThread(int thread, std::int32_t y, std::int32_t x1, std::int32_t z1,
                         std::int32_t x2, std::int32_t z2) {
  const Target t = CurrentTarget();
  if (t.Colour == nullptr || t.Depth == nullptr || x1 > x2) return;
  if (!ThreadRowInside(y)) return;
  const RasterRgb colour = ThreadFacetColour[ClampThread(thread)];
  DepthRun depth(z1, z2, std::int64_t(x2) - x1 + 1);
  ClaimRasterRow(thread, y);
  std::size_t i = PixelIndex(t, x1, y);
  for (std::int32_t x = x1; x <= x2; ++x, ++i) ThreadPixel(t, i, depth.Next(), colour);
  ReleaseRasterRow(thread);
}

void FillColumnSpanDepth(std::int32_t x, std::int32_t y1, std::int32_t z1, std::int32_t y2,
                         std::int32_t z2) {
  RefreshDimColour();
  const Target t = CurrentTarget();
  if (t.Colour == nullptr || t.Depth == nullptr || y1 > y2) return;
  DepthRun depth(z1, z2, std::int64_t(y2) - y1 + 1);
  const OverlayPen pen;
  for (std::int32_t y = y1; y <= y2; ++y) DepthTestedOverlayPixel(t, PixelIndex(t, x, y), depth.Next(), pen);
}

void FillColumnSpanDepthThread(int thread, std::int32_t x, std::int32_t y1, std::int32_t z1,
                               std::int32_t y2, std::int32_t z2) {
  const Target t = CurrentTarget();
  if (t.Colour == nullptr || t.Depth == nullptr || y1 > y2) return;
  const RasterRgb colour = ThreadFacetColour[ClampThread(thread)];
  DepthRun depth(z1, z2, std::int64_t(y2) - y1 + 1);
  for (std::int32_t y = y1; y <= y2; ++y) {
    const std::int32_t z = depth.Next();
    if (!ThreadRowInside(y)) continue;
    ClaimRasterRow(thread, y);
    ThreadPixel(t, PixelIndex(t, x, y), z, colour);
  }
  ReleaseRasterRow(thread);
}

void FillSpanStippled(std::int32_t y, std::int32_t x1, std::int32_t z1, std::int32_t x2,
                      std::int32_t z2) {
  const int pattern = PolygonStippleIndex;
  if (pattern < 0 || pattern > StippleLevelCount) return;
  const Target t = CurrentTarget();
  if (t.Colour == nullptr || t.Depth == nullptr || x1 > x2) return;
  const std::uint32_t word = pattern == 0 ? ~0u : StipplePatterns[pattern - 1][std::uint32_t(y) & 31];
  unsigned bit = std::uint32_t(x1) & 31;
  DepthRun depth(z1, z2, std::int64_t(x2) - x1 + 1);
  std::size_t i = PixelIndex(t, x1, y);
  for (std::int32_t x = x1; x <= x2; ++x, ++i, bit = (bit + 1) & 31) {
    const std::int32_t z = depth.Next();
    if (((word >> bit) & 1u) == 0 || t.Depth[i] >= z) continue;
    t.Depth[i] = z;
    Put(t.Colour + 3 * i, RasterColour);
  }
}

// ---- Lines ---------------------------------------------------------------------------

namespace {

// A line after its end points were ordered along the major axis.
struct LineWalk {
  std::int32_t X1, Y1, X2, Y2;
  bool XMajor;
  bool Swapped;  // the ends were exchanged
  std::int64_t Major;  // |major delta|
};

LineWalk OrderLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const std::int64_t dx = std::int64_t(x2) - x1, dy = std::int64_t(y2) - y1;
  LineWalk w{x1, y1, x2, y2, std::llabs(dy) < std::llabs(dx), false, 0};
  if ((w.XMajor && dx < 0) || (!w.XMajor && dy < 0)) {
    std::swap(w.X1, w.X2);
    std::swap(w.Y1, w.Y2);
    w.Swapped = true;
  }
  w.Major = w.XMajor ? std::llabs(dx) : std::llabs(dy);
  return w;
}

// Visits every step k = 0..Major along the major axis with its pixel,
// moving the minor coordinate by an integer error term; the line ends at
// once when the minor coordinate leaves the buffer.
template <class Plot>
void WalkLine(const LineWalk& w, const Target& t, Plot&& plot) {
  if (w.XMajor) {
    const std::int64_t ady = std::llabs(std::int64_t(w.Y2) - w.Y1);
    const int ystep = w.Y2 > w.Y1 ? 1 : -1;
    std::int64_t error = -(w.Major / 2);
    std::int32_t y = w.Y1;
    for (std::int64_t k = 0; k <= w.Major; ++k) {
      plot(std::int32_t(w.X1 + k), y, k);
      error += ady;
      if (error > 0) {
        y += ystep;
        if (y < 0 || y >= t.Height) return;
        error -= w.Major;
      }
    }
  } else {
    const std::int64_t adx = std::llabs(std::int64_t(w.X2) - w.X1);
    const int xstep = w.X2 > w.X1 ? 1 : -1;
    std::int64_t error = -(w.Major / 2);
    std::int32_t x = w.X1;
    for (std::int64_t k = 0; k <= w.Major; ++k) {
      plot(x, std::int32_t(w.Y1 + k), k);
      error += adx;
      if (error > 0) {
        x += xstep;
        if (x < 0 || x >= t.Width) return;
        error -= w.Major;
      }
    }
  }
}

// Dashes run along the major axis in threes, drawn first.
bool DashOn(std::int64_t position) { return (position / 3) % 2 == 0; }

// A line's end points as the caller gave them.
struct LineEnds {
  std::int32_t X1, Y1, X2, Y2;
};

// Pixels between two points of a line along its major axis.
std::int64_t StepsBetween(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  return std::max(std::llabs(std::int64_t(x2) - x1), std::llabs(std::int64_t(y2) - y1));
}

// Where each step of a walked line stands in the dash pattern. Without the
// carry, step k is position k; with it, positions count from the caller's
// first end point, before any clamp or clip, on from LineDashPhase.
struct DashCounter {
  std::int64_t First = 0;  // the position of step 0
  std::int64_t Direction = 1;
  bool Drawn(std::int64_t step) const { return LineStyle != 2 || DashOn(First + Direction * step); }
};

// A carried pattern moves on by the whole line, drawn or not.
void SkipDashes(const LineEnds& given) {
  if (LineDashCarry != 0 && LineStyle == 2) LineDashPhase += StepsBetween(given.X1, given.Y1, given.X2, given.Y2);
}

// The counter for the line `given` after its ends were prepared and
// ordered into `w`; moves the carried phase on past the line.
DashCounter CountDashes(const LineEnds& given, const LineWalk& w) {
  if (LineDashCarry == 0 || LineStyle != 2) return {};
  DashCounter d;
  d.First = LineDashPhase + StepsBetween(given.X1, given.Y1, w.X1, w.Y1);
  d.Direction = w.Swapped ? -1 : 1;
  SkipDashes(given);
  return d;
}

// Mode 1 clamps, mode 2 clips; false when nothing is left to draw.
bool PrepareLineEnds(const Target& t, std::int32_t& x1, std::int32_t& y1, std::int32_t& z1,
                     std::int32_t& x2, std::int32_t& y2, std::int32_t& z2, std::int32_t mode) {
  if (mode == 1) {
    const std::int32_t w = std::max(t.Width - 1, 0), h = std::max(t.Height - 1, 0);
    x1 = std::clamp(x1, 0, w);
    x2 = std::clamp(x2, 0, w);
    y1 = std::clamp(y1, 0, h);
    y2 = std::clamp(y2, 0, h);
    return true;
  }
  if (mode == 2) {
    // Most lines of a view lie wholly inside it, where the clip leaves the
    // ends as they are and drops only a line of one point.
    if (Inside(t, x1, y1) && Inside(t, x2, y2)) return x1 != x2 || y1 != y2;
    return ClipScreenLineWithDepth(x1, y1, z1, x2, y2, z2);
  }
  return true;
}

}  // namespace

void RasterLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                std::int32_t mode) {
  const Target t = CurrentTarget();
  const LineEnds given{x1, y1, x2, y2};
  std::int32_t z1 = 0, z2 = 0;
  if (!PrepareLineEnds(t, x1, y1, z1, x2, y2, z2, mode) || t.Colour == nullptr) return SkipDashes(given);
  const LineWalk w = OrderLine(x1, y1, x2, y2);
  const DashCounter dashes = CountDashes(given, w);
  // The colour and the style are read once: the pixel stores could alias
  // them, which would reload them at every pixel.
  const RasterRgb colour = RasterColour;
  if (LineStyle != 2) {
    WalkLine(w, t, [&](std::int32_t x, std::int32_t y, std::int64_t) { Put(t.Colour + 3 * PixelIndex(t, x, y), colour); });
    return;
  }
  WalkLine(w, t, [&](std::int32_t x, std::int32_t y, std::int64_t k) {
    if (DashOn(dashes.First + dashes.Direction * k)) Put(t.Colour + 3 * PixelIndex(t, x, y), colour);
  });
}

void RasterLineBlend(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                     std::int32_t mode) {
  const Target t = CurrentTarget();
  const LineEnds given{x1, y1, x2, y2};
  std::int32_t z1 = 0, z2 = 0;
  if (!PrepareLineEnds(t, x1, y1, z1, x2, y2, z2, mode) || t.Colour == nullptr) return SkipDashes(given);
  const LineWalk w = OrderLine(x1, y1, x2, y2);
  const DashCounter dashes = CountDashes(given, w);
  if (w.Swapped) {
    std::swap(BlendFactor, BlendFactorEnd);
    std::swap(BlendColour, BlendColourEnd);
  }
  double factorStep = 0;
  std::array<double, 3> colourStep{};
  if (w.Major != 0) {
    factorStep = (BlendFactorEnd - BlendFactor) / double(w.Major);
    for (int c = 0; c < 3; ++c) colourStep[c] = (BlendColourEnd[c] - BlendColour[c]) / double(w.Major);
  }
  WalkLine(w, t, [&](std::int32_t x, std::int32_t y, std::int64_t k) {
    if (dashes.Drawn(k)) {
      std::uint8_t* p = t.Colour + 3 * PixelIndex(t, x, y);
      const double weight = std::sqrt(std::max(BlendFactor, 0.0));
      for (int c = 0; c < 3; ++c) p[c] = RoundByte(weight * p[c] + (1 - weight) * BlendColour[c]);
    }
    BlendFactor += factorStep;
    for (int c = 0; c < 3; ++c) BlendColour[c] += colourStep[c];
  });
}

void RasterLineDepth(std::int32_t x1, std::int32_t y1, std::int32_t z1, std::int32_t x2,
                     std::int32_t y2, std::int32_t z2, std::int32_t mode) {
  const Target t = CurrentTarget();
  const LineEnds given{x1, y1, x2, y2};
  if (!PrepareLineEnds(t, x1, y1, z1, x2, y2, z2, mode)) return SkipDashes(given);
  if (t.Colour == nullptr || t.Depth == nullptr) return SkipDashes(given);
  RefreshDimColour();
  const LineWalk w = OrderLine(x1, y1, x2, y2);
  const DashCounter dashes = CountDashes(given, w);
  DepthRun depth(w.Swapped ? z2 : z1, w.Swapped ? z1 : z2, w.Major + 1);
  const OverlayPen pen;
  const bool dashed = LineStyle == 2;
  WalkLine(w, t, [&](std::int32_t x, std::int32_t y, std::int64_t k) {
    const std::int32_t z = depth.Next();
    if (!dashed || DashOn(dashes.First + dashes.Direction * k)) DepthTestedOverlayPixel(t, PixelIndex(t, x, y), z, pen);
  });
}

void RasterLinePixelDepthThread(int thread, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                std::int32_t mode, PixelDepthFunction depthAt, const void* context) {
  const Target t = CurrentTarget();
  std::int32_t z1 = 0, z2 = 0;
  if (!PrepareLineEnds(t, x1, y1, z1, x2, y2, z2, mode)) return;
  if (t.Colour == nullptr || t.Depth == nullptr) return;
  const RasterRgb colour = ThreadFacetColour[ClampThread(thread)];
  const LineWalk w = OrderLine(x1, y1, x2, y2);
  std::int32_t claimed = -1;
  WalkLine(w, t, [&](std::int32_t x, std::int32_t y, std::int64_t) {
    if (!ThreadRowInside(y)) return;
    if (y != claimed) {
      ClaimRasterRow(thread, y);
      claimed = y;
    }
    ThreadPixel(t, PixelIndex(t, x, y), depthAt(context, x, y), colour);
  });
  ReleaseRasterRow(thread);
}

void RasterLineDepthThread(int thread, std::int32_t x1, std::int32_t y1, std::int32_t z1,
                           std::int32_t x2, std::int32_t y2, std::int32_t z2, std::int32_t mode) {
  const Target t = CurrentTarget();
  if (!PrepareLineEnds(t, x1, y1, z1, x2, y2, z2, mode)) return;
  if (t.Colour == nullptr || t.Depth == nullptr) return;
  const RasterRgb colour = ThreadFacetColour[ClampThread(thread)];
  const LineWalk w = OrderLine(x1, y1, x2, y2);
  DepthRun depth(w.Swapped ? z2 : z1, w.Swapped ? z1 : z2, w.Major + 1);
  // The claim follows the row; moving into another band gives up the one
  // held before the next is claimed, so the thread never waits holding one.
  std::int32_t claimed = -1;
  WalkLine(w, t, [&](std::int32_t x, std::int32_t y, std::int64_t) {
    const std::int32_t z = depth.Next();
    if (!ThreadRowInside(y)) return;
    if (y != claimed) {
      ClaimRasterRow(thread, y);
      claimed = y;
    }
    ThreadPixel(t, PixelIndex(t, x, y), z, colour);
  });
  ReleaseRasterRow(thread);
}

// ---- Rectangles -----------------------------------------------------------------------

void RasterRectOutline(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const Target t = CurrentTarget();
  if (t.Colour == nullptr) return;
  const std::int32_t left = std::max(x1, 0), right = std::min(x2, t.Width - 1);
  for (const std::int32_t y : {y1, y2}) {
    if (y < 0 || y >= t.Height) continue;
    for (std::int32_t x = left; x <= right; ++x) Put(t.Colour + 3 * PixelIndex(t, x, y), RasterColour);
  }
  const std::int32_t top = std::max(y1 + 1, 0), bottom = std::min(y2 - 1, t.Height - 1);
  for (const std::int32_t x : {x1, x2}) {
    if (x < 0 || x >= t.Width) continue;
    for (std::int32_t y = top; y <= bottom; ++y) Put(t.Colour + 3 * PixelIndex(t, x, y), RasterColour);
  }
}

namespace {

// The four sides of an outline at one depth, each pixel once.
template <class Row, class Column>
void OutlineAtDepth(const Target& t, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                    std::int32_t y2, std::int32_t z, Row&& row, Column&& column) {
  const std::int32_t cx1 = std::clamp(x1, 0, t.Width - 1), cx2 = std::clamp(x2, 0, t.Width - 1);
  const std::int32_t cy1 = std::clamp(y1, 0, t.Height - 1), cy2 = std::clamp(y2, 0, t.Height - 1);
  if (y1 >= 0 && y1 < t.Height) row(y1, cx1, z, cx2, z);
  if (x2 >= 0 && x2 < t.Width && cy1 < cy2) column(x2, cy1 + 1, z, cy2, z);
  if (y2 >= 0 && y2 < t.Height && cx1 < cx2) row(y2, cx1, z, cx2 - 1, z);
  if (x1 >= 0 && x1 < t.Width && cy2 - 1 >= cy1 + 1) column(x1, cy1 + 1, z, cy2 - 1, z);
}

}  // namespace

void RasterRectOutlineDepth(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                            std::int32_t z) {
  const Target t = CurrentTarget();
  if (t.Colour == nullptr || t.Depth == nullptr) return;
  OutlineAtDepth(t, x1, y1, x2, y2, z, FillSpanDepth, FillColumnSpanDepth);
}

void RasterRectOutlineDepthThread(int thread, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                  std::int32_t y2, std::int32_t z) {
  const Target t = CurrentTarget();
  if (t.Colour == nullptr || t.Depth == nullptr) return;
  OutlineAtDepth(
      t, x1, y1, x2, y2, z,
      [thread](std::int32_t y, std::int32_t a, std::int32_t za, std::int32_t b, std::int32_t zb) {
        FillSpanDepthThread(thread, y, a, za, b, zb);
      },
      [thread](std::int32_t x, std::int32_t a, std::int32_t za, std::int32_t b, std::int32_t zb) {
        FillColumnSpanDepthThread(thread, x, a, za, b, zb);
      });
}

namespace {

// Orders the corners and clamps them onto the buffer; false without one.
bool ClampedRect(const Target& t, std::int32_t& x1, std::int32_t& y1, std::int32_t& x2,
                 std::int32_t& y2) {
  if (t.Colour == nullptr) return false;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::clamp(x1, 0, t.Width - 1);
  x2 = std::clamp(x2, 0, t.Width - 1);
  y1 = std::clamp(y1, 0, t.Height - 1);
  y2 = std::clamp(y2, 0, t.Height - 1);
  return true;
}

}  // namespace

void FillViewportRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const Target t = CurrentTarget();
  if (!ClampedRect(t, x1, y1, x2, y2)) return;
  for (std::int32_t y = y1; y <= y2; ++y) {
    std::uint8_t* p = t.Colour + 3 * PixelIndex(t, x1, y);
    for (std::int32_t x = x1; x <= x2; ++x, p += 3) Put(p, RasterColour);
  }
}

void BlendViewportRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                       double t) {
  const Target target = CurrentTarget();
  if (!ClampedRect(target, x1, y1, x2, y2)) return;
  const double raster[3] = {double(RasterColour.Red), double(RasterColour.Green),
                            double(RasterColour.Blue)};
  for (std::int32_t y = y1; y <= y2; ++y) {
    std::uint8_t* p = target.Colour + 3 * PixelIndex(target, x1, y);
    for (std::int32_t x = x1; x <= x2; ++x, p += 3)
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<std::uint8_t>(
            std::clamp(std::floor((1 - t) * p[c] + t * raster[c]), 0.0, 255.0));
  }
}

// ---- Polygons and letters ---------------------------------------------------------------

namespace {

std::int32_t ClampCount(std::int32_t n) { return std::clamp(n, 0, ScreenPolyMax); }

}  // namespace

void FillViewportPolygon(std::int32_t n) {
  n = ClampCount(n);
  const Target t = CurrentTarget();
  if (t.Colour == nullptr || n < 1) return;
  const DrawRegionRecord& region = DrawRegion[std::clamp<int>(CurrentViewport, 0, ViewportRecordMax)];
  // The region is the client area; the buffer limits only guard a region
  // left over from an earlier size.
  const std::int32_t xMin = std::max(region.XMin, 0), xMax = std::min(region.XMax, t.Width - 1);
  const std::int32_t yMin = std::max(region.YMin, 0), yMax = std::min(region.YMax, t.Height - 1);
  const auto [lowY, highY] = std::minmax_element(ScreenPolyY.begin(), ScreenPolyY.begin() + n);
  const std::int32_t first = std::max(*lowY, yMin), last = std::min(*highY, yMax);
  for (std::int32_t y = first; y <= last; ++y) {
    std::int32_t left = xMax + 1, right = xMin - 1;
    for (std::int32_t i = 0, j = n - 1; i < n; j = i++) {
      const std::int32_t yi = ScreenPolyY[i], yj = ScreenPolyY[j];
      if (yi == yj || y < std::min(yi, yj) || y > std::max(yi, yj)) continue;
      const double s = (double(y) - yj) / (double(yi) - yj);
      const auto x = static_cast<std::int32_t>(std::lround((1 - s) * ScreenPolyX[j] + s * ScreenPolyX[i]));
      left = std::min(left, x);
      right = std::max(right, x);
    }
    right = std::min(right, xMax);
    left = std::max(left, xMin);
    if (right >= left) FillSpan(y, left, right);
  }
}

void FillScreenPolygonDepth(std::int32_t n) {
  n = std::min(ClampCount(n), std::int32_t(ScreenPolyDepth.size()));
  const Target t = CurrentTarget();
  if (t.Colour == nullptr || t.Depth == nullptr || n < 1) return;
  const DrawRegionRecord& region = DrawRegion[std::clamp<int>(CurrentViewport, 0, ViewportRecordMax)];
  const auto [lowY, highY] = std::minmax_element(ScreenPolyY.begin(), ScreenPolyY.begin() + n);
  const std::int32_t first = std::max({*lowY, region.YMin, 0});
  const std::int32_t last = std::min({*highY, region.YMax, t.Height}) - 1;
  for (std::int32_t y = first; y <= last; ++y) {
    std::int32_t left = t.Width, right = -1, leftZ = 0, rightZ = 0;
    for (std::int32_t i = 0, j = n - 1; i < n; j = i++) {
      const std::int32_t ya = ScreenPolyY[j], yb = ScreenPolyY[i];
      if (ya == yb || y < std::min(ya, yb) || y > std::max(ya, yb)) continue;
      const double s = (double(y) - ya) / (double(yb) - ya);
      const auto x = static_cast<std::int32_t>(
          std::lround(ScreenPolyX[j] + (double(ScreenPolyX[i]) - ScreenPolyX[j]) * s));
      const auto z = static_cast<std::int32_t>(
          std::lround(ScreenPolyDepth[j] + (double(ScreenPolyDepth[i]) - ScreenPolyDepth[j]) * s));
      if (x < left) {
        left = x, leftZ = z;
        if (x > right) right = x, rightZ = z;
      } else if (x > right) {
        right = x, rightZ = z;
      }
    }
    right = std::min(right, t.Width - 1);
    left = std::max(left, 0);
    if (right >= left) FillSpanStippled(y, left, leftZ, right, rightZ);
  }
}

void DrawAxisLetter(std::int32_t x, std::int32_t y, std::string_view letter) {
  struct Segment {
    std::int8_t X1, Y1, X2, Y2;
  };
  static constexpr Segment LetterX[] = {{0, 0, 0, 1}, {1, 2, 5, 6}, {6, 7, 6, 8},
                                        {0, 8, 0, 7}, {1, 6, 5, 2}, {6, 1, 6, 0}};
  static constexpr Segment LetterY[] = {{0, 0, 0, 1}, {1, 2, 2, 3}, {6, 0, 6, 1}, {5, 2, 4, 3}, {3, 4, 3, 8}};
  static constexpr Segment LetterZ[] = {{0, 0, 6, 0}, {6, 1, 0, 7}, {0, 8, 6, 8}};
  auto draw = [x, y](const auto& segments) {
    for (const Segment& s : segments) RasterLine(x + s.X1, y + s.Y1, x + s.X2, y + s.Y2, 1);
  };
  if (letter == "X") draw(LetterX);
  else if (letter == "Y") draw(LetterY);
  else if (letter == "Z") draw(LetterZ);
}

}  // namespace hv
