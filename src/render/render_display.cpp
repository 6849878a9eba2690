// The render's side of its display (render_display.h).
//
// Contents: opening and finishing / drawing / progress and abort
#include "render/render_display.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "animation/evaluation.h"
#include "platform/dialogs.h"
#include "platform/imaging.h"
#include "platform/system.h"
#include "platform/window.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "raytrace/render_driver.h"
#include "render/animation_render.h"
#include "render/frame_files.h"
#include "render/hooks.h"
#include "render/render_buffers_control.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "ui/alerts.h"
#include "ui/gadget_host.h"
#include "ui/key_record.h"
#include "ui/language.h"

namespace hv {

namespace {

// True while a single image is drawn into a viewport. An animation render gives false even with
// the viewport flag set, so it still greys the main menu at its start and enables it at its end.
bool ViewportSingleImage() { return Trace.RenderIntoViewportFlag != 0 && AnimationRenderRunning == 0; }

}  // namespace

// ---- Opening and finishing ----------------------------------------------------

void OpenRenderWindow() {
  // A new render replaces the shown animation by its image; the frame
  // files stay, and the menu's item returns to them. The window takes the
  // player's gadgets away when it sees the animation is no longer shown.
  if (StoredAnimationShown) {
    StopFramePlayback();
    StoredAnimationShown = 0;
    FramePlayerGadgetsOn = 0;
  }
  // The sides are compared as well as the byte count, because 480 x 640 and 640 x 480 both need
  // 921600 bytes but differ in row length.
  const bool sized = RenderBufferWidth == RenderWidth && RenderBufferHeight == RenderHeight &&
                     RenderBuffer.size() == std::size_t(RenderWidth) * RenderHeight * 3;
  if (sized) {
    ClearRgbBuffer(RenderBuffer, RenderWidth, RenderHeight);
  } else {
    try {
      std::vector<std::uint8_t>(std::size_t(RenderWidth) * std::size_t(RenderHeight) * 3, 0).swap(RenderBuffer);
    } catch (const std::bad_alloc&) {
      // Swapping with an empty vector gives the old image's memory back, which clear() need not
      // do, and the empty buffer is what the code below takes as failure.
      std::vector<std::uint8_t>().swap(RenderBuffer);
    }
  }
  // Zero sides record a missing buffer, so the next opening fails the size test and tries the
  // allocation again.
  RenderBufferWidth = RenderBuffer.empty() ? 0 : RenderWidth;
  RenderBufferHeight = RenderBuffer.empty() ? 0 : RenderHeight;
  if (RenderHeadless) return;
  if (RenderHookTable.openDisplay) RenderHookTable.openDisplay();
  // Without a buffer the main menu is left enabled.
  if (!RenderBuffer.empty() && !ViewportSingleImage()) EnableMainMenu(false);
}

void FinishRenderDisplay() {
  // Row -1 draws the whole image at once.
  if (ViewportSingleImage()) ShowRenderBuffer(-1, false, 0);
  RenderElapsedMs = std::int32_t(RenderClockNowMs() - RenderStartTick);
  RenderImageReady = 255;
  if (RenderHookTable.imageReady && !RenderBuffer.empty())
    RenderHookTable.imageReady(RenderBuffer.data(), RenderBufferWidth, RenderBufferHeight);
  if (!ViewportSingleImage()) EnableMainMenu(true);
}

void EnableMainMenu(bool on) {
  if (RenderHookTable.enableMainMenu) RenderHookTable.enableMainMenu(on);
}

// ---- Drawing ----------------------------------------------------------------------

void ShowRenderBuffer(int row, bool drawLine, int count) {
  if (RenderHeadless || !RenderHookTable.showRows) return;
  RenderHookTable.showRows(row, drawLine, count);
}

void RefreshRenderDisplay(int parts) {
  if (RenderHeadless || !RenderHookTable.refreshDisplay) return;
  RenderHookTable.refreshDisplay(parts);
}

void ShowRenderProgress() { RefreshRenderDisplay(DisplayStrip); }
void UpdateRenderStatus() { RefreshRenderDisplay(DisplayStatus); }
void UpdateRenderMenuState() { RefreshRenderDisplay(DisplayMenu); }

// ---- Progress and abort --------------------------------------------------------------

std::int64_t RenderClockNowMs() { return RenderClockMs != nullptr ? RenderClockMs() : std::int64_t(TickMs()); }

void ResetRenderTimers() {
  // The elapsed time and the status tick both count from RenderStartTick, so they return to zero
  // together with the new start.
  RenderShownRow = RenderElapsedMs = RenderRemainingMs = RenderStatusTick = ProgressCellsDrawn = 0;
  RenderStartTick = RenderClockNowMs();
}

std::int32_t EstimateRenderRemainingMs(std::int32_t elapsedMs, int row) {
  const std::int64_t h = RenderHeight, r = row;
  // Row r itself is in neither count: with 480 rows, row 119 and 11900 ms elapsed, done is 119 and
  // left 360, which gives 36000 ms.
  std::int64_t done = r, left = h - r - 1;
  if (AnimationRenderRunning) {
    const bool display = Trace.RenderIntoViewportFlag != 0;
    // Frames 1 to 10 at frame 3, row 120 of 480: traced, done is 2 * 480 + 120 = 1080 and left 7 *
    // 480 + 359 = 3719; in display mode they are 1440 and 3360.
    done = std::int64_t(CurrentFrame - RenderStartFrame) * h + (display ? h : r);
    left = std::int64_t(RenderEndFrame - CurrentFrame) * h + (display ? 0 : h - r - 1);
  }
  // This also keeps the division below from a zero divisor.
  if (done <= 0 || PreRollRunning) return 0;
  constexpr std::int64_t HundredHours = 100LL * 3600 * 1000;
  // The cap is applied in 64 bits before narrowing; its 360000000 ms fit the 32-bit result.
  return std::int32_t(std::min<std::int64_t>(std::max<std::int64_t>(left, 0) * elapsedMs / done, HundredHours));
}

bool AskRenderStopQuestion() {
  int answer = 0;
  if (StopQuestionAnswer != nullptr) {
    answer = StopQuestionAnswer();
  } else {
    LoadLanguageSection(247, 1, 3);
    answer = AlertBox(LanguageTexts[1], {LanguageTexts[2], LanguageTexts[3]}, 2, ProgramTitleText);
  }
  if (answer != 2) return false;
  RequestRenderStop();
  return true;
}

void CheckRenderAbortAndShowLine(int row) {
  // Cleared first, so that the Esc test sees only what this pump brings.
  ClearKeyRecord();
  PumpEvents();
  if (KeyMessage == MessageChar && KeyCode == VkEscape) {
    // Let the key's own messages pass before the question, so that its
    // release cannot ask a second time.
    for (int k = 0; k < 100; ++k) {
      ClearKeyRecord();
      if (!PumpEvents() || KeyMessage == MessageKeyDown || KeyMessage == 0) break;
    }
    ClearKeyRecord();
    AskRenderStopQuestion();
  }
  // A preview still handles events and Esc, but leaves the times and the strip alone.
  if (PreviewRenderFlag) return;
  const int r = std::clamp(row, 0, std::max(RenderHeight - 1, 0));
  const bool viewport = Trace.RenderIntoViewportFlag != 0;
  if (!viewport && r == RenderShownRow) return;
  RenderElapsedMs = std::int32_t(RenderClockNowMs() - RenderStartTick);
  const int sinceStatus = RenderElapsedMs - RenderStatusTick;
  // Within a second of the last estimate, a move of up to five rows is not drawn: from shown row
  // 5, row 10 returns here and row 11 goes on.
  if (!viewport && sinceStatus <= 999 && std::abs(r - RenderShownRow) <= 5) return;
  RenderShownRow = r;
  // During post effects the status tick stands still, so once 999 ms have passed the limit above
  // no longer holds back changed rows.
  if (sinceStatus >= 999 && !PostEffectsRunning) {
    RenderStatusTick = RenderElapsedMs;
    RenderRemainingMs = EstimateRenderRemainingMs(RenderElapsedMs, r);
  }
  UpdateRenderStatus();
}

void CheckRenderAbort() {
  // The tracer reports every few pixels; pumping the events that often
  // would cost more than the tracing. A person notices nothing under
  // 15 ms.
  static double lastPump = -1;
  const double now = TimerSeconds();
  // A negative lastPump means no pump yet; a clock that reads earlier than the last pump lets the
  // call through instead of blocking it.
  if (lastPump >= 0 && now >= lastPump && now - lastPump < 0.015) return;
  lastPump = now;
  CheckRenderAbortAndShowLine(RenderProgressRow);
}

}  // namespace hv
