// The first minutes of a new user: the program starts into the edit mode
// with its default scene, whose background takes part in renders while
// its marker stays out of the views; a box made through its dialog joins
// the scene with one undo step, and Undo takes it away again.
#include <gtest/gtest.h>

#include <vector>

#include "app/menu_bar.h"
#include "app/modes.h"
#include "core/hooks.h"
#include "core/scene.h"
#include "environment/lights.h"
#include "journey.h"
#include "persist/undo.h"

namespace hv::test {
namespace {

using StartJourney = Journey;

// The background's place in the current group is its part in renders (the
// sky); its marker cube is never drawn in a view, nor picked there.
TEST_F(StartJourney, ANewScenesSkyTakesPartInRendersWhileTheFrontViewShowsAndPicksNoBackgroundCube) {
  Run([&] {
    const int background = BackgroundObject;
    ASSERT_GT(background, 0);
    auto shown = [=]() -> std::uint8_t& { return ObjectShownInGroup[background][CurrentObjectGroup]; };
    EXPECT_EQ(shown(), 1) << "a new scene renders without its sky";

    const int front = ViewOfKind(1);
    ASSERT_NE(front, 0);
    const PointI at = AxisViewPixel(front, ObjectCentre[background][0], ObjectCentre[background][1],
                                    ObjectCentre[background][2]);
    // The square the 30-unit cube would cover, with a margin.
    const int reach = int(ViewScale * 30) + 4;
    auto square = [&] {
      std::vector<Colour> pixels;
      for (int y = at.y - reach; y <= at.y + reach; ++y)
        for (int x = at.x - reach; x <= at.x + reach; ++x) pixels.push_back(Pixel(View(front), x, y));
      return pixels;
    };
    const std::vector<Colour> withBackground = square();
    Act([&] {
      shown() = 0;
      CallSetAllViewportRedrawFlags(true);
      CallRedrawAllViewports();
    });
    EXPECT_EQ(square(), withBackground) << "the background's cube is drawn in the front view";
    Act([&] {
      shown() = 1;
      CallSetAllViewportRedrawFlags(true);
      CallRedrawAllViewports();
    });

    Click(View(front), at.x, at.y);
    EXPECT_EQ(ObjectSelectedInGroup[background][CurrentObjectGroup], 0) << "a click picked the background";
    EXPECT_NE(GroupActiveObject[CurrentObjectGroup], background);
  });
}

TEST_F(StartJourney, ABoxMadeThroughItsDialogJoinsTheSceneAndUndoTakesItAway) {
  Run([&] {
    EXPECT_EQ(EditorMode, 1);
    const int before = ObjectCount;
    const int stepsBefore = UndoCount;
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create")) << "no Create button in the box dialog";
    EXPECT_EQ(ObjectCount, before + 1);
    EXPECT_EQ(UndoCount, stepsBefore + 1);
    SavePicture(MainWindow, "box-made");
    ASSERT_TRUE(Menu(MenuItemUndo));
    EXPECT_EQ(ObjectCount, before);
  });
}

}  // namespace
}  // namespace hv::test
