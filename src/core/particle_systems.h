// The particle systems' stored settings: one record plus one value per
// parallel array for each system, the global switch, limits and mapping,
// and the defaults. Plain records that the particle systems dialog edits,
// the project file reads and writes and the particle engine reads.
//
// Systems are numbered 1..ParticleSystemCount (at most 99); every
// per-system array has the slots 0..99, slot 0 being a work slot that
// start-up fills with the defaults. Each system names a reference object
// (a plain mesh) that is at once the emitter and, for object particles,
// the shape copied for every particle.
//
// Units of the per-system values: frame values are frame numbers, frames
// values count frames, rate values act once per frame, rate2 values change
// a rate once per frame. A variance v beside a base value b gives a
// particle b + v - 2 r v, r the next number of the system's sequence.
//
// Contents: counts and limits / record / per-system arrays / defaults /
// particle object layout
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/scene.h"

namespace hv {

// ---- Counts and limits -----------------------------------------------------

constexpr int ParticleSystemCapacity = 99;
// The global switch of the particle systems, also a render setting
// (">PARTICLESYSTEM_ON").
inline std::int16_t ParticleSystemOn = 0;

template <class T>
using PerSystem = std::array<T, ParticleSystemCapacity + 1>;

inline std::int16_t ParticleSystemCount = 0;
// The most facets all particle objects may hold together (">PTLFMAX") and
// the facets they hold now.
inline std::int32_t MaxParticles3D = 1000000;
inline std::int32_t ParticleFacetTotal = 0;
// The most live 2-D particles (">PTL2DMAX").
inline std::int32_t MaxParticles2D = 1000000;
// Scale between the stored speeds, accelerations and friction and scene
// units per second (">COORDMAPPING").
inline double CoordMapping = 0.01;
// The range the particle systems dialog allows for the three values above;
// file values are held to it (a 0 mapping divides).
constexpr double MinCoordMapping = 0.001;
constexpr double MaxCoordMapping = 9.999;
constexpr std::int32_t MinParticleLimit = 10000;
constexpr std::int32_t MaxParticleLimit = 10000000;

// ---- Record ------------------------------------------------------------------

// What the sprite drawer and the particle objects read of a system; the
// field order is the stored one.
struct ParticleSystemRecord {
  float Red = 1.0f;                // ">PTLC" sprite colour 0..1
  float Green = 1.0f;
  float Blue = 1.0f;
  float Transparency = 0.25f;      // ">PTLT" 0 opaque .. 1 invisible
  float TurbulenceScale = 0.25f;   // ">PTLTS" scale of the turbulence noise
  float FadeOutStart = 0.75f;      // ">PTLFOS" share of the life before fading
  float Growth = 1.0f;             // ">PTL_GRW" scale an object particle grows to
  float GrowthVariance = 0.0f;     // ">PTL_GRWV"
  std::int32_t GrowthTime = 100;   // ">PTL_GRT" frames
  std::int32_t GrowthTimeVariance = 0;  // ">PTL_GRTV"
  std::int32_t SpriteSize = 2;     // ">PTLR" sprite shape 1..5, 1 one pixel
  std::uint8_t On = 1;             // ">PTLAON" takes part in renders
  std::uint8_t TwoD = 0;           // ">PTL2D" sprites instead of object copies
  std::uint8_t GrowthOn = 0;       // ">PTLG"
  std::uint8_t FadeOut = 0;        // ">PTLFO"
};

inline PerSystem<ParticleSystemRecord> ParticleSystemRecords;

// ---- Per-system arrays -------------------------------------------------------

using Real2 = std::array<double, 2>;
using Real3 = std::array<double, 3>;

struct ParticleSystemArrayTable {
  PerSystem<std::string> Name;                      // ">PARTICLESYSTEM_NAME"
  PerSystem<std::string> Description;               // ">PARTICLESYSTEM_TEXT"
  PerSystem<std::int16_t> ReferenceObject{};        // ">PARTICLE_REFOBJECT" 0 none
  PerSystem<std::int32_t> EmissionCount{};          // ">PARTICLE_NO" per emission
  PerSystem<std::int32_t> EmissionCountVariance{};  // ">PARTICLE_NO_V"
  PerSystem<std::int32_t> StartFrame{};             // ">PARTICLE_STARTFRAME" frame, >= 1
  PerSystem<std::int32_t> EndFrame{};               // ">PARTICLE_ENDFRAME" frame
  // Frames between emissions; 0 emits once.
  PerSystem<std::int32_t> EmissionInterval{};           // ">PARTICLE_GENEVERYNFRAME"
  PerSystem<std::int32_t> EmissionIntervalVariance{};   // ">PARTICLE_GENEVERYNFRAME_V"
  // Consecutive frames one emission is spread over (with an interval only).
  PerSystem<std::int16_t> EmissionSpread{};             // ">PARTICLE_GENOVERNFRAME"
  PerSystem<std::int16_t> EmissionSpreadVariance{};     // ">PARTICLE_GENOVERNFRAME_V"
  PerSystem<std::int32_t> Lifetime{};                   // ">PARTICLE_LIFETIME" frames, 0 endless
  PerSystem<std::int32_t> LifetimeVariance{};           // ">PARTICLE_LIFETIME_V"
  PerSystem<double> RandomSeed{};                       // ">PARTICLE_RANDOM"
  // Non-zero: start points fill an ellipsoid instead of a box.
  PerSystem<std::int16_t> EllipsoidEmission{};          // ">PARTICLE_PRAD"
  // Half-size in x, y, z of the start region around the reference object.
  PerSystem<Real3> EmissionExtent{};                    // ">PARTICLE_GENPOSITION"
  PerSystem<std::uint8_t> DropOn{};                     // ">PTL_DROP" onto ground objects
  PerSystem<Real2> DropHeightRange{};                   // ">PTL_DH" lowest, highest
  PerSystem<Real2> DropAngleRange{};                    // ">PTL_DA" degrees
  // Greatest start distance along the velocity vector.
  PerSystem<double> VectorDistance{};                   // ">PTL_VDIST"
  PerSystem<Real3> StartRotation{};                     // ">PARTICLE_GENROTATE" +- degrees
  PerSystem<double> StartScale{};                       // ">PARTICLE_GENSCALE"
  PerSystem<double> StartScaleVariance{};               // ">PARTICLE_GENSCALE_V"
  PerSystem<std::uint8_t> PlaceAlongVector{};           // ">PARTICLE_ALIGN2VVECTOR_ON"
  // 0..5: +X, +Y, +Z, -X, -Y, -Z of the reference object's axis frame.
  PerSystem<std::uint8_t> EmissionAxis{};               // ">PARTICLE_VVECTORAXIS"
  PerSystem<std::int16_t> ConeAngle{};                  // ">PARTICLE_VVECTORANGLE" degrees
  PerSystem<double> Velocity{};                         // ">PARTICLE_VVECTORVELOCITY" rate
  PerSystem<double> VelocityVariance{};                 // ">PARTICLE_VVECTORVELOCITY_V"
  PerSystem<Real3> RotationSpeed{};                     // ">PARTICLE_ROTATION" rate, degrees
  PerSystem<Real3> RotationSpeedVariance{};             // ">PARTICLE_ROTATION_V"
  PerSystem<std::uint8_t> AddObjectMovement{};          // ">PARTICLE_ADDOBJECTMOVEMENT_ON"
  PerSystem<double> Acceleration{};                     // ">PARTICLE_ACCELERATION" rate2
  PerSystem<double> AccelerationVariance{};             // ">PARTICLE_ACCELERATION_V"
  // 0 along the motion, 1 towards the reference object's centre, 2 down.
  PerSystem<std::uint8_t> AccelerationDirection{};      // ">PARTICLE_AVECTOR"
  PerSystem<double> Friction{};                         // ">PARTICLE_FRICTION"
  PerSystem<std::uint8_t> TurbulenceOn{};               // ">PARTICLE_TURBULENCE_ON"
  PerSystem<double> TurbulenceStrength{};               // ">PARTICLE_TURBULENCE_STRENGTH" rate
  PerSystem<std::uint8_t> WhirlwindOn{};                // ">PARTICLE_WHIRLWIND_ON"
  PerSystem<std::uint8_t> WhirlwindOrientation{};       // ">PARTICLE_WWORIENTATION" 1 reversed
  PerSystem<double> WhirlwindInnerVelocity{};           // ">PARTICLE_WWINNERVELOCITY" rate
  PerSystem<double> WhirlwindInnerVelocityVariance{};   // ">PARTICLE_WWINNERVELOCITY_V"
  PerSystem<double> WhirlwindOuterVelocity{};           // ">PARTICLE_WWOUTERVELOCITY" rate
  PerSystem<double> WhirlwindOuterVelocityVariance{};   // ">PARTICLE_WWOUTERVELOCITY_V"
  PerSystem<std::uint8_t> IntensityDecreaseOn{};        // ">PARTICLE_INTDECREASE_ON"
  PerSystem<double> IntensityDecrease{};                // ">PARTICLE_INTDECREASE" rate
  PerSystem<double> IntensityDecreaseVariance{};        // ">PARTICLE_INTDECREASE_V"
  // The intensity swings between 0 and 1 instead of ending at 0.
  PerSystem<std::uint8_t> PulseOn{};                    // ">PARTICLE_INTDECREASEPULS_ON"
  PerSystem<std::uint8_t> CollisionTestOn{};            // ">PARTICLE_COLLISIONTEST_ON"
  // Object particles: 0 one ray from a copy's centre, 1 one from every point.
  PerSystem<std::uint8_t> CollisionTestMode{};          // ">PARTICLE_CTESTMODE"
  PerSystem<double> Reflexion{};                        // ">PARTICLE_CREFLEXION" speed factor
  PerSystem<double> ReflexionVariance{};                // ">PARTICLE_CREFLEXION_V"
};

inline ParticleSystemArrayTable ParticleSystemArrays;
// The reference objects under the name the scene model keeps fixed when
// objects are deleted or renumbered.
inline PerSystem<std::int16_t>& ParticleReferenceObject = ParticleSystemArrays.ReferenceObject;

// ---- Defaults ------------------------------------------------------------------

// The default name (a system number follows it) and description, language
// section 48 entries 1 and 2 (loaded by the particle engine at start-up).
inline std::string ParticleSystemNameText;
inline std::string ParticleSystemDescriptionText;

// Every stored value of system n (0..99) to its default; the name is the
// default text followed by max(n, 1).
void InitParticleSystem(int system);
// Every stored value of slot `from` into slot `to`: the record and every
// per-system array, the name and the text included.
void CopyParticleSystem(int from, int to);
// True for an existing polygon mesh (kind 0), the only object a system
// may take as its reference object.
bool IsPlainObjectIndex(int object);

// ---- Particle object layout -------------------------------------------------

// A system that is not 2-D gathers its copies into particle objects
// (render/particle_objects.h). Layout of one of n copies of a source with P
// points and F facets (display points): n blocks of P shape points followed
// by 11 copy state points, then 5 object state points. Copy state points: 0
// (remaining life, life at emission, speed), 1 pivot, 2..4 the copy's axes,
// 5 direction, 6 rotation speeds, 7 (acceleration, whirl inner, whirl
// outer), 8 (reflexion, intensity decrease, intensity), 9 centre, 10 (growth
// end frame, growth factor per frame). Object state points: 0 (copies,
// P + 11), 1 the source's movement, 2..4 its turn and scale. Facets: n F
// facets, copy j's corners raised by (P + 11)(j - 1); every copy carries the
// source's texture coordinates.
//
// These objects are the scene's particle instance objects: each is marked
// in ObjectIsParticleInstance, its ObjectRecord names its SourceObject and
// ParticleSystemIndex, and ParticleInstancesOn is set while any exists.
// The ray tracer, the views and the material code know them by these
// names.
inline std::uint8_t ParticleInstancesOn = 0;
constexpr int CopyStatePoints = 11;
constexpr int ObjectStatePoints = 5;
// The copy state points holding (remaining life, life at emission, speed),
// the pivot, the copy's z axis and (reflexion, intensity decrease,
// intensity).
constexpr int CopyLifePoint = 0;
constexpr int CopyPivotPoint = 1;
constexpr int CopyAxisZPoint = 4;
constexpr int CopyIntensityPoint = 8;

// The running bounds of a particle object's copies, and their use as its
// display centre, box and box frame (and, as nothing keys the object, its
// current ones).
struct RunningBounds {
  double MinX = 1e300, MaxX = -1e300, MinY = 1e300, MaxY = -1e300, MinZ = 1e300, MaxZ = -1e300;
  void Take(double x, double y, double z);
  bool Empty() const { return MinX > MaxX; }
};
void SetObjectBoundsFromBox(int object, const RunningBounds& b);

// True for a particle instance object while instances exist.
inline bool IsParticleInstance(int object) {
  return ParticleInstancesOn != 0 && object >= 1 && object <= ObjectCount &&
         ObjectIsParticleInstance[std::size_t(object)] != 0;
}

// The number of copies and the block size (P + 11) of a particle object,
// read from its first object state point; 0 for any other object.
int ParticleCopyCount(int object);
int ParticleBlockSize(int object);

}  // namespace hv
