// Shutdown: releases what start-up and the run made, deletes the program's
// temporary files and the activity log, writes the settings with the
// viewport layout, and ends the process.
#pragma once

namespace hv {

// Runs once and ends the program (through the exit seam of startup.h).
void ShutdownProgram();
// The release steps without the end of the process (tests).
void ReleaseProgram();

}  // namespace hv
