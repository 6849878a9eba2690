// Object blocks of the project file: the frame every object shares (begin
// tag, name, tree position, group lines, kind block, keys, end tag, "==="),
// and the geometry block of meshes and analytic objects (kinds 0..110):
// points, selections, facets, texture coordinates, bones and every
// attribute of ObjectRecord that files keep.
//
// Numbers in the file: object references are positions in the file's block
// order (MapObjectToSavedNumber / MapLoadedObjectNumber, project_blocks.h);
// facet corners are counted from 1 within their object.
//
// Reading checks what it stores: point and facet counts against the room
// the reader reserved, corners against the object's own points, group
// numbers, slots and block counts against their ranges; anything else
// refuses the file (FailFileRead). Degenerate facets are removed when the
// object's block ends, so that the per-facet blocks keep the counts the
// file states.
#pragma once

#include <string>

namespace hv {

// ---- Writing -----------------------------------------------------------------

// The tree position of an object block (a depth;sequence pair), which the
// readers that pass over a block still look for; older files name it so.
constexpr const char* TreePositionTag = ">OTP";
constexpr const char* OlderTreePositionTag = ">OBTREE_POSITION";

// The whole block of one object; mode 1 whole scene, 2 selection or preset.
// Its frame: the name, the tree position (mode 1 also the folder states;
// mode 2 renumbers the saved objects into a tree of their own) and the
// group lines, one table with their reader (ReadObjectFrameTag).
void WriteObjectBlock(int mode, int object);
// Before the first object of a file: the mode-2 renumbering starts afresh.
void ResetSavedTreeNumbering();
// The geometry block of a mesh or analytic object.
void WriteGeometryBlock(int mode, int object);

// The writer's object-number maps (hierarchy positions, saved indexes),
// made once per file so that every reference costs a lookup.
void PrepareObjectNumberMaps(int mode);
void ReleaseObjectNumberMaps();

// ---- Reading ------------------------------------------------------------------

// Resets the mesh reader before a body (the layer values of ">OMDEF").
void BeginMeshReading();
// Handles ">BEGIN_OBJECT", ">END_OBJECT", the frame tags and every geometry
// tag of the open mesh object; false for a tag it does not handle (also a
// geometry tag while no mesh object is open).
bool ReadMeshObjectTag(const std::string& tag);
// Ends the open mesh object, if any, as its end tag would (another block
// begins, or the file ends).
void FinishOpenMeshObject();
// The open mesh object, 0 when none.
int OpenMeshObject();

// After the body: references to objects that do not exist become 0, bone
// point blocks must name points of their skins (else the file is refused),
// and objects from firstNew on are checked.
void CheckLoadedObjects(int firstNew);

}  // namespace hv
