// Materials as a user meets them: layers given in the material editor,
// picked by their squares in the scene tree, blended with the editor's
// layer row, shared between objects with its reference button, and objects
// of two materials exported for another program, each checked by what the
// scene, the undo list and the other program's reader then hold.
#include <gtest/gtest.h>

#include <assimp/cimport.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "editors/material/material_editor.h"
#include "app/menu_bar.h"
#include "core/scene.h"
#include "core/selection.h"
#include "journey.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/file_commands.h"
#include "persist/undo.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/row_decorations.h"
#include "scenetree/side_panel_box.h"
#include "ui/gadget_host.h"
#include "ui/fields.h"
#include "ui/gadgets.h"

namespace hv::test {
namespace {

class MaterialsJourney : public Journey {
 protected:
  // Makes a primitive through its menu item and its Create button: the new
  // object's number.
  int CreateFromMenu(int menuItem) {
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and do not compile
    // in a function that returns int. After a failed step the method still hands back a number,
    // then that of whatever object was last before.
    EXPECT_TRUE(Menu(menuItem));
    EXPECT_TRUE(ClickGadget("Create"));
    // A new object goes to the end and objects count from 1, so the count is also its number.
    return ObjectCount;
  }
};

// The drawn row of the object (its object row) in box `box`.
bool RowOf(int box, int object, DrawnRow& row) {
  // HierarchyLastRow holds the last row's index and not a row count, hence the <=; a negative
  // value ends the search at once.
  for (int s = 0; s <= HierarchyLastRow[std::size_t(box)]; ++s) {
    const DrawnRow& r = ObjectTreeRows[std::size_t(box)][std::size_t(s)];
    // An object's group rows carry the same RowObject with a RowGroup above 0, so without the
    // second test a group's row could be taken for the object's.
    if (r.RowObject == object && r.RowGroup == 0) {
      // The caller gets a copy, which does not follow the tree when rows move later. When no row
      // matches, `row` keeps what it held.
      row = r;
      return true;
    }
  }
  return false;
}

// The middle of the name, half a text line below the row's top: a name from 40 to 100 in a row at
// 20, with a line height of 16, gives (70, 28).
PointI NameOf(const DrawnRow& row) { return {(row.NameLeft + row.NameEnd) / 2, row.RowTop + UiLineHeight / 2}; }
// Here k counts layers from 1, as PickedLayerIndex does, while GetMaterialLayerEntry counts from
// 0. The 7 pixels move the point off the icon's corner into its square.
PointI LayerSquare(const DrawnRow& row, int k) { return {MaterialIconLeft(row, k) + 7, MaterialIconTop(row) + 7}; }

// Whether the gadget of the command, the last made, can be clicked.
bool Enabled(int command) {
  // Registry rows count from 1. The search runs backwards so that the latest gadget made for the
  // command is the one that answers.
  for (int row = GadgetCount; row >= 1; --row) {
    const int id = GadgetRegistry[std::size_t(row)][RegistryId];
    // The range test has to come before GadgetInUse is indexed with the id. A row whose gadget is
    // gone is passed over, and an older one may still answer.
    if (GadgetRegistry[std::size_t(row)][RegistryCommand] == command && GadgetIdInRange(id) && GadgetInUse[std::size_t(id)])
      return GadgetEnabled[std::size_t(id)] != 0;
  }
  // A missing gadget reads the same as a greyed one, so a false result does not tell which of the
  // two it was.
  return false;
}

TEST_F(MaterialsJourney, AMaterialSquareClickedInTheTreePicksItsLayerAndADoubleClickOpensTheEditorOnIt) {
  Run([&] {
    const int box = CreateFromMenu(MenuItemBox);
    // The box takes the first material as its layer in the editor.
    ASSERT_TRUE(Menu(MenuItemMaterialEditor));
    ASSERT_EQ(CurrentDialogId, MaterialEditorDialogId);
    ASSERT_TRUE(ClickGadget("Assign to object"));
    ASSERT_TRUE(ClickGadget("OK"));
    ASSERT_EQ(MaterialLayerCount(ObjectMaterialLayers[box][0]), 1);
    const int material = GetMaterialLayerEntry(ObjectMaterialLayers[box][0], 0).Material;

    DrawnRow row{};
    ASSERT_TRUE(RowOf(1, box, row)) << "the box has no row in the tree";
    // Counted after the editor has closed, so that the assignment's own step is not taken for the
    // pick's.
    const int steps = UndoCount;
    // Square 1 belongs to layer entry 0, whose material was read above.
    const PointI square = LayerSquare(row, 1);
    Click(AusBoxFrame, square.x, square.y);
    SavePicture(MainWindow, "layer-square-picked");
    EXPECT_EQ(PickedLayerObject, box) << "the click on the layer's square picked nothing";
    EXPECT_EQ(PickedLayerIndex, 1);
    EXPECT_EQ(PickedLayerMaterial, material);
    EXPECT_EQ(UndoCount, steps + 1) << "the pick is no step of the undo list";

    // Uses the point worked out before the first click, so it relies on the pick leaving the row
    // where it was.
    DoubleClick(AusBoxFrame, square.x, square.y);
    ASSERT_EQ(CurrentDialogId, MaterialEditorDialogId) << "the double click did not open the material editor";
    EXPECT_EQ(DialogObject, box);
    EXPECT_EQ(CurrentMaterial, material);
    EXPECT_TRUE(Enabled(MeLayerOn)) << "the editor does not offer the picked layer's switch";
    SavePicture(DialogHostWindow, "editor-on-picked-layer");
    ASSERT_TRUE(ClickGadget("OK"));
  });
}

// Works on two layers of the same material: the second is changed, and the first shows whether a
// change spills over to its neighbour.
TEST_F(MaterialsJourney, TheEditorsLayerRowSetsAPickedLayersAlphaAndSwitchesItOffAsOneUndoStep) {
  Run([&] {
    const int box = CreateFromMenu(MenuItemBox);
    ASSERT_TRUE(Menu(MenuItemMaterialEditor));
    ASSERT_TRUE(ClickGadget("Assign to object"));
    ASSERT_TRUE(ClickGadget("Assign to object"));
    ASSERT_EQ(MaterialLayerCount(ObjectMaterialLayers[box][0]), 2);
    // The layer just assigned is the picked one: the row offers it.
    ASSERT_TRUE(Enabled(MeLayerAlphaField)) << "no alpha field for the picked layer";
    EXPECT_EQ(PickedLayerIndex, 2);
    // Taken while the dialog is open and compared after OK, so the alpha and the switch together
    // must add exactly one step.
    const int steps = UndoCount;
    ASSERT_TRUE(ClickGadgetOfCommand(MeLayerAlphaField));
    Type("1.5");
    Key(VkReturn);
    // A copy of the entry as it stands now; after the switch below, the entry has to be read
    // again. Entry 1 is the layer that PickedLayerIndex calls 2.
    const MaterialLayerEntry blended = GetMaterialLayerEntry(ObjectMaterialLayers[box][0], 1);
    EXPECT_FLOAT_EQ(blended.Alpha, 0.99f) << "typed 1.5 is not held to 0.99";
    EXPECT_FLOAT_EQ(blended.EffectiveAlpha, 0.99f);
    EXPECT_FLOAT_EQ(GetMaterialLayerEntry(ObjectMaterialLayers[box][0], 0).Alpha, 0) << "the other layer changed";

    ASSERT_TRUE(ClickGadgetOfCommand(MeLayerOn));
    // Layer k has bit k - 1: layer 2 off sets bit 1, which is 0b10, and bit 0 stays clear because
    // layer 1 is still on.
    EXPECT_EQ(ObjectLayerOffBits[box][0], 0b10) << "the layer is not switched off";
    EXPECT_FLOAT_EQ(GetMaterialLayerEntry(ObjectMaterialLayers[box][0], 1).EffectiveAlpha, 1.0f);
    // The key table counts objects from 0, hence box - 1. The key holds the same bit mask as
    // ObjectLayerOffBits.
    EXPECT_EQ(KeyDeformValues(0, box - 1, 0), 0b10) << "no key of the switch at frame 0";
    SavePicture(DialogHostWindow, "layer-off");
    ASSERT_TRUE(ClickGadget("OK"));
    EXPECT_EQ(UndoCount, steps + 1);
  });
}

// The same click has two meanings in the editor's tree: on another object's row it shows that
// object, and on the row of the object already shown it makes that object the source for Refer.
TEST_F(MaterialsJourney, ASecondClickOnAnObjectsRowAndReferOnAnotherGiveTheOtherItsLayers) {
  Run([&] {
    const int source = CreateFromMenu(MenuItemBox);
    const int other = CreateFromMenu(MenuItemBox);
    ASSERT_TRUE(Menu(MenuItemMaterialEditor));
    const WindowId tree = HierarchyBoxFrames[2];
    ASSERT_NE(tree, 0u) << "the editor has no tree of the objects";
    DrawnRow row{};
    ASSERT_TRUE(RowOf(2, source, row));
    Click(tree, NameOf(row).x, NameOf(row).y);
    ASSERT_EQ(DialogObject, source);
    ASSERT_TRUE(ClickGadget("Assign to object"));
    EXPECT_FALSE(Enabled(MeReference)) << "Refer is offered before a source is chosen";
    // The row is looked up again because the copy in `row` dates from before the layer was
    // assigned.
    ASSERT_TRUE(RowOf(2, source, row));
    Click(tree, NameOf(row).x, NameOf(row).y);
    EXPECT_EQ(MaterialReferenceSource, source);
    ASSERT_TRUE(RowOf(2, other, row));
    // This first click on the other row changes the object shown but must leave the chosen source
    // alone, or Refer would have nothing to take from.
    Click(tree, NameOf(row).x, NameOf(row).y);
    ASSERT_EQ(DialogObject, other);
    const int steps = UndoCount;
    ASSERT_TRUE(ClickGadget("Refer")) << "no Refer button to press";
    EXPECT_EQ(ObjectRecords[other].TextureReferenceObject, source);
    ASSERT_EQ(MaterialLayerCount(ObjectMaterialLayers[other][0]), 1);
    EXPECT_EQ(GetMaterialLayerEntry(ObjectMaterialLayers[other][0], 0).Material,
              GetMaterialLayerEntry(ObjectMaterialLayers[source][0], 0).Material);
    SavePicture(DialogHostWindow, "referred");
    ASSERT_TRUE(ClickGadget("OK"));
    EXPECT_EQ(UndoCount, steps + 1);
  });
}

// The smallest cosine between a mesh's vertex normals and the directions
// from its centre to the vertices: 1 for normals that follow a sphere.
double WorstNormal(const aiMesh* mesh, const Coords3& centre) {
  // Starts at the largest cosine there is, so any vertex can lower it; a mesh without vertices
  // gives 1.
  double worst = 1;
  for (unsigned k = 0; k < mesh->mNumVertices; ++k) {
    // Assimp leaves mNormals null in a mesh without normals, so HasNormals has to be checked
    // before the call.
    const aiVector3D p = mesh->mVertices[k], q = mesh->mNormals[k];
    const double d[3] = {p.x - centre[0], p.y - centre[1], p.z - centre[2]};
    // The product of both lengths, so the normals need not be of unit length. A vertex 10 out
    // along x with the normal (0.8, 0.6, 0) gives 8 / 10 = 0.8.
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * q.Length();
    worst = std::min(worst, (d[0] * q.x + d[1] * q.y + d[2] * q.z) / length);
  }
  return worst;
}

// The name is copied out of the scene, so the result stays valid after aiReleaseImport.
std::string MaterialNameOf(const aiScene* scene, const aiMesh* mesh) {
  aiString name;
  aiGetMaterialString(scene->mMaterials[mesh->mMaterialIndex], AI_MATKEY_NAME, &name);
  return name.C_Str();
}

TEST_F(MaterialsJourney, ASphereAndABoxSavedForAnotherProgramComeBackSmoothAndEachWithItsOwnMaterial) {
  Run([&] {
    const int sphere = CreateFromMenu(MenuItemSphere);
    ASSERT_NE(ObjectRecords[sphere].SmoothShading, 0) << "a new sphere is not smooth";
    ASSERT_TRUE(Menu(MenuItemMaterialEditor));
    ASSERT_TRUE(ClickGadget("Assign to object"));
    ASSERT_TRUE(ClickGadget("OK"));
    const int box = CreateFromMenu(MenuItemBox);
    ASSERT_TRUE(Menu(MenuItemMaterialEditor));
    // Without a new material the box would take the same one as the sphere, and the comparison
    // after the import could not tell them apart.
    ASSERT_TRUE(ClickGadget("New material"));
    ASSERT_TRUE(ClickGadget("Assign to object"));
    ASSERT_TRUE(ClickGadget("OK"));
    ASSERT_NE(GetMaterialLayerEntry(ObjectMaterialLayers[box][0], 0).Material,
              GetMaterialLayerEntry(ObjectMaterialLayers[sphere][0], 0).Material);
    const Coords3 centre = ObjectCentreDisplay[sphere];
    for (const char* name : {"scene.x", "scene.obj"}) {
      SCOPED_TRACE(name);
      // Made a std::string so that the text is compared; two char pointers would compare by
      // address.
      const bool obj = name == std::string("scene.obj");
      const std::string path = home_ / name;
      // Has to be set before Save As is chosen, as it is the path the scripted file dialog answers
      // with.
      script.dialogPath = path;
      ASSERT_TRUE(Menu(MenuItemSaveAs));
      // With no post-processing flags Assimp makes no normals of its own, so those measured below
      // come from the file.
      const aiScene* scene = aiImportFile(path.c_str(), 0);
      ASSERT_NE(scene, nullptr) << aiGetErrorString();
      const aiMesh *round = nullptr, *square = nullptr;
      for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        // Meshes are told apart by their face counts, not their order in the file, so the two
        // objects must differ in facets.
        if (mesh->mNumFaces == unsigned(ObjectFacetCount[sphere])) round = mesh;
        if (mesh->mNumFaces == unsigned(ObjectFacetCount[box])) square = mesh;
      }
      ASSERT_TRUE(round != nullptr && square != nullptr) << "the reader does not find both objects";
      ASSERT_TRUE(round->HasNormals());
      // The z axis of the OBJ file points the other way.
      const Coords3 seen = obj ? Coords3{centre[0], centre[1], -centre[2]} : centre;
      // A cosine of 0.995 allows about 5.7 degrees between a normal and the direction from the
      // centre.
      EXPECT_GT(WorstNormal(round, seen), 0.995) << "the sphere's normals are its flat facets' own";
      EXPECT_NE(MaterialNameOf(scene, round), MaterialNameOf(scene, square)) << "both objects read with one material";
      // Frees the meshes too, so `round` and `square` must not be used after this.
      aiReleaseImport(scene);
    }
  });
}

}  // namespace
}  // namespace hv::test
