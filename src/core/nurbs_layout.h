// Where the points of a NURBS patch (ObjectKind 7) lie in its object's
// point range. The points are the patch's column lines one after another,
// each of L points by rising row position; control column k is line
// (k - 1)(s + 1) + 1 and control row j position (j - 1)(s + 1) + 1, s being
// the resolution. A closed patch joins its last control column back to the
// first through s more lines. The generators build patches by this layout;
// the bones address a patch skin's control points through it.
#pragma once

#include <cstdint>

namespace hv {

struct NurbsCounts {
  std::int32_t Lines = 0, LineLength = 0, Points = 0, Facets = 0;
};
NurbsCounts ComputeNurbsCounts(int columns, int rows, int resolution, int type);
// The global point index of control point (column, row), both from 1.
std::int32_t GetNurbsGridPointIndex(int object, int column, int row);
bool IsNurbsControlPoint(int object, std::int32_t point);
// The control column and row of a control point; false (outputs untouched)
// for an in-between point.
bool GetNurbsPointRowColumn(int object, std::int32_t point, std::int16_t* column, std::int16_t* row);

}  // namespace hv
