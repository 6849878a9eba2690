// Particles drawn into the render image: the sprite masks at known
// positions, their depth test, fading and transparency, the clipping at the
// border and the alpha they leave.
#include <gtest/gtest.h>

#include <cmath>

#include "raytrace/face_clip.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "render/particle_sprites.h"
#include "render/particles.h"

namespace hv {
namespace {

constexpr int W = 20, H = 16;
constexpr double Z = 100;  // focal factor 100 at depth 100: one unit a pixel

class ParticleSpritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Trace = TraceSettings{};
    Trace.Width = W;
    Trace.Height = H;
    SetViewForImage(W, H, 100);
    RenderBuffer.assign(std::size_t(W) * H * 3, 0);
    DepthBuffer.assign(std::size_t(W) * H, EmptyDepthValue);
    AlphaBuffer.assign(std::size_t(W) * H, 0);
    AlphaBufferOn = 0;
    ObjectHaloActive = 0;
    ParticleRecords.assign(1, ParticleRecord{});
    ParticleCount = 0;
    ParticleSystemRecords[1] = ParticleSystemRecord{};
    ParticleSystemRecords[1].Transparency = 0;
    ParticleSystemRecords[1].SpriteSize = 2;
  }
  void TearDown() override {
    ParticleRecords.clear();
    ParticleCount = 0;
    AlphaBufferOn = 0;
  }
  // A particle of system 1 whose centre lands on pixel (column, row).
  ParticleRecord& Add(int column, int row, double z = Z) {
    ParticleRecord p;
    p.X = (column - View.ProjectionCentreX) * z / 100;
    p.Y = (View.ProjectionCentreY - row) * z / 100;
    p.Z = z;
    p.System = 1;
    ParticleRecords.push_back(p);
    ParticleCount = int(ParticleRecords.size()) - 1;
    return ParticleRecords.back();
  }
  static int Red(int x, int y) { return RenderBuffer[(std::size_t(y) * W + x) * 3]; }
};

TEST_F(ParticleSpritesTest, MasksLandAroundTheParticlePixel) {
  Add(10, 8);
  DrawParticlesIntoImage(1);
  EXPECT_EQ(Red(10, 8), 255);  // shape 2's centre counts as full
  EXPECT_EQ(Red(11, 8), 128);  // level 2: half
  EXPECT_EQ(Red(10, 7), 128);
  EXPECT_EQ(Red(9, 7), 64);    // level 1: a quarter
  EXPECT_EQ(Red(12, 8), 0);
  const ParticleRecord& p = ParticleRecords[1];
  const double d = std::sqrt(p.X * p.X + p.Y * p.Y + p.Z * p.Z);
  EXPECT_EQ(DepthBuffer[8 * W + 10], std::int32_t(std::nearbyint(d * DepthScaleFactor)));
  EXPECT_EQ(DepthBuffer[8 * W + 11], EmptyDepthValue);  // only the particle pixel
}

TEST_F(ParticleSpritesTest, ShapeFourIsOneColumnWiderOnTheRight) {
  ParticleSystemRecords[1].SpriteSize = 4;
  Add(10, 8);
  DrawParticlesIntoImage(1);
  EXPECT_EQ(Red(10, 8), 255);
  EXPECT_EQ(Red(11, 8), 255);
  EXPECT_GT(Red(13, 8), 0);   // x + 3
  EXPECT_EQ(Red(14, 8), 0);
  EXPECT_GT(Red(8, 8), 0);    // x - 2
  EXPECT_EQ(Red(7, 8), 0);
  EXPECT_EQ(Red(10, 6), 64);  // row y - 2: level 1 over the two middle columns
  EXPECT_EQ(Red(9, 6), 0);
  EXPECT_EQ(Red(12, 10), 0);  // row y + 2 ends at x + 1
}

// Struct rows: what is drawn and what is not.
TEST_F(ParticleSpritesTest, HiddenBehindAndInvisibleParticlesDrawNothing) {
  struct Case {
    const char* what;
    float transparency;
    int shape;
    double z;
    bool behindSurface;
    bool drawn;
  };
  const Case cases[] = {
      {"plain", 0, 2, Z, false, true},
      {"at the camera plane", 0, 2, 1, false, false},
      {"behind a surface", 0, 2, Z, true, false},
      {"fully transparent", 1, 2, Z, false, false},
      {"single pixel almost transparent", 0.995f, 1, Z, false, false},
      {"single pixel", 0.5f, 1, Z, false, true},
      {"shape 6", 0, 6, Z, false, false},
  };
  for (const Case& c : cases) {
    SetUp();
    ParticleSystemRecords[1].Transparency = c.transparency;
    ParticleSystemRecords[1].SpriteSize = c.shape;
    Add(10, 8, c.z);
    if (c.behindSurface) DepthBuffer[8 * W + 10] = 100;
    DrawParticlesIntoImage(1);
    EXPECT_EQ(Red(10, 8) > 0, c.drawn) << c.what;
  }
}

TEST_F(ParticleSpritesTest, FadingParticleThinsOutAndEndsInvisible) {
  ParticleSystemRecords[1].FadeOut = 1;
  ParticleSystemRecords[1].FadeOutStart = 0.5f;
  ParticleRecord& p = Add(10, 8);
  p.Lifetime = 100;
  p.RemainingLife = 25;  // three quarters gone: e = 1 - 25 / 50
  DrawParticlesIntoImage(1);
  EXPECT_EQ(Red(10, 8), 128);
  SetUp();
  ParticleSystemRecords[1].FadeOut = 1;
  ParticleSystemRecords[1].FadeOutStart = 1.0f;  // no room to fade: never divides by zero
  ParticleRecord& q = Add(10, 8);
  q.Lifetime = 10;
  q.RemainingLife = 0;
  DrawParticlesIntoImage(1);
  EXPECT_EQ(Red(10, 8), 255);
}

TEST_F(ParticleSpritesTest, BorderSpritesAreClippedAndRaiseTheAlpha) {
  ParticleSystemRecords[1].SpriteSize = 5;
  AlphaBufferOn = 1;
  Add(0, 0);
  Add(W - 1, H - 1);
  DrawParticlesIntoImage(1);
  EXPECT_EQ(Red(0, 0), 255);
  EXPECT_EQ(Red(W - 1, H - 1), 255);
  EXPECT_EQ(AlphaBuffer[0], 255);
  // Row 0 is the mask's middle row: levels 4, 4, 4 right of the particle, then 2.
  EXPECT_EQ(AlphaBuffer[2], 255);
  EXPECT_EQ(AlphaBuffer[3], 128);
  EXPECT_EQ(Red(3, 0), 128);
  EXPECT_EQ(RenderBuffer.size(), std::size_t(W) * H * 3);
}

}  // namespace
}  // namespace hv
