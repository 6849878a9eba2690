// What the render control asks of the layers above it: the image save
// dialog of the project files, the main window's menus and toolbars (greyed
// while a render runs), the object picker and the project's thumbnail. Filled at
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
  // Opens the help page of a context (the frame player's F1).
  void (*showHelp)(int context) = nullptr;
  // Enables or greys the main window's eight menus, its tool windows and
  // the toolbar combos.
  void (*enableMainMenu)(bool on) = nullptr;
  // A finished render left its image (the project's thumbnail is made
  // from it).
  void (*imageReady)(const std::uint8_t* rgb, int width, int height) = nullptr;
  // The name the render window's title carries.
  std::string (*projectName)() = nullptr;
  // Rewrites the activity log (after every stored animation frame, so that
  // a crash loses no frame).
  void (*writeActivityLog)() = nullptr;
  // The render window's frame player: shown over a freshly stored
  // animation, and taken away when a new render starts.
  void (*showStoredAnimation)() = nullptr;
  void (*hideFramePlayer)() = nullptr;
};

inline RenderHooks RenderHookTable;

}  // namespace hv
