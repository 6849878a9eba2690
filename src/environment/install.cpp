// What the lights and the background own per object (install.h).
#include "environment/install.h"

#include <utility>

#include "core/hooks.h"
#include "core/scene.h"
#include "core/state_owners.h"
#include "environment/lights.h"

namespace hv {

namespace {

// Ties the lights' per-object arrays and the render light list to the core's object bookkeeping.
// InstallEnvironmentHooks hands the core two light tests and one StateOwner whose callbacks reset,
// move, copy and renumber what the lights own. The slot callbacks work on the arrays of a single
// object, while Renumber and ResetForRead look after the list, its count, the current entry and
// the background object. CopySlot does both, as a copied light also needs a list entry.
bool IsLightOfMode(int object, int mode) {
  return object >= 0 && object < ObjectSlotCount && ObjectKind[object] == KindLight && LightMode[object] == mode;
}

// Mode 0 is also LightAmbient, so LightMode alone cannot tell a cleared slot from an ambient
// light; IsLightOfMode therefore tests ObjectKind as well.
void ResetSlot(int slot) {
  LightRecords[slot] = LightRecord{};
  LightMode[slot] = 0;
  LightBitmapFile[slot].clear();
  LightFlareSpots[slot] = {};
  LightObjectReals[slot] = {};
  LightDirection[slot] = LightDirectionDisplay[slot] = {};
}

void MoveSlot(int from, int to) {
  LightRecords[to] = LightRecords[from];
  LightMode[to] = LightMode[from];
  // The name is moved out, so the source slot's string must not be relied on afterwards; the other
  // arrays are plain copies.
  LightBitmapFile[to] = std::move(LightBitmapFile[from]);
  LightFlareSpots[to] = LightFlareSpots[from];
  LightObjectReals[to] = LightObjectReals[from];
  LightDirection[to] = LightDirection[from];
  LightDirectionDisplay[to] = LightDirectionDisplay[from];
}

void CopySlot(const SlotCopy& copy) {
  const int s = copy.Source, c = copy.Target;
  if (ObjectKind[s] == KindLight && RenderLightCount < ObjectSlotCount) {
    RenderLightList[++RenderLightCount] = static_cast<std::int16_t>(c);
    CurrentLightListEntry = RenderLightCount;
  }
  // The whole array goes first, since mode 3 then replaces the two frame-0 angles with the
  // displayed ones.
  LightObjectReals[c] = LightObjectReals[s];
  if (copy.Mode == 3) {
    // The displayed shape keeps the light's displayed direction.
    LightObjectReals[c][LightAngle1] = LightObjectReals[s][LightAngle1Display];
    LightObjectReals[c][LightAngle2] = LightObjectReals[s][LightAngle2Display];
    LightDirection[c] = LightDirectionDisplay[s];
  } else {
    LightDirection[c] = LightDirection[s];
  }
  LightDirectionDisplay[c] = LightDirectionDisplay[s];
  LightRecords[c] = LightRecords[s];
  LightBitmapFile[c] = LightBitmapFile[s];
  LightMode[c] = LightMode[s];
  LightFlareSpots[c] = LightFlareSpots[s];
}

// The render light list keeps its order; the entry the light editor shows
// follows its light, and when the light goes the one after it (or the last
// one) takes its place.
void Renumber(const ObjectRenumbering& renumber) {
  const int entry = CurrentLightListEntry;
  const int oldCount = RenderLightCount;
  int kept = 0, keptBefore = 0;
  // Compacts in place, which works because kept never passes i. With lights 5, 7, 9 and entry 2,
  // removing 7 leaves keptBefore = 1 and the entry at 2, now the light that was 9; removing 9 with
  // entry 3 gives min(3, 2) = 2. An emptied list gives 0.
  for (int i = 1; i <= oldCount; ++i) {
    const int light = RenderLightList[i];
    if (renumber.Removed(light)) continue;
    RenderLightList[++kept] = static_cast<std::int16_t>(renumber.Fix(light));
    if (i < entry) keptBefore = kept;
  }
  for (int i = kept + 1; i <= oldCount; ++i) RenderLightList[i] = 0;
  RenderLightCount = kept;
  CurrentLightListEntry = entry < 1 ? 0 : std::min(keptBefore + 1, kept);
  BackgroundObject = static_cast<std::int16_t>(renumber.Lower(BackgroundObject));
}

void ResetForRead() {
  RenderLightList.fill(0);
  RenderLightCount = 0;
  CurrentLightListEntry = 0;
  BackgroundObject = 0;
}

}  // namespace

void InstallEnvironmentHooks() {
  CoreHookTable.IsAmbientLight = [](int object) { return IsLightOfMode(object, LightAmbient); };
  CoreHookTable.IsAmbientOrParallelLight = IsAmbientOrParallelLight;
  StateOwner owner;
  owner.Name = "environment";
  owner.ResetSlot = ResetSlot;
  owner.MoveSlot = MoveSlot;
  owner.CopySlot = CopySlot;
  owner.Renumber = Renumber;
  owner.ResetForRead = ResetForRead;
  // A program reset and a file read clear the same scene-wide values, so one function serves both.
  owner.ResetForProgram = ResetForRead;
  RegisterStateOwner(owner);
}

}  // namespace hv
