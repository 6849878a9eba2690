// The key record and the program-wide key preview.
//
// Every key message of the program passes Screen_KeyPreview before its
// window sees it. While no field is being edited the preview only records
// the message for the mode and dialog loops, which read KeyMessage,
// KeyCode and ShiftDown once per pass and clear them before they wait
// again. While a field's edit box is open nothing is recorded: the preview
// ends the edit on Tab and Enter and drops every character the field does
// not accept, so that it never reaches the edit box.
//
// The application frame installs the preview at start-up
// (InstallKeyPreview); the gadget tests and tools install it themselves.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace hv {

// The last key message (MessageKeyDown, MessageKeyUp, MessageChar,
// MessageSysKeyDown, MessageSysKeyUp), 0 when none came in this pass. A
// key-up never replaces a key-down or a character of the same pass, so a
// whole key stroke that arrives during one wait is not lost.
inline std::int32_t KeyMessage = 0;
// Its virtual key, or the character of a MessageChar.
inline std::int32_t KeyCode = 0;
// 0xFF when Shift was down at that message, else 0.
inline std::uint8_t ShiftDown = 0;

// Records or filters one key message; sets *swallow for a key that must go
// no further.
void Screen_KeyPreview(const KeyEventInfo& key, bool* swallow);
// Makes Screen_KeyPreview the windowing layer's key preview.
void InstallKeyPreview();
// Forgets the recorded key (the loops do it at the start of a pass).
void ClearKeyRecord();

}  // namespace hv
