// What the generators ask of the program: the formula surface's "Fit to
// the views" scales the new surface into the views (the hook was left
// unset, so the switch did nothing), and the views show it fitted at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/scene.h"
#include "frame_support.h"
#include "generators/formula.h"
#include "generators/hooks.h"

namespace hv {
namespace {

class GeneratorHooksTest : public test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    test::ResetUndoAndScene();
    ClearFormula();
    FormulaDegrees = 0;
    FormulaXCount = FormulaZCount = 5;
    FormulaStart = 0;
    FormulaStep = 1;
  }
  void TearDown() override {
    FormulaFitToWindow = 0;
    test::ResetUndoAndScene();
    FrameTest::TearDown();
  }
  // The widest extent of object n along x, y or z, and whether y == x at
  // every point (the plane the formula "x" draws).
  static double Extent(int n, bool* planeKept) {
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    *planeKept = true;
    for (std::int32_t p = ObjectFirstPoint[n]; p <= ObjectLastPoint[n]; ++p) {
      const double v[3] = {PointX[p], PointY[p], PointZ[p]};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
      if (std::fabs(PointY[p] - PointX[p]) > 1e-6 * std::max(1.0, std::fabs(PointX[p]))) *planeKept = false;
    }
    return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  }
};

TEST_F(GeneratorHooksTest, FitToTheViewsScalesTheNewSurfaceAndKeepsItsShape) {
  ASSERT_NE(GeneratorsHookTable.fitObjectsToWindow, nullptr);
  double extents[2] = {0, 0};
  for (const int fit : {0, 1}) {
    test::ResetUndoAndScene();
    ClearFormula();
    AppendFormulaKey(FormulaKeyX);
    FormulaFitToWindow = std::int16_t(fit);
    BuildFormulaSurface();
    ASSERT_EQ(ObjectCount, 1) << fit;
    bool plane = false;
    extents[fit] = Extent(1, &plane);
    EXPECT_TRUE(plane) << fit;
    // The views draw the shown points and the keys start from frame 0: both
    // hold the fitted surface at once, not the unfitted one.
    for (std::int32_t p = ObjectFirstPoint[1]; p <= ObjectLastPoint[1]; ++p) {
      EXPECT_EQ(PointDisplayX[p], PointX[p]) << fit << " point " << p;
      EXPECT_EQ(PointDisplayY[p], PointY[p]) << fit << " point " << p;
      EXPECT_EQ(PointFrame0Z[p], PointZ[p]) << fit << " point " << p;
    }
  }
  EXPECT_DOUBLE_EQ(extents[0], 4);  // five points one unit apart
  EXPECT_GT(extents[1], 10 * extents[0]);
}

}  // namespace
}  // namespace hv
