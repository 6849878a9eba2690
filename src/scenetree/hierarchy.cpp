// The hierarchy list: one ordered list in which a child follows its parent
// one level deeper. Every operation is a linear walk over the arrays.
#include "scenetree/hierarchy.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "environment/lights.h"
#include "core/tree_rows.h"
#include "scenetree/hooks.h"
#include "ui/reports.h"

namespace hv {

namespace {


// True while rows are moved, so that removing the old places renumbers no
// object.
bool RowMoveRunning = false;


// A first child carries the same key as its parent, so the key alone would not name one row; the
// depth tells them apart. Returns 0, which is no valid position, when nothing matches.
int FindRow(int depth, int key, int count) {
  for (int p = 1; p <= count; ++p)
    if (ObjectTreeDepth[0][p] == depth && ObjectTreeDepth[1][p] == key) return p;
  return 0;
}

// LinkRowsToParent asks this for both ends of a link: the block's first object and the target.
bool RefusedAsLink(int object) {
  const int kind = ObjectKind[object];
  if (kind == KindBackground || kind == KindGridPlane) return true;
  return kind == KindLight && (LightMode[object] == LightAmbient || LightMode[object] == LightParallel);
}

}  // namespace


// ObjectCount must already include the new object, since n is both its number and its position. A
// top-level row is no first child, so it takes a fresh key: after a last key of 4 it gets 5 and
// NextTreeLineKey becomes 6. A count outside 1..HierarchyPositionMax changes nothing.
void AppendHierarchyRow() {
  const int n = ObjectCount;
  if (n < 1 || n > HierarchyPositionMax) return;
  ObjectTreeOrder[n] = static_cast<std::int16_t>(n);
  ObjectTreeDepth[0][n] = 0;
  ObjectTreeDepth[1][n] = static_cast<std::int16_t>(n == 1 ? 0 : ObjectTreeDepth[1][n - 1] + 1);
  ObjectTreeExpand[n] = {};
  NextTreeLineKey = ObjectTreeDepth[1][n] + 1;
}

void RemoveHierarchyRow(int position) {
  RemoveTreeRow(ObjectTreeOrder, ObjectTreeDepth, ObjectTreeExpand, position, ObjectCount, true,
            !RowMoveRunning);
}



// Needs First and Last to be set. Rows keep their own positions in the backup, so LinkRowsToParent
// can look them up by the block's old positions.
void BackupMarkedRows() {
  const int first = MarkedRows.First;
  MarkedRows.Count = MarkedRows.Last - first + 1;
  MarkedRows.FirstDepth = ObjectTreeDepth[0][first];
  MarkedRows.FirstKey = ObjectTreeDepth[1][first];
  int largestKey = MarkedRows.FirstKey;
  for (int p = first; p <= MarkedRows.Last; ++p) {
    BackupTreeOrder[p] = ObjectTreeOrder[p];
    BackupTreeDepth[0][p] = ObjectTreeDepth[0][p];
    BackupTreeDepth[1][p] = ObjectTreeDepth[1][p];
    BackupTreeExpand[p] = ObjectTreeExpand[p];
    largestKey = std::max<int>(largestKey, ObjectTreeDepth[1][p]);
  }
  // Rows can share a key, so the span may be smaller than Count: keys 5, 5, 6, 7 are four rows
  // with a span of 7 - 5 + 1 = 3.
  MarkedRows.KeySpan = largestKey - MarkedRows.FirstKey + 1;
}

bool MarkRowBlock(int operation, int depth, int key) {
  const int row = FindRow(depth, key, ObjectCount);
  if (row == 0) return false;
  if (operation == 8) {
    MarkedRows.First = row;
    MarkedRows.Last = SubtreeEndPosition(row);
    BackupMarkedRows();
    return true;
  }
  // Any operation other than 8 marks the whole top-level tree around the row. No backup is made,
  // as ReinsertMarkedTrees takes its own copy.
  const int first = TopLevelPosition(row);
  const int last = TopLevelTreeEnd(first);
  MarkedRows.First = first;
  MarkedRows.Last = last;
  MarkedRows.Count = last - first + 1;
  return true;
}

int FindHierarchyRow(int depth, int key) { return FindRow(depth, key, ObjectCount); }

int TopLevelTreeEnd(int position) {
  int last = position;
  while (last + 1 <= ObjectCount && ObjectTreeDepth[0][last + 1] > 0) ++last;
  return last;
}

bool ReinsertMarkedTrees(int after) {
  const int first = MarkedRows.First, last = MarkedRows.Last;
  const int n = ObjectCount;
  if (first < 1 || last > n || first > last) return false;
  // Moving up, the block lands in front of the tree that holds the row behind `after`; moving
  // down, it lands behind the tree that holds `after` itself. With the block at 5..6, after = 2
  // gives i = 3 and after = 8 gives i = 8.
  int i = after + 1 <= first ? after + 1 : after;
  i = std::clamp(i, 1, n);
  const int k = TopLevelPosition(i);
  // The stretch that changes: from its start the two segments trade places.
  int start, end;
  if (k < first) {
    start = k;
    end = last;
  } else {
    if (k <= last) return false;
    start = first;
    end = TopLevelTreeEnd(k);
  }
  if (start >= end) return false;
  // Scratch copy of the stretch in the backup arrays, in its new order.
  std::vector<int> order;
  order.reserve(std::size_t(end - start + 1));
  if (k < first) {
    for (int p = first; p <= last; ++p) order.push_back(p);
    for (int p = k; p < first; ++p) order.push_back(p);
  } else {
    for (int p = last + 1; p <= end; ++p) order.push_back(p);
    for (int p = first; p <= last; ++p) order.push_back(p);
  }
  for (int p = start; p <= end; ++p) {
    BackupTreeOrder[p - start + 1] = ObjectTreeOrder[p];
    BackupTreeDepth[0][p - start + 1] = ObjectTreeDepth[0][p];
    BackupTreeDepth[1][p - start + 1] = ObjectTreeDepth[1][p];
    BackupTreeExpand[p - start + 1] = ObjectTreeExpand[p];
  }
  // Keys continue from the key at the stretch's start and go up at every
  // row that is not a first child; whole trees move, so the stretch keeps
  // its number of keys and the rows after it keep theirs.
  int key = ObjectTreeDepth[1][start];
  for (std::size_t j = 0; j < order.size(); ++j) {
    const int from = order[j] - start + 1;
    const int to = start + int(j);
    // A row deeper than the one just written above it is a first child and shares its key. If
    // trees with depths 0, 1, 1 and 0, 1 trade places from key 0, the second tree gets 0, 0 and
    // the first then gets 1, 1, 2.
    if (j > 0 && BackupTreeDepth[0][from] <= ObjectTreeDepth[0][to - 1]) ++key;
    ObjectTreeOrder[to] = BackupTreeOrder[from];
    ObjectTreeDepth[0][to] = BackupTreeDepth[0][from];
    ObjectTreeDepth[1][to] = static_cast<std::int16_t>(key);
    ObjectTreeExpand[to] = BackupTreeExpand[from];
  }
  MarkedRows = MarkedRowBlock{};
  return true;
}

bool LinkRowsToParent(bool link, int depth, int key) {
  MarkedRowBlock block = MarkedRows;
  if (block.Count <= 0 || block.First < 1 || block.Last > ObjectCount) return false;
  const int activeBefore = GroupActiveObject[CurrentObjectGroup];
  const int firstObject = ObjectTreeOrder[block.First];
  if (RefusedAsLink(firstObject)) {
    ReportObjectCannotBeLinked();
    return false;
  }
  const int n = ObjectCount;
  const int target = link ? FindRow(depth, key, n) : 0;
  if (target != 0 && target >= block.First && target <= block.Last) return false;
  int inserted = 0;  // first position of the block's new copy
  if (target != 0) {
    const int targetObject = ObjectTreeOrder[target];
    if (RefusedAsLink(targetObject)) {
      ReportObjectCannotBeLinked();
      return false;
    }
    if (ObjectKind[targetObject] == KindCamera) {
      ReportCameraCannotBeParent();
      return false;
    }
    if (ObjectRecords[firstObject].BoneKind != 0 && ObjectKind[targetObject] != KindMesh &&
        ObjectKind[targetObject] != KindNurbsPatch) {
      ReportLinkToPrimitiveRefused();
      return false;
    }
    std::array<bool, ObjectGroupCount + 1> inherit{};
    for (int g = 1; g <= ObjectGroupCount; ++g)
      inherit[g] = ObjectSelectedInGroup[targetObject][g] == 1 || IsAncestorSelected(targetObject);
    const int end = SubtreeEndPosition(target);
    const int newDepth = ObjectTreeDepth[0][target] + 1;
    int span = block.KeySpan;
    // Below a target that has children the block starts a new key; below a childless one its first
    // row becomes the first child and shares the target's key, so one key fewer is added. For a
    // span of 2, a childless target with key 3 gives keys from 3 and moves later rows by 1; a
    // subtree ending at key 5 gives keys from 6 and moves them by 2.
    const int newKey = end > target ? ObjectTreeDepth[1][end] + 1 : ObjectTreeDepth[1][target];
    if (end == target) --span;
    NextTreeLineKey += span;
    // Runs from the end down so that no row is overwritten before it has been copied.
    for (int p = n; p > end; --p) {
      ObjectTreeOrder[p + block.Count] = ObjectTreeOrder[p];
      ObjectTreeDepth[0][p + block.Count] = ObjectTreeDepth[0][p];
      ObjectTreeDepth[1][p + block.Count] = static_cast<std::int16_t>(ObjectTreeDepth[1][p] + span);
      ObjectTreeExpand[p + block.Count] = ObjectTreeExpand[p];
    }
    inserted = end + 1;
    for (int i = 0; i < block.Count; ++i) {
      // The rows are read from the backup because the shift above may already have moved the live
      // ones.
      const int from = block.First + i;
      const int to = inserted + i;
      ObjectTreeOrder[to] = BackupTreeOrder[from];
      ObjectTreeDepth[0][to] = static_cast<std::int16_t>(BackupTreeDepth[0][from] - block.FirstDepth + newDepth);
      ObjectTreeDepth[1][to] = static_cast<std::int16_t>(BackupTreeDepth[1][from] - block.FirstKey + newKey);
      ObjectTreeExpand[to] = BackupTreeExpand[from];
      const int object = BackupTreeOrder[from];
      for (int g = 1; g <= ObjectGroupCount; ++g)
        if (inherit[g] && ObjectShownInGroup[object][g] == 1) ObjectSelectedInGroup[object][g] = 1;
    }
    // A copy placed in front of the block has pushed the old rows down by Count; a copy behind it
    // leaves their positions alone.
    if (inserted <= block.First) {
      block.First += block.Count;
      block.Last += block.Count;
    }
  } else {
    if (block.FirstDepth == 0) return false;
    const int lastKey = ObjectTreeDepth[1][n];
    for (int i = 0; i < block.Count; ++i) {
      const int from = block.First + i;
      const int to = n + 1 + i;
      ObjectTreeOrder[to] = BackupTreeOrder[from];
      ObjectTreeDepth[0][to] = static_cast<std::int16_t>(BackupTreeDepth[0][from] - block.FirstDepth);
      ObjectTreeDepth[1][to] = static_cast<std::int16_t>(BackupTreeDepth[1][from] - block.FirstKey + lastKey + 1);
      ObjectTreeExpand[to] = BackupTreeExpand[from];
    }
  }
  // Take the old places out: the list is briefly Count rows longer.
  const int savedCount = ObjectCount;
  ObjectCount = n + block.Count;
  RowMoveRunning = true;
  // Going from the last row up removes children before their parents and keeps the positions still
  // to be removed valid. ObjectCount drops with each step because RemoveHierarchyRow takes it as
  // the list length.
  for (int p = block.Last; p >= block.First; --p) {
    RemoveHierarchyRow(p);
    --ObjectCount;
  }
  RowMoveRunning = false;
  ObjectCount = savedCount;
  if (target == 0) NextTreeLineKey = ObjectTreeDepth[1][ObjectCount] + 1;
  MarkedRows = MarkedRowBlock{};
  // With SuppressLinkFollowUp set, the active object and the frame step are left to the caller,
  // but the two bone hooks still run.
  if (!SuppressLinkFollowUp) EnsureActiveObject(activeBefore);
  if (SceneTreeHookTable.updateBoneSkins) SceneTreeHookTable.updateBoneSkins();
  if (SceneTreeHookTable.updateBoneSkinFlags) SceneTreeHookTable.updateBoneSkinFlags();
  if (!SuppressLinkFollowUp && SceneTreeHookTable.stepCurrentFrame) SceneTreeHookTable.stepCurrentFrame(0);
  return true;
}

}  // namespace hv
