// How the project file's blocks meet the project reader and writer: the
// state of the read in progress, the operations that every object block
// shares, and the block writers and readers that the tag loop and the
// writer call.
//
// Calling convention of the block readers
// - The tag loop (ReadProjectBody) reads a block's begin tag line and calls
//   its reader, which reads everything up to and including its end tag (or
//   ">EOF" where its format allows that) and returns. The loop goes on with
//   the line after it.
// - Readers use the primitives of tagged_text.h. A value that cannot be
//   accepted (a count beyond what was reserved, an index outside its range)
//   refuses the whole file: call FailFileRead(), which does not return. The
//   reader then keeps the scene as it was before the load, so a block reader
//   needs no clean-up of its own beyond what the scene's arrays hold. The
//   end of the file inside a block fails by itself (the primitives throw).
// - Object blocks (camera, light, background): the reader makes its object
//   the last object, then for every tag first calls
//   ReadObjectFrameTag(object, tag) (name, tree position, folder states,
//   group lines and the animation block), handles its own tags when that
//   returns false, and at its end tag calls FinishObjectBlock(object). A
//   block that a merge does not take is passed over by SkipObjectBlock.
// - Object references read from the file go through MapLoadedObjectNumber,
//   material numbers are raised by MergeOldMaterialCount when merging.
//
// Calling convention of the block writers
// - WriteObjectBlock writes the frame of every object (begin tag, name, tree
//   and group lines) and calls the kind's writer (WriteCameraBlock,
//   WriteLightBlock, WriteBackgroundBlock) for its own tags only, then
//   WriteAnimationBlock and the end tag. References to objects are written
//   through MapObjectToSavedNumber(mode, object).
// - Large blocks charge their payload with ChargeWriteBudget first; writers
//   need not test WriteErrorFlag, which makes every later line a no-op.
//
// Who defines what: each block's functions below are defined in its own
// file of this folder (material_block.cpp, camera_block.cpp, light_block.cpp,
// background_block.cpp, key_block.cpp, particle_block.cpp,
// settings_block.cpp).
//
// Contents: the load / merge / reading flags of the blocks / saving a
// selection / shared object-block operations / block functions
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/state_owners.h"

namespace hv {

// ---- The load ----------------------------------------------------------------

// 255: the file replaces the scene (open, undo); 0: it is merged into it.
inline std::uint8_t ReplaceScene = 255;
// The version number of the file's header ("12.01" reads as 12.01). Block
// readers convert older files by comparing with it.
inline double FileVersion = 12.01;
// 255 from the start of a read to its end.
inline std::uint8_t ProjectLoading = 0;
// A background preset (".QZS") is being read (a merge without the dialog)
// or written (object blocks leave out their keys unless
// BackgroundPresetKeepKeys).
inline std::uint8_t ReadingBackgroundPreset = 0;
inline std::uint8_t WritingBackgroundPreset = 0;
inline std::uint8_t BackgroundPresetKeepKeys = 0;
// CreateForFileRead, set around a creator called by a block reader, is the
// scene model's word (core/state_owners.h).

// ---- Merge -------------------------------------------------------------------

// The merge-options choices (0 no, 1 yes).
inline std::int16_t MergeTakeCamera = 0;
inline std::int16_t MergeTakeBackground = 0;
inline std::int16_t MergeTakeAmbientLight = 0;
inline std::int16_t MergeTakeParallelLights = 0;
inline std::int16_t MergeTakeGridPlanes = 0;
// The scene's object and material counts before the body was read; objects
// and materials of a merged file follow them.
inline std::int32_t MergeOldObjectCount = 0;
inline std::int32_t MergeOldMaterialCount = 0;
// Added to every tree sequence number read while merging.
inline std::int32_t MergeTreeOffset = 0;
// Tree values (depth, sequence) of a camera, background or ambient light
// that a merge did not take; -1, -1 when there was none.
inline std::array<std::int16_t, 2> SkippedCameraTree{-1, -1};
inline std::array<std::int16_t, 2> SkippedBackgroundTree{-1, -1};
inline std::array<std::int16_t, 2> SkippedAmbientTree{-1, -1};

// What the pre-scan found in the file (PrescanProjectFile).
inline std::int16_t FileLightCount = 0;  // lights other than ambient ones
inline std::int16_t FileMaxKey = 0;
inline std::uint8_t FileHasAmbientLight = 0;
inline std::uint8_t FileHasParallelLight = 0;
inline std::uint8_t FileHasCamera = 0;
inline std::uint8_t FileHasBackground = 0;
inline std::uint8_t FileHasGridPlane = 0;
// Object numbers (block order, from 1) of the file's (last) ambient light,
// its camera and its background; 0 when none.
inline std::int16_t FileAmbientPosition = 0;
inline std::int16_t FileCameraPosition = 0;
inline std::int16_t FileBackgroundPosition = 0;

// ---- Reading flags of the blocks ---------------------------------------------
// Cleared by the project reader before the body; the blocks set them.

// The camera, background and an ambient light were read (created): the
// reader adds default ones after a replacing read only for those missing.
inline std::uint8_t CameraLoaded = 0;
inline std::uint8_t BackgroundLoaded = 0;
inline std::uint8_t AmbientLightLoaded = 0;
// The key reader moved the keys of an old file on by one frame: the
// current, return and end frames follow.
inline std::uint8_t KeysShiftedOnLoad = 0;
// The star-field reader asks for the background to be shown and its sky
// mode reset after the load.
inline std::uint8_t StarfieldFixPending = 0;
// The settings block's current frame (">ANM_FRAME_POINTER") and, in undo
// snapshots, its selection mode (">UOSELM"); both 0 before the body.
inline std::int32_t FileCurrentFrame = 0;
inline std::int16_t FileSelectionMode = 0;
// The frame the time bar's command for leaving frame 0 returns to (the
// settings block reads it from ">ANM_FRAME_ANMP").
inline std::int32_t ReturnFrame = 1;
// The file carries folder states (">OBTREE_FOLDERSTATE").
inline std::uint8_t FolderStatesRead = 0;
// The file carries point or facet selections (">ISOSEL0").
inline std::uint8_t SubSelectionRead = 0;
// Old inline materials (files before 11.01): the material that the last
// old-style ">COLOR_1" made, and the bitmap channel of the old bitmap tags;
// both -1 at every object block.
inline std::int32_t LegacyVolumeMaterial = -1;
inline std::int16_t LegacyBitmapChannel = -1;

// ---- Saving a selection ------------------------------------------------------

// Mode 2 writes: the objects written, in hierarchy order (entries 1..count),
// and the materials they use, ascending (entries 1..count). Entry 0 unused.
inline std::vector<std::int16_t> SavedObjects;
inline std::int32_t SavedObjectCount = 0;
inline std::vector<std::int32_t> SavedMaterials;
inline std::int32_t SavedMaterialCount = 0;

// ---- Shared object-block operations (object_block.cpp) ------------------------

// The number under which a reference to `object` is written: 0 stays 0; mode
// 1 its hierarchy position; mode 2 its index in SavedObjects, 0 when it is
// not saved.
int MapObjectToSavedNumber(int mode, int object);
// The scene object for an object number read from the file: n when
// replacing; when merging 0 for 0 and for the file's camera, background or
// ambient light that was not taken, else n less the untaken ones before it,
// plus MergeOldObjectCount. A number outside the file's objects gives 0.
int MapLoadedObjectNumber(int n);

// Handles a tag that every object block shares: ">NAME", ">OTP" /
// ">OBTREE_POSITION", the folder states ">OBTREE_FOLDERSTATE", ">OTREEFS_A",
// ">OTREEFS_D", the group lines ">OS" / ">OBJECT_SELECTION", and the
// animation block ">BEGIN_ANIMATION_DATA" / ">A_BEGIN_ANIM". False for any
// other tag.
bool ReadObjectFrameTag(int object, const std::string& tag);
// The eight group lines after ">OS".
void ReadObjectGroupBlock(int object);
// At the block's end tag: an object without a tree entry is appended at the
// end of the hierarchy, one without an animation block gets its base keys.
void FinishObjectBlock(int object);
// Passes over the rest of a block that a merge does not take, up to
// endTag, keeping only its tree pair (-1, -1 when it had none).
void SkipObjectBlock(const std::string& endTag, std::array<std::int16_t, 2>& tree);

// ---- Block functions ----------------------------------------------------------

// Render settings (settings_block.cpp): ">SETTING" .. ">END_SETTING".
void WriteSettingsBlock(int mode);
void ReadSettingsBlock();

// Animation keys of one object (key_block.cpp): ">BEGIN_ANIMATION_DATA" ..
// ">END_ANIMATION_DATA". The reader is called after the begin tag, for the
// scene's object (after the merge mapping), once InitObjectAnimation ran.
void WriteAnimationBlock(int object);
void ReadAnimationBlock(int object);

// Particle systems (particle_block.cpp): one block per system; the reader
// appends system ParticleSystemCount + 1.
void WriteParticleSystemBlock(int mode, int system);
void ReadParticleSystemBlock();

// Materials (material_block.cpp): ">MATLST" .. ">ENDMATLST".
void WriteMaterialListBlock(int mode);
void ReadMaterialListBlock();
// One old-style per-object material tag (files before 11.01) for the given
// object and material (the tag loop passes MaterialCount's newest);
// landscapeLayer is the caller's counter. True when the tag was known.
bool ReadMaterialTag(int object, int material, const std::string& tag,
                     std::int16_t& landscapeLayer);
// The material layers of an object inside its geometry block (defined with
// the material block: they are its tags): per used slot
// ">OMDEF", per layer ">OMREF" (mode 2: the index in SavedMaterials),
// ">OMALPHA", ">OMSC", ">OMBSC", ">OMAXIS" and its four lines.
void WriteObjectMaterialLayers(int object, int mode);
// At ">OMAXIS": reads the four axis lines and appends the layer entry to
// the object's slot.
void ReadMaterialLayerEntry(int object, int slot, int material, double alpha, double scale,
                            double bumpScale1, double bumpScale2);

// Camera (camera_block.cpp): the camera's own tags; the reader reads the
// whole ">BEGIN_OBJECT_CAMERA" block.
void WriteCameraBlock(int mode, int object);
void ReadCameraBlock();

// Lights (light_block.cpp), likewise for ">BEGIN_OBJECT_LIGHT".
void WriteLightBlock(int mode, int object);
void ReadLightBlock();

// Background (background_block.cpp), likewise for
// ">BEGIN_OBJECT_BACKGROUND"; the star field of old files is its own block
// ">BEGIN_OBJECT_STARFIELD".
void WriteBackgroundBlock(int mode, int object);
void ReadBackgroundBlock();
void ReadStarfieldBlock();

}  // namespace hv
