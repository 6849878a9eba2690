// The project library browser as the File menu calls it.
//
// This is the least form until the browser is built: it does not open.
#pragma once

namespace hv {

// The browser's dialog id (the frame's dialog hosts know it by it).
constexpr int ProjectBrowserDialogId = 56;

// Runs the modal project browser; returns when it closes.
void ShowProjectBrowser();

}  // namespace hv
