// The least form of the landscape tool (landscape_tool.h).
#include "landscape/landscape_tool.h"

namespace hv {

void ShowLandscapeGenerator() {}
void ClearLandscapeUndoRing() {}

}  // namespace hv
