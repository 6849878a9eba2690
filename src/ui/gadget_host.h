// The words of the program around the gadget toolkit that the toolkit reads:
// the pending menu command, the open dialog, the frame player, the preview
// render, the focused viewport and the splitter hit test.
//
// Their owners (the application frame, the render window, the viewports)
// are not built yet, so this header holds their least form: plain words
// that are all clear, and hooks that do nothing until the owner sets them.
// Header-only, so that the toolkit and its tests need nothing linked.
// When an owner lands, it takes its words from here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"
#include "ui/dialog_ids.h"

namespace hv {

// ---- Forms -------------------------------------------------------------------

constexpr int MainWindowNumber = 1;
// Dialog host windows: first-level dialogs, small prompts, the render
// window and dialogs opened from inside another dialog.
constexpr int DialogHostWindow = 4;
constexpr int PromptHostWindow = 5;
constexpr int RenderWindowNumber = 6;
constexpr int NestedDialogHostWindow = 8;

// ---- Pending menu command -----------------------------------------------------

// Set (0xFF) while a menu command waits for the running mode loop; the
// close box posts the Exit item this way.
inline std::uint8_t MenuCommandPending = 0;
// Set (0xFF) when the waiting command came from the menu bar.
inline std::uint8_t MenuCommandFromMenuBar = 0;
inline std::int32_t PendingMenuCommandId = 0;
// The ids of the Exit items of the main menu bar and of the profile
// editor's bar, which the close box posts.
constexpr int MainMenuExitId = 11;
constexpr int ProfileMenuExitId = 107;

// True while the Exit command waits: an open edit box ends on it.
inline bool ExitCommandPending() {
  return MenuCommandPending != 0 &&
         (PendingMenuCommandId == MainMenuExitId || PendingMenuCommandId == ProfileMenuExitId);
}

// ---- Dialogs ------------------------------------------------------------------

// The id of the dialog open in window 4 (0 none; the ids are in
// dialog_ids.h).
inline std::int16_t CurrentDialogId = 0;
// The 3D text tool's text field; its edit box copies every change into the
// tool's text and repaints the font preview through the textToolLiveText
// hook (hooks.h).
inline std::int32_t TextToolTextField = 0;

// ---- Frame player and previews --------------------------------------------------

// Set while the render window plays frames: loops pump events instead of
// waiting so that the player keeps running.
inline std::uint8_t FramePlaybackRunning = 0;
// One step of the render window's frame player (the animationPlayerStep
// hook, hooks.h; nothing until it exists).
void ServiceAnimationPlayer();
// Set while a dialog's preview render runs: the busy pointer stays.
inline std::uint8_t PreviewRenderFlag = 0;
// Set while an animation plays in a viewport: the pointer is left alone.
inline std::uint8_t ViewportPlaybackActive = 0;

// ---- Main window ---------------------------------------------------------------

// The main window's splitter test and the key editor's divider test are
// the splitterHitTest and animEditorDividerAt hooks (hooks.h). An edit box
// on the main window gives the keyboard back to the current viewport (the
// focusedViewportWindow hook).

}  // namespace hv
