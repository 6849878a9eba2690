// The background editor's browser of its preset library: the presets of
// the library folder (and chosen sub-folder) as thumbnails, listed under
// their lower-case names. Reading, writing and loading a preset file are
// persist/background_presets.h.
//
// Names on disk keep their case: BackgroundPresetFiles holds them for
// every path that is opened or deleted; the lower-case names are shown.
#pragma once

#include <string>
#include <vector>

#include "persist/project_library.h"

namespace hv {

// The sub-folder of the library ("" the folder itself, else "name/") and
// the name (without folder and extension) of the preset last saved or
// loaded.
inline std::string BackgroundSubFolder;
inline std::string BackgroundPresetName;

// The browser of the presets: 80 x 60 cells in 3 columns.
inline ThumbnailBrowserRecord BackgroundBrowser;
inline std::vector<std::string> BackgroundPresetNames;  // shown, lower case, sorted
inline std::vector<std::string> BackgroundPresetFiles;  // as on disk, same order

// The library folder (ending in "/") and the folder the browser shows.
std::string BackgroundLibraryFolder();
std::string BackgroundPresetFolder();

// Lists the presets of the shown folder, sorted by their lower-case names,
// builds the sheet and reads each thumbnail (a preset without a readable
// 80 x 60 picture keeps a plain cell); a selection past the count becomes 1.
void ScanBackgroundPresets();
// The path of item (1-based) with its name as on disk; "" outside the list.
std::string BackgroundPresetPath(int item);

}  // namespace hv
