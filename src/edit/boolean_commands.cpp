// Boolean commands (boolean_commands.h).
#include "edit/boolean_commands.h"

#include <string>
#include <utility>

#include "animation/bones.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/boolean_drivers.h"
#include "edit/boolean_progress.h"
#include "mesh/boolean_pieces.h"
#include "mesh/subdivision_cache.h"
#include "persist/undo.h"
#include "persist/undo_history.h"
#include "platform/dialogs.h"
#include "scenetree/hierarchy_box.h"
#include "ui/gadget_host.h"
#include "ui/language.h"
#include "ui/reports.h"

namespace hv {

namespace {

// The ids are consecutive, and RunBooleanCommand relies on that: it accepts a command by a range
// test from JoinId to SplitId.
constexpr int JoinId = 224, UnionId = 225, AMinusBId = 226, BMinusAId = 227, IntersectionId = 228, SplitId = 229;

// The result is an index into GeneralTexts. Both differences share one title, and SplitId takes
// the default.
int UndoTitleOf(int id) {
  switch (id) {
    case JoinId: return 47;
    case UnionId: return 61;
    case AMinusBId:
    case BMinusAId: return 62;
    case IntersectionId: return 63;
    default: return 60;
  }
}

bool PlainMesh(int o) {
  return ObjectKind[o] == KindMesh && ObjectRecords[o].BoneKind == 0 && ObjectRecords[o].IsNullObject == 0;
}

void FreeBoneListsOfSkin(int skin) {
  for (int o = 1; o <= ObjectCount; ++o)
    if (ObjectRecords[o].BoneKind != 0 && ObjectRecords[o].BoneSkin == skin) FreeBoneList(o);
}

// Marks one operand's facets for deletion (FacetFlags bit 0 and the
// corners' PointFlags bit 0) where `remove(mark)` holds.
void SelectFacetsToDelete(int object, bool (*remove)(std::uint8_t mark)) {
  ObjectHasSubSelection[object] = 0;
  // Points are shared between facets, so all point bits are cleared before the facet loop, which
  // then only sets them. Clearing them at a kept facet would undo the mark of a deleted neighbour.
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) PointFlags[p] &= ~1u;
  bool any = false;
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
    // PointMark is indexed by facet here, not by point; the inside classification leaves nonzero
    // for a facet inside the other operand.
    if (remove(PointMark[f])) {
      FacetFlags[f] |= 1u;
      PointFlags[FacetV1[f]] |= 1u;
      PointFlags[FacetV2[f]] |= 1u;
      PointFlags[FacetV3[f]] |= 1u;
      any = true;
    } else {
      FacetFlags[f] &= ~1u;
    }
  }
  if (any) {
    AnySubSelection = 1;
    ObjectHasSubSelection[object] = 1;
  }
}

// Turns the object's kept facets over: corners 1 and 3 change places with
// their texture values; edge bits 0 and 1 change places.
void TurnOverFacets(int object) {
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
    // Facets already marked for deletion are skipped, so SelectFacetsToDelete must have run on
    // this object first.
    if (FacetFlags[f] & 1u) continue;
    // Reversing the corner order turns the facet's normal round. Corner 2 stays, so its texture
    // values, entries 2 and 3, are left alone below.
    std::swap(FacetV1[f], FacetV3[f]);
    for (auto* set : {&FacetUvA, &FacetUvB}) {
      std::swap((*set)[0][f], (*set)[4][f]);
      std::swap((*set)[1][f], (*set)[5][f]);
    }
    const std::uint8_t e = FacetEdgeLines[f];
    // With corners 1 and 3 exchanged, the first two edges trade places and the third keeps its
    // own. For example, 5 (binary 101) becomes 6 (binary 110).
    FacetEdgeLines[f] = std::uint8_t((e & ~3u) | ((e & 1u) << 1) | ((e & 2u) >> 1));
  }
}

bool Marked(std::uint8_t mark) { return mark != 0; }
bool NotMarked(std::uint8_t mark) { return mark == 0; }

// Both operands are marked before the single delete, so the facet ranges and PointMark still match
// while they are read. SelectionMode is 2 during the work and gets its old value back at the end.
void DeleteByMarks(int a, int b, bool (*removeA)(std::uint8_t), bool (*removeB)(std::uint8_t), bool turnOverB) {
  const std::int16_t mode = SelectionMode;
  SelectionMode = 2;
  AnySubSelection = 0;
  SelectFacetsToDelete(a, removeA);
  SelectFacetsToDelete(b, removeB);
  if (turnOverB) TurnOverFacets(b);
  if (AnySubSelection != 0) DeleteSelectedBooleanFacets();
  else ClearSubSelection(false);
  SelectionMode = mode;
}

}  // namespace

void DeleteFacetsForUnion(int a, int b) { DeleteByMarks(a, b, Marked, Marked, false); }
// What stays of b is the part inside a, turned over so that it faces into the cavity it bounds in
// a.
void DeleteFacetsForDifference(int a, int b) { DeleteByMarks(a, b, Marked, NotMarked, true); }
void DeleteFacetsForIntersection(int a, int b) { DeleteByMarks(a, b, NotMarked, NotMarked, false); }

// Returns true only for exactly two selected plain meshes in the current group. After false, a and
// b may already hold objects and must not be used.
bool CheckBooleanOperands(int id, int& a, int& b) {
  a = b = 0;
  int count = 0;
  for (int position = 1; position <= ObjectCount; ++position) {
    const int o = ObjectTreeOrder[std::size_t(position)];
    if (o < 1 || o > ObjectCount || ObjectSelectedInGroup[o][CurrentObjectGroup] != 1) continue;
    if (!PlainMesh(o)) {
      ReportBooleanOperandInvalid();
      return false;
    }
    if (++count == 1) a = o;
    else b = o;
  }
  if (count != 2) return false;
  // The difference code takes b from a, so B minus A only swaps the operands. A minus B keeps tree
  // order; the other commands put the active object first. With objects 3 and 7 in tree order and
  // 7 active, a union gets a = 7, while A minus B gets a = 3.
  if (id == BMinusAId) std::swap(a, b);
  else if (id != AMinusBId && b == GroupActiveObject[std::size_t(CurrentObjectGroup)]) std::swap(a, b);
  return true;
}

bool ConfirmBooleanOperation(int a) {
  // The question must not hide behind an open render window.
  if (FormExists(RenderWindowNumber) && !FormIsMinimised(RenderWindowNumber)) ShowForm(RenderWindowNumber, ShowMinimised);
  LoadLanguageSection(198, 1, 1);
  // The text is built before the next load, which reuses LanguageTexts[1] for a button.
  const std::string text = "|" + LanguageTexts[1] + "\"" + ObjectName[a] + "\".";
  LoadLanguageSection(130, 1, 2);
  return AlertBox(text, {LanguageTexts[1], LanguageTexts[2]}, 1) == 1;
}

void RunBooleanCommand(int id) {
  if (id < JoinId || id > SplitId) return;
  const int objects = ObjectCount;
  BooleanRunning = 255;
  BooleanCutMade = 0;
  BooleanNestedOperands = 0;
  int a = 0, b = 0;
  bool go = CheckBooleanOperands(id, a, b);
  if (go && id != SplitId) go = ConfirmBooleanOperation(a);
  if (go) {
    if (id != JoinId) {
      FreeBoneListsOfSkin(a);
      FreeBoneListsOfSkin(b);
    }
    for (int o : {a, b}) {
      if (ObjectRecords[o].SubdivisionOn != 0) FreeSubdivisionCache(o);
      ObjectChanged[o] = 1;
    }
    const std::string title = GeneralTexts[std::size_t(UndoTitleOf(id))];
    if (id == JoinId) {
      RunBooleanJoin(a, b);
      RefreshAfterEdit();
      if (ObjectCount != objects) PushUndoStep(title);
    } else {
      OpenBooleanProgress(id, a, b);
      switch (id) {
        case UnionId: RunBooleanUnion(a, b); break;
        case IntersectionId: RunBooleanIntersection(a, b); break;
        case SplitId: RunBooleanSplit(a, b); break;
        default: RunBooleanDifference(a, b); break;
      }
      CloseBooleanProgress();
      const bool cancelled = BooleanCancelRequested != 0;
      // A changed object count is the sign that a result was made; the holes are then filled in
      // the group's active object.
      if (!cancelled && ObjectCount != objects) FillBooleanHoles(GroupActiveObject[std::size_t(CurrentObjectGroup)]);
      RefreshAfterEdit();
      // A split is judged by BooleanCutMade instead of the object count.
      const bool changed = id == SplitId ? BooleanCutMade != 0 : ObjectCount != objects;
      if (!cancelled && changed) PushUndoStep(title);
    }
    if (BooleanCancelRequested == 0) RefreshHierarchyBox();
  }
  // These resets also run when the operands or the question stopped the command. A cancel request
  // left set would make the next classification give up at once.
  BooleanRunning = 0;
  BooleanCancelRequested = 0;
  BooleanClosedBeforeCut[0] = BooleanClosedBeforeCut[1] = 0;
}

}  // namespace hv
