// The selection and view step files: what they bring back, what they
// refuse, and the names the history may delete.
#include <gtest/gtest.h>

#include <filesystem>

#include "animation/evaluation.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "persist/view_combos.h"
#include "viewport/viewport_records.h"
#include "undo_fixture.h"

namespace hv::testing {
namespace {

// A scene with two objects and one fixed step file in the undo folder. The helpers switch undo
// mode on only around the call, so the rest of each test runs in normal mode.
class UndoFilesTest : public UndoTest {
 public:
  void SetUp() override {
    UndoTest::SetUp();
    a = AddTetra("a", 0);
    b = AddTetra("b", 20);
    CurrentFilePath = UndoFolder() + "QZOSEL00000.tmp";
  }
  void WriteSelection() {
    UndoMode = 255;
    WriteSelectionUndoFile();
    UndoMode = 0;
  }
  void ReadSelection() {
    UndoMode = 255;
    ReadSelectionUndoFile();
    UndoMode = 0;
  }
  // Selects the first point of the object as the point tools do.
  static void SelectFirstPoint(int object) {
    // Three marks have to agree: bit 0 of the point, the flag of its object and the global flag.
    // Setting the bit alone would leave a selection that the other two deny.
    PointFlags[std::size_t(ObjectFirstPoint[object])] |= 1u;
    ObjectHasSubSelection[object] = 1;
    AnySubSelection = 1;
  }
  int a = 0, b = 0;
};

TEST_F(UndoFilesTest, ASelectionStepBringsBackObjectsGroupsPicksAndPoints) {
  SelectionMode = 1;
  ObjectSelectedInGroup[b][1] = 1;
  ObjectShownInGroup[a][3] = 1;
  ObjectRecords[a].HiddenInFinalRender = 1;
  GroupActiveObject[1] = b;
  PickedGroupObject = a;
  PickedLayerWords = {1, 2, 3, 4, 5};
  SelectFirstPoint(b);
  // Bit 0 is clear in 0x6, so this shows that the file carries the whole flag word and not just
  // whether a point is selected.
  PointFlags[std::size_t(ObjectFirstPoint[b]) + 1] = 0x6;  // group bits, not selected
  WriteSelection();
  ASSERT_EQ(UndoStepFailed, 0);
  EXPECT_EQ(LastUndoFileSize, FileSize(CurrentFilePath));
  const std::string bytes = FileBytes(CurrentFilePath);
  EXPECT_EQ(bytes.rfind("TARQ3D-QZ-UOBSEL\r>UNDO_OBSEL\r", 0), 0u);
  // Undo mode ends lines with CR alone. The search also runs over the binary blocks, so the values
  // set up above must not put a byte of 10 into them.
  EXPECT_EQ(bytes.find('\n'), std::string::npos);

  // Everything saved is wiped first, so that the checks below can only pass through what the read
  // brings back.
  ObjectSelectedInGroup[b][1] = 0;
  ObjectShownInGroup[a][3] = 0;
  ObjectRecords[a].HiddenInFinalRender = 0;
  GroupActiveObject[1] = 0;
  PickedGroupObject = 0;
  PickedLayerWords = {};
  ClearSubSelection(false);
  // The group bits are zeroed separately; if they stayed, the 0x6 check would pass without the
  // read doing anything.
  PointFlags[std::size_t(ObjectFirstPoint[b]) + 1] = 0;
  ReadSelection();
  EXPECT_EQ(UndoStepFailed, 0);
  EXPECT_EQ(ObjectSelectedInGroup[b][1], 1);
  EXPECT_EQ(ObjectShownInGroup[a][3], 1);
  EXPECT_EQ(ObjectRecords[a].HiddenInFinalRender, 1);
  EXPECT_EQ(GroupActiveObject[1], b);
  EXPECT_EQ(PickedGroupObject, a);
  EXPECT_EQ(PickedLayerWords, (std::array<std::int32_t, 5>{1, 2, 3, 4, 5}));
  EXPECT_EQ(PointFlags[std::size_t(ObjectFirstPoint[b])], 1u);
  EXPECT_EQ(PointFlags[std::size_t(ObjectFirstPoint[b]) + 1], 0x6u);
  EXPECT_EQ(ObjectHasSubSelection[b], 1u);
  EXPECT_EQ(AnySubSelection, 1);
}

TEST_F(UndoFilesTest, PointSelectionsAreClearedWhereTheyCannotBeTrusted) {
  struct Case {
    const char* name;
    std::function<void()> change;  // between writing and reading
    bool kept;
  };
  const Case cases[] = {
      {"same scene", [] {}, true},
      {"other selection mode", [] { SelectionMode = 2; }, false},
      {"an animation frame", [] { CurrentFrame = 3; }, false},
  };
  for (const Case& c : cases) {
    SelectionMode = 1;
    CurrentFrame = 0;
    ClearSubSelection(false);
    SelectFirstPoint(a);
    WriteSelection();
    ClearSubSelection(false);
    // After the write the selection moves from a to b. A read that keeps the file's points must
    // therefore set a and also clear b, and one that rejects them must clear both.
    SelectFirstPoint(b);
    // The file was written in mode 1 at frame 0, so a change here makes the scene differ from what
    // the points were saved for.
    c.change();
    ReadSelection();
    EXPECT_EQ(PointFlags[std::size_t(ObjectFirstPoint[a])] & 1u, c.kept ? 1u : 0u) << c.name;
    EXPECT_EQ(PointFlags[std::size_t(ObjectFirstPoint[b])] & 1u, 0u) << c.name;
    // The last case leaves frame 3 behind, and the check after the loop needs frame 0 again.
    CurrentFrame = 0;
  }
  // Without any selected point the file ends ">P_NOSELECT" and clears them.
  ClearSubSelection(false);
  WriteSelection();
  EXPECT_NE(FileBytes(CurrentFilePath).find(">P_NOSELECT\r>EOF\r"), std::string::npos);
  SelectFirstPoint(a);
  ReadSelection();
  EXPECT_EQ(PointFlags[std::size_t(ObjectFirstPoint[a])] & 1u, 0u);
}

TEST_F(UndoFilesTest, AnObjectWhosePointCountChangedLosesOnlyItsOwnSelection) {
  SelectionMode = 1;
  SelectFirstPoint(a);
  SelectFirstPoint(b);
  WriteSelection();
  // Rewrite b's point count in the file as if b had another shape.
  std::string bytes = FileBytes(CurrentFilePath);
  const std::string entry = "1\r4\r4\r>INTEGER\r8\r";
  // Both objects have the same shape, so the entry occurs for each; b was added last, and the
  // search from the end finds its entry.
  const std::size_t last = bytes.rfind(entry);
  ASSERT_NE(last, std::string::npos);
  // The two counts change from 4 and 4 to 3 and 5, which still add up to 8, the size of the block.
  // The file stays well formed with its length unchanged, and only the match with b is lost.
  bytes.replace(last, entry.size(), "1\r3\r5\r>INTEGER\r8\r");
  PutFile(CurrentFilePath, bytes);
  ClearSubSelection(false);
  ReadSelection();
  EXPECT_EQ(UndoStepFailed, 0);
  EXPECT_EQ(PointFlags[std::size_t(ObjectFirstPoint[a])] & 1u, 1u);
  EXPECT_EQ(PointFlags[std::size_t(ObjectFirstPoint[b])], 0u);
}

TEST_F(UndoFilesTest, RefusedFilesLeaveTheSceneUntouched) {
  ObjectShownInGroup[a][3] = 1;
  // The good file holds the shown flag as 1, while the loop sets it to 0 before each read. A
  // refused file that was applied even in part could then show up as 1.
  WriteSelection();
  const std::string good = FileBytes(CurrentFilePath);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The first case changes only the last of the 16 characters of the magic, so a check of the
  // length alone would let it through.
  const Case cases[] = {
      {"same length, other text", "TARQ3D-QZ-UOBSEX" + good.substr(16)},
      {"the view magic", std::string("TARQ3D-QZ-UWP\r>WP\r1;2;3\r>EOF\r")},
      {"cut short", good.substr(0, good.size() / 2)},
      {"no block", std::string("TARQ3D-QZ-UOBSEL\r>EOF\r")},
  };
  for (const Case& c : cases) {
    PutFile(CurrentFilePath, c.bytes);
    ObjectShownInGroup[a][3] = 0;
    // The flag is cleared in each pass so that a case cannot pass on the failure of the one
    // before.
    UndoStepFailed = 0;
    ReadSelection();
    EXPECT_NE(UndoStepFailed, 0) << c.name;
    EXPECT_EQ(ObjectShownInGroup[a][3], 0) << c.name;
  }
  std::filesystem::remove(CurrentFilePath);
  UndoStepFailed = 0;
  ReadSelection();
  EXPECT_NE(UndoStepFailed, 0);

  // An active-object position past the objects is read as none.
  std::string bad = good;
  // The tag line is 9 characters with its CR, so this replaces the first character after it and
  // makes the position 77 in a scene of two objects.
  bad.replace(bad.find(">ex_merk\r") + 9, 1, "77");
  PutFile(CurrentFilePath, bad);
  GroupActiveObject[1] = b;
  UndoStepFailed = 0;
  ReadSelection();
  EXPECT_EQ(UndoStepFailed, 0);
  // The bad position does not make the step fail; the rest of the file is still applied.
  EXPECT_EQ(ObjectShownInGroup[a][3], 1);
  EXPECT_NE(GroupActiveObject[1], b);
}

TEST_F(UndoFilesTest, AViewStepBringsBackTheViewCentre) {
  ViewCentre = {1.5, -2.25, 1e6};
  UndoMode = 255;
  WriteViewUndoFile();
  EXPECT_EQ(FileBytes(CurrentFilePath).rfind("TARQ3D-QZ-UWP\r>WP\r1.5;-2.25;1000000", 0), 0u);
  ViewCentre = {0, 0, 0};
  // Starts away from zero to show that reading a view step also drops a pending offset, which
  // would otherwise still shift the restored centre.
  PendingOffset = {4, 4, 4};
  ReadViewUndoFile();
  UndoMode = 0;
  EXPECT_EQ(ViewCentre, (std::array<double, 3>{1.5, -2.25, 1e6}));
  EXPECT_EQ(PendingOffset, (std::array<double, 3>{0, 0, 0}));
}

TEST_F(UndoFilesTest, OnlyOurOwnNamesInOurFolderCount) {
  const std::string folder = UndoFolder();
  struct Case {
    std::string name;
    bool own;
  };
  // The accepted name is the prefix, eight digits from 0-9 and A-F, and ".tmp". The others break
  // one part each: wrong letters, seven digits, another ending, another prefix, and a slash that
  // would lead into a subfolder.
  const Case cases[] = {
      {"QZO0123ABCD.tmp", true},  {"QZOabcdefgh.tmp", false}, {"QZO0123ABC.tmp", false},
      {"QZO0123ABCD.qzo", false}, {"XZO0123ABCD.tmp", false}, {"QZO0123/BCD.tmp", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOwnTempFileName(c.name, UndoFilePrefix), c.own) << c.name;
  const std::string made = CreateUndoStepFile();
  // An empty name means that no file could be made, and the checks below would then say nothing.
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made.rfind(folder, 0), 0u);
  EXPECT_TRUE(IsOwnTempFile(made, UndoFilePrefix));
  // The prefix is part of the test, so cleaning up frame files cannot take an undo step.
  EXPECT_FALSE(IsOwnTempFile(made, FrameFilePrefix));
  EXPECT_TRUE(DeleteOwnTempFile(made, UndoFilePrefix));
  EXPECT_FALSE(FileExists(made));
  // A folder of an own name is no file.
  std::filesystem::create_directory(folder + "QZO00000000.tmp");
  // The name passes the check used above, so the refusal has to come from looking at what the path
  // really is.
  EXPECT_FALSE(DeleteOwnTempFile(folder + "QZO00000000.tmp", UndoFilePrefix));
  EXPECT_TRUE(std::filesystem::is_directory(folder + "QZO00000000.tmp"));
}

}  // namespace
}  // namespace hv::testing
