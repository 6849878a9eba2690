// The frame files: their sizes and layout, the merge of a second field,
// the grey depth, the reads with the stored size, and the failures that
// stop the render without a half-written frame counted.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/files.h"
#include "raytrace/render_buffers.h"
#include "render/frame_files.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "ui/alerts.h"

namespace hv::testing {
namespace {

// Checks the store that appends rendered animation frames to one file per channel and reads them
// back. A test opens the files with CreateFrameFiles, fills the global image buffers with
// FillImage, appends them with StoreAnimationFrame and reads a frame by its 1-based number.
// Buffers, counters, field flags, the stop flag and LastErrorCode are globals, so SetUp resets the
// flags and TearDown deletes the files and empties the buffers, or one test would leak into the
// next.
class FrameFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRenderStop();
    LastErrorCode = 0;
    FieldRenderActive = 0;
    FieldDominance = 0;
    StoredAnimationShown = 0;
  }
  void TearDown() override {
    DeleteFrameFiles();
    RenderBuffer.clear();
    AlphaBuffer.clear();
    DepthBuffer.clear();
    RenderBufferWidth = RenderBufferHeight = 0;
    FieldRenderActive = 0;
    ClearRenderStop();
    LastErrorCode = 0;
  }
  // A w x h image whose every byte tells its frame: value = frame * 10 + row.
  static void FillImage(int w, int h, int frame) {
    RenderBufferWidth = w;
    RenderBufferHeight = h;
    RenderBuffer.assign(std::size_t(w) * h * 3, 0);
    AlphaBuffer.assign(std::size_t(w) * h, 0);
    DepthBuffer.assign(std::size_t(w) * h, 2147483647);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::size_t i = std::size_t(y) * w + x;
        // Frame 2, row 5 gives 25. The sum wraps at 256, so in a 240-row image frame 2, row 236
        // holds 0; checks on tall images must use low rows.
        for (int k = 0; k < 3; ++k) RenderBuffer[i * 3 + k] = std::uint8_t(frame * 10 + y);
        AlphaBuffer[i] = std::uint8_t(frame * 20 + y);
        // Depth depends on the column alone, so its grey values are the same in each row and
        // frame.
        DepthBuffer[i] = 1000 + x;
      }
  }
};

TEST_F(FrameFilesTest, ThreeFramesGiveFilesOfThreeFrameSizesInAPrivateFolder) {
  ASSERT_TRUE(CreateFrameFiles(true, true, 320, 240, 25));
  for (int f = 1; f <= 3; ++f) {
    FillImage(320, 240, f);
    StoreAnimationFrame();
  }
  EXPECT_EQ(LastErrorCode, 0u);
  EXPECT_EQ(AnimationFramesStored, 3);
  EXPECT_EQ(StoredFieldCount, 3);
  // 320 x 240 x 3 bytes is 230400 a frame, times three frames. Alpha and depth take one byte a
  // pixel, a third of that.
  EXPECT_EQ(FileSize(AnimationFrameFiles[FrameChannelRgb]), 691200);
  EXPECT_EQ(FileSize(AnimationFrameFiles[FrameChannelAlpha]), 230400);
  EXPECT_EQ(FileSize(AnimationFrameFiles[FrameChannelDepth]), 230400);
  // The user's frames: the file 0600, its folder closed to everyone else.
  for (const std::string& file : AnimationFrameFiles) {
    struct stat s {};
    ASSERT_EQ(stat(file.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(FolderOf(file).c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0077, 0u);
    EXPECT_EQ(FileNameOf(file).substr(0, 3), "QZA");
  }
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(ReadStoredFrame(FrameChannelRgb, 2, frame));
  ASSERT_EQ(frame.size(), 320u * 240 * 3);
  EXPECT_EQ(frame[0], 20);
  // The offset is the first byte of row 5: frame 2 gives 2 * 10 + 5.
  EXPECT_EQ(frame[320 * 3 * 5], 25);
  ASSERT_TRUE(ReadStoredFrame(FrameChannelAlpha, 3, frame));
  EXPECT_EQ(frame[320 * 7], 67);
  // The depth grows along x: column 0 nearest (255), the last farthest (0).
  ASSERT_TRUE(ReadStoredFrame(FrameChannelDepth, 1, frame));
  EXPECT_EQ(frame[0], 255);
  EXPECT_EQ(frame[319], 0);
  // Frame numbers run from 1 to the count stored, so both 4 and 0 are refused, and a refused read
  // empties the vector.
  EXPECT_FALSE(ReadStoredFrame(FrameChannelRgb, 4, frame));
  EXPECT_TRUE(frame.empty());
  EXPECT_FALSE(ReadStoredFrame(FrameChannelRgb, 0, frame));

  // A copy, because DeleteFrameFiles blanks the global names and the check below still needs them.
  const std::array<std::string, 3> files = AnimationFrameFiles;
  DeleteFrameFiles();
  for (const std::string& file : files) EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(AnimationFramesStored, 0);
}

TEST_F(FrameFilesTest, SecondFieldMergesIntoTheRowsOfItsDominance) {
  struct Case {
    int dominance;
    int firstMergedRow;
  };
  // Dominance 1 puts the second field into the even rows, 0 and 2 into the odd ones.
  for (const Case c : {Case{1, 0}, Case{0, 1}, Case{2, 1}}) {
    SCOPED_TRACE(c.dominance);
    FieldDominance = std::int16_t(c.dominance);
    FieldRenderActive = 1;
    ASSERT_TRUE(CreateFrameFiles(true, false, 8, 6, 25));
    FillImage(8, 6, 1);
    StoreAnimationFrame();
    FillImage(8, 6, 2);
    StoreAnimationFrame();
    // A third field starts frame 2, alone in all its rows.
    FillImage(8, 6, 3);
    StoreAnimationFrame();
    EXPECT_EQ(AnimationFramesStored, 2);
    EXPECT_EQ(StoredFieldCount, 3);
    std::vector<std::uint8_t> frame;
    ASSERT_TRUE(ReadStoredFrame(FrameChannelRgb, 1, frame));
    for (int y = 0; y < 6; ++y) {
      const bool merged = (y & 1) == (c.firstMergedRow & 1);
      // Byte 4 lies in the second pixel, so a merge that touched just the first pixel of a row
      // would show. With dominance 1, row 2 reads 22 and row 3 keeps 13.
      EXPECT_EQ(frame[std::size_t(y) * 8 * 3 + 4], (merged ? 20 : 10) + y) << "row " << y;
    }
    ASSERT_TRUE(ReadStoredFrame(FrameChannelAlpha, 1, frame));
    EXPECT_EQ(frame[8 * std::size_t(c.firstMergedRow)], 40 + c.firstMergedRow);
    ASSERT_TRUE(ReadStoredFrame(FrameChannelRgb, 2, frame));
    for (int y = 0; y < 6; ++y) EXPECT_EQ(frame[std::size_t(y) * 8 * 3], 30 + y);
    DeleteFrameFiles();
  }
}

TEST_F(FrameFilesTest, DepthToGreyMapsHitsAndLeavesMissesAtZero) {
  struct Case {
    std::vector<std::int32_t> depth;
    std::vector<std::uint8_t> grey;
  };
  const std::int32_t miss = 2147483647;
  const std::vector<Case> cases = {
      {{miss, miss, miss, miss}, {0, 0, 0, 0}},   // nothing hit
      {{500, miss, 500, 500}, {255, 0, 255, 255}},  // one depth: all nearest
      {{100, 200, 300, miss}, {255, 128, 0, 0}},
  };
  for (const Case& c : cases) {
    DepthBuffer = c.depth;
    std::vector<std::uint8_t> grey(4, 0);
    // The grey runs linearly from 255 at the nearest hit to 0 at the farthest: 200 between 100 and
    // 300 is 127.5, stored as 128.
    DepthToGrey(2, 2, grey.data());
    EXPECT_EQ(grey, c.grey);
  }
}

TEST_F(FrameFilesTest, ChannelFrameIsThePlayersFrameAndNeedsTheStoredSize) {
  ASSERT_TRUE(CreateFrameFiles(true, false, 4, 2, 25));
  for (int f = 1; f <= 3; ++f) {
    FillImage(4, 2, f);
    StoreAnimationFrame();
  }
  std::vector<std::uint8_t> buffer(8, 0);
  EXPECT_FALSE(ReadStoredChannelFrame(buffer.data(), 4, 2, true, false));  // not shown
  StoredAnimationShown = 1;
  PlayerShownFrame = 2;
  ASSERT_TRUE(ReadStoredChannelFrame(buffer.data(), 4, 2, true, false));
  EXPECT_EQ(buffer[0], 40);
  EXPECT_EQ(buffer[4], 41);
  EXPECT_FALSE(ReadStoredChannelFrame(buffer.data(), 4, 2, false, true));  // no depth file
  // A later image of another size does not change what a frame is.
  std::vector<std::uint8_t> small(4, 0);
  EXPECT_FALSE(ReadStoredChannelFrame(small.data(), 2, 2, true, false));
  // The global buffers are now 16 x 16, yet the read still goes by the 4 x 2 given to
  // CreateFrameFiles.
  FillImage(16, 16, 9);
  ASSERT_TRUE(ReadStoredChannelFrame(buffer.data(), 4, 2, true, false));
  EXPECT_EQ(buffer[0], 40);
}

TEST_F(FrameFilesTest, FailedStoresStopTheRenderAndCountNoFrame) {
  ASSERT_TRUE(CreateFrameFiles(false, false, 4, 2, 25));
  FillImage(4, 2, 1);
  StoreAnimationFrame();
  ASSERT_EQ(AnimationFramesStored, 1);

  // An image of another size than the frames: refused as no room, nothing written.
  FillImage(5, 2, 2);
  StoreAnimationFrame();
  EXPECT_EQ(LastErrorCode, 11u);
  EXPECT_TRUE(RenderStoppedByUser());
  EXPECT_EQ(AnimationFramesStored, 1);
  // One RGB frame of 4 x 2 pixels is 24 bytes; a partial write of the refused image would make the
  // file longer.
  EXPECT_EQ(FileSize(AnimationFrameFiles[0]), 24);

  // A full drive.
  ClearRenderStop();
  LastErrorCode = 0;
  const std::string own = AnimationFrameFiles[0];
  // This device opens normally and fails writes for lack of space. The image has the right size
  // again, so the write is what fails.
  AnimationFrameFiles[0] = "/dev/full";
  FillImage(4, 2, 2);
  StoreAnimationFrame();
  EXPECT_EQ(LastErrorCode, 11u);
  EXPECT_EQ(AnimationFramesStored, 1);

  // A file that cannot be opened is a write error.
  ClearRenderStop();
  LastErrorCode = 0;
  // A path that runs through a regular file as if it were a folder cannot be opened.
  AnimationFrameFiles[0] = own + "/not-a-folder/x";
  StoreAnimationFrame();
  EXPECT_EQ(LastErrorCode, 297u);
  EXPECT_EQ(AnimationFramesStored, 1);
  // Puts the real name back so that TearDown deletes the real file.
  AnimationFrameFiles[0] = own;
}

TEST_F(FrameFilesTest, DeleteRemovesOnlyFilesOfOurs) {
  const std::string folder = FrameFileFolder();
  ASSERT_FALSE(folder.empty());
  const std::string stranger = folder + "notes.txt";
  const Channel c = OpenFile(stranger, FileMode::Write);
  ASSERT_NE(c, 0);
  WriteText(c, "keep");
  CloseFile(c);
  // Plants a foreign name in the table: the delete must forget the name but keep the file, which
  // the test then removes itself.
  AnimationFrameFiles = {stranger, "", ""};
  DeleteFrameFiles();
  EXPECT_TRUE(FileExists(stranger));
  EXPECT_TRUE(AnimationFrameFiles[0].empty());
  DeleteFile(stranger);
}

}  // namespace
}  // namespace hv::testing
