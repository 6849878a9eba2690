// Per-object light data: the record of every light and area-light object,
// its mode, direction and angles, and the render light list. Moved and
// copied whole with the objects (core/objects.h).
//
// Contents: light record / per-object light arrays / light list / direction
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/scene.h"

namespace hv {

// ---- Light record ----------------------------------------------------------

// The light values of a light object, or of an area light (the object's own
// values when its record has AreaLightOn).
struct LightRecord {
  double SunDiscCover = 0;             // render-time, suns
  std::int32_t SunDiscRays = 0;        // render-time, suns
  double LightGlobalScale = 1.0;       // ">LIGHT_GLOBALSCALE"
  std::array<float, 3> LightColour{1.0f, 1.0f, 1.0f};  // ">LIGHT_COLOR"
  std::array<float, 3> HaloColour{};   // ">HALO_COLOR"
  std::array<float, 3> LightShadowColour{};  // ">LIGHT_SC"
  std::int32_t LightMaxDistance = 0;   // ">LIGHT_MAXDIST"
  float LightContrast = 0.5f;          // ">LGT_CT"
  float SpotInterpolation = 0;         // ">LIGHT_SPOTINTERPOLATION"
  float VolumetricIntensity = 0;       // ">SPOT_VIC"
  float PhotonEnergyCorrection = 0;    // ">LGT_PHENERGYCOR"
  float CausticEnergyCorrection = 0;   // ">LGT_CPHENERGYCOR"
  std::int32_t PhotonNumber = 0;       // ">LGT_GLPHNO"
  float PhotonPower = 0;               // render-time
  float CausticPhotonPower = 0;        // render-time
  std::int32_t PhotonLightIndex = 0;   // render-time
  double ProjectedImageDistance = 0;   // ">LIGHT_BITMAPDISTANCE"
  // Pixels of the loaded projection image (3 bytes per texel), none when
  // null; the texture-map loader owns them, the record only points at them.
  void* ProjectionImage = nullptr;
  std::int16_t ProjectionImageWidth = 0;
  std::int16_t ProjectionImageHeight = 0;
  std::int16_t ShadowFeelers = 1;      // ">LIGHT_SHFEELER"
  std::int16_t LightRadius = 0;        // ">LIGHT_RADIUS"
  std::int16_t HaloRadius = 0;         // ">HALO_RADIUS"
  std::uint8_t LightVisible = 0;       // ">LIGHT_ISVISIBLE"
  std::uint8_t VisibleBehindObjects = 0;
  std::int16_t StarRandomOn = 0;
  std::int16_t StarSize = 0;
  std::int16_t StarAngle = 0;
  std::uint8_t StarOn = 0;
  std::uint8_t StarCount = 0;
  std::uint8_t StarIterations = 0;
  std::uint8_t LightStarSeed = 0;      // hundredths
  std::uint8_t StarWidth = 0;          // hundredths
  std::uint8_t RingOn = 0;
  std::int16_t RingRadius = 0;
  std::int16_t RingWidth = 0;
  std::int16_t FlareSpotSize = 0;
  std::uint8_t MapTile = 0;            // ">LIGHT_MAPTILE_ON"
  std::uint8_t ImageMapOn = 0;         // ">LIGHT_MAP_ON"
  std::uint8_t Bilinear = 0;           // ">LIGHT_BILINEAR_ON"
  std::uint8_t ProjectionOn = 0;       // ">LIGHT_PROJECTION_ON"
  std::uint8_t LightIsSun = 0;
  std::uint8_t VolumetricSpot = 0;
  std::uint8_t VolumetricShadows = 0;  // ">SPOT_VS"
  std::uint8_t LightNoShadow = 0;      // ">LGT_NS"
  std::uint8_t LightNoPhotonMap = 0;   // ">LGT_NOPHMAP"
  std::uint8_t PhotonCaustics = 0;
  std::uint8_t CausticPhotonFactor = 10;
  std::uint8_t LensFlareIntensity = 0; // percent
  std::uint8_t FlareSpotType = 0;
  std::uint8_t HaloColourType = 0;
  std::uint8_t RingColourType = 0;
};

// ---- Per-object light arrays -----------------------------------------------

// 0 ambient, 1 parallel, 2 lamp, 3 spot.
enum LightModeValue : std::int16_t {
  LightAmbient = 0,
  LightParallel = 1,
  LightLamp = 2,
  LightSpot = 3,
};

// The five light reals of each object: the two direction angles in degrees
// (first: elevation above the x-z plane, second: direction within it from
// +x towards +z), the same two read from the display frame, and the full
// opening angle of a spot in degrees (">SPOT_RANGE").
enum LightRealIndex : int {
  LightAngle1 = 0,
  LightAngle2 = 1,
  LightAngle1Display = 2,
  LightAngle2Display = 3,
  LightSpotRange = 4,
};

inline PerObject<LightRecord> LightRecords;
inline PerObject<std::int16_t> LightMode{};
inline PerObject<std::string> LightBitmapFile;
// [object][k]: k = 0 spots on, 1 spot count, 2 random seed, 3 strength %.
inline PerObject<std::array<std::uint8_t, 4>> LightFlareSpots{};
inline PerObject<std::array<double, 5>> LightObjectReals{};
// Unit vector the light shines along, at the base state and for display.
inline PerObject<Coords3> LightDirection{};
inline PerObject<Coords3> LightDirectionDisplay{};

// ---- Light list and background ---------------------------------------------

// Every light object in ascending object order, entries 1..RenderLightCount.
inline std::array<std::int16_t, ObjectSlotCount + 1> RenderLightList{};
inline std::int32_t RenderLightCount = 0;
// The list entry the light editor shows.
inline std::int32_t CurrentLightListEntry = 0;
// The object of kind 333.
inline std::int16_t BackgroundObject = 0;

// ---- Direction ---------------------------------------------------------------

// Stores (cos a1 cos a2, sin a1, cos a1 sin a2), angles in degrees, as the
// light's LightDirection (the display variant into LightDirectionDisplay).
void SetLightDirection(int light, double angle1, double angle2);
void SetDerivedLightDirection(int light, double angle1, double angle2);

}  // namespace hv
