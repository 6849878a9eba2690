// The background preset library: small project-format files (".qzs") that
// hold the scene's background object, the parallel lights marked as the
// sun and an 80 x 60 picture of the background editor's preview. The
// background editor lists the presets of its library folder (and chosen
// sub-folder) as thumbnails, saves the current background as a preset,
// loads one into the scene and deletes them.
//
// Names on disk keep their case: BackgroundPresetFiles holds them for
// every path that is opened or deleted; the lower-case names are shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "persist/project_library.h"

namespace hv {

// The sub-folder of the library ("" the folder itself, else "name/"), the
// name (without folder and extension) of the preset last saved or loaded,
// and the two options: loading replaces the scene's sun lights by the
// preset's, and saving keeps the animation keys.
inline std::string BackgroundSubFolder;
inline std::string BackgroundPresetName;
inline std::int16_t PresetTakesSunLights = 1;
inline std::int16_t PresetWithKeys = 0;

// The browser of the presets: 80 x 60 cells in 3 columns.
inline ThumbnailBrowserRecord BackgroundBrowser;
inline std::vector<std::string> BackgroundPresetNames;  // shown, lower case, sorted
inline std::vector<std::string> BackgroundPresetFiles;  // as on disk, same order

// The library folder (ending in "/") and the folder the browser shows.
std::string BackgroundLibraryFolder();
std::string BackgroundPresetFolder();
// True for a name ending in ".qzs" in any case.
bool IsBackgroundPresetName(const std::string& file);

// Lists the presets of the shown folder, sorted by their lower-case names,
// builds the sheet and reads each thumbnail (a preset without a readable
// 80 x 60 picture keeps a plain cell); a selection past the count becomes 1.
void ScanBackgroundPresets();
// The path of item (1-based) with its name as on disk; "" outside the list.
std::string BackgroundPresetPath(int item);

// The objects a preset of the scene holds, in hierarchy order: the
// background object always, and the parallel lights marked as the sun
// that are shown in the current object group.
std::vector<int> BackgroundPresetObjects();
// Writes the preset at path with a thumbnail shrunk from the preview
// (width x height x 3 bytes; none when empty or when the shrink fails,
// which is reported). False when nothing was written (the reasons are
// reported; a failed write keeps an older file as it was).
bool WriteBackgroundPreset(const std::string& path, const std::vector<std::uint8_t>& preview, int width,
                           int height);
// Merges the preset at path into the scene: its background replaces the
// scene's; its sun lights replace the scene's suns (the scene's other
// parallel lights are hidden) when PresetTakesSunLights is set, else they
// are dropped. The background is shown in the current group. False when
// the file was refused (the scene is then as it was).
bool LoadBackgroundPreset(const std::string& path);

}  // namespace hv
