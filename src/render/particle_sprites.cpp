// The live particles in the image (particle_sprites.h).
//
// Contents: masks / sprite / render image / viewport
#include "render/particle_sprites.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "raytrace/antialias.h"
#include "raytrace/background_shading.h"
#include "raytrace/face_clip.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "render/particles.h"
#include "viewport/axis_projection.h"
#include "viewport/raster.h"
#include "viewport/viewport_records.h"

namespace hv {

// ---- Masks ---------------------------------------------------------------------

const std::array<SpriteMask, 5> ParticleSpriteMasks{{
    {},
    {3, 3, 1, 1, {{{1, 2, 1}, {2, 3, 2}, {1, 2, 1}}}},
    {4, 4, 1, 1, {{{0, 1, 1, 0}, {1, 4, 4, 1}, {1, 3, 3, 1}, {0, 1, 1, 0}}}},
    {5, 6, 2, 2, {{{0, 0, 1, 1, 0, 0}, {0, 1, 3, 3, 1, 0}, {1, 3, 4, 4, 3, 1}, {0, 1, 3, 3, 1, 0}, {0, 0, 1, 1, 0, 0}}}},
    {7, 7, 3, 3, {{{0, 0, 1, 1, 1, 0, 0}, {0, 1, 2, 3, 2, 1, 0}, {1, 3, 4, 4, 4, 3, 1}, {2, 4, 4, 4, 4, 4, 2},
                   {1, 3, 4, 4, 4, 3, 1}, {0, 1, 2, 3, 2, 1, 0}, {0, 0, 1, 1, 1, 0, 0}}}},
}};

// ---- Sprite ----------------------------------------------------------------------

namespace {

// Accepts slot 0 up to and including ParticleSystemCapacity and gives null for any other number,
// so callers must test the result before using it.
const ParticleSystemRecord* SystemOf(int system) {
  return system >= 0 && system <= ParticleSystemCapacity ? &ParticleSystemRecords[static_cast<std::size_t>(system)]
                                                         : nullptr;
}

// The share of the old pixel when the particle is drawn: the system's
// transparency, raised towards 1 while a mortal particle fades out.
double SpriteTransparency(const ParticleSystemRecord& s, const ParticleRecord& p) {
  // The fade starts from the system's own transparency and reaches 1 when no life remains. With
  // Transparency 0.2, Lifetime 100, FadeOutStart 0.5 and RemainingLife 25, age is 0.75 and rest is
  // 50, giving 0.2 + 0.8 * (1 - 25/50) = 0.6. At RemainingLife 50 the formula would still give
  // 0.2, so the fade begins without a jump.
  double e = s.Transparency;
  const int L = p.Lifetime, F = p.RemainingLife;
  // An endless particle (-1) has no age to fade by, and a lifetime of 0 would divide by zero
  // below.
  if (s.FadeOut && L != -1 && L > 0) {
    const float age = float(L - F) / float(L);
    const double rest = L - double(s.FadeOutStart) * L;
    if (age > s.FadeOutStart) e = rest > 0 ? e + (1 - e) * (1 - F / rest) : 1.0;
  }
  return e;
}

// Blends the current raster colour into one pixel, where t is the share of the old pixel that
// stays. Each cell is clipped on its own, so a sprite across the border is drawn in part.
void BlendCell(int x, int y, double t) {
  const ViewportRecord& target = ViewportRecords[std::clamp<int>(CurrentViewport, 0, ViewportRecordMax)];
  if (x < 0 || y < 0 || x >= target.ClientWidth || y >= target.ClientHeight) return;
  BlendFactor = t;
  BlendPixel(x, y);
  // Only the render image carries alpha. Coverage adds up over overlapping sprites and stops at
  // 255: t = 0.75 adds 64.
  if (AlphaBufferOn && CurrentViewport == 0) {
    const std::size_t i = static_cast<std::size_t>(y) * target.ClientWidth + x;
    if (i < AlphaBuffer.size())
      AlphaBuffer[i] = static_cast<std::uint8_t>(std::min(255.0, AlphaBuffer[i] + std::nearbyint((1 - t) * 255)));
  }
}

// The clamp matters because Intensity is multiplied in without a limit and can push a channel
// above 1.
std::uint8_t ByteOf(double c) { return static_cast<std::uint8_t>(std::clamp(std::nearbyint(c * 255), 0.0, 255.0)); }

void SetSpriteColour(const Coords3& colour) {
  SetRasterColour(ByteOf(colour[0]), ByteOf(colour[1]), ByteOf(colour[2]));
}

Coords3 ParticleColour(const ParticleSystemRecord& s, const ParticleRecord& p) {
  Coords3 c{s.Red, s.Green, s.Blue};
  if (p.Intensity != 1.0f)
    for (double& x : c) x *= p.Intensity;
  return c;
}

// Expects camera space and gives the pixel of the particle's centre. With FocalFactor 500, Z 100
// and X 20 the column lies 100 pixels right of the projection centre. Y is subtracted because rows
// count downwards.
bool Project(const ParticleRecord& p, int width, int height, int& column, int& row) {
  // The negated comparison also rejects a NaN depth, and Z above 1 keeps the division below well
  // away from zero.
  if (!(p.Z > 1) || ViewConeOutcode(View, p.X, p.Y, p.Z) != 0) return false;
  const double s = View.FocalFactor / p.Z;
  const double cx = std::nearbyint(p.X * s) + View.ProjectionCentreX;
  const double cy = View.ProjectionCentreY - std::nearbyint(p.Y * s);
  // Tested while still floating point, so that the casts below only see values that fit an int.
  if (!(cx >= 0 && cx < width && cy >= 0 && cy < height)) return false;
  column = static_cast<int>(cx);
  row = static_cast<int>(cy);
  return true;
}

// Capped before the cast, since a far particle's scaled depth can exceed 32 bits.
std::int32_t DepthOf(double d) { return static_cast<std::int32_t>(std::min(std::nearbyint(d * DepthScaleFactor), 2147483647.0)); }

}  // namespace

// Takes the colour from the raster state, so SetSpriteColour has to run first. Depth is not looked
// at here: the callers test the anchor pixel alone, and the whole sprite follows that result.
void DrawParticleSprite(int system, int particle, int x, int y) {
  const ParticleSystemRecord* s = SystemOf(system);
  if (s == nullptr || particle < 1 || particle >= static_cast<int>(ParticleRecords.size())) return;
  const double e = SpriteTransparency(*s, ParticleRecords[static_cast<std::size_t>(particle)]);
  if (e >= 1) return;
  const int shape = s->SpriteSize;
  if (shape == 1) {
    if (e <= 0.99) BlendCell(x, y, e);
    return;
  }
  if (shape < 2 || shape > 5) return;
  const SpriteMask& m = ParticleSpriteMasks[static_cast<std::size_t>(shape - 1)];
  for (int r = 0; r < m.Rows; ++r)
    for (int c = 0; c < m.Columns; ++c) {
      const int level = m.Levels[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (level == 0) continue;
      double t = e;
      // Lower levels keep more of the old pixel. For e = 0.2, levels 1 to 4 give 0.8, 0.6, 0.4 and
      // 0.2. Shape 2 has no level 4, so its centre cell of level 3 is drawn at full strength
      // instead.
      if (level == 1) t = e + (1 - e) * 0.75;
      else if (level == 2) t = e + (1 - e) * 0.5;
      else if (level == 3 && shape != 2) t = e + (1 - e) * 0.25;
      BlendCell(x + c - m.AnchorColumn, y + r - m.AnchorRow, t);
    }
}

// ---- Render image ------------------------------------------------------------------

void DrawParticlesIntoImage(int thread) {
  // Slot 0 is unused, so the vector holds one particle fewer than its size.
  const int count = std::min<int>(ParticleCount, static_cast<int>(ParticleRecords.size()) - 1);
  if (count < 1) return;
  const int width = Trace.Width, height = Trace.Height;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  if (RenderBuffer.size() < pixels * 3 || DepthBuffer.size() < pixels) return;
  std::vector<std::int32_t> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 1);
  // Far particles first, so that near ones are blended over them.
  std::stable_sort(order.begin(), order.end(), [](std::int32_t a, std::int32_t b) {
    return ParticleRecords[static_cast<std::size_t>(a)].Z > ParticleRecords[static_cast<std::size_t>(b)].Z;
  });
  ViewportRecord& target = ViewportRecords[0];
  // Viewport 0 is pointed at the render image for the loop, because BlendCell paints through the
  // viewport records. Leaving the function before the restore below would keep the record on the
  // render buffer with the wrong size.
  const ViewportRecord saved = target;
  const std::int16_t savedViewport = CurrentViewport;
  target.ColourBuffer = RenderBuffer.data();
  target.DepthBuffer = nullptr;
  target.ClientWidth = width;
  target.ClientHeight = height;
  CurrentViewport = 0;
  const bool air = (AtmosphereActive || GroundFogActive) && IntegrateAirCall != nullptr;
  for (const std::int32_t i : order) {
    const ParticleRecord& p = ParticleRecords[static_cast<std::size_t>(i)];
    const ParticleSystemRecord* s = SystemOf(p.System);
    int column = 0, row = 0;
    if (s == nullptr || !Project(p, width, height, column, row)) continue;
    // The image's depth is compared with the distance from the eye, not with Z, and smaller means
    // nearer here, the reverse of the viewport buffers.
    const double d = std::sqrt(p.X * p.X + p.Y * p.Y + p.Z * p.Z);
    const std::int32_t depth = DepthOf(d);
    const std::size_t at = static_cast<std::size_t>(row) * width + column;
    // A surface at equal depth hides the particle. The new depth is stored for the anchor pixel
    // only, so the sprite's other cells leave DepthBuffer unchanged.
    if (!(DepthBuffer[at] > depth)) continue;
    DepthBuffer[at] = depth;
    if (ObjectHaloActive && at < ObjectIdBuffer.size()) ObjectIdBuffer[at] = 0;
    Coords3 colour = ParticleColour(*s, p);
    if (air) {
      double opacity = 0;
      Coords3 airColour{};
      // The air is integrated from the eye at the origin to the particle over distance d, and
      // tints the colour before it becomes the raster colour.
      IntegrateAirCall(thread, d, {0, 0, 0}, {p.X, p.Y, p.Z}, opacity, airColour);
      BlendAtmosphereColour(opacity, colour, airColour);
    }
    SetSpriteColour(colour);
    DrawParticleSprite(p.System, i, column, row);
  }
  target = saved;
  CurrentViewport = savedViewport;
  // The finished rows are shown again, limited to those of the field being rendered.
  if (ShowRenderBufferCall != nullptr)
    for (int y = 0; y < height; ++y)
      if (IsRowInRenderedField(y, false)) ShowRenderBufferCall(y, false, 1);
}

// ---- Viewport ------------------------------------------------------------------------

void DrawParticlesInViewport(bool axisView) {
  const ViewportRecord& v = ViewportRecords[std::clamp<int>(CurrentViewport, 0, ViewportRecordMax)];
  if (v.ColourBuffer == nullptr || v.DepthBuffer == nullptr) return;
  const auto* depthBuffer = reinterpret_cast<const std::int32_t*>(v.DepthBuffer);
  const int count = std::min<int>(ParticleCount, static_cast<int>(ParticleRecords.size()) - 1);
  for (int i = 1; i <= count; ++i) {
    const ParticleRecord& p = ParticleRecords[static_cast<std::size_t>(i)];
    const ParticleSystemRecord* s = SystemOf(p.System);
    if (s == nullptr) continue;
    int column = 0, row = 0;
    // Both depth buffers hold larger values nearer; the sprite is lifted
    // half a unit towards the eye so that it wins against its own ground.
    std::int64_t depth = 0;
    if (axisView) {
      std::int32_t x = 0, y = 0, d = 0;
      ProjectToAxisViewRounded(p.X, p.Y, p.Z, x, y, d);
      if (x < 0 || y < 0 || x >= v.ClientWidth || y >= v.ClientHeight) continue;
      column = x, row = y;
      // Summed in 64 bits, so the lift cannot overflow a depth near the 32-bit limit.
      depth = std::int64_t(d) + std::int64_t(std::nearbyint(0.5 * DepthScaleFactor));
    } else {
      if (!Project(p, v.ClientWidth, v.ClientHeight, column, row)) continue;
      // Negated to make nearer larger: Z = 10 is compared as -9.5 scaled units, which beats a
      // surface at -10. This uses Z, whereas the render image uses the distance.
      depth = -std::int64_t(DepthOf(p.Z - 0.5));
    }
    // Depth is only read, so particles do not hide one another and later slots are blended over
    // earlier ones.
    if (!(depthBuffer[static_cast<std::size_t>(row) * v.ClientWidth + column] < depth)) continue;
    SetSpriteColour(ParticleColour(*s, p));
    DrawParticleSprite(p.System, i, column, row);
  }
}

}  // namespace hv
