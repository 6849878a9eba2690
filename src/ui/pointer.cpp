// Pointer requests. The toolkit's hover code takes over the drawing; the
// request itself is what every caller relies on.
#include "ui/pointer.h"

namespace hv {

void SetMousePointer(int shape) { PointerShape = shape; }

}  // namespace hv
