// The files of the undo history: where they live, which of them the
// program may delete, and the two small step files that need no whole
// snapshot.
//
// The activity log lives in the private state folder (PrivateStateFolder:
// kept across a reboot so that a power cut loses nothing; mode 0700, owned
// by the user, never a link), and so do the step files unless the user
// chose a temporary folder of their own that keeps the same rule. Step
// files are created exclusively with mode 0600 and named "QZO" + eight
// capitals or digits + ".tmp". Paths that come back from the activity log
// are outside input: a file is opened or deleted only when it is a regular
// file (not a link) directly in one of those folders with a name of that
// pattern.
//
// Selection step file (every line ends with CR alone):
//   "TARQ3D-QZ-UOBSEL", ">UNDO_OBSEL", the current object group; for each
//   group 1..8 and each hierarchy position 1..ObjectCount four integers:
//   shown in the group, selected in the group, hidden in viewport renders,
//   hidden in final renders; ">ex_merk" and per group the hierarchy
//   position of its active object (0 none); ">UOSELS" and the scene tree's
//   seven pick words as w2;w1, w4;w3, w6;w5, w7; then ">P_NOSELECT", or
//   ">P_SELECT", the selection mode and per position the object's
//   sub-selection mark (when 1: its point count, facet count, ">INTEGER",
//   points + facets and the raw point and facet flag words); ">EOF".
// View step file: "TARQ3D-QZ-UWP", ">WP", the view centre x;y;z, ">EOF".
//
// The writers write CurrentFilePath and set LastUndoFileSize; a file that
// could not be written (refused path, write error, full disk) sets
// UndoStepFailed and leaves no partial file. The readers read and apply
// CurrentFilePath; a missing file, a refused path or another magic sets
// UndoStepFailed and leaves the scene untouched.
//
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "render/frame_files.h"

namespace hv {

constexpr const char* SelectionUndoMagic = "TARQ3D-QZ-UOBSEL";
constexpr const char* ViewUndoMagic = "TARQ3D-QZ-UWP";
constexpr const char* UndoFilePrefix = "QZO";
// The prefix of the frame files an animation render keeps in the same
// folder.
constexpr const char* FrameFilePrefix = FrameFileNamePrefix;

// ---- Folder and names -------------------------------------------------------

// The folder new step files go to, with its trailing "/": the user's own
// temporary folder when the ">TEMP" setting asks for it (OwnTempFolderOn,
// TempFolder) and that folder is a real folder of the user's closed to
// everyone else, as the state folder is; otherwise the private state
// folder. "" when neither can be had.
std::string UndoFolder();
// That own temporary folder with its trailing "/" while the setting asks
// for it and the folder keeps the rule; "" otherwise.
std::string OwnTempFolder();
// A new empty step file (0600, exclusive); "" when none can be made.
std::string CreateUndoStepFile();
// True for prefix + eight of [0-9A-Z] + ".tmp" (the names CreateTempFile
// makes), nothing else.
bool IsOwnTempFileName(std::string_view name, std::string_view prefix);
// True when the path names a regular file, not a link, directly inside
// the private state folder or the own temporary folder with an own name
// of the prefix.
bool IsOwnTempFile(const std::string& path, std::string_view prefix);
// Deletes the path only when IsOwnTempFile holds; true when it did.
bool DeleteOwnTempFile(const std::string& path, std::string_view prefix);

// ---- Side files -------------------------------------------------------------

void WriteSelectionUndoFile();
void WriteViewUndoFile();
void ReadSelectionUndoFile();
void ReadViewUndoFile();
// Lines 2..14 of the selection file (the writer is open).
void WriteSelectionUndoBlock();
// The lines after ">UNDO_OBSEL" (the reader is open); frame is the frame
// the scene shows.
void ReadSelectionUndoBlock(int frame);

}  // namespace hv
