// The render buffers: which exist for which settings, the memory estimate
// and its refusal, and what a ray-traced render leaves behind.
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace hv::testing {
namespace {

using RenderBuffersTest = RenderTest;

// One row of the table: settings applies a change to freshly reset globals, and the flags after
// it, in column order, say what must then exist. It is a plain function pointer, so the lambdas in
// the table cannot capture anything.
struct BufferCase {
  const char* name;
  void (*settings)();
  bool depth, alpha, highlight, coverage, objectIds, depthOfField, depthChannel;
};

TEST_F(RenderBuffersTest, EachSettingMakesExactlyTheBuffersItUses) {
  const BufferCase cases[] = {
      {"shadows only", [] {}, false, false, false, false, false, false, false},
      {"alpha alone", [] { AlphaChannelOn = 1; }, true, true, false, false, false, false, false},
      {"depth channel", [] { DepthChannelOn = 1; }, true, false, false, false, false, false, true},
      {"sparkle", [] { SparkleOn = 1; }, true, false, true, true, false, false, false},
      {"sparkle without highlights", [] { SparkleOn = 1; HighlightsOn = 0; }, false, false, false, false, false,
       false, false},
      {"lens flares", [] { LensFlaresOn = 1; }, true, false, false, true, false, false, false},
      {"halo", [] { ObjectHaloOn = 1; }, true, false, false, false, true, false, false},
      {"depth of field", [] { DepthOfFieldOn = 1; }, true, false, false, false, false, true, false},
      {"animation drops channels", [] { AlphaChannelOn = DepthChannelOn = 1; AnimationRenderRunning = 255;
                                        // An end frame of 5 makes this a real range, and the
                                        // channels go unless AnimationChannelsOn is set. The last
                                        // row leaves the end frame at its reset value and keeps
                                        // its alpha.
                                        RenderEndFrame = 5; },
       true, false, false, false, false, false, false},
      {"animation keeps channels", [] { AlphaChannelOn = DepthChannelOn = AnimationChannelsOn = 1;
                                        AnimationRenderRunning = 255; RenderEndFrame = 5; },
       true, true, false, false, false, false, true},
      {"one-frame animation keeps them", [] { AlphaChannelOn = 1; AnimationRenderRunning = 255; }, true, true,
       false, false, false, false, false},
  };
  for (const BufferCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows set only what they change, so without this reset the switches of one row, such as
    // HighlightsOn = 0, would leak into those after it.
    ResetRenderWords();
    RenderWidth = 64;
    RenderHeight = 48;
    c.settings();
    ASSERT_FALSE(AllocateRenderBuffers(1));
    const std::size_t n = 64 * 48;
    EXPECT_EQ(DepthBufferOn != 0, c.depth);
    EXPECT_EQ(DepthBuffer.size(), c.depth ? n : 0);
    EXPECT_EQ(AlphaBufferOn != 0, c.alpha);
    EXPECT_EQ(AlphaBuffer.size(), c.alpha ? n : 0);
    EXPECT_EQ(HighlightBuffer.size(), c.highlight ? n : 0);
    EXPECT_EQ(EffectCoverageBuffer.size(), c.coverage ? n : 0);
    EXPECT_EQ(LensFlaresActive != 0, LensFlaresOn != 0);
    EXPECT_EQ(ObjectIdBuffer.size(), c.objectIds ? n : 0);
    // The depth of field rows grow with the width alone: 3 * 5 * 64 = 960 elements here, whatever
    // the height.
    EXPECT_EQ(DepthOfFieldRows.size(), c.depthOfField ? 3 * 5 * 64 : 0);
    EXPECT_EQ(DepthChannelActive != 0, c.depthChannel);
  }
}

// The argument 1 allocates and 0 releases what only the post effects need. Depth and alpha outlive
// that call and go with ReleaseDepthAndAlphaBuffers.
TEST_F(RenderBuffersTest, ReleaseKeepsTheChannelsAndDropsThePostEffectBuffers) {
  AlphaChannelOn = SparkleOn = ObjectHaloOn = DepthOfFieldOn = LensFlaresOn = 1;
  ASSERT_FALSE(AllocateRenderBuffers(1));
  EXPECT_FALSE(AllocateRenderBuffers(0));
  EXPECT_FALSE(DepthBuffer.empty());
  EXPECT_FALSE(AlphaBuffer.empty());
  EXPECT_TRUE(HighlightBuffer.empty());
  EXPECT_TRUE(ObjectIdBuffer.empty());
  EXPECT_TRUE(EffectCoverageBuffer.empty());
  EXPECT_TRUE(DepthOfFieldRows.empty());
  EXPECT_EQ(SparkleActive | LensFlaresActive | ObjectHaloActive | DepthOfFieldActive, 0);
  ReleaseDepthAndAlphaBuffers();
  EXPECT_TRUE(DepthBuffer.empty() && AlphaBuffer.empty());
  EXPECT_EQ(DepthBufferOn | AlphaBufferOn | DepthChannelActive, 0);
  // An argument that is neither 0 nor 1 also reports no failure.
  EXPECT_FALSE(AllocateRenderBuffers(7));
}

TEST_F(RenderBuffersTest, EstimateCountsGrowthAndEffects) {
  RenderBuffer.assign(640 * 480 * 3, 0);
  RenderBufferWidth = 640;
  RenderBufferHeight = 480;
  EXPECT_EQ(EstimateRenderBufferBytes(), 0);
  RenderWidth = 1280;
  RenderHeight = 960;
  const std::int64_t wh = 1280 * 960;
  // Only the growth over the buffer already held is counted: 3686400 - 921600 = 2764800 bytes.
  EXPECT_EQ(EstimateRenderBufferBytes(), wh * 3 - 640 * 480 * 3);
  RenderBuffer.clear();
  RenderBufferWidth = RenderBufferHeight = 0;
  AntiAliasOn = 1;
  SparkleOn = 1;
  DepthOfFieldOn = 1;
  ObjectHaloOn = 1;
  // With no image held, the whole image counts. The term 1280 * 15 is the depth of field rows, 3 *
  // 5 per column as in the table test; the sum is 12 * 1228800 + 19200 = 14764800.
  EXPECT_EQ(EstimateRenderBufferBytes(), wh * 3 + wh * 4 + wh + 1280 * 15 + wh + wh + wh * 2);
  AntiAliasDepth = -1;
  // A depth of -1 takes away one byte per pixel although AntiAliasOn is still 1.
  EXPECT_EQ(EstimateRenderBufferBytes(), wh * 3 + wh * 4 + 1280 * 15 + wh + wh + wh * 2);
  // A display-mode render needs the image alone; a preview nothing.
  Trace.RenderIntoViewportFlag = 255;
  EXPECT_EQ(EstimateRenderBufferBytes(), wh * 3);
  PreviewRenderFlag = 1;
  EXPECT_EQ(EstimateRenderBufferBytes(), 0);
  // The largest image the dialog allows does not overflow.
  PreviewRenderFlag = 0;
  Trace.RenderIntoViewportFlag = 0;
  RenderWidth = RenderHeight = 12000;
  // The effects and the depth of -1 are still set, hence 3 + 4 + 1 + 1 + 2 = 11 bytes per pixel,
  // 1584180000 in all with the rows.
  EXPECT_EQ(EstimateRenderBufferBytes(), std::int64_t(12000) * 12000 * 11 + 12000 * 15);
}

TEST_F(RenderBuffersTest, RefusesWhenTheEstimateLeavesLessThanTwoMebibytes) {
  RenderWidth = 100;
  RenderHeight = 100;
  AlphaChannelOn = 1;
  const std::int64_t need = EstimateRenderBufferBytes();
  ASSERT_EQ(need, 30000);
  // What is left after the estimate must exceed 2097152 bytes: exactly that much is refused, one
  // byte more passes.
  SetAvailableMemoryOverride(need + 2097152);
  EXPECT_TRUE(AllocateRenderBuffers(1));
  EXPECT_EQ(AlertQueueCount, 1);
  // The alert queue is filled from index 1.
  EXPECT_NE(AlertQueue[1].find("not enough memory"), std::string::npos);
  EXPECT_TRUE(DepthBuffer.empty());
  AlertQueueCount = 0;
  SetAvailableMemoryOverride(need + 2097153);
  EXPECT_FALSE(AllocateRenderBuffers(1));
  EXPECT_EQ(AlertQueueCount, 0);
  EXPECT_FALSE(AlphaBuffer.empty());
}

TEST_F(RenderBuffersTest, RefusedRenderLeavesTheOldBuffers) {
  AlphaChannelOn = 1;
  RenderWidth = RenderHeight = 50;
  ASSERT_FALSE(AllocateRenderBuffers(1));
  SetAvailableMemoryOverride(1000);
  RenderWidth = RenderHeight = 500;
  // The refusal comes before anything is resized, so both buffers still hold 50 * 50 = 2500
  // elements.
  EXPECT_TRUE(AllocateRenderBuffers(1));
  EXPECT_EQ(AlphaBuffer.size(), 2500u);
  EXPECT_EQ(DepthBuffer.size(), 2500u);
}

TEST_F(RenderBuffersTest, DisplayModeRenderReleasesTheChannels) {
  AlphaChannelOn = 1;
  ASSERT_FALSE(AllocateRenderBuffers(1));
  Trace.RenderIntoViewportFlag = 255;
  // Success here does not mean that buffers exist: the call drops the channels left by the earlier
  // render.
  EXPECT_FALSE(AllocateRenderBuffers(1));
  EXPECT_TRUE(DepthBuffer.empty() && AlphaBuffer.empty());
}

TEST_F(RenderBuffersTest, ClearRgbBufferZeroesOnlyTheImage) {
  // The image takes 5 * 3 * 3 = 45 bytes; the two spare ones show whether the clearing runs past
  // it.
  std::vector<std::uint8_t> buffer(3 * 5 * 3 + 2, 7);
  ClearRgbBuffer(buffer, 5, 3);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), 45);
  EXPECT_EQ(buffer[45], 7);
  std::vector<std::uint8_t> empty;
  ClearRgbBuffer(empty, 5, 3);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace hv::testing
