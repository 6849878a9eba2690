// The mouse pointer of the main window and the open tool windows.
//
// Shapes are the windowing layer's pointer numbers: 1 the normal arrow,
// 11 busy, 3, 9 and 13 the sizing and hand shapes of the toolkit.
#pragma once

namespace hv {

enum MousePointerShape : int {
  PointerNormal = 1,
  PointerBusy = 11,
};

// The shape last asked for. Until the toolkit draws pointers this only
// records the request; long operations set PointerBusy and restore
// PointerNormal when they end.
inline int PointerShape = PointerNormal;

// Sets the pointer shape for the main window and the open tool windows.
void SetMousePointer(int shape);

}  // namespace hv
