// The splash form shown while the main window is built, and the modal About
// box with its animated logo.
//
// The logo frames are the packed files ":bee01" .. ":bee101" (":bee01" is
// also the splash picture); a missing frame is simply not drawn.
//
// Main thread only.
//
// Contents: splash / About box / logo animation
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/surface.h"
#include "platform/window.h"
#include "ui/dialog_ids.h"

namespace hv {

// ---- Splash ----------------------------------------------------------------

constexpr int SplashFormNumber = 2;  // the form "frm2"
constexpr int SplashWidth = 320;
constexpr int SplashHeight = 138;
constexpr int SplashShowMs = 750;
inline std::uint8_t SplashBitmapLoaded = 0;
inline Handle SplashBitmap = 0;

// Shows the splash form centred on the screen for about 750 ms, pumping
// events meanwhile, then closes it. `whileShown` runs once the splash has
// been painted, inside those 750 ms: start-up work that no window needs
// before then waits behind the splash instead of before it. `whenDone`
// runs as the 750 ms end, before the splash is taken down: the window that
// follows the splash comes up without waiting for that.
void ShowSplashScreen(const std::function<void()>& whileShown = {},
                      const std::function<void()>& whenDone = {});
// The splash form's paint.
void frm2_Paint();

// ---- About box -------------------------------------------------------------

constexpr int AboutFrameCount = 101;
constexpr int AboutHomePageCommand = 3;
constexpr int AboutCloseCommand = 100;
// Bitmaps of the frames 1..101 while the box is open (0 where a frame
// failed to load).
inline std::array<Handle, AboutFrameCount + 1> AboutLogoFrames{};
inline std::int32_t AboutCurrentFrame = 91;
// Milliseconds of the last frame change; kept from one opening to the next.
inline double AboutFrameTime = -1e12;

// The packed file name of frame i (":bee01" .. ":bee09", ":bee10" ..
// ":bee101").
std::string AboutFrameName(int frame);
// How long frame n stays, in milliseconds.
double AboutFrameDuration(int frame);

// Runs the About box (dialog 24 on the dialog host window) until its close
// button or close box ends it.
void ShowAboutBox(int mode);
// 1 loads the frames, 0 frees them.
void LoadAboutLogoFrames(int mode);
// Moves to the next frame when the current one has stayed its time, and
// draws it. Returns true when the frame changed.
bool AdvanceAboutLogoFrame();
void BuildAboutBoxGadgets();
// Draws the current logo frame into the box's logo area (the host's paint
// draws the panels and the gadgets).
void DrawAboutLogoFrame(Handle dc);
// Called on every pass of the box's loop with the pass number (tests close
// the box from here); empty in the program.
inline std::function<void(int pass)> AboutPassHook;

}  // namespace hv
