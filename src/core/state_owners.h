// The folders that keep state per object slot, or state that a new project,
// a render or one file read starts afresh, register here once at start-up.
// Core's duplicate, delete and slot-reset code walks the entries instead of
// naming the folders, and ClearScene, the project reader and the tests reset
// through them instead of resetting globals one by one.
//
// Owners register in layer order (app start-up and the tests' installer
// call the Install...Hooks procedures bottom to top). Every walk goes in
// that order except ReleaseSlot, which goes from the top down, so that a
// higher owner can drop a handle it shares with a lower owner's block first.
//
// Contents: renumbering / slot copies / entries / walks / new objects /
// lifetime resets. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace hv {

// ---- Renumbering -------------------------------------------------------------

// Numbers of the objects after a removal: 0 for a removed object (or 0),
// else the number minus the removed objects below it.
class ObjectRenumbering {
 public:
  ObjectRenumbering(const std::vector<int>& removed, int count);
  bool Removed(int object) const {
    return object >= 1 && object < static_cast<int>(newNumber_.size()) &&
           newNumber_[static_cast<std::size_t>(object)] == 0;
  }
  // A reference: 0 when its object goes, else its new number.
  int Fix(int object) const {
    if (object < 1 || object >= static_cast<int>(newNumber_.size())) return 0;
    return newNumber_[static_cast<std::size_t>(object)];
  }
  // A number that must stay non-zero (camera, background): lowered by the
  // removed objects below it.
  int Lower(int object) const;
  int Count() const { return static_cast<int>(removedBelow_.size()); }

 private:
  std::vector<int> newNumber_;
  std::vector<int> removedBelow_;  // ascending
};

// ---- Slot copies -------------------------------------------------------------

// One object copy (CopyObject): Mode is the duplicate mode in force for
// this object (0 plain, 1 mirror in y, 2 mirror in x, 3 displayed shape).
struct SlotCopy {
  int Source = 0;
  int Target = 0;
  int Mode = 0;
  double CentreX = 0, CentreY = 0, CentreZ = 0;
  double OffsetX = 0, OffsetY = 0;
  bool CopyGeometry = true;
  bool WithoutFlags = false;
  // The duplicate run: ObjectWorkList[k] becomes object BaseCount + k.
  int BaseCount = 0;
  int CopyCount = 0;
};

// ---- Entries -----------------------------------------------------------------

struct StateOwner {
  const char* Name = "";

  // Per object slot.
  // The slot's values of an unused slot; frees nothing.
  void (*ResetSlot)(int slot) = nullptr;
  // Frees the blocks the slot of a removed object owns.
  void (*ReleaseSlot)(int slot) = nullptr;
  // Compaction: moves the slot down; `from` keeps no handle to what moved.
  void (*MoveSlot)(int from, int to) = nullptr;
  // After core copied its own arrays of the copy.
  void (*CopySlot)(const SlotCopy& copy) = nullptr;
  // References to objects after a removal, before core renumbers its own
  // records (which still hold the old numbers).
  void (*Renumber)(const ObjectRenumbering& renumbering) = nullptr;
  // The object is about to be deleted; ObjectCount still counts it.
  // Called from the highest number down.
  void (*ObjectLeaving)(int object) = nullptr;
  // A creator appended the object (ObjectAppended).
  void (*ObjectAppended)(int object) = nullptr;
  // A creator finished the object outside a file read (ObjectPlaced).
  void (*ObjectPlaced)(int object) = nullptr;

  // Per selection-group slot of an object (the groups' material layers).
  // Group `group` of `count` goes: its slot is freed (true when a block
  // was), the slots above move down, slot `count` is left empty.
  bool (*RemoveGroupSlot)(int object, int group, int count) = nullptr;
  // Empties slot `group`, releasing a block left there.
  void (*EmptyGroupSlot)(int object, int group) = nullptr;
  // Moves the slot of source's group to target's group; source keeps none.
  void (*MoveGroupSlot)(int target, int targetGroup, int source, int sourceGroup) = nullptr;
  // Frees the slot of a group that is dropped.
  void (*DropGroupSlot)(int object, int group) = nullptr;
  // Groups were appended to the target's first `oldCount` groups.
  void (*GroupSlotsJoined)(int target, int oldCount) = nullptr;

  // Lifetimes: the state's start values for the program, a new project, a
  // render, and one file read (project, undo snapshot or merge).
  void (*ResetForProgram)() = nullptr;
  void (*ResetForProject)() = nullptr;
  void (*ResetForRender)() = nullptr;
  void (*ResetForRead)() = nullptr;
};

// Adds the entry, or replaces the one of the same name (installing twice is
// harmless).
void RegisterStateOwner(const StateOwner& owner);
const std::vector<StateOwner>& StateOwners();

// ---- Walks -------------------------------------------------------------------

void ResetOwnedSlot(int slot);
void ReleaseOwnedSlot(int slot);
void MoveOwnedSlot(int from, int to);
void CopyOwnedSlot(const SlotCopy& copy);
void RenumberOwnedReferences(const ObjectRenumbering& renumbering);
void OwnedObjectLeaving(int object);
bool RemoveOwnedGroupSlot(int object, int group, int count);
void EmptyOwnedGroupSlot(int object, int group);
void MoveOwnedGroupSlot(int target, int targetGroup, int source, int sourceGroup);
void DropOwnedGroupSlot(int object, int group);
void JoinedOwnedGroupSlots(int target, int oldCount);

// ---- New objects -------------------------------------------------------------

// Set around a creator called by a block reader: the creator builds the
// object without placing it, and the file's values follow.
inline std::uint8_t CreateForFileRead = 0;

// A creator calls this once the new object's values are set: each owner's
// setup of a new object (its base state, the reader's per-object flags).
void ObjectAppended(int object);
// A creator calls this when it has finished the object; outside a file
// read the owners place it (its hierarchy row, clean tracks).
void ObjectPlaced(int object);

// ---- Lifetime resets -----------------------------------------------------------

// The highest object slot that may hold anything since the last reset
// (raised by ResetObjectSlot and ObjectCount): resets walk this many slots,
// not the whole table.
inline int ObjectSlotHighWater = 0;
// Raises the mark to cover the slot.
void NoteObjectSlotUsed(int slot);
// The slots a reset must walk: 1..UsedObjectSlots().
int UsedObjectSlots();

// Each walks every owner's reset of that lifetime.
void ResetOwnersForProgram();
void ResetOwnersForProject();
void ResetOwnersForRender();
void ResetOwnersForRead();

}  // namespace hv
