// The background preset files: small project-format files (".qzs") that
// hold the scene's background object, the parallel lights marked as the
// sun and an 80 x 60 picture of the background editor's preview. The
// background editor saves the current background as a preset, loads one
// into the scene and deletes them; its browser of the library is
// editors/background/preset_browser.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hv {

// The two options: loading replaces the scene's sun lights by the
// preset's, and saving keeps the animation keys.
inline std::int16_t PresetTakesSunLights = 1;
inline std::int16_t PresetWithKeys = 0;

// True for a name ending in ".qzs" in any case.
bool IsBackgroundPresetName(const std::string& file);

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
