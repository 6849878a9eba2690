// An empty scene for the light and background tests: plenty of free
// memory, no objects, room for geometry and keys, an empty alert queue.
#pragma once

#include <gtest/gtest.h>

#include "app/install.h"
#include "core/capacity.h"
#include "core/scene.h"
#include "core/state_owners.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "persist/project_blocks.h"
#include "persist/scene_reset.h"
#include "platform/system.h"
#include "ui/alerts.h"
#include "ui/language.h"

namespace hv::testing {

class EnvironmentTest : public ::testing::Test {
 public:
  void SetUp() override {
    InstallAllHooks();
    ResetOwnersForProgram();
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    if (LanguageFilePath.empty()) {
      LanguageFilePath = LanguageFileOf("GB");
      ReadLanguageIndex();
    }
    ClearScene();
    CreateForFileRead = 0;
    CreatingFireLight = 0;
    StarfieldBlockRead = 0;
  }
  void TearDown() override {
    ClearScene();
    StarfieldBlockRead = 0;
    SetAvailableMemoryOverride(std::nullopt);
  }
};

}  // namespace hv::testing
