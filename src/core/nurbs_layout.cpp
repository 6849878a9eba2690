/*
 * Works out the size of a NURBS patch and converts between control columns and rows and global
 * point indices. The conversions take the line length from the object's ObjectNurbs record and
 * count from ObjectFirstPoint, so both must already describe the same patch.
 */
#include "core/nurbs_layout.h"

#include "core/scene.h"

namespace hv {

namespace {

NurbsCounts CountsOf(int object) {
  const ObjectNurbsRecord& r = ObjectNurbs[object];
  return ComputeNurbsCounts(r.Columns, r.Rows, r.Resolution, r.Type);
}

}  // namespace

NurbsCounts ComputeNurbsCounts(int c, int r, int s, int type) {
  NurbsCounts counts;
  counts.LineLength = s * (r - 1) + r;
  // With 4 columns, 4 rows and resolution 2 a line has 10 points. Type 0 gives 10 lines and 9 * 9
  // * 2 = 162 facets; the closed form has 12 lines and 12 * 9 * 2 = 216 facets.
  if (type == 0) {
    counts.Lines = c + s * (c - 1);
    counts.Facets = (counts.Lines - 1) * (counts.LineLength - 1) * 2;
  } else {
    counts.Lines = c + c * s;
    counts.Facets = counts.Lines * (counts.LineLength - 1) * 2;
  }
  counts.Points = counts.Lines * counts.LineLength;
  return counts;
}

std::int32_t GetNurbsGridPointIndex(int object, int column, int row) {
  const int s = ObjectNurbs[object].Resolution;
  const std::int32_t L = CountsOf(object).LineLength;
  return ObjectFirstPoint[object] + (column - 1) * (s + 1) * L + (row - 1) * (s + 1);
}

bool IsNurbsControlPoint(int object, std::int32_t point) {
  const int s = ObjectNurbs[object].Resolution;
  if (s == 0) return true;
  const std::int32_t L = CountsOf(object).LineLength;
  const std::int32_t o = point - ObjectFirstPoint[object];
  return (o / L) % (s + 1) == 0 && (o % L) % (s + 1) == 0;
}

bool GetNurbsPointRowColumn(int object, std::int32_t point, std::int16_t* column, std::int16_t* row) {
  const int s = ObjectNurbs[object].Resolution;
  const std::int32_t L = CountsOf(object).LineLength;
  if (L <= 0) return false;
  const std::int32_t o = point - ObjectFirstPoint[object];
  const std::int32_t line = o / L, position = o % L;
  if (line % (s + 1) != 0 || position % (s + 1) != 0) return false;
  *column = std::int16_t(line / (s + 1) + 1);
  *row = std::int16_t(position / (s + 1) + 1);
  return true;
}

}  // namespace hv
