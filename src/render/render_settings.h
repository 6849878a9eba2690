// The render settings: the values that steer the ray tracer, the render
// drivers and the image channels. They live for the whole run as plain
// globals, are edited by the render-settings dialog, and travel with the
// project in its settings block (persist/settings_block.h), whose order
// the list below follows. Initial values are the start-up defaults.
//
// Switches hold 0 (off) or 1 (on).
//
// Contents: image / tracing / channels / photon maps / volumetric light /
// depth of field / post effects / animation render / limits and ranges
#pragma once

#include <cstdint>
#include <string>

#include "core/particle_systems.h"

namespace hv {

// ---- Image -------------------------------------------------------------------

inline std::int16_t RenderWidth = 640;   // ">RESOLUTION"
inline std::int16_t RenderHeight = 480;
// 0 progressive passes with block sizes 8, 4, 2, 1; 1 one pass row by row.
inline std::int16_t RenderScanMode = 0;  // ">PROSCAN"

// ---- Tracing -----------------------------------------------------------------

inline std::int16_t ShadowsOn = 1;          // ">SHADOW_ON"
inline std::int16_t SoftShadowsOn = 1;      // ">SOFTSHADOW_ON" area lights
inline std::int16_t ReflectionOn = 1;       // ">REFLECTION_ON"
inline std::int16_t ReflectionDepth = 1;    // ">REFLECTION_DEPTH" nested reflections
inline std::int16_t TransparencyOn = 1;     // ">TRANSPARENT_ON" (and refraction)
inline std::int16_t TransparencyDepth = 5;  // ">TRANSPARENT_DEPTH"
inline std::int16_t AntiAliasOn = 0;        // ">ANTIALIAS_ON"
// -1 one traced pixel per 2 x 2 block (coarse preview); 1..4 the adaptive
// sub-sampling depth; never 0.
inline std::int16_t AntiAliasDepth = 1;         // ">ANTIALIAS_DEPTH"
inline double AntiAliasThreshold = 0.08;        // ">ANTIALIAS_THRESHOLD"

// ---- Video fields and channels -----------------------------------------------

inline std::int16_t FieldsInRenderWindowOn = 0;  // ">RFIELDF"
inline std::int16_t FieldsInViewportOn = 0;      // ">RFIELDSC"
// 0 or 1: which rows the first field of a frame renders.
inline std::int16_t FieldDominance = 0;          // ">FIELDDOM"
inline std::int32_t AlphaChannelOn = 0;          // ">RALPHACH"
inline std::int32_t DepthChannelOn = 0;          // ">RDEPTHCH"
// Animations keep the alpha and depth channels in their frame files too.
inline std::int32_t AnimationChannelsOn = 0;     // ">RANMCH"

// ---- Photon maps ---------------------------------------------------------------

inline std::int16_t PhotonMapOn = 0;             // ">ISPHOTONMAP"
inline std::int16_t PhotonMapStatic = 0;         // ">ISPHMAPSTAT" kept over the frames
inline std::int16_t PhotonIlluminationOn = 0;    // ">PHMAPILLUM"
inline std::int16_t CausticMapOn = 0;            // ">ISPHMAPCAUSTIC"
inline std::int32_t PhotonGatherCount = 400;     // ">PHMAPPOOLNO"
inline std::int32_t CausticGatherCount = 120;    // ">CPHMAPPOOLNO"

// ---- Volumetric light ----------------------------------------------------------

inline std::int16_t VolumetricLightOn = 1;       // ">VOLUMETRICSPOTLIGHT_ON"
inline std::int16_t VolumetricShadowsOn = 0;     // ">VSS"
inline std::int16_t VolumetricQuality = 80;      // ">VSQ" 1..100 in the dialog
// Holds the value of an old file's ">VOLUMETRICSPOTLIGHT_REFLECTION".
inline double VolumetricReflection = 0.5;

// ---- Depth of field ------------------------------------------------------------

inline std::int16_t DepthOfFieldOn = 0;          // ">DEPTH_OF_FOCUS_ON"
// Focus distance, written as a whole number (the default camera sets both).
inline double DepthOfField = 1000;               // ">DEPTH_OF_FOCUS"
inline double DepthOfFieldRange = 2.5;           // ">DEPTH_OF_FOCUS_RANGE"
// The focus follows DepthOfFieldObject frame by frame.
inline std::int16_t DepthOfFieldAnim = 0;        // ">DEPTH_OF_FOCUS_ANIM_ON"
// The object kept in focus (">DEPTH_OF_FOCUS_OBJECT"), 0 for none.
inline std::int16_t DepthOfFieldObject = 0;

// ---- Post effects and shading --------------------------------------------------

inline std::int16_t SparkleOn = 0;               // ">SPARKLE_ON"
inline std::int16_t SparkleSize = 40;            // ">SPARKLE_HEIGHT"
inline double SparkleThreshold = 0.8;            // ">SPARKLE_THRESHOLD"
inline std::int16_t LensFlaresOn = 1;            // ">LENSREFLECTION_ON"
// ParticleSystemOn (">PARTICLESYSTEM_ON") is the particle systems' own
// (core/particle_systems.h).
inline std::int16_t SmoothShadingOn = 1;         // ">OBINTERPOL_ON"
inline std::int16_t HighlightsOn = 1;            // ">OBSHINE_ON"
inline std::int16_t TexturesOn = 1;              // ">OBTEXTURE_ON"
inline std::int16_t ObjectHaloOn = 1;            // ">OBJECT_HALO_ON"
inline std::int16_t RenderBonesOn = 0;           // ">RENDERBONE_ON"
// Background image of the 2-D profile editor.
inline std::string ExtrudeBitmap = "test.tga";   // ">EXTRUDE_BITMAP"

// ---- Animation render ------------------------------------------------------------

inline std::int32_t RenderStartFrame = 1;        // ">ANM_START_FRAME"
inline std::int32_t RenderEndFrame = 1;          // ">ANM_END_FRAME"
inline std::int16_t MotionBlurOn = 0;            // ">ANM_MOTIONBLUR_ON"
inline std::int16_t MotionBlurFrames = 5;        // ">ANM_MOTIONBLUR_FRAMES"
inline std::int16_t MotionBlurSteps = 0;         // ">ANM_MOTIONBLUR_INBETWEENS"

// ---- Limits and ranges -----------------------------------------------------------
// The ranges of the render-settings dialog. Values read from files are held
// to those that size buffers, bound recursion, index the motion-blur tables
// or divide.

constexpr int MaxImageWidth = 12000;
constexpr int MaxImageHeight = 12000;
constexpr int MinImageSide = 32;
constexpr int MaxTraceDepth = 25;        // reflection and transparency
constexpr int MaxAntiAliasDepth = 4;
constexpr int MinGatherCount = 5;
constexpr int MaxGatherCount = 5000;
constexpr int MaxMotionBlurFrames = 10;  // the blur ring holds 0..55
constexpr int MaxMotionBlurSteps = 5;

// The preview render and the JPG quality of saved images (the settings
// file keeps them).
inline std::int16_t PreviewQuality = 2;         // ">PREVQUAL"
inline std::int16_t PreviewResolution = 0;      // ">PREVRES"
inline std::int16_t AutoPreview = 1;            // ">AUTOPREVIEW"
inline std::int16_t JpgQuality = 10;            // ">JPG_COMPRESSION"

}  // namespace hv
