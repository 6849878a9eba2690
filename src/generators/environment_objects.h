// The objects of the environment commands, made without their dialogs (the
// ground-plane and fire dialogs of editors/light/, the background editor,
// the landscape tool and the tests call them).
#pragma once

namespace hv {

// A 7 x 7 grid plane at GridPlaneLevel; false and the memory message when
// there is no room.
bool MakeGroundPlane();
// A fire of the radius and height (1 .. 999.99) with its lamp as the
// cylinder's child, the lamp at its centre: the lamp's object, or 0.
int MakeFireObjects(double radius, double height);

}  // namespace hv
