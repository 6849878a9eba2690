// A small scene tree for the scene-tree tests: objects named and nested by
// a list of (name, depth), shown in group 1, with box 1 on a headless main
// window and the undo steps counted through the scene model's hook.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/capacity.h"
#include "core/hooks.h"
#include "core/install.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/state_owners.h"
#include "core/tree_rows.h"
#include "environment/lights.h"
#include "platform/controls.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "scenetree/hierarchy.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/hierarchy_input.h"
#include "scenetree/hooks.h"
#include "scenetree/row_decorations.h"
#include "scenetree/side_panel_box.h"
#include "ui/alerts.h"
#include "ui/install.h"
#include "ui/interface_scheme.h"

namespace hv::testing {

inline std::vector<std::string> UndoSteps;

struct TreeRow {
  std::string name;
  int depth;
};

class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    // The owners below the tree reset the selection level and the alert
    // queue; the hook entries are the fixture's own.
    InstallCoreHooks();
    InstallUiHooks();
    ResetOwnersForProgram();
    CoreHookTable = CoreHooks{};
    CoreHookTable.PushUndoStep = [](const std::string& title) { UndoSteps.push_back(title); };
    CoreHookTable.GeneralText = [](int n) { return "text " + std::to_string(n); };
    CoreHookTable.IsAmbientOrParallelLight = [](int o) {
      return ObjectKind[std::size_t(o)] == KindLight &&
             (LightMode[std::size_t(o)] == LightAmbient || LightMode[std::size_t(o)] == LightParallel);
    };
    SceneTreeHookTable = SceneTreeHooks{};
    UndoSteps.clear();
    SceneModified = 0;
    CurrentObjectGroup = 1;
    GroupActiveObject = {};
    PickedGroupObject = PickedGroup = 0;
    PickedLayerWords = {};
    HierarchyDragState = HierarchyDragStateRecord{};
    HierarchyVScroll = {};
    HierarchyHScroll = {};
    AusBoxFrame = 0;
    AusBoxVScroll = {};
    AusBoxHScroll = {};
    UiLineHeight = 15;
    UiCharWidth = 8;
    ClearTree();
    ASSERT_TRUE(EnsureGeometryCapacity(16, 16));
  }
  void TearDown() override {
    ClearTree();
    CoreHookTable = CoreHooks{};
    SceneTreeHookTable = SceneTreeHooks{};
    AusBoxFrame = 0;
    AusBoxVScroll = {};
    AusBoxHScroll = {};
    ResetWindowing();
  }

  static void ClearTree() {
    for (int o = 0; o <= ObjectCount; ++o) {
      ObjectKind[std::size_t(o)] = 0;
      ObjectName[std::size_t(o)].clear();
      ObjectRecords[std::size_t(o)] = ObjectRecord{};
      ObjectShownInGroup[std::size_t(o)] = {};
      ObjectSelectedInGroup[std::size_t(o)] = {};
      ObjectFlagBits[std::size_t(o)] = 0;
      LightMode[std::size_t(o)] = 0;
    }
    for (int p = 0; p <= ObjectCount * 2 + 1 && p <= HierarchyPositionMax; ++p) {
      ObjectTreeOrder[std::size_t(p)] = 0;
      ObjectTreeDepth[0][std::size_t(p)] = ObjectTreeDepth[1][std::size_t(p)] = 0;
      ObjectTreeExpand[std::size_t(p)] = {};
    }
    ObjectCount = 0;
    NextTreeLineKey = 0;
  }

  // Appends the rows in order; a row one level deeper than the row above
  // is its first child.
  static void BuildTree(const std::vector<TreeRow>& rows) {
    for (const TreeRow& row : rows) {
      const int n = ++ObjectCount;
      ObjectName[std::size_t(n)] = row.name;
      // No geometry: an empty range after the previous object's.
      ObjectFirstPoint[std::size_t(n)] = ObjectLastPoint[std::size_t(n - 1)] + 1;
      ObjectLastPoint[std::size_t(n)] = ObjectFirstPoint[std::size_t(n)] - 1;
      ObjectFirstFacet[std::size_t(n)] = ObjectLastFacet[std::size_t(n - 1)] + 1;
      ObjectLastFacet[std::size_t(n)] = ObjectFirstFacet[std::size_t(n)] - 1;
      ObjectShownInGroup[std::size_t(n)][1] = 1;
      AppendHierarchyRow();
      if (row.depth > 0) {
        ObjectTreeDepth[0][std::size_t(n)] = std::int16_t(row.depth);
        if (row.depth > ObjectTreeDepth[0][std::size_t(n - 1)])
          ObjectTreeDepth[1][std::size_t(n)] = ObjectTreeDepth[1][std::size_t(n - 1)];
        NextTreeLineKey = ObjectTreeDepth[1][std::size_t(n)] + 1;
      }
    }
  }

  // The object of the object named so.
  static int Named(const std::string& name) {
    for (int o = 1; o <= ObjectCount; ++o)
      if (ObjectName[std::size_t(o)] == name) return o;
    ADD_FAILURE() << "no object " << name;
    return 0;
  }

  // The names in list order with their depths, "a b.1 c.2" style.
  static std::string Outline() {
    std::string out;
    for (int p = 1; p <= ObjectCount; ++p) {
      if (!out.empty()) out += ' ';
      out += ObjectName[std::size_t(ObjectTreeOrder[std::size_t(p)])];
      if (ObjectTreeDepth[0][std::size_t(p)] > 0) out += "." + std::to_string(ObjectTreeDepth[0][std::size_t(p)]);
    }
    return out;
  }

  // The line-key rule of the list holds: key 0 first, a first child shares
  // its parent's key, every other row takes the key above plus one.
  static void ExpectKeysInOrder() {
    for (int p = 1; p <= ObjectCount; ++p) {
      const int key = ObjectTreeDepth[1][std::size_t(p)];
      if (p == 1) {
        EXPECT_EQ(key, 0);
        continue;
      }
      const bool firstChild = ObjectTreeDepth[0][std::size_t(p)] > ObjectTreeDepth[0][std::size_t(p - 1)];
      EXPECT_EQ(key, ObjectTreeDepth[1][std::size_t(p - 1)] + (firstChild ? 0 : 1)) << "at position " << p;
    }
    if (ObjectCount > 0) {
      EXPECT_EQ(NextTreeLineKey, ObjectTreeDepth[1][std::size_t(ObjectCount)] + 1);
    }
  }

  static bool Selected(const std::string& name) { return ObjectSelectedInGroup[std::size_t(Named(name))][1] == 1; }
  static bool Shown(const std::string& name) { return ObjectShownInGroup[std::size_t(Named(name))][1] == 1; }

  // Box 1 on a main window of 800 x 600, 10 rows high, drawn once.
  void OpenBox(int rows = 10) {
    host_ = OpenForm(1, "Main", 0, 0, 800, 600, FormMainStyle, 0, 0);
    static WindowId host;
    static int height;
    host = host_;
    height = rows * HierarchyRowPitch() + 4;
    SceneTreeHookTable.hierarchyBoxHost = [] { return host; };
    SceneTreeHookTable.hierarchyBoxPlace = [](int) { return HierarchyBoxPlace{400, 20, 300, height}; };
    CreateHierarchyBox();
    ASSERT_NE(AusBoxFrame, 0);
  }

  // The centre of the name of the object's row in box 1's last drawing.
  static PointI NameCentre(const std::string& name) {
    const int object = Named(name);
    for (int s = 0; s <= HierarchyLastRow[1]; ++s) {
      const DrawnRow& row = ObjectTreeRows[1][std::size_t(s)];
      if (row.RowObject == object && row.RowGroup == 0) {
        return PointI{(row.NameLeft + row.NameEnd) / 2, row.RowTop + UiLineHeight / 2};
      }
    }
    ADD_FAILURE() << name << " is not drawn";
    return PointI{};
  }

  static void Click(const std::string& name, int shift = 0) {
    const PointI at = NameCentre(name);
    AusBoxFrame_MouseDown(1, ButtonLeft, shift, float(at.x), float(at.y));
    AusBoxFrame_MouseUp(1, ButtonLeft, shift, float(at.x), float(at.y));
  }

  WindowId host_ = 0;
};

}  // namespace hv::testing
