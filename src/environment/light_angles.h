// A light's two direction angles and the axis frames they stand for (the
// conventions are described at the top of core/camera_angles.h).
#pragma once

namespace hv {

// Source 0: the direction and reference axis come from the light's current
// frame (its z and x axes). Source 1: (dx, dy, dz) is the direction. Stores
// LightAngle1 and LightAngle2 of the light and its LightDirection. A
// vertical direction is settled by the reference axis; a zero direction
// reads as (0, 90).
void ReadLightAngles(int light, int source, double dx = 0, double dy = 0, double dz = 0);
// Source 0 on the display frame into LightAngle1Display, LightAngle2Display
// and LightDirectionDisplay.
void ReadDerivedLightAngles(int light);
// Turns the light's current frame (points 0..5) about its origin onto the
// direction (a1, a2) in degrees. A parallel light's frame is first reset to
// an axis-aligned cross of half-length 30; other lights are turned as they
// stand. TransformMatrix and CurrentMatrix are left as they were.
void SetLightAxesFromAngles(int light, double a1, double a2);
// Resets the light's display frame to an axis-aligned cross of half-length
// 30 about its origin and turns it onto (a1, a2). TransformMatrix and
// CurrentMatrix are left as they were.
void SetDerivedLightAxesFromAngles(int light, double a1, double a2);
}  // namespace hv
