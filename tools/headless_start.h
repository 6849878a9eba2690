// The start-up the window-less tools share: the interface tables, every
// hook, the English texts, and a new scene with its default objects.
#pragma once

#include "app/install.h"
#include "persist/scene_reset.h"
#include "platform/threads.h"
#include "render/render_window.h"
#include "ui/language.h"

namespace hv {
void InitInterfaceTables();

inline void StartHeadlessScene() {
  RecordMainThread();
  InitInterfaceTables();
  InstallAllHooks();
  LanguageCode = "GB";
  LanguageFilePath = LanguageFileOf("GB");
  ReadLanguageIndex();
  RenderHeadless = 1;
  ClearScene();
  CreateDefaultSceneObjects();
}

}  // namespace hv
