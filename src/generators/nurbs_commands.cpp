// The NURBS commands of the viewport pop-up (generator_dialogs.h): a new
// resolution, a border line added or removed, the conversion to a mesh.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "animation/bones.h"
#include "animation/evaluation.h"
#include "core/bounds.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/scene.h"
#include "core/selection.h"
#include "generators/generator_dialogs.h"
#include "core/geometry_shift.h"
#include "generators/new_object.h"
#include "generators/profile_store.h"
#include "mesh/nurbs.h"
#include "persist/undo.h"
#include "platform/dialogs.h"
#include "ui/alerts.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Edits the layout of the selected group's active NURBS patch and creates new patches. The layout
// commands share one path: they save the control points and facet marks under the old layout,
// resize the point and facet ranges, store the new layout, put the control points back, then
// derive everything else through RebuildPatch. The saving must come before the resize, because
// grid positions are computed from the stored layout. Marks and bone bindings are carried over
// last, and Record closes the change with an undo step. CreateNurbsObject instead appends a whole
// object from the next-patch values.
struct ControlPoint {
  double x = 0, y = 0, z = 0;
  std::uint32_t flags = 0;
};

// Gives 0 when the group has no active object, the object is no patch, or its layout fails
// NurbsLayoutValid. Each command treats 0 as nothing to do, so the code after that check can index
// the grid freely.
int ActivePatch() {
  const int n = GroupActiveObject[std::size_t(CurrentObjectGroup)];
  return n >= 1 && n <= ObjectCount && ObjectKind[n] == KindNurbsPatch && NurbsLayoutValid(n) ? n : 0;
}

// The control points, column 1..c outside and row 1..r inside.
std::vector<ControlPoint> CopyControlPoints(int n) {
  const ObjectNurbsRecord& r = ObjectNurbs[n];
  std::vector<ControlPoint> list;
  // The order fixes the list index: control point (k, j) sits at (k - 1) * Rows + (j - 1). With 4
  // rows, column 2 row 3 is entry 6. The commands rely on this order when they write the points
  // back.
  for (int k = 1; k <= r.Columns; ++k)
    for (int j = 1; j <= r.Rows; ++j) {
      const std::int32_t p = GetNurbsGridPointIndex(n, k, j);
      list.push_back({PointX[p], PointY[p], PointZ[p], PointFlags[p]});
    }
  return list;
}

// The index comes from ObjectNurbs[n], so the new layout must be stored before the first call.
// Only the position and flags are written; the display and frame-0 copies follow in RebuildPatch.
void PutControlPoint(int n, int column, int row, const ControlPoint& point) {
  const std::int32_t p = GetNurbsGridPointIndex(n, column, row);
  PointX[p] = point.x, PointY[p] = point.y, PointZ[p] = point.z;
  PointFlags[p] = point.flags;
}

// The patch after its layout changed: in-between points, facets, texture
// coordinates, bounds and the frame-0 copy.
void RebuildPatch(int n) {
  const ObjectNurbsRecord& r = ObjectNurbs[n];
  const NurbsCounts counts = ComputeNurbsCounts(r.Columns, r.Rows, r.Resolution, r.Type);
  // A slot that held a control point under the old layout may now be an in-between point, so its
  // leftover flags are cleared. Control points keep the flags PutControlPoint gave them.
  for (std::int32_t p = ObjectFirstPoint[n]; p <= ObjectLastPoint[n]; ++p)
    if (!IsNurbsControlPoint(n, p)) PointFlags[p] = 0;
  // The in-between points come first, since the bounds and the copies below are taken from the
  // finished positions.
  TessellateNurbsObject(n);
  BuildNurbsPolygons(n);
  ObjectFacetCount[n] = counts.Facets;
  ComputeNurbsUV(n);
  ComputeObjectBounds(n);
  ObjectBox[n] = {ObjectBoundsMinX, ObjectBoundsMaxX, ObjectBoundsMinY, ObjectBoundsMaxY, ObjectBoundsMinZ, ObjectBoundsMaxZ};
  for (std::int32_t p = ObjectFirstPoint[n]; p <= ObjectLastPoint[n]; ++p) {
    PointFrame0X[p] = PointDisplayX[p] = PointX[p];
    PointFrame0Y[p] = PointDisplayY[p] = PointY[p];
    PointFrame0Z[p] = PointDisplayZ[p] = PointZ[p];
  }
  StoreObjectBaseState(n);
  ObjectChanged[n] = 1;
}

// Resizes the patch's ranges to the layout's counts; false (reported) when
// there is no room.
bool ResizePatch(int n, const NurbsCounts& counts) {
  // Either difference may be negative. Going from resolution 2 to 3 on an open 4 x 4 patch takes
  // 100 points to 169 and 162 facets to 288, so 69 and 126 are added.
  const std::int32_t dP = counts.Points - ObjectPointCount[n];
  const std::int32_t dF = counts.Facets - ObjectFacetCount[n];
  // Room is asked for only when something grows. On failure nothing of the object has been changed
  // yet, so the caller can simply leave the patch as it was.
  if ((dP > 0 || dF > 0) && !EnsureGeometryCapacity(std::max(dP, 0), std::max(dF, 0))) {
    ReportOperationOutOfMemory();
    return false;
  }
  ResizeObjectGeometry(n, dP, dF);
  return true;
}


// Per group (0 the selection, g the named facet group g) the control
// cells in which any facet carries the group's bit.
using CellSelection = std::vector<std::vector<std::uint8_t>>;
CellSelection SaveNurbsCellSelection(int n) {
  const int groups = ObjectRecords[n].NamedGroupCount;
  // Columns rather than Columns - 1, because a closed patch has one more column of cells joining
  // the last column to the first. A 4 x 4 patch gets 12 entries, of which an open one needs 9.
  const int cells = ObjectNurbs[n].Columns * (ObjectNurbs[n].Rows - 1);
  CellSelection table(std::size_t(groups) + 1, std::vector<std::uint8_t>(std::size_t(cells), 0));
  for (int g = 0; g <= groups; ++g) {
    // The plain selection counts only while a facet selection is active; a named group counts only
    // if the object carries its bit. Other groups keep an all-zero row, so nothing is restored for
    // them.
    const bool takesPart = g == 0 ? AnySubSelection == 1 && SelectionMode == 2 : (ObjectGroupBits[n] >> g & 1) != 0;
    if (!takesPart) continue;
    for (std::int32_t f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) {
      // Control cells do not depend on the resolution, unlike facet numbers, which is why the
      // marks are kept per cell across a resolution change.
      const int cell = NurbsControlCellOf(n, f);
      if ((FacetFlags[f] >> g & 1) && cell >= 0 && cell < cells) table[std::size_t(g)][std::size_t(cell)] = 1;
    }
  }
  return table;
}

// The saved cells carry their bits on all their facets and corners again.
void RestoreNurbsCellSelection(int n, const CellSelection& table) {
  for (std::size_t g = 0; g < table.size(); ++g) {
    for (std::int32_t f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) {
      // Needs the rebuilt facets, as both the cell lookup and the corner indices belong to the new
      // layout. A cell that was only partly marked comes back marked as a whole.
      const int cell = NurbsControlCellOf(n, f);
      if (cell < 0 || std::size_t(cell) >= table[g].size() || !table[g][std::size_t(cell)]) continue;
      const std::uint32_t bit = 1u << g;
      FacetFlags[f] |= bit;
      PointFlags[FacetV1[f]] |= bit;
      PointFlags[FacetV2[f]] |= bit;
      PointFlags[FacetV3[f]] |= bit;
    }
  }
}

// The facet bits of the patch (offsets from its first facet).
std::vector<std::uint32_t> CopyFacetFlags(int n) {
  std::vector<std::uint32_t> flags;
  for (std::int32_t f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) flags.push_back(FacetFlags[f]);
  return flags;
}

// Carries the old facet bits over to the new layout after a border line
// was added (ids 240..243) or removed (244..247): every facet of the old
// patch that still exists keeps its bits, new facets start clear. Facets
// lie in line strips of 2 (L - 1) each; a control column is s + 1 strips,
// and a control row adds T = 2 (s + 1) facets to every strip.
void CarryFacetFlags(int n, const std::vector<std::uint32_t>& old, int id, int oldLineLength) {
  const ObjectNurbsRecord& r = ObjectNurbs[n];
  const NurbsCounts counts = ComputeNurbsCounts(r.Columns, r.Rows, r.Resolution, r.Type);
  // For an open 4 x 4 patch at resolution 2 a line has 10 points, so a strip is 18 facets, a
  // control column S is 3 * 18 = 54 and T is 6. The new strip length guards the divisions below
  // against zero.
  const std::int32_t newStrip = 2 * (counts.LineLength - 1), oldStrip = 2 * (oldLineLength - 1);
  const std::int32_t S = (r.Resolution + 1) * newStrip;
  const std::int32_t T = 2 * (r.Resolution + 1);
  const std::int32_t total = ObjectLastFacet[n] - ObjectFirstFacet[n] + 1;
  for (std::int32_t o = 0; o < total; ++o) {
    std::int32_t from = -1;
    const std::int32_t a = newStrip > 0 ? o / newStrip : 0, w = newStrip > 0 ? o % newStrip : 0;
    switch (id) {
      // A column in front pushes the old facets up by S: new facet 54 takes the bits of old facet
      // 0, and facets 0..53 start clear.
      case 240: from = o >= S ? o - S : -1; break;
      // A column at the end leaves old offsets alone; offsets past the old list are cleared by the
      // range test after the switch.
      case 241: from = o; break;
      case 242: from = w < oldStrip ? a * oldStrip + w : -1; break;
      // A row at the end lengthens each strip from 18 to 24 facets in that example; positions
      // 18..23 of a strip are new.
      case 243: from = w >= T ? a * oldStrip + (w - T) : -1; break;
      // A row in front puts the T new facets at the start of each strip. Offset 30 is strip 1,
      // position 6, and so takes old offset 18.
      case 244: from = o + S; break;
      case 245: from = o; break;
      case 246: from = a * oldStrip + w; break;
      // Strips are now shorter than the old ones, so the old strip length must be used to find the
      // start of strip a.
      case 247: from = a * oldStrip + w + T; break;
      default: break;
    }
    FacetFlags[ObjectFirstFacet[n] + o] = from >= 0 && std::size_t(from) < old.size() ? old[std::size_t(from)] : 0;
  }
}

// Moves the (column, row) bindings of every bone bound to the skin patch
// by the shifts; bindings that fall outside the patch are dropped.
void ShiftBoneGridBindings(int n, int columnShift, int rowShift) {
  if (!ObjectRecords[n].IsSkin) return;
  const ObjectNurbsRecord& layout = ObjectNurbs[n];
  for (int bone = 1; bone <= ObjectCount; ++bone) {
    ObjectRecord& record = ObjectRecords[bone];
    const std::int32_t handle = record.BonePointList;
    const int count = record.BonePointCount;
    if (bone == n || handle == 0 || count <= 0 || SkinOfBone(bone) != n) continue;
    auto* block = static_cast<std::uint8_t*>(BonePointBlock(handle));
    // The block holds count column and row pairs of 4 bytes, then count further 4-byte values, so
    // 8 bytes per binding. A block too small for that is left alone.
    if (block == nullptr || BonePointBlockSize(handle) < std::size_t(8 * count)) continue;
    // The survivors are gathered in full before anything is written back, because the write goes
    // into the same block.
    std::vector<std::array<std::int16_t, 4>> kept;
    for (int i = 0; i < count; ++i) {
      std::array<std::int16_t, 4> entry{};
      std::memcpy(entry.data(), block + 4 * i, 4);
      std::memcpy(entry.data() + 2, block + 4 * count + 4 * i, 4);
      entry[0] = std::int16_t(entry[0] + columnShift);
      entry[1] = std::int16_t(entry[1] + rowShift);
      if (entry[0] >= 1 && entry[0] <= layout.Columns && entry[1] >= 1 && entry[1] <= layout.Rows) kept.push_back(entry);
    }
    const int m = int(kept.size());
    for (int i = 0; i < m; ++i) {
      std::memcpy(block + 4 * i, kept[std::size_t(i)].data(), 4);
      // The second half starts right after the first, so it moves when bindings are dropped: with
      // 5 bindings cut to 3 it begins at byte 12 instead of 20. The count stored below must match.
      std::memcpy(block + 4 * m + 4 * i, kept[std::size_t(i)].data() + 2, 4);
    }
    record.BonePointCount = m;
  }
  ComputeEffectiveWeights(n);
}

// Comes last in a command, when geometry, marks and bindings are final; title is an index into
// GeneralTexts.
void Record(int title) {
  RefreshAfterEdit();
  PushUndoStep(GeneralTexts[std::size_t(title)]);
}

}  // namespace

void SetNurbsSubdivision(int level) {
  const int n = ActivePatch();
  // Choosing the current resolution again ends here, so it leaves no undo step.
  if (n == 0 || level < 0 || level > NurbsMaxResolution || ObjectNurbs[n].Resolution == level) return;
  SetMousePointer(PointerBusy);
  LastErrorCode = 0;
  // Changed as a local copy; the object keeps its old layout until the resize has succeeded.
  ObjectNurbsRecord layout = ObjectNurbs[n];
  const std::vector<ControlPoint> controls = CopyControlPoints(n);
  layout.Resolution = std::uint8_t(level);
  const NurbsCounts counts = ComputeNurbsCounts(layout.Columns, layout.Rows, layout.Resolution, layout.Type);
  const CellSelection cells = SaveNurbsCellSelection(n);
  if (ResizePatch(n, counts)) {
    ObjectNurbs[n] = layout;
    // A closed patch has a strip after its last line as well, leading back to the first; an open
    // one has a strip less than it has lines.
    ObjectSegments[n] = layout.Type == 1 ? counts.Lines : counts.Lines - 1;
    std::size_t i = 0;
    for (int k = 1; k <= layout.Columns; ++k)
      for (int j = 1; j <= layout.Rows; ++j) PutControlPoint(n, k, j, controls[i++]);
    // Facet numbers mean other places at the new resolution, so old bits are wiped and only the
    // saved cells are marked again.
    for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) FacetFlags[f] = 0;
    RebuildPatch(n);
    RestoreNurbsCellSelection(n, cells);
    EnsureGeometryCapacity(0, 0);
    Record(66);
  }
  LastErrorCode = 0;
  SetMousePointer(PointerNormal);
}

void AddNurbsRowOrColumn(int id) {
  const int n = ActivePatch();
  if (n == 0 || id < 240 || id > 243) return;
  // A closed patch has no free edge in front of column 1, so this is offered for open patches
  // only.
  if (id == 240 && ObjectNurbs[n].Type == 1) return;
  SetMousePointer(PointerBusy);
  LastErrorCode = 0;
  const ObjectNurbsRecord old = ObjectNurbs[n];
  const int c = old.Columns, r = old.Rows;
  const std::vector<ControlPoint> controls = CopyControlPoints(n);
  const std::vector<std::uint32_t> oldFlags = CopyFacetFlags(n);
  const NurbsCounts oldCounts = ComputeNurbsCounts(old.Columns, old.Rows, old.Resolution, old.Type);
  // Reads the saved list with the old row count, so it stays valid after the object's points have
  // been moved.
  auto P = [&](int k, int j) { return controls[std::size_t((k - 1) * r + (j - 1))]; };
  // The mean step across the border line.
  double d[3] = {0, 0, 0};
  // A border column has as many control points as there are rows, and a border row as many as
  // there are columns.
  const int count = id <= 241 ? r : c;
  for (int i = 1; i <= count; ++i) {
    ControlPoint a, b;
    if (id == 240) a = P(1, i), b = P(2, i);
    if (id == 241) a = P(c, i), b = P(c - 1, i);
    if (id == 242) a = P(i, r), b = P(i, r - 1);
    if (id == 243) a = P(i, 1), b = P(i, 2);
    d[0] += (a.x - b.x) / count, d[1] += (a.y - b.y) / count, d[2] += (a.z - b.z) / count;
  }
  ObjectNurbsRecord layout = old;
  if (id <= 241) ++layout.Columns;
  else ++layout.Rows;
  const NurbsCounts counts = ComputeNurbsCounts(layout.Columns, layout.Rows, layout.Resolution, layout.Type);
  if (ResizePatch(n, counts)) {
    ObjectNurbs[n] = layout;
    ObjectSegments[n] = layout.Type == 1 ? counts.Lines : counts.Lines - 1;
    // The new line is the old border line shifted as a whole by the mean step, so it keeps its
    // shape. With the border at x 150 and its neighbour at 100, the new line lies at 200. It
    // starts unselected.
    auto moved = [&](ControlPoint p) {
      p.x += d[0], p.y += d[1], p.z += d[2];
      p.flags = 0;
      return p;
    };
    for (int k = 1; k <= c; ++k)
      for (int j = 1; j <= r; ++j) {
        // Only lines added in front renumber the existing ones, by one column or one row.
        const int column = id == 240 ? k + 1 : k, row = id == 243 ? j + 1 : j;
        PutControlPoint(n, column, row, P(k, j));
      }
    for (int i = 1; i <= count; ++i) {
      if (id == 240) PutControlPoint(n, 1, i, moved(P(1, i)));
      if (id == 241) PutControlPoint(n, c + 1, i, moved(P(c, i)));
      if (id == 242) PutControlPoint(n, i, r + 1, moved(P(i, r)));
      if (id == 243) PutControlPoint(n, i, 1, moved(P(i, 1)));
    }
    RebuildPatch(n);
    CarryFacetFlags(n, oldFlags, id, oldCounts.LineLength);
    // Lines added at the far end leave existing column and row numbers valid, so bone bindings
    // move only for these two cases.
    if (id == 240) ShiftBoneGridBindings(n, 1, 0);
    if (id == 243) ShiftBoneGridBindings(n, 0, 1);
    Record(64);
  }
  LastErrorCode = 0;
  SetMousePointer(PointerNormal);
}

void RemoveNurbsRowOrColumn(int id) {
  const int n = ActivePatch();
  if (n == 0 || id < 244 || id > 247) return;
  if (id == 244 && ObjectNurbs[n].Type == 1) return;
  const ObjectNurbsRecord old = ObjectNurbs[n];
  ObjectNurbsRecord layout = old;
  if (id <= 245) --layout.Columns;
  else --layout.Rows;
  // Tested before anything is changed, because a patch under 3 x 3 would no longer pass
  // NurbsLayoutValid.
  if (layout.Columns < 3 || layout.Rows < 3) {
    ReportPatchTooSmall();
    LastErrorCode = 0;
    return;
  }
  SetMousePointer(PointerBusy);
  LastErrorCode = 0;
  const int c = old.Columns, r = old.Rows;
  const std::vector<ControlPoint> controls = CopyControlPoints(n);
  const std::vector<std::uint32_t> oldFlags = CopyFacetFlags(n);
  const NurbsCounts oldCounts = ComputeNurbsCounts(old.Columns, old.Rows, old.Resolution, old.Type);
  const NurbsCounts counts = ComputeNurbsCounts(layout.Columns, layout.Rows, layout.Resolution, layout.Type);
  // The layout shrinks, so no room is requested and the result needs no test.
  ResizePatch(n, counts);
  ObjectNurbs[n] = layout;
  ObjectSegments[n] = layout.Type == 1 ? counts.Lines : counts.Lines - 1;
  for (int k = 1; k <= c; ++k)
    for (int j = 1; j <= r; ++j) {
      // The removed line is skipped and the rest closes up: without the first column, old column 2
      // becomes column 1.
      if ((id == 244 && k == 1) || (id == 245 && k == c) || (id == 246 && j == r) || (id == 247 && j == 1)) continue;
      const int column = id == 244 ? k - 1 : k, row = id == 247 ? j - 1 : j;
      PutControlPoint(n, column, row, controls[std::size_t((k - 1) * r + (j - 1))]);
    }
  RebuildPatch(n);
  CarryFacetFlags(n, oldFlags, id, oldCounts.LineLength);
  // Bindings to a removed first column or row fall to 0 and are dropped. The zero shift in the
  // last branch still drops those beyond the new last line.
  if (id == 244) ShiftBoneGridBindings(n, -1, 0);
  else if (id == 247) ShiftBoneGridBindings(n, 0, -1);
  else ShiftBoneGridBindings(n, 0, 0);
  EnsureGeometryCapacity(0, 0);
  Record(64);
  LastErrorCode = 0;
  SetMousePointer(PointerNormal);
}

void ConvertNurbsToMesh() {
  const int n = ActivePatch();
  if (n == 0) return;
  SetMousePointer(PointerNormal);
  LoadLanguageSection(243, 1, 7);
  std::string text;
  for (int i = 1; i <= 5; ++i) text += LanguageTexts[std::size_t(i)];
  if (AlertBox(text, {LanguageTexts[6], LanguageTexts[7]}, 1) == 1) {
    // Only the kind changes; points and facets stay as they are. ActivePatch no longer accepts the
    // object, so the commands here stop applying to it.
    ObjectKind[n] = KindMesh;
    Record(67);
  }
  LastErrorCode = 0;
}

void CreateNurbsObject() {
  const int c = NurbsNewColumns, r = NurbsNewRows, s = NurbsNewResolution, type = NurbsNewClosed;
  const NurbsCounts counts = ComputeNurbsCounts(c, r, s, type);
  // The per-object arrays end at object 5000.
  if (ObjectCount >= MaxObjectCount || !EnsureGeometryCapacity(counts.Points, counts.Facets)) {
    ReportOutOfMemory();
    LastErrorCode = 0;
    return;
  }
  const int n = ++ObjectCount;
  ResetObjectSlot(n);
  ObjectOpen[n] = 1;
  const int N = counts.Lines, L = counts.LineLength;
  ObjectSegments[n] = type == 1 ? N : N - 1;
  ObjectFirstPoint[n] = LastPointBefore(n) + 1;
  ObjectPointCount[n] = N * L;
  ObjectNurbs[n] = {std::int16_t(c), std::int16_t(r), std::uint8_t(s), std::uint8_t(type)};
  // Each control step counts 50 units up to a side of 400: 4 x 4 gives 150, 20 columns give 950
  // and are held to 400.
  const double D = std::min(400.0, std::max((r - 1) * 50.0, (c - 1) * 50.0));
  const double R = D / 4;
  // The longer side spans D and both directions share the step, so cells are square. The 4 x 4
  // patch at resolution 2 has 10 points a side and a step of 150 / 9.
  const double h = D / (std::max(N, L) - 1);
  std::int32_t p = ObjectFirstPoint[n];
  for (int a = 1; a <= N; ++a)
    for (int b = 1; b <= L; ++b, ++p) WriteNewPoint(p, a * h, b * h, 0);
  ObjectLastPoint[n] = ObjectFirstPoint[n] + N * L - 1;
  // Bends the flat sheet into a tube around the y axis. Only x and z of the control points are
  // set; 4 columns stand 90 degrees apart, and the in-between points are then recomputed.
  if (type == 1) {
    for (int j = 1; j <= r; ++j) {
      double angle = 0;
      for (int k = 1; k <= c; ++k) {
        const std::int32_t q = GetNurbsGridPointIndex(n, k, j);
        PointX[q] = std::cos(angle * M_PI / 180) * R;
        PointZ[q] = std::sin(angle * M_PI / 180) * R;
        angle += 360.0 / c;
      }
    }
    TessellateNurbsObject(n);
  }
  // The bounds widened while writing describe the flat sheet, so they are taken afresh from the
  // final points.
  ComputeObjectBounds(n);
  const double cx = (ObjectBoundsMinX + ObjectBoundsMaxX) / 2;
  const double cy = (ObjectBoundsMinY + ObjectBoundsMaxY) / 2;
  const double cz = (ObjectBoundsMinZ + ObjectBoundsMaxZ) / 2;
  for (std::int32_t q = ObjectFirstPoint[n]; q <= ObjectLastPoint[n]; ++q) {
    PointX[q] = PointFrame0X[q] = PointDisplayX[q] = PointX[q] - cx;
    PointY[q] = PointFrame0Y[q] = PointDisplayY[q] = PointY[q] - cy;
    PointZ[q] = PointFrame0Z[q] = PointDisplayZ[q] = PointZ[q] - cz;
  }
  // The bounds move with the points, since SetNewObjectBoxAndAxes builds the box from them.
  ObjectBoundsMinX -= cx, ObjectBoundsMaxX -= cx;
  ObjectBoundsMinY -= cy, ObjectBoundsMaxY -= cy;
  ObjectBoundsMinZ -= cz, ObjectBoundsMaxZ -= cz;
  SetNewObjectBoxAndAxes();
  ObjectFirstFacet[n] = LastFacetBefore(n) + 1;
  BuildNurbsPolygons(n);
  ObjectFacetCount[n] = 2 * (L - 1) * ObjectSegments[n];
  ObjectLastFacet[n] = ObjectFirstFacet[n] + ObjectFacetCount[n] - 1;
  // Tells the finishing which kind's defaults to apply, and is cleared again so that it does not
  // affect the next object.
  ProfileCreatorKind = KindNurbsPatch;
  FinishNewObject();
  ProfileCreatorKind = 0;
  // Set after FinishNewObject, which fills in the attribute defaults.
  ObjectRecords[n].SmoothAngle = 60;
  ComputeNurbsUV(n);
  ObjectUvFlags[n] = 0xffffffffu;
}

}  // namespace hv
