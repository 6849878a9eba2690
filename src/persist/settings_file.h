// The settings file "qz120.dat" in the user's folder of the program: the
// viewport layout and per-viewport options, grid and snap, the interface
// colours, preview and keying options, the temporary folder, the recent
// projects, the recent library folders, the image search folders, the JPG
// quality, the undo limits and the motion-path display.
//
// Read once at start-up, before the main window and its viewports exist;
// written after option changes (mode 0: the settings alone) and at exit
// (mode 1: also the layout, one block per viewport and the side-panel
// width). The file is tagged text (tagged_text.h): the magic, "DATE" and
// the date, the tags, ">EOF". A save goes to a temporary file beside the
// old one that replaces it only once complete, so a full disk or a write
// error keeps the previous settings.
//
// The reader takes the values it knows and keeps every other setting at its
// value; values outside what the program can hold are brought into range
// (ClampSettingsValues) so that no later table is overrun by a hand-edited
// or damaged file.
//
// Main thread only.
//
// Contents: file / values / run words / procedures
#pragma once

#include <cstdint>
#include <string>

namespace hv {

// ---- File ------------------------------------------------------------------

constexpr const char* SettingsMagic = "TARQ3D-INI12";
constexpr const char* SettingsFileName = "qz120.dat";

// ---- Values ----------------------------------------------------------------

// The ranges the reader keeps the values in.
constexpr int SettingsUndoMaxMin = 6;
constexpr int SettingsUndoMaxMax = 99;
constexpr int SettingsUndoMemoryMin = 128;
constexpr int SettingsUndoMemoryMax = 2047;
constexpr int SettingsRecentCountMax = 9;
constexpr int SettingsViewportBlockMax = 4;
constexpr int SettingsViewKindMax = 6;
constexpr int SettingsDisplayModeMax = 4;
constexpr double SettingsGridWidthMin = 0.1;
constexpr double SettingsGridWidthMax = 1000.0;
constexpr int SettingsJpgQualityMin = 1;
constexpr int SettingsJpgQualityMax = 100;

// ---- Run words ------------------------------------------------------------

// The settings file's path (in the user's folder), set at start-up.
inline std::string SettingsFile;
// Set to 255 by the settings reader when the settings file exists.
inline std::uint8_t SettingsFileFound = 0;
// 255 when the user may write the program folder: only then do the settings
// and the Options dialog offer the program's own TEMP folder.
inline std::uint8_t AdministratorOrOldSystem = 0;
inline std::int16_t OwnTempFolderOn = 0;        // ">TEMP": 0 the system's
// The program's own temporary folder (used when OwnTempFolderOn is set).
inline std::string TempFolder;

// ---- Procedures ------------------------------------------------------------

// Reads SettingsFile when it exists (SettingsFileFound then 255): a file
// without the magic or the "DATE" line is not read further. Always derives
// InterfaceColourBytes and ViewportBackRgb from the colours at the end.
void LoadSettingsFile();
// Writes SettingsFile; mode 1 adds the layout and the viewport blocks. A
// full disk is reported (and LastErrorCode cleared again); the old file
// stays in every failure.
void SaveSettingsFile(int mode);
// One ">VIEWPORT" block for viewport 1..ViewportCount (SaveSettingsFile's).
void WriteViewportSettingsBlock(int viewport);
// Brings every value the file sets into the range the program holds.
void ClampSettingsValues();

}  // namespace hv
