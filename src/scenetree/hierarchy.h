// The hierarchy list (scene tree) over the arrays of core/scene.h: queries
// of positions, parents and subtrees, appending and removing rows, and
// moving a marked block of rows below a new parent.
//
// A row is named by its depth and line key (ObjectTreeDepth[0] and [1] at
// its position). Positions are 1..ObjectCount outside a block move.
#pragma once

#include <cstdint>

#include "core/scene.h"
#include "core/tree_rows.h"

namespace hv {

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


// Appends object ObjectCount as a top-level row at the end.
void AppendHierarchyRow();
// Removes the row at the position of an object being deleted: its children
// move up a level, later rows move up, higher object numbers drop by one.
void RemoveHierarchyRow(int position);


// Row clicks of hierarchy box `box`: operation 8 marks the row named by
// (depth, key) with its subtree as the block to move (and backs it up).
void ApplyHierarchyRowClick(int box, int operation, int depth, int key);
// Makes the marked block the last children of the row named by (depth,
// key) (link true), or moves it to the top level (link false). The group
// command sets SuppressLinkFollowUp to do its own follow-up.
void LinkRowsToParent(bool link, int depth, int key);
inline bool SuppressLinkFollowUp = false;

}  // namespace hv
