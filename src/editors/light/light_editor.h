// The light editor and the two small dialogs it and the menus open (the
// ground plane and the fire objects), as the menus and toolbars call them.
// Each is a modal dialog on the dialog host window; the light editor
// records one undo step on close when something changed, the ground-plane
// and fire dialogs one for the objects they made (their builders, without
// the dialogs, are generators/environment_objects.h).
#pragma once

#include <cstdint>

namespace hv {

// The scene the light editor's preview shows: 0 the current light's own
// effects (a fire lamp with its fire), 1 the lights and fire objects, 2
// also the grid planes and the background, 3 the whole scene. Kept while
// the program runs, not saved.
inline std::int16_t LightPreviewMode = 0;

void ShowLightEditor();
// A 7 x 7 grid plane at a typed height or under the lowest visible object.
void ShowGroundPlaneDialog();
// The fire command: asks for the cylinder's radius and height and makes the
// fire cylinder with its fire lamp as its child, the lamp at its centre.
// The owner is the window the dialog opens over (the light editor's).
void CreateFireObject(int ownerWindow);

// One command of the open light editor, on CurrentLight: a value of its
// page, a frame command or a preview setting; false ends it.
bool HandleLightEditorCommand(int command);
// The open light editor's gadget of a command (0 when none): the test seam
// for check boxes, which deliver their state through the gadget.
int LightEditorGadget(int command);
// A click on a row (from 1) of the open light editor's list: another row
// makes its light current, the current row switches the light on or off.
void SelectLightEditorRow(int row);
// The projected-image distance at which a spot's cone just covers its
// image (100 x 100 when none is loaded): half the shorter side, or the
// half diagonal under perspective projection, over the tangent of half
// the cone; whole, 1..9999.
double FittedImageDistance(int light);

}  // namespace hv
