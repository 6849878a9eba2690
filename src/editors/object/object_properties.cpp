// The object properties dialog's values (object_properties.h).
#include "editors/object/object_properties.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "animation/keys.h"
#include "core/hooks.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/tree_rows.h"
#include "environment/lights.h"
#include "mesh/subdivision_cache.h"
#include "scenetree/hooks.h"
#include "scenetree/object_pick.h"

namespace hv {

namespace {

// Applies dialog commands to one object's stored settings and brackets them into an edit session.
// Opening sets SceneModified aside and clears it, so a nonzero flag at closing means that this
// session stored something and earns an undo step. Each command limits its input, writes the scene
// tables and returns the text a field should show. Two redraw flags collect what the caller must
// repaint once the dialog has closed.
constexpr int UndoPropertiesText = 68;
std::uint8_t ModifiedAtOpening = 0;

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Folds a check state to exactly 0 or 1 for the byte fields.
std::uint8_t Flag(int checked) { return checked != 0 ? 1 : 0; }

void Changed() { SceneModified = 0xFF; }

}  // namespace

void BeginPropertiesEdit() {
  ModifiedAtOpening = SceneModified;
  SceneModified = 0;
  PropertiesRedrawViews = false;
  PropertiesRepaintShaded = false;
}

// Cases that return a text call Changed themselves; cases that break reach the shared Changed and
// the empty text at the end. A new case must take one of these two ways, or its edit gets no undo
// step.
std::string ApplyPropertiesCommand(int object, int command, const PropertiesInput& input) {
  if (object < 1 || object > ObjectCount) return "";
  ObjectRecord& r = ObjectRecords[std::size_t(object)];
  auto& limits = ObjectJointLimits[std::size_t(object)];
  switch (command) {
    case PropertiesSmoothAngle: {
      // NaN would pass through std::clamp, because its comparisons are false, so input that is not
      // finite is replaced first. Typing 200 stores 180; 30.4 is stored with its fraction and
      // shown as 30.
      const double angle = std::clamp(std::isfinite(input.Number) ? input.Number : 1.0, 1.0, 180.0);
      r.SmoothAngle = float(angle);
      Changed();
      PropertiesRepaintShaded = true;
      return Fixed(std::round(angle), 0);
    }
    case PropertiesSmoothShading:
      r.SmoothShading = Flag(input.Checked);
      Changed();
      PropertiesRepaintShaded = true;
      return "";
    case PropertiesShadowOff: r.ShadowOff = Flag(input.Checked); break;
    case PropertiesPointSpheresOn: r.PointSpheresOn = Flag(input.Checked); break;
    case PropertiesParticleReflector: r.ParticleReflector = Flag(input.Checked); break;
    case PropertiesParticleGround: r.ParticleGround = Flag(input.Checked); break;
    case PropertiesNoPhotonMap: r.NoPhotonMap = Flag(input.Checked); break;
    case PropertiesCausticFocus: r.CausticFocus = Flag(input.Checked); break;
    case PropertiesOpen:
      // Flips the stored value instead of copying input.Checked.
      ObjectOpen[std::size_t(object)] = ObjectOpen[std::size_t(object)] != 0 ? 0 : 1;
      PropertiesRedrawViews = true;
      break;
    case PropertiesInvisibleToCamera:
      r.InvisibleToCamera = Flag(input.Checked);
      PropertiesRedrawViews = true;
      break;
    case PropertiesMaterialFlag:
      r.CmpMatOn = Flag(input.Checked);
      PropertiesRepaintShaded = true;
      break;
    case PropertiesHideInViewports:
    case PropertiesHideInRender: {
      // The member pointer lets one piece of code write the same flag on the object and its
      // partner.
      std::uint8_t ObjectRecord::*field = command == PropertiesHideInViewports
                                              ? &ObjectRecord::HiddenInViewportRender
                                              : &ObjectRecord::HiddenInFinalRender;
      r.*field = Flag(input.Checked);
      // A fire object and its light child are hidden together.
      const int position = ListPositionOfObject(object);
      int partner = 0;
      // A fire child finds its parent. A fire object takes the next list row if that is exactly
      // one level deeper, its first child: at row 5 with depth 2, row 6 must have depth 3. The
      // position test keeps row + 1 inside the list.
      if (r.IsFireChild != 0) partner = ParentOfObject(object);
      else if (r.FireObject != 0 && position >= 1 && position < ObjectCount &&
               ObjectTreeDepth[0][std::size_t(position + 1)] == ObjectTreeDepth[0][std::size_t(position)] + 1)
        partner = ObjectTreeOrder[std::size_t(position + 1)];
      if (partner >= 1 && partner <= ObjectCount) ObjectRecords[std::size_t(partner)].*field = r.*field;
      // Hiding in the final render asks for no redraw of the views.
      if (command == PropertiesHideInViewports) PropertiesRedrawViews = true;
      break;
    }
    case PropertiesPointSphereRadius: {
      const double radius = std::clamp(std::isfinite(input.Number) ? input.Number : 0.1, 0.1, 999.9);
      r.PointSphereRadius = float(radius);
      Changed();
      return Fixed(radius, 1);
    }
    case PropertiesAimOn:
      r.AimOn = Flag(input.Checked);
      // The object is marked as well as the scene, because switching aiming changes how it stands
      // at once.
      ObjectChanged[std::size_t(object)] = 1;
      PropertiesRedrawViews = true;
      break;
    case PropertiesAimVerticalOnly:
      // A stored change marks the scene even while aiming is off, so that
      // closing records it and nothing is lost without the save question.
      r.AimVerticalAxisOnly = Flag(input.Checked);
      if (r.AimOn != 0) {
        ObjectChanged[std::size_t(object)] = 1;
        PropertiesRedrawViews = true;
      }
      break;
    case PropertiesJointLock:
      ObjectKinLock[std::size_t(object)] = std::int16_t(Flag(input.Checked));
      // Both directions overwrite all six limits: a minimum of -45 becomes 0 on locking and -180
      // on unlocking, so the earlier value does not come back.
      if (input.Checked != 0) limits.fill(0.0);
      else limits = {-180.0, 180.0, -180.0, 180.0, -180.0, 180.0};
      break;
    case PropertiesResetJointAngles: ObjectJointAngles[std::size_t(object)] = {0.0, 0.0, 0.0}; break;
    case PropertiesMinX:
    case PropertiesMaxX:
    case PropertiesMinY:
    case PropertiesMaxY:
    case PropertiesMinZ:
    case PropertiesMaxZ: {
      // The six command ids must stay consecutive and in the order of the limits: PropertiesMaxY
      // is 7, giving index 3, which is odd and so a maximum.
      const int index = command - PropertiesMinX;  // min x, max x, min y, ...
      const bool maximum = index % 2 == 1;
      const double value = std::isfinite(input.Number) ? input.Number : 0.0;
      // Minimums stay at or below 0 and maximums at or above it, so a range cannot turn inside
      // out. Typing 30 as a minimum stores 0.
      limits[std::size_t(index)] = maximum ? std::clamp(value, 0.0, 180.0) : std::clamp(value, -180.0, 0.0);
      Changed();
      return Fixed(limits[std::size_t(index)], 2);
    }
    case PropertiesAnchor0:
    case PropertiesAnchor1:
    case PropertiesAnchor2:
      ObjectAnchorTexts[std::size_t(object)][std::size_t(command - PropertiesAnchor0)] = input.Text;
      Changed();
      return input.Text;
    case PropertiesSubdivisionOn:
      r.SubdivisionOn = Flag(input.Checked);
      if (r.SubdivisionOn == 0 && r.SubdivisionCachedLevels != 0) FreeSubdivisionCache(object);
      ObjectChanged[std::size_t(object)] = 1;
      PropertiesRedrawViews = true;
      break;
    case PropertiesAreaLight:
      r.AreaLightOn = Flag(input.Checked);
      if (r.AreaLightOn != 0) {
        auto& feelers = LightRecords[std::size_t(object)].ShadowFeelers;
        // Fewer than 2 feelers counts as unset and allows 500. The point count then limits the
        // result: 0 feelers with 2000 points gives 500, 800 with 300 points gives 300, 20 with 300
        // points stays 20.
        const int cap = feelers < 2 ? 500 : std::min<int>(feelers, 500);
        feelers = std::int16_t(std::min<int>(ObjectPointCount[std::size_t(object)], cap));
        // Key 0 of the kind-data track (track 3) takes the object's values.
        RecordKeyFromObject(object, 0, 1 << 3, 3, false, false);
      }
      PropertiesRepaintShaded = true;
      break;
    case PropertiesRenderLevel:
    case PropertiesEditorLevel: {
      // Rounded before the clamp: 2.6 becomes 3, 0 becomes 1 and 9 becomes 5.
      const double level = std::clamp(std::isfinite(input.Number) ? std::round(input.Number) : 1.0, 1.0, 5.0);
      if (command == PropertiesRenderLevel) {
        r.SubdivisionRenderLevel = std::uint8_t(level);
        PropertiesRedrawViews = true;
      } else {
        r.SubdivisionEditLevel = std::uint8_t(level);
      }
      Changed();
      // A cache made for the earlier levels is dropped and the object marked.
      if (r.SubdivisionCachedLevels != 0 && r.SubdivisionOn != 0) {
        FreeSubdivisionCache(object);
        ObjectChanged[std::size_t(object)] = 1;
      }
      return Fixed(level, 0);
    }
    case PropertiesHardEdges:
      r.SubdivisionHardEdges = Flag(input.Checked);
      PropertiesRedrawViews = true;
      if (r.SubdivisionCachedLevels != 0 && r.SubdivisionOn != 0) ObjectChanged[std::size_t(object)] = 1;
      break;
    // Commands that store nothing here leave SceneModified alone, so they cause no undo step.
    default: return "";
  }
  Changed();
  return "";
}

bool ResolveAreaLightKeys(int object, bool deleteKeys) {
  if (object < 1 || object > ObjectCount) return false;
  ObjectRecord& r = ObjectRecords[std::size_t(object)];
  if (!deleteKeys) {
    r.AreaLightOn = 1;
    return false;
  }
  // Key counts are indexed from 0 by object, unlike the object tables, hence object - 1. Bit 3
  // leaves both track masks so the emptied track is neither shown nor selected.
  KeyCount[3][std::size_t(object - 1)] = 0;
  r.ShownTrackMask &= ~(1 << 3);
  r.SelectedTrackMask &= ~(1 << 3);
  Changed();
  return true;
}

// Refuses the object itself, which could not aim at its own position. With aiming off the target
// is only stored, and the views need no redraw.
bool SetPropertiesAimTarget(int object, int picked) {
  if (object < 1 || object > ObjectCount || picked == object || !IsPlaceableObject(picked)) return false;
  ObjectRecord& r = ObjectRecords[std::size_t(object)];
  r.AimTarget = picked;
  Changed();
  if (r.AimOn != 0) {
    ObjectChanged[std::size_t(object)] = 1;
    PropertiesRedrawViews = true;
  }
  return true;
}

void EndPropertiesEdit() {
  // All edits since opening share this one step, and SceneModified stays set. Without edits the
  // earlier value returns, so looking at an unsaved scene does not make it appear saved.
  if (SceneModified != 0) CallPushUndoStep(CallGeneralText(UndoPropertiesText));
  else SceneModified = ModifiedAtOpening;
}

}  // namespace hv
