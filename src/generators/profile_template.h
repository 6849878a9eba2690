// Profile templates: the points, kinds, spline steps and polygon division
// of a profile in a small tagged-text file ("TMP"), saved from the profile
// editor and loaded into either of its variants.
#pragma once

#include <string>

namespace hv {

constexpr const char* ProfileTemplateMagic = "TARQ3D-TEMPLATE";

// Writes the stored profile to the open writer (tagged_text.h).
void WriteProfileTemplateLines(const std::string& version, const std::string& date);
// Reads a template from the open reader into the profile store. Every count
// is checked against the store and against the others before anything is
// taken; a file that fails (bad header, counts out of range, polygon sizes
// that do not add up, no ">EOF") is refused whole: false, and the profile
// is as it was.
bool ReadProfileTemplate();
// The editor's commands: 1 save (needs 3 points in the current polygon),
// 2 load (needs an empty current polygon).
void RunProfileTemplateCommand(int command);
void SaveProfileTemplate();
void LoadProfileTemplate();

}  // namespace hv
