// The full-window profile editor of main-loop states 5 (extrusion) and 8
// (lathe), with its own control over the viewport area and its own menu
// bar, whose items it answers.
//
// This is the least form until the editor is built: it runs the frame's
// loop protocol until its menu's "leave" item or a mode change ends it.
#pragma once

#include <cstdint>

namespace hv {

// The items of the editor's menu bars (the same ids in both).
inline std::int16_t ProfileItemSaveTemplate = 100;
inline std::int16_t ProfileItemLoadTemplate = 101;
inline std::int16_t ProfileItem102 = 102;
inline std::int16_t ProfileItem103 = 103;
inline std::int16_t ProfileItem104 = 104;
inline std::int16_t ProfileItemLeaveEditor = 105;
inline std::int16_t ProfileItemAbout = 106;
inline std::int16_t ProfileItemExit = 107;
inline std::int16_t ProfileItem108 = 108;

// Creates the editor's control over the viewport area and its back buffer.
void CreateProfileViewport();
// Deletes the control with its background picture and back buffer (at
// exit while the editor is open).
void DestroyProfileViewport();
// Runs the editor until it is left; ProfileEditorVariant chooses the kind.
void RunProfileEditor();

}  // namespace hv
