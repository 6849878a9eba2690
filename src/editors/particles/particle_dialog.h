// The particle systems dialog (dialog 46 in form 4): the list of systems
// with their on/off state, adding, deleting and copying systems, the
// values of the fixed left half (name, text, reference object, count and
// timing with their variances, seed, mapping and limits) and the four
// emitter pages of the right half (particle_pages.cpp). It edits the
// particle data of core/particle_systems.h in place; closing records one
// undo step when anything changed.
//
// The handlers take the entered value from the toolkit's results
// (GadgetResultNumber, GadgetResultText, GadgetChecked of the gadget) and
// show the value they stored in the gadget when it exists, so that they
// run without the window too.
//
// Contents: state / session / fixed part / pages
#pragma once

#include "ui/dialog_ids.h"

#include <cstdint>

namespace hv {

// ---- State -----------------------------------------------------------------------

constexpr int ParticleDialogHelpContext = 71;
constexpr int ParticleUndoText = 50;

// The system shown when the dialog was last closed (0 at start).
inline std::int16_t ParticleDialogLastSystem = 0;
// The page shown, 0 emission, 1 motion, 2 collision, 3 appearance; kept
// between openings.
inline std::int16_t ParticleDialogPage = 0;
// The height of the right-hand page frame, set when the dialog opens.
inline int ParticlePageAreaHeight = 0;

// Commands of the fixed part.
enum ParticleFixedCommand : int {
  ParticleListCommand = 1,
  ParticleAdd = 3,
  ParticleDelete = 4,
  ParticleCopy = 5,
  ParticleName = 8,
  ParticleText = 9,
  ParticleReference = 11,
  ParticleStartFrame = 14,
  ParticleEndFrame = 17,
  ParticleInterval = 21,
  ParticleIntervalVariance = 24,
  ParticleEmitCount = 27,
  ParticleSpread = 31,
  ParticleSpreadVariance = 34,
  ParticleLifetime = 38,
  ParticleLifetimeVariance = 41,
  ParticleEmitCountVariance = 44,
  ParticleSeed = 49,
  ParticleMapping = 52,
  ParticleTabEmission = 55,
  ParticleTabMotion = 56,
  ParticleTabCollision = 57,
  ParticleSystemSwitch = 58,
  ParticleTwoD = 60,
  ParticleTabAppearance = 62,
  ParticleGlobalSwitch = 63,
  ParticleLimit3D = 65,
  ParticleLimit2D = 66,
  ParticleClose = 100,
};

// The current system (the dialog keeps it in DialogObject).
int CurrentParticleSystem();

// ---- Session -------------------------------------------------------------------------

// Opens, runs and closes the dialog.
void ShowParticleSystemsDialog();
// The opening without the window: keeps SceneModified and clears it,
// chooses the current system and switches off every system whose
// reference object is no polygon mesh.
void BeginParticleDialogSession();
// The first pass: an empty scene gets system 1; then the list and values.
void StartParticleDialogContent();
// The closing without the window: remembers the current system and
// records one undo step when something changed, else restores the flag.
void EndParticleDialogSession();

// ---- Fixed part ------------------------------------------------------------------------

// Adds a system with the defaults, switched off, as the current one; the
// limit message at 99 systems.
void AddParticleSystem();
void DeleteCurrentParticleSystem();
void CopyCurrentParticleSystem();
// Fills the list: "on - " or "off - " and the name per system.
void FillParticleSystemList();
// A click on list row `row` (0-based): selects another system, or
// toggles the current one.
void ClickParticleSystemRow(int row);
// Switches the current system on or off (check box 58 and list clicks); a
// system without a polygon mesh as reference asks for one and stays off
// without it.
void SwitchCurrentParticleSystem(bool on);
// Opens the object picker for the current system's reference object.
void PickParticleReferenceObject();
// One command of the fixed part and then of the page shown; false ends
// the loop (the close button).
bool HandleParticleDialogCommand(int command);

// ---- Pages (particle_pages.cpp) ------------------------------------------------------------

// Shows another page (nothing when it is shown already).
void SwitchParticlePage(int page);
// Shows the current system's values: with full the fixed part too.
void RefreshParticleDialog(int full);
// The value handler of the page shown; ignores commands of other pages.
void HandleParticlePageCommand(int command);
// A drop-down list of the page shown chose entry `index` (0-based): 128
// emission axis, 109 acceleration direction, 123 whirlwind sense, 103
// collision test mode.
void ChooseParticleComboEntry(int control, int index);
// Builds or deletes the gadgets and lists of the page shown.
void BuildParticlePage();
void DeleteParticlePageGadgets();

}  // namespace hv
