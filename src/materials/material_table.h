// The project material table: materials 1..MaterialCount, each a
// MaterialRecord and the side arrays below (element 0 of every array is a
// work slot, never a material). Objects name materials by number from
// their layers (materials/layers.h).
//
// Every per-material array holds MaterialCapacity + 1 elements; the table
// grows and shrinks in steps that leave 30 spare slots (so a load resizes
// the many arrays once every 30 materials) and only after a free-memory
// check.
//
// Main thread only; the renderers read the table while nothing changes it.
//
// Contents: numbering / record / side arrays / defaults / operations
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "environment/colour_maps.h"

namespace hv {

// ---- Numbering -------------------------------------------------------------

inline std::int32_t MaterialCount = 0;
inline std::int32_t MaterialCapacity = 30;
// The material shown in the material editor.
inline std::int32_t CurrentMaterial = 0;
// Set by the material library's loader while a ".MAT" file is read: old
// material tags then create no material and give no layer.
inline std::uint8_t MaterialFileLoading = 0;

// ---- Record ------------------------------------------------------------------

// Colours r, g, b in 0..1; flags 0 off, non-zero on.
struct MaterialRecord {
  std::array<float, 3> SpecularColour{1.0f, 1.0f, 1.0f};  // ">SPECULAR_COL"
  double FresnelReflectance = 0;     // render-time: ((1 - n) / (1 + n))^2, n = density
  float Reflection = 0;              // ">REFLECTION"
  float Shininess = 0.01f;           // ">SHININESS"
  float Transparency = 1.0f;         // ">TRANSPARENCY"
  float Density = 1.0f;              // ">DENSITY" index of refraction
  float Roughness = 0;               // ">ROUGHNESS"
  float Gleaming = 0.5f;             // ">GLEAMING"
  float BumpDistance = 0.2f;         // ">BUMP_DISTANCE"
  float BumpScale = 1.0f;            // ">BUMP_SCALE"
  float BumpNoiseGlobalScale = 0.3f; // ">BUMP_NOISE_GSC"
  float BumpNoise = 0.7f;            // ">BUMP_NOISE"
  std::array<float, 3> BumpNoiseScale{0.1f, 0.7f, 0.1f};  // ">BUMP_NOISESCALE"
  float ColourInterpolationDistance = 0.4f;  // ">COLORINTERPOL_DISTANCE"
  std::int32_t RandomColumn = 0;     // render-time: the random-table column
  std::uint8_t Kind = 0;             // 0 volume (">MATVOL"), non-zero bitmap (">MATBMP")
  std::uint8_t TextureSmoothing = 1;      // ">TXT_SM"
  std::uint8_t BumpSmoothing = 5;         // ">TXT_SMB" hundredths
  std::uint8_t BumpOn = 0;                // ">BUMP_ON"
  std::uint8_t BumpKind = 3;              // ">BUMP_COLOR" 1..5
  std::uint8_t TextureIsMaterialColour = 0;  // ">TEXTURE_ISMATCOL"
  std::uint8_t BumpIterations = 3;        // ">BUMP_IT"
  std::uint8_t ColourInterpolationOn = 0; // ">COLORINTERPOL_ON"
  std::uint8_t RandomNoiseIterations = 1; // ">TEXTURE_RND_NOISEIT"
  std::uint8_t ColourMapRepeat = 1;       // ">TEXTURE_COLMAPREP"
  std::uint8_t LandscapeLayersOn = 0;     // ">TEXTURE_LSLAYERSON"
  std::uint8_t TransparentOn = 0;         // ">TRANSPARENT_ON"
  std::uint8_t ReflectionOn = 0;          // ">REFLECTION_ON"
  std::uint8_t GleamOn = 0;               // ">OB_GLEAM_ON"
  std::uint8_t HasThumbnail = 0;          // thumbnail and icon are written
};

// ---- Side arrays ---------------------------------------------------------------

// One landscape-colour layer (">TEXTURE_LSLAYER" and its ">TXTLSC_" tags).
struct LandscapeColourLayer {
  std::uint8_t On = 0;                   // ">TXTLSC_ISON"
  std::uint8_t NoiseDistortionOn = 0;    // ">TXTLSC_NDISTORT_ISON"
  std::uint8_t RandomOn = 0;             // ">TXTLSC_RNDISON"
  std::uint8_t ColourMixOn = 0;          // ">TXTLSC_CMIXON"
  std::uint8_t ColourMixIterations = 0;  // ">TXTLSC_CMIXITERAT"
  std::uint8_t PatchyOn = 0;             // ">TXTLSC_ISPATCHY"
  float Patchiness = 0;                  // ">TXTLSC_PATCHINESS"
  float PatchBlend = 0;                  // ">TXTLSC_PATCHBLEND"
  float ColourMixScale = 0;              // ">TXTLSC_CMIXSCALE"
  float RandomScale = 0;                 // ">TXTLSC_RNDSCALE"
  std::array<float, 3> Colour{};         // ">TXTLSC_COL"
  std::array<float, 3> SecondColour{};   // ">TXTLSC_COL2"
  double Height = 0;                     // ">TXTLSC_H"
  float HeightBlend = 0;                 // ">TXTLSC_HBLEND"
  float Angle = 0;                       // ">TXTLSC_ANG" slope, degrees
  float AngleBlend = 0;                  // ">TXTLSC_ABLEND"
  float NoiseDistortion = 0;             // ">TXTLSC_NDISTORT"
  float NoiseDistortionScale = 0;        // ">TXTLSC_NDISTORTSC"
  std::array<float, 3> NoiseDistortionXyz{};  // ">TXTLSC_NDXYZ"
  std::uint8_t NoiseAdd = 0;             // ">TXTLSC_NADD"
  std::uint8_t NoiseIterations = 0;      // ">TXTLSC_NIT"
  std::uint8_t Snow = 0;                 // ">TXTLSC_SNOW"
};
constexpr int LandscapeLayerCount = 3;

// Bump waves.
struct MaterialWaveRecord {
  float HorizontalScale = 0.1f;  // ">WAVE_HSCALE"
  float Distance = 0.2f;         // ">WAVE_DS"
  float VerticalScale = 0.2f;    // ">WAVE_VSCALE"
  float FrequencyScale = 0.5f;   // ">WAVE_FS"
  float Velocity = 0.1f;         // ">WAVE_VELOCITY"
  float Direction = -90.0f;      // ">WAVE_DIRECTION" degrees
  std::uint8_t Iterations = 3;   // ">WAVE_IT"
  std::uint8_t Period = 0;       // ">WAVE_PR" profile 0 or 1
  std::uint8_t On = 0;           // ">WAVE_ON"
  std::uint8_t Animated = 0;     // ">WAVE_ANIM_ON"
};

struct MaterialHaloRecord {
  std::array<float, 3> Colour{0.75f, 0.75f, 0.75f};  // ">OB_HALO_COLOR"
  std::uint8_t On = 0;           // ">OB_HALO_ON"
  std::uint8_t Overlay = 0;      // ">OB_HALO_OVERLAY_ON"
  std::uint8_t Radius = 10;      // ">OB_HALO_RADIUS"
};

// One image channel of a bitmap material. The pixels belong to the
// scene's loaded image maps (filled before a render, released after); the
// material only points at them.
struct MaterialBitmapChannel {
  const std::uint8_t* Pixels = nullptr;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BytesPerPixel = 0;  // 3 colour and reflection, 1 the others
  std::uint8_t On = 0;
  std::uint8_t Sequence = 0;       // an image sequence
  std::uint8_t Invert = 0;         // used by the alpha channel only
  std::uint8_t MipLevels = 0;      // the five smaller copies follow the image
};
enum MaterialBitmapChannelIndex : int {
  BitmapColour = 0,
  BitmapBump = 1,
  BitmapReflection = 2,
  BitmapTransparency = 3,
  BitmapAlpha = 4,
};
constexpr int MaterialBitmapChannelCount = 5;

struct BitmapMappingRecord {
  float ScaleA = 1.0f;           // layers take these when a project is loaded
  float ScaleB = 1.0f;
  float ProjectionAngle = 89.0f; // ">BMP_PROA"
  std::int32_t MaskColour = 0xFFFFFF;  // ">BMP_MK_C" 0x00BBGGRR
  std::int32_t SequenceStart = 1;      // ">SQS"
  std::uint8_t SequenceLoop = 1;       // ">SQLP"
  std::uint8_t MaskOn = 0;             // ">BMP_MK_ON"
  std::uint8_t MaskTolerance = 10;     // ">BMP_MK_T" hundredths
  std::uint8_t TilingOn = 0;           // ">BMP_TL_ON"
  std::uint8_t TilingXOn = 0;          // ">BMP_TLX_ON"
  std::uint8_t TilingYOn = 0;          // ">BMP_TLY_ON"
  std::int16_t TilesX = 3;             // ">BMP_TLSX"
  std::int16_t TilesY = 2;             // ">BMP_TLSY"
  std::uint8_t Projection = 4;         // ">BMP_PRO"
  std::uint8_t ProjectionSubMode = 2;  // ">BMP_PS"
  std::uint8_t Bilinear = 0;           // ">BMP_BIL_ON"
  std::uint8_t MipMapping = 0;         // ">BMP_MIP"
};

constexpr int MaterialThumbnailBytes = 80 * 60 * 3;
constexpr int MaterialIconBytes = 14 * 14 * 3;

inline std::vector<MaterialRecord> MaterialRecords;
inline std::vector<std::string> MaterialName;
// 80 x 60 RGB, rows top down; every byte 0xFF when there is none.
inline std::vector<std::array<std::uint8_t, MaterialThumbnailBytes>> MaterialThumbnail;
// 14 x 14 RGB.
inline std::vector<std::array<std::uint8_t, MaterialIconBytes>> MaterialIcon;
// 1: a procedural texture is on (">TEXTURE_ON").
inline std::vector<std::int16_t> MaterialTextureKind;
// [1] the pattern 1..6 (">TEXTURE_PATTERN"), [2] random texture on,
// [3] sine texture on.
inline std::vector<std::array<std::int16_t, 4>> MaterialTextureBytes;
// [3] random seed, [4] random scale, [5] and [6] sine horizontal and
// vertical scale, [7]..[11] the pattern's parameters (pattern 5: [7] the
// colour-map height, [9] the direction).
inline std::vector<std::array<double, 12>> MaterialTextureParams;
inline std::vector<double> MaterialTextureScale;  // ">TEXTURE_SCALE"
inline std::vector<std::array<double, 3>> MaterialColour1;  // ">COLOR_1"
inline std::vector<std::array<double, 3>> MaterialColour2;  // ">COLOR_2"
inline std::vector<ColorMap> MaterialColourMap;             // ">TEXTURE_COLORMAP"
inline std::vector<std::array<LandscapeColourLayer, LandscapeLayerCount>> MaterialLandscapeLayers;
inline std::vector<MaterialWaveRecord> MaterialWave;
inline std::vector<MaterialHaloRecord> MaterialHalo;
inline std::vector<std::array<MaterialBitmapChannel, MaterialBitmapChannelCount>> MaterialBitmaps;
// The image file of each channel: names read from project and material
// files, opened later only read-only as images from the bitmap folders.
inline std::vector<std::array<std::string, MaterialBitmapChannelCount>> MaterialBitmapFiles;
inline std::vector<BitmapMappingRecord> MaterialBitmapMapping;

// ---- Defaults ------------------------------------------------------------------

inline std::array<double, 3> DefaultMaterialColour1{1.0, 1.0, 1.0};
inline std::array<double, 3> DefaultMaterialColour2{0.5, 0.5, 0.5};

// ---- Operations ------------------------------------------------------------------

// Start-up: MaterialCapacity 30 and every per-material array dimensioned
// for it, empty.
void InitMaterialTables();
// fresh: every array dimensioned anew at the capacity below (contents
// lost, no memory check). Otherwise the capacity becomes needed + 30 when
// needed passes it or when more than 60 slots would be spare; growing is
// refused (false, nothing changed) when (new - old) x 16,600 bytes pass the
// free memory less 4 MiB. Kept contents: materials 0..min(old, new).
bool EnsureMaterialCapacity(bool fresh, std::int32_t needed);
// Appends material MaterialCount + 1 of the kind (0 volume, 1 bitmap),
// named "Material" made unique among the materials before it, with the
// defaults of InitMaterialDefaults. When the table is full and cannot
// grow, queues the out-of-memory message, adds nothing and returns false.
bool AddMaterial(int kind);
// Every field and side array of the material to its default, the kind
// byte from kind, no thumbnail (all 0xFF), the bitmap channels cleared.
void InitMaterialDefaults(int material, int kind);
// Empties the table (a cleared scene) and shrinks it when it had grown.
void ClearMaterialTable();
// True when a layer of any slot of the object names the material; with
// anyShown, when any mesh or analytic object shown in the current object
// group (not a fire object) has such a layer, whatever the object given.
bool ObjectUsesMaterial(int material, int object, bool anyShown = false);
// Every per-material value of material `from` (name, thumbnail and icon
// included) into material `to`; both 0..MaterialCapacity (0 the work slot).
void CopyMaterialValues(int from, int to);
// Appends a copy of the material named as its source made unique; false
// when the table could not grow.
bool DuplicateMaterial(int material);
// Deletes material m: the materials above it move down one, with
// removeLayers every layer naming m goes first, and every layer naming a
// higher material is renumbered.
void DeleteMaterial(int material, bool removeLayers);
// Every layer of every object that names `from` names `to` instead.
void RemapMaterialReferences(int from, int to);
// Removes every layer of the object that names the material.
void RemoveMaterialFromObject(int object, int material);

}  // namespace hv
