// The render window, its menu and the drawing of the render's progress
// (render_window.h).
//
// Contents: helpers / window / layout and scrolling / menu / events /
// progress strip / image
#include "editors/render/render_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "animation/evaluation.h"
#include "editors/render/frame_player.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/imaging.h"
#include "platform/menus.h"
#include "platform/system.h"
#include "platform/window.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_driver.h"
#include "persist/project_paths.h"
#include "raytrace/render_buffers.h"
#include "render/animation_output.h"
#include "render/animation_render.h"
#include "render/animation_time.h"
#include "render/frame_files.h"
#include "render/hooks.h"
#include "render/image_output.h"
#include "render/render_buffers_control.h"
#include "render/render_control.h"
#include "render/render_display.h"
#include "render/render_settings.h"
#include "ui/alerts.h"
#include "ui/gadget_loop.h"
#include "ui/gadget_primitives.h"
#include "ui/gadgets.h"
#include "ui/reports.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/language.h"

namespace hv {

// ---- Helpers -----------------------------------------------------------------

namespace {

// Handles of the one render window's menu bar and scroll bars. Zero means not built:
// LayoutRenderWindow and SetRenderMenuState return early on it, and BarShown reports a missing bar
// as hidden.
MenuHandle g_menuBar = 0;
WindowId g_hScroll = 0;
WindowId g_vScroll = 0;

// Needs both the flag and the live form, because the flag alone could outlast the form. Nearly
// every routine here tests this before touching the window.
bool WindowUsable() { return RenderWindowOpen != 0 && FormExists(RenderWindowNumber); }
// True while a single image is rendered into the viewport, not an animation. Boxes() then leaves
// this window's strip with the elapsed time alone.
bool ViewportSingleImage() { return Trace.RenderIntoViewportFlag != 0 && AnimationRenderRunning == 0; }
int Metric(int m) { return GetSystemMetric(m); }
// The order matters: the handle is tested for zero and for existence before its visibility is
// asked.
bool BarShown(WindowId bar) { return bar != 0 && WindowExists(bar) && ControlVisible(bar); }

// The client size less the strip and the scroll bars shown.
void ImageArea(int* cw, int* ch) {
  // The result can be zero or negative in a very small window, so DrawRenderRows tests both values
  // before drawing.
  const SizeI client = ClientSize(RenderWindowNumber);
  *cw = client.width - (BarShown(g_vScroll) ? Metric(MetricVScrollWidth) : 0);
  *ch = client.height - StatusStripHeight() - (BarShown(g_hScroll) ? Metric(MetricHScrollHeight) : 0);
}

// Places the image along one axis, and is called once for x and once for y. With area 400, image
// 1000 and scroll 700 it gives source 700, length 300, target 0. With area 800 and image 600 the
// whole image is shown from target 100, centred.
void Place(int area, int image, int scroll, int* source, int* length, int* target) {
  if (area < image) {
    *source = std::clamp(scroll, 0, image - 1);
    *length = std::min(image - *source, area);
    *target = 0;
  } else {
    *source = 0;
    *length = image;
    *target = (area - image) / 2;
  }
}

}  // namespace

// Grows with the interface font but stays at 21 pixels or more. Window sizing, scroll layout and
// strip drawing all subtract this same height, so it has to come from here.
int StatusStripHeight() { return std::max(UiLineHeight + 7, 21); }

// Whole seconds, rounded down: 3725000 ms gives "01:02:05". Hours wrap at 100, which keeps the
// text at the eight characters that the time boxes in Boxes() are sized for.
std::string FormatRenderTime(std::int64_t ms) {
  const std::int64_t h = (ms / 3600000) % 100, m = (ms / 60000) % 60, s = (ms / 1000) % 60;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(h), int(m), int(s));
  return text;
}

// ---- Window --------------------------------------------------------------------

void ComputeRenderWindowSize(int w, int h, bool fit, int* outerWidth, int* outerHeight) {
  // Turns an image size into an outer window size by adding frame, caption, menu and strip. The
  // two axes are treated separately, so a wide, low image is shortened in width alone.
  const int sw = Metric(MetricScreenWidth), sh = Metric(MetricScreenHeight);
  const int extraH = 2 * Metric(MetricFrameHeight) + Metric(MetricCaptionHeight) + Metric(MetricMenuHeight) +
                     StatusStripHeight();
  const int extraW = 2 * Metric(MetricFrameWidth);
  int ow = w + extraW, oh = h + extraH;
  if (fit) {
    // On a 1920 pixel screen the limit is 1728. A window beyond it gets an image area of 1500
    // pixels plus the frame, and room for the vertical scroll bar, which would otherwise cover
    // part of that area.
    if (ow > sw * 9 / 10) ow = int(sw * 0.78125) + extraW + Metric(MetricVScrollWidth);
    if (oh > sh * 9 / 10) oh = int(sh * 0.78125) + extraH + Metric(MetricHScrollHeight);
  } else {
    // Without fit the window may fill the whole screen but not exceed it; LayoutRenderWindow then
    // supplies scroll bars for whatever does not fit.
    ow = std::min(ow, sw);
    oh = std::min(oh, sh);
  }
  *outerWidth = ow;
  *outerHeight = oh;
}

std::string ProjectWindowTitle() { return "Render - " + ProjectName; }

// Brings the window up for the current RenderBuffer, reusing an open window or creating one. With
// an empty buffer there is nothing to show, and an open window is closed instead.
void OpenRenderDisplay() {
  // A render that replaced the shown animation left its gadgets behind.
  if (!StoredAnimationShown && WindowUsable()) DeletePlayerGadgets();
  if (RenderBuffer.empty()) {
    if (WindowUsable()) CloseRenderWindow();
    return;
  }
  // The window keeps its size and place for an image of the size it was
  // last fitted to.
  const bool sized = RenderShownWidth == RenderBufferWidth && RenderShownHeight == RenderBufferHeight;
  RenderWindowTitle = ProjectWindowTitle();
  // While this is set, DrawRenderRows paints the image area black instead of showing the buffer,
  // and DrawRenderStatus draws no progress cells. It has to stay set through the painting and
  // event pumping below, and be cleared on the way out.
  RenderWindowOpening = 255;
  if (WindowUsable()) {
    if (FormIsMinimised(RenderWindowNumber)) ShowForm(RenderWindowNumber, ShowRestore);
    else ActivateForm(RenderWindowNumber);
    if (!sized) FitRenderWindowToImage();
    SetFormTitle(RenderWindowNumber, RenderWindowTitle);
    // Laid out here even after a fit, because FitRenderWindowToImage returns before its own layout
    // when the window already has the right size, and the scroll ranges may still belong to the
    // previous image.
    LayoutRenderWindow();
    Win_6_Paint();
    PumpEvents();
  } else {
    CreateRenderWindow(!sized, RenderWindowTitle);
  }
  RenderWindowOpening = 0;
  SetRenderMenuState();
}

// Creates the form, its handlers, menu and scroll bars, then shows and paints it. The last
// position is reused if resized is false and the computed size equals that of the last rectangle;
// otherwise the window is centred on the screen.
void CreateRenderWindow(bool resized, const std::string& title) {
  RenderShownWidth = RenderBufferWidth;
  RenderShownHeight = RenderBufferHeight;
  int w = 0, h = 0;
  ComputeRenderWindowSize(RenderBufferWidth, RenderBufferHeight, true, &w, &h);
  int x = (Metric(MetricScreenWidth) - w) / 2, y = (Metric(MetricScreenHeight) - h) / 2;
  if (!resized && RenderWindowLastRect.Width() == w && RenderWindowLastRect.Height() == h) {
    x = RenderWindowLastRect.left;
    y = RenderWindowLastRect.top;
  }
  // Returns before RenderWindowOpen is set, so a failed creation is not taken for a usable window.
  if (OpenForm(RenderWindowNumber, title, x, y, w, h, FormMainStyle, 0,
               GetSystemColour(ColourButtonFace)) == 0)
    return;
  RenderWindowOpen = 255;
  FormEvents events;
  events.paint = [](const RectI&) { Win_6_Paint(); };
  events.resize = [] {
    LayoutRenderWindow();
    // The player's gadgets sit in the strip along the bottom edge.
    if (StoredAnimationShown && PlayButtonId != 0) {
      // The pressed button is read before the gadgets are created anew, so that the player keeps
      // its state across a resize. Pause is tested ahead of play and wins if both are checked.
      const int selected = GadgetChecked[std::size_t(PauseButtonId)] == 1 ? PlayerPause
                           : GadgetChecked[std::size_t(PlayButtonId)] == 1 ? PlayerPlay
                                                                        : PlayerStop;
      CreatePlayerGadgets(selected);
    }
    Win_6_Paint();
  };
  events.menu = Win_6_MenuEvent;
  // The sense is inverted: CloseRenderWindowChecked returns true when closing may go ahead, while
  // the event wants true to cancel it.
  events.close = [](bool* cancel) { *cancel = !CloseRenderWindowChecked(); };
  events.activate = [] { RenderWindowActive = 255; };
  events.deactivate = [] { RenderWindowActive = 0; };
  events.mouseWheel = [](int, int delta, float, float) { Win_6_MouseWheel(delta); };
  events.keyDown = [](int* key, int) { Win_6_KeyDown(*key); };
  AddGadgetMouseHandlers(RenderWindowNumber, &events);
  SetFormEvents(RenderWindowNumber, events);
  BuildRenderWindowMenu();
  // Both bars start hidden with a placeholder size; LayoutRenderWindow below gives them their
  // place, range and visibility.
  g_hScroll = CreateControl(RenderWindowNumber, ControlHScroll, "RenderHScroll", 0, 0, 0, 10, 10, ControlHidden);
  g_vScroll = CreateControl(RenderWindowNumber, ControlVScroll, "RenderVScroll", 0, 0, 0, 10, 10, ControlHidden);
  for (WindowId bar : {g_hScroll, g_vScroll}) {
    const bool horizontal = bar == g_hScroll;
    ControlEvents e;
    // Captured by value, since the handlers run long after this loop's variables are gone. The
    // second argument tells a drag in progress (false) from a finished scroll (true).
    e.scrolling = [horizontal](int) { Win_6_Scroll(horizontal, false); };
    e.scroll = [horizontal](int) { Win_6_Scroll(horizontal, true); };
    SetControlEvents(bar, e);
  }
  ShowForm(RenderWindowNumber, ShowNormal);
  LayoutRenderWindow();
  Win_6_Paint();
  PumpEvents();
}

// Resizes the open window around the image, up to the full screen. The shown size is recorded
// before the early returns, so OpenRenderDisplay treats the image as fitted even when the window
// did not have to move.
void FitRenderWindowToImage() {
  if (!WindowUsable()) return;
  RenderShownWidth = RenderBufferWidth;
  RenderShownHeight = RenderBufferHeight;
  int w = 0, h = 0;
  ComputeRenderWindowSize(RenderBufferWidth, RenderBufferHeight, false, &w, &h);
  RectI rect = GetWindowRect(RenderWindowNumber);
  if (rect.Width() == w && rect.Height() == h) return;
  // A maximised window stays so if the image reaches the screen size on either axis. Otherwise it
  // is restored first and measured again, because the restored rectangle may already fit.
  if (FormIsMaximised(RenderWindowNumber)) {
    if (RenderBufferWidth >= Metric(MetricScreenWidth) || RenderBufferHeight >= Metric(MetricScreenHeight))
      return;
    ShowForm(RenderWindowNumber, ShowRestore);
    rect = GetWindowRect(RenderWindowNumber);
    if (rect.Width() == w && rect.Height() == h) return;
  }
  // Shifts the window just far enough to lie on the screen: at width 1000 on a 1920 pixel screen,
  // a left edge of 1200 becomes 920. The outer max keeps the left and top edges from going
  // negative.
  const int left = std::max(0, std::min(rect.left, Metric(MetricScreenWidth) - w));
  const int top = std::max(0, std::min(rect.top, Metric(MetricScreenHeight) - h));
  MoveForm(RenderWindowNumber, left, top, w, h);
  LayoutRenderWindow();
  Invalidate(RenderWindowNumber, nullptr, true);
}

// Decides whether the window may close and, if so, clears its state; it does not destroy the form.
// That is left to the caller: the close event by not cancelling, the menu item by calling
// CloseForm. The position is noted first, even if closing is then refused.
bool CloseRenderWindowChecked() {
  if (WindowUsable()) RenderWindowLastRect = GetWindowRect(RenderWindowNumber);
  // An export reads the frames and draws its progress here until it ends.
  if (AviExportRunning) return false;
  // A running render has to be stopped first. If the user declines, the window stays open with its
  // state untouched.
  if (RenderBusy) {
    if (!AskRenderStopQuestion()) return false;
    EnableMainMenu(true);
  }
  StopFramePlayback();
  if (StoredAnimationShown) DeletePlayerGadgets();
  RenderWindowOpen = 0;
  RenderWindowActive = 0;
  // Zeroed so that layout and menu updates arriving later return early instead of using handles of
  // a closed window.
  g_hScroll = g_vScroll = 0;
  g_menuBar = 0;
  return true;
}

// Closes without asking, unlike CloseRenderWindowChecked. Playback stops before its gadgets go,
// and the rectangle is read while the form still exists.
void CloseRenderWindow() {
  FramePlayerGadgetsOn = 0;
  StopFramePlayback();
  if (StoredAnimationShown && FormExists(RenderWindowNumber)) DeletePlayerGadgets();
  if (FormExists(RenderWindowNumber)) {
    RenderWindowLastRect = GetWindowRect(RenderWindowNumber);
    CloseForm(RenderWindowNumber);
  }
  RenderWindowOpen = 0;
  RenderWindowActive = 0;
}

void ShowRenderedAnimation() {
  AnimationWindowTitle = StoredAnimationTitle(ProjectName);
  ShowStoredAnimation();
}

// Brings an existing window forward, or builds one for whatever there is to show: a stored
// animation comes first, then the render buffer. With neither, just the menu state is refreshed.
void ShowRenderWindow() {
  if (WindowUsable()) {
    if (FormIsMinimised(RenderWindowNumber)) ShowForm(RenderWindowNumber, ShowRestore);
    else ActivateForm(RenderWindowNumber);
  } else if (StoredAnimationShown && !AnimationFrameFiles[FrameChannelRgb].empty()) {
    // Cleared while the window is built, so that the resize handler creates no player gadgets and
    // the strip is painted in its progress form. ShowStoredAnimation takes over once the window
    // exists.
    StoredAnimationShown = 0;
    RenderWindowOpening = 255;
    CreateRenderWindow(false, AnimationWindowTitle);
    RenderWindowOpening = 0;
    ShowStoredAnimation();
  } else if (!RenderBuffer.empty()) {
    if (RenderWindowTitle.empty())
      RenderWindowTitle = ProjectWindowTitle();
    CreateRenderWindow(false, RenderWindowTitle);
  }
  SetRenderMenuState();
}

// ---- Layout and scrolling -------------------------------------------------------

void LayoutRenderWindow() {
  // Decides which scroll bars are needed, places them and sets their ranges. Resize events can
  // come before both bars exist, hence the test for zero.
  if (!WindowUsable() || g_hScroll == 0 || g_vScroll == 0) return;
  const SizeI client = ClientSize(RenderWindowNumber);
  const int vw = Metric(MetricVScrollWidth), hh = Metric(MetricHScrollHeight);
  const int cw = std::max(client.width, 1);
  const int ch = std::max(client.height - StatusStripHeight(), 1);
  const int w = RenderBufferWidth, h = RenderBufferHeight;
  // A bar takes space from the other axis and can force the second bar. With a client area of 800
  // x 600, bars 17 wide and an image of 790 x 700, the vertical bar leaves 783 columns, too few
  // for 790, so both are shown.
  bool showV = false, showH = false;
  if (w <= cw && h <= ch) {
  } else if (cw - vw >= w && ch < h) {
    showV = true;
  } else if (cw < w && ch - hh >= h) {
    showH = true;
  } else {
    showV = showH = true;
  }
  // A bar that was already visible keeps its position, cut to the new maximum; one that newly
  // appears starts at 0. Visibility is therefore read before the bar is shown.
  auto setBar = [](WindowId bar, bool show, int maximum) {
    if (!show) {
      ShowControl(bar, false);
      return;
    }
    ScrollSettings s = GetScrollSettings(bar);
    const bool was = ControlVisible(bar);
    s.minimum = 0;
    s.maximum = std::max(maximum, 0);
    s.largeStep = std::min(s.maximum, 10);
    s.smallStep = 1;
    s.value = was ? std::min(s.value, s.maximum) : 0;
    SetScrollSettings(bar, s);
    ShowControl(bar, true);
  };
  // The range is the hidden part of the image, plus the thickness of the other bar if that one is
  // shown. In the 790 x 700 example this gives 117 vertically and 7 horizontally.
  const int vMax = showH ? h + hh - ch : h - ch;
  const int hMax = showV ? w + vw - cw : w - cw;
  // When both bars are shown each stops short of the other, leaving the bottom right corner free.
  MoveControl(g_vScroll, cw - vw, 0, vw, ch - (showH ? hh : 0));
  MoveControl(g_hScroll, 0, ch - hh, cw - (showV ? vw : 0), hh);
  setBar(g_vScroll, showV, vMax);
  setBar(g_hScroll, showH, hMax);
}

// The direction is not needed, as DrawRenderRows reads both bars itself. Drawing during a drag
// sets ScrollDrawn, so the finishing event does not draw the same position again; it draws by
// itself only if nothing was drawn before, and then resets the flag.
void Win_6_Scroll(bool, bool done) {
  if (!done) {
    DrawRenderRows(-1, false, 0);
    ScrollDrawn = 255;
    return;
  }
  if (!ScrollDrawn) DrawRenderRows(-1, false, 0);
  ScrollDrawn = 0;
}

// Moves five pixels per event whatever the size of delta; a positive delta goes towards the top.
// At either end the value does not change and nothing is redrawn.
void Win_6_MouseWheel(int delta) {
  if (!BarShown(g_vScroll)) return;
  const ScrollSettings s = GetScrollSettings(g_vScroll);
  const int value = std::clamp(s.value + (delta > 0 ? -5 : 5), 0, s.maximum);
  if (value == s.value) return;
  SetScrollValue(g_vScroll, value);
  DrawRenderRows(-1, false, 0);
  ScrollDrawn = 255;
}

// Up and down are passed on as one wheel notch, so keys and wheel share their step and limits.
// Left and right do the same on the horizontal bar and are ignored while it is hidden.
void Win_6_KeyDown(int key) {
  if (key == VkUp) Win_6_MouseWheel(WheelNotch);
  else if (key == VkDown) Win_6_MouseWheel(-WheelNotch);
  else if ((key == VkLeft || key == VkRight) && BarShown(g_hScroll)) {
    const ScrollSettings s = GetScrollSettings(g_hScroll);
    const int value = std::clamp(s.value + (key == VkLeft ? -5 : 5), 0, s.maximum);
    if (value == s.value) return;
    SetScrollValue(g_hScroll, value);
    DrawRenderRows(-1, false, 0);
  }
}

// ---- Menu ---------------------------------------------------------------------------

void BuildRenderWindowMenu() {
  LoadLanguageSection(246, 1, 20);
  // A reference to the shared text table, so no other language section may be loaded before the
  // last AppendMenu below.
  const auto& t = LanguageTexts;
  g_menuBar = CreateMenu();
  const MenuHandle image = CreatePopupMenu();
  const MenuHandle sequences = CreatePopupMenu();
  const MenuHandle view = CreatePopupMenu();
  // Item numbers and text numbers run with a fixed offset: items 1 to 5 take texts 2 to 6, items 7
  // to 9 texts 8 to 10, and items 30 to 34 texts 14 to 18. Adding an item means keeping these in
  // step with the cases of Win_6_MenuEvent.
  for (int id = 1; id <= 5; ++id) AppendMenu(image, MenuString, id, t[std::size_t(id + 1)]);
  AppendMenu(image, MenuSeparator, 0, "");
  AppendMenu(image, MenuString, RenderItemStoredAnimation, t[7]);
  AppendMenu(image, MenuSeparator, 0, "");
  for (int id = 7; id <= 9; ++id) AppendMenu(image, MenuString, id, t[std::size_t(id + 1)]);
  for (int id = 30; id <= 34; ++id) AppendMenu(sequences, MenuString, id, t[std::size_t(id - 16)]);
  AppendMenu(image, MenuPopup, sequences, t[11]);
  AppendMenu(image, MenuSeparator, 0, "");
  AppendMenu(image, MenuString, RenderItemStop, t[12]);
  AppendMenu(image, MenuString, RenderItemClose, t[13]);
  AppendMenu(view, MenuString, RenderItemFit, t[20]);
  AppendMenu(g_menuBar, MenuPopup, image, t[1]);
  AppendMenu(g_menuBar, MenuPopup, view, t[19]);
  SetFormMenu(RenderWindowNumber, g_menuBar);
  SetRenderMenuState();
}

// Works out every item afresh from the current state, so it can be called after any change and in
// any order. It has to be called whenever rendering, playback or the stored frames change, as
// nothing here watches them.
void SetRenderMenuState() {
  if (!WindowUsable() || g_menuBar == 0) return;
  const bool running = RenderBusy != 0;
  const bool save = !running && !RenderBuffer.empty() && FramePlaybackRunning == 0;
  // One stored frame does not count as an animation; at least two are needed.
  const bool frames = !running && !AnimationFrameFiles[FrameChannelRgb].empty() && AnimationFramesStored > 1;
  const bool shown = frames && StoredAnimationShown;
  // Built on shown, which in turn needs frames, so the alpha and depth exports stay grey until the
  // animation is actually on display.
  const bool alpha = shown && !AnimationFrameFiles[FrameChannelAlpha].empty();
  const bool depth = shown && !AnimationFrameFiles[FrameChannelDepth].empty();
  auto set = [](int id, bool on) { EnableMenuItem(g_menuBar, id, on ? MenuEnabled : MenuGrayed); };
  set(RenderItemSave24, save);
  set(RenderItemSaveAlpha32, save && (AlphaBufferOn || alpha));
  set(RenderItemSaveAlpha8, save && (AlphaBufferOn || alpha));
  set(RenderItemSaveDepth32, save && (DepthChannelActive || depth));
  set(RenderItemSaveDepth8, save && (DepthChannelActive || depth));
  set(RenderItemStoredAnimation, frames && !StoredAnimationShown);
  set(RenderItemAviRgb, shown);
  set(RenderItemAviAlpha, alpha);
  set(RenderItemAviDepth, depth);
  set(RenderItemSequence24, shown);
  set(RenderItemSequenceAlpha32, alpha);
  set(RenderItemSequenceAlpha8, alpha);
  set(RenderItemSequenceDepth32, depth);
  set(RenderItemSequenceDepth8, depth);
  set(RenderItemStop, running);
  set(RenderItemClose, true);
  set(RenderItemFit, true);
}

// ---- Events ----------------------------------------------------------------------------

void Win_6_MenuEvent(int item) {
  // The three arguments of the save and export calls follow one pattern: bits per pixel where
  // there is a choice, then flags for alpha and depth; the AVI export takes flags for colour,
  // alpha and depth.
  switch (item) {
    case RenderItemSave24: SaveRenderedImage(24, false, false); break;
    case RenderItemSaveAlpha32: SaveRenderedImage(32, true, false); break;
    case RenderItemSaveDepth32: SaveRenderedImage(32, false, true); break;
    case RenderItemSaveAlpha8: SaveRenderedImage(8, true, false); break;
    case RenderItemSaveDepth8: SaveRenderedImage(8, false, true); break;
    case RenderItemStoredAnimation: ShowStoredAnimationAsked(); break;
    case RenderItemAviRgb: ExportAviVideo(true, false, false); break;
    case RenderItemAviAlpha: ExportAviVideo(false, true, false); break;
    case RenderItemAviDepth: ExportAviVideo(false, false, true); break;
    case RenderItemSequence24: SaveImageSequence(24, false, false); break;
    case RenderItemSequenceAlpha32: SaveImageSequence(32, true, false); break;
    case RenderItemSequenceDepth32: SaveImageSequence(32, false, true); break;
    case RenderItemSequenceAlpha8: SaveImageSequence(8, true, false); break;
    case RenderItemSequenceDepth8: SaveImageSequence(8, false, true); break;
    case RenderItemStop:
      if (RenderBusy) AskRenderStopQuestion();
      break;
    case RenderItemClose:
      // The check merely clears the window's state, so the form still has to be closed here.
      if (CloseRenderWindowChecked()) CloseForm(RenderWindowNumber);
      break;
    case RenderItemFit: FitRenderWindowToImage(); break;
    default: break;
  }
}

// Switches from the rendered image to the stored animation, offering to save the image first.
// Cancel, or a save that does not succeed, leaves everything as it was; No goes on without saving.
void ShowStoredAnimationAsked() {
  if (RenderBusy || AnimationFrameFiles[FrameChannelRgb].empty()) return;
  // Section 250 is the language reader's end mark; the question is 252.
  LoadLanguageSection(252, 1, 1);
  const int answer = QuestionBox(LanguageTexts[1], ProgramTitleText, QuestionYesNoCancel, IconQuestion, 2);
  if (answer == AnswerCancel) return;
  // The image is given up only once it was saved, or when the user said
  // it need not be.
  if (answer == AnswerYes && !SaveRenderedImage(24, false, false)) return;
  ReleaseDepthAndAlphaBuffers();
  ShowStoredAnimation();
  SetRenderMenuState();
}

void Win_6_Paint() {
  if (!WindowUsable()) return;
  // DrawRenderRows draws nothing while PreviewRenderFlag is set, which would leave a repainted
  // window blank. The flag is lifted for this one paint and then put back.
  const std::uint8_t preview = PreviewRenderFlag;
  PreviewRenderFlag = 0;
  DrawRenderStrip();
  DrawRenderRows(-1, false, 0);
  PreviewRenderFlag = preview;
}

// ---- Progress strip -------------------------------------------------------------------

namespace {

// Rectangles of the strip in client coordinates. Apart from elapsed, each is valid only if its has
// flag is set.
struct StripBoxes {
  int top = 0, bottom = 0;
  RectI elapsed, remaining, frame, progress;
  bool hasRemaining = false, hasFrame = false, hasProgress = false;
};

// Lays the boxes out from left to right, x being the next free position. Both the frames and their
// contents are drawn from this, so it is computed anew each time and follows the window size and
// render state.
StripBoxes Boxes() {
  StripBoxes b;
  const SizeI client = ClientSize(RenderWindowNumber);
  const int cw = UiCharWidth;
  const int stripTop = client.height - StatusStripHeight();
  b.top = stripTop + 4;
  b.bottom = client.height - 3;
  int x = 1;
  b.elapsed = {x, b.top, x + 8 * cw, b.bottom};
  x = b.elapsed.right + 2;
  const bool running = RenderBusy != 0 && !ViewportSingleImage();
  if (running) {
    b.hasRemaining = true;
    b.remaining = {x, b.top, x + 8 * cw, b.bottom};
    x = b.remaining.right + 2;
    if (AnimationRenderRunning) {
      b.hasFrame = true;
      // The sub-frame or field mark needs the wider box.
      const int columns = MotionBlurActive || FieldRenderActive ? 11 : 9;
      b.frame = {x, b.top, x + columns * cw, b.bottom};
      x = b.frame.right + 2;
    }
    int width = std::min(25 * cw + 52, client.width - 6 - x);
    // Rounds the width down to whole cells plus a border of 4. With 8 pixel characters and enough
    // room, 252 becomes 4 + 24 * 10 = 244. The box is dropped if not even one cell fits.
    width = 4 + std::max(0, (width - 4) / (cw + 2)) * (cw + 2);
    if (width >= cw + 6) {
      b.hasProgress = true;
      b.progress = {x, b.top, x + width, b.bottom};
    }
  }
  return b;
}

// Fills the inside of the box before writing, which erases the previous text but spares the sunken
// frame. Left aligned text is indented after the fill, so the indent is cleared too.
void BoxText(Handle dc, const RectI& box, const std::string& text, bool centred) {
  RectI inner{box.left + 2, box.top + 1, box.right - 2, box.bottom - 1};
  const Handle brush = CreateSolidBrush(GetSystemColour(ColourButtonFace));
  FillRect(dc, inner, brush);
  DeleteObject(brush);
  if (!centred) inner.left = box.left + UiCharWidth;
  DrawText(dc, text, &inner, (centred ? TextCentre : TextLeft) | TextVCentre | TextSingleLine | TextNoPrefix);
}

}  // namespace

void DrawStatusStripFace(Handle dc) {
  const SizeI client = ClientSize(RenderWindowNumber);
  const int stripTop = client.height - StatusStripHeight();
  const Handle face = CreateSolidBrush(GetSystemColour(ColourButtonFace));
  FillRect(dc, {0, stripTop, client.width, client.height}, face);
  DeleteObject(face);
  const Handle pen = CreatePen(PenSolid, 1, GetSystemColour(ColourButtonHighlight));
  const Handle old = SelectObject(dc, pen);
  MoveTo(dc, 0, stripTop);
  LineTo(dc, client.width, stripTop);
  // The old pen goes back first, because a GDI object must not be deleted while it is selected
  // into a device context.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Redraws the whole strip: face, frames and contents. While a stored animation is shown and
// nothing renders, the strip belongs to the player instead.
void DrawRenderStrip() {
  if (!WindowUsable()) return;
  if (StoredAnimationShown && !RenderBusy) {
    ShowPlayerStrip();
    return;
  }
  const Handle dc = WindowDc(RenderWindowNumber);
  if (dc == 0) return;
  DrawStatusStripFace(dc);
  const StripBoxes b = Boxes();
  for (const auto& [shown, box] : {std::pair{true, b.elapsed}, std::pair{b.hasRemaining, b.remaining},
                                   std::pair{b.hasFrame, b.frame}, std::pair{b.hasProgress, b.progress}})
    if (shown) DrawSunkenFrame(dc, box.left, box.top, box.right, box.bottom);
  // The face has just painted over the cells, so DrawRenderStatus must start again from the first
  // one.
  ProgressCellsDrawn = 0;
  DrawRenderStatus();
}

// Updates the contents of the boxes without redrawing the frames, so it can run often during a
// render. It relies on DrawRenderStrip having drawn the strip before.
void DrawRenderStatus() {
  if (!WindowUsable() || FormIsMinimised(RenderWindowNumber)) return;
  if (StoredAnimationShown && !RenderBusy) return;
  const Handle dc = WindowDc(RenderWindowNumber);
  if (dc == 0) return;
  const int savedDc = SaveDc(dc);
  SelectObject(dc, GetStockObject(DefaultGuiFont));
  SetBackgroundMode(dc, Transparent);
  SetTextColour(dc, GetSystemColour(ColourButtonText));
  const StripBoxes b = Boxes();
  BoxText(dc, b.elapsed, FormatRenderTime(RenderElapsedMs), true);
  if (b.hasRemaining) BoxText(dc, b.remaining, FormatRenderTime(RenderRemainingMs), true);
  if (b.hasFrame) BoxText(dc, b.frame, AnimationFrameCounterText(), true);
  if (b.hasProgress) {
    const RectI& box = b.progress;
    // In these phases there is no row progress to show. The text, or an empty one, wipes the bar,
    // and so the count of drawn cells returns to 0.
    if (RenderSetupPhase || RenderTracePhase) {
      BoxText(dc, box, RenderSetupPhase ? (LanguageCode == "D" ? "Daten aufbereiten" : "Processing Data") : "",
              false);
      ProgressCellsDrawn = 0;
    } else if (!RenderWindowOpening) {
      const int cw = UiCharWidth;
      const int n = std::max(0, (box.Width() - 2) / (cw + 2));
      // With 24 cells and a height of 481, row 240 gives 0.5 * 24 + 0.5, so 12 cells are due. A
      // height of 1 or less counts as complete, which avoids dividing by zero.
      const double f = RenderHeight > 1 ? double(RenderShownRow) / (RenderHeight - 1) : 1.0;
      const int due = std::clamp(int(f * n + 0.5), 0, n);
      // Fewer cells due than drawn means the row count has started over, as for the next frame;
      // the bar is emptied and filled again.
      if (due < ProgressCellsDrawn) {
        BoxText(dc, box, "", true);
        ProgressCellsDrawn = 0;
      }
      int top = box.top + 2, bottom = box.bottom - 2;
      if (cw < UiLineHeight) {
        top = box.top + (box.Height() - cw) / 2;
        bottom = top + cw;
      }
      const Handle brush = CreateSolidBrush(GetSystemColour(ColourActiveCaption));
      // Adds just the cells that are new since the last call, so the bar does not flicker.
      for (int c = ProgressCellsDrawn; c < due; ++c) {
        const int x = box.left + 3 + c * (cw + 2);
        FillRect(dc, {x, top, x + cw, bottom}, brush);
      }
      DeleteObject(brush);
      ProgressCellsDrawn = due;
    }
  }
  RestoreDc(dc, savedDc);
}

// ---- Image ---------------------------------------------------------------------------

void DrawRenderRows(int row, bool drawLine, int count) {
  // Draws from RenderBuffer to the window. A negative row repaints the whole image area; otherwise
  // count rows are drawn from row on, with an optional line below them to mark the progress.
  if (PreviewRenderFlag) return;
  if (!WindowUsable() || FormIsMinimised(RenderWindowNumber) || RenderBuffer.empty()) return;
  int cw = 0, ch = 0;
  ImageArea(&cw, &ch);
  if (ch <= 0 || cw <= 0) return;
  const Handle dc = WindowDc(RenderWindowNumber);
  if (dc == 0) return;
  const int w = RenderBufferWidth, h = RenderBufferHeight;
  const int sx = BarShown(g_hScroll) ? ScrollValue(g_hScroll) : 0;
  const int sy = BarShown(g_vScroll) ? ScrollValue(g_vScroll) : 0;
  int srcX = 0, width = 0, dstX = 0, srcY = 0, height = 0, dstY = 0;
  Place(cw, w, sx, &srcX, &width, &dstX);
  Place(ch, h, sy, &srcY, &height, &dstY);
  // The window is still being opened, so the place of the image is filled with black and the
  // buffer is not shown yet.
  if (RenderWindowOpening) {
    const RectI area{dstX, dstY, dstX + width, dstY + height};
    FillRect(dc, area, GetStockObject(BlackBrush));
    return;
  }
  if (row < 0) {
    // The margins around a small image, then the image.
    const Handle face = CreateSolidBrush(GetSystemColour(ColourButtonFace));
    FillRect(dc, {0, 0, cw, ch}, face);
    DeleteObject(face);
    DrawRgbCrop(dc, RenderBuffer.data(), w, h, dstX, dstY, srcX, srcY, width, height);
    return;
  }
  // Converts an image row to a window row, matching what Place does for the whole image: scrolled
  // if the image is higher than the area, centred otherwise. With an area of 600 and an image of
  // 400, row 10 lands at 110.
  const int ty = ch < h ? row - sy : row + (ch - h) / 2;
  if (ty < 0 || ty >= ch) return;
  // Limited by the window's lower edge as well as by the end of the image, so the copy does not
  // read past the buffer.
  const int rows = std::max(0, std::min({ch - ty, count, h - row}));
  DrawRgbCrop(dc, RenderBuffer.data(), w, h, dstX, ty, srcX, row, width, rows);
  if (drawLine) {
    // Just below the rows drawn, and at least two down when rendering fields. It is left out where
    // it would fall beyond the image or the visible area.
    const int lineAt = ty + std::max(count, FieldRenderActive ? 2 : 1);
    if (lineAt < ch && row + std::max(count, 1) < h) {
      const Handle pen = CreatePen(PenSolid, 1, Rgb(192, 128, 48));
      const Handle old = SelectObject(dc, pen);
      MoveTo(dc, dstX, lineAt);
      LineTo(dc, dstX + width, lineAt);
      SelectObject(dc, old);
      DeleteObject(pen);
    }
  }
}

// Takes a combination of Display bits. A strip redraw already includes the status, so the status
// bit matters only without it.
void RefreshRenderWindow(int parts) {
  if (parts & DisplayExport) ShowAviProgress(AviExportFrame);
  if (parts & DisplayStrip) {
    // An export hid the slider to draw its progress in that place.
    if (!AviExportRunning && StoredAnimationShown && AVI_FrameSlider != 0 && WindowExists(AVI_FrameSlider) &&
        !ControlVisible(AVI_FrameSlider))
      ShowControl(AVI_FrameSlider, true);
    DrawRenderStrip();
  } else if (parts & DisplayStatus) {
    DrawRenderStatus();
  }
  if (parts & DisplayMenu) SetRenderMenuState();
}

// Draws the export's progress in the place of the player's slider, which is hidden for the time;
// RefreshRenderWindow shows it again after the export. The guard on the stored frame count also
// protects the division below.
void ShowAviProgress(std::int32_t i) {
  if (!WindowUsable() || FormIsMinimised(RenderWindowNumber) || AVI_FrameSlider == 0 ||
      AnimationFramesStored < 1)
    return;
  if (WindowExists(AVI_FrameSlider) && ControlVisible(AVI_FrameSlider)) ShowControl(AVI_FrameSlider, false);
  const Handle dc = WindowDc(RenderWindowNumber);
  if (dc == 0) return;
  const RectI box = ControlRect(AVI_FrameSlider);
  const Handle face = CreateSolidBrush(GetSystemColour(ColourButtonFace));
  FillRect(dc, box, face);
  DeleteObject(face);
  DrawSunkenFrame(dc, box.left, box.top, box.right, box.bottom);
  const int cw = UiCharWidth;
  if (cw + 6 < box.Width()) {
    int top = box.top + 1, bottom = box.bottom - 1;
    if (cw < UiLineHeight) {
      top = box.top + (box.Height() - cw) / 2;
      bottom = top + cw;
    }
    const int cells = (box.Width() - 2) / (cw + 2);
    // Rounded to the nearest cell: with 24 cells, frame 25 of 100 fills 6. Unlike the render's
    // bar, all cells are drawn each time, as the box was cleared above.
    const int due = std::clamp(int(std::lround(double(i) / AnimationFramesStored * cells)), 0, cells);
    const Handle brush = CreateSolidBrush(GetSystemColour(ColourActiveCaption));
    for (int c = 0; c < due; ++c) {
      const int x = box.left + 3 + c * (cw + 2);
      FillRect(dc, {x, top, x + cw, bottom}, brush);
    }
    DeleteObject(brush);
  }
  Invalidate(RenderWindowNumber, &box, false);
}

}  // namespace hv
