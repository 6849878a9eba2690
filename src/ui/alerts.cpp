// The alert queue and its display.
#include "ui/alerts.h"

#include <vector>

#include "platform/dialogs.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "ui/pointer.h"

namespace hv {

bool QueueAlert(const std::string& text) {
  if (!OnMainThread()) return false;
  if (AlertQueueCount < 0) AlertQueueCount = 0;
  if (AlertQueueCount >= AlertQueueCapacity) return false;
  AlertQueueCount += 1;
  AlertQueue[AlertQueueCount] = text;
  return true;
}

int ShowAlertNow(const std::string& text) {
  if (!OnMainThread()) return 0;
  return AlertBox(text, {AlertButtonText}, 1);
}

void ShowQueuedAlerts() {
  if (AlertQueueCount <= 0 || !OnMainThread()) return;
  if (MouseCaptured) {
    ReleaseCapture();
    MouseCaptured = false;
  }
  SetMousePointer(PointerNormal);
  // The queue is taken before the first box opens: the box keeps windows
  // painting, and a message a repaint raises meanwhile must wait for the
  // next pass instead of being wiped by the reset below.
  int count = AlertQueueCount > AlertQueueCapacity ? AlertQueueCapacity : AlertQueueCount;
  std::vector<std::string> waiting(AlertQueue.begin() + 1, AlertQueue.begin() + 1 + count);
  AlertQueueCount = 0;
  for (const std::string& text : waiting) ShowAlertNow(text);
}

}  // namespace hv
