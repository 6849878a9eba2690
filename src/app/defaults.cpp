// The built-in values of the settings and limits (defaults.h).

#include "app/defaults.h"

#include <cmath>

#include "animation/animation_modes.h"
#include "app/layouts.h"
#include "app/startup.h"
#include "app/toolbars.h"
#include "editors/material/material_pages.h"
#include "platform/system.h"
#include "render/particles.h"
#include "render/render_settings.h"

namespace hv {

// Each list position b goes to slot b + 1, because buttons count from 1 in the table. The first
// main toolbar entry, 36, is thus stored as command 1036 in ToolbarCommandTable[0][1]. The loop
// bounds repeat the list lengths and ToolbarColumnLength, so a button added to a list must be
// added to all of them.
void FillToolbarCommandTable() {
  // Listed values; the command number is the value + 1000.
  constexpr std::array<int, 38> mainToolbar = {36, 46, 35, 1,  25, 8,  9,  10, 23, 30, 13, 31, 37,
                                               21, 19, 20, 43, 27, 22, 26, 14, 2,  3,  4,  5,  6,
                                               28, 47, 38, 39, 32, 33, 34, 44, 29, 41, 40, 42};
  constexpr std::array<int, 4> extrudeToolbar = {15, 16, 14, 18};
  constexpr std::array<int, 5> latheToolbar = {45, 15, 17, 14, 18};
  // Clearing first keeps slot 0 and the slots past a shorter column's end at 0.
  ToolbarCommandTable = {};
  for (int b = 0; b < 38; ++b) ToolbarCommandTable[0][b + 1] = 1000 + mainToolbar[b];
  for (int b = 0; b < 4; ++b) ToolbarCommandTable[1][b + 1] = 1000 + extrudeToolbar[b];
  for (int b = 0; b < 5; ++b) ToolbarCommandTable[2][b + 1] = 1000 + latheToolbar[b];
  // The time bar needs no list: its buttons 1 to 20 get 1100 to 1119 in order, ending at
  // HighestCommandNumber.
  for (int b = 0; b < 20; ++b) ToolbarCommandTable[3][b + 1] = 1100 + b;
}

void LoadDefaultSettings() {
  // Limits and capacities.
  OutlineCapacity = 300;
  MaxParticles3D = 1000000;
  MaxParticles2D = 1000000;
  UndoMax = 20;
  UndoMemoryMax = 500;

  // Settings.
  ViewportLayout = 11;
  OpenGlOn = 0;
  GridOn = 1;
  GridWidth = 100.0;
  SnapOn = 0;
  ShowAsBox = 0;
  FacetObjectColourOn = 1;
  PreviewQuality = 2;
  PreviewResolution = 0;
  AutoPreview = 1;
  OwnTempFolderOn = 0;
  JpgQuality = 10;
  ActivityLogOn = 255;
  DeformerDisplayOn = 255;

  // Render and project settings kept with the project.
  FieldsInRenderWindowOn = 0;
  FieldsInViewportOn = 0;
  FieldDominance = 0;
  SparkleSize = 40;
  SparkleThreshold = 0.8;
  AxisViewZoom = 1.0;

  RecentCount = 5;
  RecentProjects = {};
  SetDefaultInterfaceColours();
  FillToolbarCommandTable();
  for (auto& row : DialogPosition) row.fill(0);
  // Row 0 holds the left edges and is the only one OpenDialogHost tests for the marker, so the top
  // edges in row 1 can stay 0.
  DialogPosition[0].fill(DialogNotPlaced);
  CustomColours = {};
  WorkBuffer = {};
}

void SetupDataFolders(const std::string& programFolder) {
  struct Library {
    int index;
    const char* folder;
    int width, height, rows;
  };
  // ScreenHeight must already be set when this runs. A height of exactly 1024 still gives five
  // rows.
  const int projectRows = ScreenHeight > 1024 ? 6 : 5;
  // Each row carries its own LibraryBrowsers index, so the order of rows is free. If LibraryCount
  // grows, a row must be added, since a missing one is zero-filled and has a null folder name.
  const Library libraries[LibraryCount] = {
      {LibraryBackgrounds, "BACKGROUND/", 80, 60, 6},
      {LibraryColourMaps, "COLORMAPS/", 100, 24, 5},
      {LibraryProjects, "PROJECTS/", 80, 60, projectRows},
      {LibraryMaterials, "MATERIAL/", 80, 60, 5},
      {LibraryLandscapes, "LANDSCAPES/", 80, 80, 4},
  };
  for (const Library& library : libraries) {
    LibraryBrowser& browser = LibraryBrowsers[library.index];
    browser = LibraryBrowser{};
    browser.Folder = programFolder + library.folder;
    browser.ThumbnailWidth = library.width;
    browser.ThumbnailHeight = library.height;
    browser.VisibleRows = library.rows;
    // The list and its count are reset together: the library's own folder becomes the single
    // recent entry.
    RecentLibraryFolders[library.index] = {};
    RecentLibraryFolders[library.index][0] = browser.Folder;
    RecentLibraryFolderCount[library.index] = 1;
  }
  // Allocated once; a second call keeps the existing buffer.
  if (!ProjectBrowserThumbnail)
    ProjectBrowserThumbnail = static_cast<std::uint8_t*>(HeapAlloc(BrowserThumbnailBytes, true));
}

}  // namespace hv
