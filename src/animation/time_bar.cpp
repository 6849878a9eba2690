// Time-bar commands, frame stepping and playback.
#include "animation/time_bar.h"

#include <algorithm>
#include <cmath>

#include "animation/animation_modes.h"
#include "animation/evaluation.h"
#include "animation/hooks.h"
#include "core/hooks.h"
#include "core/requests.h"
#include "core/scene.h"
#include "platform/system.h"
#include "platform/window.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/pointer.h"

namespace hv {

namespace {

constexpr int FrameUndoTitleLine = 59;

void RefreshModeAndViewports() {
  if (CoreHookTable.SetAllViewportRedrawFlags) CoreHookTable.SetAllViewportRedrawFlags(true);
  CallRefreshRunningMode();
  if (CoreHookTable.RedrawAllViewports) CoreHookTable.RedrawAllViewports();
}

void ReleaseButton(int command) {
  if (AnimationHookTable.releaseTimeBarButton) AnimationHookTable.releaseTimeBarButton(command);
}

void PushUndo(int line) {
  if (AnimationHookTable.pushUndoStep) AnimationHookTable.pushUndoStep(GeneralTexts[std::size_t(line)].c_str());
}

// Moves the frame, then brings the viewports, the mode's panel and the
// time bar up to date (only the playing viewport while playback runs).
void MoveFrameAndRefresh(int delta) {
  StepCurrentFrame(delta);
  if (PlaybackRunning) {
    if (AnimationHookTable.redrawPlayingViewport) AnimationHookTable.redrawPlayingViewport();
  } else {
    RefreshModeAndViewports();
  }
  UpdateFrameSlider();
}

void ToggleTrack(std::uint32_t bit, int command) {
  ForcedTrackMask ^= bit;
  if (!(ForcedTrackMask & bit)) ReleaseButton(command);
}

int RenderStart() { return AnimationHookTable.renderStartFrame ? AnimationHookTable.renderStartFrame() : 1; }
int RenderEnd() { return AnimationHookTable.renderEndFrame ? AnimationHookTable.renderEndFrame() : LastFrame; }

// KeyMessage is zeroed before each event pump and zero lands in the default case, so a pass
// without a key lets playback go on.
bool StopKey(int message, bool commandStops) {
  switch (message) {
    case 0x100: case 0x101: case 0x102: case 0x104: case 0x105: return true;
    case 0x111: return commandStops;
    default: return false;
  }
}

}  // namespace

int ClampTimeBarDelta(int delta) {
  // Frame 5 with -10 gives -4 and lands on 1. At frame 0 even a zero delta becomes 1, so frame
  // commands leave frame 0. The upper limit is 9999, not LastFrame, so these commands can pass the
  // animation's end.
  if (CurrentFrame + delta <= 0) return 1 - CurrentFrame;
  if (CurrentFrame + delta > 9999) return 9999 - CurrentFrame;
  return delta;
}

int FrameFieldTarget(double entered) {
  // NaN would pass through the clamp and has no defined conversion to int. Clamping before the
  // cast keeps huge entries within int as well.
  if (!std::isfinite(entered)) return 1;
  return static_cast<int>(std::clamp(std::nearbyint(entered), 1.0, 9999.0));
}

int FindNeighbourKeyFrame(int direction) {
  const int object = GroupActiveObject[std::size_t(CurrentObjectGroup)];
  if (object < 1 || object > ObjectCount || object - 1 > KeyObjectIndexMax) return 0;
  const int index = object - 1;
  // Both start values mean that nothing was found: -1 fails the lower test at the end, and 10000
  // the upper one while LastFrame stays below it.
  int best = direction < 0 ? -1 : 10000;
  for (int t = 0; t < TrackCount; ++t) {
    if (!(ForcedTrackMask & (1u << t)) || KeyCount[t][index] <= 0) continue;
    // Keys are numbered from 0 and the count is itself the last key's index.
    const int last = KeyCount[t][index];
    const int i = FirstKeyAtOrAfter(t, index, CurrentFrame);
    const int fi = ReadKeyHeader(t, index, i).Frame;
    int previous, next;
    // With keys at 1, 10 and 20 and the current frame 10, i is 1 and its neighbours are keys 0 and
    // 2. Between keys, i is the next one and i - 1 the previous; if key i lies before the current
    // frame, it is itself the previous one.
    if (fi == CurrentFrame) {
      previous = i == 0 ? 0 : i - 1;
      next = i == last ? i : i + 1;
    } else {
      previous = (i > 0 && fi > CurrentFrame) ? i - 1 : i;
      next = i;
    }
    if (direction < 0) {
      const int f = ReadKeyHeader(t, index, previous).Frame;
      // The strict test drops the current key, which stands in as its own neighbour at either end
      // of the track.
      if (f < CurrentFrame && f > best) best = f;
    } else {
      const int f = ReadKeyHeader(t, index, next).Frame;
      if (f > CurrentFrame && f < best) best = f;
    }
  }
  return (best >= 0 && best <= LastFrame) ? best - CurrentFrame : 0;
}

int PlaybackStep(int command, int& direction, int start, int end) {
  const int f = CurrentFrame;
  if (PlayMode != 2) {
    // With LastFrame 30, frame 30 yields -29 and wraps to 1. Play once started at the end
    // therefore runs from the beginning instead of stopping at once.
    if (command == 1108) return f >= LastFrame ? 1 - f : 1;
    // In a range of 10 to 20, frame 5 yields 5 and frame 20 yields -10: outside the range or at
    // its end, the step leads to the start.
    return (f < start || f >= end) ? start - f : 1;
  }
  // Ping-pong: the frame stays within 1..LastFrame (or the range), also
  // when the animation is a single frame long.
  const int low = command == 1108 ? 1 : std::max(start, 1);
  const int high = command == 1108 ? std::max<int>(LastFrame, 1) : std::max(end, low);
  if (f < low || f > high) return low - f;
  // Without this a one-frame range would turn the direction to -1 and step out of the range.
  if (low == high) return 0;
  // The turn is decided before the step, so a range of 1 to 3 plays 1, 2, 3, 2, 1 and shows each
  // end once per turn.
  if (f >= high) direction = -1;
  else if (f <= low) direction = 1;
  return direction;
}

void HandleTimeBarCommand(int command) {
  // The flag is cleared so that, after the switch, it tells whether this command changed
  // something; the old value is put back at the end if it did not.
  const std::uint8_t wasModified = SceneModified;
  SceneModified = 0;
  const int before = CurrentFrame;
  int delta = 0;
  bool frameCommand = false;
  switch (command) {
    case 1100: delta = 1 - CurrentFrame; frameCommand = true; break;
    case 1101: delta = FindNeighbourKeyFrame(-1); frameCommand = true; break;
    case 1102: delta = -10; frameCommand = true; break;
    case 1103: delta = -1; frameCommand = true; break;
    case 1104: delta = 1; frameCommand = true; break;
    case 1105: delta = 10; frameCommand = true; break;
    case 1106: delta = FindNeighbourKeyFrame(1); frameCommand = true; break;
    case 1107: delta = LastFrame - CurrentFrame; frameCommand = true; break;
    case 1108:
    case 1109:
      if (LastFrame > 0) PlayAnimation(command);
      ReleaseButton(command);
      if (CurrentFrame != before) SceneModified = 1;
      break;
    case 1110:
      if (PlayMode == 1) {
        PlayMode = 0;
        ReleaseButton(command);
      } else {
        PlayMode = 1;
      }
      break;
    case 1111:
      if (PlayMode == 2) {
        PlayMode = 0;
        ReleaseButton(command);
      } else {
        PlayMode = 2;
      }
      break;
    case 1112: {
      // Keys set are a change of the scene: they are saved and undoable.
      if (SetKeysForSelection() > 0) SceneModified = 1;
      break;
    }
    // A bit is 1 << track, and the order of the buttons is not that of the tracks: 1114 switches
    // track 2, 1115 track 1, 1116 track 5 and 1117 track 3.
    case 1113: ToggleTrack(1, command); break;
    case 1114: ToggleTrack(4, command); break;
    case 1115: ToggleTrack(2, command); break;
    case 1116: ToggleTrack(32, command); break;
    case 1117: ToggleTrack(8, command); break;
    case 1118:
      ForceTrackChildren = ForceTrackChildren ? 0 : 1;
      if (ForceTrackChildren) {
        ForceTrackTree = 0;
        ReleaseButton(1119);
      } else {
        ReleaseButton(command);
      }
      break;
    case 1119:
      ForceTrackTree = ForceTrackTree ? 0 : 1;
      if (ForceTrackTree) {
        ForceTrackChildren = 0;
        ReleaseButton(1118);
      } else {
        ReleaseButton(command);
      }
      break;
    case TimeBarFrameFieldCommand:
      delta = FrameFieldTarget(AnimationHookTable.frameFieldValue ? AnimationHookTable.frameFieldValue() : CurrentFrame) -
              CurrentFrame;
      frameCommand = true;
      break;
    // The modelling and animation buttons only change the frame shown: no
    // step, and the unsaved-changes flag as it was.
    case TimeBarModellingCommand:
      if (CurrentFrame > 0) {
        FrameBeforeModelling = CurrentFrame;
        // Steps directly, since ClampTimeBarDelta would turn the way to frame 0 into frame 1; the
        // frame is stored first because the step overwrites it.
        StepCurrentFrame(-CurrentFrame);
        UpdateFrameSlider();
        RefreshModeAndViewports();
      }
      break;
    case TimeBarAnimationCommand:
      if (CurrentFrame == 0) {
        StepCurrentFrame(std::clamp(FrameBeforeModelling, 1, 9999));
        UpdateFrameSlider();
        RefreshModeAndViewports();
      }
      break;
    default:
      break;
  }
  if (command >= 1113 && command <= 1119 && AnimationHookTable.saveSettings) AnimationHookTable.saveSettings();
  if (frameCommand) {
    delta = ClampTimeBarDelta(delta);
    if (delta != 0) SceneModified = 1;
    MoveFrameAndRefresh(delta);
  }
  // The modelling and animation buttons set no flag of their own: a tool
  // that their frame change ends or starts records its own step, and that
  // step's flag stays.
  const bool modellingSwitch = command == TimeBarModellingCommand || command == TimeBarAnimationCommand;
  if (SceneModified && !modellingSwitch) PushUndo(FrameUndoTitleLine);
  else if (wasModified) SceneModified = wasModified;
}

void FrameSliderMoved(int value) {
  // Unlike the commands, the slider stops at LastFrame: with 30 frames, value 40 from frame 10
  // gives 20. A zero delta still updates the slider, which may have been dragged past the limit.
  int delta = value - CurrentFrame;
  InteractiveRedraw = 1;
  if (CurrentFrame + delta <= 0) delta = 1 - CurrentFrame;
  if (CurrentFrame + delta > LastFrame) delta = LastFrame - CurrentFrame;
  if (delta != 0) {
    SceneModified = 1;
    MoveFrameAndRefresh(delta);
  } else {
    UpdateFrameSlider();
  }
  InteractiveRedraw = 0;
}

void PlayAnimation(int command) {
  const int interval = PlaybackIntervalMs(FramesPerSecond);
  SetMousePointer(13);
  if (AnimationHookTable.beginPlayback && AnimationHookTable.beginPlayback()) {
    PlaybackRunning = 1;
    InteractiveRedraw = 1;
    int direction = 1;
    bool stop = false;
    while (!stop) {
      const std::uint32_t started = TickMs();
      const int start = RenderStart(), end = RenderEnd();
      const int step = PlaybackStep(command, direction, start, end);
      KeyMessage = 0;
      PumpEvents();
      if (StopKey(KeyMessage, PlayMode != 2 && command == 1108) || MouseButtonsDown() != 0) stop = true;
      // The step is taken even when a stop was just requested, and the play-once tests come after
      // it so the last frame is shown.
      MoveFrameAndRefresh(step);
      if (PlayMode == 0 && command == 1108 && CurrentFrame >= LastFrame) stop = true;
      if (PlayMode == 0 && command == 1109 && CurrentFrame >= end) stop = true;
      // Sleep until the next frame is due instead of polling the clock.
      const int spent = static_cast<int>(TickMs() - started);
      // With an interval of 40 and 15 spent it sleeps 25; a slower pass does not sleep, and no
      // frame is skipped to catch up.
      if (!stop && spent < interval) SleepMs(interval - spent);
    }
    PlaybackRunning = 0;
    InteractiveRedraw = 0;
    if (AnimationHookTable.endPlayback) AnimationHookTable.endPlayback();
    RefreshModeAndViewports();
  }
  SetMousePointer(1);
}

}  // namespace hv
