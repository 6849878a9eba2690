// The render window (form 6): the image of the last render at its natural
// size, centred, with scroll bars when it does not fit; its menu bar (save
// the image with or without a channel, stop, close, fit the window) and the
// status strip along its bottom edge with the render's times and progress
// cells. The render never calls it by name: it reports through the display
// entries of render/hooks.h (render/render_display.h), which
// InstallEditorsHooks fills with OpenRenderDisplay, DrawRenderRows,
// RefreshRenderWindow and ShowRenderedAnimation; the window reads the
// render's progress record itself. Main thread only.
//
// Contents: state / window / menu / drawing
#pragma once

#include <cstdint>
#include <string>

#include "platform/surface.h"
#include "render/render_display.h"
#include "ui/gadget_host.h"

namespace hv {

// ---- State -----------------------------------------------------------------

// RenderHeadless and the progress record are render/render_display.h's.
inline std::uint8_t RenderWindowOpening = 0;
inline std::uint8_t RenderWindowActive = 0;
inline std::string RenderWindowTitle;
inline RectI RenderWindowLastRect{};
inline std::uint8_t ScrollDrawn = 0;
// The image size the window was last made or fitted for.
inline std::int32_t RenderShownWidth = 0, RenderShownHeight = 0;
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

// The openDisplay entry: at the start of every render into the window,
// with RenderBuffer made or cleared at the render size, the window opened
// or raised (closed when the buffer could not be made), and a player the
// render took away removed.
void OpenRenderDisplay();
// Restores, raises or opens the render window (the main menu's item).
void ShowRenderWindow();
// Closes the render window (and deletes its frame player's gadgets).
void CloseRenderWindow();
void CreateRenderWindow(bool resized, const std::string& title);
// The outer size of a window showing a w x h image; `fit` keeps it inside
// 90 % of the screen (a larger image gets 78.125 % of the screen and
// scroll bars).
void ComputeRenderWindowSize(int w, int h, bool fit, int* outerWidth, int* outerHeight);
void FitRenderWindowToImage();
// Places the scroll bars for the client size (the window's resize event).
void LayoutRenderWindow();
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
void SetRenderMenuState();

// ---- Drawing ------------------------------------------------------------------

// The showRows entry: rows row .. row + count - 1 of the image (row -1:
// all of it) and, with drawLine, the marker line below them.
void DrawRenderRows(int row, bool drawLine, int count);
// The refreshDisplay entry: the parts (RenderDisplayPart bits) redrawn.
void RefreshRenderWindow(int parts);
// The showStoredAnimation entry: the window named after the project's
// stored animation, which it then shows.
void ShowRenderedAnimation();
// The strip's face and the light line along its top edge.
void DrawStatusStripFace(Handle dc);
// The strip's frame and boxes, then its contents.
void DrawRenderStrip();
// The strip's times and progress cells.
void DrawRenderStatus();
// Fills the first i / AnimationFramesStored of the progress cells in the
// slider's place (an AVI export; the slider is hidden meanwhile).
void ShowAviProgress(std::int32_t i);
// "hh:mm:ss" of milliseconds.
std::string FormatRenderTime(std::int64_t ms);

}  // namespace hv
