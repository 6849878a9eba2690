// The animation-key block (key_block.h): writer and reader, with the key
// layouts of older files.
//
// Every value tag of a key is spelt once, in the tables of key fields
// below: the writer walks a track's (or a kind's) table in its order, and
// the reader's tag map is made of the same tables, with the names older
// files used beside them. The block's frame (tracks, counted keys, cloud
// layers) is the writer's and the reader's own code.
//
// Contents: shared helpers / key fields / writer / reader state / reader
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
// Each entry takes 4 bytes, so this map fills the 120 bytes that the writer and the reader copy
// per background key; ObjectMapEntries likewise gives 40.
constexpr int BackgroundMapEntries = 30;  // the background's key colour map
constexpr int LastCloudLayerIndex = 9;
// The last slot, not a count: a full list has 31 values.
constexpr int GroupValueMax = 30;         // group slots 0..30

// Clamps instead of wrapping, so 300 from a file becomes 255 and not 44.
std::uint8_t ToByte(std::int32_t value) { return std::uint8_t(std::clamp(value, 0, 255)); }

// Red goes to the lowest byte, then green, then blue: (255, 128, 0) packs to 255 + 128 * 256 =
// 33023. WritePackedColour takes the bytes apart in the same order.
std::uint32_t PackColour(std::int32_t r, std::int32_t g, std::int32_t b) {
  return std::uint32_t(ToByte(r)) | std::uint32_t(ToByte(g)) << 8 | std::uint32_t(ToByte(b)) << 16;
}

void WritePackedColour(std::uint32_t colour) {
  WriteInt3Line(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255);
}

// Three components x 255, each rounded to a whole number.
void WriteTimes255(const char* tag, double r, double g, double b) {
  // The reader divides by 255 again, so 0.2 is written as 51 and returns as 0.2, while values
  // between the steps of 1/255 are rounded. Nothing is clamped here.
  WriteTextLine(tag);
  WriteReal3Line(RoundToInt32(r * 255), RoundToInt32(g * 255), RoundToInt32(b * 255));
}

// A colour map of 4-byte entries (position, red, green, blue; the first
// position byte is the entry count): the count, then per entry its colour,
// every entry after the first preceded by its position / 100.
void WriteColourMap(const char* tag, const std::uint8_t* entries, int capacity) {
  WriteTextLine(tag);
  // The stored count is limited to the capacity so that the loop stays inside the caller's bytes.
  // With a count of 0 nothing follows the tag, which ReadColourMap has to allow for.
  const int count = std::min<int>(entries[0], capacity);
  for (int e = 0; e < count; ++e) {
    const std::uint8_t* entry = entries + 4 * e;
    // Byte 0 of the first entry is the count, so that entry has no position to write and the count
    // takes its line. In later entries the byte is hundredths: 25 is written as 0.25.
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
  // The next line is read only to see whether it is a tag. In both cases the file goes back to
  // this place, so the line can be read again as a count or as the next tag.
  const std::int64_t at = DataFileTell();
  if (IsTagLine(ReadLineView())) {
    DataFileSeek(at);
    entries[0] = 0;
    return;
  }
  DataFileSeek(at);
  // A count above the capacity is cut; the value lines left over are passed over when the next tag
  // is looked for. Entries behind the count are not touched, so callers hand in a zeroed array.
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

// CloudLayerLast is an index, so at least layer 0 is written with each background key.
int LastCloudLayer() { return std::clamp<int>(CloudLayerLast, 0, LastCloudLayerIndex); }

// ---- Key fields ----------------------------------------------------------------

// What a tag's lines are; the slot says which component, short, byte or
// first background value.
enum class Tag {
  Track, KeyCount, BeginKey, EndKey, Frame, Ease, Position, PathSpline, PathSplineOn, Rotation,
  RotationAngle, JointAngles, Scale, Colour, ObjectRange, LightRange, LightAngles, LightScale,
  Short, LightRadius, Byte, LightColourMap, LightData, CameraFocus, CameraRotate, CameraData,
  BackgroundData, BackgroundReal, BackgroundTriple, BackgroundStarCount, FogColour, FogDensity,
  BackgroundColourMap, CloudLayer, CloudReal, CloudColour, Off, Deformer, GroupValues,
  ObjectData, Acceleration, End, Eof
};

// One line of the tables. The kind selects the case in WriteKeyField and in Dispatch, and the slot
// is passed to that case as an index. A new kind therefore needs a case in both switches, or it is
// silently left out on one side.
struct KeyField {
  const char* tag;
  Tag kind;
  int slot = 0;
};

// The frame of the block and of each key.
constexpr KeyField TrackField{">K_T", Tag::Track};
// Carries the index of the last key, not the number of keys: a track with keys 0 to 3 declares 3.
constexpr KeyField KeyCountField{">KEY_NO", Tag::KeyCount};
constexpr KeyField BeginKeyField{">KBG", Tag::BeginKey};
constexpr KeyField FrameField{">KFP", Tag::Frame};
constexpr KeyField EaseField{">K_A", Tag::Ease};
constexpr KeyField EndKeyField{">END_KEY", Tag::EndKey};
constexpr KeyField EndField{">END_ANIMATION_DATA", Tag::End};

// Colour slots of the kind colours.
constexpr int MainColour = 0, HaloColour = 1, SecondColour = 2;

// The values of each track, in written order; track 3's are its kind's.
const std::vector<KeyField> PositionFields = {{">K_P", Tag::Position}, {">K_B", Tag::PathSpline}};
const std::vector<KeyField> RotationFields = {
    {">K_R", Tag::Rotation}, {">KRA", Tag::RotationAngle}, {">KKD", Tag::JointAngles}};
const std::vector<KeyField> ScaleFields = {{">K_S", Tag::Scale}};
// The tag has no value line. It is written only for a key that is off, so a key without it reads
// back as on.
const std::vector<KeyField> OnOffFields = {{">KEY_OFF", Tag::Off}};
const std::vector<KeyField> DeformerFields = {{">KDD", Tag::Deformer}};
// The tag's value is the last slot that follows, and the slots count from 0.
const std::vector<KeyField> GroupFields = {{">KEY_M", Tag::GroupValues}};

// Kind values of objects that are no lights (an object's own light colour
// and range), of fire objects, of lights, the camera and the background.
const std::vector<KeyField> ObjectKindFields = {{">KEY_ALGT_INTRANGE", Tag::ObjectRange},
                                                {">KEY_ALGTCOL", Tag::Colour, MainColour},
                                                {">KEY_ALGTSCOL", Tag::Colour, SecondColour}};
const std::vector<KeyField> FireKindFields = {{">KEY_LGT_FCMAP", Tag::LightColourMap}};
// The order of the lines is the order in the file; the slots are places in the key arrays and need
// not ascend. The data tag has to come first, because reading it sets colours for older files that
// the later tags may replace.
const std::vector<KeyField> LightKindFields = {
    {">KEY_LIGHT_DATA", Tag::LightData},
    {">KEY_LGTCOL", Tag::Colour, MainColour},
    {">KEY_LGTSCOL", Tag::Colour, SecondColour},
    {">KEY_LGTHALOCOL", Tag::Colour, HaloColour},
    {">KEY_LGTANGLE", Tag::LightAngles},
    {">KEY_LGTHALOR", Tag::Short, 0},
    {">KEY_LGTSTARSIZE", Tag::Short, 1},
    {">KEY_LGTSTARANGLE", Tag::Short, 5},
    {">KEY_LGTRINGR", Tag::Short, 2},
    {">KEY_LGTRINGW", Tag::Short, 3},
    {">KEY_LGTSPOTSSIZE", Tag::Short, 4},
    {">KEY_LGTSTARW", Tag::Byte, 0},
    {">KEY_LGTLFLAREIC", Tag::Byte, 1},
    {">LIGHT_SPOTS_INTENSITY", Tag::Byte, 2},
    {">KEY_LGT_R", Tag::LightRadius},
    {">KEY_LGT_SCALE", Tag::LightScale},
    {">KEY_LGT_INTRANGE", Tag::LightRange},
    {">KEY_LGT_FCMAP", Tag::LightColourMap},
};
const std::vector<KeyField> CameraKindFields = {{">KEY_CAMFOCUS", Tag::CameraFocus}};
// The colour map and the cloud layers (each of CloudLayerFields) sit
// between the background's values.
const std::vector<KeyField> BackgroundKindFields = {
    {">KEY_BACKGROUND_DATA", Tag::BackgroundData},
    {">KEY_BKGCOLRANGEANGLE", Tag::BackgroundReal, 6},
    {">KEY_BKGHAZECOL", Tag::BackgroundTriple, 3},
    {">KEY_BKGHAZEDENS", Tag::BackgroundReal, 8},
    {">KEY_BKG_AFOG_GH", Tag::BackgroundReal, 19},
    {">KEY_BKG_AFOG_H", Tag::BackgroundReal, 15},
    {">KEY_BKG_GFOG_DENS", Tag::BackgroundReal, 18},
    {">KEY_BKG_GFOG_H", Tag::BackgroundReal, 16},
    {">KEY_BKG_GFOG_GH", Tag::BackgroundReal, 17},
    {">KEY_BKG_GFOG_V", Tag::BackgroundReal, 20},
    {">KEY_BKG_GFOG_TURB", Tag::BackgroundReal, 21},
    {">KEY_BKGATMOSB", Tag::BackgroundReal, 22},
    {">KEY_BKGATMOS", Tag::BackgroundReal, 7},
    {">KEY_BKGATMOSCOLB", Tag::BackgroundTriple, 23},
    {">KEY_BKGATMOSCOL", Tag::BackgroundTriple, 12},
    {">KEY_BKGSUNDISTORTANGLE", Tag::BackgroundReal, 10},
    {">KEY_BKGSUNDISTORTFILTER", Tag::BackgroundReal, 11},
    {">KEY_BKGCOLMAP", Tag::BackgroundColourMap},
    {">KEY_BKGCLOUDLAYER", Tag::CloudLayer},
    {">KEY_BKG_RSNO", Tag::BackgroundStarCount, 26},
    {">KEY_BKG_RSV", Tag::BackgroundReal, 27},
    {">KEY_BKG_RSWF", Tag::BackgroundReal, 28},
    {">KEY_BKG_RSTU", Tag::BackgroundReal, 29},
    {">KEY_BKG_RBIC", Tag::BackgroundReal, 30},
    {">KEY_BKG_RBNIC", Tag::BackgroundReal, 31},
    {">KEY_BKG_RBCIC", Tag::BackgroundReal, 32},
    {">KEY_BKG_RBH", Tag::BackgroundReal, 33},
    {">KEY_BKG_SFV", Tag::BackgroundReal, 34},
    {">KEY_BKG_SFIC", Tag::BackgroundReal, 35},
};
// The slot numbers run over the twelve values of a layer; the colour at slot 2 also takes 3 and 4,
// so the next free one is 5.
const std::vector<KeyField> CloudLayerFields = {
    {">KEY_BKGCLOUDHEIGHT", Tag::CloudReal, 0},    {">KEY_BKGClOUDTRANS", Tag::CloudReal, 1},
    {">KEY_BKGCLOUDCOL", Tag::CloudColour, 2},     {">KEY_BKGCLOUDAMB", Tag::CloudReal, 5},
    {">KEY_BKGCLOUDDENS", Tag::CloudReal, 6},      {">KEY_BKGCLOUDCRISP", Tag::CloudReal, 7},
    {">KEY_BKGCLOUDTURB", Tag::CloudReal, 8},      {">KEY_BKGCLOUDVELOCITY", Tag::CloudReal, 9},
    {">KEY_BKGCLOUDSTEP", Tag::CloudReal, 10},     {">KEY_BKGCLOUDVSC", Tag::CloudReal, 11},
};

// Tags only older files have, read only: the long names of the tags above
// and layouts that later files replaced.
const std::vector<KeyField> OlderFields = {
    {">KEY_TRACK", Tag::Track},
    {">BEGIN_KEY", Tag::BeginKey},
    {">KEY_FRAMEPOINTER", Tag::Frame},
    {">KEY_ACC", Tag::Ease},
    {">KEY_POS", Tag::Position},
    {">KBS", Tag::PathSplineOn},
    {">KEY_BSPLINE_ON", Tag::PathSplineOn},
    {">KEY_ROT", Tag::Rotation},
    {">KEY_ROTANGLE", Tag::RotationAngle},
    {">KEY_KINEMATIC_DATA", Tag::JointAngles},
    {">KEY_SCA", Tag::Scale},
    {">KEY_CAMROTATE", Tag::CameraRotate},
    {">KEY_CAMERA_DATA", Tag::CameraData},
    {">KEY_BKGFOGCOL", Tag::FogColour, 0},
    {">KEY_BKGFOGDENS", Tag::FogDensity, 9},
    {">KEY_DEFORM_DATA", Tag::Deformer},
    {">KEY_OBJECT_DATA", Tag::ObjectData},
    {">KEY_ACCELERATION", Tag::Acceleration},
    {">EOF", Tag::Eof},
};

// The reader's map: every table above. A tag in two tables (the fire
// map of objects and lights) means the same in both.
const std::unordered_map<std::string, KeyField>& KeyTags() {
  // Built once, on the first call, and then shared by all readers. The lookup is by exact
  // spelling, so the tables must keep each tag just as the files have it.
  static const std::unordered_map<std::string, KeyField> tags = [] {
    std::unordered_map<std::string, KeyField> map;
    for (const KeyField& field : {TrackField, KeyCountField, BeginKeyField, FrameField, EaseField, EndKeyField,
                                  EndField})
      map.emplace(field.tag, field);
    // emplace keeps the first entry of a tag and ignores a later one. That is harmless while
    // repeated tags agree in kind and slot; tables that disagreed would depend on this order.
    for (const auto* table : {&PositionFields, &RotationFields, &ScaleFields, &OnOffFields, &DeformerFields,
                              &GroupFields, &ObjectKindFields, &FireKindFields, &LightKindFields,
                              &CameraKindFields, &BackgroundKindFields, &CloudLayerFields, &OlderFields})
      for (const KeyField& field : *table) map.emplace(field.tag, field);
    return map;
  }();
  return tags;
}

// ---- Writer --------------------------------------------------------------------

std::array<std::uint8_t, 40> KindBlockOf(int i, int k) {
  // WriteColourMap walks a plain run of bytes, so the key's 40 bytes are first gathered through
  // the accessor.
  std::array<std::uint8_t, 40> block{};
  for (int b = 0; b < 40; ++b) block[std::size_t(b)] = KeyKindBlock(b, i, k);
  return block;
}

// One field's tag and value lines.
void WriteKeyField(const KeyField& field, int object, int k) {
  // The key arrays count objects from 0, the object records from 1; both numbers are used below.
  const int i = object - 1;
  const char* tag = field.tag;
  const auto B = [k](int b) { return KeyBackgroundReals(b, k); };
  switch (field.kind) {
    case Tag::Position:
      WriteTextLine(tag);
      WriteReal3Line(KeyPosition(0, i, k), KeyPosition(1, i, k), KeyPosition(2, i, k));
      break;
    case Tag::PathSpline: WriteIntTag(tag, KeyPathSpline(i, k)); break;
    // Four rows of three numbers under one tag. The reader takes the same four lines, so the
    // number of rows cannot change without a new tag.
    case Tag::Rotation:
      WriteTextLine(tag);
      for (int row = 0; row < 4; ++row)
        WriteReal3Line(KeyRotationFrame(0, row, i, k), KeyRotationFrame(1, row, i, k),
                       KeyRotationFrame(2, row, i, k));
      break;
    case Tag::RotationAngle: WriteRealTag(tag, KeyRotationAngle(i, k)); break;
    case Tag::JointAngles:
      WriteTextLine(tag);
      WriteReal3Line(KeyJointAngles(0, i, k), KeyJointAngles(1, i, k), KeyJointAngles(2, i, k));
      break;
    case Tag::Scale:
      WriteTextLine(tag);
      WriteReal3Line(KeyScale(0, i, k), KeyScale(1, i, k), KeyScale(2, i, k));
      break;
    // Here the tag itself is the value, so it is left out altogether for a key that is on.
    case Tag::Off:
      if (KeyOnOff(i, k) == 0) WriteTextLine(tag);
      break;
    case Tag::Deformer:
      WriteTextLine(tag);
      for (int c = 0; c < 3; ++c) WriteRealLine(KeyDeformReals(c, i, k));
      break;
    case Tag::GroupValues: {
      // The count is the last slot written, so 2 is followed by three lines, for slots 0, 1 and 2.
      // The limit keeps the index within the key array when the object has more groups.
      const int m = std::min<int>(ObjectRecords[object].NamedGroupCount, GroupValueMax);
      WriteIntTag(tag, m);
      for (int slot = 0; slot <= m; ++slot) WriteIntLine(KeyDeformValues(slot, i, k));
      break;
    }
    case Tag::Colour:
      WriteTextLine(tag);
      WritePackedColour(KeyKindColours(field.slot, i, k));
      break;
    // Colour slot 3 holds a plain number, the range, and is written as one integer, not split into
    // red, green and blue.
    case Tag::ObjectRange:
    case Tag::LightRange: WriteIntTag(tag, KeyKindColours(3, i, k)); break;
    case Tag::LightAngles:
      WriteTextLine(tag);
      WriteReal3Line(KeyKindReals(0, i, k), KeyKindReals(1, i, k), KeyKindReals(2, i, k));
      break;
    case Tag::LightScale: WriteRealTag(tag, KeyKindReals(3, i, k)); break;
    case Tag::Short: WriteIntTag(tag, KeyKindShorts(field.slot, i, k)); break;
    case Tag::LightRadius: WriteIntTag(tag, KeyKindShorts(6, i, k)); break;
    case Tag::Byte: WriteIntTag(tag, KeyKindBytes(field.slot, i, k)); break;
    case Tag::LightColourMap: WriteColourMap(tag, KindBlockOf(i, k).data(), ObjectMapEntries); break;
    // A bare tag with no values: it tells the reader that the light or background values of this
    // key begin.
    case Tag::LightData:
    case Tag::BackgroundData: WriteTextLine(tag); break;
    case Tag::CameraFocus: WriteRealTag(tag, KeyCameraZoom(k)); break;
    case Tag::BackgroundReal: WriteRealTag(tag, B(field.slot)); break;
    case Tag::BackgroundTriple: WriteTimes255(tag, B(field.slot), B(field.slot + 1), B(field.slot + 2)); break;
    // The count is kept among the real numbers of the background and is rounded to a whole number
    // for the file.
    case Tag::BackgroundStarCount: WriteIntTag(tag, RoundToInt32(B(field.slot))); break;
    case Tag::BackgroundColourMap: {
      std::array<std::uint8_t, 120> map{};
      for (int b = 0; b < 120; ++b) map[std::size_t(b)] = KeyBackgroundBytes(b, k);
      WriteColourMap(tag, map.data(), BackgroundMapEntries);
      break;
    }
    // The layers carry no number. The reader finds the index by counting these tags, so all layers
    // from 0 up must be written in turn, without gaps.
    case Tag::CloudLayer: {
      const int last = LastCloudLayer();
      for (int layer = 0; layer <= last; ++layer) {
        WriteTextLine(tag);
        const auto C = [k, layer](int c) { return KeyCloudLayers(c, layer, k); };
        for (const KeyField& cloud : CloudLayerFields) {
          if (cloud.kind == Tag::CloudColour)
            WriteTimes255(cloud.tag, C(cloud.slot), C(cloud.slot + 1), C(cloud.slot + 2));
          else
            WriteRealTag(cloud.tag, C(cloud.slot));
        }
      }
      break;
    }
    // These kinds appear in none of the tables that WriteKeyFields walks, so nothing is written
    // for them.
    default:
      break;  // the block's frame and the tags of older files
  }
}

void WriteKeyFields(const std::vector<KeyField>& fields, int object, int k) {
  for (const KeyField& field : fields) WriteKeyField(field, object, k);
}

// The fields of track t for the object.
const std::vector<KeyField>* TrackFieldsOf(int object, int t) {
  // The result decides which tags a key of this track gets. nullptr, for a kind without values on
  // track 3, leaves a key with its frame and ease only.
  switch (t) {
    case 0: return &PositionFields;
    case 1: return &RotationFields;
    case 2: return &ScaleFields;
    case 3: {
      const int kind = ObjectKind[object];
      // Kinds below KindLight are ordinary objects. A fire object writes its colour map in place
      // of the light colours and range, not in addition to them.
      if (kind < KindLight) return ObjectRecords[object].FireObject != 0 ? &FireKindFields : &ObjectKindFields;
      if (kind == KindLight) return &LightKindFields;
      if (kind == KindCamera) return &CameraKindFields;
      if (kind == KindBackground) return &BackgroundKindFields;
      return nullptr;
    }
    case 4: return &OnOffFields;
    case 5: return &DeformerFields;
    case 6: return &GroupFields;
    default: return nullptr;
  }
}

}  // namespace

void WriteAnimationBlock(int object) {
  // The upper check guards the key arrays, which may hold fewer objects than the scene. Such an
  // object gets no block at all.
  if (object < 1 || object > ObjectCount || object - 1 > KeyObjectIndexMax) return;
  const int i = object - 1;
  WriteTextLine("");
  WriteTextLine(AnimationBlockTag);
  WriteTextLine("");
  for (int t = 0; t < TrackCount; ++t) {
    // A track that does not apply is left out completely, count line included. On reading, its
    // declared count then stays at -1 and FinishTrack leaves KeyCount as it was.
    if (!TrackAppliesToObject(object, t)) continue;
    const int n = std::clamp<int>(KeyCount[t][i], 0, KeyCapacity);
    WriteIntTag(TrackField.tag, t);
    WriteIntTag(KeyCountField.tag, n);
    WriteTextLine("");
    // The loop includes n because KeyCount is the index of the last key. A track with count 0
    // still writes its key 0.
    for (int k = 0; k <= n; ++k) {
      WriteTextLine(BeginKeyField.tag);
      WriteIntTag(FrameField.tag, KeyFrame(t, i, k));
      WriteTextLine(EaseField.tag);
      // The ease is stored in whole hundredths and written as a fraction, so 50 becomes 0.5; the
      // reader multiplies by 100 and rounds.
      WriteRealPairLine(KeyEase(0, t, i, k) / 100.0, KeyEase(1, t, i, k) / 100.0);
      if (const auto* fields = TrackFieldsOf(object, t)) WriteKeyFields(*fields, object, k);
      WriteTextLine(EndKeyField.tag);
      WriteTextLine("");
    }
  }
  WriteTextLine(EndField.tag);
  WriteTextLine("");
}

namespace {

// ---- Reader state --------------------------------------------------------------

class KeyBlockReader {
 public:
  // Expects an object number that ReadAnimationBlock has already checked; index_ goes into the key
  // arrays without a further test.
  explicit KeyBlockReader(int object)
      : object_(object), index_(object - 1), oneList_(FileVersion < 10.05) {
    // -1 marks a track the file has not mentioned, as opposed to one that declares 0 or stores
    // only key 0.
    declared_.fill(-1);
    stored_.fill(-1);
  }

  void Run();

 private:
  void Dispatch(const KeyField& entry);
  void BeginKey();
  void FinishKey();
  void FinishTrack(int track);
  void FinishCounts();
  void StartValues(int track);
  void SkipKey();
  // True between the first accepted key of a known track and the next track tag. It stays true
  // after the key's end tag, so it guards the array indices, not the nesting of the tags.
  bool InKey() const { return key_ >= 0 && track_ >= 0; }
  std::uint32_t& Colour(int c) { return KeyKindColours(c, index_, key_); }
  // Handing out the reference also marks the value as present, so that FillOldBackgroundKey leaves
  // it alone. Use it only for values that come from the file.
  double& B(int i) {
    presentBackground_[std::size_t(i)] = true;
    return KeyBackgroundReals(i, key_);
  }
  // A cloud value that arrives before any layer tag goes to layer 0 instead of using the index -1.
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
  // -1 until the first layer tag of a key, so that this tag selects layer 0.
  int cloudLayer_ = -1;
  // Set by the background data tag and cleared by FinishKey; while it is set, the key still awaits
  // its missing values.
  bool backgroundKey_ = false;
  std::array<bool, 36> presentBackground_{};
  // The last key index as the file states it, per track; -1 when it states none.
  std::array<int, TrackCount> declared_{};
  // The index of the last key that really got a place in the arrays, per track; FinishTrack
  // compares it with the declared one.
  std::array<int, TrackCount> stored_{};
};

// Reads tag by tag until the end of the block or of the file. Value lines are consumed in
// Dispatch, so a case that reads too few leaves the rest to be skipped, while one that reads too
// many would swallow the next tag.
void KeyBlockReader::Run() {
  const auto& tags = KeyTags();
  for (;;) {
    // Remembered before each tag because the end of the file has to be left unread for the
    // caller's own loop.
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    const auto found = tags.find(tag);
    if (found == tags.end()) {
      // A tag of a later version: its value lines are passed over by the
      // next ReadNextTag; a typed block by its count.
      if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) SkipTypedBlock(type);
      continue;
    }
    if (found->second.kind == Tag::Eof) {
      // The project's tag loop ends on the same line.
      DataFileSeek(at);
      FinishKey();
      FinishCounts();
      return;
    }
    // The last key and the counts are settled before the conversion. The conversion runs for files
    // with one key list only, and not when the file ends without the block's end tag.
    if (found->second.kind == Tag::End) {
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
  // A file that declares 5 but holds only keys 0 to 3 ends with the count 3. If a count is
  // declared and no key follows, the minimum is -1 and the clamp makes it 0.
  const int count = std::min(declared_[std::size_t(track)], stored_[std::size_t(track)]);
  KeyCount[track][index_] = std::int16_t(std::clamp(count, 0, int(KeyCapacity)));
}

void KeyBlockReader::FinishCounts() {
  // The single list is recorded under track 0 and copied to each track before its count is set.
  // Track 6 must be cleared after the loop, because the loop gives it the common count too.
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

// Gives a new key its values for tags the file may leave out; the key arrays can still hold what
// an earlier scene left there. It has to run before any value of the key is read.
void KeyBlockReader::StartValues(int t) {
  const int k = key_;
  switch (t) {
    case 0: KeyPathSpline(index_, k) = 0; break;
    case 1:
      for (int c = 0; c < 3; ++c) KeyJointAngles(c, index_, k) = 0;
      break;
    case 3:
      // Object keys without light colour tags take the object's own light colour, scaled from 0..1
      // to bytes.
      if (ObjectKind[object_] < KindLight) {
        const auto& colour = LightRecords[object_].LightColour;
        Colour(0) = PackColour(RoundToInt32(colour[0] * 255), RoundToInt32(colour[1] * 255),
                               RoundToInt32(colour[2] * 255));
        Colour(2) = 0;
        Colour(3) = 3200;
      }
      break;
    // On is the start value because the file mentions only the keys that are off.
    case 4: KeyOnOff(index_, k) = 1; break;
    case 5:
      KeyDeformReals(0, index_, k) = 0;
      KeyDeformReals(1, index_, k) = 0;
      // The third value starts at 1 where the other two start at 0; Dispatch likewise turns a 0
      // read for it into 1.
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
    // The end tag of the skipped key is consumed here, so Run goes on with whatever follows the
    // key.
    if (tag == EndKeyField.tag) return;
    if (tag == EndField.tag || tag == ">EOF") {
      // The end of the block or file is put back for Run, which has to see it to settle the
      // counts. This also stops the loop when a key lacks its end tag.
      DataFileSeek(at);
      return;
    }
    if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) SkipTypedBlock(type);
  }
}

void KeyBlockReader::BeginKey() {
  // Settles the key before this one in case its end tag was missing; after a proper end tag the
  // call does nothing more.
  FinishKey();
  // Keys run from 0 to KeyCapacity inclusive, so a full track has KeyCapacity + 1 of them. Further
  // keys, and the keys of an unknown track, are read past without changing stored_.
  if (track_ < 0 || key_ + 1 > KeyCapacity) {
    SkipKey();
    return;
  }
  ++key_;
  cloudLayer_ = -1;
  stored_[std::size_t(track_)] = key_;
  // With one list for all tracks, each key belongs to every track, so all of them need start
  // values, not just the current one.
  if (oneList_) {
    for (int t = 0; t < TrackCount; ++t) StartValues(t);
  } else {
    StartValues(track_);
  }
  // Fire keys before 11.06 and light keys before 12.01 start from the object's own colour map. A
  // map tag in the key, if there is one, replaces it later.
  const bool fireCopy = ObjectKind[object_] < KindLight && ObjectRecords[object_].FireObject != 0 &&
                        FileVersion < 11.06;
  const bool lightCopy = ObjectKind[object_] == KindLight && FileVersion < 12.01;
  if (fireCopy || lightCopy) {
    const auto& map = ObjectColourMap[object_];
    const int entries = std::clamp<int>(map[0], 0, ObjectMapEntries);
    // Only the entries in use are copied, 4 bytes each: 3 entries take bytes 0 to 11, and byte 0
    // brings the count along.
    for (int b = 0; b < 4 * entries; ++b) KeyKindBlock(b, index_, key_) = map[std::size_t(b)];
  }
}

// Background keys of files up to 10.03 lack components that later
// versions added: they take the scene's current values.
void KeyBlockReader::FinishKey() {
  // The flag is cleared right after, so the repeated calls from the end tag, the next key and the
  // next track fill a key once at most.
  if (backgroundKey_ && key_ >= 0) FillOldBackgroundKey();
  backgroundKey_ = false;
}

void KeyBlockReader::FillOldBackgroundKey() {
  // From version 10.03 on a missing value is left as it is. The function pointer is supplied from
  // elsewhere and may be unset, in which case nothing is filled in either.
  if (FileVersion >= 10.03 || KeyBlockNeighbours.BackgroundKeyValue == nullptr) return;
  // Goes to the array directly and not through B, because a value filled in from the scene does
  // not count as read.
  for (int i = 0; i < 36; ++i)
    if (!presentBackground_[std::size_t(i)])
      KeyBackgroundReals(i, key_) = KeyBlockNeighbours.BackgroundKeyValue(i);
}

// Files before 8: the light values follow the tag without tags of their own.
void KeyBlockReader::ReadLightDataLayout() {
  // The values have no tags, so the order of the reads is the layout itself: two colours, three
  // reals, six shorts, three bytes. Leaving out one read would shift all that follow.
  std::int32_t r = 0, g = 0, b = 0;
  ReadInt3Line(r, g, b);
  Colour(0) = PackColour(r, g, b);
  ReadInt3Line(r, g, b);
  Colour(1) = PackColour(r, g, b);
  ReadReal3Line(KeyKindReals(0, index_, key_), KeyKindReals(1, index_, key_), KeyKindReals(2, index_, key_));
  for (int s = 0; s < 6; ++s) {
    std::int32_t value = ReadIntLine();
    // Slot 1 is stored at half the file's value and kept at 1 or more: 9 becomes 4, and 1 becomes
    // 0 and then 1.
    if (s == 1) value = std::max(value / 2, 1);
    KeyKindShorts(s, index_, key_) = std::int16_t(std::clamp(value, -32768, 32767));
  }
  for (int s = 0; s < 3; ++s) KeyKindBytes(s, index_, key_) = ToByte(ReadIntLine());
  // This layout has no line for short 6 and real 3, so both get 1, which is also the smallest
  // value Dispatch accepts for that short.
  KeyKindShorts(6, index_, key_) = 1;
  KeyKindReals(3, index_, key_) = 1;
}

void KeyBlockReader::Dispatch(const KeyField& entry) {
  // Values outside a key have nowhere to go.
  const bool needsKey = entry.kind != Tag::Track && entry.kind != Tag::KeyCount &&
                        entry.kind != Tag::BeginKey && entry.kind != Tag::EndKey;
  // Returning without reading is enough: the value lines are passed over on the way to the next
  // tag.
  if (needsKey && !InKey()) return;
  const int k = key_;
  const int i = index_;
  switch (entry.kind) {
    case Tag::Track: {
      FinishKey();
      // Must come before track_ changes, since it settles the track that ends here. With one key
      // list the counts wait for FinishCounts.
      if (!oneList_) FinishTrack(track_);
      const std::int32_t t = ReadIntLine();
      // An unknown number becomes -1, which makes BeginKey skip the keys of this track and InKey
      // refuse its values.
      track_ = t >= 0 && t < TrackCount ? t : -1;
      key_ = -1;
      break;
    }
    case Tag::KeyCount: {
      // The line is read even for an unknown track. The count set below is provisional;
      // FinishTrack lowers it if fewer keys turn up.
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
      // The scene's last frame only grows here, so that keys read later still lie inside the
      // animation. It stops at 9999, while the key itself keeps the frame from the file.
      if (frame > LastFrame) LastFrame = std::int16_t(std::min(frame, 9999));
      break;
    }
    case Tag::Ease: {
      double a = 0, b = 0;
      ReadRealPairLine(a, b);
      // Clamped to 16 bits after the rounding; a plain conversion of a huge value would wrap round
      // to a wrong sign.
      KeyEase(0, track_, i, k) = std::int16_t(std::clamp(RoundToInt32(a * 100), -32768, 32767));
      KeyEase(1, track_, i, k) = std::int16_t(std::clamp(RoundToInt32(b * 100), -32768, 32767));
      break;
    }
    case Tag::Position:
      ReadReal3Line(KeyPosition(0, i, k), KeyPosition(1, i, k), KeyPosition(2, i, k));
      break;
    case Tag::PathSpline: KeyPathSpline(i, k) = ToByte(ReadIntLine()); break;
    // The older tag has no value line; its presence alone stands for 100.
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
    case Tag::Colour: {
      std::int32_t r = 0, g = 0, b = 0;
      ReadInt3Line(r, g, b);
      Colour(entry.slot) = PackColour(r, g, b);
      break;
    }
    case Tag::ObjectRange: Colour(3) = std::uint32_t(std::max(ReadIntLine(), 0)); break;
    case Tag::LightRange: {
      const std::int32_t range = std::max(ReadIntLine(), 0);
      // Before 9.01 the range comes from the light's maximum distance, and for ambient lights
      // before 12 as well. So in a file of version 11 an ambient light ignores the line, while
      // another light uses it. The line is read in both cases.
      const bool fromDistance = FileVersion < 9.01 || (FileVersion < 12 && IsAmbient());
      Colour(3) = std::uint32_t(fromDistance ? std::max(LightRecords[object_].LightMaxDistance, 0) : range);
      break;
    }
    case Tag::LightAngles:
      ReadReal3Line(KeyKindReals(0, i, k), KeyKindReals(1, i, k), KeyKindReals(2, i, k));
      break;
    case Tag::LightScale: KeyKindReals(3, i, k) = ReadRealLine(); break;
    case Tag::Short: KeyKindShorts(entry.slot, i, k) = ReadWordLine(); break;
    // At least 1, whatever the file says; the general case for shorts has no such limit, which is
    // why this one has a kind of its own.
    case Tag::LightRadius: KeyKindShorts(6, i, k) = std::max<std::int16_t>(ReadWordLine(), 1); break;
    case Tag::Byte: KeyKindBytes(entry.slot, i, k) = ReadByteLine(); break;
    case Tag::LightColourMap: {
      // Starts as zeros, so entries behind the file's count become 0 in the key and do not keep
      // the bytes copied in BeginKey.
      std::array<std::uint8_t, 40> block{};
      ReadColourMap(block.data(), ObjectMapEntries);
      for (int b = 0; b < 40; ++b) KeyKindBlock(b, i, k) = block[std::size_t(b)];
      break;
    }
    case Tag::LightData:
      // The untagged values must be read first, because they set colours 0 and 1. For files before
      // 11.07 colour 1 is then put back to 0, even when a value was just read for it.
      if (FileVersion < 8) ReadLightDataLayout();
      if (FileVersion < 9.01 || (FileVersion < 12 && IsAmbient()))
        Colour(3) = std::uint32_t(std::max(LightRecords[object_].LightMaxDistance, 0));
      if (FileVersion < 11.07) Colour(1) = 0;
      break;
    case Tag::CameraFocus: KeyCameraZoom(k) = ReadRealLine(); break;
    // The three numbers are read and dropped; no key array takes them.
    case Tag::CameraRotate: {
      double x = 0, y = 0, z = 0;
      ReadReal3Line(x, y, z);
      break;
    }
    case Tag::CameraData: {
      // From version 8 on the values are not taken, and their lines are left for the next search
      // for a tag.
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
      // All ten layers are reset first because the file lists only the layers up to its last one;
      // the others must not keep values from an earlier scene.
      for (int layer = 0; layer <= LastCloudLayerIndex; ++layer) ResetCloudKey(k, layer);
      backgroundKey_ = true;
      // The marks of the previous key are cleared, or its values would pass for values of this
      // one.
      presentBackground_.fill(false);
      break;
    case Tag::BackgroundReal: {
      double value = ReadRealLine();
      // Older files hold slot 8 on other scales. In version 8.5 a value of 0.5 is halved to 0.25
      // and its root, 0.5, is stored; in 9.01 only the root is taken. The halving has to come
      // first, and the limit at 0 keeps the root defined.
      if (entry.slot == 8) {
        if (FileVersion >= 8 && FileVersion < 9) value = value / 2;
        if (FileVersion < 9.02) value = std::sqrt(std::max(value, 0.0));
      }
      // Slots 7 and 8 are kept at 0.01 or more, after the conversion above, so a 0 in the file is
      // not stored as 0.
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
      // Before version 9 this one colour also serves slots 12 to 14. A tag of their own later in
      // the key still replaces it.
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
    // Counts up from -1, so the first tag selects layer 0. An eleventh layer would stay at index 9
    // and overwrite the tenth instead of running past the array.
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
        // A third value of exactly 0 is stored as 1, the same as the start value; the first two
        // are taken as they are.
        KeyDeformReals(c, i, k) = float(c == 2 && value == 0 ? 1.0 : value);
      }
      break;
    case Tag::GroupValues: {
      // The arrays end at group 30: values of further groups are left for
      // the tag loop to pass over.
      const int m = std::min(ReadIntLine(), GroupValueMax);
      // m is the last slot, so m + 1 lines are read: a value of 2 takes three. A negative number
      // reads none.
      for (int slot = 0; slot <= m; ++slot) KeyDeformValues(slot, i, k) = ReadWordLine();
      break;
    }
    case Tag::ObjectData: {
      // These frames go to a store of their own and not into the key arrays; Run hands them to
      // ConvertLoadedObjectKeys once the whole block has been read.
      LoadedKeyFrame& frame = LoadedKeyFrameOf(i, k);
      for (Coords3& row : frame) ReadReal3Line(row[0], row[1], row[2]);
      break;
    }
    case Tag::Acceleration: {
      const double value = ReadRealLine();
      KeyEase(1, 0, i, k) = std::int16_t(std::clamp(RoundToInt32(value * 100), -32768, 32767));
      // Key 0 has no key before it to copy from and keeps its start value.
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
  // The block is read to its end even though nothing is stored, so that the caller goes on behind
  // it and does not meet key tags. The end of the file is put back, as in Run.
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
    // The flag speaks for one object: it is cleared before each block and collected in
    // KeysShiftedOnLoad after the conversion, where one shifted object is enough.
    LoadedKeysShifted = 0;
    // Frames left by an earlier read must not stand in for missing ones.
    if (std::size_t(object - 1) < LoadedKeyFrames.size()) LoadedKeyFrames[std::size_t(object - 1)].clear();
  }
  KeyBlockReader reader(object);
  reader.Run();
}

}  // namespace hv
