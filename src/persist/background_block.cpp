// The background and star-field blocks of project files
// (project_blocks.h).
//
// Contents: value tables / writing / old files / reading / star field
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/numbers.h"
#include "core/scene.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "persist/background_block.h"
#include "persist/material_block.h"
#include "persist/persist_local.h"
#include "persist/project_blocks.h"
#include "persist/tagged_text.h"

namespace hv {

namespace {

// ---- Value tables --------------------------------------------------------------

enum class Kind { FlagI16, FlagI32, Real, RealF, WholeI16, IntI16, IntI32, IntU8, Colour, Special };

// One row ties a file tag to a field of BackgroundSettings. The pointer is untyped, so kind alone
// picks the cast in WriteEnvironmentValue and ReadEnvironmentValue; a kind that does not fit the
// field's type would touch the wrong bytes.
struct ValueTag {
  const char* tag;
  Kind kind;
  void* value;
};

// The environment values in the order the writer puts them.
const std::vector<ValueTag>& EnvironmentTags() {
  // The rows keep addresses of fields in this one object and are built on the first call, so they
  // serve writer and reader alike and follow its current values.
  BackgroundValues& v = BackgroundSettings;
  // AtmosphereOn stands behind two tags: files up to version 8 switch it on through
  // ">BKG_ATMOSPHERE_ON", while for later ones the reader ignores that tag and uses
  // ">BKG_AFOG_ON".
  static const std::vector<ValueTag> tags = {
      {">BKG_ATMOSPHERE_ON", Kind::Special, &v.AtmosphereOn},
      {">BKG_ATMOSPHERE", Kind::Special, nullptr},
      {">BKG_AFOG_ON", Kind::FlagI16, &v.AtmosphereOn},
      {">BKG_FOGSHADEON", Kind::FlagI16, &v.FogShadeOn},
      {">BKG_AFOG_GH", Kind::Real, &v.AerialFogGroundHeight},
      {">BKG_AFOG_H", Kind::Real, &v.AerialFogHeight},
      {">BKG_AFOG_DENS", Kind::Special, &v.AerialFogDensity},
      {">BKG_HAZECOLOR", Kind::Special, &v.HazeColour},
      {">BKG_GFOG_DENS", Kind::Real, &v.GroundFogDensity},
      {">BKG_GFOG_ON", Kind::FlagI16, &v.GroundFogOn},
      {">BKG_GFOG_H", Kind::Real, &v.GroundFogHeight},
      {">BKG_GFOG_GHON", Kind::FlagI16, &v.GroundFogGroundHeightOn},
      {">BKG_GFOG_GH", Kind::Real, &v.GroundFogGroundHeight},
      {">BKG_GFOG_VOLON", Kind::FlagI16, &v.GroundFogVolumeOn},
      {">BKG_GFOG_RND", Kind::Real, &v.GroundFogRandom},
      {">BKG_GFOG_DIF", Kind::Real, &v.GroundFogDiffusion},
      {">BKG_GFOG_VOLQ", Kind::Real, &v.VolumeQuality},
      {">BKG_GFOG_VOLSCALE", Kind::Real, &v.VolumeScale},
      {">BKG_GFOG_VOLITERATE", Kind::WholeI16, &v.VolumeIterations},
      {">BKG_GFOG_VOLTHINOUT", Kind::Real, &v.VolumeThinOut},
      {">BKG_GFOG_VOLTURB", Kind::Real, &v.VolumeTurbulence},
      {">BKG_GFOG_ANIMON", Kind::FlagI16, &v.GroundFogAnimationOn},
      {">BKG_GFOG_ANIMMODE", Kind::IntI16, &v.GroundFogAnimationMode},
      {">BKG_GFOG_V", Kind::Real, &v.GroundFogVelocity},
      {">BKG_ATMOSFB_ON", Kind::FlagI16, &v.AtmosphereBOn},
      {">BKG_ATMOSFR_ON", Kind::FlagI16, &v.AtmosphereROn},
      {">BKG_ATMOSFB", Kind::Real, &v.AtmosphereB},
      {">BKG_ATMOSFR", Kind::Real, &v.AtmosphereR},
      {">BKG_ATMOSFCB", Kind::Colour, &v.AtmosphereColourB},
      {">BKG_ATMOSFCR", Kind::Colour, &v.AtmosphereColourR},
      {">BKG_COLRANGEMODE", Kind::IntI16, &v.ColourRangeMode},
      {">BKG_CRT", Kind::IntU8, &v.ColourRangeTexture},
      {">BKG_CRTIT", Kind::IntI32, &v.ColourRangeTextureIterations},
      {">BKG_CRTRND", Kind::RealF, &v.ColourRangeTextureRandom},
      {">BKG_CRTS", Kind::RealF, &v.ColourRangeTextureScale},
      {">BKG_CRTST", Kind::RealF, &v.ColourRangeTextureSt},
      {">BKG_SUNDISTORTION", Kind::IntI16, &v.SunDistortion},
      {">BKG_SUNDISTORTANGLE", Kind::Real, &v.SunDistortionAngle},
      {">BKG_SUNDISTORTFILTER", Kind::Real, &v.SunDistortionFilter},
      {">BKG_RAINBOW_ON", Kind::FlagI16, &v.RainbowOn},
      {">BKG_RAINBOW_IC", Kind::Real, &v.RainbowIntensity},
      {">BKG_RAINBOW_CAUSTIC", Kind::Real, &v.RainbowCaustic},
      {">BKG_RAINBOW_H", Kind::Real, &v.RainbowHeight},
      {">BKG_RAINBOW2_ON", Kind::FlagI16, &v.SecondRainbowOn},
      {">BKG_RAINBOW2_IC", Kind::Real, &v.SecondRainbowIntensity},
      {">BKG_PRECI_ON", Kind::FlagI32, &v.PrecipitationOn},
      {">BKG_PRECI_TYP", Kind::IntI32, &v.PrecipitationType},
      {">BKG_PRECI_NO", Kind::IntI32, &v.PrecipitationCount},
      {">BKG_PRECI_V", Kind::Real, &v.PrecipitationVelocity},
      {">BKG_PRECI_IC", Kind::Real, &v.PrecipitationIntensity},
      {">BKG_PRECI_T", Kind::Real, &v.PrecipitationT},
      {">BKG_PRECI_WF", Kind::Real, &v.WindForce},
      {">BKG_PRECI_TURB", Kind::Real, &v.PrecipitationTurbulence},
      {">BKG_SF_ON", Kind::FlagI16, &v.StarsOn},
      {">BKG_SF_RND", Kind::Real, &v.StarRandom},
      {">BKG_SF_MOVE_ON", Kind::FlagI16, &v.StarFieldMoving},
      {">BKG_SF_V", Kind::Real, &v.StarVelocity},
      {">BKG_SF_IC", Kind::Real, &v.StarIntensity},
  };
  return tags;
}

// The reals of a cloud layer, in the writer's order around the colour and
// the switches.
struct CloudReal {
  // A pointer to member instead of an address lets the same row work for whichever layer is being
  // written or read.
  const char* tag;
  double CloudLayerRecord::*value;
};
// Tags are compared exactly, so the small l in ">BKG_ClOUD_TRANS" is part of the format: with
// another spelling here, the value in existing files would no longer be found.
constexpr CloudReal CloudRealsBeforeColour[] = {
    {">BKG_CLOUD_RND", &CloudLayerRecord::CloudSeed},
    {">BKG_CLOUD_HEIGHT", &CloudLayerRecord::CloudHeight},
    {">BKG_ClOUD_TRANS", &CloudLayerRecord::CloudTransparency},
    {">BKG_CLOUD_CRISPNESS", &CloudLayerRecord::CloudCrispness},
    {">BKG_CLOUD_TURB", &CloudLayerRecord::CloudTurbulence},
    {">BKG_CLOUD_FREQUENCY", &CloudLayerRecord::CloudFrequency},
    {">BKG_CLOUD_DENSITY", &CloudLayerRecord::CloudDensity},
    {">BKG_CLOUD_AMBIENT", &CloudLayerRecord::CloudAmbient},
};
constexpr CloudReal CloudRealsAfterMovement[] = {
    {">BKG_CLOUD_DIRECTION", &CloudLayerRecord::CloudDirection},
    {">BKG_CLOUD_VELOCITY", &CloudLayerRecord::CloudVelocity},
    {">BKG_CLOUD_STEP", &CloudLayerRecord::CloudStep},
    {">BKG_CLOUD_VSC", &CloudLayerRecord::CloudScale},
};
constexpr CloudReal CloudRealsAfterStripes[] = {
    {">BKG_CLOUD_STW", &CloudLayerRecord::StripeWidth},
    {">BKG_CLOUD_STL", &CloudLayerRecord::StripeLength},
    {">BKG_CLOUD_STX", &CloudLayerRecord::StripeX},
    {">BKG_CLOUD_STZ", &CloudLayerRecord::StripeZ},
};
struct CloudFlag {
  const char* tag;
  std::int16_t CloudLayerRecord::*value;
};
// WriteCloudLayer picks these by position, 0 and 1 before the movement reals and 2 before the
// stripe reals, so a new switch must not be put in between. The reader searches by tag and does
// not depend on the order.
constexpr CloudFlag CloudFlags[] = {
    {">BKG_CLOUDMOVEMENT_ON", &CloudLayerRecord::CloudMovementOn},
    {">BKG_CLOUDMOVETURB_ON", &CloudLayerRecord::CloudMoveTurbulenceOn},
    {">BKG_CLOUD_STRIPES_ON", &CloudLayerRecord::CloudStripesOn},
};

// Fractions from 0 to 1 go out as whole steps of 255, so 0.2 is written as 51. Finer values are
// rounded: 0.25 becomes 64 and is read back as about 0.251.
void WriteColourTag(const char* tag, const std::array<double, 3>& colour) {
  WriteTextLine(tag);
  WriteReal3Line(RoundToInt32(colour[0] * 255.0), RoundToInt32(colour[1] * 255.0), RoundToInt32(colour[2] * 255.0));
}

// The inverse of WriteColourTag: 51 comes back as 0.2. Nothing is clamped, so a number above 255
// gives a fraction above 1.
std::array<double, 3> ReadColourLine() {
  double r = 0, g = 0, b = 0;
  ReadReal3Line(r, g, b);
  return {r / 255.0, g / 255.0, b / 255.0};
}

std::array<std::uint8_t, 3> ReadColourBytesLine() {
  std::int32_t r = 0, g = 0, b = 0;
  ReadInt3Line(r, g, b);
  // Without the clamp a number outside the byte range would wrap: 300 would turn into 44 instead
  // of 255.
  const auto byte = [](std::int32_t x) { return std::uint8_t(std::clamp(x, 0, 255)); };
  return {byte(r), byte(g), byte(b)};
}

// The opening line is what makes the reader move on to a new layer, so it has to come before the
// layer's values. Within the layer the reader goes by tag and takes the lines in any order.
void WriteCloudLayer(const CloudLayerRecord& layer) {
  WriteTextLine(">BEGIN_BKGCLOUDLAYER");
  for (const CloudReal& real : CloudRealsBeforeColour) WriteRealTag(real.tag, layer.*real.value);
  WriteColourTag(">BKG_CLOUD_COLOR", layer.CloudColour);
  WriteFlagTag(CloudFlags[0].tag, layer.*CloudFlags[0].value != 0);
  WriteFlagTag(CloudFlags[1].tag, layer.*CloudFlags[1].value != 0);
  for (const CloudReal& real : CloudRealsAfterMovement) WriteRealTag(real.tag, layer.*real.value);
  WriteFlagTag(CloudFlags[2].tag, layer.*CloudFlags[2].value != 0);
  for (const CloudReal& real : CloudRealsAfterStripes) WriteRealTag(real.tag, layer.*real.value);
  WriteTextLine(">END_BKGCLOUDLAYER");
}

void WriteEnvironmentValue(const ValueTag& entry) {
  const BackgroundValues& v = BackgroundSettings;
  switch (entry.kind) {
    case Kind::FlagI16: WriteFlagTag(entry.tag, *static_cast<std::int16_t*>(entry.value) != 0); break;
    case Kind::FlagI32: WriteFlagTag(entry.tag, *static_cast<std::int32_t*>(entry.value) != 0); break;
    case Kind::Real: WriteRealTag(entry.tag, *static_cast<double*>(entry.value)); break;
    case Kind::RealF: WriteRealTag(entry.tag, *static_cast<float*>(entry.value)); break;
    // WholeI16 differs from IntI16 just here: it goes out through the real writer, while
    // ReadEnvironmentValue reads both kinds as a word.
    case Kind::WholeI16: WriteRealTag(entry.tag, *static_cast<std::int16_t*>(entry.value)); break;
    case Kind::IntI16: WriteIntTag(entry.tag, *static_cast<std::int16_t*>(entry.value)); break;
    case Kind::IntI32: WriteIntTag(entry.tag, *static_cast<std::int32_t*>(entry.value)); break;
    case Kind::IntU8: WriteIntTag(entry.tag, *static_cast<std::uint8_t*>(entry.value)); break;
    case Kind::Colour: WriteColourTag(entry.tag, *static_cast<std::array<double, 3>*>(entry.value)); break;
    case Kind::Special: {
      // Special rows are told apart by their tag and do not use the value pointer, which is null
      // for ">BKG_ATMOSPHERE". A new Special row needs a branch here and in ReadEnvironmentValue;
      // without one it is passed over silently.
      const std::string_view tag = entry.tag;
      if (tag == ">BKG_ATMOSPHERE_ON") {
        WriteFlagTag(entry.tag, v.AtmosphereOn != 0);
      } else if (tag == ">BKG_ATMOSPHERE") {
        WriteTextLine(entry.tag);
        // From version 9 on the reader drops this pair and takes both numbers from their own tags,
        // ">BKG_ATMOSFR" and ">BKG_AFOG_DENS".
        WriteRealPairLine(v.AtmosphereR, v.AerialFogDensity);
      } else if (tag == ">BKG_AFOG_DENS") {
        WriteRealTag(entry.tag, v.AerialFogDensity);
      } else if (tag == ">BKG_HAZECOLOR") {
        WriteColourTag(entry.tag, v.HazeColour);
      }
      break;
    }
  }
}

}  // namespace

// ---- Writing ---------------------------------------------------------------------

namespace {

// The key block writes the keys of layers 0..CloudLayerLast whatever the
// mode, and the reader keeps only the keys of the layers it has read: the
// layers therefore go with a gradient or a picture too (readers take them
// by their tags in any mode), and a sky chosen later finds them again.
void WriteCloudLayers() {
  // The clamp keeps the index inside the array and makes sure that at least layer 0 is written,
  // even when CloudLayerLast is negative.
  const int last = std::clamp<int>(CloudLayerLast, 0, CloudLayerMax - 1);
  for (int layer = 0; layer <= last; ++layer) WriteCloudLayer(CloudLayers[std::size_t(layer)]);
}

}  // namespace

void WriteBackgroundBlock(int /*mode*/, int /*object*/) {
  WriteTextLine(">BKG_COLORMAP");
  WriteColorMapLines(BackgroundColourMap);
  // Modes 0 and 5 write their own tag and the cloud layers and are done; 1 and 2 go on to the
  // environment values and star classes. Any other mode leaves nothing but the colour map. Modes 3
  // and 4 come from old files, and ReadBackgroundBlock turns them into 1 at its end.
  switch (BackgroundMode) {
    case 0:
      WriteRealTag(">BKG_COLORRANGE", BackgroundGradientAngle);
      WriteCloudLayers();
      return;
    case 5:
      WriteTextLine(">BKG_BITMAP");
      WriteTextLine(BackgroundBitmapFile);
      WriteCloudLayers();
      return;
    case 1:
    case 2:
      break;
    default:
      return;
  }
  WriteTextLine(BackgroundMode == 1 ? ">BKG_SKY" : ">BKG_SKYCLOUDS");
  WriteCloudLayers();
  for (const ValueTag& entry : EnvironmentTags()) WriteEnvironmentValue(entry);
  for (int k = 0; k < StarClassCount; ++k) {
    const StarClassRecord& star = StarClasses[std::size_t(k)];
    // The class number goes first, because ReadStarClassTag gives the lines that follow to the
    // class named last. Classes that are off are written as well, which keeps their count and
    // colour.
    WriteIntTag(">BKG_SF_TYPE", k);
    WriteFlagTag(">BKG_SF_TON", star.On != 0);
    WriteIntTag(">BKG_SF_TNO", star.Count);
    WriteColourTag(">BKG_SF_TCOL", star.Colour);
    WriteRealTag(">BKG_SF_TCOLD", star.ColourDeviation);
  }
}

// ---- Old files ---------------------------------------------------------------------

void BuildLegacyBackgroundColorMap() {
  const auto& colours = LegacyBackgroundColours.Colours;
  // A ratio of 0 has no middle: it counts as 1, the even gradient.
  const int ratio = std::max<int>(LegacyBackgroundColours.Ratio, 1);
  // Positions run from 0 to 100, and a higher ratio pushes the middle colour towards the end: 1
  // puts it at 50, 2 at 75 and 5 at 90. The division is whole, so 3 gives 100 - 16 = 84.
  BackgroundColourMap = MakeColorMap({{0, colours[0][0], colours[0][1], colours[0][2]},
                                      {100 - 50 / ratio, colours[1][0], colours[1][1], colours[1][2]},
                                      {100, colours[2][0], colours[2][1], colours[2][2]}});
  // The old colours are bytes and the settings want fractions. The first colour serves as the
  // fog's, the last as that of the haze and of the R part of the atmosphere.
  for (int c = 0; c < 3; ++c) {
    LegacyFogColour[std::size_t(c)] = colours[0][std::size_t(c)] / 255.0;
    BackgroundSettings.HazeColour[std::size_t(c)] = colours[2][std::size_t(c)] / 255.0;
    BackgroundSettings.AtmosphereColourR[std::size_t(c)] = colours[2][std::size_t(c)] / 255.0;
  }
}

void ConvertLegacyBackgroundMode() {
  BackgroundValues& v = BackgroundSettings;
  // The old fog becomes a sky without clouds, stars or rainbows, in which the aerial fog carries
  // the look: the fog colour turns into the haze colour over a colour map with the single stop 0,
  // 0, 0.
  BackgroundMode = 1;
  CloudsOn = 0;
  v.StarsOn = 0;
  v.AtmosphereOn = 1;
  v.AtmosphereBOn = v.AtmosphereROn = v.FogShadeOn = 0;
  v.SunDistortion = 0;
  v.RainbowOn = v.SecondRainbowOn = 0;
  v.HazeColour = LegacyFogColour;
  SetSingleStopColorMap(BackgroundColourMap, 0, 0, 0);
  // A fog value of 0, as left when the file gave none, becomes 0.01.
  v.AerialFogDensity = std::clamp(LegacyFogValue, 0.01, 1.0);
  // The fog's lower edge lies one unit below its top, and the top is at the world limit. The keys
  // get the same two heights further down.
  v.AerialFogGroundHeight = WorldHalfLimit - 1;
  v.AerialFogHeight = WorldHalfLimit;
  // Object numbers count from 1 and the key tables from 0. Without a background object the index
  // is -1, and there are no keys to convert.
  const int index = BackgroundObject - 1;
  if (index < 0 || index > KeyObjectIndexMax) return;
  // The bound is inclusive, so key 0 is converted even when the count is 0.
  for (int key = 0; key <= KeyCount[3][std::size_t(index)]; ++key) {
    // Tracks 0 to 2 are copied to 3 to 5, and the originals stay as they were.
    for (int c = 0; c < 3; ++c) KeyBackgroundReals(3 + c, key) = KeyBackgroundReals(c, key);
    KeyBackgroundBytes(0, key) = 1;
    for (int c = 1; c <= 3; ++c) KeyBackgroundBytes(c, key) = 0;
    KeyBackgroundReals(19, key) = WorldHalfLimit - 1;
    KeyBackgroundReals(15, key) = WorldHalfLimit;
    // The clamp comes before the root, so the root cannot meet a negative number. Files before
    // 9.02 need the root to reach today's scale: 0.25 becomes 0.5, and the lower bound 0.01
    // becomes 0.1.
    double density = std::clamp(KeyBackgroundReals(9, key), 0.01, 1.0);
    if (FileVersion < 9.02) density = std::sqrt(density);
    KeyBackgroundReals(8, key) = density;
  }
}

// ---- Reading -------------------------------------------------------------------------

namespace {

// The map holds pointers into the table of EnvironmentTags and views of its tag literals. Both
// stay valid because that table is static and is not changed once built.
const std::unordered_map<std::string_view, const ValueTag*>& EnvironmentTagIndex() {
  static const std::unordered_map<std::string_view, const ValueTag*> index = [] {
    std::unordered_map<std::string_view, const ValueTag*> map;
    for (const ValueTag& entry : EnvironmentTags()) map[entry.tag] = &entry;
    return map;
  }();
  return index;
}

void ReadEnvironmentValue(const ValueTag& entry) {
  BackgroundValues& v = BackgroundSettings;
  const double version = FileVersion;
  switch (entry.kind) {
    // For a flag the tag alone means on, and no value is read. Nothing here can switch a flag off,
    // so ReadBackgroundBlock has to set the starting state before the first tag arrives.
    case Kind::FlagI16: *static_cast<std::int16_t*>(entry.value) = 1; break;
    case Kind::FlagI32: *static_cast<std::int32_t*>(entry.value) = 1; break;
    case Kind::Real: *static_cast<double*>(entry.value) = ReadRealLine(); break;
    case Kind::RealF: *static_cast<float*>(entry.value) = float(ReadRealLine()); break;
    case Kind::WholeI16:
    case Kind::IntI16: *static_cast<std::int16_t*>(entry.value) = ReadWordLine(); break;
    case Kind::IntI32: *static_cast<std::int32_t*>(entry.value) = ReadIntLine(); break;
    case Kind::IntU8: *static_cast<std::uint8_t*>(entry.value) = ReadByteLine(); break;
    case Kind::Colour: *static_cast<std::array<double, 3>*>(entry.value) = ReadColourLine(); break;
    case Kind::Special: {
      const std::string_view tag = entry.tag;
      if (tag == ">BKG_ATMOSPHERE_ON") {
        // In files up to version 8 this one switch stood for the fog and the R part of the
        // atmosphere together; later files have a tag for each.
        if (version <= 8) v.AtmosphereOn = v.AtmosphereROn = 1;
      } else if (tag == ">BKG_ATMOSPHERE") {
        double a = 0, b = 0;
        // The pair is read before the version is looked at, so its line is consumed even when the
        // numbers are dropped. The break below leaves the switch.
        ReadRealPairLine(a, b);
        if (version >= 9) break;
        v.AtmosphereR = std::max(a, 0.01);
        double density = std::max(b, 0.01);
        // Both divisions apply below version 8, by 20 in all: a density of 2 becomes 0.2, then
        // 0.1, and its root is about 0.316. In version 8 it is just halved, to 1. The floor of
        // 0.01 is applied again after each step.
        if (version < 8) density = std::max(density / 10, 0.01);
        if (version <= 8) density = std::max(density / 2, 0.01);
        v.AerialFogDensity = std::sqrt(density);
        v.AerialFogHeight = 2000;
      } else if (tag == ">BKG_AFOG_DENS") {
        double density = ReadRealLine();
        // Files before 9.02 need the root here too, so 0.25 is taken as 0.5; a negative density
        // counts as 0, since its root would not be a number.
        if (version < 9.02) density = std::sqrt(std::max(density, 0.0));
        v.AerialFogDensity = density;
      } else if (tag == ">BKG_HAZECOLOR") {
        v.HazeColour = ReadColourLine();
        // The haze colour stands in for the R colour in files that have no ">BKG_ATMOSFCR". The
        // writer puts that tag after this one, so a colour of its own wins; in the opposite order
        // it would be overwritten here.
        v.AtmosphereColourR = v.HazeColour;
      }
      break;
    }
  }
}

// Cloud-layer tags into layer CloudLayerLast; false for another tag.
bool ReadCloudTag(const std::string& tag) {
  CloudLayerRecord& layer = CloudLayers[std::size_t(std::clamp<int>(CloudLayerLast, 0, CloudLayerMax - 1))];
  // The parameter is generic because the three tables differ in length. True means that the tag
  // was found and its value line read, and the calls below then stop at the first table that
  // matches.
  const auto readReal = [&](const auto& reals) {
    for (const CloudReal& real : reals)
      if (tag == real.tag) {
        layer.*real.value = ReadRealLine();
        return true;
      }
    return false;
  };
  if (readReal(CloudRealsBeforeColour) || readReal(CloudRealsAfterMovement) || readReal(CloudRealsAfterStripes))
    return true;
  for (const CloudFlag& flag : CloudFlags)
    if (tag == flag.tag) {
      layer.*flag.value = 1;
      return true;
    }
  if (tag == ">BKG_CLOUD_COLOR") {
    layer.CloudColour = ReadColourLine();
    return true;
  }
  return false;
}

// The star class that the class tags fill; -1 after a class outside 0..3.
int g_starClass = -1;

bool ReadStarClassTag(const std::string& tag) {
  const bool valid = g_starClass >= 0 && g_starClass < StarClassCount;
  // The pointer is null when no valid class is open. The branches below still read their value
  // lines then, so a damaged class is passed over without harm to its neighbours.
  StarClassRecord* star = valid ? &StarClasses[std::size_t(g_starClass)] : nullptr;
  if (tag == ">BKG_SF_TYPE") {
    const std::int32_t k = ReadIntLine();
    g_starClass = k >= 0 && k < StarClassCount ? k : -1;
    // Naming a class switches it off until its ">BKG_SF_TON" arrives, which the writer puts right
    // after the number.
    if (g_starClass >= 0) StarClasses[std::size_t(g_starClass)].On = 0;
  } else if (tag == ">BKG_SF_TON") {
    if (star) star->On = 1;
  } else if (tag == ">BKG_SF_TNO") {
    const std::int32_t count = ReadIntLine();
    if (star) star->Count = count;
  } else if (tag == ">BKG_SF_TCOL") {
    const auto colour = ReadColourLine();
    if (star) star->Colour = colour;
  } else if (tag == ">BKG_SF_TCOLD") {
    const double deviation = ReadRealLine();
    if (star) star->ColourDeviation = deviation;
  } else {
    return false;
  }
  return true;
}

// The tags of the background itself and of old files; false for others.
bool ReadBackgroundTag(const std::string& tag, bool& firstLayer) {
  const double version = FileVersion;
  if (tag == ">BEGIN_BKGCLOUDLAYER") {
    // The first layer block fills the layer that CloudLayerLast already points to, and each later
    // one moves on by one: starting from 0, three blocks fill layers 0, 1 and 2. Once the last
    // place is taken, further blocks overwrite it.
    if (!firstLayer && CloudLayerLast < CloudLayerMax - 1) ++CloudLayerLast;
    CloudLayerLast = std::int16_t(std::clamp<int>(CloudLayerLast, 0, CloudLayerMax - 1));
    firstLayer = false;
    // The reset comes before the layer's own tags, so a value that the file leaves out does not
    // linger from an earlier scene.
    ResetCloudLayer(CloudLayerLast);
  } else if (tag == ">BKG_COLORMAP") {
    ReadColorMapLines(BackgroundColourMap, ColorMapMaxStops);
  } else if (tag == ">BKG_COLORRANGE") {
    BackgroundMode = 0;
    BackgroundGradientAngle = ReadRealLine();
  } else if (tag == ">BKG_SKY") {
    BackgroundMode = 1;
    CloudsOn = 0;
  } else if (tag == ">BKG_SKYCLOUDS") {
    BackgroundMode = 2;
    CloudsOn = 1;
    // Before version 8 this tag carried the values of its cloud layer itself. The third is the
    // opposite of today's transparency: 0.3 becomes 0.7.
    if (version < 8) {
      double random = 0, height = 0, third = 0;
      ReadReal3Line(random, height, third);
      CloudLayerRecord& layer = CloudLayers[std::size_t(std::clamp<int>(CloudLayerLast, 0, CloudLayerMax - 1))];
      layer.CloudSeed = random;
      layer.CloudHeight = height;
      layer.CloudTransparency = 1 - third;
    }
  } else if (tag == ">BKG_BITMAP") {
    BackgroundMode = 5;
    BackgroundBitmapFile = ReadTextLine();
  } else if (tag == ">BKG_FOGLINEAR") {
    // Modes 3 and 4 last until the end of the block, where ConvertLegacyBackgroundMode replaces
    // them.
    BackgroundMode = 3;
    LegacyFogValue = ReadRealLine();
  } else if (tag == ">BKG_FOGCLOUDS") {
    BackgroundMode = 4;
    if (version < 8) {
      double dropped = 0;
      // Before version 8 the line holds two numbers, and the fog value is the second.
      ReadRealPairLine(dropped, LegacyFogValue);
    } else {
      LegacyFogValue = ReadRealLine();
    }
  } else if (tag == ">BKG_FOGCOLOR") {
    LegacyFogColour = ReadColourLine();
  } else if (tag == ">BKG_COLORRATIO") {
    LegacyBackgroundColours.Ratio = ReadByteLine();
  } else if (tag == ">BKG_COLOR1") {
    LegacyBackgroundColours.Colours[0] = ReadColourBytesLine();
  } else if (tag == ">BKG_COLOR2") {
    auto& colours = LegacyBackgroundColours.Colours;
    if (version >= 4) {
      colours[1] = ReadColourBytesLine();
    } else {
      // The oldest files had two colours: the middle one is their mean.
      colours[2] = ReadColourBytesLine();
      for (int c = 0; c < 3; ++c)
        colours[1][std::size_t(c)] = std::uint8_t((colours[0][std::size_t(c)] + colours[2][std::size_t(c)]) / 2);
      // These files have no third colour whose tag would build the map, so it is built here.
      BuildLegacyBackgroundColorMap();
    }
  } else if (tag == ">BKG_COLOR3") {
    LegacyBackgroundColours.Colours[2] = ReadColourBytesLine();
    // The map is computed at this tag, so the ratio and the first two colours count only if they
    // came earlier in the file.
    BuildLegacyBackgroundColorMap();
  } else if (const auto found = EnvironmentTagIndex().find(tag); found != EnvironmentTagIndex().end()) {
    // A tag from the table is handled entirely here, and cloud and star tags are tried just when
    // the table does not know the tag.
    ReadEnvironmentValue(*found->second);
  } else if (!ReadCloudTag(tag) && !ReadStarClassTag(tag)) {
    return false;
  }
  return true;
}

}  // namespace

void ReadBackgroundBlock() {
  // When a file is merged into a scene without its background being asked for, the whole block is
  // stepped over and the present background stays untouched.
  if (!ReplaceScene && !MergeTakeBackground) {
    SkipObjectBlock(">END_OBJECT_BACKGROUND", SkippedBackgroundTree);
    return;
  }
  // A scene has one background, and its keys one set of value tracks: a
  // file with a second background block is damaged.
  if (BackgroundLoaded) FailFileRead();
  // The flag is raised just for the creation of the object and lowered before the result is
  // tested, so a failed creation does not leave it set.
  CreateForFileRead = 255;
  const int background = NewBackgroundObject();
  CreateForFileRead = 0;
  if (background == 0) FailFileRead();
  // The defaults have to be in place before the first tag, since the block stores just what it
  // finds. BackgroundLoaded then makes a second block in the same file fail.
  SetBackgroundDefaults();
  BackgroundLoaded = 255;
  // These default to on for a new scene; a file says when they are on.
  BackgroundValues& v = BackgroundSettings;
  v.AtmosphereOn = v.AtmosphereBOn = v.AtmosphereROn = v.FogShadeOn = 0;
  v.ColourRangeMode = 0;
  // The old-file values live outside this function, so they are cleared for each block; otherwise
  // fog or colours of an earlier file would enter the conversion below.
  LegacyBackgroundColours = LegacyBackgroundColourRecord{};
  LegacyFogValue = 0;
  LegacyFogColour = {};

  // Until the first ">BKG_SF_TYPE" no class is open, and star values that come before it are read
  // and dropped.
  g_starClass = -1;
  bool firstLayer = true;
  for (;;) {
    // The position before the tag is kept so that an early ">EOF" can be handed back: the caller
    // then meets it again and ends the file itself.
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    if (tag == ">END_OBJECT_BACKGROUND") break;
    if (tag == ">EOF") {
      DataFileSeek(at);
      break;
    }
    // The object's own frame tags are tried before those of the background. A line neither knows
    // is skipped with its whole block if it opens one, so that tags inside are not mistaken for
    // ours; otherwise it is ignored.
    if (ReadObjectFrameTag(background, tag)) continue;
    if (ReadBackgroundTag(tag, firstLayer)) continue;
    if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) SkipTypedBlock(type);
  }
  // The conversion waits for the end of the loop, because it needs the fog value, the fog colour
  // and the keys, wherever in the block they stood. It runs before the object is finished.
  if (BackgroundMode == 3 || BackgroundMode == 4) ConvertLegacyBackgroundMode();
  FinishObjectBlock(background);
  if (NoiseTableBuilder) NoiseTableBuilder();
}

// ---- Star field --------------------------------------------------------------------

void ReadStarfieldBlock() {
  BackgroundValues& v = BackgroundSettings;
  StarfieldBlockRead = 1;
  StarfieldFixPending = 255;
  // In a background preset the presence of this block switches the stars on; elsewhere StarsOn
  // keeps its value.
  if (ReadingBackgroundPreset) v.StarsOn = 1;
  // The file has a tag for a moving field but none for a still one, so the switch is cleared
  // first.
  v.StarFieldMoving = 0;
  int current = -1;
  // The switch for the colour deviation has no field in the class record. It is remembered here
  // per class until the value line comes.
  std::array<bool, StarClassCount> deviationOn{};
  for (;;) {
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    if (tag == ">END_OBJECT_STARFIELD") break;
    if (tag == ">EOF") {
      // As in ReadBackgroundBlock, the end mark is put back for the caller.
      DataFileSeek(at);
      break;
    }
    // Looked up again for every tag, because ">STARFIELD_TYPE" changes the current class. It is
    // null before the first class and after an invalid number, and the values are then read and
    // dropped.
    StarClassRecord* star = current >= 0 ? &StarClasses[std::size_t(current)] : nullptr;
    if (tag == ">STARFIELD_RANDOM") {
      v.StarRandom = ReadRealLine();
    } else if (tag == ">STARFIELD_MOVE_ON") {
      v.StarFieldMoving = 1;
    } else if (tag == ">STARFIELD_VELOCITY") {
      v.StarVelocity = ReadRealLine();
    } else if (tag == ">STARFIELD_TYPE") {
      const std::int32_t k = ReadIntLine();
      current = k >= 0 && k < StarClassCount ? k : -1;
      if (current >= 0) {
        // A class named again starts afresh: it is off, and its deviation switch is forgotten.
        StarClasses[std::size_t(current)].On = 0;
        deviationOn[std::size_t(current)] = false;
      }
    } else if (tag == ">STARFIELD_TYPE_ON") {
      if (star) star->On = 1;
    } else if (tag == ">STARFIELD_NO") {
      const std::int32_t count = ReadIntLine();
      if (star) star->Count = count;
    } else if (tag == ">STARFIELD_COLOR") {
      const auto colour = ReadColourLine();
      if (star) star->Colour = colour;
    } else if (tag == ">STARFIELD_COLDISTRACT_ON") {
      if (star) deviationOn[std::size_t(current)] = true;
    } else if (tag == ">STARFIELD_COLDISTRACT") {
      const double deviation = ReadRealLine();
      // The value counts only when the class's ">STARFIELD_COLDISTRACT_ON" came before it; a value
      // without the switch is stored as 0, which takes the place of a separate off state.
      if (star) star->ColourDeviation = deviationOn[std::size_t(current)] ? deviation : 0;
    } else if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) {
      SkipTypedBlock(type);
    }
  }
}

}  // namespace hv
