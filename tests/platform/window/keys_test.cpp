// Keys without a backend: the key preview sees every message first and may
// swallow it, characters follow from keys and modifiers, the edit box only
// gets what passed, and disabled windows get nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace hv {
namespace {

struct Seen {
  WindowId window;
  int message;
  int code;
  int shift;
  bool operator==(const Seen&) const = default;
};

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    OpenForm(1, "Main", 0, 0, 400, 300, FormMainStyle, 0, 0);
    FormEvents events;
    events.keyDown = [this](int* code, int shift) { form.push_back({1, 256, *code, shift}); };
    events.keyUp = [this](int* code, int shift) { form.push_back({1, 257, *code, shift}); };
    events.keyPress = [this](int* ch) { form.push_back({1, 258, *ch, 0}); };
    SetFormEvents(1, events);
    ShowForm(1);
    SetKeyPreview([this](const KeyEventInfo& key, bool* swallow) {
      preview.push_back({key.window, key.message, key.code, key.shift});
      if (swallowRule) *swallow = swallowRule(key);
    });
  }
  void TearDown() override { ResetWindowing(); }
  void Drain() {
    while (PumpEvents()) {
    }
  }
  std::vector<Seen> preview, form;
  std::function<bool(const KeyEventInfo&)> swallowRule;
};

TEST_F(KeysTest, PreviewSeesEveryMessageBeforeTheWindow) {
  InjectKey('A', ShiftKey);
  InjectKey(VkF1);
  InjectKey('S', AltKey);
  Drain();
  std::vector<Seen> expected = {
      {1, 256, 'A', ShiftKey}, {1, 258, 'A', ShiftKey}, {1, 257, 'A', ShiftKey},
      {1, 256, VkF1, 0},       {1, 257, VkF1, 0},
      {1, 260, 'S', AltKey},   {1, 261, 'S', AltKey},  // Alt: system keys, no character
  };
  EXPECT_EQ(preview, expected);
  ASSERT_EQ(form.size(), 7u);
  EXPECT_EQ(form[1], (Seen{1, 258, 'A', 0}));
}

// Each message is its own event: a loop waiting once per pass sees the
// key-down and the character in separate passes, as the mode loops expect.
TEST_F(KeysTest, WaitReturnsOncePerKeyMessage) {
  InjectKey(VkDelete);
  ASSERT_TRUE(WaitEvent());
  EXPECT_EQ(preview.size(), 1u);
  ASSERT_TRUE(WaitEvent());
  EXPECT_EQ(preview.size(), 2u);
  EXPECT_EQ(preview[1].message, 257);
}

TEST_F(KeysTest, CharacterCodes) {
  struct Case {
    int key, shift, character;
  } cases[] = {
      {'A', CtrlKey, 1},   {'C', CtrlKey, 3},     {'Z', CtrlKey, 26},   {'Y', CtrlKey, 25},
      {'a' - 32, 0, 'a'},  {'1', 0, '1'},         {'1', ShiftKey, '!'}, {VkReturn, 0, 13},
      {VkEscape, 0, 27},   {VkBack, 0, 8},        {VkTab, 0, 9},        {VkSpace, 0, 32},
      {VkAdd, 0, '+'},     {VkSubtract, 0, '-'},  {VkOemPlus, ShiftKey, '+'},
      {VkOemMinus, 0, '-'}, {VkOemPeriod, 0, '.'}, {VkNumpad0 + 7, 0, '7'},
      {VkF1, 0, 0},        {VkDelete, 0, 0},      {VkLeft, 0, 0},       {'Q', AltKey, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CharacterOfKey(c.key, c.shift), c.character) << c.key << " shift " << c.shift;
  InjectKey('Z', CtrlKey);
  Drain();
  ASSERT_GE(preview.size(), 2u);
  EXPECT_EQ(preview[1], (Seen{1, 258, 26, CtrlKey}));
}

TEST_F(KeysTest, SwallowedKeysNeverReachTheWindow) {
  swallowRule = [](const KeyEventInfo& key) {
    return key.message == MessageChar && key.code == 'x';
  };
  InjectText("axb");
  Drain();
  std::string typed;
  for (const Seen& s : form)
    if (s.message == 258) typed += char(s.code);
  EXPECT_EQ(typed, "ab");
  EXPECT_EQ(preview.size(), 9u);  // down, char, up for each
}

TEST_F(KeysTest, HandlerChangingTheKeyCodeToZeroSwallows) {
  WindowId surface = CreateControl(1, ControlSurface, "viewport", 1, 0, 0, 50, 50);
  std::vector<int> chars;
  ControlEvents events;
  events.keyDown = [](int* code, int) { *code = 0; };
  events.keyPress = [&](int* ch) { chars.push_back(*ch); };
  SetControlEvents(surface, events);
  SetFocus(surface);
  InjectKey('K');
  Drain();
  // The character message still comes: it is a message of its own.
  EXPECT_EQ(chars, (std::vector<int>{'k'}));
  EXPECT_EQ(preview[0].window, surface);
}

// The field editor's filter: number characters only, Tab and Enter end the
// edit and never reach the box, Backspace is swallowed like a letter.
TEST_F(KeysTest, EditBoxGetsOnlyWhatThePreviewPasses) {
  WindowId edit = CreateControl(1, ControlEdit, "EBed1", 0, 10, 10, 80, 20, ControlNumeric);
  SetEditText(edit, "12");
  SetEditSelection(edit, 2, 0);
  int changes = 0;
  ControlEvents events;
  events.change = [&]() { ++changes; };
  SetControlEvents(edit, events);
  SetFocus(edit);
  bool endRequested = false;
  const std::string allowed = "0123456789.-+";
  swallowRule = [&](const KeyEventInfo& key) {
    if (key.message == MessageChar && key.code == 9) return endRequested = true;
    if (key.message == MessageKeyDown && key.code == 13) return endRequested = true;
    if (key.message == MessageChar) return allowed.find(char(key.code)) == std::string::npos;
    return false;
  };
  InjectText("3a.-");
  InjectKey(VkBack);
  InjectKey(VkLeft);
  InjectKey(VkDelete);  // key-down only: passes and deletes the "-"
  Drain();
  EXPECT_EQ(EditText(edit), "123.");
  EXPECT_FALSE(endRequested);
  InjectKey(VkReturn);
  Drain();
  EXPECT_TRUE(endRequested);
  EXPECT_EQ(EditText(edit), "123.");
  EXPECT_EQ(changes, 4);
  // Numeric boxes start wholly selected: typing replaces the number.
  SetEditText(edit, "9.5");
  InjectText("7");
  Drain();
  EXPECT_EQ(EditText(edit), "7");
}

TEST_F(KeysTest, EditBoxKeepsItsMaximumLength) {
  WindowId edit = CreateControl(1, ControlEdit, "EBed1", 0, 10, 10, 80, 20);
  SetEditMaxLength(edit, 4);
  SetEditText(edit, "ab");
  SetFocus(edit);
  InjectText("cdef");
  Drain();
  EXPECT_EQ(EditText(edit), "abcd");
  InjectKey(VkHome);
  InjectKey(VkDelete);
  InjectText("X");
  Drain();
  EXPECT_EQ(EditText(edit), "Xbcd");
}

TEST_F(KeysTest, DisabledFormsGetNoInput) {
  int downs = 0;
  FormEvents events;
  events.keyDown = [&](int*, int) { ++downs; };
  events.mouseDown = [&](int, int, float, float) { ++downs; };
  events.mouseWheel = [&](int, int, float, float) { ++downs; };
  SetFormEvents(1, events);
  // Queued before the modal loop disabled the form: dropped all the same.
  InjectMouse(1, MousePress, ButtonLeft, 0, 5, 5);
  EnableWindow(1, false);
  InjectKey('A');
  InjectMouse(1, MousePress, ButtonRight, 0, 5, 5);
  InjectWheel(1, WheelNotch, 0, 5, 5);
  Drain();
  EXPECT_EQ(downs, 0);
  EXPECT_TRUE(preview.empty());
  EnableWindow(1, true);
  InjectKey('A');
  Drain();
  EXPECT_EQ(downs, 1);
}

TEST_F(KeysTest, KeyStateFollowsTheKeys) {
  InjectKey(VkShift, ShiftKey, true);
  InjectKey('W', ShiftKey, true);
  EXPECT_TRUE(KeyIsDown('W'));
  EXPECT_EQ(ShiftState(), ShiftKey);
  InjectKeyUp('W');
  EXPECT_FALSE(KeyIsDown('W'));
  EXPECT_FALSE(KeyIsDown(VkShift));
}

}  // namespace
}  // namespace hv
