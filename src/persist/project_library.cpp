// The least form of the project browser's host service
// (project_library.h).
#include "persist/project_library.h"

namespace hv {

void SelectRecentProjectFolder(int) {}

}  // namespace hv
