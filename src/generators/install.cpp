// The generators' entries of the hook tables below them (install.h).
#include "generators/install.h"

#include <string>

#include "core/hooks.h"
#include "edit/hooks.h"
#include "generators/bone_mesh.h"
#include "generators/group_naming.h"
#include "generators/text_outlines.h"
#include "generators/text_tool_dialog.h"
#include "ui/hooks.h"

namespace hv {

void InstallGeneratorsHooks() {
  CoreHookTable.NameSelectionGroup = NameSelectionGroup;
  EditHookTable.buildBoneMesh = BuildBoneMesh;
  // Every keystroke in the text tool's text field redraws the preview.
  UiHookTable.textToolLiveText = [](const std::string& text) {
    TextToolText = text.substr(0, TextToolMaxLength);
    RefreshTextOutlines();
    RepaintTextToolPreview();
  };
}

}  // namespace hv
