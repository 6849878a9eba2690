// The object properties and particle systems dialogs and the object picker
// in their hosts: the fields show the stored values with the enabling of the
// object's kind, entered values come back clamped with their partners,
// and closing unchanged keeps the undo count and the changed flag.
#include <gtest/gtest.h>

#include <string>

#include "../../app/frame_support.h"
#include "ui/dialog_hosts.h"
#include "core/particle_systems.h"
#include "core/scene.h"
#include "core/tree_rows.h"
#include "editors/object/object_picker.h"
#include "editors/object/object_properties.h"
#include "editors/particles/particle_dialog.h"
#include "environment/lights.h"
#include "persist/undo.h"
#include "platform/controls.h"
#include "platform/testing.h"
#include "render/particles.h"
#include "scenetree/hierarchy.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/hierarchy_input.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"

namespace hv {
namespace {

// Runs both dialogs inside their host windows and looks at them as a user would, through the
// gadgets on screen. A test fills the global object and particle arrays, opens a dialog with
// WithDialogIn, and its body runs while the dialog is open; stored records and undo steps are
// checked after it closes. GadgetOf turns a command number into a gadget id, and the other readers
// index the gadget arrays with that id. Since all this state is global, set-up and tear-down both
// reset the scene.
class ObjectDialogsTest : public test::FrameTest {
 protected:
  // The last system and the two page numbers outlive a dialog, so they get fixed values here;
  // otherwise a test would open on the page an earlier test had left.
  void SetUp() override {
    FrameTest::SetUp();
    test::ResetUndoAndScene();
    ParticleDialogLastSystem = 0;
    ParticleDialogPage = 0;
    PropertiesDialogPage = 1;
    // Start-up gives the work slot its defaults.
    InitialiseParticleSystems();
  }
  // The hook goes first because a test may have set it to a lambda that captures its locals by
  // reference, and those are gone by now.
  void TearDown() override {
    DialogLoopPassHook = nullptr;
    test::ResetUndoAndScene();
    FrameTest::TearDown();
  }
  // Appends an object of the kind as a top-level row.
  static int AddObject(const std::string& name, int kind) {
    // Objects are numbered from 1, so the raised count is also the new object's index.
    // AppendHierarchyRow takes no argument, which is why the count, name, kind and record are
    // filled in before it is called.
    const int n = ++ObjectCount;
    ObjectName[std::size_t(n)] = name;
    ObjectKind[std::size_t(n)] = std::int16_t(kind);
    ObjectRecords[std::size_t(n)] = ObjectRecord{};
    ObjectShownInGroup[std::size_t(n)][std::size_t(CurrentObjectGroup)] = 1;
    AppendHierarchyRow();
    return n;
  }
  // Matches the window as well as the command, because a command number identifies a gadget only
  // within its host. Registry rows start at 1, and 0 is returned when nothing matches.
  static int GadgetOf(int host, int command) {
    for (int row = 1; row <= GadgetCount; ++row)
      if (GadgetRegistry[row][RegistryWindow] == host && GadgetRegistry[row][RegistryCommand] == command)
        return GadgetRegistry[row][RegistryId];
    return 0;
  }
  static std::string Shown(int command) {
    const int id = GadgetOf(DialogHostWindow, command);
    return id != 0 ? GadgetValueText[id] : "<none>";
  }
  // The command must have a gadget on the open page: without one the lookup gives 0 and the answer
  // comes from entry 0. The same holds for Enabled.
  static bool Checked(int command) { return GadgetChecked[GadgetOf(DialogHostWindow, command)] == 1; }
  static bool Enabled(int command) { return GadgetEnabled[GadgetOf(DialogHostWindow, command)] != 0; }
};

TEST_F(ObjectDialogsTest, PropertiesFollowTheObjectChosenInTheBoxAndRecordOneUndoStep) {
  const int mesh = AddObject("mesh", KindMesh);
  const int marker = AddObject("marker", KindMesh);
  ObjectRecords[std::size_t(marker)].IsNullObject = 1;
  ObjectRecords[std::size_t(mesh)].SubdivisionRenderLevel = 2;
  // The dialog opens on this object, the null one; the mesh is chosen later through the box.
  DialogTargetObject = marker;
  const int undoBefore = UndoCount;
  test::WithDialogIn(DialogHostWindow, ShowObjectPropertiesDialog, [&] {
    EXPECT_EQ(DialogObject, marker);
    EXPECT_NE(HierarchyBoxFrames[2], 0u);
    EXPECT_TRUE(Checked(PropertiesHideInRender)) << "a null object shows hide-in-render checked";
    EXPECT_FALSE(Enabled(PropertiesHideInRender));
    HandlePropertiesCommand(PropertiesTabSubdivision);
    EXPECT_EQ(PropertiesDialogPage, 4);
    EXPECT_FALSE(Enabled(PropertiesRenderLevel));
    EXPECT_EQ(Shown(PropertiesRenderLevel), "0");
    // The box is addressed by list position and not by object number, hence the conversion.
    SelectObjectInPropertiesDialog(ListPositionOfObject(mesh));
    EXPECT_TRUE(Enabled(PropertiesRenderLevel));
    EXPECT_EQ(Shown(PropertiesRenderLevel), "2");
    // An entry is played in two steps: the number goes into GadgetResultNumber, then the field's
    // command is handled. Here 9 is above the highest level and is held to 5.
    GadgetResultNumber = 9;
    HandlePropertiesCommand(PropertiesRenderLevel);
    EXPECT_EQ(Shown(PropertiesRenderLevel), "5");
  });
  EXPECT_EQ(ObjectRecords[std::size_t(mesh)].SubdivisionRenderLevel, 5);
  // Changing the page and choosing another object add no step of their own; the edited level
  // accounts for the single one.
  EXPECT_EQ(UndoCount, undoBefore + 1);
  EXPECT_EQ(HierarchyBoxFrames[2], 0u) << "the box goes with the dialog";
  EXPECT_EQ(PropertiesDialogPage, 4) << "kept for the next opening";
}

TEST_F(ObjectDialogsTest, ClosingEitherDialogUnchangedKeepsTheUndoCountAndTheChangedFlag) {
  AddObject("mesh", KindMesh);
  InitParticleSystem(1);
  // A system without a mesh as its reference is switched off at opening, and with no system at all
  // the dialog adds one. Either would alter the scene, so one complete system is prepared.
  ParticleSystemArrays.ReferenceObject[1] = 1;
  ParticleSystemCount = 1;
  for (void (*show)() : {&ShowObjectPropertiesDialog, &ShowParticleSystemsDialog}) {
    // Both values are needed: starting from 0 catches a dialog that sets the flag, starting from
    // 0xFF one that clears it.
    for (std::uint8_t before : {std::uint8_t(0), std::uint8_t(0xFF)}) {
      SceneModified = before;
      const int undoBefore = UndoCount;
      test::WithDialogIn(DialogHostWindow, show, [] {});
      EXPECT_EQ(UndoCount, undoBefore);
      EXPECT_EQ(SceneModified, before);
    }
  }
}

TEST_F(ObjectDialogsTest, ParticleDialogShowsTheSystemAndItsPartnersAsStored) {
  // No system exists yet, so opening adds the first one. That addition and the edits below end up
  // in one undo step.
  const int undoBefore = UndoCount;
  test::WithDialogIn(DialogHostWindow, ShowParticleSystemsDialog, [] {
    const WindowId list = FindControl(DialogHostWindow, "d13h1listbox");
    ASSERT_NE(list, 0u);
    ASSERT_EQ(ItemCount(list), 1);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(ItemText(list, 0).rfind("off - ", 0), 0u) << ItemText(list, 0);
    EXPECT_EQ(Shown(ParticleEmitCount), "1");
    const WindowId axis = FindControl(DialogHostWindow, "d13h128Combo");
    ASSERT_NE(axis, 0u);
    EXPECT_EQ(ItemText(axis, SelectedIndex(axis)), "-Y");
    // Velocity goes first because its variance is held below it: with 10 stored, 9.9 is accepted.
    // Lowering the velocity to 5 then pulls the variance down to 4.9, one step of 0.1 under it.
    GadgetResultNumber = 10;
    HandleParticleDialogCommand(152);
    GadgetResultNumber = 9.9;
    HandleParticleDialogCommand(155);
    GadgetResultNumber = 5;
    HandleParticleDialogCommand(152);
    EXPECT_EQ(Shown(155), "4.9");
    HandleParticleDialogCommand(ParticleTabMotion);
    EXPECT_EQ(FindControl(DialogHostWindow, "d13h128Combo"), 0u) << "page 0's list goes with it";
    EXPECT_NE(FindControl(DialogHostWindow, "d13h109Combo"), 0u);
    EXPECT_EQ(Shown(126), "15.0") << "the whirlwind speed of the system";
  });
  EXPECT_EQ(ParticleSystemCount, 1);
  EXPECT_EQ(UndoCount, undoBefore + 1);
  EXPECT_EQ(ParticleDialogPage, 1);
}

TEST_F(ObjectDialogsTest, ThePickerReturnsNothingWhenClosedAndOffersOnlyMeshesToTheParticles) {
  const int mesh = AddObject("mesh", KindMesh);
  const int lamp = AddObject("lamp", KindLight);
  LightMode[std::size_t(lamp)] = 2;
  // The first argument decides which objects are offered: 46 takes the mesh and refuses the lamp,
  // 53 takes the lamp, and 99 refuses even the mesh.
  EXPECT_TRUE(PickerOffersObject(46, mesh));
  EXPECT_FALSE(PickerOffersObject(46, lamp));
  EXPECT_TRUE(PickerOffersObject(53, lamp));
  EXPECT_FALSE(PickerOffersObject(99, mesh));
  EXPECT_FALSE(HandlePickerCommand(PickerAcceptCommand));
  EXPECT_TRUE(HandlePickerCommand(7));
  // Chosen, then closed by the close box: nothing is returned.
  CurrentDialogId = ParticleDialogId;
  int passes = 0;
  DialogLoopPassHook = [&](int host) {
    // The hook is told which host is looping, and passes of another host must not be counted or
    // closed.
    if (host != NestedDialogHostWindow) return;
    if (++passes == 1) {
      EXPECT_NE(HierarchyBoxFrames[4], 0u);
      PickerChoice = mesh;
      InjectClose(NestedDialogHostWindow);
    }
    // Ends the loop by force if the injected close has no effect, so the test cannot hang.
    if (passes > 100) CloseForm(NestedDialogHostWindow);
  };
  PickObjectInHierarchyWindow();
  DialogLoopPassHook = nullptr;
  CurrentDialogId = 0;
  // Without this check the two below could also hold if the picker had never opened.
  EXPECT_GE(passes, 1) << "the picker ran its loop";
  EXPECT_EQ(PickerChoice, 0);
  EXPECT_EQ(HierarchyBoxFrames[4], 0u);
}

TEST_F(ObjectDialogsTest, AHideIconClearedInTheDialogsBoxShowsInItsCheckBox) {
  const int mesh = AddObject("mesh", KindMesh);
  ObjectRecords[std::size_t(mesh)].HiddenInViewportRender = 1;
  DialogTargetObject = mesh;
  test::WithDialogIn(DialogHostWindow, ShowObjectPropertiesDialog, [&] {
    EXPECT_TRUE(Checked(PropertiesHideInViewports));
    const DrawnRow& row = ObjectTreeRows[2][0];
    // The click position is worked out from this row, so the test stops if it belongs to another
    // object.
    ASSERT_EQ(row.RowObject, mesh);
    const int pitch = HierarchyRowPitch();
    // The icon is 16 high and centred in the row: a pitch of 20 puts it 2 below the row's top, and
    // a pitch of 16 or less puts it at the top.
    const int top = row.RowTop + (pitch > 16 ? (pitch - 16) / 2 : 0);
    // Aims a little inside the icon, which starts one character width after the name. The hit must
    // clear the stored flag and also refresh the check box of the open dialog.
    EXPECT_TRUE(HitRowHideIcon(2, row.NameEnd + UiCharWidth + 2, top + 3));
    EXPECT_FALSE(Checked(PropertiesHideInViewports));
  });
  EXPECT_EQ(ObjectRecords[std::size_t(mesh)].HiddenInViewportRender, 0);
}

}  // namespace
}  // namespace hv
