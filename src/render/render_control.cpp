// The least form of rendering control (render_control.h).
#include "render/render_control.h"

#include "ui/gadget_host.h"

namespace hv {

void RequestRenderStop() {
  RenderStopText = "Q";
  RenderStopRequested.store(true, std::memory_order_relaxed);
}

void ClearRenderStop() {
  RenderStopText.clear();
  RenderStopRequested.store(false, std::memory_order_relaxed);
}

void DispatchRenderRequest() { RenderRequest = 0; }
void RunRenderSettingsDialog() {}
void ShowRenderWindow() {}

void StopFramePlayback() { FramePlaybackRunning = 0; }

void CloseRenderWindow() {
  FramePlayerGadgetsOn = 0;
  RenderWindowOpen = 0;
}

}  // namespace hv
