// The boolean union of two overlapping spheres of about 100,000 facets each,
// beside CGAL's corefinement (Polygon_mesh_processing::
// corefine_and_compute_union on a Surface_mesh with the inexact-constructions
// kernel) on the same two meshes. Prints both times, the ratio (ours over
// CGAL's) and the size of each result.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/install.h"
#include "core/bounds.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/scene.h"
#include "core/state_owners.h"
#include "edit/boolean_commands.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "persist/undo.h"
#include "platform/dialogs.h"
#include "platform/system.h"
#include "scenetree/hierarchy.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

// Facet corners are 0-based indices into points. AddToScene and ToCgal both read this one form, so
// each side gets the same points and facets in the same order.
struct Sphere {
  std::vector<std::array<double, 3>> points;
  std::vector<std::array<int, 3>> facets;
};

// A latitude-longitude sphere wound outwards.
Sphere MakeSphere(double cx, double cy, double cz, double r, int rings, int segments) {
  Sphere s;
  // The top pole takes index 0, the rings 1 to rings - 1 follow with segments points each, and the
  // bottom pole comes last. With 224 rings and 224 segments that is 1 + 223 * 224 + 1 = 49,954
  // points.
  s.points.push_back({cx, cy + r, cz});
  for (int i = 1; i < rings; ++i) {
    const double theta = M_PI * i / rings;
    for (int j = 0; j < segments; ++j) {
      const double phi = 2 * M_PI * (j + 0.5 * (i % 2)) / segments;
      s.points.push_back({cx + r * std::sin(theta) * std::cos(phi), cy + r * std::cos(theta),
                          cz + r * std::sin(theta) * std::sin(phi)});
    }
  }
  s.points.push_back({cx, cy - r, cz});
  const int bottom = int(s.points.size()) - 1;
  // The remainder closes the seam: with 224 segments, at(1, 224) is at(1, 0), index 1. Without it
  // the index would be 225, the first point of ring 2.
  auto at = [&](int ring, int j) { return 1 + (ring - 1) * segments + (j % segments); };
  for (int j = 0; j < segments; ++j) s.facets.push_back({0, at(1, j + 1), at(1, j)});
  for (int i = 1; i < rings - 1; ++i)
    for (int j = 0; j < segments; ++j) {
      // Odd rings are turned by half a step; the quads follow them.
      const int a = at(i, j), b = at(i, j + 1);
      const int c = at(i + 1, j), d = at(i + 1, j + 1);
      // The quad is split along b-c. The two triangles run along that edge in opposite directions,
      // which keeps their winding consistent.
      s.facets.push_back({a, b, c});
      s.facets.push_back({b, d, c});
    }
  // The ring corners run in the opposite order to the top fan's, so that these facets also face
  // outwards.
  for (int j = 0; j < segments; ++j) s.facets.push_back({bottom, at(rings - 1, j), at(rings - 1, j + 1)});
  return s;
}

// Appends the sphere as the last object and returns its number, or 0 if the capacity call fails;
// in that case no object is added.
int AddToScene(const std::string& name, const Sphere& s) {
  using namespace hv;
  if (!EnsureGeometryCapacity(std::int32_t(s.points.size()), std::int32_t(s.facets.size()))) return 0;
  const int n = ObjectCount + 1;
  ResetObjectSlot(n);
  ObjectCount = n;
  ObjectKind[n] = KindMesh;
  ObjectName[n] = name;
  ObjectPointCount[n] = std::int32_t(s.points.size());
  // Points and facets follow directly on those of the object before, so the ranges of object n - 1
  // must already be set.
  ObjectFirstPoint[n] = ObjectLastPoint[n - 1] + 1;
  ObjectLastPoint[n] = ObjectFirstPoint[n] + ObjectPointCount[n] - 1;
  ObjectFacetCount[n] = std::int32_t(s.facets.size());
  ObjectFirstFacet[n] = ObjectLastFacet[n - 1] + 1;
  ObjectLastFacet[n] = ObjectFirstFacet[n] + ObjectFacetCount[n] - 1;
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    const int p = ObjectFirstPoint[n] + int(i);
    // The current, frame 0 and display coordinates all start out equal.
    PointX[p] = PointFrame0X[p] = PointDisplayX[p] = s.points[i][0];
    PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = s.points[i][1];
    PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = s.points[i][2];
    PointFlags[p] = 0;
  }
  for (std::size_t i = 0; i < s.facets.size(); ++i) {
    const int f = ObjectFirstFacet[n] + int(i);
    // The scene's facets hold scene-wide point numbers, so the object's first point is added to
    // each local index. ResultFingerprint subtracts it again.
    FacetV1[f] = ObjectFirstPoint[n] + s.facets[i][0];
    FacetV2[f] = ObjectFirstPoint[n] + s.facets[i][1];
    FacetV3[f] = ObjectFirstPoint[n] + s.facets[i][2];
    FacetFlags[f] = 0;
    FacetEdgeLines[f] = FacetSmoothOff[f] = 0;
  }
  ComputeObjectBounds(n);
  ObjectBox[n] = {ObjectBoundsMinX, ObjectBoundsMaxX, ObjectBoundsMinY, ObjectBoundsMaxY, ObjectBoundsMinZ,
                  ObjectBoundsMaxZ};
  ObjectShownInGroup[n][CurrentObjectGroup] = 1;
  ObjectSelectedInGroup[n][CurrentObjectGroup] = 1;
  AppendHierarchyRow();
  return n;
}

// The vertex handles are kept in point order, so a facet's indices look them up directly and
// neighbouring facets share vertices.
Mesh ToCgal(const Sphere& s) {
  Mesh m;
  std::vector<Mesh::Vertex_index> v;
  v.reserve(s.points.size());
  for (const auto& p : s.points) v.push_back(m.add_vertex(Kernel::Point_3(p[0], p[1], p[2])));
  for (const auto& f : s.facets) m.add_face(v[std::size_t(f[0])], v[std::size_t(f[1])], v[std::size_t(f[2])]);
  return m;
}

// A hash of the result's points and facet corners in order: equal
// fingerprints mean the same mesh, bit for bit.
std::uint64_t ResultFingerprint(int object) {
  using namespace hv;
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p)
    for (double c : {PointX[p], PointY[p], PointZ[p]}) {
      // The raw bits are hashed, so a difference in the last place of one coordinate counts, and
      // so does 0.0 against -0.0.
      std::uint64_t bits = 0;
      std::memcpy(&bits, &c, sizeof bits);
      mix(bits);
    }
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f)
    for (std::int32_t c : {FacetV1[f], FacetV2[f], FacetV3[f]}) mix(std::uint64_t(std::uint32_t(c - ObjectFirstPoint[object])));
  return h;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// "ours" as the first argument leaves CGAL out, for profiling our run
// alone; a number after it sets our thread count.
int main(int argc, char** argv) {
  using namespace hv;
  const bool oursOnly = argc >= 2 && std::string(argv[1]) == "ours";
  // 2 x 224 x 223 = 99,904 facets each.
  const Sphere a = MakeSphere(0, 0, 0, 100, 224, 224);
  // The centres are about 64.4 apart, less than the two radii together (200), so the surfaces
  // cross.
  const Sphere b = MakeSphere(61.3, 17.9, 8.1, 100, 224, 224);

  SetAvailableMemoryOverride(std::int64_t{1} << 40);
  InstallAllHooks();
  ResetOwnersForProgram();
  UndoMode = 0;
  // The classification threads, as the program sets them at start.
  RenderWorkerCount = std::clamp(ProcessorCount(), 1, 8);
  // A count outside the range is clamped: 12 gives 8 threads, and text that is not a number gives
  // 1.
  if (oursOnly && argc >= 3) RenderWorkerCount = std::clamp(std::atoi(argv[2]), 1, 8);
  ClearScene();
  // AddToScene numbers from ObjectCount + 1, so the spheres become objects 1 and 2.
  ObjectCount = 0;
  EnsureGeometryCapacity(-1, 0);
  EnsureKeyCapacity(50, -1, 29, false);
  const int oa = AddToScene("A", a);
  const int ob = AddToScene("B", b);
  GroupActiveObject[std::size_t(CurrentObjectGroup)] = oa;
  // Each dialog request is answered at once with button 1, so no prompt waits for a person inside
  // the timed run.
  SetDialogResponder([](const DialogRequest&) {
    DialogResult r;
    r.button = 1;
    return r;
  });
  (void)ob;
  // Building the scene stays outside the timing, as the conversion to CGAL meshes does below.
  const auto start = std::chrono::steady_clock::now();
  RunBooleanCommand(225);
  const double ours = Seconds(start);
  // A finished union leaves one object. With another count the facets are reported as -1 and the
  // fingerprint as 0.
  const int ourFacets = ObjectCount == 1 ? ObjectFacetCount[1] : -1;
  const std::uint64_t print = ObjectCount == 1 ? ResultFingerprint(1) : 0;

  if (oursOnly) {
    std::printf("Halvestra %.3f s, %d facets, fingerprint %016llx (%d threads)\n", ours, ourFacets,
                (unsigned long long)print, RenderWorkerCount);
    return 0;
  }
  // CGAL refines its two input meshes in place, so a repeated run would need fresh copies.
  Mesh ma = ToCgal(a), mb = ToCgal(b), out;
  const auto cgalStart = std::chrono::steady_clock::now();
  const bool ok = CGAL::Polygon_mesh_processing::corefine_and_compute_union(ma, mb, out);
  const double cgal = Seconds(cgalStart);

  std::printf("boolean union of two spheres, %zu + %zu facets\n", a.facets.size(), b.facets.size());
  std::printf("%-24s %10s %12s\n", "", "seconds", "facets");
  std::printf("%-24s %10.3f %12d  (%d threads)\n", "Halvestra", ours, ourFacets, RenderWorkerCount);
  std::printf("%-24s %10.3f %12zu%s\n", "CGAL corefinement", cgal, std::size_t(out.number_of_faces()),
              ok ? "" : " (failed)");
  // Below 1 means our union took less time.
  std::printf("ratio (ours / CGAL)      %10.3f\n", ours / cgal);
  std::printf("our result's fingerprint %016llx\n", (unsigned long long)print);
  return 0;
}
