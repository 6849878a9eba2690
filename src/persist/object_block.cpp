// Object blocks of the project file (object_block.h). A mesh object's
// plain values are one table (GeometryFields) that the writer walks and the
// reader looks up; its counted lists and blocks (points, groups, facets,
// texture coordinates, material layers) keep their own code.
//
// Contents: number maps / frame writing / geometry writing / frame reading /
// mesh reading state / point and facet blocks / other geometry tags /
// checks after the body
#include "persist/object_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "animation/bones.h"
#include "core/bounds.h"
#include "core/capacity.h"
#include "core/numbers.h"
#include "core/scene.h"
#include "core/selection.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "materials/material_merge.h"
#include "mesh/mesh_cleanup.h"
#include "persist/block_fields.h"
#include "persist/camera_block.h"
#include "persist/key_block.h"
#include "persist/persist_local.h"
#include "persist/project_blocks.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "raytrace/camera_space.h"
#include "render/particles.h"
#include "render/render_settings.h"
#include "scenetree/hierarchy.h"

namespace hv {

namespace {

// ---- Mesh tags ---------------------------------------------------------------------

// The tags of a mesh object's counted lists and blocks, which the writer
// and the reader handle in their own code; its plain values are the fields
// of GeometryFields. Where a tag has two names, the first is written and
// the second is that of older files.
enum class Tag {
  // A new kind needs a row in MeshTags, which serves both directions, and a case in
  // ReadMeshObjectTag.
  BeginObject, EndObject, Points, PointStart, GroupList, GroupsCollapsed1, GroupsCollapsed2,
  PickState, SubSelection, PointFlags, Facets, FacetStart, FacetSmooth, FacetEdges, FacetFlags,
  UvSingle, UvWord, LayerSlot, LayerMaterial, LayerAlpha, LayerScale, LayerBumpScale, LayerAxes,
};

// One row serves both directions: TagOf finds the text of a kind for the writer, and GeometryTags
// turns the same rows into the reader's lookup.
struct MeshTag {
  const char* tag;
  Tag kind;
};

constexpr MeshTag MeshTags[] = {
    {">BEGIN_OBJECT", Tag::BeginObject}, {">END_OBJECT", Tag::EndObject},
    {">POINTS", Tag::Points}, {">POINTSTART", Tag::PointStart}, {">OSELS", Tag::GroupList},
    {">FSELCL1", Tag::GroupsCollapsed1}, {">FSELCL2", Tag::GroupsCollapsed2},
    {">UOSELS", Tag::PickState}, {">ISOSEL0", Tag::SubSelection}, {">OPSEL", Tag::PointFlags},
    {">FACETS", Tag::Facets}, {">FACETSTART", Tag::FacetStart},
    {">FACIP", Tag::FacetSmooth}, {">FACETINTERPOLATION", Tag::FacetSmooth},
    {">FLNF", Tag::FacetEdges}, {">FACETLINEFLAG", Tag::FacetEdges}, {">OFSEL", Tag::FacetFlags},
    {">UVSEL_S", Tag::UvSingle}, {">UVSEL", Tag::UvWord},
    // Written with the material layers (material_block.cpp).
    {">OMDEF", Tag::LayerSlot}, {">OMREF", Tag::LayerMaterial}, {">OMALPHA", Tag::LayerAlpha},
    {">OMSC", Tag::LayerScale}, {">OMBSC", Tag::LayerBumpScale}, {">OMAXIS", Tag::LayerAxes},
};

// The written name of a tag.
constexpr const char* TagOf(Tag kind) {
  // The scan stops at the first row of the kind, so FacetSmooth yields ">FACIP" and not the longer
  // name after it. Swapping the two rows would change the written file, while reading would still
  // accept both.
  for (const MeshTag& entry : MeshTags)
    if (entry.kind == kind) return entry.tag;
  return "";
}

// ---- Number maps -----------------------------------------------------------------

bool g_mapsReady = false;
// The numbering that the map was filled for; a request in another mode must not use it.
int g_mapsMode = 0;
// Indexed by object number; 0 stands for an object that the chosen numbering does not hold.
PerObject<std::int16_t> g_savedNumber{};

// Mode-2 tree renumbering (ResetSavedTreeNumbering).
int g_previousPosition = -1;
// Starts at -1 because WriteTreePosition counts up before it writes, which gives the first saved
// object the sequence 0.
int g_savedSequence = -1;
// Counted from the first row of the current run of neighbouring rows, not from the root of the
// scene.
int g_relativeDepth = 0;

}  // namespace

// Inverts the numbering once, so that each later lookup is a single array access instead of a
// search. In mode 2 an object's number is its place in SavedObjects, otherwise its row in
// ObjectTreeOrder: rows holding objects 3, 1, 2 give object 3 the number 1 and object 1 the number
// 2. The map is a snapshot, so a change of the selection or the tree calls for a new one.
void PrepareObjectNumberMaps(int mode) {
  g_savedNumber.fill(0);
  if (mode == 2) {
    for (int i = 1; i <= SavedObjectCount; ++i) {
      const int object = SavedObjects[std::size_t(i)];
      if (object >= 1 && object <= ObjectCount) g_savedNumber[object] = std::int16_t(i);
    }
  } else {
    for (int p = 1; p <= ObjectCount; ++p) {
      const int object = ObjectTreeOrder[p];
      if (object >= 1 && object <= ObjectCount) g_savedNumber[object] = std::int16_t(p);
    }
  }
  g_mapsMode = mode;
  g_mapsReady = true;
}

// Only marks the map as stale; from here on MapObjectToSavedNumber and TreePositionOf search the
// lists again.
void ReleaseObjectNumberMaps() { g_mapsReady = false; }

// Gives the number by which a file refers to an object, or 0 for an object outside the scene or,
// in mode 2, outside the selection. The writers below leave out a skin or texture reference that
// comes back as 0.
int MapObjectToSavedNumber(int mode, int object) {
  if (object < 1 || object > ObjectCount) return 0;
  // The mode has to match as well: a map of selection places would give wrong rows, and the other
  // way round.
  if (g_mapsReady && g_mapsMode == mode) return g_savedNumber[object];
  if (mode == 2) {
    for (int i = 1; i <= SavedObjectCount; ++i)
      if (SavedObjects[std::size_t(i)] == object) return i;
    return 0;
  }
  return ListPositionOfObject(object);
}

// Turns an object number of the file into one of the scene. When the scene is replaced they are
// the same. In a merge, with a camera at file position 2 that is not taken and 10 objects already
// present, file number 5 becomes 4 + 10 = 14 and file number 2 becomes 0.
int MapLoadedObjectNumber(int n) {
  if (n <= 0) return 0;
  // A number beyond the header's object count names nothing; the test is left out when the header
  // gave no count.
  if (FileObjectCount > 0 && n > FileObjectCount) return 0;
  if (ReplaceScene) return n;
  int mapped = n;
  // A camera, background or ambient light of the file that the merge did
  // not take is not in the scene: a reference to it becomes 0, and every
  // later object sits one number lower.
  const auto passOver = [&](bool held, bool taken, int position) {
    // An object that the file lacks, that the merge takes or whose position is not known shifts
    // nothing.
    if (!held || taken || position <= 0) return true;
    if (position == n) return false;
    // Compares with n and not with mapped, since the positions are numbers of the file and mapped
    // may already have been lowered by an earlier call.
    if (position < n) --mapped;
    return true;
  };
  if (!passOver(FileHasAmbientLight, MergeTakeAmbientLight != 0, FileAmbientPosition)) return 0;
  if (!passOver(FileHasBackground, MergeTakeBackground != 0, FileBackgroundPosition)) return 0;
  if (!passOver(FileHasCamera, MergeTakeCamera != 0, FileCameraPosition)) return 0;
  return mapped + MergeOldObjectCount;
}

// ---- Frame writing ------------------------------------------------------------------

void ResetSavedTreeNumbering() {
  // Has to run before the first object of a mode 2 save; otherwise its pair would continue the
  // numbering of the save before.
  g_previousPosition = -1;
  g_savedSequence = -1;
  g_relativeDepth = 0;
}

namespace {

// The object's row in the hierarchy list as the writer numbers it.
int TreePositionOf(int object) {
  // Only a mode 1 map holds rows. During a mode 2 save the map holds places in the selection, so
  // the row is searched for instead.
  return g_mapsReady && g_mapsMode == 1 ? g_savedNumber[object] : ListPositionOfObject(object);
}

// The depth and sequence pair: the object's own in a whole scene; in mode
// 2 the saved objects are renumbered into a tree of their own.
void WriteTreePosition(int mode, int object) {
  // Mode 2 example: a first object at row 5 with the pair (2, 7) is written as (0, 0). Row 6 with
  // (3, 8) follows it directly and becomes (1, 1). Row 9 starts a new run and becomes (0, 2). The
  // result depends on the order of the calls, because each pair builds on the one before.
  const int p = TreePositionOf(object);
  if (mode != 2) {
    WriteIntPairLine(ObjectTreeDepth[0][p], ObjectTreeDepth[1][p]);
    return;
  }
  // A new run starts at the first object, after a gap in the rows, and at row 1 or below, which
  // has no row before it to compare with.
  if (g_previousPosition == -1 || g_previousPosition != p - 1 || p < 2) {
    ++g_savedSequence;
    g_relativeDepth = 0;
  } else {
    g_relativeDepth += ObjectTreeDepth[0][p] - ObjectTreeDepth[0][p - 1];
    // A neighbouring row may lie higher in the tree than the row that opened the run; it is then
    // written at the top level, since a depth below 0 has no meaning.
    if (g_relativeDepth < 0) g_relativeDepth = 0;
    g_savedSequence += ObjectTreeDepth[1][p] - ObjectTreeDepth[1][p - 1];
  }
  WriteIntPairLine(g_relativeDepth, g_savedSequence);
  // Kept in mode 2 only, where the next call needs it to tell a neighbouring row from a gap.
  g_previousPosition = p;
}

void ReadTreePosition(const BlockFieldContext& c) {
  std::int16_t depth = 0, sequence = 0;
  ReadWordPairLine(depth, sequence);
  StoreObjectTreeEntry(c.record, depth, sequence);
  // Keeps FinishObjectBlock from appending a second hierarchy row for the object.
  TreeEntryRead[c.record] = 1;
}

// The group lines: per group 1 shown, 2 the group's active object, 4
// selected in it.
void WriteGroupLines(int object) {
  // One line for each group, zeros included: the reader assigns lines to groups by counting alone.
  // An object that is shown and selected but not active gives 1 + 4 = 5.
  for (int group = 1; group <= ObjectGroupCount; ++group) {
    int bits = 0;
    if (ObjectShownInGroup[object][group] == 1) bits |= 1;
    if (GroupActiveObject[group] == object) bits |= 2;
    if (ObjectSelectedInGroup[object][group] == 1) bits |= 4;
    WriteIntLine(bits);
  }
}

// The folder state of the object's row in hierarchy box 1, 2 or 3; a
// selection keeps none.
BlockField FolderState(const char* tag, int box) {
  // The writer looks up the row of the object, while the reader uses the object number as the row.
  // That agrees for a whole scene, whose saved numbers are rows; it does not for a selection,
  // which is why mode 2 writes none.
  return WrittenWhen(
      {tag,
       [box](const BlockFieldContext& c) { WriteIntLine(ObjectTreeExpand[TreePositionOf(c.record)][std::size_t(box)]); },
       [box](const BlockFieldContext& c) {
         ObjectTreeExpand[c.record][std::size_t(box)] = std::uint8_t(std::clamp(ReadIntLine(), 0, 2));
         // Box 1 alone reports that folder states came with the file.
         if (box == 1) FolderStatesRead = 255;
       },
       nullptr, nullptr},
      [](const BlockFieldContext& c) { return c.mode != 2; });
}

// The order of the rows is the order in the file. Rows made with ReadOnlyField are never written
// and exist so that older tags find the same read functions.
std::vector<BlockField> MakeFrameFields() {
  using C = BlockFieldContext;
  std::vector<BlockField> f;
  f.push_back({">NAME", [](const C& c) { WriteTextLine(ObjectName[c.record]); },
               [](const C& c) { ObjectName[c.record] = ReadTextLine(); }, nullptr, nullptr});
  f.push_back({TreePositionTag, [](const C& c) { WriteTreePosition(c.mode, c.record); }, ReadTreePosition, nullptr,
               nullptr});
  f.push_back(FolderState(">OBTREE_FOLDERSTATE", 1));
  f.push_back(FolderState(">OTREEFS_A", 3));
  f.push_back(FolderState(">OTREEFS_D", 2));
  f.push_back({">OS", [](const C& c) { WriteGroupLines(c.record); },
               [](const C& c) { ReadObjectGroupBlock(c.record); }, nullptr, nullptr});
  // The animation block, written after the kind's block (key_block.cpp).
  const auto keys = [](const C& c) {
    // The default keys come first and the block then replaces what it holds. InitObjectKeys also
    // stores the base state, so the values of the object have to be in by now; the writer ensures
    // that by putting the animation after the kind's own block.
    InitObjectKeys(c.record);
    ReadAnimationBlock(c.record);
    // Tells FinishObjectBlock that the keys are in place, which would otherwise be set up afresh
    // over the ones just read.
    AnimationRead[c.record] = 1;
  };
  f.push_back(ReadOnlyField(AnimationBlockTag, keys));
  // The names of older files.
  f.push_back(ReadOnlyField(OlderTreePositionTag, ReadTreePosition));
  f.push_back(ReadOnlyField(">OBJECT_SELECTION", [](const C& c) { ReadObjectGroupBlock(c.record); }));
  f.push_back(ReadOnlyField(">BEGIN_ANIMATION_DATA", keys));
  return f;
}

// The frame every object block shares, after its begin tag.
const BlockFieldTable& FrameFields() {
  // Built on first use and then shared by the writer and the reader for objects of each kind.
  static const BlockFieldTable table(MakeFrameFields());
  return table;
}

}  // namespace

// Writes one object: begin tag, shared frame, the block of its kind, animation, end tag and
// separator. Mode 2 saves a selection, and the mode travels along because object numbers, tree
// positions and folder states depend on it.
void WriteObjectBlock(int mode, int object) {
  const int kind = ObjectKind[object];
  // Kinds without a tag pair of their own, analytical ones included, use the mesh tags and
  // WriteGeometryBlock; ">AOB" then carries the kind.
  const char* begin = TagOf(Tag::BeginObject);
  const char* end = TagOf(Tag::EndObject);
  if (kind == KindLight) {
    begin = ">BEGIN_OBJECT_LIGHT";
    end = ">END_OBJECT_LIGHT";
  } else if (kind == KindCamera) {
    begin = ">BEGIN_OBJECT_CAMERA";
    end = ">END_OBJECT_CAMERA";
  } else if (kind == KindBackground) {
    begin = ">BEGIN_OBJECT_BACKGROUND";
    end = ">END_OBJECT_BACKGROUND";
  }
  WriteTextLine(begin);
  FrameFields().Write({mode, object});
  if (kind == KindLight)
    WriteLightBlock(mode, object);
  else if (kind == KindCamera)
    WriteCameraBlock(mode, object);
  else if (kind == KindBackground)
    WriteBackgroundBlock(mode, object);
  else
    WriteGeometryBlock(mode, object);
  // The keys are left out in one case only: a background preset that is saved without them.
  if (!(WritingBackgroundPreset && !BackgroundPresetKeepKeys)) WriteAnimationBlock(object);
  WriteTextLine(end);
  WriteTextLine("===");
}

// ---- Geometry writing ---------------------------------------------------------------

namespace {

// The plain values of a mesh object after its points, facets and texture
// coordinates (defined with the reader below).
const BlockFieldTable& GeometryFields();

// Writes the positions of frame 0, not the current ones in PointX, PointY and PointZ, so the
// result does not depend on the frame on display.
void WritePoints(int object) {
  const int n = ObjectPointCount[object];
  const std::size_t first = std::size_t(ObjectFirstPoint[object]);
  WriteTextLine(TagOf(Tag::Points));
  WriteIntLine(n);
  WriteTextLine(TagOf(Tag::PointStart));
  // 24 bytes a point, being three doubles. The count and the start tag are already out at this
  // stage; on a refusal the block alone is missing.
  if (!ChargeWriteBudget(24 * std::int64_t(n))) return;
  std::vector<double> values(std::size_t(n) * 3);
  // A snapshot holds three planes, which copy in one go, and a file holds triples. Two points give
  // x1 x2 y1 y2 z1 z2 in the first case and x1 y1 z1 x2 y2 z2 in the second. ReadPointBlock makes
  // the same choice from UndoMode, so both have to change together.
  if (UndoMode) {
    std::copy_n(PointFrame0X.begin() + std::ptrdiff_t(first), n, values.begin());
    std::copy_n(PointFrame0Y.begin() + std::ptrdiff_t(first), n, values.begin() + n);
    std::copy_n(PointFrame0Z.begin() + std::ptrdiff_t(first), n, values.begin() + 2 * n);
  } else {
    for (int i = 0; i < n; ++i) {
      values[std::size_t(3 * i)] = PointFrame0X[first + std::size_t(i)];
      values[std::size_t(3 * i + 1)] = PointFrame0Y[first + std::size_t(i)];
      values[std::size_t(3 * i + 2)] = PointFrame0Z[first + std::size_t(i)];
    }
  }
  WriteBlock(BlockType::Double, values.data(), 3 * std::int64_t(n));
}

// Writes the corners and, in a snapshot, the edge and smoothing bytes along with them; for a file
// WriteGeometryBlock writes those bytes as blocks of their own.
void WriteFacets(int object) {
  const int m = ObjectFacetCount[object];
  const std::size_t first = std::size_t(ObjectFirstFacet[object]);
  // Corners are counted from 1 within the object.
  const std::int32_t offset = ObjectFirstPoint[object] - 1;
  WriteTextLine(TagOf(Tag::Facets));
  WriteIntLine(m);
  WriteTextLine(TagOf(Tag::FacetStart));
  // 14 bytes a facet: three corners of 4 bytes and one byte each for edges and smoothing. The
  // charge covers the two byte blocks that follow for a file as well.
  if (!ChargeWriteBudget(14 * std::int64_t(m))) return;
  if (UndoMode) {
    // The layout is the 4-byte offset, all first corners, all second, all third, then the edge
    // bytes and the smoothing bytes: 14 * m + 4 bytes. The corners go in unchanged and the offset
    // in front lets ReadFacetBlock move them if the object's points start elsewhere by then.
    std::vector<std::uint8_t> bytes(14 * std::size_t(m) + 4);
    std::uint8_t* at = bytes.data();
    std::memcpy(at, &offset, 4);
    at += 4;
    for (const auto* corners : {&FacetV1, &FacetV2, &FacetV3}) {
      std::memcpy(at, corners->data() + first, 4 * std::size_t(m));
      at += 4 * std::size_t(m);
    }
    std::memcpy(at, FacetEdgeLines.data() + first, std::size_t(m));
    at += m;
    std::memcpy(at, FacetSmoothOff.data() + first, std::size_t(m));
    WriteBlock(BlockType::Byte, bytes.data(), std::int64_t(bytes.size()));
    return;
  }
  std::vector<std::int32_t> corners(3 * std::size_t(m));
  for (int i = 0; i < m; ++i) {
    const std::size_t f = first + std::size_t(i);
    // With the first point at 11 the offset is 10, and corner 12 is written as 2.
    corners[std::size_t(3 * i)] = FacetV1[f] - offset;
    corners[std::size_t(3 * i + 1)] = FacetV2[f] - offset;
    corners[std::size_t(3 * i + 2)] = FacetV3[f] - offset;
  }
  WriteBlock(BlockType::Integer, corners.data(), 3 * std::int64_t(m));
}

// Writes set 0, which covers the whole object, and then one set for each named group that has its
// flag bit. A group's set holds its member facets only, in ascending order and without a list of
// them: the reader finds the members again from FacetFlags.
void WriteUvSets(int object) {
  const int m = ObjectFacetCount[object];
  const int first = ObjectFirstFacet[object];
  if (ObjectUvFlags[object] & 1u) {
    WriteTextLine(TagOf(Tag::UvSingle));
    WriteIntLine(0);
    std::vector<float> values(6 * std::size_t(m));
    for (int i = 0; i < m; ++i)
      for (int k = 0; k < 6; ++k) {
        const float value = FacetUvA[std::size_t(k)][std::size_t(first + i)];
        // Six planes of m values for a snapshot, six values together for each facet in a file;
        // ReadUvSet undoes whichever was used.
        if (UndoMode)
          values[std::size_t(k) * std::size_t(m) + std::size_t(i)] = value;
        else
          values[6 * std::size_t(i) + std::size_t(k)] = value;
      }
    WriteBlock(BlockType::Single, values.data(), 6 * std::int64_t(m));
  }
  const int groups = ObjectRecords[object].NamedGroupCount;
  // The flags are 32-bit words in which group g has bit g, so a shift beyond 31 must not happen.
  for (int g = 1; g <= groups && g < 32; ++g) {
    if (!(ObjectUvFlags[object] & (1u << g))) continue;
    std::vector<float> values;
    for (int i = 0; i < m; ++i) {
      const std::size_t f = std::size_t(first + i);
      if (!(FacetFlags[f] & (1u << g))) continue;
      // The named groups share one slot per facet in FacetUvB, so a facet that is in two groups is
      // written twice with the same values.
      for (int k = 0; k < 6; ++k) values.push_back(FacetUvB[std::size_t(k)][f]);
    }
    WriteTextLine(TagOf(Tag::UvSingle));
    WriteIntLine(g);
    WriteBlock(BlockType::Single, values.data(), std::int64_t(values.size()));
  }
}

}  // namespace

// The order matters to the reader: points come before the facets whose corners are checked against
// them, and the facet flags before the texture coordinates whose group members they decide. The
// plain values come last, since ReadPointBlock resets the object record.
void WriteGeometryBlock(int mode, int object) {
  const int kind = ObjectKind[object];
  const int n = ObjectPointCount[object];
  const int m = ObjectFacetCount[object];
  const int groups = ObjectRecords[object].NamedGroupCount;

  WritePoints(object);
  if (groups > 0) {
    WriteIntTag(TagOf(Tag::GroupList), groups);
    for (int g = 1; g <= groups; ++g) {
      // Group g has bit g in the word and its name at index g - 1; bit 0 belongs to no named
      // group.
      WriteIntLine((ObjectGroupBits[object] >> g) & 1u);
      WriteTextLine(ObjectGroupNames[object][std::size_t(g - 1)]);
    }
    WriteFlagTag(TagOf(Tag::GroupsCollapsed1), ObjectFlagBits[object] & 2);
    WriteFlagTag(TagOf(Tag::GroupsCollapsed2), ObjectFlagBits[object] & 4);
  }
  if (UndoMode) {
    // The picked group and layer belong to the session and not to the object, so they go into
    // snapshots only. Each pair is written high index first, and the reader takes them back in
    // that order.
    WriteTextLine(TagOf(Tag::PickState));
    WriteIntPairLine(PickedGroup, PickedGroupObject);
    WriteIntPairLine(PickedLayerWords[1], PickedLayerWords[0]);
    WriteIntPairLine(PickedLayerWords[3], PickedLayerWords[2]);
    WriteIntLine(PickedLayerWords[4]);
  }
  // The sub-selection lives in the flag words written below. This condition implies flagsWritten,
  // so the tag does not appear without them.
  const bool subSelection = ObjectHasSubSelection[object] == 1 && AnySubSelection != 0 &&
                            (UndoMode || groups > 0);
  WriteFlagTag(TagOf(Tag::SubSelection), subSelection);
  const bool flagsWritten = groups > 0 || (UndoMode && subSelection);
  if (flagsWritten) {
    WriteTextLine(TagOf(Tag::PointFlags));
    if (ChargeWriteBudget(4 * std::int64_t(n)))
      WriteBlock(BlockType::Integer, PointFlags.data() + ObjectFirstPoint[object], n);
  }
  WriteFacets(object);
  const std::size_t firstFacet = std::size_t(ObjectFirstFacet[object]);
  if (!UndoMode) {
    // Clears bit 1 in the scene's own array, not in a copy, so the bit is gone from the object
    // after the save too. Snapshots have written the bytes unchanged in WriteFacets.
    for (int i = 0; i < m; ++i) FacetSmoothOff[firstFacet + std::size_t(i)] &= std::uint8_t(~2u);
    WriteTextLine(TagOf(Tag::FacetSmooth));
    WriteBlock(BlockType::Byte, FacetSmoothOff.data() + firstFacet, m);
    WriteTextLine(TagOf(Tag::FacetEdges));
    WriteBlock(BlockType::Byte, FacetEdgeLines.data() + firstFacet, m);
  }
  if (flagsWritten) {
    WriteTextLine(TagOf(Tag::FacetFlags));
    if (ChargeWriteBudget(4 * std::int64_t(m)))
      WriteBlock(BlockType::Integer, FacetFlags.data() + firstFacet, m);
  }
  // A patch gets no texture-coordinate sets, whatever its flags say.
  if (kind != KindNurbsPatch) WriteUvSets(object);
  GeometryFields().Write({mode, object});
}

// ---- Frame reading ----------------------------------------------------------------------

void ReadObjectGroupBlock(int object) {
  // Reads exactly one line for each group, so the group count of the scene has to be that of the
  // file by now, or the lines after it would be taken for tags.
  for (int group = 1; group <= ObjectGroupCount; ++group) {
    const std::int32_t bits = ReadIntLine();
    if (bits == 0 || (bits & 7) == 0) continue;
    // Being active or selected implies being shown: a line of 4 sets both the shown and the
    // selected mark.
    ObjectShownInGroup[object][group] = 1;
    // A merge leaves the active object and the selection of each group as the user had them.
    if (!ReplaceScene) continue;
    if (bits & 2) GroupActiveObject[group] = object;
    if (bits & 4) ObjectSelectedInGroup[object][group] = 1;
  }
}

// Reading passes mode 0, as the read functions of the frame use the object number alone. False
// means that the tag is not one of the frame.
bool ReadObjectFrameTag(int object, const std::string& tag) {
  if (object < 1 || object > ObjectCount) return false;
  return FrameFields().Read(tag, {0, object});
}

void FinishObjectBlock(int object) {
  if (object < 1 || object > ObjectCount) return;
  // AppendSceneObject clears both marks and the tag readers set them, so this part supplies only
  // what the block did not bring.
  if (!TreeEntryRead[object]) {
    // The hierarchy row of an object is appended at the end; the object is
    // the last one while its block is read.
    const int count = ObjectCount;
    ObjectCount = object;
    AppendHierarchyRow();
    ObjectCount = count;
    TreeEntryRead[object] = 1;
  }
  // An object without an animation block still needs its initial keys and base state, taken from
  // the values just loaded.
  if (!AnimationRead[object]) {
    InitObjectKeys(object);
    AnimationRead[object] = 1;
  }
}

// Passes over an object that is not wanted but hands back its depth and sequence pair; {-1, -1}
// means that the block had none.
void SkipObjectBlock(const std::string& endTag, std::array<std::int16_t, 2>& tree) {
  tree = {-1, -1};
  for (;;) {
    const std::string tag = ReadNextTag();
    if (tag == endTag) return;
    // Without this test a block that lacks its end tag would keep the loop going past the end of
    // the file.
    if (tag == ">EOF") FailFileRead();
    if (tag == TreePositionTag || tag == OlderTreePositionTag) {
      ReadWordPairLine(tree[0], tree[1]);
      continue;
    }
    // The bytes of a typed block are jumped over as a whole, because read as lines they could look
    // like a tag.
    const BlockType type = BlockTypeOfLine(tag);
    if (type != BlockType::None) SkipTypedBlock(type);
  }
}

// ---- Mesh reading state ----------------------------------------------------------------------

namespace {

// Progress of the mesh object being read. Counts have to be declared before their blocks, and the
// flags let a tag that is repeated or out of order be refused. Object 0 means that none is open.
struct MeshRead {
  int object = 0;
  bool pointsDeclared = false;
  bool pointsRead = false;
  bool facetsDeclared = false;
  bool facetsRead = false;
  // Needed by texture coordinates of a named group, whose facets are found from these words.
  bool facetFlagsRead = false;
};
MeshRead g_mesh;

// The layer values that ">OMDEF" resets and ">OMAXIS" hands on.
struct LayerValues {
  // These defaults stand for tags that a layer leaves out.
  int slot = 0;
  int material = 1;
  double alpha = 0;
  double scale = 1;
  double bump1 = 1;
  double bump2 = 1;
};
LayerValues g_layer;

const std::unordered_map<std::string_view, Tag>& GeometryTags() {
  // Built once from MeshTags. The keys only view the text there, which holds because those are
  // string literals that live as long as the program.
  static const std::unordered_map<std::string_view, Tag> tags = [] {
    std::unordered_map<std::string_view, Tag> map;
    for (const MeshTag& entry : MeshTags) map.emplace(entry.tag, entry.kind);
    return map;
  }();
  return tags;
}

std::uint8_t ByteOf(std::int32_t value) { return std::uint8_t(std::clamp(value, 0, 255)); }

std::uint8_t ColourByte(double value) {
  // Rounded before it is held to the range, so 99.6 gives 100 and 300 gives 255.
  return std::uint8_t(std::clamp(RoundToInt32(value), 0, 255));
}

// A block of exactly `count` elements of the type (its count line must say
// so); the file is refused otherwise.
void ExpectBlock(BlockType type, std::int64_t count) {
  // Callers size their buffers from the declared count, so the stated count has to agree before
  // any bytes are read. They also count on FailFileRead not returning, as they carry on without a
  // test.
  BlockType found = BlockType::None;
  const std::int64_t stated = ReadBlockHeader(&found);
  if (found != type || stated != count) FailFileRead();
}

// A block of the given number of bytes whatever type line announces it.
void ExpectBlockBytes(std::int64_t bytes) {
  BlockType found = BlockType::None;
  const std::int64_t stated = ReadBlockHeader(&found);
  // Compares sizes and not types, so bone entries may arrive as 10 integers or as 20 words: 40
  // bytes either way.
  if (stated * BlockElementSize(found) != bytes) FailFileRead();
}

// ---- Point and facet blocks ---------------------------------------------------------------

// Sets a range after the previous object's, checked against the room the
// reader reserved.
void DeclarePoints(int object, std::int32_t n) {
  // A second declaration would move the range under data already read, so it is refused like a
  // negative count.
  if (g_mesh.pointsDeclared || n < 0) FailFileRead();
  // Computed in 64 bits, so that a huge count cannot wrap around and pass the capacity test. With
  // the previous object ending at point 8, 4 points take 9 to 12; a count of 0 gives last = first
  // - 1, the empty range that the loops skip.
  const std::int64_t first = (object > 1 ? ObjectLastPoint[object - 1] : 0) + 1;
  if (first + n - 1 > PointCapacity()) FailFileRead();
  ObjectPointCount[object] = n;
  ObjectFirstPoint[object] = std::int32_t(first);
  ObjectLastPoint[object] = std::int32_t(first + n - 1);
  // The flags block is optional, so the words start at 0 instead of what the slots held before.
  // Positions need no clearing: EndMeshObject refuses an object whose declared points never came.
  std::fill_n(PointFlags.data() + first, n, 0);
  g_mesh.pointsDeclared = true;
}

void DeclareFacets(int object, std::int32_t m) {
  // The same rules as for points. The range starts after the previous object's, so the object
  // being read has to be the last one.
  if (g_mesh.facetsDeclared || m < 0) FailFileRead();
  const std::int64_t first = (object > 1 ? ObjectLastFacet[object - 1] : 0) + 1;
  if (first + m - 1 > FacetCapacity()) FailFileRead();
  ObjectFacetCount[object] = m;
  ObjectFirstFacet[object] = std::int32_t(first);
  ObjectLastFacet[object] = std::int32_t(first + m - 1);
  // Array by array: one element of each in turn was most of a large
  // mesh's reading, every store reloading every array's address.
  for (auto* corners : {&FacetV1, &FacetV2, &FacetV3}) std::fill_n(corners->data() + first, m, 0);
  for (auto* bytes : {&FacetEdgeLines, &FacetSmoothOff}) std::fill_n(bytes->data() + first, m, 0);
  std::fill_n(FacetFlags.data() + first, m, 0);
  for (int k = 0; k < 6; ++k) {
    std::fill_n(FacetUvA[std::size_t(k)].data() + first, m, 0.0f);
    std::fill_n(FacetUvB[std::size_t(k)].data() + first, m, 0.0f);
  }
  g_mesh.facetsDeclared = true;
}

// Box, centre and axis frame from the object's points.
void SetBoxAndAxesFromPoints(int object) {
  // The bounds are shared variables that still hold the values of the object before; cleared here,
  // they give an object without points a box of size 0 at the origin.
  ObjectBoundsMinX = ObjectBoundsMaxX = ObjectBoundsMinY = 0;
  ObjectBoundsMaxY = ObjectBoundsMinZ = ObjectBoundsMaxZ = 0;
  if (ObjectPointCount[object] > 0) ComputeObjectBounds(object);
  ObjectBox[object] = {ObjectBoundsMinX, ObjectBoundsMaxX, ObjectBoundsMinY,
                       ObjectBoundsMaxY, ObjectBoundsMinZ, ObjectBoundsMaxZ};
  const Coords3 centre = {(ObjectBoundsMinX + ObjectBoundsMaxX) / 2,
                          (ObjectBoundsMinY + ObjectBoundsMaxY) / 2,
                          (ObjectBoundsMinZ + ObjectBoundsMaxZ) / 2};
  ObjectCentre[object] = centre;
  // One corner and three edges from it: the corner has the highest Y, so the Y edge runs
  // downwards.
  ObjectBoxFrame[object] = {Coords3{ObjectBoundsMinX, ObjectBoundsMaxY, ObjectBoundsMinZ},
                            Coords3{ObjectBoundsMaxX - ObjectBoundsMinX, 0, 0},
                            Coords3{0, ObjectBoundsMinY - ObjectBoundsMaxY, 0},
                            Coords3{0, 0, ObjectBoundsMaxZ - ObjectBoundsMinZ}};
  // Axis ends at half the box size, at least one unit out.
  AxisFrame frame{};
  frame[6] = centre;
  // Bounds of -2 to 4 give a half of 3 and axis ends at -2 and 4. A flat side at 5 would give 0;
  // with the lower limit of 1 its ends are at 4 and 6, so the axis keeps a direction.
  const double half[3] = {std::max((ObjectBoundsMaxX - ObjectBoundsMinX) / 2, 1.0),
                          std::max((ObjectBoundsMaxY - ObjectBoundsMinY) / 2, 1.0),
                          std::max((ObjectBoundsMaxZ - ObjectBoundsMinZ) / 2, 1.0)};
  for (int axis = 0; axis < 3; ++axis) {
    // Elements 2 * axis and 2 * axis + 1 are the low and the high end of an axis, and element 6 is
    // the centre.
    frame[std::size_t(2 * axis)] = centre;
    frame[std::size_t(2 * axis + 1)] = centre;
    frame[std::size_t(2 * axis)][std::size_t(axis)] -= half[axis];
    frame[std::size_t(2 * axis + 1)][std::size_t(axis)] += half[axis];
  }
  ObjectAxisFrame[object] = frame;
  ObjectOwnAxis[object] = frame;
}

// The attribute defaults of a new object (flat shaded: a file says when an
// object is smooth); the tags that follow the points override them.
void SetNewObjectAttributes(int object) {
  // The block is reachable only through the number in the record, so it is released before the
  // record is overwritten.
  if (ObjectRecords[object].BonePointList != 0) ReleaseBonePointBlock(ObjectRecords[object].BonePointList);
  ObjectRecords[object] = ObjectRecord{};
  // The smoothing tag can only switch on, since there is no tag for off; the value therefore has
  // to start at 0.
  ObjectRecords[object].SmoothShading = 0;
  ObjectDeform[object] = ObjectDeformRecord{};
  ObjectJointAngles[object] = {};
  // Three pairs of lowest and highest angle, in the order in which ReadJointLimits fills them.
  ObjectJointLimits[object] = {-180, 180, -180, 180, -180, 180};
  ObjectKinLock[object] = 0;
}

void ReadPointBlock(int object) {
  // The count fixes the range to fill, so it has to come first, and a second block is refused.
  if (!g_mesh.pointsDeclared || g_mesh.pointsRead) FailFileRead();
  const int n = ObjectPointCount[object];
  const std::size_t first = std::size_t(ObjectFirstPoint[object]);
  // Files before version 8 hold one text line a point. Snapshots use the typed block whatever
  // FileVersion says.
  if (FileVersion < 8 && !UndoMode) {
    for (int i = 0; i < n; ++i)
      ReadReal3Line(PointX[first + std::size_t(i)], PointY[first + std::size_t(i)],
                    PointZ[first + std::size_t(i)]);
  } else {
    ExpectBlock(BlockType::Double, 3 * std::int64_t(n));
    std::vector<double> values(3 * std::size_t(n));
    ReadBlockBytes(values.data(), values.size() * sizeof(double));
    for (int i = 0; i < n; ++i) {
      const std::size_t p = first + std::size_t(i);
      // Mirrors the two layouts of WritePoints: with 2 points, the Y of the first is value 2 in a
      // snapshot and value 1 in a file.
      if (UndoMode) {
        PointX[p] = values[std::size_t(i)];
        PointY[p] = values[std::size_t(n + i)];
        PointZ[p] = values[std::size_t(2 * n + i)];
      } else {
        PointX[p] = values[std::size_t(3 * i)];
        PointY[p] = values[std::size_t(3 * i + 1)];
        PointZ[p] = values[std::size_t(3 * i + 2)];
      }
    }
  }
  // A value that is infinite or not a number would spread into the box, centre and axes computed
  // next, so the file is refused first.
  for (int i = 0; i < n; ++i) {
    const std::size_t p = first + std::size_t(i);
    if (!std::isfinite(PointX[p]) || !std::isfinite(PointY[p]) || !std::isfinite(PointZ[p]))
      FailFileRead();
  }
  g_mesh.pointsRead = true;
  SetBoxAndAxesFromPoints(object);
  // This replaces the whole object record, so a record value read before the points would be lost;
  // the writer puts the points first.
  SetNewObjectAttributes(object);
}

// Takes a corner in scene numbering. For an object without points the range is empty and each
// corner fails.
void CheckCorner(std::int64_t corner, int object) {
  if (corner < ObjectFirstPoint[object] || corner > ObjectLastPoint[object]) FailFileRead();
}

// Brings the corners from the numbering of the object to that of the scene and refuses any outside
// the object's own points, since later code uses them as indices. There are three layouts:
// snapshot, text lines before version 8, and the integer block.
void ReadFacetBlock(int object) {
  if (!g_mesh.facetsDeclared || g_mesh.facetsRead) FailFileRead();
  const int m = ObjectFacetCount[object];
  const std::size_t first = std::size_t(ObjectFirstFacet[object]);
  const std::int64_t offset = ObjectFirstPoint[object] - 1;
  if (UndoMode) {
    ExpectBlock(BlockType::Byte, 14 * std::int64_t(m) + 4);
    std::vector<std::uint8_t> bytes(14 * std::size_t(m) + 4);
    ReadBlockBytes(bytes.data(), bytes.size());
    std::int32_t stored = 0;
    std::memcpy(&stored, bytes.data(), 4);
    // If the snapshot was taken with offset 10 and the points now follow point 25, the shift is 15
    // and corner 12 becomes 27.
    const std::int64_t shift = offset - stored;
    const std::uint8_t* at = bytes.data() + 4;
    for (auto* corners : {&FacetV1, &FacetV2, &FacetV3}) {
      for (int i = 0; i < m; ++i) {
        std::int32_t value = 0;
        std::memcpy(&value, at + 4 * std::size_t(i), 4);
        // Added in 64 bits, so an extreme stored value fails the check instead of wrapping around
        // into the range.
        const std::int64_t corner = value + shift;
        CheckCorner(corner, object);
        (*corners)[first + std::size_t(i)] = std::int32_t(corner);
      }
      at += 4 * std::size_t(m);
    }
    // The two byte planes follow the corners directly, edges first, as WriteFacets laid them out.
    std::memcpy(FacetEdgeLines.data() + first, at, std::size_t(m));
    std::memcpy(FacetSmoothOff.data() + first, at + m, std::size_t(m));
  } else if (FileVersion < 8) {
    for (int i = 0; i < m; ++i) {
      std::int32_t a = 0, b = 0, c = 0;
      std::uint8_t edges = 0, smooth = 0;
      ReadLegacyFacetLine(a, b, c, edges, smooth);
      const std::size_t f = first + std::size_t(i);
      CheckCorner(a + offset, object);
      CheckCorner(b + offset, object);
      CheckCorner(c + offset, object);
      FacetV1[f] = std::int32_t(a + offset);
      FacetV2[f] = std::int32_t(b + offset);
      FacetV3[f] = std::int32_t(c + offset);
      FacetEdgeLines[f] = edges;
      FacetSmoothOff[f] = smooth;
    }
  } else {
    ExpectBlock(BlockType::Integer, 3 * std::int64_t(m));
    std::vector<std::int32_t> corners(3 * std::size_t(m));
    ReadBlockBytes(corners.data(), corners.size() * 4);
    // The object's point range and the arrays' addresses held in locals:
    // the stores would otherwise have them read again for every corner.
    const std::int64_t lowest = ObjectFirstPoint[object], highest = ObjectLastPoint[object];
    std::int32_t* const v1 = FacetV1.data() + first;
    std::int32_t* const v2 = FacetV2.data() + first;
    std::int32_t* const v3 = FacetV3.data() + first;
    // One flag gathers the result for all corners and is tested once after the loop. The stores
    // happen before that, but a refusal comes before the facets are marked as read.
    bool inside = true;
    for (int i = 0; i < m; ++i) {
      const std::int64_t a = corners[std::size_t(3 * i)] + offset;
      const std::int64_t b = corners[std::size_t(3 * i + 1)] + offset;
      const std::int64_t c = corners[std::size_t(3 * i + 2)] + offset;
      inside &= a >= lowest && a <= highest && b >= lowest && b <= highest && c >= lowest && c <= highest;
      v1[i] = std::int32_t(a);
      v2[i] = std::int32_t(b);
      v3[i] = std::int32_t(c);
    }
    if (!inside) FailFileRead();
  }
  g_mesh.facetsRead = true;
}

// ">FACIP", ">FLNF": one byte per facet of the object.
void ReadFacetBytes(int object, GeometryArray<std::uint8_t>& target) {
  // Before the declaration the range and the count of the object are not set, so the bytes would
  // have no place to go.
  if (!g_mesh.facetsDeclared) FailFileRead();
  const int m = ObjectFacetCount[object];
  ExpectBlock(BlockType::Byte, m);
  ReadBlockBytes(target.data() + ObjectFirstFacet[object], std::size_t(m));
}

// Reads point and facet flags alike; the caller passes the range and tells whether it has been
// declared. Bits of groups that the object does not have are removed later by MaskGroupBits.
void ReadFlagWords(GeometryArray<std::uint32_t>& target, int first, int count, bool declared) {
  if (!declared) FailFileRead();
  ExpectBlock(BlockType::Integer, count);
  ReadBlockBytes(target.data() + first, 4 * std::size_t(count));
}

// The facets that a texture-coordinate set covers: all of them for group
// 0, else the members of the group.
std::vector<std::size_t> UvFacets(int object, int group) {
  // Ascending order, as in WriteUvSets, because the stored values carry no facet numbers and are
  // matched by position.
  std::vector<std::size_t> facets;
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f)
    if (group == 0 || (FacetFlags[std::size_t(f)] & (1u << group))) facets.push_back(std::size_t(f));
  return facets;
}

int ReadUvGroup(int object) {
  const std::int32_t group = ReadIntLine();
  if (group < 0 || group > NamedGroupMax) FailFileRead();
  // Group 0 needs the facet range only; a named group needs the flag words too, since without them
  // it would seem to have no members.
  if (!g_mesh.facetsDeclared || (group > 0 && !g_mesh.facetFlagsRead)) FailFileRead();
  (void)object;
  return group;
}

void ReadUvSet(int object, bool words) {
  // Reads the group, finds its facets and expects six values for each of them. A block of any
  // other size does not fit the flags read earlier, and the file is refused.
  const int group = ReadUvGroup(object);
  const std::vector<std::size_t> facets = UvFacets(object, group);
  const std::size_t k = facets.size();
  auto& target = group == 0 ? FacetUvA : FacetUvB;
  std::vector<float> values(6 * k);
  if (words) {
    // Six words of 2 bytes make 12 bytes a facet; the range 0 to 65535 stands for 0 to 1.
    ExpectBlockBytes(12 * std::int64_t(k));
    std::vector<std::uint16_t> raw(6 * k);
    ReadBlockBytes(raw.data(), raw.size() * 2);
    for (std::size_t i = 0; i < raw.size(); ++i) values[i] = float(raw[i] / 65535.0);
  } else {
    ExpectBlock(BlockType::Single, 6 * std::int64_t(k));
    ReadBlockBytes(values.data(), values.size() * 4);
  }
  // Snapshots hold the coordinates of the whole object in six planes.
  const bool planes = UndoMode && group == 0 && !words;
  // With k = 2 facets, value c = 1 of the first facet is values[2] in planes and values[1]
  // otherwise.
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t c = 0; c < 6; ++c)
      target[c][facets[i]] = planes ? values[c * k + i] : values[6 * i + c];
  // Marks the set as present, which is what makes WriteUvSets write it again.
  ObjectUvFlags[object] |= 1u << group;
}

// ">BONE_SP" and ">BONE_SPW": the bone's point block, the first half (point
// entries) and the second (weights). Without a skin or a block the bytes
// are passed over and the bone keeps no points.
void ReadBonePoints(int object) {
  ObjectRecord& record = ObjectRecords[object];
  const std::int32_t c = ReadIntLine();
  if (c < 0) FailFileRead();
  ExpectBlockBytes(4 * std::int64_t(c));
  // The record may already own a block; it is released before its number is overwritten.
  if (record.BonePointList != 0) ReleaseBonePointBlock(record.BonePointList);
  record.BonePointList = 0;
  record.BonePointCount = 0;
  // Eight bytes a point: 4 for the entry read here and 4 for the pair of weights that
  // ReadBoneWeights adds. The skin has to be known already, so ">BONE_SKIN" stands before this tag
  // in the file.
  const std::int32_t handle = record.BoneSkin != 0 && c > 0 ? NewBonePointBlock(8 * std::size_t(c)) : 0;
  if (handle == 0) {
    // The bytes are stepped over even though nothing is kept, so that the next tag is found where
    // it starts.
    SkipFileBytes(4 * std::int64_t(c));
    return;
  }
  // The entries are not checked here, since the skin may come later in the file;
  // CheckLoadedObjects does it once all objects are in.
  ReadBlockBytes(BonePointBlock(handle), 4 * std::size_t(c));
  record.BonePointList = handle;
  record.BonePointCount = c;
}

void ReadBoneWeights(int object) {
  ObjectRecord& record = ObjectRecords[object];
  BlockType type = BlockType::None;
  const std::int64_t count = ReadBlockHeader(&type);
  const std::int64_t bytes = count * BlockElementSize(type);
  auto* block = static_cast<std::uint8_t*>(BonePointBlock(record.BonePointList));
  // Covers the bone whose points were passed over as well as a size that does not match them: the
  // weights are skipped and the file goes on.
  if (block == nullptr || bytes != 4 * std::int64_t(record.BonePointCount)) {
    SkipFileBytes(bytes);
    return;
  }
  // The weights start after the entries: with 10 points at byte 40 of the 80.
  ReadBlockBytes(block + 4 * std::size_t(record.BonePointCount), std::size_t(bytes));
}

// Byte 0 is the number of stops and bytes 1 to 3 the colour of the first, which has no position.
// Stop k from 2 on takes four bytes at 4 * (k - 1): its position in hundredths and its colour.
void ReadFireMap(int object) {
  auto& map = ObjectColourMap[object];
  map = {};
  const std::int32_t stops = std::max(ReadIntLine(), 0);
  // Stops beyond the tenth are still read, to keep the place in the file, but they are not stored.
  const int kept = std::min(stops, 10);
  map[0] = std::uint8_t(kept);
  std::int32_t r = 0, g = 0, b = 0;
  // The first colour is read even for a count of 0, as the writer puts it out in that case too.
  ReadInt3Line(r, g, b);
  map[1] = ByteOf(r);
  map[2] = ByteOf(g);
  map[3] = ByteOf(b);
  for (int k = 2; k <= stops; ++k) {
    const double position = ReadRealLine();
    ReadInt3Line(r, g, b);
    if (k > kept) continue;
    const std::size_t at = 4 * std::size_t(k - 1);
    // A position of 0.37 is kept as 37, and the writer turns it back with a factor of 0.01.
    map[at] = ColourByte(position * 100);
    map[at + 1] = ByteOf(r);
    map[at + 2] = ByteOf(g);
    map[at + 3] = ByteOf(b);
  }
}

void BeginMeshObject() {
  // An object still open, whose end tag did not come, is completed before the next one takes the
  // slot after it.
  FinishOpenMeshObject();
  const int object = AppendSceneObject(KindMesh, "");
  // The reader reserved room for the header's objects; a file with more
  // blocks than it states is not what it says it is.
  if (object == 0 || (FileObjectCount > 0 && object - MergeOldObjectCount > FileObjectCount + 3))
    FailFileRead();
  ObjectRowLength[object] = 0;
  ObjectOpen[object] = 1;
  // Run here as well as after the points, so that an object without a point block starts from the
  // same defaults.
  SetNewObjectAttributes(object);
  g_mesh = MeshRead{};
  g_mesh.object = object;
  // Values that tags of older files leave for later ones must not pass from one object to the
  // next.
  LegacyVolumeMaterial = -1;
  LegacyBitmapChannel = -1;
}

// Point and facet flag words keep only the bits of the groups the object
// has.
void MaskGroupBits(int object) {
  // With 2 groups the mask is (2 << 2) - 1 = 7: bit 0 and the bits of groups 1 and 2. From 31
  // groups on the formula would shift the bit out, so all bits are kept.
  const int groups = ObjectRecords[object].NamedGroupCount;
  const std::uint32_t mask = groups >= 31 ? 0xFFFFFFFFu : (2u << groups) - 1u;
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p)
    PointFlags[std::size_t(p)] &= mask;
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f)
    FacetFlags[std::size_t(f)] &= mask;
  ObjectUvFlags[object] &= mask;
  // Bit 0 stands for no named group in this word and is dropped as well.
  ObjectGroupBits[object] &= mask & ~1u;
}

// Completes the open object and closes it. The order counts: the flags are masked and the facets
// settled before FinishObjectBlock, which may store the base state from them.
void EndMeshObject() {
  const int object = g_mesh.object;
  // Makes the call harmless when nothing is open, as at the first begin tag of a file.
  if (object == 0) return;
  if ((g_mesh.pointsDeclared && !g_mesh.pointsRead && ObjectPointCount[object] > 0) ||
      (g_mesh.facetsDeclared && !g_mesh.facetsRead && ObjectFacetCount[object] > 0))
    FailFileRead();
  // An object without a point block still needs a box, centre and axes; but this also runs for a
  // declared count of 0, and any box tags read before are then replaced.
  if (!g_mesh.pointsRead) SetBoxAndAxesFromPoints(object);
  MaskGroupBits(object);
  // Removed here rather than after the facet list, so that the per-facet
  // blocks after it kept the count that the file states.
  if (!UndoMode) RemoveDegenerateFacets(object);
  // Files before 11.01 gave every object its own inline materials: equal
  // ones become one.
  if (FileVersion < 11.01 && ObjectKind[object] < 111) MergeDuplicateMaterialsOfObject(object);
  FinishObjectBlock(object);
  g_mesh = MeshRead{};
}

}  // namespace

namespace {

// ---- Geometry fields ---------------------------------------------------------------------------

using Context = BlockFieldContext;

// These accessors return references, so one function serves both directions; Byte and Single take
// them as the argument that picks the record.
ObjectRecord& R(const Context& c) { return ObjectRecords[c.record]; }
LightRecord& L(const Context& c) { return LightRecords[c.record]; }
int KindOf(const Context& c) { return ObjectKind[c.record]; }
bool MeshOrPatch(const Context& c) { return KindOf(c) == KindMesh || KindOf(c) == KindNurbsPatch; }

BlockField Value(const char* tag, BlockField::Lines write, BlockField::Lines read) {
  return {tag, std::move(write), std::move(read), nullptr, nullptr};
}

// A switch byte of the object record, on when not 0 (or, with exact, when
// 1).
BlockField Switch(const char* tag, std::uint8_t ObjectRecord::*flag, bool exact = false) {
  // The tag alone carries the value: no line follows it, and reading sets 1. A missing tag leaves
  // the default from SetNewObjectAttributes.
  return {tag, nullptr, [flag](const Context& c) { R(c).*flag = 1; },
          [flag, exact](const Context& c) { return exact ? R(c).*flag == 1 : R(c).*flag != 0; }, nullptr};
}

// Bytes written as integers and held to 0..255 when read.
template <class Record>
BlockField Byte(const char* tag, Record& (*of)(const Context&), std::uint8_t Record::*field) {
  // Held to the range on reading, so 300 becomes 255 and -5 becomes 0 instead of wrapping around.
  return Value(
      tag, [of, field](const Context& c) { WriteIntLine(of(c).*field); },
      [of, field](const Context& c) { of(c).*field = ByteOf(ReadIntLine()); });
}

// Single-precision values, widened for writing.
template <class Record>
BlockField Single(const char* tag, Record& (*of)(const Context&), float Record::*field) {
  return Value(
      tag, [of, field](const Context& c) { WriteRealLine(of(c).*field); },
      [of, field](const Context& c) { of(c).*field = float(ReadRealLine()); });
}

ObjectDeformRecord& Deform(const Context& c) { return ObjectDeform[c.record]; }
ObjectNurbsRecord& Nurbs(const Context& c) { return ObjectNurbs[c.record]; }

bool HasBone(const Context& c) { return R(c).BoneKind != 0; }
// The saved number of the bone's skin; 0 when it has none or it is not
// saved, and then the skin and its points are not written.
int SavedSkin(const Context& c) {
  // Tested before the mapping, as an object without a bone may still hold an old skin number.
  if (!HasBone(c) || R(c).BoneSkin == 0) return 0;
  return MapObjectToSavedNumber(c.mode, R(c).BoneSkin);
}
// The bone's point list: the skin's point numbers (words for a patch),
// then a pair of weights a point.
const std::uint8_t* BonePoints(const Context& c) {
  // Ties the points to the skin: without a saved skin the reader would have nothing to attach them
  // to.
  if (SavedSkin(c) == 0) return nullptr;
  const ObjectRecord& record = R(c);
  const auto* block = static_cast<const std::uint8_t*>(BonePointBlock(record.BonePointList));
  // The block has to hold both halves, 8 bytes a point, because the two writers that use this
  // pointer copy 4 bytes a point from each.
  const int count = record.BonePointCount;
  if (block == nullptr || count <= 0 || BonePointBlockSize(record.BonePointList) < 8 * std::size_t(count))
    return nullptr;
  return block;
}

bool FireObject(const Context& c) { return R(c).FireObject != 0; }
bool AreaLight(const Context& c) { return R(c).AreaLightOn != 0; }

int SavedTextureReference(const Context& c) {
  // 0 leaves the tag out; this covers an object that exists but is not part of the saved
  // selection.
  if (R(c).TextureReferenceObject == 0) return 0;
  return MapObjectToSavedNumber(c.mode, R(c).TextureReferenceObject);
}

// Three texts by index k, each under its own tag; an empty one is not written, so its absence
// reads as empty.
BlockField Anchor(const char* tag, int k) {
  return WrittenWhen(Value(
                         tag, [k](const Context& c) { WriteTextLine(ObjectAnchorTexts[c.record][std::size_t(k)]); },
                         [k](const Context& c) { ObjectAnchorTexts[c.record][std::size_t(k)] = ReadTextLine(); }),
                     [k](const Context& c) { return !ObjectAnchorTexts[c.record][std::size_t(k)].empty(); });
}

void ReadBox(const Context& c) {
  BoxFrame box{};
  for (Coords3& corner : box) ReadReal3Line(corner[0], corner[1], corner[2]);
  // The lines are consumed for each kind, but a mesh or patch keeps the box that was computed from
  // its points.
  if (!MeshOrPatch(c)) ObjectBoxFrame[c.record] = box;
}
void ReadCentre(const Context& c) {
  Coords3 centre{};
  ReadReal3Line(centre[0], centre[1], centre[2]);
  ObjectCentre[c.record] = centre;
  // The frame 0 copy is set too, which is the one that ">OBC" writes.
  ObjectCentre0[c.record] = centre;
}
void ReadJointAngles(const Context& c) {
  auto& angles = ObjectJointAngles[c.record];
  ReadReal3Line(angles[0], angles[1], angles[2]);
}
void ReadJointLimits(const Context& c) {
  auto& limits = ObjectJointLimits[c.record];
  // One line for each axis with its lowest and highest angle.
  for (int k = 0; k < 6; k += 2) ReadRealPairLine(limits[std::size_t(k)], limits[std::size_t(k + 1)]);
}
void ReadJointLock(const Context& c) { ObjectKinLock[c.record] = ReadWordLine(); }
void ReadKind(const Context& c) {
  const std::int32_t value = ReadIntLine();
  // Kinds from KindLight on have blocks of their own, so a mesh block may not turn into one of
  // them.
  if (value < 0 || value >= KindLight) FailFileRead();
  ObjectKind[c.record] = std::int16_t(value);
  if (value == 1 || value == 3 || value == 6) ObjectOpen[c.record] = 0;
  // A default for grid planes; a ">PHM_NOPHMAP" tag, which follows in the written order, still
  // decides.
  if (value == KindGridPlane) R(c).NoPhotonMap = 1;
}

// Builds the table in the order of writing. The kind comes first because later read functions and
// conditions ask for it, and the skin comes before the bone points that need it. Reading looks
// tags up by name, so the conditions limit writing only.
std::vector<BlockField> MakeGeometryFields() {
  using O = ObjectRecord;
  using Lt = LightRecord;
  using D = ObjectDeformRecord;
  std::vector<BlockField> f;
  // Gives a whole group of fields the same condition for being written.
  const auto when = [&f](BlockField::Test test, std::initializer_list<BlockField> fields) {
    for (const BlockField& field : fields) f.push_back(WrittenWhen(field, test));
  };
  when([](const Context& c) { return KindOf(c) != 0; },
       {Value(">AOB", [](const Context& c) { WriteIntLine(KindOf(c)); }, ReadKind)});
  when(HasBone, {
      Value(">BONE", [](const Context& c) { WriteIntLine(R(c).BoneKind); },
            [](const Context& c) {
              const std::int32_t value = ReadIntLine();
              // Kinds other than 1 and 2 become 0, which means no bone, instead of refusing the
              // file.
              R(c).BoneKind = std::uint8_t(value == 1 || value == 2 ? value : 0);
            }),
      Single<O>(">BONE_R1", R, &O::BoneInnerRadius),
      Single<O>(">BONE_R2", R, &O::BoneOuterRadius),
      Value(">BONE_F", [](const Context& c) { WriteIntLine(R(c).BoneFalloff); },
            [](const Context& c) { R(c).BoneFalloff = std::uint8_t(std::clamp(ReadIntLine(), 0, 3)); }),
  });
  when([](const Context& c) { return SavedSkin(c) != 0; },
       {Value(">BONE_SKIN", [](const Context& c) { WriteIntLine(SavedSkin(c)); },
              [](const Context& c) { R(c).BoneSkin = MapLoadedObjectNumber(ReadIntLine()); })});
  when([](const Context& c) { return BonePoints(c) != nullptr; }, {
      Value(">BONE_SP",
            [](const Context& c) {
              const int count = R(c).BonePointCount;
              WriteIntLine(count);
              // A patch point is named by a column and a row of 2 bytes each, a mesh point by one
              // integer of 4 bytes. Both take 4 bytes a point, so the reader has to check the size
              // alone.
              if (ObjectKind[R(c).BoneSkin] == KindNurbsPatch)
                WriteBlockHeader(BlockType::Word, 2 * std::int64_t(count));
              else
                WriteBlockHeader(BlockType::Integer, count);
              WriteBlockBytes(BonePoints(c), 4 * std::size_t(count));
            },
            [](const Context& c) { ReadBonePoints(c.record); }),
      Value(">BONE_SPW",
            [](const Context& c) {
              const int count = R(c).BonePointCount;
              WriteBlockHeader(BlockType::Word, 2 * std::int64_t(count));
              // The second half of the block, which holds two words of weight for each point.
              WriteBlockBytes(BonePoints(c) + 4 * std::size_t(count), 4 * std::size_t(count));
            },
            [](const Context& c) { ReadBoneWeights(c.record); }),
  });
  when([](const Context& c) { return !MeshOrPatch(c) && KindOf(c) < KindLight; },
       {Value(">BBX",
              [](const Context& c) {
                for (const Coords3& corner : ObjectBoxFrame0[c.record]) WriteReal3Line(corner[0], corner[1], corner[2]);
              },
              ReadBox)});
  // Centre and axes are written from the frame 0 copies and read into the current values, where
  // they replace those computed from the points.
  f.push_back(Value(">OBC",
                    [](const Context& c) {
                      const Coords3& centre = ObjectCentre0[c.record];
                      WriteReal3Line(centre[0], centre[1], centre[2]);
                    },
                    ReadCentre));
  f.push_back(Value(">OAX", [](const Context& c) { WriteAxisFrameLines(ObjectAxisFrame0[c.record]); },
                    [](const Context& c) { ReadAxisFrameLines(ObjectAxisFrame[c.record]); }));
  f.push_back(Value(">OSAX", [](const Context& c) { WriteAxisFrameLines(ObjectOwnAxis0[c.record]); },
                    [](const Context& c) { ReadAxisFrameLines(ObjectOwnAxis[c.record]); }));
  f.push_back(Value(">KINA",
                    [](const Context& c) {
                      const auto& angles = ObjectJointAngles[c.record];
                      WriteReal3Line(angles[0], angles[1], angles[2]);
                    },
                    ReadJointAngles));
  f.push_back(Value(">KINDF",
                    [](const Context& c) {
                      const auto& limits = ObjectJointLimits[c.record];
                      for (int k = 0; k < 6; k += 2)
                        WriteRealPairLine(limits[std::size_t(k)], limits[std::size_t(k + 1)]);
                    },
                    ReadJointLimits));
  f.push_back(Value(">KINL", [](const Context& c) { WriteIntLine(ObjectKinLock[c.record]); }, ReadJointLock));
  // The material layers: ">OMDEF" and the tags of each layer, a counted
  // list read by the tag loop.
  f.push_back({nullptr, [](const Context& c) { WriteObjectMaterialLayers(c.record, c.mode); }, nullptr, nullptr,
               nullptr});
  f.push_back(Switch(">NILLOB", &O::IsNullObject, true));
  f.push_back(Switch(">SDO", &O::SubdivisionOn));
  f.push_back(Byte<O>(">SDHE", R, &O::SubdivisionHardEdges));
  // Level counts name cached levels 1..5: a count of 0 would render the
  // editable mesh in place of a subdivided one.
  f.push_back(Value(">SDOL", [](const Context& c) { WriteIntLine(R(c).SubdivisionEditLevel); },
                    [](const Context& c) { R(c).SubdivisionEditLevel = std::uint8_t(std::clamp(ReadIntLine(), 1, 5)); }));
  f.push_back(Value(">SDOLV", [](const Context& c) { WriteIntLine(R(c).SubdivisionRenderLevel); },
                    [](const Context& c) {
                      R(c).SubdivisionRenderLevel = std::uint8_t(std::clamp(ReadIntLine(), 1, 5));
                    }));
  // The object starts out open, so only the closed state needs a tag.
  f.push_back({">CUL", nullptr, [](const Context& c) { ObjectOpen[c.record] = 0; },
               [](const Context& c) { return ObjectOpen[c.record] == 0; }, nullptr});
  f.push_back(Switch(">IPON", &O::SmoothShading));
  f.push_back(Single<O>(">IPA", R, &O::SmoothAngle));
  f.push_back(Switch(">SHADOW_OFF", &O::ShadowOff));
  f.push_back(Switch(">POINT2SPHERE_ON", &O::PointSpheresOn));
  f.push_back(Switch(">PARTICLE_REFLECTOR_ON", &O::ParticleReflector));
  f.push_back(Switch(">PARTICLE_GROUND_ON", &O::ParticleGround));
  when(MeshOrPatch, {Single<O>(">P2SR", R, &O::PointSphereRadius)});
  f.push_back(Switch(">CINVIS_ON", &O::InvisibleToCamera));
  f.push_back(Switch(">HV_ON", &O::HiddenInViewportRender));
  f.push_back(Switch(">HR_ON", &O::HiddenInFinalRender));
  f.push_back(Switch(">FO_ON", &O::AimOn));
  // Written even when there is no target; 0 maps to 0 on reading.
  f.push_back(Value(">FO", [](const Context& c) { WriteIntLine(MapObjectToSavedNumber(c.mode, R(c).AimTarget)); },
                    [](const Context& c) { R(c).AimTarget = MapLoadedObjectNumber(ReadIntLine()); }));
  f.push_back(Switch(">FOY_ON", &O::AimVerticalAxisOnly));
  f.push_back(Switch(">CMPMAT_ON", &O::CmpMatOn));
  f.push_back(Byte<O>(">PHM_CAUSTFOC", R, &O::CausticFocus));
  f.push_back(Byte<O>(">PHM_NOPHMAP", R, &O::NoPhotonMap));
  f.push_back(Switch(">ISFIRE", &O::FireObject));
  when(FireObject, {
      Value(">FIREMAP",
            [](const Context& c) {
              const auto& map = ObjectColourMap[c.record];
              const int stops = std::min<int>(map[0], 30);
              WriteIntLine(stops);
              WriteInt3Line(map[1], map[2], map[3]);
              for (int k = 2; k <= stops; ++k) {
                const std::size_t at = 4 * std::size_t(k - 1);
                // The stored byte counts hundredths: 37 is written as 0.37.
                WriteRealLine(map[at] * 0.01);
                WriteInt3Line(map[at + 1], map[at + 2], map[at + 3]);
              }
            },
            [](const Context& c) { ReadFireMap(c.record); }),
      Single<O>(">FIRE_SC", R, &O::FireScale),
      Single<O>(">FIRE_CLUST", R, &O::FireCluster),
      Byte<O>(">FIRE_IT", R, &O::FireIterations),
      Single<O>(">FIRE_RND", R, &O::FireRandom),
      Single<O>(">FIRE_Q", R, &O::FireQ),
      Single<O>(">FIRE_TURB", R, &O::FireTurbulence),
      Single<O>(">FIRE_FLICKER", R, &O::FireFlicker),
      Single<O>(">FIRE_V", R, &O::FireV),
      Byte<O>(">FIRE_SHAPE", R, &O::FireShape),
  });
  f.push_back({">AREALIGHT_ON", nullptr,
               [](const Context& c) {
                 R(c).AreaLightOn = 1;
                 // The light record of the object is used for the area light, so its mode is set
                 // along with the switch.
                 LightMode[c.record] = LightLamp;
               },
               AreaLight, nullptr});
  when(AreaLight, {
      Byte<O>(">AREALIGHT_TWOSIDED", R, &O::AreaLightTwoSided),
      Value(">ALIGHT_COLOR",
            [](const Context& c) {
              const auto& colour = L(c).LightColour;
              // Colours are kept as 0 to 1 and written as whole steps of 255: 0.2 becomes 51 and
              // reads back as 51 / 255 = 0.2. Values between two steps are rounded.
              WriteReal3Line(RoundToInt32(colour[0] * 255.0), RoundToInt32(colour[1] * 255.0),
                             RoundToInt32(colour[2] * 255.0));
            },
            [](const Context& c) {
              double r = 0, g = 0, b = 0;
              ReadReal3Line(r, g, b);
              L(c).LightColour = {float(r / 255), float(g / 255), float(b / 255)};
            }),
      Value(">ALGT_MAXDIST", [](const Context& c) { WriteIntLine(L(c).LightMaxDistance); },
            [](const Context& c) { L(c).LightMaxDistance = ReadIntLine(); }),
      Single<Lt>(">ALGT_CT", L, &Lt::LightContrast),
      Byte<Lt>(">ALGT_NOSHADOW", L, &Lt::LightNoShadow),
      Value(">ALGT_SHF", [](const Context& c) { WriteIntLine(L(c).ShadowFeelers); },
            [](const Context& c) { L(c).ShadowFeelers = ReadWordLine(); }),
      Byte<Lt>(">ALGT_NOPHMAP", L, &Lt::LightNoPhotonMap),
      Byte<Lt>(">ALGT_PHMAPCAUST", L, &Lt::PhotonCaustics),
      Value(">ALGT_GLPHNO", [](const Context& c) { WriteIntLine(L(c).PhotonNumber); },
            [](const Context& c) { L(c).PhotonNumber = ReadIntLine(); }),
      Byte<Lt>(">ALGT_CAUSTPHFACTOR", L, &Lt::CausticPhotonFactor),
      Single<Lt>(">ALGT_PHENERGYCOR", L, &Lt::PhotonEnergyCorrection),
      Single<Lt>(">ALGT_CPHENERGYCOR", L, &Lt::CausticEnergyCorrection),
  });
  // The deformers, and the names older files gave their tags.
  std::vector<BlockField> older;
  for (auto& [field, olderTag] : {std::pair{Byte<D>(">DFA", Deform, &D::Axis), ">DEFORM_AXIS"},
                                  std::pair{Byte<D>(">DFBM", Deform, &D::BendOptions), ">DEFORM_BENDMODE"},
                                  std::pair{Single<D>(">DFBS", Deform, &D::BendScale), ">DEFORM_BENDSCALE"},
                                  std::pair{Byte<D>(">DFTM", Deform, &D::TwistMode), ">DEFORM_TWISTMODE"},
                                  std::pair{Single<D>(">DFTA", Deform, &D::TwistAngle), ">DEFORM_TWISTANGLE"},
                                  std::pair{Byte<D>(">DFCM", Deform, &D::CurveMode), ">DEFORM_CURVEMODE"},
                                  std::pair{Single<D>(">DFCS", Deform, &D::CurveScale), ">DEFORM_CURVESCALE"}}) {
    f.push_back(WrittenWhen(field, MeshOrPatch));
    // The older tag shares the read function of the new one, so the two cannot come apart.
    older.push_back(ReadOnlyField(olderTag, field.read));
  }
  when([](const Context& c) { return KindOf(c) == KindNurbsPatch; }, {
      Value(">NURBS_COLUMNS", [](const Context& c) { WriteIntLine(Nurbs(c).Columns); },
            [](const Context& c) { Nurbs(c).Columns = ReadWordLine(); }),
      Value(">NURBS_ROWS", [](const Context& c) { WriteIntLine(Nurbs(c).Rows); },
            [](const Context& c) { Nurbs(c).Rows = ReadWordLine(); }),
      Byte<ObjectNurbsRecord>(">NURBS_RESOLUTION", Nurbs, &ObjectNurbsRecord::Resolution),
      Byte<ObjectNurbsRecord>(">NURBS_TYPE", Nurbs, &ObjectNurbsRecord::Type),
  });
  when([](const Context& c) { return SavedTextureReference(c) != 0; },
       {Value(">TEXTURE_REFERENCE", [](const Context& c) { WriteIntLine(SavedTextureReference(c)); },
              [](const Context& c) { R(c).TextureReferenceObject = MapLoadedObjectNumber(ReadIntLine()); })});
  f.push_back(Anchor(">VRML_ANURL", 0));
  f.push_back(Anchor(">VRML_ANDESCRIPTION", 1));
  f.push_back(Anchor(">VRML_ANPARAMETER", 2));

  // The names of older files, read only.
  f.push_back(ReadOnlyField(">ANALYTICAL_OBJECT", ReadKind));
  f.push_back(ReadOnlyField(">BOUNDINGBOX", ReadBox));
  f.push_back(ReadOnlyField(">OB_CENTER", ReadCentre));
  // The older axis tags go through ReadAxisFramePoints and not through ReadAxisFrameLines, but end
  // up in the same arrays.
  f.push_back(ReadOnlyField(">OB_AXIS", [](const Context& c) { ReadAxisFramePoints(ObjectAxisFrame[c.record]); }));
  f.push_back(ReadOnlyField(">OB_SUPAXES", [](const Context& c) { ReadAxisFramePoints(ObjectOwnAxis[c.record]); }));
  f.push_back(ReadOnlyField(">KINEMATIC_ANGLES", ReadJointAngles));
  f.push_back(ReadOnlyField(">KINEMATIC_DF", ReadJointLimits));
  f.push_back(ReadOnlyField(">KINEMATIC_LOCK", ReadJointLock));
  f.push_back(ReadOnlyField(">OB_CLOSE_OFF", [](const Context& c) { ObjectOpen[c.record] = 0; }));
  f.push_back(ReadOnlyField(">INTERPOLATION_ON", [](const Context& c) { R(c).SmoothShading = 1; }));
  f.push_back(ReadOnlyField(">AUTOSMOOTH_ANGLE", [](const Context& c) { R(c).SmoothAngle = float(ReadRealLine()); }));
  f.push_back(ReadOnlyField(">POINT2SPHERE_RADIUS",
                            [](const Context& c) { R(c).PointSphereRadius = float(ReadRealLine()); }));
  f.insert(f.end(), older.begin(), older.end());
  return f;
}

const BlockFieldTable& GeometryFields() {
  // Built on first use; the writer above and the tag reader below share this one table.
  static const BlockFieldTable table(MakeGeometryFields());
  return table;
}

}  // namespace

// ---- Mesh reading ------------------------------------------------------------------------------

void BeginMeshReading() {
  // Clears what an earlier read may have left open, for instance one that was refused inside an
  // object; otherwise the next begin tag would try to complete it.
  g_mesh = MeshRead{};
  g_layer = LayerValues{};
}

void FinishOpenMeshObject() { EndMeshObject(); }

int OpenMeshObject() { return g_mesh.object; }

// Tries the counted lists and blocks first, then the plain values, then the frame. False means
// that the tag belongs to none of them or that no mesh object is open, which leaves it to the
// caller.
bool ReadMeshObjectTag(const std::string& tag) {
  const auto& tags = GeometryTags();
  const auto found = tags.find(tag);
  if (found == tags.end()) {
    // Without an open object the plain and frame tags have no record to go to; frame tags of other
    // kinds are read through ReadObjectFrameTag.
    if (g_mesh.object == 0) return false;
    if (GeometryFields().Read(tag, {0, g_mesh.object})) return true;
    // The frame tags of a mesh object.
    return ReadObjectFrameTag(g_mesh.object, tag);
  }
  // The begin and end tags are handled before the test for an open object, as the first of them
  // comes when there is none.
  if (found->second == Tag::BeginObject) {
    BeginMeshObject();
    return true;
  }
  if (found->second == Tag::EndObject) {
    EndMeshObject();
    return true;
  }
  const int object = g_mesh.object;
  if (object == 0) return false;
  ObjectRecord& record = ObjectRecords[object];
  switch (found->second) {
    case Tag::BeginObject:
    case Tag::EndObject:
      break;
    case Tag::Points: DeclarePoints(object, ReadIntLine()); break;
    case Tag::PointStart: ReadPointBlock(object); break;
    case Tag::GroupList: {
      const std::int32_t groups = ReadIntLine();
      // The count is checked before the loop, as it decides how many names are stored in the
      // object's array.
      if (groups < 0 || groups > NamedGroupMax) FailFileRead();
      record.NamedGroupCount = std::uint8_t(groups);
      ObjectGroupBits[object] = 0;
      for (int g = 1; g <= groups; ++g) {
        if (ReadIntLine() != 0) ObjectGroupBits[object] |= 1u << g;
        ObjectGroupNames[object][std::size_t(g - 1)] = ReadTextLine();
      }
      // Clears bits 1 to 4 and keeps the rest, so that the collapsed tags after the list start
      // from 0.
      ObjectFlagBits[object] &= std::uint8_t(~0x1Eu);
      break;
    }
    case Tag::GroupsCollapsed1: ObjectFlagBits[object] |= 2; break;
    case Tag::GroupsCollapsed2: ObjectFlagBits[object] |= 4; break;
    case Tag::PickState: {
      std::int32_t a = 0, b = 0;
      // The reverse of the writing order: the first number of a pair belongs to the higher index.
      ReadIntPairLine(a, b);
      PickedGroup = a;
      PickedGroupObject = b;
      ReadIntPairLine(a, b);
      PickedLayerWords[1] = a;
      PickedLayerWords[0] = b;
      ReadIntPairLine(a, b);
      PickedLayerWords[3] = a;
      PickedLayerWords[2] = b;
      PickedLayerWords[4] = ReadIntLine();
      break;
    }
    case Tag::SubSelection:
      ObjectHasSubSelection[object] = 1;
      // Reports to the rest of the reader that the file brought a sub-selection.
      SubSelectionRead = 255;
      break;
    case Tag::PointFlags:
      ReadFlagWords(PointFlags, ObjectFirstPoint[object], ObjectPointCount[object], g_mesh.pointsDeclared);
      break;
    case Tag::Facets: DeclareFacets(object, ReadIntLine()); break;
    case Tag::FacetStart: ReadFacetBlock(object); break;
    case Tag::FacetSmooth: ReadFacetBytes(object, FacetSmoothOff); break;
    case Tag::FacetEdges: ReadFacetBytes(object, FacetEdgeLines); break;
    case Tag::FacetFlags:
      ReadFlagWords(FacetFlags, ObjectFirstFacet[object], ObjectFacetCount[object], g_mesh.facetsDeclared);
      // Opens the way for texture coordinates of named groups, which ReadUvGroup refuses until
      // now.
      g_mesh.facetFlagsRead = true;
      break;
    case Tag::UvSingle: ReadUvSet(object, false); break;
    case Tag::UvWord: ReadUvSet(object, true); break;
    case Tag::LayerSlot: {
      const std::int32_t slot = ReadIntLine();
      if (slot < 0 || slot >= MaterialSlotCount) FailFileRead();
      // Resets first and sets the slot after it, so that nothing of the previous layer carries
      // over.
      g_layer = LayerValues{};
      g_layer.slot = slot;
      break;
    }
    case Tag::LayerMaterial:
      g_layer.material = ReadIntLine();
      // In a merge the materials of the file follow those of the scene: with 10 present, number 3
      // becomes 13.
      if (!ReplaceScene) g_layer.material += MergeOldMaterialCount;
      break;
    case Tag::LayerAlpha: g_layer.alpha = ReadRealLine(); break;
    case Tag::LayerScale: g_layer.scale = ReadRealLine(); break;
    case Tag::LayerBumpScale: ReadRealPairLine(g_layer.bump1, g_layer.bump2); break;
    // Closes a layer: the values gathered since ">OMDEF" are handed over here, so the other tags
    // of the layer have to come before this one.
    case Tag::LayerAxes:
      ReadMaterialLayerEntry(object, g_layer.slot, g_layer.material, g_layer.alpha, g_layer.scale,
                             g_layer.bump1, g_layer.bump2);
      break;
  }
  return true;
}

// ---- Checks after the body -----------------------------------------------------------------------

void CheckLoadedObjects(int firstNew) {
  // Layers that name a material the file did not bring.
  DropInvalidMaterialLayers(firstNew);
  // Object 0 means none throughout the scene, so a number outside it becomes 0 and is not taken as
  // an error.
  const auto existing = [](std::int32_t& reference) {
    if (reference < 0 || reference > ObjectCount) reference = 0;
  };
  // Runs once all objects are loaded, because a reference may name an object that comes later in
  // the file. Objects that were there before a merge are left alone.
  for (int object = std::max(firstNew, 1); object <= ObjectCount; ++object) {
    ObjectRecord& record = ObjectRecords[object];
    // A grid plane is unbounded: one of an older file, stored at its
    // modelled size, takes the world's size as a new one has it.
    if (ObjectKind[object] == KindGridPlane) {
      ScalePlaneObjectBase(object, 0);
      ScalePlaneObjectBase(object, 1);
    }
    existing(record.AimTarget);
    existing(record.TextureReferenceObject);
    existing(record.BoneSkin);
    if (record.BonePointCount <= 0) continue;
    const int skin = record.BoneSkin;
    const auto* block = static_cast<const std::uint8_t*>(BonePointBlock(record.BonePointList));
    // A skin that is gone or that is a light, camera or the like has no points to move, so the
    // bone gives its list back and goes on without one.
    if (skin == 0 || ObjectKind[skin] >= KindLight || block == nullptr) {
      if (record.BonePointList != 0) ReleaseBonePointBlock(record.BonePointList);
      record.BonePointList = 0;
      record.BonePointCount = 0;
      continue;
    }
    // Each entry must name a point of the skin: the bone moves it.
    for (int i = 0; i < record.BonePointCount; ++i) {
      // Reads the entry in the form in which it was written: two words for a patch, one integer
      // for a mesh. A bad entry refuses the file here, while a missing skin above only drops the
      // list.
      if (ObjectKind[skin] == KindNurbsPatch) {
        std::int16_t column = 0, row = 0;
        std::memcpy(&column, block + 4 * std::size_t(i), 2);
        std::memcpy(&row, block + 4 * std::size_t(i) + 2, 2);
        if (column < 0 || row < 0 || column > ObjectNurbs[skin].Columns || row > ObjectNurbs[skin].Rows)
          FailFileRead();
      } else {
        std::int32_t offset = 0;
        std::memcpy(&offset, block + 4 * std::size_t(i), 4);
        // Entries count from 0 within the skin: with 8 points, 0 to 7 are valid.
        if (offset < 0 || offset >= ObjectPointCount[skin]) FailFileRead();
      }
    }
  }
  // The references from here on belong to the whole scene and not to one object, so they are
  // checked whatever firstNew is.
  for (int s = 1; s <= ParticleSystemCount && s <= ParticleSystemCapacity; ++s)
    if (ParticleReferenceObject[std::size_t(s)] < 0 || ParticleReferenceObject[std::size_t(s)] > ObjectCount)
      ParticleReferenceObject[std::size_t(s)] = 0;
  if (DepthOfFieldObject < 0 || DepthOfFieldObject > ObjectCount) DepthOfFieldObject = 0;
  for (int group = 1; group <= ObjectGroupCount; ++group)
    if (GroupActiveObject[group] < 0 || GroupActiveObject[group] > ObjectCount) GroupActiveObject[group] = 0;
  if (CurrentCamera < 0 || CurrentCamera > ObjectCount) CurrentCamera = 0;
}

}  // namespace hv
