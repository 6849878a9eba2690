// Bones and their skins: the point blocks that bind skin points to a bone,
// the skin marks and the effective weights.
//
// A bone's point block (ObjectRecord BonePointList, a handle) holds for each
// of its BonePointCount bound points 4 bytes (the point's offset from the
// skin's first point as i32, or for a NURBS skin two i16, column and row),
// then for each point two i16: the weight and the effective weight.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace hv {

// The bone mode's point-assignment tool is on (1) and the step of the
// assignment (0: nothing being assigned).
inline std::int16_t BoneAssignSwitch = 0;
inline std::int16_t BoneAssignStep = 0;

// Point blocks by handle (0 is none): a zero-filled block of `bytes`, its
// memory and size, and its release.
std::int32_t NewBonePointBlock(std::size_t bytes);
void* BonePointBlock(std::int32_t handle);
std::size_t BonePointBlockSize(std::int32_t handle);
void ReleaseBonePointBlock(std::int32_t handle);

// Marks every object that is the skin of a bone (IsSkin, and its joint
// locked) and clears the mark of every other object.
void UpdateBoneSkinFlags();
// After the tree changed: every bone takes the skin the tree now gives it
// (SkinPositionOfRow, none at the top level); a bone whose skin changed
// loses its point list, whose offsets named the old skin's points.
void UpdateBoneSkins();
// Recomputes the effective weights of all bones on the skin: where the
// weights of one point add up to more than 32767 each becomes
// weight * 32767 / sum (to the nearest, halves to even).
void ComputeEffectiveWeights(int skin);

// The skin of a bone from the tree: the first ancestor that is neither a
// bone nor a null object, when it is a mesh or NURBS patch; 0 otherwise.
int SkinOfBone(int bone);
// The same by list position: the skin's list position or 0.
int SkinPositionOfRow(int position);
// The bone's falloff at distance d: 1 within the inner radius, 0 beyond
// the outer one, by its curve in between.
double FalloffWeight(int bone, double distance);
// A new list for the bone: `count` entries, each a skin point (global
// number) with its weight; entries outside the skin are dropped. Recomputes
// the skin's effective weights.
void SetBonePoints(int bone, const std::vector<std::pair<int, std::int16_t>>& points);
// Whether the skin point p lies in the bone's binding range (its outer
// radius): around the centre for a joint bone (kind 2), in the capsule
// around the segment from its first to its third point for a limb (kind
// 1); d is the distance the falloff takes.
bool BonePointInRange(int bone, int point, double& d);
// Binds by distance. Mode 1: the skin's unselected points in range are
// selected and every selected point becomes the bone's list, those in
// range weighted by the falloff (others keep the weight they had, or 0).
// Mode 2: only the selected points of the bone's list take the falloff
// weight. Returns the number of points in range (0 changes nothing).
int BindPointsByDistance(int bone, int mode);
// Before the selected points of a mesh skin are deleted: every list of its
// bones drops those points and renumbers the rest; a list left empty is
// freed; the effective weights follow.
void RemapBoneLists(int skin);
// The entries of the bone's list as (global skin point, weight).
std::vector<std::pair<int, std::int16_t>> BonePointEntries(int bone);
// The joint of the current group's active object: its centre for a joint
// bone (kind 2), its third point for a limb; for anything else `fallback`.
std::array<double, 3> GetBoneJoint(const std::array<double, 3>& fallback);
// The first bone among the object's children, looking through null-object
// children depth first before the next child; 0 when none.
int FirstBoneChild(int object);

// ---- The bone tool's state ---------------------------------------------------------

// The page (0 bones, 1 points), the points page's mode (0 pick bones, 1
// points, 2 weights), the last of modes 1 and 2, and the weight that
// points get (0..32767). Kept while the program runs.
inline std::int16_t BoneModePage = 0;
inline std::int16_t BoneAssignMode = 0;
inline std::int16_t BoneAssignLastMode = 1;
inline std::int16_t BoneWeightValue = 32767;
// The current bone's skin (0 none), the list positions of the bone set
// shown with it, and its points bound to any of those bones.
inline std::int32_t CurrentSkin = 0;
inline std::int32_t BoneRangeFirst = 0, BoneRangeLast = 0;
inline std::int32_t BoundPointCount = 0;
// Per point of the current skin while the points page shows it: drawn as
// bound (1), and the weight being edited (-1 none). Empty otherwise.
inline std::vector<std::uint8_t> PointBoundMarks;
inline std::vector<std::int16_t> PointWeightWork;
// The start of the next bone when set by the tool; otherwise a new bone
// starts at the current bone's joint.
inline std::int32_t BoneStartSet = 0;
inline std::array<double, 3> BoneStartPoint{};

// Frees the bone's point block and clears the handle.
void FreeBoneList(int bone);
// The same for every bone (at exit).
void FreeAllBoneLists();

}  // namespace hv
