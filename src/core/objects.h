// Objects as wholes: an object is a slice across every per-object, point,
// facet and key array, and every table that names objects by number. The
// operations here are the only ways an object leaves the scene or is copied,
// and they keep all of those consistent.
//
// Contents: duplicate state / redraw after an edit / duplicate and delete /
// removing objects / copying objects / slots / names
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace hv {

// ---- Duplicate state -------------------------------------------------------

// 0 plain copy, 1 mirror in y, 2 mirror in x, 3 copy the displayed shape
// (the points after animation, deformers and bones become the copy's
// modelling shape). Kept between runs.
inline std::int16_t DuplicateMirrorMode = 0;
// Set while a command chosen from the hierarchy box's context menu on the
// active object's row runs: duplicate, delete and the hide commands then act
// on the active object only.
inline std::uint8_t ContextMenuObjectOnly = 0;

// ---- Redraw after an edit --------------------------------------------------

// Marks every viewport for redraw, refreshes the running mode's panel and
// redraws the viewports.
void RefreshAfterEdit();

// ---- Duplicate and delete --------------------------------------------------

// mode 1 duplicates, mode 0 deletes the objects selected in the current
// object group (or the active object alone under ContextMenuObjectOnly).
// The camera, the background and ambient lights are never duplicated or
// deleted. Copies become the selection; deletion closes the gaps.
void DuplicateOrDeleteSelected(int mode);

// ---- Removing objects ------------------------------------------------------

// Deletes object n (1..ObjectCount) after its hierarchy row was removed:
// every reference to it becomes 0, references to later objects drop by one,
// its blocks are freed, the later objects' data moves down, and the slot
// left at the end is reset completely. ObjectCount is one less afterwards.
void RemoveObjectReferences(int n);
// The same for several objects at once (their rows removed first): the
// geometry and the per-object arrays are compacted in one pass.
void RemoveObjectsReferences(std::vector<int> objects);

// ---- Copying objects -------------------------------------------------------

// Appends object ObjectCount + 1 as a copy of source (see the duplicate
// modes above). (centreX, centreY, centreZ) is the mirror centre; offsetX
// and offsetY are added to x (plain copy, mirror in x) and y (mirror in y).
// copyGeometry copies the modelling points, frames, material layers and
// keys; withoutFlags leaves out the point and facet flag words and the joint
// data. baseCount and copyCount describe the duplicate run: the k-th entry
// of ObjectWorkList becomes object baseCount + k. At 5000 objects, or
// without room for the copy's points and facets, it appends nothing and
// reports ReportOutOfMemory. True when it appended the copy.
bool CopyObject(int baseCount, int copyCount, int source, double centreX, double centreY,
                double centreZ, double offsetX, double offsetY, bool copyGeometry,
                bool withoutFlags);
// Copies the seven key tracks of source to target.
void CopyObjectKeys(int target, int source);

// ---- Slots -------------------------------------------------------------------

// Gives every per-object array of the slot the values of an unused slot: no
// geometry, no keys, no blocks, the creators' default record, deformer and
// joint values, no groups and no group flags.
void ResetObjectSlot(int slot);

// The scene model's part of a reset (state_owners.h calls them after the
// owners' resets): every slot used since the last reset, the object count,
// the hierarchy rows, the groups' active objects, the key counts, the
// camera number and the sub-selection. Per read:
void ResetSceneForRead();
// Per project (an undo snapshot keeps it): the current object group.
void ResetSceneForProject();

// ---- Names -------------------------------------------------------------------

// When name equals one of the names, its trailing decimal digits are removed
// and the smallest number from 1 is appended for which the result is not
// one of them; otherwise the name is returned unchanged.
std::string MakeUniqueName(const std::string& name, const std::vector<std::string>& names);

// The same rule over a set that grows as names are taken, for runs that
// name many objects: each call costs about one lookup per name tried, and
// a stem remembers the number from which its search continues.
class UniqueNames {
 public:
  void Add(const std::string& name) { names_.insert(name); }
  bool Contains(const std::string& name) const { return names_.count(name) != 0; }
  // The unique form of name (not added).
  std::string Make(const std::string& name);

 private:
  std::unordered_set<std::string> names_;
  std::unordered_map<std::string, int> nextNumber_;
};

}  // namespace hv
