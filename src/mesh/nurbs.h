// NURBS patches (ObjectKind 7): a grid of control points with computed
// in-between points, laid out as core/nurbs_layout.h describes.
#pragma once

#include <cstdint>

#include "core/nurbs_layout.h"

namespace hv {

constexpr std::int16_t NurbsMaxResolution = 15;

// The next patch's values, kept for the run (CreateNurbsObject in
// generators/generator_dialogs.h appends one).
inline std::int16_t NurbsNewColumns = 4;
inline std::int16_t NurbsNewRows = 4;
inline std::int16_t NurbsNewResolution = 2;
inline std::int16_t NurbsNewClosed = 0;

// True when the object's layout is one the patch operations can address:
// at least 3 x 3 control points, resolution 0..15, type 0 or 1 and a point
// count that matches (a layout read from a file is checked with this).
bool NurbsLayoutValid(int object);
// The two facets of every cell of a patch of lines x lineLength points
// stored from firstPoint, written from firstFacet; returns their number.
int WritePatchFacets(int firstFacet, std::int32_t firstPoint, int lines, int lineLength, bool closed);
// ObjectSegments and every facet of the object by the patch layout.
void BuildNurbsPolygons(int object);
// Texture coordinates of every facet corner from the grid.
void ComputeNurbsUV(int object);
void ComputeNurbsCornerUV(int object, std::int32_t facet, std::int32_t point, float* u, float* v);
// Recomputes every in-between point from the control points.
void TessellateNurbsObject(int object);
// The facet pickers keep a patch selected in whole control cells: grow
// selects every facet (and its corners) of each cell that holds a selected
// facet; shrink deselects every facet of each cell that holds an unselected
// one, lowering *count by the facets it deselects.
void GrowNurbsCellSelection(int object);
void ShrinkNurbsCellSelection(int object, std::int32_t* count);
// The control cell of a facet of the patch, numbered cell column x
// (rows - 1) + cell row.
int NurbsControlCellOf(int object, std::int32_t facet);

}  // namespace hv
