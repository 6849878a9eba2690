// The object properties dialog's window: box 2 with the object's header
// on the left, four pages of the object's settings on the right, the
// enabling rules by kind and the loop (object_properties.h holds what the
// commands store).
//
// Contents: gadgets / header / pages / refresh / commands / opening
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/tree_rows.h"
#include "editors/object/object_picker.h"
#include "editors/object/object_properties.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "mesh/subdivision_cache.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/system.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/hooks.h"
#include "scenetree/object_pick.h"
#include "ui/alerts.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// ---- Gadgets ---------------------------------------------------------------------------

constexpr int CommandSlots = 321;
// Gadget ids by command id, 0 where no gadget exists at the moment. The largest command,
// PropertiesAreaLight with 320, sets the size of 321; a larger id would be dropped by Keep and
// never refreshed.
std::array<int, CommandSlots> g_gadget{};
// Headings, separators and the angle line have no command to be found by, so their ids are listed
// here for DeletePage.
std::vector<int> g_pageStatics;
// Indexed by header line, 1 to 4, to match the lines array in ShowObjectHeader.
std::array<int, 5> g_header{};
// Also listed in g_pageStatics, which does the deleting; this copy lets the joint page change the
// text.
int g_angleLine = 0;
// The aim button's caption when there is no target. It is kept here because the header's section
// load overwrites LanguageTexts before the refresh needs it.
std::string g_noTarget;

// Returns 0 both for a command outside the table and for one without a gadget, so callers need a
// single test.
int Gadget(int command) { return command >= 0 && command < CommandSlots ? g_gadget[std::size_t(command)] : 0; }
int C() { return UiCharWidth; }
int L() { return UiLineHeight; }
// With 8-pixel characters the page starts at 272. Its 37 characters end at 568 in a window 582
// wide.
int PageLeft() { return 2 * C() + 240 + 2 * C(); }
int PageTop() { return 2 * L() + 10; }

// Command 0 is refused, so slot 0 keeps meaning no gadget.
void Keep(int command, int id) {
  if (command > 0 && command < CommandSlots) g_gadget[std::size_t(command)] = id;
}

// Only ids other than 0 are listed, as DeletePage hands each one on without a test.
void Static(int id) {
  if (id != 0) g_pageStatics.push_back(id);
}

// Calls the gadget code only when the state really changes, which spares a refresh needless work
// on gadgets that are already right.
void SetEnabled(int command, bool enabled) {
  const int id = Gadget(command);
  if (id != 0 && (GadgetEnabled[std::size_t(id)] != 0) != enabled) SetGadgetEnabled(id, enabled ? 1 : 0);
}

// Without a third argument this also enables the box. A command with no gadget at present is
// passed over, so callers need not know whether it exists.
void ShowCheck(int command, bool checked, bool enabled = true) {
  if (const int id = Gadget(command); id != 0) SetGadgetChecked(id, checked ? 1 : 0, 0);
  SetEnabled(command, enabled);
}

// Sets the text and the enabled state together; like ShowCheck, it enables unless told otherwise.
void ShowField(int command, const std::string& text, bool enabled = true) {
  if (const int id = Gadget(command); id != 0) SetFieldGadgetText(id, text);
  SetEnabled(command, enabled);
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// With a line height of 16, PageTop is 42, so row 0 is at 50 and row 2 at 92. Check boxes are 4
// pixels taller than a line, which leaves one pixel between rows.
int Row(int n) { return PageTop() + L() / 2 + n * (L() + 5); }
// The flags page, the longest, has 24 rows.
constexpr int PageRows = 24;

int Check(int command, int row, const std::string& caption) {
  const int id = CreateButtonGadget(DialogHostWindow, command, PageLeft() + C(), Row(row), 0, L() + 4, caption,
                                    ButtonStyleCheckBox, 0, "", "");
  Keep(command, id);
  return id;
}

// The width holds the caption plus the digits and three more characters: length 5 without a
// caption is 64 pixels at 8 pixels a character.
int Number(int command, int x, int row, int length, const std::string& caption, const std::string& initial,
           double step) {
  const int width = GetGadgetTextWidth(DialogHostWindow, caption) + (length + 3) * C();
  const int id = CreateNumberFieldGadget(DialogHostWindow, command, 0, length, x, Row(row), width, caption, initial, step);
  Keep(command, id);
  return id;
}

void Heading(int row, const std::string& text) {
  Static(CreateTintedTextGadget(DialogHostWindow, PageLeft() + C(), Row(row) + 2, text));
}

void Separator(int row) { Static(CreateSeparatorGadget(DialogHostWindow, PageLeft() + C(), Row(row) + L() / 2, 35 * C())); }

// ---- Kinds ---------------------------------------------------------------------------------

const ObjectRecord& Rec(int o) { return ObjectRecords[std::size_t(o)]; }
// These helpers index the tables without a range check, so callers test Valid first.
int KindOf(int o) { return ObjectKind[std::size_t(o)]; }
bool Valid(int o) { return o >= 1 && o <= ObjectCount; }
bool Fire(int o) { return Rec(o).FireObject != 0; }
bool NullObject(int o) { return Rec(o).IsNullObject != 0; }
bool GridPlane(int o) { return KindOf(o) == 5; }

}  // namespace

// ---- Header ------------------------------------------------------------------------------------

std::string ObjectKindText(int o) {
  // Picks one base name by kind, then appends suffixes for sun, skin and area light. It loads
  // section 290 into the shared LanguageTexts, so a caller must not expect texts of another
  // section to survive the call.
  if (!Valid(o)) return "";
  LoadLanguageSection(290, 1, 26);
  const auto t = [](int n) { return LanguageTexts[std::size_t(n)]; };
  const ObjectRecord& r = Rec(o);
  const int kind = KindOf(o);
  int name = 0;
  if (kind == KindMesh || kind == 7) {
    // The order decides when several flags are set: a bone wins over a null object, which wins
    // over subdivision, and only then does the kind itself count.
    if (r.BoneKind != 0) name = 9;
    else if (r.IsNullObject != 0) name = 8;
    else if (r.SubdivisionOn != 0) name = 20;
    else if (kind == 7) name = 7;
    else name = 1;
  } else if (kind == 5) name = 2;
  else if (kind == 1) name = 3;
  else if (kind == 2) name = 4;
  else if (kind == 3 || kind == 4 || kind == 6) name = r.FireObject != 0 ? 6 : 5;
  else if (kind == KindLight) {
    const int mode = LightMode[std::size_t(o)];
    // Mode 2 is split by IsFireChild, so the light belonging to a fire gets its own name.
    name = mode == LightAmbient ? 10 : mode == LightParallel ? 11 : mode == 2 ? (r.IsFireChild != 0 ? 13 : 12) : 14;
  } else if (kind == KindBackground) name = 15;
  else if (kind == KindCamera) name = 16;
  std::string kindText = name != 0 ? t(2 + name) : "";
  if (name == 11 && LightRecords[std::size_t(o)].LightIsSun != 0) kindText += " " + t(2 + 19);
  if (r.IsSkin != 0) kindText += " " + t(2 + 18);
  if (r.AreaLightOn != 0) kindText += " " + t(2 + 17);
  return kindText;
}

// Builds all four lines first and sets them in one pass at the end. An object number out of range
// leaves the lines empty, which clears the old header.
void ShowObjectHeader() {
  const int o = DialogObject;
  std::array<std::string, 5> lines{};
  if (Valid(o)) {
    LoadLanguageSection(290, 1, 26);
    const auto t = [](int n) { return LanguageTexts[std::size_t(n)]; };
    const ObjectRecord& r = Rec(o);
    const int kind = KindOf(o);
    lines[1] = t(1) + " " + ObjectName[std::size_t(o)];
    // ObjectKindText loads the same lines of section 290 again, so the labels read through t below
    // are still the right ones.
    const std::string kindText = ObjectKindText(o);
    lines[2] = t(2) + " " + kindText;
    // Kinds from KindLight on have no mesh to count and show a dash.
    const bool counted = kind < KindLight;
    std::string points = "-", facets = "-";
    if (counted) {
      int pointCount = 0, facetCount = 0;
      ShownMeshCounts(o, &pointCount, &facetCount);
      points = std::to_string(pointCount);
      facets = std::to_string(facetCount);
    }
    lines[3] = t(23) + " " + points + "   ::   " + t(24) + " " + facets;
    const bool groupsShown = (kind == KindMesh || kind == 7) && r.BoneKind == 0 && r.IsNullObject == 0;
    std::string groups = groupsShown ? std::to_string(r.NamedGroupCount) : "-";
    std::string layers = "-";
    if (kind < KindLight && r.IsNullObject == 0 && r.FireObject == 0) {
      int count = 0;
      // Slot 0 comes in addition to the named groups, so the loop includes the upper end: two
      // groups mean three slots to add up.
      for (int slot = 0; slot <= r.NamedGroupCount; ++slot)
        count += MaterialLayerCount(ObjectMaterialLayers[std::size_t(o)][std::size_t(slot)]);
      layers = std::to_string(count);
    }
    lines[4] = t(25) + " " + groups + "   ::   " + t(26) + " " + layers;
  }
  // A line without a gadget is skipped, and an empty line is set as one space, the same text the
  // gadgets are created with.
  for (int n = 1; n <= 4; ++n)
    if (g_header[std::size_t(n)] != 0)
      SetTextGadgetTextAndSize(g_header[std::size_t(n)], lines[std::size_t(n)].empty() ? " " : lines[std::size_t(n)]);
}

// ---- Pages ---------------------------------------------------------------------------------------

namespace {

void BuildFlagsPage() {
  // Lines 1-14, then the aim lines 15-17 and the photon-map lines 18-22.
  LoadLanguageSection(289, 1, 22);
  std::array<std::string, 15> a{};
  for (int n = 1; n <= 14; ++n) a[std::size_t(n)] = LanguageTexts[std::size_t(n)];
  Heading(0, a[1]);
  Number(PropertiesSmoothAngle, PageLeft() + C(), 1, 3, a[11], "000", 1);
  const int boxes[] = {PropertiesSmoothShading, PropertiesShadowOff, PropertiesOpen, PropertiesInvisibleToCamera,
                       PropertiesHideInViewports, PropertiesHideInRender, PropertiesMaterialFlag, PropertiesAreaLight};
  for (int k = 0; k < 8; ++k) Check(boxes[k], 2 + k, a[std::size_t(2 + k)]);
  Heading(10, a[10]);
  Check(PropertiesParticleReflector, 11, a[12]);
  Check(PropertiesParticleGround, 12, a[13]);
  // Shares row 13 with the check box below; its left edge at 20 characters leaves room for that
  // caption.
  Number(PropertiesPointSphereRadius, PageLeft() + 20 * C(), 13, 5, "", "0.0", 0.1);
  Check(PropertiesPointSpheresOn, 13, a[14]);
  Separator(14);
  const auto b = [](int n) { return LanguageTexts[std::size_t(14 + n)]; };
  Check(PropertiesAimOn, 15, b(1));
  g_noTarget = b(2);
  Keep(PropertiesAimTarget, CreateButtonGadget(DialogHostWindow, PropertiesAimTarget, PageLeft() + 3 * C(), Row(16),
                                               30 * C(), L() + 4, g_noTarget, ButtonStylePush, 0, "", ""));
  Check(PropertiesAimVerticalOnly, 17, b(3));
  Separator(18);
  Heading(19, b(4));
  Check(PropertiesCausticFocus, 20, b(5));
  Heading(21, b(6));
  Check(PropertiesNoPhotonMap, 22, b(7));
  // Row 23 is the last row in use. PageRows sets the window height from it, so another row needs a
  // larger PageRows.
  Heading(23, b(8));
}

void BuildJointsPage() {
  LoadLanguageSection(287, 1, 5);
  const auto t = [](int n) { return LanguageTexts[std::size_t(n)]; };
  Check(PropertiesJointLock, 0, t(2));
  Heading(1, t(3));
  // The zeros are a placeholder until RefreshJointsPage writes the object's angles.
  g_angleLine = CreateTextGadget(DialogHostWindow, PageLeft() + C(), Row(2) + 2, "x = 0.00, y = 0.00, z = 0.00");
  Static(g_angleLine);
  Keep(PropertiesResetJointAngles, CreateButtonGadget(DialogHostWindow, PropertiesResetJointAngles, PageLeft() + C(),
                                                      Row(3), 24 * C(), L() + 4, t(4), ButtonStylePush, 0, "", ""));
  Heading(4, t(5));
  const char* axes[] = {"X ", "Y ", "Z "};
  for (int k = 0; k < 3; ++k) {
    const int x = PageLeft() + C();
    // Minimum and maximum ids alternate, so each axis is two further on: k = 1 gives
    // PropertiesMinY, 6, and PropertiesMaxY, 7.
    Number(PropertiesMinX + 2 * k, x, 5 + k, 7, axes[k], "0.00", 1);
    Number(PropertiesMaxX + 2 * k, x + 15 * C(), 5 + k, 7, "", "0.00", 1);
  }
  Separator(8);
}

void BuildAnchorsPage() {
  LoadLanguageSection(288, 1, 4);
  Heading(0, LanguageTexts[1]);
  for (int k = 0; k < 3; ++k) {
    const int command = PropertiesAnchor0 + k;
    Keep(command, CreateTextFieldGadget(DialogHostWindow, command, 0, 0, 255, 17, PageLeft() + C(), 35 * C(), Row(1 + k),
                                        LanguageTexts[std::size_t(2 + k)], "", GadgetKindTextField, CharSetAny));
  }
  Separator(4);
}

void BuildSubdivisionPage() {
  // The page's six lines follow the two of the read-only message there.
  LoadLanguageSection(293, 1, 8);
  const auto t = [](int n) { return LanguageTexts[std::size_t(2 + n)]; };
  Heading(0, t(1));
  Check(PropertiesSubdivisionOn, 1, t(2));
  Check(PropertiesHardEdges, 2, t(3));
  Heading(3, t(4));
  Number(PropertiesRenderLevel, PageLeft() + C(), 4, 2, t(5), "0", 1);
  Number(PropertiesEditorLevel, PageLeft() + C(), 5, 2, t(6), "0", 1);
  Separator(6);
}

// Removes what belongs to the page shown and keeps the close button, command 1, and the four tabs,
// which last as long as the window. Clearing the slots makes Gadget answer 0, so later refresh
// calls cannot reach deleted gadgets.
void DeletePage() {
  for (int command = 2; command < CommandSlots; ++command) {
    if (command == PropertiesTabFlags || command == PropertiesTabSubdivision || command == PropertiesTabJoint ||
        command == PropertiesTabAnchors)
      continue;
    if (const int id = g_gadget[std::size_t(command)]; id != 0) DeleteGadget(id);
    g_gadget[std::size_t(command)] = 0;
  }
  for (int id : g_pageStatics) DeleteGadget(id);
  g_pageStatics.clear();
  g_angleLine = 0;
}

// Builds gadgets with placeholder values only; RefreshPropertiesDialog must follow to fill them in
// and set their enabled states.
void BuildPage() {
  switch (PropertiesDialogPage) {
    case 2: BuildJointsPage(); break;
    case 3: BuildAnchorsPage(); break;
    case 4: BuildSubdivisionPage(); break;
    default: BuildFlagsPage(); break;
  }
}

// ---- Refresh -------------------------------------------------------------------------------------

std::string AngleLine(const std::array<double, 3>& a) {
  return "x = " + Fixed(a[0], 2) + ", y = " + Fixed(a[1], 2) + ", z = " + Fixed(a[2], 2);
}

// Works out for each setting whether the object's kind supports it, then uses that both to enable
// the gadget and to mask the value. A setting that does not apply therefore shows as cleared, even
// if the record still holds a flag.
void RefreshFlagsPage() {
  const int o = DialogObject;
  const bool valid = Valid(o);
  // A copy, with a default record standing in when there is no valid object, so the lines below
  // can read r without testing again.
  const ObjectRecord r = valid ? Rec(o) : ObjectRecord{};
  const int kind = valid ? KindOf(o) : -1;
  const bool plain = valid && !Fire(o) && !NullObject(o);
  const bool photons = plain && kind <= 110 && !GridPlane(o);
  ShowCheck(PropertiesCausticFocus, photons && r.CausticFocus != 0, photons);
  ShowCheck(PropertiesNoPhotonMap, photons && r.NoPhotonMap != 0, photons);
  const bool smoothing = plain && (kind == 0 || kind == 7);
  ShowCheck(PropertiesSmoothShading, smoothing && r.SmoothShading != 0, smoothing);
  // Rounded the same way as in ApplyPropertiesCommand, so the text is the same after an edit and
  // after a refresh.
  ShowField(PropertiesSmoothAngle, smoothing ? Fixed(std::round(r.SmoothAngle), 0) : "0", smoothing);
  // Both mesh kinds show the state, but only kind 0 may change it.
  ShowCheck(PropertiesOpen, smoothing && ObjectOpen[std::size_t(o)] != 0, smoothing && kind == 0);
  ShowCheck(PropertiesPointSpheresOn, smoothing && r.PointSpheresOn != 0, smoothing);
  ShowField(PropertiesPointSphereRadius, smoothing ? Fixed(r.PointSphereRadius, 1) : "0.0", smoothing);
  const bool meshLike = plain && kind <= 110;
  ShowCheck(PropertiesShadowOff, meshLike && r.ShadowOff != 0, meshLike);
  ShowCheck(PropertiesParticleReflector, meshLike && r.ParticleReflector != 0, meshLike);
  ShowCheck(PropertiesParticleGround, meshLike && r.ParticleGround != 0, meshLike);
  // Null objects are not excluded here, unlike in the settings built on plain.
  const bool camera = valid && kind < KindLight && !Fire(o);
  ShowCheck(PropertiesInvisibleToCamera, camera && r.InvisibleToCamera != 0, camera);
  const bool views = valid && kind != KindBackground;
  ShowCheck(PropertiesHideInViewports, views && r.HiddenInViewportRender != 0, views);
  const bool render = valid && kind < KindCamera && !NullObject(o);
  // A null object shows this box checked and disabled, whatever its record holds.
  ShowCheck(PropertiesHideInRender, render ? r.HiddenInFinalRender != 0 : valid && NullObject(o), render);
  ShowCheck(PropertiesMaterialFlag, meshLike && r.CmpMatOn != 0, meshLike);
  const bool area = meshLike && !GridPlane(o);
  ShowCheck(PropertiesAreaLight, area && r.AreaLightOn != 0, area);
  // A target that is the object itself or is no longer placeable is dropped from the scene record
  // here. SceneModified stays as it is, so this tidying alone makes no undo step.
  if (valid && (r.AimTarget == o || !IsPlaceableObject(r.AimTarget))) ObjectRecords[std::size_t(o)].AimTarget = 0;
  const bool spot = kind == KindLight && LightMode[std::size_t(o)] == 3;
  // Among lights only mode 3 can aim; the background and the light child of a fire cannot.
  const bool aim = valid && kind != KindBackground && (kind != KindLight || spot) && r.IsFireChild == 0;
  ShowCheck(PropertiesAimOn, aim && r.AimOn != 0, aim);
  ShowCheck(PropertiesAimVerticalOnly, aim && r.AimVerticalAxisOnly != 0, aim);
  if (const int id = Gadget(PropertiesAimTarget); id != 0) {
    // Read from the scene record again, because the copy r still holds a target that was dropped
    // above.
    const int target = valid ? Rec(o).AimTarget : 0;
    SetGadgetCaption(id, aim && target != 0 ? ObjectName[std::size_t(target)] : g_noTarget);
    InvalidateGadget(DialogHostWindow, id);
  }
  SetEnabled(PropertiesAimTarget, aim);
}

void RefreshJointsPage() {
  const int o = DialogObject;
  const bool valid = Valid(o);
  const int kind = valid ? KindOf(o) : -1;
  // The validity test comes first, since the tests after it index tables with o.
  const bool off = !valid || GridPlane(o) || CallIsAmbientOrParallelLight(o) || Rec(o).IsFireChild != 0 ||
                   kind == KindCamera || kind == KindBackground;
  if (off) {
    ShowCheck(PropertiesJointLock, false, false);
    if (g_angleLine != 0) SetTextGadgetTextInPlace(g_angleLine, AngleLine({0, 0, 0}));
    SetEnabled(PropertiesResetJointAngles, false);
    for (int command = PropertiesMinX; command <= PropertiesMaxZ; ++command) ShowField(command, "0.00", false);
    return;
  }
  // A skin shows as locked whatever is stored, and its lock box is disabled so the user cannot
  // release it.
  const bool skin = Rec(o).IsSkin != 0;
  const bool locked = skin || ObjectKinLock[std::size_t(o)] != 0;
  ShowCheck(PropertiesJointLock, locked, !skin);
  if (g_angleLine != 0) SetTextGadgetTextInPlace(g_angleLine, AngleLine(ObjectJointAngles[std::size_t(o)]));
  // Joint angles can be reset only while track 1 has no keys for the object. KeyCount is indexed
  // from 0 by object, hence o - 1.
  SetEnabled(PropertiesResetJointAngles, !skin && KeyCount[1][std::size_t(o - 1)] == 0);
  for (int k = 0; k < 6; ++k)
    ShowField(PropertiesMinX + k, Fixed(ObjectJointLimits[std::size_t(o)][std::size_t(k)], 2), !locked);
}

void RefreshAnchorsPage() {
  const int o = DialogObject;
  // The range test must stay in front, because KindOf indexes by object.
  const bool on = Valid(o) && KindOf(o) < KindLight;
  for (int k = 0; k < 3; ++k)
    ShowField(PropertiesAnchor0 + k, on ? ObjectAnchorTexts[std::size_t(o)][std::size_t(k)] : "", on);
}

void RefreshSubdivisionPage() {
  const int o = DialogObject;
  // Narrower than the smoothing settings: kind 7, bones, fire and null objects are all left out.
  const bool on = Valid(o) && KindOf(o) == KindMesh && !Fire(o) && !NullObject(o) && Rec(o).BoneKind == 0;
  const ObjectRecord r = on ? Rec(o) : ObjectRecord{};
  ShowCheck(PropertiesSubdivisionOn, on && r.SubdivisionOn != 0, on);
  ShowCheck(PropertiesHardEdges, on && r.SubdivisionHardEdges != 0, on);
  ShowField(PropertiesRenderLevel, on ? std::to_string(r.SubdivisionRenderLevel) : "0", on);
  ShowField(PropertiesEditorLevel, on ? std::to_string(r.SubdivisionEditLevel) : "0", on);
}

// Box 2 lies in this dialog and box 1 outside it; both are drawn again so that neither keeps an
// outdated row.
void RedrawBoxes() {
  DrawHierarchyBox(2);
  CallDrawHierarchyBox(1);
}

void ShowTabs() {
  // Ordered by page number, so page 4 finds the subdivision tab at index 3. The tabs stand in a
  // different order on screen, where subdivision comes second.
  const int tabs[] = {PropertiesTabFlags, PropertiesTabJoint, PropertiesTabAnchors, PropertiesTabSubdivision};
  for (int page = 1; page <= 4; ++page)
    if (const int id = Gadget(tabs[page - 1]); id != 0 && page == PropertiesDialogPage) SelectRadioGadget(id, 1);
}

}  // namespace

// Refreshes the header and only the page that is built. PropertiesDialogPage must therefore match
// the gadgets that exist.
void RefreshPropertiesDialog() {
  ShowObjectHeader();
  switch (PropertiesDialogPage) {
    case 2: RefreshJointsPage(); break;
    case 3: RefreshAnchorsPage(); break;
    case 4: RefreshSubdivisionPage(); break;
    default: RefreshFlagsPage(); break;
  }
}

// Takes a list row, not an object number, and translates it through ObjectTreeOrder. A row outside
// the list leaves the current object in place.
void SelectObjectInPropertiesDialog(int position) {
  if (position < 1 || position > ObjectCount) return;
  DialogObject = ObjectTreeOrder[std::size_t(position)];
  RefreshPropertiesDialog();
  DrawHierarchyBox(2);
}

// ---- Commands ---------------------------------------------------------------------------------------

bool HandlePropertiesCommand(int command) {
  // Tabs, close and the aim target are dealt with first; the rest are field commands that go
  // through ApplyPropertiesCommand. Only the close command returns false and so ends the loop.
  const int o = DialogObject;
  switch (command) {
    case PropertiesClose: return false;
    case PropertiesTabFlags:
    case PropertiesTabJoint:
    case PropertiesTabAnchors:
    case PropertiesTabSubdivision: {
      const int page = command == PropertiesTabFlags ? 1 : command == PropertiesTabJoint ? 2
                       : command == PropertiesTabAnchors ? 3 : 4;
      // A click on the tab already shown builds nothing anew.
      if (page == PropertiesDialogPage) return true;
      // The old page goes first, while its ids are still in the table. The new number must be set
      // before ShowTabs and BuildPage, which both read it, and the refresh needs the finished
      // gadgets.
      DeletePage();
      PropertiesDialogPage = std::int16_t(page);
      ShowTabs();
      BuildPage();
      RefreshPropertiesDialog();
      Invalidate(DialogHostWindow, nullptr, true);
      return true;
    }
    case PropertiesAimTarget: {
      // Blocks until the nested window has closed; PickerChoice then holds the object, or 0 after
      // a cancel.
      PickObjectInHierarchyWindow();
      if (SetPropertiesAimTarget(o, PickerChoice)) RefreshPropertiesDialog();
      return true;
    }
    default: break;
  }
  if (!Valid(o)) return true;
  PropertiesInput input;
  // Number and text are passed along for every field command; ApplyPropertiesCommand reads just
  // the member its case needs.
  input.Number = GadgetResultNumber;
  input.Text = GadgetResultText;
  // Read from the gadget after the click, so this is the new state; only the value 1 counts as
  // checked.
  if (const int id = Gadget(command); id != 0) input.Checked = GadgetChecked[std::size_t(id)] == 1 ? 1 : 0;
  const std::string shown = ApplyPropertiesCommand(o, command, input);
  // By now the flag is already cleared in the record, and ResolveAreaLightKeys sets it again if
  // the user keeps the keys.
  if (command == PropertiesAreaLight && input.Checked == 0 && KeyCount[3][std::size_t(o - 1)] > 0) {
    // Its keys would animate an area light that is no more: ask first.
    LoadLanguageSection(273, 1, 2);
    const std::string question = LanguageTexts[1], keep = LanguageTexts[2];
    // Answer 1 deletes the keys; other results keep them and the box is checked again.
    const bool drop = AlertBox(question, {AlertButtonText, keep}, 1) == 1;
    if (!ResolveAreaLightKeys(o, drop)) ShowCheck(PropertiesAreaLight, true);
  }
  // Writes back the limited value, so an angle typed as 200 turns into 180 in the field. Anchors
  // are named one by one because their text may be empty, which otherwise means there is nothing
  // to show.
  if (!shown.empty() || command == PropertiesAnchor0 || command == PropertiesAnchor1 || command == PropertiesAnchor2)
    ShowField(command, shown);
  switch (command) {
    case PropertiesHideInViewports:
    case PropertiesHideInRender:
    case PropertiesSubdivisionOn:
    case PropertiesRenderLevel:
    case PropertiesEditorLevel:
    case PropertiesAreaLight:
      // Subdivision and the area light also change the kind text, so the header is set again along
      // with the rows.
      RedrawBoxes();
      ShowObjectHeader();
      break;
    case PropertiesJointLock:
    case PropertiesResetJointAngles:
      // Locking rewrites all six limits and decides whether their fields are enabled, so the whole
      // page is shown again.
      RefreshJointsPage();
      break;
    default: break;
  }
  return true;
}

// ---- Opening ------------------------------------------------------------------------------------------

namespace {

bool HandleMessage(int message, int command) {
  // Other messages and negative commands are ignored, and the loop goes on.
  if (message != GadgetCommandMessage || command < 0) return true;
  return HandlePropertiesCommand(command);
}

// A click on a row's hide icons in box 2: the flags page shows the two
// boxes of the dialog's object again.
void ObjectFlagsChanged(int object) {
  if (PropertiesDialogPage == 1 && object == DialogObject) RefreshPropertiesDialog();
}

}  // namespace

// Starts the edit session, builds the window and runs its loop until closing, then takes
// everything down, repaints and ends the session. BeginPropertiesEdit comes before anything that
// could store a change, and both ways out pass through EndPropertiesEdit, so the SceneModified
// value set aside is settled.
void ShowObjectPropertiesDialog() {
  BeginPropertiesEdit();
  GadgetLastEdited = 0;
  CurrentDialogId = PropertiesDialogId;
  const int c = C(), l = L();
  const int pitch = HierarchyRowPitch();
  const int sv = GetSystemMetric(MetricVScrollWidth) + 2;
  const int sh = GetSystemMetric(MetricHScrollHeight) + 2;
  // Leaves room for the scroll bar inside the 238-pixel column: a 17-pixel bar makes sv 19 and the
  // box 219 wide.
  const int boxWidth = 238 - sv;
  const int boxHeight = 18 * pitch + 6;
  LoadLanguageSection(286, 1, 5);
  std::array<std::string, 6> texts{};
  // Copied out because building the page loads other sections into LanguageTexts.
  for (int n = 1; n <= 5; ++n) texts[std::size_t(n)] = LanguageTexts[std::size_t(n)];
  const int width = 42 * c + 240 + 6;
  // At least the height the longest page needs below its tabs.
  const int content = std::max(sh + boxHeight + 7 * l + 4 * (l / 2) + 18, Row(PageRows) + 2 * l + 18);
  // With line height and row pitch 16 and sh 19, the left column needs 475 and the longest page
  // 604, so the page decides.
  const int height = DialogCaptionAndFrameHeight() + content;
  if (OpenDialogHost(DialogHostWindow, PropertiesDialogId, texts[1], width, height,
                                        MainWindowNumber) == 0) {
    CurrentDialogId = 0;
    EndPropertiesEdit();
    return;
  }
  // An object named by the side panel comes first if it is within the list, otherwise the current
  // group's active object is used. The request is then cleared so the next opening does not repeat
  // it.
  if (DialogTargetObject != 0 && DialogTargetObject <= ObjectCount) DialogObject = DialogTargetObject;
  else DialogObject = GroupActiveObject[std::size_t(CurrentObjectGroup)];
  DialogTargetObject = 0;
  // Without an active object the dialog starts on object 1; Valid still guards the case of an
  // empty scene.
  if (DialogObject == 0) DialogObject = 1;
  // Cleared before the first Keep, since the tabs and the close button are entered below.
  g_gadget.fill(0);
  g_pageStatics.clear();
  // The page number survives between openings, so it is brought into range before the tabs and
  // BuildPage use it.
  PropertiesDialogPage = std::int16_t(std::clamp<int>(PropertiesDialogPage, 1, 4));
  // The left column: box 2 and the header.
  CreateLabelGadget(DialogHostWindow, c, l / 2, 238 + 2 * c, content - l - 12, "", AlignLeft,
                    LabelStyleFramed);
  CreateDialogHierarchyBox(2, DialogHostWindow, 2 * c, l, boxWidth, boxHeight, 18, DialogObject);
  const int headerTop = l + boxHeight + sh + 4;
  CreateLabelGadget(DialogHostWindow, 2 * c, headerTop, 238, 5 * l, "", AlignLeft, LabelStyleFramed);
  for (int n = 1; n <= 4; ++n)
    g_header[std::size_t(n)] = CreateTintedTextGadget(DialogHostWindow, 2 * c + 6, headerTop + l / 2 + (n - 1) * (l + 2), " ");
  // The tabs, the page frame and the close button.
  const int group = GetFreeRadioGroupNumber(DialogHostWindow);
  // The tabs from left to right; pages gives the page number of each, and both arrays must be
  // changed together.
  const int tabs[] = {PropertiesTabFlags, PropertiesTabSubdivision, PropertiesTabJoint, PropertiesTabAnchors};
  const int pages[] = {1, 4, 2, 3};
  // Whole pixels: 296 / 4 is 74. Each tab is made one pixel wider than its step, so neighbours
  // share an edge.
  const int tabWidth = (37 * c) / 4;
  for (int k = 0; k < 4; ++k) {
    int style = ButtonStyleTab | ButtonStyleRadio;
    if (pages[k] == PropertiesDialogPage) style |= ButtonStyleChecked;
    const int id = CreateButtonGadget(DialogHostWindow, tabs[k], PageLeft() + k * tabWidth, l / 2 + 2, tabWidth + 1,
                                      l + 5, texts[std::size_t(2 + k)], style, group, "", "");
    Keep(tabs[k], id);
  }
  // Measured up from the bottom of the content, so the button keeps its place when the height
  // grows; the page frame ends 5 pixels above it.
  const int closeTop = height - DialogCaptionAndFrameHeight() - l - 12;
  CreateLabelGadget(DialogHostWindow, PageLeft(), PageTop() - 3, 37 * c, closeTop - PageTop() - 2, "", AlignLeft,
                    LabelStyleFramed);
  Keep(PropertiesClose, CreateButtonGadget(DialogHostWindow, PropertiesClose, PageLeft(), closeTop, 37 * c, l + 6,
                                           AlertButtonText, ButtonStyleDefault, 0, "", ""));
  BuildPage();
  DrawHierarchyBox(2);
  RefreshPropertiesDialog();
  // Set only once the gadgets exist, so a row click finds a complete dialog to refresh.
  SceneTreeHookTable.selectObjectInPropertiesDialog = SelectObjectInPropertiesDialog;
  SceneTreeHookTable.propertiesObjectFlagsChanged = ObjectFlagsChanged;
  RunDialogHostLoop(DialogHostWindow, PropertiesHelpContext, HandleMessage, nullptr);
  // The hooks go before the gadgets do, so the hierarchy box cannot call into a page that is being
  // deleted.
  SceneTreeHookTable.selectObjectInPropertiesDialog = nullptr;
  SceneTreeHookTable.propertiesObjectFlagsChanged = nullptr;
  DeletePage();
  DestroyDialogHierarchyBox(2);
  CloseDialogHost(DialogHostWindow, PropertiesDialogId, MainWindowNumber);
  // The tabs and the close button were left by DeletePage and have gone with the window, so their
  // ids are forgotten here.
  g_gadget.fill(0);
  g_header.fill(0);
  CurrentDialogId = 0;
  // The repaint waits until the window is closed. A redraw of all viewports takes precedence, and
  // the shaded ones are posted on their own only when nothing more was asked for.
  if (PropertiesRedrawViews) {
    SetAllViewportRedrawFlags(true);
    PostPaintToFlaggedViewports();
  } else if (PropertiesRepaintShaded) {
    CallPostPaintToShadedViewports();
  }
  EndPropertiesEdit();
}

}  // namespace hv
