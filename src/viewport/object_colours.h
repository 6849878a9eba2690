// The colours the viewport drawers give objects: the window colour of the
// frame shown, each object's wire colour by its selection, the fade of an
// object switched off at the current frame, the selected-facet mix, and
// the visibility keys that switch objects off.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

using ColourReal = std::array<double, 3>;   // channels 0..1
using ColourBytes = std::array<int, 3>;     // channels 0..255

// Interface colour 4 at frame 0, colour 8 at any other frame.
ColourReal WindowColour();
ColourBytes WindowColourBytes();
// Colour 6 for the current group's active object, else 2 when selected in
// the group, else 1; in the bone mode objects that are no bone are mixed
// half with the window colour and skins lightened.
void GetObjectWireColour(int object, double& r, double& g, double& b);
void GetObjectWireColourBytes(int object, int& r, int& g, int& b);
ColourReal ObjectWireColour(int object);
ColourBytes ObjectWireColourBytes(int object);
// 20 % of the colour over 80 % of the window colour (bytes rounded down).
ColourReal FadedColour(const ColourReal& c);
ColourBytes FadedColourBytes(const ColourBytes& c);
// Each channel 0.2 c + 0.8 colour 7, then + 0.15, at most 1.
void SelectedFacetColour(double& r, double& g, double& b);
// The line colour of a subdivided surface drawn over its control mesh (the
// object is active or selected): each channel + 85, or - 85 above 170.
ColourBytes SubdivisionSurfaceColourBytes(const ColourBytes& c);
// The grid colour of the text-tool preview and the profile editor: the
// window colour +- 45 per channel, red in the low byte.
std::uint32_t GetViewportGridColour();

// True when the object's on/off keys switch it off at CurrentFrame; never
// at frame 0.
bool IsObjectHiddenAtFrame(int object);

// The object's bone-mode roles.
bool IsBoneObject(int object);
bool IsSkinObject(int object);
inline constexpr int BoneEditorMode = 10;
// The bone tool's points page shows which points of the current skin are
// bound to the current bones: true for that skin while it is selected in
// the current group.
bool BoundPointsShown(int object);
// Point p of such a skin is bound (its mark in PointBoundMarks).
bool BoundPointMarked(int object, int point);

// The object is the current group's active object or selected in it.
bool ActiveOrSelected(int object);

}  // namespace hv
