// Start-up: the steps from the process entry to the main loop, the memory
// check, the single-instance rule, the drawing tables (grey palette and
// transparency patterns), the paths and file names of the run, the texts
// kept for the run and the locks of the worker threads.
//
// The paths that the files share are the project files' (persist/
// project_paths.h, persist/settings_file.h); the view kinds' names the
// viewport records'.
//
// Contents: run state / screen / drawing tables / paths and file names /
// texts kept for the run / locks and worker tables / memory check /
// start-up procedures / test seams
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "persist/project_paths.h"
#include "persist/settings_file.h"
#include "viewport/raster.h"
#include "viewport/viewport_records.h"

namespace hv {

// ---- Run state -------------------------------------------------------------

// Written into project files.
inline std::string ProgramVersion = "12.01";
// Processors of the machine (the platform's ProcessorCount() at start-up).
inline std::int32_t SystemProcessorCount = 1;
// 255 until the first pass of the edit mode has offered to restore the
// activity log of a run that did not end normally.
inline std::uint8_t StartupRestorePending = 0;

// ---- Screen ----------------------------------------------------------------

inline std::int32_t ScreenWidth = 0;
inline std::int32_t ScreenHeight = 0;

// ---- Drawing tables --------------------------------------------------------

// 256 palette entries of 4 bytes (blue, green, red, 0), entry i the grey i:
// the palette of 8-bit grey images. A heap block; freed at exit.
constexpr int GreyPaletteBytes = 1024;
inline std::uint8_t* GreyPalette = nullptr;

// The screen-door masks (StipplePatterns) belong to the rasteriser
// (viewport/raster.h); BuildStipplePatterns fills them. Every row repeats one
// byte four times, so the byte order does not matter.

// ---- Paths and file names --------------------------------------------------
// Folders end with "/". The program's own code may still write "\" as a
// separator: the file layer accepts both.

// The system folder that stands where the original desktop kept its own
// files: the root of the system's shared data.
inline std::string WindowsFolder;
// The user's folder of the program: settings, activity log.
inline std::string UserDataFolder;
// ":bee01", the first About frame (also the splash picture).
inline std::string AboutFirstFrame;
// The start page of the help pages (the pages lie beside it). The icon
// folder is the toolkit's IconFolder (ui/interface_scheme.h).
inline std::string HelpFile;
inline std::string HelpFolder;
inline std::string ParticleBitmapPattern;

// The data folders under the program folder, in the order they are made.
constexpr std::array<const char*, 10> DataFolderNames = {
    "ICONS", "BITMAP", "SEQUENCE", "PARTICLE", "PROJECTS",
    "TEMP", "BACKGROUND", "COLORMAPS", "MATERIAL", "LANDSCAPES"};
constexpr const char* DefaultProjectName = "Project1.qzo";

// ---- Texts kept for the run --------------------------------------------------

// Lines 2..6 of language section 130 (entries 1..5; entry 0 unused): shared
// captions and prefixes of dialogs and alerts. Line 6 is also the title of a
// project without a file name.
inline std::array<std::string, 6> SharedTexts;
inline std::string UntitledProjectText;
// The names of the view kinds (ViewKindNames) are the viewport records'.

// ---- Locks and worker tables -------------------------------------------------
// Made last before the main loop, deleted first at exit. They guard the
// photon projection-map cells, the photon store (the sky's per-light
// visibility counts have their own lock in raytrace/sky.h) and the per-point visibility marks of the shaded views;
// nothing else that workers write is shared.

inline std::unique_ptr<std::mutex> PhotonProjectionLock;
inline std::unique_ptr<std::mutex> PhotonStoreLock;
inline std::unique_ptr<std::mutex> PointVisibilityLock;

// One pool of workers that stay for a whole operation: per worker (1..n,
// entry 0 unused) its thread, its exit flag and its work flag.
struct WorkerPool {
  std::vector<ThreadHandle> Threads;
  std::unique_ptr<std::atomic<std::uint8_t>[]> ExitFlags;
  std::unique_ptr<std::atomic<std::uint8_t>[]> WorkFlags;
};
enum WorkerPoolIndex : int {
  PoolShadedCameraViews = 0,
  PoolShadedAxisViews = 1,
  PoolPhotonShooting = 2,
  PoolRayTracedImage = 3,
};
inline std::array<WorkerPool, 4> WorkerPools;
// The render set-up and the viewport object preparation run their workers
// once to completion: thread handles only.
inline std::vector<ThreadHandle> RenderSetupThreads;
inline std::vector<ThreadHandle> ViewportPrepareThreads;

// ---- Memory check ------------------------------------------------------------

// Bytes that must remain free beyond the requirement.
constexpr std::int64_t MemoryReserveBytes = 3145728;
// What the program needs at start for a screen of this size with the
// material capacity: 6 x w x h + 2,000,000 + 16,400 x materials +
// 5000 x 3361 + 21 x 1392 + 1050 x 411 bytes.
std::int64_t MemoryRequirement(int screenWidth, int screenHeight, int materialCapacity);
// True when the available memory leaves at least MemoryReserveBytes over
// the requirement. Otherwise the built-in alert is shown and the program
// ends (through the exit seam below).
bool CheckMemory();

// ---- Start-up procedures ------------------------------------------------------

// The process's main program: runs the start-up in its order and the main
// loop; never returns in the program (the exit seam ends it).
void RunMainProgram();
// The steps after the defaults, ending in the main loop.
void RunInitSequence();
// Limits, tables, memory check, paths, texts, settings, main window and
// global arrays. False when start-up is to end (too little memory, no
// language file), after the exit seam ran.
bool InitialiseGlobals();
// The start values of the evaluator tables, the render settings, the
// animation, the particle systems and the volumes.
void InitialiseEvaluatorAndLimits();

bool CheckAdministrator();
void InitThreadTables();
// One program per user: a later start hands its file to the running one and
// ends (through the exit seam) before it makes any window or file.
// False for a later start, after the exit seam ran.
bool EnsureSingleInstance();
void BuildGreyPalette();
void ResetRedrawFlags();
void BuildStipplePatterns();
void ReadScreenSize();
// The paths and file names that follow from the program folder and the
// user's folder (creating the user's folder).
void SetupPaths();
// The command line as a path: trimmed, every double quote removed; sets
// StartFilePresent when the file exists.
void ReadStartFile(const std::string& commandLine);
void CreateCriticalSections();
// Removes what killed saves left beside the recent projects and the
// settings file, where the writer no longer runs (RemoveOrphanSaveFiles).
void RemoveOrphanSaveFilesOfRecentFolders();
// The file of a later start, delivered by the window layer: raises the main
// window and opens the file as the command-line file is opened.
void HandleInstanceMessage(const std::string& file);
// The mode loop's part: opens the file a later start handed over, when
// there is one. True when one was opened.
bool OpenFileOfLaterStart();
// The first pass of the edit mode ends the start-up: the activity-log
// restore, then the command-line file.
void FinishStartupOnFirstPass();

// ---- Test seams ----------------------------------------------------------------

// Ends the process (std::exit unless a test installs its own; nullptr
// restores std::exit). Start-up ends through it on too little memory and on
// a second instance; shutdown ends through it too.
void SetProgramExitHandler(std::function<void(int exitCode)> handler);
void EndProgram(int exitCode);
// The key of the single-instance lock ("Halvestra"); tests use their own.
inline std::string InstanceKey = "Halvestra";
// When not empty, start-up takes it as the program's folder (with its
// trailing "/") in place of the program file's: tests run the start-up
// against a folder of their own.
inline std::string ProgramFolderOverride;

}  // namespace hv
