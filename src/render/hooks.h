// What the render control asks of the layers above it: the image save
// dialog of the project files, the main window's menus and toolbars (greyed
// while a render runs), the project's thumbnail, and the render window's
// three display entries (render_display.h says what the window reads
// itself). Filled at
// start-up by the owners (InstallAllHooks); a hook left null means nobody
// installed it and its call does nothing (a headless render saves through
// WriteImageFile directly and has no dialog).
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace hv {

struct RenderHooks {
  // The save dialog for an image of the bit depth (24, 32 or 8) over the
  // owner form: the chosen path, "" when cancelled.
  std::string (*askImageSavePath)(int ownerForm, const std::string& title, int depth) = nullptr;
  // The save dialog for an AVI video: the chosen path, "" when cancelled.
  std::string (*askVideoSavePath)(int ownerForm, const std::string& title) = nullptr;
  // Enables or greys the main window's eight menus, its tool windows and
  // the toolbar combos.
  void (*enableMainMenu)(bool on) = nullptr;
  // A finished render left its image (the project's thumbnail is made
  // from it).
  void (*imageReady)(const std::uint8_t* rgb, int width, int height) = nullptr;
  // Rewrites the activity log (after every stored animation frame, so that
  // a crash loses no frame).
  void (*writeActivityLog)() = nullptr;
  // The render window's frame player, shown over a freshly stored
  // animation (StoredAnimationShown and PlayerShownFrame are set). A new
  // render takes it away by clearing StoredAnimationShown: the window sees
  // that itself.
  void (*showStoredAnimation)() = nullptr;
  // The display of a render (render_display.h): opens or raises the render
  // window over the fresh RenderBuffer (closes it when there is none),
  // draws rows of the image, and redraws parts of the window
  // (RenderDisplayPart bits).
  void (*openDisplay)() = nullptr;
  void (*showRows)(int row, bool drawLine, int count) = nullptr;
  void (*refreshDisplay)(int parts) = nullptr;
};

inline RenderHooks RenderHookTable;

}  // namespace hv
