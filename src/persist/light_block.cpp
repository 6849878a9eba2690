// The light block of project files (project_blocks.h).
//
// The reader passes over the block once to learn the light's mode (which
// decides whether a merge takes the light and which defaults the new
// light gets) and reads it from its start a second time.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/camera_angles.h"
#include "environment/light_angles.h"
#include "core/numbers.h"
#include "environment/lights.h"
#include "persist/camera_block.h"
#include "persist/material_block.h"
#include "persist/persist_local.h"
#include "persist/project_blocks.h"
#include "persist/tagged_text.h"
#include "render/render_settings.h"

namespace hv {

namespace {

bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

// Colours of lights are three reals, each value x 255 rounded.
void WriteColourTag(const char* tag, const std::array<float, 3>& colour) {
  WriteTextLine(tag);
  WriteReal3Line(RoundToInt32(colour[0] * 255.0), RoundToInt32(colour[1] * 255.0), RoundToInt32(colour[2] * 255.0));
}
// Byte fractions (hundredths) are written as value / 100.
void WriteHundredthsTag(const char* tag, std::uint8_t value) { WriteRealTag(tag, value / 100.0); }

std::array<float, 3> ReadColourLine() {
  double r = 0, g = 0, b = 0;
  ReadReal3Line(r, g, b);
  return {float(r / 255), float(g / 255), float(b / 255)};
}
std::uint8_t ReadHundredthsLine() {
  return std::uint8_t(std::clamp<std::int32_t>(RoundToInt32(ReadRealLine() * 100.0), 0, 255));
}

// The light's maximum distance from the falloff of old files.
std::int32_t MaxDistanceFromDecrease(double d) {
  if (FileVersion < 3 && d > 0) d = (d - 1) * 0.061111111111111116 + 0.25;
  if (FileVersion < 7 && d > 0) d = std::min(100 / (d * d), double(WorldLimit));
  if (!(d == d)) d = 0;
  const double m = std::floor(std::clamp(d, -1.0e9, 1.0e9));
  if (m == 0) return 8000;
  return std::int32_t(std::max(2 * m, 5.0));
}

enum class Tag {
  Flag, Aim, FireChild, SkyDome, SkyDomeColours, ColourMap, Mode, Colour, SecondColour, HaloColour,
  NoShadowOn, NoShadow, NoPhotonMap, Caustics, CausticFactor, PhotonCount, PhotonEnergy,
  CausticEnergy, Volumetric, VolumetricShadows, VolumetricIntensity, Position, JointAngles,
  JointLimits, JointLock, Direction, SpotAxis, LightAxis, Lax, SuperAxes, Lsax, SpotRange,
  LightByte, StarRandomOn, SpotsOn, Bitmap, BitmapDistance, Decrease, MaxDistance, Contrast,
  SpotInterpolation, LensFlare, StarSeed, StarWidth, SpotsSeed, SpotsIntensity, LightRadius,
  HaloRadius, Feelers, HaloType, StarCount, StarIterations, RingType, SpotsType, StarSize,
  StarAngle, RingRadius, RingWidth, SpotsSize, SpotsCount, GlobalScale,
};

const std::unordered_map<std::string_view, Tag>& TagTable() {
  static const std::unordered_map<std::string_view, Tag> table = {
      {">HV_ON", Tag::Flag}, {">HR_ON", Tag::Flag}, {">FO_ON", Tag::Flag}, {">FOY_ON", Tag::Flag},
      {">FO", Tag::Aim}, {">LIGHT_ISFIRECHILD", Tag::FireChild}, {">LGT_SKYD", Tag::SkyDome},
      {">LGT_SDCR", Tag::SkyDomeColours}, {">LGT_CM", Tag::ColourMap}, {">LIGHT_MODE", Tag::Mode},
      {">LIGHT_COLOR", Tag::Colour}, {">LIGHT_SC", Tag::SecondColour}, {">HALO_COLOR", Tag::HaloColour},
      {">LIGHT_NOSHADOW_ON", Tag::NoShadowOn}, {">LGT_NS", Tag::NoShadow},
      {">LGT_NOPHMAP", Tag::NoPhotonMap}, {">LGT_PHMAPCAUST", Tag::Caustics},
      {">LGT_CAUSTPHFACTOR", Tag::CausticFactor}, {">LGT_GLPHNO", Tag::PhotonCount},
      {">LGT_PHENERGYCOR", Tag::PhotonEnergy}, {">LGT_CPHENERGYCOR", Tag::CausticEnergy},
      {">SPOT_VOLUMETRIC", Tag::Volumetric}, {">SPOT_VS", Tag::VolumetricShadows},
      {">SPOT_VIC", Tag::VolumetricIntensity}, {">LIGHT_POSITION", Tag::Position},
      {">KINEMATIC_ANGLES", Tag::JointAngles}, {">KINA", Tag::JointAngles},
      {">KINEMATIC_DF", Tag::JointLimits}, {">KINDF", Tag::JointLimits},
      {">KINEMATIC_LOCK", Tag::JointLock}, {">KINL", Tag::JointLock},
      {">LIGHT_DIRECTION", Tag::Direction}, {">SPOT_AXIS", Tag::SpotAxis},
      {">LIGHT_AXIS", Tag::LightAxis}, {">LAX", Tag::Lax}, {">LIGHT_SUPAXES", Tag::SuperAxes},
      {">LSAX", Tag::Lsax}, {">SPOT_RANGE", Tag::SpotRange},
      {">LIGHT_ISSUN_ON", Tag::LightByte}, {">LIGHT_MAP_ON", Tag::LightByte},
      {">LIGHT_BILINEAR_ON", Tag::LightByte}, {">LIGHT_PROJECTION_ON", Tag::LightByte},
      {">LIGHT_MAPTILE_ON", Tag::LightByte}, {">LIGHT_ISVISIBLE", Tag::LightByte},
      {">LIGHT_VISIBLEBEHINDOBJECT", Tag::LightByte}, {">LIGHT_STAR_ON", Tag::LightByte},
      {">LIGHT_RING_ON", Tag::LightByte}, {">LIGHT_STAR_RANDOM_ON", Tag::StarRandomOn},
      {">LIGHT_SPOTS_ON", Tag::SpotsOn}, {">LIGHT_BITMAP", Tag::Bitmap},
      {">LIGHT_BITMAPDISTANCE", Tag::BitmapDistance}, {">LIGHT_DECREASE", Tag::Decrease},
      {">LIGHT_MAXDIST", Tag::MaxDistance}, {">LGT_CT", Tag::Contrast},
      {">LIGHT_SPOTINTERPOLATION", Tag::SpotInterpolation},
      {">LIGHT_LENSFLARE_INTENSITY", Tag::LensFlare}, {">LIGHT_STAR_RANDOMSEED", Tag::StarSeed},
      {">LIGHT_STAR_WIDTH", Tag::StarWidth}, {">LIGHT_SPOTS_RANDOMSEED", Tag::SpotsSeed},
      {">LIGHT_SPOTS_INTENSITY", Tag::SpotsIntensity}, {">LIGHT_RADIUS", Tag::LightRadius},
      {">HALO_RADIUS", Tag::HaloRadius}, {">LIGHT_SHFEELER", Tag::Feelers},
      {">HALO_CTYP", Tag::HaloType}, {">LIGHT_STAR_NO", Tag::StarCount},
      {">LIGHT_STAR_ITERATION", Tag::StarIterations}, {">LIGHT_RING_CTYP", Tag::RingType},
      {">LIGHT_SPOTS_TYPE", Tag::SpotsType}, {">LIGHT_STAR_SIZE", Tag::StarSize},
      {">LIGHT_STAR_ANGLE", Tag::StarAngle}, {">LIGHT_RING_RADIUS", Tag::RingRadius},
      {">LIGHT_RING_WIDTH", Tag::RingWidth}, {">LIGHT_SPOTS_SIZE", Tag::SpotsSize},
      {">LIGHT_SPOTS_NO", Tag::SpotsCount}, {">LIGHT_GLOBALSCALE", Tag::GlobalScale},
  };
  return table;
}

// The byte that a flag tag of the light sets.
std::uint8_t* LightByteOf(const std::string& tag, LightRecord& light, ObjectRecord& record) {
  if (tag == ">HV_ON") return &record.HiddenInViewportRender;
  if (tag == ">HR_ON") return &record.HiddenInFinalRender;
  if (tag == ">FO_ON") return &record.AimOn;
  if (tag == ">FOY_ON") return &record.AimVerticalAxisOnly;
  if (tag == ">LIGHT_ISSUN_ON") return &light.LightIsSun;
  if (tag == ">LIGHT_MAP_ON") return &light.MapOn;
  if (tag == ">LIGHT_BILINEAR_ON") return &light.MapBilinear;
  if (tag == ">LIGHT_PROJECTION_ON") return &light.MapProjection;
  if (tag == ">LIGHT_MAPTILE_ON") return &light.MapTile;
  if (tag == ">LIGHT_ISVISIBLE") return &light.LightVisible;
  if (tag == ">LIGHT_VISIBLEBEHINDOBJECT") return &light.VisibleBehindObjects;
  if (tag == ">LIGHT_STAR_ON") return &light.StarOn;
  if (tag == ">LIGHT_RING_ON") return &light.RingOn;
  return nullptr;
}

// The spot's direction angles from its frame, and its direction vector.
void ReadSpotAngles(int light) { ReadLightAngles(light, 0); }

// Reads one tag of the second pass; false at the block's end.
bool ReadLightTag(int light, const std::string& tag) {
  const std::size_t o = std::size_t(light);
  LightRecord& l = LightRecords[o];
  ObjectRecord& record = ObjectRecords[o];
  const auto found = TagTable().find(tag);
  if (found == TagTable().end()) {
    if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) SkipTypedBlock(type);
    return true;
  }
  const bool spot = LightMode[o] == LightSpot;
  switch (found->second) {
    case Tag::Flag:
    case Tag::LightByte: *LightByteOf(tag, l, record) = 1; break;
    case Tag::Aim: record.AimTarget = MapLoadedObjectNumber(ReadIntLine()); break;
    case Tag::FireChild: record.IsFireChild = ReadByteLine(); break;
    case Tag::SkyDome: SkyDomeOn = ReadWordLine(); break;
    case Tag::SkyDomeColours: SkyDomeColourMode = ReadWordLine(); break;
    case Tag::ColourMap: ReadColorMapLines(ObjectColourMap[o], ObjectColourMapMaxStops); break;
    case Tag::Mode: {
      // The mode was taken in the first pass; another value here is not
      // one the light was made for.
      ReadIntLine();
      if (LightMode[o] == LightAmbient) AmbientLightLoaded = 255;
      break;
    }
    case Tag::Colour: l.LightColour = ReadColourLine(); break;
    case Tag::SecondColour: l.SecondColour = ReadColourLine(); break;
    case Tag::HaloColour: l.HaloColour = ReadColourLine(); break;
    case Tag::NoShadowOn: l.LightNoShadow = 1; break;
    case Tag::NoShadow: l.LightNoShadow = ReadByteLine(); break;
    case Tag::NoPhotonMap: l.LightNoPhotonMap = ReadByteLine(); break;
    case Tag::Caustics: l.PhotonCaustics = ReadByteLine(); break;
    case Tag::CausticFactor: l.CausticPhotonFactor = ReadByteLine(); break;
    case Tag::PhotonCount: l.PhotonNumber = ReadIntLine(); break;
    case Tag::PhotonEnergy: l.PhotonEnergyCorrection = float(ReadRealLine()); break;
    case Tag::CausticEnergy: l.CausticEnergyCorrection = float(ReadRealLine()); break;
    case Tag::Volumetric: l.VolumetricOn = ReadByteLine(); break;
    case Tag::VolumetricShadows: l.VolumetricShadows = ReadByteLine(); break;
    case Tag::VolumetricIntensity: l.VolumetricIntensity = float(ReadRealLine()); break;
    case Tag::Position: {
      double x = 0, y = 0, z = 0;
      ReadReal3Line(x, y, z);
      MoveLoadedObject(light, x, y, z);
      break;
    }
    case Tag::JointAngles: ReadJointAngleLine(light); break;
    case Tag::JointLimits: ReadJointLimitLines(light); break;
    case Tag::JointLock: ObjectKinLock[o] = ReadWordLine(); break;
    case Tag::Direction: {
      double a = 0, b = 0;
      ReadRealPairLine(a, b);
      LightObjectReals[o][LightAngle1] = a;
      LightObjectReals[o][LightAngle2] = b;
      SetLightDirection(light, a, b);
      break;
    }
    case Tag::SpotAxis:
      ReadAxisFramePoints(ObjectAxisFrame[o]);
      ReadSpotAngles(light);
      break;
    case Tag::LightAxis: ReadAxisFramePoints(ObjectAxisFrame[o]); break;
    case Tag::Lax:
      ReadAxisFrameLines(ObjectAxisFrame[o]);
      if (spot) ReadSpotAngles(light);
      break;
    case Tag::SuperAxes: ReadAxisFramePoints(ObjectOwnAxis[o]); break;
    case Tag::Lsax: ReadAxisFrameLines(ObjectOwnAxis[o]); break;
    case Tag::SpotRange: LightObjectReals[o][LightSpotRange] = ReadRealLine(); break;
    case Tag::StarRandomOn: l.StarRandomOn = 1; break;
    case Tag::SpotsOn: LightFlareSpots[o][FlareSpotsOn] = 1; break;
    case Tag::Bitmap: LightBitmapFile[o] = ReadTextLine(); break;
    case Tag::BitmapDistance: l.ImageDistance = ReadRealLine(); break;
    case Tag::Decrease: l.LightMaxDistance = MaxDistanceFromDecrease(ReadRealLine()); break;
    case Tag::MaxDistance: l.LightMaxDistance = ReadIntLine(); break;
    case Tag::Contrast: l.LightContrast = float(ReadRealLine()); break;
    case Tag::SpotInterpolation: l.SpotInterpolation = float(ReadRealLine()); break;
    case Tag::LensFlare: l.LensFlareIntensity = ReadHundredthsLine(); break;
    case Tag::StarSeed: l.StarSeed = ReadHundredthsLine(); break;
    case Tag::StarWidth: l.StarWidth = ReadHundredthsLine(); break;
    case Tag::SpotsSeed: LightFlareSpots[o][FlareSpotSeed] = ReadHundredthsLine(); break;
    case Tag::SpotsIntensity: LightFlareSpots[o][FlareSpotIntensity] = ReadHundredthsLine(); break;
    case Tag::LightRadius: l.LightRadius = std::max<std::int16_t>(ReadWordLine(), 1); break;
    case Tag::HaloRadius: l.HaloRadius = std::max<std::int16_t>(ReadWordLine(), 1); break;
    case Tag::Feelers: l.ShadowFeelers = ReadWordLine(); break;
    case Tag::HaloType: l.HaloColourType = ReadByteLine(); break;
    case Tag::StarCount: l.StarCount = ReadByteLine(); break;
    case Tag::StarIterations: l.StarIterations = ReadByteLine(); break;
    case Tag::RingType: l.RingColourType = ReadByteLine(); break;
    case Tag::SpotsType: l.FlareSpotType = ReadByteLine(); break;
    case Tag::StarSize: {
      std::int16_t size = ReadWordLine();
      if (FileVersion < 8) size = std::int16_t(std::max(size / 2, 1));
      l.StarSize = size;
      break;
    }
    case Tag::StarAngle: l.StarAngle = ReadWordLine(); break;
    case Tag::RingRadius: l.RingRadius = ReadWordLine(); break;
    case Tag::RingWidth: l.RingWidth = ReadWordLine(); break;
    case Tag::SpotsSize: l.FlareSpotSize = ReadWordLine(); break;
    case Tag::SpotsCount: LightFlareSpots[o][FlareSpotCount] = ReadByteLine(); break;
    case Tag::GlobalScale: l.GlobalScale = ReadRealLine(); break;
  }
  return true;
}

// The work at the block's end tag: old volumetric settings, the marker's
// size, and the tree row and base keys the file did not give.
void FinishLightBlock(int light) {
  const std::size_t o = std::size_t(light);
  LightRecord& l = LightRecords[o];
  const bool spot = LightMode[o] == LightSpot;
  if (FileVersion < 8 && spot && VolumetricLightOn) l.VolumetricOn = 1;
  if (FileVersion < 11.08) {
    l.VolumetricIntensity = float(VolumetricReflection);
    if (spot && VolumetricLightOn) l.VolumetricShadows = 1;
  }
  if (LightMode[o] == LightLamp || spot) ResizeLightMarker(light);
  FinishObjectBlock(light);
}

}  // namespace

// ---- Writing -----------------------------------------------------------------------

void WriteLightBlock(int mode, int object) {
  if (!ValidObject(object)) return;
  const std::size_t o = std::size_t(object);
  const LightRecord& l = LightRecords[o];
  const ObjectRecord& record = ObjectRecords[o];
  const int lightMode = LightMode[o];
  const bool ambient = lightMode == LightAmbient;
  const bool parallel = lightMode == LightParallel;
  const bool spot = lightMode == LightSpot;
  const bool placed = lightMode == LightLamp || spot;

  WriteIntTag(">LIGHT_MODE", lightMode);
  WriteColourTag(">LIGHT_COLOR", l.LightColour);
  WriteColourTag(">LIGHT_SC", l.SecondColour);
  WriteIntTag(">LIGHT_ISFIRECHILD", record.IsFireChild);
  if (!ambient) {
    WriteIntTag(">LGT_NOPHMAP", l.LightNoPhotonMap);
    WriteIntTag(">LGT_PHMAPCAUST", l.PhotonCaustics);
    WriteIntTag(">LGT_GLPHNO", l.PhotonNumber);
    WriteIntTag(">LGT_CAUSTPHFACTOR", l.CausticPhotonFactor);
    WriteRealTag(">LGT_PHENERGYCOR", l.PhotonEnergyCorrection);
    WriteRealTag(">LGT_CPHENERGYCOR", l.CausticEnergyCorrection);
  }
  WriteFlagTag(">HV_ON", record.HiddenInViewportRender != 0);
  WriteFlagTag(">HR_ON", record.HiddenInFinalRender != 0);
  WriteFlagTag(">FO_ON", record.AimOn != 0);
  WriteIntTag(">FO", MapObjectToSavedNumber(mode, record.AimTarget));
  WriteFlagTag(">FOY_ON", record.AimVerticalAxisOnly != 0);
  if (placed) {
    const Coords3& centre = ObjectCentre0[o];
    WriteTextLine(">LIGHT_POSITION");
    WriteReal3Line(centre[0], centre[1], centre[2]);
    WriteJointLines(object);
  }
  if (ambient) {
    WriteIntTag(">LGT_SKYD", SkyDomeOn);
    WriteIntTag(">LGT_SDCR", SkyDomeColourMode);
    WriteTextLine(">LGT_CM");
    WriteColorMapLines(ObjectColourMap[o]);
  }
  if (parallel) {
    WriteTextLine(">LIGHT_DIRECTION");
    WriteRealPairLine(LightObjectReals[o][LightAngle1], LightObjectReals[o][LightAngle2]);
    WriteFlagTag(">LIGHT_ISSUN_ON", l.LightIsSun != 0);
  }
  if (placed) {
    WriteTextLine(">LAX");
    WriteAxisFrameLines(ObjectAxisFrame0[o]);
    WriteTextLine(">LSAX");
    WriteAxisFrameLines(ObjectOwnAxis0[o]);
  }
  if (spot) {
    WriteRealTag(">SPOT_RANGE", LightObjectReals[o][LightSpotRange]);
    WriteRealTag(">LIGHT_SPOTINTERPOLATION", l.SpotInterpolation);
    WriteIntTag(">SPOT_VOLUMETRIC", l.VolumetricOn);
    WriteIntTag(">SPOT_VS", l.VolumetricShadows);
    WriteRealTag(">SPOT_VIC", l.VolumetricIntensity);
  }
  if (parallel || spot) {
    WriteFlagTag(">LIGHT_MAP_ON", l.MapOn != 0);
    WriteFlagTag(">LIGHT_BILINEAR_ON", l.MapBilinear != 0);
    WriteFlagTag(">LIGHT_PROJECTION_ON", l.MapProjection == 1);
    WriteFlagTag(">LIGHT_MAPTILE_ON", l.MapTile != 0);
    WriteTextLine(">LIGHT_BITMAP");
    WriteTextLine(LightBitmapFile[o]);
  }
  if (spot) WriteRealTag(">LIGHT_BITMAPDISTANCE", l.ImageDistance);
  WriteIntTag(">LGT_NS", l.LightNoShadow);
  WriteIntTag(">LIGHT_SHFEELER", l.ShadowFeelers);
  if (!parallel) WriteIntTag(">LIGHT_MAXDIST", l.LightMaxDistance);
  WriteRealTag(">LGT_CT", l.LightContrast);
  if (ambient) return;

  const auto& spots = LightFlareSpots[o];
  WriteFlagTag(">LIGHT_ISVISIBLE", l.LightVisible == 1);
  WriteFlagTag(">LIGHT_VISIBLEBEHINDOBJECT", l.VisibleBehindObjects == 1);
  WriteHundredthsTag(">LIGHT_LENSFLARE_INTENSITY", l.LensFlareIntensity);
  WriteIntTag(">LIGHT_RADIUS", l.LightRadius);
  WriteIntTag(">HALO_RADIUS", l.HaloRadius);
  WriteColourTag(">HALO_COLOR", l.HaloColour);
  WriteIntTag(">HALO_CTYP", l.HaloColourType);
  WriteFlagTag(">LIGHT_STAR_ON", l.StarOn == 1);
  WriteIntTag(">LIGHT_STAR_NO", l.StarCount);
  WriteIntTag(">LIGHT_STAR_ITERATION", l.StarIterations);
  WriteFlagTag(">LIGHT_STAR_RANDOM_ON", l.StarRandomOn == 1);
  WriteHundredthsTag(">LIGHT_STAR_RANDOMSEED", l.StarSeed);
  WriteIntTag(">LIGHT_STAR_SIZE", l.StarSize);
  WriteIntTag(">LIGHT_STAR_ANGLE", l.StarAngle);
  WriteHundredthsTag(">LIGHT_STAR_WIDTH", l.StarWidth);
  WriteFlagTag(">LIGHT_RING_ON", l.RingOn == 1);
  WriteIntTag(">LIGHT_RING_CTYP", l.RingColourType);
  WriteIntTag(">LIGHT_RING_RADIUS", l.RingRadius);
  WriteIntTag(">LIGHT_RING_WIDTH", l.RingWidth);
  WriteFlagTag(">LIGHT_SPOTS_ON", spots[FlareSpotsOn] == 1);
  WriteIntTag(">LIGHT_SPOTS_TYPE", l.FlareSpotType);
  WriteIntTag(">LIGHT_SPOTS_NO", spots[FlareSpotCount]);
  WriteHundredthsTag(">LIGHT_SPOTS_RANDOMSEED", spots[FlareSpotSeed]);
  WriteIntTag(">LIGHT_SPOTS_SIZE", l.FlareSpotSize);
  WriteHundredthsTag(">LIGHT_SPOTS_INTENSITY", spots[FlareSpotIntensity]);
  WriteRealTag(">LIGHT_GLOBALSCALE", l.GlobalScale);
}

// ---- Reading -------------------------------------------------------------------------

void ReadLightBlock() {
  const std::int64_t start = DataFileTell();
  // First pass: the mode and the tree pair.
  int mode = LightLamp;
  std::array<std::int16_t, 2> tree{-1, -1};
  for (;;) {
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    if (tag == ">END_OBJECT_LIGHT") break;
    if (tag == ">EOF") {
      DataFileSeek(at);
      break;
    }
    if (tag == ">LIGHT_MODE") {
      // A mode outside 0..3 names no light: the light stays a lamp.
      const std::int32_t value = ReadIntLine();
      if (value >= LightAmbient && value <= LightSpot) mode = value;
    } else if (tag == ">OTP" || tag == ">OBTREE_POSITION") {
      ReadWordPairLine(tree[0], tree[1]);
    } else if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) {
      SkipTypedBlock(type);
    }
  }
  if (!ReplaceScene && mode == LightAmbient && !MergeTakeAmbientLight) {
    SkippedAmbientTree = tree;
    return;
  }

  CreateForFileRead = 255;
  const int light = NewLightObject(mode);
  CreateForFileRead = 0;
  if (light == 0) FailFileRead();
  const std::size_t o = std::size_t(light);
  // The file's values go over those of a new light of its mode; it stays
  // hidden in the current group unless its group lines show it.
  SetLightDefaults(light, mode);
  SetNewLightDirection(light);
  ObjectShownInGroup[o][std::size_t(CurrentObjectGroup)] = 0;
  // A flag tag is written only when its flag is on, so a flag that a new
  // light has on (a parallel light's tiling) starts off here: otherwise a
  // light saved with it off would come back with it on.
  LightRecords[o].MapTile = 0;
  if (mode == LightAmbient) AmbientLightLoaded = 255;

  DataFileSeek(start);
  for (;;) {
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    if (tag == ">END_OBJECT_LIGHT") break;
    if (tag == ">EOF") {
      DataFileSeek(at);
      break;
    }
    if (ReadObjectFrameTag(light, tag)) continue;
    ReadLightTag(light, tag);
  }
  FinishLightBlock(light);
}

}  // namespace hv
