// The editor windows' state owner (install.h).
#include "editors/install.h"

#include "core/state_owners.h"
#include "editors/landscape/landscape_brush.h"
#include "editors/landscape/landscape_tool.h"
#include "editors/render/frame_player.h"
#include "editors/render/render_window.h"
#include "render/hooks.h"
#include "ui/hooks.h"

namespace hv {

namespace {

// A run starts with no brush stroke under way and nothing of the landscape
// tool's window waiting to be redrawn.
void ResetForProgram() {
  BrushPainting = 0;
  LandscapePreviewPending = LandscapeSnapshotPending = LandscapeHeightPending = 0;
}

}  // namespace

void InstallEditorsHooks() {
  StateOwner owner;
  owner.Name = "editors";
  owner.ResetForProgram = ResetForProgram;
  RegisterStateOwner(owner);
  // The render window draws what the render loop reports (render_display.h),
  // and its frame player steps once per pass of every event loop.
  RenderHookTable.openDisplay = OpenRenderDisplay;
  RenderHookTable.showRows = DrawRenderRows;
  RenderHookTable.refreshDisplay = RefreshRenderWindow;
  RenderHookTable.showStoredAnimation = ShowRenderedAnimation;
  UiHookTable.animationPlayerStep = ServiceFramePlayer;
}

}  // namespace hv
