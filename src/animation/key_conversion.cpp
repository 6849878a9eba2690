// Conversion of the keys of old project files.
#include "animation/key_conversion.h"

#include <algorithm>
#include <cmath>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/capacity.h"
#include "core/frames.h"
#include "core/maths.h"
#include "environment/lights.h"
#include "scenetree/hierarchy.h"

namespace hv {

namespace {

// Turns the world frames of an old file's keys into keys per track. ConvertLoadedObjectKeys drives
// the work: DeriveKeysFromFrames reads LoadedKeyFrames and fills the position, rotation and scale
// tracks, MoveOntoFirstKey moves the model itself, and SetRestFrame, ShiftTrackOneFrame and
// RemoveRedundantKeys finish the object. The steps talk through global tables, among them
// FrameFromAxes, FrameToAxes and the loaded matrix, so their order matters. Parents must be
// converted first, because a child takes its rest frame from the parent's already moved axis
// frame.
Vector3 ToVector(const Coords3& c) { return {c[0], c[1], c[2]}; }

double Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Row vector times the table's [1..3][1..3].
Vector3 TimesTable(const Vector3& v, const MatrixTable& m) {
  return {v.x * m[1][1] + v.y * m[2][1] + v.z * m[3][1], v.x * m[1][2] + v.y * m[2][2] + v.z * m[3][2],
          v.x * m[1][3] + v.y * m[2][3] + v.z * m[3][3]};
}

// Relies on the matrix loaded beforehand. The point is taken relative to the source, turned and
// scaled there, and only then put down at the target, so the source itself lands exactly on the
// target.
Coords3 MoveByLoadedMatrix(const Coords3& p, const Coords3& source, const Coords3& target) {
  double x = p[0] - source[0], y = p[1] - source[1], z = p[2] - source[2];
  TransformPoint(x, y, z);
  return {x + target[0], y + target[1], z + target[2]};
}

// For directions and axis vectors: they have no place in space, so neither source nor target
// enters.
Coords3 TurnByLoadedMatrix(const Coords3& v) {
  double x = v[0], y = v[1], z = v[2];
  TransformPoint(x, y, z);
  return {x, y, z};
}

// The frame of a top-level object's parent: the world, with whole axes of
// length 2 like an object's unit frame.
LoadedKeyFrame WorldFrame() {
  LoadedKeyFrame frame{};
  frame[1][0] = 2;
  frame[2][1] = 2;
  frame[3][2] = 2;
  return frame;
}

// Unlike LoadedKeyFrameOf this never grows the lists, so it can ask whether an object has any
// frames without creating one.
int LoadedKeyCount(int objectIndex) {
  if (objectIndex < 0 || static_cast<std::size_t>(objectIndex) >= LoadedKeyFrames.size()) return 0;
  return static_cast<int>(LoadedKeyFrames[static_cast<std::size_t>(objectIndex)].size());
}

// The parent's frame at key w. A parent with fewer keys than the child
// gives its last key rather than a frame that was never read.
LoadedKeyFrame ParentFrameAt(int parent, int w) {
  const int count = LoadedKeyCount(parent - 1);
  if (count == 0) return WorldFrame();
  // With 3 loaded parent keys (0..2), a child's key 5 is measured against parent key 2.
  return LoadedKeyFrameOf(parent - 1, std::min(w, count - 1));
}

// Closes the gap by moving every later key down one place, in ascending order so that no key is
// overwritten before it is copied. KeyCount is the index of the last key, not the number of keys,
// hence the loop up to and including it.
void RemoveKey(int object, int track, int removed) {
  const int index = object - 1;
  const int last = KeyCount[track][index];
  for (int k = removed + 1; k <= last; ++k) {
    KeyFrame(track, index, k - 1) = KeyFrame(track, index, k);
    CopyKeyData(object, k, k - 1, track);
  }
  KeyCount[track][index] = static_cast<std::int16_t>(last - 1);
}

// Compares three components of two keys on the position, scale or deformer track; any track other
// than 0 and 2 is read as a deformer track. Rotation keys are not compared here, since they are
// judged by their turn.
bool SameKeyValues(int object, int track, int a, int b) {
  const int index = object - 1;
  for (int c = 0; c < 3; ++c) {
    double va = 0, vb = 0;
    if (track == 0) {
      va = ReadPositionKey(index, a).Position[c];
      vb = ReadPositionKey(index, b).Position[c];
    } else if (track == 2) {
      va = ReadScaleKey(index, a).Scale[c];
      vb = ReadScaleKey(index, b).Scale[c];
    } else {
      va = ReadDeformKey(index, a).Reals[c];
      vb = ReadDeformKey(index, b).Reals[c];
    }
    if (std::fabs(va - vb) > 1e-9) return false;
  }
  return true;
}

// Keys 0..n of the position, rotation and scale tracks from the loaded
// frames, relative to the parent's frames at the same key.
void DeriveKeysFromFrames(int object, int parent, int n) {
  const int index = object - 1;
  for (int w = 0; w <= n; ++w) {
    // Copied, not referenced: LoadedKeyFrameOf may resize the lists, which would leave a reference
    // dangling.
    const LoadedKeyFrame own = LoadedKeyFrameOf(index, w);
    const LoadedKeyFrame frame = parent ? ParentFrameAt(parent, w) : WorldFrame();
    OrientationRecord local;
    local.origin = ToVector(frame[0]);
    local.axis[0] = ToVector(frame[1]);
    local.axis[1] = ToVector(frame[2]);
    local.axis[2] = ToVector(frame[3]);
    double x = own[0][0], y = own[0][1], z = own[0][2];
    // The key's origin becomes a point in the parent's frame at the same key, so a child that
    // merely rides along with its parent gets the same position in each key.
    WorldToLocalPoint(local, x, y, z);
    KeyPosition(0, index, w) = x;
    KeyPosition(1, index, w) = y;
    KeyPosition(2, index, w) = z;

    Vector3 axes[3] = {ToVector(own[1]), ToVector(own[2]), ToVector(own[3])};
    if (parent) {
      MatrixTable r;
      // The parent's X and Z axes are enough to build its orientation. Multiplying by that table
      // brings the object's world axes into the parent's directions; a top-level object keeps its
      // axes as they are.
      OrientationFromAxes(frame[1][0], frame[1][1], frame[1][2], frame[3][0], frame[3][1], frame[3][2], r);
      for (Vector3& axis : axes) axis = TimesTable(axis, r);
    }
    for (int row = 0; row < 3; ++row) {
      KeyRotationFrame(0, row, index, w) = axes[row].x;
      KeyRotationFrame(1, row, index, w) = axes[row].y;
      KeyRotationFrame(2, row, index, w) = axes[row].z;
      // The length is that of the whole axis, end to end, so an axis running from -1 to 1 gives 2.
      KeyScale(row, index, w) = Length(axes[row]);
    }
    // A turn leads from the previous key to this one, and key 0 has no previous key.
    if (w == 0) continue;
    for (int row = 0; row < 3; ++row) {
      // The start axes are read back from the rows stored for key w - 1 in the previous pass, so
      // the keys must be derived in ascending order.
      FrameFromAxes[row] = {KeyRotationFrame(0, row, index, w - 1), KeyRotationFrame(1, row, index, w - 1),
                            KeyRotationFrame(2, row, index, w - 1)};
      FrameToAxes[row] = axes[row];
    }
    FrameMatrixFlags = FrameComputeRotation;
    ComputeFrameToFrameMatrix();
    Vector3 turn = FrameRotationAxis;
    NormalizeVector(turn.x, turn.y, turn.z);
    // Row 3 of a rotation key holds the unit axis of the turn that leads here from the key before;
    // its angle is stored separately.
    KeyRotationFrame(0, 3, index, w) = turn.x;
    KeyRotationFrame(1, 3, index, w) = turn.y;
    KeyRotationFrame(2, 3, index, w) = turn.z;
    KeyRotationAngle(index, w) = FrameRotationAngle;
  }
}

// The modelling state moves onto the frame of key 0.
void MoveOntoFirstKey(int object) {
  const AxisFrame& current = ObjectAxisFrame[object];
  const LoadedKeyFrame first = LoadedKeyFrameOf(object - 1, 0);
  for (int axis = 0; axis < 3; ++axis) {
    // Rows 2 * axis and 2 * axis + 1 are the two ends of an axis. Their difference is the whole
    // axis, the same measure the loaded frame uses, so the two sets can be compared for scale as
    // well as rotation.
    FrameFromAxes[axis] = {current[2 * axis + 1][0] - current[2 * axis][0],
                           current[2 * axis + 1][1] - current[2 * axis][1],
                           current[2 * axis + 1][2] - current[2 * axis][2]};
    FrameToAxes[axis] = ToVector(first[axis + 1]);
  }
  FrameMatrixFlags = FrameComputeRotation | FrameComputeScale | FrameWriteMatrix;
  ComputeFrameToFrameMatrix();
  CopyMatrix(FrameToFrameMatrix, TransformMatrix);
  // The point transforms read the loaded matrix, so it has to be in place before the object is
  // moved.
  LoadTransformMatrix();
  TransformObjectWithMatrix(object, current[6], first[0]);
}

void SetRestFrame(int object, int parent) {
  if (parent) {
    ObjectRestAxisFrame[object] = ObjectAxisFrame[parent];
    return;
  }
  // Axis ends at -1 and 1 with the origin left at zero: the same axes of length 2 that WorldFrame
  // describes as vectors.
  AxisFrame unit{};
  for (int axis = 0; axis < 3; ++axis) {
    unit[2 * axis][axis] = -1;
    unit[2 * axis + 1][axis] = 1;
  }
  ObjectRestAxisFrame[object] = unit;
}

// Every old key one frame later and key 0 repeated at frame 1. The shift
// needs one key more; when the arrays cannot give it, the last key goes
// rather than one being written past them.
void ShiftTrackOneFrame(int object, int track) {
  const int index = object - 1;
  int c = KeyCount[track][index];
  // A count of 0 means only the base key exists, and there is nothing to shift.
  if (c <= 0) return;
  // The shift raises the highest key index from c to c + 1, so that index must fit.
  if (c + 1 > KeyCapacity && !EnsureKeyCapacity(ObjectCount, static_cast<std::int16_t>(c + 1), 0, false)) {
    KeyCount[track][index] = static_cast<std::int16_t>(--c);
    if (c <= 0) return;
  }
  // Runs from the last key down, because each key moves into the place above it. Keys at frames 0,
  // 5, 10 become 0, 1, 6, 11 and the count goes from 2 to 3.
  for (int k = c; k >= 1; --k) {
    KeyFrame(track, index, k + 1) = KeyFrame(track, index, k) + 1;
    CopyKeyData(object, k, k + 1, track);
  }
  KeyFrame(track, index, 1) = 1;
  CopyKeyData(object, 0, 1, track);
  KeyCount[track][index] = static_cast<std::int16_t>(c + 1);
  LoadedKeysShifted = 0xff;
  const int lastFrame = KeyFrame(track, index, c + 1);
  // The animation's length only grows here, and is held to what 16 bits can store.
  if (lastFrame > LastFrame) LastFrame = static_cast<std::int16_t>(std::min(lastFrame, 32767));
}

}  // namespace

// Negative numbers are taken as 0. The returned reference holds only until a later call grows the
// same lists.
LoadedKeyFrame& LoadedKeyFrameOf(int objectIndex, int key) {
  objectIndex = std::max(objectIndex, 0);
  key = std::max(key, 0);
  if (static_cast<std::size_t>(objectIndex) >= LoadedKeyFrames.size())
    LoadedKeyFrames.resize(static_cast<std::size_t>(objectIndex) + 1);
  std::vector<LoadedKeyFrame>& keys = LoadedKeyFrames[static_cast<std::size_t>(objectIndex)];
  if (static_cast<std::size_t>(key) >= keys.size()) keys.resize(static_cast<std::size_t>(key) + 1);
  return keys[static_cast<std::size_t>(key)];
}

void ReleaseLoadedKeyFrames() {
  LoadedKeyFrames.clear();
  // Clearing alone would keep the outer list's memory reserved.
  LoadedKeyFrames.shrink_to_fit();
}

void ConvertLoadedKeyMatrices(int first, int last) {
  for (int p = std::max(first, 1); p <= last && p <= ObjectCount; ++p) ConvertLoadedObjectKeys(ObjectTreeOrder[p]);
}

void ConvertLoadedObjectKeys(int object) {
  if (object < 1 || object > ObjectCount || object - 1 > KeyObjectIndexMax) return;
  const int index = object - 1;
  const int parent = ParentOfObject(object);
  // An old file has one key list for all tracks, so the position track's count stands for the
  // number of frames.
  const int n = KeyCount[0][index];
  DeriveKeysFromFrames(object, parent, n);
  MoveOntoFirstKey(object);
  SetRestFrame(object, parent);
  for (int t = 0; t < TrackCount; ++t)
    if (!TrackAppliesToObject(object, t)) {
      // A track the object cannot have is emptied before the shift, which then skips it because
      // its count is 0.
      KeyCount[t][index] = 0;
      KeyFrame(t, index, 0) = 0;
    }
  for (int t = 0; t < TrackCount; ++t) ShiftTrackOneFrame(object, t);
  // Set after the shift, so only key 0 changes; the copy at frame 1 keeps the values that were
  // loaded.
  KeyOnOff(index, 0) = 1;
  KeyPathSpline(index, 0) = 0;
  for (int t = 0; t < TrackCount; ++t) {
    KeyEase(0, t, index, 0) = 0;
    KeyEase(1, t, index, 0) = 0;
  }
  // Comes last, since the shift has just added a copy of key 0 that is often redundant.
  for (int t = 0; t < TrackCount; ++t) RemoveRedundantKeys(object, t);
}

void RemoveRedundantKeys(int object, int track) {
  if (object < 1 || object > ObjectCount || object - 1 > KeyObjectIndexMax) return;
  const int index = object - 1;
  if (track == 4) {
    std::uint8_t state = ReadOnOffKey(index, 0).OnOff;
    // The step to the next key is left out after a removal, because the following key has then
    // moved into place k. States on, on, off, off shrink to on, off.
    for (int k = 1; k <= KeyCount[4][index];) {
      if (ReadOnOffKey(index, k).OnOff == state) {
        RemoveKey(object, 4, k);
      } else {
        state = ReadOnOffKey(index, k).OnOff;
        ++k;
      }
    }
    return;
  }
  if (track != 0 && track != 1 && track != 2 && track != 5) return;
  int start = 0;
  int run = 1;
  for (int k = 1; k <= KeyCount[track][index]; ++k) {
    // A rotation key stores its turn from the key before, so a zero angle alone means it repeats
    // that key. The other tracks are compared with the first key of the run, which keeps slow
    // drift from passing as equal.
    const bool same = track == 1 ? std::fabs(ReadRotationKey(index, k).RotationAngle) <= 1e-9
                                 : SameKeyValues(object, track, k, start);
    if (same) {
      ++run;
    } else {
      start = k;
      run = 1;
    }
    // The middle key goes and the current one takes its place, so k steps back. The run stays at 3
    // or more, so each further equal key pushes out the one before: A A A A B ends as A A B.
    if (run >= 3) {
      RemoveKey(object, track, k - 1);
      --k;
    }
    // The run reaches the last key, so nothing after it needs its second key as a start. A track
    // that never changes ends with count 0.
    if (run >= 2 && k == KeyCount[track][index]) {
      KeyCount[track][index] = static_cast<std::int16_t>(k - 1);
      break;
    }
  }
}

void TransformObjectWithMatrix(int object, const Coords3& source, const Coords3& target) {
  if (object < 1 || object > ObjectCount) return;
  // Starts inside out, with minima at the upper limit and maxima at the lower, so the first point
  // replaces both.
  Bounds6 bounds{WorldLimit, -double(WorldLimit), WorldLimit, -double(WorldLimit), WorldLimit,
                 -double(WorldLimit)};
  bool anyPoint = false;
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) {
    const std::size_t i = static_cast<std::size_t>(p);
    const Coords3 moved = MoveByLoadedMatrix({PointX[i], PointY[i], PointZ[i]}, source, target);
    PointX[i] = moved[0];
    PointY[i] = moved[1];
    PointZ[i] = moved[2];
    for (int a = 0; a < 3; ++a) {
      bounds[2 * a] = std::min(bounds[2 * a], moved[a]);
      bounds[2 * a + 1] = std::max(bounds[2 * a + 1], moved[a]);
    }
    anyPoint = true;
  }
  // Kept because an object without points moves its box by the difference between the old and the
  // new centre.
  const Coords3 oldCentre = ObjectCentre[object];
  ObjectCentre[object] = MoveByLoadedMatrix(oldCentre, source, target);
  for (Coords3& row : ObjectAxisFrame[object]) row = MoveByLoadedMatrix(row, source, target);
  const Coords3& centre = ObjectCentre[object];
  Bounds6& box = ObjectBox[object];
  const int kind = ObjectKind[object];
  if (kind == KindLight || kind == KindCamera) {
    // Lights and cameras get a cube around the moved centre whatever their points say; a light's
    // reaches as far as the larger of its two radii.
    const double half = kind == KindCamera
                            ? 15.0
                            : std::max<double>(LightRecords[object].HaloRadius, LightRecords[object].LightRadius);
    for (int a = 0; a < 3; ++a) {
      box[2 * a] = centre[a] - half;
      box[2 * a + 1] = centre[a] + half;
    }
  } else if (anyPoint) {
    box = bounds;
  } else {
    // Nothing to measure: the box goes along with the centre.
    for (int a = 0; a < 3; ++a) {
      box[2 * a] += centre[a] - oldCentre[a];
      box[2 * a + 1] += centre[a] - oldCentre[a];
    }
  }
  BoxFrame& boxFrame = ObjectBoxFrame[object];
  boxFrame[0] = MoveByLoadedMatrix(boxFrame[0], source, target);
  for (int row = 1; row <= 3; ++row) boxFrame[row] = TurnByLoadedMatrix(boxFrame[row]);
}

}  // namespace hv
