// Landscape and planet objects: the height grid turned into one mesh object
// of the scene. The flat formation makes a "LANDSCAPE" with a point per grid
// point and two triangles per cell (cell (x, z) split along its diagonal
// from (x + 1, z) to (x, z + 1)), optionally on a pedestal and with the
// parts below the clip level cut away; the planet formation a "PLANET", a
// sphere of PlanetRadius pushed outward by the heights, with the seam and
// poles blended as the preview shows them. Either can be split into tiles
// that become children of the object.
//
// Main thread only.
#pragma once

#include <string>

namespace hv {

// Appends the object (and its tiles) built from the grid. The caller has
// reserved room for W x H + 1 points and (W - 1) x 2 x (H - 1) facets.
// Returns the landscape's object number, or 0 when no facet could be made
// (everything clipped away): then nothing is added.
int CreateLandscapeObject();

// The create command: room for the grid, the object, and its name for the
// undo title (the landscape itself, not a tile made after it) appended to
// names. False when nothing was made: out of room (reported) or everything
// clipped away (reported too, so the user knows why nothing appeared).
bool RunLandscapeCreate(std::string& names);

// The steps: the meshes of the two formations into object n, returning the
// facet count made.
int BuildFlatLandscapeMesh(int n, double limit);
int BuildPlanetMesh(int n, double limit);
// Removes the newest object's marked points and renumbers its facets.
void RemoveMarkedLandscapePoints(int n);
// Splits object n into (DIVISION + 1)^2 tiles, or the planet's cells;
// returns the number of tiles made.
int DivideLandscapeIntoTiles(int n);
int DividePlanetIntoCells(int n);

// The name of the built-in material every landscape object gets.
inline constexpr const char* LandscapeMaterialName = "ls_dark";
// The number of the project material named "ls_dark", added when missing;
// 0 when it cannot be added.
int LandscapeMaterial();

}  // namespace hv
