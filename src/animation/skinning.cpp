// Bind frames, weighted bone motion and bone scale on skin points.
#include "animation/skinning.h"

#include <cstring>

#include "animation/bones.h"
#include "animation/interpolation.h"
#include "animation/rest_frame.h"
#include "core/frames.h"
#include "core/nurbs_layout.h"
#include "core/tree_rows.h"

namespace hv {

namespace {

// Moves skin points along with their bones, in proportion to stored weights. PrepareBoneBindFrames
// first records where each bone would stand had it only followed the skin's motion;
// DeformSkinsByBoneFrames then moves the points by the difference between that and the live axis
// frame. DeformSkinsByScaledBones instead applies the delta matrix of scaled bones. Both passes
// clear shared accumulators, let AccumulateBone add to them bone by bone, and change the points
// only at the end, so every bone measures from the same undeformed positions.
bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

// Summed displacement per point, indexed by point number like PointMark.
std::vector<double> DeltaX, DeltaY, DeltaZ;

// Zeroes only the points of the flagged skins. Old sums elsewhere do no harm as long as
// ApplyAccumulators gets the same flags, since it reads no other points.
void ClearAccumulators(const PerObject<std::uint8_t>& skins) {
  if (DeltaX.size() < std::size_t(PointMark.size())) {
    DeltaX.assign(std::size_t(PointMark.size()), 0);
    DeltaY.assign(std::size_t(PointMark.size()), 0);
    DeltaZ.assign(std::size_t(PointMark.size()), 0);
  }
  for (int s = 1; s <= ObjectCount; ++s) {
    if (!skins[s]) continue;
    for (int p = ObjectFirstPoint[s]; p <= ObjectLastPoint[s]; ++p) {
      PointMark[p] = 0;
      DeltaX[std::size_t(p)] = DeltaY[std::size_t(p)] = DeltaZ[std::size_t(p)] = 0;
    }
  }
}

void ApplyAccumulators(const PerObject<std::uint8_t>& skins) {
  for (int s = 1; s <= ObjectCount; ++s) {
    if (!skins[s]) continue;
    for (int p = ObjectFirstPoint[s]; p <= ObjectLastPoint[s]; ++p)
      if (PointMark[p]) {
        PointX[p] += DeltaX[std::size_t(p)];
        PointY[p] += DeltaY[std::size_t(p)];
        PointZ[p] += DeltaZ[std::size_t(p)];
      }
  }
}

// An entry takes 8 bytes: 4 for the point and 4 for a pair of 16-bit weights. A block shorter than
// the count calls for is refused here, because AccumulateBone reads it without further size
// checks.
bool HasList(int bone) {
  const ObjectRecord& r = ObjectRecords[bone];
  return r.BonePointCount > 0 && r.BonePointList != 0 &&
         BonePointBlockSize(r.BonePointList) >= std::size_t(r.BonePointCount) * 8;
}

// Every entry of the bone adds (Q - P) w for Q = pivot + (P - from)·m.
// A mesh skin's list is read straight from its block, as BoundSkinPoint and
// BoundEffectiveWeight read one entry, without finding the block again for
// each of its tens of thousands of points.
void AccumulateBone(int bone, const MatrixTable& m, const Coords3& from, const Coords3& to) {
  const ObjectRecord& r = ObjectRecords[bone];
  const int n = r.BonePointCount;
  const int skin = r.BoneSkin;
  const auto* block = static_cast<const unsigned char*>(BonePointBlock(r.BonePointList));
  if (!ValidObject(skin) || block == nullptr) return;
  const bool patch = ObjectKind[skin] == KindNurbsPatch;
  const int firstPoint = ObjectFirstPoint[skin], pointCount = ObjectPointCount[skin];
  // The weight pairs follow all the point entries, and the effective weight is the second of each
  // pair. With n = 3 the pairs start at byte 12, so the effective weights lie at 14, 18 and 22.
  const unsigned char* weights = block + 4 * std::size_t(n) + 2;
  for (int e = 0; e < n; ++e) {
    int p = 0;
    if (patch) {
      p = BoundSkinPoint(bone, e);
    } else {
      std::int32_t offset = 0;
      std::memcpy(&offset, block + 4 * std::size_t(e), 4);
      if (offset >= 0 && offset < pointCount) p = firstPoint + offset;
    }
    if (p == 0) continue;
    std::int16_t effective = 0;
    std::memcpy(&effective, weights + 4 * std::size_t(e), 2);
    const double w = effective <= 0 ? 0.0 : effective / 32767.0;
    const Coords3 q = RowTimes({PointX[p] - from[0], PointY[p] - from[1], PointZ[p] - from[2]}, m);
    // Only the sum changes here, not the point. A point at 10 that this bone would carry to 14
    // adds 2 at weight 0.5. Weights are not normalised, so a point whose weights sum to less than
    // 1 follows only partly.
    DeltaX[std::size_t(p)] += (q[0] + to[0] - PointX[p]) * w;
    DeltaY[std::size_t(p)] += (q[1] + to[1] - PointY[p]) * w;
    DeltaZ[std::size_t(p)] += (q[2] + to[2] - PointZ[p]) * w;
    PointMark[p] = 1;
  }
}

Vector3 AxisOf(const AxisFrame& f, int axis) {
  return {f[2 * axis + 1][0] - f[2 * axis][0], f[2 * axis + 1][1] - f[2 * axis][1], f[2 * axis + 1][2] - f[2 * axis][2]};
}

}  // namespace

// Returns 0 when the entry names no point, and callers skip it. A patch entry holds a 16-bit
// column and row, both counted from 1; a mesh entry holds one 32-bit offset counted from 0 at the
// skin's first point. Both are checked against the skin's present size, so a list that outlived a
// change of the skin yields no foreign point.
int BoundSkinPoint(int bone, int entry) {
  const ObjectRecord& r = ObjectRecords[bone];
  const int skin = r.BoneSkin;
  if (!ValidObject(skin) || entry < 0 || entry >= r.BonePointCount) return 0;
  const auto* block = static_cast<const unsigned char*>(BonePointBlock(r.BonePointList));
  if (!block) return 0;
  if (ObjectKind[skin] == KindNurbsPatch) {
    std::int16_t column = 0, row = 0;
    std::memcpy(&column, block + 4 * entry, 2);
    std::memcpy(&row, block + 4 * entry + 2, 2);
    const ObjectNurbsRecord& nurbs = ObjectNurbs[skin];
    if (column < 1 || column > nurbs.Columns || row < 1 || row > nurbs.Rows) return 0;
    const int p = GetNurbsGridPointIndex(skin, column, row);
    return p <= ObjectLastPoint[skin] ? p : 0;
  }
  std::int32_t offset = 0;
  std::memcpy(&offset, block + 4 * entry, 4);
  if (offset < 0 || offset >= ObjectPointCount[skin]) return 0;
  return ObjectFirstPoint[skin] + offset;
}

double BoundEffectiveWeight(int bone, int entry) {
  const ObjectRecord& r = ObjectRecords[bone];
  const auto* block = static_cast<const unsigned char*>(BonePointBlock(r.BonePointList));
  if (!block || entry < 0 || entry >= r.BonePointCount) return 0;
  std::int16_t effective = 0;
  std::memcpy(&effective, block + 4 * std::size_t(r.BonePointCount) + 4 * std::size_t(entry) + 2, 2);
  return effective <= 0 ? 0.0 : effective / 32767.0;
}

// Needs the bones' frame 0 axis frames, and must run before DeformSkinsByBoneFrames, which relies
// on the bits and bind frames set here.
void PrepareBoneBindFrames(int skin, const MatrixTable& motion, const Coords3& oldPivot, const Coords3& newPivot) {
  const int p = ListPositionOfObject(skin);
  if (p == 0) return;
  const int e = SubtreeEndPosition(p);
  for (int i = p + 1; i <= e; ++i) {
    const int a = ObjectTreeOrder[i];
    if (!ValidObject(a)) continue;
    const ObjectRecord& r = ObjectRecords[a];
    if (r.BoneKind != 0) {
      BoneUnderSkinBits[a] = 1;
      if (r.BoneSkin == skin && r.BonePointList != 0) {
        SkinDeformBits[skin] = 1;
        SkinDeformPending = 1;
        const AxisFrame& f0 = ObjectAxisFrame0[a];
        const Coords3 joint = RowTimes({f0[6][0] - oldPivot[0], f0[6][1] - oldPivot[1], f0[6][2] - oldPivot[2]}, motion);
        // With an identity motion, old pivot x = 1, joint x = 3 and new pivot x = 5, the bound
        // joint lands at 2 + 5 = 7. The axes below are directions, so they take the motion without
        // the pivots.
        BoneBindFrame[a][0] = {joint[0] + newPivot[0], joint[1] + newPivot[1], joint[2] + newPivot[2]};
        for (int k = 0; k < 3; ++k) {
          const Vector3 v = AxisOf(f0, k);
          BoneBindFrame[a][std::size_t(k + 1)] = RowTimes({v.x, v.y, v.z}, motion);
        }
      }
    } else if (r.IsNullObject == 1) {
      BoneUnderSkinBits[a] = 1;
    } else {
      // Any other object ends the bone chain: jumping to its last row makes the loop go on behind
      // its whole subtree.
      i = SubtreeEndPosition(i);
    }
  }
}

void DeformSkinsByBoneFrames() {
  bool any = false;
  for (int s = 1; s <= ObjectCount && !any; ++s) any = SkinDeformBits[s] != 0;
  if (!any) return;
  ClearAccumulators(SkinDeformBits);
  for (int p = 1; p <= ObjectCount; ++p) {
    const int b = ObjectTreeOrder[p];
    if (!ValidObject(b) || !BoneUnderSkinBits[b] || ObjectRecords[b].IsNullObject == 1 || !HasList(b)) continue;
    const int skin = ObjectRecords[b].BoneSkin;
    if (!ValidObject(skin) || !SkinDeformBits[skin]) continue;
    const std::array<Coords3, 4>& bind = BoneBindFrame[b];
    FrameAxes from, to;
    for (int k = 0; k < 3; ++k) {
      from[std::size_t(k)] = {bind[std::size_t(k + 1)][0], bind[std::size_t(k + 1)][1], bind[std::size_t(k + 1)][2]};
      to[std::size_t(k)] = AxisOf(ObjectAxisFrame[b], k);
    }
    const FrameToFrameResult turn = TurnBetweenAxes(from, to);
    // The bind joint maps onto the live joint and the turn acts about it, so a bone that only
    // followed the skin adds nothing beyond rounding.
    AccumulateBone(b, turn.Matrix, bind[0], ObjectAxisFrame[b][6]);
  }
  ApplyAccumulators(SkinDeformBits);
}

void DeformSkinsByScaledBones() {
  bool any = false;
  for (int s = 1; s <= ObjectCount && !any; ++s) any = SkinScaleBits[s] != 0;
  if (!any) return;
  ClearAccumulators(SkinScaleBits);
  for (int j = 1; j <= ObjectCount; ++j) {
    const int b = ObjectTreeOrder[j];
    if (!ValidObject(b) || !BoneScaledBits[b]) continue;
    int skin = ObjectRecords[b].BoneKind != 0 ? ObjectRecords[b].BoneSkin : 0;
    if (ObjectRecords[b].BoneKind == 0) {
      // A scaled object that is not a bone has no skin of its own, so the skin is looked up from
      // its row in the tree.
      const int sp = SkinPositionOfRow(j);
      skin = sp > 0 ? ObjectTreeOrder[sp] : 0;
    }
    if (!ValidObject(skin)) continue;
    const Coords3 pivot = ObjectAxisFrame[b][6];
    const int end = SubtreeEndPosition(j);
    // The bones below are scaled by the same matrix about the same pivot, so the chain grows as
    // one piece around the scaled joint. Bones bound to another skin are passed over, but the walk
    // still goes on to their children.
    for (int q = j; q <= end; ++q) {
      const int d = ObjectTreeOrder[q];
      if (!ValidObject(d)) continue;
      if (ObjectRecords[d].BoneKind != 0) {
        if (ObjectRecords[d].BoneSkin == skin && HasList(d)) AccumulateBone(d, ObjectDeltaMatrix[b], pivot, pivot);
      } else if (ObjectRecords[d].IsNullObject != 1) {
        q = SubtreeEndPosition(q);
      }
    }
  }
  ApplyAccumulators(SkinScaleBits);
}

}  // namespace hv
