// What the object properties dialog stores: its commands applied to the
// dialog's object, with the clamps and partner rules of each field, and
// the dialog's edit session (the changed flag kept at opening, one undo
// step at closing when something was stored). The window and its gadgets
// are the frame's; these are the values behind them.
#pragma once

#include "ui/dialog_ids.h"

#include <cstdint>
#include <string>

namespace hv {

// Command ids of the dialog's fields.
enum PropertiesCommand : int {
  PropertiesClose = 1,
  PropertiesResetJointAngles = 3,
  PropertiesMinX = 4, PropertiesMaxX = 5, PropertiesMinY = 6, PropertiesMaxY = 7,
  PropertiesMinZ = 8, PropertiesMaxZ = 9,
  PropertiesJointLock = 10,
  PropertiesInvisibleToCamera = 24,
  PropertiesMaterialFlag = 25,
  PropertiesSubdivisionOn = 28,
  PropertiesRenderLevel = 30,
  PropertiesEditorLevel = 31,
  PropertiesHardEdges = 33,
  PropertiesHideInViewports = 34,
  PropertiesHideInRender = 35,
  PropertiesAimOn = 36,
  PropertiesAimVerticalOnly = 38,
  PropertiesSmoothAngle = 69,
  PropertiesSmoothShading = 71,
  PropertiesShadowOff = 82,
  PropertiesPointSpheresOn = 83,
  PropertiesPointSphereRadius = 84,
  PropertiesOpen = 81,
  PropertiesParticleReflector = 90,
  PropertiesParticleGround = 91,
  PropertiesNoPhotonMap = 315,
  PropertiesCausticFocus = 319,
  PropertiesAnchor0 = 229, PropertiesAnchor1 = 230, PropertiesAnchor2 = 231,
  PropertiesAimTarget = 37,
  PropertiesAreaLight = 320,
  PropertiesTabFlags = 13, PropertiesTabSubdivision = 26, PropertiesTabJoint = 14, PropertiesTabAnchors = 15,
};

constexpr int PropertiesHelpContext = 94;

// The object a double click in the side panel names for the dialog
// (0 none); the opening takes it and clears it.
inline std::int32_t DialogTargetObject = 0;
// The page shown: 1 flags, 2 joint, 3 anchors, 4 subdivision; kept
// between openings.
inline std::int16_t PropertiesDialogPage = 1;

// What a command's field holds: its number, its check state, its text.
struct PropertiesInput {
  double Number = 0;
  int Checked = 0;
  std::string Text;
};

// What the closing redraws after the dialog.
inline bool PropertiesRedrawViews = false;
inline bool PropertiesRepaintShaded = false;

// Opens, runs and closes the dialog (properties_dialog.cpp).
void ShowObjectPropertiesDialog();
// Box 2's row click: the dialog shows the object at that list position.
void SelectObjectInPropertiesDialog(int position);
// Fills the four header lines for DialogObject.
void ShowObjectHeader();
// The header's kind name of an object ("parallel light (sun)").
std::string ObjectKindText(int object);
// Shows the dialog object's values on the page shown, with the enabling
// rules of its kind.
void RefreshPropertiesDialog();
// One command of the dialog's loop; false ends it.
bool HandlePropertiesCommand(int command);

// Opens an edit session on the object: keeps SceneModified and clears it.
void BeginPropertiesEdit();
// Stores one command's input into the object; every stored change sets
// SceneModified. Returns the text the field shows afterwards ("" for
// check boxes and buttons).
std::string ApplyPropertiesCommand(int object, int command, const PropertiesInput& input);
// After the area light was switched off on an object with kind-data keys
// (track 3): deleteKeys drops those keys, else the area light goes on
// again. True when the keys went.
bool ResolveAreaLightKeys(int object, bool deleteKeys);
// Makes `picked` the object's aim target when it is another placeable
// object; true when it was taken.
bool SetPropertiesAimTarget(int object, int picked);
// Ends the session: one undo step (general text 68) when something was
// stored, else SceneModified as it was at opening.
void EndPropertiesEdit();

}  // namespace hv
