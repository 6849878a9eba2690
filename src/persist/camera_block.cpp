// The camera block of project files (camera_block.h, project_blocks.h).
#include "persist/camera_block.h"

#include <array>
#include <cmath>
#include <string>

#include "core/camera_angles.h"
#include "materials/layers.h"
#include "persist/persist_local.h"
#include "persist/project_blocks.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"

namespace hv {

namespace {

// Writes the camera's lines into a project file and rebuilds a camera from them, with helpers that
// store axis frames, joint values and moves for an object. Both directions work on one open data
// file, so a reader has to consume exactly the lines its writer produced. The writer takes frame-0
// values; the reader creates a default camera and lets each tag overwrite part of the shared
// object arrays and camera angles. Tags apply in file order, and some depend on earlier ones. The
// frame-0 angles are taken at the end, once the final angles are settled.
bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

// A new camera looks from (0, 100, -1000) at the origin.
constexpr double DefaultCameraElevation = -5.710593137499643;

}  // namespace

// ---- Shared helpers --------------------------------------------------------------

void WriteAxisFrameLines(const AxisFrame& frame) {
  const Coords3& origin = frame[6];
  WriteReal3Line(origin[0], origin[1], origin[2]);
  // Only the odd end of each axis goes out. Points 0, 2 and 4 are left out because the reader
  // mirrors them through the origin.
  for (int k = 1; k <= 5; k += 2)
    WriteReal3Line(frame[std::size_t(k)][0] - origin[0], frame[std::size_t(k)][1] - origin[1],
                   frame[std::size_t(k)][2] - origin[2]);
}

void ReadAxisFrameLines(AxisFrame& frame) {
  Coords3 origin{};
  ReadReal3Line(origin[0], origin[1], origin[2]);
  frame[6] = origin;
  // With origin (10, 0, 0) and first vector (1, 0, 0), point 0 becomes (9, 0, 0) and point 1
  // becomes (11, 0, 0). A frame whose opposite points are not symmetric about point 6 does not
  // come back as it was.
  for (int k = 1; k <= 3; ++k) {
    Coords3 v{};
    ReadReal3Line(v[0], v[1], v[2]);
    for (int c = 0; c < 3; ++c) {
      frame[std::size_t(2 * k - 2)][std::size_t(c)] = origin[std::size_t(c)] - v[std::size_t(c)];
      frame[std::size_t(2 * k - 1)][std::size_t(c)] = origin[std::size_t(c)] + v[std::size_t(c)];
    }
  }
}

void ReadAxisFramePoints(AxisFrame& frame) {
  // These are absolute points, so the origin comes last here, while the short form gives it first.
  for (Coords3& point : frame) ReadReal3Line(point[0], point[1], point[2]);
}

void WriteJointLines(int object) {
  const auto& angles = ObjectJointAngles[std::size_t(object)];
  const auto& limits = ObjectJointLimits[std::size_t(object)];
  WriteTextLine(">KINA");
  WriteReal3Line(angles[0], angles[1], angles[2]);
  WriteTextLine(">KINDF");
  for (int k = 0; k < 3; ++k) WriteRealPairLine(limits[std::size_t(2 * k)], limits[std::size_t(2 * k + 1)]);
  WriteTextLine(">KINL");
  WriteIntLine(ObjectKinLock[std::size_t(object)]);
}

// Expects the tag line to have been taken already, as the limit reader does; the object number is
// not checked.
void ReadJointAngleLine(int object) {
  auto& angles = ObjectJointAngles[std::size_t(object)];
  ReadReal3Line(angles[0], angles[1], angles[2]);
}

void ReadJointLimitLines(int object) {
  auto& limits = ObjectJointLimits[std::size_t(object)];
  for (int k = 0; k < 3; ++k) ReadRealPairLine(limits[std::size_t(2 * k)], limits[std::size_t(2 * k + 1)]);
}

void MoveLoadedObject(int object, double dx, double dy, double dz) {
  // Objects count from 1, so 0 is refused too and nothing moves.
  if (!ValidObject(object)) return;
  const std::size_t o = std::size_t(object);
  const double d[3] = {dx, dy, dz};
  for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
    PointX[std::size_t(p)] += dx;
    PointY[std::size_t(p)] += dy;
    PointZ[std::size_t(p)] += dz;
  }
  // The six box values lie in pairs per axis: k / 2 gives 0, 0, 1, 1, 2, 2, so entries 4 and 5
  // take dz.
  for (int k = 0; k < 6; ++k) ObjectBox[o][std::size_t(k)] += d[k / 2];
  for (int c = 0; c < 3; ++c) {
    ObjectBoxFrame[o][0][std::size_t(c)] += d[c];
    ObjectCentre[o][std::size_t(c)] += d[c];
    for (int point = 0; point < 7; ++point) {
      ObjectAxisFrame[o][std::size_t(point)][std::size_t(c)] += d[c];
      ObjectOwnAxis[o][std::size_t(point)][std::size_t(c)] += d[c];
    }
  }
  MoveMaterialLayers(object, dx, dy, dz);
  ObjectChanged[o] = 1;
}

// ---- Writing ---------------------------------------------------------------------

void WriteCameraBlock(int mode, int object) {
  if (!ValidObject(object)) return;
  const std::size_t o = std::size_t(object);
  const ObjectRecord& record = ObjectRecords[o];
  WriteFlagTag(">HV_ON", record.HiddenInViewportRender != 0);
  WriteFlagTag(">FO_ON", record.AimOn != 0);
  WriteTextLine(">FO");
  WriteIntLine(MapObjectToSavedNumber(mode, record.AimTarget));
  WriteFlagTag(">FOY_ON", record.AimVerticalAxisOnly != 0);
  const Coords3& centre = ObjectCentre0[o];
  // The position has to precede the axis frames. Reading it shifts both frames, and the absolute
  // frames that follow then replace them; in the other order the position would be added twice.
  WriteTextLine(">CAMERA_POSITION");
  WriteReal3Line(centre[0], centre[1], centre[2]);
  WriteTextLine(">CAMERA_ROTATE");
  // The frame-0 array holds the angles in reverse, so indices 2, 1, 0 write angles 1, 2, 3, the
  // order in which the reader takes them.
  WriteReal3Line(CameraAngle0[2], CameraAngle0[1], CameraAngle0[0]);
  WriteTextLine(">CAX");
  WriteAxisFrameLines(ObjectAxisFrame0[o]);
  WriteTextLine(">CSAX");
  WriteAxisFrameLines(ObjectOwnAxis0[o]);
  WriteTextLine(">CAMERA_FOCUS");
  WriteRealLine(CameraZoom);
  WriteJointLines(object);
}

// ---- Reading ---------------------------------------------------------------------

void ReadCameraBlock() {
  if (!ReplaceScene && !MergeTakeCamera) {
    // The block's lines must still be consumed, or the next read would start in the middle of it.
    SkipObjectBlock(">END_OBJECT_CAMERA", SkippedCameraTree);
    return;
  }
  CreateForFileRead = 255;
  const int camera = NewDefaultCamera();
  CreateForFileRead = 0;
  if (camera == 0) FailFileRead();
  const std::size_t c = std::size_t(camera);
  // What a new camera has before the file's values: it stands at the
  // origin looking at it from above, hidden in the current group until
  // the file's group lines say otherwise.
  CurrentCamera = std::int16_t(camera);
  CameraImageDistance = 2000;
  CameraZoom = 100;
  // The elevation is minus the arctangent of 100 / 1000, about -5.71 degrees. The axes are built
  // from the angles, so all three are set first.
  CameraAngle1 = DefaultCameraElevation;
  CameraAngle2 = CameraAngle3 = 0;
  SetCameraAxesFromAngles();
  ObjectShownInGroup[c][std::size_t(CurrentObjectGroup)] = 0;
  CameraLoaded = 255;

  double perspective = 0;
  bool anglesRead = false;
  std::array<double, 3> storedAngles{};
  for (;;) {
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    if (tag == ">END_OBJECT_CAMERA") break;
    if (tag == ">EOF") {
      // Puts the end line back so that the caller's next read meets it too; the camera keeps what
      // was read so far.
      DataFileSeek(at);
      break;
    }
    if (ReadObjectFrameTag(camera, tag)) continue;
    ObjectRecord& record = ObjectRecords[c];
    if (tag == ">HV_ON") {
      record.HiddenInViewportRender = 1;
    } else if (tag == ">FO_ON") {
      record.AimOn = 1;
    } else if (tag == ">FO") {
      record.AimTarget = MapLoadedObjectNumber(ReadIntLine());
    } else if (tag == ">FOY_ON") {
      record.AimVerticalAxisOnly = 1;
    } else if (tag == ">CAMERA_POSITION") {
      double x = 0, y = 0, z = 0;
      ReadReal3Line(x, y, z);
      // This adds an offset, and it gives the file's position because the new camera stands at the
      // origin.
      MoveLoadedObject(camera, x, y, z);
    } else if (tag == ">CAMERA_ROTATE") {
      double a1 = 0, a2 = 0, a3 = 0;
      ReadReal3Line(a1, a2, a3);
      // From 10.05 on the axis frames decide the orientation.
      storedAngles = {a1, a2, a3};
      anglesRead = true;
      if (FileVersion < 10.05) {
        CameraAngle1 = a1;
        CameraAngle2 = a2;
        CameraAngle3 = a3;
        SetCameraAxesFromAngles();
      }
    } else if (tag == ">CAM_AXIS") {
      ReadAxisFramePoints(ObjectAxisFrame[c]);
      // The angles follow from the frame just read, so the frame has to be filled first.
      ReadCameraAngles();
    } else if (tag == ">CAX") {
      ReadAxisFrameLines(ObjectAxisFrame[c]);
      ReadCameraAngles();
    } else if (tag == ">CAM_SUPAXES") {
      ReadAxisFramePoints(ObjectOwnAxis[c]);
    } else if (tag == ">CSAX") {
      ReadAxisFrameLines(ObjectOwnAxis[c]);
    } else if (tag == ">KINEMATIC_ANGLES" || tag == ">KINA") {
      ReadJointAngleLine(camera);
    } else if (tag == ">KINEMATIC_DF" || tag == ">KINDF") {
      ReadJointLimitLines(camera);
    } else if (tag == ">KINEMATIC_LOCK" || tag == ">KINL") {
      ObjectKinLock[c] = ReadWordLine();
    } else if (tag == ">CAMERA_PERSPECTIVE") {
      perspective = ReadRealLine();
    } else if (tag == ">CAMERA_ZOOM") {
      const double zoom = ReadRealLine();
      // Older files give two numbers, and the perspective line must come first: 1000 and 200 with
      // the distance of 2000 give 1000 * 200 / 2000 = 100. A zoom line without it gives 0.
      if (CameraImageDistance != 0) CameraZoom = perspective * zoom / CameraImageDistance;
    } else if (tag == ">CAMERA_FOCUS") {
      CameraZoom = ReadRealLine();
    } else if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) {
      // A nested block is skipped whole so that its lines are not taken for camera tags. An
      // unknown line that opens no block is simply passed over.
      SkipTypedBlock(type);
    }
  }
  // Angles derived from the axes as printed differ from the written ones
  // in the last digits; where they agree to well within that, the written
  // angles stand, so that saving again writes the same file.
  if (anglesRead && FileVersion >= 10.05) {
    double* angles[3] = {&CameraAngle1, &CameraAngle2, &CameraAngle3};
    bool same = true;
    for (int k = 0; k < 3; ++k) same = same && std::fabs(*angles[k] - storedAngles[std::size_t(k)]) < 1e-7;
    // All three angles are replaced or none. The test is a plain difference, so 180 against -180
    // counts as different and the derived angles stay.
    if (same)
      for (int k = 0; k < 3; ++k) *angles[k] = storedAngles[std::size_t(k)];
  }
  FinishObjectBlock(camera);
  UpdateCameraRotation();
  CameraAngle0 = {CameraAngle3, CameraAngle2, CameraAngle1};
}

}  // namespace hv
