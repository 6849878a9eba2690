// The program's entry: the command line, the windowing backend, then the
// start-up, which runs the main loop until the Exit command ends the
// process.

#include <cstdio>

#include "app/startup.h"
#include "platform/system.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  hv::SetCommandLine(argc, argv);
  if (!hv::StartWindowBackend(&argc, argv)) {
    std::fprintf(stderr, "Halvestra: no display could be opened.\n");
    return 1;
  }
  hv::RunMainProgram();
  hv::StopWindowBackend();
  return 0;
}
