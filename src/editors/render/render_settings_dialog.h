// The render settings dialog: the render method, scan order, image size
// with its presets, fields, channels, the tracing switches and depths,
// anti-aliasing, the photon maps, the effects, volumetric light, depth of
// field and sparkles. Modal in the dialog host; every change takes effect
// at once and there is no cancel.
#pragma once

#include "ui/dialog_ids.h"

#include <array>
#include <cstdint>

namespace hv {

constexpr int RenderSettingsHelpContext = 47;
constexpr int RenderSettingsSection = 30;

struct RenderSizePreset {
  const char* Text;
  std::int16_t Width, Height;
};
extern const std::array<RenderSizePreset, 21> RenderSizePresets;
// The preset (1..21) matching RenderWidth x RenderHeight, 0 for none; kept
// between openings.
inline std::int16_t RenderPresetIndex = 0;
int FindRenderSizePreset();

// Commands of the dialog's gadgets.
enum RenderSettingsCommand : int {
  RsRayTracing = 3, RsPhotonMaps = 15, RsProgressive = 76, RsRowByRow = 77,
  RsWidth = 17, RsHeight = 20, RsFieldsWindow = 61, RsFieldsViewport = 63,
  RsAlpha = 44, RsDepth = 46, RsAnimationChannels = 47,
  RsShadows = 5, RsSoftShadows = 35, RsReflection = 6, RsReflectionDepth = 7,
  RsTransparency = 9, RsTransparencyDepth = 10, RsAntiAlias = 12, RsAntiAliasDepth = 13,
  RsAntiAliasThreshold = 14, RsPhotonDirect = 18, RsPhotonIllumination = 19,
  RsPhotonStatic = 36, RsPhotonGather = 29, RsCaustics = 21, RsCausticGather = 22,
  RsLensFlares = 58, RsParticles = 59, RsBones = 38, RsHalo = 11, RsTextures = 28,
  RsSmoothShading = 30, RsHighlights = 31, RsVolumetric = 70, RsVolumetricShadows = 64,
  RsVolumetricQuality = 75, RsDepthOfField = 40, RsFocusDistance = 42, RsFocusRange = 45,
  RsFocusFromActive = 41, RsFocusFollows = 1, RsFocusObject = 8,
  RsSparkle = 49, RsSparkleSize = 51, RsSparkleThreshold = 54, RsClose = 34,
};

void RunRenderSettingsDialog();
// Acts on one command as the dialog loop does (GadgetResultNumber holds a
// field's value, GadgetPressPart says how it came); false ends the dialog.
bool HandleRenderSettingsCommand(int command);
// A preset chosen in the size list (0 changes nothing).
void ChooseRenderSizePreset(int index);
// The photon gadgets follow PhotonMapOn, the sparkle gadgets HighlightsOn.
void UpdateRenderSettingsEnabling();
// The distance from the camera to the object, whole and at least 1.
double FocusDistanceTo(int object);

}  // namespace hv
