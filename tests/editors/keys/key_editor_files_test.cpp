// The key editor's undo steps and key clipboard: round trips through the
// files, the 50-step limit, refused and damaged files, paste repetitions
// and the frame limit checked before anything changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "animation/hooks.h"
#include "animation/key_editor.h"
#include "animation/keys.h"
#include "editors/keys/key_editor_files.h"
#include "platform/files.h"
#include "render/render_settings.h"
#include "../../persist/undo_fixture.h"

namespace hv::testing {
namespace {

// Drives the key editor's undo history and key clipboard through their global state and real files
// on disk. The fixture empties both stores, sets known frame settings and adds two tetrahedra; a
// test then writes keys straight into the global arrays, selects tracks, pushes and steps or
// copies and pastes, and reads the arrays back. Object numbers start at 1 while the key arrays are
// indexed by object - 1, with keys counted from 1. The edit range runs between CurrentFrame and
// MarkedFrame, so both must be set before a cut, copy or paste.
class KeyEditorFilesTest : public UndoTest {
 public:
  void SetUp() override {
    UndoTest::SetUp();
    AnimEditorSelected.fill(0);
    DeleteAnimEditorUndoFiles();
    DeleteKeyClipboard();
    AnimEditorUndoFlags = 0;
    AnimEditorUndoMax = 50;
    PasteCount = 1;
    PastePositionRelative = PasteRotationRelative = 0;
    LastFrame = 100;
    RenderStartFrame = 1;
    RenderEndFrame = 100;
    a_ = AddTetra("a", 0);
    b_ = AddTetra("b", 40);
  }
  // Removes the files and puts the frame globals back before the base class tears down, because
  // these globals outlive the test object.
  void TearDown() override {
    DeleteAnimEditorUndoFiles();
    DeleteKeyClipboard();
    AnimEditorSelected.fill(0);
    CurrentFrame = 0;
    MarkedFrame = 1;
    LastFrame = 1;
    UndoTest::TearDown();
  }
  // Position keys at the frames with x = frame, shown and selected.
  static void PositionKeys(int object, const std::vector<int>& frames) {
    // Converts the object number to the zero-based index of the key arrays; the helpers below
    // still take the object number.
    const int i = object - 1;
    // Overwrites the count, so a shorter list drops the keys beyond it: {5, 10} followed by {6}
    // leaves one key, and an empty list leaves none.
    KeyCount[0][i] = static_cast<std::int16_t>(frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) {
      KeyFrame(0, i, int(k) + 1) = frames[k];
      KeyPosition(0, i, int(k) + 1) = frames[k];
      KeyPosition(1, i, int(k) + 1) = 0.5;
      // The ease of 25 is a marker that the undo and paste tests read back, to show that more than
      // frame and position travels with a key.
      KeyEase(0, 0, i, int(k) + 1) = 25;
    }
    TakePart(object, 0);
  }
  // Selects the object and sets the track's bit in both masks, so track 6 sets bit value 64. Bits
  // set by earlier calls stay set.
  static void TakePart(int object, int track) {
    AnimEditorSelected[object] = 1;
    ObjectRecords[object].ShownTrackMask |= 1 << track;
    ObjectRecords[object].SelectedTrackMask |= 1 << track;
  }
  static std::vector<int> Frames(int object, int track) {
    std::vector<int> frames;
    for (int k = 1; k <= KeyCount[track][object - 1]; ++k) frames.push_back(ReadKeyHeader(track, object - 1, k).Frame);
    return frames;
  }
  // Uses lstat so that a symbolic link is reported as itself and not as its target. A missing file
  // gives 0, which fails the comparisons with 0600 and 0700.
  static unsigned FileMode(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
  }

  int a_ = 0, b_ = 0;
};

// ---- Undo steps ---------------------------------------------------------------------

TEST_F(KeyEditorFilesTest, UndoAndRedoRestoreKeysRangeAndSettings) {
  PositionKeys(a_, {5, 10, 20});
  KeyOnOff(a_ - 1, 0) = 1;
  KeyCount[6][a_ - 1] = 1;
  KeyFrame(6, a_ - 1, 1) = 7;
  KeyDeformValues(31, a_ - 1, 1) = 1234;  // slot 31 of an object without named groups
  // With both ends on 10 the edit range is that single frame, so the later cut removes only the
  // middle position key.
  CurrentFrame = MarkedFrame = 10;
  PushAnimEditorUndoStep();
  ASSERT_EQ(AnimEditorUndoCount, 1);
  EXPECT_FALSE(AnimEditorCanUndo()) << "the state at opening is as far back as undo goes";
  EXPECT_EQ(FileMode(AnimEditorUndoFiles[1]), 0600u);
  // Drops the last character of the folder name, its separator, so that lstat is asked about the
  // folder entry itself.
  EXPECT_EQ(FileMode(FolderOf(AnimEditorUndoFiles[1]).substr(0, FolderOf(AnimEditorUndoFiles[1]).size() - 1)), 0700u);

  // 127 sets bits 0 to 6, one for each track up to the layer masks. The track 6 key at frame 7
  // lies outside the range and stays.
  DeleteKeysInEditRange(127);
  KeyDeformValues(31, a_ - 1, 1) = 0;
  FramesPerSecond = 12;
  LastFrame = 60;
  // Moves the frame away from 10, so that the undo has to bring it back from the file.
  CurrentFrame = MarkedFrame = 30;
  PushAnimEditorUndoStep();
  ASSERT_EQ(Frames(a_, 0), (std::vector<int>{5, 20}));

  StepAnimEditorUndo(-1);
  EXPECT_EQ(AnimEditorUndoFlags & 1, 0);
  EXPECT_EQ(Frames(a_, 0), (std::vector<int>{5, 10, 20}));
  EXPECT_DOUBLE_EQ(KeyPosition(0, a_ - 1, 2), 10);
  EXPECT_DOUBLE_EQ(KeyPosition(1, a_ - 1, 2), 0.5);
  EXPECT_EQ(KeyEase(0, 0, a_ - 1, 2), 25);
  EXPECT_EQ(KeyDeformValues(31, a_ - 1, 1), 1234);
  EXPECT_EQ(CurrentFrame, 10);
  EXPECT_EQ(FramesPerSecond, 25);
  EXPECT_EQ(LastFrame, 100);
  EXPECT_EQ(AnimEditorSelected[a_], 1);
  EXPECT_TRUE(AnimEditorCanRedo());
  StepAnimEditorUndo(+1);
  EXPECT_EQ(Frames(a_, 0), (std::vector<int>{5, 20}));
  EXPECT_EQ(FramesPerSecond, 12);
  // The redo left 12 here, and this fixture's SetUp and TearDown do not touch the rate, so it is
  // put back by hand.
  FramesPerSecond = 25;
}

TEST_F(KeyEditorFilesTest, HistoryKeepsTheLastFiftyStepsAndANewStepDropsTheRedoSteps) {
  // Each state is marked by its LastFrame, 101 to 155. With 50 kept, the first five drop out and
  // the oldest left is 106.
  for (int n = 1; n <= 55; ++n) {
    LastFrame = static_cast<std::int16_t>(100 + n);
    PushAnimEditorUndoStep();
  }
  EXPECT_EQ(AnimEditorUndoCount, 50);
  std::vector<std::string> files = ListFolder(FolderOf(AnimEditorUndoFiles[1]), "QZO*");
  EXPECT_EQ(files.size(), 50u) << "dropped steps leave no files behind";
  // 49 steps lead from the newest of 50 states to the oldest; the extra step after the loop must
  // then change nothing.
  for (int n = 0; n < 49; ++n) StepAnimEditorUndo(-1);
  EXPECT_EQ(LastFrame, 106) << "the oldest kept state";
  StepAnimEditorUndo(-1);
  EXPECT_EQ(LastFrame, 106);
  // Goes forward to the second state, so the new step becomes the third and the 48 states after
  // the second are discarded.
  StepAnimEditorUndo(+1);
  PushAnimEditorUndoStep();
  EXPECT_EQ(AnimEditorUndoCount, 3);
  EXPECT_FALSE(AnimEditorCanRedo());
}

TEST_F(KeyEditorFilesTest, DamagedOrForeignStepFilesAreRefusedAndLeaveTheKeysAlone) {
  PositionKeys(a_, {5, 10});
  PushAnimEditorUndoStep();
  PositionKeys(a_, {6});
  PushAnimEditorUndoStep();
  const std::string first = AnimEditorUndoFiles[1];
  // The good bytes hold keys 5 and 10 while the scene now holds only 6, so anything taken from a
  // damaged file would show.
  const std::string good = FileBytes(first);
  struct Case {
    const char* what;
    std::string from, to;
  };
  // Each case replaces the first match only. In the first one the second key's frame 10 becomes 5,
  // equal to the key before it.
  const std::vector<Case> cases = {
      {"frames not rising", "\n\r>KEY_FRAMEPOINTER\n\r10\n\r", "\n\r>KEY_FRAMEPOINTER\n\r5\n\r"},
      {"a track number out of range", ">BEGIN_TRACK\n\r6\n\r", ">BEGIN_TRACK\n\r9\n\r"},
      {"an object outside the scene", ">BEGIN_OB\n\r1;", ">BEGIN_OB\n\r7777;"},
      {"more keys than the file's maximum", ">KEY_NO\n\r2\n\r", ">KEY_NO\n\r30000\n\r"},
      {"cut before the end", ">EOF", ""},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    const std::size_t at = bytes.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.what;
    bytes.replace(at, c.from.size(), c.to);
    PutFile(first, bytes);
    // Clears bit 0, the failure mark, so that each case has to set it anew.
    AnimEditorUndoFlags = 2;
    ReadAnimEditorUndoFile(first);
    EXPECT_EQ(AnimEditorUndoFlags & 1, 1) << c.what;
    EXPECT_EQ(Frames(a_, 0), (std::vector<int>{6})) << c.what << ": nothing was taken";
  }
  AnimEditorUndoFlags = 0;
  // The last case left the first step's file cut short, so this step back has to read a damaged
  // file.
  StepAnimEditorUndo(-1);
  EXPECT_EQ(AnimEditorUndoCount, 0) << "a failed step empties the history";
  EXPECT_TRUE(ListFolder(FolderOf(first), "QZO*").empty());
}

TEST_F(KeyEditorFilesTest, AStepThatCannotBeWrittenIsNotCounted) {
  AnimEditorUndoFlags = 2;
  WriteAnimEditorUndoFile("/etc/not-ours.tmp");
  EXPECT_EQ(AnimEditorUndoFlags & 1, 1) << "a refused path is a failed write";
  AnimEditorUndoFlags = 0;
  // Reports 100 bytes free, too few for a step file, so the push fails before it is counted.
  SetFreeSpaceQueryForTests([](const std::string&) { return std::int64_t(100); });
  PushAnimEditorUndoStep();
  EXPECT_EQ(AnimEditorUndoCount, 0);
  EXPECT_EQ(AnimEditorUndoCurrent, 0);
  EXPECT_GE(AlertQueueCount, 1) << "the disk-full message";
}

// ---- Key clipboard -------------------------------------------------------------------

TEST_F(KeyEditorFilesTest, PasteRepeatsTheBlockAndMovesLaterKeys) {
  PositionKeys(a_, {1, 5, 10});
  PositionKeys(b_, {22, 40});
  AnimEditorSelected[b_] = 0;
  // Frames 1 to 10 make a block of 10 frames, although its last key sits on the end of the range.
  CurrentFrame = 1;
  MarkedFrame = 10;
  ASSERT_TRUE(CopyKeysToClipboard());
  EXPECT_EQ(KeyClipboardFull, 1);
  EXPECT_EQ(FileMode(KeyClipboardPath), 0600u);
  AnimEditorSelected[a_] = 0;
  AnimEditorSelected[b_] = 1;
  PasteCount = 3;
  CurrentFrame = MarkedFrame = 21;
  ASSERT_TRUE(PasteKeysFromClipboard(false));
  // Three blocks start at 21, 31 and 41. The old keys 22 and 40 move on by 3 x 10 frames, to 52
  // and 70.
  EXPECT_EQ(Frames(b_, 0), (std::vector<int>{21, 25, 30, 31, 35, 40, 41, 45, 50, 52, 70}));
  EXPECT_DOUBLE_EQ(KeyPosition(0, b_ - 1, 2), 5) << "absolute positions are pasted as they were";
  EXPECT_EQ(KeyEase(0, 0, b_ - 1, 2), 25);
  EXPECT_EQ(CurrentFrame, 21);
  EXPECT_EQ(MarkedFrame, 50);
  EXPECT_EQ(LastFrame, 70) << "the latest key of any track";
  EXPECT_EQ(KeyClipboardFull, 1) << "a paste keeps the clipboard";
}

TEST_F(KeyEditorFilesTest, RelativePositionsMoveTheTargetAlongItsOwnAxes) {
  // a moves along its own X axis (the world's); b's base rotation turns it
  // a quarter about y, so that its own X axis is the world's -z.
  PositionKeys(a_, {1, 5, 10});
  PositionKeys(b_, {20});
  AnimEditorSelected[b_] = 0;
  const double turned[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c) KeyRotationFrame(c, row, b_ - 1, 0) = turned[row][c];
  PastePositionRelative = 1;
  CurrentFrame = 1;
  MarkedFrame = 10;
  ASSERT_TRUE(CopyKeysToClipboard());
  PastePositionRelative = 0;  // the file's option rules the paste
  AnimEditorSelected[a_] = 0;
  AnimEditorSelected[b_] = 1;
  CurrentFrame = MarkedFrame = 21;
  ASSERT_TRUE(PasteKeysFromClipboard(false));
  ASSERT_EQ(Frames(b_, 0), (std::vector<int>{20, 21, 25, 30}));
  // The copied x values 1, 5 and 10 are offsets 0, 4 and 9 from the first key. They start from b's
  // position 20 and run along -z, so x stays 20.
  const struct {
    int key;
    double x, z;
  } expected[] = {{2, 20, 0}, {3, 20, -4}, {4, 20, -9}};
  for (const auto& e : expected) {
    EXPECT_NEAR(KeyPosition(0, b_ - 1, e.key), e.x, 1e-9) << "key " << e.key;
    EXPECT_NEAR(KeyPosition(1, b_ - 1, e.key), 0.5, 1e-9) << "key " << e.key;
    EXPECT_NEAR(KeyPosition(2, b_ - 1, e.key), e.z, 1e-9) << "key " << e.key;
  }
}

TEST_F(KeyEditorFilesTest, PasteReplaceCutsTheRangeFirstAndAPastePastTheLastFrameChangesNothing) {
  PositionKeys(a_, {2, 4});
  CurrentFrame = 1;
  // The block is 5 frames long, with its keys at offsets 1 and 3.
  MarkedFrame = 5;
  ASSERT_TRUE(CopyKeysToClipboard());
  PositionKeys(a_, {3, 8, 9990});
  CurrentFrame = MarkedFrame = 7;
  PasteCount = 2;
  EXPECT_FALSE(PasteKeysFromClipboard(false)) << "9990 + 10 passes 9999";
  EXPECT_EQ(Frames(a_, 0), (std::vector<int>{3, 8, 9990}));
  // A block of 5 starting at 9996 would end at 10000.
  CurrentFrame = 9996;
  MarkedFrame = 9996;
  PasteCount = 1;
  EXPECT_FALSE(PasteKeysFromClipboard(true)) << "the block itself would pass 9999";
  EXPECT_EQ(Frames(a_, 0), (std::vector<int>{3, 8, 9990}));
  // Drops the key at 9990 by shortening the count, so that the next paste has room.
  KeyCount[0][a_ - 1] = 2;
  CurrentFrame = 6;
  MarkedFrame = 10;
  ASSERT_TRUE(PasteKeysFromClipboard(true));
  EXPECT_EQ(Frames(a_, 0), (std::vector<int>{3, 7, 9})) << "8 was cut with the range 6..10, then 2 and 4 came in at 6";
}

TEST_F(KeyEditorFilesTest, CopyWithNothingSelectedKeepsTheClipboardAndLayerMasksStayWithTheirObject) {
  PositionKeys(a_, {3});
  TakePart(a_, 6);
  KeyCount[6][a_ - 1] = 1;
  KeyFrame(6, a_ - 1, 1) = 3;
  KeyDeformValues(0, a_ - 1, 1) = 9;
  CurrentFrame = MarkedFrame = 3;
  ASSERT_TRUE(CopyKeysToClipboard());
  const std::string path = KeyClipboardPath;
  // Clears the selection, so the second copy has nothing to take and must leave the first one's
  // file in place.
  AnimEditorSelected.fill(0);
  EXPECT_FALSE(CopyKeysToClipboard());
  EXPECT_EQ(KeyClipboardPath, path);
  EXPECT_EQ(KeyClipboardFull, 1);
  AnimEditorSelected[b_] = 1;
  CurrentFrame = MarkedFrame = 50;
  ASSERT_TRUE(PasteKeysFromClipboard(false));
  EXPECT_EQ(Frames(b_, 0), (std::vector<int>{50}));
  EXPECT_EQ(KeyCount[6][b_ - 1], 0) << "layer masks paste only onto their own object";
  DeleteKeyClipboard();
  EXPECT_FALSE(FileExists(path));
}

TEST_F(KeyEditorFilesTest, ADamagedClipboardPastesNothing) {
  PositionKeys(a_, {3, 4});
  CurrentFrame = 1;
  MarkedFrame = 5;
  ASSERT_TRUE(CopyKeysToClipboard());
  std::string bytes = FileBytes(KeyClipboardPath);
  const std::size_t at = bytes.find(">KEY_NO\n\r2");
  ASSERT_NE(at, std::string::npos);
  // Announces three keys where only two follow. The 10 characters replaced are the tag, its line
  // break and the digit.
  bytes.replace(at, 10, ">KEY_NO\n\r3");
  PutFile(KeyClipboardPath, bytes);
  // Gives b no keys but selects it, so it is the paste target once a is deselected.
  PositionKeys(b_, {});
  AnimEditorSelected[a_] = 0;
  CurrentFrame = MarkedFrame = 20;
  EXPECT_FALSE(PasteKeysFromClipboard(false));
  EXPECT_TRUE(Frames(b_, 0).empty());
}

}  // namespace
}  // namespace hv::testing
