// The animation-key block (key_block.h): writer and reader, with the key
// layouts of older files.
//
// Contents: shared helpers / writer / reader state / reader
#include "persist/key_block.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

#include "animation/evaluation.h"
#include "animation/key_conversion.h"
#include "animation/keys.h"
#include "core/numbers.h"
#include "core/scene.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "persist/camera_block.h"
#include "persist/project_blocks.h"
#include "persist/tagged_text.h"

namespace hv {

namespace {

// ---- Shared helpers ------------------------------------------------------------

constexpr int ObjectMapEntries = 10;      // key colour maps of objects and lights
constexpr int BackgroundMapEntries = 30;  // the background's key colour map
constexpr int LastCloudLayerIndex = 9;
constexpr int GroupValueMax = 30;         // group slots 0..30

std::uint8_t ToByte(std::int32_t value) { return std::uint8_t(std::clamp(value, 0, 255)); }

std::uint32_t PackColour(std::int32_t r, std::int32_t g, std::int32_t b) {
  return std::uint32_t(ToByte(r)) | std::uint32_t(ToByte(g)) << 8 | std::uint32_t(ToByte(b)) << 16;
}

void WritePackedColour(std::uint32_t colour) {
  WriteInt3Line(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255);
}

// Three components x 255, each rounded to a whole number.
void WriteTimes255(const char* tag, double r, double g, double b) {
  WriteTextLine(tag);
  WriteReal3Line(RoundToInt32(r * 255), RoundToInt32(g * 255), RoundToInt32(b * 255));
}

// A colour map of 4-byte entries (position, red, green, blue; the first
// position byte is the entry count): the count, then per entry its colour,
// every entry after the first preceded by its position / 100.
void WriteColourMap(const char* tag, const std::uint8_t* entries, int capacity) {
  WriteTextLine(tag);
  const int count = std::min<int>(entries[0], capacity);
  for (int e = 0; e < count; ++e) {
    const std::uint8_t* entry = entries + 4 * e;
    if (e == 0)
      WriteIntLine(count);
    else
      WriteRealLine(entry[0] * 0.01);
    WriteInt3Line(entry[1], entry[2], entry[3]);
  }
}

// The reader's side; a count line that is missing (the writer writes none
// for an empty map) is taken as 0 and the tag in its place is left for the
// tag loop.
void ReadColourMap(std::uint8_t* entries, int capacity) {
  const std::int64_t at = DataFileTell();
  if (IsTagLine(ReadLineView())) {
    DataFileSeek(at);
    entries[0] = 0;
    return;
  }
  DataFileSeek(at);
  const int count = std::clamp(ReadIntLine(), 0, capacity);
  entries[0] = std::uint8_t(count);
  for (int e = 0; e < count; ++e) {
    std::uint8_t* entry = entries + 4 * e;
    if (e > 0) entry[0] = ToByte(RoundToInt32(ReadRealLine() * 100));
    std::int32_t r = 0, g = 0, b = 0;
    ReadInt3Line(r, g, b);
    entry[1] = ToByte(r);
    entry[2] = ToByte(g);
    entry[3] = ToByte(b);
  }
}

int LastCloudLayer() { return std::clamp<int>(CloudLayerLast, 0, LastCloudLayerIndex); }

// ---- Writer --------------------------------------------------------------------

void WriteBackgroundKey(int k) {
  auto B = [k](int i) { return KeyBackgroundReals(i, k); };
  WriteTextLine(">KEY_BACKGROUND_DATA");
  WriteRealTag(">KEY_BKGCOLRANGEANGLE", B(6));
  WriteTimes255(">KEY_BKGHAZECOL", B(3), B(4), B(5));
  WriteRealTag(">KEY_BKGHAZEDENS", B(8));
  WriteRealTag(">KEY_BKG_AFOG_GH", B(19));
  WriteRealTag(">KEY_BKG_AFOG_H", B(15));
  WriteRealTag(">KEY_BKG_GFOG_DENS", B(18));
  WriteRealTag(">KEY_BKG_GFOG_H", B(16));
  WriteRealTag(">KEY_BKG_GFOG_GH", B(17));
  WriteRealTag(">KEY_BKG_GFOG_V", B(20));
  WriteRealTag(">KEY_BKG_GFOG_TURB", B(21));
  WriteRealTag(">KEY_BKGATMOSB", B(22));
  WriteRealTag(">KEY_BKGATMOS", B(7));
  WriteTimes255(">KEY_BKGATMOSCOLB", B(23), B(24), B(25));
  WriteTimes255(">KEY_BKGATMOSCOL", B(12), B(13), B(14));
  WriteRealTag(">KEY_BKGSUNDISTORTANGLE", B(10));
  WriteRealTag(">KEY_BKGSUNDISTORTFILTER", B(11));
  std::array<std::uint8_t, 120> map{};
  for (int b = 0; b < 120; ++b) map[std::size_t(b)] = KeyBackgroundBytes(b, k);
  WriteColourMap(">KEY_BKGCOLMAP", map.data(), BackgroundMapEntries);
  const int last = LastCloudLayer();
  for (int layer = 0; layer <= last; ++layer) {
    auto C = [k, layer](int i) { return KeyCloudLayers(i, layer, k); };
    WriteTextLine(">KEY_BKGCLOUDLAYER");
    WriteRealTag(">KEY_BKGCLOUDHEIGHT", C(0));
    WriteRealTag(">KEY_BKGClOUDTRANS", C(1));
    WriteTimes255(">KEY_BKGCLOUDCOL", C(2), C(3), C(4));
    WriteRealTag(">KEY_BKGCLOUDAMB", C(5));
    WriteRealTag(">KEY_BKGCLOUDDENS", C(6));
    WriteRealTag(">KEY_BKGCLOUDCRISP", C(7));
    WriteRealTag(">KEY_BKGCLOUDTURB", C(8));
    WriteRealTag(">KEY_BKGCLOUDVELOCITY", C(9));
    WriteRealTag(">KEY_BKGCLOUDSTEP", C(10));
    WriteRealTag(">KEY_BKGCLOUDVSC", C(11));
  }
  WriteIntTag(">KEY_BKG_RSNO", RoundToInt32(B(26)));
  WriteRealTag(">KEY_BKG_RSV", B(27));
  WriteRealTag(">KEY_BKG_RSWF", B(28));
  WriteRealTag(">KEY_BKG_RSTU", B(29));
  WriteRealTag(">KEY_BKG_RBIC", B(30));
  WriteRealTag(">KEY_BKG_RBNIC", B(31));
  WriteRealTag(">KEY_BKG_RBCIC", B(32));
  WriteRealTag(">KEY_BKG_RBH", B(33));
  WriteRealTag(">KEY_BKG_SFV", B(34));
  WriteRealTag(">KEY_BKG_SFIC", B(35));
}

std::array<std::uint8_t, 40> KindBlockOf(int i, int k) {
  std::array<std::uint8_t, 40> block{};
  for (int b = 0; b < 40; ++b) block[std::size_t(b)] = KeyKindBlock(b, i, k);
  return block;
}

void WriteKindKey(int object, int k) {
  const int i = object - 1;
  const int kind = ObjectKind[object];
  if (kind < KindLight) {
    if (ObjectRecords[object].FireObject != 0) {
      WriteColourMap(">KEY_LGT_FCMAP", KindBlockOf(i, k).data(), ObjectMapEntries);
    } else {
      WriteIntTag(">KEY_ALGT_INTRANGE", KeyKindColours(3, i, k));
      WriteTextLine(">KEY_ALGTCOL");
      WritePackedColour(KeyKindColours(0, i, k));
      WriteTextLine(">KEY_ALGTSCOL");
      WritePackedColour(KeyKindColours(2, i, k));
    }
  } else if (kind == KindLight) {
    WriteTextLine(">KEY_LIGHT_DATA");
    WriteTextLine(">KEY_LGTCOL");
    WritePackedColour(KeyKindColours(0, i, k));
    WriteTextLine(">KEY_LGTSCOL");
    WritePackedColour(KeyKindColours(2, i, k));
    WriteTextLine(">KEY_LGTHALOCOL");
    WritePackedColour(KeyKindColours(1, i, k));
    WriteTextLine(">KEY_LGTANGLE");
    WriteReal3Line(KeyKindReals(0, i, k), KeyKindReals(1, i, k), KeyKindReals(2, i, k));
    WriteIntTag(">KEY_LGTHALOR", KeyKindShorts(0, i, k));
    WriteIntTag(">KEY_LGTSTARSIZE", KeyKindShorts(1, i, k));
    WriteIntTag(">KEY_LGTSTARANGLE", KeyKindShorts(5, i, k));
    WriteIntTag(">KEY_LGTRINGR", KeyKindShorts(2, i, k));
    WriteIntTag(">KEY_LGTRINGW", KeyKindShorts(3, i, k));
    WriteIntTag(">KEY_LGTSPOTSSIZE", KeyKindShorts(4, i, k));
    WriteIntTag(">KEY_LGTSTARW", KeyKindBytes(0, i, k));
    WriteIntTag(">KEY_LGTLFLAREIC", KeyKindBytes(1, i, k));
    WriteIntTag(">LIGHT_SPOTS_INTENSITY", KeyKindBytes(2, i, k));
    WriteIntTag(">KEY_LGT_R", KeyKindShorts(6, i, k));
    WriteRealTag(">KEY_LGT_SCALE", KeyKindReals(3, i, k));
    WriteIntTag(">KEY_LGT_INTRANGE", KeyKindColours(3, i, k));
    WriteColourMap(">KEY_LGT_FCMAP", KindBlockOf(i, k).data(), ObjectMapEntries);
  } else if (kind == KindCamera) {
    WriteRealTag(">KEY_CAMFOCUS", KeyCameraZoom(k));
  } else if (kind == KindBackground) {
    WriteBackgroundKey(k);
  }
}

void WriteTrackValues(int object, int t, int k) {
  const int i = object - 1;
  switch (t) {
    case 0:
      WriteTextLine(">K_P");
      WriteReal3Line(KeyPosition(0, i, k), KeyPosition(1, i, k), KeyPosition(2, i, k));
      WriteIntTag(">K_B", KeyPathSpline(i, k));
      break;
    case 1:
      WriteTextLine(">K_R");
      for (int row = 0; row < 4; ++row)
        WriteReal3Line(KeyRotationFrame(0, row, i, k), KeyRotationFrame(1, row, i, k),
                       KeyRotationFrame(2, row, i, k));
      WriteRealTag(">KRA", KeyRotationAngle(i, k));
      WriteTextLine(">KKD");
      WriteReal3Line(KeyJointAngles(0, i, k), KeyJointAngles(1, i, k), KeyJointAngles(2, i, k));
      break;
    case 2:
      WriteTextLine(">K_S");
      WriteReal3Line(KeyScale(0, i, k), KeyScale(1, i, k), KeyScale(2, i, k));
      break;
    case 3:
      WriteKindKey(object, k);
      break;
    case 4:
      if (KeyOnOff(i, k) == 0) WriteTextLine(">KEY_OFF");
      break;
    case 5:
      WriteTextLine(">KDD");
      for (int c = 0; c < 3; ++c) WriteRealLine(KeyDeformReals(c, i, k));
      break;
    case 6: {
      const int m = std::min<int>(ObjectRecords[object].NamedGroupCount, GroupValueMax);
      WriteIntTag(">KEY_M", m);
      for (int slot = 0; slot <= m; ++slot) WriteIntLine(KeyDeformValues(slot, i, k));
      break;
    }
    default:
      break;
  }
}

}  // namespace

void WriteAnimationBlock(int object) {
  if (object < 1 || object > ObjectCount || object - 1 > KeyObjectIndexMax) return;
  const int i = object - 1;
  WriteTextLine("");
  WriteTextLine(">A_BEGIN_ANIM");
  WriteTextLine("");
  for (int t = 0; t < TrackCount; ++t) {
    if (!TrackAppliesToObject(object, t)) continue;
    const int n = std::clamp<int>(KeyCount[t][i], 0, KeyCapacity);
    WriteIntTag(">K_T", t);
    WriteIntTag(">KEY_NO", n);
    WriteTextLine("");
    for (int k = 0; k <= n; ++k) {
      WriteTextLine(">KBG");
      WriteIntTag(">KFP", KeyFrame(t, i, k));
      WriteTextLine(">K_A");
      WriteRealPairLine(KeyEase(0, t, i, k) / 100.0, KeyEase(1, t, i, k) / 100.0);
      WriteTrackValues(object, t, k);
      WriteTextLine(">END_KEY");
      WriteTextLine("");
    }
  }
  WriteTextLine(">END_ANIMATION_DATA");
  WriteTextLine("");
}

namespace {

// ---- Reader state --------------------------------------------------------------

enum class Tag {
  Track, KeyCount, BeginKey, EndKey, Frame, Ease, Position, PathSpline, PathSplineOn, Rotation,
  RotationAngle, JointAngles, Scale, ColourMain, ColourHalo, ColourSecond, ObjectRange,
  LightRange, LightAngles, LightScale, Short, LightRadius, Byte, LightColourMap, LightData,
  CameraFocus, CameraRotate, CameraData, BackgroundData, BackgroundReal, BackgroundTriple,
  BackgroundStarCount, FogColour, FogDensity, BackgroundColourMap, CloudLayer, CloudReal,
  CloudColour, Off, Deformer, GroupValues, ObjectData, Acceleration, End, Eof
};

struct TagEntry {
  Tag tag;
  int slot = 0;  // the component, short, byte or first background value
};

const std::unordered_map<std::string, TagEntry>& KeyTags() {
  static const std::unordered_map<std::string, TagEntry> tags = {
      {">K_T", {Tag::Track}}, {">KEY_TRACK", {Tag::Track}},
      {">KEY_NO", {Tag::KeyCount}},
      {">KBG", {Tag::BeginKey}}, {">BEGIN_KEY", {Tag::BeginKey}},
      {">END_KEY", {Tag::EndKey}},
      {">KFP", {Tag::Frame}}, {">KEY_FRAMEPOINTER", {Tag::Frame}},
      {">K_A", {Tag::Ease}}, {">KEY_ACC", {Tag::Ease}},
      {">K_P", {Tag::Position}}, {">KEY_POS", {Tag::Position}},
      {">K_B", {Tag::PathSpline}},
      {">KBS", {Tag::PathSplineOn}}, {">KEY_BSPLINE_ON", {Tag::PathSplineOn}},
      {">K_R", {Tag::Rotation}}, {">KEY_ROT", {Tag::Rotation}},
      {">KRA", {Tag::RotationAngle}}, {">KEY_ROTANGLE", {Tag::RotationAngle}},
      {">KKD", {Tag::JointAngles}}, {">KEY_KINEMATIC_DATA", {Tag::JointAngles}},
      {">K_S", {Tag::Scale}}, {">KEY_SCA", {Tag::Scale}},
      {">KEY_ALGTCOL", {Tag::ColourMain}}, {">KEY_LGTCOL", {Tag::ColourMain}},
      {">KEY_LGTHALOCOL", {Tag::ColourHalo}},
      {">KEY_ALGTSCOL", {Tag::ColourSecond}}, {">KEY_LGTSCOL", {Tag::ColourSecond}},
      {">KEY_ALGT_INTRANGE", {Tag::ObjectRange}},
      {">KEY_LGT_INTRANGE", {Tag::LightRange}},
      {">KEY_LGTANGLE", {Tag::LightAngles}},
      {">KEY_LGT_SCALE", {Tag::LightScale}},
      {">KEY_LGTHALOR", {Tag::Short, 0}}, {">KEY_LGTSTARSIZE", {Tag::Short, 1}},
      {">KEY_LGTRINGR", {Tag::Short, 2}}, {">KEY_LGTRINGW", {Tag::Short, 3}},
      {">KEY_LGTSPOTSSIZE", {Tag::Short, 4}}, {">KEY_LGTSTARANGLE", {Tag::Short, 5}},
      {">KEY_LGT_R", {Tag::LightRadius}},
      {">KEY_LGTSTARW", {Tag::Byte, 0}}, {">KEY_LGTLFLAREIC", {Tag::Byte, 1}},
      {">LIGHT_SPOTS_INTENSITY", {Tag::Byte, 2}},
      {">KEY_LGT_FCMAP", {Tag::LightColourMap}},
      {">KEY_LIGHT_DATA", {Tag::LightData}},
      {">KEY_CAMFOCUS", {Tag::CameraFocus}},
      {">KEY_CAMROTATE", {Tag::CameraRotate}},
      {">KEY_CAMERA_DATA", {Tag::CameraData}},
      {">KEY_BACKGROUND_DATA", {Tag::BackgroundData}},
      {">KEY_BKGCOLRANGEANGLE", {Tag::BackgroundReal, 6}},
      {">KEY_BKGHAZECOL", {Tag::BackgroundTriple, 3}},
      {">KEY_BKGHAZEDENS", {Tag::BackgroundReal, 8}},
      {">KEY_BKG_AFOG_GH", {Tag::BackgroundReal, 19}},
      {">KEY_BKG_AFOG_H", {Tag::BackgroundReal, 15}},
      {">KEY_BKG_GFOG_DENS", {Tag::BackgroundReal, 18}},
      {">KEY_BKG_GFOG_H", {Tag::BackgroundReal, 16}},
      {">KEY_BKG_GFOG_GH", {Tag::BackgroundReal, 17}},
      {">KEY_BKG_GFOG_V", {Tag::BackgroundReal, 20}},
      {">KEY_BKG_GFOG_TURB", {Tag::BackgroundReal, 21}},
      {">KEY_BKGATMOSB", {Tag::BackgroundReal, 22}},
      {">KEY_BKGATMOS", {Tag::BackgroundReal, 7}},
      {">KEY_BKGATMOSCOLB", {Tag::BackgroundTriple, 23}},
      {">KEY_BKGATMOSCOL", {Tag::BackgroundTriple, 12}},
      {">KEY_BKGSUNDISTORTANGLE", {Tag::BackgroundReal, 10}},
      {">KEY_BKGSUNDISTORTFILTER", {Tag::BackgroundReal, 11}},
      {">KEY_BKG_RSNO", {Tag::BackgroundStarCount, 26}},
      {">KEY_BKG_RSV", {Tag::BackgroundReal, 27}},
      {">KEY_BKG_RSWF", {Tag::BackgroundReal, 28}},
      {">KEY_BKG_RSTU", {Tag::BackgroundReal, 29}},
      {">KEY_BKG_RBIC", {Tag::BackgroundReal, 30}},
      {">KEY_BKG_RBNIC", {Tag::BackgroundReal, 31}},
      {">KEY_BKG_RBCIC", {Tag::BackgroundReal, 32}},
      {">KEY_BKG_RBH", {Tag::BackgroundReal, 33}},
      {">KEY_BKG_SFV", {Tag::BackgroundReal, 34}},
      {">KEY_BKG_SFIC", {Tag::BackgroundReal, 35}},
      {">KEY_BKGFOGCOL", {Tag::FogColour, 0}},
      {">KEY_BKGFOGDENS", {Tag::FogDensity, 9}},
      {">KEY_BKGCOLMAP", {Tag::BackgroundColourMap}},
      {">KEY_BKGCLOUDLAYER", {Tag::CloudLayer}},
      {">KEY_BKGCLOUDHEIGHT", {Tag::CloudReal, 0}},
      {">KEY_BKGClOUDTRANS", {Tag::CloudReal, 1}},
      {">KEY_BKGCLOUDCOL", {Tag::CloudColour, 2}},
      {">KEY_BKGCLOUDAMB", {Tag::CloudReal, 5}},
      {">KEY_BKGCLOUDDENS", {Tag::CloudReal, 6}},
      {">KEY_BKGCLOUDCRISP", {Tag::CloudReal, 7}},
      {">KEY_BKGCLOUDTURB", {Tag::CloudReal, 8}},
      {">KEY_BKGCLOUDVELOCITY", {Tag::CloudReal, 9}},
      {">KEY_BKGCLOUDSTEP", {Tag::CloudReal, 10}},
      {">KEY_BKGCLOUDVSC", {Tag::CloudReal, 11}},
      {">KEY_OFF", {Tag::Off}},
      {">KDD", {Tag::Deformer}}, {">KEY_DEFORM_DATA", {Tag::Deformer}},
      {">KEY_M", {Tag::GroupValues}},
      {">KEY_OBJECT_DATA", {Tag::ObjectData}},
      {">KEY_ACCELERATION", {Tag::Acceleration}},
      {">END_ANIMATION_DATA", {Tag::End}},
      {">EOF", {Tag::Eof}},
  };
  return tags;
}

class KeyBlockReader {
 public:
  explicit KeyBlockReader(int object)
      : object_(object), index_(object - 1), oneList_(FileVersion < 10.05) {
    declared_.fill(-1);
    stored_.fill(-1);
  }

  void Run();

 private:
  void Dispatch(const TagEntry& entry);
  void BeginKey();
  void FinishKey();
  void FinishTrack(int track);
  void FinishCounts();
  void StartValues(int track);
  void SkipKey();
  bool InKey() const { return key_ >= 0 && track_ >= 0; }
  std::uint32_t& Colour(int c) { return KeyKindColours(c, index_, key_); }
  double& B(int i) {
    presentBackground_[std::size_t(i)] = true;
    return KeyBackgroundReals(i, key_);
  }
  double& Cloud(int value) { return KeyCloudLayers(value, std::max(cloudLayer_, 0), key_); }
  void ReadLightDataLayout();
  void FillOldBackgroundKey();
  bool IsAmbient() const {
    return ObjectKind[object_] == KindLight && LightMode[object_] == LightAmbient;
  }

  int object_;
  int index_;
  bool oneList_;           // files before 10.05: one key list for all tracks
  int track_ = 0;          // -1 while a track number above 6 is being passed over
  int key_ = -1;
  int cloudLayer_ = -1;
  bool backgroundKey_ = false;
  std::array<bool, 36> presentBackground_{};
  std::array<int, TrackCount> declared_{};
  std::array<int, TrackCount> stored_{};
};

void KeyBlockReader::Run() {
  const auto& tags = KeyTags();
  for (;;) {
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    const auto found = tags.find(tag);
    if (found == tags.end()) {
      // A tag of a later version: its value lines are passed over by the
      // next ReadNextTag; a typed block by its count.
      if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) SkipTypedBlock(type);
      continue;
    }
    if (found->second.tag == Tag::Eof) {
      // The project's tag loop ends on the same line.
      DataFileSeek(at);
      FinishKey();
      FinishCounts();
      return;
    }
    if (found->second.tag == Tag::End) {
      FinishKey();
      FinishCounts();
      if (oneList_) {
        ConvertLoadedObjectKeys(object_);
        if (LoadedKeysShifted) KeysShiftedOnLoad = 255;
      }
      return;
    }
    Dispatch(found->second);
  }
}

// A track's count is the one the file declares, but never above the last
// key actually stored: keys past the capacity were skipped, and a count
// above them would make the evaluation read keys that were never written.
void KeyBlockReader::FinishTrack(int track) {
  if (track < 0 || declared_[std::size_t(track)] < 0) return;
  const int count = std::min(declared_[std::size_t(track)], stored_[std::size_t(track)]);
  KeyCount[track][index_] = std::int16_t(std::clamp(count, 0, int(KeyCapacity)));
}

void KeyBlockReader::FinishCounts() {
  if (oneList_) {
    for (int t = 0; t < TrackCount; ++t) {
      declared_[std::size_t(t)] = declared_[0];
      stored_[std::size_t(t)] = stored_[0];
      FinishTrack(t);
    }
    KeyCount[6][index_] = 0;
    return;
  }
  for (int t = 0; t < TrackCount; ++t) FinishTrack(t);
}

void KeyBlockReader::StartValues(int t) {
  const int k = key_;
  switch (t) {
    case 0: KeyPathSpline(index_, k) = 0; break;
    case 1:
      for (int c = 0; c < 3; ++c) KeyJointAngles(c, index_, k) = 0;
      break;
    case 3:
      if (ObjectKind[object_] < KindLight) {
        const auto& colour = LightRecords[object_].LightColour;
        Colour(0) = PackColour(RoundToInt32(colour[0] * 255), RoundToInt32(colour[1] * 255),
                               RoundToInt32(colour[2] * 255));
        Colour(2) = 0;
        Colour(3) = 3200;
      }
      break;
    case 4: KeyOnOff(index_, k) = 1; break;
    case 5:
      KeyDeformReals(0, index_, k) = 0;
      KeyDeformReals(1, index_, k) = 0;
      KeyDeformReals(2, index_, k) = 1;
      break;
    default: break;
  }
  KeyEase(0, t, index_, k) = 0;
  KeyEase(1, t, index_, k) = 0;
}

void KeyBlockReader::SkipKey() {
  for (;;) {
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    if (tag == ">END_KEY") return;
    if (tag == ">END_ANIMATION_DATA" || tag == ">EOF") {
      DataFileSeek(at);
      return;
    }
    if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) SkipTypedBlock(type);
  }
}

void KeyBlockReader::BeginKey() {
  FinishKey();
  if (track_ < 0 || key_ + 1 > KeyCapacity) {
    SkipKey();
    return;
  }
  ++key_;
  cloudLayer_ = -1;
  stored_[std::size_t(track_)] = key_;
  if (oneList_) {
    for (int t = 0; t < TrackCount; ++t) StartValues(t);
  } else {
    StartValues(track_);
  }
  const bool fireCopy = ObjectKind[object_] < KindLight && ObjectRecords[object_].FireObject != 0 &&
                        FileVersion < 11.06;
  const bool lightCopy = ObjectKind[object_] == KindLight && FileVersion < 12.01;
  if (fireCopy || lightCopy) {
    const auto& map = ObjectColourMap[object_];
    const int entries = std::clamp<int>(map[0], 0, ObjectMapEntries);
    for (int b = 0; b < 4 * entries; ++b) KeyKindBlock(b, index_, key_) = map[std::size_t(b)];
  }
}

// Background keys of files up to 10.03 lack components that later
// versions added: they take the scene's current values.
void KeyBlockReader::FinishKey() {
  if (backgroundKey_ && key_ >= 0) FillOldBackgroundKey();
  backgroundKey_ = false;
}

void KeyBlockReader::FillOldBackgroundKey() {
  if (FileVersion >= 10.03 || KeyBlockNeighbours.BackgroundKeyValue == nullptr) return;
  for (int i = 0; i < 36; ++i)
    if (!presentBackground_[std::size_t(i)])
      KeyBackgroundReals(i, key_) = KeyBlockNeighbours.BackgroundKeyValue(i);
}

// Files before 8: the light values follow the tag without tags of their own.
void KeyBlockReader::ReadLightDataLayout() {
  std::int32_t r = 0, g = 0, b = 0;
  ReadInt3Line(r, g, b);
  Colour(0) = PackColour(r, g, b);
  ReadInt3Line(r, g, b);
  Colour(1) = PackColour(r, g, b);
  ReadReal3Line(KeyKindReals(0, index_, key_), KeyKindReals(1, index_, key_), KeyKindReals(2, index_, key_));
  for (int s = 0; s < 6; ++s) {
    std::int32_t value = ReadIntLine();
    if (s == 1) value = std::max(value / 2, 1);
    KeyKindShorts(s, index_, key_) = std::int16_t(std::clamp(value, -32768, 32767));
  }
  for (int s = 0; s < 3; ++s) KeyKindBytes(s, index_, key_) = ToByte(ReadIntLine());
  KeyKindShorts(6, index_, key_) = 1;
  KeyKindReals(3, index_, key_) = 1;
}

void KeyBlockReader::Dispatch(const TagEntry& entry) {
  // Values outside a key have nowhere to go.
  const bool needsKey = entry.tag != Tag::Track && entry.tag != Tag::KeyCount &&
                        entry.tag != Tag::BeginKey && entry.tag != Tag::EndKey;
  if (needsKey && !InKey()) return;
  const int k = key_;
  const int i = index_;
  switch (entry.tag) {
    case Tag::Track: {
      FinishKey();
      if (!oneList_) FinishTrack(track_);
      const std::int32_t t = ReadIntLine();
      track_ = t >= 0 && t < TrackCount ? t : -1;
      key_ = -1;
      break;
    }
    case Tag::KeyCount: {
      const int n = std::max(ReadIntLine(), 0);
      if (track_ < 0) break;
      if (oneList_) {
        declared_[0] = n;
        const std::int16_t count = std::int16_t(std::min(n, int(KeyCapacity)));
        for (int t = 0; t < TrackCount; ++t) KeyCount[t][i] = count;
        KeyCount[6][i] = 0;
      } else {
        declared_[std::size_t(track_)] = n;
        KeyCount[track_][i] = std::int16_t(std::min(n, int(KeyCapacity)));
      }
      break;
    }
    case Tag::BeginKey: BeginKey(); break;
    case Tag::EndKey: FinishKey(); break;
    case Tag::Frame: {
      const std::int32_t frame = ReadIntLine();
      if (oneList_)
        for (int t = 0; t < TrackCount; ++t) KeyFrame(t, i, k) = frame;
      else
        KeyFrame(track_, i, k) = frame;
      if (frame > LastFrame) LastFrame = std::int16_t(std::min(frame, 9999));
      break;
    }
    case Tag::Ease: {
      double a = 0, b = 0;
      ReadRealPairLine(a, b);
      KeyEase(0, track_, i, k) = std::int16_t(std::clamp(RoundToInt32(a * 100), -32768, 32767));
      KeyEase(1, track_, i, k) = std::int16_t(std::clamp(RoundToInt32(b * 100), -32768, 32767));
      break;
    }
    case Tag::Position:
      ReadReal3Line(KeyPosition(0, i, k), KeyPosition(1, i, k), KeyPosition(2, i, k));
      break;
    case Tag::PathSpline: KeyPathSpline(i, k) = ToByte(ReadIntLine()); break;
    case Tag::PathSplineOn: KeyPathSpline(i, k) = 100; break;
    case Tag::Rotation:
      for (int row = 0; row < 4; ++row)
        ReadReal3Line(KeyRotationFrame(0, row, i, k), KeyRotationFrame(1, row, i, k),
                      KeyRotationFrame(2, row, i, k));
      break;
    case Tag::RotationAngle: KeyRotationAngle(i, k) = ReadRealLine(); break;
    case Tag::JointAngles:
      ReadReal3Line(KeyJointAngles(0, i, k), KeyJointAngles(1, i, k), KeyJointAngles(2, i, k));
      break;
    case Tag::Scale: ReadReal3Line(KeyScale(0, i, k), KeyScale(1, i, k), KeyScale(2, i, k)); break;
    case Tag::ColourMain:
    case Tag::ColourHalo:
    case Tag::ColourSecond: {
      std::int32_t r = 0, g = 0, b = 0;
      ReadInt3Line(r, g, b);
      const int c = entry.tag == Tag::ColourMain ? 0 : entry.tag == Tag::ColourHalo ? 1 : 2;
      Colour(c) = PackColour(r, g, b);
      break;
    }
    case Tag::ObjectRange: Colour(3) = std::uint32_t(std::max(ReadIntLine(), 0)); break;
    case Tag::LightRange: {
      const std::int32_t range = std::max(ReadIntLine(), 0);
      const bool fromDistance = FileVersion < 9.01 || (FileVersion < 12 && IsAmbient());
      Colour(3) = std::uint32_t(fromDistance ? std::max(LightRecords[object_].LightMaxDistance, 0) : range);
      break;
    }
    case Tag::LightAngles:
      ReadReal3Line(KeyKindReals(0, i, k), KeyKindReals(1, i, k), KeyKindReals(2, i, k));
      break;
    case Tag::LightScale: KeyKindReals(3, i, k) = ReadRealLine(); break;
    case Tag::Short: KeyKindShorts(entry.slot, i, k) = ReadWordLine(); break;
    case Tag::LightRadius: KeyKindShorts(6, i, k) = std::max<std::int16_t>(ReadWordLine(), 1); break;
    case Tag::Byte: KeyKindBytes(entry.slot, i, k) = ReadByteLine(); break;
    case Tag::LightColourMap: {
      std::array<std::uint8_t, 40> block{};
      ReadColourMap(block.data(), ObjectMapEntries);
      for (int b = 0; b < 40; ++b) KeyKindBlock(b, i, k) = block[std::size_t(b)];
      break;
    }
    case Tag::LightData:
      if (FileVersion < 8) ReadLightDataLayout();
      if (FileVersion < 9.01 || (FileVersion < 12 && IsAmbient()))
        Colour(3) = std::uint32_t(std::max(LightRecords[object_].LightMaxDistance, 0));
      if (FileVersion < 11.07) Colour(1) = 0;
      break;
    case Tag::CameraFocus: KeyCameraZoom(k) = ReadRealLine(); break;
    case Tag::CameraRotate: {
      double x = 0, y = 0, z = 0;
      ReadReal3Line(x, y, z);
      break;
    }
    case Tag::CameraData: {
      if (FileVersion >= 8) break;
      double x = 0, y = 0, z = 0;
      ReadReal3Line(x, y, z);
      const double a = ReadRealLine();
      const double b = ReadRealLine();
      // A distance of 0 would divide by zero: the zoom is kept.
      if (std::fabs(CameraImageDistance) > 1e-9) KeyCameraZoom(k) = a * b / CameraImageDistance;
      break;
    }
    case Tag::BackgroundData:
      for (int layer = 0; layer <= LastCloudLayerIndex; ++layer) ResetCloudKey(k, layer);
      backgroundKey_ = true;
      presentBackground_.fill(false);
      break;
    case Tag::BackgroundReal: {
      double value = ReadRealLine();
      if (entry.slot == 8) {
        if (FileVersion >= 8 && FileVersion < 9) value = value / 2;
        if (FileVersion < 9.02) value = std::sqrt(std::max(value, 0.0));
      }
      if (entry.slot == 8 || entry.slot == 7) value = std::max(value, 0.01);
      B(entry.slot) = value;
      break;
    }
    case Tag::BackgroundTriple: {
      double r = 0, g = 0, b = 0;
      ReadReal3Line(r, g, b);
      B(entry.slot) = r / 255;
      B(entry.slot + 1) = g / 255;
      B(entry.slot + 2) = b / 255;
      if (entry.slot == 3 && FileVersion < 9) {
        B(12) = r / 255;
        B(13) = g / 255;
        B(14) = b / 255;
      }
      break;
    }
    case Tag::BackgroundStarCount: B(entry.slot) = ReadIntLine(); break;
    case Tag::FogColour: {
      double r = 0, g = 0, b = 0;
      ReadReal3Line(r, g, b);
      B(0) = r / 255;
      B(1) = g / 255;
      B(2) = b / 255;
      break;
    }
    case Tag::FogDensity: B(9) = ReadRealLine(); break;
    case Tag::BackgroundColourMap: {
      std::array<std::uint8_t, 120> map{};
      ReadColourMap(map.data(), BackgroundMapEntries);
      for (int b = 0; b < 120; ++b) KeyBackgroundBytes(b, k) = map[std::size_t(b)];
      break;
    }
    case Tag::CloudLayer: cloudLayer_ = std::min(cloudLayer_ + 1, LastCloudLayerIndex); break;
    case Tag::CloudReal: Cloud(entry.slot) = ReadRealLine(); break;
    case Tag::CloudColour: {
      double r = 0, g = 0, b = 0;
      ReadReal3Line(r, g, b);
      Cloud(entry.slot) = r / 255;
      Cloud(entry.slot + 1) = g / 255;
      Cloud(entry.slot + 2) = b / 255;
      break;
    }
    case Tag::Off: KeyOnOff(i, k) = 0; break;
    case Tag::Deformer:
      for (int c = 0; c < 3; ++c) {
        const double value = ReadRealLine();
        KeyDeformReals(c, i, k) = float(c == 2 && value == 0 ? 1.0 : value);
      }
      break;
    case Tag::GroupValues: {
      // The arrays end at group 30: values of further groups are left for
      // the tag loop to pass over.
      const int m = std::min(ReadIntLine(), GroupValueMax);
      for (int slot = 0; slot <= m; ++slot) KeyDeformValues(slot, i, k) = ReadWordLine();
      break;
    }
    case Tag::ObjectData: {
      LoadedKeyFrame& frame = LoadedKeyFrameOf(i, k);
      for (Coords3& row : frame) ReadReal3Line(row[0], row[1], row[2]);
      break;
    }
    case Tag::Acceleration: {
      const double value = ReadRealLine();
      KeyEase(1, 0, i, k) = std::int16_t(std::clamp(RoundToInt32(value * 100), -32768, 32767));
      if (k > 0) KeyEase(0, 0, i, k) = KeyEase(0, 0, i, k - 1);
      break;
    }
    case Tag::End:
    case Tag::Eof:
      break;
  }
}

}  // namespace

void ReadAnimationBlock(int object) {
  if (object < 1 || object > ObjectCount || object - 1 > KeyObjectIndexMax) {
    // Keys of an object the scene did not take.
    for (;;) {
      const std::int64_t at = DataFileTell();
      const std::string tag = ReadNextTag();
      if (tag == ">END_ANIMATION_DATA") return;
      if (tag == ">EOF") {
        DataFileSeek(at);
        return;
      }
      if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) SkipTypedBlock(type);
    }
  }
  if (FileVersion < 10.05) {
    LoadedKeysShifted = 0;
    // Frames left by an earlier read must not stand in for missing ones.
    if (std::size_t(object - 1) < LoadedKeyFrames.size()) LoadedKeyFrames[std::size_t(object - 1)].clear();
  }
  KeyBlockReader reader(object);
  reader.Run();
}

}  // namespace hv
