// What the edit modes own per object, and their entries of core's hook
// table (install.h).
#include "edit/install.h"

#include <algorithm>
#include <cstddef>

#include "core/hooks.h"
#include "core/scene.h"
#include "core/state_owners.h"
#include "edit/delete_command.h"
#include "edit/edit_mode.h"
#include "edit/edit_overlays.h"
#include "edit/subdivision_cache.h"
#include "animation/hooks.h"
#include "persist/hooks.h"
#include "render/hooks.h"
#include "scenetree/hooks.h"
#include "ui/reports.h"
#include "viewport/hooks.h"

namespace hv {

namespace {

void ResetSlot(int slot) { ObjectSubdivCache[std::size_t(slot)].reset(); }
void ReleaseSlot(int slot) { FreeSubdivisionCache(slot); }
void MoveSlot(int from, int to) {
  ObjectSubdivCache[std::size_t(to)] = std::move(ObjectSubdivCache[std::size_t(from)]);
}

void ResetForRead() {
  FreeAllSubdivisionCaches();
  ViewCentre = {0, 0, 0};
}

}  // namespace

void InstallEditHooks() {
  CoreHookTable.RunDeleteCommand = RunDeleteCommand;
  ViewportHookTable.drawEditOverlays = DrawEditOverlays;
  PersistHookTable.toolsOnMaterialLayer = [] { return LayerEditing != 0; };
  AnimationHookTable.refreshSubdivision = RefreshSubdivisionAfterChange;
  ViewportHookTable.cachedViewportMesh = [](int object, CachedMeshView* mesh) {
    const SubdivisionCacheLevel* l = ViewportSubdivisionLevel(object);
    if (l == nullptr) return false;
    static_assert(sizeof(Vec3d) == 3 * sizeof(double));
    mesh->PointCount = int(l->Points.size());
    mesh->Xyz = l->Points.empty() ? nullptr : &l->Points[0].X;
    mesh->FacetCount = int(l->Facets.size());
    mesh->Facets = l->Facets.empty() ? nullptr : reinterpret_cast<const std::uint8_t*>(l->Facets.data());
    mesh->FacetBytes = sizeof(WorkFacet);
    mesh->CornersAt = offsetof(WorkFacet, Corner);
    mesh->FlagsAt = offsetof(WorkFacet, Flags);
    mesh->UvAt = offsetof(WorkFacet, Uv);
    mesh->SmoothOffAt = offsetof(WorkFacet, SmoothOff);
    return true;
  };
  ViewportHookTable.swapInViewportSubdivision = SwapInViewportSubdivision;
  ViewportHookTable.restoreViewportSubdivision = RestoreViewportSubdivision;
  SceneTreeHookTable.shownMeshCounts = ShownMeshCounts;
  SceneTreeHookTable.freeSubdivisionCache = FreeSubdivisionCache;
  RenderHookTable.swapInSubdividedMeshes = [] {
    if (SwapInSubdividedMeshes(false, false)) return true;
    ReportOperationOutOfMemory();
    return false;
  };
  RenderHookTable.restoreEditableMeshes = [] { EndSubdividedSwap(false); };
  StateOwner owner;
  owner.Name = "edit";
  owner.ResetSlot = ResetSlot;
  owner.ReleaseSlot = ReleaseSlot;
  owner.MoveSlot = MoveSlot;
  owner.ResetForRead = ResetForRead;
  owner.ResetForProgram = ResetForRead;
  RegisterStateOwner(owner);
}

}  // namespace hv
