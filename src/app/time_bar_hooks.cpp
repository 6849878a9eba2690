// The animation's hooks as the frame serves them.
#include "app/time_bar_hooks.h"

#include <algorithm>
#include <cmath>

#include "animation/evaluation.h"
#include "animation/hooks.h"
#include "app/main_window.h"
#include "app/toolbars.h"
#include "core/scene.h"
#include "persist/settings_file.h"
#include "persist/undo.h"
#include "platform/controls.h"
#include "platform/window.h"
#include "render/render_settings.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// The viewport that playback draws into, or 0 when nothing plays. BeginPlayback sets it,
// EndPlayback clears it, and the redraw hook tests it before drawing.
WindowId PlayingWindow = 0;

// Playback needs a focused viewport; without one this returns false and takes neither focus nor
// capture. After a true result EndPlayback has to run, since it releases the mouse capture taken
// here.
bool BeginPlayback() {
  PlayingWindow = FocusedViewportOfProgram();
  if (PlayingWindow == 0) return false;
  SetFocus(PlayingWindow);
  SetCapture(PlayingWindow);
  return true;
}

// The capture is released only if BeginPlayback recorded a window, so a call after a refused start
// does not release a capture held elsewhere.
void EndPlayback() {
  if (PlayingWindow != 0) ReleaseCapture();
  PlayingWindow = 0;
}

// Unchecks the command's button. A command outside the table, or one whose button is not in use,
// is ignored, so the call has no effect while no time bar is built.
void ReleaseTimeBarButton(int command) {
  if (command <= 0 || command >= int(GadgetOfCommand.size())) return;
  const int id = GadgetOfCommand[std::size_t(command)];
  if (!GadgetIdInRange(id) || GadgetInUse[id] == 0) return;
  SetGadgetChecked(id, 0, 0);
  InvalidateGadget(MainWindow, id);
}

// The focus distance follows its object; an object number from a file
// outside the scene is left alone.
void FollowDepthOfField() {
  if (DepthOfFieldAnim != 1 || DepthOfFieldObject < 1 || DepthOfFieldObject > ObjectCount) return;
  if (CurrentCamera < 1 || CurrentCamera > ObjectCount) return;
  const Coords3& c = ObjectCentre[CurrentCamera];
  const Coords3& o = ObjectCentre[DepthOfFieldObject];
  const double d = std::sqrt((c[0] - o[0]) * (c[0] - o[0]) + (c[1] - o[1]) * (c[1] - o[1]) + (c[2] - o[2]) * (c[2] - o[2]));
  // The distance is rounded to a whole number and held to at least 1: 12.6 gives 13, 0.3 gives 1.
  DepthOfField = std::max(1.0, std::nearbyint(d));
}

}  // namespace

void InstallTimeBarHooks() {
  AnimationHooks& h = AnimationHookTable;
  h.pushUndoStep = [](const char* title) { PushUndoStep(title); };
  h.saveSettings = [] { SaveSettingsFile(0); };
  h.beginPlayback = BeginPlayback;
  h.endPlayback = EndPlayback;
  h.redrawPlayingViewport = [] {
    if (PlayingWindow != 0) RedrawViewportWindow(PlayingWindow);
  };
  h.releaseTimeBarButton = ReleaseTimeBarButton;
  h.frameFieldValue = [] { return GadgetResultNumber; };
  h.renderStartFrame = [] { return int(RenderStartFrame); };
  h.renderEndFrame = [] { return int(RenderEndFrame); };
  h.lastFramePassed = [] { RenderEndFrame = LastFrame; };
  h.setRenderRange = [](int start, int end) {
    RenderStartFrame = start;
    RenderEndFrame = end;
  };
  h.motionBlurValue = [](int which) {
    // Selector 0 is the on switch, 1 the frame count, and every other value the steps, the same as
    // in the setter below.
    return which == 0 ? int(MotionBlurOn) : which == 1 ? int(MotionBlurFrames) : int(MotionBlurSteps);
  };
  h.setMotionBlurValue = [](int which, int value) {
    if (which == 0) MotionBlurOn = std::int16_t(value != 0);
    else if (which == 1) MotionBlurFrames = std::int16_t(std::clamp(value, 2, int(MaxMotionBlurFrames)));
    else MotionBlurSteps = std::int16_t(std::clamp(value, 0, int(MaxMotionBlurSteps)));
  };
  h.afterEvaluation = FollowDepthOfField;
}

}  // namespace hv
