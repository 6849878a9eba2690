// Particle objects (particle_objects.h).
//
// Contents: bounds / copies / emission / queries
#include "render/particle_objects.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "animation/display_geometry.h"
#include "animation/evaluation.h"
#include "core/capacity.h"
#include "core/maths.h"
#include "core/objects.h"
#include "core/particle_systems.h"
#include "render/particle_dynamics.h"
#include "render/particle_emission.h"
#include "render/particle_ground.h"
#include "render/particles.h"
#include "render/render_settings.h"
#include "scenetree/hierarchy.h"
#include "viewport/view_state.h"

namespace hv {

// ---- Copies --------------------------------------------------------------------------

namespace {

// Gives a shape point the same position in the current, frame 0 and display arrays.
void SetPoint(std::int32_t at, double x, double y, double z) {
  PointX[at] = PointFrame0X[at] = PointDisplayX[at] = x;
  PointY[at] = PointFrame0Y[at] = PointDisplayY[at] = y;
  PointZ[at] = PointFrame0Z[at] = PointDisplayZ[at] = z;
}
// State points hold plain numbers in their coordinates. The frame 0 arrays are left untouched
// here, unlike in SetPoint.
void SetState(std::int32_t at, double x, double y, double z) {
  PointDisplayX[at] = PointX[at] = x;
  PointDisplayY[at] = PointY[at] = y;
  PointDisplayZ[at] = PointZ[at] = z;
  PointFlags[at] = 0;
}

// Row-vector table of the copy: scale g, then about y, x and z.
MatrixTable CopyMatrix(double g, double ax, double ay, double az) {
  // The products alternate between a and b, so a result is not written over its own operand.
  MatrixTable sc, ry, rx, rz, a, b;
  SetScaleMatrix(g, g, g, sc);
  SetAxisRotationMatrix(2, ay * DegreesToRadians, ry);
  SetAxisRotationMatrix(1, ax * DegreesToRadians, rx);
  SetAxisRotationMatrix(3, az * DegreesToRadians, rz);
  MultiplyMatrices(ry, sc, a);
  MultiplyMatrices(rx, a, b);
  MultiplyMatrices(rz, b, a);
  return a;
}

// Uses only the 3 x 3 part of the table, indexed from 1. There is no translation, so callers take
// off the pivot first and add it back afterwards.
Coords3 Apply(const MatrixTable& t, const Coords3& p) {
  return {p[0] * t[1][1] + p[1] * t[2][1] + p[2] * t[3][1], p[0] * t[1][2] + p[1] * t[2][2] + p[2] * t[3][2],
          p[0] * t[1][3] + p[1] * t[2][3] + p[2] * t[3][3]};
}

// The longest limited life met so far and the first state point of its copy. State 0 means no copy
// had a limited life.
struct LongestLife {
  double Life = -1;
  std::int32_t State = 0;
};

// The 11 state points of one copy at `at`.
void InitParticleCopyState(int s, std::int32_t at, const Coords3& pivot, const EmitterFrame& display,
                           const MatrixTable& m, const RunningBounds& copy, LongestLife& longest) {
  const std::size_t i = std::size_t(s);
  const ParticleSystemArrayTable& v = ParticleSystemArrays;
  // A Lifetime of 0 leaves -1 here, which the search for the longest life passes over.
  double life = -1;
  if (v.Lifetime[i] != 0) {
    life = std::max(1, VariedInteger(s, v.Lifetime[i], v.LifetimeVariance[i]));
    // A copy that would end before the rendered range is cut to one frame: born at frame 5 with
    // life 20 and a render start of 40, 25 < 40 gives life 1.
    if (life + CurrentFrame < RenderStartFrame) life = 1;
  }
  // The life goes into both x and y, the velocity into z. FillParticleObject later swaps x and y
  // between copies and leaves z alone.
  SetState(at, life, life, VariedReal(s, v.Velocity[i], v.VelocityVariance[i]));
  if (life != -1 && life > longest.Life) longest = {life, at};
  SetState(at + 1, pivot[0], pivot[1], pivot[2]);
  // The matrix also carries the start scale, so the turned axes are brought back to unit length.
  for (int a = 0; a < 3; ++a) {
    Coords3 axis = Apply(m, display.Axes[std::size_t(a)]);
    NormalizeVector(axis[0], axis[1], axis[2]);
    SetState(at + 2 + a, axis[0], axis[1], axis[2]);
  }
  // This is the direction PickEmissionDirection left for this copy; another pick before this point
  // would replace it.
  SetState(at + 5, EmissionDirection[0], EmissionDirection[1], EmissionDirection[2]);
  // Separate statements fix the order of these calls. Written as arguments of one call, their
  // order would be left open by C++, and values drawn from one random sequence could change
  // places.
  const double rx = VariedReal(s, v.RotationSpeed[i][0], v.RotationSpeedVariance[i][0]);
  const double ry = VariedReal(s, v.RotationSpeed[i][1], v.RotationSpeedVariance[i][1]);
  const double rz = VariedReal(s, v.RotationSpeed[i][2], v.RotationSpeedVariance[i][2]);
  SetState(at + 6, rx, ry, rz);
  const double acc = VariedReal(s, v.Acceleration[i], v.AccelerationVariance[i]);
  const double inner = VariedReal(s, v.WhirlwindInnerVelocity[i], v.WhirlwindInnerVelocityVariance[i]);
  const double outer = VariedReal(s, v.WhirlwindOuterVelocity[i], v.WhirlwindOuterVelocityVariance[i]);
  SetState(at + 7, acc, inner, outer);
  const double reflexion = VariedReal(s, v.Reflexion[i], v.ReflexionVariance[i]);
  const double decrease = v.IntensityDecreaseOn[i] ? VariedReal(s, v.IntensityDecrease[i], v.IntensityDecreaseVariance[i]) : 0.0;
  SetState(at + 8, reflexion, decrease, 1.0);
  // Centre of the copy's own box. The caller must have taken at least one point into it, even for
  // a source without points.
  SetState(at + 9, 0.5 * (copy.MinX + copy.MaxX), 0.5 * (copy.MinY + copy.MaxY), 0.5 * (copy.MinZ + copy.MaxZ));
  const ParticleSystemRecord& r = ParticleSystemRecords[i];
  if (r.GrowthOn) {
    // Stores the frame at which growth ends and the G-th root of the factor, so G multiplications
    // give the whole factor. With factor 8 and G = 3 at frame 10, that is frame 13 and 2.0. The
    // lower limits keep the division and the root defined.
    const std::int32_t G = std::max(1, VariedInteger(s, r.GrowthTime, r.GrowthTimeVariance));
    const double factor = std::max(1e-6, VariedReal(s, r.Growth, r.GrowthVariance));
    SetState(at + 10, CurrentFrame + G, std::pow(factor, 1.0 / G), 0);
  } else {
    SetState(at + 10, 0, 1.0, 0);
  }
}

// Writes the c copies of object m: shape points, state points, facets with
// their texture coordinates, counts and box.
void FillParticleObject(int s, int m, int c, const Coords3* offsets) {
  const std::size_t i = std::size_t(s);
  const int R = ParticleReferenceObject[i];
  const std::int32_t P = ObjectPointCount[std::size_t(R)], F = ObjectFacetCount[std::size_t(R)];
  // Points from one copy to the next: its P shape points, then its state points. With P = 8 and 11
  // state points B is 19, and copy j = 2 starts at first + 38.
  const std::int32_t B = P + CopyStatePoints;
  const EmitterFrame now = LoadEmitterFrame(R, false);
  const EmitterFrame display = LoadEmitterFrame(R, true);
  const std::int32_t first = ObjectFirstPoint[std::size_t(m)];
  const std::int32_t sourceFirst = ObjectFirstPoint[std::size_t(R)];
  const std::int32_t firstFacet = ObjectFirstFacet[std::size_t(m)];
  RunningBounds all;
  LongestLife longest;
  std::int32_t firstState = 0;
  const ParticleSystemArrayTable& v = ParticleSystemArrays;
  for (int j = 0; j < c; ++j) {
    // Must come first in the loop: it sets EmissionDirection, which both the offset along the
    // vector and the copy's state points read.
    PickEmissionDirection(s, now);
    Coords3 Q;
    // In this case offsets is not read and may be null, as EmitParticleObjects passes it.
    if (v.PlaceAlongVector[i]) {
      const double r = NextEmitterRandom(s) * v.VectorDistance[i];
      Q = {r * EmissionDirection[0], r * EmissionDirection[1], r * EmissionDirection[2]};
    } else {
      Q = offsets[j];
    }
    const double g = VariedReal(s, v.StartScale[i], v.StartScaleVariance[i]);
    const Real3& rot = v.StartRotation[i];
    // A draw of 0 gives the full angle, 0.5 gives none and 1 the full angle the other way; for 30
    // degrees a draw of 0.25 gives 15.
    const double ax = rot[0] - 2 * NextEmitterRandom(s) * rot[0];
    const double ay = rot[1] - 2 * NextEmitterRandom(s) * rot[1];
    const double az = rot[2] - 2 * NextEmitterRandom(s) * rot[2];
    const MatrixTable M = CopyMatrix(g, ax, ay, az);
    const Coords3& O = display.Origin;
    RunningBounds copy;
    const std::int32_t base = first + j * B;
    for (std::int32_t k = 0; k < P; ++k) {
      const std::int32_t from = sourceFirst + k;
      // Scaling and turning happen about the source's origin O. With O at x = 10, scale 2, no turn
      // and an offset of 5, a point at x = 13 goes to 3 * 2 + 10 + 5 = 21.
      const Coords3 p = Apply(M, {PointDisplayX[from] - O[0], PointDisplayY[from] - O[1], PointDisplayZ[from] - O[2]});
      const double x = p[0] + O[0] + Q[0], y = p[1] + O[1] + Q[1], z = p[2] + O[2] + Q[2];
      SetPoint(base + k, x, y, z);
      PointFlags[base + k] = 0;
      copy.Take(x, y, z);
    }
    // Without shape points the pivot stands in, so that the box is not left empty.
    if (P == 0) copy.Take(O[0] + Q[0], O[1] + Q[1], O[2] + Q[2]);
    // Two opposite corners are enough to widen the object's box by the whole box of the copy.
    all.Take(copy.MinX, copy.MinY, copy.MinZ);
    all.Take(copy.MaxX, copy.MaxY, copy.MaxZ);
    const Coords3 pivot{display.Origin[0] + Q[0], display.Origin[1] + Q[1], display.Origin[2] + Q[2]};
    InitParticleCopyState(s, base + P, pivot, display, M, copy, longest);
    if (j == 0) firstState = base + P;
    // Every copy carries the source's facets with their texture
    // coordinates, not just the first.
    if (j > 0)
      for (std::int32_t f = 0; f < F; ++f) {
        // The first copy's facets came with the duplicated object and serve as the pattern. Moving
        // a corner by B * j reaches the same corner in copy j: with B = 19 and j = 2, point first
        // + 3 becomes first + 41.
        const std::int32_t from = firstFacet + f, to = firstFacet + j * F + f;
        const std::int32_t shift = B * j;
        FacetV1[to] = FacetV1[from] + shift;
        FacetV2[to] = FacetV2[from] + shift;
        FacetV3[to] = FacetV3[from] + shift;
        FacetEdgeLines[to] = FacetEdgeLines[from];
        FacetSmoothOff[to] = FacetSmoothOff[from];
        FacetFlags[to] = 0;
        for (std::size_t u = 0; u < 6; ++u) {
          FacetUvA[u][to] = FacetUvA[u][from];
          FacetUvB[u][to] = FacetUvB[u][from];
        }
      }
  }
  // The loop above clears the flags from the second copy on; these are the first copy's.
  for (std::int32_t f = 0; f < F; ++f) FacetFlags[firstFacet + f] = 0;
  // The first copy holds the longest life: the object lives while it does.
  if (longest.State != 0 && longest.State != firstState) {
    // Only the two life values change places; velocity, pivot and the rest stay with their copy.
    // Lives of 12, 30 and 20 become 30, 12 and 20.
    std::swap(PointDisplayX[longest.State], PointDisplayX[firstState]);
    std::swap(PointDisplayY[longest.State], PointDisplayY[firstState]);
    PointX[longest.State] = PointDisplayX[longest.State], PointX[firstState] = PointDisplayX[firstState];
    PointY[longest.State] = PointDisplayY[longest.State], PointY[firstState] = PointDisplayY[firstState];
  }
  const std::size_t mi = std::size_t(m);
  // Last indices are inclusive, so a source without facets gives a last facet one before the
  // first, an empty range.
  ObjectPointCount[mi] = c * B + ObjectStatePoints;
  ObjectLastPoint[mi] = first + ObjectPointCount[mi] - 1;
  ObjectFacetCount[mi] = c * F;
  ObjectLastFacet[mi] = firstFacet + ObjectFacetCount[mi] - 1;
  // EmitParticleObjects checks this total against MaxParticles3D before it makes more copies.
  ParticleFacetTotal += c * F;
  // The object's own state follows the last copy: the copy count and stride, a zero point and
  // three unit axes.
  const std::int32_t os = first + c * B;
  SetState(os, c, B, 0);
  SetState(os + 1, 0, 0, 0);
  SetState(os + 2, 1, 0, 0);
  SetState(os + 3, 0, 1, 0);
  SetState(os + 4, 0, 0, 1);
  SetObjectBoundsFromBox(m, all);
  // The aim is read from the source, because AppendParticleObject has switched it off in the new
  // object's record.
  const ObjectRecord& source = ObjectRecords[std::size_t(R)];
  if (source.AimOn && source.AimTarget != 0) AimParametricObject(m, source.AimTarget);
}

}  // namespace

int AppendParticleObject(int s, const std::string& name) {
  const int R = ParticleReferenceObject[std::size_t(s)];
  if (!IsPlainObjectIndex(R)) return 0;
  // Mirroring is off during the copy and restored before the result is checked, so a failure does
  // not leave it changed.
  const std::int16_t mirror = DuplicateMirrorMode;
  DuplicateMirrorMode = 0;
  // Without the modelling data: no keys move the copies, and the caller
  // writes every point.
  const bool made = CopyObject(ObjectCount, 1, R, 0, 0, 0, 0, 0, false, true);
  DuplicateMirrorMode = mirror;
  if (!made) return 0;
  const int m = ObjectCount;
  const std::size_t mi = std::size_t(m);
  ObjectChanged[mi] = 0;
  ObjectDeform[mi].BendScale = 0;
  ObjectDeform[mi].TwistAngle = 0;
  ObjectDeform[mi].CurveScale = 1.0f;
  ObjectName[mi] = name;
  ObjectAxisFrame[mi] = ObjectAxisFrameDisplay[mi] = ObjectAxisFrame0[mi] = ObjectAxisFrameDisplay[std::size_t(R)];
  ObjectOwnAxis[mi] = ObjectOwnAxis0[mi] = ObjectAxisFrameDisplay[std::size_t(R)];
  AppendHierarchyRow();
  // Raised before use because rows are numbered from 1.
  ++ParticleObjectCount;
  ParticleObjectTable[std::size_t(ParticleObjectCount)] = {std::int16_t(m), std::int16_t(R), std::int16_t(s)};
  for (int g = 0; g <= ObjectGroupCount; ++g) ObjectSelectedInGroup[mi][std::size_t(g)] = 0;
  ObjectShownInGroup[mi][std::size_t(CurrentObjectGroup)] = 1;
  ObjectRecord& r = ObjectRecords[mi];
  // The copy must not inherit the source's roles: with ParticleGround or ParticleReflector kept,
  // it would itself count as ground or as a reflector.
  r.AreaLightOn = 0;
  r.BoneKind = 0;
  r.IsSkin = 0;
  r.IsNullObject = 0;
  r.SubdivisionOn = 0;
  r.SubdivisionCachedLevels = 0;
  r.ParticleReflector = 0;
  r.ParticleGround = 0;
  r.PointSpheresOn = 0;
  r.HiddenInViewportRender = 0;
  r.HiddenInFinalRender = 0;
  r.AimOn = 0;
  r.AimTarget = 0;
  r.SourceObject = R;
  r.ParticleSystemIndex = std::int16_t(s);
  ObjectIsParticleInstance[mi] = 1;
  ParticleInstancesOn = 1;
  return m;
}

int CreateParticleObject(int s, int c, const Coords3* offsets) {
  if (c < 1) return 0;
  const int m = AppendParticleObject(s, "POB_" + std::to_string(ParticleObjectNameCounter + 1));
  if (m == 0) return 0;
  // The number is used up only once the object exists, so a failed attempt leaves no gap in the
  // names.
  ++ParticleObjectNameCounter;
  FillParticleObject(s, m, c, offsets);
  return m;
}

// ---- Emission ------------------------------------------------------------------------

void EmitParticleObjects(int s) {
  const std::size_t i = std::size_t(s);
  const ParticleSystemArrayTable& v = ParticleSystemArrays;
  const bool drop = v.DropOn[i] != 0;
  // The first dropping system builds the grids, and later ones share them for as long as the flag
  // stays set.
  if (drop && !DropGridsBuilt) {
    BuildDropGrids();
    DropGridsBuilt = 1;
  }
  // A split emission can add up to 27 objects, so room for that many is required beforehand.
  if (ObjectCount + 27 >= MaxObjectCount) return;
  const int R = ParticleReferenceObject[i];
  std::int64_t n = VariedInteger(s, v.EmissionCount[i], v.EmissionCountVariance[i]);
  const std::int64_t F = ObjectFacetCount[std::size_t(R)], P = ObjectPointCount[std::size_t(R)];
  std::int64_t need = F * n;
  if (need + ParticleFacetTotal > MaxParticles3D) {
    // Cuts the emission to the facets still allowed: with 600 left and 200 per copy, n becomes 3.
    n = F > 0 ? (MaxParticles3D - ParticleFacetTotal) / F : 0;
    if (n > 0) need = F * n;
  }
  if (n < 1 || need + ParticleFacetTotal > MaxParticles3D) return;
  // Counts the trailing state points for 27 objects, the most a split can make. The sums are
  // 64-bit, and the limit below makes the casts to 32 bits fit.
  const std::int64_t points = P * n + CopyStatePoints * n + ObjectStatePoints * 27;
  if (points > 100000000 || need > 100000000) return;
  const std::int32_t lastPoint = ObjectCount > 0 ? ObjectLastPoint[std::size_t(ObjectCount)] : 0;
  const std::int32_t lastFacet = ObjectCount > 0 ? ObjectLastFacet[std::size_t(ObjectCount)] : 0;
  if ((lastPoint + points > PointCapacity() || lastFacet + need > FacetCapacity()) &&
      !EnsureGeometryCapacity(std::int32_t(points), std::int32_t(need)))
    return;
  // Each copy's offset depends on a direction not yet picked, so these copies go into one object,
  // with neither dropping nor splitting.
  if (v.PlaceAlongVector[i]) {
    CreateParticleObject(s, int(n), nullptr);
    return;
  }
  const bool split = RenderIntoViewportFlag == 0 && n >= 4 && need > 5000;
  const Bounds6& box = ObjectBoxDisplay[std::size_t(R)];
  const Real3& e = v.EmissionExtent[i];
  // Half the source's box plus the emission extent and a margin of 5. Each axis is cut near a
  // third of this on both sides of the origin: for h = 30, offsets -12, 5 and 20 fall into parts
  // 0, 1 and 2.
  const double h[3] = {(box[1] - box[0]) * 0.5 + e[0] + 5, (box[3] - box[2]) * 0.5 + e[1] + 5, (box[5] - box[4]) * 0.5 + e[2] + 5};
  std::vector<Coords3> offsets;
  std::vector<std::uint8_t> cells;
  offsets.reserve(std::size_t(n));
  cells.reserve(std::size_t(n));
  std::array<int, 27> perCell{};
  const Coords3& origin = ObjectAxisFrameDisplay[std::size_t(R)][6];
  for (std::int64_t k = 0; k < n; ++k) {
    Coords3 q = DrawStartOffset(s);
    if (drop) {
      double y = origin[1] + q[1];
      // A particle that finds no ground is left out, so fewer than n may appear. The source itself
      // is excluded as ground. With the origin at y = 10, an offset of 5 that lands at y = 2
      // becomes -8.
      if (!DropOntoGround(R, s, origin[0] + q[0], y, origin[2] + q[2])) continue;
      q[1] = y - origin[1];
    }
    int cell = 0;
    if (split)
      for (int a = 0; a < 3; ++a) {
        const int c = q[std::size_t(a)] < -0.33333 * h[a] ? 0 : q[std::size_t(a)] < 0.33333 * h[a] ? 1 : 2;
        // The three parts are digits in base 3: parts 2, 0 and 1 give (2 * 3 + 0) * 3 + 1 = 19.
        cell = cell * 3 + c;
      }
    offsets.push_back(q);
    cells.push_back(std::uint8_t(cell));
    ++perCell[std::size_t(cell)];
  }
  std::vector<Coords3> run;
  // Without a split the copies share cell 0 and become one object. Within a cell they keep the
  // order in which they were drawn.
  for (int cell = 0; cell < 27; ++cell) {
    if (perCell[std::size_t(cell)] == 0) continue;
    run.clear();
    for (std::size_t k = 0; k < offsets.size(); ++k)
      if (cells[k] == cell) run.push_back(offsets[k]);
    // The first failure ends the emission; objects already made stay.
    if (CreateParticleObject(s, int(run.size()), run.data()) == 0) return;
  }
}

// ---- Queries ---------------------------------------------------------------------------

bool IsEmitterSourceObject(int object) {
  // Object numbers start at 1, so 0 is refused before it could match a system whose reference
  // object is 0.
  if (ParticleSystemOn == 0 || ParticleSystemCount <= 0 || object < 1) return false;
  for (int s = 1; s <= std::min<int>(ParticleSystemCount, ParticleSystemCapacity); ++s)
    if (ParticleSystemRecords[std::size_t(s)].On && ParticleReferenceObject[std::size_t(s)] == object) return true;
  return false;
}

}  // namespace hv
