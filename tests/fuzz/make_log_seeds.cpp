// Writes the activity log reader's seed corpus into the folder named on
// the command line: the log of a short run (its steps, project path,
// animation part and settings block) and the same log cut short.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/install.h"
#include "persist/activity_log.h"
#include "persist/project_paths.h"
#include "persist/scene_reset.h"
#include "persist/undo.h"
#include "platform/system.h"
#include "render/render_control.h"
#include "ui/language.h"

int main(int argc, char** argv) {
  using namespace hv;
  if (argc < 2) return 2;
  const std::string folder = argv[1];
  // The run's own undo folder, inside the seed folder's parent.
  const std::string runtime = folder + "-runtime";
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("XDG_STATE_HOME", runtime.c_str(), 1);
  SetAvailableMemoryOverride(std::int64_t{1} << 31);
  InstallAllHooks();
  LanguageFilePath = LanguageFileOf("GB");
  ReadLanguageIndex();
  ClearScene();
  CreateDefaultSceneObjects();
  ProjectPath = "/home/someone/projects/scene.qzo";
  PushUndoStep(InitialUndoTitle);
  PushUndoStep(GeneralTexts[77]);
  PushUndoStep(GeneralTexts[8]);
  PushUndoStep("Move");
  AnimationFrameFiles = {ActivityLogFile() + "-frames", "", ActivityLogFile() + "-depth"};
  AnimationFramesStored = 12;
  AnimationFrameWidth = 320;
  AnimationFrameHeight = 240;
  WriteActivityLog();
  std::ifstream in(ActivityLogFile(), std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(folder + "/log-whole", std::ios::binary) << log;
  std::ofstream(folder + "/log-cut", std::ios::binary) << log.substr(0, log.size() / 2);
  ClearUndoHistory();
  std::remove(ActivityLogFile().c_str());
  return log.empty() ? 1 : 0;
}
