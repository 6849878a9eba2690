// The render control's tests: the language file, the hooks, a known amount
// of free memory, a scene with the default camera, and every render word
// back at its start value.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "app/install.h"
#include "core/capacity.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "render/render_buffers_control.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "render/render_display.h"
#include "ui/alerts.h"
#include "ui/language.h"

namespace hv {
void InitInterfaceTables();
}

namespace hv::testing {

// SetUp and TearDown both call this, so a test starts from these values even when the one before
// changed them and ended early.
inline void ResetRenderWords() {
  ReleaseDepthAndAlphaBuffers();
  AllocateRenderBuffers(0);
  // Swapping with an empty temporary gives up the vector's storage, which clear() would keep. The
  // width and height go to 0 as well, so that they agree with the empty buffer.
  std::vector<std::uint8_t>().swap(RenderBuffer);
  RenderBufferWidth = RenderBufferHeight = 0;
  RenderWidth = 640;
  RenderHeight = 480;
  AntiAliasOn = 0;
  AntiAliasDepth = 1;
  SparkleOn = 0;
  HighlightsOn = 1;
  DepthOfFieldOn = 0;
  LensFlaresOn = 0;
  ObjectHaloOn = 0;
  ParticleSystemOn = 0;
  AlphaChannelOn = DepthChannelOn = AnimationChannelsOn = 0;
  RenderStartFrame = RenderEndFrame = 1;
  AnimationRenderRunning = 0;
  PreviewRenderFlag = 0;
  Trace = TraceSettings{};
  RenderBusy = 0;
  ClearRenderStop();
  AlertQueueCount = 0;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    InitInterfaceTables();
    InstallAllHooks();
    // The path outlives a single test, so the language index is read only by a test that finds it
    // still empty.
    if (LanguageFilePath.empty()) {
      LanguageFilePath = LanguageFileOf("GB");
      ReadLanguageIndex();
    }
    SetAvailableMemoryOverride(std::int64_t{1} << 30);
    ResetRenderWords();
  }
  void TearDown() override {
    ResetRenderWords();
    // A test may have closed the window itself, so it is closed only if it still exists.
    if (FormExists(RenderWindowNumber)) CloseForm(RenderWindowNumber);
    RenderWindowOpen = 0;
    SetAvailableMemoryOverride(std::nullopt);
  }
};

}  // namespace hv::testing
