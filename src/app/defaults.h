// The built-in values of every setting and limit: what a first run, without
// a settings file, works with. The settings file and project files replace
// many of them later. Header-only storage, so that the Qt-free libraries
// (the settings and project files, the undo history) read and write them
// without linking the application.
//
// Contents: limits and capacities / settings / recent lists and library
// browsers / interface colours / toolbar command table / dialog state /
// start-up procedures
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace hv {

// ---- Limits and capacities ---------------------------------------------------

// The largest render and UV template size (MaxImageWidth, MaxImageHeight)
// and the particle limits are the render settings' (render/).
inline std::int32_t OutlineCapacity = 300;   // outline point tables
// The material capacity that start-up asks for (grown in steps of 30).
constexpr std::int32_t InitialMaterialCapacity = 30;
constexpr std::int32_t ToolbarCommandCount = 38;     // main toolbar buttons
constexpr std::int32_t HighestCommandNumber = 1119;  // command tables 0..1119
constexpr std::int32_t UndoCapacity = 99;            // undo tables 0..99
constexpr std::int32_t ShadowCacheSize = 10;         // per object and thread
constexpr std::int32_t WorkBufferBytes = 4096;

inline std::int32_t UndoMax = 20;          // ">UNDOMAX": steps kept
inline std::int32_t UndoMemoryMax = 500;   // ">UNDOMEMMAX": megabytes of undo files

// ---- Settings (tags of the settings file) ------------------------------------

inline std::uint8_t OpenGlOn = 0;               // ">OPENGL_ON"
inline std::int16_t GridOn = 1;                 // ">VPGRID"
inline double GridWidth = 100.0;                // ">VPGRIDW"
inline std::int16_t SnapOn = 0;
inline std::int16_t ShowAsBox = 0;              // moving objects drawn as boxes
inline std::int16_t FacetObjectColourOn = 1;    // ">FACETOBCOLOR"
inline std::int16_t PreviewQuality = 2;         // ">PREVQUAL"
inline std::int16_t PreviewResolution = 0;      // ">PREVRES"
inline std::int16_t AutoPreview = 1;            // ">AUTOPREVIEW"
inline std::int16_t OwnTempFolderOn = 0;        // ">TEMP": 0 the system's
inline std::int16_t JpgQuality = 10;            // ">JPG_COMPRESSION"
// 255 while the activity log is written (a failed log write clears it).
inline std::uint8_t ActivityLogOn = 255;

// ---- Recent lists and library browsers ---------------------------------------

constexpr int RecentProjectSlots = 10;  // entries 0..9
// Highest index of the recent-file list in use (5: six entries); entry 0 is
// the most recent, an empty text a free entry.
inline std::int32_t RecentCount = 5;
inline std::array<std::string, RecentProjectSlots> RecentProjects;

// Library index: 0 projects, 1 materials, 2 backgrounds, 3 landscapes,
// 4 colour maps.
enum LibraryIndex : int {
  LibraryProjects = 0,
  LibraryMaterials = 1,
  LibraryBackgrounds = 2,
  LibraryLandscapes = 3,
  LibraryColourMaps = 4,
};
constexpr int LibraryCount = 5;
constexpr int RecentLibraryFolderSlots = 8;  // entries 0..7 per library
inline std::array<std::array<std::string, RecentLibraryFolderSlots>, LibraryCount>
    RecentLibraryFolders;
inline std::array<std::int32_t, LibraryCount> RecentLibraryFolderCount{};

// One thumbnail browser of a library.
struct LibraryBrowser {
  std::string Folder;
  std::int32_t ThumbnailWidth = 0;
  std::int32_t ThumbnailHeight = 0;
  std::int32_t VisibleRows = 0;
  std::int32_t FirstRow = 0;
  std::int32_t Columns = 3;
  std::int32_t SelectedEntry = 1;
  std::string NameFilter;
  std::string TextFilter;
};
inline std::array<LibraryBrowser, LibraryCount> LibraryBrowsers;
// The project browser's picture of one thumbnail (80 x 60, 3 bytes a pixel),
// a heap block freed at exit.
constexpr int BrowserThumbnailBytes = 80 * 60 * 3;
inline std::uint8_t* ProjectBrowserThumbnail = nullptr;

// ---- Interface colours -------------------------------------------------------

// Entries 1..8, red, green, blue in 0..1: 1 object grid, 2 selected object
// grid, 3 all facets, 4 viewport background, 6 selected pointer, 7 selected
// facets, 8 the ">COL_AW" colour. Entry 5 is neither set nor stored and
// stays black.
constexpr int InterfaceColourCount = 8;
inline std::array<std::array<double, 3>, InterfaceColourCount + 1> InterfaceColours{};
// The same as 0..255 channels.
inline std::array<std::array<std::int32_t, 3>, InterfaceColourCount + 1> InterfaceColourBytes{};
// The settings tags of entries 1..8 ("" for entry 5, which is not stored).
constexpr std::array<const char*, InterfaceColourCount + 1> InterfaceColourTags = {
    "", ">COLOR_OBGRID", ">COLOR_SELECTEDOBGRID", ">COLOR_ALLFACETS", ">COLOR_WINDOW",
    "", ">COLOR_SELECTEDPOINTEROBGRID", ">COLOR_SELECTEDFACETS", ">COL_AW"};

// Sets entries 1..8 to their built-in values and derives the 0..255 copy.
void SetDefaultInterfaceColours();
// Derives InterfaceColourBytes from InterfaceColours (rounded, 0..255).
void UpdateInterfaceColourBytes();

// ---- Toolbar command table ---------------------------------------------------

// Command numbers of the toolbar buttons, 1-based by button: column 0 the
// main toolbar, 1 the profile editor's toolbar in state 5, 2 the one in
// state 8, 3 the time bar. 0 past a column's end.
constexpr int ToolbarColumnCount = 4;
constexpr std::array<int, ToolbarColumnCount> ToolbarColumnLength = {38, 4, 5, 20};
inline std::array<std::array<std::int32_t, 39>, ToolbarColumnCount> ToolbarCommandTable{};
// Fills ToolbarCommandTable from its constant list.
void FillToolbarCommandTable();

// ---- Dialog state ------------------------------------------------------------

constexpr int DialogIdMax = 56;
constexpr std::int32_t DialogNotPlaced = -1111;
// Row 0 x, row 1 y of each dialog's remembered position; x = -1111 means
// the dialog has not been placed yet in this run.
inline std::array<std::array<std::int32_t, DialogIdMax + 1>, 2> DialogPosition{};
// The 16 custom colours that every colour dialog of the program shares.
inline std::array<std::uint32_t, 16> CustomColours{};
// A scratch buffer of the start-up and file code.
inline std::array<std::uint8_t, WorkBufferBytes> WorkBuffer{};

// ---- Start-up procedures -----------------------------------------------------

// The first step of start-up after the number format: every setting and
// state word above at its built-in value (the library browsers need the
// program folder and come with SetupDataFolders).
void LoadDefaultSettings();
// The five library browsers and their recent folders, under the program
// folder (with its trailing separator). The projects browser shows six rows
// on screens taller than 1024 pixels, else five.
void SetupDataFolders(const std::string& programFolder);

}  // namespace hv
