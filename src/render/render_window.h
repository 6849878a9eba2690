// The render window (form 6): the image of the last render at its natural
// size, centred, with scroll bars when it does not fit; its menu bar (save
// the image with or without a channel, stop, close, fit the window) and the
// status strip along its bottom edge with the render's times and progress
// cells. The render's progress check pumps the events between rows, asks
// the stop question on Esc and draws the new rows. Main thread only.
//
// Contents: state / window / menu / progress and abort
#pragma once

#include <cstdint>
#include <string>

#include "platform/surface.h"
#include "ui/gadget_host.h"

namespace hv {

// ---- State -----------------------------------------------------------------

// Set by a program that renders without a window (the headless renderer):
// the image is made, no window opens.
inline std::uint8_t RenderHeadless = 0;
inline std::uint8_t RenderWindowOpening = 0;
inline std::uint8_t RenderWindowActive = 0;
inline std::string RenderWindowTitle;
inline RectI RenderWindowLastRect{};
inline std::uint8_t ScrollDrawn = 0;
// The menu command ids of the render window.
enum RenderWindowItem : int {
  RenderItemSave24 = 1,
  RenderItemSaveAlpha32 = 2,
  RenderItemSaveDepth32 = 3,
  RenderItemSaveAlpha8 = 4,
  RenderItemSaveDepth8 = 5,
  RenderItemStoredAnimation = 6,
  RenderItemAviRgb = 7,
  RenderItemAviAlpha = 8,
  RenderItemAviDepth = 9,
  RenderItemStop = 11,
  RenderItemClose = 12,
  RenderItemFit = 20,
  RenderItemSequence24 = 30,
  RenderItemSequenceAlpha32 = 31,
  RenderItemSequenceDepth32 = 32,
  RenderItemSequenceAlpha8 = 33,
  RenderItemSequenceDepth8 = 34,
};
// Height of the status strip: UiLineHeight + 7, at least 21.
int StatusStripHeight();

// ---- Window ------------------------------------------------------------------

// At the start of every render into the window: the image buffer made or
// cleared at the render size, then the window opened or raised.
void OpenRenderWindow();
void CreateRenderWindow(bool resized, const std::string& title);
// The outer size of a window showing a w x h image; `fit` keeps it inside
// 90 % of the screen (a larger image gets 78.125 % of the screen and
// scroll bars).
void ComputeRenderWindowSize(int w, int h, bool fit, int* outerWidth, int* outerHeight);
void FitRenderWindowToImage();
// Places the scroll bars for the client size (the window's resize event).
void LayoutRenderWindow();
// At the end of every render into the window.
void FinishRenderDisplay();
// The close check and close: false when the user kept the window (the
// first answer to the stop question during a render).
bool CloseRenderWindowChecked();
// The render window's events, as the backend delivers them.
void Win_6_MenuEvent(int item);
// Item 6: asks whether to save the image first (section 250), then shows
// the stored animation; Cancel, or a save that did not happen, keeps the
// image.
void ShowStoredAnimationAsked();
void Win_6_Paint();
void Win_6_KeyDown(int key);
void Win_6_MouseWheel(int delta);
void Win_6_Scroll(bool horizontal, bool done);

// ---- Menu --------------------------------------------------------------------

void BuildRenderWindowMenu();
// Enables the items by what can be done now (only stop, close and fit
// while a render runs).
void UpdateRenderMenuState();
// Greys (false) or enables the main window's menus and toolbars.
void EnableMainMenu(bool on);

// ---- Progress and abort -----------------------------------------------------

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
// Draws rows row .. row + count - 1 of the image (row -1: all of it) and,
// with drawLine, the marker line below them.
void ShowRenderBuffer(int row, bool drawLine, int count);
// The strip's face and the light line along its top edge.
void DrawStatusStripFace(Handle dc);
// The strip's frame and boxes, then its contents.
void ShowRenderProgress();
void UpdateRenderStatus();
// "hh:mm:ss" of milliseconds.
std::string FormatRenderTime(std::int64_t ms);

}  // namespace hv
