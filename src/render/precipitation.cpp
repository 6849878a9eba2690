// Rain and snow (precipitation.h).
#include "render/precipitation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "animation/evaluation.h"
#include "core/maths.h"
#include "core/numbers.h"
#include "core/view_projection.h"
#include "core/scene.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "raytrace/camera_space.h"
#include "raytrace/face_clip.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/random_tables.h"
#include "raytrace/render_buffers.h"
#include "raytrace/ray_context.h"
#include "render/animation_time.h"
#include "render/render_buffers_control.h"
#include "render/render_settings.h"
#include "render/render_display.h"
#include "ui/reports.h"
#include "viewport/raster.h"
#include "viewport/viewport_records.h"

namespace hv {

namespace {

using Vec = Coords3;

// The snow brushes, row by row; 0 leaves a pixel alone, 1..4 grow stronger.
struct Brush {
  // Cells holds Width * Height values packed row by row, and the rest of the 49 stay zero. Left
  // and Top shift the first cell from the flake's pixel: the 7 x 7 brush with -3, -3 is centred on
  // it.
  int Width, Height, Left, Top;
  std::array<std::uint8_t, 49> Cells;
};
// The order matters: DrawSnowFlake picks entry 0 for the farthest flakes and entry 3 for the
// nearest.
constexpr std::array<Brush, 4> SnowBrushes{{
    {3, 3, -1, -1, {1, 2, 1, 2, 3, 2, 1, 2, 1}},
    {4, 4, -1, -1, {0, 1, 1, 0, 1, 4, 4, 1, 1, 3, 3, 1, 0, 1, 1, 0}},
    {6, 5, -2, -2, {0, 0, 1, 1, 0, 0, 0, 1, 3, 3, 1, 0, 1, 3, 4, 4, 3, 1, 0, 1, 3, 3, 1, 0, 0, 0, 1, 1, 0, 0}},
    {7, 7, -3, -3, {0, 0, 1, 1, 1, 0, 0, 0, 1, 2, 3, 2, 1, 0, 1, 3, 4, 4, 4, 3, 1, 2, 4, 4, 4, 4, 4, 2,
                    1, 3, 4, 4, 4, 3, 1, 0, 1, 2, 3, 2, 1, 0, 0, 0, 1, 1, 1, 0, 0}},
}};

bool GateOpen() { return BackgroundShown == 1 && BackgroundSettings.PrecipitationOn != 0; }

double Length(const Vec& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The largest particle count of the background's keys, for a buffer that
// holds every frame of an animation.
std::int32_t LargestKeyedCount() {
  // Object numbers start at 1. KeyCount holds the number of the last key rather than a count,
  // hence the loop up to and including it; a negative value means no keys and gives 0.
  const int object = BackgroundObject;
  if (object < 1 || object > KeyObjectIndexMax + 1) return BackgroundSettings.PrecipitationCount;
  const int keys = KeyCount[3][std::size_t(object - 1)];
  if (keys < 0) return 0;
  double largest = 0;
  for (int k = 0; k <= keys; ++k) largest = std::max(largest, ReadSceneKey(k).BackgroundReals[26]);
  return std::int32_t(std::nearbyint(largest));
}

// Blur and field renders step the scene in parts of a frame.
double StepDivisor() {
  // The factors multiply: a field render with MotionBlurSteps 4 gives 2 * 5 = 10, so each
  // placement moves the particles by a tenth of a frame.
  double d = FieldRenderActive != 0 ? 2.0 : 1.0;
  if (MotionBlurActive != 0) d *= MotionBlurSteps + 1;
  return d;
}

// A point of the unit disc (b1, b2) and a height h in -1..1.
void DiscPoint(double& b1, double& b2, double& h) {
  // Points of the square outside the circle are drawn again, which keeps the spread even. The
  // number of random draws therefore varies from call to call.
  do {
    b1 = 1 - 2 * NextLcgRandom();
    b2 = 1 - 2 * NextLcgRandom();
  } while (std::sqrt(b1 * b1 + b2 * b2) > 1);
  h = 1 - 2 * NextLcgRandom();
}

// With moving set, the particles of the last placement go on from their stored positions; without
// it all of them are scattered afresh.
void Place(bool moving) {
  const BackgroundValues& b = BackgroundSettings;
  if (b.PrecipitationCount <= 0) {
    PrecipitationParticleCount = 0;
    return;
  }
  // The generator is shared, so its state is loaded here and stored back at the end. Draws made
  // elsewhere between two frames then leave the particle sequence unchanged.
  LcgSeed = PrecipitationSeed;
  if (PrecipitationActive != 0) {
    const int rows = PrecipitationRowsPerParticle;
    // The whole particles the buffer has room for. The loop below stops there, so a keyed count
    // that rises during an animation cannot write past the end.
    const std::int32_t slots = rows > 0 ? std::int32_t(PrecipitationBuffer.size() / std::size_t(rows)) : 0;
    const double fps = std::max<double>(FramesPerSecond, 1);
    // Converts a setting to units per step: 1 gives 50 at 25 frames per second and 25 at 50. The
    // lower limit of 0.0001 keeps the speed above zero, which the division for the upwind
    // direction needs.
    auto perFrame = [&](double value) { return std::max(value / StepDivisor() * 50, 0.0001) * 25 / fps; };
    const double s = perFrame(b.PrecipitationVelocity), w = perFrame(b.WindForce);
    const double a = CloudLayers[0].CloudDirection * DegreesToRadians;
    const Vec v{w * std::cos(a), -s, w * std::sin(a)};
    const double speed = Length(v);
    // Moves the noise sampling point along the fall as the frames pass. Frame 10 at 25 frames per
    // second, without blur or fields, gives t = 5.
    const double t = CurrentFrame * 25 / fps / StepDivisor() * 0.5;
    const double r = PrecipitationScale;
    const Vec c{ViewCameraPosX, ViewCameraPosY, ViewCameraPosZ};
    const Vec upwind{-v[0] / speed, -v[1] / speed, -v[2] / speed};
    const int slot = BackgroundObject >= 1 && BackgroundObject <= ObjectCount ? ObjectRecords[BackgroundObject].RandomSlot : 0;
    const double step = PrecipitationThinningStep(RenderWidth, RenderHeight);
    // The swirl reads the render's noise tables; without them (or without
    // turbulence) the particles fall straight.
    const bool swirl = b.PrecipitationTurbulence != 0 && RandomSlotCount > 0 && slot >= 0 && slot <= RandomSlotCount;
    // Only this many slots hold a usable position. When the count has grown since the last frame,
    // the slots beyond it are scattered like new ones.
    const std::int32_t previous = moving ? PrecipitationParticleCount : 0;
    std::int32_t taken = 0;
    for (std::int32_t j = 1; j <= b.PrecipitationCount && taken < slots; ++j) {
      // With a step of 2, j = 1 gives floor(0.5) = 0 and is passed over, j = 2 gives 1 and is
      // taken, and so on: every second particle.
      if (!(std::floor(j / step) > taken)) continue;
      ++taken;
      float* q = &PrecipitationBuffer[std::size_t(taken - 1) * std::size_t(rows)];
      double b1 = 0, b2 = 0, h = 0;
      // Drawn even for a particle that keeps its old position. Skipping the draw there would
      // change the random sequence of all the particles after it.
      DiscPoint(b1, b2, h);
      Vec p{};
      if (taken <= previous) {
        // The test that follows uses the camera's present position, so a particle left behind by a
        // moving camera is brought back as well.
        p = {q[0], q[1], q[2]};
        // Wrapped in on the upwind side until it lies inside the cylinder.
        for (int guard = 0; guard < 64 && (std::hypot(c[0] - p[0], c[2] - p[2]) >= r || std::abs(c[1] - p[1]) >= r);
             ++guard) {
          // The cylinder shifted upwind by r overlaps the one around the camera only in part, so a
          // candidate may miss and is drawn again. After 64 tries the last one is kept, wherever
          // it lies.
          DiscPoint(b1, b2, h);
          p = {c[0] + b1 * r + upwind[0] * r, c[1] + h * r + upwind[1] * r, c[2] + b2 * r + upwind[2] * r};
        }
      } else {
        p = {c[0] + b1 * r, c[1] + h * r, c[2] + b2 * r};
        // A flake gets its noise offset once, when it is first scattered, and keeps it while it
        // moves, so neighbouring flakes swirl differently.
        if (b.PrecipitationType == 1)
          for (int k = 6; k < 9; ++k) q[k] = float(300 * NextLcgRandom());
      }
      Vec sample{p[0] + t * v[0], p[1] + t * v[1], p[2] + t * v[2]};
      if (rows == SnowRows)
        for (int k = 0; k < 3; ++k) sample[std::size_t(k)] += q[6 + k];
      double g1 = 0, g2 = 0, g3 = 0;
      if (swirl) ComputeSlotNoiseGradient(slot, sample[0], sample[1], sample[2], 0.005, 1, 1, 1, 1, 1, 1000, g1, g2, g3);
      const double g = std::sqrt(g1 * g1 + g2 * g2 + g3 * g3);
      // Only the direction of the gradient is used; its length is set from speed and turbulence.
      // Rain at speed 50 with turbulence 0.5 is pushed by 50 * 0.5 * 0.33 = 8.25. A gradient near
      // zero has no direction and is left alone.
      if (g > 1e-12) {
        const double k = speed * b.PrecipitationTurbulence * (b.PrecipitationType == 0 ? 0.33 : 1) / g;
        g1 *= k, g2 *= k, g3 *= k;
      }
      const Vec d{v[0] + g1, v[1] + 0.75 * g2, v[2] + g3};
      // New particles take this step too, so the stored position is the end of the step and the
      // streak vector leads back to its start.
      for (int k = 0; k < 3; ++k) q[k] = float(p[std::size_t(k)] + d[std::size_t(k)]);
      if (b.PrecipitationType == 0) {
        const double length = Length(d);
        // Stretches only the drawn streak, not the movement: a step of length 1 is drawn 2.5 long,
        // so slow rain stays visible.
        const double lengthen = length < 2.5 && length > 1e-9 ? 2.5 / length : 1;
        for (int k = 0; k < 3; ++k) q[3 + k] = float(d[std::size_t(k)] * lengthen);
      }
    }
    PrecipitationParticleCount = taken;
  }
  PrecipitationSeed = LcgSeed;
}

// ---- Drawing ------------------------------------------------------------------

void Project(const Vec& p, std::int32_t& x, std::int32_t& y) { ProjectToScreen(View, p, x, y); }

// The inner max keeps the upper bound from falling below 0 for an empty image, which std::clamp
// does not allow.
std::int32_t ClampTo(std::int32_t v, std::int32_t hi) { return std::clamp(v, 0, std::max(hi, 0)); }

void BlendLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, double c0, double c1, double f0,
               double f1) {
  const ViewportRecord& r = ViewportRecords[0];
  BlendColour = {c0, c0, c0};
  BlendColourEnd = {c1, c1, c1};
  // A factor is the share of the picture that stays: near 1 the line is invisible. Each end has
  // its own grey and factor.
  BlendFactor = f0;
  BlendFactorEnd = f1;
  RasterLineBlend(ClampTo(x0, r.ClientWidth - 1), ClampTo(y0, r.ClientHeight - 1), ClampTo(x1, r.ClientWidth - 1),
                  ClampTo(y1, r.ClientHeight - 1), 0);
}

}  // namespace

void RasterRainStreak(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, double x) {
  const BackgroundValues& b = BackgroundSettings;
  const double c1 = std::nearbyint(b.PrecipitationIntensity * 255), c2 = std::nearbyint(b.PrecipitationIntensity * 128);
  const double m = b.PrecipitationT * 0.8 + 0.1;
  const double f1 = (1 - m) * x + m;
  const double g = m + (1 - m) * 0.5;
  const double f2 = (1 - g) * x + g;
  // The side lines are never stronger than the core, so when the core has faded out nothing is
  // left to draw.
  if (f1 >= 0.99) return;
  BlendLine(x0, y0, x1, y1, c1, c2, f1, 1.0);
  if (!(f2 < 0.99)) return;
  // The side lines lie across the main direction of the streak: above and below a flat one, left
  // and right of a steep one.
  if (std::abs(y1 - y0) < std::abs(x1 - x0)) {
    BlendLine(x0, y0 - 1, x1, y1 - 1, c1, c2, f2, 1.0);
    BlendLine(x0, y0 + 1, x1, y1 + 1, c1, c2, f2, 1.0);
    // The cap is a three-pixel line one pixel beyond the head, on the side away from the tail, and
    // rounds off the front end.
    const std::int32_t cap = x0 < x1 ? x0 - 1 : x0 + 1;
    BlendLine(cap, y0 - 1, cap, y0 + 1, c1, c1, f2, f2);
  } else {
    BlendLine(x0 - 1, y0, x1 - 1, y1, c1, c2, f2, 1.0);
    BlendLine(x0 + 1, y0, x1 + 1, y1, c1, c2, f2, 1.0);
    const std::int32_t cap = y0 <= y1 ? y0 - 1 : y0 + 1;
    BlendLine(x0 - 1, cap, x0 + 1, cap, c1, c1, f2, f2);
  }
}

void DrawRainStreak(Vec head, Vec tail, double x) {
  if (ClipSegmentToViewCone(View, head, tail) == SegmentClip::Hidden) return;
  // Projection needs points in front of the camera, so the depths are tested again after clipping
  // has moved the ends.
  if (!(head[2] > 0) || !(tail[2] > 0)) return;
  std::int32_t xh = 0, yh = 0, xt = 0, yt = 0;
  Project(head, xh, yh);
  Project(tail, xt, yt);
  RasterRainStreak(xh, yh, xt, yt, x);
}

void DrawSnowFlake(const Vec& head, double x) {
  if (head[2] <= 1 || ViewConeOutcode(View, head[0], head[1], head[2]) != 0) return;
  std::int32_t cx = 0, cy = 0;
  Project(head, cx, cy);
  const BackgroundValues& b = BackgroundSettings;
  const double m = b.PrecipitationT * 0.8 + 0.1, e = x * 0.5, intensity = b.PrecipitationIntensity;
  std::array<double, 5> factor{};
  // Stronger cells keep less of the picture. With PrecipitationT 0, intensity 1 and x = 0,
  // strength 1 gives 0.775 and strength 4 gives 0.1; at x = 1 strength 4 rises to 0.55. Entry 0 is
  // not used.
  for (int v = 1; v <= 4; ++v) factor[std::size_t(v)] = m + (1 - m) * std::max(e, 1 - intensity * 0.25 * v);
  // x is the fifth power of the relative distance, so the limits lie at about 0.94, 0.87 and 0.55
  // of the cylinder's radius.
  const Brush& brush = SnowBrushes[x > 0.75 ? 0 : x > 0.5 ? 1 : x > 0.05 ? 2 : 3];
  SetRasterColour(255, 255, 255);
  for (int row = 0; row < brush.Height; ++row)
    for (int column = 0; column < brush.Width; ++column) {
      const int value = brush.Cells[std::size_t(row * brush.Width + column)];
      if (value == 0 || factor[std::size_t(value)] > 0.99) continue;
      BlendFactor = factor[std::size_t(value)];
      BlendPixel(cx + brush.Left + column, cy + brush.Top + row);  // skips pixels outside
    }
}

double PrecipitationThinningStep(int width, int height) {
  // From 800 x 600 pixels upwards the step is 1 and every particle counts; 400 x 300 has a quarter
  // of the pixels and gives 2. For an empty image the huge step makes Place take none.
  const double q = std::min(double(width) * double(height) / 480000.0, 1.0);
  return q > 0 ? 1 / std::sqrt(q) : 1e300;
}

std::int32_t ThinnedPrecipitationCount(std::int32_t count, int width, int height) {
  if (count <= 0) return 0;
  // Rounded up so that the buffer is never short of what Place takes: 5 particles at step 2
  // reserve 3 slots, of which 2 are filled.
  return std::int32_t(std::ceil(count / PrecipitationThinningStep(width, height)));
}

void PreparePrecipitation(int kind) {
  if (!GateOpen()) {
    // Here a closed gate only stops the effect and keeps the buffer. A later call of kind 1 does
    // not start it again; that takes kind 0.
    PrecipitationActive = 0;
    if (kind == 2) {
      PrecipitationBuffer = {};
      PrecipitationMemoryFailed = 0;
    }
    return;
  }
  if (kind == 2) {
    PrecipitationBuffer = {};
    PrecipitationActive = 0;
    PrecipitationMemoryFailed = 0;
    return;
  }
  if (kind == 0) {
    PrecipitationMemoryFailed = 0;
    PrecipitationActive = 0;
    PrecipitationBuffer = {};
    // Leaves 2 MiB of the available memory untouched. The sums are done in double, so a large
    // count cannot overflow.
    const double limit = double(GetAvailableMemory()) - 2097152.0;
    // An animation allocates once, before its first frame, so the buffer must suit the largest
    // count any key asks for.
    const std::int32_t count = AnimationRenderRunning != 0 ? LargestKeyedCount() : BackgroundSettings.PrecipitationCount;
    const std::int32_t n = ThinnedPrecipitationCount(count, RenderWidth, RenderHeight);
    const int rows = BackgroundSettings.PrecipitationType != 0 ? SnowRows : RainRows;
    const double need = double(n) * rows * 4;
    PrecipitationParticleCount = 0;
    if (need > 0 && need < limit) {
      try {
        PrecipitationBuffer.assign(std::size_t(n) * std::size_t(rows), 0.0f);
        PrecipitationRowsPerParticle = rows;
        PrecipitationActive = 1;
        // The same start value for each allocation makes repeated renders of a scene show the same
        // particles.
        PrecipitationSeed = 999;
      } catch (const std::bad_alloc&) {
        PrecipitationBuffer = {};
      }
    }
    // A count of zero needs no memory and is not reported as a failure.
    if (PrecipitationActive == 0 && need > 0) {
      ReportOutOfMemory();
      PrecipitationMemoryFailed = 1;
    }
  }
  Place(kind == 1);
}

void DrawPrecipitation() {
  if (PrecipitationActive == 0) return;
  const int type = BackgroundSettings.PrecipitationType;
  const int rows = PrecipitationRowsPerParticle;
  ViewportRecord& target = ViewportRecords[0];
  // The raster routines draw into viewport record 0, so it is pointed at the render image for the
  // drawing and put back afterwards. The size check below returns before the record is changed.
  const ViewportRecord saved = target;
  const std::int16_t savedViewport = CurrentViewport;
  const int width = RenderWidth, height = RenderHeight;
  if (RenderBuffer.size() < std::size_t(width) * std::size_t(height) * 3) return;
  target.ColourBuffer = RenderBuffer.data();
  target.DepthBuffer = nullptr;
  target.ClientWidth = width;
  target.ClientHeight = height;
  CurrentViewport = 0;
  const double r = PrecipitationScale;
  // Bounded by what the buffer holds as well as by the count, so the loop cannot read past its
  // end.
  const std::int32_t n = std::min<std::int32_t>(PrecipitationParticleCount,
                                                std::int32_t(PrecipitationBuffer.size() / std::size_t(std::max(rows, 1))));
  if (type == 0 || type == 1) {
    for (std::int32_t k = 0; k < n; ++k) {
      const float* q = &PrecipitationBuffer[std::size_t(k) * std::size_t(rows)];
      const Vec head = WorldPointToCamera({q[0], q[1], q[2]});
      if (type == 0) {
        const Vec s = WorldDirectionToCamera({q[3], q[4], q[5]});
        const Vec tail{head[0] - s[0], head[1] - s[1], head[2] - s[2]};
        const Vec mid{(head[0] + tail[0]) / 2, (head[1] + tail[1]) / 2, (head[2] + tail[2]) / 2};
        // The streak is judged by its middle, and the square makes the fading slow near the
        // camera: half the radius gives x = 0.25.
        const double d = std::min(Length(mid) / r, 1.0);
        DrawRainStreak(head, tail, d * d);
      } else {
        // The fifth power keeps flakes large over much of the range: half the radius gives x =
        // 0.03, still the 7 x 7 brush.
        const double d = std::min(Length(head) / r, 1.0);
        DrawSnowFlake(head, std::pow(d, 5));
      }
    }
  }
  target = saved;
  CurrentViewport = savedViewport;
  ShowRenderBuffer(-1, false, 0);
}

}  // namespace hv
