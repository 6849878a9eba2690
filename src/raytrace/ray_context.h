// The per-thread ray record and the render-wide words the tracer reads.
//
// Every tracing routine takes the thread number first (1 = main thread,
// 2..RenderWorkerCount = workers; on the pool of core/parallel.h thread
// w + 1 is worker w) and writes its results into that thread's
// RayContext; no two threads ever share one. The words below the record are
// set on the main thread before the workers start and only read while they
// run, except the stop request, which any thread may raise.
//
// Contents: limits / render settings / object flags / ray record / stop
// request / shadow blocker cache
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/scene.h"
#include "platform/large_blocks.h"

namespace hv {

// ---- Limits ----------------------------------------------------------------

constexpr int MaxRenderThreads = 8;
// A ray's nearest distance before anything is hit.
constexpr double NoHitDistance = 2e13;

// ---- Render settings -------------------------------------------------------
// The render control owns the settings the user edits; it copies the ones
// the tracer reads into this word before a frame is prepared, so that the
// tracer never reaches above itself.
struct TraceSettings {
  // The image; the driver traces View.DrawRegion, which the projection
  // set-up makes Width x Height.
  std::int32_t Width = 640;
  std::int32_t Height = 480;
  std::uint8_t AntiAliasOn = 0;
  // -1: one traced pixel per 2 x 2 block; 1..4: the supersampling depth.
  std::int16_t AntiAliasDepth = 1;
  double AntiAliasThreshold = 0.08;
  // 0 progressive passes 8, 4, 2, 1; 1 one pass row by row.
  std::int16_t ScanMode = 0;
  std::int16_t ReflectionDepth = 1;
  std::int16_t TransparencyDepth = 5;
  std::uint8_t SoftShadowsOn = 1;
  std::uint8_t HighlightsOn = 1;
  // A dialog's preview render: one pass, no progress line.
  std::uint8_t PreviewRenderFlag = 0;
  // Field rendering of an animation render.
  std::int16_t FieldDominance = 0;
  std::int32_t RenderFieldCounter = 0;
  std::int32_t CurrentFrame = 0;
  std::int32_t RenderEndFrame = 0;
  std::uint8_t ShadowsOn = 1;
  std::uint8_t ReflectionOn = 1;
  std::uint8_t TransparencyOn = 1;
  std::uint8_t PhotonMapOn = 0;
  std::uint8_t PhotonIlluminationOn = 0;
  std::uint8_t CausticMapOn = 0;
  std::uint8_t LensFlaresOn = 0;
  std::uint8_t VolumetricLightOn = 0;
  std::uint8_t SmoothShadingOn = 1;
  std::uint8_t TexturesOn = 1;
  // Motion blur of an animation render: the in-between steps per frame.
  std::uint8_t MotionBlurActive = 0;
  std::int16_t MotionBlurSteps = 0;
  // The post effects.
  double DepthOfFieldDistance = 1000;
  double DepthOfFieldRange = 2.5;
  double SparkleThreshold = 0.8;
  std::int16_t SparkleSize = 40;
  // Set while a camera view is drawn into a viewport (no ray-traced frame).
  std::uint8_t RenderIntoViewportFlag = 0;
  // Cleared for the rest of a run when a worker cannot be started.
  std::uint8_t MultiThreadOn = 1;
};
inline TraceSettings Trace;

// Shadows, reflection, transparency, photon maps or lens flares: rays that
// do not start at the camera can reach objects the camera does not see.
inline bool SecondaryRaysNeeded() {
  return Trace.ShadowsOn || Trace.ReflectionOn || Trace.TransparencyOn || Trace.PhotonMapOn ||
         Trace.LensFlaresOn;
}

// ---- Object flags ----------------------------------------------------------

// 0 culled by the camera view, above 0 drawn (8 wholly inside the view
// cone, 16 crossing it). The camera-view set-up of the viewports writes it;
// the move into camera space raises culled objects around the view axis.
inline PerObject<std::int16_t> ObjectRenderFlag{};

// A traced mesh: a polygon mesh or NURBS patch tested by its facets.
inline bool IsTracedMesh(int object) {
  const int kind = ObjectKind[object];
  return (kind == KindMesh || kind == KindNurbsPatch) &&
         ObjectRecords[object].PointSpheresOn != 1;
}
inline bool IsShownInCurrentGroup(int object) {
  return ObjectShownInGroup[object][CurrentObjectGroup] != 0;
}

// Set while the particle dynamics cast their collision rays (world space,
// between frames): CastSecondaryRay then keeps the nearest distance the
// caller put into the context, skips the world-space face tree, tests only
// the shown particle reflectors, takes flat facet normals and asks no
// material about transparency. Set on the main thread before any worker
// casts and cleared after they have all ended.
inline std::uint8_t ParticleRayMode = 0;

// ---- Ray record ------------------------------------------------------------

// The clip lists of ClipPolygonPerThread (face_clip.h): nine corners can
// come out of five planes, carried values exist for the first eight.
struct ClipLists {
  std::array<double, 9> InX{}, InY{}, InZ{};
  std::array<double, 9> OutX{}, OutY{}, OutZ{};
  std::array<double, 9> ResultX{}, ResultY{}, ResultZ{};
  std::array<std::array<double, 3>, 8> NormalsIn{}, NormalsOut{};
  std::array<std::array<double, 2>, 8> UvIn{}, UvOut{};
  std::uint8_t EdgeMask = 0;
};

struct alignas(64) RayContext {
  // Nearest accepted hit of the current cast.
  Coords3 HitPoint{};
  Coords3 Normal{};  // not normalised; see FacingValue for the side
  double NearestDistance = NoHitDistance;
  // Sign only: negative when the front of the stored normal was met.
  double FacingValue = 0;
  std::int32_t HitFace = 0;
  std::int32_t HitObject = 0;
  std::int32_t HitFlag = 0;
  // The object the current ray leaves from.
  std::int32_t SkipObject = 0;
  // Face mailbox: a facet is tested once per ray although it is listed at
  // several tree nodes (ThreadFacetStamps holds the stamps; NextRayStamp).
  std::uint16_t RayStamp = 0;

  // Shadow rays.
  std::int32_t ShadowBlocked = 0;
  std::int32_t ShadowFilterRecorded = 0;
  double BlockerDistance = 0;
  // Set while a caller weighs the shadow by BlockerDistance (the sky dome's
  // feelers): the blocker must be the first the walk meets, so the world
  // tree's walk does not start at the last blocker's node.
  std::uint8_t BlockerDistanceWeighed = 0;
  std::int32_t RayLevel = 0;
  std::int32_t ShadowLight = 0;
  std::int32_t CausticShadowMask = 0;
  std::int32_t ShadowFilterCount = 0;

  // Tracing: the pixel, the colour results and the per-pixel values.
  double Row = 0;     // fractional while a pixel is supersampled
  double Column = 0;
  Coords3 Colour{};
  double HitHighlight = 0;
  double PrimaryHighlight = 0;
  double PixelDepth = 2147483647.0;
  std::int32_t PixelObject = 0;
  // 1 while a reflected ray is traced, 0 for a transmitted one.
  std::int32_t ReflectedRay = 0;
  // The fire rows of the thread's current VolumeIntervals list (the
  // surface row follows them).
  std::int32_t VolumeEntryCount = 0;
  std::int32_t SupersampleActive = 0;
  // Inside a supersampled pixel: GatherCached is set (-1) by a sample whose
  // photon gather stored its estimates; GatherReuse lets the later samples
  // copy them for a hit close by.
  std::int32_t GatherCached = 0;
  std::int32_t GatherReuse = 0;
  Coords3 GatherNormal{};
  Coords3 SkyNormal{};

  // Material results at the hit.
  Coords3 SurfaceColour{1, 1, 1};
  double Transparency = 0;
  double RefractionIndex = 1;
  double FresnelFactor = 0;
  double Reflection = 0;
  Coords3 HighlightColour{1, 1, 1};
  double HighlightExponent = 26;
  double ReflectionAmount = 0;
  double Gleam = 0;

  // Material work fields of the layers.
  double MapAlpha = 0;
  float LayerAlpha = 0, LayerEffectiveAlpha = 0;
  double LayerScale = 1;
  double TexelSizeA = 1, TexelSizeB = 1;
  Coords3 TexturePoint{};
  Coords3 RestNormal{};
  Coords3 BumpVector{};
  double DetailWeight = 1;
  double CornerWeight2 = 0, CornerWeight3 = 0;
  std::int32_t MaterialObject = 0;
  std::int32_t MaterialSlotInUse = 0;  // the group slot of the evaluation
  std::int32_t HitOnFacet = 0;
  std::int32_t HitOnParticleInstance = 0;
  std::int32_t ParticleDataPoint = 0;
  std::int32_t TexturePointReady = 0;
  std::int32_t BumpPresent = 0;
  std::int32_t AlphaMapUsed = 0;
  std::int32_t BitmapChannelUsed = 0;
  std::int32_t ColourMapUsed = 0;
  std::int32_t ReflectionMapUsed = 0;
  std::int32_t TransparencyMapUsed = 0;

  ClipLists Clip;
};

// The shading threads of a viewport draw (viewport/raster.h's
// RasterThreadMax): they light with contexts of their own, after the
// render's, so that a draw never writes a context a render worker uses.
constexpr int MaxViewportShadingThreads = 8;
// Threads 1..MaxRenderThreads of the render, then viewport shading thread
// t (1-based) at ViewportShadingContext(t); entry 0 is unused.
inline std::array<RayContext, MaxRenderThreads + 1 + MaxViewportShadingThreads> RayContexts;
constexpr int ViewportShadingContext(int thread) { return MaxRenderThreads + thread; }

// The facet mailboxes, one array per thread so that threads testing the
// same facets never write the same cache line; sized with the world tree
// when the frame's tree holds transparent facets, and empty otherwise
// (SpaceTreeMailboxes, face_trees.h).
// Stamps of 16 bits keep them small beside the facets: when a thread's
// stamp wraps, its mailboxes are cleared before the next ray. The arrays
// are cleared by writing them, before the trace: pages handed back instead
// would fault in one by one under the walks of every thread at once, which
// costs the trace more than the writes cost the set-up.
inline std::array<GeometryArray<std::uint16_t>, MaxRenderThreads + 1> ThreadFacetStamps;
inline std::uint16_t& FaceRayStamp(int facet, int thread) {
  return ThreadFacetStamps[static_cast<std::size_t>(thread)][static_cast<std::size_t>(facet)];
}
// Every mailbox of the thread empty and its stamp back to 0.
inline void ClearFacetStamps(int thread) {
  auto& stamps = ThreadFacetStamps[static_cast<std::size_t>(thread)];
  std::fill(stamps.begin(), stamps.end(), std::uint16_t{0});
  RayContexts[static_cast<std::size_t>(thread)].RayStamp = 0;
}
inline void NextRayStamp(int thread) {
  RayContext& c = RayContexts[static_cast<std::size_t>(thread)];
  if (++c.RayStamp != 0) return;
  auto& stamps = ThreadFacetStamps[static_cast<std::size_t>(thread)];
  std::fill(stamps.begin(), stamps.end(), std::uint16_t{0});
  c.RayStamp = 1;
}

// ---- Stop request ----------------------------------------------------------
// Raised by the tracer when a structure cannot get memory; the render
// control reads it beside the user's Esc and clears it before each render.
inline std::atomic<bool> TraceStopRequested{false};

// ---- Shadow blocker cache --------------------------------------------------
// The last object that blocked a shadow ray of each thread, recursion
// level and light; neighbouring pixels usually share it. Thread first, so
// that no two threads write the same cache line.
constexpr int ShadowCacheLevels = 10;
struct ShadowBlockerEntry {
  std::int16_t Object = 0;
  // The run of Node's list that held the facet (0 past 65535 runs): where
  // the next ray starts on that list.
  std::uint16_t Run = 0;
  std::int32_t Face = 0;  // the facet, for a mesh blocker
  std::int32_t Node = 0;  // the world-tree node it was listed at, for a facet found there
};
inline std::array<std::array<std::array<ShadowBlockerEntry, ObjectSlotCount>, ShadowCacheLevels + 1>,
                  MaxRenderThreads + 1>
    ShadowBlockerCache{};
inline void ClearShadowBlockerCache() {
  for (auto& thread : ShadowBlockerCache)
    for (auto& level : thread) level.fill(ShadowBlockerEntry{});
}

// Filter colours of the transparent surfaces the current shadow ray of a
// thread passed: [thread][entry 1..MaxShadowFilters].
constexpr int MaxShadowFilters = 10;
inline std::array<std::array<Coords3, MaxShadowFilters + 1>, MaxRenderThreads + 1> ShadowFilterList{};

}  // namespace hv
