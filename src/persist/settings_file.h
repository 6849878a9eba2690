// The settings file "qz120.dat" in the user's folder of the program: read
// once at start-up, written after option changes (mode 0) and at exit with
// the viewport layout and one block per viewport (mode 1).
//
// This is its least form until the settings reader and writer are built:
// reading only notes whether the file exists, and writing leaves a file
// with the magic and the end tag and no values, so that the next start
// knows it is not the first (the help opens only on a first run) and keeps
// the built-in values.
#pragma once

namespace hv {

constexpr const char* SettingsMagic = "TARQ3D-INI12";

// Sets SettingsFileFound when SettingsFile exists; the built-in values stay.
void LoadSettingsFile();
// Writes SettingsFile; a failed write keeps the old file.
void SaveSettingsFile(int mode);

}  // namespace hv
