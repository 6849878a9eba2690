// State and helpers that only the project file code of this folder uses:
// the operations of other subsystems that the reader and writer need, in
// one place (neighbour_services.cpp), and the per-read bookkeeping shared by
// the tag loop and the object blocks.
//
// The object creators here are the ones every block reader of this folder
// uses: the camera is made here, lights, the background and materials by
// their own subsystems.
#pragma once

#include <cstdint>
#include <string>

#include "core/scene.h"

namespace hv {

// ---- Neighbour operations ----------------------------------------------------

// Appends object ObjectCount + 1 of the kind with the name: a reset slot,
// empty point and facet ranges after the last object's, open (no culling).
// 0 when 5000 objects exist.
int AppendSceneObject(int kind, const std::string& name);

// The default camera ("CAMERA", kind 222), the background ("BACKGRND",
// kind 333) and a light of a mode (kind 111), each the last object. The
// camera becomes CurrentCamera, the background BackgroundObject, the light
// joins the render light list. 0 when the object limit is reached.
int NewDefaultCamera();
int NewBackgroundObject();
int NewLightObject(int mode);

// Clean tracks and a base key from the object's state, and its frame-0
// copies.
void InitObjectKeys(int object);
// Frame-0 copies of every object (the camera's angles too).
void StoreAllObjectsBaseState();

// ---- Per-read bookkeeping ------------------------------------------------------

// The header's object count (references beyond it are dropped).
inline std::int32_t FileObjectCount = 0;
// Per object: its tree position and its animation block were read.
inline PerObject<std::uint8_t> TreeEntryRead{};
inline PerObject<std::uint8_t> AnimationRead{};

// Free bytes for the user on the folder's drive (the test seam of
// tagged_text.h applies); -1 when unknown.
std::int64_t QueryFreeBytes(const std::string& folder);

}  // namespace hv
