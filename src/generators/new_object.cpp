// New-object finishing (new_object.h).
#include "generators/new_object.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/bounds.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "environment/lights.h"
#include "persist/undo.h"
#include "generators/profile_store.h"
#include "platform/window.h"
#include "scenetree/hierarchy.h"
#include "scenetree/hierarchy_box.h"
#include "ui/dialog_hosts.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/static_gadgets.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Completes an object whose points a builder has just written as object ObjectCount. The running
// bounds are opened first, each new point widens them, and the box and axes are then derived from
// them. FinishNewObject stores the base state, sets default attributes and group visibility, and
// names the object. SelectAndRecordNewObject belongs after that, because its undo text contains
// the name. Global flags describing the build in progress decide which of these steps are skipped.
constexpr int NameWindowSection = 80;
constexpr int NameFieldCommand = 6;

// True while one of the listed builds or creators is at work; the name window then belongs to the
// dialog host instead of the main window.
bool DialogFinishing() {
  return PrimitiveBuildActive || TextToolFinishing || DetachBuildActive || PatternLatheActive ||
         ProfileDialogActive || FormulaBuildActive || ProfileCreatorKind != 0;
}

// The small name window over the open dialog or the main window: the counts
// of the object and a name field that is edited until it holds a name.
void RunNameWindow(int n) {
  // Without a shown main window (a test, a run without a desktop) the
  // proposed name stands.
  if (!WindowBackendRunning() || !FormVisible(MainWindowNumber))
    return;
  SetMousePointer(PointerNormal);
  LoadLanguageSection(NameWindowSection, 1, 5);
  const int cw = UiCharWidth, lh = UiLineHeight;
  // Kept in a variable because closing the host must name the same owner as opening it.
  const int owner = DialogFinishing() ? DialogHostWindow : MainWindowNumber;
  const int frame = DialogCaptionAndFrameHeight();
  const WindowId window =
      OpenDialogHost(PromptHostWindow, NameWindowDialogId, LanguageTexts[1], 30 * cw + 2, 9 * lh + frame, owner);
  if (window == 0) return;
  const int label = CreateLabelGadget(window, cw, cw, 28 * cw, 9 * lh - 2 * cw - 2, LanguageTexts[1], AlignLeft,
                                      LabelStyleFramed);
  int y = cw + lh + lh / 2;
  CreateTextGadget(window, 2 * cw, y, LanguageTexts[2] + std::to_string(n));
  CreateTextGadget(window, 2 * cw, y + lh, LanguageTexts[3] + std::to_string(ObjectPointCount[n]));
  CreateTextGadget(window, 2 * cw, y + 2 * lh, LanguageTexts[4] + std::to_string(ObjectFacetCount[n]));
  const std::string proposed = ObjectName[n];
  const int field = CreateTextFieldGadget(window, NameFieldCommand, 0, label, 20, 20, 0, 1, y + 4 * lh,
                                          LanguageTexts[5], proposed, GadgetKindTextField, CharSetAny);
  // The name is edited at once, without a loop of the host's own: the host
  // is shown here.
  ShowForm(PromptHostWindow);
  ActivateForm(PromptHostWindow);
  // Emptied so that the loop below runs at least once and an empty edit asks again; proposed holds
  // the way back.
  ObjectName[n].clear();
  for (int tries = 0; ObjectName[n].empty(); ++tries) {
    // Without a field there is nothing to edit, and the proposed name ends the loop.
    ObjectName[n] = field != 0 ? EditFieldGadgetText(window, field) : proposed;
    // An edit that ends at once (no keyboard, the program closing) keeps
    // the proposed name rather than spinning.
    if (ObjectName[n].empty() && (tries > 50 || ExitCommandPending())) ObjectName[n] = proposed;
  }
  CloseDialogHost(PromptHostWindow, NameWindowDialogId, owner);
}

}  // namespace

// Has to be called before an object's first point; otherwise the box would still include what was
// accumulated before.
void OpenRunningBounds() { ResetBoundsAccumulator(); }

void WidenRunningBounds(double x, double y, double z) {
  ObjectBoundsMinX = std::min(ObjectBoundsMinX, x);
  ObjectBoundsMaxX = std::max(ObjectBoundsMaxX, x);
  ObjectBoundsMinY = std::min(ObjectBoundsMinY, y);
  ObjectBoundsMaxY = std::max(ObjectBoundsMaxY, y);
  ObjectBoundsMinZ = std::min(ObjectBoundsMinZ, z);
  ObjectBoundsMaxZ = std::max(ObjectBoundsMaxZ, z);
}

// Gives point p the same position in its base, frame 0 and display copies, so the three agree from
// the start, and widens the bounds. It does not check p, so the caller must keep it within the
// point store.
void WriteNewPoint(int p, double x, double y, double z) {
  PointX[p] = PointFrame0X[p] = PointDisplayX[p] = x;
  PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = y;
  PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = z;
  PointFlags[p] = 0;
  WidenRunningBounds(x, y, z);
}

// The last point of the object before n, or 0 for the first object, so a new object's points start
// at the result plus 1.
std::int32_t LastPointBefore(int n) { return n > 1 ? ObjectLastPoint[n - 1] : 0; }
std::int32_t LastFacetBefore(int n) { return n > 1 ? ObjectLastFacet[n - 1] : 0; }

// Reads the running bounds, so it must run after the object's last point is written and before the
// bounds are opened again.
void SetNewObjectBoxAndAxes() {
  const int n = ObjectCount;
  if (n < 1 || n > MaxObjectCount) return;
  const double minX = ObjectBoundsMinX, maxX = ObjectBoundsMaxX;
  const double minY = ObjectBoundsMinY, maxY = ObjectBoundsMaxY;
  const double minZ = ObjectBoundsMinZ, maxZ = ObjectBoundsMaxZ;
  const Coords3 centre = {(minX + maxX) / 2, (minY + maxY) / 2, (minZ + maxZ) / 2};
  ObjectCentre[n] = centre;
  ObjectBox[n] = {minX, maxX, minY, maxY, minZ, maxZ};
  const double extent = std::max({std::fabs(maxX - minX), std::fabs(maxY - minY), std::fabs(maxZ - minZ)});
  // Axis ends stand out from the box by a fifth of its largest side, or by the full side for a
  // light. The extra 1 keeps them outside even a box of size 0. A largest side of 12 gives 2.4,
  // rounded to 2, plus 1 = 3.
  const double scaled = ProfileCreatorKind == KindLight ? extent : extent * 0.2;
  const double half = std::nearbyint(std::nearbyint(scaled) + 1);
  AxisFrame frame{};
  // All six axis ends start at the centre, then each has one coordinate moved: entries 0 and 1 lie
  // along x, 2 and 3 along y, 4 and 5 along z.
  frame.fill(centre);
  frame[0][0] = minX - half;
  frame[1][0] = maxX + half;
  frame[2][1] = minY - half;
  frame[3][1] = maxY + half;
  frame[4][2] = minZ - half;
  frame[5][2] = maxZ + half;
  AxisFrame reference = frame;
  // For a fire's object, but not its lamp, the axes are lowered by a sixth of the height, 10 for a
  // height of 60. The copy taken above keeps the unshifted axes for ObjectOwnAxis.
  if (CreatingFireLamp == 1 && ProfileCreatorKind != KindLight) {
    const double lower = -(maxY - minY) / 6;
    for (auto& point : frame) point[1] += lower;
  }
  ObjectAxisFrame[n] = frame;
  ObjectOwnAxis[n] = reference;
  // One corner followed by three edge vectors. The corner is at the top, maxY, so the y edge
  // points down and its length is negative.
  ObjectBoxFrame[n] = {Coords3{minX, maxY, minZ}, Coords3{maxX - minX, 0, 0}, Coords3{0, minY - maxY, 0},
                       Coords3{0, 0, maxZ - minZ}};
}

// Resets slot n for a new object of the creator's kind. Record fields that are not assigned here
// keep what the slot held before, so a new field with a default has to be added to this list.
void SetObjectDefaults(int n) {
  ObjectKind[n] = ProfileCreatorKind;
  ObjectChanged[n] = 1;
  ObjectRecord& r = ObjectRecords[n];
  // A fresh record supplies the starting values, so they are defined in one place, the type
  // itself.
  const ObjectRecord defaults;
  r.PointSphereRadius = defaults.PointSphereRadius;
  r.SmoothAngle = defaults.SmoothAngle;
  r.BoneInnerRadius = defaults.BoneInnerRadius;
  r.BoneOuterRadius = defaults.BoneOuterRadius;
  r.FireRandom = defaults.FireRandom;
  r.FireScale = defaults.FireScale;
  r.FireQ = defaults.FireQ;
  r.FireTurbulence = defaults.FireTurbulence;
  r.FireFlicker = defaults.FireFlicker;
  r.FireV = defaults.FireV;
  r.FireCluster = defaults.FireCluster;
  r.FireIterations = defaults.FireIterations;
  r.FireShape = defaults.FireShape;
  r.ShownTrackMask = r.SelectedTrackMask = 0;
  r.BoneSkin = r.BonePointCount = r.BonePointList = 0;
  r.TextureReferenceObject = r.AimTarget = 0;
  r.ShownTrackCount = 0;
  r.CausticFocus = 0;
  // Reads the kind stored at the top of this method, as do the fire flags below; that assignment
  // has to stay first.
  r.NoPhotonMap = ObjectKind[n] == KindGridPlane ? 1 : 0;
  r.AreaLightOn = r.AreaLightTwoSided = r.PointSpheresOn = 0;
  r.SmoothShading = 1;
  r.ShadowOff = r.InvisibleToCamera = r.HiddenInViewportRender = r.HiddenInFinalRender = 0;
  r.CmpMatOn = r.ParticleReflector = r.ParticleGround = 0;
  // One build flag serves both halves of a fire: the object gets FireObject and the lamp gets
  // IsFireChild, which the light editor uses to find the parent.
  r.FireObject = ObjectKind[n] != KindLight ? std::uint8_t(CreatingFireLamp) : 0;
  r.IsFireChild = ObjectKind[n] == KindLight ? std::uint8_t(CreatingFireLamp) : 0;
  r.BoneKind = r.BoneFalloff = r.IsSkin = r.IsNullObject = 0;
  r.SubdivisionOn = r.SubdivisionHardEdges = 0;
  r.SubdivisionEditLevel = r.SubdivisionRenderLevel = 2;
  r.SubdivisionCachedLevels = 0;
  r.AimOn = r.AimVerticalAxisOnly = 0;
  r.NamedGroupCount = 0;
  ObjectDeform[n] = ObjectDeformRecord{};
  ObjectJointAngles[n] = {0, 0, 0};
  ObjectJointLimits[n] = {-180, 180, -180, 180, -180, 180};
  ObjectKinLock[n] = 0;
  ObjectAnchorTexts[n] = {};
  ObjectGroupNames[n] = {};
  ObjectGroupBits[n] = 0;
  ObjectFlagBits[n] = 0;
  ObjectHasSubSelection[n] = 0;
  ObjectUvFlags[n] = 0;
}

// The mode selects the extra steps: 0 does animation, hierarchy row and sub-selection; 11 only the
// row; 1 none of them; other modes only the animation. An object read from a file skips the first
// two.
void InitNewObjectAttributes(int mode) {
  PickedPointId = PickedFacetId = 0;
  const int n = ObjectCount;
  SetObjectDefaults(n);
  if (n <= 0) return;
  // A new light takes the defaults of the kind the creator asked for.
  if (ProfileCreatorKind == KindLight && ObjectKind[n] == KindLight) SetLightDefaults(n, NewLightMode);
  if (mode != 1 && mode != 11 && !ObjectReadFromFile) InitObjectAnimation(n);
  if ((mode == 0 || mode == 11) && !ObjectReadFromFile) AppendHierarchyRow();
  if (mode == 0 && !PreviewSceneBuild && !KeepObjectName) ResetObjectSubSelection(n);
}

// A kept name is returned as it is. Otherwise the creator's name, or a word for the kind, is made
// unique among objects 1 to n - 1; object n is left out so it cannot clash with itself.
std::string ProposedObjectName() {
  const int n = ObjectCount;
  if (KeepObjectName) return ObjectName[n];
  std::string base = NewObjectName;
  if (base.empty()) {
    switch (ProfileCreatorKind) {
      case 5: base = "PLANE"; break;
      case 1: base = "Sphere"; break;
      case 2: base = "Disc"; break;
      case 3:
      case 4:
      case 6: base = "Cylinder"; break;
      case 7: base = "NURBS"; break;
      default: base = "Object"; break;
    }
  }
  std::vector<std::string> names(ObjectName.begin(), ObjectName.begin() + n);
  return MakeUniqueName(base, n - 1, names);
}

// The list counts from 1 and entry 0 is ignored; count is cut to the list's length. If the name is
// taken, its trailing digits and spaces are dropped and the numbers are tried from 1: with "Disc"
// and "Disc 1" present, "Disc 1" becomes "Disc 2".
std::string MakeUniqueName(const std::string& name, int count, const std::vector<std::string>& list) {
  const int last = std::min<int>(count, int(list.size()) - 1);
  std::unordered_set<std::string> taken;
  for (int i = 1; i <= last; ++i) taken.insert(list[std::size_t(i)]);
  if (!taken.count(name)) return name;
  std::size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  while (end > 0 && name[end - 1] == ' ') --end;
  const std::string stem = name.substr(0, end);
  // This ends, because the set of taken names is finite and each k gives a different candidate.
  for (int k = 1;; ++k) {
    std::string candidate = stem + " " + std::to_string(k);
    if (!taken.count(candidate)) return candidate;
  }
}

void FinishNewObject() {
  const int n = ObjectCount;
  if (n < 1 || n > MaxObjectCount) return;
  SceneModified = 0xff;
  StoreObjectBaseState(n);
  InitNewObjectAttributes(0);
  // Needs the kind that InitNewObjectAttributes has just set. A background starts hidden in the
  // current group.
  ObjectShownInGroup[n][CurrentObjectGroup] = ObjectKind[n] == KindBackground ? 0 : 1;
  if (!PreviewSceneBuild) UndoStepPending = 0xff;
  NameNewObject();
}

void NameNewObject() {
  const int n = ObjectCount;
  if (n < 1 || n > MaxObjectCount) return;
  // The parts of a text are joined into its first, which is named once the
  // text is whole (after TextBuildActive falls): a part's own name would
  // only be thrown away.
  if (TextBuildActive) return;
  ObjectName[n] = ProposedObjectName();
  // Quiet builds, and kinds from KindLight upwards, keep the proposed name without asking.
  if (QuietObjectCreation || ObjectKind[n] >= KindLight) return;
  RunNameWindow(n);
}

std::string SpacesToUnderscores(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

// The loop stops before group number count, so the newest group is not compared with itself. Entry
// 0 is a filler, because MakeUniqueName counts from 1.
std::string MakeUniqueGroupName(int object, const std::string& name) {
  const int count = ObjectRecords[object].NamedGroupCount;
  std::vector<std::string> names(1);
  for (int g = 1; g < count && g <= NamedGroupMax; ++g) names.push_back(ObjectGroupNames[object][g - 1]);
  return MakeUniqueName(name, int(names.size()) - 1, names);
}

void SelectAndRecordNewObject() {
  const int n = ObjectCount;
  SelectOnlyObject(n);
  RefreshHierarchyBox();
  SetAllViewportRedrawFlags(true);
  ModeRefreshRequest = 1;
  PostPaintToFlaggedViewports();
  // The step is recorded here, so the pending mark left by FinishNewObject is cleared afterwards.
  PushUndoStep(GeneralTexts[54] + ObjectName[n]);
  UndoStepPending = 0;
}

}  // namespace hv
