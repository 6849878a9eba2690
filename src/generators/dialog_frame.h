// What the generator dialogs share: their host window, loop and close
// through the toolkit's dialog hosts (ui/dialog_hosts.h), and the number
// texts they show.
#pragma once

#include <string>

namespace hv {

// Opens dialog host window 4 for the dialog id with the title and content
// size (the caption and frame are added); false when it did not open.
bool OpenGeneratorDialog(int dialogId, const std::string& title, int width, int contentHeight);
// Runs its loop until the handler returns false or the close box is pressed.
void RunGeneratorDialog(int helpContext, bool (*handle)(int message, int command));
void CloseGeneratorDialog(int dialogId);
// The end of one pass of an editor's own loop in host: the frame's
// per-pass hook, F1 opens the help context; false when the close box was
// pressed or the host is gone.
bool EditorLoopPassEnd(int host, int helpContext);
// A value with two decimals, trailing zeros dropped ("50", "2.5").
std::string TrimmedNumber(double value);
// The refresh after a dialog made an object: the new object the only
// selected one, one undo step, views and hierarchy redrawn.
void FinishGeneratorDialog();

}  // namespace hv
