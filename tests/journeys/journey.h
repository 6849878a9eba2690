// Journeys: the whole program, started as a user starts it, driven only
// through the windowing layer's input seam (menu choices, keys, mouse
// presses, moves and releases at window points), and checked by what the
// user would see: a view's pixels, the scene, the undo list, the questions
// asked.
//
// The program runs on the test's main thread, as it does on the desktop,
// from its real start-up through its real loops; the journey's script runs
// on a second thread and plays the user. The two never run at once: the
// program hands the turn to the script each time it asks for input and
// none is waiting (the windowing layer's idle hook), and the script hands
// it back with the next piece of input. Everything the script reads of the
// program it reads while the program waits for it, so the two need no
// other lock. Input itself is injected on the main thread.
//
// Contents: the fixture / what the user does / what the user sees
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "../app/frame_support.h"
#include "app/main_loop.h"
#include "app/main_window.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "viewport/viewport_records.h"

namespace hv::test {

// ---- The fixture ---------------------------------------------------------------

// Thrown on the main thread to leave the program's loops once the script
// is done.
struct JourneyOver {};

class Journey : public FrameTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program (a first run: no settings, an empty state folder),
  // runs `script` as the user once the start-up is done and the program
  // waits for input, then closes the program. A script that never hands
  // the turn back within `StepSeconds` fails the test and ends the process.
  void Run(const std::function<void()>& script);

  // The main window's client size the start-up is given (the desktop's
  // screen is that plus room for the frame).
  int clientWidth = 1024;
  int clientHeight = 768;
  // The longest one step of the script may keep the program busy.
  int StepSeconds = 300;

  // ---- What the user does (script thread) --------------------------------------
  // Each hands the input to the program and returns once the program has
  // dealt with it and waits for more.

  // Chooses an item of the main window's menu bar; false when the item is
  // greyed or missing (the user cannot pick it).
  bool Menu(int item);
  // Presses and lets go a key with the modifiers (ShiftMask bits).
  void Key(int virtualKey, int shift = 0);
  void Type(const std::string& text);
  // A click of `button` (1 left, 2 right, 3 middle) at a client point of a
  // window (a viewport's control, a dialog's form).
  void Click(WindowId window, int x, int y, int button = 1, int shift = 0);
  void DoubleClick(WindowId window, int x, int y, int shift = 0);
  // Press at `from`, moves in `steps` equal steps to `to`, release there.
  void Drag(WindowId window, PointI from, PointI to, int shift = 0, int button = 1, int steps = 4);
  // Clicks the centre of the visible, enabled gadget whose caption reads
  // `caption` (blanks around it and access-key marks left out) in the
  // window made last that has one; false when there is none.
  bool ClickGadget(const std::string& caption);
  // The same for the gadget that reports `command` when activated (a
  // picture button, which has no caption to read).
  bool ClickGadgetOfCommand(int command);
  // Types `text` into the field that reports `command` as a user does: a
  // click on its value box, the characters, Enter. False when there is no
  // such field the user can click.
  bool EnterInField(int command, const std::string& text);
  // Runs `action` on the main thread at the next point where the program
  // asks for input, then waits until it has dealt with what the action
  // injected. For input the helpers above do not cover.
  void Act(const std::function<void()>& action);
  // Lets the program run for at least `ms` milliseconds of its own time
  // (timers fall due) before the script goes on.
  void Pause(int ms);

  // ---- What the user sees (script thread, while the program waits) ----------

  // Viewport n's control (1..ViewportCount) and its client size.
  static WindowId View(int n) { return ViewportRecords[n].Window; }
  static SizeI ViewSize(int n);
  // The number of the first viewport that shows `viewKind`, 0 for none.
  static int ViewOfKind(int viewKind);
  // The client pixel of viewport n (an axis view) at which the world point
  // (x, y, z) is drawn.
  static PointI AxisViewPixel(int n, double x, double y, double z);
  // A client pixel of a window as 0x00BBGGRR.
  static Colour Pixel(WindowId window, int x, int y) { return WindowPixel(window, x, y); }
  // How many pixels of the window's client area differ from `colour`.
  static int PixelsOtherThan(WindowId window, Colour colour);
  // Writes the window's client area as a PNG file, for a person to look
  // at what the journey saw (HV_JOURNEY_PICTURES names a folder: every
  // call writes <folder>/<name>.png there; without it nothing is written).
  static void SavePicture(WindowId window, const std::string& name);

  // Set while the program has ended by itself (its own Exit), with the
  // exit code it gave.
  bool programEnded = false;
  int exitCode = -1;

 private:
  enum class Turn { Program, Script };
  // Clicks the first gadget the user can click, the last made first, that
  // `wanted` (its registry row and id) accepts: a field on its value box,
  // anything else at its centre.
  bool ClickGadgetWhere(const std::function<bool(int row, int id)>& wanted);
  bool OnIdle(bool waiting);
  // Hands the turn to the program with an action and waits for it back.
  void HandOver(std::function<void()> action, bool resumeAtPoll, int minimumMs = 0);

  std::mutex mutex_;
  std::condition_variable changed_;
  Turn turn_ = Turn::Program;
  std::function<void()> action_;
  bool resumeAtPoll_ = false;
  bool scriptDone_ = false;
  std::chrono::steady_clock::time_point resumeAfter_{};
};

}  // namespace hv::test
