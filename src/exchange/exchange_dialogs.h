// The small modal dialogs of the exchange formats: the RAW and DXF import
// dialogs (scaling option, circle segments, start and cancel) and the VRML
// export dialog (headlight, ground colour, export and cancel).
#pragma once

#include "ui/dialog_ids.h"

#include <cstddef>
#include <string>

namespace hv {

constexpr int ExchangeHelpContext = 37;

// Opens a dialog host with the title and client size, lets build() add
// the gadgets to window DialogHostWindow, runs the loop with handle() until
// it returns false or the close box is pressed, and closes the host. False
// when no host could be opened (the frame is not there, as in the tests).
bool RunExchangeDialog(int dialogId, int titleSection, int width, int height, void (*build)(),
                       bool (*handle)(int message, int command));

// The path shortened to at most `length` characters with "..." in front.
std::string ShortenPath(const std::string& path, std::size_t length);

}  // namespace hv
