// The least form of the landscape tool's host services
// (landscape_preview.h).
#include "landscape/landscape_preview.h"

namespace hv {

void RenderLandscapePreview(int) {}
void PushLandscapeSnapshot() {}
void ShowLandscapeHeightAtCursor(int, int, int) {}
void SelectRecentLandscapeFolder(int) {}

}  // namespace hv
