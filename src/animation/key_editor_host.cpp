// The least form of the key editor's host services (key_editor_host.h).
#include "animation/key_editor_host.h"

namespace hv {

void HandleAnimRulerClick(int, int) {}
void HandleAnimEditorMenu(int) {}
void PaintAnimEditorFrame(WindowId) {}

}  // namespace hv
