// Hierarchy queries and row edits of the scene model (tree_rows.h).
#include "core/tree_rows.h"

#include <algorithm>
#include <cstdlib>

#include "core/hooks.h"

namespace hv {

namespace {

bool Shown(int object) { return ObjectShownInGroup[object][CurrentObjectGroup] == 1; }
bool Selected(int object) { return ObjectSelectedInGroup[object][CurrentObjectGroup] == 1; }

}  // namespace

int ListPositionOfObject(int object) {
  if (object == 0) return 0;
  for (int p = 1; p <= ObjectCount; ++p)
    if (ObjectTreeOrder[p] == object) return p;
  return 0;
}

int ParentListPosition(int position) {
  if (position < 1 || position > HierarchyPositionMax) return 0;
  const int d = ObjectTreeDepth[0][position];
  if (d <= 0) return 0;
  for (int p = position - 1; p >= 1; --p)
    if (ObjectTreeDepth[0][p] < d) return p;
  return 0;
}

int ParentOfObject(int object) {
  const int parent = ParentListPosition(ListPositionOfObject(object));
  return parent ? ObjectTreeOrder[parent] : 0;
}

int SubtreeEndPosition(int position) {
  const int d = ObjectTreeDepth[0][position];
  int last = position;
  while (last + 1 <= ObjectCount && ObjectTreeDepth[0][last + 1] > d) ++last;
  return last;
}

bool IsAncestorSelected(int object) {
  for (int parent = ParentOfObject(object); parent != 0; parent = ParentOfObject(parent)) {
    if (Selected(parent)) return true;
    if (Shown(parent)) return false;
  }
  return false;
}

void RemoveBackupHierarchyRow(int position) {
  const int count = std::min(BackupTreeCount, BackupPositionMax);
  if (position < 1 || position > count) return;
  RemoveTreeRow(BackupTreeOrder, BackupTreeDepth, BackupTreeExpand, position, count, false, true);
  BackupTreeCount = count - 1;
}

void EnsureActiveObject(int object) {
  const int group = CurrentObjectGroup;
  if (GroupActiveObject[group] != 0) return;
  int best = 0;
  for (int candidate = 1; candidate <= ObjectCount; ++candidate) {
    if (!Selected(candidate)) continue;
    // Ambient and parallel lights and the background are never active.
    if (ObjectKind[candidate] == KindBackground || CallIsAmbientOrParallelLight(candidate)) continue;
    if (best == 0 || (object != 0 && std::abs(candidate - object) < std::abs(best - object))) best = candidate;
  }
  GroupActiveObject[group] = best;
}

}  // namespace hv
