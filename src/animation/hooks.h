// What the animation asks of the layers above it. One table, filled by the
// frame at start-up (InstallAllHooks); a hook left null means nobody
// installed it and the call does nothing.
#pragma once

namespace hv {

struct AnimationHooks {
  // Marks every viewport for a new drawing and posts each a paint.
  void (*postPaintToAllViewports)() = nullptr;
  // The frame's time bar and its Animation keys item follow CurrentFrame:
  // usable above frame 0, greyed at frame 0 (UpdateFrameSlider).
  void (*timeBarFollowFrame)() = nullptr;
  // The current frame passed LastFrame: the render range's end follows.
  void (*lastFramePassed)() = nullptr;
  // After every evaluation: the animated depth of field follows its object.
  void (*afterEvaluation)() = nullptr;
  // Records an undo step under the title (the time bar's frame moves and
  // set-key command).
  void (*pushUndoStep)(const char* title) = nullptr;
  // Writes the settings file (the track filter changed).
  void (*saveSettings)() = nullptr;
  // Playback: takes the focus and the mouse for the current viewport (false
  // when there is none), redraws only that viewport per frame, gives both
  // back at the end.
  bool (*beginPlayback)() = nullptr;
  void (*redrawPlayingViewport)() = nullptr;
  void (*endPlayback)() = nullptr;
  // Unchecks and redraws the time-bar button of the command.
  void (*releaseTimeBarButton)(int command) = nullptr;
  // The number in the frame field.
  double (*frameFieldValue)() = nullptr;
  // The render range the time bar plays (1109).
  int (*renderStartFrame)() = nullptr;
  int (*renderEndFrame)() = nullptr;
  // Sets the render range (the key editor's fields, its undo steps and
  // retiming); the caller keeps start <= end.
  void (*setRenderRange)(int start, int end) = nullptr;
  // The animation render's motion blur: 0 on/off, 1 frames, 2 steps.
  int (*motionBlurValue)(int which) = nullptr;
  void (*setMotionBlurValue)(int which, int value) = nullptr;
};


inline AnimationHooks AnimationHookTable;

}  // namespace hv
