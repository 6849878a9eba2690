// The hierarchy list (scene tree) over the arrays of core/scene.h: queries
// of positions, parents and subtrees, appending and removing rows, and
// moving a marked block of rows below a new parent.
//
// A row is named by its depth and line key (ObjectTreeDepth[0] and [1] at
// its position). Positions are 1..ObjectCount outside a block move.
#pragma once

#include <cstdint>

#include "core/scene.h"

namespace hv {

// Rows in use in the backup arrays (set by whoever fills them).
inline int BackupTreeCount = 0;

// One more than the last row's line key (the count the scene calls
// TreeBlockCount).
inline std::int32_t& NextTreeLineKey = TreeBlockCount;

// The block of rows that a link moves (positions, inclusive), with the
// first row's depth and key and the span of keys it covers.
struct MarkedRowBlock {
  int First = 0;
  int Last = 0;
  int Count = 0;
  int FirstDepth = 0;
  int FirstKey = 0;
  int KeySpan = 0;
};
inline MarkedRowBlock MarkedRows;

// The position p with ObjectTreeOrder[p] == object, searched from 1; 0 for
// object 0 or an object without a row.
int ListPositionOfObject(int object);
// The object of the parent row (0 at top level).
int ParentOfObject(int object);
// The parent row's position (0 at top level).
int ParentListPosition(int position);
// The last position of the row's subtree (the row itself when it has none).
int SubtreeEndPosition(int position);
// Whether an ancestor, reached past hidden ancestors only, is selected in
// the current object group.
bool IsAncestorSelected(int object);

// Appends object ObjectCount as a top-level row at the end.
void AppendHierarchyRow();
// Removes the row at the position of an object being deleted: its children
// move up a level, later rows move up, higher object numbers drop by one.
void RemoveHierarchyRow(int position);
// The same on the backup arrays of BackupTreeCount rows, which it lowers
// (never touches NextTreeLineKey).
void RemoveBackupHierarchyRow(int position);

// When the current group has no active object, makes the selected object
// nearest to `object`, or the first selected one, active.
void EnsureActiveObject(int object);

// Row clicks of hierarchy box `box`: operation 8 marks the row named by
// (depth, key) with its subtree as the block to move (and backs it up).
void ApplyHierarchyRowClick(int box, int operation, int depth, int key);
// Makes the marked block the last children of the row named by (depth,
// key) (link true), or moves it to the top level (link false). The group
// command sets SuppressLinkFollowUp to do its own follow-up.
void LinkRowsToParent(bool link, int depth, int key);
inline bool SuppressLinkFollowUp = false;

}  // namespace hv
