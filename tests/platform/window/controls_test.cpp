// Controls without a backend: values set from code fire nothing, the
// user's changes fire one event each; surfaces paint on their own bitmap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace hv {
namespace {

// Drives controls through injected user input and compares what their handlers record with what
// setters and readers return. Each test starts with form 4 shown and its opening events already
// pumped away, so the log holds only what the test itself causes. Handlers run when the queue is
// pumped, so a test has to drain before it checks the log or a paint count. Windowing is reset on
// both sides of each test, which keeps controls and queued events from leaking into the next one.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    OpenForm(4, "Dialog", 0, 0, 400, 300, FormDialogStyle, 0, Rgb(200, 200, 200));
    ShowForm(4);
    Drain();
  }
  void TearDown() override { ResetWindowing(); }
  void Drain() {
    // One pump runs only what was waiting when it was called, so the loop goes on until a pump
    // finds nothing. A handler that posts a new event on every run would keep it here forever.
    while (PumpEvents()) {
    }
  }
  // Every event of the control, as "name value".
  void Listen(WindowId control) {
    ControlEvents events;
    // The selection is read when the handler runs, not when the input is injected, so a later
    // selection change can alter what a still queued click logs.
    events.click = [this, control]() { log.push_back("click " + std::to_string(SelectedIndex(control))); };
    events.listDoubleClick = [this]() { log.push_back("double"); };
    events.scroll = [this](int v) { log.push_back("scroll " + std::to_string(v)); };
    events.scrolling = [this](int v) { log.push_back("scrolling " + std::to_string(v)); };
    events.change = [this]() { log.push_back("change"); };
    SetControlEvents(control, events);
  }
  std::vector<std::string> log;
};

TEST_F(ControlsTest, CodeSetsValuesSilentlyUserChangesFireOnce) {
  WindowId combo = CreateControl(4, ControlCombo, "d7h10Combo", 0, 10, 10, 120, 20);
  WindowId list = CreateControl(4, ControlList, "d9listbox", 0, 10, 40, 120, 80);
  WindowId scroll = CreateControl(4, ControlVScroll, "AusBoxVScroll", 1, 200, 10, 16, 100);
  WindowId slider = CreateControl(4, ControlSlider, "NaviFrameSlider", 0, 10, 150, 200, 24);
  WindowId edit = CreateControl(4, ControlEdit, "EBed1", 0, 10, 200, 80, 20);
  for (WindowId w : {combo, list, scroll, slider, edit}) Listen(w);
  for (const char* item : {"1 %", "10 %", "100 %"}) AddItem(combo, item);
  AddItem(list, "a");
  AddItem(list, "b");
  SetSelectedIndex(combo, 2);
  SetSelectedIndex(list, 1);
  // The last member is the starting value, which is why ScrollValue gives 20 further down.
  SetScrollSettings(scroll, {0, 50, 1, 5, 20});
  SetScrollSettings(slider, {1, 100, 1, 5, 1});
  SetScrollValue(slider, 40);
  SetEditText(edit, "abc");
  // Pumping before the check matters: an event queued by one of the setters would otherwise sit
  // unseen and the log would look empty anyway.
  Drain();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(SelectedIndex(combo), 2);
  EXPECT_EQ(ItemText(combo, 1), "10 %");
  EXPECT_EQ(ScrollValue(scroll), 20);
  EXPECT_EQ(ScrollValue(slider), 40);

  InjectSelect(combo, 0);
  InjectSelect(list, 0);
  // Both clicks must be logged while their lists still stand at index 0, because the double click
  // below moves the list to index 1.
  Drain();
  InjectListDoubleClick(list, 1);
  // The flag true means the drag is still going on and gives "scrolling"; false ends it and gives
  // "scroll", even though 35 was already reported during the drag.
  InjectScroll(scroll, 30, true);
  InjectScroll(scroll, 35, true);
  InjectScroll(scroll, 35, false);
  // The slider runs from 1 to 100, so 500 is logged as "scroll 100".
  InjectScroll(slider, 500, false);  // the control keeps its range
  Drain();
  std::vector<std::string> expected = {"click 0",      "click 0",      "double",
                                       "scrolling 30", "scrolling 35", "scroll 35",
                                       "scroll 100"};
  EXPECT_EQ(log, expected);
  // The double click on item 1 also selects it, yet adds no "click" entry to the log.
  EXPECT_EQ(SelectedIndex(list), 1);
}

TEST_F(ControlsTest, ValuesStayInTheirRanges) {
  WindowId combo = CreateControl(4, ControlCombo, "ZoomCombo", 0, 10, 10, 120, 20);
  AddItem(combo, "x");
  // With one item, index 5 is out of range and leaves no selection (-1) instead of being clamped
  // to the last item.
  SetSelectedIndex(combo, 5);
  EXPECT_EQ(SelectedIndex(combo), -1);
  SetSelectedIndex(combo, 0);
  ClearItems(combo);
  EXPECT_EQ(SelectedIndex(combo), -1);
  EXPECT_EQ(ItemText(combo, 0), "");
  WindowId scroll = CreateControl(4, ControlHScroll, "d35h51Scroll", 0, 0, 0, 100, 16);
  // The minimum wins: maximum 5 is raised to 10, value -3 is then clamped to 10, and a zero step
  // becomes 1.
  SetScrollSettings(scroll, {10, 5, 0, 0, -3});  // maximum below minimum
  ScrollSettings s = GetScrollSettings(scroll);
  EXPECT_EQ(s.maximum, 10);
  EXPECT_EQ(s.value, 10);
  EXPECT_EQ(s.smallStep, 1);
  WindowId bar = CreateControl(4, ControlProgress, "PhotonProgressBar", 0, 0, 0, 100, 16);
  SetProgressMaximum(bar, 50);
  SetProgressValue(bar, 80);
  EXPECT_EQ(ProgressValue(bar), 50);
  WindowId edit = CreateControl(4, ControlEdit, "EBed1", 0, 0, 0, 50, 20);
  SetEditText(edit, "hello");
  // "hello" has five characters, so a selection from 3 with length 10 is cut to the 2 that remain.
  SetEditSelection(edit, 3, 10);
  int start, length;
  GetEditSelection(edit, &start, &length);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(length, 2);
  // Values of the wrong kind are ignored.
  SetScrollValue(edit, 3);
  EXPECT_EQ(ScrollValue(edit), 0);
}

TEST_F(ControlsTest, SurfacesPaintTheirOwnBitmapWithTheirUpdateArea) {
  WindowId frame = CreateControl(4, ControlSurface, "LightRenderFrame", 0, 20, 30, 102, 82,
                                 ControlBorder);
  SetSurfaceBackground(frame, Rgb(142, 142, 142));
  EXPECT_EQ(ControlBorderWidth(frame), 1);
  EXPECT_EQ(ClientSize(frame).width, 100);
  // The client origin lies one border pixel inside the frame's position: 20 + 1 and 30 + 1 in the
  // form's client area.
  EXPECT_EQ(ClientToScreen(frame, {0, 0}).x, ClientToScreen(4, {21, 31}).x);
  std::vector<RectI> paints;
  ControlEvents events;
  events.paint = [&](const RectI& r) {
    paints.push_back(r);
    SetPixel(WindowDc(frame), 0, 0, Rgb(255, 0, 0));
  };
  int resizes = 0;
  events.resize = [&]() { ++resizes; };
  SetControlEvents(frame, events);
  Drain();
  // Showing the form and creating the surface lead to a single paint, covering the whole 100 pixel
  // client width.
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_EQ(paints[0].right, 100);
  EXPECT_EQ(WindowPixel(frame, 0, 0), Rgb(255, 0, 0));
  EXPECT_EQ(WindowPixel(frame, 50, 50), Rgb(142, 142, 142));
  // A hidden surface is not painted until shown again.
  ShowControl(frame, false);
  Invalidate(frame);
  Drain();
  EXPECT_EQ(paints.size(), 1u);
  ShowControl(frame, true);
  // Less the border on both sides, 52 x 42 leaves a client area and bitmap of 50 x 40. The update
  // held back while hidden and the one from the move arrive as one paint.
  MoveControl(frame, 0, 0, 52, 42);
  Drain();
  EXPECT_EQ(resizes, 1);
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_EQ(paints[1].right, 50);
  EXPECT_EQ(BitmapSize(WindowBitmap(frame)).height, 40);
}

TEST_F(ControlsTest, FindControlByNameAndIndex) {
  WindowId v1 = CreateControl(4, ControlSurface, "viewport", 1, 0, 0, 10, 10);
  WindowId v2 = CreateControl(4, ControlSurface, "viewport", 2, 10, 0, 10, 10);
  EXPECT_EQ(FindControl(4, "viewport", 2), v2);
  EXPECT_EQ(FindControl(4, "viewport", 1), v1);
  EXPECT_EQ(FindControl(4, "viewport", 3), 0);
  // Form 1 was never opened; an unknown form gives 0 just like an unknown name or index.
  EXPECT_EQ(FindControl(1, "viewport", 1), 0);
  EXPECT_GE(v1, FirstControlId);
  EXPECT_EQ(ControlName(v2), "viewport");
  EXPECT_EQ(ControlIndex(v2), 2);
  EXPECT_EQ(FormOfWindow(v2), 4);
  // Only forms and surfaces hold controls.
  WindowId label = CreateControl(4, ControlLabel, "lbl2", 0, 0, 0, 10, 10);
  EXPECT_EQ(CreateControl(label, ControlButton, "x", 0, 0, 0, 1, 1), 0);
  EXPECT_EQ(CreateControl(77, ControlButton, "x", 0, 0, 0, 1, 1), 0);
  DestroyControl(v1);
  EXPECT_EQ(FindControl(4, "viewport", 1), 0);
}

TEST_F(ControlsTest, ProgressFormCancelButton) {
  OpenForm(20, "PhotonProgress", 0, 0, 300, 120, FormDialogStyle | FormToolWindow, 4, 0);
  WindowId cancel = CreateControl(20, ControlButton, "PhotonProgressCancel", 0, 100, 80, 80, 24);
  SetControlText(cancel, "Cancel");
  bool cancelled = false;
  ControlEvents events;
  events.click = [&]() { cancelled = true; };
  SetControlEvents(cancel, events);
  EnableWindow(cancel, false);
  // This click is pumped while the button is still disabled, so it cannot be mistaken for the
  // second one.
  InjectButtonClick(cancel);
  PumpEvents();
  EXPECT_FALSE(cancelled);
  EnableWindow(cancel, true);
  InjectButtonClick(cancel);
  PumpEvents();  // the render's progress check pumps
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(ControlText(cancel), "Cancel");
}

}  // namespace
}  // namespace hv
