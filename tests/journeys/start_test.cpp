// The first minutes of a new user: the program starts into the edit mode
// with its default scene, a box made through its dialog joins the scene
// with one undo step, and Undo takes it away again.
#include <gtest/gtest.h>

#include "app/menu_bar.h"
#include "app/modes.h"
#include "core/scene.h"
#include "journey.h"
#include "persist/undo.h"

namespace hv::test {
namespace {

using StartJourney = Journey;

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
