// The editors of lights, fire objects, the background and the ground plane,
// as the menus and toolbars call them. Each is a modal dialog on the dialog
// host window; the light and background editors record one undo step on
// close when something changed, the ground-plane and fire dialogs one for
// the objects they made.
#pragma once

#include <cstdint>

namespace hv {

// The scene the light editor's preview shows: 0 the current light's own
// effects (a fire lamp with its fire), 1 the lights and fire objects, 2
// also the grid planes and the background, 3 the whole scene. Kept while
// the program runs, not saved.
inline std::int16_t LightPreviewMode = 0;

void ShowLightEditor();
void ShowBackgroundEditor();
// A 7 x 7 grid plane at a typed height or under the lowest visible object.
void ShowGroundPlaneDialog();
// The fire command: asks for the cylinder's radius and height and makes the
// fire cylinder with its fire lamp as its child, the lamp at its centre.
// The owner is the window the dialog opens over (the light editor's).
void CreateFireObject(int ownerWindow);

// The recent-folder choice of the background editor's preset library.
void SelectRecentBackgroundFolder(int item);

// One command of the open background editor (a button, tab, check box,
// slider, field or swatch id with GadgetResultNumber); false ends it.
bool HandleBackgroundEditorCommand(int command);
// The same for the open light editor, on CurrentLight: a value of its
// page, a frame command or a preview setting.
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

// The parts of the commands that make objects, without their dialogs (the
// tests call them): a ground plane at GridPlaneLevel (false and the memory
// message when there is no room); a fire of the radius and height (1 ..
// 999.99) with its lamp, the lamp's object or 0.
bool MakeGroundPlane();
int MakeFireObjects(double radius, double height);

}  // namespace hv
