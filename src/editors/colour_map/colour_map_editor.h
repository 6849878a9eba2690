// The colour-map editor: the modal editor of one colour map (materials, the
// background, lights, fire objects, the landscape generator) in dialog host
// 8. A 300 x 24 gradient bar with a cursor and one marker per stop; the
// user moves the cursor and the stops, picks colours, adds and removes
// stops, resets the map to what it was, and keeps a library of ".qzc" files
// in a thumbnail browser with sub-folders.
//
// There is no cancel: the edits are written back when the editor closes,
// and the reset button is the way back to the map of the opening.
#pragma once

#include <cstdint>

#include "environment/colour_maps.h"
#include "ui/dialog_ids.h"

namespace hv {


// Edits map in place with at most maxStops stops (30, or 10 for the maps of
// lights and fire objects); true when any of the 120 bytes changed.
bool EditColorMap(int ownerWindow, ColorMap& map, int maxStops);

// The editor's state while it is open, for its host window and the tests.
inline ColorMap EditedColorMap{};
inline double ColorMapCursor = 0;
inline std::int16_t CursorStop = 1;

// What the host window calls while the editor is shown: its paint draws the
// cursor, ticks and markers; its menu event passes the recent-folder choice.
void DrawColorRange();
void SelectRecentColorMapFolder(int item);

// The editor's commands (the input seam of the tests): 4 recolour the stop
// at the cursor or add one there (the colour dialog asks for the colour),
// 6 remove the stop at the cursor, 10 reset, 11 close; 13..17 the library.
// False ends the editor.
bool HandleColourMapEditorCommand(int command);
// The bar's mouse: a press or drag at client x on the bar moves the cursor,
// on the markers drags the stop under it.
void ColourRangeMouse(int x, int y, bool pressed);

}  // namespace hv
