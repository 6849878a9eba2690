// Springs: helices with a profile as cross-section. The spring object has a
// round section and end caps; the extrusion's spring mode sweeps the
// editor's own profile along the same helix; the ellipse dialog variant
// fills the editor with an ellipse or half-ellipse profile.
#pragma once

#include <cstdint>

namespace hv {

inline double SpringRadiusX = 100;       // helix x radius; ellipse x radius
inline double SpringRadiusZ = 100;       // helix z radius; ellipse y radius
inline std::int16_t SpringSegments = 16;  // segments per turn; ellipse points
inline double EllipseOffset = 0;         // 0: a half ellipse on the axis
inline std::int16_t SpringSectionPoints = 3;
inline std::int16_t SpringTurns = 1;
inline double SpringPitch = 50;          // drop per turn
inline double SpringSectionRadius = 5;
// 0 the ellipse-profile dialog, 1 the spring dialog.
inline std::int16_t SpringDialogVariant = 0;

// Fills the (empty) profile with the ellipse of the parameters.
void MakeEllipseProfile();
// Appends the spring object (round section, both caps).
void BuildSpringObject();
// The rings of an extrusion in spring mode (its walls and caps are written).
void SweepProfileAlongHelix();
// The turn of helix step j in whole degrees.
double SpringStepAngle(int j);

}  // namespace hv
