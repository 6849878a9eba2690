// Copying, duplicating and deleting objects with every array and reference
// kept consistent.
//
// Contents: helpers / slots / names / redraw after an edit / removing
// objects / copying objects / duplicate and delete
#include "core/objects.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/particle_systems.h"
#include "core/hooks.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/state_owners.h"
#include "core/tree_rows.h"

namespace hv {

namespace {

// ---- Helpers -----------------------------------------------------------------

bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }
// Only the value 1 counts as set, so a moved slot holds 0 or 1 whatever its source held.
std::uint8_t AsGroupFlag(std::uint8_t value) { return value == 1 ? 1 : 0; }

// The kind is tested first, so CallIsAmbientLight is asked about lights only.
bool IsNeverCopied(int object) {
  return ObjectKind[object] > 221 || (ObjectKind[object] == KindLight && CallIsAmbientLight(object));
}

// Deselects the camera, the background and ambient lights, which neither
// duplicate nor delete touches.
void DeselectUncopiable() {
  // Only the current group is changed; in other groups these objects keep their selection.
  const int group = CurrentObjectGroup;
  for (int object = 1; object <= ObjectCount; ++object) {
    if (!IsNeverCopied(object)) continue;
    ObjectSelectedInGroup[object][group] = 0;
    if (GroupActiveObject[group] == object) GroupActiveObject[group] = 0;
  }
}

// Under ContextMenuObjectOnly: the active object alone is selected, with the
// fire child that follows a fire object.
void SelectActiveObjectOnly() {
  const int group = CurrentObjectGroup;
  const int active = GroupActiveObject[group];
  for (int object = 1; object <= ObjectCount; ++object)
    if (object != active) ObjectSelectedInGroup[object][group] = 0;
  // Without a valid active object the loop above has emptied the selection, and the caller then
  // finds nothing to copy or delete.
  if (!ValidObject(active) || !ObjectRecords[active].FireObject) return;
  const int position = ListPositionOfObject(active);
  if (position < 1 || position >= ObjectCount) return;
  const int next = ObjectTreeOrder[position + 1];
  if (ObjectTreeDepth[0][position + 1] == ObjectTreeDepth[0][position] + 1 &&
      ValidObject(next) && ObjectRecords[next].IsFireChild)
    ObjectSelectedInGroup[next][group] = 1;
}

// Empties the bounds accumulator of core/bounds.h before a run of points.
void ResetObjectBounds() {
  // The minimum starts at the upper limit and the maximum at the lower one, so the first point
  // replaces both.
  ObjectBoundsMinX = ObjectBoundsMinY = ObjectBoundsMinZ = WorldLimit;
  ObjectBoundsMaxX = ObjectBoundsMaxY = ObjectBoundsMaxZ = -WorldLimit;
}

// Moves everything a slot owns from one slot to a lower one.
void MoveSlot(int from, int to) {
  // Point and facet ranges are not moved here; RemoveObjectsReferences copies them itself before
  // the call. It visits slots in rising order, so the slot at `to` has already been moved away or
  // belongs to a removed object.
  ObjectKind[to] = ObjectKind[from];
  ObjectName[to] = std::move(ObjectName[from]);
  ObjectRecords[to] = ObjectRecords[from];
  ObjectRowLength[to] = ObjectRowLength[from];
  ObjectAnchorTexts[to] = std::move(ObjectAnchorTexts[from]);
  ObjectUvFlags[to] = ObjectUvFlags[from];
  ObjectOpen[to] = ObjectOpen[from];
  ObjectFlagBits[to] = ObjectFlagBits[from];
  ObjectGroupNames[to] = std::move(ObjectGroupNames[from]);
  ObjectGroupBits[to] = ObjectGroupBits[from];
  ObjectHasSubSelection[to] = ObjectHasSubSelection[from];
  ObjectChanged[to] = ObjectChanged[from];
  ObjectDeform[to] = ObjectDeform[from];
  ObjectNurbs[to] = ObjectNurbs[from];
  ObjectColourMap[to] = ObjectColourMap[from];
  ObjectJointAngles[to] = ObjectJointAngles[from];
  ObjectJointLimits[to] = ObjectJointLimits[from];
  ObjectKinLock[to] = ObjectKinLock[from];
  ObjectIsParticleInstance[to] = ObjectIsParticleInstance[from];
  ObjectWorkList[to] = ObjectWorkList[from];
  ObjectAxisFrame[to] = ObjectAxisFrame[from];
  ObjectAxisFrameDisplay[to] = ObjectAxisFrameDisplay[from];
  ObjectAxisFrame0[to] = ObjectAxisFrame0[from];
  ObjectOwnAxis[to] = ObjectOwnAxis[from];
  ObjectOwnAxis0[to] = ObjectOwnAxis0[from];
  ObjectRestAxisFrame[to] = ObjectRestAxisFrame[from];
  ObjectRestAxisFrame0[to] = ObjectRestAxisFrame0[from];
  ObjectCentre[to] = ObjectCentre[from];
  ObjectCentreDisplay[to] = ObjectCentreDisplay[from];
  ObjectCentre0[to] = ObjectCentre0[from];
  ObjectBox[to] = ObjectBox[from];
  ObjectBoxDisplay[to] = ObjectBoxDisplay[from];
  ObjectBoxFrame[to] = ObjectBoxFrame[from];
  ObjectBoxFrameDisplay[to] = ObjectBoxFrameDisplay[from];
  ObjectBoxFrame0[to] = ObjectBoxFrame0[from];
  for (int g = 1; g <= ObjectGroupCount; ++g) {
    ObjectShownInGroup[to][g] = AsGroupFlag(ObjectShownInGroup[from][g]);
    ObjectSelectedInGroup[to][g] = AsGroupFlag(ObjectSelectedInGroup[from][g]);
  }
  // The key tables count from 0, so object n has its keys at index n - 1.
  if (from - 1 <= KeyObjectIndexMax && to >= 1) {
    for (int track = 0; track < TrackCount; ++track) KeyCount[track][to - 1] = KeyCount[track][from - 1];
    // The tracks pass through a local value, so no reference from the first KeyTracksOf call is in
    // use while the second one runs.
    ObjectKeyTracks moved = std::move(KeyTracksOf(from - 1));
    KeyTracksOf(to - 1) = std::move(moved);
  }
  MoveOwnedSlot(from, to);
  // The source slot keeps no handle to what moved.
  ObjectRecords[from].BonePointList = 0;
}

}  // namespace

// ---- Slots -------------------------------------------------------------------

void ResetObjectSlot(int slot) {
  // Slot 0 is accepted and cleared like the others, except that it has no entry in the key tables.
  if (slot < 0 || slot >= ObjectSlotCount) return;
  NoteObjectSlotUsed(slot);
  ObjectKind[slot] = 0;
  ObjectName[slot].clear();
  ObjectRecords[slot] = ObjectRecord{};
  ObjectRowLength[slot] = 0;
  ObjectAnchorTexts[slot] = {};
  ObjectUvFlags[slot] = 0;
  ObjectOpen[slot] = 0;
  ObjectFlagBits[slot] = 0;
  ObjectGroupNames[slot] = {};
  ObjectGroupBits[slot] = 0;
  ObjectHasSubSelection[slot] = 0;
  ObjectChanged[slot] = 0;
  ObjectDeform[slot] = ObjectDeformRecord{};
  ObjectNurbs[slot] = ObjectNurbsRecord{};
  ObjectColourMap[slot] = {};
  ObjectJointAngles[slot] = {};
  // Three pairs of lower and upper limit. Unlike the angles they do not start at zero, because
  // that would leave the joint no range to turn in.
  ObjectJointLimits[slot] = {-180, 180, -180, 180, -180, 180};
  ObjectKinLock[slot] = 0;
  ObjectIsParticleInstance[slot] = 0;
  ObjectWorkList[slot] = 0;
  ObjectPointCount[slot] = ObjectFirstPoint[slot] = ObjectLastPoint[slot] = 0;
  ObjectFacetCount[slot] = ObjectFirstFacet[slot] = ObjectLastFacet[slot] = 0;
  ObjectAxisFrame[slot] = ObjectAxisFrameDisplay[slot] = ObjectAxisFrame0[slot] = {};
  ObjectOwnAxis[slot] = ObjectOwnAxis0[slot] = {};
  ObjectRestAxisFrame[slot] = ObjectRestAxisFrame0[slot] = {};
  ObjectCentre[slot] = ObjectCentreDisplay[slot] = ObjectCentre0[slot] = {};
  ObjectBox[slot] = ObjectBoxDisplay[slot] = {};
  ObjectBoxFrame[slot] = ObjectBoxFrameDisplay[slot] = ObjectBoxFrame0[slot] = ObjectBoxFrameRender[slot] = {};
  ObjectShownInGroup[slot] = {};
  ObjectSelectedInGroup[slot] = {};
  if (slot >= 1 && slot - 1 <= KeyObjectIndexMax) {
    for (int track = 0; track < TrackCount; ++track) KeyCount[track][slot - 1] = 0;
    // Tracks are replaced only where the store already reaches this object, so a reset never makes
    // the store grow.
    if (static_cast<std::size_t>(slot - 1) < KeyStore.size()) KeyStore[slot - 1] = ObjectKeyTracks{};
  }
  ResetOwnedSlot(slot);
}

void ResetSceneForRead() {
  PickedPointId = PickedFacetId = 0;
  // Like the slots, the hierarchy rows and key counts are cleared as far as
  // the old scene used them (a row or key count per object), not over the
  // whole table: a small scene's reset stays cheap.
  const int used = UsedObjectSlots();
  // The count is read once before the loop, because ResetObjectSlot notes each slot it clears as
  // used. For the same reason the high-water mark goes back to zero only after the loop.
  for (int slot = used; slot >= 0; --slot) ResetObjectSlot(slot);
  ObjectCount = 0;
  ObjectSlotHighWater = 0;
  CurrentCamera = 0;
  AnySubSelection = 0;
  TreeBlockCount = 0;
  BackupTreeCount = 0;
  const auto clearUsed = [used](auto& table, auto empty) {
    // Entries 0 to `used` are cleared, hence the + 1, but never more than the table holds.
    std::fill_n(table.begin(), std::min<std::size_t>(table.size(), std::size_t(used) + 1), empty);
  };
  clearUsed(ObjectTreeOrder, std::int16_t{0});
  for (auto& row : ObjectTreeDepth) clearUsed(row, std::int16_t{0});
  clearUsed(ObjectTreeExpand, std::array<std::uint8_t, 5>{});
  GroupActiveObject.fill(0);
  for (auto& counts : KeyCount) clearUsed(counts, std::int16_t{0});
}

void ResetSceneForProject() { CurrentObjectGroup = 1; }

// ---- Names -------------------------------------------------------------------

namespace {

// "Box12" gives "Box", and a name made of digits alone gives an empty stem. The result points into
// `name`, so it must be copied if it is to outlive that string.
std::string_view NameStem(const std::string& name) {
  std::size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  return std::string_view(name).substr(0, end);
}

}  // namespace

std::string MakeUniqueName(const std::string& name, const std::vector<std::string>& names) {
  UniqueNames set;
  for (const std::string& taken : names) set.Add(taken);
  return set.Make(name);
}

std::string UniqueNames::Make(const std::string& name) {
  // A free name comes back unchanged. Make does not add its result to the set: the caller must do
  // that before the next request, or the same name may be handed out twice.
  if (!Contains(name)) return name;
  const std::string stem(NameStem(name));
  // Names are only ever added, so a number found taken stays taken and the
  // search may continue from the last number handed out for the stem.
  int& number = nextNumber_[stem];
  // Numbering starts at 1. With "Box" and "Box1" taken, a request for "Box" tries "Box1" and
  // returns "Box2"; the stem then remembers 2, so the next search starts there.
  if (number < 1) number = 1;
  std::string candidate;
  for (;; ++number) {
    candidate = stem + std::to_string(number);
    if (!Contains(candidate)) return candidate;
  }
}

// ---- Redraw after an edit --------------------------------------------------

void RefreshAfterEdit() {
  // The flags are set first, so that the closing redraw finds every viewport marked.
  CallSetAllViewportRedrawFlags(true);
  CallRefreshRunningMode();
  CallRedrawAllViewports();
}

// ---- Removing objects ------------------------------------------------------

void RemoveObjectReferences(int n) { RemoveObjectsReferences({n}); }

// Removes a whole set of objects in one run: references are renumbered first, then geometry moves
// down, then the slots, and the slots left over at the top are reset. On entry ObjectCount must
// still include the objects being removed, since validity and new numbers are measured against it.
// Removing 2 and 4 out of 5 turns object 3 into 2 and object 5 into 3.
void RemoveObjectsReferences(std::vector<int> objects) {
  std::sort(objects.begin(), objects.end());
  objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
  objects.erase(std::remove_if(objects.begin(), objects.end(), [](int o) { return !ValidObject(o); }),
                objects.end());
  if (objects.empty()) return;
  const int count = ObjectCount;
  const ObjectRenumbering renumber(objects, count);

  // References the owners keep (lights, particles, depth of field, bones
  // of removed skins), then the blocks of the removed objects.
  RenumberOwnedReferences(renumber);
  CurrentCamera = static_cast<std::int16_t>(renumber.Lower(CurrentCamera));
  // No slot has moved yet, so the old numbers still find the right blocks.
  for (int n : objects) ReleaseOwnedSlot(n);
  for (int object = 1; object <= count; ++object) {
    if (renumber.Removed(object)) continue;
    ObjectRecord& record = ObjectRecords[object];
    record.AimTarget = renumber.Fix(record.AimTarget);
    if (record.TextureReferenceObject != 0) record.TextureReferenceObject = renumber.Fix(record.TextureReferenceObject);
    if (record.BoneSkin != 0) record.BoneSkin = renumber.Fix(record.BoneSkin);
    if (record.SourceObject != 0) record.SourceObject = renumber.Fix(record.SourceObject);
  }
  for (int g = 1; g <= ObjectGroupCount; ++g) GroupActiveObject[g] = renumber.Fix(GroupActiveObject[g]);
  // Removal is tested with the old number, so this has to come before the number itself is fixed.
  if (renumber.Removed(PickedGroupObject)) PickedGroup = 0;
  PickedGroupObject = renumber.Fix(PickedGroupObject);
  if (renumber.Removed(PickedLayerWords[0])) PickedLayerWords = {};
  else PickedLayerWords[0] = renumber.Fix(PickedLayerWords[0]);

  // Geometry: one pass over the points and facets of the objects that stay.
  int nextPoint = 1, nextFacet = 1;
  for (int object = 1; object <= count; ++object) {
    if (renumber.Removed(object)) continue;
    const int firstPoint = ObjectFirstPoint[object];
    // The shift is the number of points removed before this object. If 8 points went and the
    // object began at 13, nextPoint is 5 and point 13 moves to 5. Copying upwards is right because
    // each target lies below its source, so no unread point is overwritten.
    const int pointShift = firstPoint - nextPoint;
    if (pointShift != 0)
      for (int p = firstPoint; p <= ObjectLastPoint[object]; ++p) {
        const int q = p - pointShift;
        PointX[q] = PointX[p];
        PointY[q] = PointY[p];
        PointZ[q] = PointZ[p];
        PointFrame0X[q] = PointFrame0X[p];
        PointFrame0Y[q] = PointFrame0Y[p];
        PointFrame0Z[q] = PointFrame0Z[p];
        PointDisplayX[q] = PointDisplayX[p];
        PointDisplayY[q] = PointDisplayY[p];
        PointDisplayZ[q] = PointDisplayZ[p];
        PointFlags[q] = PointFlags[p];
      }
    const int firstFacet = ObjectFirstFacet[object];
    const int facetShift = firstFacet - nextFacet;
    // Facets hold global point numbers, so they are rewritten even when only the points have
    // shifted; g then equals f and just the three corners change.
    if (pointShift != 0 || facetShift != 0)
      for (int f = firstFacet; f <= ObjectLastFacet[object]; ++f) {
        const int g = f - facetShift;
        FacetV1[g] = FacetV1[f] - pointShift;
        FacetV2[g] = FacetV2[f] - pointShift;
        FacetV3[g] = FacetV3[f] - pointShift;
        FacetEdgeLines[g] = FacetEdgeLines[f];
        FacetSmoothOff[g] = FacetSmoothOff[f];
        FacetFlags[g] = FacetFlags[f];
        for (int k = 0; k < 6; ++k) {
          FacetUvA[k][g] = FacetUvA[k][f];
          FacetUvB[k][g] = FacetUvB[k][f];
        }
      }
    ObjectFirstPoint[object] = nextPoint;
    // An object without points gets a last index one below its first, so loops over its range do
    // not run. The new ranges are still stored under the old object number; the next pass carries
    // them down.
    ObjectLastPoint[object] = nextPoint + ObjectPointCount[object] - 1;
    ObjectFirstFacet[object] = nextFacet;
    ObjectLastFacet[object] = nextFacet + ObjectFacetCount[object] - 1;
    nextPoint += ObjectPointCount[object];
    nextFacet += ObjectFacetCount[object];
  }

  // Per-object arrays: one pass, each object moving down once.
  for (int object = 1, to = 1; object <= count; ++object) {
    if (renumber.Removed(object)) continue;
    // Objects below the first removed one keep their number and need no move.
    if (to != object) {
      ObjectPointCount[to] = ObjectPointCount[object];
      ObjectFirstPoint[to] = ObjectFirstPoint[object];
      ObjectLastPoint[to] = ObjectLastPoint[object];
      ObjectFacetCount[to] = ObjectFacetCount[object];
      ObjectFirstFacet[to] = ObjectFirstFacet[object];
      ObjectLastFacet[to] = ObjectLastFacet[object];
      MoveSlot(object, to);
    }
    ++to;
  }
  const int remaining = count - renumber.Count();
  // Each slot above the new count was either removed or has moved down, so what it holds is a
  // leftover that the next object created there must not inherit.
  for (int slot = remaining + 1; slot <= count; ++slot) ResetObjectSlot(slot);
  ObjectCount = remaining;
}

// ---- Copying objects -------------------------------------------------------

namespace {

// The run's name set while DuplicateOrDeleteSelected copies; CopyObject
// builds its own otherwise.
UniqueNames* RunNames = nullptr;

template <class Key>
void CopyTrack(std::vector<Key>& to, const std::vector<Key>& from, int count) {
  // A track keeps one entry more than its key count, so count 3 gives 4 entries. A source with
  // fewer is filled up with default keys, and a negative count is treated as 0.
  const std::size_t keys = static_cast<std::size_t>(std::max(count, 0)) + 1;
  to.assign(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(std::min(keys, from.size())));
  to.resize(keys);
}

}  // namespace

void CopyObjectKeys(int target, int source) {
  if (target < 1 || source < 1 || target - 1 > KeyObjectIndexMax || source - 1 > KeyObjectIndexMax) return;
  const int t = target - 1, s = source - 1;
  for (int track = 0; track < TrackCount; ++track) KeyCount[track][t] = KeyCount[track][s];
  // This is a copy rather than a reference, so the source tracks stay valid whatever the next
  // KeyTracksOf call does to the store.
  const ObjectKeyTracks from = KeyTracksOf(s);
  ObjectKeyTracks& to = KeyTracksOf(t);
  // The indices 0 to 6 tie each vector to its row in KeyCount; a changed order would cut tracks to
  // the wrong length.
  CopyTrack(to.Position, from.Position, KeyCount[0][t]);
  CopyTrack(to.Rotation, from.Rotation, KeyCount[1][t]);
  CopyTrack(to.Scale, from.Scale, KeyCount[2][t]);
  CopyTrack(to.Kind, from.Kind, KeyCount[3][t]);
  CopyTrack(to.OnOff, from.OnOff, KeyCount[4][t]);
  CopyTrack(to.Deform, from.Deform, KeyCount[5][t]);
  CopyTrack(to.LayerMask, from.LayerMask, KeyCount[6][t]);
}

// Appends a copy of one object in slot ObjectCount + 1, with its points and facets directly after
// those of the last object. DuplicateMirrorMode selects how the coordinates are carried over. The
// hierarchy row, the group visibility and the selection are not set here; DuplicateSelected does
// that for its copies. A false return means that no slot was added.
bool CopyObject(int baseCount, int copyCount, int source, double centreX, double centreY,
                double centreZ, double offsetX, double offsetY, bool copyGeometry,
                bool withoutFlags) {
  if (!ValidObject(source)) return false;
  if (ObjectCount >= MaxObjectCount) {
    CallReport(CoreReport::OutOfMemory);
    return false;
  }
  const int s = source;
  const int c = ObjectCount + 1;
  const int pointCount = ObjectPointCount[s];
  const int facetCount = ObjectFacetCount[s];
  // Callers reserve room first; a copy that would not fit is refused rather
  // than written past the arrays.
  const int firstPoint = ObjectLastPoint[c - 1] + 1;
  const int firstFacet = ObjectLastFacet[c - 1] + 1;
  if ((firstPoint + pointCount - 1 > PointCapacity() || firstFacet + facetCount - 1 > FacetCapacity()) &&
      !EnsureGeometryCapacity(pointCount, facetCount)) {
    CallReport(CoreReport::OutOfMemory);
    return false;
  }

  // Fire objects and their children are never mirrored; they are copied as in mode 0. The global
  // is changed along with the local mode and put back just before the final return, so a return
  // added in between would have to restore it too.
  const std::int16_t savedMode = DuplicateMirrorMode;
  if ((ObjectRecords[s].FireObject || ObjectRecords[s].IsFireChild) &&
      (DuplicateMirrorMode == 1 || DuplicateMirrorMode == 2))
    DuplicateMirrorMode = 0;
  const int mode = DuplicateMirrorMode;

  // The reset comes first, so that whatever is not copied below holds its default and not the
  // remains of an earlier object.
  ResetObjectSlot(c);
  ObjectCount = c;
  ObjectChanged[c] = 1;

  // Ranges.
  ObjectPointCount[c] = pointCount;
  ObjectFirstPoint[c] = firstPoint;
  ObjectLastPoint[c] = firstPoint + pointCount - 1;
  ObjectFacetCount[c] = facetCount;
  ObjectFirstFacet[c] = firstFacet;
  ObjectLastFacet[c] = firstFacet + facetCount - 1;
  // Added to a point number of the source, d gives the matching one of the copy: with ranges
  // starting at 5 and 21, d is 16 and point 7 becomes 23.
  const int d = firstPoint - ObjectFirstPoint[s];

  // How a frame-0 coordinate of the source lands in the copy.
  auto place = [&](Coords3 v) {
    // With centreY 10 and offsetY 0, mode 1 takes y = 13 to 20 - 13 = 7, as far below the centre
    // as it was above.
    if (mode == 0) v[0] += offsetX;
    else if (mode == 1) v[1] = offsetY + 2 * centreY - v[1];
    else if (mode == 2) v[0] = offsetX + 2 * centreX - v[0];
    return v;
  };

  // Frame-0 points; the current and display points start from them until
  // the frame is evaluated.
  for (int i = 0; i < pointCount; ++i) {
    const int from = ObjectFirstPoint[s] + i;
    const int to = firstPoint + i;
    if (mode == 3) {
      PointFrame0X[to] = PointDisplayX[from];
      PointFrame0Y[to] = PointDisplayY[from];
      PointFrame0Z[to] = PointDisplayZ[from];
    } else if (copyGeometry) {
      const Coords3 v = place({PointFrame0X[from], PointFrame0Y[from], PointFrame0Z[from]});
      PointFrame0X[to] = v[0];
      PointFrame0Y[to] = v[1];
      PointFrame0Z[to] = v[2];
    }
    // Outside mode 3 and without copyGeometry no coordinates are written; the point range is only
    // reserved and the flags are set.
    if (mode == 3 || copyGeometry) {
      PointX[to] = PointDisplayX[to] = PointFrame0X[to];
      PointY[to] = PointDisplayY[to] = PointFrame0Y[to];
      PointZ[to] = PointDisplayZ[to] = PointFrame0Z[to];
    }
    PointFlags[to] = withoutFlags ? 0 : PointFlags[from];
  }

  // Name, row length, anchors.
  if (RunNames) {
    // Each new name joins the run's set at once, so two copies of the same source get different
    // names without the set being built again for each.
    ObjectName[c] = RunNames->Make(ObjectName[s]);
    RunNames->Add(ObjectName[c]);
  } else {
    UniqueNames names;
    for (int object = 1; object < c; ++object) names.Add(ObjectName[object]);
    ObjectName[c] = names.Make(ObjectName[s]);
  }
  ObjectRowLength[c] = ObjectRowLength[s];
  ObjectAnchorTexts[c] = ObjectAnchorTexts[s];

  // Facets; a mirrored copy runs the other way round.
  const bool mirrored = mode == 1 || mode == 2;
  for (int i = 0; i < facetCount; ++i) {
    const int from = ObjectFirstFacet[s] + i;
    const int to = firstFacet + i;
    if (!mirrored) {
      FacetV1[to] = FacetV1[from] + d;
      FacetV2[to] = FacetV2[from] + d;
      FacetV3[to] = FacetV3[from] + d;
      FacetEdgeLines[to] = FacetEdgeLines[from];
      for (int k = 0; k < 6; ++k) {
        FacetUvA[k][to] = FacetUvA[k][from];
        FacetUvB[k][to] = FacetUvB[k][from];
      }
    } else {
      // Mirroring alone would reverse the winding and turn the facets inside out; swapping the
      // first and third corner turns them back.
      FacetV1[to] = FacetV3[from] + d;
      FacetV2[to] = FacetV2[from] + d;
      FacetV3[to] = FacetV1[from] + d;
      FacetEdgeLines[to] = ReversedEdgeBits(FacetEdgeLines[from]);
      // The six values are three pairs, one per corner. Entries 0 and 1 trade places with 4 and 5
      // while 2 and 3 stay, which keeps the texture coordinates with their corners after the swap
      // above.
      static const int kCornerSwap[6] = {4, 5, 2, 3, 0, 1};
      for (int k = 0; k < 6; ++k) {
        FacetUvA[k][to] = FacetUvA[kCornerSwap[k]][from];
        FacetUvB[k][to] = FacetUvB[kCornerSwap[k]][from];
      }
    }
    FacetSmoothOff[to] = FacetSmoothOff[from];
    FacetFlags[to] = withoutFlags ? 0 : FacetFlags[from];
  }
  ObjectUvFlags[c] = ObjectUvFlags[s];

  // Centre, joints, box frame, axis frames (frame 0).
  if (mode == 3) ObjectCentre0[c] = ObjectCentreDisplay[s];
  else if (copyGeometry) ObjectCentre0[c] = place(ObjectCentre0[s]);
  // With withoutFlags the copy keeps the joint defaults that ResetObjectSlot gave it.
  if (!withoutFlags) {
    ObjectJointAngles[c] = ObjectJointAngles[s];
    ObjectJointLimits[c] = ObjectJointLimits[s];
    ObjectKinLock[c] = ObjectKinLock[s];
  }
  if (mode == 3) {
    ObjectBoxFrame0[c] = ObjectBoxFrameDisplay[s];
  } else if (copyGeometry) {
    BoxFrame box = ObjectBoxFrame0[s];
    box[0] = place(box[0]);
    // `flipped` is the index of the mirrored coordinate, or -1 for none. Row 0 of the box frame is
    // a position and goes through place; rows 1 to 3 are directions, so only the sign of the
    // mirrored component changes.
    const int flipped = mode == 1 ? 1 : mode == 2 ? 0 : -1;
    if (flipped >= 0)
      for (int v = 1; v <= 3; ++v) box[v][flipped] = -box[v][flipped];
    ObjectBoxFrame0[c] = box;
  }
  if (mode == 3) {
    ObjectAxisFrame0[c] = ObjectAxisFrameDisplay[s];
    ObjectOwnAxis0[c] = ObjectAxisFrameDisplay[s];
    ObjectRestAxisFrame0[c] = ObjectRestAxisFrame[s];
  } else if (copyGeometry) {
    // Mirrored copies move both frames so that the origin lands on its
    // mirror image; the axes keep their directions.
    Coords3 shift{};
    // The shift matches what place does to a point at the origin: for y = 13, centreY 10 and
    // offsetY 0 it is -6, which lands the origin on 7.
    const Coords3& origin = ObjectAxisFrame0[s][6];
    if (mode == 0) shift[0] = offsetX;
    else if (mode == 1) shift[1] = offsetY - 2 * (origin[1] - centreY);
    else if (mode == 2) shift[0] = offsetX - 2 * (origin[0] - centreX);
    // The rest frame moves with them, so that the copied keys place the
    // copy where it was put rather than onto its source.
    AxisFrame axis = ObjectAxisFrame0[s], own = ObjectOwnAxis0[s], rest = ObjectRestAxisFrame0[s];
    for (int k = 0; k < 7; ++k)
      for (int a = 0; a < 3; ++a) {
        axis[k][a] += shift[a];
        own[k][a] += shift[a];
        rest[k][a] += shift[a];
      }
    ObjectAxisFrame0[c] = axis;
    ObjectOwnAxis0[c] = own;
    ObjectRestAxisFrame0[c] = rest;
  }
  if (mode == 3 || copyGeometry) {
    // As with the points, the current and display values start from frame 0 until the frame is
    // evaluated.
    ObjectCentre[c] = ObjectCentreDisplay[c] = ObjectCentre0[c];
    ObjectBoxFrame[c] = ObjectBoxFrameDisplay[c] = ObjectBoxFrame0[c];
    ObjectAxisFrame[c] = ObjectAxisFrameDisplay[c] = ObjectAxisFrame0[c];
    ObjectOwnAxis[c] = ObjectOwnAxis0[c];
    ObjectRestAxisFrame[c] = ObjectRestAxisFrame0[c];
  }

  ObjectOpen[c] = ObjectOpen[s];

  // Deformer, record, colour map, groups.
  ObjectDeform[c] = ObjectDeform[s];
  if (mode == 3) {
    // The displayed points already contain the deformation, so its amounts go back to neutral;
    // otherwise it would be applied a second time.
    ObjectDeform[c].BendScale = 0;
    ObjectDeform[c].TwistAngle = 0;
    ObjectDeform[c].CurveScale = 1.0f;
  }
  ObjectRecords[c] = ObjectRecords[s];
  // The cache count describes the source, so the copy starts with none.
  ObjectRecords[c].SubdivisionCachedLevels = 0;
  ObjectRecords[c].BonePointList = 0;  // never share the source's block
  ObjectColourMap[c] = ObjectColourMap[s];
  ObjectGroupNames[c] = ObjectGroupNames[s];
  ObjectGroupBits[c] = ObjectGroupBits[s];
  ObjectFlagBits[c] = ObjectRecords[c].NamedGroupCount > 1 ? 0x06 : 0;
  ObjectHasSubSelection[c] = ObjectHasSubSelection[s];

  ObjectNurbs[c] = ObjectNurbs[s];
  ObjectKind[c] = ObjectKind[s];

  // Keys: the displayed shape starts clean tracks (the animation owner
  // builds them from the copy's state).
  if (mode == 3) {
    ObjectRecords[c].ShownTrackCount = 0;
    ObjectRecords[c].ShownTrackMask = 0;
    ObjectRecords[c].SelectedTrackMask = 0;
  } else if (copyGeometry) {
    // In the remaining case, no mode 3 and no copyGeometry, no keys are copied and the zero counts
    // from the reset stand.
    CopyObjectKeys(c, s);
  }

  // What the owners keep per object: light data, material layers, bones.
  SlotCopy copy;
  // The owners come last, when the copy's kind, record and ranges are in place for them to read.
  // Mode carries the value after the fire rule, not the one the caller had set.
  copy.Source = s;
  copy.Target = c;
  copy.Mode = mode;
  copy.CentreX = centreX;
  copy.CentreY = centreY;
  copy.CentreZ = centreZ;
  copy.OffsetX = offsetX;
  copy.OffsetY = offsetY;
  copy.CopyGeometry = copyGeometry;
  copy.WithoutFlags = withoutFlags;
  copy.BaseCount = baseCount;
  copy.CopyCount = copyCount;
  CopyOwnedSlot(copy);
  DuplicateMirrorMode = savedMode;
  return true;
}

// ---- Duplicate and delete --------------------------------------------------

namespace {

// Copies the selected objects in hierarchy order. The rows are first backed up and cut down to the
// selected objects, then room for all copies is reserved, and only then does copying start. The
// n-th copy takes the n-th row left in the backup, so both have to follow the same order.
void DuplicateSelected() {
  const int group = CurrentObjectGroup;
  PickedPointId = PickedFacetId = 0;

  // The copy list, in hierarchy order.
  const int before = ObjectCount;
  int listed = 0;
  auto list = [&](int object) { ObjectWorkList[++listed] = static_cast<std::int16_t>(object); };
  if (ContextMenuObjectOnly) SelectActiveObjectOnly();
  for (int p = 1; p <= before; ++p)
    if (ObjectSelectedInGroup[ObjectTreeOrder[p]][group] == 1) list(ObjectTreeOrder[p]);
  if (listed == 0) return;
  if (!EnsureKeyCapacity(before + listed, static_cast<std::int16_t>(KeyCapacity - 1), 29, false)) return;

  // The hierarchy of the selected objects alone gives the copies' rows.
  for (int p = 1; p <= before && p <= BackupPositionMax; ++p) {
    BackupTreeOrder[p] = ObjectTreeOrder[p];
    BackupTreeDepth[0][p] = ObjectTreeDepth[0][p];
    BackupTreeDepth[1][p] = ObjectTreeDepth[1][p];
    BackupTreeExpand[p] = ObjectTreeExpand[p];
  }
  BackupTreeCount = std::min(before, BackupPositionMax);
  // Removing a backup row moves the later ones, so each unselected object is searched for again by
  // its number.
  for (int object = before; object >= 1; --object) {
    if (ObjectSelectedInGroup[object][group] == 1) continue;
    for (int p = 1; p <= BackupTreeCount; ++p)
      if (BackupTreeOrder[p] == object) {
        RemoveBackupHierarchyRow(p);
        break;
      }
  }

  // Totals and the mirror centre.
  CallClearLastError();
  // Read before copies are added, so that their block numbers can follow those already in use.
  const int lastKey = ObjectTreeDepth[1][before];
  ResetObjectBounds();
  // The sums are 64 bits wide, so a large selection cannot wrap around before it is compared with
  // INT32_MAX.
  std::int64_t points = 0, facets = 0;
  for (int p = 1; p <= before; ++p) {
    const int o = ObjectTreeOrder[p];
    if (ObjectSelectedInGroup[o][group] != 1) continue;
    points += ObjectPointCount[o];
    facets += ObjectFacetCount[o];
    const bool gridPlane = ObjectKind[o] == KindGridPlane;
    for (int q = ObjectFirstPoint[o]; q <= ObjectLastPoint[o]; ++q) {
      ObjectBoundsMinY = std::min(ObjectBoundsMinY, PointFrame0Y[q]);
      ObjectBoundsMaxY = std::max(ObjectBoundsMaxY, PointFrame0Y[q]);
      // A grid plane counts only with its height, so its extent in x and z does not pull the
      // mirror centre away from the other objects.
      if (gridPlane) continue;
      ObjectBoundsMinX = std::min(ObjectBoundsMinX, PointFrame0X[q]);
      ObjectBoundsMaxX = std::max(ObjectBoundsMaxX, PointFrame0X[q]);
      ObjectBoundsMinZ = std::min(ObjectBoundsMinZ, PointFrame0Z[q]);
      ObjectBoundsMaxZ = std::max(ObjectBoundsMaxZ, PointFrame0Z[q]);
    }
  }
  // When no point has contributed, the limits are still opposite values and average to 0, so a
  // selection without points mirrors about the origin.
  const double centreX = (ObjectBoundsMinX + ObjectBoundsMaxX) / 2;
  const double centreY = (ObjectBoundsMinY + ObjectBoundsMaxY) / 2;
  const double centreZ = (ObjectBoundsMinZ + ObjectBoundsMaxZ) / 2;
  // All the room is requested before the first copy; a failure here ends the command without any
  // copy made.
  if (points > INT32_MAX || facets > INT32_MAX ||
      !EnsureGeometryCapacity(static_cast<std::int32_t>(points), static_cast<std::int32_t>(facets))) {
    CallReport(CoreReport::OutOfMemory);
    return;
  }

  UniqueNames names;
  for (int object = 1; object <= before; ++object) names.Add(ObjectName[object]);
  // RunNames points at a local set, so it must be cleared again before this function ends; the
  // loop is therefore left with break and never with return.
  RunNames = &names;
  int firstCopy = 0;
  int row = 0;
  for (int p = 1; p <= before; ++p) {
    const int o = ObjectTreeOrder[p];
    if (ObjectSelectedInGroup[o][group] != 1) continue;
    SceneModified = 0xff;
    // This has to precede the copy, because CopyObject takes over the source's point flags, facet
    // flags and ObjectHasSubSelection.
    ClearObjectSubSelection(o);
    const bool copied = CopyObject(before, listed, o, centreX, centreY, centreZ, 0, 0, true, false);
    ++row;
    // A refused copy ends the run, but the copies made before it stay and are selected below.
    if (!copied || ObjectCount > HierarchyPositionMax) break;
    const int n = ObjectCount;
    ObjectTreeOrder[n] = static_cast<std::int16_t>(n);
    ObjectTreeDepth[0][n] = BackupTreeDepth[0][row];
    // If the last block number was 4, a copy whose backup row has block 0 gets 5 and one with
    // block 1 gets 6. Objects that shared a block therefore share one again, apart from their
    // sources.
    ObjectTreeDepth[1][n] = static_cast<std::int16_t>(BackupTreeDepth[1][row] + lastKey + 1);
    ObjectTreeExpand[n] = BackupTreeExpand[row];
    if (firstCopy == 0) firstCopy = n;
  }
  RunNames = nullptr;

  if (firstCopy != 0) {
    // SelectOnlyObject runs before the loop that selects all copies; in the other order it would
    // leave just the first one selected.
    SelectOnlyObject(firstCopy);
    for (int copy = firstCopy; copy <= ObjectCount; ++copy) {
      ObjectShownInGroup[copy][group] = 1;
      ObjectSelectedInGroup[copy][group] = 1;
    }
    // Block numbers start at 0, so the count is one more than the number in the last row.
    TreeBlockCount = ObjectTreeDepth[1][ObjectCount] + 1;
  }
}

void DeleteSelected() {
  const int group = CurrentObjectGroup;
  PickedPointId = PickedFacetId = 0;
  // The work list serves as a set of marks here: a nonzero entry is a skin whose weights must be
  // computed again after the deletion.
  for (int object = 0; object < ObjectSlotCount; ++object) ObjectWorkList[object] = 0;
  if (ContextMenuObjectOnly) SelectActiveObjectOnly();

  std::vector<int> removed;
  bool recomputeWeights = false;
  const int count = ObjectCount;
  // Going from the highest number down leaves the numbers of the objects still to be visited
  // unchanged while rows disappear.
  for (int n = count; n >= 1; --n) {
    if (ObjectSelectedInGroup[n][group] != 1) continue;
    SceneModified = 0xff;
    const ObjectRecord& record = ObjectRecords[n];
    const int skin = record.BoneSkin;
    // Only a skin that stays needs new weights; one that is selected itself goes away in the same
    // run.
    if (record.BoneKind != 0 && ValidObject(skin) && record.BonePointList != 0 &&
        ObjectSelectedInGroup[skin][group] != 1) {
      // The mark uses the skin's old number, but MoveSlot carries ObjectWorkList along with the
      // slot, so it still belongs to the same skin after renumbering.
      ObjectWorkList[skin] = 1;
      recomputeWeights = true;
    }
    // Rows go one by one while ObjectCount still counts the object, so that
    // the list renumbers exactly as the objects will.
    OwnedObjectLeaving(n);
    --ObjectCount;
    removed.push_back(n);
  }
  // The full count is put back because RemoveObjectsReferences drops any number above ObjectCount
  // as invalid and derives the new numbers from it.
  ObjectCount = count;
  RemoveObjectsReferences(removed);

  if (!removed.empty()) {
    EnsureGeometryCapacity(0, 0);
    FitKeyCapacity();
  }
  if (ContextMenuObjectOnly) EnsureActiveObject(0);
  CallUpdateBoneSkinFlags();
  // The weights wait until the objects have their final numbers and the bone and skin flags have
  // been updated.
  if (recomputeWeights)
    for (int object = 1; object <= ObjectCount; ++object)
      if (ObjectWorkList[object] != 0 && ObjectRecords[object].IsSkin) CallComputeEffectiveWeights(object);
}

}  // namespace

// Mode 1 duplicates and any other value deletes. Objects that may not be copied are deselected
// before either, so neither branch has to test for them.
void DuplicateOrDeleteSelected(int mode) {
  if (ObjectCount == 0) return;
  DeselectUncopiable();
  if (mode == 1) {
    DuplicateSelected();
    CallClearLastError();
    CallUpdateBoneSkinFlags();
  } else {
    DeleteSelected();
  }
  CallLoadSceneTextureMaps();
  // Copies have only their starting state up to here; evaluating the frame gives them their
  // current and display state, and does so after the texture maps are loaded.
  CallEvaluateCurrentFrame();
}

}  // namespace hv
