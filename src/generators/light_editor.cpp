// The light editor (environment_editors.h).
#include "generators/environment_editors.h"

namespace hv {

void ShowLightEditor() {}

}  // namespace hv
