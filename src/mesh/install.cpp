// What the mesh operations own per object (install.h).
#include "mesh/install.h"

#include <cstddef>
#include <utility>

#include "core/state_owners.h"
#include "mesh/subdivision_cache.h"

namespace hv {

namespace {

void ResetSlot(int slot) { ObjectSubdivCache[std::size_t(slot)].reset(); }
void ReleaseSlot(int slot) { FreeSubdivisionCache(slot); }
// Hands the cache over instead of copying it, so a renumbered object keeps its subdivision result
// under its new slot.
void MoveSlot(int from, int to) {
  ObjectSubdivCache[std::size_t(to)] = std::move(ObjectSubdivCache[std::size_t(from)]);
}

}  // namespace

void InstallMeshHooks() {
  StateOwner owner;
  owner.Name = "mesh";
  owner.ResetSlot = ResetSlot;
  owner.ReleaseSlot = ReleaseSlot;
  owner.MoveSlot = MoveSlot;
  // Reading a scene and resetting the program both drop every object's cache at once, not slot by
  // slot.
  owner.ResetForRead = FreeAllSubdivisionCaches;
  owner.ResetForProgram = FreeAllSubdivisionCaches;
  RegisterStateOwner(owner);
}

}  // namespace hv
