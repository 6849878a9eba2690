// The particle-system block: a round trip of every value, defaults of a
// bare block, the 99-system limit, old files and the value ranges.
#include <gtest/gtest.h>

#include <string>

#include "persist/particle_block.h"
#include "persist/project_blocks.h"
#include "project_fixture.h"
#include "block_io.h"
#include "render/particles.h"

namespace hv::testing {
namespace {

// Runs the block writer and reader on byte strings, without a whole project file around them.
// Systems are numbered from 1, and a read adds its system behind ParticleSystemCount, so tests set
// that count to choose the slot that gets filled.
class ParticleBlockTest : public ProjectTest {
 public:
  void SetUp() override {
    ProjectTest::SetUp();
    // The reader treats some tags by file version, so a known one is set before each test and put
    // back after tests that change it.
    FileVersion = 12.01;
    // Loads the default name and description that a block without those tags receives.
    LoadParticleSystemTexts();
    ParticleSystemCount = 0;
  }
  void TearDown() override {
    FileVersion = 12.01;
    ParticleSystemCount = 0;
    ProjectTest::TearDown();
  }
  static std::string Write(int system) {
    return WrittenBy([system] { WriteParticleSystemBlock(1, system); });
  }
  // The returned text shows where the reader stopped: ">EOF" after a block made by Block, and
  // nothing after a block straight from the writer.
  static std::string Read(const std::string& bytes) { return ReadBy(bytes, [] { ReadParticleSystemBlock(); }); }
  // The ">EOF" behind the closing tags is a marker. A reader that stops too early or runs too far
  // returns something else.
  static std::string Block(std::initializer_list<std::string> lines) {
    std::string bytes = FileLines({">BEGIN_OBJECT_PARTICLESYSTEM"});
    for (const std::string& line : lines) bytes += line + "\n\r";
    return bytes + FileLines({">END_OBJECT_PARTICLESYSTEM", "===", ">EOF"});
  }
};

// Every stored value away from its default (flags on), in values the ten
// decimals keep.
void SetEveryValue(int system, int reference) {
  const std::size_t n = std::size_t(system);
  ParticleSystemRecord& r = ParticleSystemRecords[n];
  // Filled by position, so a change in the order of the record's fields changes what these numbers
  // mean. The colours 0.2, 0.6 and 0.8 are exactly 51, 153 and 204 of 255 and so survive being
  // stored as bytes.
  r = {0.2f, 0.6f, 0.8f, 0.5f, 0.125f, 0.625f, 2.5f, 0.25f, 40, 5, 4, 0, 1, 1, 1};
  ParticleSystemArrayTable& a = ParticleSystemArrays;
  a.Name[n] = "Sparks";
  a.Description[n] = "from the anvil";
  // The table holds object numbers in 16 bits, hence the cast.
  a.ReferenceObject[n] = std::int16_t(reference);
  a.EmissionCount[n] = 12;
  a.EmissionCountVariance[n] = 3;
  a.StartFrame[n] = 5;
  a.EndFrame[n] = 80;
  a.EmissionInterval[n] = 4;
  a.EmissionIntervalVariance[n] = 1;
  a.EmissionSpread[n] = 2;
  a.EmissionSpreadVariance[n] = 1;
  a.Lifetime[n] = 30;
  a.LifetimeVariance[n] = 6;
  a.RandomSeed[n] = 0.75;
  a.EllipsoidEmission[n] = 1;
  // Triples and pairs have different parts, so values read back in the wrong order do not compare
  // equal.
  a.EmissionExtent[n] = {1.5, 2.5, 3.5};
  a.DropOn[n] = 1;
  a.DropHeightRange[n] = {-10, 20};
  a.DropAngleRange[n] = {5, 45};
  a.VectorDistance[n] = 7.25;
  a.StartRotation[n] = {10, 20, 30};
  a.StartScale[n] = 1.5;
  a.StartScaleVariance[n] = 0.25;
  a.PlaceAlongVector[n] = 1;
  a.EmissionAxis[n] = 2;
  a.ConeAngle[n] = 15;
  a.Velocity[n] = 3.5;
  a.VelocityVariance[n] = 0.5;
  a.RotationSpeed[n] = {1, 2, 3};
  a.RotationSpeedVariance[n] = {0.5, 0.25, 0.125};
  a.AddObjectMovement[n] = 1;
  a.Acceleration[n] = 0.04;
  a.AccelerationVariance[n] = 0.01;
  a.AccelerationDirection[n] = 2;
  a.Friction[n] = 0.3;
  a.TurbulenceOn[n] = 1;
  a.TurbulenceStrength[n] = 0.5;
  a.WhirlwindOn[n] = 1;
  a.WhirlwindOrientation[n] = 1;
  a.WhirlwindInnerVelocity[n] = 20;
  a.WhirlwindInnerVelocityVariance[n] = 2;
  a.WhirlwindOuterVelocity[n] = 10;
  a.WhirlwindOuterVelocityVariance[n] = 1;
  a.IntensityDecreaseOn[n] = 1;
  a.IntensityDecrease[n] = 0.02;
  a.IntensityDecreaseVariance[n] = 0.005;
  a.PulseOn[n] = 1;
  a.CollisionTestOn[n] = 1;
  a.CollisionTestMode[n] = 1;
  a.Reflexion[n] = 0.8;
  a.ReflexionVariance[n] = 0.1;
}

TEST_F(ParticleBlockTest, EveryValueReadsBackAndWritesTheSameBytes) {
  const int emitter = AddTetra("emitter", 0);
  ParticleSystemCount = 1;
  SetEveryValue(1, emitter);
  const std::string written = Write(1);
  // Back to 0 so that the read fills slot 1 again and not slot 2.
  ParticleSystemCount = 0;
  EXPECT_EQ(Read(written), "");
  ASSERT_EQ(ParticleSystemCount, 1);
  // Writing the system again compares all stored values at once; the checks below name a few to
  // show that they landed in the right fields.
  EXPECT_EQ(Write(1), written);
  EXPECT_EQ(ParticleSystemArrays.ReferenceObject[1], emitter);
  EXPECT_EQ(ParticleSystemArrays.Name[1], "Sparks");
  EXPECT_DOUBLE_EQ(ParticleSystemArrays.Acceleration[1], 0.04);
  EXPECT_EQ(ParticleSystemRecords[1].GrowthOn, 1);
  EXPECT_NE(written.find(">PTLC\n\r51;153;204\n\r"), std::string::npos);
}

TEST_F(ParticleBlockTest, FlagsOffAreLeftOutButTheirValuesStay) {
  ParticleSystemCount = 1;
  InitParticleSystem(1);
  const std::string written = Write(1);
  EXPECT_EQ(written.find(">PARTICLE_TURBULENCE_ON"), std::string::npos);
  EXPECT_NE(written.find(">PARTICLE_TURBULENCE_STRENGTH\n\r0.25\n\r"), std::string::npos);
  // 0.5 * 255 = 127.5 is a tie and goes to the even 128; 0.25 * 255 = 63.75 rounds to 64. Blue
  // keeps its default of 1, written as 255.
  ParticleSystemRecords[1].Red = 0.5f;
  ParticleSystemRecords[1].Green = 0.25f;
  EXPECT_NE(Write(1).find(">PTLC\n\r128;64;255\n\r"), std::string::npos);  // halves to even
}

TEST_F(ParticleBlockTest, ABareBlockAddsASystemWithItsDefaults) {
  // With two systems present the new one is number 3, and its default name ends in that number.
  ParticleSystemCount = 2;
  EXPECT_EQ(Read(Block({})), ">EOF");
  ASSERT_EQ(ParticleSystemCount, 3);
  EXPECT_EQ(ParticleSystemArrays.Name[3], ParticleSystemNameText + "3");
  // Without this check a name text that failed to load would go unnoticed, since the comparison
  // above would still hold with a bare "3".
  EXPECT_FALSE(ParticleSystemNameText.empty());
  EXPECT_EQ(ParticleSystemArrays.Description[3], ParticleSystemDescriptionText);
  EXPECT_EQ(ParticleSystemRecords[3].On, 1);
  EXPECT_EQ(ParticleSystemArrays.EmissionAxis[3], 4);
  EXPECT_EQ(ParticleSystemArrays.EndFrame[3], 9999);
  EXPECT_DOUBLE_EQ(ParticleSystemArrays.DropHeightRange[3][0], -99999);
  EXPECT_DOUBLE_EQ(ParticleSystemArrays.WhirlwindOuterVelocity[3], 15);
}

TEST_F(ParticleBlockTest, TheHundredthSystemIsPassedOverWhole) {
  // Sets just the count, so that the first read takes slot 99, the last one. The second block must
  // be read to its end, yet change neither the count nor slot 99: the emission count stays 7 and
  // does not become 9.
  ParticleSystemCount = 98;
  EXPECT_EQ(Read(Block({">PARTICLESYSTEM_NAME", "last", ">PARTICLE_NO", "7"})), ">EOF");
  EXPECT_EQ(ParticleSystemCount, 99);
  EXPECT_EQ(ParticleSystemArrays.Name[99], "last");
  EXPECT_EQ(Read(Block({">PARTICLESYSTEM_NAME", "one too many", ">PARTICLE_NO", "9"})), ">EOF");
  EXPECT_EQ(ParticleSystemCount, 99);
  EXPECT_EQ(ParticleSystemArrays.Name[99], "last");
  EXPECT_EQ(ParticleSystemArrays.EmissionCount[99], 7);
}

TEST_F(ParticleBlockTest, ValuesFromOlderOrDamagedFiles) {
  struct Case {
    const char* name;
    double version;
    // The list refers to strings that live as long as the cases array, so a Case copied out of
    // this test would be left pointing at nothing.
    std::initializer_list<std::string> lines;
    std::function<void()> check;
  };
  // Before 11.04 the largest part of the extent also becomes the vector distance: 10;40;20 gives
  // 40. With 3;7;5 that would be 7, but a following ">PTL_VDIST" of 2 replaces it.
  const Case cases[] = {
      {"start frame 0 and below", 12.01, {">PARTICLE_STARTFRAME", "0"},
       [] { EXPECT_EQ(ParticleSystemArrays.StartFrame[1], 1); }},
      {"extent sets the vector distance before 11.04", 11.03, {">PARTICLE_GENPOSITION", "10;40;20"},
       [] { EXPECT_DOUBLE_EQ(ParticleSystemArrays.VectorDistance[1], 40); }},
      {"a later vector distance wins", 11.0, {">PARTICLE_GENPOSITION", "3;7;5", ">PTL_VDIST", "2"},
       [] { EXPECT_DOUBLE_EQ(ParticleSystemArrays.VectorDistance[1], 2); }},
      {"not from 11.04 on", 12.0, {">PARTICLE_GENPOSITION", "3;7;5"},
       [] { EXPECT_DOUBLE_EQ(ParticleSystemArrays.VectorDistance[1], 0); }},
      {"colour back from bytes", 12.01, {">PTLC", "255;51;0"},
       [] {
         EXPECT_FLOAT_EQ(ParticleSystemRecords[1].Red, 1.0f);
         EXPECT_FLOAT_EQ(ParticleSystemRecords[1].Green, 0.2f);
         EXPECT_FLOAT_EQ(ParticleSystemRecords[1].Blue, 0.0f);
       }},
      {"an unknown tag with two value lines", 12.01, {">PARTICLE_LATER", "1", "2", ">PARTICLE_NO", "5"},
       [] { EXPECT_EQ(ParticleSystemArrays.EmissionCount[1], 5); }},
      {"ranges that index tables", 12.01,
       {">PARTICLE_VVECTORAXIS", "9", ">PTLR", "0", ">PTLC", "300;-4;128", ">PARTICLE_NO", "-3",
        ">PARTICLE_GENOVERNFRAME", "-2"},
       [] {
         // Values are pulled to the nearest end of their range: axis 9 becomes 5, sprite size 0
         // becomes 1, and the colour bytes 300 and -4 become 255 and 0, thus 1.0 and 0.0. Negative
         // counts become 0.
         EXPECT_EQ(ParticleSystemArrays.EmissionAxis[1], 5);
         EXPECT_EQ(ParticleSystemRecords[1].SpriteSize, 1);
         EXPECT_FLOAT_EQ(ParticleSystemRecords[1].Red, 1.0f);
         EXPECT_FLOAT_EQ(ParticleSystemRecords[1].Green, 0.0f);
         EXPECT_EQ(ParticleSystemArrays.EmissionCount[1], 0);
         EXPECT_EQ(ParticleSystemArrays.EmissionSpread[1], 0);
       }},
      {"a block cut short by the end of the file", 12.01, {">PARTICLE_NO", "4", ">EOF"},
       [] { EXPECT_EQ(ParticleSystemArrays.EmissionCount[1], 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from no systems, so its block lands in slot 1, where the checks look. The
    // version must be set before the read.
    ParticleSystemCount = 0;
    FileVersion = c.version;
    // The returned text is not compared here, because the cut-short case meets its own ">EOF"
    // before the end tags that Block adds.
    Read(Block(c.lines));
    ASSERT_EQ(ParticleSystemCount, 1);
    c.check();
  }
}

TEST_F(ParticleBlockTest, AMergedReferenceFollowsTheMergedObjects) {
  // 0 makes the read a merge and 255 returns to replacing the scene. Objects from the file go
  // behind those already present, so reference 2 becomes the old count plus 2: with 5 objects in
  // the scene, 7. The file's object count of 3 keeps reference 2 within the file.
  ReplaceScene = 0;
  MergeOldObjectCount = ObjectCount;
  FileObjectCount = 3;
  Read(Block({">PARTICLE_REFOBJECT", "2"}));
  ReplaceScene = 255;
  EXPECT_EQ(ParticleSystemArrays.ReferenceObject[1], MergeOldObjectCount + 2);
}

}  // namespace
}  // namespace hv::testing
