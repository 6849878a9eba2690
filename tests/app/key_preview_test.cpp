// The program-wide key preview: the key record of the loops with the Shift
// state, and the filter while a field is edited (its characters only, Tab
// and Enter end the edit and reach no loop).
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "platform/window.h"
#include "ui/fields.h"
#include "ui/gadgets.h"
#include "ui/key_record.h"

namespace hv {
namespace {

class KeyPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    InitInterfaceTables();
    EditBoxActive = 0;
    EditEndRequested = 0;
    ClearKeyRecord();
    ShiftDown = 0;
  }
  void TearDown() override {
    EditBoxActive = 0;
    EditEndRequested = 0;
    ResetWindowing();
  }
  static bool Swallowed(int message, int code) {
    bool swallow = false;
    Screen_KeyPreview(KeyEventInfo{0, message, code, 0, false}, &swallow);
    return swallow;
  }
};

TEST_F(KeyPreviewTest, KeyMessagesAreRecordedWithTheShiftState) {
  InstallKeyPreview();
  OpenForm(1, "Main", 0, 0, 400, 300, FormMainStyle, 0, Rgb(0, 0, 0));
  ShowForm(1);
  ActivateForm(1);
  // A whole tap during one wait: its release does not hide the press from
  // the loop.
  InjectKey(VkF1, ShiftKey);
  PumpEvents();
  EXPECT_EQ(KeyMessage, MessageKeyDown);
  EXPECT_EQ(KeyCode, VkF1);
  EXPECT_EQ(ShiftDown, 0xFF);
  InjectKey('B', 0, true);
  PumpEvents();
  EXPECT_EQ(KeyMessage, MessageChar);
  EXPECT_EQ(KeyCode, 'b');
  EXPECT_EQ(ShiftDown, 0);
  // A release in a pass of its own is recorded.
  ClearKeyRecord();
  InjectKeyUp('B');
  PumpEvents();
  EXPECT_EQ(KeyMessage, MessageKeyUp);
  EXPECT_EQ(KeyCode, 'B');

  // Other messages leave the record alone.
  ClearKeyRecord();
  EXPECT_FALSE(Swallowed(0x200, 1));
  EXPECT_EQ(KeyMessage, 0);
}

TEST_F(KeyPreviewTest, AnEditedFieldTakesOnlyItsCharactersAndEndsOnTabAndEnter) {
  struct Case {
    int charSet, message, code;
    bool swallowed, ends;
  };
  const Case cases[] = {
      {CharSetNumber, MessageChar, 'a', true, false},
      {CharSetNumber, MessageChar, '-', false, false},
      {CharSetNumber, MessageChar, '+', false, false},
      {CharSetNumber, MessageChar, '.', false, false},
      {CharSetNumber, MessageChar, '7', false, false},
      {CharSetNumber, MessageChar, VkBack, true, false},
      {CharSetAny, MessageChar, 'a', false, false},
      {CharSetAny, MessageChar, VkTab, true, true},
      {CharSetNumber, MessageKeyDown, VkReturn, true, true},
      {CharSetNumber, MessageKeyDown, VkDelete, false, false},
      {CharSetNumber, MessageKeyDown, 'A', false, false},
      {CharSetNumber, MessageKeyUp, VkReturn, false, false},
  };
  EditBoxActive = 255;
  for (const Case& c : cases) {
    EditCharSet = std::int16_t(c.charSet);
    EditEndRequested = 0;
    ClearKeyRecord();
    EXPECT_EQ(Swallowed(c.message, c.code), c.swallowed) << c.message << " " << c.code;
    EXPECT_EQ(EditEndRequested != 0, c.ends) << c.message << " " << c.code;
    EXPECT_EQ(KeyMessage, 0) << "nothing reaches the loops while a field is edited";
  }
}

}  // namespace
}  // namespace hv
