// Hierarchy queries and row edits of the scene model (tree_rows.h).
#include "core/tree_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/hooks.h"

namespace hv {

namespace {

bool Shown(int object) { return ObjectShownInGroup[object][CurrentObjectGroup] == 1; }
bool Selected(int object) { return ObjectSelectedInGroup[object][CurrentObjectGroup] == 1; }

}  // namespace

int ListPositionOfObject(int object) {
  // Without this test, 0 would match an emptied row, since RemoveTreeRow stores 0 in the row it
  // frees.
  if (object == 0) return 0;
  for (int p = 1; p <= ObjectCount; ++p)
    if (ObjectTreeOrder[p] == object) return p;
  return 0;
}

int ParentListPosition(int position) {
  if (position < 1 || position > HierarchyPositionMax) return 0;
  const int d = ObjectTreeDepth[0][position];
  if (d <= 0) return 0;
  // The nearest row above with a smaller depth is the parent. With depths 0, 1, 2, 1, position 4
  // skips rows 3 and 2 and finds row 1.
  for (int p = position - 1; p >= 1; --p)
    if (ObjectTreeDepth[0][p] < d) return p;
  return 0;
}

int ParentOfObject(int object) {
  // An object without a row gives position 0, which ParentListPosition turns into 0 again.
  const int parent = ParentListPosition(ListPositionOfObject(object));
  return parent ? ObjectTreeOrder[parent] : 0;
}

int SubtreeEndPosition(int position) {
  // The position is not checked here, so the caller must pass a valid row.
  const int d = ObjectTreeDepth[0][position];
  int last = position;
  while (last + 1 <= ObjectCount && ObjectTreeDepth[0][last + 1] > d) ++last;
  return last;
}

int TopLevelPosition(int position) {
  while (position > 1 && ObjectTreeDepth[0][position] > 0) --position;
  return position;
}

bool IsGroupSelected(int object) {
  const int position = ListPositionOfObject(object);
  if (position == 0) return false;
  const int top = TopLevelPosition(position);
  // The top row has depth 0 itself, so it is exempt from the depth test that ends the walk at the
  // next top-level row.
  for (int p = top; p <= ObjectCount && (p == top || ObjectTreeDepth[0][p] > 0); ++p) {
    const int o = ObjectTreeOrder[p];
    if (Shown(o) && Selected(o)) return true;
  }
  return false;
}

bool HasVisibleDescendant(int position) {
  if (position < 1 || position > ObjectCount) return false;
  const int d = ObjectTreeDepth[0][position];
  for (int p = position + 1; p <= ObjectCount && ObjectTreeDepth[0][p] > d; ++p)
    if (Shown(ObjectTreeOrder[p])) return true;
  return false;
}

bool IsAncestorSelected(int object) {
  for (int parent = ParentOfObject(object); parent != 0; parent = ParentOfObject(parent)) {
    // Selection is tested first, so a shown ancestor that is selected still counts; a hidden
    // unselected one is passed over.
    if (Selected(parent)) return true;
    if (Shown(parent)) return false;
  }
  return false;
}

void RemoveBackupHierarchyRow(int position) {
  // The count is capped before use, and the capped value less one is what gets stored back.
  const int count = std::min(BackupTreeCount, BackupPositionMax);
  if (position < 1 || position > count) return;
  RemoveTreeRow(BackupTreeOrder, BackupTreeDepth, BackupTreeExpand, position, count, false, true);
  BackupTreeCount = count - 1;
}

int TopSelectedAncestor(int object) {
  int top = 0;
  for (int parent = ParentOfObject(object); parent != 0; parent = ParentOfObject(parent)) {
    // A selected ancestor does not end the walk, so an outer one replaces it: with parent 5
    // selected, 3 above it hidden and 2 above that selected, the result is 2.
    if (Selected(parent)) top = parent;
    else if (Shown(parent)) break;
  }
  return top;
}

bool EnsureActiveObject(int near) {
  const int group = CurrentObjectGroup;
  bool changed = false;
  int active = GroupActiveObject[group];
  if (active == 0) {
    // A near outside 1..ObjectCount is treated like 0: the lowest-numbered eligible object wins.
    const bool measured = near >= 1 && near <= ObjectCount;
    double nearest = 1000000.0;
    for (int candidate = 1; candidate <= ObjectCount; ++candidate) {
      if (!Selected(candidate)) continue;
      if (ObjectKind[candidate] == KindBackground || CallIsAmbientOrParallelLight(candidate)) continue;
      if (!measured) {
        active = candidate;
        break;
      }
      const Coords3& a = ObjectCentre[std::size_t(candidate)];
      const Coords3& b = ObjectCentre[std::size_t(near)];
      const double distance = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                        (a[2] - b[2]) * (a[2] - b[2]));
      // The strict comparison keeps the lower number on a tie, and a centre 1000000 or more away
      // is not chosen.
      if (distance < nearest) {
        nearest = distance;
        active = candidate;
      }
    }
    changed = active != 0;
  }
  // Without an installed hook the active object is not kept, so a selected ancestor may replace
  // it.
  const bool kept = CoreHookTable.KeepActiveObject && CoreHookTable.KeepActiveObject();
  if (active != 0 && !kept) {
    const int top = TopSelectedAncestor(active);
    if (top != 0 && top != active) {
      active = top;
      changed = true;
    }
  }
  GroupActiveObject[group] = active;
  return changed;
}

}  // namespace hv
