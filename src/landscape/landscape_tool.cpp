// The landscape tool window (landscape_tool.h).
#include "landscape/landscape_tool.h"

#include "landscape/landscape_preview.h"

namespace hv {

void ShowLandscapeGenerator() {}
void RenderLandscapePreview(int) {}
void ShowLandscapeHeightAtCursor(int, int, int) {}
void SelectRecentLandscapeFolder(int) {}

}  // namespace hv
