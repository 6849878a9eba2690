// Material files (".mat") and the material library: one material in the
// own single-object frame, and the listing of the project's materials or a
// library folder's files for the material editor's thumbnail browser.
//
// File: "TARQ3D-MATERIAL", "VERSION", the version, "DATE", the date, the
// material block (material_block.h), ">EOF". Readers check the magic raw,
// ignore the date, pass over lines and tags they do not handle (typed
// blocks by their count) and stop at the end of the file whatever it holds.
//
// Names on disk keep their case: MaterialLibraryFiles holds them for every
// path that is opened or deleted; MaterialLibraryNames (lower case, no
// extension) are the captions only.
//
// Main thread only.
//
// Contents: library state / files / thumbnails and icons / listings
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "persist/project_library.h"

namespace hv {

// ---- Library state --------------------------------------------------------------

constexpr const char* MaterialFileMagic = "TARQ3D-MATERIAL";
// "" or a sub-folder name and "/" under the library folder.
inline std::string MaterialSubFolder;
// The name (no folder, no extension) of the file last saved or loaded.
inline std::string MaterialFileName;
// 0: the browser lists the project's materials; 1: the library's files.
inline std::int16_t MaterialLibraryMode = 0;
// 80 x 60 thumbnails, 3 columns, 5 visible rows.
inline ThumbnailBrowserRecord MaterialBrowser = [] {
  ThumbnailBrowserRecord browser;
  browser.Rows = 5;
  return browser;
}();
// Per listed item (index item - 1): 1 selected (library mode).
inline std::vector<std::int16_t> MaterialLibrarySelection;
// Captions of the listed items and, in library mode, the names on disk.
inline std::vector<std::string> MaterialLibraryNames;
inline std::vector<std::string> MaterialLibraryFiles;

// The library folder the browser shows (root and sub-folder, "/"-ended).
std::string MaterialLibraryFolderPath();
// The path of library item (1-based) with its name as on disk; "" outside.
std::string MaterialLibraryItemPath(int item);

// ---- Files --------------------------------------------------------------------------

// Writes the material to path as a ".mat" file through a temporary file
// that replaces the target only when every byte was written. A failed
// write reports (disk full or the file error) and leaves the old file.
// Returns true when the file was written.
bool WriteMaterialFile(const std::string& path, int material);
// Reads the file into material (1..MaterialCount): the body goes to the
// work slot first and replaces the material only when the header and the
// whole body could be read, so a bad file leaves the material as it was.
// A wrong header reports the wrong file type (material file). The name
// becomes `name` unless the file gives its own. True when loaded.
bool LoadMaterialFile(const std::string& path, int material, const std::string& name);
// The same, reading the bytes of a file from memory (the fuzz target).
bool LoadMaterialFromBytes(std::string bytes, int material, const std::string& name);

// The program's own materials, which the generators add once by name.
enum BuiltInMaterial : int { BuiltInLandscape = 1, BuiltInTransparencyMask = 2, BuiltInTreeMask = 3 };
// Their names: "ls_dark", "_TransMask", "treemask" ("" for another source).
std::string BuiltInMaterialName(int source);
// Resets the material (1..MaterialCount) to the built-in material of the
// source and names it; false (nothing changed) for another source.
bool LoadBuiltInMaterial(int source, int material);
// The project material of that name, or a new one filled from the
// built-in material; 0 when the table cannot grow.
int FindOrAddBuiltInMaterial(int source);

// ---- Thumbnails and icons ------------------------------------------------------------

// Copies the 80 x 60 thumbnail of the ".mat" file into the browser's cell
// of item: black when the file has none (or a wrong header or size), the
// shadow colour for files older than version 8. True when copied.
bool ReadMaterialThumbnail(const std::string& path, int item);
// The thumbnail (80 x 60) and icon (14 x 14: a 26 x 26 region near the
// centre, scaled down) of the material from an RGB image; false (and the
// imaging error queued) when the scaling fails.
bool MakeMaterialThumbnail(int material, const std::uint8_t* rgb, int width, int height);
// The material's thumbnail into the browser's cell of the same number.
void CopyMaterialThumbnailToSheet(int material);

// ---- Listings -------------------------------------------------------------------------

// The project's materials, in material order, with their thumbnails.
void ListProjectMaterials();
// The library folder's ".mat" files (extension in any case), by their
// lower-case names; the selection becomes the selected item alone.
void ListLibraryMaterials();
// One of the two by MaterialLibraryMode.
void ListMaterialBrowser();
// Library selection edits of a click on item: shift removes it (when more
// than one is selected), ctrl adds it, otherwise it becomes the only one.
void SelectLibraryItem(int item, bool shift, bool ctrl);
// The number of selected library files.
int SelectedLibraryItemCount();

}  // namespace hv
