// The application frame: start-up to the main loop (headless, without the
// splash's fixed 750 ms), a mode switch through the dispatcher and the mode
// loop, and the start-up tables.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/main_loop.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/tables/tables.h"
#include "platform/dialogs.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "ui/gadget_host.h"

namespace hv {
namespace {

// A private home for the user's files and a program folder of its own.
struct BenchHome {
  std::string path;
  BenchHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hv-frame-bench-XXXXXX").string();
    // mkdtemp writes the finished name over the X's in pattern itself, so path is taken from
    // pattern only after the call has succeeded.
    if (mkdtemp(pattern.data())) path = pattern;
    std::filesystem::create_directories(path + "/config");
    std::filesystem::create_directories(path + "/runtime");
    // The XDG base directory specification asks for a runtime directory that its owner alone can
    // use, which is mode 0700.
    std::filesystem::permissions(path + "/runtime", std::filesystem::perms::owner_all);
    setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (path + "/runtime").c_str(), 1);
    ProgramFolderOverride = path + "/program/";
    std::filesystem::create_directories(ProgramFolderOverride);
    InstanceKey = "HalvestraFrameBench";
    SetOpenerOverride([](const std::string&) {});
    SetDialogResponder([](const DialogRequest&) { return DialogResult{1, "", 0, false, {}}; });
    SetProgramExitHandler([](int) {});
    // The 64-bit type comes before the shift because 1 << 33 (8,589,934,592) does not fit a 32-bit
    // int.
    SetAvailableMemoryOverride(std::int64_t(1) << 33);
    SetMainLoopContinueHook([] { return false; });
  }
  ~BenchHome() {
    // With an error_code a failed removal is not thrown as a filesystem_error, which would end the
    // process if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

void BM_StartUpToMainLoop(benchmark::State& state) {
  BenchHome home;
  for (auto _ : state) {
    RunMainProgram();
    // The tear-down belongs to every pass, so that the next start-up begins from a released
    // program, but it stays off the clock.
    state.PauseTiming();
    ReleaseProgram();
    ResetWindowing();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpToMainLoop)->Unit(benchmark::kMillisecond);

void BM_ModeSwitch(benchmark::State& state) {
  BenchHome home;
  RunMainProgram();
  int turn = 0;
  for (auto _ : state) {
    MenuCommandPending = 255;
    // Turn 0 asks for camera mode, turn 1 for edit mode and so on, so each pass asks for the mode
    // that the pass before did not.
    PendingMenuCommandId = (turn++ % 2) ? MenuItemEditMode : MenuItemCameraMode;
    RunMainLoopTurn();
  }
  ReleaseProgram();
  ResetWindowing();
}
BENCHMARK(BM_ModeSwitch)->Unit(benchmark::kMicrosecond);

void BM_StartUpTables(benchmark::State& state) {
  for (auto _ : state) {
    BuildEvaluatorTables();
    BuildRandomTables();
    BuildConstantTables();
    BuildDxfColourTable();
    benchmark::DoNotOptimize(CosineTable.data());
  }
}
BENCHMARK(BM_StartUpTables)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hv
