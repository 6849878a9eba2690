// The built-in values of every setting and limit: what a first run, without
// a settings file, works with. The settings file and project files replace
// many of them later. Each setting lives with the folder that uses it (the
// viewport display, the renderer, the undo history, the files, the
// toolkit's colours); LoadDefaultSettings puts them all at their built-in
// values.
//
// Contents: limits and capacities / settings / toolbar command table /
// dialog state / start-up procedures
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "persist/project_library.h"
#include "persist/activity_log.h"
#include "persist/undo.h"
#include "persist/undo_limits.h"
#include "render/render_settings.h"
#include "ui/dialog_hosts.h"
#include "ui/interface_scheme.h"
#include "viewport/display_options.h"
#include "viewport/opengl.h"

namespace hv {

// ---- Limits and capacities ---------------------------------------------------

// The largest render and UV template size (MaxImageWidth, MaxImageHeight)
// and the particle limits are the render settings' (render/).
inline std::int32_t OutlineCapacity = 300;   // outline point tables
// The material capacity that start-up asks for (grown in steps of 30).
constexpr std::int32_t InitialMaterialCapacity = 30;
constexpr std::int32_t ToolbarCommandCount = 38;     // main toolbar buttons
constexpr std::int32_t HighestCommandNumber = 1119;  // command tables 0..1119
constexpr std::int32_t ShadowCacheSize = 10;         // per object and thread
constexpr std::int32_t WorkBufferBytes = 4096;

// ---- Settings ----------------------------------------------------------------

// ---- Toolbar command table ---------------------------------------------------

// Command numbers of the toolbar buttons, 1-based by button: column 0 the
// main toolbar, 1 the profile editor's toolbar in state 5, 2 the one in
// state 8, 3 the time bar. 0 past a column's end.
constexpr int ToolbarColumnCount = 4;
constexpr std::array<int, ToolbarColumnCount> ToolbarColumnLength = {38, 4, 5, 20};
inline std::array<std::array<std::int32_t, 39>, ToolbarColumnCount> ToolbarCommandTable{};
// Fills ToolbarCommandTable from its constant list.
void FillToolbarCommandTable();

// ---- Dialog state ------------------------------------------------------------

// Each dialog's remembered position (DialogPosition) is the dialog hosts'
// (ui/dialog_hosts.h); LoadDefaultSettings marks every one not placed.
// The material editor's custom colours (CustomColours) are its pages'
// (editors/material/material_pages.h); LoadDefaultSettings clears them.
// A scratch buffer of the start-up and file code.
inline std::array<std::uint8_t, WorkBufferBytes> WorkBuffer{};

// ---- Start-up procedures -----------------------------------------------------

// The first step of start-up after the number format: every setting and
// state word above at its built-in value (the library browsers need the
// program folder and come with SetupDataFolders).
void LoadDefaultSettings();
// The five library browsers and their recent folders, under the program
// folder (with its trailing separator). The projects browser shows six rows
// on screens taller than 1024 pixels, else five.
void SetupDataFolders(const std::string& programFolder);

}  // namespace hv
