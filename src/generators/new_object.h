// The common ending of every generator: the new object's box, centre and
// axis frames, its attribute defaults, its group visibility, hierarchy row
// and animation base, and its name from the small name window.
//
// A generator appends its points and facets as object ObjectCount + 1 after
// the last object, widens the running bounds (core/bounds.h) as it writes
// the points, then calls SetNewObjectBoxAndAxes and FinishNewObject. Callers
// see success only through ObjectCount. They steer the finishing through the
// creation-context flags below, set around a build and cleared afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/scene.h"

namespace hv {

// ---- Creation context ------------------------------------------------------------

// The name the finishing proposes when not empty (made unique).
inline std::string NewObjectName;
// LightMode of a new light (0 ambient, 1 parallel, 2 lamp, 3 spot).
inline std::int16_t NewLightMode = 0;
// 1 while a fire lamp (lamp plus fire object) is created.
inline std::int16_t CreatingFireLamp = 0;
// 255 while objects are made without the name window (previews, landscapes).
inline std::uint8_t QuietObjectCreation = 0;
// 255 while the text tool builds its glyph objects.
inline std::uint8_t TextBuildActive = 0;
// 255 while a material or light preview scene is built: no undo request,
// point and facet flags kept.
inline std::uint8_t PreviewSceneBuild = 0;
// 255 while detach finishes its object: name and flags kept.
inline std::uint8_t KeepObjectName = 0;
// 255 while the project reader or an importer makes a camera, light or
// background: no animation base and no hierarchy row.
inline std::uint8_t ObjectReadFromFile = 0;
// 255 while a dialog's generator finishes: the name window sits over it.
inline std::uint8_t PrimitiveBuildActive = 0;
inline std::uint8_t TextToolFinishing = 0;
inline std::int16_t ProfileDialogActive = 0;
inline std::int16_t PatternLatheActive = 0;
inline std::int16_t FormulaBuildActive = 0;
inline std::int16_t DetachBuildActive = 0;
// Set by the finishing: the dialog that created the object records its undo
// step when it closes.
inline std::uint8_t UndoStepPending = 0;
// A preview scene has reserved the room of its objects already.
inline std::uint8_t CapacityReserved = 0;
// 255 while the DXF importer appends to the object it is building.
inline std::uint8_t ImportBuildActive = 0;

// The generators' write positions: the last point of the previous object
// (facet corners are NewPointBase + object-relative number) and the next
// point or facet to write.
inline std::int32_t NewPointBase = 0;
inline std::int32_t BuildCursor = 0;

// The segment count of a generated ring mesh, or the cell columns of a
// patch: the per-object row length the project file keeps.
inline PerObject<std::int32_t>& ObjectSegments = ObjectRowLength;

// ---- Finishing ---------------------------------------------------------------------

// Centre, box, axis frame, reference frame and box frame of object
// ObjectCount from the running bounds.
void SetNewObjectBoxAndAxes();
// Defaults, visibility, hierarchy row, animation base, undo request and the
// name of object ObjectCount.
void FinishNewObject();
// The naming step of the finishing alone: the proposed name of object
// ObjectCount and, unless creation is quiet, the name window.
void NameNewObject();
// mode 0 a generated object, 1 completed by its caller, 11 imported.
void InitNewObjectAttributes(int mode);
// The attribute defaults of object n (kind from ProfileCreatorKind).
void SetObjectDefaults(int n);
// The name unchanged when no entry of list[1..count] equals it; otherwise
// its trailing digits (and blanks) dropped and the first free " 1", " 2",
// ... appended: a second Sphere is Sphere 1. Texts compare exactly.
std::string MakeUniqueName(const std::string& name, int count, const std::vector<std::string>& list);
// The name FinishNewObject proposes for object ObjectCount.
std::string ProposedObjectName();
// Every blank replaced by "_" (the exporters' object and material names).
std::string SpacesToUnderscores(std::string text);
// The unique form of name among the selection-group names 1..count - 1 of
// the object.
std::string MakeUniqueGroupName(int object, const std::string& name);

// ---- Shared steps of the generators ---------------------------------------------------

// Opens the running bounds (ResetBoundsAccumulator).
void OpenRunningBounds();
// Widens the running bounds over a point.
void WidenRunningBounds(double x, double y, double z);
// Writes point p (all three point sets, flags cleared) and widens the bounds.
void WriteNewPoint(int p, double x, double y, double z);
// WriteNewFacet is in core/geometry_shift.h.
// The last point and facet of object n - 1 (0 for the first object).
std::int32_t LastPointBefore(int n);
std::int32_t LastFacetBefore(int n);
// The dialog path after a generator made object ObjectCount: the only
// selected object, the hierarchy box rebuilt, every view redrawn and one
// undo step titled general text 54 and the object's name.
void SelectAndRecordNewObject();

}  // namespace hv
