// The bone tool (bone_mode.h).
//
// Contents: selection rule / bone creation / point assignment / panel /
// commands / mouse / the mode
#include "edit/bone_mode.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "animation/bones.h"
#include "animation/evaluation.h"
#include "animation/keys.h"
#include "animation/mode_mouse.h"
#include "animation/time_bar.h"
#include "core/bounds.h"
#include "core/numbers.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "edit/edit_mode.h"
#include "edit/edit_mouse.h"
#include "edit/hit_tests.h"
#include "edit/hooks.h"
#include "edit/mesh_edit_state.h"
#include "edit/move_selection.h"
#include "edit/object_pick.h"
#include "edit/rotate_tool.h"
#include "edit/snapping.h"
#include "edit/toolbar_column.h"
#include "edit/view_mapping.h"
#include "edit/viewport_mouse.h"
#include "persist/undo.h"
#include "persist/view_combos.h"
#include "scenetree/hierarchy.h"
#include "scenetree/hierarchy_box.h"
#include "ui/alerts.h"
#include "ui/buttons.h"
#include "ui/fields.h"
#include "ui/gadgets.h"
#include "ui/gesture_state.h"
#include "ui/hooks.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/mode_loop.h"
#include "viewport/display_options.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

constexpr int PanelSection = 275;
constexpr int BonesSection = 276;
constexpr int PointsSection = 277;

// The numbers join the gadgets to HandleBoneModeCommand. Falloff curves, cursor axes and axis
// locks are decoded by subtracting the first number of their run, so each run must stay
// contiguous: command 21 is cursor axis 21 - 20 = 1, the y field.
enum BoneCommand : int {
  CmdBonesPage = 1,
  CmdPointsPage = 2,
  CmdStartHere = 7,
  CmdCreate = 8,
  CmdPickBones = 10,
  CmdPointsMode = 11,
  CmdInnerRadius = 13,
  CmdOuterRadius = 14,
  CmdFalloffFirst = 16,  // 16..19: falloff curves 0..3
  CmdCursorX = 20,       // 20..22: the cursor's x, y, z
  CmdBindByDistance = 24,
  CmdLockFirst = 40,     // 40..42: axis locks 0..2
  CmdWeight = 56,
  CmdWeightsMode = 64,
};

bool Valid(int object) { return object >= 1 && object <= ObjectCount; }
int Group() { return std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount); }
// The active object of the current group, or 0 when the stored number is outside 1..ObjectCount.
// IsBone(0) is false, so callers can pass the result on without a check of their own.
int Active() {
  const int a = GroupActiveObject[std::size_t(Group())];
  return Valid(a) ? a : 0;
}
bool IsBone(int object) { return Valid(object) && ObjectRecords[std::size_t(object)].BoneKind != 0; }
// Returns a reference that callers write through, and does not check the index: test the object
// with Valid or IsBone first.
std::uint8_t& Selected(int object) { return ObjectSelectedInGroup[std::size_t(object)][std::size_t(Group())]; }
bool Shown(int object) { return ObjectShownInGroup[std::size_t(object)][std::size_t(Group())] == 1; }
bool PointSelected(int p) { return (PointFlags[std::size_t(p)] & 1u) != 0; }

// The current bone when it is bound to the current skin.
int BoneOfCurrentSkin() {
  // Gives 0 unless the active object is a bone, a current skin exists and the bone's stored
  // BoneSkin is that skin. The weight functions use the 0 to refuse a bone that belongs to another
  // skin.
  const int bone = Active();
  return IsBone(bone) && Valid(CurrentSkin) && ObjectRecords[std::size_t(bone)].BoneSkin == CurrentSkin ? bone : 0;
}

void RedrawEverything() {
  SetAllViewportRedrawFlags(true);
  RedrawAllViewports();
}

// The viewports' and the frame's mode words that follow the page and mode.
void SyncModeWords() {
  // These words repeat BoneModePage and BoneAssignMode for code outside the tool, so they must be
  // written again after either changes. RefreshBoneToolbar does this first, and RunBoneMode sets
  // them back to 0 at the end.
  BoneSkinPointMode = BoneModePage == 1 ? 1 : 0;
  BoneSkinTool = BoneAssignMode;
  BoneAssignSwitch = BoneSkinPointMode;
  BoneAssignStep = BoneAssignMode;
}

}  // namespace

// ---- Selection rule ---------------------------------------------------------------------

void SelectCurrentBoneAndSkin() {
  // Rebuilds the targets, the current skin and the rig's row range from the selection alone.
  // Everything is reset first, so when no bone is found the skin is 0 and the range is the empty
  // 0..0.
  HasEditTarget = 0;
  HasPointTarget = 0;
  CurrentSkin = 0;
  BoneRangeFirst = BoneRangeLast = 0;
  const int active = Active();
  int candidate = 0;
  // With a skin active, its first bone child stands in as the current bone, provided the group
  // shows it.
  if (Valid(active) && !IsBone(active) && ObjectRecords[std::size_t(active)].IsSkin) {
    const int child = FirstBoneChild(active);
    if (child != 0 && Shown(child)) candidate = child;
  }
  // Finds the bone to keep and clears the group's selection in one pass. The first selected bone
  // in tree order wins unless the active bone is selected too: with bones 4, 7 and 9 selected and
  // 7 active, the candidate goes 4, then 7, and 9 does not replace it.
  for (int p = 1; p <= ObjectCount; ++p) {
    const int o = ObjectTreeOrder[std::size_t(p)];
    if (!Valid(o)) continue;
    if (IsBone(o) && Selected(o) == 1 && (candidate == 0 || o == active)) candidate = o;
    Selected(o) = 0;
  }
  GroupActiveObject[std::size_t(Group())] = 0;
  if (candidate != 0) {
    GroupActiveObject[std::size_t(Group())] = candidate;
    Selected(candidate) = 1;
    CurrentSkin = SkinOfBone(candidate);
    if (CurrentSkin != 0) {
      Selected(CurrentSkin) = 1;
      if (SelectionMode != 0) HasPointTarget = 1;
      // The range starts one row below the skin, so it holds what hangs under the skin but not the
      // skin itself.
      const int skinRow = ListPositionOfObject(CurrentSkin);
      BoneRangeFirst = skinRow + 1;
      BoneRangeLast = SubtreeEndPosition(skinRow);
    } else {
      // Without a skin the rig is found by climbing from the bone through parents that are bones
      // or null objects. The last one reached heads the range and, unlike a skin, is part of it.
      int top = candidate;
      for (int up = ParentOfObject(top); Valid(up) && (IsBone(up) || ObjectRecords[std::size_t(up)].IsNullObject == 1);
           up = ParentOfObject(up))
        top = up;
      BoneRangeFirst = ListPositionOfObject(top);
      BoneRangeLast = SubtreeEndPosition(BoneRangeFirst);
    }
    // The whole rig of the skin is selected, the current bone active.
    for (int p = std::max(BoneRangeFirst, 1); p <= BoneRangeLast && p <= ObjectCount; ++p) {
      const int o = ObjectTreeOrder[std::size_t(p)];
      if (IsBone(o) && Shown(o)) Selected(o) = 1;
    }
  }
  DrawHierarchyBox(1);
}

// ---- Bone creation --------------------------------------------------------------------------

MatrixTable BoneAimMatrix(const std::array<double, 3>& d) {
  // Builds a rotation whose rows 1..3 are the images of the x, y and z axes. For d = (0, 0, 5)
  // they are x = (1, 0, 0), y = (0, 0, -1) and z = (0, 1, 0). A d pointing straight down gives the
  // identity, as a bone already lies along -y.
  MatrixTable m;
  SetIdentityMatrix(m);
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Written as a negated test so that a length that is not a number also returns the identity,
  // before anything is divided by it.
  if (!(length > 0)) return m;
  const double t[3] = {d[0] / length, d[1] / length, d[2] / length};
  // x stays horizontal: up x d, or the world x when d is vertical.
  double x[3] = {t[2], 0, -t[0]};
  // h is the horizontal part of the unit direction. Near zero the cross product has no usable
  // direction and dividing by h would blow up, so the world x axis takes its place.
  const double h = std::sqrt(x[0] * x[0] + x[2] * x[2]);
  if (h < 1e-12) {
    x[0] = 1, x[2] = 0;
  } else {
    x[0] /= h, x[2] /= h;
  }
  // The bone runs along its -y: y goes to -d, z completes the turn.
  const double y[3] = {-t[0], -t[1], -t[2]};
  // z is x cross y, which keeps the three rows right-handed: the matrix turns the bone without
  // mirroring it.
  const double z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  for (int k = 0; k < 3; ++k) {
    m[1][k + 1] = x[k];
    m[2][k + 1] = y[k];
    m[3][k + 1] = z[k];
  }
  return m;
}

namespace {

// Turns bone n about its start so that it points at the cursor. ApplyPresetRotation takes no
// arguments: the matrix, the pivot and the target word are shared state prepared here, and
// CreateBone has already made n the only selected object.
void AimNewBone(int n, const Coords3& start) {
  const Coords3 d{CursorPoint[0] - start[0], CursorPoint[1] - start[1], CursorPoint[2] - start[2]};
  CopyMatrix(BoneAimMatrix(d), TransformMatrix);
  RotationPivot = start;
  // The target word is forced to 1 for the turn only and then put back, so the caller's edit state
  // survives.
  const std::int32_t target = HasEditTarget;
  HasEditTarget = 1;
  ApplyPresetRotation();
  HasEditTarget = target;
  // The points have moved, so the bounds are computed again before the box is stored from them.
  ComputeObjectBounds(n);
  StoreObjectBoundingBox(n);
}

}  // namespace

// Makes a bone from a start point to the cursor and returns its object number, or 0 with nothing
// made when there is no start or the mesh hook is missing or fails. A start set by hand takes
// precedence over the joint of the active bone, and only the joint case links the new bone to a
// parent.
int CreateBone() {
  Coords3 start{};
  const int parent = Active();
  bool chained = false;
  if (BoneStartSet == 1) {
    start = BoneStartPoint;
  } else if (IsBone(parent)) {
    start = GetBoneJoint(ViewCentre);
    chained = true;
  } else {
    return 0;
  }
  const double dx = CursorPoint[0] - start[0], dy = CursorPoint[1] - start[1], dz = CursorPoint[2] - start[2];
  const double h = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!EditHookTable.buildBoneMesh || !EditHookTable.buildBoneMesh(h)) return 0;
  // The hook returns only success or failure, so the new object is taken to be the last one: it
  // has to append the mesh at the end of the object list.
  const int n = ObjectCount;
  ObjectRecord& record = ObjectRecords[std::size_t(n)];
  // A length of 1 or more gives kind 1, which is aimed at the cursor below; anything shorter gives
  // kind 2, which is placed but not turned.
  record.BoneKind = h >= 1 ? 1 : 2;
  SelectOnlyObject(n);
  record.SmoothShading = 0;
  // Frame 0 is in force while the bone is moved, aimed and given its animation and base state, and
  // the real frame comes back after that. A return added in between would have to restore it as
  // well.
  const std::int32_t frame = CurrentFrame;
  CurrentFrame = 0;
  // The mesh is offset to half its length below the start: for a start at the origin and h = 3 the
  // offset is (0, -1.5, 0). The offset is shared state, so it is zeroed again once the move is
  // done.
  PendingOffset = {start[0], start[1] - h / 2, start[2]};
  MoveObjectByDelta(n, true, true);
  PendingOffset = {};
  if (record.BoneKind == 1) {
    AxisFrame& f = ObjectAxisFrame[std::size_t(n)];
    // The whole axis frame is translated so that its entry 6 lands exactly on the start, the pivot
    // of the turn that follows. The shift is worked out beforehand because the loop rewrites entry
    // 6 too.
    const Coords3 shift{start[0] - f[6][0], start[1] - f[6][1], start[2] - f[6][2]};
    for (Coords3& c : f)
      for (int k = 0; k < 3; ++k) c[std::size_t(k)] += shift[std::size_t(k)];
    AimNewBone(n, start);
  }
  InitObjectAnimation(n);
  StoreObjectBaseState(n);
  CurrentFrame = frame;
  // The turn moved the points only: the shown shape follows.
  for (int p = ObjectFirstPoint[std::size_t(n)]; p <= ObjectLastPoint[std::size_t(n)]; ++p) {
    PointDisplayX[std::size_t(p)] = PointX[std::size_t(p)];
    PointDisplayY[std::size_t(p)] = PointY[std::size_t(p)];
    PointDisplayZ[std::size_t(p)] = PointZ[std::size_t(p)];
  }
  ObjectAxisFrameDisplay[std::size_t(n)] = ObjectAxisFrame[std::size_t(n)];
  ObjectBoxDisplay[std::size_t(n)] = ObjectBox[std::size_t(n)];
  ObjectCentreDisplay[std::size_t(n)] = ObjectCentre[std::size_t(n)];
  ObjectChanged[std::size_t(n)] = 1;
  if (chained) {
    // Links the new bone under the one it was chained from. A row of 0 means the object is not in
    // the list, and then the bone stays unlinked.
    const int row = ListPositionOfObject(n), parentRow = ListPositionOfObject(parent);
    if (row != 0 && parentRow != 0) {
      ApplyHierarchyRowClick(1, 8, ObjectTreeDepth[0][std::size_t(row)], ObjectTreeDepth[1][std::size_t(row)]);
      // The parent's row is looked up afresh after the row click instead of reusing parentRow.
      const int target = ListPositionOfObject(parent);
      LinkRowsToParent(true, ObjectTreeDepth[0][std::size_t(target)], ObjectTreeDepth[1][std::size_t(target)]);
    }
  }
  // Selecting the new bone alone makes it the one that SelectCurrentBoneAndSkin keeps. Its skin is
  // read here, after the linking, so that the answer reflects its final place in the tree.
  SelectOnlyObject(n);
  record.BoneSkin = SkinOfBone(n);
  UpdateBoneSkinFlags();
  SceneModified = 1;
  SelectCurrentBoneAndSkin();
  PushUndoStep(GeneralTexts[54] + ObjectName[std::size_t(n)]);
  // With the request set, RefreshBonePanel moves the cursor to the new bone's joint and drops the
  // hand-set start, so the next Create continues the chain from this bone.
  ModeRefreshRequest = 1;
  RefreshBonePanel();
  RefreshHierarchyBox();
  RedrawEverything();
  return n;
}

// ---- Point assignment ----------------------------------------------------------------------

namespace {

// The precondition for SkinFirst and SkinLast, which index with CurrentSkin unchecked.
bool SkinReady() { return Valid(CurrentSkin) && ObjectPointCount[std::size_t(CurrentSkin)] > 0; }
int SkinFirst() { return ObjectFirstPoint[std::size_t(CurrentSkin)]; }
int SkinLast() { return ObjectLastPoint[std::size_t(CurrentSkin)]; }
// PointWeightWork runs parallel to the skin's points: for points 101 to 140 it has 40 entries and
// point 105 is at index 4. A size that does not match means it was not loaded for this skin, and
// callers then leave it alone.
bool WorkReady() {
  return SkinReady() && PointWeightWork.size() == std::size_t(SkinLast() - SkinFirst() + 1);
}

// Replaces the bone's list with the given points and their working weights. The mark -1 for an
// unassigned point must not reach the stored list, so it is written as 0.
void WriteListFromWork(int bone, const std::vector<int>& points) {
  std::vector<std::pair<int, std::int16_t>> list;
  for (int p : points) list.push_back({p, std::max<std::int16_t>(PointWeightWork[std::size_t(p - SkinFirst())], 0)});
  SetBonePoints(bone, list);
}

}  // namespace

// Turns the current bone's stored list into a point selection plus working weights, so that
// editing the selection edits the binding. The work is cleared first: every early return leaves it
// empty, and WorkReady then turns later writes away.
void LoadBoneWeightWork() {
  PointWeightWork.clear();
  if (AnySubSelection) ClearSubSelection(false);
  if (BoneModePage != 1 || !SkinReady()) return;
  const int bone = BoneOfCurrentSkin();
  if (bone == 0) return;
  // -1 stands for a point not bound to this bone, which keeps it apart from a bound point of
  // weight 0.
  PointWeightWork.assign(std::size_t(SkinLast() - SkinFirst() + 1), -1);
  const auto entries = BonePointEntries(bone);
  for (const auto& [p, w] : entries) {
    PointFlags[std::size_t(p)] |= 1u;
    PointWeightWork[std::size_t(p - SkinFirst())] = w;
  }
  if (!entries.empty()) {
    // The point bits were set directly, so the flags that say a selection exists have to be set by
    // hand. CommitPointSelection reads both and would otherwise store an empty list.
    AnySubSelection = 1;
    ObjectHasSubSelection[std::size_t(CurrentSkin)] = 1;
  }
}

void SyncWeightWorkWithSelection() {
  // Brings the working weights into line with a changed selection. Deselected points fall back to
  // -1, newly selected ones take the current weight, and points that already had a weight keep it:
  // with the current weight at 32767, selected entries of -1 and 20000 become 32767 and 20000.
  if (BoneOfCurrentSkin() == 0 || !WorkReady()) return;
  for (int p = SkinFirst(); p <= SkinLast(); ++p) {
    std::int16_t& w = PointWeightWork[std::size_t(p - SkinFirst())];
    if (!PointSelected(p)) w = -1;
    else if (w < 0) w = BoneWeightValue;
  }
}

void CommitPointSelection() {
  // Stores the selected points as the bone's list and records an undo step.
  // SyncWeightWorkWithSelection has to run first, or newly selected points would be stored with
  // weight 0.
  if (!SkinReady()) return;
  const int bone = Active();
  if (!IsBone(bone)) return;
  // A bone tied to a different skin would hold point numbers that mean nothing on this one, so its
  // list is dropped instead of written.
  if (ObjectRecords[std::size_t(bone)].BoneSkin != CurrentSkin) {
    FreeBoneList(bone);
    return;
  }
  if (!WorkReady()) return;
  // With nothing selected the list stays empty and is still written: deselecting the last point
  // unbinds it.
  std::vector<int> points;
  if (AnySubSelection && ObjectHasSubSelection[std::size_t(CurrentSkin)])
    for (int p = SkinFirst(); p <= SkinLast(); ++p)
      if (PointSelected(p)) points.push_back(p);
  WriteListFromWork(bone, points);
  PushUndoStep(GeneralTexts[75]);
}

void KeepSelectedBoundPoints() {
  if (!SkinReady()) return;
  const int bone = Active();
  // The weights mode edits points that are already bound, so this removes the others from the
  // selection. A bone with no bound points leaves the selection as it is.
  if (!IsBone(bone) || ObjectRecords[std::size_t(bone)].BonePointCount <= 0) return;
  std::vector<std::uint8_t> bound(std::size_t(SkinLast() - SkinFirst() + 1), 0);
  for (const auto& entry : BonePointEntries(bone)) bound[std::size_t(entry.first - SkinFirst())] = 1;
  for (int p = SkinFirst(); p <= SkinLast(); ++p)
    if (PointSelected(p) && !bound[std::size_t(p - SkinFirst())]) PointFlags[std::size_t(p)] &= ~1u;
  UpdateSubSelectionFlag();
}

void ApplyWeightToSelection() {
  // Gives the current weight to the selected points the bone already has. The working copy is
  // updated first; the stored list and the undo step follow only if something was selected and the
  // bone has points.
  const int bone = BoneOfCurrentSkin();
  if (bone == 0 || !WorkReady()) return;
  bool any = false;
  for (int p = SkinFirst(); p <= SkinLast(); ++p)
    if (PointSelected(p)) {
      PointWeightWork[std::size_t(p - SkinFirst())] = BoneWeightValue;
      any = true;
    }
  if (!any || ObjectRecords[std::size_t(bone)].BonePointCount <= 0) return;
  // The list keeps its points; only their weights change.
  std::vector<int> points;
  for (const auto& entry : BonePointEntries(bone)) points.push_back(entry.first);
  // Points in the stored list count as bound, so a leftover -1 in the working copy is raised to 0.
  for (int p : points)
    if (PointWeightWork[std::size_t(p - SkinFirst())] < 0) PointWeightWork[std::size_t(p - SkinFirst())] = 0;
  std::vector<std::pair<int, std::int16_t>> list;
  const auto entries = BonePointEntries(bone);
  for (const auto& [p, w] : entries)
    list.push_back({p, PointSelected(p) ? BoneWeightValue : w});
  SetBonePoints(bone, list);
  PushUndoStep(GeneralTexts[76]);
}

void MarkBoundPoints() {
  // Rebuilds two things from the stored lists: the marks of points to show as bound, and the
  // number of points bound to at least one bone of the rig. It walks the row range left by
  // SelectCurrentBoneAndSkin, so that must be up to date.
  PointBoundMarks.clear();
  BoundPointCount = 0;
  if (!SkinReady()) return;
  const std::size_t count = std::size_t(SkinLast() - SkinFirst() + 1);
  PointBoundMarks.assign(count, 0);
  // One flag a point, not a running count, so a point shared by several bones is counted once.
  std::vector<std::uint8_t> any(count, 0);
  const int current = Active();
  for (int p = std::max(BoneRangeFirst, 1); p <= BoneRangeLast && p <= ObjectCount; ++p) {
    const int bone = ObjectTreeOrder[std::size_t(p)];
    if (!IsBone(bone) || ObjectRecords[std::size_t(bone)].BoneSkin != CurrentSkin) continue;
    for (const auto& entry : BonePointEntries(bone)) {
      const std::size_t i = std::size_t(entry.first - SkinFirst());
      any[i] = 1;
      // With last mode 1 the points of all the skin's bones in the range are marked, otherwise
      // only those of the current bone. The count above covers all of them in both cases.
      if (BoneAssignLastMode == 1 || bone == current) PointBoundMarks[i] = 1;
    }
  }
  BoundPointCount = int(std::count(any.begin(), any.end(), std::uint8_t(1)));
  // When exactly one of the bone's points is selected, its stored weight becomes the current
  // weight. With several there is no single value to take, and the current weight stays.
  if (BoneAssignMode == 2 && IsBone(current)) {
    int selected = 0;
    std::int16_t weight = 0;
    for (const auto& [p, w] : BonePointEntries(current))
      if (PointSelected(p)) {
        ++selected;
        weight = w;
      }
    if (selected == 1) BoneWeightValue = std::max<std::int16_t>(weight, 0);
  }
}

// Converts a field value to the stored scale, where 32767 is full weight: 0.5 gives 16384 and
// anything under 0.01 gives 328. Non-finite input is replaced first because clamp would let a NaN
// through to lround.
std::int16_t BoneWeightFromField(double value) {
  if (!std::isfinite(value)) value = 1;
  return static_cast<std::int16_t>(std::lround(std::clamp(value, 0.01, 1.0) * 32767));
}

// Sets the inner radius for which = 0, else the outer, and keeps inner <= outer by dragging the
// other along. From inner 5 and outer 8, setting inner to 10 makes both 10, and setting outer to 3
// makes both 3. The lower limit is 0.1.
void SetBoneRadius(int bone, int which, double value) {
  if (!IsBone(bone)) return;
  if (!std::isfinite(value)) value = 0.1;
  const float r = static_cast<float>(std::clamp(value, 0.1, double(WorldHalfLimit)));
  ObjectRecord& record = ObjectRecords[std::size_t(bone)];
  if (which == 0) {
    record.BoneInnerRadius = r;
    if (r > record.BoneOuterRadius) record.BoneOuterRadius = r;
  } else {
    record.BoneOuterRadius = r;
    if (r < record.BoneInnerRadius) record.BoneInnerRadius = r;
  }
}

// ---- Panel ----------------------------------------------------------------------------------------

namespace {

std::vector<int> g_panel;
std::vector<std::pair<int, int>> g_commands;  // command, gadget
std::array<int, 3> g_cursorFields{};
int g_boundText = 0, g_unboundText = 0;
std::string g_boundCaption, g_unboundCaption;
// A typed weight waits here until the mode loop finds no mouse button down, so holding a button on
// the field does not store a list and an undo step for every value passed through.
bool g_weightPending = false;
// Set once the tool is on its way out, so that the frame checks in the loop and the panel refresh
// cannot leave it twice.
bool g_leaving = false;
// Tells RefreshBonePanel that the loop's own refresh called it; leaving from there records no undo
// step.
bool g_inLoopRefresh = false;

// Gives 0 for a command the current page has no gadget for, which callers treat as nothing to
// update.
int IdOf(int command) {
  for (const auto& [c, id] : g_commands)
    if (c == command) return id;
  return 0;
}

// Each load fills LanguageTexts from entry 1 again, so the lines are copied out before the next
// section overwrites them. Entry 0 is an empty filler that keeps the numbering from 1.
std::vector<std::string> Section(int section, int count) {
  LoadLanguageSection(section, 1, count);
  std::vector<std::string> lines(1);
  for (int n = 1; n <= count; ++n) lines.push_back(LanguageTexts[std::size_t(n)]);
  return lines;
}

// Deletes the old gadgets and lookups before building the page named by BoneModePage, so it serves
// as rebuild and, with false, as teardown. If the column is not ready the lookups stay empty and
// later field updates do nothing.
void BuildBoneToolbar(bool build) {
  DeleteGadgets(g_panel);
  g_commands.clear();
  g_cursorFields = {};
  g_boundText = g_unboundText = 0;
  if (!build) return;
  ToolColumn c;
  if (!c.Ready()) return;
  const WindowId window = c.Window();
  // Records the gadget under its command and hands the id on, so that the calls nest; an id of 0
  // is not recorded.
  auto keep = [](int command, int id) {
    if (id != 0) g_commands.push_back({command, id});
    return id;
  };
  auto tip = [](int id, const std::string& text) {
    if (id != 0) GadgetTooltip[std::size_t(id)] = text;
  };
  const std::vector<std::string> t = Section(PanelSection, 5);
  c.Heading(t[1]);
  const int pages = GetFreeRadioGroupNumber(window);
  tip(keep(CmdBonesPage, c.RadioButton(CmdBonesPage, t[2], pages, BoneModePage == 0)), t[4]);
  tip(keep(CmdPointsPage, c.RadioButton(CmdPointsPage, t[3], pages, BoneModePage == 1)), t[5]);
  c.EndRow();
  if (BoneModePage == 0) {
    const std::vector<std::string> b = Section(BonesSection, 10);
    c.Group(b[1], 32);
    tip(keep(CmdPickBones, c.PictureButton(CmdPickBones, "bone.bmp", 28, 28, GetFreeRadioGroupNumber(window), true)), b[2]);
    c.Group(b[3], UiLineHeightFor(2) + 8);
    keep(CmdStartHere, c.PushButton(CmdStartHere, b[4]));
    keep(CmdCreate, c.PushButton(CmdCreate, b[5]));
    c.Group(b[6], UiLineHeightFor(4) + 32);
    const char* axes[3] = {"&X", "&Y", "&Z"};
    for (int k = 0; k < 3; ++k)
      g_cursorFields[std::size_t(k)] =
          keep(CmdCursorX + k, c.NumberField(CmdCursorX + k, axes[k], CursorPoint[std::size_t(k)], 2, 1.0));
    c.Text(b[7]);
    const int locks = GetFreeRadioGroupNumber(window);
    const char* moves[3] = {"MOVE1.BMP", "MOVE2.BMP", "MOVE3.BMP"};
    for (int k = 0; k < 3; ++k)
      tip(keep(CmdLockFirst + k, c.PictureButton(CmdLockFirst + k, moves[k], 28, 28, locks, AxisLock == k)),
          b[std::size_t(8 + k)]);
  } else {
    const std::vector<std::string> p = Section(PointsSection, 23);
    // The captions follow the last point mode, not the current one, so they stay put while bones
    // are being picked in mode 0.
    const bool second = BoneAssignLastMode == 2;
    c.Group(p[1], 32);
    const int modes = GetFreeRadioGroupNumber(window);
    // The position in this list is the value of BoneAssignMode that the button shows as pressed,
    // so the order has to stay 0 bones, 1 points, 2 weights.
    const int modeCommands[3] = {CmdPickBones, CmdPointsMode, CmdWeightsMode};
    const char* modePictures[3] = {"bone.bmp", "bonepnt.bmp", "bonew.bmp"};
    for (int k = 0; k < 3; ++k)
      tip(keep(modeCommands[k], c.PictureButton(modeCommands[k], modePictures[k], 28, 28, modes, BoneAssignMode == k)),
          p[std::size_t(2 + k)]);
    c.Group(p[second ? 6 : 5], UiLineHeightFor(5) + 8 + 24);
    const int bone = Active();
    const double r1 = IsBone(bone) ? ObjectRecords[std::size_t(bone)].BoneInnerRadius : 0;
    const double r2 = IsBone(bone) ? ObjectRecords[std::size_t(bone)].BoneOuterRadius : 0;
    keep(CmdInnerRadius, c.NumberField(CmdInnerRadius, p[7], r1, 2, 1.0));
    keep(CmdOuterRadius, c.NumberField(CmdOuterRadius, p[8], r2, 2, 1.0));
    c.Text(p[9]);
    const int curves = GetFreeRadioGroupNumber(window);
    const int curveLines[4] = {10, 12, 11, 13};
    const char* curvePictures[4] = {"bonei1.bmp", "bonei3.bmp", "bonei2.bmp", "bonei4.bmp"};
    // Without a bone this is -1, which matches none of the four buttons, so none starts pressed.
    const int falloff = IsBone(bone) ? ObjectRecords[std::size_t(bone)].BoneFalloff : -1;
    for (int k = 0; k < 4; ++k)
      tip(keep(CmdFalloffFirst + k, c.PictureButton(CmdFalloffFirst + k, curvePictures[k], 29, 20, curves, falloff == k)),
          p[std::size_t(curveLines[k])]);
    c.Text(p[14]);
    keep(CmdBindByDistance, c.PushButton(CmdBindByDistance, p[second ? 16 : 15]));
    c.Group(p[17], UiLineHeightFor(2));
    c.Text(p[second ? 19 : 18]);
    keep(CmdWeight, c.NumberField(CmdWeight, p[20], BoneWeightValue / 32767.0, 2, 0.01));
    c.Group(p[21], UiLineHeightFor(2));
    g_boundCaption = p[22];
    g_unboundCaption = p[23];
    g_boundText = c.Text(g_boundCaption + " 0");
    g_unboundText = c.Text(g_unboundCaption + " 0");
  }
  g_panel = c.Made();
}

void SetEnabled(int command, bool on) {
  const int id = IdOf(command);
  // Touches the gadget only when its state really changes.
  if (id != 0 && (GadgetEnabled[std::size_t(id)] != 0) != on) SetGadgetEnabled(id, on ? 1 : 0);
}

void ShowField(int command, double value, int decimals) {
  if (const int id = IdOf(command)) SetFieldGadgetText(id, FormatReal(value, decimals));
}

void ShowCursorFields() {
  for (int k = 0; k < 3; ++k) ShowField(CmdCursorX + k, CursorPoint[std::size_t(k)], 2);
}

void ShowBoundPointCounts() {
  int total = 0;
  if (Valid(CurrentSkin)) {
    const ObjectNurbsRecord& nurbs = ObjectNurbs[std::size_t(CurrentSkin)];
    // A NURBS patch is counted by its grid, columns times rows; other kinds use their point count.
    // A 4 by 4 patch with 5 bound points shows 5 and 11.
    total = ObjectKind[std::size_t(CurrentSkin)] == KindNurbsPatch ? nurbs.Columns * nurbs.Rows
                                                                   : ObjectPointCount[std::size_t(CurrentSkin)];
  }
  const int bound = Valid(CurrentSkin) ? BoundPointCount : 0;
  if (g_boundText) SetGadgetCaption(g_boundText, g_boundCaption + " " + std::to_string(bound));
  if (g_unboundText)
    SetGadgetCaption(g_unboundText, g_unboundCaption + " " + std::to_string(Valid(CurrentSkin) ? total - bound : 0));
}

void RefreshBoneToolbar() {
  SyncModeWords();
  if (BoneModePage == 0) {
    SetEnabled(CmdCreate, IsBone(Active()) || BoneStartSet == 1);
    ShowCursorFields();
    return;
  }
  const int bone = Active();
  // In bone picking mode the numbers are shown as 0 and disabled, even when a bone is active.
  const bool on = IsBone(bone) && BoneAssignMode > 0;
  for (int command : {int(CmdInnerRadius), int(CmdOuterRadius), int(CmdBindByDistance), int(CmdWeight)})
    SetEnabled(command, on);
  for (int k = 0; k < 4; ++k) SetEnabled(CmdFalloffFirst + k, on);
  if (on) {
    const ObjectRecord& record = ObjectRecords[std::size_t(bone)];
    ShowField(CmdInnerRadius, record.BoneInnerRadius, 2);
    ShowField(CmdOuterRadius, record.BoneOuterRadius, 2);
    // The clamp keeps the lookup on the four curve buttons, since the next command numbers belong
    // to the cursor fields.
    if (const int id = IdOf(CmdFalloffFirst + std::clamp<int>(record.BoneFalloff, 0, 3))) SelectRadioGadget(id, 1);
    ShowField(CmdWeight, BoneWeightValue / 32767.0, 2);
  } else {
    ShowField(CmdInnerRadius, 0, 2);
    ShowField(CmdOuterRadius, 0, 2);
    ShowField(CmdWeight, 0, 2);
  }
  ShowBoundPointCounts();
}

void SwitchPage(int page) {
  // The selection mode and the page are set before the rebuild and the refresh, because
  // BuildBoneToolbar reads the page and SelectCurrentBoneAndSkin grants the point target by the
  // selection mode. The refresh request then makes RefreshBonePanel reload the weights and marks.
  if (page == BoneModePage) return;
  if (page == 0) {
    SelectionMode = 0;
    ClearSubSelection(false);
    HasPointTarget = 0;
  } else {
    SelectionMode = 1;
  }
  BoneModePage = static_cast<std::int16_t>(page);
  BuildBoneToolbar(true);
  SetAllViewportRedrawFlags(true);
  ModeRefreshRequest = 1;
  RefreshBonePanel();
  DrawHierarchyBox(1);
  RedrawAllViewports();
}

// Modes 1 and 2 of the points page.
void ChooseAssignMode(int mode) {
  if (BoneAssignMode == mode) return;
  BoneAssignMode = static_cast<std::int16_t>(mode);
  if (Valid(CurrentSkin)) HasPointTarget = 1;
  // Coming back from bone picking to the same point mode needs no reload or rebuild. On a real
  // change the last mode is stored first, since both MarkBoundPoints and the captions read it.
  const bool captionsChange = BoneAssignLastMode != mode;
  if (captionsChange) {
    BoneAssignLastMode = static_cast<std::int16_t>(mode);
    if (mode == 1) LoadBoneWeightWork();
    MarkBoundPoints();
    BuildBoneToolbar(true);
    RedrawEverything();
  }
  RefreshBoneToolbar();
  DrawHierarchyBox(1);
}

// Leaves the tool for the mode it came from; the loop ends at the change.
void LeaveTool(bool fromLoop) {
  if (g_leaving) return;
  g_leaving = true;
  if (SelectionMode != 0) {
    SelectionMode = 0;
    ClearSubSelection(false);
  }
  int mode = BoneModeReturnMode;
  // Modes 7 and 10 and anything outside 1..10 fall back to mode 1: a return mode of 3 stays 3,
  // while 10, this tool itself, becomes 1.
  if (mode == 7 || mode < 1 || mode > 10 || mode == 10) mode = 1;
  if (EditHookTable.changeEditorMode) EditHookTable.changeEditorMode(mode);
  DrawHierarchyBox(1);
  SetAllViewportRedrawFlags(true);
  PostPaintToFlaggedViewports();
  if (!fromLoop) PushUndoStep(GeneralTexts[72]);
}

}  // namespace

// ---- Commands ------------------------------------------------------------------------------------

void HandleBoneModeCommand(int command) {
  // May be 0 when no bone is active or another object; the cases that write to a bone check it
  // with IsBone or through SetBoneRadius.
  const int bone = Active();
  switch (command) {
    case CmdBonesPage: SwitchPage(0); break;
    case CmdPointsPage: SwitchPage(1); break;
    case CmdStartHere:
      BoneStartSet = 1;
      BoneStartPoint = CursorPoint;
      RefreshBoneToolbar();
      RedrawUnflaggedViewports();
      break;
    case CmdCreate: CreateBone(); break;
    case CmdPickBones:
      // Remembers the point mode for the captions and marks before switching to picking. On the
      // bones page, or when already picking, the button has no effect.
      if (BoneModePage != 1 || BoneAssignMode == 0) break;
      BoneAssignLastMode = BoneAssignMode;
      BoneAssignMode = 0;
      HasPointTarget = 0;
      RefreshBoneToolbar();
      DrawHierarchyBox(1);
      break;
    case CmdPointsMode: ChooseAssignMode(1); break;
    case CmdWeightsMode: ChooseAssignMode(2); break;
    case CmdInnerRadius:
    case CmdOuterRadius:
      SetBoneRadius(bone, command == CmdInnerRadius ? 0 : 1, GadgetResultNumber);
      if (IsBone(bone)) SceneModified = 1;
      RefreshBoneToolbar();
      RedrawUnflaggedViewports();
      break;
    case CmdBindByDistance:
      // The reload, redraw and undo step happen only when the binding reports more than 0. In mode
      // 1 the weights are loaded again so that the selection shows the new binding.
      if (IsBone(bone) && BindPointsByDistance(bone, BoneAssignMode) > 0) {
        if (BoneAssignMode == 1) LoadBoneWeightWork();
        MarkBoundPoints();
        RefreshBoneToolbar();
        RedrawEverything();
        PushUndoStep(GeneralTexts[BoneAssignMode == 1 ? 75 : 76]);
      }
      break;
    case CmdCursorX:
    case CmdCursorX + 1:
    case CmdCursorX + 2:
      CursorPoint[std::size_t(command - CmdCursorX)] =
          std::clamp(GadgetResultNumber, -double(WorldHalfLimit), double(WorldHalfLimit));
      ShowCursorFields();
      RedrawEverything();
      break;
    case CmdWeight: {
      const std::int16_t w = BoneWeightFromField(GadgetResultNumber);
      if (w != BoneWeightValue) {
        BoneWeightValue = w;
        // Only the weights mode changes points that are already selected, and it does so later, in
        // the loop's pass. In mode 1 the new value applies to points selected from now on.
        if (BoneAssignMode == 2 && AnySubSelection) g_weightPending = true;
      }
      ShowField(CmdWeight, BoneWeightValue / 32767.0, 2);
      break;
    }
    case ModeChangeCommand: ModeLoopMessage = 0; break;
    case TimeBarAnimationCommand:
      // Back to the remembered animation frame, which the tool does not
      // work at; the modelling button does nothing here.
      if (CurrentFrame == 0) HandleTimeBarCommand(TimeBarAnimationCommand);
      LeaveTool(false);
      break;
    default:
      if (command >= CmdFalloffFirst && command < CmdFalloffFirst + 4 && IsBone(bone)) {
        ObjectRecords[std::size_t(bone)].BoneFalloff = static_cast<std::uint8_t>(command - CmdFalloffFirst);
        SceneModified = 1;
      } else if (command >= CmdLockFirst && command < CmdLockFirst + 3) {
        // The second copy outlives the visit to the tool: RunBoneMode puts it back into AxisLock
        // on entry.
        AxisLock = BoneModeAxisLock = static_cast<std::int16_t>(command - CmdLockFirst);
      }
      break;
  }
}

void RefreshBonePanel() {
  // The tool works at frame 0: a frame moved off it ends the tool.
  if (CurrentFrame != 0 && RunningEditorMode() == 10) {
    // The request is dropped before leaving, so it does not carry over into the mode that follows.
    ModeRefreshRequest = 0;
    LeaveTool(g_inLoopRefresh);
    return;
  }
  SelectCurrentBoneAndSkin();
  // A set request means a full reload: the cursor goes to the current bone's joint, a hand-set
  // start is dropped, and the points page reads its weights and marks again. Without it only the
  // selection, toolbar and views are refreshed, and the cursor stays where the user put it.
  if (ModeRefreshRequest) {
    CursorPoint = GetBoneJoint(CursorPoint);
    BoneStartSet = 0;
    if (BoneModePage == 1) {
      LoadBoneWeightWork();
      MarkBoundPoints();
    }
  }
  RefreshBoneToolbar();
  RedrawUnflaggedViewports();
  ModeRefreshRequest = 0;
}

void RefreshBoneBinding() {
  // Carries a changed point selection into the binding. In mode 1 the weights are synchronised
  // before the commit that stores them; the marks come last because they are read from the stored
  // lists.
  if (BoneAssignMode == 2) KeepSelectedBoundPoints();
  if (BoneAssignMode == 1) {
    SyncWeightWorkWithSelection();
    CommitPointSelection();
  }
  MarkBoundPoints();
  if (BoneAssignMode == 1) ShowBoundPointCounts();
}

// ---- Mouse ----------------------------------------------------------------------------------------

namespace {

// Point picks keep to the skin: other objects lose their point selection.
void KeepSelectionOnSkin() {
  for (int o = 1; o <= ObjectCount; ++o)
    if (o != CurrentSkin && ObjectHasSubSelection[std::size_t(o)]) ClearObjectSubSelection(o);
  UpdateSubSelectionFlag();
}

// A snapshot of the skin's selection bits, taken before and after a pick so that an unchanged
// selection triggers no commit and no undo step.
std::vector<std::uint32_t> SkinSelection() {
  std::vector<std::uint32_t> bits;
  if (!Valid(CurrentSkin)) return bits;
  for (int p = SkinFirst(); p <= SkinLast(); ++p) bits.push_back(PointFlags[std::size_t(p)] & 1u);
  return bits;
}

}  // namespace

void BoneModeMouseDrag(WindowId window) {
  if (BoneModePage == 0) {
    if (SubPickClickCall) return;
    DragMoved = 255;
    FirstDragStep = 0;
    // The press grabbed the cursor (GrabCrosshairAtMouse); it follows the
    // mouse in the view's plane, snapped from where the press took it.
    if (CrosshairGrabbed == 0 || NavigateOp != 0) return;
    // A copy is moved, so the cursor keeps its place when the mouse gives no valid position.
    Coords3 p = CursorPoint;
    if (!FollowMouseInView(window, std::clamp<int>(AxisLock, 0, 2), p)) return;
    CursorPoint = p;
    ShowCursorFields();
    RedrawEverything();
    return;
  }
  if (BoneAssignMode > 0 && Valid(CurrentSkin)) {
    const std::vector<std::uint32_t> before = SkinSelection();
    ClickSelect = SubPickClickCall ? 1 : 0;
    SelectByRubberBand(window, SelectionMode == 0 ? 1 : SelectionMode);
    ClickSelect = 0;
    // The rubber band can reach other objects, so their picks are removed before the selection is
    // compared and bound.
    KeepSelectionOnSkin();
    if (SkinSelection() != before) RefreshBoneBinding();
    RedrawEverything();
    SuppressUndoOnRelease = 255;
  }
  DragMoved = 255;
  FirstDragStep = 0;
}

// ---- The mode ----------------------------------------------------------------------------------------

void RunBoneMode() {
  GadgetLastEdited = 0;
  g_leaving = false;
  g_weightPending = false;
  // Entered from mode 10, the tool is restarting itself. The remembered selection mode and return
  // mode are then kept, or leaving would lead back to the tool instead of where the user came
  // from.
  const bool fresh = ModeEnteredFrom != 10;
  if (fresh) {
    BoneModeSelectionBefore = SelectionMode;
    LayerEditing = 0;
    BoneModeReturnMode = ModeEnteredFrom;
  }
  HasEditTarget = 0;
  HasPointTarget = 0;
  if (BoneModePage == 1) {
    SelectionMode = 1;
  } else {
    SelectionMode = 0;
    ClearSubSelection(false);
  }
  // The weights are loaded after this because they need the current bone and skin it finds.
  SelectCurrentBoneAndSkin();
  if (BoneModePage == 1) LoadBoneWeightWork();
  // The tool works at frame 0, so an entry at another frame first switches the time bar to
  // modelling, as its own undo step.
  if (CurrentFrame != 0) {
    HandleTimeBarCommand(TimeBarModellingCommand);
    PushUndoStep(GeneralTexts[71]);
  }
  // Restored before the toolbar is built, since the lock buttons take their pressed state from it.
  AxisLock = BoneModeAxisLock;
  BuildBoneToolbar(true);
  if (BoneModePage == 0) {
    CursorPoint = GetBoneJoint(CursorPoint);
    BoneStartSet = 0;
  } else {
    MarkBoundPoints();
  }
  SyncModeWords();
  SetAllViewportRedrawFlags(true);
  PostPaintToFlaggedViewports();
  DrawHierarchyBox(1);

  ModeLoopHooks hooks;
  hooks.command = HandleBoneModeCommand;
  hooks.firstPass = RefreshBoneToolbar;
  // Forces the full reload, and marks the call so that a tool ended by a moved frame records no
  // undo step.
  hooks.refresh = [] {
    g_inLoopRefresh = true;
    ModeRefreshRequest = 1;
    RefreshBonePanel();
    g_inLoopRefresh = false;
  };
  hooks.helpContext = 630;
  hooks.takesFrameButtons = true;
  // Applies a waiting weight once no mouse button is down, and ends the tool when the frame has
  // moved off 0, unless it is already leaving.
  hooks.pass = [] {
    if (g_weightPending && MouseButtonsDown() == 0) {
      g_weightPending = false;
      ApplyWeightToSelection();
      MarkBoundPoints();
      RedrawEverything();
    }
    if (CurrentFrame != 0 && !g_leaving) LeaveTool(false);
  };
  RunModeLoop(hooks);

  // Read before the saved selection mode is put back below.
  const bool hadPoints = SelectionMode != 0;
  PointBoundMarks.clear();
  PointWeightWork.clear();
  BuildBoneToolbar(false);
  BoneSkinPointMode = BoneSkinTool = BoneAssignSwitch = BoneAssignStep = 0;
  HasPointTarget = 0;
  const int next = RunningEditorMode();
  // For these two modes the selection and selection mode are left as the tool had them.
  if (next == 5 || next == 8) return;
  // Selects the shown objects of the whole range under the skin, not only its bones.
  if (Valid(CurrentSkin))
    for (int p = std::max(BoneRangeFirst, 1); p <= BoneRangeLast && p <= ObjectCount; ++p) {
      const int o = ObjectTreeOrder[std::size_t(p)];
      if (Valid(o) && Shown(o)) Selected(o) = 1;
    }
  EnsureActiveObject(0);
  // The earlier selection mode returns only at frame 0. If it was 0 and points were still being
  // edited, their selection is cleared first, so none is left behind in object mode.
  if (CurrentFrame == 0) {
    if (hadPoints && BoneModeSelectionBefore == 0) ClearSubSelection(false);
    SelectionMode = BoneModeSelectionBefore;
  }
  DrawHierarchyBox(1);
}

}  // namespace hv
