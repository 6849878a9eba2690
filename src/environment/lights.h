// Lights: the record of every light object (and the area-light values of
// meshes), the light modes, the side arrays of directions, spot cones,
// projected images and lens-flare spots, the scene values of the ambient
// light, the render light list, and the operations that create lights,
// give them their defaults, name them, size their markers and turn their
// angles into directions. Per-object arrays are moved and copied whole
// with the objects (core/objects.h).
//
// Contents: light record / per-object light arrays / scene values / light
// list / creation and defaults / markers / direction
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/scene.h"

namespace hv {

// ---- Light record ----------------------------------------------------------

// Colours are r, g, b in 0..1; sizes and radii are image pixels. Fields
// marked render-time are filled during a render and never stored. The
// struct defaults are those of a slot without an object (every object
// starts with ShadowFeelers 1); lights get theirs from SetLightDefaults,
// meshes from SetAreaLightDefaults.
struct LightRecord {
  double SunDiscCover = 0;          // render-time: how much of a sun's disc the sky's rays saw covered
  std::int32_t SunDiscRays = 0;     // render-time: the sky's rays that met the disc (sky-visibility lock)
  double GlobalScale = 1.0;             // ">LIGHT_GLOBALSCALE" size of the visible effects
  std::array<float, 3> LightColour{1.0f, 1.0f, 1.0f};  // ">LIGHT_COLOR"
  std::array<float, 3> HaloColour{};   // ">HALO_COLOR"
  std::array<float, 3> SecondColour{};  // ">LIGHT_SC"
  std::int32_t LightMaxDistance = 0;    // ">LIGHT_MAXDIST" falloff reference, scene units
  float LightContrast = 0.5f;           // ">LGT_CT" exponent on the cosine of incidence
  float SpotInterpolation = 0;          // ">LIGHT_SPOTINTERPOLATION" soft cone edge
  float VolumetricIntensity = 0;     // ">SPOT_VIC" strength of a visible cone
  float PhotonEnergyCorrection = 0;  // ">LGT_PHENERGYCOR"
  float CausticEnergyCorrection = 0; // ">LGT_CPHENERGYCOR"
  std::int32_t PhotonNumber = 0;        // ">LGT_GLPHNO" photons shot
  std::array<float, 3> PhotonPower{};   // render-time, per photon
  double ImageDistance = 0;             // ">LIGHT_BITMAPDISTANCE" projected-image plane
  // Pixels of the loaded projected image (3 bytes a texel); the texture-map
  // loader owns them, the record only points at them.
  void* ImagePixels = nullptr;
  std::int16_t ImageWidth = 0;
  std::int16_t ImageHeight = 0;
  std::int16_t ShadowFeelers = 1;       // ">LIGHT_SHFEELER" shadow samples
  std::int16_t LightRadius = 0;         // ">LIGHT_RADIUS" glow disc, never below 1
  std::int16_t HaloRadius = 0;         // ">HALO_RADIUS"
  std::uint8_t LightVisible = 0;        // ">LIGHT_ISVISIBLE" glow and halo drawn
  std::uint8_t VisibleBehindObjects = 0;  // ">LIGHT_VISIBLEBEHINDOBJECT"
  std::int16_t StarRandomOn = 0;        // ">LIGHT_STAR_RANDOM_ON"
  std::int16_t StarSize = 0;           // ">LIGHT_STAR_SIZE"
  std::int16_t StarAngle = 0;           // ">LIGHT_STAR_ANGLE" degrees
  std::uint8_t StarOn = 0;              // ">LIGHT_STAR_ON"
  std::uint8_t StarCount = 0;           // ">LIGHT_STAR_NO" rays
  std::uint8_t StarIterations = 0;      // ">LIGHT_STAR_ITERATION"
  std::uint8_t StarSeed = 0;          // ">LIGHT_STAR_RANDOMSEED" hundredths
  std::uint8_t StarWidth = 0;           // ">LIGHT_STAR_WIDTH" hundredths
  std::uint8_t RingOn = 0;              // ">LIGHT_RING_ON"
  std::int16_t RingRadius = 0;         // ">LIGHT_RING_RADIUS"
  std::int16_t RingWidth = 0;           // ">LIGHT_RING_WIDTH"
  std::int16_t FlareSpotSize = 0;      // ">LIGHT_SPOTS_SIZE"
  std::uint8_t MapTile = 0;             // ">LIGHT_MAPTILE_ON" projected image repeats
  std::uint8_t MapOn = 0;               // ">LIGHT_MAP_ON" projects LightBitmapFile
  std::uint8_t MapBilinear = 0;         // ">LIGHT_BILINEAR_ON"
  std::uint8_t MapProjection = 0;       // ">LIGHT_PROJECTION_ON" perspective from a spot
  std::uint8_t LightIsSun = 0;          // ">LIGHT_ISSUN_ON" the sky's sun (parallel)
  std::uint8_t VolumetricOn = 0;        // ">SPOT_VOLUMETRIC" visible cone
  std::uint8_t VolumetricShadows = 0;   // ">SPOT_VS" shadows in the cone
  std::uint8_t LightNoShadow = 0;       // ">LGT_NS" casts no shadows
  std::uint8_t LightNoPhotonMap = 0;    // ">LGT_NOPHMAP" shoots no photons
  std::uint8_t PhotonCaustics = 0;      // ">LGT_PHMAPCAUST" shoots caustic photons
  std::uint8_t CausticPhotonFactor = 10;  // ">LGT_CAUSTPHFACTOR"
  std::uint8_t LensFlareIntensity = 0;  // ">LIGHT_LENSFLARE_INTENSITY" hundredths
  std::uint8_t FlareSpotType = 0;       // ">LIGHT_SPOTS_TYPE"
  std::uint8_t HaloColourType = 0;      // ">HALO_CTYP"
  std::uint8_t RingColourType = 0;      // ">LIGHT_RING_CTYP"
};

// ---- Per-object light arrays -----------------------------------------------

// 0 ambient, 1 parallel, 2 lamp (also fire lamps and area-light meshes),
// 3 spot.
enum LightModeValue : std::int16_t {
  LightAmbient = 0,
  LightParallel = 1,
  LightLamp = 2,
  LightSpot = 3,
};

// The five light reals of each object: the two direction angles in degrees
// at frame 0 (first: elevation above the x-z plane, second: azimuth within
// it from +x towards +z; the two values of ">LIGHT_DIRECTION"), the same
// two at the current frame (the renderers read these), and the full
// opening angle of a spot in degrees (">SPOT_RANGE").
enum LightRealIndex : int {
  LightAngle1 = 0,
  LightAngle2 = 1,
  LightAngle1Display = 2,
  LightAngle2Display = 3,
  LightSpotRange = 4,
};

// [object][k] of LightFlareSpots.
enum FlareSpotIndex : int {
  FlareSpotsOn = 0,         // ">LIGHT_SPOTS_ON"
  FlareSpotCount = 1,       // ">LIGHT_SPOTS_NO"
  FlareSpotSeed = 2,        // ">LIGHT_SPOTS_RANDOMSEED" hundredths
  FlareSpotIntensity = 3,   // ">LIGHT_SPOTS_INTENSITY" hundredths
};

inline PerObject<LightRecord> LightRecords;
inline PerObject<std::int16_t> LightMode{};
// Ambient and parallel lights have no place in the scene: they are never
// moved, grouped or linked.
inline bool IsAmbientOrParallelLight(int object) {
  return object >= 0 && object < ObjectSlotCount && ObjectKind[object] == KindLight &&
         (LightMode[object] == LightAmbient || LightMode[object] == LightParallel);
}
// The image a light projects (">LIGHT_BITMAP"): a name read from project
// files, opened later only read-only as an image from the bitmap folders.
inline PerObject<std::string> LightBitmapFile;
inline PerObject<std::array<std::uint8_t, 4>> LightFlareSpots{};
inline PerObject<std::array<double, 5>> LightObjectReals{};
// Unit vector the light shines along, at frame 0 and at the current frame.
inline PerObject<Coords3> LightDirection{};
inline PerObject<Coords3> LightDirectionDisplay{};

// ---- Scene values ------------------------------------------------------------

// The ambient light's sky dome (">LGT_SKYD") and its colour mode
// (">LGT_SDCR"); reset whenever an ambient light gets its defaults.
inline std::int16_t SkyDomeOn = 0;
inline std::int16_t SkyDomeColourMode = 0;

// ---- Light list and bookkeeping --------------------------------------------

// Every light object in the order of creation, entries 1..RenderLightCount.
inline std::array<std::int16_t, ObjectSlotCount + 1> RenderLightList{};
inline std::int32_t RenderLightCount = 0;
// The light editor's position in its list of lights and area lights.
inline std::int32_t CurrentLightListEntry = 0;
// The light being edited (an object number).
inline std::int16_t CurrentLight = 0;
// Set by the caller while a fire lamp or fire object is created: fire
// defaults and the name "FIRE_LAMP".
inline std::int16_t CreatingFireLight = 0;
// Segments of a spot light's marker along its depth.
inline std::int16_t SpotMarkerSegments = 4;
// The object of kind 333.
inline std::int16_t BackgroundObject = 0;

// ---- Creation and defaults ---------------------------------------------------

// Appends a light of mode 0..3 (another mode counts as a lamp) as object
// ObjectCount + 1: a 30-unit cube marker (a spot's cut into
// SpotMarkerSegments slices along its depth) at the origin, shown in the
// current object group, the light defaults of its mode, a unique name by
// mode, an entry at the end of the render light list, CurrentLight and
// CurrentLightListEntry on it. Unless CreateForFileRead is set it also
// gets its hierarchy row and base keys. Returns the object, or 0 (and the
// out-of-memory message queued) at 5000 objects or without room for the
// marker.
int CreateLightObject(int mode);
// Gives the object's light record and side arrays the defaults of a new
// light of the mode and sets its LightMode. An ambient light also resets
// SkyDomeOn and SkyDomeColourMode and takes the sky-dome colour map.
// The direction angles are left to the caller (CreateLightObject picks
// them).
void SetLightDefaults(int object, int mode);
// The direction a new light starts with: a slanted sun for the first
// parallel light of a scene (the light list holding no other light but
// the ambient one), else along +z; angles and both direction vectors.
void SetNewLightDirection(int light);
// The light values every mesh or analytic object starts with (it becomes
// a lamp when its area-light flag is set).
void SetAreaLightDefaults(int object);
// "AMBIENT", "PARALLEL", "LAMP" ("FIRE_LAMP" while CreatingFireLight),
// "SPOT" by the object's mode, made unique among objects 1..object - 1;
// "" for another mode.
std::string MakeLightName(int object);

// ---- Markers -----------------------------------------------------------------

// Scales the marker's points, box and box frame about the object's centre
// so that it is twice the larger of LightRadius and HaloRadius wide.
// Nothing happens to a marker without width.
void ResizeLightMarker(int object);

// ---- Direction ---------------------------------------------------------------

// Stores (cos a1 cos a2, sin a1, cos a1 sin a2), angles in degrees, as the
// light's LightDirection (the display variant into LightDirectionDisplay).
void SetLightDirection(int light, double angle1, double angle2);
void SetDerivedLightDirection(int light, double angle1, double angle2);

}  // namespace hv
