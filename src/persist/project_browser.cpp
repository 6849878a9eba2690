// The least form of the project browser (project_browser.h).
#include "persist/project_browser.h"

namespace hv {

void ShowProjectBrowser() {}

}  // namespace hv
