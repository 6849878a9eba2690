// The particle-system block (particle_block.h). One table (block_fields.h)
// gives every tag in its written order with its line form; the writer walks
// it, the reader looks tags up in it.
#include "persist/particle_block.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "persist/block_fields.h"
#include "persist/project_blocks.h"
#include "persist/tagged_text.h"
#include "render/particles.h"

namespace hv {

namespace {

using Field = BlockField;
using Context = BlockFieldContext;

// The record number of the context is used directly as the index: systems count from 1, so neither
// the writer nor the reader of this block uses entry 0.
std::size_t N(const Context& c) { return std::size_t(c.record); }

ParticleSystemRecord& Record(std::size_t n) { return ParticleSystemRecords[n]; }
ParticleSystemArrayTable& A() { return ParticleSystemArrays; }

// Saturates instead of wrapping, so a number too large for a narrow field keeps its direction: for
// an unsigned 8-bit T, 300 becomes 255 and -5 becomes 0. The comparison runs in 64 bits, which
// holds the limits of all the integer types used here.
template <class T>
T FromInt(std::int32_t value) {
  return T(std::clamp<std::int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Integer values of a per-system array.
template <class T>
Field Int(const char* tag, PerSystem<T> ParticleSystemArrayTable::*array) {
  // The member pointer is captured by value because the functions outlive this call. They hold no
  // system of their own; the slot is found anew from the context at each use, so one table serves
  // all systems.
  return {tag, [array](const Context& c) { WriteIntLine((A().*array)[N(c)]); },
          [array](const Context& c) { (A().*array)[N(c)] = FromInt<T>(ReadIntLine()); }, nullptr, nullptr};
}

// Integer values of the record.
template <class T>
Field RecordInt(const char* tag, T ParticleSystemRecord::*field) {
  return {tag, [field](const Context& c) { WriteIntLine(Record(N(c)).*field); },
          [field](const Context& c) { Record(N(c)).*field = FromInt<T>(ReadIntLine()); }, nullptr, nullptr};
}

Field Real(const char* tag, PerSystem<double> ParticleSystemArrayTable::*array) {
  return {tag, [array](const Context& c) { WriteRealLine((A().*array)[N(c)]); },
          [array](const Context& c) { (A().*array)[N(c)] = ReadRealLine(); }, nullptr, nullptr};
}

// Single-precision values of the record, widened for writing.
Field RecordReal(const char* tag, float ParticleSystemRecord::*field) {
  // Every float is exact as a double, so the widening loses nothing. Reading rounds to the nearest
  // float.
  return {tag, [field](const Context& c) { WriteRealLine(double(Record(N(c)).*field)); },
          [field](const Context& c) { Record(N(c)).*field = float(ReadRealLine()); }, nullptr, nullptr};
}

Field Pair(const char* tag, PerSystem<Real2> ParticleSystemArrayTable::*array) {
  return {tag,
          [array](const Context& c) {
            const Real2& v = (A().*array)[N(c)];
            WriteRealPairLine(v[0], v[1]);
          },
          [array](const Context& c) {
            Real2& v = (A().*array)[N(c)];
            // The two numbers land straight in the system's slot through the references; no range
            // is applied to them here.
            ReadRealPairLine(v[0], v[1]);
          },
          nullptr, nullptr};
}

Field Triple(const char* tag, PerSystem<Real3> ParticleSystemArrayTable::*array) {
  return {tag,
          [array](const Context& c) {
            const Real3& v = (A().*array)[N(c)];
            WriteReal3Line(v[0], v[1], v[2]);
          },
          [array](const Context& c) {
            Real3& v = (A().*array)[N(c)];
            ReadReal3Line(v[0], v[1], v[2]);
          },
          nullptr, nullptr};
}

Field Flag(const char* tag, PerSystem<std::uint8_t> ParticleSystemArrayTable::*array) {
  // A flag has no value line: the presence of the tag is the value. The reader therefore consumes
  // nothing and just stores 1, and a system whose block lacks the tag keeps what
  // InitParticleSystem gave it.
  return {tag, nullptr, [array](const Context& c) { (A().*array)[N(c)] = 1; },
          [array](const Context& c) { return (A().*array)[N(c)] != 0; }, nullptr};
}

Field Text(const char* tag, PerSystem<std::string> ParticleSystemArrayTable::*array) {
  return {tag, [array](const Context& c) { WriteTextLine((A().*array)[N(c)]); },
          [array](const Context& c) { (A().*array)[N(c)] = ReadTextLine(); }, nullptr, nullptr};
}

// A read value held to lo..hi afterwards.
template <class T>
Field Clamped(Field field, PerSystem<T> ParticleSystemArrayTable::*array, T lo, T hi) {
  // The original reader is copied out before field.read is replaced. The new function owns that
  // copy; calling through the field instead would make it call itself, and a reference to the
  // parameter would dangle after the return.
  auto read = field.read;
  field.read = [read, array, lo, hi](const Context& c) {
    read(c);
    (A().*array)[N(c)] = std::clamp((A().*array)[N(c)], lo, hi);
  };
  return field;
}

// Maps a file colour step to 0..1 and holds it there: 128 gives about 0.502, 300 gives 1 and -10
// gives 0.
float ColourFrom255(std::int32_t value) { return std::clamp(float(value) / 255.0f, 0.0f, 1.0f); }

// The order of the push_back calls is the order of the tags in the file, so moving one changes
// what is written. Plain values use the helpers above; tags that convert, limit or derive
// something are built or wrapped in place.
std::vector<Field> MakeFields() {
  using T = ParticleSystemArrayTable;
  using R = ParticleSystemRecord;
  std::vector<Field> f;
  f.push_back(Text(">PARTICLESYSTEM_NAME", &T::Name));
  f.push_back(Text(">PARTICLESYSTEM_TEXT", &T::Description));
  // The stored number is a file position, not a scene index, so both directions go through the
  // maps. 0 means no object and is kept without mapping. In a merge into a scene of 10 objects,
  // file object 3 becomes 13 when no untaken object precedes it.
  f.push_back({">PARTICLE_REFOBJECT",
               [](const Context& c) { WriteIntLine(MapObjectToSavedNumber(c.mode, A().ReferenceObject[N(c)])); },
               [](const Context& c) {
                 const std::int32_t number = ReadIntLine();
                 A().ReferenceObject[N(c)] = std::int16_t(number == 0 ? 0 : MapLoadedObjectNumber(number));
               },
               nullptr, nullptr});
  f.push_back(RecordInt(">PTLAON", &R::On));
  f.push_back(RecordInt(">PTL2D", &R::TwoD));
  // The record holds the colour as fractions, the file as three integers in steps of 1/255. Saving
  // drops anything finer than a step, but a value read back is already on a step, so saving it
  // again does not shift it further.
  f.push_back({">PTLC",
               [](const Context& c) {
                 const R& r = Record(N(c));
                 WriteInt3Line(RoundToInt32(r.Red * 255.0), RoundToInt32(r.Green * 255.0),
                               RoundToInt32(r.Blue * 255.0));
               },
               [](const Context& c) {
                 std::int32_t red = 0, green = 0, blue = 0;
                 ReadInt3Line(red, green, blue);
                 Record(N(c)).Red = ColourFrom255(red);
                 Record(N(c)).Green = ColourFrom255(green);
                 Record(N(c)).Blue = ColourFrom255(blue);
               },
               nullptr, nullptr});
  f.push_back(RecordReal(">PTLT", &R::Transparency));
  {
    // Clamped takes per-system arrays only, and the sprite size lives in the record, so its reader
    // is wrapped by hand: 0 becomes 1 and 9 becomes 5.
    Field size = RecordInt(">PTLR", &R::SpriteSize);
    auto read = size.read;
    size.read = [read](const Context& c) {
      read(c);
      Record(N(c)).SpriteSize = std::clamp(Record(N(c)).SpriteSize, 1, 5);
    };
    f.push_back(size);
  }
  f.push_back(RecordReal(">PTLTS", &R::TurbulenceScale));
  f.push_back(RecordInt(">PTLFO", &R::FadeOut));
  f.push_back(RecordReal(">PTLFOS", &R::FadeOutStart));
  f.push_back(Clamped<std::int32_t>(Int(">PARTICLE_NO", &T::EmissionCount), &T::EmissionCount, 0, INT32_MAX));
  f.push_back(Int(">PARTICLE_NO_V", &T::EmissionCountVariance));
  // Frame 1 is the earliest start kept: a file value of 0 or below becomes 1.
  f.push_back(Clamped<std::int32_t>(Int(">PARTICLE_STARTFRAME", &T::StartFrame), &T::StartFrame, 1, INT32_MAX));
  f.push_back(Int(">PARTICLE_ENDFRAME", &T::EndFrame));
  f.push_back(Clamped<std::int32_t>(Int(">PARTICLE_GENEVERYNFRAME", &T::EmissionInterval),
                                    &T::EmissionInterval, 0, INT32_MAX));
  f.push_back(Int(">PARTICLE_GENEVERYNFRAME_V", &T::EmissionIntervalVariance));
  // T is named explicitly because the limits are int literals and would conflict with the 16-bit
  // array if T were deduced. Two limits act in turn: 40000 is first saturated to 32767 by the
  // integer reader, then -3 and the like are raised to 0 here.
  f.push_back(Clamped<std::int16_t>(Int(">PARTICLE_GENOVERNFRAME", &T::EmissionSpread), &T::EmissionSpread, 0,
                                    INT16_MAX));
  f.push_back(Int(">PARTICLE_GENOVERNFRAME_V", &T::EmissionSpreadVariance));
  f.push_back(Int(">PARTICLE_LIFETIME", &T::Lifetime));
  f.push_back(Int(">PARTICLE_LIFETIME_V", &T::LifetimeVariance));
  f.push_back(Real(">PARTICLE_RANDOM", &T::RandomSeed));
  f.push_back(Int(">PARTICLE_PRAD", &T::EllipsoidEmission));
  {
    // Files before 11.04 have no vector distance of their own: it was the
    // largest extent.
    Field extent = Triple(">PARTICLE_GENPOSITION", &T::EmissionExtent);
    auto read = extent.read;
    // For an old file an extent of 10, 40, 25 gives a distance of 40. FileVersion must be set
    // before the block is read. In newer files the distance is left alone here and comes from
    // ">PTL_VDIST", or stays at its default.
    extent.read = [read](const Context& c) {
      read(c);
      const Real3& e = A().EmissionExtent[N(c)];
      if (FileVersion < 11.04) A().VectorDistance[N(c)] = std::max({e[0], e[1], e[2]});
    };
    f.push_back(extent);
  }
  f.push_back(Int(">PTL_DROP", &T::DropOn));
  f.push_back(Pair(">PTL_DH", &T::DropHeightRange));
  f.push_back(Pair(">PTL_DA", &T::DropAngleRange));
  f.push_back(Real(">PTL_VDIST", &T::VectorDistance));
  f.push_back(Triple(">PARTICLE_GENROTATE", &T::StartRotation));
  f.push_back(Real(">PARTICLE_GENSCALE", &T::StartScale));
  f.push_back(Real(">PARTICLE_GENSCALE_V", &T::StartScaleVariance));
  // Built by hand because Flag works on the per-system arrays and this switch is in the record; as
  // there, the tag alone means on.
  f.push_back({">PTLG", nullptr, [](const Context& c) { Record(N(c)).GrowthOn = 1; },
               [](const Context& c) { return Record(N(c)).GrowthOn != 0; }, nullptr});
  f.push_back(RecordReal(">PTL_GRW", &R::Growth));
  f.push_back(RecordReal(">PTL_GRWV", &R::GrowthVariance));
  f.push_back(RecordInt(">PTL_GRT", &R::GrowthTime));
  f.push_back(RecordInt(">PTL_GRTV", &R::GrowthTimeVariance));
  f.push_back(Flag(">PARTICLE_ALIGN2VVECTOR_ON", &T::PlaceAlongVector));
  // The value selects one of six axes; out-of-range numbers go to the nearest end, so -1 gives 0
  // and 9 gives 5.
  f.push_back(Clamped<std::uint8_t>(Int(">PARTICLE_VVECTORAXIS", &T::EmissionAxis), &T::EmissionAxis, 0, 5));
  f.push_back(Int(">PARTICLE_VVECTORANGLE", &T::ConeAngle));
  f.push_back(Real(">PARTICLE_VVECTORVELOCITY", &T::Velocity));
  f.push_back(Real(">PARTICLE_VVECTORVELOCITY_V", &T::VelocityVariance));
  f.push_back(Triple(">PARTICLE_ROTATION", &T::RotationSpeed));
  f.push_back(Triple(">PARTICLE_ROTATION_V", &T::RotationSpeedVariance));
  f.push_back(Flag(">PARTICLE_ADDOBJECTMOVEMENT_ON", &T::AddObjectMovement));
  f.push_back(Real(">PARTICLE_ACCELERATION", &T::Acceleration));
  f.push_back(Real(">PARTICLE_ACCELERATION_V", &T::AccelerationVariance));
  f.push_back(Int(">PARTICLE_AVECTOR", &T::AccelerationDirection));
  f.push_back(Real(">PARTICLE_FRICTION", &T::Friction));
  f.push_back(Flag(">PARTICLE_TURBULENCE_ON", &T::TurbulenceOn));
  f.push_back(Real(">PARTICLE_TURBULENCE_STRENGTH", &T::TurbulenceStrength));
  f.push_back(Flag(">PARTICLE_WHIRLWIND_ON", &T::WhirlwindOn));
  f.push_back(Int(">PARTICLE_WWORIENTATION", &T::WhirlwindOrientation));
  f.push_back(Real(">PARTICLE_WWINNERVELOCITY", &T::WhirlwindInnerVelocity));
  f.push_back(Real(">PARTICLE_WWINNERVELOCITY_V", &T::WhirlwindInnerVelocityVariance));
  f.push_back(Real(">PARTICLE_WWOUTERVELOCITY", &T::WhirlwindOuterVelocity));
  f.push_back(Real(">PARTICLE_WWOUTERVELOCITY_V", &T::WhirlwindOuterVelocityVariance));
  f.push_back(Flag(">PARTICLE_INTDECREASE_ON", &T::IntensityDecreaseOn));
  f.push_back(Real(">PARTICLE_INTDECREASE", &T::IntensityDecrease));
  f.push_back(Real(">PARTICLE_INTDECREASE_V", &T::IntensityDecreaseVariance));
  f.push_back(Flag(">PARTICLE_INTDECREASEPULS_ON", &T::PulseOn));
  f.push_back(Flag(">PARTICLE_COLLISIONTEST_ON", &T::CollisionTestOn));
  f.push_back(Int(">PARTICLE_CTESTMODE", &T::CollisionTestMode));
  f.push_back(Real(">PARTICLE_CREFLEXION", &T::Reflexion));
  f.push_back(Real(">PARTICLE_CREFLEXION_V", &T::ReflexionVariance));
  return f;
}

// Built on the first call and kept until the program ends, so the reference stays valid and no
// other file's static initialisation has to come first.
const BlockFieldTable& Fields() {
  static const BlockFieldTable table(MakeFields());
  return table;
}

constexpr const char* EndTag = ">END_OBJECT_PARTICLESYSTEM";

// Up to the end tag; an ">EOF" in its place is left for the project loop.
bool EndOfBlock(const std::string& tag, std::int64_t at) {
  if (tag == EndTag) return true;
  if (tag == ">EOF") {
    // Goes back to the start of the tag, so that the caller meets the ">EOF" again and ends the
    // file itself.
    DataFileSeek(at);
    return true;
  }
  return false;
}

}  // namespace

// A number outside 1..ParticleSystemCapacity writes nothing, not even the begin tag, so no empty
// frame gets into the file. The mode only matters for the object reference, which is numbered
// differently in a saved selection.
void WriteParticleSystemBlock(int mode, int system) {
  if (system < 1 || system > ParticleSystemCapacity) return;
  WriteTextLine(">BEGIN_OBJECT_PARTICLESYSTEM");
  Fields().Write({mode, system});
  WriteTextLine(EndTag);
  WriteTextLine(ParticleBlockSeparator);
}

// Expects the begin tag to be consumed already. The count is raised and the defaults are set
// before the first tag, because the table's readers store straight into the new system's slots.
void ReadParticleSystemBlock() {
  // Decided once, before the count changes. Even a dropped block is read through to its end tag,
  // so that the project loop resumes at the right line.
  const bool dropped = ParticleSystemCount >= ParticleSystemCapacity;
  std::size_t n = 0;
  if (!dropped) {
    ++ParticleSystemCount;
    n = std::size_t(ParticleSystemCount);
    InitParticleSystem(ParticleSystemCount);
  }
  for (;;) {
    // The position has to be taken before the tag is read, as it is where EndOfBlock returns to on
    // ">EOF".
    const std::int64_t at = DataFileTell();
    const std::string tag = ReadNextTag();
    if (EndOfBlock(tag, at)) return;
    // Must come before the table lookup: n is still 0 for a dropped block, and its values would
    // otherwise be stored in entry 0.
    if (dropped) continue;
    // The mode is a filler, since only the writing side of the table looks at it.
    if (Fields().Read(tag, {0, int(n)})) continue;
    // A tag the table does not know may open a block of another type. That block is skipped whole,
    // so that its inner lines are not taken for tags of this system; any other unknown tag is
    // ignored and the loop goes on.
    if (const BlockType type = BlockTypeOfLine(tag); type != BlockType::None) SkipTypedBlock(type);
  }
}

}  // namespace hv
