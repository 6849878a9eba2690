// The least form of the editors' host services (editor_hosts.h).
#include "environment/editor_hosts.h"

namespace hv {

void SelectRecentBackgroundFolder(int) {}
void SelectRecentColorMapFolder(int) {}
void DrawColorRange() {}

}  // namespace hv
