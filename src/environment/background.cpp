// The background object, its defaults and its cloud layers.
#include "environment/background.h"

#include "core/scene.h"
#include "core/state_owners.h"
#include "environment/lights.h"
#include "environment/markers.h"

namespace hv {

namespace {

// The stops at 0 and 70 hold the same colour, so the range changes only between 70 and 100,
// towards the lighter 225, 225, 240.
constexpr ColorMap DefaultBackgroundColourMap =
    MakeColorMap({{0, 75, 75, 154}, {70, 75, 75, 154}, {100, 225, 225, 240}});

// Keys 0..n of the background object's track 3; -1 without a background.
int BackgroundKeyCount() {
  // BackgroundObject counts from 1 and 0 means none, so object 5 reads entry 4, while 0 becomes -1
  // and is turned away. The -1 result makes the callers' loops "key <= keys" run no times at all.
  const int index = BackgroundObject - 1;
  if (index < 0 || index > KeyObjectIndexMax) return -1;
  return KeyCount[3][std::size_t(index)];
}

// Returns a reference to the record field behind one value number, so the numbering here has to
// stay in step with KeyCloudLayers and CloudKeyValue. The default case serves CloudKeyScale (11)
// and would also take any number outside 0..11.
double& CloudKeyField(CloudLayerRecord& layer, int value) {
  switch (value) {
    case CloudKeyHeight: return layer.CloudHeight;
    case CloudKeyTransparency: return layer.CloudTransparency;
    case 2: return layer.CloudColour[0];
    case 3: return layer.CloudColour[1];
    case 4: return layer.CloudColour[2];
    case CloudKeyAmbient: return layer.CloudAmbient;
    case CloudKeyDensity: return layer.CloudDensity;
    case CloudKeyCrispness: return layer.CloudCrispness;
    case CloudKeyTurbulence: return layer.CloudTurbulence;
    case CloudKeyVelocity: return layer.CloudVelocity;
    case CloudKeyStep: return layer.CloudStep;
    default: return layer.CloudScale;
  }
}

}  // namespace

void SetBackgroundDefaults() {
  BackgroundValues& v = BackgroundSettings;
  BackgroundMode = 2;
  CloudsOn = 1;
  // Leaves layer 0 as the only existing layer. The records above it keep their old contents and
  // are not reset here.
  CloudLayerLast = 0;
  ResetCloudLayer(0);
  BackgroundGradientAngle = 0;
  v.ColourRangeMode = 1;
  BackgroundColourMap = DefaultBackgroundColourMap;
  BackgroundBitmapFile = "SUNSET.JPG";

  v.AtmosphereOn = 1;
  v.AtmosphereR = 0.05;
  v.AerialFogDensity = 0.15;
  v.FogShadeOn = 1;
  v.AerialFogGroundHeight = 0;
  v.AerialFogHeight = 6000;
  // The divisor must be a real: 230 / 255.0 gives about 0.902, whereas whole-number division would
  // give 0.
  v.HazeColour = {230 / 255.0, 230 / 255.0, 230 / 255.0};
  v.AtmosphereBOn = 1;
  v.AtmosphereROn = 1;
  v.AtmosphereB = 0.15;
  v.AtmosphereColourB = {0, 0, 1.0};
  v.AtmosphereColourR = {1.0, 0.5, 0};

  v.GroundFogOn = 0;
  v.GroundFogDensity = 0.5;
  v.GroundFogHeight = 150;
  v.GroundFogGroundHeightOn = 0;
  v.GroundFogGroundHeight = 100;
  v.GroundFogVolumeOn = 0;
  v.GroundFogRandom = 1.0;
  v.GroundFogDiffusion = 0.25;
  v.VolumeQuality = 0.7;
  v.VolumeScale = 0.25;
  v.VolumeIterations = 2;
  v.VolumeThinOut = 0.25;
  v.VolumeTurbulence = 0.1;
  v.GroundFogAnimationOn = 0;
  v.GroundFogAnimationMode = 0;
  v.GroundFogVelocity = 0.3;

  v.SunDistortion = 1;
  v.SunDistortionAngle = 0.25;
  v.SunDistortionFilter = 1.0;
  v.ColourRangeTexture = 0;
  v.ColourRangeTextureIterations = 4;
  v.ColourRangeTextureRandom = 1.0f;
  v.ColourRangeTextureScale = 0.33f;
  v.ColourRangeTextureSt = 0.15f;

  v.RainbowOn = 0;
  v.SecondRainbowOn = 0;
  v.RainbowIntensity = 0.2;
  v.SecondRainbowIntensity = 0.35;
  v.RainbowCaustic = 0.5;
  v.RainbowHeight = 55;

  v.PrecipitationOn = 0;
  v.PrecipitationType = 0;
  v.PrecipitationCount = 30000;
  v.PrecipitationVelocity = 0.35;
  v.PrecipitationIntensity = 0.7;
  v.PrecipitationT = 0.6;
  v.WindForce = 0.2;
  v.PrecipitationTurbulence = 0.1;

  // The flag is only tested here, not cleared, so it still holds after this call.
  if (!StarfieldBlockRead) {
    v.StarsOn = 0;
    static constexpr std::int32_t counts[StarClassCount] = {50000, 7500, 5000, 1000};
    for (int k = 0; k < StarClassCount; ++k) {
      StarClassRecord& star = StarClasses[std::size_t(k)];
      star.On = 1;
      star.Count = counts[k];
      star.Colour = {0.9, 0.9, 1.0};
      star.ColourDeviation = 0.15;
    }
    v.StarFieldMoving = 0;
    v.StarVelocity = 0.3;
    v.StarRandom = 1.0;
  }
  // Outside the test above, so the intensity returns to 1.0 even when the other star values are
  // kept.
  v.StarIntensity = 1.0;
  PrecipitationScale = 500;
  GridPlaneLevel = 0;
}

void ResetCloudLayer(int layer) {
  if (layer < 0 || layer >= CloudLayerMax) return;
  CloudLayerRecord& c = CloudLayers[std::size_t(layer)];
  // Starting from an empty record clears what the lines below do not set: the movement, turbulence
  // and stripe switches, the sort index and the drift.
  c = CloudLayerRecord{};
  const bool first = layer == 0;
  c.CloudSeed = first ? 0.86 : 1.0;
  c.CloudFrequency = first ? 0.7 : 1.0;
  c.CloudHeight = first ? 0.77 : 0.8;
  c.CloudTransparency = first ? 0.15 : 0.3;
  c.CloudColour = {1.0, 1.0, 1.0};
  c.CloudAmbient = first ? 0.3 : 0.5;
  c.CloudDensity = first ? 2.3 : 1.0;
  c.CloudCrispness = first ? 0.4 : 0.2;
  c.CloudTurbulence = first ? 0.15 : 0.4;
  c.CloudVelocity = 0.15;
  c.CloudDirection = -130;
  c.CloudStep = first ? 0.12 : 0.07;
  c.CloudScale = first ? 0.27 : 0.15;
  c.StripeWidth = 400;
  c.StripeLength = 30000;
  c.StripeX = 0;
  c.StripeZ = 25000;
}

void ResetCloudKey(int key, int layer) {
  if (layer < 0 || layer >= CloudLayerMax || key < 0) return;
  // In CloudKeyValue order: height 0.5, transparency 0, white as three 1.0 values, ambient 0.35,
  // and so on to scale 0.3. These differ from both presets of ResetCloudLayer.
  static constexpr double defaults[12] = {0.5, 0, 1.0, 1.0, 1.0, 0.35, 1.3, 0.2, 0.2, 0.15, 0.14, 0.3};
  for (int value = 0; value < 12; ++value) KeyCloudLayers(value, layer, key) = defaults[value];
}

void CopyCloudLayerToKeys(int layer) {
  if (layer < 0 || layer >= CloudLayerMax) return;
  const int keys = BackgroundKeyCount();
  CloudLayerRecord& record = CloudLayers[std::size_t(layer)];
  // The count is the number of the last key, hence "<=": with 0 the single key 0 is written, with
  // -1 nothing is.
  for (int key = 0; key <= keys; ++key)
    for (int value = 0; value < 12; ++value) KeyCloudLayers(value, layer, key) = CloudKeyField(record, value);
}

void DeleteCloudLayer(int layer) {
  // The last layer has nothing above it to move down. The check against CloudLayerMax keeps e + 1
  // within the array.
  if (layer < 0 || layer >= CloudLayerLast || CloudLayerLast >= CloudLayerMax) return;
  const int keys = BackgroundKeyCount();
  // Must run upwards, so that each layer is copied before it is overwritten. With CloudLayerLast 3
  // and layer 1 deleted, 2 goes to 1 and 3 to 2; layer 3 stays behind as a duplicate until the
  // caller lowers CloudLayerLast.
  for (int e = layer; e < CloudLayerLast; ++e) {
    for (int key = 0; key <= keys; ++key)
      for (int value = 0; value < 12; ++value) KeyCloudLayers(value, e, key) = KeyCloudLayers(value, e + 1, key);
    CloudLayers[std::size_t(e)] = CloudLayers[std::size_t(e + 1)];
  }
}

void ResetSkyMode() {
  SetSingleStopColorMap(BackgroundColourMap, 0, 0, 0);
  const int keys = BackgroundKeyCount();
  for (int key = 0; key <= keys; ++key) {
    KeyBackgroundBytes(0, key) = 1;
    for (int channel = 1; channel <= 3; ++channel) KeyBackgroundBytes(channel, key) = 0;
  }
  BackgroundMode = 1;
  // Goes with mode 1, as CloudsOn is 1 only for mode 2. The cloud layer records and their keys are
  // kept.
  CloudsOn = 0;
  BackgroundSettings.AtmosphereOn = 0;
  BackgroundSettings.GroundFogOn = 0;
  BackgroundSettings.RainbowOn = 0;
  BackgroundSettings.PrecipitationOn = 0;
}

int CreateBackgroundObject() {
  SetBackgroundDefaults();
  const int background = AppendMarkerObject(KindBackground, 1);
  // On failure BackgroundObject still holds its earlier value, as it is assigned only below.
  if (background == 0) return 0;
  ObjectName[background] = "BACKGRND";
  BackgroundObject = std::int16_t(background);
  ObjectPlaced(background);
  // The builder is null until the renderer sets it, so a background can be made before then
  // without building the tables.
  if (!CreateForFileRead && NoiseTableBuilder) NoiseTableBuilder();
  return background;
}

}  // namespace hv
