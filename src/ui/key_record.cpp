// The key record and the key preview's filter for the field edit box.
#include "ui/key_record.h"

#include "ui/fields.h"
#include "ui/gadgets.h"

namespace hv {

namespace {

bool IsKeyMessage(int message) {
  return message == MessageKeyDown || message == MessageKeyUp || message == MessageChar ||
         message == MessageSysKeyDown || message == MessageSysKeyUp;
}

// The characters the edited field accepts; empty accepts everything.
const std::string& EditedFieldCharacters() {
  static const std::string every;
  if (EditCharSet < 0 || EditCharSet >= int(GadgetCharSets.size())) return every;
  return GadgetCharSets[std::size_t(EditCharSet)];
}

}  // namespace

void Screen_KeyPreview(const KeyEventInfo& key, bool* swallow) {
  if (!EditBoxActive) {
    if (!IsKeyMessage(key.message)) return;
    // A key stroke that came in whole during one wait (a quick tap) still
    // reaches the loop: its release does not replace the press or the
    // character recorded in the same pass.
    const bool release = key.message == MessageKeyUp || key.message == MessageSysKeyUp;
    const bool pressRecorded = KeyMessage == MessageKeyDown || KeyMessage == MessageSysKeyDown ||
                               KeyMessage == MessageChar;
    if (release && pressRecorded) return;
    KeyMessage = key.message;
    KeyCode = key.code;
    ShiftDown = (key.shift & ShiftKey) ? 0xFF : 0;
    return;
  }
  // While a field is edited its loop owns the keyboard: nothing is recorded
  // for the other loops, Tab and Enter end the edit, and characters the
  // field does not take never reach the box (control characters included,
  // so Backspace is dropped by the number fields).
  if (key.message == MessageChar) {
    if (key.code == VkTab) {
      EditEndRequested = 1;
      *swallow = true;
      return;
    }
    const std::string& allowed = EditedFieldCharacters();
    if (!allowed.empty() && allowed.find(char(key.code)) == std::string::npos) *swallow = true;
    return;
  }
  if (key.message == MessageKeyDown && key.code == VkReturn) {
    EditEndRequested = 1;
    *swallow = true;
  }
}

void InstallKeyPreview() { SetKeyPreview(Screen_KeyPreview); }

void ClearKeyRecord() {
  KeyMessage = 0;
  KeyCode = 0;
}

}  // namespace hv
