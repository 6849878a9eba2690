// The project library browser as the File menu calls it.
//
// This is the least form until the browser is built: it does not open.
#pragma once

namespace hv {

// Runs the modal project browser; returns when it closes.
void ShowProjectBrowser();

}  // namespace hv
