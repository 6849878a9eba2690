// Shutdown (shutdown.h), in the order of its steps: nothing after the first
// may use a lock or start a worker; the settings are written late, while
// the viewport records still hold the layout, and the viewports go after.

#include "app/shutdown.h"

#include "animation/bones.h"
#include "app/defaults.h"
#include "app/help.h"
#include "app/layouts.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/startup.h"
#include "app/toolbars.h"
#include "editors/profile/profile_editor.h"
#include "landscape/landscape_file.h"
#include "materials/layers.h"
#include "mesh/subdivision_cache.h"
#include "persist/activity_log.h"
#include "persist/settings_file.h"
#include "persist/undo_history.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/window.h"
#include "raytrace/texture_maps.h"
#include "editors/render/render_window.h"
#include "render/frame_files.h"
#include "render/render_control.h"
#include "scenetree/object_dialogs.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"
#include "ui/hover.h"
#include "viewport/opengl.h"

namespace hv {

namespace {

void DeleteCriticalSections() {
  PhotonProjectionLock.reset();
  PhotonStoreLock.reset();
  PointVisibilityLock.reset();
}

void DeleteIfPresent(const std::string& path) {
  if (!path.empty() && FileExists(path)) DeleteFile(path);
}

}  // namespace

void ReleaseProgram() {
  DeleteCriticalSections();
  ShowHelp(HelpCloseAllCode, 0);
  ClearUndoHistory();
  ClearLandscapeUndoRing();
  // A run that ends here leaves no activity log, so the next start offers
  // no restore; a log that could not be written is somebody else's to keep.
  DeleteActivityLog();
  FreeAllSubdivisionCaches();
  FreeAllBoneLists();
  FreeAllMaterialLayers();
  FreeSceneTextureMaps();
  if (FramePlaybackRunning) StopFramePlayback();
  for (const std::string& file : AnimationFrameFiles) DeleteIfPresent(file);
  if (RenderWindowOpen) CloseRenderWindow();
  if (ProjectBrowserThumbnail) HeapFree(ProjectBrowserThumbnail);
  ProjectBrowserThumbnail = nullptr;
  if (OpenGlOn) ReleaseOpenGL();
  if (MainWindow) DeleteWindowGadgets(MainWindow);
  FreeToolbarBitmaps();
  if (ViewportMemoryDc) DeleteDc(ViewportMemoryDc);
  ViewportMemoryDc = 0;
  if (BlitMemoryDc) DeleteDc(BlitMemoryDc);
  BlitMemoryDc = 0;
  const bool profileEditorOpen = InProfileEditor();
  if (profileEditorOpen) DestroyProfileViewport();
  CloseTooltipForm();
  SaveSettingsFile(1);
  for (int v = ViewportCount; v >= 1; --v) DestroyViewport(v);
  ReleaseHierarchyBox();
  if (!profileEditorOpen && FormExists(MainFormNumber)) AcceptDrops(MainFormNumber, false);
  if (GreyPalette) HeapFree(GreyPalette);
  GreyPalette = nullptr;
  ReleaseInstance();
  if (FormExists(MainFormNumber)) CloseForm(MainFormNumber);
  DestroyMenuBars();
  MainWindow = 0;
}

void ShutdownProgram() {
  ReleaseProgram();
  EndProgram(0);
}

}  // namespace hv
