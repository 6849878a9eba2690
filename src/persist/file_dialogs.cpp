// The file dialogs (file_dialogs.h).
//
// Contents: text helpers / helpers / the general dialog / project dialogs /
// image dialogs

#include "persist/file_dialogs.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "persist/file_checks.h"
#include "persist/project_file.h"
#include "persist/project_library.h"
#include "persist/project_paths.h"
#include "platform/files.h"
#include "ui/gadgets.h"
#include "ui/language.h"

namespace hv {

// ---- Text helpers --------------------------------------------------------------

namespace {

// Compares exactly, with regard to case, so callers lower-case the value first.
bool OneOf(std::string_view value, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The last three characters of a path, lower-cased.
std::string LastThree(std::string_view path) {
  // Takes characters, not an extension: "scene.bmp" gives "bmp", but "a/scene.x" gives "e.x". A
  // path of three characters or fewer comes back whole, so callers must still check the result
  // against a list.
  return LowerCaseOf(path.size() <= 3 ? path : path.substr(path.size() - 3));
}

// Where a dialog starts when nothing more particular is known: the path of
// the last dialog, else the program folder (with its "*.*" pattern).
std::string DialogStartPath() { return LastDialogPath.empty() ? ProgramFolderPath : LastDialogPath; }

// The platform's dialogs take a folder or a file to select: a proposal whose
// name is a pattern ("*.qzo") starts in its folder.
std::string StartPathOf(const std::string& proposal) {
  const std::string name = FileNameOf(proposal);
  if (name.find_first_of("*?") != std::string::npos) return FolderOf(proposal);
  return proposal;
}

bool KnownOwner(int owner) {
  return owner == 1 || owner == 4 || owner == 5 || owner == 6 || owner == 8;
}

// The path of the scene's project file, or the default project's.
std::string ProjectStartPath() {
  // The head of the recent-file list counts as the scene's own file only while ProjectHasName is
  // set; without that check an unnamed scene would be offered the path of an earlier project.
  if (!RecentProjects[0].empty() && ProjectHasName) return RecentProjects[0];
  return ProjectPath;
}

// The three Accept functions share one signature so that CompleteSaveExtension can take them as
// its rule. This one ignores what was typed, so "a.3ds" in the project dialog ends as "a.3ds.qzo".
std::string AcceptProject(std::string_view, int, bool) { return "qzo"; }
std::string AcceptSaveAs(std::string_view extension, int, bool) {
  return NormaliseSaveAsExtension(extension);
}
std::string AcceptImage(std::string_view extension, int depth, bool video) {
  return NormaliseImageExtension(extension, depth, video);
}

}  // namespace

// ---- Helpers ---------------------------------------------------------------------

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  // Both sides are lower-cased for the comparison only; a path that already ends in the extension
  // is returned as it was typed, "A.QZO" included.
  const std::string wanted = LowerCaseOf(extension);
  const std::string lower = LowerCaseOf(path);
  // The path must be strictly longer than the extension, which keeps the index of the character
  // before it in range. That character must be a dot, so "myqzo" does not count as having the
  // extension qzo.
  if (lower.size() > wanted.size() && lower.compare(lower.size() - wanted.size(), wanted.size(), wanted) == 0 &&
      lower[lower.size() - wanted.size() - 1] == '.')
    return std::string(path);
  const std::string name = FileNameOf(path);
  // The dot is looked for in the file name alone; a dot in a folder name must not be taken for the
  // start of an extension.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::string(path) + "." + wanted;
  // The length of the folder part plus the name up to and including its last dot. For "a/b.c.dxf"
  // this is 9 - 7 + 3 + 1 = 6, which leaves "a/b.c." for the new extension.
  const std::size_t cut = path.size() - name.size() + dot + 1;
  return std::string(path.substr(0, cut)) + wanted;
}

std::string NormaliseSaveAsExtension(std::string_view extension) {
  std::string e = LowerCaseOf(extension);
  if (OneOf(e, {"qzo", "3ds", "wrl", "dxf", "raw", "x", "stl", "obj"})) return e;
  return "qzo";
}

// The depth tests here must agree with the filters ShowImageSaveDialog offers, or the proposed
// extension would have no filter. At 32 bits "bmp" becomes "tga"; at 24 bits an unknown extension
// becomes "jpg".
std::string NormaliseImageExtension(std::string_view extension, int depth, bool video) {
  std::string e = LowerCaseOf(extension);
  if (video) return "avi";
  if ((e == "bmp" && depth < 32) || (e == "jpg" && depth == 24) || e == "png" ||
      (e == "pcx" && depth < 32) || e == "tga" || e == "tif")
    return e;
  return depth == 24 ? "jpg" : "tga";
}

// The count is limited to the list's size, so a larger n does no harm. The search starts at the
// second pair because a match in the first needs no move.
void MoveFilterToFront(int n, std::string_view pattern, FileFilters& filters) {
  const int count = std::min<int>(n, int(filters.size()));
  const std::string wanted = LowerCaseOf(pattern);
  for (int i = 1; i < count; ++i) {
    if (LowerCaseOf(filters[std::size_t(i)].second) != wanted) continue;
    // Rotating keeps the order of the pairs passed over: with the match at index 2, A B C D
    // becomes C A B D.
    std::rotate(filters.begin(), filters.begin() + i, filters.begin() + i + 1);
    return;
  }
}

std::string CompleteSaveExtension(const std::string& path,
                                  std::string (*accepted)(std::string_view extension, int depth,
                                                          bool video),
                                  int depth, bool video, const std::string& title) {
  // An unusable path is handed back as it is, not emptied; callers that need a valid path check it
  // again.
  if (path.empty() || ValidateFilePath(path, false, false) != 1) return path;
  const std::string name = FileNameOf(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return path;
  const std::string typed = LowerCaseOf(name.substr(dot + 1));
  const std::string wanted = accepted(typed, depth, video);
  if (wanted == typed) return path;
  // A foreign extension is kept and the accepted one added after it, so "a.jpeg" at 24 bits
  // becomes "a.jpeg.jpg". A name ending in a dot gets no second one: "a." becomes "a.jpg".
  const std::string completed = dot + 1 == name.size() ? path + wanted : path + "." + wanted;
  // The dialog asked about the name typed; the completed name is another
  // file, which must not be replaced unasked.
  if (FileExists(completed)) {
    // The texts are loaded just before use because LanguageTexts is shared and holds the section
    // loaded last. Any answer but Yes returns the same "" as a cancelled dialog.
    LoadLanguageSection(340, 1, 2);
    const std::string text = completed + LanguageTexts[1] + "\r" + LanguageTexts[2];
    if (QuestionBox(text, title, QuestionYesNo, IconExclamation, 2) != AnswerYes) return "";
  }
  return completed;
}

// ---- The general dialog ---------------------------------------------------------------

void ShowFileDialog(int owner, int kind, std::string_view extension, const std::string& title) {
  // An unknown owner or kind returns before anything is written, so CurrentFilePath keeps its
  // earlier value; it is not cleared.
  if (!KnownOwner(owner) || kind < FileDialogOpen || kind > FileDialogFolder) return;
  const std::string e = LowerCaseOf(extension);
  // The last path is reused under the new extension: "d/scene.qzo" proposes "d/scene.txt" for
  // "txt". A "*.*" start turns into a pattern, which StartPathOf later reduces to its folder.
  const std::string proposal = ReplaceExtension(DialogStartPath(), e);
  if (kind == FileDialogFolder) {
    const std::string folder = FolderDialog(owner, title, FolderOf(proposal));
    // The caller takes the folder part of the result.
    CurrentFilePath = folder.empty() ? "" : folder + "path";
    return;
  }
  const FileFilters filters = {{"*." + e, "*." + e}};
  CurrentFilePath = kind == FileDialogOpen
                        ? OpenFileDialog(owner, title, filters, StartPathOf(proposal))
                        : SaveFileDialog(owner, title, filters, e, StartPathOf(proposal));
  // A cancel leaves LastDialogPath alone, so the next dialog still starts where the last
  // successful one ended.
  if (!CurrentFilePath.empty()) LastDialogPath = CurrentFilePath;
}

// ---- Project dialogs --------------------------------------------------------------------

void ShowOpenProjectDialog(int owner, const std::string& title) {
  const std::string start = ProjectStartPath();
  // Three characters are enough here because all the formats this dialog lists have three-letter
  // extensions.
  std::string e = LastThree(start);
  if (!OneOf(e, {"qzo", "3ds", "dxf", "raw", "obj"})) e = "qzo";
  FileFilters filters = {{"Halvestra  (*.qzo)", "*.qzo"},
                         {"3D Studio Mesh (*.3ds)", "*.3ds"},
                         {"Wavefront Object (*.obj)", "*.obj"},
                         {"AutoCad  (*.dxf)", "*.dxf"},
                         {"RAW-3D File  (*.raw)", "*.raw"}};
  MoveFilterToFront(5, "*." + e, filters);
  CurrentFilePath = OpenFileDialog(owner, title, filters, StartPathOf(ReplaceExtension(start, e)));
}

// The proposal is the browser's folder and the project's name with its extension exchanged for
// qzo. A separator is added only where the folder lacks one; an empty folder gives the bare name.
void ShowSaveProjectDialog(int owner, const std::string& title) {
  std::string folder = LibraryBrowsers[LibraryProjects].Folder;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  const std::size_t dot = ProjectName.rfind('.');
  const std::string name =
      (dot == std::string::npos ? ProjectName + "." : ProjectName.substr(0, dot + 1)) + "qzo";
  const std::string proposal = folder + name;
  // Set before the dialog runs, so later dialogs start from this proposal even when the save is
  // cancelled.
  LastDialogPath = proposal;
  const FileFilters filters = {{"Halvestra  (*.qzo)", "*.qzo"}};
  const std::string chosen = SaveFileDialog(owner, title, filters, "qzo", StartPathOf(proposal));
  CurrentFilePath = CompleteSaveExtension(chosen, AcceptProject, 0, false, title);
  // CurrentFilePath may still hold a path that fails the check, for the save itself to report;
  // LastSavedProjectPath takes checked paths only, since the browser selects by it.
  LastSavedProjectPath =
      !CurrentFilePath.empty() && ValidateFilePath(CurrentFilePath, false, false) == 1 ? CurrentFilePath : "";
}

void ShowSaveAsDialog(int owner, const std::string& title) {
  const std::string start = ProjectStartPath();
  // ExtensionOf is used here instead of LastThree because "x" has one letter and would not be
  // recognised among three characters.
  const std::string typed = ExtensionOf(start);
  const std::string e = NormaliseSaveAsExtension(typed.empty() ? "qzo" : typed);
  FileFilters filters = {{"Halvestra  (*.qzo)", "*.qzo"},   {"3D Studio (*.3ds)", "*.3ds"},
                         {"Wavefront Object (*.obj)", "*.obj"}, {"VRML 2.0 (*.wrl)", "*.wrl"},
                         {"AutoCad  (*.dxf)", "*.dxf"},     {"RAW-3D  (*.raw)", "*.raw"},
                         {"DirectX  (*.x)", "*.x"},         {"StereoLitho  (*.stl)", "*.stl"}};
  MoveFilterToFront(8, "*." + e, filters);
  const std::string chosen =
      SaveFileDialog(owner, title, filters, e, StartPathOf(ReplaceExtension(start, e)));
  CurrentFilePath = CompleteSaveExtension(chosen, AcceptSaveAs, 0, false, title);
}

// ---- Image dialogs ------------------------------------------------------------------------

void SelectImageFile(int owner, const std::string& title) {
  constexpr std::string_view AllImages = "*.bmp;*.jpg;*.png;*.pcx;*.tga;*.tif";
  // This overwrites the shared start path and is not undone here; ChooseImagePath saves and
  // restores it around the call.
  if (!LastImagePath.empty()) LastDialogPath = LastImagePath;
  const std::string last = LowerCaseOf(LastImageType);
  const bool known = OneOf(last, {"bmp", "jpg", "png", "pcx", "tga", "tif"});
  // With no known type the whole pattern list stands in. "*." in front of it matches no filter, so
  // MoveFilterToFront leaves the combined entry first.
  const std::string type = known ? last : std::string(AllImages);
  const std::string e = known ? last : "*";

  std::string proposal;
  std::string base = DialogStartPath();
  // A start path without any folder gives an empty proposal. A bare folder first gets a pattern as
  // its name, because ReplaceExtension needs a name to work on.
  if (base.find_first_of("/\\") != std::string::npos) {
    if (base.back() == '/' || base.back() == '\\') base += "*." + e;
    proposal = ReplaceExtension(base, e);
  }
  FileFilters filters = {{"bmp, jpg, png, pcx, tga, tif", std::string(AllImages)},
                         {"bmp", "*.bmp"}, {"jpg", "*.jpg"}, {"png", "*.png"},
                         {"pcx", "*.pcx"}, {"tga", "*.tga"}, {"tif", "*.tif"}};
  MoveFilterToFront(7, "*." + type, filters);
  CurrentFilePath = OpenFileDialog(owner, title, filters, StartPathOf(proposal));
  // A cancel empties both values, so the next call starts with the combined filter and from
  // DialogStartPath.
  LastImageType = LastThree(CurrentFilePath);
  LastImagePath = CurrentFilePath;
}

void ShowImageSaveDialog(int owner, const std::string& title, bool video, int depth) {
  // Images and videos remember their paths separately, so saving a video does not move the start
  // of the next image save.
  std::string start = video ? LastAviPath : LastImageSavePath;
  if (start.empty()) start = DialogStartPath();
  const std::string e = NormaliseImageExtension(video ? "avi" : LastThree(start), depth, video);
  FileFilters filters;
  if (video) {
    filters = {{"AVI Video", "*.avi"}};
  } else {
    // These conditions mirror NormaliseImageExtension, which is why the proposed extension can be
    // found in the list.
    if (depth < 32) filters.push_back({"bmp", "*.bmp"});
    if (depth == 24) filters.push_back({"jpg", "*.jpg"});
    filters.push_back({"png", "*.png"});
    if (depth < 32) filters.push_back({"pcx", "*.pcx"});
    filters.push_back({"tga", "*.tga"});
    filters.push_back({"tif", "*.tif"});
    MoveFilterToFront(int(filters.size()), "*." + e, filters);
  }
  const std::string chosen =
      SaveFileDialog(owner, title, filters, e, StartPathOf(ReplaceExtension(start, e)));
  CurrentFilePath = CompleteSaveExtension(chosen, AcceptImage, depth, video, title);
  // Returning here keeps the remembered path when the dialog was cancelled or the replacement
  // refused.
  if (CurrentFilePath.empty()) return;
  (video ? LastAviPath : LastImageSavePath) = CurrentFilePath;
}

std::string ChooseImagePath(int owner) {
  // Both globals are borrowed to steer DialogStartPath towards the first image folder. They must
  // be put back before any return, or every later dialog would start among the images.
  const std::string keptFolder = ProgramFolderPath, keptDialogPath = LastDialogPath;
  ProgramFolderPath = BitmapPaths[0];
  if (LastImagePath.empty() && !BitmapPaths[0].empty()) LastDialogPath = BitmapPaths[0];
  LoadLanguageSection(86, 1, 1);
  CurrentFilePath.clear();
  SelectImageFile(owner, LanguageTexts[1]);
  LastDialogPath = keptDialogPath;
  ProgramFolderPath = keptFolder;
  if (CurrentFilePath.empty() || ValidateFilePath(CurrentFilePath, false, false) != 1) return "";
  return CurrentFilePath;
}

bool ChooseImageFileName(int owner, int gadget, std::string& name, std::string& path) {
  const std::string chosen = ChooseImagePath(owner);
  const std::string file = FileNameOf(chosen);
  // An empty name is turned away before anything is written, which keeps the caption, name and
  // path unchanged. Gadget 0 means that there is no caption to set.
  if (file.empty()) return false;
  if (gadget != 0) SetGadgetCaptionEllipsis(gadget, file);
  name = file;
  path = chosen;
  return true;
}

}  // namespace hv
