// Joining objects (object_join.h).
#include "scenetree/object_join.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/facet_uv.h"
#include "core/geometry_shift.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "environment/lights.h"
#include "platform/window.h"
#include "scenetree/hierarchy.h"
#include "scenetree/hooks.h"
#include "ui/dialog_hosts.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"

namespace hv {

namespace {

// Merges one mesh object into another by copying the source's geometry out, deleting the source
// and appending the copy behind the target's own points and facets. The deletion comes before the
// append, so what is needed from the source is held in local vectors, with vertex numbers relative
// to the source. The target's number can drop by one on the way, which is why it travels by
// reference, and JoinObjects then uses the lowered number for the active object and the name
// prompt.
constexpr int JoinNameSection = 56;
constexpr int JoinNameFieldCommand = 1;
constexpr int PromptHost = 5;
constexpr int MainForm = 1;

// ComputeObjectBounds leaves its result in shared globals, so they are copied into the object's
// box right after the call.
void StoreBox(int object) {
  ComputeObjectBounds(object);
  ObjectBox[object] = {ObjectBoundsMinX, ObjectBoundsMaxX, ObjectBoundsMinY,
                       ObjectBoundsMaxY, ObjectBoundsMinZ, ObjectBoundsMaxZ};
}

}  // namespace

// Numbers outside 1 to ObjectCount, or the same object twice, return before anything is touched.
void JoinObjectInto(int& target, int source) {
  if (target < 1 || source < 1 || target > ObjectCount || source > ObjectCount || target == source) return;
  const std::int32_t c = ObjectPointCount[source];
  const std::int32_t g = ObjectFacetCount[source];
  const std::int32_t firstPoint = ObjectFirstPoint[source];
  // The saved points and facets; the flag words sit in IndexList and
  // FacetRemap, where CopySelectionGroups renumbers their group bits.
  std::vector<double> px, py, pz;
  px.reserve(std::size_t(c));
  py.reserve(std::size_t(c));
  pz.reserve(std::size_t(c));
  for (std::int32_t p = firstPoint; p < firstPoint + c; ++p) {
    px.push_back(PointX[p]);
    py.push_back(PointY[p]);
    pz.push_back(PointZ[p]);
    IndexList[p - firstPoint] = std::int32_t(PointFlags[p]);
  }
  struct SavedFacet {
    std::int32_t v1, v2, v3;
    std::uint8_t edges, smooth;
    FacetUvRecord uv;
  };
  std::vector<SavedFacet> facets;
  facets.reserve(std::size_t(g));
  for (std::int32_t f = ObjectFirstFacet[source]; f <= ObjectLastFacet[source]; ++f) {
    // Vertices become 1-based within the source, independent of where its points lie: with
    // firstPoint 101, vertex 103 is saved as 3. If the target's last point is 40 at the append, it
    // comes back as 43, which is where the third saved point is written.
    SavedFacet s{FacetV1[f] - firstPoint + 1, FacetV2[f] - firstPoint + 1, FacetV3[f] - firstPoint + 1,
                 FacetEdgeLines[f], FacetSmoothOff[f], {}};
    SaveFacetUV(s.uv, f);
    FacetRemap[f - ObjectFirstFacet[source]] = std::int32_t(FacetFlags[f]);
    facets.push_back(s);
  }
  // The target takes on the open and smooth-shading settings if either object had them; a target
  // that already has one keeps it.
  if (ObjectOpen[source] != 0) ObjectOpen[target] = 1;
  if (ObjectRecords[source].SmoothShading != 0) ObjectRecords[target].SmoothShading = 1;
  CopySelectionGroups(target, source);
  // CopySelectionGroups renumbered the saved words in place; keep them
  // before the delete reuses the work arrays.
  std::vector<std::uint32_t> pointFlags(static_cast<std::size_t>(c)), facetFlags(static_cast<std::size_t>(g));
  for (std::int32_t i = 0; i < c; ++i) pointFlags[std::size_t(i)] = std::uint32_t(IndexList[i]);
  for (std::int32_t i = 0; i < g; ++i) facetFlags[std::size_t(i)] = std::uint32_t(FacetRemap[i]);

  // The row is looked up by the source's number, so this must run before the deletion renumbers
  // the objects.
  RemoveHierarchyRow(ListPositionOfObject(source));
  RemoveObjectReferences(source);
  TextureMapsStale = 1;
  if (SceneTreeHookTable.updateBoneSkins) SceneTreeHookTable.updateBoneSkins();
  if (SceneTreeHookTable.updateBoneSkinFlags) SceneTreeHookTable.updateBoneSkinFlags();
  if (SceneTreeHookTable.objectJoined) SceneTreeHookTable.objectJoined();
  // Objects behind the deleted one move down by one: joining source 3 into target 5 leaves the
  // target as 4.
  if (source < target) --target;

  if (!EnsureGeometryCapacity(c, g)) return;
  // Both ends are read after the deletion and before the resize, since the new points and facets
  // start right behind the target's old last ones.
  const std::int32_t basePoint = ObjectLastPoint[target];
  const std::int32_t baseFacet = ObjectLastFacet[target];
  ResizeObjectGeometry(target, c, g);
  for (std::int32_t i = 0; i < c; ++i) {
    const std::int32_t p = basePoint + 1 + i;
    // The working, display and frame 0 positions all get the same coordinates, so the three agree
    // for the new points.
    PointX[p] = PointDisplayX[p] = px[std::size_t(i)];
    PointY[p] = PointDisplayY[p] = py[std::size_t(i)];
    PointZ[p] = PointDisplayZ[p] = pz[std::size_t(i)];
    PointFrame0X[p] = px[std::size_t(i)];
    PointFrame0Y[p] = py[std::size_t(i)];
    PointFrame0Z[p] = pz[std::size_t(i)];
    PointFlags[p] = pointFlags[std::size_t(i)];
  }
  for (std::int32_t i = 0; i < g; ++i) {
    const std::int32_t f = baseFacet + 1 + i;
    const SavedFacet& s = facets[std::size_t(i)];
    FacetV1[f] = s.v1 + basePoint;
    FacetV2[f] = s.v2 + basePoint;
    FacetV3[f] = s.v3 + basePoint;
    FacetEdgeLines[f] = s.edges;
    FacetSmoothOff[f] = s.smooth;
    FacetFlags[f] = facetFlags[std::size_t(i)];
    RestoreFacetUV(f, s.uv);
  }
  StoreBox(target);
  // The count follows the enlarged point total but stops at 500: 80 points give 80, 620 give 500.
  if (ObjectRecords[target].AreaLightOn != 0)
    LightRecords[target].ShadowFeelers = std::int16_t(std::min(ObjectPointCount[target], 500));
}

// The target is a copy here, so the lowered number stays inside this function and the caller's own
// variable keeps the old one.
void JoinObjects(int target, int source) {
  ClearSubSelection(false);
  JoinObjectInto(target, source);
  if (target < 1 || target > ObjectCount) return;
  GroupActiveObject[std::size_t(CurrentObjectGroup)] = target;
  for (int o = 1; o <= ObjectCount; ++o) ObjectChanged[o] = 1;
  AskJoinedObjectName(target);
  SceneModified = 1;
}

void AskJoinedObjectName(int object) {
  if (object < 1 || object > ObjectCount) return;
  if (!WindowBackendRunning() || !FormVisible(MainForm)) return;
  LoadLanguageSection(JoinNameSection, 1, 2);
  const int cw = UiCharWidth, lh = UiLineHeight;
  const int frame = DialogCaptionAndFrameHeight();
  const WindowId window =
      OpenDialogHost(PromptHost, JoinNameDialogId, LanguageTexts[1], 36 * cw + 2, 7 * lh + frame, MainForm);
  if (window == 0) return;
  const int label = CreateLabelGadget(window, cw, cw, 34 * cw, 7 * lh - 2 * cw - 2, LanguageTexts[1], AlignLeft,
                                      LabelStyleFramed);
  // The name is copied before the clearing below, because it both fills the field and serves as
  // the fallback.
  const std::string proposed = ObjectName[object];
  const int field = CreateTextFieldGadget(window, JoinNameFieldCommand, 0, label, 24, 24, 0, 1, cw + 3 * lh,
                                          LanguageTexts[2], proposed, GadgetKindTextField, CharSetAny);
  ShowForm(PromptHost);
  ActivateForm(PromptHost);
  // Clearing the name makes the loop run at least once; an empty entry starts the edit again.
  ObjectName[object].clear();
  for (int tries = 0; ObjectName[object].empty(); ++tries) {
    ObjectName[object] = field != 0 ? EditFieldGadgetText(window, field) : proposed;
    // An edit that ends at once (no keyboard, the program closing) keeps
    // the proposed name rather than spinning.
    if (ObjectName[object].empty() && (tries > 50 || ExitCommandPending())) ObjectName[object] = proposed;
  }
  CloseDialogHost(PromptHost, JoinNameDialogId, MainForm);
}

}  // namespace hv
