// The file dialogs of the program: every choice of a file or a folder goes
// through these wrappers of the platform's open, save and folder dialogs.
// They propose a path with the right extension, list the expected file type
// first, complete a missing or foreign extension after a save dialog (and
// ask before that completed name replaces a file), and remember the path
// chosen for the next time.
//
// Every result is left in CurrentFilePath (persist/project_file.h), "" when
// the dialog was cancelled. The project dialogs choose a path only: the
// recent-file list, the project name and the title are updated by the file
// command once the file was written or read (file_commands.h).
//
// Owners are the forms 1 (main window), 4, 5 and 8 (dialog hosts) and 6
// (render window). Main thread only.
//
// Contents: state / dialog kinds / helpers / dialogs
#pragma once

#include <string>
#include <string_view>

#include "platform/dialogs.h"

namespace hv {

// ---- State -------------------------------------------------------------------

// The path the project save dialog of the browser chose last ("" after a
// cancel or a refused path); the browser selects that project.
inline std::string LastSavedProjectPath;
// The last image chosen in the image open dialog and its three letters.
inline std::string LastImagePath;
inline std::string LastImageType;
// The last rendered image and video saved.
inline std::string LastImageSavePath;
inline std::string LastAviPath;

// ---- Dialog kinds ------------------------------------------------------------------

enum FileDialogKind : int { FileDialogOpen = 0, FileDialogSave = 1, FileDialogFolder = 2 };

// ---- Helpers -----------------------------------------------------------------------

// The path with the extension (no dot) in place of its file name's own: the
// text up to and including the name's last "." and the extension, or the
// path, "." and the extension when the name has none. Unchanged when the
// path already ends in the extension (without regard to case).
std::string ReplaceExtension(std::string_view path, std::string_view extension);
// Lower case, kept when one of qzo, 3ds, wrl, dxf, raw, x, stl, obj, else
// "qzo".
std::string NormaliseSaveAsExtension(std::string_view extension);
// Lower case. A video: "avi". An image: kept when bmp or pcx below 32 bits,
// jpg at 24 bits, png, tga or tif; else jpg at 24 bits and tga otherwise.
std::string NormaliseImageExtension(std::string_view extension, int depth, bool video);
// The first of pairs 2..n whose pattern equals the pattern (without regard
// to case) moves to the front, the pairs before it one down; otherwise the
// list stays.
void MoveFilterToFront(int n, std::string_view pattern, FileFilters& filters);
// Completes the extension of a save dialog's result by the dialog's rule
// (an accepted extension is kept, another gets the rule's one appended) and,
// when that made a name of an existing file, asks whether to replace it; No
// gives "". Results that are empty, unusable or without "." in their name
// pass unchanged.
std::string CompleteSaveExtension(const std::string& path,
                                  std::string (*accepted)(std::string_view extension, int depth,
                                                          bool video),
                                  int depth, bool video, const std::string& title);

// ---- Dialogs -------------------------------------------------------------------------

// The general dialog: kind 0 open, 1 save, 2 choose a folder (the result is
// the folder followed by "path"; the caller takes its folder part); the
// extension has no dot. Nothing for another kind or owner.
void ShowFileDialog(int owner, int kind, std::string_view extension, const std::string& title);
// Open and merge: projects and the importable meshes.
void ShowOpenProjectDialog(int owner, const std::string& title);
// Save while the project browser is open: projects, in the browser's folder.
void ShowSaveProjectDialog(int owner, const std::string& title);
// Save as: projects and the export formats.
void ShowSaveAsDialog(int owner, const std::string& title);
// Open an image (BMP, JPG, PNG, PCX, TGA, TIF).
void SelectImageFile(int owner, const std::string& title);
// The image chooser of the editors and the viewport pictures: the dialog,
// titled by line 1 of section 86, opens at the last image chosen, else in
// the first image folder. The full path of the chosen file, or "" when the
// choice was cancelled or names no file.
std::string ChooseImagePath(int owner);
// The same, and on success the gadget's caption shows the file's name
// (shortened in the middle to fit), `name` gets that name and `path` the
// full path; a cancelled or unusable choice leaves all three as they were.
bool ChooseImageFileName(int owner, int gadget, std::string& name, std::string& path);
// Save a rendered image of the bit depth (24, 32 or another), or an AVI
// video.
void ShowImageSaveDialog(int owner, const std::string& title, bool video, int depth);

}  // namespace hv
