// The scene background: its object (kind 333, "BACKGRND", a 30-unit cube
// marker), the background mode and colour range, the sky with up to ten
// cloud layers, atmosphere and haze, ground fog, rainbows, rain and snow
// and the star field, with the defaults of a new scene and the operations
// on cloud layers and their keys. One set of values per scene; the object
// only carries its marker, tree row and keys.
//
// Contents: mode and colour range / cloud layers / star classes / other
// values / values of old files / operations
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "environment/colour_maps.h"

namespace hv {

// ---- Mode and colour range ---------------------------------------------------

// 0 colour range (gradient), 1 sky, 2 sky with cloud layers, 5 picture;
// 3 (linear fog) and 4 (fog with clouds) come only from old files and are
// converted when they are read.
inline std::int16_t BackgroundMode = 2;
// The sky shows its cloud layers: 1 with mode 2, 0 with mode 1.
inline std::int16_t CloudsOn = 1;
inline ColorMap BackgroundColourMap{};              // ">BKG_COLORMAP"
inline double BackgroundGradientAngle = 0;          // ">BKG_COLORRANGE"
// The picture of mode 5 (">BKG_BITMAP"): a name read from project files,
// opened later only read-only as an image from the bitmap folders.
inline std::string BackgroundBitmapFile = "SUNSET.JPG";

// ---- Cloud layers --------------------------------------------------------------

constexpr int CloudLayerMax = 10;  // layers 0..9

struct CloudLayerRecord {
  double CloudSeed = 0;          // ">BKG_CLOUD_RND"
  double CloudFrequency = 0;     // ">BKG_CLOUD_FREQUENCY"
  double CloudHeight = 0;        // ">BKG_CLOUD_HEIGHT"
  double CloudTransparency = 0;  // ">BKG_ClOUD_TRANS"
  std::array<double, 3> CloudColour{};  // ">BKG_CLOUD_COLOR"
  double CloudAmbient = 0;       // ">BKG_CLOUD_AMBIENT"
  double CloudDensity = 0;       // ">BKG_CLOUD_DENSITY"
  double CloudCrispness = 0;     // ">BKG_CLOUD_CRISPNESS"
  double CloudTurbulence = 0;    // ">BKG_CLOUD_TURB"
  double CloudVelocity = 0;      // ">BKG_CLOUD_VELOCITY"
  double CloudDirection = 0;     // ">BKG_CLOUD_DIRECTION" degrees
  double CloudStep = 0;          // ">BKG_CLOUD_STEP"
  double CloudScale = 0;         // ">BKG_CLOUD_VSC"
  std::int16_t CloudMovementOn = 0;        // ">BKG_CLOUDMOVEMENT_ON"
  std::int16_t CloudMoveTurbulenceOn = 0;  // ">BKG_CLOUDMOVETURB_ON"
  std::int16_t CloudStripesOn = 0;         // ">BKG_CLOUD_STRIPES_ON"
  double StripeWidth = 0;        // ">BKG_CLOUD_STW"
  double StripeLength = 0;       // ">BKG_CLOUD_STL"
  double StripeX = 0;            // ">BKG_CLOUD_STX"
  double StripeZ = 0;            // ">BKG_CLOUD_STZ"
  std::int16_t CloudSortIndex = 0;  // render-time: drawing order by height
  double CloudDrift = 0;            // render-time: keyed velocity so far
};

inline std::array<CloudLayerRecord, CloudLayerMax> CloudLayers{};
// Layers 0..CloudLayerLast exist (1 to 10 layers, never none).
inline std::int16_t CloudLayerLast = 0;
// The layer the background editor shows, 0..CloudLayerLast.
inline std::int16_t CloudLayerCurrent = 0;

// The twelve keyed values of a layer, in the order of KeyCloudLayers.
enum CloudKeyValue : int {
  CloudKeyHeight = 0,
  CloudKeyTransparency = 1,  // then 2..4 the colour r, g, b
  CloudKeyAmbient = 5,
  CloudKeyDensity = 6,
  CloudKeyCrispness = 7,
  CloudKeyTurbulence = 8,
  CloudKeyVelocity = 9,
  CloudKeyStep = 10,
  CloudKeyScale = 11,
};

// ---- Star classes --------------------------------------------------------------

constexpr int StarClassCount = 4;

struct StarClassRecord {
  std::int32_t On = 0;                // ">BKG_SF_TON"
  std::int32_t Count = 0;             // ">BKG_SF_TNO"
  std::array<double, 3> Colour{};     // ">BKG_SF_TCOL"
  double ColourDeviation = 0;         // ">BKG_SF_TCOLD"
};

inline std::array<StarClassRecord, StarClassCount> StarClasses{};

// ---- Other values ----------------------------------------------------------------

// Reals in f64 and flags in i16 unless their type says otherwise; the tag
// is the value's name in project and preset files.
struct BackgroundValues {
  std::int16_t AtmosphereOn = 0;         // ">BKG_AFOG_ON" (also ">BKG_ATMOSPHERE_ON")
  std::int16_t FogShadeOn = 0;           // ">BKG_FOGSHADEON"
  double AerialFogGroundHeight = 0;      // ">BKG_AFOG_GH"
  double AerialFogHeight = 0;            // ">BKG_AFOG_H"
  double AerialFogDensity = 0;           // ">BKG_AFOG_DENS"
  std::array<double, 3> HazeColour{};    // ">BKG_HAZECOLOR"
  double GroundFogDensity = 0;           // ">BKG_GFOG_DENS"
  std::int16_t GroundFogOn = 0;          // ">BKG_GFOG_ON"
  double GroundFogHeight = 0;            // ">BKG_GFOG_H"
  std::int16_t GroundFogGroundHeightOn = 0;  // ">BKG_GFOG_GHON"
  double GroundFogGroundHeight = 0;      // ">BKG_GFOG_GH"
  std::int16_t GroundFogVolumeOn = 0;    // ">BKG_GFOG_VOLON"
  double GroundFogRandom = 0;            // ">BKG_GFOG_RND"
  double GroundFogDiffusion = 0;         // ">BKG_GFOG_DIF"
  double VolumeQuality = 0;              // ">BKG_GFOG_VOLQ"
  double VolumeScale = 0;                // ">BKG_GFOG_VOLSCALE"
  std::int16_t VolumeIterations = 0;     // ">BKG_GFOG_VOLITERATE"
  double VolumeThinOut = 0;              // ">BKG_GFOG_VOLTHINOUT"
  double VolumeTurbulence = 0;           // ">BKG_GFOG_VOLTURB"
  std::int16_t GroundFogAnimationOn = 0;   // ">BKG_GFOG_ANIMON"
  std::int16_t GroundFogAnimationMode = 0; // ">BKG_GFOG_ANIMMODE"
  double GroundFogVelocity = 0;          // ">BKG_GFOG_V"
  std::int16_t AtmosphereBOn = 0;        // ">BKG_ATMOSFB_ON"
  std::int16_t AtmosphereROn = 0;        // ">BKG_ATMOSFR_ON"
  double AtmosphereB = 0;                // ">BKG_ATMOSFB"
  double AtmosphereR = 0;                // ">BKG_ATMOSFR"
  std::array<double, 3> AtmosphereColourB{};  // ">BKG_ATMOSFCB"
  std::array<double, 3> AtmosphereColourR{};  // ">BKG_ATMOSFCR"
  std::int16_t ColourRangeMode = 0;      // ">BKG_COLRANGEMODE"
  std::uint8_t ColourRangeTexture = 0;   // ">BKG_CRT"
  std::int32_t ColourRangeTextureIterations = 0;  // ">BKG_CRTIT"
  float ColourRangeTextureRandom = 0;    // ">BKG_CRTRND"
  float ColourRangeTextureScale = 0;     // ">BKG_CRTS"
  float ColourRangeTextureSt = 0;        // ">BKG_CRTST"
  std::int16_t SunDistortion = 0;        // ">BKG_SUNDISTORTION"
  double SunDistortionAngle = 0;         // ">BKG_SUNDISTORTANGLE"
  double SunDistortionFilter = 0;        // ">BKG_SUNDISTORTFILTER"
  std::int16_t RainbowOn = 0;            // ">BKG_RAINBOW_ON"
  double RainbowIntensity = 0;           // ">BKG_RAINBOW_IC"
  double RainbowCaustic = 0;             // ">BKG_RAINBOW_CAUSTIC"
  double RainbowHeight = 0;              // ">BKG_RAINBOW_H"
  std::int16_t SecondRainbowOn = 0;      // ">BKG_RAINBOW2_ON"
  double SecondRainbowIntensity = 0;     // ">BKG_RAINBOW2_IC"
  std::int32_t PrecipitationOn = 0;      // ">BKG_PRECI_ON"
  std::int32_t PrecipitationType = 0;    // ">BKG_PRECI_TYP"
  std::int32_t PrecipitationCount = 0;   // ">BKG_PRECI_NO"
  double PrecipitationVelocity = 0;      // ">BKG_PRECI_V"
  double PrecipitationIntensity = 0;     // ">BKG_PRECI_IC"
  double PrecipitationT = 0;             // ">BKG_PRECI_T"
  double WindForce = 0;                  // ">BKG_PRECI_WF"
  double PrecipitationTurbulence = 0;    // ">BKG_PRECI_TURB"
  std::int16_t StarsOn = 0;              // ">BKG_SF_ON"
  double StarRandom = 0;                 // ">BKG_SF_RND"
  std::int16_t StarFieldMoving = 0;      // ">BKG_SF_MOVE_ON"
  double StarVelocity = 0;               // ">BKG_SF_V"
  double StarIntensity = 0;              // ">BKG_SF_IC"
};

inline BackgroundValues BackgroundSettings;

// Distance scale of the rain and snow particles (not stored in files).
inline double PrecipitationScale = 500;
// The y level of new grid planes (not stored with the background).
inline double GridPlaneLevel = 0;

// ---- Editor preview ---------------------------------------------------------------

// Set while the background editor's preview renders: with
// PreviewCurrentLayerOnly the sky draws only cloud layer CloudLayerCurrent.
inline std::uint8_t BackgroundPreviewRendering = 0;
inline std::int16_t PreviewCurrentLayerOnly = 0;
// The preview's camera and object set: 0..2 the fixed preview camera, 3..5
// the scene camera; 0 and 3 the sky with the ambient and parallel lights,
// 1 and 4 also the grid planes, 2 and 5 everything shown.
inline std::int16_t SkyPreviewMode = 1;
// The sky page the background editor shows (0..6).
inline std::int16_t BackgroundPage = 0;

// ---- Values of old files ---------------------------------------------------------

// The three colours (red, green, blue bytes) and the colour ratio of the
// gradient of old background blocks, kept only to build their colour map.
struct LegacyBackgroundColourRecord {
  std::array<std::array<std::uint8_t, 3>, 3> Colours{};
  std::uint8_t Ratio = 0;
};
inline LegacyBackgroundColourRecord LegacyBackgroundColours;
// The fog of the old modes 3 and 4.
inline double LegacyFogValue = 0;
inline std::array<double, 3> LegacyFogColour{};
// An old star-field block was read in the file being loaded: the star
// values it set survive the background defaults.
inline std::uint8_t StarfieldBlockRead = 0;

// The noise tables of the clouds and textures belong to the renderer; it
// sets this so that new backgrounds and loaded ones rebuild them.
inline void (*NoiseTableBuilder)() = nullptr;

// ---- Operations ------------------------------------------------------------------

// Every value above its default: mode 2 with one cloud layer of the first
// preset, the default colour range, aerial fog, fog shade and both
// atmospheres on, ground fog, rainbows, precipitation and stars off. The
// star values (switch, movement, random value, velocity, classes) are left
// alone while StarfieldBlockRead is set.
void SetBackgroundDefaults();
// Layer 0 gets the first-layer preset, every other index the added-layer
// preset; an index outside 0..9 changes nothing.
void ResetCloudLayer(int layer);
// The twelve keyed values of a layer at one background key get the key
// defaults.
void ResetCloudKey(int key, int layer);
// Writes the layer's twelve keyed values into every key 0..n of the
// background object's track 3.
void CopyCloudLayerToKeys(int layer);
// Moves the layers above it (records and keyed values at every key) one
// place down; the caller then lowers CloudLayerLast. Nothing moves for the
// last layer or above.
void DeleteCloudLayer(int layer);
// A black sky without clouds: one black stop in the current colour map and
// in every background key, mode 1, and atmosphere, ground fog, rainbow and
// precipitation off.
void ResetSkyMode();
// Sets the background defaults, then appends the background object
// (marker hidden in the current object group) and makes it
// BackgroundObject. Unless CreateForFileRead is set it also gets its
// hierarchy row and base keys and the noise tables are rebuilt. Returns
// the object, or 0 (out-of-memory message queued) when it could not be
// made; the values are set all the same.
int CreateBackgroundObject();

}  // namespace hv
