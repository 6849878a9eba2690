// The key editor's commands on the key arrays: selection by row and
// subtree, deleting keys and frames, inserting frames, dragging the range,
// the ease fields, the click rules of the key area, and retiming the whole
// animation against the length dialog's cases.
#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <vector>

#include "anim_fixture.h"
#include "animation/key_editor.h"
#include "animation/keys.h"
#include "animation/retiming.h"
#include "core/particle_systems.h"
#include "core/scene.h"
#include "core/tree_rows.h"
#include "render/render_settings.h"

namespace hv::testing {
namespace {

// Runs the editor's commands on keys placed by hand and reads back the frames, selections and
// flags they leave. A command acts on selected objects and on the tracks set in their masks, which
// SetFrames and TakePart prepare. Range sets CurrentFrame and MarkedFrame, the two ends of the
// edited range. All of this is global state, so SetUp resets it and clears the change and undo
// flags that commands raise. The tests cover retiming, deleting and inserting, selecting, ease
// fields, and clicks and drags.
class KeyEditorTest : public AnimTest {
 public:
  void SetUp() override {
    AnimTest::SetUp();
    RenderStartFrame = 1;
    RenderEndFrame = 100;
    AnimEditorSelected.fill(0);
    DialogChangedScene = AnimEditorUndoPending = MouseUpActionPending = 0;
    FramesToInsert = 10;
    KeyAreaFirstFrame = 1;
    KeyAreaZoom = 2;
    NameColumnWidth = 64;
    // Comes last because the cell width and visible frame count are worked out from the zoom,
    // first frame and column width set above.
    UpdateKeyAreaScale(800);
    ParticleSystemCount = 0;
  }
  void TearDown() override {
    AnimEditorSelected.fill(0);
    ParticleSystemCount = 0;
    AnimTest::TearDown();
  }
  // Track `track` of the object holds keys 1..n at the frames, shown and
  // selected in the editor.
  static void SetFrames(int object, int track, const std::vector<int>& frames) {
    const int index = object - 1;
    // Only keys 1 to n are counted. Key 0 exists besides them and is left as it was.
    KeyCount[track][index] = static_cast<std::int16_t>(frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) KeyFrame(track, index, int(k) + 1) = frames[k];
    TakePart(object, track);
  }
  static void TakePart(int object, int track) {
    AnimEditorSelected[object] = 1;
    ObjectRecords[object].ShownTrackMask |= 1 << track;
    ObjectRecords[object].SelectedTrackMask |= 1 << track;
    // Counting the bits afresh keeps the count right when the same track is taken twice.
    int count = 0;
    for (int t = 0; t < TrackCount; ++t) count += (ObjectRecords[object].ShownTrackMask >> t) & 1;
    ObjectRecords[object].ShownTrackCount = static_cast<std::uint8_t>(count);
  }
  static std::vector<int> Frames(int object, int track) {
    std::vector<int> frames;
    for (int k = 1; k <= KeyCount[track][object - 1]; ++k) frames.push_back(ReadKeyHeader(track, object - 1, k).Frame);
    return frames;
  }
  // The ends may be given in either order; several tests pass the later frame as the current one.
  static void Range(int current, int marked) {
    CurrentFrame = current;
    MarkedFrame = marked;
  }
  // Rotation key k turned `degrees` about z, its stored turn from key k - 1.
  static void RotationKey(int object, int key, double degrees, double turnDegrees) {
    const double a = degrees * M_PI / 180;
    // The rows are the turned x, y and z axes, so at 90 degrees the x row points along +y.
    const double rows[3][3] = {{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}};
    for (int v = 0; v < 3; ++v)
      for (int c = 0; c < 3; ++c) KeyRotationFrame(c, v, object - 1, key) = rows[v][c];
    // Vector 3 is the axis of the turn, here +z. The angle below is stored in radians and counts
    // from the key before, not from key 0.
    KeyRotationFrame(2, 3, object - 1, key) = 1;
    KeyRotationAngle(object - 1, key) = turnDegrees * M_PI / 180;
  }
};

// ---- Retiming -----------------------------------------------------------------------

struct RetimeCase {
  int from, to;
  std::vector<int> before, after;
};

TEST_F(KeyEditorTest, RetimingMovesEveryTrackByTheLengthDialogsCases) {
  // When shortening makes keys collide, the ends of the group survive: of 10, 11 and 12 the middle
  // key is dropped, while the pair 10 and 11 stays apart on 5 and 6. A key at frame 1 stays there
  // in both directions.
  const std::vector<RetimeCase> cases = {
      {100, 50, {1, 50, 100}, {1, 24, 50}},
      {100, 50, {10, 11, 12}, {5, 6}},
      {100, 50, {10, 11}, {5, 6}},
      {100, 50, {2}, {1}},
      {50, 100, {1, 25, 50}, {1, 51, 100}},
      {50, 100, {1, 2, 3}, {1, 5, 6}},
      {50, 100, {2}, {5}},
      {50, 100, {1}, {1}},
      {50, 50, {3, 7}, {3, 7}},
  };
  for (const RetimeCase& c : cases) {
    // Starting from an empty scene keeps keys and selections of the previous case out of this one.
    ClearScene();
    const int cube = Cube("cube", 0, 10);
    SetFrames(cube, 0, c.before);
    SetFrames(cube, 4, c.before);
    LastFrame = static_cast<std::int16_t>(c.from);
    Range(1, 1);
    NewAnimationLength = c.to;
    RetimeAnimation();
    EXPECT_EQ(Frames(cube, 0), c.after) << c.from << " to " << c.to << ", first key " << c.before[0];
    EXPECT_EQ(Frames(cube, 4), c.after) << "on/off track";
    EXPECT_EQ(LastFrame, c.to);
    // With an unchanged length the render end is not adjusted, so it need not match.
    if (c.to != c.from) {
      EXPECT_EQ(RenderEndFrame, c.to) << "the render end follows the new length";
    }
  }
}

TEST_F(KeyEditorTest, ShorteningGivesTheKeyBehindADeletedRotationKeyItsTurnFromTheNewPredecessor) {
  const int cube = Cube("cube", 0, 10);
  RotationKey(cube, 0, 0, 0);
  RotationKey(cube, 1, 10, 10);
  RotationKey(cube, 2, 20, 10);
  RotationKey(cube, 3, 30, 10);
  SetFrames(cube, 1, {10, 11, 12});
  LastFrame = 100;
  NewAnimationLength = 50;
  ShortenAnimation();
  ASSERT_EQ(Frames(cube, 1), (std::vector<int>{5, 6}));
  // The middle key at 20 degrees is gone, so the key at 30 now turns from the one at 10. The
  // absolute value is compared because the sign depends on which way the stored axis points.
  EXPECT_NEAR(std::fabs(KeyRotationAngle(cube - 1, 2)), 20 * M_PI / 180, 1e-9);
  EXPECT_NEAR(std::fabs(KeyRotationAngle(cube - 1, 1)), 10 * M_PI / 180, 1e-12) << "key 1 keeps its turn";
}

TEST_F(KeyEditorTest, RetimingScalesTheEditorAndParticleFramesAndKeepsAParticleStartAtOne) {
  ParticleSystemCount = 2;
  ParticleSystemArrays.StartFrame[1] = 1;
  ParticleSystemArrays.EndFrame[1] = 100;
  ParticleSystemArrays.StartFrame[2] = 40;
  ParticleSystemArrays.EndFrame[2] = 80;
  ParticleSystemArrays.Lifetime[2] = 20;
  // 19 is the largest variance allowed for a lifetime of 20. Halved, the pair becomes 10 and 9.
  ParticleSystemArrays.LifetimeVariance[2] = 19;
  LastFrame = 100;
  Range(80, 40);
  NewAnimationLength = 50;
  ShortenAnimation();
  EXPECT_EQ(ParticleSystemArrays.StartFrame[1], 1);
  EXPECT_EQ(ParticleSystemArrays.EndFrame[1], 50);
  EXPECT_EQ(ParticleSystemArrays.StartFrame[2], 20);
  EXPECT_EQ(ParticleSystemArrays.Lifetime[2], 10);
  EXPECT_EQ(ParticleSystemArrays.LifetimeVariance[2], 9) << "the variance stays below the lifetime";
  // Scaling alone gives a current frame of 40 and a marked frame of 20.
  EXPECT_EQ(CurrentFrame, 20) << "the range ends are swapped into order";
  EXPECT_EQ(MarkedFrame, 40);
  NewAnimationLength = 100;
  LengthenAnimation();
  EXPECT_EQ(ParticleSystemArrays.StartFrame[1], 1);
  EXPECT_EQ(ParticleSystemArrays.StartFrame[2], 40);
  EXPECT_EQ(CurrentFrame, 40);
}

TEST_F(KeyEditorTest, LengthFieldsConvertBetweenFramesAndTime) {
  // One minute and 2.4 seconds are 62.4 seconds, times 25 gives 1560 frames.
  EXPECT_EQ(AnimationLengthFromTime(1, 2, 0.4, 25), 1560);
  EXPECT_EQ(AnimationLengthFromTime(99, 59, 0.9, 50), 9999) << "clamped to 9999";
  int minutes = 0, seconds = 0;
  double tenths = 0;
  AnimationTimeOfLength(1560, 25, minutes, seconds, tenths);
  EXPECT_EQ(minutes, 1);
  EXPECT_EQ(seconds, 2);
  EXPECT_NEAR(tenths, 0.4, 1e-12);
  // A rate of 0 counts as 1 frame per second, which avoids dividing by zero: 10 frames last 10
  // seconds.
  AnimationTimeOfLength(10, 0, minutes, seconds, tenths);  // a rate of 0 from a file
  EXPECT_EQ(seconds, 10);
  EXPECT_EQ(AnimationTimeText(250, 25), "00:10.0");
  // 1562 / 25 is 62.48 seconds. The tenths are cut off, not rounded, so the text ends in .4.
  EXPECT_EQ(AnimationTimeText(1562, 25), "01:02.4");
  EXPECT_EQ(AnimationTimeText(5, 0), "00:05.0");
}

// ---- Key and frame commands -----------------------------------------------------------

TEST_F(KeyEditorTest, DeletingOnOffKeysInvertsEveryKeyBehindThem) {
  const int cube = Cube("cube", 0, 10);
  SetFrames(cube, 4, {5, 10, 15, 20});
  const std::uint8_t states[] = {1, 0, 1, 0, 1};
  for (int k = 0; k <= 4; ++k) KeyOnOff(cube - 1, k) = states[k];
  Range(10, 10);
  // 127 has the bits of tracks 0 to 6 set.
  DeleteKeysInEditRange(127);
  EXPECT_EQ(Frames(cube, 4), (std::vector<int>{5, 15, 20}));
  // Keys 3 and 4 move up to 2 and 3. Without the inversion the off key at 15 would follow the off
  // key at 5 and switch nothing, so the alternation would break.
  EXPECT_EQ(KeyOnOff(cube - 1, 2), 1) << "was off";
  EXPECT_EQ(KeyOnOff(cube - 1, 3), 0) << "was on";
  EXPECT_TRUE(DialogChangedScene && AnimEditorUndoPending);
}

TEST_F(KeyEditorTest, DeletingARotationKeyRelinksTheNextKeyToTheOneBefore) {
  const int cube = Cube("cube", 0, 10);
  RotationKey(cube, 0, 0, 0);
  RotationKey(cube, 1, 10, 10);
  RotationKey(cube, 2, 40, 30);
  RotationKey(cube, 3, 45, 5);
  SetFrames(cube, 1, {10, 20, 30});
  Range(20, 20);
  DeleteKeysInEditRange(127);
  EXPECT_EQ(Frames(cube, 1), (std::vector<int>{10, 30}));
  // Key 3 stands at 45 degrees and its new predecessor at 10, so its turn is 35, the sum of the
  // removed 30 and its own 5.
  EXPECT_NEAR(std::fabs(KeyRotationAngle(cube - 1, 2)), 35 * M_PI / 180, 1e-9);
}

TEST_F(KeyEditorTest, DeletingFramesCutsTheRangeAndPlacesTheFrameBeforeIt) {
  struct Case {
    int s, e;
    std::vector<int> after;
    int current;
  };
  // Cutting 5 to 9 removes the key at 7 and pulls later keys back by 5: 12 becomes 7 and 30
  // becomes 25. The current frame goes to the one before the cut, but not below 1, as the other
  // two cases show.
  const std::vector<Case> cases = {{5, 9, {3, 7, 25}, 4}, {1, 3, {4, 9, 27}, 1}, {2, 4, {4, 9, 27}, 1}};
  for (const Case& c : cases) {
    ClearScene();
    const int cube = Cube("cube", 0, 10);
    SetFrames(cube, 0, {3, 7, 12, 30});
    LastFrame = 40;
    Range(c.e, c.s);
    ASSERT_TRUE(DeleteFramesInEditRange(127));
    std::vector<int> expected = c.after;
    EXPECT_EQ(Frames(cube, 0), expected) << c.s << ".." << c.e;
    EXPECT_EQ(CurrentFrame, c.current);
    EXPECT_EQ(MarkedFrame, c.current);
    // LastFrame is not simply 40 less the cut. It drops to the last remaining key, 25 in the first
    // case.
    EXPECT_EQ(LastFrame, expected.back()) << "the latest key of any track";
    EXPECT_EQ(RenderEndFrame, LastFrame);
  }
}

TEST_F(KeyEditorTest, DeletingFramesWithNothingTakingPartChangesNothing) {
  const int cube = Cube("cube", 0, 10);
  SetFrames(cube, 0, {3, 12});
  AnimEditorSelected[cube] = 0;
  Range(5, 9);
  EXPECT_FALSE(DeleteFramesInEditRange(127));
  EXPECT_EQ(Frames(cube, 0), (std::vector<int>{3, 12}));
  // The flags stay clear as well, so a refused command leaves no undo step.
  EXPECT_FALSE(DialogChangedScene || AnimEditorUndoPending);
}

TEST_F(KeyEditorTest, InsertingFramesMovesLaterKeysOrIsRefusedBeforeAnythingChanges) {
  const int a = Cube("a", 0, 10);
  const int b = Cube("b", 20, 30);
  SetFrames(a, 0, {5, 20});
  SetFrames(b, 2, {3, 9995});
  Range(10, 10);
  FramesToInsert = 10;
  // One key that would pass the limit refuses the command for every object, so the limit has to be
  // checked before the first key moves.
  EXPECT_FALSE(InsertFramesAtCurrentFrame(127)) << "9995 + 10 passes 9999";
  EXPECT_EQ(Frames(a, 0), (std::vector<int>{5, 20}));
  EXPECT_EQ(Frames(b, 2), (std::vector<int>{3, 9995}));
  AnimEditorSelected[b] = 0;
  LastFrame = 20;
  EXPECT_TRUE(InsertFramesAtCurrentFrame(127));
  // The key at 5 lies before the current frame 10 and stays; only the one at 20 moves.
  EXPECT_EQ(Frames(a, 0), (std::vector<int>{5, 30}));
  EXPECT_EQ(Frames(b, 2), (std::vector<int>{3, 9995})) << "b is not selected";
  EXPECT_EQ(LastFrame, 30);
}

TEST_F(KeyEditorTest, ShowAndDeleteTracksFollowTheSelectionAndTheKindRules) {
  const int cube = Cube("cube", 0, 10);
  SetFrames(cube, 0, {4, 8});
  AnimEditorSelected[cube] = 0;
  EXPECT_FALSE(ShowTracks(127)) << "nothing selected";
  AnimEditorSelected[cube] = 1;
  // The scale track has no keys, yet its row can be shown. The argument is a track mask, so 4
  // means track 2.
  EXPECT_TRUE(ShowTracks(4));
  EXPECT_TRUE(ObjectRecords[cube].ShownTrackMask & 4);
  EXPECT_EQ(ObjectRecords[cube].ShownTrackCount, 2);
  ObjectRecords[cube].SelectedTrackMask = 1;
  // The mask names every track, but only those also selected on the object are deleted, here
  // position alone.
  EXPECT_TRUE(DeleteTracks(127));
  EXPECT_EQ(KeyCount[0][cube - 1], 0);
  EXPECT_EQ(ObjectRecords[cube].ShownTrackMask, 4) << "the unselected scale row stays";
  EXPECT_EQ(ObjectRecords[cube].ShownTrackCount, 1);
}

TEST_F(KeyEditorTest, TrackRowClicksSelectAloneAddOrRemove) {
  const int a = Cube("a", 0, 10);
  const int b = Cube("b", 20, 30);
  TakePart(a, 0);
  TakePart(a, 2);
  TakePart(b, 0);
  // In this call the last argument is 0 for a plain click, 1 for Shift and 2 for Ctrl. The subtree
  // command takes 4 for Ctrl, so the codes cannot be swapped between the two.
  SelectTrackRow(a, 2, 0);
  EXPECT_EQ(ObjectRecords[a].SelectedTrackMask, 4);
  EXPECT_EQ(AnimEditorSelected[b], 0) << "a plain click deselects every other object";
  EXPECT_EQ(ObjectRecords[b].SelectedTrackMask, 0);
  SelectTrackRow(b, 0, 2);
  EXPECT_EQ(AnimEditorSelected[b], 1);
  EXPECT_EQ(ObjectRecords[a].SelectedTrackMask, 4) << "Ctrl adds";
  SelectTrackRow(a, 2, 1);
  EXPECT_EQ(ObjectRecords[a].SelectedTrackMask, 0) << "Shift takes the track out";
  EXPECT_EQ(AnimEditorSelected[a], 1) << "the object stays selected";
}

TEST_F(KeyEditorTest, SubtreeClicksFollowTheHeldKeys) {
  const int parent = Cube("parent", 0, 10);
  const int child = Cube("child", 20, 30);
  const int other = Cube("other", 40, 50);
  MakeChildOfRowAbove(child);
  for (int o : {parent, child, other}) TakePart(o, 0);
  // TakePart has selected the three objects, so the selection is emptied again while the shown
  // tracks remain.
  AnimEditorSelected.fill(0);
  // The command takes a position in the object list, not an object number.
  const int position = ListPositionOfObject(parent);
  SelectObjectSubtreeInAnimEditor(position, 5);  // Shift and Ctrl together
  EXPECT_EQ(AnimEditorSelected[parent], 0);
  AnimEditorSelected[other] = 1;
  SelectObjectSubtreeInAnimEditor(position, 4);
  EXPECT_EQ(AnimEditorSelected[parent], 1);
  EXPECT_EQ(AnimEditorSelected[child], 1) << "Ctrl adds the whole subtree";
  EXPECT_EQ(AnimEditorSelected[other], 1);
  SelectObjectSubtreeInAnimEditor(position, 1);
  EXPECT_EQ(AnimEditorSelected[child], 0) << "Shift removes it";
  EXPECT_EQ(AnimEditorSelected[other], 1);
  SelectObjectSubtreeInAnimEditor(position, 0);
  EXPECT_EQ(AnimEditorSelected[other], 0) << "a plain click selects the subtree alone";
  // Selecting the object also selects the tracks it shows, here only track 0.
  EXPECT_EQ(ObjectRecords[child].SelectedTrackMask, 1);
}

TEST_F(KeyEditorTest, RowDragsSelectTheMarkedRowsByTheHeldKeysWithOneUndoStep) {
  const int a = Cube("a", 0, 10);
  const int b = Cube("b", 20, 30);
  const int c = Cube("c", 40, 50);
  for (int o : {a, b, c}) {
    TakePart(o, 0);
    TakePart(o, 3);
  }
  const std::vector<int> dragged{ListPositionOfObject(b), ListPositionOfObject(c)};
  // Selection before as a, b, c; mode; selection after.
  const struct {
    std::array<int, 3> before;
    int mode;
    std::array<int, 3> after;
    bool step;
  } cases[] = {
      {{1, 0, 0}, 0, {0, 1, 1}, true},   // the dragged rows alone
      {{1, 0, 0}, 2, {1, 1, 1}, true},   // Ctrl adds them
      {{1, 1, 1}, 1, {1, 0, 0}, true},   // Shift takes them out
      {{1, 0, 1}, 3, {1, 0, 1}, false},  // both keys: nothing
  };
  for (const auto& k : cases) {
    const int objects[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
      AnimEditorSelected[objects[i]] = std::uint8_t(k.before[std::size_t(i)]);
      // Object selection and track masks are separate state, so both are set to the starting
      // situation of the case.
      SetObjectTrackSelection(objects[i], k.before[std::size_t(i)]);
    }
    // The flag is cleared after the setup so that the check below sees only what the drag itself
    // raised.
    AnimEditorUndoPending = 0;
    SelectAnimEditorFromMarkedRows(k.mode, dragged);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(AnimEditorSelected[objects[i]], k.after[std::size_t(i)]) << "mode " << k.mode << " object " << i;
      // A selected object takes part with every track it shows.
      EXPECT_EQ(ObjectRecords[objects[i]].SelectedTrackMask, k.after[std::size_t(i)] ? 9 : 0);
    }
    EXPECT_EQ(AnimEditorUndoPending != 0, k.step) << "mode " << k.mode;
  }
}

TEST_F(KeyEditorTest, EaseFieldsShowTheOneKeyAtTheCurrentFrame) {
  const int cube = Cube("cube", 0, 10);
  SetFrames(cube, 0, {1, 6});
  // Eases are stored in hundredths. The first index is 0 for ease-in and 1 for ease-out, followed
  // by track, object index and key.
  KeyEase(0, 0, cube - 1, 2) = 50;
  KeyEase(1, 0, cube - 1, 2) = -25;
  Range(1, 1);
  AnimEditorButtonStates states = UpdateAnimEditorButtons();
  EXPECT_FALSE(states.EaseIn) << "no ease-in at frame 1";
  EXPECT_TRUE(states.EaseOut);
  Range(6, 6);
  states = UpdateAnimEditorButtons();
  ASSERT_TRUE(states.EaseIn);
  EXPECT_NEAR(states.EaseInValue, 0.5, 1e-12);
  EXPECT_NEAR(states.EaseOutValue, -0.25, 1e-12);
  // The input of -3 is clamped to -1 and stored as -100. The old value was +50, so the sign
  // changes as well.
  EXPECT_DOUBLE_EQ(SetEaseEditValue(0, -3), -1.0);
  EXPECT_EQ(KeyEase(0, 0, cube - 1, 2), -100);
  EXPECT_EQ(MouseUpActionPending, 1) << "the wedge turned round";
  // A second track now has a key at frame 6, and the fields can show only one key's values.
  SetFrames(cube, 2, {6});
  EXPECT_FALSE(UpdateAnimEditorButtons().EaseIn) << "two keys at the frame";
  // Over a range of several frames keys cannot be set, but cutting and copying still work.
  Range(6, 8);
  states = UpdateAnimEditorButtons();
  EXPECT_FALSE(states.SetKeys);
  EXPECT_TRUE(states.CutCopy);
}

// ---- Clicks and drags -----------------------------------------------------------------

TEST_F(KeyEditorTest, ClicksNeverSetFrameZeroAndPastTheEndLengthenTheAnimation) {
  KeyAreaFirstFrame = 1;
  EXPECT_EQ(FrameUnderKeyAreaX(0), 1) << "the name column";
  EXPECT_EQ(FrameUnderKeyAreaX(NameColumnWidth - 1), 1);
  // Two cells right of the name column is two frames after the first visible one: 1 + 2 = 3.
  EXPECT_EQ(FrameUnderKeyAreaX(NameColumnWidth + 2 * PixelsPerFrame), 3);
  KeyAreaFirstFrame = 40;
  EXPECT_EQ(FrameUnderKeyAreaX(3), 40);
  LastFrame = 50;
  Range(10, 10);
  ApplyFrameClick(70, 1);
  EXPECT_EQ(LastFrame, 70);
  EXPECT_EQ(MarkedFrame, 70);
  EXPECT_EQ(CurrentFrame, 10) << "Shift keeps the current frame";
  EXPECT_EQ(RenderEndFrame, 70) << "the render end follows";
  // Frame 0 holds the base state, so a click there is raised to frame 1.
  ApplyFrameClick(0, 0);
  EXPECT_EQ(CurrentFrame, 1);
  // With 2 as the mode the marked frame moves and the current frame stays, as with Shift.
  ApplyFrameClick(30, 2);
  EXPECT_EQ(MarkedFrame, 30);
  EXPECT_EQ(CurrentFrame, 1);
}

TEST_F(KeyEditorTest, DoubleClickSelectsTheWholeAnimationAndMarksTheSceneForEvaluation) {
  LastFrame = 80;
  Range(30, 30);
  DialogChangedScene = 0;
  SelectWholeAnimation();
  EXPECT_EQ(CurrentFrame, 1);
  EXPECT_EQ(MarkedFrame, 80);
  EXPECT_EQ(DialogChangedScene, 1);
}

TEST_F(KeyEditorTest, DraggingTheRangeStopsShortOfTheNeighbouringKeys) {
  const int cube = Cube("cube", 0, 10);
  SetFrames(cube, 0, {5, 10, 11, 20});
  LastFrame = 30;
  Range(10, 11);
  KeyDragSpan span = FindKeyDragSpan();
  ASSERT_TRUE(span.Any);
  // The span keeps the nearest keys outside the range, 5 and 20, as limits that moved keys may not
  // reach.
  EXPECT_EQ(span.Before, 5);
  EXPECT_EQ(span.After, 20);
  EXPECT_FALSE(MoveRangeKeys(span, -5)) << "onto the key at 5";
  // The keys go to 6 and 7 and the range travels with them, so the next move starts from there.
  EXPECT_TRUE(MoveRangeKeys(span, -4));
  EXPECT_EQ(Frames(cube, 0), (std::vector<int>{5, 6, 7, 20}));
  EXPECT_EQ(CurrentFrame, 6);
  // The same span still applies because the neighbours have not moved. The later key would land on
  // 7 + 13 = 20, while 12 puts it on 19.
  EXPECT_FALSE(MoveRangeKeys(span, 13)) << "onto the key at 20";
  EXPECT_TRUE(MoveRangeKeys(span, 12));
  EXPECT_EQ(Frames(cube, 0), (std::vector<int>{5, 18, 19, 20}));
  Range(25, 28);
  EXPECT_FALSE(FindKeyDragSpan().Any) << "no key in the range";
}

TEST_F(KeyEditorTest, ZoomSetsTheCellWidthAndTheRulerStep) {
  // The zoom is held within 1 to 17 and the cell is zoom + 3 pixels wide: 4 gives 7, and 40 counts
  // as 17 and gives 20. From 8 pixels up there is room for a label every 5 frames instead of every
  // 10.
  const struct {
    int zoom, pixels, step;
  } cases[] = {{-3, 4, 10}, {1, 4, 10}, {4, 7, 10}, {5, 8, 5}, {17, 20, 5}, {40, 20, 5}};
  for (const auto& c : cases) {
    KeyAreaZoom = static_cast<std::int16_t>(c.zoom);
    UpdateKeyAreaScale(800);
    EXPECT_EQ(PixelsPerFrame, c.pixels) << "zoom " << c.zoom;
    EXPECT_EQ(RulerLabelStep, c.step) << "zoom " << c.zoom;
    EXPECT_EQ(VisibleFrameCount % 5, 0);
  }
  KeyAreaFirstFrame = 9990;
  UpdateKeyAreaScale(800);
  // The first frame is pulled back until the last visible one is 9999, the highest frame there is.
  EXPECT_EQ(KeyAreaFirstFrame, 10000 - VisibleFrameCount);
}

}  // namespace
}  // namespace hv::testing
