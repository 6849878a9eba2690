// The stored animation of the output and player tests: frame files of
// numbered pixel values written straight into a temporary folder, the
// player's clock and the video dialogs answered, and the render window
// opened at the frames' size.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "editors/render/frame_player.h"
#include "platform/video.h"
#include "render/animation_output.h"
#include "render/frame_files.h"
#include "render/hooks.h"
#include "render/render_display.h"
#include "render_fixture.h"

namespace hv::testing {
namespace {

// Pixel value of frame f (1-based) at pixel p in channel c (0..2 colour,
// 3 alpha, 4 depth): every frame, pixel and channel differs.
std::uint8_t Value(int f, int p, int c) { return std::uint8_t(f * 37 + p * 5 + c * 51); }

double g_clock = 0;

class AnimationOutputTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    char pattern[] = "/tmp/hv-anim-out-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
    std::filesystem::create_directory(folder_ + "frames");
    g_clock = 0;
    PlayerClock = [] { return g_clock; };
    RenderHeadless = 1;
    g_videoPath.clear();
    RenderHookTable.askVideoSavePath = [](int, const std::string&) { return g_videoPath; };
    g_codec = AviUncompressed;
    g_choose = true;
    AviCompressionAnswer = [](AviOptions* options) {
      options->codec = g_codec;
      return g_choose;
    };
  }
  void TearDown() override {
    StopFramePlayback();
    EndFramePlayer();
    PlayerClock = nullptr;
    AviCompressionAnswer = nullptr;
    RenderHeadless = 0;
    for (std::string& f : AnimationFrameFiles) f.clear();
    AnimationFramesStored = 0;
    AnimationUnsaved = 0;
    PlayerShownFrame = 1;
    std::filesystem::remove_all(folder_);
    RenderTest::TearDown();
  }
  // Frame files of n frames of w x h at fps, with the channels asked for.
  void StoreFrames(int n, int w, int h, int fps, bool alpha = true, bool depth = true) {
    const char* names[3] = {"rgb", "alpha", "depth"};
    for (int c = 0; c < 3; ++c) {
      AnimationFrameFiles[std::size_t(c)].clear();
      if ((c == 1 && !alpha) || (c == 2 && !depth)) continue;
      const std::string path = folder_ + "frames/" + names[c];
      std::ofstream out(path, std::ios::binary);
      for (int f = 1; f <= n; ++f)
        for (int p = 0; p < w * h; ++p)
          for (int k = 0; k < (c == 0 ? 3 : 1); ++k) out.put(char(Value(f, p, c == 0 ? k : c + 2)));
      AnimationFrameFiles[std::size_t(c)] = path;
    }
    AnimationFrameWidth = std::int16_t(w);
    AnimationFrameHeight = std::int16_t(h);
    AnimationFramesStored = n;
    AnimationFrameRate = fps;
    AnimationFrameSeconds = 1.0 / fps;
    AnimationUnsaved = 1;
  }
  // The render window of a render of the frames' size, which the player
  // needs.
  void OpenWindow() {
    RenderHeadless = 0;
    RenderWidth = AnimationFrameWidth;
    RenderHeight = AnimationFrameHeight;
    OpenRenderWindow();
    ASSERT_TRUE(FormExists(RenderWindowNumber));
  }
  std::string folder_;
  static inline std::string g_videoPath;
  static inline int g_codec = AviUncompressed;
  static inline bool g_choose = true;
};

}  // namespace
}  // namespace hv::testing
