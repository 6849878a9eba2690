// Saving the stored animation: the numbered names, sequences in every
// image format and depth, AVI videos read back by FFmpeg's own demuxer,
// and the failure paths that must leave nothing behind and keep the
// animation unsaved. The player's own tests are in
// tests/editors/render/frame_player_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../platform/video/avi_readback.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/imaging.h"
#include "render/animation_output.h"
#include "render/frame_files.h"
#include "render/hooks.h"
#include "render/image_output.h"
#include "animation_output_fixture.h"
#include "render_fixture.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"

namespace hv::testing {
namespace {

// Directory iteration has no defined order, so the names are sorted and can be compared with a
// fixed list. Subfolders are listed by name but not entered.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Lifts the file-size limit again however a test ends.
struct FileSizeLimit {
  struct rlimit old {};
  void (*previous)(int) = nullptr;
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process. Ignored, it turns a write past the limit into an
    // ordinary error that the code under test has to handle.
    previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = old;
    // Only the soft limit is lowered. The hard limit stays as it was, because an unprivileged
    // process could not raise it again in the destructor. The limit bounds the size of each file,
    // not their sum.
    tight.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &tight);
  }
  ~FileSizeLimit() {
    // The limit goes up before the old signal handling returns, so no write can meet the tight
    // limit with the default action back in force.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
  }
};


// The number gets as many digits as the frame count has, filled with zeros: of 120 frames the
// first is 001, of 9 it is plain 1. It goes before the last dot of the name, or at the end when
// there is none.
TEST(NumberedFileName, FollowsTheFrameCountsDigitsAndKeepsThePath) {
  struct Case {
    std::string path;
    int i, count;
    std::string expected;
  };
  const Case cases[] = {
      {"/f/shot.bmp", 1, 9, "/f/shot1.bmp"},
      {"/f/shot.bmp", 9, 9, "/f/shot9.bmp"},
      {"/f/shot.bmp", 1, 10, "/f/shot01.bmp"},
      {"/f/shot.bmp", 10, 10, "/f/shot10.bmp"},
      {"anim.png", 1, 120, "anim001.png"},
      {"anim.png", 120, 120, "anim120.png"},
      // A Linux name may hold "\"; only "/" separates folders.
      {"/tmp/a\\b/x.y.tga", 7, 12, "/tmp/a\\b/x.y07.tga"},
      {"/tmp/noext", 3, 5, "/tmp/noext3"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberedFileName(c.path, c.i, c.count), c.expected) << c.path;
  // The whole name stays within the 255 bytes of a file name.
  const std::string base(254, 'a');
  // The number and extension take 7 bytes ("100.png"), so only 248 of the 254 letters can stay.
  // The 5 bytes added below are "/tmp/", which does not count towards the name.
  const std::string name = NumberedFileName("/tmp/" + base + ".png", 100, 100);
  EXPECT_EQ(name.size(), 5u + 255u);
  EXPECT_EQ(name.substr(name.size() - 7), "100.png");
}

TEST_F(AnimationOutputTest, SequencesInEveryFormatAndDepthHoldEachStoredFrame) {
  StoreFrames(3, 6, 4, 25);
  // A later single image of another size must not change the frames.
  RenderBuffer.assign(2 * 2 * 3, 9);
  RenderBufferWidth = RenderBufferHeight = 2;
  // The type is the bits per pixel. Alpha or depth picks the channel that fills the fourth byte of
  // a 32-bit image or the whole of an 8-bit one.
  struct Kind {
    int type;
    bool alpha, depth;
  };
  const Kind kinds[] = {{24, false, false}, {32, true, false}, {32, false, true}, {8, true, false}, {8, false, true}};
  for (const char* ext : {"bmp", "jpg", "png", "pcx", "tga", "tif"})
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(ext) + " type " + std::to_string(k.type) + (k.alpha ? " alpha" : k.depth ? " depth" : ""));
      const std::string folder = folder_ + "seq/";
      std::filesystem::create_directory(folder);
      // A successful write clears this flag, so it is set again for each combination.
      AnimationUnsaved = 1;
      const std::string chosen = folder + "shot." + ext;
      // Not every format takes every type. Where the two do not fit, the sequence must be refused
      // with no file written and the animation still unsaved.
      const bool fits = ImageTypeFitsPath(k.type, chosen);
      EXPECT_EQ(WriteImageSequence(chosen, k.type, k.alpha, k.depth), fits);
      EXPECT_EQ(AnimationUnsaved, fits ? 0 : 1);
      if (!fits) {
        EXPECT_TRUE(Names(folder).empty());
      } else {
        ASSERT_EQ(Names(folder).size(), 3u);
        for (int f = 1; f <= 3; ++f) {
          ImageBuffer image;
          // Every type is loaded as 32 bits, so one comparison over four bytes per pixel serves
          // them all.
          ASSERT_TRUE(LoadImagePixels(folder + "shot" + std::to_string(f) + "." + ext, 32, &image));
          ASSERT_EQ(image.width, 6);
          ASSERT_EQ(image.height, 4);
          // JPEG loses detail, so its colours may be off by up to 40; the other formats must match
          // exactly.
          const int tolerance = std::string(ext) == "jpg" ? 40 : 0;
          const int channel = k.alpha ? 3 : 4;
          for (int p = 0; p < 24; ++p) {
            const std::uint8_t* px = &image.pixels[std::size_t(p) * 4];
            for (int c = 0; c < 3; ++c) {
              // A grey image loads with its one value in all three colour bytes. Values wrap at
              // 256: depth of frame 2, pixel 3 is 74 + 15 + 204 = 293, stored as 37.
              const int want = k.type == 8 ? Value(f, p, channel) : Value(f, p, c);
              EXPECT_NEAR(px[c], want, tolerance) << "frame " << f << " pixel " << p;
            }
            if (k.type == 32) {
              EXPECT_EQ(px[3], Value(f, p, channel)) << "frame " << f << " pixel " << p;
            }
          }
        }
      }
      std::filesystem::remove_all(folder);
    }
  // The export may not use the single image's buffer as scratch space: its 2 x 2 x 3 = 12 bytes
  // are unchanged.
  EXPECT_EQ(RenderBuffer, std::vector<std::uint8_t>(12, 9));
}

TEST_F(AnimationOutputTest, AGreySequenceNeedsOnlyItsChannelFile) {
  StoreFrames(2, 4, 4, 25);
  // The file is deleted but its path stays in the table, so the 24-bit export below fails on
  // opening it, while the grey one never needs it.
  std::filesystem::remove(AnimationFrameFiles[FrameChannelRgb]);
  EXPECT_TRUE(WriteImageSequence(folder_ + "a.png", 8, true, false));
  EXPECT_TRUE(std::filesystem::exists(folder_ + "a1.png"));
  EXPECT_FALSE(WriteImageSequence(folder_ + "c.png", 24, false, false));
  EXPECT_EQ(LastErrorCode, 11);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "c1.png"));
}

TEST_F(AnimationOutputTest, AFailedSequenceKeepsTheAnimationUnsavedAndLeavesNoPartFile) {
  StoreFrames(3, 100, 100, 25);
  const std::string folder = folder_ + "seq/";
  std::filesystem::create_directory(folder);
  {
    // Room for one 30 KB image but not the next.
    FileSizeLimit limit(20000);
    EXPECT_FALSE(WriteImageSequence(folder + "shot.tga", 24, false, false));
  }
  EXPECT_EQ(AnimationUnsaved, 1);
  EXPECT_TRUE(Names(folder).empty());
  // The folder was never created, so here the failure comes at opening the file and not in the
  // middle of writing.
  EXPECT_FALSE(WriteImageSequence(folder_ + "missing/shot.tga", 24, false, false));
  EXPECT_EQ(AnimationUnsaved, 1);
}

// Frames are written several at once; the first one that cannot be
// written is reported once and ends the sequence, and no frame past its
// batch (at most eight) is written.
TEST_F(AnimationOutputTest, AFrameThatCannotBeWrittenIsReportedOnceAndEndsTheSequence) {
  // Twelve frames need more than one batch and give two-digit names.
  StoreFrames(12, 40, 30, 25);
  const std::string folder = folder_ + "stop/";
  std::filesystem::create_directory(folder);
  // A folder where the second frame goes: it cannot be opened as a file.
  std::filesystem::create_directory(folder + "shot02.png");
  // Counted as a difference, so alerts already queued do not matter.
  const int alerts = AlertQueueCount;
  LastErrorCode = 0;
  EXPECT_FALSE(WriteImageSequence(folder + "shot.png", 24, false, false));
  EXPECT_EQ(AlertQueueCount, alerts + 1);
  EXPECT_EQ(LastErrorCode, 11);
  EXPECT_EQ(AnimationUnsaved, 1);
  // Frames finished before the failure stay on disk.
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "shot01.png"));
  for (int i = 9; i <= 12; ++i) EXPECT_FALSE(std::filesystem::exists(folder + "shot" + std::to_string(i) + ".png")) << i;
  // Without the obstacle every frame is written, each the frame it was.
  std::filesystem::remove(folder + "shot02.png");
  EXPECT_TRUE(WriteImageSequence(folder + "shot.png", 24, false, false));
  for (int i = 1; i <= 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "shot%02d.png", i);
    ImageInfo info{};
    const ImageSource source = OpenImageSource(folder + name);
    ASSERT_NE(source, 0) << name;
    EXPECT_TRUE(GetPngDimensions(source, &info)) << name;
    CloseImageSource(source);
    EXPECT_EQ(info.width, 40) << name;
  }
}

TEST_F(AnimationOutputTest, AviVideosOfTheStoredFramesReadBackWithCountSizeAndRate) {
  StoreFrames(7, 20, 10, 12);
  // The video must take its size from the stored frames, not from this 2 x 2 image.
  RenderBuffer.assign(2 * 2 * 3, 0);
  RenderBufferWidth = RenderBufferHeight = 2;
  struct Case {
    bool rgb, alpha, depth;
    int codec;
  };
  for (const Case& c : {Case{true, false, false, AviUncompressed}, Case{false, true, false, AviUncompressed},
                        Case{false, false, true, AviLossless}, Case{true, false, false, AviMotionJpeg}}) {
    // A codec that is not available here is passed over.
    if (FindAviCodec(c.codec) == nullptr) continue;
    SCOPED_TRACE(c.codec);
    AnimationUnsaved = 1;
    g_codec = c.codec;
    // Each round writes to the same name, so every export after the first also replaces an
    // existing video.
    g_videoPath = folder_ + "clip.avi";
    ASSERT_TRUE(ExportAviVideo(c.rgb, c.alpha, c.depth));
    EXPECT_EQ(AnimationUnsaved, 0);
    const avitest::ReadBack r = avitest::ReadAvi(g_videoPath);
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.statedFrames, 7);
    ASSERT_EQ(r.frames.size(), 7u);
    EXPECT_EQ(r.width, 20);
    EXPECT_EQ(r.height, 10);
    EXPECT_EQ(r.rate.num, 12);
    EXPECT_EQ(r.rate.den, 1);
    if (c.codec == AviUncompressed && c.alpha) {
      EXPECT_EQ(r.bitsPerCodedSample, 8);
      // Rows of 20 bytes are already a multiple of four, so a packet is exactly 200 bytes without
      // padding.
      for (int size : r.packetSizes) EXPECT_EQ(size, 20 * 10);
    }
    // Motion JPEG is lossy, so only its count, size and rate are checked.
    if (c.codec == AviMotionJpeg) continue;
    for (int f = 1; f <= 7; ++f)
      for (int p = 0; p < 200; p += 13) {
        // The frames read back have three bytes per pixel; the first is compared, which is red or
        // the grey value.
        EXPECT_EQ(r.frames[std::size_t(f - 1)][std::size_t(p) * 3], Value(f, p, c.rgb ? 0 : c.alpha ? 3 : 4));
      }
  }
  EXPECT_EQ(Names(folder_), (std::vector<std::string>{"clip.avi", "frames"}));
}

TEST_F(AnimationOutputTest, ACancelledOrFailedExportWritesNothingAndStaysUnsaved) {
  StoreFrames(4, 64, 64, 25);
  g_videoPath = folder_ + "old.avi";
  { std::ofstream(g_videoPath) << "an older video"; }
  auto old = [&] {
    std::ifstream in(g_videoPath);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  g_choose = false;
  EXPECT_FALSE(ExportAviVideo(true, false, false));
  EXPECT_EQ(old(), "an older video");
  EXPECT_EQ(AnimationUnsaved, 1);
  g_choose = true;
  {
    // A raw frame takes 64 x 64 x 3 = 12288 bytes. Two fit below 30000 and the third does not, so
    // the export breaks off with part of the video written.
    FileSizeLimit limit(30000);
    EXPECT_FALSE(ExportAviVideo(true, false, false));
  }
  EXPECT_EQ(old(), "an older video");
  EXPECT_EQ(AnimationUnsaved, 1);
  EXPECT_GT(AlertQueueCount, 0);
  // The list also shows that no partly written file stays beside the old video.
  EXPECT_EQ(Names(folder_), (std::vector<std::string>{"frames", "old.avi"}));
  // A failed export must release both flags as well.
  EXPECT_EQ(RenderBusy, 0);
  EXPECT_EQ(AviExportRunning, 0);
  // Completed, it replaces the old file wholly.
  ASSERT_TRUE(ExportAviVideo(true, false, false));
  EXPECT_EQ(avitest::ReadAvi(g_videoPath).frames.size(), 4u);
  // No channel file: nothing written.
  AnimationFrameFiles[FrameChannelDepth].clear();
  g_videoPath = folder_ + "none.avi";
  EXPECT_FALSE(ExportAviVideo(false, false, true));
  EXPECT_FALSE(std::filesystem::exists(g_videoPath));
}

TEST_F(AnimationOutputTest, TheReplacementQuestionRendersOnlyAfterASafeExport) {
  StoreFrames(3, 8, 8, 25);
  // Static, so that the lambda can read it without a capture.
  static int answer = 0;
  ReplaceQuestionAnswer = [] { return answer; };
  // Here render is the expected return value, and saved means that the video exists and the
  // unsaved flag is cleared.
  struct Case {
    int answer;
    bool choose;
    std::string path;
    bool render, saved;
  };
  const Case cases[] = {
      {AnswerCancel, true, "a.avi", false, false},
      {AnswerNo, true, "b.avi", true, false},
      {AnswerYes, false, "c.avi", false, false},          // the compressor cancelled
      {AnswerYes, true, "missing/d.avi", false, false},   // the video cannot be written
      {AnswerYes, true, "", false, false},                // the file name cancelled
      {AnswerYes, true, "e.avi", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.answer));
    AnimationUnsaved = 1;
    answer = c.answer;
    g_choose = c.choose;
    g_videoPath = c.path.empty() ? "" : folder_ + c.path;
    EXPECT_EQ(ConfirmReplaceStoredAnimation(), c.render);
    // Answering No lets the render go on without saving, so the flag stays set.
    EXPECT_EQ(AnimationUnsaved, c.saved ? 0 : 1);
    EXPECT_EQ(!c.path.empty() && std::filesystem::exists(g_videoPath), c.saved);
  }
  // Nothing unsaved: no question, the render goes on.
  answer = AnswerCancel;
  // The last case saved the animation and cleared the flag, so even a waiting Cancel is not asked
  // for. This relies on that case staying last.
  EXPECT_TRUE(ConfirmReplaceStoredAnimation());
  // The fixture's TearDown does not reset this hook, so it would stay set for later tests.
  ReplaceQuestionAnswer = nullptr;
}

}  // namespace
}  // namespace hv::testing
