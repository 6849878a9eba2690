// Atmosphere preparation (atmosphere_prep.h).
#include "render/atmosphere_prep.h"

#include <algorithm>
#include <cmath>

#include "animation/evaluation.h"
#include "animation/interpolation.h"
#include "core/camera_angles.h"
#include "core/maths.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "raytrace/atmosphere.h"
#include "raytrace/background_shading.h"
#include "raytrace/face_clip.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_buffers.h"
#include "raytrace/render_lights.h"
#include "raytrace/volume_light.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "ui/gadget_host.h"

namespace hv {

namespace {

constexpr int BackgroundTrack = 3;

// BackgroundObject counts from 1 while the key tables count from 0, hence the - 1. The range test
// stands before the KeyCount read, so an object of 0, or one beyond the key tables, gives false
// without indexing outside them.
bool BackgroundHasKeys() {
  const int o = BackgroundObject;
  return o >= 1 && o - 1 <= KeyObjectIndexMax && KeyCount[BackgroundTrack][std::size_t(o - 1)] >= 1;
}

// The callable picks one number out of a scene key, so reals and cloud values share this blend.
// With values 2 and 6 around the frame and a T of 0.25 the result is 3. When both sides are the
// same key, its value is returned directly.
template <class Value>
double Keyed(int frame, double current, Value value) {
  if (!BackgroundHasKeys()) return current;
  const KeyPair k = SurroundingKeys(BackgroundTrack, BackgroundObject - 1, frame);
  const double a = value(ReadSceneKey(k.A)), b = value(ReadSceneKey(k.B));
  return k.A == k.B ? b : a + (b - a) * k.T;
}

}  // namespace

double KeyedBackgroundReal(int slot, int frame, double current) {
  return Keyed(frame, current, [slot](const SceneKey& k) {
    return k.BackgroundReals[std::size_t(std::clamp(slot, 0, 35))];
  });
}

// The value index is clamped to 0..11 but the layer is used as given, so callers must pass a valid
// one. PrepareAtmosphere stays below CloudLayerMax.
double KeyedCloudValue(int value, int layer, int frame, double current) {
  return Keyed(frame, current, [value, layer](const SceneKey& k) {
    return k.CloudLayers[std::size_t(std::clamp(value, 0, 11))][std::size_t(layer)];
  });
}

void PrepareAtmosphere() {
  GroundFogActive = AtmosphereActive = AirTintActive = 0;
  SkySunCount = 0;
  SkySunList.clear();
  SkySunPosition.clear();
  FogTravel = 0;
  FogLightingOn = 0;
  // Set before the background test below, so volumetric lights get their settings even in a render
  // without a background.
  VolumeLightShadowsOn = VolumetricShadowsOn;
  VolumeLightQuality = VolumetricQuality;
  OpenVolumetricConeMeshes();
  if (BackgroundShownForRender == 0) return;
  // The sky, the clouds and the fog read the noise tables from every thread.
  EnsureLatticeNoiseTables();
  const BackgroundValues& b = BackgroundSettings;
  // With fields the time axis is stretched by 2, so the sums up to CurrentFrame take twice as many
  // steps and each speed is halved.
  const double halfField = FieldRenderActive ? 2.0 : 1.0;
  if (BackgroundMode == 1 || BackgroundMode == 2) {
    for (int e = 1; e <= RenderLightCount; ++e) {
      const int light = RenderLightList[e];
      if (!LightRecords[light].LightIsSun || LightOnForRender[light] == 0) continue;
      SkySunList.push_back(static_cast<std::int16_t>(light));
      LightRecords[light].SunDiscCover = 0;
      LightRecords[light].SunDiscRays = 0;
      const Coords3& d = LightDirectionDisplay[light];
      const double s = CameraImageDistance * ParallelLightFarFactor;
      // A sun has only a direction, so it gets a point far back against its light. The entry has
      // the same index here as in SkySunList, so both lists must grow together.
      SkySunPosition.push_back({-d[0] * s, -d[1] * s, -d[2] * s});
    }
    SkySunCount = static_cast<std::int32_t>(SkySunList.size());
    if (b.GroundFogOn) {
      GroundFogActive = 1;
      // The travel is summed anew from frame 2 on each call, so it does not depend on which frames
      // were rendered before; at frame 1 it is 0.
      if (b.GroundFogAnimationOn)
        for (int i = 2; i <= CurrentFrame; ++i) {
          const double v = KeyedBackgroundReal(20, i, b.GroundFogVelocity) / FrameStepDivisor / halfField;
          // Maps a step velocity of 0.01 to a travel of 0.5 and one of 1 to 100, linearly between.
          FogTravel += (v - 0.01) / 0.99 * 99.5 + 0.5;
        }
    }
    if (b.AtmosphereOn) AtmosphereActive = 1;
    if (b.AtmosphereBOn || b.AtmosphereROn) AirTintActive = 1;
    FogLightingOn = b.FogShadeOn ? 1 : 0;
    const double d = b.GroundFogDiffusion;
    HazeTintShare = (1 - d) * 0.533;
    HazeDirectShare = (1 - d) * 0.467;
    if (b.FogShadeOn) {
      Coords3 sum{};
      for (int e = 1; e <= RenderLightCount; ++e) {
        const int light = RenderLightList[e];
        if (LightOnForRender[light] == 0) continue;
        const double w = LightMode[light] == 0 ? 0.5 : (LightMode[light] == 1 ? 1.0 : 0.0);
        for (int i = 0; i < 3; ++i) sum[i] += w * LightRecords[light].LightColour[i];
      }
      // The summed light is capped at 1 per component, so lights can dim the haze but not
      // overdrive it. With d 0.25, a haze component of 0.6 and full light the result is 0.25 +
      // 0.75 * 0.6 = 0.7.
      for (int i = 0; i < 3; ++i)
        HazeLitColour[i] = (d + (1 - d) * b.HazeColour[i]) * std::min(sum[i], 1.0);
    } else {
      HazeLitColour = {b.HazeColour[0], b.HazeColour[1], b.HazeColour[2]};
    }
    // Three corners of the image plane are enough: top left, top right and bottom left. Their
    // differences, divided by the pixel counts, give the change of direction per column and per
    // row.
    const double w = Trace.Width, h = Trace.Height, f = View.FocalFactor;
    const Coords3 c0 = WorldDirectionOf({-w / 2, h / 2, f});
    const Coords3 c1 = WorldDirectionOf({w / 2, h / 2, f});
    const Coords3 c3 = WorldDirectionOf({-w / 2, -h / 2, f});
    SkyCornerDirection = c0;
    for (int i = 0; i < 3; ++i) {
      SkyPixelStepX[i] = (c1[i] - c0[i]) / std::max(1.0, w);
      SkyPixelStepY[i] = (c3[i] - c0[i]) / std::max(1.0, h);
    }
  }
  if (BackgroundMode == 2) {
    const int last = std::clamp<int>(CloudLayerLast, 0, CloudLayerMax - 1);
    for (int j = 0; j <= last; ++j) {
      CloudLayerRecord& layer = CloudLayers[j];
      layer.CloudDrift = 0;
      if (!layer.CloudMovementOn) continue;
      for (int i = 2; i <= CurrentFrame; ++i)
        layer.CloudDrift += KeyedCloudValue(CloudKeyVelocity, j, i, layer.CloudVelocity) /
                            FrameStepDivisor / halfField;
    }
    // Only this copy of the heights is sorted, highest first; the layers stay where they are and
    // CloudSortIndex lists them in order. Heights 100, 300, 200 give the indices 1, 2, 0. Equal
    // heights keep their layer order, as only a strictly higher one moves up.
    std::array<double, CloudLayerMax> heights{};
    for (int j = 0; j <= last; ++j) {
      heights[j] = CloudLayers[j].CloudHeight;
      CloudLayers[j].CloudSortIndex = static_cast<std::int16_t>(j);
    }
    for (int end = last; end > 0; --end)
      for (int j = 0; j < end; ++j)
        if (heights[j + 1] > heights[j]) {
          std::swap(heights[j], heights[j + 1]);
          std::swap(CloudLayers[j].CloudSortIndex, CloudLayers[j + 1].CloudSortIndex);
        }
    // Halves the step until it is no larger than one pixel's share of the width, at most 8 times.
    // A width of 100 gives 7, since 1/64 is still above 1/100 and 1/128 is not. Previews stop at
    // 4.
    int n = 0;
    double step = 1;
    while (step > 1.0 / std::max(1, Trace.Width) && n < 8) step /= 2, ++n;
    if (PreviewRenderFlag) n = std::min(n, 4);
    SkyOctaves = static_cast<std::int16_t>(n);
  }
}

}  // namespace hv
