// Render-time mapping and light frames (mapping_frames.h).
#include "raytrace/mapping_frames.h"

#include <algorithm>

#include "core/frames.h"
#include "core/maths.h"
#include "environment/light_angles.h"
#include "environment/lights.h"

namespace hv {

namespace {

using Rows = std::array<Coords3, 3>;

}  // namespace

void InvertMatrix3x3(Rows& a) {
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  if (det == 0) return;
  // The cofactors go into a separate matrix because they read the original a; writing in place
  // would spoil the later ones.
  Rows r{};
  r[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
  r[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
  r[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
  r[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
  r[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
  r[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
  r[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
  r[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
  r[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
  a = r;
}

namespace {

// (i, j) = inverse(j, i): the transpose of the inverse.
void StoreTransposed(const Rows& inverse, std::array<double, 9>& out) {
  // With the axes as rows of the matrix that was inverted, this form makes w_i the coordinate of v
  // along axis i, even when the axes are not perpendicular. An axis (2, 0, 0) beside unit y and z
  // axes turns x = 6 into 3.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[static_cast<std::size_t>(3 * i + j)] = inverse[j][i];
}

// Each row is the end point minus the start point of one axis, so the axis lengths stay in.
Rows DisplayAxes(int o) {
  const AxisFrame& f = ObjectAxisFrameDisplay[o];
  Rows r{};
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) r[k][c] = f[2 * k + 1][c] - f[2 * k][c];
  return r;
}

Vector3 AsVector(const Coords3& c) { return {c[0], c[1], c[2]}; }

// ComputeFrameToFrameMatrix from the first axes onto the second.
const MatrixTable& FrameToFrame(const Rows& from, const Rows& to, std::int32_t flags) {
  // Input and result pass through variables outside this function, and the returned reference is
  // to FrameToFrameMatrix itself: copy the elements out before the next call.
  for (int k = 0; k < 3; ++k) {
    FrameFromAxes[k] = AsVector(from[k]);
    FrameToAxes[k] = AsVector(to[k]);
  }
  // The low four bits are replaced as a group, so requests of an earlier call do not linger there;
  // the higher bits keep their values.
  FrameMatrixFlags = (FrameMatrixFlags & ~0xF) | flags | FrameWriteMatrix;
  ComputeFrameToFrameMatrix();
  return FrameToFrameMatrix;
}

}  // namespace

// A fire object gets the inverse of its normalised axes, without their lengths; the others get
// rotation and scale from the display axes back to the rest axes.
void PrepareObjectAxisMatrix(int o) {
  if (ObjectRecords[o].FireObject) {
    Rows m = DisplayAxes(o);
    for (Coords3& row : m) NormalizeVector(row[0], row[1], row[2]);
    InvertMatrix3x3(m);
    StoreTransposed(m, ObjectAxisMatrix[o]);
    return;
  }
  const AxisFrame& rest = ObjectAxisFrame0[o];
  Rows restAxes{};
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) restAxes[k][c] = rest[2 * k + 1][c] - rest[2 * k][c];
  const MatrixTable& r = FrameToFrame(DisplayAxes(o), restAxes,
                                      FrameComputeRotation | FrameComputeScale);
  // The table counts from 1 and has its indices the other way round: r[2][1] lands in element (0,
  // 1).
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ObjectAxisMatrix[o][static_cast<std::size_t>(3 * i + j)] = r[j + 1][i + 1];
}

void PrepareLayerRotation(int o, MaterialLayerEntry& entry) {
  const Rows placement{entry.Axis1, entry.Axis2, entry.Axis3};
  // Only the rotation is requested, unlike in PrepareObjectAxisMatrix, which asks for the scale as
  // well.
  const MatrixTable& r = FrameToFrame(DisplayAxes(o), placement, FrameComputeRotation);
  for (int row = 1; row <= 3; ++row)
    for (int c = 1; c <= 3; ++c)
      entry.ObjectToLayer[static_cast<std::size_t>(3 * (c - 1) + (row - 1))] = r[row][c];
}

void PrepareMappingFramesForRender(int o) {
  const int kind = ObjectKind[o];
  const bool tracedMesh =
      (kind == KindMesh || kind == KindNurbsPatch) && ObjectRecords[o].PointSpheresOn != 1;
  if (!tracedMesh) PrepareObjectAxisMatrix(o);
  if (ObjectRecords[o].FireObject) return;
  // Slot 0 is used besides the named groups, hence the <= in the loop; the cap keeps s within the
  // slot count.
  const int slots = std::min<int>(ObjectRecords[o].NamedGroupCount, MaterialSlotCount - 1);
  for (int s = 0; s <= slots; ++s) {
    void* block = ObjectMaterialLayers[o][static_cast<std::size_t>(s)];
    if (block == nullptr) continue;
    for (int k = 0; k < MaterialLayerCount(block); ++k) {
      // entry is a working copy: both matrices are filled in it, so SetMaterialLayerEntry has to
      // come last or they are lost.
      MaterialLayerEntry entry = GetMaterialLayerEntry(block, k);
      Rows m{entry.Axis1, entry.Axis2, entry.Axis3};
      InvertMatrix3x3(m);
      for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) entry.AxesInverse[static_cast<std::size_t>(3 * c + r)] = m[r][c];
      PrepareLayerRotation(o, entry);
      SetMaterialLayerEntry(block, k, entry);
    }
  }
}

void PrepareLightFrameForRender(int light) {
  const int mode = LightMode[light];
  if (mode != LightParallel && mode != LightSpot) return;
  // A parallel light's axes are set from its display angles before the frame is read; a spot
  // light's frame is taken as it stands.
  if (mode == LightParallel)
    SetDerivedLightAxesFromAngles(light, LightObjectReals[light][LightAngle1Display],
                                  LightObjectReals[light][LightAngle2Display]);
  const AxisFrame& f = ObjectAxisFrameDisplay[light];
  Rows m{};
  for (int k = 0; k < 3; ++k) {
    double x = f[2 * k + 1][0] - f[6][0], y = f[2 * k + 1][1] - f[6][1],
           z = f[2 * k + 1][2] - f[6][2];
    TransformPoint(x, y, z);
    // With unit axes, u, v and depth in GetLightColourAtPoint come out in camera-space units; rows
    // 0 and 1 span the image, row 2 gives the depth for a spot light.
    NormalizeVector(x, y, z);
    m[k] = {x, y, z};
  }
  InvertMatrix3x3(m);
  StoreTransposed(m, ObjectAxisMatrix[light]);
}

}  // namespace hv
