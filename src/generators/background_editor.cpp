// The background editor (environment_editors.h).
#include "generators/environment_editors.h"

namespace hv {

void ShowBackgroundEditor() {}
void SelectRecentBackgroundFolder(int) {}

}  // namespace hv
