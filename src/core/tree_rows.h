// Queries and row edits over the hierarchy arrays of core/scene.h that the
// scene model's own commands need: positions, parents, subtrees, the
// backup rows, and the group's active object. The hierarchy list's
// building and linking live in scenetree/.
//
// A row is named by its depth and line key (ObjectTreeDepth[0] and [1] at
// its position). Positions are 1..ObjectCount outside a block move.
#pragma once

#include <cstdint>

#include "core/scene.h"

namespace hv {

// Rows in use in the backup arrays (set by whoever fills them).
inline int BackupTreeCount = 0;

// The position p with ObjectTreeOrder[p] == object, searched from 1; 0 for
// object 0 or an object without a row.
int ListPositionOfObject(int object);
// The object of the parent row (0 at top level).
int ParentOfObject(int object);
// The parent row's position (0 at top level).
int ParentListPosition(int position);
// The last position of the row's subtree (the row itself when it has none).
int SubtreeEndPosition(int position);
// The nearest position at or above the given one whose depth is 0: the
// first row of the top-level tree that holds it.
int TopLevelPosition(int position);
// Whether any row of the object's top-level tree is shown and selected in
// the current object group.
bool IsGroupSelected(int object);
// Whether any object of the row's subtree below it is shown in the current
// object group (its selection does not matter).
bool HasVisibleDescendant(int position);
// Whether an ancestor, reached past hidden ancestors only, is selected in
// the current object group.
bool IsAncestorSelected(int object);

// The same on the backup arrays of BackupTreeCount rows, which it lowers
// (never touches TreeBlockCount).
void RemoveBackupHierarchyRow(int position);

// The outermost selected ancestor of the object, reached past selected or
// hidden ancestors (a shown unselected one ends the walk); 0 for none.
int TopSelectedAncestor(int object);
// Makes sure the current group has an active object: without one, the
// selected object whose centre is nearest to `near`'s (or, near 0, the
// first selected one; never an ambient or parallel light or the
// background); then, unless the bone mode or the inverse-kinematics edit
// mode keeps it (CoreHooks::KeepActiveObject), the active object gives way
// to its top selected ancestor. True when the active object was set or
// replaced.
bool EnsureActiveObject(int near);

// Removes row `position` of `count` from a set of row arrays: its children
// move up a level, later rows move up, and (renumber) higher object numbers
// drop by one. touchNextKey lowers TreeBlockCount when a key goes.
template <class Order, class Depth, class Expand>
void RemoveTreeRow(Order& order, Depth& depth, Expand& expand, int position, int count,
               bool touchNextKey, bool renumber) {
  if (position < 1 || position > count) return;
  const int d = depth[0][position];
  const int below = position + 1 <= count ? depth[0][position + 1] : 0;
  const int above = position > 1 ? depth[0][position - 1] : -1;
  const int removed = order[position];
  if (d > 0 && below < d && above == d - 1) {
    // An only child without children: nothing below changes.
  } else if (below > d) {
    for (int p = position + 1; p <= count && depth[0][p] > d; ++p) --depth[0][p];
  } else {
    if (touchNextKey) --TreeBlockCount;
    for (int p = position + 1; p <= count; ++p) --depth[1][p];
  }
  for (int p = position; p < count; ++p) {
    order[p] = order[p + 1];
    depth[0][p] = depth[0][p + 1];
    depth[1][p] = depth[1][p + 1];
    expand[p] = expand[p + 1];
  }
  if (renumber)
    for (int p = 1; p < count; ++p)
      if (order[p] > removed) --order[p];
  order[count] = 0;
  depth[0][count] = 0;
  depth[1][count] = 0;
  expand[count] = {};
}

}  // namespace hv
