// The star field (stars.h).
#include "raytrace/stars.h"

#include <algorithm>
#include <cmath>

#include "animation/evaluation.h"
#include "core/camera_angles.h"
#include "core/maths.h"
#include "core/numbers.h"
#include "environment/background.h"
#include "platform/random.h"
#include "raytrace/atmosphere.h"
#include "raytrace/camera_space.h"
#include "raytrace/face_clip.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "raytrace/render_driver.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

namespace {

// The thinning divisor f of an image: 1 from 800 x 600 up.
double ThinningDivisor(int width, int height) {
  // A 400 x 300 image has a quarter of the 480000 pixels, so q is 0.25 and f is 4. An image
  // without pixels gets a huge f instead of a division by zero.
  const double q = std::min(double(width) * double(height) / 480000.0, 1.0);
  return q > 0 ? 1 / q : 1e30;
}

// Calls keep(l, kept) for every star l = 1..count of a class, telling
// whether the image keeps it.
template <class Visit>
void ForEachStar(std::int64_t count, double f, Visit visit) {
  // Star l is kept when floor(l / f) passes the number taken so far. As f is at least 1, that
  // floor rises by at most one a step: f = 4 keeps stars 4, 8, 12, and f = 2.5 keeps 3, 5, 8, 10.
  std::int64_t taken = 0;
  for (std::int64_t l = 1; l <= count; ++l) {
    const bool kept = std::floor(double(l) / f) > double(taken);
    if (kept) ++taken;
    visit(kept);
  }
}

std::int64_t ClassCount(int c) {
  return std::max<std::int64_t>(StarClasses[c].Count, 0);
}

bool FieldWanted() {
  return BackgroundShown == 1 && (BackgroundMode == 1 || BackgroundMode == 2) &&
         BackgroundSettings.StarsOn == 1 && Trace.RenderIntoViewportFlag == 0;
}

// Restarts the random sequence for one class, so changing the count of one class leaves the stars
// of the others where they were. A StarRandom of 0.5 seeds the classes with 5, 50, 500 and 5000.
// The table limits c to 0..3.
void ClassSeed(int c) {
  static constexpr double Scale[4] = {10, 100, 1000, 10000};
  SeedRandom(static_cast<std::int64_t>(std::nearbyint(BackgroundSettings.StarRandom * Scale[c])));
}

std::uint8_t ToByte(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v * 255), 0.0, 255.0));
}

// Swapping with an empty vector gives the memory back, which clear() would not do. The zero image
// size makes PlotStarPixel and StarImageAt treat each pixel as outside. StarFieldReady is left to
// the caller.
void FreeStars() {
  for (auto* v : {&StarX, &StarY, &StarZ}) std::vector<std::int32_t>().swap(*v);
  for (auto* v : {&StarRed, &StarGreen, &StarBlue, &StarImageRed, &StarImageGreen, &StarImageBlue})
    std::vector<std::uint8_t>().swap(*v);
  StarImageWidth = StarImageHeight = 0;
}

// ---- Drawing ----------------------------------------------------------------------

struct StarPen {
  // On the 0..255 scale and already multiplied by Brightness.
  std::array<double, 3> Colour{};
  // Kept beside the colour just so that PlotStarShape can choose the shape by it.
  double Brightness = 1;
};

// Overwrites the pixel instead of adding to it, so where stars overlap the one drawn last wins.
// Shapes may reach past the image edge, as pixels outside are dropped here.
void PlotStarPixel(const StarPen& pen, double factor, int x, int y) {
  if (x < 0 || y < 0 || x >= StarImageWidth || y >= StarImageHeight) return;
  const std::size_t i = std::size_t(y) * std::size_t(StarImageWidth) + std::size_t(x);
  auto channel = [&](double v) {
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v * factor), 0.0, 255.0));
  };
  StarImageRed[i] = channel(pen.Colour[0]);
  StarImageGreen[i] = channel(pen.Colour[1]);
  StarImageBlue[i] = channel(pen.Colour[2]);
}

void PlotStarShape(int c, const StarPen& pen, int x, int y, double z) {
  // A faint star of class 2 takes the smaller shape of class 1.
  if (c == 2 && pen.Brightness < 0.5) c = 1;
  switch (c) {
    case 0: PlotStarPixel(pen, 1, x, y); break;
    case 1:
      PlotStarPixel(pen, 1, x, y);
      PlotStarPixel(pen, 1, x + 1, y);
      for (auto [u, v] : {std::pair{0, -1}, {1, -1}, {0, 1}, {1, 1}, {-1, 0}, {2, 0}})
        PlotStarPixel(pen, 0.5, x + u, y + v);
      break;
    case 2:
      for (auto [u, v] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        PlotStarPixel(pen, 1, x + u, y + v);
      for (int r = 2; r <= 4; ++r)
        for (auto [u, v] : {std::pair{r, 0}, {-r, 0}, {0, r}, {0, -r}})
          PlotStarPixel(pen, 0.66, x + u, y + v);
      for (auto [u, v] : {std::pair{1, 1}, {1, -1}, {-1, 1}, {-1, -1}})
        PlotStarPixel(pen, 0.66, x + u, y + v);
      break;
    case 3: {
      // The disc's radius shrinks with depth and is capped at 80 pixels. With a focal factor of
      // 800 and z = 10,000,000 m is 5 and core is 2: full brightness inside distance 2, 0.8 at 2,
      // 0.4 at 3, and 0 at the rim.
      const int m = static_cast<int>(std::min(std::nearbyint(View.FocalFactor * 65536 / z), 80.0));
      const int core = m / 3 + 1;
      for (int v = y - m; v <= y + m; ++v)
        for (int u = x - m; u <= x + m; ++u) {
          const int a = static_cast<int>(std::nearbyint(std::hypot(double(u - x), double(v - y))));
          if (a > m) continue;
          double factor = 1;
          if (a == core) factor = (2 - double(a) / std::max(m, 1)) / 2;
          else if (a > core) factor = 1 - double(a) / std::max(m, 1);
          PlotStarPixel(pen, factor, u, v);
        }
      break;
    }
    default: break;
  }
}

}  // namespace

// Rounds up, so the space reserved in GenerateStarField covers the stars that ForEachStar keeps.
std::int64_t StarsKept(std::int64_t count, int width, int height) {
  const double f = ThinningDivisor(width, height);
  return count <= 0 ? 0 : static_cast<std::int64_t>(std::ceil(double(count) / f));
}

std::int64_t StarFieldBytes(int width, int height) {
  std::int64_t total = 0;
  for (int c = 0; c < StarClassCount; ++c)
    if (StarClasses[c].On) total += StarsKept(ClassCount(c), width, height);
  // A star takes 15 bytes: three 4-byte coordinates and three colour bytes. The image adds three
  // byte planes, so 1000 stars at 800 x 600 need 15000 + 1440000 bytes.
  return total * 15 + std::int64_t(width) * std::int64_t(height) * 3;
}

void GenerateStarField(int kind) {
  if (!FieldWanted()) {
    // Clearing the flag is enough to stop drawing and motion. The arrays stay allocated until kind
    // 2, or until a later kind 0 that passes this test.
    StarFieldReady = 0;
    if (kind == 2) FreeStars();
    return;
  }
  const int w = Trace.Width, h = Trace.Height;
  const double f = ThinningDivisor(w, h);
  if (kind == 0) {
    StarMemoryFailed = 0;
    StarFieldReady = 0;
    FreeStars();
    // Leaves 2 MB of the available memory untouched by the field.
    const std::int64_t limit = std::int64_t(GetAvailableMemory()) - 2097152;
    const std::int64_t need = StarFieldBytes(w, h);
    if (need <= 0) return;
    if (need >= limit) {
      ReportStarFieldOutOfMemory();
      StarMemoryFailed = 1;
      return;
    }
    std::int64_t total = 0;
    for (int c = 0; c < StarClassCount; ++c)
      if (StarClasses[c].On) total += StarsKept(ClassCount(c), w, h);
    // Everything is allocated here, before the first star, so a failure is caught in one place and
    // undone as a whole. The push_backs below then stay within the reserved space.
    try {
      for (auto* v : {&StarX, &StarY, &StarZ}) v->reserve(std::size_t(total));
      for (auto* v : {&StarRed, &StarGreen, &StarBlue}) v->reserve(std::size_t(total));
      for (auto* v : {&StarImageRed, &StarImageGreen, &StarImageBlue})
        v->assign(std::size_t(w) * std::size_t(h), 0);
    } catch (const std::bad_alloc&) {
      FreeStars();
      ReportStarFieldOutOfMemory();
      StarMemoryFailed = 1;
      return;
    }
    StarImageWidth = w, StarImageHeight = h;
    StarFieldReady = 1;
    SetMousePointer(11);
    for (int c = 0; c < StarClassCount; ++c) {
      ClassSeed(c);
      if (!StarClasses[c].On) continue;
      const StarClassRecord& cls = StarClasses[c];
      ForEachStar(ClassCount(c), f, [&](bool kept) {
        // Six numbers are drawn for a star whether or not it is kept, and also when the colour
        // deviation is 0. Star l thus starts at the same place in the sequence for every image
        // size; returning earlier would shift all the stars after it.
        const double u1 = NextRandom(), u2 = NextRandom(), u3 = NextRandom();
        std::array<double, 3> colour{cls.Colour[0], cls.Colour[1], cls.Colour[2]};
        for (int i = 0; i < 3; ++i) {
          const double u = NextRandom();
          // A deviation of 0.2 with u = 0.25 moves a channel from 0.8 to 0.8 + 0.2 * 0.5 = 0.9.
          if (cls.ColourDeviation > 0)
            colour[i] = std::clamp(colour[i] + cls.ColourDeviation * (1 - 2 * u), 0.0, 1.0);
        }
        if (!kept) return;
        // Maps u1 to a coordinate in the cube: 0.25 gives 16777216, half way from the centre to
        // the face.
        StarX.push_back(static_cast<std::int32_t>(std::floor((1 - 2 * u1) * StarCubeHalf)));
        StarY.push_back(static_cast<std::int32_t>(std::floor((1 - 2 * u2) * StarCubeHalf)));
        StarZ.push_back(static_cast<std::int32_t>(std::floor((1 - 2 * u3) * StarCubeHalf)));
        StarRed.push_back(ToByte(colour[0]));
        StarGreen.push_back(ToByte(colour[1]));
        StarBlue.push_back(ToByte(colour[2]));
      });
    }
    SetMousePointer(1);
  } else if (kind == 1 && StarFieldReady) {
    // Without a valid current camera the direction stays zero and the stars stand still.
    Coords3 d{};
    if (CurrentCamera >= 1 && CurrentCamera <= ObjectCount) {
      const auto& frame = ObjectAxisFrame[CurrentCamera];
      // From the +z end (point 5) of the camera's axis to its -z end (4).
      d = {frame[4][0] - frame[5][0], frame[4][1] - frame[5][1], frame[4][2] - frame[5][2]};
      NormalizeVector(d[0], d[1], d[2]);
    }
    // The distance for one frame, with the speed defined at 25 frames a second. A velocity of 1 at
    // 50 frames a second gives 327680 units, and half of that when two fields make a frame.
    double v = BackgroundSettings.StarVelocity * 655360;
    v /= std::max(1, FrameStepDivisor);
    if (FieldRenderActive) v /= 2;
    v *= 25.0 / std::max<int>(1, FramesPerSecond);
    for (std::size_t i = 0; i < StarX.size(); ++i) {
      const double x = StarX[i] + d[0] * v, y = StarY[i] + d[1] * v, z = StarZ[i] + d[2] * v;
      // A star about to leave the cube is put at its old position mirrored through the origin, so
      // it enters again from the opposite side and the number of stars stays constant. All three
      // coordinates flip, even if one alone went out.
      if (std::fabs(x) > StarCubeHalf || std::fabs(y) > StarCubeHalf || std::fabs(z) > StarCubeHalf) {
        StarX[i] = -StarX[i], StarY[i] = -StarY[i], StarZ[i] = -StarZ[i];
      } else {
        StarX[i] = static_cast<std::int32_t>(std::floor(x));
        StarY[i] = static_cast<std::int32_t>(std::floor(y));
        StarZ[i] = static_cast<std::int32_t>(std::floor(z));
      }
    }
  } else if (kind == 2) {
    FreeStars();
    StarFieldReady = 0;
    StarMemoryFailed = 0;
  }
}

void DrawStarField() {
  if (!StarFieldReady) return;
  std::size_t entry = 0;
  for (int c = 0; c < StarClassCount; ++c) {
    // A stop request takes effect between classes; a class once begun is drawn to its end.
    if (TraceStopRequested.load(std::memory_order_relaxed)) break;
    if (!StarClasses[c].On) continue;
    const std::int64_t kept = StarsKept(ClassCount(c), StarImageWidth, StarImageHeight);
    for (std::int64_t k = 0; k < kept && entry < StarX.size(); ++k, ++entry) {
      const Coords3 s = WorldPointToCamera({double(StarX[entry]), double(StarY[entry]), double(StarZ[entry])});
      const double sx = s[0], sy = s[1], sz = s[2];
      const double dist = std::sqrt(sx * sx + sy * sy + sz * sz);
      // Stars too near the camera or outside the view are dropped before the division by depth
      // below.
      if (dist < 32000 || ViewConeOutcode(View, sx, sy, sz) != 0) continue;
      const double hh = View.FocalFactor / sz;
      // The clamp catches a star at the edge of the view whose rounded position falls just past
      // the image. Rows count downward, hence the subtraction for y.
      const int x = std::clamp(static_cast<int>(std::nearbyint(sx * hh)) + View.ProjectionCentreX, 0,
                               StarImageWidth - 1);
      const int y = std::clamp(View.ProjectionCentreY - static_cast<int>(std::nearbyint(sy * hh)), 0,
                               StarImageHeight - 1);
      // Falls from 1 at WorldLimit to 0 at StarCubeHalf, and goes below 0 towards the corners of
      // the cube.
      const double b = 1 - (dist - WorldLimit) / (StarCubeHalf - WorldLimit);
      const double z = (CameraZoom - 100) * 0.0025 + 0.25;
      StarPen pen;
      // The zoom lifts the brightness: with b = 0.5, a zoom of 100 gives 0.75 and a zoom of 200
      // gives 1. The floor of 0.05 keeps the farthest stars from vanishing, before the intensity
      // setting is applied.
      pen.Brightness = BackgroundSettings.StarIntensity * std::max(std::min(b + z, 1.0), 0.05);
      pen.Colour = {std::nearbyint(StarRed[entry] * pen.Brightness),
                    std::nearbyint(StarGreen[entry] * pen.Brightness),
                    std::nearbyint(StarBlue[entry] * pen.Brightness)};
      PlotStarShape(c, pen, x, y, sz);
    }
    if (CheckRenderAbortCall != nullptr) CheckRenderAbortCall();
  }
}

Coords3 StarImageAt(int x, int y) {
  // Also covers a freed field, whose image size is 0.
  if (x < 0 || y < 0 || x >= StarImageWidth || y >= StarImageHeight) return {0, 0, 0};
  const std::size_t i = std::size_t(y) * std::size_t(StarImageWidth) + std::size_t(x);
  return {StarImageRed[i] / 255.0, StarImageGreen[i] / 255.0, StarImageBlue[i] / 255.0};
}

}  // namespace hv
