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


// The position of the row named by (depth, key); 0 when none.
int FindHierarchyRow(int depth, int key);
// The last position of the top-level tree that holds the position.
int TopLevelTreeEnd(int position);

// Row clicks of hierarchy box `box` (hierarchy_input.cpp). Operation 0
// plain, 1 Shift, 2 Shift+Ctrl, 4 Ctrl act on the selection; 8 marks the
// row named by (depth, key) with its subtree as the block to move (and
// backs it up); 32 marks its whole top-level tree. group: the row's named
// group (0 the object row); layerIcon: the press hit a material icon.
void ApplyHierarchyRowClick(int box, int operation, int depth, int key, int group = 0,
                            bool layerIcon = false);
// Operations 8 and 32 of ApplyHierarchyRowClick; false when the row is gone.
bool MarkRowBlock(int operation, int depth, int key);
// Copies the marked block into the backup rows with its first depth, key
// and key span.
void BackupMarkedRows();
// Makes the marked block the last children of the row named by (depth,
// key) (link true), or moves it to the top level (link false). The group
// command sets SuppressLinkFollowUp to do its own follow-up. True when
// rows moved; a refusal reports why and changes nothing.
bool LinkRowsToParent(bool link, int depth, int key);
// Moves the marked top-level tree to just after position `after` (0: to
// the top), between two top-level trees; true when rows moved.
bool ReinsertMarkedTrees(int after);
inline bool SuppressLinkFollowUp = false;

}  // namespace hv
