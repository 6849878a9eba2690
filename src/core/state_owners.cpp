// The registry of state owners (state_owners.h).
#include "core/state_owners.h"

#include <algorithm>
#include <cstring>

#include "core/objects.h"
#include "core/scene.h"

namespace hv {

namespace {

// The list is built on the first call, so an owner can register even while other statics are still
// being initialised. Its order is the registration order, which both walks below rely on.
std::vector<StateOwner>& Entries() {
  static std::vector<StateOwner> entries;
  return entries;
}

template <class Call>
void Walk(Call call) {
  // Callbacks run while the vector is being iterated, so none may register a new owner: a
  // push_back could move the entries.
  for (const StateOwner& owner : Entries()) call(owner);
}

template <class Call>
void WalkTopDown(Call call) {
  const std::vector<StateOwner>& entries = Entries();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) call(*it);
}

}  // namespace

// ---- Renumbering -------------------------------------------------------------

ObjectRenumbering::ObjectRenumbering(const std::vector<int>& removed, int count)
    : newNumber_(static_cast<std::size_t>(std::max(count, 0)) + 1, 0) {
  // With flags, a number that occurs twice in removed counts once, and one outside 1..count is
  // ignored.
  std::vector<bool> gone(newNumber_.size(), false);
  for (int object : removed)
    if (object >= 1 && object <= count) gone[static_cast<std::size_t>(object)] = true;
  // With count 5 and removed {4, 2}, newNumber_ becomes 0, 1, 0, 2, 0, 3 and removedBelow_ becomes
  // {2, 4}.
  int below = 0;
  for (int object = 1; object <= count; ++object) {
    if (gone[static_cast<std::size_t>(object)]) {
      ++below;
      removedBelow_.push_back(object);
    } else {
      newNumber_[static_cast<std::size_t>(object)] = object - below;
    }
  }
}

int ObjectRenumbering::Lower(int object) const {
  // Counts the removed numbers strictly below the object by binary search, which needs
  // removedBelow_ ascending. With 2 and 4 removed, 5 becomes 3; the removed 4 itself also becomes
  // 3, where Fix gives 0.
  return object - static_cast<int>(std::lower_bound(removedBelow_.begin(), removedBelow_.end(), object) -
                                   removedBelow_.begin());
}

// ---- Entries -----------------------------------------------------------------

void RegisterStateOwner(const StateOwner& owner) {
  std::vector<StateOwner>& entries = Entries();
  for (StateOwner& entry : entries)
    if (std::strcmp(entry.Name, owner.Name) == 0) {
      // Overwriting in place keeps the owner's position in the walks. Callbacks the new entry
      // leaves null are no longer called.
      entry = owner;
      return;
    }
  entries.push_back(owner);
}

const std::vector<StateOwner>& StateOwners() { return Entries(); }

// ---- Walks -------------------------------------------------------------------

void ResetOwnedSlot(int slot) {
  Walk([&](const StateOwner& o) { if (o.ResetSlot) o.ResetSlot(slot); });
}
void ReleaseOwnedSlot(int slot) {
  WalkTopDown([&](const StateOwner& o) { if (o.ReleaseSlot) o.ReleaseSlot(slot); });
}
void MoveOwnedSlot(int from, int to) {
  NoteObjectSlotUsed(to);
  Walk([&](const StateOwner& o) { if (o.MoveSlot) o.MoveSlot(from, to); });
}
void CopyOwnedSlot(const SlotCopy& copy) {
  NoteObjectSlotUsed(copy.Target);
  Walk([&](const StateOwner& o) { if (o.CopySlot) o.CopySlot(copy); });
}
void RenumberOwnedReferences(const ObjectRenumbering& renumbering) {
  Walk([&](const StateOwner& o) { if (o.Renumber) o.Renumber(renumbering); });
}
void OwnedObjectLeaving(int object) {
  Walk([&](const StateOwner& o) { if (o.ObjectLeaving) o.ObjectLeaving(object); });
}
bool RemoveOwnedGroupSlot(int object, int group, int count) {
  bool freed = false;
  Walk([&](const StateOwner& o) {
    // The callback stands left of the || so that it still runs for later owners once freed is
    // true; swapped, their slots would not move down.
    if (o.RemoveGroupSlot) freed = o.RemoveGroupSlot(object, group, count) || freed;
  });
  return freed;
}
void EmptyOwnedGroupSlot(int object, int group) {
  Walk([&](const StateOwner& o) { if (o.EmptyGroupSlot) o.EmptyGroupSlot(object, group); });
}
void MoveOwnedGroupSlot(int target, int targetGroup, int source, int sourceGroup) {
  NoteObjectSlotUsed(target);
  Walk([&](const StateOwner& o) {
    if (o.MoveGroupSlot) o.MoveGroupSlot(target, targetGroup, source, sourceGroup);
  });
}
void DropOwnedGroupSlot(int object, int group) {
  Walk([&](const StateOwner& o) { if (o.DropGroupSlot) o.DropGroupSlot(object, group); });
}

void JoinedOwnedGroupSlots(int target, int oldCount) {
  Walk([&](const StateOwner& o) { if (o.GroupSlotsJoined) o.GroupSlotsJoined(target, oldCount); });
}

// ---- New objects -------------------------------------------------------------

void ObjectAppended(int object) {
  if (object < 1 || object >= ObjectSlotCount) return;
  NoteObjectSlotUsed(object);
  Walk([&](const StateOwner& o) { if (o.ObjectAppended) o.ObjectAppended(object); });
}

void ObjectPlaced(int object) {
  if (CreateForFileRead || object < 1 || object >= ObjectSlotCount) return;
  Walk([&](const StateOwner& o) { if (o.ObjectPlaced) o.ObjectPlaced(object); });
}

// ---- Lifetime resets -----------------------------------------------------------

void NoteObjectSlotUsed(int slot) {
  if (slot < 0) return;
  // A slot past the table raises the mark to the last slot only. The mark is never lowered here.
  if (slot > ObjectSlotHighWater) ObjectSlotHighWater = std::min(slot, ObjectSlotCount - 1);
}

int UsedObjectSlots() {
  // ObjectCount covers objects whose slots were not noted; the clamp keeps the result a valid slot
  // number.
  return std::clamp(std::max(ObjectSlotHighWater, ObjectCount), 0, ObjectSlotCount - 1);
}

// The owners free their blocks first: a slot reset frees nothing.
void ResetOwnersForRead() {
  WalkTopDown([](const StateOwner& o) { if (o.ResetForRead) o.ResetForRead(); });
  ResetSceneForRead();
}

void ResetOwnersForProject() {
  WalkTopDown([](const StateOwner& o) { if (o.ResetForProject) o.ResetForProject(); });
  ResetSceneForProject();
}

void ResetOwnersForRender() {
  Walk([](const StateOwner& o) { if (o.ResetForRender) o.ResetForRender(); });
}

void ResetOwnersForProgram() {
  // The owners get ResetForProgram alone, while the scene gets both its read and project resets.
  // An owner whose read or project state must start afresh here has to reset it in that callback.
  WalkTopDown([](const StateOwner& o) { if (o.ResetForProgram) o.ResetForProgram(); });
  ResetSceneForRead();
  ResetSceneForProject();
}

}  // namespace hv
