// Each mesh edit records one undo step holding the state after it: undo
// gives back the saved file of the scene before, byte for byte, and redo the
// one after.
#include <functional>

#include "../persist/undo_fixture.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "edit/facet_tools.h"
#include "edit/mesh_edit_state.h"
#include "edit/rotate_tool.h"
#include "edit/subdivide_command.h"
#include "edit/transform_engine.h"
#include "mesh/detach.h"
#include "mesh/facet_extrusion.h"
#include "mesh/facet_removal.h"
#include "mesh/mesh_cracks.h"
#include "mesh/subdivision.h"
#include "mesh/weld.h"

namespace hv::testing {
namespace {

class MeshUndo : public UndoTest {};

// Copies every point of the scene from PointX, PointY and PointZ into the frame 0 and display
// arrays. Points count from 1 over all objects, so the last object's last point ends the loop.
void SyncCopies() {
  for (int p = 1; p <= ObjectLastPoint[ObjectCount]; ++p) {
    PointFrame0X[p] = PointDisplayX[p] = PointX[p];
    PointFrame0Y[p] = PointDisplayY[p] = PointY[p];
    PointFrame0Z[p] = PointDisplayZ[p] = PointZ[p];
  }
}

// The file without the objects' group-flag lines (">OS"): which objects
// are selected after an undo is the undo history's own business.
std::string WithoutGroupFlags(std::string file) {
  // Lines end in "\n\r", in that order, and the tag includes its own line end.
  const std::string tag = ">OS\n\r";
  for (std::size_t at = file.find(tag); at != std::string::npos; at = file.find(tag, at + tag.size())) {
    const std::size_t end = file.find("\n\r", at + tag.size());
    // Only the text between the tag's line and the next line end goes; the tag stays, so a missing
    // or extra ">OS" still shows as a difference. For example ">OS\n\r1 0\n\r" becomes
    // ">OS\n\r\n\r".
    if (end != std::string::npos) file.erase(at + tag.size(), end - at - tag.size());
  }
  return file;
}

void Choose(int object) { ObjectSelectedInGroup[object][CurrentObjectGroup] = 1; }

// Facet corners hold scene-wide point indices, so they index PointFlags directly, while k counts
// from the object's first facet. The corner points are flagged along with the facet, and both
// sub-selection markers are set.
void SelectFacet(int object, int k) {
  const int f = ObjectFirstFacet[object] + k;
  FacetFlags[f] |= 1u;
  for (int v : {FacetV1[f], FacetV2[f], FacetV3[f]}) PointFlags[v] |= 1u;
  ObjectHasSubSelection[object] = 1;
  AnySubSelection = 1;
}

TEST_F(MeshUndo, UndoOfEachEditRestoresTheSavedFile) {
  struct Edit {
    const char* name;
    std::function<void(int object)> prepare;
    std::function<void()> run;
  };
  // Weld and duplicate removal must record their step themselves, since their run only calls the
  // edit; the others push it here once the edit is done. An ASSERT_TRUE that fails inside a run
  // leaves just that lambda, so no step is pushed and the step count check below ends the test.
  const Edit edits[] = {
      {"weld", [](int o) { PointX[ObjectFirstPoint[o] + 1] = 0.001; }, [] { WeldSelection(); }},
      {"subdivide", [](int) {},
       [] {
         SubdivideSelectedObjects();
         PushUndoStep(GeneralTexts[31]);
       }},
      {"smooth subdivide", [](int) {},
       [] {
         SubdivideSmoothed();
         PushUndoStep(GeneralTexts[34]);
       }},
      {"delete facet",
       [](int o) {
         SelectionMode = 2;
         SelectFacet(o, 0);
       },
       [] { RemoveFacetsAndUnusedPoints(false); PushUndoStep(GeneralTexts[33]); }},
      {"disconnect",
       [](int o) {
         SelectionMode = 2;
         SelectFacet(o, 0);
       },
       [] {
         ASSERT_TRUE(DisconnectFacets());
         PushUndoStep(GeneralTexts[88]);
       }},
      {"duplicate facets",
       [](int o) {
         // Facet 1 gets facet 0's corners with the last two swapped: (a, b, c) becomes (a, c, b),
         // the same three points wound the other way.
         FacetV1[ObjectFirstFacet[o] + 1] = FacetV1[ObjectFirstFacet[o]];
         FacetV2[ObjectFirstFacet[o] + 1] = FacetV3[ObjectFirstFacet[o]];
         FacetV3[ObjectFirstFacet[o] + 1] = FacetV2[ObjectFirstFacet[o]];
       },
       [] { RemoveDuplicateFacets(); }},
      {"flip", [](int) {},
       [] {
         ASSERT_TRUE(FlipSelectedFacets());
         PushUndoStep(GeneralTexts[36]);
       }},
      {"facet smoothing off",
       [](int o) {
         SelectionMode = 2;
         SelectFacet(o, 1);
       },
       [] {
         ASSERT_TRUE(SetFacetSmoothing(1));
         PushUndoStep(GeneralTexts[37]);
       }},
      {"extrude",
       [](int o) {
         SelectionMode = 2;
         SelectFacet(o, 0);
         ExtrudeDepth = 5;
         ExtrudeInset = 1;
       },
       [] {
         ASSERT_TRUE(ExtrudeSelectedFacets());
         PushUndoStep(GeneralTexts[39]);
       }},
      {"detach",
       [](int o) {
         SelectionMode = 2;
         SelectFacet(o, 0);
       },
       [] {
         ASSERT_TRUE(DetachSelectionToObject());
         PushUndoStep(GeneralTexts[35]);
       }},
      {"scale", [](int) {},
       [] {
         HasEditTarget = 1;
         ToolPivot = {1, 2, 3};
         ScaleToolFactors = {2, 1, 0.5};
         ASSERT_TRUE(ScaleSelectionWithBoundCheck());
         // The factors go back to neutral before the step is recorded, so neither the step nor the
         // next edit sees them; the rotation does the same with its angles.
         ScaleToolFactors = {1, 1, 1};
         PushUndoStep(GeneralTexts[9]);
       }},
      {"rotate", [](int) {},
       [] {
         HasEditTarget = 1;
         ToolPivot = {1, 2, 3};
         RotateToolAngles = {10, 20, 30};
         ASSERT_TRUE(ApplyToolRotation());
         RotateToolAngles = {0, 0, 0};
         PushUndoStep(GeneralTexts[13]);
       }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    ClearScene();
    CreateDefaultSceneObjects();
    ClearUndoTables();
    SelectionMode = 0;
    const int o = AddTetra("t", 0);
    // A second object behind the edited one has its point and facet ranges shifted when the edit
    // adds or removes elements, so undo and redo must restore those too.
    AddTetra("after", 30);
    edit.prepare(o);
    // This has to follow prepare, which may write PointX alone, as the weld case does, and precede
    // the first step, so that the step holds matching copies.
    SyncCopies();
    Choose(o);
    // This step holds the prepared scene and is the one StepUndo(-1) returns to.
    PushUndoStep(InitialUndoTitle);
    const std::string before = Save("before.qzo");
    const int steps = UndoCount;
    edit.run();
    // With more or fewer than one new step, the single undo below would not land on the prepared
    // scene.
    ASSERT_EQ(UndoCount, steps + 1);
    const std::string after = Save("after.qzo");
    // An edit that changed nothing would let the undo comparison pass without proving anything.
    EXPECT_NE(before, after);
    StepUndo(-1);
    EXPECT_TRUE(SameBytes(WithoutGroupFlags(Save("undone.qzo")), WithoutGroupFlags(before)));
    StepUndo(1);
    EXPECT_TRUE(SameBytes(WithoutGroupFlags(Save("redone.qzo")), WithoutGroupFlags(after)));
    SelectionMode = 0;
  }
}

}  // namespace
}  // namespace hv::testing
