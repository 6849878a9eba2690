// The render settings the tracer reads, copied into its Trace word before
// each frame (render_control.h).
#include "animation/evaluation.h"
#include "raytrace/photon_shooting.h"
#include "raytrace/ray_context.h"
#include "render/render_buffers_control.h"
#include "render/render_control.h"
#include "render/render_settings.h"
#include "ui/gadget_host.h"

namespace hv {

// Takes the settings by value, so a later change reaches these fields only at the next call. Most
// switches are compared with zero, which makes any nonzero setting count as on.
void CopyRenderSettingsToTrace() {
  Trace.Width = RenderWidth;
  Trace.Height = RenderHeight;
  Trace.AntiAliasOn = AntiAliasOn != 0;
  // A depth of 0 becomes 1, while -1, the coarse preview, passes unchanged.
  Trace.AntiAliasDepth = AntiAliasDepth == 0 ? 1 : AntiAliasDepth;
  Trace.AntiAliasThreshold = AntiAliasThreshold;
  Trace.ScanMode = RenderScanMode;
  Trace.ReflectionDepth = ReflectionDepth;
  Trace.TransparencyDepth = TransparencyDepth;
  Trace.SoftShadowsOn = SoftShadowsOn != 0;
  Trace.HighlightsOn = HighlightsOn != 0;
  Trace.PreviewRenderFlag = PreviewRenderFlag;
  Trace.FieldDominance = FieldDominance;
  // The frame number is a copy too, so the call has to follow each change of CurrentFrame.
  Trace.CurrentFrame = CurrentFrame;
  Trace.RenderEndFrame = RenderEndFrame;
  Trace.ShadowsOn = ShadowsOn != 0;
  Trace.ReflectionOn = ReflectionOn != 0;
  Trace.TransparencyOn = TransparencyOn != 0;
  Trace.PhotonMapOn = PhotonMapOn != 0;
  Trace.PhotonIlluminationOn = PhotonIlluminationOn != 0;
  Trace.CausticMapOn = CausticMapOn != 0;
  // The two gather counts go to variables outside Trace.
  PhotonGatherCountSetting = PhotonGatherCount;
  CausticGatherCountSetting = CausticGatherCount;
  Trace.LensFlaresOn = LensFlaresOn != 0;
  Trace.VolumetricLightOn = VolumetricLightOn != 0;
  Trace.SmoothShadingOn = SmoothShadingOn != 0;
  Trace.TexturesOn = TexturesOn != 0;
  // Blur needs a running animation render, so a single image leaves it inactive even with the
  // setting on.
  Trace.MotionBlurActive = AnimationRenderRunning != 0 && MotionBlurOn != 0;
  Trace.MotionBlurSteps = MotionBlurSteps;
  Trace.DepthOfFieldDistance = DepthOfField;
  Trace.DepthOfFieldRange = DepthOfFieldRange;
  Trace.SparkleThreshold = SparkleThreshold;
  Trace.SparkleSize = SparkleSize;
}

}  // namespace hv
