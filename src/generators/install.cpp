// The generators' state owner and their entries of the hook tables below
// them (install.h).
#include "generators/install.h"

#include <string>

#include "core/hooks.h"
#include "core/state_owners.h"
#include "edit/hooks.h"
#include "generators/bone_mesh.h"
#include "generators/group_naming.h"
#include "generators/new_object.h"
#include "generators/profile_store.h"
#include "generators/text_outlines.h"
#include "generators/text_tool_dialog.h"
#include "ui/hooks.h"

namespace hv {

namespace {

// A run starts with an empty profile store, the builders' own parameters
// and no object being made.
void ResetForProgram() {
  ClearProfileStore();
  ProfileOpen = 0;
  ProfileEditorVariant = 0;
  ExtrusionSegments = 1;
  ExtrusionDepth = 10;
  ExtrusionScale = 1;
  ExtrusionTwist = 0;
  ExtrusionBevelDepth = 5;
  ExtrusionFrontBevel = ExtrusionBackBevel = 0;
  ProfileFrontCap = ProfileBackCap = 1;
  LatheSegments = 10;
  LatheAngle = 360;
  ExtrusionSweepMode = 0;
  ProfileCreatorKind = 0;
  ProfileBuildFromEditor = 0;
  ProfileBuildOk = 0;
  NewObjectName.clear();
  QuietObjectCreation = 0;
}

}  // namespace

void InstallGeneratorsHooks() {
  CoreHookTable.NameSelectionGroup = NameSelectionGroup;
  EditHookTable.buildBoneMesh = BuildBoneMesh;
  // Every keystroke in the text tool's text field redraws the preview.
  UiHookTable.textToolLiveText = [](const std::string& text) {
    TextToolText = text.substr(0, TextToolMaxLength);
    RefreshTextOutlines();
    RepaintTextToolPreview();
  };
  StateOwner owner;
  owner.Name = "generators";
  owner.ResetForProgram = ResetForProgram;
  RegisterStateOwner(owner);
}

}  // namespace hv
