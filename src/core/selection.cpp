// Point and facet selection and the named selection groups.
//
// Contents: helpers / point and facet selection / creating groups / selecting
// members / storing into a group / deleting groups / pruning / joining
#include "core/selection.h"

#include <algorithm>

#include "core/hooks.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/state_owners.h"

namespace hv {

namespace {

// ---- Helpers -----------------------------------------------------------------

bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }
bool FacetMode() { return SelectionMode == 2; }
// Flag words of points and facets share one layout: bit 0 is the selected mark and bit g the
// membership of group g. The valid range for g is 0 to 31, since shifting a 32-bit word by 32 or
// more is undefined.
std::uint32_t Bit(int g) { return 1u << g; }
// A set bit g marks group g as a facet group, a clear one as a point group. Members of a facet
// group are held in the facet words, and the corner points carry the same bit as well.
bool IsFacetGroup(int object, int g) { return (ObjectGroupBits[object] & Bit(g)) != 0; }
int GroupCount(int object) { return ObjectRecords[object].NamedGroupCount; }

void SetBit(std::uint32_t& word, int g, bool on) { word = on ? (word | Bit(g)) : (word & ~Bit(g)); }

// Takes bit g out of the word: bits g+1..31 move down one place.
std::uint32_t WithoutBit(std::uint32_t word, int g) {
  // Bits below g stay where they are, and bit g itself is lost. With word 11010 in binary and g =
  // 2, low is 10, the upper part 11 moves to 1100 and the result is 1110: old groups 3 and 4 are
  // now 2 and 3.
  const std::uint32_t low = word & (Bit(g) - 1);
  // For g = 31 nothing lies above, and the shift by g + 1 would be an undefined shift by 32, so
  // the low part is the whole answer.
  return g >= 31 ? low : ((word >> (g + 1)) << g) | low;
}

// Keeps the rule that a selected facet has its three corners selected too. It only sets marks, so
// a caller that drops facets has to clear the corners first and then call this for the facets that
// remain.
void SelectCorners(int f) {
  PointFlags[FacetV1[f]] |= 1u;
  PointFlags[FacetV2[f]] |= 1u;
  PointFlags[FacetV3[f]] |= 1u;
}

void ClearPicks() {
  PickedPointId = PickedFacetId = 0;
  PickedGroupObject = PickedGroup = 0;
}

// The object the group commands act on: the active object, or in the bone
// mode the skin of an active bone.
int GroupCommandObject() {
  int object = GroupActiveObject[CurrentObjectGroup];
  if (!ValidObject(object)) return 0;
  // The skin replaces the bone only if its number is a valid object; otherwise the commands stay
  // with the bone itself. A result of 0 tells the callers that there is nothing to act on.
  if (CallBoneModeRunning() && ObjectRecords[object].BoneKind != 0 &&
      ValidObject(ObjectRecords[object].BoneSkin))
    object = ObjectRecords[object].BoneSkin;
  return object;
}

// Steps 1 to 5 of a group's removal, without the picks.
bool RemoveGroup(int object, int g) {
  // The old count n is kept for the whole removal, because the slot above the shifted groups is
  // cleared at the end and the count is lowered last.
  const int n = GroupCount(object);
  if (g < 1 || g > n) return false;
  if (IsFacetGroup(object, g))
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) FacetFlags[f] &= ~Bit(g);
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) PointFlags[p] &= ~Bit(g);
  // The owners' slots of the group (its material layers) follow first.
  const bool freed = RemoveOwnedGroupSlot(object, g, n);
  // Groups above g move down one number in every place that stores them: point words, facet words,
  // names, facet-group bits and UV bits. Missing one of these would attach data to the wrong
  // group. Bit 0 is untouched because g is at least 1.
  if (g < n) {
    for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p)
      PointFlags[p] = WithoutBit(PointFlags[p], g);
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f)
      FacetFlags[f] = WithoutBit(FacetFlags[f], g);
    auto& names = ObjectGroupNames[object];
    // Names are stored from index 0, so group l has its name at l - 1. Going upwards, each name is
    // moved out before its place is filled: removing 2 of 4 moves names 3 and 4 to places 2 and 3.
    for (int l = g; l <= n - 1; ++l) names[l - 1] = std::move(names[l]);
    ObjectGroupBits[object] = WithoutBit(ObjectGroupBits[object], g);
    ObjectUvFlags[object] = WithoutBit(ObjectUvFlags[object], g);
  }
  // When g is the last group the shift above is skipped, so these lines are what clears its bits
  // and name. After a shift they make sure that the vacated number n holds nothing.
  ObjectUvFlags[object] &= ~Bit(n);
  ObjectGroupBits[object] &= ~Bit(n);
  ObjectGroupNames[object][n - 1].clear();
  ObjectRecords[object].NamedGroupCount = static_cast<std::uint8_t>(n - 1);
  if (n - 1 == 1) ObjectFlagBits[object] &= static_cast<std::uint8_t>(~0x06u);
  // Passes on whether the owners gave something up, which DeleteSelectionGroup uses to decide on
  // reloading the texture maps.
  return freed;
}

}  // namespace

// ---- Point and facet selection -------------------------------------------------

void SelectOnlyObject(int a) {
  // The bound is the number of slots, not ObjectCount, so a slot above the current count is
  // accepted as well.
  if (a < 1 || a >= ObjectSlotCount) return;
  const int group = CurrentObjectGroup;
  for (int object = 1; object < a && object <= ObjectCount; ++object) {
    ObjectSelectedInGroup[object][group] = 0;
    ClearObjectSubSelection(object);
  }
  AnySubSelection = 0;
  ClearPicks();
  PickedLayerWords = {};
  ObjectSelectedInGroup[a][group] = 1;
  ObjectShownInGroup[a][group] = 1;
  GroupActiveObject[group] = a;
}

void ClearSubSelection(bool redraw) {
  // With the global flag down the objects are not scanned at all; only the picks are dropped.
  // Objects whose own flag is down are skipped too, so both flags must be kept true to the words.
  if (AnySubSelection == 1) {
    for (int object = 1; object <= ObjectCount; ++object) {
      if (ObjectHasSubSelection[object] != 1) continue;
      ClearObjectSubSelection(object);
      if (redraw) CallSetAxisViewportRedrawFlags(true);
      ModeRefreshRequest = 1;
    }
    AnySubSelection = 0;
  }
  ClearPicks();
  CallDropStaleLayerPick();
}

void ClearObjectSubSelection(int object) {
  if (object < 1 || object >= ObjectSlotCount) return;
  // Only bit 0 goes, so the group memberships in the higher bits survive a deselection.
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) PointFlags[p] &= ~1u;
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) FacetFlags[f] &= ~1u;
  ObjectHasSubSelection[object] = 0;
}

void ResetObjectSubSelection(int object) {
  if (object < 1 || object >= ObjectSlotCount) return;
  // The whole word is zeroed, which wipes group membership along with the selection. That is why
  // the group count and the names are reset here too, unlike in ClearObjectSubSelection.
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) PointFlags[p] = 0;
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) FacetFlags[f] = 0;
  ObjectHasSubSelection[object] = 0;
  ObjectRecords[object].NamedGroupCount = 0;
  ObjectFlagBits[object] &= static_cast<std::uint8_t>(~0x1Eu);
  ObjectGroupNames[object] = {};
}

// Only raises AnySubSelection and never lowers it. A caller that may have removed the last
// selection must set it to 0 first. The point and facet picks are dropped in either case.
void UpdateSubSelectionFlag() {
  PickedPointId = PickedFacetId = 0;
  for (int object = 1; object <= ObjectCount; ++object)
    if (ObjectHasSubSelection[object] == 1) {
      AnySubSelection = 1;
      return;
    }
}

// ---- Creating groups -------------------------------------------------------------

void CreateSelectionGroup() {
  bool limitReported = false;
  int made = 0;
  int madeObject = 0, madeGroup = 0;
  for (int i = 1; i <= ObjectCount && AnySubSelection; ++i) {
    if ((ObjectKind[i] != KindMesh && ObjectKind[i] != KindNurbsPatch) || ObjectHasSubSelection[i] != 1)
      continue;
    // The new group takes the next free number in each object, so one command can create group 2
    // in one object and group 5 in another.
    const int d = GroupCount(i) + 1;
    if (d > NamedGroupMax) {
      // The limit is reported once per command, however many objects have reached it; the
      // remaining objects still get their groups.
      if (!limitReported) CallReport(CoreReport::SelectionGroupLimit);
      limitReported = true;
      continue;
    }
    int k = 0, m = 0;
    if (FacetMode())
      for (int f = ObjectFirstFacet[i]; f <= ObjectLastFacet[i]; ++f) {
        const bool selected = FacetFlags[f] & 1u;
        // The bit is written for unselected elements as well, so a leftover bit d cannot make them
        // members. The selected mark itself stays.
        SetBit(FacetFlags[f], d, selected);
        k += selected;
      }
    for (int p = ObjectFirstPoint[i]; p <= ObjectLastPoint[i]; ++p) {
      const bool selected = PointFlags[p] & 1u;
      SetBit(PointFlags[p], d, selected);
      m += selected;
    }
    if (m == 0) {
      // No group: leave no member bits above the count behind.
      for (int f = ObjectFirstFacet[i]; f <= ObjectLastFacet[i]; ++f) FacetFlags[f] &= ~Bit(d);
      continue;
    }
    ObjectRecords[i].NamedGroupCount = static_cast<std::uint8_t>(d);
    SetBit(ObjectGroupBits[i], d, FacetMode());
    ObjectFlagBits[i] &= static_cast<std::uint8_t>(~0x02u);
    CallNameSelectionGroup(i, d, m, k, true);
    EmptyOwnedGroupSlot(i, d);
    if (FacetMode()) {
      const bool ownUv = ObjectUvFlags[i] & 1u;
      // A new facet group takes over the object's own UV state from bit 0. If that is set, the
      // members' six UV values are copied from the A set to the B set, so the group starts with
      // the object's mapping.
      SetBit(ObjectUvFlags[i], d, ownUv);
      if (ownUv)
        for (int f = ObjectFirstFacet[i]; f <= ObjectLastFacet[i]; ++f)
          if (FacetFlags[f] & Bit(d))
            for (int c = 0; c < 6; ++c) FacetUvB[c][f] = FacetUvA[c][f];
      ObjectChanged[i] = 1;
    }
    ++made;
    madeObject = i;
    madeGroup = d;
  }
  // The pick names a single group, so it is set only when exactly one object received one. With
  // several new groups the earlier pick remains.
  if (made == 1) {
    PickedGroupObject = madeObject;
    PickedGroup = madeGroup;
  }
  CallRefreshHierarchyBox();
  if (made > 0) {
    SceneModified = 0xff;
    CallPushUndoStep(CallGeneralText(49));
  }
}

// ---- Selecting members -------------------------------------------------------------

bool SelectGroupMembers(int object, int group, int operation) {
  // Operation 0 replaces the object's selection with the group, 1 takes the group out of it, and
  // any other value adds to it. The result tells whether anything changed.
  if (SelectionMode != 1 && SelectionMode != 2) return false;
  const int rule = CallGroupSelectionRule();
  if (rule == 0) return false;
  if (!ValidObject(object) || group < 1 || group > GroupCount(object)) return false;
  const int currentGroup = CurrentObjectGroup;
  // Rule 2 admits only a replacing facet selection on the active object. Under the other nonzero
  // rules the object must be selected in the current object group.
  if (rule == 2) {
    if (SelectionMode != 2 || operation != 0 || object != GroupActiveObject[currentGroup]) return false;
  } else if (ObjectSelectedInGroup[object][currentGroup] != 1) {
    return false;
  }

  const std::uint32_t bit = Bit(group);
  const int firstPoint = ObjectFirstPoint[object], lastPoint = ObjectLastPoint[object];
  const int firstFacet = ObjectFirstFacet[object], lastFacet = ObjectLastFacet[object];
  bool changed = false;
  // Clearing counts as a change by itself, so the flags are refreshed even if the group turns out
  // to have no members to select.
  if (operation == 0 && ObjectHasSubSelection[object]) {
    ClearObjectSubSelection(object);
    changed = true;
  }
  if (operation != 1) {
    bool added = false;
    if (!FacetMode()) {
      for (int p = firstPoint; p <= lastPoint; ++p)
        if ((PointFlags[p] & bit) && !(PointFlags[p] & 1u)) {
          PointFlags[p] |= 1u;
          added = true;
        }
    } else {
      for (int f = firstFacet; f <= lastFacet; ++f)
        if ((FacetFlags[f] & bit) && !(FacetFlags[f] & 1u)) {
          FacetFlags[f] |= 1u;
          SelectCorners(f);
          added = true;
        }
    }
    if (added) {
      ObjectHasSubSelection[object] = 1;
      // AnySubSelection still has its value from before the clearing above, so operation 0 is
      // tested separately. When adding to an existing selection the pick is left alone, as the
      // selection is then more than this one group.
      if (AnySubSelection == 0 || operation == 0) {
        PickedGroupObject = object;
        PickedGroup = group;
      }
      changed = true;
    }
  } else if (ObjectHasSubSelection[object]) {
    if (!FacetMode()) {
      bool othersLeft = false;
      for (int p = firstPoint; p <= lastPoint; ++p) {
        if (!(PointFlags[p] & 1u)) continue;
        if (PointFlags[p] & bit) {
          PointFlags[p] &= ~1u;
          changed = true;
        } else {
          othersLeft = true;
        }
      }
      if (!othersLeft) ObjectHasSubSelection[object] = 0;
    } else {
      bool othersLeft = false;
      for (int f = firstFacet; f <= lastFacet; ++f) {
        if (!(FacetFlags[f] & 1u)) continue;
        if (FacetFlags[f] & bit) {
          FacetFlags[f] &= ~1u;
          // Corners are cleared without asking whether a neighbouring facet still uses them; the
          // pass after this loop restores those.
          PointFlags[FacetV1[f]] &= ~1u;
          PointFlags[FacetV2[f]] &= ~1u;
          PointFlags[FacetV3[f]] &= ~1u;
          changed = true;
        } else {
          othersLeft = true;
        }
      }
      if (!othersLeft) {
        ObjectHasSubSelection[object] = 0;
      } else {
        // Corners shared with a deselected facet were cleared above.
        for (int f = firstFacet; f <= lastFacet; ++f)
          if (FacetFlags[f] & 1u) SelectCorners(f);
      }
    }
  }
  if (changed) {
    // Other objects may still have selections, so the flag is lowered and then worked out again
    // from all objects.
    AnySubSelection = 0;
    UpdateSubSelectionFlag();
  }
  return changed;
}

// ---- Storing into a group -------------------------------------------------------------

void SelectBoneSkinGroup(int n) {
  const int object = GroupCommandObject();
  if (object == 0 || n < 1) return;
  const bool facets = FacetMode();
  int c = 0;
  // n counts only groups of the kind that fits the selection mode. With group 1 of points and
  // groups 2 and 3 of facets, n = 2 in facet mode gives c = 3.
  for (int g = 1, seen = 0; g <= GroupCount(object); ++g)
    if (IsFacetGroup(object, g) == facets && ++seen == n) {
      c = g;
      break;
    }
  if (c == 0) return;  // no such group: nothing may be overwritten

  int k = 0, m = 0;
  if (facets)
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
      const bool selected = FacetFlags[f] & 1u;
      // The current selection replaces the membership instead of being added to it: former members
      // that are not selected leave the group.
      SetBit(FacetFlags[f], c, selected);
      k += selected;
    }
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) {
    const bool selected = PointFlags[p] & 1u;
    SetBit(PointFlags[p], c, selected);
    m += selected;
  }
  SetBit(ObjectGroupBits[object], c, facets);
  ObjectUvFlags[object] &= ~Bit(c);
  CallNameSelectionGroup(object, c, m, k, false);

  for (int other = 1; other <= ObjectCount; ++other)
    if (other != object && ObjectHasSubSelection[other]) ClearObjectSubSelection(other);
  PickedPointId = PickedFacetId = 0;
  PickedGroupObject = object;
  PickedGroup = c;
  if (facets) ObjectChanged[object] = 1;

  CallDrawHierarchyBox(1);
  CallSetAllViewportRedrawFlags(true);
  ModeRefreshRequest = 1;
  RefreshAfterEdit();
  SceneModified = 0xff;
  CallPushUndoStep(CallGeneralText(49));
}

// ---- Deleting groups -------------------------------------------------------------

void DeleteSelectionGroup(int g) {
  const int object = GroupCommandObject();
  if (object == 0 || g < 0 || g > GroupCount(object)) return;
  bool anyFreed = false;
  if (g == 0) {
    // Highest first, so that no renumbering touches a group still to go.
    for (int h = GroupCount(object); h >= 1; --h) {
      bool freed = false;
      RemoveGroupBits(object, h, freed);
      anyFreed = anyFreed || freed;
    }
  } else {
    RemoveGroupBits(object, g, anyFreed);
  }
  ObjectChanged[object] = 1;
  CallRefreshHierarchyBox();
  if (anyFreed) {
    CallPostPaintToShadedViewports();
    CallLoadSceneTextureMaps();
  }
  CallPushUndoStep(CallGeneralText(80));
}

void RemoveGroupBits(int object, int group, bool& freed) {
  freed = false;
  if (!ValidObject(object)) return;
  freed = RemoveGroup(object, group);
  PickedGroupObject = PickedGroup = 0;
  PickedLayerWords = {};
}

// ---- Pruning -------------------------------------------------------------

void PruneSelectionGroups(int object, bool check) {
  if (!ValidObject(object)) return;
  const int firstPoint = ObjectFirstPoint[object], lastPoint = ObjectLastPoint[object];
  const int firstFacet = ObjectFirstFacet[object], lastFacet = ObjectLastFacet[object];
  if (check && AnySubSelection) {
    bool found = false;
    if (SelectionMode == 1) {
      for (int p = firstPoint; p <= lastPoint && !found; ++p) found = PointFlags[p] & 1u;
    } else if (SelectionMode == 2) {
      for (int f = firstFacet; f <= lastFacet && !found; ++f) found = FacetFlags[f] & 1u;
      // Point marks are rebuilt from the facets, so points that no longer belong to a selected
      // facet lose their mark.
      for (int p = firstPoint; p <= lastPoint; ++p) PointFlags[p] &= ~1u;
      if (found)
        for (int f = firstFacet; f <= lastFacet; ++f)
          if (FacetFlags[f] & 1u) SelectCorners(f);
    }
    if (!found) {
      ObjectHasSubSelection[object] = 0;
      PickedPointId = PickedFacetId = 0;
      // Other objects may still hold selections of their own.
      AnySubSelection = 0;
      UpdateSubSelectionFlag();
    }
  }
  bool anyDeleted = false;
  // Going downwards is required here as well: a removal renumbers only higher groups, which have
  // already been examined.
  for (int g = GroupCount(object); g >= 1; --g) {
    const std::uint32_t bit = Bit(g);
    bool members = false;
    if (IsFacetGroup(object, g)) {
      for (int f = firstFacet; f <= lastFacet && !members; ++f) members = FacetFlags[f] & bit;
      // For a facet group the facets decide. Its point bits are cleared and set again from the
      // member facets, which removes marks from points that no member uses any more.
      for (int p = firstPoint; p <= lastPoint; ++p) PointFlags[p] &= ~bit;
      if (members)
        for (int f = firstFacet; f <= lastFacet; ++f)
          if (FacetFlags[f] & bit) {
            PointFlags[FacetV1[f]] |= bit;
            PointFlags[FacetV2[f]] |= bit;
            PointFlags[FacetV3[f]] |= bit;
          }
    } else {
      for (int p = firstPoint; p <= lastPoint && !members; ++p) members = PointFlags[p] & bit;
    }
    if (!members) {
      RemoveGroup(object, g);
      anyDeleted = true;
    }
  }
  if (anyDeleted) CallLoadSceneTextureMaps();
}

// ---- Joining -------------------------------------------------------------

void CopySelectionGroups(int target, int source) {
  if (!ValidObject(target) || !ValidObject(source) || target == source) return;
  const int n = GroupCount(source);
  if (n == 0) return;
  // Taken before the loop raises the target's count. It is the distance by which the source's
  // group numbers move: with c = 3, source group 2 becomes target group 5.
  const int c = GroupCount(target);
  bool dropped = false;
  for (int i = 1; i <= n; ++i) {
    const int count = GroupCount(target);
    if (count >= NamedGroupMax) {
      // Groups are appended in order, so once the target is full this and all later source groups
      // are dropped, along with their owned slots.
      DropOwnedGroupSlot(source, i);
      dropped = true;
      continue;
    }
    const int g = count + 1;
    ObjectRecords[target].NamedGroupCount = static_cast<std::uint8_t>(g);
    ObjectGroupNames[target][g - 1] = ObjectGroupNames[source][i - 1];
    SetBit(ObjectGroupBits[target], g, IsFacetGroup(source, i));
    EmptyOwnedGroupSlot(target, g);
    MoveOwnedGroupSlot(target, g, source, i);
    SetBit(ObjectUvFlags[target], g, (ObjectUvFlags[source] & Bit(i)) != 0);
  }
  for (int i = 1; i <= n; ++i) ObjectGroupNames[source][i - 1].clear();
  ObjectUvFlags[source] = 0;
  ObjectGroupBits[source] = 0;
  ObjectRecords[source].NamedGroupCount = 0;
  ObjectFlagBits[source] &= static_cast<std::uint8_t>(~0x06u);

  // The saved words keep bit 0; their group bits follow the groups to their
  // new numbers, and bits of dropped groups fall off the top.
  auto lift = [c](std::int32_t& saved) {
    const std::uint32_t w = static_cast<std::uint32_t>(saved);
    // With c = 3, a word of 5 (selected, member of group 2) gives 4 << 3 = 32, and with bit 0 put
    // back 33, which is bit 5. The test for 32 avoids an undefined shift.
    const std::uint32_t groups = c >= 32 ? 0u : ((w & ~1u) << c);
    saved = static_cast<std::int32_t>(groups | (w & 1u));
  };
  // Negative counts become 0 before the conversion to an unsigned size, where they would turn into
  // huge loop limits. The loops are also bounded by the sizes of the two lists.
  const std::size_t points = static_cast<std::size_t>(std::max(ObjectPointCount[source], 0));
  const std::size_t facets = static_cast<std::size_t>(std::max(ObjectFacetCount[source], 0));
  for (std::size_t i = 0; i < points && i < IndexList.size(); ++i) lift(IndexList[i]);
  for (std::size_t i = 0; i < facets && i < FacetRemap.size(); ++i) lift(FacetRemap[i]);

  JoinedOwnedGroupSlots(target, c);
  if (dropped) TextureMapsStale = 1;
}

}  // namespace hv
