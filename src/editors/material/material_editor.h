// The material editor: a modal dialog in form 4 (id 13) that edits the
// material of the selected object with its ray-traced preview, assigns
// materials as layers, manages the project's materials and exchanges them
// with the library of ".mat" files through a thumbnail browser. One undo
// step is recorded when it closes, when anything changed.
//
// Contents: state / the dialog / value controls / commands
#pragma once

#include <cstdint>
#include <string>

#include "editors/background/background_values.h"
#include "scenetree/hierarchy_box.h"

namespace hv {

// ---- State ------------------------------------------------------------------------

// The object whose layers the editor works on is the dialogs' DialogObject
// (0: none); its group slot is PickedLayerSlot, and the layer picked in the
// editor's hierarchy box PickedLayerIndex and PickedLayerMaterial
// (core/selection.h).
//
// The object chosen as the source of material references: a second click
// on the edited object's row chooses it, the reference button then makes
// the edited object (with Shift its whole subtree) share its layers. -1
// while none is chosen.
inline std::int16_t MaterialReferenceSource = -1;
// The pending preview change concerns a layer's visibility or alpha: only a
// preview of the edited object or of the scene shows it.
inline std::uint8_t LayerMaskPreviewPending = 0;
// The object the editor showed last.
inline std::int32_t LastMaterialEditorObject = 0;
// Changes that decide what is redrawn when the editor closes.
inline std::uint8_t ShadedViewsStale = 0;
inline std::uint8_t SpecularViewsStale = 0;
// A value the preview shows changed: the editors' one PreviewRefreshPending
// (editors/background/background_values.h).

// Command ids of the editor's controls.
enum MaterialEditorCommand : int {
  MeColour1 = 33, MeCopyColour = 34, MeSpecular = 30,
  MeReflectionOn = 72, MeReflectionSlider = 61, MeReflectionField = 94,
  MeShininessSlider = 62, MeShininessField = 91,
  MeRoughnessSlider = 65, MeRoughnessField = 109,
  MeTransparentOn = 73, MeTransparencySlider = 68, MeTransparencyField = 97,
  MeDensitySlider = 67, MeDensityField = 100,
  MeGleamOn = 78, MeGleamingSlider = 85, MeGleamingField = 107,
  MeHaloOn = 86, MeHaloColour = 59, MeHaloRadiusSlider = 45, MeHaloRadiusField = 96,
  MeName = 71,
  MeSmoothingOn = 329, MeSmoothingSlider = 330, MeSmoothingField = 331,
  MeSave = 52, MeLoad = 53, MeClose = 54, MeRender = 88, MeAutoPreview = 89,
  MeProjectTab = 333, MeLibraryTab = 334, MeNewVolume = 335, MeDelete = 336, MeDuplicate = 337,
  MeAssign = 339, MeAddFromLibrary = 341, MeNewBitmap = 342,
  MeMerge = 338, MePurge = 340, MeDeleteFiles = 195, MeFolder = 317, MeRecentFolders = 318,
  MeReloadBitmaps = 305,
  MeTabBasic = 55, MeTabTexture = 56, MeTabBitmap = 259, MeTabLandscape = 258, MeTabWave = 308,
  MeResolution = 7, MeReference = 50, MeLayerOn = 81, MeLayerAlphaSlider = 83, MeLayerAlphaField = 84,
  MeQuality0 = 243, MeQuality1 = 244, MeQuality2 = 245, MeQuality3 = 246, MeQuality4 = 203,
};

// ---- The dialog -----------------------------------------------------------------------

// Opens the editor from the menu, the toolbar or the material-layer choice.
void ShowMaterialEditor();
// The recent-folder pop-up choice of the library (row of the folder list).
void SelectRecentMaterialFolder(int item);
// A release on a row of the editor's hierarchy box: the row's list
// position, its group slot (0 the object row) and whether a material icon
// was hit (MaterialIconHit, scenetree/hierarchy_input.h, holds which). The
// row's object becomes the edited one; a layer icon picks that layer and
// its material; a second click on the edited row makes its object the
// reference source.
void SelectObjectInMaterialEditor(int position, int slot, bool iconHit);

// ---- Value controls -------------------------------------------------------------------

// The edit of one basic-page control, with GadgetResultNumber holding a
// slider's or field's number (GadgetChecked the check boxes' state): a
// slider's value is stored as it comes, a typed number clamped to the
// value's range; sets SceneModified and the preview and redraw flags. True
// when the command is a basic-page control.
bool HandleMaterialBasicCommand(int command);
// The text a value field shows for the stored value.
std::string MaterialFieldText(int command);

// ---- Commands -------------------------------------------------------------------------

// Merges equal materials (from 1) or deletes those no object uses; a
// table left empty gets a new volume material. True when the count
// changed (the scene is then modified and the texture maps stale).
bool MergeMaterialsCommand();
bool PurgeMaterialsCommand();
// Deletes the marked files of the library folder after the question;
// only regular files inside the folder go. The number deleted.
int DeleteLibraryMaterialsCommand(bool ask = true);

}  // namespace hv
