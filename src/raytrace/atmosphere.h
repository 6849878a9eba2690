// The air of a render: the height-dependent atmosphere (a haze that is full
// below a low height, thins out linearly up to a high height and keeps a
// tiny residue above it) and the ground fog below a fog height, either
// homogeneous or a ray-marched noise volume that the lights can light.
// Each integrator gives the opacity A (0..1) of a segment and its air
// colour, already weighted by A; the entry points apply that to a colour.
//
// The per-render values below are written by the render control's
// preparation (PrepareAtmosphere) on the main thread before the workers
// start; during the trace every routine here only reads them, so any
// render thread may call any of them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/scene.h"

namespace hv {

// ---- Per-render values ---------------------------------------------------------

// The tint filter or the glow of the air is on.
inline std::uint8_t AirTintActive = 0;
// The haze colour tinted by the lights (or the plain haze colour).
inline Coords3 HazeLitColour{};
// The shares of the scattered light: tinted by the haze and direct.
inline double HazeTintShare = 0.533;
inline double HazeDirectShare = 0.467;
// MotionBlurSteps + 1 while motion blur renders in-between frames, else 1:
// what one step of an animated effect is divided by.
inline int FrameStepDivisor = 1;
// The fog's accumulated animation phase at the current frame.
inline double FogTravel = 0;

// The sun lights of the frame, entries 0..SkySunCount - 1.
inline std::vector<std::int16_t> SkySunList;
inline std::int32_t SkySunCount = 0;
// World position of each sun: far out against its direction.
inline std::vector<Coords3> SkySunPosition;
// World direction of the top-left image corner and its change per column
// and per row.
inline Coords3 SkyCornerDirection{0, 0, 1};
inline Coords3 SkyPixelStepX{};
inline Coords3 SkyPixelStepY{};
// Cloud octaves for the image width (at most 8, at most 4 in a preview).
inline std::int16_t SkyOctaves = 8;

// Air opacity from which a segment counts as solid, and the transmittance
// at which a march gives up.
constexpr double SolidAirOpacity = 0.9961;
constexpr double MarchCutOff = 0.0039;
// Density factor of the atmosphere above its high height.
constexpr double AtmosphereResidue = 1.90735e-5;

// ---- Integrators ---------------------------------------------------------------

// The atmosphere alone over a segment whose ends have the world heights ys
// and ye; returns the mean height factor of the part below the top of the
// world (0 when all of it lies above).
double IntegrateSimpleFogHeights(double& opacity, double length, double ys, double ye,
                                 Coords3& colour);
// The same for a camera-space segment.
double IntegrateSimpleFog(double& opacity, double length, const Coords3& start, const Coords3& end,
                          Coords3& colour);
// Ground fog with the atmosphere folded in; camera-space segment. With
// lightsOn the volumetric fog is lit by the render's lights.
void IntegrateAtmosphere(int thread, bool lightsOn, double& opacity, double length,
                         const Coords3& start, const Coords3& end, Coords3& colour);
// Whichever integrator the frame's air needs (lit by the lights when the
// fog shading is on); A = 0 and black without air.
void IntegrateAir(int thread, double length, const Coords3& start, const Coords3& end,
                  double& opacity, Coords3& colour);

// ---- Entry points ----------------------------------------------------------------

// A colour seen through the air: black from SolidAirOpacity on, otherwise
// tinted and darkened by 1 - A (the air colour is not added).
void AttenuateThroughAtmosphere(int thread, double length, const Coords3& start,
                                const Coords3& end, Coords3& colour);
// Bytes the same way; false when the air is solid.
bool AttenuateBytesThroughAtmosphere(int thread, double length, const Coords3& start,
                                     const Coords3& end, std::uint8_t& r, std::uint8_t& g,
                                     std::uint8_t& b);
// Only the tint filter; returns A.
double TintThroughAtmosphere(int thread, double length, const Coords3& start, const Coords3& end,
                             Coords3& colour);
// The air colour mixed in; returns A.
double FogParticleColour(int thread, double length, const Coords3& start, const Coords3& end,
                         Coords3& colour);
// The tint filter on a colour seen through air of opacity A.
void ApplyAirTintFilter(double opacity, Coords3& colour);

// World height and world point of a camera-space point.
double WorldHeightOf(const Coords3& p);
Coords3 WorldPointOf(const Coords3& p);
// World direction of a camera-space direction.
Coords3 WorldDirectionOf(const Coords3& d);

}  // namespace hv
