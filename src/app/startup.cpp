// Start-up (startup.h): the steps from the process entry to the main loop,
// in their order.
//
// Contents: exit seam / small steps / memory check / single instance /
// paths and the command line / the global initialiser / the evaluator's
// start values / the start-up sequence / the end of the start-up

#include "app/startup.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "animation/evaluation.h"
#include "app/about.h"
#include "app/defaults.h"
#include "app/help.h"
#include "app/install.h"
#include "app/layouts.h"
#include "app/main_events.h"
#include "app/main_loop.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/redraw.h"
#include "app/tables/tables.h"
#include "app/toolbars.h"
#include "core/capacity.h"
#include "core/numbers.h"
#include "core/scene.h"
#include "edit/edit_mode.h"
#include "editors/material/material_pages.h"
#include "environment/background.h"
#include "generators/formula.h"
#include "generators/generator_dialogs.h"
#include "landscape/landscape_state.h"
#include "materials/material_table.h"
#include "persist/activity_log.h"
#include "persist/file_commands.h"
#include "persist/project_file.h"
#include "persist/project_library.h"
#include "persist/scene_reset.h"
#include "persist/settings_file.h"
#include "persist/undo_history.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "raytrace/lattice_noise.h"
#include "raytrace/ray_context.h"
#include "render/particles.h"
#include "render/render_settings.h"
#include "ui/alerts.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/reports.h"
#include "viewport/opengl.h"

namespace hv {

namespace {

std::function<void(int)> ExitHandler;

// The file of a later start, waiting for the mode loop.
std::string InstanceFile;

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The command line as a path: trimmed, every double quote removed.
std::string CommandLinePath(const std::string& commandLine) {
  std::string path = Trimmed(commandLine);
  path.erase(std::remove(path.begin(), path.end(), '"'), path.end());
  return Trimmed(path);
}

// Opens a file as the command-line file is opened: through the Open command
// with the given path in place of its dialog.
void OpenGivenFile(const std::string& path) {
  StartFile = path;
  StartFilePresent = 255;
  RunFileCommand(MenuItemOpen);
  StartFilePresent = 0;
}

}  // namespace

// ---- Exit seam -------------------------------------------------------------

void SetProgramExitHandler(std::function<void(int exitCode)> handler) { ExitHandler = std::move(handler); }

void EndProgram(int exitCode) {
  if (ExitHandler) {
    ExitHandler(exitCode);
    return;
  }
  std::exit(exitCode);
}

// ---- Small steps -----------------------------------------------------------

bool CheckAdministrator() { return UserIsAdministrator(); }

void InitThreadTables() {
  RecordMainThread();
  RenderWorkerCount = std::clamp(SystemProcessorCount, 1, 8);
}

void BuildGreyPalette() {
  if (!GreyPalette) GreyPalette = static_cast<std::uint8_t*>(HeapAlloc(GreyPaletteBytes, true));
  if (!GreyPalette) return;
  for (int i = 0; i < 256; ++i) {
    GreyPalette[4 * i] = static_cast<std::uint8_t>(i);
    GreyPalette[4 * i + 1] = static_cast<std::uint8_t>(i);
    GreyPalette[4 * i + 2] = static_cast<std::uint8_t>(i);
    GreyPalette[4 * i + 3] = 0;
  }
}

void ResetRedrawFlags() {
  ViewportRedrawBits = 0;
  InteractiveRedraw = 0;
}

void BuildStipplePatterns() {
  struct Level {
    int period;
    std::uint32_t rows[8];
  };
  constexpr Level levels[StippleLevelCount] = {
      {4, {0xDDDDDDDDu, 0x77777777u, 0xBBBBBBBBu, 0xEEEEEEEEu}},
      {2, {0x55555555u, 0xAAAAAAAAu}},
      {4, {0x11111111u, 0x88888888u, 0x22222222u, 0x44444444u}},
      {8, {0x45454545u, 0, 0x11111111u, 0, 0x54545454u, 0, 0x11111111u, 0}},
      {4, {0x44444444u, 0, 0x11111111u, 0}},
      {8, {0x40404040u, 0, 0, 0, 0x04040404u, 0, 0, 0}},
  };
  for (int level = 0; level < StippleLevelCount; ++level)
    for (int row = 0; row < 32; ++row)
      StipplePatterns[level][row] = levels[level].rows[row % levels[level].period];
}

void ReadScreenSize() {
  ScreenWidth = GetSystemMetric(MetricScreenWidth);
  ScreenHeight = GetSystemMetric(MetricScreenHeight);
}

void CreateCriticalSections() {
  PhotonProjectionLock = std::make_unique<std::mutex>();
  PhotonStoreLock = std::make_unique<std::mutex>();
  PointVisibilityLock = std::make_unique<std::mutex>();
  // The renderer's own switch: off with one worker, and cleared by the
  // renderer for the rest of the run when a worker cannot be made.
  Trace.MultiThreadOn = RenderWorkerCount > 1 ? 1 : 0;
  const int n = RenderWorkerCount;
  for (WorkerPool& pool : WorkerPools) {
    pool.Threads.assign(n + 1, 0);
    pool.ExitFlags = std::make_unique<std::atomic<std::uint8_t>[]>(n + 1);
    pool.WorkFlags = std::make_unique<std::atomic<std::uint8_t>[]>(n + 1);
  }
  RenderSetupThreads.assign(n + 1, 0);
  ViewportPrepareThreads.assign(n + 1, 0);
}

// ---- Memory check ----------------------------------------------------------

std::int64_t MemoryRequirement(int screenWidth, int screenHeight, int materialCapacity) {
  constexpr std::int64_t objectBytes = 2032 + 168 + 30 + 168 + 336 + 96 + 24 + 14 + 96 + 96 + 14 +
                                       24 + 24 + 23 + 8 + 80 + 124 + 4;
  constexpr std::int64_t keyCellBytes = 28 + 25 + 128 + 24 + 61 + 40 + 1 + 12 + 28 + 64;
  static_assert(objectBytes == ObjectBytesPerSlot && keyCellBytes == KeyBytesPerObjectKey);
  return 6 * std::int64_t(screenWidth) * screenHeight + 2000000 + 16400 * std::int64_t(materialCapacity) +
         5000 * objectBytes + 21 * std::int64_t(KeyBytesPerKey) + 1050 * keyCellBytes;
}

bool CheckMemory() {
  const std::int64_t need = MemoryRequirement(ScreenWidth, ScreenHeight, InitialMaterialCapacity);
  if (std::int64_t(GetAvailableMemory()) - need >= MemoryReserveBytes) return true;
  AlertBox("Insufficient memory |for this configuration!", {"  OK  "});
  EndProgram(1);
  return false;
}

// ---- Single instance -------------------------------------------------------

bool EnsureSingleInstance() {
  if (TryBecomeFirstInstance(InstanceKey)) {
    SetInstanceMessageHandler(HandleInstanceMessage);
    return true;
  }
  // The running program opens our file, so it gets a full path: its own
  // working folder may differ from ours.
  std::string file = CommandLinePath(CommandLineText());
  if (!file.empty() && file[0] != ':') {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(std::filesystem::path(ResolvePath(file)), error);
    if (!error) file = absolute.string();
  }
  SendToFirstInstance(InstanceKey, file);
  EndProgram(0);
  return false;
}

void HandleInstanceMessage(const std::string& file) {
  if (MainWindow && FormExists(MainFormNumber)) {
    if (FormIsMinimised(MainFormNumber)) ShowForm(MainFormNumber, ShowRestore);
    ActivateForm(MainFormNumber);
  }
  if (!file.empty()) InstanceFile = file;
}

bool OpenFileOfLaterStart() {
  if (InstanceFile.empty()) return false;
  const std::string file = InstanceFile;
  InstanceFile.clear();
  if (file[0] == ':' || !FileExists(file)) return false;
  OpenGivenFile(file);
  return true;
}

// ---- Paths and the command line --------------------------------------------

void ReadStartFile(const std::string& commandLine) {
  StartFile = CommandLinePath(commandLine);
  // Only a file on disk: the program's packed files are no documents.
  StartFilePresent = (!StartFile.empty() && StartFile[0] != ':' && FileExists(StartFile)) ? 255 : 0;
}

void SetupPaths() {
  std::string config = UserConfigFolder();
  UserDataFolder = config + "Halvestra";
  if (!FolderExists(UserDataFolder)) CreateFolder(UserDataFolder);
  AboutFirstFrame = ":bee01";
  HelpFolder = ProgramFolderPath + "help/";
  HelpFile = HelpFolder + "index.html";
  IconFolder = ProgramFolderPath + "ICONS/";
  SettingsFile = UserDataFolder + "/qz120.dat";
  BitmapPaths = {};
  BitmapPaths[0] = ProgramFolderPath + "BITMAP/";
  BitmapPaths[1] = ProgramFolderPath + "SEQUENCE/";
  ParticleBitmapPattern = ProgramFolderPath + "PARTICLE/*.*";
  ProjectName = DefaultProjectName;
  ProjectPath = ProgramFolderPath + "PROJECTS/" + ProjectName;
  ProjectHasName = 0;
  TempFolder = ProgramFolderPath + "TEMP/";
}

// ---- The global initialiser ------------------------------------------------

bool InitialiseGlobals() {
  // Limits, counts and command tables.
  ObjectCount = 0;
  MaterialCount = 0;
  MaterialCapacity = InitialMaterialCapacity;
  MenuItemOfCommand = {};
  GadgetOfCommand = {};
  FillToolbarCommandTable();
  MenuCommandPending = 0;
  CustomColours = {};
  WorkBuffer = {};

  ReadScreenSize();
  if (!CheckMemory()) return false;

  LanguageTexts = {};
  for (auto& row : DialogPosition) row.fill(0);
  DialogPosition[0].fill(DialogNotPlaced);
  SetDefaultInterfaceColours();

  WindowsFolder = "/usr/share/";
  ReadStartFile(CommandLineText());
  ProgramFolderPath = ProgramFolderOverride.empty() ? ProgramFolder() : ProgramFolderOverride;
  LanguageFilePath = LanguageFileOf(LanguageCode);
  // A missing language file ends the program here, with its own alert.
  ReadLanguageIndex();
  if (!FileExists(LanguageFilePath)) return false;

  SetupPaths();
  SaveNeedsFileName = 255;
  SetupDataFolders(ProgramFolderPath);
  ProgramFolderPath += "*.*";

  LoadLanguageSection(130, 1, 6);
  AlertButtonText = LanguageTexts[1];
  for (int line = 2; line <= 6; ++line) SharedTexts[line - 1] = LanguageTexts[line];
  UntitledProjectText = LanguageTexts[6];
  LoadLanguageSection(0, 1, 1);
  ProgramTitleText = LanguageTexts[1];

  for (int v = 0; v <= ViewportRecordMax; ++v) {
    ViewportRecords[v] = ViewportRecord{};
    ViewportBitmapFile[v] = "test.tga";
  }
  MinCellWidth = 100;
  MinCellHeight = UiLineHeight < 17 ? 116 : UiLineHeight + 100;
  ViewportRedrawBits = 0;
  // Section 281 counts from line 0 (the layout sub-menu); lines 1..7 name
  // the view kinds 0..6.
  LoadLanguageSection(281, 0, 7);
  for (int kind = 0; kind <= 6; ++kind) ViewKindNames[kind] = LanguageTexts[kind + 1];

  RecentCount = 5;
  RecentProjects = {};
  OpenGlOn = 0;
  LoadSettingsFile();
  if (ScreenColourBits() <= 8) {
    ReportTooFewColours();
    OpenGlOn = 0;
  }
  // The folders' housekeeping and the menus' pictures wait behind the
  // splash: the first window then comes up without them.
  CreateMainWindow([] {
    RemoveOrphanSaveFilesOfRecentFolders();
    LoadMenuPictures();
  });
  EnsureGeometryCapacity(-1, -1);
  for (auto& track : KeyCount) track.fill(0);
  EnsureKeyCapacity(50, -1, 29, false);
  if (ScreenWidth < 1024 || ScreenHeight < 768) ReportLowScreenResolution();
  BuildRandomTables();
  BuildConstantTables();
  return true;
}

void RemoveOrphanSaveFilesOfRecentFolders() {
  std::vector<std::string> folders;
  const auto note = [&](const std::string& path) {
    if (path.empty() || path[0] == ':') return;
    const std::string folder = FolderOf(ResolvePath(path));
    if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(folder);
  };
  for (const std::string& path : RecentProjects) note(path);
  note(SettingsFile);
  for (const std::string& folder : folders) RemoveOrphanSaveFiles(folder);
}

// ---- The evaluator's start values ------------------------------------------

void InitialiseEvaluatorAndLimits() {
  CoordMapping = 0.01;
  ViewCentre = {0, 0, 0};
  AntiAliasThreshold = 0.08;
  BuildEvaluatorTables();
  ClearFormula();

  MotionBlurOn = 0;
  MotionBlurSteps = 0;
  MotionBlurFrames = 5;
  CurrentFrame = 0;
  FramesPerSecond = 25;
  RenderStartFrame = 1;
  RenderEndFrame = 1;
  LastFrame = 1;

  ParticleSystemOn = 0;
  ParticleSimulationActive = 0;
  InitialiseParticleSystems();

  VolumetricLightOn = 1;
  VolumetricShadowsOn = 0;
  VolumetricReflection = 0.5;
  VolumetricQuality = 80;
  DepthOfFieldOn = 0;
  SoftShadowsOn = 1;

  ShadowsOn = 1;
  ReflectionOn = 1;
  ReflectionDepth = 1;
  TransparencyOn = 1;
  TransparencyDepth = 5;
  AntiAliasOn = 0;
  AntiAliasDepth = 1;
  TexturesOn = 1;
  SmoothShadingOn = 1;
  HighlightsOn = 1;
  LensFlaresOn = 1;
  ObjectHaloOn = 1;
  SparkleOn = 0;
  PhotonMapOn = 0;
  PhotonGatherCount = 400;
  CausticGatherCount = 120;
  PhotonIlluminationOn = 0;
}

// ---- The start-up sequence -------------------------------------------------

void RunInitSequence() {
  AdministratorOrOldSystem = CheckAdministrator() ? 255 : 0;
  SystemProcessorCount = ProcessorCount();
  InitThreadTables();
  if (!EnsureSingleInstance()) return;
  BuildGreyPalette();
  ResetRedrawFlags();
  InstallAllHooks();
  BuildStipplePatterns();
  ReadScreenSize();
  InitInterfaceTables();
  InstallKeyPreview();
  // The main window's and the viewports' event subs, before they are made.
  InstallMainWindowEvents();
  BuildColourScheme();
  if (!InitialiseGlobals()) return;
  InitMaterialTables();
  InitialiseLandscapeState();
  EnsureMaterialCapacity(true, InitialMaterialCapacity);
  InitialiseEvaluatorAndLimits();
  LoadObjectIcons();
  // New and loaded backgrounds rebuild the cloud noise rows through it.
  NoiseTableBuilder = BuildNoiseTables;
  CreateDefaultSceneObjects();
  BuildDxfColourTable();
  if (!SettingsFileFound) ShowHelp(MenuItemHelpContents, 0);
  CreateCriticalSections();
  RunMainLoop();
}

void RunMainProgram() {
  // Numbers are read and written with "." whatever the user's locale (the
  // windowing backend may have taken the locale from the environment).
  std::setlocale(LC_NUMERIC, "C");
  LoadDefaultSettings();
  StartupRestorePending = 255;
  LanguageCode = "GB";
  ProgramVersion = "12.01";
  RunInitSequence();
}

// ---- The end of the start-up -----------------------------------------------

void FinishStartupOnFirstPass() {
  if (StartupRestorePending) {
    StartupRestorePending = 0;
    if (RestoreFromActivityLog()) StartFilePresent = 0;
  }
  if (StartFilePresent) {
    RunFileCommand(MenuItemOpen);
    StartFilePresent = 0;
  }
}

}  // namespace hv
