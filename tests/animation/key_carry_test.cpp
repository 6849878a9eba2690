// An edit that carries its move, turn or scale into the later keys of the
// object's tracks.
#include <gtest/gtest.h>

#include <cmath>

#include "anim_fixture.h"
#include "animation/keys.h"
#include "core/maths.h"

namespace hv::testing {
namespace {

// Edits an object at frame 10 and checks what reaches its key at frame 20. SetUp stores both keys
// and returns the object to its frame 10 pose. Each test then fills the KeyCarry globals, whose
// flag bits match the track mask, before SetKeysAtCurrentFrame applies them.
class KeyCarryTest : public AnimTest {
 public:
  void SetUp() override {
    AnimTest::SetUp();
    cube_ = Cube("cube", 0, 10);
    // Keys at frames 10 and 20, the object 100 further along x at 20.
    KeyAt(10, 0);
    KeyAt(20, 100);
    // Takes the 100 back so the axis frame agrees with the key at 10 again.
    MoveFrame(cube_, {-100, 0, 0});
    CurrentFrame = 10;
  }
  void TearDown() override {
    KeyCarryFlags = 0;
    KeyCarryMove = {};
    KeyCarryScale = {1, 1, 1};
    CurrentMatrix = LoadedMatrix{};
    AnimTest::TearDown();
  }
  void KeyAt(int frame, double dx) {
    CurrentFrame = frame;
    MoveFrame(cube_, {dx, 0, 0});
    SetKeysAtCurrentFrame(cube_, 7, true);
  }
  Coords3 Position(int key) const {
    return {KeyPosition(0, cube_ - 1, key), KeyPosition(1, cube_ - 1, key), KeyPosition(2, cube_ - 1, key)};
  }
  int cube_ = 0;
};

TEST_F(KeyCarryTest, AMoveWithTheCarryBitMovesEveryLaterPositionKey) {
  const Coords3 before = Position(2);
  MoveFrame(cube_, {0, 7, 0});
  KeyCarryFlags = 1;
  // The carried move is passed separately and has to equal the move just made to the axis frame.
  KeyCarryMove = {0, 7, 0};
  SetKeysAtCurrentFrame(cube_, 1, true);
  ExpectNear(Position(2), {before[0], before[1] + 7, before[2]}, 1e-9, "later key");
  KeyCarryFlags = 0;
  MoveFrame(cube_, {0, 3, 0});
  SetKeysAtCurrentFrame(cube_, 1, true);
  ExpectNear(Position(2), {before[0], before[1] + 7, before[2]}, 1e-9, "without the bit the later key stays");
}

TEST_F(KeyCarryTest, AScaleWithTheCarryBitMultipliesTheLaterScaleKeys) {
  const double later = KeyScale(0, cube_ - 1, 2);
  KeyCarryFlags = 4;
  KeyCarryScale = {2, 1, 0.5};
  SetKeysAtCurrentFrame(cube_, 4, true);
  EXPECT_NEAR(KeyScale(0, cube_ - 1, 2), 2 * later, 1e-9);
  // The axis frame itself was not scaled, so key 1 keeps the old size and serves as the reference.
  EXPECT_NEAR(KeyScale(2, cube_ - 1, 2), 0.5 * KeyScale(2, cube_ - 1, 1), 1e-9);
}

TEST_F(KeyCarryTest, ATurnWithTheCarryBitTurnsTheLaterKeysAboutThePivot) {
  // A quarter turn about +z through the origin: (x, y) -> (-y, x).
  CurrentMatrix = LoadedMatrix{0, 1, 0, -1, 0, 0, 0, 0, 1};
  KeyCarryPivot = {0, 0, 0};
  const Coords3 later = Position(2);
  const double rowX = KeyRotationFrame(0, 0, cube_ - 1, 2);
  KeyCarryFlags = 2;
  SetKeysAtCurrentFrame(cube_, 2, true);
  // Only the rotation track is keyed, yet the later position moves too, because its origin circles
  // the pivot: (105, 5, 5) would become (-5, 105, 5).
  ExpectNear(Position(2), {-later[1], later[0], later[2]}, 1e-9, "the later position key");
  EXPECT_NEAR(KeyRotationFrame(1, 0, cube_ - 1, 2), rowX, 1e-9) << "its X row turned onto +y";
}

}  // namespace
}  // namespace hv::testing
