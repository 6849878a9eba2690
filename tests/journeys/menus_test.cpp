// What the menus reach: every editor and generator window of the main
// menu bar opens when the user picks its item and closes again by its close
// box, and every mode item puts the program into its mode.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/menu_bar.h"
#include "app/modes.h"
#include "core/scene.h"
#include "journey.h"
#include "platform/window.h"

namespace hv::test {
namespace {

using MenusJourney = Journey;

std::set<int> VisibleForms() {
  std::set<int> forms;
  // FormExists is asked first, so FormVisible is called just for numbers that have a form.
  for (int form = 1; form <= MaxFormNumber; ++form)
    if (FormExists(form) && FormVisible(form)) forms.insert(form);
  return forms;
}

// The item is a reference, so its number is read when a row is used. A copy would keep whatever
// the variable held while this table was being initialised.
struct WindowItem {
  const char* name;
  const std::int16_t& item;
};

// Each item opens a window of its own over the main window.
const WindowItem WindowItems[] = {
    {"render settings", MenuItemRenderSettings},
    {"light editor", MenuItemLightEditor},
    {"background editor", MenuItemBackgroundEditor},
    {"interface colours", MenuItemInterfaceColours},
    {"particle systems", MenuItemParticleSystems},
    {"material editor", MenuItemMaterialEditor},
    {"object properties", MenuItemObjectProperties},
    {"project information", MenuItemProjectInfo},
    {"options", MenuItemOptions},
    {"project browser", MenuItemProjectBrowser},
    {"NURBS patch", MenuItemNurbsPatch},
    {"landscape", MenuItemLandscape},
    {"3D text", MenuItemText3D},
    {"formula surface", MenuItemFormulaSurface},
    {"sphere", MenuItemSphere},
    {"torus", MenuItemTorus},
};

// Finds each item's window by comparing the visible forms before and after the pick: with {1, 4}
// before and {1, 4, 9} after, form 9 is the one opened. No table of expected form numbers is
// needed.
TEST_F(MenusJourney, EachEditorAndGeneratorItemOpensItsWindowAndItsCloseBoxClosesIt) {
  Run([&] {
    // The object editors need an object to work on.
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    // Taken once, after Create, and used for every row. Each window must therefore be gone before
    // the next item is picked, or it would count as opened by that item too.
    const std::set<int> before = VisibleForms();
    for (const WindowItem& row : WindowItems) {
      SCOPED_TRACE(row.name);
      ASSERT_TRUE(Menu(row.item)) << "the item is greyed or missing";
      std::set<int> opened;
      for (int form : VisibleForms())
        if (!before.count(form)) opened.insert(form);
      // Must be an ASSERT: the next line dereferences begin(), which an empty set does not allow.
      ASSERT_EQ(opened.size(), 1u) << "no window of its own opened";
      const int form = *opened.begin();
      EXPECT_FALSE(FormTitle(form).empty());
      SavePicture(form, std::string("menu-") + row.name);
      Act([form] { InjectClose(form); });
      // A closed form may be destroyed or merely hidden; either counts as closed.
      EXPECT_FALSE(FormExists(form) && FormVisible(form)) << "its close box left it open";
      // Compares the whole set, which also catches a close that hides another form or leaves a
      // second one behind.
      EXPECT_EQ(VisibleForms(), before);
    }
  });
}

// Like WindowItem, this refers to the menu number and reads it on use; `mode` is the value
// EditorMode must then have.
struct ModeItem {
  const char* name;
  const std::int16_t& item;
  int mode;
};

const ModeItem ModeItems[] = {
    {"camera", MenuItemCameraMode, ModeCamera},
    {"modelling", MenuItemModellingMode, ModeEditViews},
    {"scale", MenuItemScaleMode, ModeScaleTool},
    {"rotate", MenuItemRotateMode, ModeRotateTool},
    {"points and facets", MenuItemMeshEditMode, ModeMeshEdit},
    {"bones", MenuItemBoneMode, ModeBones},
    {"deformation", MenuItemDeformMode, ModeDeform},
    {"edit", MenuItemEditMode, ModeEditObjects},
};

// The modes follow one another in a single run with no reset between them, so each is entered from
// the one before it in the table. Changing the order of the rows changes which transitions are
// tried.
TEST_F(MenusJourney, EachModeItemPutsTheProgramIntoItsMode) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    for (const ModeItem& row : ModeItems) {
      SCOPED_TRACE(row.name);
      ASSERT_TRUE(Menu(row.item)) << "the item is greyed or missing";
      EXPECT_EQ(EditorMode, row.mode);
      SavePicture(MainWindow, std::string("mode-") + row.name);
    }
  });
}

// Here Run stands inside the loop, so each profile editor is entered in a run of its own and not
// from the other's mode.
TEST_F(MenusJourney, TheProfileItemsOpenTheProfileEditorInTheMainWindow) {
  for (const ModeItem& row : {ModeItem{"extrusion", MenuItemExtrudeProfile, ModeExtrudeProfile},
                              ModeItem{"lathe", MenuItemLatheProfile, ModeLatheProfile}}) {
    SCOPED_TRACE(row.name);
    Run([&] {
      ASSERT_TRUE(Menu(row.item)) << "the item is greyed or missing";
      EXPECT_EQ(EditorMode, row.mode);
      EXPECT_TRUE(InProfileEditor());
      SavePicture(MainWindow, std::string("profile-") + row.name);
    });
  }
}

}  // namespace
}  // namespace hv::test
