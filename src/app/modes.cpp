/*
 * Tells whether EditorMode is one of the two profile editor states.
 */
#include "app/modes.h"

namespace hv {

bool InProfileEditor() { return EditorMode == ModeExtrudeProfile || EditorMode == ModeLatheProfile; }

}  // namespace hv
