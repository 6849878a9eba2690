// The key editor's undo steps and key clipboard (key_editor_files.h).
//
// Both files are read in two passes: the whole file is first parsed into
// plain records and checked against the scene, and only a file that passes
// is applied. A key's data lines are read as one flat list of numbers up to
// the next tag, whose length must match the track's layout.
//
// Contents: private files / key data lines / parsing / undo writing / undo
// reading / undo history / clipboard copy / clipboard paste
#include "editors/keys/key_editor_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "animation/evaluation.h"
#include "animation/interpolation.h"
#include "animation/key_conversion.h"
#include "animation/key_editor.h"
#include "animation/keys.h"
#include "core/capacity.h"
#include "core/frames.h"
#include "core/maths.h"
#include "core/scene.h"
#include "environment/lights.h"
#include "persist/file_checks.h"
#include "persist/project_file.h"
#include "persist/tagged_text.h"
#include "persist/undo_files.h"
#include "platform/files.h"
#include "render/render_settings.h"
#include "scenetree/hierarchy_box.h"
#include "ui/alerts.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Stores the key editor's state as tagged text and brings it back, for a history of undo steps and
// for one clipboard file of keys. Both kinds go through WriteEditorFile, and their keys pass
// through ParseKeyBlocks before anything in the scene changes. Undo steps sit in
// AnimEditorUndoFiles from index 1, slot 0 being an empty placeholder, with AnimEditorUndoCurrent
// naming the step last written or read. Bit 1 of AnimEditorUndoFlags reports a failure and bit 2
// asks for that report. A paste inserts at CurrentFrame, which it moves while it works.
constexpr int EditorTreeBox = 3;

// ---- Private files ---------------------------------------------------------------

// The editor's files sit directly in the private temporary folder under
// their prefix; nothing else is ever deleted or read as one of them.
bool IsEditorFile(const std::string& path, std::string_view prefix) {
  // What follows the folder text must be a bare file name, so the folder has to end with its
  // separator; a slash left at the front of the name would refuse the file.
  const std::string folder = PrivateTempFolder();
  if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  const std::string_view name = std::string_view(path).substr(folder.size());
  if (name.find_first_of("/\\") != std::string_view::npos || !IsOwnTempFileName(name, prefix)) return false;
  // The status is taken of the entry itself and not of a link's target, so a symbolic link with a
  // fitting name is refused, and so is a file that does not exist.
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  return !error && std::filesystem::is_regular_file(status);
}

// An empty path, or one that fails the check, is passed over without a report, so callers need not
// test what they hold.
void DeleteEditorFile(const std::string& path, std::string_view prefix) {
  if (IsEditorFile(path, prefix)) DeleteFile(path);
}

// Writes the file through the content writer; false (file deleted) when
// the path is refused or any line could not be written.
template <typename Content>
bool WriteEditorFile(const std::string& path, std::string_view prefix, const char* magic, Content content) {
  WriteErrorFlag = 0;
  // IsEditorFile wants an existing regular file, so the path must already have been made with
  // CreateTempFile; a fresh name alone is refused here.
  if (!IsEditorFile(path, prefix) || ValidateFilePath(path, false, false) != 1) return false;
  SetMousePointer(PointerBusy);
  WriteBudget = GetWriteBudget(path);
  if (!OpenDataFileForWriting(path)) {
    CloseDataFile(1);
    return false;
  }
  WriteTextLine(magic);
  // ReadEditorFileHead expects these five lines in this order, so a change here has to be made
  // there as well.
  WriteTextLine("VERSION");
  WriteTextLine(ProjectVersionText);
  WriteTextLine("DATE");
  WriteTextLine(DateText());
  content();
  // Both parsers insist on this closing tag, which is how a file that was cut short between two
  // blocks is told from a complete one.
  WriteTextLine(">EOF");
  const bool ok = CommitDataFileOrReport();
  CloseDataFile(1);
  // The file is closed first and then deleted, so a failed write leaves no half-written step or
  // clipboard behind.
  if (!ok) DeleteEditorFile(path, prefix);
  return ok;
}

// ---- Key data lines ----------------------------------------------------------------

bool KeyedObject(int object) { return object >= 1 && object <= ObjectCount && object - 1 <= KeyObjectIndexMax; }

// Track 3's layout follows the object's kind.
enum class KindLayout { Background, Camera, Other };
// Lights and every other kind besides the background and the camera share the Other layout.
KindLayout KindLayoutOf(int kind) {
  if (kind == KindBackground) return KindLayout::Background;
  if (kind == KindCamera) return KindLayout::Camera;
  return KindLayout::Other;
}
// Counts the values WriteCommonKeyData writes for track 3, without the two ease values: 36 + 120 +
// 10 layers of 12 = 276 for the background, 1 for the camera and 58 for the rest. Writer, reader
// and these sums have to change together.
int KindValueCount(KindLayout layout) {
  return layout == KindLayout::Background ? 36 + 120 + 120 : layout == KindLayout::Camera ? 1 : 4 + 3 + 1 + 7 + 3 + 40;
}

// Rows 0 to 2 are the key's orientation; row 3 is the axis that KeyRotationAngle turns about, as
// ApplyRelativeKeyTurn uses it.
std::array<double, 3> RowOf(int index, int key, int row) {
  return {KeyRotationFrame(0, row, index, key), KeyRotationFrame(1, row, index, key), KeyRotationFrame(2, row, index, key)};
}

// The data lines of tracks 3..6 and of the rotation track, shared by both
// files; slots: the layer-mask slots written (0..slots-1).
void WriteCommonKeyData(int object, int track, int key, int slots, bool zeroTurn) {
  // Object numbers start at 1 but the key arrays are indexed from 0; ObjectKind and ObjectRecords
  // take the object number itself.
  const int i = object - 1;
  // Tracks 0 and 2 write nothing here. How the values are split into lines does not matter to the
  // reader, which sees one flat list; only their order and total do.
  switch (track) {
    case 1: {
      for (int row = 0; row < 4; ++row) {
        const auto r = RowOf(i, key, row);
        WriteReal3Line(r[0], r[1], r[2]);
      }
      // A zero angle makes ApplyRelativeKeyTurn repeat the orientation of the key before, which is
      // what a first key without an earlier turn should paste as.
      WriteRealLine(zeroTurn ? 0.0 : KeyRotationAngle(i, key));
      WriteReal3Line(KeyJointAngles(0, i, key), KeyJointAngles(1, i, key), KeyJointAngles(2, i, key));
      break;
    }
    case 3:
      switch (KindLayoutOf(ObjectKind[object])) {
        case KindLayout::Background:
          // The background's values are indexed by key alone, without an object index.
          for (int c = 0; c < 36; ++c) WriteRealLine(KeyBackgroundReals(c, key));
          for (int b = 0; b < 120; ++b) WriteIntLine(KeyBackgroundBytes(b, key));
          for (int layer = 0; layer < 10; ++layer)
            for (int v = 0; v < 12; ++v) WriteRealLine(KeyCloudLayers(v, layer, key));
          break;
        case KindLayout::Camera:
          WriteRealLine(KeyCameraZoom(key));
          break;
        case KindLayout::Other:
          for (int c = 0; c < 4; ++c) WriteRealLine(KeyKindReals(c, i, key));
          WriteInt3Line(KeyKindColours(0, i, key), KeyKindColours(1, i, key), KeyKindColours(2, i, key));
          WriteIntLine(KeyKindColours(3, i, key));
          for (int c = 0; c < 7; ++c) WriteIntLine(KeyKindShorts(c, i, key));
          WriteInt3Line(KeyKindBytes(0, i, key), KeyKindBytes(1, i, key), KeyKindBytes(2, i, key));
          for (int b = 0; b < 40; ++b) WriteIntLine(KeyKindBlock(b, i, key));
          break;
      }
      break;
    case 4:
      WriteIntLine(KeyOnOff(i, key));
      break;
    case 5:
      WriteReal3Line(KeyDeformReals(0, i, key), KeyDeformReals(1, i, key), KeyDeformReals(2, i, key));
      break;
    case 6:
      for (int slot = 0; slot < slots; ++slot) WriteIntLine(KeyDeformValues(slot, i, key));
      break;
    default:
      break;
  }
}

// The leading 2 is the ease pair that opens each key's data. Track 0 adds three coordinates and
// the spline byte, track 1 four rows of three, the angle and three joint angles, which makes 18 in
// all.
int ExpectedValueCount(int track, KindLayout layout, int slots) {
  switch (track) {
    case 0: return 2 + 4;
    case 1: return 2 + 16;
    case 2: return 2 + 3;
    case 3: return 2 + KindValueCount(layout);
    case 4: return 2 + 1;
    case 5: return 2 + 3;
    default: return 2 + slots;
  }
}

// Rounds to a whole number and clamps it to low..high; infinity and NaN give low. The inner clamp
// to 9e18 comes before the cast because converting a double outside the 64-bit range is undefined.
std::int64_t Nearest(double v, std::int64_t low, std::int64_t high) {
  if (!std::isfinite(v)) return low;
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::nearbyint(std::clamp(v, -9e18, 9e18))), low, high);
}

// Stores the ease values and the data of tracks 1, 3..6 from a flat list
// (tracks 0 and 2 are the callers': their values may be relative).
void StoreCommonKeyData(int object, int track, int key, const std::vector<double>& v) {
  // The list's length is not checked here except for track 6: ParseKeyBlocks must have matched it
  // to the layout of the object's kind, or the reads would run past its end.
  const int i = object - 1;
  // Ease is held in hundredths and written as a fraction. Rounding matters on the way back: 0.29 *
  // 100 comes out just under 29, and a plain cast would store 28.
  KeyEase(0, track, i, key) = static_cast<std::int16_t>(Nearest(v[0] * 100, -100, 100));
  KeyEase(1, track, i, key) = static_cast<std::int16_t>(Nearest(v[1] * 100, -100, 100));
  std::size_t n = 2;
  switch (track) {
    case 1:
      for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 3; ++c) KeyRotationFrame(c, row, i, key) = v[n++];
      KeyRotationAngle(i, key) = v[n++];
      for (int c = 0; c < 3; ++c) KeyJointAngles(c, i, key) = v[n++];
      break;
    case 3:
      switch (KindLayoutOf(ObjectKind[object])) {
        case KindLayout::Background:
          for (int c = 0; c < 36; ++c) KeyBackgroundReals(c, key) = v[n++];
          for (int b = 0; b < 120; ++b) KeyBackgroundBytes(b, key) = static_cast<std::uint8_t>(Nearest(v[n++], 0, 255));
          for (int layer = 0; layer < 10; ++layer)
            for (int c = 0; c < 12; ++c) KeyCloudLayers(c, layer, key) = v[n++];
          break;
        case KindLayout::Camera:
          KeyCameraZoom(key) = v[n++];
          break;
        case KindLayout::Other:
          for (int c = 0; c < 4; ++c) KeyKindReals(c, i, key) = v[n++];
          for (int c = 0; c < 4; ++c) KeyKindColours(c, i, key) = static_cast<std::uint32_t>(Nearest(v[n++], 0, 0xFFFFFFFF));
          for (int c = 0; c < 7; ++c) KeyKindShorts(c, i, key) = static_cast<std::int16_t>(Nearest(v[n++], -32768, 32767));
          for (int c = 0; c < 3; ++c) KeyKindBytes(c, i, key) = static_cast<std::uint8_t>(Nearest(v[n++], 0, 255));
          for (int b = 0; b < 40; ++b) KeyKindBlock(b, i, key) = static_cast<std::uint8_t>(Nearest(v[n++], 0, 255));
          break;
      }
      break;
    case 4:
      KeyOnOff(i, key) = Nearest(v[n], 0, 1) ? 1 : 0;
      break;
    case 5:
      for (int c = 0; c < 3; ++c) KeyDeformReals(c, i, key) = static_cast<float>(v[n++]);
      break;
    case 6:
      // A clipboard list may be shorter than the slot table; slots beyond its end keep what the
      // key already held.
      for (int slot = 0; n < v.size() && slot < MaterialSlotCount; ++slot)
        KeyDeformValues(slot, i, key) = static_cast<std::int16_t>(Nearest(v[n++], -32768, 32767));
      break;
    default:
      break;
  }
}

// ---- Parsing -----------------------------------------------------------------------

// Reads the numbers of every line up to the next tag line, which is
// returned. A value that is not a number refuses the file.
std::string ReadValuesUntilTag(std::vector<double>& values) {
  // The tag line that ends the list has been consumed from the file, so the caller must go on from
  // the returned text and not try to read that tag again.
  values.clear();
  for (;;) {
    const std::string_view line = ReadLineView();
    if (IsTagLine(line)) return std::string(line);
    std::size_t start = 0;
    // A line holds one number or several split by semicolons: "1;2;3" adds three values, the last
    // one found when no further semicolon turns up.
    for (;;) {
      const std::size_t end = line.find(';', start);
      const std::string_view part = line.substr(start, end == std::string_view::npos ? line.npos : end - start);
      const double value = ParseLenientNumber(part);
      if (!std::isfinite(value)) FailFileRead();
      values.push_back(value);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
}

// The match is exact, including case and spaces.
void ExpectLine(std::string_view text) {
  if (ReadLineView() != text) FailFileRead();
}

// Takes a tag line and its one value straight from the file. The value must be whole and inside
// low..high before it is cast, so 2.5 refuses the file instead of being rounded.
std::int64_t ReadTagValue(std::string_view tag, std::int64_t low, std::int64_t high) {
  ExpectLine(tag);
  const double v = ParseLenientNumber(ReadLineView());
  if (!std::isfinite(v) || v < low || v > high || v != std::floor(v)) FailFileRead();
  return static_cast<std::int64_t>(v);
}

// The magic, "VERSION" and "DATE" with their lines.
void ReadEditorFileHead(const char* magic) {
  // The lines after "VERSION" and "DATE" are read past without being compared; only the magic and
  // the two tags decide.
  ExpectLine(magic);
  ExpectLine("VERSION");
  ReadLineView();
  ExpectLine("DATE");
  ReadLineView();
}

// Frame is a scene frame in an undo file but an offset from the start of the copied range in a
// clipboard file. Values begins with the ease pair.
struct ParsedKey {
  int Frame = 0;
  std::vector<double> Values;
};
// From an undo file Keys starts with key 0, so its size is the key count plus one; from the
// clipboard it holds just the copied keys.
struct ParsedTrack {
  int Track = 0;
  std::vector<ParsedKey> Keys;
};

// The key blocks of a track: count keys (count + 1 with key 0), frames
// strictly rising within low..high, each key's values of the track's
// length. `tag` holds the line after ">KEY_NO"'s value and gets the line
// after the track.
void ParseKeyBlocks(ParsedTrack& track, int count, int low, int high, bool keyZero, KindLayout layout, int slotsLow,
                    int slotsHigh, std::string& tag) {
  // One below low lets the first key stand on low itself while the rising test still refuses a
  // repeated frame.
  int previous = low - 1;
  const int keys = keyZero ? count + 1 : count;
  for (int k = 0; k < keys; ++k) {
    if (tag != ">BEGIN_KEY") FailFileRead();
    ParsedKey key;
    ExpectLine(">KEY_FRAMEPOINTER");
    const double f = ParseLenientNumber(ReadLineView());
    if (!std::isfinite(f) || f != std::floor(f) || f <= previous || f > high || f < low) FailFileRead();
    // Key 0 has a fixed place at frame 0, and the keys behind it are counted from there.
    if (keyZero && k == 0 && f != 0) FailFileRead();
    key.Frame = static_cast<int>(f);
    previous = key.Frame;
    ExpectLine(">KEY_DATA");
    // The tag read here is either the next ">BEGIN_KEY", tested at the top of the loop, or the
    // line after the track, which the caller goes on with.
    tag = ReadValuesUntilTag(key.Values);
    const int n = static_cast<int>(key.Values.size());
    // Track 6 is the one track whose length may vary: an undo file must hold every material slot,
    // a clipboard file between one and all of them.
    if (track.Track == 6) {
      if (n < 2 + slotsLow || n > 2 + slotsHigh) FailFileRead();
    } else if (n != ExpectedValueCount(track.Track, layout, 0)) {
      FailFileRead();
    }
    track.Keys.push_back(std::move(key));
  }
}

// ---- Undo writing --------------------------------------------------------------------

void WriteUndoKey(int object, int track, int key) {
  // An undo key keeps position and scale as absolute values, unlike WriteClipboardKey, so that
  // ApplyUndo can store them without looking at other keys.
  const int i = object - 1;
  WriteTextLine(">BEGIN_KEY");
  WriteTextLine(">KEY_FRAMEPOINTER");
  WriteIntLine(KeyFrame(track, i, key));
  WriteTextLine(">KEY_DATA");
  WriteRealPairLine(KeyEase(0, track, i, key) / 100.0, KeyEase(1, track, i, key) / 100.0);
  if (track == 0) {
    WriteReal3Line(KeyPosition(0, i, key), KeyPosition(1, i, key), KeyPosition(2, i, key));
    WriteIntLine(KeyPathSpline(i, key));
  } else if (track == 2) {
    WriteReal3Line(KeyScale(0, i, key), KeyScale(1, i, key), KeyScale(2, i, key));
  } else {
    WriteCommonKeyData(object, track, key, MaterialSlotCount, false);
  }
}

void WriteUndoContent() {
  WriteTextLine(">KEYMAX");
  WriteIntLine(KeyCapacity);
  WriteTextLine(">OBNO");
  WriteIntLine(ObjectCount);
  WriteTextLine(">ANMEDITOR");
  // These eleven values have no tags of their own; ApplyUndo picks them by index, RenderStartFrame
  // as 4 and RenderEndFrame as 5, so a new value or another order needs the same change there.
  for (std::int64_t v : {std::int64_t(HierarchyVScroll[EditorTreeBox]), std::int64_t(KeyAreaFirstFrame),
                         std::int64_t(CurrentFrame), std::int64_t(MarkedFrame), std::int64_t(RenderStartFrame),
                         std::int64_t(RenderEndFrame), std::int64_t(FramesPerSecond), std::int64_t(LastFrame),
                         std::int64_t(MotionBlurOn), std::int64_t(MotionBlurFrames), std::int64_t(MotionBlurSteps)})
    WriteIntLine(v);
  // The walk goes by tree position and not by object number, so the file also carries the order of
  // the list.
  for (int p = 1; p <= ObjectCount; ++p) {
    const int o = ObjectTreeOrder[p];
    WriteTextLine(">BEGIN_OB");
    WriteIntPairLine(p, o);
    WriteInt3Line(ObjectTreeDepth[0][p], ObjectTreeDepth[1][p], ObjectTreeExpand[p][EditorTreeBox]);
    const bool keyed = KeyedObject(o);
    // Objects without key storage still write four zeros, which keeps each object's head at the
    // nine numbers ParseUndoFile asks for.
    WriteIntLine(keyed ? AnimEditorSelected[o] : 0);
    WriteIntLine(keyed ? ObjectRecords[o].ShownTrackCount : 0);
    WriteIntLine(keyed ? ObjectRecords[o].ShownTrackMask : 0);
    WriteIntLine(keyed ? ObjectRecords[o].SelectedTrackMask : 0);
    if (!keyed) continue;
    for (int t = 0; t < TrackCount; ++t) {
      WriteTextLine(">BEGIN_TRACK");
      WriteIntLine(t);
      WriteTextLine(">KEY_NO");
      const int n = KeyCount[t][o - 1];
      WriteIntLine(n);
      // The count leaves out key 0, so a track with a count of 2 writes three key blocks, 0, 1 and
      // 2.
      for (int k = 0; k <= n; ++k) WriteUndoKey(o, t, k);
    }
  }
}

// ---- Undo reading ----------------------------------------------------------------------

struct ParsedUndoObject {
  // Position is the place in the tree list and Object the number standing there; both start at 1.
  int Position = 0, Object = 0;
  int Depth = 0, Row = 0, Expand = 0;
  int Selected = 0, ShownCount = 0, ShownMask = 0, SelectedMask = 0;
  std::vector<ParsedTrack> Tracks;
};
struct ParsedUndo {
  int KeyMax = 0;
  // Held as read, in the order of WriteUndoContent; the ranges are applied in ApplyUndo.
  std::array<std::int64_t, 11> Editor{};
  std::vector<ParsedUndoObject> Objects;
};

ParsedUndo ParseUndoFile() {
  ParsedUndo u;
  ReadEditorFileHead(AnimEditorUndoMagic);
  // The key capacity at the time of writing, which also bounds the key count of each track further
  // down and tells ReadUndoStep how much room to make.
  u.KeyMax = static_cast<int>(ReadTagValue(">KEYMAX", 0, 9999));
  // The snapshot belongs to this scene: the editor never changes the set
  // of objects while it is open.
  if (ReadTagValue(">OBNO", 0, MaxObjectCount) != ObjectCount) FailFileRead();
  ExpectLine(">ANMEDITOR");
  for (std::int64_t& v : u.Editor) v = ReadIntLine();
  std::vector<double> values;
  // From here on the parser works one tag ahead: tag holds the line that decides the next step.
  // Any number between the eleven values and that tag refuses the file.
  std::string tag = ReadValuesUntilTag(values);
  if (!values.empty()) FailFileRead();
  // One mark per position and per object, with index 0 unused. No repeats, together with the final
  // count of ObjectCount blocks, mean that the file gives a complete reordering of the list.
  std::vector<std::uint8_t> positionSeen(std::size_t(ObjectCount) + 1), objectSeen(std::size_t(ObjectCount) + 1);
  while (tag == ">BEGIN_OB") {
    ParsedUndoObject ob;
    tag = ReadValuesUntilTag(values);
    if (values.size() != 2 + 3 + 4) FailFileRead();
    // The clamp reaches one step beyond the valid range on both sides, so a wild value still fails
    // the next test: -5 becomes 0 and 1e12 becomes MaxObjectCount + 1.
    ob.Position = static_cast<int>(Nearest(values[0], 0, MaxObjectCount + 1));
    ob.Object = static_cast<int>(Nearest(values[1], 0, MaxObjectCount + 1));
    if (ob.Position < 1 || ob.Position > ObjectCount || ob.Object < 1 || ob.Object > ObjectCount) FailFileRead();
    if (positionSeen[std::size_t(ob.Position)]++ || objectSeen[std::size_t(ob.Object)]++) FailFileRead();
    ob.Depth = static_cast<int>(Nearest(values[2], 0, 32767));
    ob.Row = static_cast<int>(Nearest(values[3], 0, 32767));
    ob.Expand = static_cast<int>(Nearest(values[4], 0, 255));
    ob.Selected = static_cast<int>(Nearest(values[5], 0, 1));
    ob.ShownCount = static_cast<int>(Nearest(values[6], 0, TrackCount));
    ob.ShownMask = static_cast<int>(Nearest(values[7], 0, 127));
    ob.SelectedMask = static_cast<int>(Nearest(values[8], 0, 127));
    // The layout comes from the kind the object has in the scene now, so track 3 data of another
    // length is refused.
    const KindLayout layout = KindLayoutOf(ObjectKind[ob.Object]);
    std::uint32_t tracksSeen = 0;
    while (tag == ">BEGIN_TRACK") {
      ParsedTrack track;
      tag = ReadValuesUntilTag(values);
      if (values.size() != 1 || values[0] != std::floor(values[0]) || values[0] < 0 || values[0] >= TrackCount)
        FailFileRead();
      track.Track = static_cast<int>(values[0]);
      // One bit per track number; a second block for the same track refuses the file.
      if (tracksSeen & (1u << track.Track)) FailFileRead();
      tracksSeen |= 1u << track.Track;
      if (tag != ">KEY_NO") FailFileRead();
      tag = ReadValuesUntilTag(values);
      if (values.size() != 1 || values[0] != std::floor(values[0]) || values[0] < 0 || values[0] > u.KeyMax)
        FailFileRead();
      ParseKeyBlocks(track, static_cast<int>(values[0]), 0, 9999, true, layout, MaterialSlotCount, MaterialSlotCount,
                     tag);
      ob.Tracks.push_back(std::move(track));
    }
    // 127 is the seven bits of tracks 0 to 6. A keyed object must bring them all, since a missing
    // track would keep its present keys beside restored ones.
    if (KeyedObject(ob.Object) && tracksSeen != 127) FailFileRead();
    u.Objects.push_back(std::move(ob));
  }
  if (tag != ">EOF" || static_cast<int>(u.Objects.size()) != ObjectCount) FailFileRead();
  return u;
}

// Cannot refuse: the structure has been checked and the key room made by ReadUndoStep before this
// runs. Values that are merely out of range are clamped as they are stored.
void ApplyUndo(const ParsedUndo& u) {
  const auto& e = u.Editor;
  HierarchyVScroll[EditorTreeBox] = static_cast<std::int16_t>(std::clamp<std::int64_t>(e[0], 0, 32767));
  KeyAreaFirstFrame = static_cast<std::int16_t>(std::clamp<std::int64_t>(e[1], 1, 9999));
  CurrentFrame = static_cast<std::int32_t>(std::clamp<std::int64_t>(e[2], 0, 9999));
  MarkedFrame = static_cast<std::int32_t>(std::clamp<std::int64_t>(e[3], 0, 9999));
  // The end is restored before the start, which is clamped against it: a saved start of 50 with an
  // end of 20 gives 20 for both.
  RenderEndFrame = static_cast<std::int32_t>(std::clamp<std::int64_t>(e[5], 1, 9999));
  RenderStartFrame = static_cast<std::int32_t>(std::clamp<std::int64_t>(e[4], 1, RenderEndFrame));
  FramesPerSecond = static_cast<std::int16_t>(std::clamp<std::int64_t>(e[6], 1, 50));
  LastFrame = static_cast<std::int16_t>(std::clamp<std::int64_t>(e[7], 1, 9999));
  MotionBlurOn = static_cast<std::int16_t>(e[8] != 0);
  MotionBlurFrames = static_cast<std::int16_t>(std::clamp<std::int64_t>(e[9], 2, MaxMotionBlurFrames));
  MotionBlurSteps = static_cast<std::int16_t>(std::clamp<std::int64_t>(e[10], 0, MaxMotionBlurSteps));
  for (const ParsedUndoObject& ob : u.Objects) {
    const int p = ob.Position, o = ob.Object;
    ObjectTreeOrder[p] = static_cast<std::int16_t>(o);
    ObjectTreeDepth[0][p] = static_cast<std::int16_t>(ob.Depth);
    ObjectTreeDepth[1][p] = static_cast<std::int16_t>(ob.Row);
    ObjectTreeExpand[p][EditorTreeBox] = static_cast<std::uint8_t>(ob.Expand);
    if (!KeyedObject(o)) continue;
    AnimEditorSelected[o] = static_cast<std::int16_t>(ob.Selected);
    ObjectRecords[o].ShownTrackCount = static_cast<std::uint8_t>(ob.ShownCount);
    ObjectRecords[o].ShownTrackMask = ob.ShownMask;
    ObjectRecords[o].SelectedTrackMask = ob.SelectedMask;
    for (const ParsedTrack& track : ob.Tracks) {
      const int t = track.Track, i = o - 1;
      // Keys includes key 0, and the parser gives each track at least that one, so n is 0 or more.
      const int n = static_cast<int>(track.Keys.size()) - 1;
      KeyCount[t][i] = static_cast<std::int16_t>(n);
      for (int k = 0; k <= n; ++k) {
        const ParsedKey& key = track.Keys[std::size_t(k)];
        KeyFrame(t, i, k) = key.Frame;
        const std::vector<double>& v = key.Values;
        // Tracks 0 and 2 are stored here as they stand; for the clipboard the same tracks may need
        // turning or scaling, which is why StoreCommonKeyData leaves them out.
        if (t == 0 || t == 2) {
          KeyEase(0, t, i, k) = static_cast<std::int16_t>(Nearest(v[0] * 100, -100, 100));
          KeyEase(1, t, i, k) = static_cast<std::int16_t>(Nearest(v[1] * 100, -100, 100));
          for (int c = 0; c < 3; ++c) (t == 0 ? KeyPosition(c, i, k) : KeyScale(c, i, k)) = v[std::size_t(2 + c)];
          if (t == 0) KeyPathSpline(i, k) = static_cast<std::uint8_t>(Nearest(v[5], 0, 255));
        } else {
          StoreCommonKeyData(o, t, k, v);
        }
      }
    }
  }
}

// Reads the step file; false when it is missing, damaged or does not fit.
bool ReadUndoStep(const std::string& path) {
  if (!IsEditorFile(path, AnimEditorUndoPrefix)) return false;
  int error = 0;
  if (!LoadDataFileForReading(path, &error)) {
    CloseDataFile(1);
    return false;
  }
  // Filled apart from the scene, so a failure anywhere in the parse leaves the scene as it was.
  ParsedUndo parsed;
  const bool ok = CatchFileReadFailure([&] { parsed = ParseUndoFile(); });
  CloseDataFile(1);
  if (!ok) return false;
  // The room is made before the first key is stored. A step written at a capacity of 400 and read
  // back at 200 asks for 400 here, and if that fails nothing has been applied.
  if (parsed.KeyMax > KeyCapacity &&
      !EnsureKeyCapacity(ObjectCount, static_cast<std::int16_t>(parsed.KeyMax), 29, false))
    return false;
  ApplyUndo(parsed);
  return true;
}

// Leaves AnimEditorUndoCurrent alone, so each caller has to set it afterwards; until then it may
// point past the single placeholder slot.
void EmptyUndoHistory() {
  for (int s = 1; s < static_cast<int>(AnimEditorUndoFiles.size()); ++s)
    DeleteEditorFile(AnimEditorUndoFiles[std::size_t(s)], AnimEditorUndoPrefix);
  AnimEditorUndoFiles.assign(1, std::string());
  AnimEditorUndoCount = 0;
}

// Clears the failure bit and sets bit 2 around the write, so that WriteAnimEditorUndoFile, which
// returns nothing, can report back through bit 1.
bool WriteStep(const std::string& path) {
  AnimEditorUndoFlags = (AnimEditorUndoFlags & ~1) | 2;
  WriteAnimEditorUndoFile(path);
  AnimEditorUndoFlags &= ~2;
  return (AnimEditorUndoFlags & 1) == 0;
}

}  // namespace

// ---- Undo history ---------------------------------------------------------------------

void WriteAnimEditorUndoFile(const std::string& path) {
  // A failure is noted only when bit 2 is set; a call from outside that bracket leaves the flags
  // untouched.
  if (!WriteEditorFile(path, AnimEditorUndoPrefix, AnimEditorUndoMagic, WriteUndoContent) && (AnimEditorUndoFlags & 2))
    AnimEditorUndoFlags |= 1;
}

// Reports in the same way as the writer; on failure the scene has not been changed by the step.
void ReadAnimEditorUndoFile(const std::string& path) {
  if (!ReadUndoStep(path) && (AnimEditorUndoFlags & 2)) AnimEditorUndoFlags |= 1;
}

// Adds the present state as the newest step: steps ahead of the current one go first, then the
// oldest ones beyond the limit, and only then is the new file written and listed.
void PushAnimEditorUndoStep() {
  if (AnimEditorUndoFiles.empty()) AnimEditorUndoFiles.assign(1, std::string());
  AnimEditorUndoFiles.resize(std::size_t(AnimEditorUndoCount) + 1);
  // A new edit ends the redo branch. With five steps and the third current, files 4 and 5 are
  // deleted, the count drops to 3 and the new step becomes number 4.
  if (AnimEditorUndoCurrent < AnimEditorUndoCount) {
    for (int s = AnimEditorUndoCurrent + 1; s <= AnimEditorUndoCount; ++s)
      DeleteEditorFile(AnimEditorUndoFiles[std::size_t(s)], AnimEditorUndoPrefix);
    AnimEditorUndoCount = std::max(0, AnimEditorUndoCurrent);
    AnimEditorUndoFiles.resize(std::size_t(AnimEditorUndoCount) + 1);
  }
  // At least one step is kept, whatever the setting. With a limit of 3 and three steps present,
  // step 1 is dropped and the rest move down, so the new one is number 3 again.
  const int most = std::max(1, AnimEditorUndoMax);
  while (AnimEditorUndoCount >= most) {
    DeleteEditorFile(AnimEditorUndoFiles[1], AnimEditorUndoPrefix);
    AnimEditorUndoFiles.erase(AnimEditorUndoFiles.begin() + 1);
    --AnimEditorUndoCount;
  }
  const std::string path = CreateTempFile("", AnimEditorUndoPrefix);
  if (path.empty() || !WriteStep(path)) {
    // One more try into an empty history.
    EmptyUndoHistory();
    const std::string again = path.empty() ? CreateTempFile("", AnimEditorUndoPrefix) : path;
    if (again.empty() || !WriteStep(again)) {
      if (!again.empty()) DeleteEditorFile(again, AnimEditorUndoPrefix);
      // The history was emptied before the second try, so the current step becomes 0 here, and bit
      // 1 stays set as the sign of the failure.
      AnimEditorUndoFlags |= 1;
      AnimEditorUndoCurrent = AnimEditorUndoCount;
      AnimEditorRefresh |= RefreshButtons;
      return;
    }
    AnimEditorUndoFiles.push_back(again);
  } else {
    AnimEditorUndoFiles.push_back(path);
  }
  ++AnimEditorUndoCount;
  AnimEditorUndoCurrent = AnimEditorUndoCount;
  AnimEditorRefresh |= RefreshButtons;
}

// Direction 1 goes to the newer step, -1 to the older one and 0 reads the current step again. A
// move past either end reads nothing, yet the refresh flags and DialogChangedScene are still set.
void StepAnimEditorUndo(int direction) {
  bool read = false;
  if (direction == 1 && AnimEditorUndoCurrent < AnimEditorUndoCount) {
    ++AnimEditorUndoCurrent;
    read = true;
  } else if (direction == -1 && AnimEditorUndoCurrent > 1) {
    --AnimEditorUndoCurrent;
    read = true;
  } else if (direction == 0 && AnimEditorUndoCurrent >= 1 && AnimEditorUndoCurrent <= AnimEditorUndoCount) {
    read = true;
  }
  if (read) {
    AnimEditorUndoFlags = (AnimEditorUndoFlags & ~1) | 2;
    ReadAnimEditorUndoFile(AnimEditorUndoFiles[std::size_t(AnimEditorUndoCurrent)]);
    AnimEditorUndoFlags &= ~2;
    // One unreadable step gives up the whole history; the index was moved before the read, so it
    // is put back to 0 to match the empty list.
    if (AnimEditorUndoFlags & 1) {
      EmptyUndoHistory();
      AnimEditorUndoCurrent = 0;
    }
  }
  AnimEditorRefresh |= RefreshButtons | RefreshRows | RefreshKeyArea | RefreshTreeBox | RefreshFrameFields |
                       RefreshPanelValues;
  DialogChangedScene = 1;
}

void DeleteAnimEditorUndoFiles() {
  EmptyUndoHistory();
  AnimEditorUndoCurrent = 0;
}

// The current step is the state already on show, so undo needs an older one below it: with a
// single step there is nothing to go back to.
bool AnimEditorCanUndo() { return AnimEditorUndoCurrent > 1; }
bool AnimEditorCanRedo() { return AnimEditorUndoCurrent < AnimEditorUndoCount; }

// ---- Clipboard copy ----------------------------------------------------------------------

namespace {

// Track 1 goes before track 0, and the paste follows the order in the file, so a target's pasted
// rotation keys are already in place when its relative positions are turned back.
constexpr int ClipboardTrackOrder[TrackCount] = {1, 0, 2, 3, 4, 5, 6};

// The order matters because a paste pairs the first copied object with the first marked target,
// the second with the second, and so on down the list.
std::vector<int> MarkedObjectsInListOrder() {
  std::vector<int> objects;
  for (int p = 1; p <= ObjectCount; ++p) {
    const int o = ObjectTreeOrder[p];
    if (KeyedObject(o) && AnimEditorSelected[o] != 0) objects.push_back(o);
  }
  return objects;
}

// Keys 1..KeyCount of the track inside the range.
std::vector<int> KeysInRange(int object, int track, int low, int high) {
  // Key 0 is left out: it is the base of the track and is not copied.
  std::vector<int> keys;
  for (int k = 1; k <= KeyCount[track][object - 1]; ++k) {
    const int f = ReadKeyHeader(track, object - 1, k).Frame;
    if (f >= low && f <= high) keys.push_back(k);
  }
  return keys;
}

// Builds the matrix from two rows, x and z, and multiplies d as a row vector. The copy uses the
// plain matrix and the paste the inverse, so a step leaves one orientation and enters another.
Coords3 TimesOrientation(const Coords3& d, const Coords3& x, const Coords3& z, bool inverse) {
  MatrixTable m;
  if (inverse) InverseOrientationFromAxes(x[0], x[1], x[2], z[0], z[1], z[2], m);
  else OrientationFromAxes(x[0], x[1], x[2], z[0], z[1], z[2], m);
  return RowTimes(d, m);
}

void WriteClipboardKey(int key, int object, int track, int low, bool positionRelative, bool rotationRelative) {
  const int i = object - 1;
  WriteTextLine(">BEGIN_KEY");
  WriteTextLine(">KEY_FRAMEPOINTER");
  const int frame = KeyFrame(track, i, key);
  // Frames are stored as offsets into the range: with a range from 20, a key at 25 is written as 5
  // and can land at any start.
  WriteIntLine(frame - low);
  WriteTextLine(">KEY_DATA");
  WriteRealPairLine(KeyEase(0, track, i, key) / 100.0, KeyEase(1, track, i, key) / 100.0);
  // Key 1 at frame 1 opens the motion, so in relative mode it carries no step and no turn of its
  // own.
  const bool firstAtOne = key == 1 && frame == 1;
  switch (track) {
    case 0: {
      Coords3 p{KeyPosition(0, i, key), KeyPosition(1, i, key), KeyPosition(2, i, key)};
      if (positionRelative) {
        Coords3 d{};
        if (!firstAtOne) {
          // The step from the key before, turned by the path's orientation at that key's frame.
          // Key numbers here start at 1, so key - 1 is at least the base key.
          for (int c = 0; c < 3; ++c) d[c] = p[c] - KeyPosition(c, i, key - 1);
          const PathState at = InterpolatePathAtFrame(object, KeyFrame(0, i, key - 1), true, false);
          d = TimesOrientation(d, at.Rows[0], at.Rows[2], false);
        }
        p = d;
      }
      WriteReal3Line(p[0], p[1], p[2]);
      WriteIntLine(KeyPathSpline(i, key));
      break;
    }
    case 2: {
      double ratio[3];
      // Scale travels as a ratio to key 0: a base of 2 and a key of 3 give 1.5, which on a target
      // with a base of 4 becomes 6. A base of practically zero writes 1 instead of dividing.
      for (int c = 0; c < 3; ++c) {
        const double base = KeyScale(c, i, 0);
        ratio[c] = std::fabs(base) > 1e-300 ? KeyScale(c, i, key) / base : 1.0;
      }
      WriteReal3Line(ratio[0], ratio[1], ratio[2]);
      break;
    }
    case 6:
      // One slot more than the object has named groups, since slot 0 comes before them. The parser
      // therefore accepts shorter lists for this track than an undo file has.
      WriteCommonKeyData(object, track, key, std::min<int>(ObjectRecords[object].NamedGroupCount, NamedGroupMax) + 1, false);
      break;
    default:
      WriteCommonKeyData(object, track, key, 0, track == 1 && rotationRelative && firstAtOne);
      break;
  }
}

}  // namespace

bool CopyKeysToClipboard() {
  const std::vector<int> objects = MarkedObjectsInListOrder();
  if (objects.empty()) return false;
  const int low = EditRangeStart(), high = EditRangeEnd();
  // The longest key list of any copied track. The paste uses it both to bound the counts in the
  // file and to work out the key room it needs.
  int most = 0;
  for (int o : objects)
    for (int t = 0; t < TrackCount; ++t)
      if (TrackTakesPart(o, t, 127)) most = std::max(most, static_cast<int>(KeysInRange(o, t, low, high).size()));
  if (KeyClipboardFull) DeleteEditorFile(KeyClipboardPath, KeyClipboardPrefix);
  const bool wasFull = KeyClipboardFull != 0;
  // Emptied before the new file is written, so a copy that fails leaves an empty clipboard and not
  // a flag pointing to the deleted file.
  KeyClipboardFull = 0;
  KeyClipboardPath = CreateTempFile("", KeyClipboardPrefix);
  // The two settings are fixed at copy time and stored in the file; a paste follows the file,
  // whatever the switches say by then.
  const bool positionRelative = PastePositionRelative != 0, rotationRelative = PasteRotationRelative != 0;
  const bool ok = !KeyClipboardPath.empty() &&
                  WriteEditorFile(KeyClipboardPath, KeyClipboardPrefix, KeyClipboardMagic, [&] {
                    WriteIntTag(">OBJECTS", static_cast<std::int64_t>(objects.size()));
                    WriteIntTag(">KEYMAX", most);
                    // The length counts both ends: frames 10 to 19 make 10. It is also the
                    // distance by which a paste moves later keys.
                    WriteIntTag(">FRAMENO", high - low + 1);
                    WriteIntTag(">POS_COPREL", positionRelative ? 1 : 0);
                    WriteIntTag(">ROT_COPREL", rotationRelative ? 1 : 0);
                    for (int o : objects) {
                      WriteTextLine(">BEGIN_OBJECT");
                      WriteIntTag(">NO", o);
                      // The name is for the reader of the file only; the parser skips it and
                      // matches objects by list order, number and kind.
                      WriteTextTag(">NAME", ObjectName[o]);
                      WriteIntTag(">OBTYPE", ObjectKind[o]);
                      WriteIntTag(">LGTTYPE", LightMode[o]);
                      WriteIntTag(">AREALGT", ObjectRecords[o].AreaLightOn);
                      WriteIntTag(">FIRECHILD", ObjectRecords[o].IsFireChild);
                      WriteIntTag(">ISFIRE", ObjectRecords[o].FireObject);
                      for (int t : ClipboardTrackOrder) {
                        if (!TrackTakesPart(o, t, 127)) continue;
                        const std::vector<int> keys = KeysInRange(o, t, low, high);
                        WriteIntTag(">BEGIN_TRACK", t);
                        // A track without keys in the range is still written with a count of 0,
                        // and pasting it opens an empty stretch of the copied length in the
                        // target's track.
                        WriteIntTag(">KEY_NO", static_cast<std::int64_t>(keys.size()));
                        for (int k : keys) WriteClipboardKey(k, o, t, low, positionRelative, rotationRelative);
                        WriteTextLine(">END_TRACK");
                      }
                    }
                  });
  if (!ok) {
    if (!KeyClipboardPath.empty()) DeleteEditorFile(KeyClipboardPath, KeyClipboardPrefix);
    KeyClipboardPath.clear();
    // The buttons change only if there was a clipboard to lose.
    if (wasFull) AnimEditorRefresh |= RefreshButtons;
    return false;
  }
  KeyClipboardFull = 1;
  AnimEditorRefresh |= RefreshButtons;
  return true;
}

void DeleteKeyClipboard() {
  if (!KeyClipboardPath.empty()) DeleteEditorFile(KeyClipboardPath, KeyClipboardPrefix);
  KeyClipboardPath.clear();
  KeyClipboardFull = 0;
}

// ---- Clipboard paste -----------------------------------------------------------------------

namespace {

struct ParsedClipObject {
  // Number is the object the keys came from; the other fields describe its kind at the time of the
  // copy, for TrackTaken to compare with the target.
  int Number = 0, Kind = 0, LightMode = 0, AreaLight = 0, FireChild = 0, IsFire = 0;
  std::vector<ParsedTrack> Tracks;
};
struct ParsedClipboard {
  int Objects = 0, KeyMax = 0, Frames = 1;
  bool PositionRelative = false, RotationRelative = false;
  std::vector<ParsedClipObject> Blocks;
};

// Recovers the layout from the length of the list: 278 values mean the background, 3 the camera,
// and any other length falls to Other.
KindLayout LayoutOfCount(int values) {
  if (values == 2 + KindValueCount(KindLayout::Background)) return KindLayout::Background;
  if (values == 2 + KindValueCount(KindLayout::Camera)) return KindLayout::Camera;
  return KindLayout::Other;
}

ParsedClipboard ParseClipboardFile() {
  ParsedClipboard c;
  ReadEditorFileHead(KeyClipboardMagic);
  c.Objects = static_cast<int>(ReadTagValue(">OBJECTS", 0, MaxObjectCount));
  c.KeyMax = static_cast<int>(ReadTagValue(">KEYMAX", 0, 9999));
  c.Frames = static_cast<int>(ReadTagValue(">FRAMENO", 1, 9999));
  c.PositionRelative = ReadTagValue(">POS_COPREL", 0, 1) == 1;
  c.RotationRelative = ReadTagValue(">ROT_COPREL", 0, 1) == 1;
  std::vector<double> values;
  std::string tag = ReadValuesUntilTag(values);
  // Works one tag ahead, unlike ReadTagValue: tag already holds the line to be tested, and after
  // its single whole value the next tag is in place for the following call.
  auto tagValue = [&](std::string_view name, std::int64_t low, std::int64_t high) {
    if (tag != name) FailFileRead();
    tag = ReadValuesUntilTag(values);
    if (values.size() != 1 || values[0] < low || values[0] > high || values[0] != std::floor(values[0])) FailFileRead();
    return static_cast<int>(values[0]);
  };
  while (tag == ">BEGIN_OBJECT") {
    if (static_cast<int>(c.Blocks.size()) >= c.Objects) FailFileRead();
    ParsedClipObject ob;
    // ">BEGIN_OBJECT" has no value of its own, so this moves on to ">NO".
    tag = ReadValuesUntilTag(values);
    ob.Number = tagValue(">NO", 1, MaxObjectCount);
    if (tag != ">NAME") FailFileRead();
    // The name is free text and has to be taken as a plain line; read as numbers it would refuse
    // the file.
    ReadLineView();
    tag = ReadValuesUntilTag(values);
    ob.Kind = tagValue(">OBTYPE", -32768, 32767);
    ob.LightMode = tagValue(">LGTTYPE", -32768, 32767);
    ob.AreaLight = tagValue(">AREALGT", 0, 255);
    ob.FireChild = tagValue(">FIRECHILD", 0, 255);
    ob.IsFire = tagValue(">ISFIRE", 0, 255);
    std::uint32_t seen = 0;
    while (tag == ">BEGIN_TRACK") {
      ParsedTrack track;
      track.Track = tagValue(">BEGIN_TRACK", 0, TrackCount - 1);
      if (seen & (1u << track.Track)) FailFileRead();
      seen |= 1u << track.Track;
      const int n = tagValue(">KEY_NO", 0, c.KeyMax);
      const KindLayout layout = KindLayoutOf(ob.Kind);
      // Offsets must lie in 0..Frames - 1, without a key 0. The layout follows the kind noted in
      // the file, as the target is not known yet.
      ParseKeyBlocks(track, n, 0, c.Frames - 1, false, layout, 1, MaterialSlotCount, tag);
      if (tag != ">END_TRACK") FailFileRead();
      tag = ReadValuesUntilTag(values);
      ob.Tracks.push_back(std::move(track));
    }
    c.Blocks.push_back(std::move(ob));
  }
  if (tag != ">EOF") FailFileRead();
  return c;
}

bool IsLight(int kind) { return kind == KindLight; }

// The kind rules of a paste of track t from the file object onto target.
bool TrackTaken(const ParsedClipObject& source, int target, int t) {
  if (!TrackAppliesToObject(target, t)) return false;
  const int kind = ObjectKind[target];
  // Track 3 holds values that mean something only for a like object: light to light of the same
  // mode, with equal area-light setting, fire to fire and camera to camera.
  if (t == 3) {
    if (IsLight(kind) != IsLight(source.Kind)) return false;
    if (IsLight(kind) && LightMode[target] != source.LightMode) return false;
    if (ObjectRecords[target].AreaLightOn != source.AreaLight) return false;
    if ((ObjectRecords[target].FireObject != 0) != (source.IsFire != 0)) return false;
    if ((kind == KindCamera) != (source.Kind == KindCamera)) return false;
  }
  // The background trades keys with the background alone, on each track, not just on track 3.
  if ((kind == KindBackground) != (source.Kind == KindBackground)) return false;
  // A grid plane takes from other kinds nothing but the on/off track.
  if (kind == KindGridPlane && source.Kind != KindGridPlane && t != 4) return false;
  // Track 6 has one value per slot of its own object, so it goes back only to the object number it
  // was copied from.
  if (t == 6 && target != source.Number) return false;
  return true;
}

// Replaces the copied orientation by the previous key's rows turned about this key's own axis and
// angle. The previous key must already be final, so keys have to be handled in rising order; key 0
// has none before it and is left alone.
void ApplyRelativeKeyTurn(int object, int key) {
  const int i = object - 1;
  if (key < 1) return;
  MatrixTable turn;
  SetArbitraryAxisRotation(KeyRotationFrame(0, 3, i, key), KeyRotationFrame(1, 3, i, key), KeyRotationFrame(2, 3, i, key),
                           KeyRotationAngle(i, key), turn);
  for (int row = 0; row < 3; ++row) {
    const Coords3 before{KeyRotationFrame(0, row, i, key - 1), KeyRotationFrame(1, row, i, key - 1),
                         KeyRotationFrame(2, row, i, key - 1)};
    const Coords3 turned = RowTimes(before, turn);
    for (int c = 0; c < 3; ++c) KeyRotationFrame(c, row, i, key) = turned[c];
  }
}

void ReadClipboardKey(int key, int object, int track, bool positionRelative, const std::vector<double>& v) {
  const int i = object - 1;
  if (track != 0 && track != 2) {
    // The parser checked the length against the copied object's kind, not this one's. Without this
    // test a list of 60 values could be read as the 278 of a background.
    if (track == 3 && LayoutOfCount(static_cast<int>(v.size())) != KindLayoutOf(ObjectKind[object])) return;
    StoreCommonKeyData(object, track, key, v);
    return;
  }
  KeyEase(0, track, i, key) = static_cast<std::int16_t>(Nearest(v[0] * 100, -100, 100));
  KeyEase(1, track, i, key) = static_cast<std::int16_t>(Nearest(v[1] * 100, -100, 100));
  const Coords3 d{v[2], v[3], v[4]};
  if (track == 0) {
    if (positionRelative) {
      // Key - 1 must exist and have its frame and values, which holds because a key is inserted at
      // 1 or later and the block is pasted from its first key on.
      const PathState at = InterpolatePathAtFrame(object, KeyFrame(0, i, key - 1), true, false);
      const Coords3 moved = TimesOrientation(d, at.Rows[0], at.Rows[2], true);
      // Each step adds to the key before: with that key at (10, 0, 0) and a step that turns into
      // (2, 0, 0), this one lands on (12, 0, 0).
      for (int c = 0; c < 3; ++c) KeyPosition(c, i, key) = KeyPosition(c, i, key - 1) + moved[c];
    } else {
      for (int c = 0; c < 3; ++c) KeyPosition(c, i, key) = d[c];
    }
    KeyPathSpline(i, key) = static_cast<std::uint8_t>(Nearest(v[5], 0, 255));
    return;
  }
  const int kind = ObjectKind[object];
  // Kind 1 takes only three equal factors, and kinds 2, 3, 4 and 6 need the first and third alike.
  // The ratio (1, 2, 1) is thus applied on kind 3, while on kind 1 the key repeats the scale of
  // the key before.
  const bool uniform = std::fabs(d[0] - d[1]) <= 1e-9 && std::fabs(d[1] - d[2]) <= 1e-9;
  const bool roundXZ = std::fabs(d[0] - d[2]) <= 1e-9;
  const bool fits = kind == 1 ? uniform : (kind == 2 || kind == 3 || kind == 4 || kind == 6) ? roundXZ : true;
  for (int c = 0; c < 3; ++c) KeyScale(c, i, key) = fits ? KeyScale(c, i, 0) * d[c] : KeyScale(c, i, key - 1);
}

// One track block into the target at CurrentFrame (the range start).
void PasteTrackKeys(bool lastRepetition, int target, const ParsedTrack& track, int frames, bool clearFirst,
                    const ParsedClipboard& clip) {
  const int t = track.Track, i = target - 1;
  const int s = CurrentFrame;
  const std::int32_t bit = 1 << t;
  if (clearFirst && (ObjectRecords[target].ShownTrackMask & bit)) DeleteTrackFrames(target, t);
  // The mask and its count have to change together, so the count rises only when the bit was not
  // yet set.
  if (!(ObjectRecords[target].ShownTrackMask & bit)) {
    ObjectRecords[target].ShownTrackMask |= bit;
    ++ObjectRecords[target].ShownTrackCount;
  }
  ObjectRecords[target].SelectedTrackMask |= bit;
  if (ReadKeyHeader(t, i, KeyCount[t][i]).Frame + frames > 9999) {
    ReportTooManyKeys();
    return;
  }
  // Opens a gap as long as the copied range: with a start of 20 and 10 frames, a key at 25 moves
  // to 35 and one at 15 stays. All moved keys shift alike, so their order holds.
  for (int k = 1; k <= KeyCount[t][i]; ++k)
    if (KeyFrame(t, i, k) >= s) KeyFrame(t, i, k) += frames;
  LastFrame = static_cast<std::int16_t>(std::max<int>(LastFrame, ReadKeyHeader(t, i, KeyCount[t][i]).Frame));
  // Numbers of the first and last inserted key; 0 means none yet, as a pasted key cannot take the
  // place of key 0.
  int first = 0, latest = 0;
  for (const ParsedKey& key : track.Keys) {
    CurrentFrame = s + key.Frame;
    const int last = KeyCount[t][i];
    if (last + 1 > KeyCapacity) break;  // the room was made before; never past it
    // With keys at 10 and 30 and a new one at 20, the key at 30 is found and the new key takes its
    // number. If the found key is not behind the new frame, the new one goes after it.
    const int j = FirstKeyAtOrAfter(t, i, CurrentFrame);
    const int inserted = ReadKeyHeader(t, i, j).Frame > CurrentFrame ? j : j + 1;
    // Runs from the last key down, so each key is copied up before its old place is overwritten.
    for (int k = last; k >= inserted; --k) {
      KeyFrame(t, i, k + 1) = KeyFrame(t, i, k);
      CopyKeyData(target, k, k + 1, t);
    }
    KeyFrame(t, i, inserted) = CurrentFrame;
    KeyCount[t][i] = static_cast<std::int16_t>(last + 1);
    ReadClipboardKey(inserted, target, t, clip.PositionRelative, key.Values);
    // Done at once and not after the loop, because the next key's turn builds on the rows this one
    // gets.
    if (t == 1 && clip.RotationRelative) ApplyRelativeKeyTurn(target, inserted);
    if (first == 0) first = inserted;
    latest = inserted;
  }
  // A key's turn depends on the key before it. The first pasted key has a new predecessor, and so
  // has the key behind the block, which is settled only in the last repetition since earlier ones
  // still get another block in between.
  if (t == 1 && first != 0) {
    if (!clip.RotationRelative) RecomputeKeyTurn(target, first);
    if (lastRepetition && latest < KeyCount[1][i]) RecomputeKeyTurn(target, latest + 1);
  }
  if (t == 4) RemoveRedundantKeys(target, 4);
  // CurrentFrame followed each key through the loop; it goes back to the block's start, from which
  // the caller counts the next track and repetition.
  CurrentFrame = s;
}

}  // namespace

bool PasteKeysFromClipboard(bool replace) {
  const std::vector<int> targets = MarkedObjectsInListOrder();
  if (targets.empty() || !KeyClipboardFull || !IsEditorFile(KeyClipboardPath, KeyClipboardPrefix)) return false;
  int error = 0;
  if (!LoadDataFileForReading(KeyClipboardPath, &error)) {
    CloseDataFile(1);
    return false;
  }
  ParsedClipboard clip;
  const bool parsed = CatchFileReadFailure([&] { clip = ParseClipboardFile(); });
  CloseDataFile(1);
  if (!parsed) return false;
  const int repeats = std::clamp<int>(PasteCount, 1, 100);
  const int frames = clip.Frames;
  // The n-th copied object goes to the n-th marked one; surplus on either side is ignored, so
  // three blocks and two targets make two pairs.
  const int pairs = std::min(static_cast<int>(clip.Blocks.size()), static_cast<int>(targets.size()));
  // Everything that could refuse the paste is checked before any key moves:
  // the pasted blocks and every key pushed behind them stay within 9999.
  const int start = EditRangeStart();
  // The last frame of the last repetition: a start of 9990 with 5 frames pasted 3 times would end
  // at 10004 and is refused.
  if (start + frames * repeats - 1 > 9999) {
    ReportTooManyKeys();
    return false;
  }
  int room = 0;
  for (int n = 0; n < pairs; ++n) {
    const int target = targets[std::size_t(n)];
    for (const ParsedTrack& track : clip.Blocks[std::size_t(n)].Tracks) {
      if (!TrackTaken(clip.Blocks[std::size_t(n)], target, track.Track)) continue;
      const int lastKey = ReadKeyHeader(track.Track, target - 1, KeyCount[track.Track][target - 1]).Frame;
      // Only a track whose last key stands at or behind the start has keys to push; those before
      // it stay where they are.
      if (lastKey >= start && lastKey + frames * repeats > 9999) {
        ReportTooManyKeys();
        return false;
      }
    }
  }
  // An upper bound over all marked targets and tracks: 12 keys and 5 repetitions of at most 4 ask
  // for room for 32, even if TrackTaken later passes over the track.
  for (int target : targets)
    for (int t = 0; t < TrackCount; ++t) room = std::max(room, KeyCount[t][target - 1] + repeats * clip.KeyMax);
  if (clip.KeyMax > 0 && room > KeyCapacity && !EnsureKeyCapacity(ObjectCount, static_cast<std::int16_t>(std::min(room, 32767)), 29, false))
    return false;
  const int entry = CurrentFrame;
  for (int rep = 1; rep <= repeats; ++rep) {
    // Each repetition starts right behind the one before: from 20 with 10 frames the blocks begin
    // at 20, 30 and 40.
    if (rep > 1) {
      CurrentFrame += frames;
      MarkedFrame = CurrentFrame;
    }
    // PasteTrackKeys inserts at CurrentFrame, so the lower of the two frames has to be there.
    if (MarkedFrame < CurrentFrame) std::swap(MarkedFrame, CurrentFrame);
    for (int n = 0; n < pairs; ++n) {
      const int target = targets[std::size_t(n)];
      // Replacing clears the target only in the first repetition; a later one would otherwise take
      // away what had just been pasted.
      for (const ParsedTrack& track : clip.Blocks[std::size_t(n)].Tracks)
        if (TrackTaken(clip.Blocks[std::size_t(n)], target, track.Track))
          PasteTrackKeys(rep == repeats, target, track, frames, replace && rep == 1, clip);
    }
  }
  PlaceFramesAfterDeletion(true);
  CurrentFrame = entry;
  MarkedFrame = std::min(9999, entry + frames * repeats - 1);
  // The number of frames the key area shows, at least 1. With 60 cells from frame 1 and the mark
  // at 70, the view moves to start at 12, which puts the mark one cell before the right edge.
  const int cells = std::max(1, (KeyAreaWidth - NameColumnWidth) / std::max<int>(1, PixelsPerFrame));
  if (MarkedFrame >= KeyAreaFirstFrame + cells) {
    KeyAreaFirstFrame = static_cast<std::int16_t>(std::max(1, MarkedFrame - cells + 2));
    ClampKeyAreaFirstFrame();
  }
  AnimEditorRefresh |= RefreshButtons | RefreshKeyArea | RefreshTreeBox | RefreshFrameFields;
  // Only asks for an undo step; none is written in this function.
  AnimEditorUndoPending = 1;
  DialogChangedScene = 1;
  FitKeyCapacity();
  return true;
}

}  // namespace hv
