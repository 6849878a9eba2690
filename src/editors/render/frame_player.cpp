// The render window's frame player (frame_player.h).
//
// Contents: the frame file / gadgets and strip / showing / stepping /
// commands / the window's own loop
#include "editors/render/frame_player.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "platform/controls.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/window.h"
#include "raytrace/render_buffers.h"
#include "render/frame_files.h"
#include "editors/render/render_window.h"
#include "render/render_control.h"
#include "ui/alerts.h"
#include "ui/buttons.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadget_primitives.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"
#include "ui/hover.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/language.h"

namespace hv {

// ---- The frame file ------------------------------------------------------------

namespace {

// The frame read ahead of its time; RenderBuffer keeps the frame on screen,
// so a repaint between two frame times shows the right one.
std::vector<std::uint8_t> g_ahead;
// The button last chosen, kept even when no gadgets exist. The slider handler and the key handling
// read it to tell a stopped player from a paused one, which FramePlaybackRunning alone cannot do.
int g_selected = PlayerStop;

double Now() { return PlayerClock != nullptr ? PlayerClock() : TimerSeconds(); }
// Three bytes a pixel, widened to 64 bits before the multiplication so that a large frame cannot
// overflow. A 320 by 240 frame takes 230400 bytes.
std::int64_t FrameBytes() { return std::int64_t(AnimationFrameWidth) * AnimationFrameHeight * 3; }
bool WindowUsable() { return RenderWindowOpen != 0 && FormExists(RenderWindowNumber); }
bool Playing() { return FramePlaybackRunning != 0; }

// Frames lie in the file one after another without a header, so frame 3 of 230400 bytes each
// starts at offset 460800. The caller's buffer must hold FrameBytes() bytes. False means a closed
// file, a frame number outside 1 to AnimationFramesStored, a failed seek or a short read.
bool ReadFrameInto(std::int32_t frame, std::uint8_t* out) {
  if (PlayerFileChannel == 0 || frame < 1 || frame > AnimationFramesStored) return false;
  const std::int64_t bytes = FrameBytes();
  const std::int64_t at = std::int64_t(frame - 1) * bytes;
  // Both the remembered and the real position must match before the seek is left out, since either
  // may have moved without the other.
  if (at != PlayerFilePosition || FileTell(PlayerFileChannel) != at) {
    if (!FileSeek(PlayerFileChannel, at)) return false;
    ++PlayerSeeks;
  }
  const bool whole = ReadBytes(PlayerFileChannel, out, std::size_t(bytes)) == std::size_t(bytes);
  // After a short read the frame's start is remembered although the file stands further on.
  // Whichever frame is asked for next, one of the two comparisons above then fails and forces a
  // seek.
  PlayerFilePosition = at + (whole ? bytes : 0);
  ++PlayerFramesRead;
  return whole;
}

// RenderBuffer in the stored size (a later single image may have changed it).
bool FitBufferToFrames() {
  const std::size_t n = std::size_t(FrameBytes());
  if (n == 0) return false;
  if (RenderBufferWidth == AnimationFrameWidth && RenderBufferHeight == AnimationFrameHeight &&
      RenderBuffer.size() == n)
    return true;
  // The new buffer is complete before it is swapped in, so when memory runs out RenderBuffer and
  // its recorded size stay as they were.
  try {
    std::vector<std::uint8_t>(n, 0).swap(RenderBuffer);
  } catch (const std::bad_alloc&) {
    return false;
  }
  RenderBufferWidth = AnimationFrameWidth;
  RenderBufferHeight = AnimationFrameHeight;
  FitRenderWindowToImage();
  return true;
}

// The choice is recorded first and holds even when the button has no gadget. Anything other than
// play or pause selects the stop button.
void SelectButton(int command, bool redraw) {
  g_selected = command;
  const int id = command == PlayerPlay ? PlayButtonId : command == PlayerPause ? PauseButtonId : StopButtonId;
  if (id != 0 && GadgetInUse[std::size_t(id)]) SelectRadioGadget(id, redraw ? 1 : 0);
}

// Brings picture, frame number and slider into step with PlayerShownFrame. That is 0 after a stop,
// while the slider begins at 1, hence the lower limit.
void ShowShownFrame() {
  DrawRenderRows(-1, false, 0);
  ShowPlayerFrameNumber();
  if (AVI_FrameSlider != 0 && WindowExists(AVI_FrameSlider))
    SetScrollValue(AVI_FrameSlider, std::max(PlayerShownFrame, 1));
}

}  // namespace

bool PlayerFileOpen() { return PlayerFileChannel != 0; }

// RenderBuffer must already have the stored size; this never enlarges it. The file has to be open
// as well, or the read is refused.
bool ReadPlayerFrame(std::int32_t frame) {
  if (RenderBuffer.size() < std::size_t(FrameBytes())) return false;
  return ReadFrameInto(frame, RenderBuffer.data());
}

// ---- Gadgets and strip -------------------------------------------------------------

namespace {

int StripTop() { return ClientSize(RenderWindowNumber).height - StatusStripHeight(); }
// Buttons are 19 wide with a gap of 2. With a character width of 8 they start at 8, 29 and 50.
int PlayerButtonLeft(int i) { return UiCharWidth + 21 * i; }

}  // namespace

RectI PlayerFrameNumberBox() {
  const int top = StripTop();
  const int left = PlayerButtonLeft(2) + 19 + 2;
  return {left, top + 4, left + 6 * UiCharWidth, top + StatusStripHeight() - 3};
}

int PlayerSliderLeft() { return PlayerButtonLeft(2) + 19 + 6 * UiCharWidth + 4; }

// With 8 unit characters the slider starts at 121. A client width of 640 leaves room for 511, cut
// to the limit of 480. A width of 180 leaves 51, raised to 80 and then cut to the 57 that fit. At
// 140 only 17 fit, less than three characters, so the result is 0.
int PlayerSliderWidth(int clientWidth) {
  const int cw = UiCharWidth;
  const int room = clientWidth - PlayerSliderLeft() - cw;
  // At least ten characters wide where that fits, never past the edge.
  const int width = std::min(std::max(room, 10 * cw), 60 * cw);
  const int inside = std::min(width, clientWidth - PlayerSliderLeft() - 2);
  return inside >= 3 * cw ? inside : 0;
}

void CreatePlayerGadgets(int selected) {
  if (!WindowUsable()) return;
  // Old gadgets go first, so a repeated call replaces them. This also leaves AVI_FrameSlider at 0,
  // which the rest of the player takes to mean that there is no slider.
  DeletePlayerGadgets();
  LoadLanguageSection(249, 1, 3);
  const std::string tips[3] = {LanguageTexts[1], LanguageTexts[2], LanguageTexts[3]};
  const int group = GetFreeRadioGroupNumber(RenderWindowNumber);
  const int y = StripTop() + (StatusStripHeight() - 19) / 2;
  static constexpr const char* Bitmaps[3][2] = {
      {"avipl.bmp", "davipl.bmp"}, {"avipa.bmp", "davipa.bmp"}, {"avist.bmp", "davist.bmp"}};
  std::int32_t* ids[3] = {&PlayButtonId, &PauseButtonId, &StopButtonId};
  for (int i = 0; i < 3; ++i) {
    // The gadget commands i + 1 equal the PlayerCommand values, so a clicked command can go to
    // RunPlayerCommand without translation. Keep the order of the arrays and the enum the same.
    const int style = ButtonStyleImage | ButtonStyleRadio | (selected == i + 1 ? ButtonStyleChecked : 0);
    *ids[i] = CreateButtonGadget(RenderWindowNumber, i + 1, PlayerButtonLeft(i), y, 19, 19, "", style, group,
                                 Bitmaps[i][0], Bitmaps[i][1]);
    if (*ids[i] != 0) GadgetTooltip[std::size_t(*ids[i])] = tips[i];
  }
  g_selected = selected;
  const int x = PlayerSliderLeft();
  const int width = PlayerSliderWidth(ClientSize(RenderWindowNumber).width);
  // A window too narrow for a usable slider shows the buttons alone.
  if (width <= 0) {
    ShowPlayerStrip();
    return;
  }
  AVI_FrameSlider = CreateControl(RenderWindowNumber, ControlSlider, "AVI_FrameSlider", 0, x, StripTop() + 2,
                                  width, StatusStripHeight() - 4);
  if (AVI_FrameSlider == 0) return;
  ScrollSettings s;
  s.minimum = 1;
  s.maximum = std::max(AnimationFramesStored, 1);
  s.smallStep = 1;
  // A large step is five frames, or fewer in a short animation: 2 for three stored frames, and
  // never below 1.
  s.largeStep = std::max(1, std::min(AnimationFramesStored - 1, 5));
  s.value = std::max(PlayerShownFrame, 1);
  SetScrollSettings(AVI_FrameSlider, s);
  // One tick for each second of playing time: at 25 frames a second, every 25 frames.
  SetSliderTickFrequency(AVI_FrameSlider, std::max(AnimationFrameRate, 1));
  ControlEvents events;
  // Both events lead to the same handler, so the picture follows the slider during a drag as well
  // as at its end.
  events.scroll = [](int) { AVI_FrameSlider_Scroll(); };
  events.scrolling = [](int) { AVI_FrameSlider_Scroll(); };
  SetControlEvents(AVI_FrameSlider, events);
  ShowPlayerStrip();
}

void DeletePlayerGadgets() {
  // The ids are cleared even when the gadget is already gone, so a second call finds nothing to
  // delete.
  for (std::int32_t* id : {&PlayButtonId, &PauseButtonId, &StopButtonId}) {
    if (*id != 0 && GadgetInUse[std::size_t(*id)]) DeleteGadget(*id);
    *id = 0;
  }
  if (AVI_FrameSlider != 0 && WindowExists(AVI_FrameSlider)) DestroyControl(AVI_FrameSlider);
  AVI_FrameSlider = 0;
}

void ShowPlayerStrip() {
  if (!WindowUsable() || FormIsMinimised(RenderWindowNumber)) return;
  const Handle dc = WindowDc(RenderWindowNumber);
  if (dc == 0) return;
  // The strip face is painted first because it would cover the box, the buttons and the number
  // drawn after it.
  DrawStatusStripFace(dc);
  const RectI box = PlayerFrameNumberBox();
  DrawSunkenFrame(dc, box.left, box.top, box.right, box.bottom);
  DrawWindowGadgets(RenderWindowNumber);
  ShowPlayerFrameNumber();
}

void ShowPlayerFrameNumber() {
  if (!WindowUsable() || FormIsMinimised(RenderWindowNumber)) return;
  const Handle dc = WindowDc(RenderWindowNumber);
  if (dc == 0) return;
  const RectI box = PlayerFrameNumberBox();
  RectI inner{box.left + 2, box.top + 1, box.right - 2, box.bottom - 1};
  // Font, background mode and text colour are changed below; saving and restoring the context
  // keeps them from leaking into other drawing on it.
  const int saved = SaveDc(dc);
  const Handle face = CreateSolidBrush(GetSystemColour(ColourButtonFace));
  FillRect(dc, inner, face);
  DeleteObject(face);
  SelectObject(dc, GetStockObject(DefaultGuiFont));
  SetBackgroundMode(dc, Transparent);
  SetTextColour(dc, GetSystemColour(ColourButtonText));
  char text[16];
  std::snprintf(text, sizeof text, "F:%04d", int(std::max(PlayerShownFrame, 1)));
  DrawText(dc, text, &inner, TextCentre | TextVCentre | TextSingleLine | TextNoPrefix);
  RestoreDc(dc, saved);
}

// ---- Showing -------------------------------------------------------------------------

void ShowStoredAnimation() {
  const std::string& file = AnimationFrameFiles[FrameChannelRgb];
  if (file.empty() || !FileExists(file) || AnimationFramesStored < 1) return;
  if (WindowUsable() && FormIsMinimised(RenderWindowNumber)) ShowForm(RenderWindowNumber, ShowRestore);
  // Playing is stopped before the counters are reset, so that no step can run on a half prepared
  // state.
  StopFramePlayback();
  PlayerShownFrame = PlayerLoadedFrame = 0;
  PlayerFilePosition = 0;
  PlayerLastTick = Now();
  if (WindowUsable()) {
    // The buffer is fitted before the file is opened, because ReadPlayerFrame refuses a buffer
    // that is too small.
    if (!FitBufferToFrames()) return;
    StoredAnimationShown = 1;
    if (WindowUsable()) SetFormTitle(RenderWindowNumber, AnimationWindowTitle);
    if (OpenPlayerFile() && ReadPlayerFrame(1)) {
      PlayerShownFrame = PlayerLoadedFrame = 1;
    } else {
      ClosePlayerFile();
      EndFramePlayer();
      return;
    }
    // With fewer than six frames the first one stays on screen in the stopped state and the file
    // is closed; the play command opens it again.
    if (AnimationFramesStored >= 6) {
      FramePlaybackRunning = 1;
      CreatePlayerGadgets(PlayerPlay);
    } else {
      ClosePlayerFile();
      CreatePlayerGadgets(PlayerStop);
    }
    DrawRenderRows(-1, false, 0);
    ShowPlayerStrip();
    SetRenderMenuState();
  }
  // Without a render window only the flag is set; neither the file nor the gadgets are touched.
  StoredAnimationShown = 1;
}

// ---- Stepping ---------------------------------------------------------------------------

void AdvanceAnimationPlayer() {
  const double t = Now();
  // A minimised window pauses the player without redrawing the button. It stays paused after the
  // window is restored, until a play command comes.
  if (WindowUsable() && FormIsMinimised(RenderWindowNumber)) {
    if (Playing()) {
      FramePlaybackRunning = 0;
      SelectButton(PlayerPause, false);
      // What is on screen stays: the frame read ahead is dropped.
      PlayerLoadedFrame = PlayerShownFrame;
      ClosePlayerFile();
      SetRenderMenuState();
    }
    return;
  }
  // One frame has nothing to play.
  if (RenderBuffer.empty() || AnimationFramesStored < 2 || !Playing()) return;
  // The last frame is followed by frame 1. After a stop PlayerShownFrame is 0, so playing starts
  // with frame 1 itself.
  const std::int32_t next = PlayerShownFrame >= AnimationFramesStored ? 1 : PlayerShownFrame + 1;
  if (t - PlayerLastTick < AnimationFrameSeconds) {
    // Between two frame times: the next frame is read now, so that its
    // time costs only the drawing.
    if (PlayerLoadedFrame == next && PlayerLoadedFrame != PlayerShownFrame) return;
    g_ahead.resize(std::size_t(FrameBytes()));
    // PlayerLoadedFrame moves on only after a whole read. When the read fails, the pause command
    // therefore finds no frame waiting and leaves the picture alone.
    if (!ReadFrameInto(next, g_ahead.data())) {
      RunPlayerCommand(PlayerPause);
      return;
    }
    PlayerLoadedFrame = next;
    return;
  }
  // The time of this step is kept, not the time at which it was due. After a delay playing just
  // goes on later; no frames are skipped or hurried to catch up.
  PlayerLastTick = t;
  // The frame read ahead is taken by exchanging the buffers, without copying pixels. The size test
  // rejects it when RenderBuffer has changed size since, and the frame is then read directly.
  if (PlayerLoadedFrame == next && PlayerLoadedFrame != PlayerShownFrame && g_ahead.size() == RenderBuffer.size()) {
    RenderBuffer.swap(g_ahead);
  } else if (!ReadPlayerFrame(next)) {
    RunPlayerCommand(PlayerPause);
    return;
  }
  PlayerShownFrame = PlayerLoadedFrame = next;
  ShowShownFrame();
}

// ---- Commands --------------------------------------------------------------------------------

void EndFramePlayer() {
  // Clearing the file name makes ShowStoredAnimation return at once until a name is stored again.
  FramePlaybackRunning = 0;
  ClosePlayerFile();
  StoredAnimationShown = 0;
  AnimationFrameFiles[FrameChannelRgb].clear();
  // When the window is gone its gadgets are not touched and just the ids are forgotten.
  if (WindowUsable()) DeletePlayerGadgets();
  else PlayButtonId = PauseButtonId = StopButtonId = 0, AVI_FrameSlider = 0;
  SetRenderMenuState();
}

void RunPlayerCommand(int command) {
  if (!StoredAnimationShown) return;
  switch (command) {
    case PlayerPlay:
      if (!Playing()) {
        if (!OpenPlayerFile()) {
          EndFramePlayer();
          return;
        }
        FramePlaybackRunning = 1;
        // The clock restarts here, so the first step waits a full frame time and a long pause does
        // not count as overdue.
        PlayerLastTick = Now();
      }
      SelectButton(PlayerPlay, true);
      break;
    case PlayerPause:
      if (Playing()) {
        FramePlaybackRunning = 0;
        // A frame already read ahead is brought to the screen. Pausing with frame 4 shown and 5
        // loaded therefore stops at 5.
        if (PlayerLoadedFrame != PlayerShownFrame && g_ahead.size() == RenderBuffer.size()) {
          RenderBuffer.swap(g_ahead);
          PlayerShownFrame = PlayerLoadedFrame;
          ShowShownFrame();
        }
        PlayerLoadedFrame = PlayerShownFrame;
        ClosePlayerFile();
      }
      SelectButton(PlayerPause, true);
      break;
    case PlayerStop:
      // A paused player has its file closed and must open it to fetch frame 1. One already stopped
      // has PlayerShownFrame at 0 and skips both opening and reading.
      if (!Playing() && PlayerShownFrame != 0 && !OpenPlayerFile()) {
        EndFramePlayer();
        return;
      }
      if (PlayerFileOpen()) {
        FramePlaybackRunning = 0;
        // PlayerShownFrame stays 0 after frame 1 is read. This marks the stopped state, and the
        // number box and slider still show 1.
        PlayerShownFrame = PlayerLoadedFrame = 0;
        const bool read = ReadPlayerFrame(1);
        ClosePlayerFile();
        if (!read) {
          EndFramePlayer();
          return;
        }
        ShowShownFrame();
      }
      SelectButton(PlayerStop, true);
      break;
    default: return;
  }
  SetRenderMenuState();
}

void AVI_FrameSlider_Scroll() {
  if (!StoredAnimationShown || AVI_FrameSlider == 0) return;
  const std::int32_t k = std::clamp(ScrollValue(AVI_FrameSlider), 1, std::max(AnimationFramesStored, 1));
  // While playing the file is already open, so clearing the flag is enough; otherwise it is opened
  // for this one read. Either way it is closed again below.
  if (Playing()) {
    FramePlaybackRunning = 0;
    SelectButton(PlayerPause, true);
    SetRenderMenuState();
  } else {
    if (g_selected == PlayerStop) SelectButton(PlayerPause, true);
    if (!OpenPlayerFile()) {
      EndFramePlayer();
      return;
    }
  }
  const bool read = ReadPlayerFrame(k);
  ClosePlayerFile();
  if (!read) {
    EndFramePlayer();
    return;
  }
  // Setting both counters to the same frame also discards whatever had been read ahead.
  PlayerShownFrame = PlayerLoadedFrame = k;
  // ShowShownFrame is not used here because it would also set the slider, which is where this
  // frame number came from.
  DrawRenderRows(-1, false, 0);
  ShowPlayerFrameNumber();
}

// ---- The window's own loop ----------------------------------------------------------------

void ServiceFramePlayer() {
  // A render that took the animation away left the gadgets to the window.
  if (!StoredAnimationShown && (PlayButtonId != 0 || AVI_FrameSlider != 0) && WindowUsable()) DeletePlayerGadgets();
  // This step keeps the animation running when the render window is not the active one and the
  // loop below is not entered.
  if (Playing()) AdvanceAnimationPlayer();
  while (RenderWindowActive && WindowUsable() && !RenderBusy) {
    // The key record is cleared before events are taken, so that a key from an earlier pass does
    // not act twice.
    ClearKeyRecord();
    ShowQueuedAlerts();
    // Playing, a held button and a pending tooltip need regular passes, so the loop polls with a
    // short sleep. Otherwise it blocks until an event arrives.
    if (Playing() || GadgetPressHeld || TooltipPending) {
      if (!PumpEvents()) SleepMs(1);
    } else {
      WaitEvent();
    }
    if (Playing()) AdvanceAnimationPlayer();
    // The events just handled, or the player step, may have closed or deactivated the window, so
    // this is tested again before its keys are used.
    if (!RenderWindowActive || !WindowUsable()) break;
    const bool character = KeyMessage == MessageChar;
    // Character 27 leaves the window when nothing plays. During play it falls through to the stop
    // command below, so a second press is needed to leave.
    if (character && KeyCode == 27 && !Playing()) {
      ShowForm(RenderWindowNumber, ShowMinimised);
      ActivateForm(MainWindowNumber);
      RenderWindowActive = 0;
      break;
    }
    if (KeyMessage == MessageKeyDown && KeyCode == 112) ShowHelpContext(72);
    int command = 0;
    if (StoredAnimationShown && character) {
      if ((KeyCode == 27 || KeyCode == '.') && g_selected != PlayerStop) command = PlayerStop;
      else if (KeyCode == ' ') command = Playing() ? PlayerPause : PlayerPlay;
    }
    // Buttons are polled only when no key has given a command, so one pass runs at most one
    // command.
    if (command == 0 && PollGadgetClick(RenderWindowNumber)) command = GadgetClickedCommand;
    if (command != 0) RunPlayerCommand(command);
  }
}

}  // namespace hv
