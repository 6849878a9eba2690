// The paths of the run that the project files, the file dialogs and the
// image loaders share: the program's folder as the dialogs' start path,
// the current project's name and path, the file named on the command line
// and the image search folders. Set by start-up and the file commands.
// Folders end with "/".
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace hv {

// The program file's folder. After the library folders are set it gets
// "*.*" appended: from then on it is the start path and pattern of the file
// dialogs, which keep the last folder used in it. (The platform's
// ProgramFolder() gives the folder itself.)
inline std::string ProgramFolderPath;
// The image search folders: 0 BITMAP, 1 SEQUENCE, 2..5 set by the user,
// 6 the folder of the current project.
constexpr int BitmapPathCount = 7;
inline std::array<std::string, BitmapPathCount> BitmapPaths;
inline std::string ProjectName;
inline std::string ProjectPath;
// 255 once the current project has a file name (set with the recent-file
// list and the file dialogs, cleared by New).
inline std::uint8_t ProjectHasName = 0;
// The file named on the command line, and 255 while it exists and still has
// to be opened by the first pass of the edit mode.
inline std::string StartFile;
inline std::uint8_t StartFilePresent = 0;

}  // namespace hv
