// NURBS patches (ObjectKind 7): a grid of control points with computed
// in-between points. The object's points are its N column lines one after
// another, each of L points by rising row position; control column k is
// line (k - 1)(s + 1) + 1 and control row j position (j - 1)(s + 1) + 1,
// s being the resolution. A closed patch joins its last control column back
// to the first through s more lines.
#pragma once

#include <cstdint>

namespace hv {

constexpr std::int16_t NurbsMaxResolution = 15;

// The next patch's values, kept for the run.
inline std::int16_t NurbsNewColumns = 4;
inline std::int16_t NurbsNewRows = 4;
inline std::int16_t NurbsNewResolution = 2;
inline std::int16_t NurbsNewClosed = 0;

struct NurbsCounts {
  std::int32_t Lines = 0, LineLength = 0, Points = 0, Facets = 0;
};
NurbsCounts ComputeNurbsCounts(int columns, int rows, int resolution, int type);
// True when the object's layout is one the patch operations can address:
// at least 3 x 3 control points, resolution 0..15, type 0 or 1 and a point
// count that matches (a layout read from a file is checked with this).
bool NurbsLayoutValid(int object);
// The global point index of control point (column, row), both from 1.
std::int32_t GetNurbsGridPointIndex(int object, int column, int row);
bool IsNurbsControlPoint(int object, std::int32_t point);
// The control column and row of a control point; false (outputs untouched)
// for an in-between point.
bool GetNurbsPointRowColumn(int object, std::int32_t point, std::int16_t* column, std::int16_t* row);
// The two facets of every cell of a patch of lines x lineLength points
// stored from firstPoint, written from firstFacet; returns their number.
int WritePatchFacets(int firstFacet, std::int32_t firstPoint, int lines, int lineLength, bool closed);
// ObjectSegments and every facet of the object by the patch layout.
void BuildNurbsPolygons(int object);
// Texture coordinates of every facet corner from the grid.
void ComputeNurbsUV(int object);
void ComputeNurbsCornerUV(int object, std::int32_t facet, std::int32_t point, float* u, float* v);
// Appends a patch from the next-patch values; reports and appends nothing
// at the object limit or without room.
void CreateNurbsObject();
// Recomputes every in-between point from the control points.
void TessellateNurbsObject(int object);
// The facet pickers keep a patch selected in whole control cells: grow
// selects every facet (and its corners) of each cell that holds a selected
// facet; shrink deselects every facet of each cell that holds an unselected
// one, lowering *count by the facets it deselects.
void GrowNurbsCellSelection(int object);
void ShrinkNurbsCellSelection(int object, std::int32_t* count);

}  // namespace hv
