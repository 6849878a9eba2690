// The light block of project files (project_blocks.h): one table of its
// tags in their written order, each with the light modes that write it.
//
// The reader passes over the block once to learn the light's mode (which
// decides whether a merge takes the light and which defaults the new
// light gets) and reads it from its start a second time.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/camera_angles.h"
#include "environment/light_angles.h"
#include "core/numbers.h"
#include "environment/lights.h"
#include "persist/block_fields.h"
#include "persist/camera_block.h"
#include "persist/material_block.h"
#include "persist/object_block.h"
#include "persist/persist_local.h"
#include "persist/project_blocks.h"
#include "persist/tagged_text.h"
#include "render/render_settings.h"

namespace hv {

namespace {

bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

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

using Context = BlockFieldContext;

// The first pass looks for the mode before the light is made.
constexpr const char* ModeTag = ">LIGHT_MODE";

std::size_t O(const Context& c) { return std::size_t(c.record); }
LightRecord& L(const Context& c) { return LightRecords[O(c)]; }
ObjectRecord& R(const Context& c) { return ObjectRecords[O(c)]; }
int ModeOf(const Context& c) { return LightMode[O(c)]; }

bool Ambient(const Context& c) { return ModeOf(c) == LightAmbient; }
bool NotAmbient(const Context& c) { return !Ambient(c); }
bool Parallel(const Context& c) { return ModeOf(c) == LightParallel; }
bool NotParallel(const Context& c) { return !Parallel(c); }
bool Spot(const Context& c) { return ModeOf(c) == LightSpot; }
bool Placed(const Context& c) { return ModeOf(c) == LightLamp || Spot(c); }
bool ParallelOrSpot(const Context& c) { return Parallel(c) || Spot(c); }

BlockField Value(const char* tag, BlockField::Lines write, BlockField::Lines read) {
  return {tag, std::move(write), std::move(read), nullptr, nullptr};
}

BlockField Switch(const char* tag, BlockField::Test on, BlockField::Lines set) {
  return {tag, nullptr, std::move(set), std::move(on), nullptr};
}

// A switch byte of the light record, on when 1 (or, with anyValue, when not
// 0).
BlockField LightSwitch(const char* tag, std::uint8_t LightRecord::*flag, bool anyValue = false) {
  return Switch(
      tag, [flag, anyValue](const Context& c) { return anyValue ? L(c).*flag != 0 : L(c).*flag == 1; },
      [flag](const Context& c) { L(c).*flag = 1; });
}

BlockField ObjectSwitch(const char* tag, std::uint8_t ObjectRecord::*flag) {
  return Switch(
      tag, [flag](const Context& c) { return R(c).*flag != 0; }, [flag](const Context& c) { R(c).*flag = 1; });
}

// Bytes of the light record.
BlockField Byte(const char* tag, std::uint8_t LightRecord::*field) {
  return Value(
      tag, [field](const Context& c) { WriteIntLine(L(c).*field); },
      [field](const Context& c) { L(c).*field = ReadByteLine(); });
}

// 16-bit values of the light record, with an optional rule for the value
// read.
BlockField Word(const char* tag, std::int16_t LightRecord::*field,
                std::int16_t (*rule)(std::int16_t) = nullptr) {
  return Value(
      tag, [field](const Context& c) { WriteIntLine(L(c).*field); },
      [field, rule](const Context& c) {
        const std::int16_t value = ReadWordLine();
        L(c).*field = rule != nullptr ? rule(value) : value;
      });
}

std::int16_t AtLeastOne(std::int16_t value) { return std::max<std::int16_t>(value, 1); }

// Single-precision values, widened for writing.
BlockField Single(const char* tag, float LightRecord::*field) {
  return Value(
      tag, [field](const Context& c) { WriteRealLine(L(c).*field); },
      [field](const Context& c) { L(c).*field = float(ReadRealLine()); });
}

BlockField Double(const char* tag, double LightRecord::*field) {
  return Value(
      tag, [field](const Context& c) { WriteRealLine(L(c).*field); },
      [field](const Context& c) { L(c).*field = ReadRealLine(); });
}

// Colours of lights are three reals, each value x 255 rounded.
BlockField Colour(const char* tag, std::array<float, 3> LightRecord::*field) {
  return Value(
      tag,
      [field](const Context& c) {
        const auto& colour = L(c).*field;
        WriteReal3Line(RoundToInt32(colour[0] * 255.0), RoundToInt32(colour[1] * 255.0),
                       RoundToInt32(colour[2] * 255.0));
      },
      [field](const Context& c) { L(c).*field = ReadColourLine(); });
}

// Byte fractions (hundredths) are written as value / 100.
BlockField Hundredths(const char* tag, std::uint8_t LightRecord::*field) {
  return Value(
      tag, [field](const Context& c) { WriteRealLine(L(c).*field / 100.0); },
      [field](const Context& c) { L(c).*field = ReadHundredthsLine(); });
}

BlockField SpotsHundredths(const char* tag, int slot) {
  return Value(
      tag, [slot](const Context& c) { WriteRealLine(LightFlareSpots[O(c)][std::size_t(slot)] / 100.0); },
      [slot](const Context& c) { LightFlareSpots[O(c)][std::size_t(slot)] = ReadHundredthsLine(); });
}

// The spot's direction angles from its frame, and its direction vector.
void ReadSpotAngles(const Context& c) { ReadLightAngles(c.record, 0); }

std::vector<BlockField> MakeFields() {
  std::vector<BlockField> f;
  const auto when = [&f](BlockField::Test test, std::initializer_list<BlockField> fields) {
    for (const BlockField& field : fields) f.push_back(WrittenWhen(field, test));
  };
  // The mode was taken in the first pass; another value here is not one
  // the light was made for.
  f.push_back(Value(ModeTag, [](const Context& c) { WriteIntLine(ModeOf(c)); },
                    [](const Context& c) {
                      ReadIntLine();
                      if (Ambient(c)) AmbientLightLoaded = 255;
                    }));
  f.push_back(Colour(">LIGHT_COLOR", &LightRecord::LightColour));
  f.push_back(Colour(">LIGHT_SC", &LightRecord::SecondColour));
  f.push_back(Value(">LIGHT_ISFIRECHILD", [](const Context& c) { WriteIntLine(R(c).IsFireChild); },
                    [](const Context& c) { R(c).IsFireChild = ReadByteLine(); }));
  when(NotAmbient, {
      Byte(">LGT_NOPHMAP", &LightRecord::LightNoPhotonMap),
      Byte(">LGT_PHMAPCAUST", &LightRecord::PhotonCaustics),
      Value(">LGT_GLPHNO", [](const Context& c) { WriteIntLine(L(c).PhotonNumber); },
            [](const Context& c) { L(c).PhotonNumber = ReadIntLine(); }),
      Byte(">LGT_CAUSTPHFACTOR", &LightRecord::CausticPhotonFactor),
      Single(">LGT_PHENERGYCOR", &LightRecord::PhotonEnergyCorrection),
      Single(">LGT_CPHENERGYCOR", &LightRecord::CausticEnergyCorrection),
  });
  f.push_back(ObjectSwitch(">HV_ON", &ObjectRecord::HiddenInViewportRender));
  f.push_back(ObjectSwitch(">HR_ON", &ObjectRecord::HiddenInFinalRender));
  f.push_back(ObjectSwitch(">FO_ON", &ObjectRecord::AimOn));
  f.push_back(Value(">FO", [](const Context& c) { WriteIntLine(MapObjectToSavedNumber(c.mode, R(c).AimTarget)); },
                    [](const Context& c) { R(c).AimTarget = MapLoadedObjectNumber(ReadIntLine()); }));
  f.push_back(ObjectSwitch(">FOY_ON", &ObjectRecord::AimVerticalAxisOnly));
  when(Placed, {
      Value(">LIGHT_POSITION",
            [](const Context& c) {
              const Coords3& centre = ObjectCentre0[O(c)];
              WriteReal3Line(centre[0], centre[1], centre[2]);
            },
            [](const Context& c) {
              double x = 0, y = 0, z = 0;
              ReadReal3Line(x, y, z);
              MoveLoadedObject(c.record, x, y, z);
            }),
      // ">KINA", ">KINDF" and ">KINL", read by their own fields below.
      BlockField{nullptr, [](const Context& c) { WriteJointLines(c.record); }, nullptr, nullptr, nullptr},
  });
  when(Ambient, {
      Value(">LGT_SKYD", [](const Context&) { WriteIntLine(SkyDomeOn); },
            [](const Context&) { SkyDomeOn = ReadWordLine(); }),
      Value(">LGT_SDCR", [](const Context&) { WriteIntLine(SkyDomeColourMode); },
            [](const Context&) { SkyDomeColourMode = ReadWordLine(); }),
      Value(">LGT_CM", [](const Context& c) { WriteColorMapLines(ObjectColourMap[O(c)]); },
            [](const Context& c) { ReadColorMapLines(ObjectColourMap[O(c)], ObjectColourMapMaxStops); }),
  });
  when(Parallel, {
      Value(">LIGHT_DIRECTION",
            [](const Context& c) {
              WriteRealPairLine(LightObjectReals[O(c)][LightAngle1], LightObjectReals[O(c)][LightAngle2]);
            },
            [](const Context& c) {
              double a = 0, b = 0;
              ReadRealPairLine(a, b);
              LightObjectReals[O(c)][LightAngle1] = a;
              LightObjectReals[O(c)][LightAngle2] = b;
              SetLightDirection(c.record, a, b);
            }),
      LightSwitch(">LIGHT_ISSUN_ON", &LightRecord::LightIsSun, true),
  });
  when(Placed, {
      Value(">LAX", [](const Context& c) { WriteAxisFrameLines(ObjectAxisFrame0[O(c)]); },
            [](const Context& c) {
              ReadAxisFrameLines(ObjectAxisFrame[O(c)]);
              if (Spot(c)) ReadSpotAngles(c);
            }),
      Value(">LSAX", [](const Context& c) { WriteAxisFrameLines(ObjectOwnAxis0[O(c)]); },
            [](const Context& c) { ReadAxisFrameLines(ObjectOwnAxis[O(c)]); }),
  });
  when(Spot, {
      Value(">SPOT_RANGE", [](const Context& c) { WriteRealLine(LightObjectReals[O(c)][LightSpotRange]); },
            [](const Context& c) { LightObjectReals[O(c)][LightSpotRange] = ReadRealLine(); }),
      Single(">LIGHT_SPOTINTERPOLATION", &LightRecord::SpotInterpolation),
      Byte(">SPOT_VOLUMETRIC", &LightRecord::VolumetricOn),
      Byte(">SPOT_VS", &LightRecord::VolumetricShadows),
      Single(">SPOT_VIC", &LightRecord::VolumetricIntensity),
  });
  when(ParallelOrSpot, {
      LightSwitch(">LIGHT_MAP_ON", &LightRecord::MapOn, true),
      LightSwitch(">LIGHT_BILINEAR_ON", &LightRecord::MapBilinear, true),
      LightSwitch(">LIGHT_PROJECTION_ON", &LightRecord::MapProjection),
      LightSwitch(">LIGHT_MAPTILE_ON", &LightRecord::MapTile, true),
      Value(">LIGHT_BITMAP", [](const Context& c) { WriteTextLine(LightBitmapFile[O(c)]); },
            [](const Context& c) { LightBitmapFile[O(c)] = ReadTextLine(); }),
  });
  when(Spot, {Double(">LIGHT_BITMAPDISTANCE", &LightRecord::ImageDistance)});
  f.push_back(Byte(">LGT_NS", &LightRecord::LightNoShadow));
  f.push_back(Word(">LIGHT_SHFEELER", &LightRecord::ShadowFeelers));
  when(NotParallel, {Value(">LIGHT_MAXDIST", [](const Context& c) { WriteIntLine(L(c).LightMaxDistance); },
                           [](const Context& c) { L(c).LightMaxDistance = ReadIntLine(); })});
  f.push_back(Single(">LGT_CT", &LightRecord::LightContrast));
  // The visible effects: none for the ambient light.
  when(NotAmbient, {
      LightSwitch(">LIGHT_ISVISIBLE", &LightRecord::LightVisible),
      LightSwitch(">LIGHT_VISIBLEBEHINDOBJECT", &LightRecord::VisibleBehindObjects),
      Hundredths(">LIGHT_LENSFLARE_INTENSITY", &LightRecord::LensFlareIntensity),
      Word(">LIGHT_RADIUS", &LightRecord::LightRadius, AtLeastOne),
      Word(">HALO_RADIUS", &LightRecord::HaloRadius, AtLeastOne),
      Colour(">HALO_COLOR", &LightRecord::HaloColour),
      Byte(">HALO_CTYP", &LightRecord::HaloColourType),
      LightSwitch(">LIGHT_STAR_ON", &LightRecord::StarOn),
      Byte(">LIGHT_STAR_NO", &LightRecord::StarCount),
      Byte(">LIGHT_STAR_ITERATION", &LightRecord::StarIterations),
      Switch(
          ">LIGHT_STAR_RANDOM_ON", [](const Context& c) { return L(c).StarRandomOn == 1; },
          [](const Context& c) { L(c).StarRandomOn = 1; }),
      Hundredths(">LIGHT_STAR_RANDOMSEED", &LightRecord::StarSeed),
      Value(">LIGHT_STAR_SIZE", [](const Context& c) { WriteIntLine(L(c).StarSize); },
            [](const Context& c) {
              std::int16_t size = ReadWordLine();
              if (FileVersion < 8) size = std::int16_t(std::max(size / 2, 1));
              L(c).StarSize = size;
            }),
      Word(">LIGHT_STAR_ANGLE", &LightRecord::StarAngle),
      Hundredths(">LIGHT_STAR_WIDTH", &LightRecord::StarWidth),
      LightSwitch(">LIGHT_RING_ON", &LightRecord::RingOn),
      Byte(">LIGHT_RING_CTYP", &LightRecord::RingColourType),
      Word(">LIGHT_RING_RADIUS", &LightRecord::RingRadius),
      Word(">LIGHT_RING_WIDTH", &LightRecord::RingWidth),
      Switch(
          ">LIGHT_SPOTS_ON", [](const Context& c) { return LightFlareSpots[O(c)][FlareSpotsOn] == 1; },
          [](const Context& c) { LightFlareSpots[O(c)][FlareSpotsOn] = 1; }),
      Byte(">LIGHT_SPOTS_TYPE", &LightRecord::FlareSpotType),
      Value(">LIGHT_SPOTS_NO", [](const Context& c) { WriteIntLine(LightFlareSpots[O(c)][FlareSpotCount]); },
            [](const Context& c) { LightFlareSpots[O(c)][FlareSpotCount] = ReadByteLine(); }),
      SpotsHundredths(">LIGHT_SPOTS_RANDOMSEED", FlareSpotSeed),
      Word(">LIGHT_SPOTS_SIZE", &LightRecord::FlareSpotSize),
      SpotsHundredths(">LIGHT_SPOTS_INTENSITY", FlareSpotIntensity),
      Double(">LIGHT_GLOBALSCALE", &LightRecord::GlobalScale),
  });

  // Read only: the joint lines of every placed light, and the names and
  // layouts of older files.
  const auto angles = [](const Context& c) { ReadJointAngleLine(c.record); };
  const auto limits = [](const Context& c) { ReadJointLimitLines(c.record); };
  const auto lock = [](const Context& c) { ObjectKinLock[O(c)] = ReadWordLine(); };
  f.push_back(ReadOnlyField(">KINA", angles));
  f.push_back(ReadOnlyField(">KINEMATIC_ANGLES", angles));
  f.push_back(ReadOnlyField(">KINDF", limits));
  f.push_back(ReadOnlyField(">KINEMATIC_DF", limits));
  f.push_back(ReadOnlyField(">KINL", lock));
  f.push_back(ReadOnlyField(">KINEMATIC_LOCK", lock));
  f.push_back(ReadOnlyField(">LIGHT_NOSHADOW_ON", [](const Context& c) { L(c).LightNoShadow = 1; }));
  f.push_back(ReadOnlyField(">SPOT_AXIS", [](const Context& c) {
    ReadAxisFramePoints(ObjectAxisFrame[O(c)]);
    ReadSpotAngles(c);
  }));
  f.push_back(ReadOnlyField(">LIGHT_AXIS", [](const Context& c) { ReadAxisFramePoints(ObjectAxisFrame[O(c)]); }));
  f.push_back(ReadOnlyField(">LIGHT_SUPAXES", [](const Context& c) { ReadAxisFramePoints(ObjectOwnAxis[O(c)]); }));
  f.push_back(ReadOnlyField(">LIGHT_DECREASE", [](const Context& c) {
    L(c).LightMaxDistance = MaxDistanceFromDecrease(ReadRealLine());
  }));
  return f;
}

const BlockFieldTable& Fields() {
  static const BlockFieldTable table(MakeFields());
  return table;
}

// Reads one tag of the second pass.
void ReadLightTag(int light, const std::string& tag) {
  if (Fields().Read(tag, {0, light})) return;
  if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) SkipTypedBlock(type);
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
  Fields().Write({mode, object});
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
    if (tag == ModeTag) {
      // A mode outside 0..3 names no light: the light stays a lamp.
      const std::int32_t value = ReadIntLine();
      if (value >= LightAmbient && value <= LightSpot) mode = value;
    } else if (tag == TreePositionTag || tag == OlderTreePositionTag) {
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
