// The material editor's value pages beside the basic one: the procedural
// texture (page 1), the bitmap channels and mapping (page 2, the only page
// of a bitmap material), the landscape colour layers (page 4) and the wave
// bump (page 5). Each page is a table of value rows; a row knows its
// controls, its range and where its value lives in the material table, so
// one builder lays every page out, one display fills it and one handler
// takes its edits.
//
// Contents: pages / building / values and edits
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace hv {

// ---- Pages ------------------------------------------------------------------------------

enum MaterialEditorPageId : int {
  MaterialPageBasic = 0,
  MaterialPageTexture = 1,
  MaterialPageBitmap = 2,
  MaterialPageLandscape = 4,
  MaterialPageWave = 5,
};
// The page shown (volume materials 0, 1, 4, 5; a bitmap material always 2).
inline std::int32_t MaterialEditorPage = 0;
// The landscape colour layer (0..2) the landscape page shows.
inline std::int32_t CurrentLandscapeLayer = 0;
// Set by an edit that changes which controls a page has (the texture
// pattern, the bump kind, the texture-is-colour switch, the landscape
// layer): the editor builds the page again.
inline std::uint8_t MaterialPageRebuildPending = 0;
// Called by the page's combo boxes after their change (the editor's
// rebuild and preview refresh); nullptr while no editor is open.
inline void (*MaterialPageEdited)() = nullptr;

// The page a material opens on: 2 for a bitmap material, otherwise the
// requested volume page (the basic page for anything else).
int MaterialPageFor(int material, int requested);

// ---- Building ---------------------------------------------------------------------------

// Where a page is laid out and what it made: every gadget id goes into
// gadgets, every command's gadget into ids[command], and the combo boxes
// (platform controls) into controls.
struct MaterialPageFrame {
  WindowId window = 0;
  int left = 0, top = 0, width = 0;
  std::array<int, 400>* ids = nullptr;
  std::vector<int>* gadgets = nullptr;
  std::vector<WindowId>* controls = nullptr;
};
// Builds page 1, 2, 4 or 5 for CurrentMaterial and shows its values;
// returns the y below the page's last control. The shared rows of the
// bitmap page (name, reflection, shininess, specular, transparency,
// refraction, gleam) are built through addBasicRows, which the basic
// page's owner fills.
int BuildMaterialValuePage(int page, const MaterialPageFrame& frame);
// Fills the page's controls from CurrentMaterial.
void ShowMaterialPageValues(int page);
// Forgets the page's combo boxes (the caller destroys the controls).
void ForgetMaterialPageControls();

// ---- Values and edits -------------------------------------------------------------------

// The edit of one control of the page, with GadgetResultNumber holding a
// slider's or field's number and GadgetChecked a check box's state (a
// check box without a gadget toggles): numbers are clamped to the row's
// range, whole-number rows rounded. Sets SceneModified and, when the row's
// feature is on, PreviewRefreshPending. True when the command belongs to
// the page (an id of another page does nothing).
bool HandleMaterialPageCommand(int page, int command);
// The texture page's fit command is usable while the texture is on and the
// picked layer's material has a whole-object layer on the picked object.
void UpdateColourMapFitButton();
// The text the value field of the command shows for the stored value.
std::string MaterialPageFieldText(int page, int command);
// The pattern combo's choice: pattern 1..6 with its defaults (a change to
// the stored pattern only); the bump combo's kind 1..5. Both ask for the
// page to be rebuilt.
void ChooseTexturePattern(int pattern);
void ChooseBumpKind(int kind);
// The colour dialog over the editor for a colour of 0..1 values; false
// (the colour unchanged) when it is cancelled.
bool ChooseMaterialColour(std::array<double, 3>& rgb);
// The 16 custom colours of that dialog, kept while the program runs (the
// light, background and colour-map editors keep sets of their own).
inline std::array<std::uint32_t, 16> CustomColours{};
// The bump kinds the bump combo lists for a pattern (its index 0 first).
std::vector<int> BumpKindsOfPattern(int pattern);

}  // namespace hv
