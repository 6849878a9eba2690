// The editors of lights, fire objects, the background and the ground plane,
// as the menus and toolbars call them. Each is a modal dialog on the dialog
// host window; the light and background editors record one undo step on
// close when something changed, the ground-plane and fire dialogs one for
// the objects they made.
#pragma once

namespace hv {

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
// The same for the open light editor, on CurrentLight.
bool HandleLightEditorCommand(int command);

// The parts of the commands that make objects, without their dialogs (the
// tests call them): a ground plane at GridPlaneLevel (false and the memory
// message when there is no room); a fire of the radius and height (1 ..
// 999.99) with its lamp, the lamp's object or 0.
bool MakeGroundPlane();
int MakeFireObjects(double radius, double height);

}  // namespace hv
