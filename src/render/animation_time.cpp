// The stretch and restore of the time axis (animation_time.h).
//
// Contents: marking / keys / particle values / stretch and restore
#include "render/animation_time.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "animation/animation_modes.h"
#include "core/particle_systems.h"
#include "core/tree_rows.h"
#include "render/particle_emission.h"
#include "render/particles.h"
#include "render/render_control.h"
#include "render/render_settings.h"

namespace hv {

// ---- Marking -------------------------------------------------------------------

namespace {

// Object numbers start at 1, so 0 and anything past ObjectCount are refused before they index an
// array.
bool Valid(int object) { return object >= 1 && object <= ObjectCount; }

bool ShownInGroup(int object) { return ObjectShownInGroup[object][CurrentObjectGroup] != 0; }

bool LightOnInRender(int object) { return ObjectKind[object] == KindLight && LightOnForRender[object] == 1; }

bool IsFocusObject(int object) { return DepthOfFieldAnim == 1 && object == DepthOfFieldObject; }

// The row's object is the reference object of a system that takes part.
bool IsParticleSourceRow(int row) {
  const int object = ObjectTreeOrder[std::size_t(row)];
  // The loop is bounded by the capacity as well as the count, so the system arrays are never read
  // past their end.
  for (int s = 1; s <= ParticleSystemCount && s <= ParticleSystemCapacity; ++s)
    if (ParticleSystemTakesPart(s) && ParticleReferenceObject[s] == object) return true;
  return false;
}

}  // namespace

bool ParticleSystemTakesPart(int system) {
  if (system < 1 || system > ParticleSystemCount || system > ParticleSystemCapacity) return false;
  // A system that is switched on still stays out when its reference object is not a plain object.
  return ParticleSystemRecords[system].On != 0 && IsPlainObjectIndex(ParticleReferenceObject[system]);
}

bool HasNonNeutralDeformKey(int object) {
  const int index = object - 1;
  if (index < 0 || index > KeyObjectIndexMax) return false;
  // Keys never written (an object without deformer keys) are neutral.
  const int written = int(ReadKeyTracks(index).Deform.size());
  // Keys count from 0, so the last index is the smaller of KeyCount and the written size less one.
  // With a KeyCount of 3 and two keys written, keys 0 and 1 are read; with none written the limit
  // is -1 and the loop does not run.
  const int count = std::min<int>(KeyCount[5][std::size_t(index)], written - 1);
  for (int k = 0; k <= count; ++k) {
    const auto& r = ReadDeformKey(index, k).Reals;
    // Neutral means 0, 0, 1 in the first three values, within 1e-9.
    if (std::fabs(r[0]) > 1e-9 || std::fabs(r[1]) > 1e-9 || std::fabs(r[2] - 1.0) > 1e-9) return true;
  }
  return false;
}

bool HasDeformingAncestorKeys(int object) {
  if (DeformerDisplayOn == 0 || !Valid(object)) return false;
  if (ObjectKind[object] != KindMesh && ObjectKind[object] != KindNurbsPatch) return false;
  const int p = ListPositionOfObject(object);
  if (p < 1) return false;
  const int t = TopLevelPosition(p);
  // An object that is itself at top level has nothing above it and is left out, whatever its own
  // keys are.
  if (t >= p) return false;
  // All rows from the top-level object down to this one are tested, its own row and other branches
  // in between included. A key found there merely marks one object more.
  for (int row = t; row <= p; ++row)
    if (HasNonNeutralDeformKey(ObjectTreeOrder[std::size_t(row)])) return true;
  return false;
}

// The tree is a list of rows with depths, so the descendants are the rows that follow until one is
// as shallow as this one. With depths 1, 2, 3, 2, 1 the first row owns rows 2 to 4.
bool HasRenderedDescendant(int row) {
  const int depth = ObjectTreeDepth[0][std::size_t(row)];
  for (int k = row + 1; k <= ObjectCount; ++k) {
    if (ObjectTreeDepth[0][std::size_t(k)] <= depth) return false;
    const int s = ObjectTreeOrder[std::size_t(k)];
    if (!Valid(s)) continue;
    if (ShownInGroup(s) || LightOnInRender(s) || ObjectKind[s] == KindCamera || IsFocusObject(s)) return true;
  }
  return false;
}

// The marks decide whose keys are stretched. Hidden objects are marked as well when they act on
// the picture, such as the parent of a shown object, a particle source or a skinned bone; an
// unmarked one would move on the old time axis.
void MarkObjectsForAnimationRender() {
  ObjectInAnimationRender.fill(0);
  for (int k = 1; k <= ObjectCount; ++k) {
    const int s = ObjectTreeOrder[std::size_t(k)];
    if (!Valid(s)) continue;
    const ObjectRecord& r = ObjectRecords[s];
    // HasRenderedDescendant and IsParticleSourceRow take the row k, the other tests the object s.
    const bool takesPart =
        ShownInGroup(s) || LightOnInRender(s) || ObjectKind[s] == KindCamera ||
        (ObjectKind[s] == KindBackground && BackgroundShownForRender == 1) || IsFocusObject(s) ||
        HasRenderedDescendant(k) || IsParticleSourceRow(k) || HasDeformingAncestorKeys(s);
    const bool skinnedBone = r.BoneKind != 0 && r.BoneSkin != 0 && r.BonePointList != 0;
    ObjectInAnimationRender[s] = (takesPart || skinnedBone) ? 1 : 0;
  }
}

// ---- Keys ----------------------------------------------------------------------

namespace {

template <class Map>
void MapMarkedKeyFrames(Map map) {
  for (int s = 1; s <= ObjectCount; ++s) {
    if (ObjectInAnimationRender[s] != 1) continue;
    const int index = s - 1;
    // Objects past the key table's last index have no keys to move.
    if (index > KeyObjectIndexMax) continue;
    for (int track = 0; track < TrackCount; ++track) {
      const int count = KeyCount[std::size_t(track)][std::size_t(index)];
      // Key 0 holds the base state and is not moved; the loop starts at key 1.
      for (int k = 1; k <= count; ++k) {
        // The frame is a reference into the key table, so the mapping changes the key in place.
        std::int32_t& frame = KeyFrame(track, index, k);
        frame = map(frame);
      }
    }
  }
}

// ---- Particle values -----------------------------------------------------------

// The stretched values of one system, kept as they were before a stretch.
struct ParticleTimeValues {
  // A value added here must also be added to ReadParticleValues, WriteParticleValues and
  // Stretched, or it would be lost or left unstretched.
  std::int32_t StartFrame = 0, EndFrame = 0;
  std::int32_t Interval = 0, IntervalVariance = 0, Lifetime = 0, LifetimeVariance = 0;
  std::int32_t GrowthTime = 0, GrowthTimeVariance = 0;
  double Velocity = 0, VelocityVariance = 0;
  Real3 Rotation{}, RotationVariance{};
  double InnerVelocity = 0, InnerVelocityVariance = 0, OuterVelocity = 0, OuterVelocityVariance = 0;
  double Turbulence = 0, IntensityDecrease = 0, IntensityDecreaseVariance = 0;
  double Acceleration = 0, AccelerationVariance = 0;
};

// One saved set per kind: the fields' stretch sees the original values,
// the motion blur's those after the fields.
std::vector<ParticleTimeValues> SavedParticleValues[2];

ParticleTimeValues ReadParticleValues(int s) {
  const ParticleSystemArrayTable& a = ParticleSystemArrays;
  const ParticleSystemRecord& r = ParticleSystemRecords[s];
  ParticleTimeValues v;
  v.StartFrame = a.StartFrame[s];
  v.EndFrame = a.EndFrame[s];
  v.Interval = a.EmissionInterval[s];
  v.IntervalVariance = a.EmissionIntervalVariance[s];
  v.Lifetime = a.Lifetime[s];
  v.LifetimeVariance = a.LifetimeVariance[s];
  // The growth times live in the system's record, the other values in the parallel arrays.
  v.GrowthTime = r.GrowthTime;
  v.GrowthTimeVariance = r.GrowthTimeVariance;
  v.Velocity = a.Velocity[s];
  v.VelocityVariance = a.VelocityVariance[s];
  v.Rotation = a.RotationSpeed[s];
  v.RotationVariance = a.RotationSpeedVariance[s];
  v.InnerVelocity = a.WhirlwindInnerVelocity[s];
  v.InnerVelocityVariance = a.WhirlwindInnerVelocityVariance[s];
  v.OuterVelocity = a.WhirlwindOuterVelocity[s];
  v.OuterVelocityVariance = a.WhirlwindOuterVelocityVariance[s];
  v.Turbulence = a.TurbulenceStrength[s];
  v.IntensityDecrease = a.IntensityDecrease[s];
  v.IntensityDecreaseVariance = a.IntensityDecreaseVariance[s];
  v.Acceleration = a.Acceleration[s];
  v.AccelerationVariance = a.AccelerationVariance[s];
  return v;
}

// Writes back the same set that ReadParticleValues reads, both for the stretched values and for
// the saved ones.
void WriteParticleValues(int s, const ParticleTimeValues& v) {
  ParticleSystemArrayTable& a = ParticleSystemArrays;
  ParticleSystemRecord& r = ParticleSystemRecords[s];
  a.StartFrame[s] = v.StartFrame;
  a.EndFrame[s] = v.EndFrame;
  a.EmissionInterval[s] = v.Interval;
  a.EmissionIntervalVariance[s] = v.IntervalVariance;
  a.Lifetime[s] = v.Lifetime;
  a.LifetimeVariance[s] = v.LifetimeVariance;
  r.GrowthTime = v.GrowthTime;
  r.GrowthTimeVariance = v.GrowthTimeVariance;
  a.Velocity[s] = v.Velocity;
  a.VelocityVariance[s] = v.VelocityVariance;
  a.RotationSpeed[s] = v.Rotation;
  a.RotationSpeedVariance[s] = v.RotationVariance;
  a.WhirlwindInnerVelocity[s] = v.InnerVelocity;
  a.WhirlwindInnerVelocityVariance[s] = v.InnerVelocityVariance;
  a.WhirlwindOuterVelocity[s] = v.OuterVelocity;
  a.WhirlwindOuterVelocityVariance[s] = v.OuterVelocityVariance;
  a.TurbulenceStrength[s] = v.Turbulence;
  a.IntensityDecrease[s] = v.IntensityDecrease;
  a.IntensityDecreaseVariance[s] = v.IntensityDecreaseVariance;
  a.Acceleration[s] = v.Acceleration;
  a.AccelerationVariance[s] = v.AccelerationVariance;
}

// Works on a copy, so the caller's saved values stay as they were.
ParticleTimeValues Stretched(ParticleTimeValues v, int q) {
  v.StartFrame = StretchFrame(v.StartFrame, q);
  v.EndFrame = StretchFrame(v.EndFrame, q);
  // Durations grow with the factor: a lifetime of 25 frames becomes 125 with q = 5.
  for (std::int32_t* d : {&v.Interval, &v.IntervalVariance, &v.Lifetime, &v.LifetimeVariance,
                          &v.GrowthTime, &v.GrowthTimeVariance})
    *d *= q;
  // Amounts per frame shrink by the factor, so the way covered in a real frame stays the same: a
  // velocity of 10 becomes 2 over five steps.
  for (double* r : {&v.Velocity, &v.VelocityVariance, &v.InnerVelocity, &v.InnerVelocityVariance,
                    &v.OuterVelocity, &v.OuterVelocityVariance, &v.Turbulence, &v.IntensityDecrease,
                    &v.IntensityDecreaseVariance})
    *r /= q;
  for (int k = 0; k < 3; ++k) {
    v.Rotation[std::size_t(k)] /= q;
    v.RotationVariance[std::size_t(k)] /= q;
  }
  // Acceleration acts on a velocity that is itself per frame, so it is divided twice: 50 becomes 2
  // with q = 5. Over 10 frames, 50 x 10 x 10 equals 2 x 50 x 50.
  v.Acceleration /= double(q) * q;
  v.AccelerationVariance /= double(q) * q;
  return v;
}

void StretchParticles(AnimationTimeKind kind, int q) {
  std::vector<ParticleTimeValues>& saved = SavedParticleValues[kind == AnimationTimeKind::Fields ? 0 : 1];
  // Filled afresh even when no particles are in use, so values of an earlier render cannot be
  // restored. Systems count from 1, hence the extra entry.
  saved.assign(std::size_t(ParticleSystemCapacity + 1), ParticleTimeValues{});
  if (!ParticlesInUse) return;
  for (int s = 1; s <= ParticleSystemCount && s <= ParticleSystemCapacity; ++s) {
    if (!ParticleSystemTakesPart(s)) continue;
    saved[std::size_t(s)] = ReadParticleValues(s);
    WriteParticleValues(s, Stretched(saved[std::size_t(s)], q));
    // A negative next emission frame is no frame and is left as it is.
    if (NextEmitFrame[s] >= 0) NextEmitFrame[s] = StretchFrame(NextEmitFrame[s], q);
  }
}

void RestoreParticles(AnimationTimeKind kind, int q) {
  std::vector<ParticleTimeValues>& saved = SavedParticleValues[kind == AnimationTimeKind::Fields ? 0 : 1];
  if (ParticlesInUse && !saved.empty()) {
    for (int s = 1; s <= ParticleSystemCount && s <= ParticleSystemCapacity; ++s) {
      // The same systems must take part as at the stretch: a skipped one has only zeros saved, and
      // those would be written here.
      if (!ParticleSystemTakesPart(s)) continue;
      // The saved values go back as they were, without the rounding a multiplication could bring.
      // NextEmitFrame has moved on during the render, so it is shrunk instead of reset.
      WriteParticleValues(s, saved[std::size_t(s)]);
      if (NextEmitFrame[s] >= 0) NextEmitFrame[s] = ShrinkFrame(NextEmitFrame[s], q);
    }
  }
  saved.clear();
}

}  // namespace

// ---- Stretch and restore -------------------------------------------------------

int AnimationTimeFactor(AnimationTimeKind kind) {
  // Motion blur with 4 steps gives 5 frames for each one, and a negative step count acts as 0,
  // factor 1.
  return kind == AnimationTimeKind::Fields ? 2 : std::max(0, int{MotionBlurSteps}) + 1;
}

void StretchAnimationTime(AnimationTimeKind kind) {
  const int q = AnimationTimeFactor(kind);
  if (kind == AnimationTimeKind::Fields) {
    RenderStartFrame = StretchFrame(RenderStartFrame, q);
  } else {
    // The window in stretched frames runs from the first to the last blended frame, both included:
    // 3 frames with q = 5 give 2 x 5 + 1 = 11.
    MotionBlurWindow = (std::max(1, int{MotionBlurFrames}) - 1) * q + 1;
    MotionBlurSubframeCounter = -1;
    MotionBlurFirstSubframe = StretchFrame(RenderStartFrame, q);
    // The render starts early so that the window is full at the first stored frame. With that
    // frame at 21 and a window of 11 it starts at 11, and never before 1.
    RenderStartFrame = std::max(MotionBlurFirstSubframe - MotionBlurWindow + 1, 1);
  }
  RenderEndFrame = StretchFrame(RenderEndFrame, q);
  MapMarkedKeyFrames([q](std::int32_t f) { return StretchFrame(f, q); });
  StretchParticles(kind, q);
}

void RestoreAnimationTime(AnimationTimeKind kind, std::int32_t savedStart, std::int32_t savedEnd) {
  // The factor is computed anew, so MotionBlurSteps must not change between the stretch and the
  // restore.
  const int q = AnimationTimeFactor(kind);
  // The range comes from the caller's saved values, because the motion blur start was moved ahead
  // and shrinking it would not give the old one.
  RenderStartFrame = savedStart;
  RenderEndFrame = savedEnd;
  // Keys have no saved copy; they return through ShrinkFrame, which has to undo StretchFrame
  // exactly for the same factor.
  MapMarkedKeyFrames([q](std::int32_t f) { return ShrinkFrame(f, q); });
  RestoreParticles(kind, q);
}

}  // namespace hv
