// What the render shows while it runs, seen from the render's side: the
// progress record, the stop question and the few calls through which the
// render loop, the texture projection and the headless renderer tell the
// display about new rows, progress and the end of a render.
//
// The render owns RenderBuffer (raytrace/render_buffers.h) and the record
// below; the render window (editors/render/render_window.h) sits far above
// and draws them. Three entries of RenderHookTable (render/hooks.h) carry
// the calls up: openDisplay, showRows and refreshDisplay; everything else
// the window reads from this record when it paints. With no window
// installed (the headless renderer, a test of the loop alone) these calls
// keep the buffer and the timers and draw nothing. Main thread only.
//
// Contents: state / opening and finishing / drawing / progress and abort
#pragma once

#include <cstdint>

namespace hv {

// ---- State -----------------------------------------------------------------

// Set by a program that renders without a window (the headless renderer):
// the image is made, no window opens.
inline std::uint8_t RenderHeadless = 0;
// The render's progress: when it started, how long it has run and has
// still to go (milliseconds), when the estimate was last made, the last
// row shown, and how many progress cells the window has drawn.
inline std::int64_t RenderStartTick = 0;
inline std::int32_t RenderElapsedMs = 0;
inline std::int32_t RenderRemainingMs = 0;
inline std::int32_t RenderStatusTick = 0;
inline std::int32_t RenderShownRow = 0;
inline std::int32_t ProgressCellsDrawn = 0;
// The clock the progress reads (milliseconds); tests set their own.
inline std::int64_t (*RenderClockMs)() = nullptr;
// The stop question's answer; tests answer it (nullptr: the alert box of
// section 247).
inline int (*StopQuestionAnswer)() = nullptr;
// The parts of the display refreshDisplay redraws (bits).
enum RenderDisplayPart : int {
  // The times and the progress cells of the status strip.
  DisplayStatus = 1,
  // The whole strip (frame and boxes, or the player's strip once a stored
  // animation is shown and nothing runs).
  DisplayStrip = 2,
  // The enabled items of the render window's menu.
  DisplayMenu = 4,
  // An AVI export's progress over the player's slider (AviExportFrame).
  DisplayExport = 8,
};
// The frames an AVI export has written so far (DisplayExport draws it).
inline std::int32_t AviExportFrame = 0;

// ---- Opening and finishing ----------------------------------------------------

// At the start of every render into the window: the image buffer made or
// cleared at the render size, then the display opened or raised (not by a
// headless render; a buffer that could not be made closes the window).
void OpenRenderWindow();
// At the end of every render into the window: the time taken, the image
// handed on (the project's thumbnail), the main menus enabled again.
void FinishRenderDisplay();
// Greys (false) or enables the main window's menus and toolbars.
void EnableMainMenu(bool on);

// ---- Drawing ----------------------------------------------------------------------

// Draws rows row .. row + count - 1 of the image (row -1: all of it) and,
// with drawLine, the marker line below them.
void ShowRenderBuffer(int row, bool drawLine, int count);
// The strip's frame and boxes, then its contents.
void ShowRenderProgress();
// The strip's times and progress cells.
void UpdateRenderStatus();
// Enables the window's menu items by what can be done now.
void UpdateRenderMenuState();
// Any of the parts above at once (RenderDisplayPart bits).
void RefreshRenderDisplay(int parts);

// ---- Progress and abort -----------------------------------------------------

// The progress clock now (RenderClockMs, else the system's).
std::int64_t RenderClockNowMs();
void ResetRenderTimers();
// Milliseconds still to go after elapsedMs with row `row` of the current
// image done: over the rows of every frame left during an animation render
// (a display-mode frame counts whole once drawn), over the image's rows
// otherwise; 0 without rows done or during the pre-roll, at most 100 hours.
std::int32_t EstimateRenderRemainingMs(std::int32_t elapsedMs, int row);
// After each finished row (or band): pumps the events, asks the stop
// question on Esc, updates the estimate and the status strip.
void CheckRenderAbortAndShowLine(int row);
// The tracer's view of it: pumps and updates with the last row shown.
void CheckRenderAbort();
// Asks the stop question; true when the user chose to stop (the stop is
// then requested).
bool AskRenderStopQuestion();

}  // namespace hv
