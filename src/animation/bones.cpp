// Bone point blocks, skin marks and effective weights.
#include "animation/bones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "animation/skinning.h"
#include "core/curves.h"
#include "core/nurbs_layout.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "core/state_owners.h"
#include "platform/system.h"

namespace hv {

namespace {

// Handles are indices into this table (entry 0 unused), so that the 32-bit
// record field can name a block on any platform. The table is never
// destroyed: the blocks a scene holds at exit stay reachable through it,
// and a release during the exit's own clean-up still finds it.
std::vector<void*>& BlockTable() {
  static auto* table = new std::vector<void*>(1, nullptr);
  return *table;
}

// Object numbers run from 1 to ObjectCount, so 0, which the records use for "no skin", is rejected
// along with anything past the end.
bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

}  // namespace

// Returns 0 when the allocation fails, which is also the handle that names no block. A freed slot
// is handed out again before the table grows, so a handle kept after its release may later name
// another bone's block.
std::int32_t NewBonePointBlock(std::size_t bytes) {
  void* block = HeapAlloc(bytes == 0 ? 1 : bytes, true);
  if (!block) return 0;
  std::vector<void*>& table = BlockTable();
  for (std::size_t i = 1; i < table.size(); ++i)
    if (!table[i]) {
      table[i] = block;
      return static_cast<std::int32_t>(i);
    }
  table.push_back(block);
  return static_cast<std::int32_t>(table.size() - 1);
}

// Zero, negative, out-of-range and released handles all give null. The table stores pointers, so
// its growth doesn't move a block already fetched.
void* BonePointBlock(std::int32_t handle) {
  const std::vector<void*>& table = BlockTable();
  if (handle <= 0 || static_cast<std::size_t>(handle) >= table.size()) return nullptr;
  return table[static_cast<std::size_t>(handle)];
}

// Readers compare this with 8 bytes per entry before they trust a record's BonePointCount.
std::size_t BonePointBlockSize(std::int32_t handle) {
  void* block = BonePointBlock(handle);
  return block ? HeapSize(block) : 0;
}

// Clears the table slot, which makes a repeated release do nothing until the slot is reused. The
// record's own handle isn't touched; FreeBoneList clears both together.
void ReleaseBonePointBlock(std::int32_t handle) {
  void* block = BonePointBlock(handle);
  if (!block) return;
  HeapFree(block);
  BlockTable()[static_cast<std::size_t>(handle)] = nullptr;
}

// Climbs the tree by scanning rows upward: a row with a smaller depth than the last one accepted
// is the next ancestor. Bones and null objects are stepped over, and the first other ancestor
// decides, giving its row if it is a mesh or patch and 0 if not. With a mesh at depth 0, a bone at
// 1 and a bone at 2 in rows 1 to 3, row 3 passes row 2 and returns 1.
int SkinPositionOfRow(int position) {
  if (position < 1 || position > ObjectCount) return 0;
  int depth = ObjectTreeDepth[0][position];
  for (int p = position - 1; p >= 1 && depth > 0; --p) {
    // Rows at the same or a greater depth are siblings or lie below siblings, so they are not
    // ancestors.
    if (ObjectTreeDepth[0][p] >= depth) continue;
    depth = ObjectTreeDepth[0][p];
    const int o = ObjectTreeOrder[p];
    if (!ValidObject(o)) return 0;
    if (ObjectRecords[o].BoneKind != 0 || ObjectRecords[o].IsNullObject == 1) continue;
    return (ObjectKind[o] == KindMesh || ObjectKind[o] == KindNurbsPatch) ? p : 0;
  }
  return 0;
}

int SkinOfBone(int bone) {
  const int p = SkinPositionOfRow(ListPositionOfObject(bone));
  return p > 0 ? ObjectTreeOrder[p] : 0;
}

// Rebuilds IsSkin from nothing, so an object that lost its last bone drops the mark. ObjectKinLock
// is only set for skins here and is left as it stands for other objects.
void UpdateBoneSkinFlags() {
  for (int object = 1; object <= ObjectCount; ++object) ObjectRecords[object].IsSkin = 0;
  auto mark = [](int skin) {
    ObjectRecords[skin].IsSkin = 1;
    ObjectKinLock[skin] = 1;
  };
  // The skin a bone names (set when it was bound) and the skin the tree
  // gives it.
  for (int bone = 1; bone <= ObjectCount; ++bone) {
    const int skin = ObjectRecords[bone].BoneSkin;
    if (ObjectRecords[bone].BoneKind != 0 && ValidObject(skin) && skin != bone &&
        (ObjectKind[skin] == KindMesh || ObjectKind[skin] == KindNurbsPatch))
      mark(skin);
  }
  // This pass reads the tree itself, so it also marks the skin of a bone whose BoneSkin has not
  // been brought up to date by UpdateBoneSkins.
  for (int p = 1; p <= ObjectCount; ++p) {
    const int bone = ObjectTreeOrder[p];
    if (!ValidObject(bone) || ObjectRecords[bone].BoneKind == 0) continue;
    const int sp = SkinPositionOfRow(p);
    if (sp == 0) continue;
    mark(ObjectTreeOrder[sp]);
  }
}

// Brings each bone's BoneSkin in line with the tree. A bone whose skin changes loses its point
// list, because the entries are positions within the old skin; a bone whose skin stays the same
// keeps its list.
void UpdateBoneSkins() {
  for (int p = 1; p <= ObjectCount; ++p) {
    const int bone = ObjectTreeOrder[p];
    if (!ValidObject(bone) || ObjectRecords[bone].BoneKind == 0) continue;
    const int sp = SkinPositionOfRow(p);
    const int skin = sp > 0 ? ObjectTreeOrder[sp] : 0;
    const int old = ObjectRecords[bone].BoneSkin;
    if (skin == old) continue;
    // Must be read before FreeBoneList, which zeroes the handle.
    const bool hadList = ObjectRecords[bone].BonePointList != 0;
    FreeBoneList(bone);
    ObjectRecords[bone].BoneSkin = skin;
    // The old skin's other bones no longer share its points with this one.
    if (hadList && ValidObject(old)) ComputeEffectiveWeights(old);
  }
}

// Gives 1 up to the inner radius, 0 beyond the outer one, and a curve of t between them, where t
// falls from 1 to 0. With radii 2 and 6 and d = 3, t is 0.75: falloff 3 returns 0.75, falloff 1
// about 0.92 and falloff 2 about 0.62.
double FalloffWeight(int bone, double d) {
  const double r1 = ObjectRecords[bone].BoneInnerRadius, r2 = ObjectRecords[bone].BoneOuterRadius;
  if (d > r2) return 0;
  // Nearly equal radii would make the division below blow up, so they act as a hard edge: full
  // weight up to the outer radius, nothing past it.
  if (d <= r1 || std::fabs(r2 - r1) <= 1e-9) return 1;
  const double t = std::clamp(1 - (d - r1) / (r2 - r1), 0.0, 1.0);
  constexpr double pi = 3.141592653589793;
  switch (ObjectRecords[bone].BoneFalloff) {
    case 0: return GainCurve(0.8, t);
    case 1: return std::cos((1 - t) * pi / 2);
    case 2: return 1 + std::cos(((1 - t) * 90 + 90) * pi / 180);
    case 3: return t;
    default: return 0;
  }
}

// Replaces the bone's list with the given scene point numbers and weights. BoneSkin must be set
// first, since it decides which points are accepted; those outside the skin are dropped. The old
// list is freed at the start, so an early return leaves the bone with none.
void SetBonePoints(int bone, const std::vector<std::pair<int, std::int16_t>>& points) {
  if (!ValidObject(bone)) return;
  FreeBoneList(bone);
  ObjectRecords[bone].BonePointCount = 0;
  const int skin = ObjectRecords[bone].BoneSkin;
  if (!ValidObject(skin)) return;
  std::vector<std::pair<int, std::int16_t>> kept;
  // A patch skin binds only its control points: the others are computed.
  const bool patch = ObjectKind[skin] == KindNurbsPatch;
  for (const auto& entry : points)
    if (entry.first >= ObjectFirstPoint[skin] && entry.first <= ObjectLastPoint[skin] &&
        (!patch || IsNurbsControlPoint(skin, entry.first)))
      kept.push_back(entry);
  // Orders by point number, then by weight; duplicates of a point are kept as separate entries.
  std::sort(kept.begin(), kept.end());
  if (kept.empty()) return;
  const std::size_t n = kept.size();
  // The block holds n 4-byte point entries followed by n pairs of 16-bit own and effective weight.
  // For n = 3 that is 24 bytes: points at 0, 4 and 8, pairs at 12, 16 and 20, with the first
  // effective weight at 14.
  const std::int32_t handle = NewBonePointBlock(8 * n);
  if (handle == 0) return;
  auto* block = static_cast<unsigned char*>(BonePointBlock(handle));
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t offset = kept[i].first - ObjectFirstPoint[skin];
    // A patch point is stored as column and row in the same 4 bytes that hold the offset for a
    // mesh.
    if (ObjectKind[skin] == KindNurbsPatch) {
      std::int16_t column = 0, row = 0;
      GetNurbsPointRowColumn(skin, kept[i].first, &column, &row);
      std::memcpy(block + 4 * i, &column, 2);
      std::memcpy(block + 4 * i + 2, &row, 2);
    } else {
      std::memcpy(block + 4 * i, &offset, 4);
    }
    const std::int16_t weight[2] = {kept[i].second, 0};
    std::memcpy(block + 4 * n + 4 * i, weight, 4);
  }
  // Handle and count must be in the record before the weights are computed, because
  // ComputeEffectiveWeights finds the lists through the records.
  ObjectRecords[bone].BonePointList = handle;
  ObjectRecords[bone].BonePointCount = static_cast<std::int32_t>(n);
  ComputeEffectiveWeights(skin);
}

// Scales down the weights of points whose bones together exceed 32767 and copies the others
// unchanged. Own weights are not altered, so this can be repeated after any list changes. Weights
// 30000 and 10000 on one point sum to 40000 and become 24575 and 8192; 20000 and 10000 stay as
// they are.
void ComputeEffectiveWeights(int skin) {
  if (!ValidObject(skin)) return;
  std::vector<long> sums(std::size_t(std::max(ObjectPointCount[skin], 0)), 0);
  auto forEntries = [&](auto&& visit) {
    for (int bone = 1; bone <= ObjectCount; ++bone) {
      const ObjectRecord& record = ObjectRecords[bone];
      if (record.BoneKind == 0 || record.BoneSkin != skin || record.BonePointCount <= 0) continue;
      auto* block = static_cast<unsigned char*>(BonePointBlock(record.BonePointList));
      const std::size_t count = static_cast<std::size_t>(record.BonePointCount);
      // A missing block, or one too short for the recorded count, makes the bone drop out of both
      // passes instead of being read past its end.
      if (!block || BonePointBlockSize(record.BonePointList) < count * 8) continue;
      for (std::size_t i = 0; i < count; ++i) {
        const int p = BoundSkinPoint(bone, int(i));
        if (p == 0) continue;
        auto* pair = block + 4 * count + 4 * i;
        std::int16_t weight = 0;
        std::memcpy(&weight, pair, 2);
        visit(std::size_t(p - ObjectFirstPoint[skin]), weight, pair + 2);
      }
    }
  };
  // The sums must cover every bone of the skin before any effective weight is written, hence two
  // passes. Negative weights count as 0 in both.
  forEntries([&](std::size_t offset, std::int16_t weight, unsigned char*) { sums[offset] += std::max<int>(weight, 0); });
  forEntries([&](std::size_t offset, std::int16_t weight, unsigned char* effective) {
    const long sum = sums[offset];
    const double w = std::max<int>(weight, 0);
    const std::int16_t value =
        static_cast<std::int16_t>(sum > 32767 ? std::nearbyint(w * 32767.0 / double(sum)) : w);
    std::memcpy(effective, &value, 2);
  });
}

// Accepts slot 0 and slots above ObjectCount, unlike ValidObject. BoneSkin and the other bones'
// effective weights are left alone, so a caller that needs the shares redistributed must call
// ComputeEffectiveWeights afterwards.
void FreeBoneList(int bone) {
  if (bone < 0 || bone >= ObjectSlotCount) return;
  ReleaseBonePointBlock(ObjectRecords[bone].BonePointList);
  ObjectRecords[bone].BonePointList = 0;
  ObjectRecords[bone].BonePointCount = 0;
}

// The block table is the authority on what is held, so nothing leaks even
// where a record lost its handle; the records' handles go with it.
void FreeAllBoneLists() {
  std::vector<void*>& table = BlockTable();
  for (void*& block : table) {
    if (block) HeapFree(block);
    block = nullptr;
  }
  // Only the unused entry 0 remains, so handles start from 1 again; the loop below must therefore
  // clear the records' old ones.
  table.resize(1);
  for (int bone = UsedObjectSlots(); bone >= 0; --bone) {
    ObjectRecords[bone].BonePointList = 0;
    ObjectRecords[bone].BonePointCount = 0;
  }
}

// ---- Binding by distance and remapping ---------------------------------------------

namespace {

bool PointSelected(int p) { return (PointFlags[std::size_t(p)] & 1u) != 0; }

}  // namespace

// Returns scene point numbers with the bone's own weights, not the effective ones. Entries that
// resolve to no point are left out, so the result can be shorter than BonePointCount.
std::vector<std::pair<int, std::int16_t>> BonePointEntries(int bone) {
  std::vector<std::pair<int, std::int16_t>> entries;
  if (bone < 0 || bone >= ObjectSlotCount) return entries;
  const ObjectRecord& record = ObjectRecords[bone];
  auto* block = static_cast<unsigned char*>(BonePointBlock(record.BonePointList));
  const std::size_t count = static_cast<std::size_t>(std::max(record.BonePointCount, 0));
  if (!block || BonePointBlockSize(record.BonePointList) < count * 8) return entries;
  for (std::size_t i = 0; i < count; ++i) {
    const int p = BoundSkinPoint(bone, int(i));
    if (p == 0) continue;
    std::int16_t weight = 0;
    std::memcpy(&weight, block + 4 * count + 4 * i, 2);
    entries.push_back({p, weight});
  }
  return entries;
}

// Looks at the active object of the current group and returns the fallback unless it is a bone.
// Kind 2 answers with its centre, other kinds with their third point, which BonePointInRange also
// takes as the end of the axis.
std::array<double, 3> GetBoneJoint(const std::array<double, 3>& fallback) {
  const int g = std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount);
  const int a = GroupActiveObject[std::size_t(g)];
  if (!ValidObject(a) || ObjectRecords[a].BoneKind == 0) return fallback;
  if (ObjectRecords[a].BoneKind == 2) return ObjectCentre[a];
  if (ObjectPointCount[a] < 3) return fallback;
  const std::size_t p = std::size_t(ObjectFirstPoint[a] + 2);
  return {PointX[p], PointY[p], PointZ[p]};
}

namespace {

// Searches direct children in row order and goes deeper only through null objects, so a bone
// beneath an ordinary object is not found. The scan ends at the first row no deeper than the
// starting one.
int FirstBoneBelowRow(int position) {
  const int depth = ObjectTreeDepth[0][position];
  for (int p = position + 1; p <= ObjectCount && ObjectTreeDepth[0][p] > depth; ++p) {
    if (ObjectTreeDepth[0][p] != depth + 1) continue;
    const int o = ObjectTreeOrder[p];
    if (!ValidObject(o)) continue;
    if (ObjectRecords[o].BoneKind != 0) return o;
    if (ObjectRecords[o].IsNullObject == 1)
      if (const int found = FirstBoneBelowRow(p)) return found;
  }
  return 0;
}

}  // namespace

int FirstBoneChild(int object) {
  const int position = ListPositionOfObject(object);
  return position == 0 ? 0 : FirstBoneBelowRow(position);
}

// Tests a point against the outer radius, measuring from the centre for kind 2 and from the
// segment between first and third point for kind 1. For an axis from (0,0,0) to (10,0,0), point
// (4,3,0) projects at s = 4 and gives d = 3, while (13,4,0) lies past the end and gives d = 5.
bool BonePointInRange(int bone, int point, double& d) {
  d = 0;
  if (!ValidObject(bone)) return false;
  const ObjectRecord& record = ObjectRecords[bone];
  const double r = record.BoneOuterRadius;
  const Coords3 p{PointX[std::size_t(point)], PointY[std::size_t(point)], PointZ[std::size_t(point)]};
  auto length = [](double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); };
  if (record.BoneKind == 2) {
    const Coords3& c = ObjectCentre[bone];
    d = length(p[0] - c[0], p[1] - c[1], p[2] - c[2]);
    return d <= r;
  }
  if (record.BoneKind != 1 || ObjectPointCount[bone] < 3) return false;
  const int first = ObjectFirstPoint[bone];
  const Coords3 b{PointX[std::size_t(first)], PointY[std::size_t(first)], PointZ[std::size_t(first)]};
  const Coords3 e{PointX[std::size_t(first + 2)], PointY[std::size_t(first + 2)], PointZ[std::size_t(first + 2)]};
  const double len = length(e[0] - b[0], e[1] - b[1], e[2] - b[2]);
  const Coords3 v{p[0] - b[0], p[1] - b[1], p[2] - b[2]};
  // An axis without length has no direction to divide out, so the bone acts as a sphere around its
  // first point.
  if (len <= 1e-12) {
    d = length(v[0], v[1], v[2]);
    return d <= r;
  }
  const Coords3 u{(e[0] - b[0]) / len, (e[1] - b[1]) / len, (e[2] - b[2]) / len};
  const double s = v[0] * u[0] + v[1] * u[1] + v[2] * u[2];
  if (s >= 0 && s <= len) {
    d = length(v[0] - s * u[0], v[1] - s * u[1], v[2] - s * u[2]);
    return d <= r;
  }
  // Before the start, the start is the nearest point of the axis. If that is out of range the end
  // is farther still, so falling through also returns false, though d then holds the distance to
  // the end.
  if (s < 0) {
    d = length(v[0], v[1], v[2]);
    if (d <= r) return true;
  }
  d = length(p[0] - e[0], p[1] - e[1], p[2] - e[2]);
  return d <= r;
}

// Mode 1 adds unselected points in range to the selection and makes the whole selection the bone's
// list. Mode 2 gives new weights to selected points in range that are already listed. Returns the
// number of points in range, and with 0 the list is left untouched.
int BindPointsByDistance(int bone, int mode) {
  if (!ValidObject(bone) || ObjectRecords[bone].BoneKind == 0 || (mode != 1 && mode != 2)) return 0;
  const int skin = ObjectRecords[bone].BoneSkin;
  if (!ValidObject(skin) || (ObjectKind[skin] != KindMesh && ObjectKind[skin] != KindNurbsPatch)) return 0;
  std::vector<std::pair<int, std::int16_t>> entries = BonePointEntries(bone);
  // Indexed by offset within the skin; -1 stands for a point that has no weight from this bone
  // yet.
  std::vector<std::int32_t> weightOf(std::size_t(std::max(ObjectPointCount[skin], 0)), -1);
  const int first = ObjectFirstPoint[skin];
  for (const auto& [p, w] : entries) weightOf[std::size_t(p - first)] = w;
  int inRange = 0;
  const bool patch = ObjectKind[skin] == KindNurbsPatch;
  for (int p = first; p <= ObjectLastPoint[skin]; ++p) {
    if (PointSelected(p) != (mode == 2)) continue;
    if (patch && !IsNurbsControlPoint(skin, p)) continue;
    double d = 0;
    if (!BonePointInRange(bone, p, d)) continue;
    ++inRange;
    // Full weight is 32767, so a falloff of 0.75 is stored as 24575.
    weightOf[std::size_t(p - first)] = static_cast<std::int32_t>(std::nearbyint(FalloffWeight(bone, d) * 32767));
    if (mode == 1) PointFlags[std::size_t(p)] |= 1u;
  }
  if (inRange == 0) return 0;
  std::vector<std::pair<int, std::int16_t>> list;
  if (mode == 1) {
    AnySubSelection = 1;
    ObjectHasSubSelection[skin] = 1;
    // Points selected beforehand join the list too: those already bound and out of range keep
    // their weight, and unbound ones enter with 0. Listed points that are neither selected nor in
    // range drop out.
    for (int p = first; p <= ObjectLastPoint[skin]; ++p)
      if (PointSelected(p))
        list.push_back({p, static_cast<std::int16_t>(std::max(0, weightOf[std::size_t(p - first)]))});
  } else {
    // Reweighting never adds a point to the list.
    if (entries.empty()) return inRange;
    for (const auto& entry : entries)
      list.push_back({entry.first, static_cast<std::int16_t>(weightOf[std::size_t(entry.first - first)])});
  }
  SetBonePoints(bone, list);
  return inRange;
}

// Takes the selected points out of the lists of a mesh skin's bones. It has to run while the
// selection flags and the skin's point range still describe the mesh with those points in it.
void RemapBoneLists(int skin) {
  if (!ValidObject(skin) || ObjectRecords[skin].IsSkin == 0 || ObjectKind[skin] != KindMesh) return;
  const int first = ObjectFirstPoint[skin];
  std::vector<int> before(std::size_t(std::max(ObjectPointCount[skin], 0)) + 1, 0);
  // Running count of selected points up to and including each one. For an unselected point that is
  // how far its offset moves down: with offsets 1 and 3 selected, offset 4 becomes 2.
  for (int p = first, n = 0; p <= ObjectLastPoint[skin]; ++p) {
    if (PointSelected(p)) ++n;
    before[std::size_t(p - first)] = n;
  }
  bool partly = false;
  for (int bone = 1; bone <= ObjectCount; ++bone) {
    ObjectRecord& record = ObjectRecords[bone];
    if (record.BoneKind == 0 || record.BoneSkin != skin || record.BonePointCount <= 0) continue;
    const std::vector<std::pair<int, std::int16_t>> entries = BonePointEntries(bone);
    // Holds new offsets rather than point numbers, which is why the block is written directly
    // below, in the layout SetBonePoints uses, and not passed through that function.
    std::vector<std::pair<std::int32_t, std::int16_t>> kept;
    for (const auto& [p, w] : entries)
      if (!PointSelected(p)) kept.push_back({p - first - before[std::size_t(p - first)], w});
    if (kept.size() == entries.size()) continue;
    FreeBoneList(bone);
    if (kept.empty()) continue;
    partly = true;
    const std::size_t n = kept.size();
    const std::int32_t handle = NewBonePointBlock(8 * n);
    // The old list is already freed here, so a failed allocation leaves this bone without points.
    if (handle == 0) continue;
    auto* block = static_cast<unsigned char*>(BonePointBlock(handle));
    for (std::size_t i = 0; i < n; ++i) {
      std::memcpy(block + 4 * i, &kept[i].first, 4);
      const std::int16_t weight[2] = {kept[i].second, 0};
      std::memcpy(block + 4 * n + 4 * i, weight, 4);
    }
    record.BonePointList = handle;
    record.BonePointCount = static_cast<std::int32_t>(n);
  }
  // The weights are recomputed once the points are gone; the effective
  // weights meanwhile refer to the kept entries by their new offsets.
  if (partly) ComputeEffectiveWeights(skin);
}

}  // namespace hv
