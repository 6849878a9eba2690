// The scene around a load: emptying it, giving an empty scene its default
// objects, rebuilding the hierarchy list from the tree values of a file,
// cleaning the meshes read, and repairing the object groups.
//
// The hierarchy list is encoded by (sequence number, depth): rows are
// ordered by sequence number and, among equal numbers, by depth. A row and
// the chain of first children below it share one number; the next row that
// is not deeper than its predecessor starts the next one. While a file is
// read, every object read sits at the list position equal to its number;
// SortObjectsByTreePosition makes the list consistent again.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// One more than the deepest depth in use.
inline std::int32_t TreeDepthCount = 1;
// Horizontal and vertical scroll positions of hierarchy boxes 1..4.
inline std::array<std::array<std::int32_t, 2>, 5> HierarchyBoxScroll{};

// Empties the scene (outside undo mode also its file state: it needs a
// file name, is unmodified, has no render and no kept thumbnail). The point
// and facet tables shrink to their least size unless a GeometryReservation
// is held.
void ClearScene();
// Camera, background, an ambient and a parallel light (the sun), and a
// default material when there is none.
void CreateDefaultSceneObjects();

// Records the hierarchy row of an object just read at the position equal
// to its number; when merging the sequence is raised by MergeTreeOffset.
void StoreObjectTreeEntry(int object, int depth, int sequence);
// Orders the hierarchy list by (sequence, depth), keeps every row at most
// one level below the row above it, and outside undo mode renumbers it and
// sets the folder states of the rows with children.
void SortObjectsByTreePosition();

// Groups 1..8: an active object that is the background, an ambient or a
// parallel light, or no object, is dropped; a group without one gets one
// from its selected objects.
void ResetGroupActiveObjects();
// Files before 10.05: moves a fire object's frames onto its fire lamp (the
// object at the next hierarchy position).
void ConvertLegacyFireObject(int position, int object);
// Fills the camera rotation matrices from the camera angles.
void UpdateCameraRotation();

}  // namespace hv
