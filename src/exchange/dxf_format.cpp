// DXF import and export (dxf_format.h).
#include "exchange/dxf_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "animation/evaluation.h"
#include "core/capacity.h"
#include "core/numbers.h"
#include "core/scene.h"
#include "exchange/dxf_colours.h"
#include "exchange/exchange_dialogs.h"
#include "exchange/exchange_frame.h"
#include "exchange/export_common.h"
#include "exchange/obj_format.h"
#include "materials/layers.h"
#include "materials/material_merge.h"
#include "materials/material_queries.h"
#include "materials/material_table.h"
#include "mesh/mesh_cleanup.h"
#include "persist/project_blocks.h"
#include "persist/project_file.h"
#include "platform/system.h"
#include "platform/window.h"
#include "ui/buttons.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/reports.h"
#include "ui/static_gadgets.h"

namespace hv {

namespace {

// Turns text DXF into scene objects and writes scene objects back as DXF. On import the bytes
// become code and value groups, DxfReader sorts them into layers and entities, and Builder appends
// points and facets to the newest object, one object for each colour of a layer. Nothing in the
// scene changes until some entity promises geometry. Scaling, axis swap and materials follow once
// the objects stand. Export writes a layer table and one face per facet. The dialog sets the
// circle segments and the scaling choice that the import uses.
constexpr double EdgeCosine = 0.9999984769132877;
constexpr int LayerMax = 5001;
constexpr int ColourGroupMax = 255;
constexpr std::int64_t MeshVertexMax = 4000000;
// The most points a 2D polyline's profile may hold. WideOutline allows half of it for each side,
// 797 points.
constexpr std::size_t ProfileMax = 1595;

// ---- Groups ------------------------------------------------------------------------------

struct DxfGroup {
  int code = 0;
  std::string value;
};

// The groups of the whole file: a code line and a value line each; the end
// of the file reads as (0, "EOF").
std::vector<DxfGroup> ReadGroups(std::string_view bytes) {
  std::vector<DxfGroup> groups;
  // Room for every group at once: a group takes two lines, and a file has
  // no more lines than line-end bytes of its commoner kind (and one).
  const auto ends = std::max(std::count(bytes.begin(), bytes.end(), '\n'), std::count(bytes.begin(), bytes.end(), '\r'));
  groups.reserve(std::size_t(ends) / 2 + 2);
  ExchangeLineReader reader(bytes);
  std::string code, value;
  while (reader.Next(code)) {
    // A code line at the very end still makes a group. Its value EOF stops DxfReader::Read
    // whatever the code is.
    if (!reader.Next(value)) value = "EOF";
    const double number = ParseExchangeNumber(code);
    DxfGroup g;
    // A number that is not finite or too large for the conversion to int becomes code 0, and code
    // 0 ends the entity being read.
    g.code = std::isfinite(number) && std::fabs(number) < 1e9 ? int(std::lround(number)) : 0;
    g.value = std::move(value);
    groups.push_back(std::move(g));
  }
  groups.push_back({0, "EOF"});
  return groups;
}

double Number(const std::string& value) {
  const double v = ParseExchangeNumber(value);
  return std::isfinite(v) ? v : 0.0;
}

// Rounds to the nearest integer with halves going away from zero, so -1.5 gives -2. Values of 1e9
// and more become 0, because they could leave the range of int.
int Rounded(const std::string& value) {
  const double v = Number(value);
  return std::fabs(v) < 1e9 ? int(std::lround(v)) : 0;
}

// ---- Entities ------------------------------------------------------------------------------

struct DxfVertex {
  double x = 0, y = 0, z = 0, bulge = 0;
  double startWidth = -1, endWidth = -1;  // -1: not given
  int flags = 0;
  // Groups 71 to 74 of a polyface face: numbers of vertices counted from 1. A minus sign hides the
  // edge that starts at that corner.
  int index[4] = {0, 0, 0, 0};
  int indexCount = 0;
};

// One record serves the different entity types, so a field means what the type makes of it. Groups
// an entity does not carry keep the defaults given here.
struct DxfEntity {
  std::string type, layer = "0";
  // 256 stands for the colour of the layer. ReadEntities replaces it, so that the entities it
  // stores carry 1 to 255.
  int colour = 256;
  double thickness = 0;
  double n[3] = {0, 0, 1};
  std::array<double, 12> p{};  // groups 10..13, 20..23, 30..33 as x0..x3, y0..y3, z0..z3
  double radius = 0, a0 = 0, a1 = 0;  // group 40 is a polyline's default start width
  double endWidth = 0;                  // group 41: a polyline's default end width
  int flags = 0, m = 0, nCount = 0;
  std::vector<DxfVertex> vertices;
};

// colours and entities grow together: entities[k] lists the entities of colour colours[k], as
// positions in DxfReader::entities_. Positions stay valid when that vector grows, pointers would
// not.
struct DxfLayer {
  std::string name;
  int colour = 7;
  std::vector<int> colours;                  // colour groups in order of appearance
  std::vector<std::vector<std::size_t>> entities;
};

int ValidColour(int c) { return c >= 1 && c <= 255 ? c : 7; }

// Walks the groups once with the cursor at_, which the reading methods share and move on. index_
// maps a layer name to its place in layers_, so the two must change together. Read is meant for
// one call; afterwards layers_ and entities_ hold the result.
class DxfReader {
 public:
  explicit DxfReader(std::vector<DxfGroup> groups) : g_(std::move(groups)) {}

  // The layer table and the entity section; false without an entity section.
  bool Read() {
    bool entities = false;
    while (at_ < g_.size() && g_[at_].value != "EOF") {
      const DxfGroup& group = g_[at_++];
      // Reading ends with the first entity section, so a layer table counts only when it stands
      // before it. Sections without meaning here are passed over group by group.
      if (group.code == 2 && group.value == "ENTITIES") {
        if (layers_.empty()) layers_.push_back({"0", 7, {}, {}});
        ReadEntities();
        entities = true;
        break;
      }
      // A table other than LAYER is skipped up to its ENDTAB, so that its names are not taken for
      // layers or sections.
      if (group.code == 0 && group.value == "TABLE" && at_ < g_.size()) {
        const DxfGroup& name = g_[at_++];
        if (name.code == 2 && name.value == "LAYER") ReadLayerTable();
        else
          while (at_ < g_.size() && g_[at_].value != "ENDTAB" && g_[at_].value != "EOF") ++at_;
      }
    }
    return entities;
  }

  std::vector<DxfLayer> layers_;
  std::vector<DxfEntity> entities_;

 private:
  int LayerIndex(const std::string& name) {
    auto found = index_.find(name);
    return found == index_.end() ? -1 : found->second;
  }

  void ReadLayerTable() {
    bool ignored = false;
    while (at_ < g_.size()) {
      const DxfGroup& group = g_[at_++];
      if (group.code == 0 && (group.value == "ENDTAB" || group.value == "EOF")) break;
      if (group.code == 2) {
        // A repeated name, or one beyond the limit, adds no layer. The flag also holds back the
        // colour group that follows, which would otherwise recolour the layer read before it.
        ignored = int(layers_.size()) >= LayerMax || index_.count(group.value) != 0;
        if (!ignored) {
          index_[group.value] = int(layers_.size());
          layers_.push_back({group.value, 7, {}, {}});
        }
      } else if (group.code == 62 && !ignored && !layers_.empty()) {
        const int c = Rounded(group.value);
        if (c < 0) {
          // A layer switched off: its entities take colour 7.
          index_.erase(layers_.back().name);
          // The layer was the last one pushed, so taking it off leaves the positions kept in
          // index_ for the others right. An entity that names it later creates it anew in
          // ReadEntities.
          layers_.pop_back();
          ignored = true;
        } else {
          layers_.back().colour = ValidColour(c);
        }
      }
    }
  }

  // The header groups of an entity up to its next code-0 group.
  void ReadHeader(DxfEntity& e) {
    // Stops in front of the next code-0 group and leaves it to the caller, which needs it to see
    // whether a vertex or another entity follows.
    while (at_ < g_.size() && g_[at_].code != 0) {
      const DxfGroup& group = g_[at_++];
      const int c = group.code;
      // Coordinate codes hold the axis in the tens and the point in the units: 21 gives (2 - 1) *
      // 4 + 1 = 5, the y of the second point. Codes 210, 220 and 230 fill n[0] to n[2].
      if (c == 8) e.layer = group.value;
      else if (c == 39) e.thickness = Number(group.value);
      else if (c == 62) e.colour = Rounded(group.value);
      else if (c >= 210 && c <= 230 && c % 10 == 0) e.n[(c - 210) / 10] = Number(group.value);
      else if (c >= 10 && c <= 33 && c % 10 <= 3) e.p[std::size_t((c / 10 - 1) * 4 + c % 10)] = Number(group.value);
      else if (c == 40) e.radius = Number(group.value);
      else if (c == 50) e.a0 = Number(group.value);
      else if (c == 51) e.a1 = Number(group.value);
      else if (c == 41) e.endWidth = Number(group.value);
      else if (c == 70) e.flags = Rounded(group.value);
      // The vertex counts of a mesh; the smooth-surface densities replace them.
      else if (c == 71 && e.m == 0) e.m = Rounded(group.value);
      else if (c == 72 && e.nCount == 0) e.nCount = Rounded(group.value);
      else if (c == 73) e.m = Rounded(group.value);
      else if (c == 74) e.nCount = Rounded(group.value);
    }
  }

  void ReadVertices(DxfEntity& e) {
    while (at_ < g_.size()) {
      const DxfGroup& group = g_[at_];
      if (group.code == 0 && group.value == "VERTEX") {
        ++at_;
        DxfVertex v;
        while (at_ < g_.size() && g_[at_].code != 0) {
          const DxfGroup& h = g_[at_++];
          switch (h.code) {
            case 10: v.x = Number(h.value); break;
            case 20: v.y = Number(h.value); break;
            case 30: v.z = Number(h.value); break;
            case 40: v.startWidth = Number(h.value); break;
            case 41: v.endWidth = Number(h.value); break;
            case 42: v.bulge = Number(h.value); break;
            case 70: v.flags = Rounded(h.value); break;
            case 71: case 72: case 73: case 74:
              v.index[h.code - 71] = Rounded(h.value);
              // Holds the highest corner slot given and not the number of groups: 71 and 73 alone
              // give 3, with the corner between them left at 0.
              v.indexCount = std::max(v.indexCount, h.code - 70);
              break;
            default: break;
          }
        }
        // Vertices past the limit are still read, just not stored, so the cursor stays in step
        // with the file.
        if (e.vertices.size() < std::size_t(MeshVertexMax)) e.vertices.push_back(v);
        continue;
      }
      // SEQEND is consumed. Another code-0 group stays for ReadEntities, so a polyline without its
      // SEQEND does not swallow the entity after it.
      if (group.code == 0 && group.value == "SEQEND") ++at_;
      break;
    }
  }

  void ReadEntities() {
    static const char* const Types[] = {"LINE", "CIRCLE", "ARC", "TRACE", "SOLID", "POLYLINE", "3DFACE"};
    while (at_ < g_.size()) {
      const DxfGroup& group = g_[at_++];
      // Passes over the remaining groups of entities that were skipped, because the next entity
      // begins only at a code-0 group.
      if (group.code != 0) continue;
      if (group.value == "ENDSEC" || group.value == "EOF") break;
      bool known = false;
      for (const char* t : Types) known = known || group.value == t;
      if (!known) continue;
      DxfEntity e;
      e.type = group.value;
      ReadHeader(e);
      if (e.type == "POLYLINE") ReadVertices(e);
      if (e.colour == 0 || e.colour < 0) continue;  // BYBLOCK and switched off
      int layer = LayerIndex(e.layer);
      // A layer not known yet counts as colour 7, the same colour it gets when it is created
      // below.
      if (e.colour == 256) e.colour = layer >= 0 ? layers_[std::size_t(layer)].colour : 7;
      e.colour = ValidColour(e.colour);
      if (layer < 0) {
        // With the layer list full only entities that need a new layer are lost; those on known
        // layers still come in.
        if (int(layers_.size()) >= LayerMax) continue;
        layer = int(layers_.size());
        index_[e.layer] = layer;
        layers_.push_back({e.layer, 7, {}, {}});
      }
      DxfLayer& l = layers_[std::size_t(layer)];
      // Finds the entity's colour in its layer or opens a new group for it. Entities 0, 1 and 2 of
      // one layer with colours 1, 7 and 1 give colours {1, 7} and entities {{0, 2}, {1}}.
      auto found = std::find(l.colours.begin(), l.colours.end(), e.colour);
      std::size_t k;
      if (found == l.colours.end()) {
        if (int(l.colours.size()) >= ColourGroupMax) continue;
        l.colours.push_back(e.colour);
        l.entities.emplace_back();
        k = l.colours.size() - 1;
      } else {
        k = std::size_t(found - l.colours.begin());
      }
      // The size before the push is the place the entity is about to take, so this line must come
      // before the next one.
      l.entities[k].push_back(entities_.size());
      entities_.push_back(std::move(e));
    }
  }

  std::vector<DxfGroup> g_;
  std::size_t at_ = 0;
  std::unordered_map<std::string, int> index_;
};

// ---- Building ------------------------------------------------------------------------------

// The object coordinate axes of an extrusion direction.
void ObjectAxes(const double n[3], double ax[3], double ay[3]) {
  // The x axis is the cross product of the file's y axis with n when n lies close to the z axis,
  // otherwise that of the z axis with n, so the product does not vanish near z. For n = (0, 0, -1)
  // it gives ax = (-1, 0, 0) and ay = (0, 1, 0).
  if (std::fabs(n[0]) < 1.0 / 64 && std::fabs(n[1]) < 1.0 / 64) {
    ax[0] = n[2]; ax[1] = 0; ax[2] = -n[0];
  } else {
    ax[0] = -n[1]; ax[1] = n[0]; ax[2] = 0;
  }
  double l = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
  // A zero direction leaves zero axes instead of dividing by zero.
  if (l < 1e-30) l = 1;
  for (int k = 0; k < 3; ++k) ax[k] /= l;
  ay[0] = n[1] * ax[2] - n[2] * ax[1];
  ay[1] = n[2] * ax[0] - n[0] * ax[2];
  ay[2] = n[0] * ax[1] - n[1] * ax[0];
  l = std::sqrt(ay[0] * ay[0] + ay[1] * ay[1] + ay[2] * ay[2]);
  if (l < 1e-30) l = 1;
  for (int k = 0; k < 3; ++k) ay[k] /= l;
}

// Points added since `first` go from object into file coordinates.
void ApplyObjectAxes(const DxfEntity& e, int first) {
  // The default direction would map each point onto itself. Otherwise the loop runs from `first`
  // to the end of the newest object, so a caller must note `first` before it adds the entity's own
  // points.
  if (e.n[0] == 0 && e.n[1] == 0 && e.n[2] == 1) return;
  double ax[3], ay[3];
  ObjectAxes(e.n, ax, ay);
  for (int p = first; p <= ObjectLastPoint[ObjectCount]; ++p) {
    // The old coordinates are copied first because each new one depends on the three of them.
    const double x = PointX[p], y = PointY[p], z = PointZ[p];
    PointX[p] = x * ax[0] + y * ay[0] + z * e.n[0];
    PointY[p] = x * ax[1] + y * ay[1] + z * e.n[1];
    PointZ[p] = x * ax[2] + y * ay[2] + z * e.n[2];
  }
}

// Turns one entity after another into geometry of object ObjectCount, which must already have been
// started. stop is set when there is no room or a profile is too long, and by ImportDxf on Esc. It
// ends the whole reading, not just the entity, while what is already built stays.
struct Builder {
  bool stop = false;

  // Callers ask for the points and facets of a whole entity before they add the first point, so a
  // lack of room does not leave half an entity behind.
  bool Room(int points, int facets) {
    if (EnsureGeometryCapacity(points, facets)) return true;
    ReportOutOfMemory();
    stop = true;
    return false;
  }
  int Point(double x, double y, double z) { return AppendImportedPoint(x, y, z); }

  // A closed planar profile in object coordinates at height z: flat faces
  // (and with thickness t a second face at z + t and the walls).
  void Prism(const std::vector<std::array<double, 2>>& profile, double z, double t, bool caps) {
    // Without caps the profile is open and gives walls only. Repeated neighbouring points should
    // already be gone, which the callers see to.
    const int n = int(profile.size());
    if (n < 2) return;
    std::vector<std::int32_t> triangles;
    if (caps && n >= 3) {
      std::vector<double> xyz;
      for (const auto& p : profile) xyz.insert(xyz.end(), {p[0], p[1], 0.0});
      triangles = TriangulateObjPolygon(xyz);
    }
    const int layers = t != 0 ? 2 : 1;
    // Each layer takes n points and the triangles once, and each wall two facets. A square cut
    // into 2 triangles with thickness asks for 8 points and 2 * 2 + 2 * 4 = 12 facets.
    if (!Room(layers * n, int(triangles.size() / 3) * layers + (t != 0 ? 2 * n : 0))) return;
    std::vector<int> bottom(static_cast<std::size_t>(n)), top(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) bottom[std::size_t(k)] = Point(profile[std::size_t(k)][0], profile[std::size_t(k)][1], z);
    if (t != 0)
      for (int k = 0; k < n; ++k) top[std::size_t(k)] = Point(profile[std::size_t(k)][0], profile[std::size_t(k)][1], z + t);
    for (std::size_t k = 0; k + 2 < triangles.size() + 0 && k < triangles.size(); k += 3) {
      const int a = triangles[k], b = triangles[k + 1], c = triangles[k + 2];
      AppendImportedFacet(bottom[std::size_t(a)], bottom[std::size_t(b)], bottom[std::size_t(c)]);
      // The second face takes its corners in reverse order, so that the two faces look in opposite
      // directions.
      if (t != 0) AppendImportedFacet(top[std::size_t(a)], top[std::size_t(c)], top[std::size_t(b)]);
    }
    if (t == 0) return;
    // An open profile has no wall from its last point back to its first.
    const int walls = caps ? n : n - 1;
    for (int k = 0; k < walls; ++k) {
      const int a = k, b = (k + 1) % n;
      AppendImportedFacet(bottom[std::size_t(a)], bottom[std::size_t(b)], top[std::size_t(a)], 4);
      AppendImportedFacet(bottom[std::size_t(b)], top[std::size_t(b)], top[std::size_t(a)], 1);
    }
  }

  void Line(const DxfEntity& e, double t) {
    // Only the thickness spans a surface, so a plain line adds nothing. The strip runs along n
    // directly from the end points, so ApplyObjectAxes is not needed. From (0, 0, 0) to (10, 0, 0)
    // with t = -5 and the default n, it reaches down to z = -5.
    if (t == 0) return;
    const double s[3] = {e.p[0], e.p[4], e.p[8]}, f[3] = {e.p[1], e.p[5], e.p[9]};
    if (s[0] == f[0] && s[1] == f[1] && s[2] == f[2]) return;
    if (!Room(4, 2)) return;
    const int a = Point(s[0], s[1], s[2]);
    const int b = Point(s[0] + t * e.n[0], s[1] + t * e.n[1], s[2] + t * e.n[2]);
    const int c = Point(f[0] + t * e.n[0], f[1] + t * e.n[1], f[2] + t * e.n[2]);
    const int d = Point(f[0], f[1], f[2]);
    AppendImportedFacet(a, b, c, 4);
    AppendImportedFacet(a, c, d, 1);
  }

  void Circle(const DxfEntity& e, double t) {
    const int n = DxfCircleSegments;
    const int first = ObjectLastPoint[ObjectCount] + 1;
    // Each disc has n rim points and a centre. With 15 segments a flat circle needs 16 points and
    // 15 facets, one with thickness 32 points and 15 + 15 + 30 = 60 facets.
    if (!Room(t != 0 ? 2 * (n + 1) : n + 1, t != 0 ? 4 * n : n)) return;
    const double cx = e.p[0], cy = e.p[4], z = e.p[8], r = e.radius;
    const double step = 2 * M_PI / n;
    auto ring = [&](double height, std::vector<int>& out) {
      const int centre = Point(cx, cy, height);
      out.resize(std::size_t(n));
      for (int d = 0; d < n; ++d) out[std::size_t(d)] = Point(cx + r * std::cos(d * step), cy + r * std::sin(d * step), height);
      return centre;
    };
    std::vector<int> low, high;
    const int c0 = ring(z, low);
    for (int l = 0; l < n; ++l) {
      const int cur = low[std::size_t(l)], next = low[std::size_t((l + 1) % n)];
      // The sign of t tells which disc lies above. Corner orders of discs and walls switch with
      // it, so the surface faces outwards for both signs.
      if (t > 0) AppendImportedFacet(next, cur, c0);
      else AppendImportedFacet(c0, cur, next);
    }
    if (t != 0) {
      const int c1 = ring(z + t, high);
      for (int l = 0; l < n; ++l) {
        const int cur = high[std::size_t(l)], next = high[std::size_t((l + 1) % n)];
        if (t > 0) AppendImportedFacet(c1, cur, next);
        else AppendImportedFacet(next, cur, c1);
      }
      for (int l = 0; l < n; ++l) {
        const int a = low[std::size_t(l)], b = low[std::size_t((l + 1) % n)];
        const int a2 = high[std::size_t(l)], b2 = high[std::size_t((l + 1) % n)];
        if (t > 0) {
          AppendImportedFacet(a, b, a2, 2);
          AppendImportedFacet(b, b2, a2, 4);
        } else {
          AppendImportedFacet(a2, b, a, 1);
          AppendImportedFacet(a2, b2, b, 4);
        }
      }
    }
    ApplyObjectAxes(e, first);
  }

  static double Wrap360(double a) {
    // Brings an angle in degrees into one turn from 0 upwards: 370 gives 10, and -90 gives 270.
    a = std::fmod(a, 360.0);
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    if (a < 0) a += 360;
    return a;
  }

  void Arc(const DxfEntity& e, double t) {
    if (t == 0) return;
    double a0 = Wrap360(e.a0), a1 = Wrap360(e.a1);
    // The end must lie after the start: 350 to 10 becomes 350 to 370, an arc of 20 degrees. Equal
    // angles make a full turn.
    if (a0 >= a1) a1 += 360;
    const double w = a1 - a0;
    // The arc takes its share of a full circle's segments, rounded and at least one. With 15
    // segments, 90 degrees give 3.75, so 4 steps of 22.5 degrees.
    const int f = std::max(1, int(std::floor(w * DxfCircleSegments / 360 + 0.5)));
    const double step = w / f;
    const int first = ObjectLastPoint[ObjectCount] + 1;
    if (!Room(2 * (f + 1), 2 * f)) return;
    const double cx = e.p[0], cy = e.p[4], z = e.p[8], r = e.radius;
    std::vector<int> low(static_cast<std::size_t>(f + 1)), high(static_cast<std::size_t>(f + 1));
    // An arc of f segments has f + 1 point pairs. Low and high are added in turn, but the facets
    // use the stored numbers and do not depend on that.
    for (int k = 0; k <= f; ++k) {
      const double a = (a0 + k * step) * M_PI / 180;
      low[std::size_t(k)] = Point(cx + r * std::cos(a), cy + r * std::sin(a), z);
      high[std::size_t(k)] = Point(cx + r * std::cos(a), cy + r * std::sin(a), z + t);
    }
    for (int k = 0; k < f; ++k) {
      AppendImportedFacet(low[std::size_t(k)], low[std::size_t(k + 1)], high[std::size_t(k)], 2);
      AppendImportedFacet(low[std::size_t(k + 1)], high[std::size_t(k + 1)], high[std::size_t(k)], 4);
    }
    ApplyObjectAxes(e, first);
  }

  void TraceOrSolid(const DxfEntity& e, double t) {
    const std::array<double, 2> c[4] = {{e.p[0], e.p[4]}, {e.p[1], e.p[5]}, {e.p[2], e.p[6]}, {e.p[3], e.p[7]}};
    std::vector<std::array<double, 2>> profile = {c[0]};
    if (c[1] != c[0]) profile.push_back(c[1]);
    // The fourth corner goes in before the third, because these entities store their corners in
    // zigzag order. (0, 0), (4, 0), (0, 2), (4, 2) becomes the rectangle (0, 0), (4, 0), (4, 2),
    // (0, 2). A corner equal to an earlier one is left out, which makes a triangle.
    if (c[3] != c[0] && c[3] != c[1]) profile.push_back(c[3]);
    if (c[2] != c[3] && c[2] != c[0] && c[2] != c[1]) profile.push_back(c[2]);
    if (profile.size() < 3) return;
    const int first = ObjectLastPoint[ObjectCount] + 1;
    Prism(profile, e.p[8], t, true);
    ApplyObjectAxes(e, first);
  }

  void Face3d(const DxfEntity& e) {
    std::array<double, 3> p[4];
    for (int k = 0; k < 4; ++k) p[k] = {e.p[std::size_t(k)], e.p[std::size_t(4 + k)], -e.p[std::size_t(8 + k)]};
    // The face is split along the diagonal from the first to the third corner, and each half is
    // built only when its three corners differ. A triangle stored with its third corner repeated
    // as the fourth gives just the first half.
    const bool one = p[0] != p[1] && p[1] != p[2] && p[0] != p[2];
    const bool two = p[0] != p[2] && p[2] != p[3] && p[0] != p[3];
    if (!one && !two) return;
    if (!Room(4, 2)) return;
    int a = 0, c = 0;
    if (one) {
      a = Point(p[0][0], p[0][1], p[0][2]);
      const int b = Point(p[1][0], p[1][1], p[1][2]);
      c = Point(p[2][0], p[2][1], p[2][2]);
      std::uint8_t edges = 0;
      if (e.flags & 1) edges |= 1;
      if (e.flags & 2) edges |= 2;
      // With both halves present, this edge is the inner diagonal. For a single triangle it is the
      // real third edge, which the file may mark as edge 3 or edge 4, so either of these flags
      // hides it.
      if (two || e.flags > 3) edges |= 4;
      AppendImportedFacet(a, b, c, edges);
    }
    if (two) {
      // The first half was not built, so the two corners it would have shared are still to be
      // added.
      if (!one) {
        a = Point(p[0][0], p[0][1], p[0][2]);
        c = Point(p[2][0], p[2][1], p[2][2]);
      }
      const int d = Point(p[3][0], p[3][1], p[3][2]);
      // Here the diagonal is the edge from corner 1 to 2, so bit 0 is set from the start. File
      // edge 3 becomes bit 1 and file edge 4 bit 2.
      std::uint8_t edges = 1;
      if (e.flags & 4) edges |= 2;
      if (e.flags & 8) edges |= 4;
      AppendImportedFacet(a, c, d, edges);
    }
  }

  void PolygonMesh(const DxfEntity& e) {
    const int m = e.m, n = e.nCount;
    // The product is taken in 64 bits, because two large counts from the file could overflow an
    // int.
    if (m < 1 || n < 1 || std::int64_t(m) * n > MeshVertexMax) return;
    std::vector<const DxfVertex*> stored;
    for (const DxfVertex& v : e.vertices) {
      // 80 is a mesh vertex (64) that belongs to the spline frame (16). It is no point of the
      // surface and would shift the grid.
      if (v.flags == 80) continue;
      if (stored.size() == std::size_t(m) * std::size_t(n)) break;
      stored.push_back(&v);
    }
    // The grid needs exactly m * n points. Surplus vertices were cut off above, and with too few
    // the mesh is left out rather than read past the end.
    if (stored.size() != std::size_t(m) * std::size_t(n)) return;
    const int flags = PolylineFlags(e.flags);
    const bool closedM = flags & 1, closedN = flags & 32;
    // An open direction has one strip less than it has points. m = 4 closed and n = 3 open give 4
    // rows and 2 columns, so 16 facets on 12 points.
    const int rows = closedM ? m : m - 1, columns = closedN ? n : n - 1;
    if (!Room(m * n, 2 * std::max(rows, 0) * std::max(columns, 0))) return;
    const int base = ObjectLastPoint[ObjectCount];
    for (const DxfVertex* v : stored) Point(v->x, v->y, -v->z);
    // The remainders lead a closed direction back to its start: with m = 4 and n = 3, at(4, 1) is
    // the same point as at(0, 1), base + 2.
    auto at = [&](int i, int j) { return base + 1 + ((i % m) * n + (j % n)); };
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < columns; ++j) {
        const int a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
        AppendImportedFacet(a, b, c, 2);
        AppendImportedFacet(b, d, c, 4);
      }
  }

  void PolyfaceMesh(const DxfEntity& e) {
    const int base = ObjectLastPoint[ObjectCount];
    int vertices = 0;
    for (const DxfVertex& v : e.vertices) {
      if (stop) return;
      // Flags 192 mark a point and 128 alone a face. Faces count the points of their own mesh from
      // 1, so base + idx is the scene's point number, provided that each accepted point is added
      // exactly once and in file order.
      if (v.flags == 192) {
        if (!EnsureGeometryCapacity(1, 0)) {
          ReportImportOutOfMemory();
          stop = true;
          return;
        }
        Point(v.x, v.y, -v.z);
        ++vertices;
      } else if (v.flags == 128 && v.indexCount >= 3) {
        int idx[4];
        bool valid = true;
        for (int k = 0; k < v.indexCount; ++k) {
          idx[k] = std::abs(v.index[k]);
          // A face may only name vertices of this mesh read before it.
          valid = valid && idx[k] >= 1 && idx[k] <= vertices;
        }
        if (!valid) continue;
        if (!EnsureGeometryCapacity(0, 2)) {
          ReportImportOutOfMemory();
          stop = true;
          return;
        }
        const bool four = v.indexCount >= 4;
        std::uint8_t edges = 0;
        if (v.index[0] < 0) edges |= 1;
        if (v.index[1] < 0) edges |= 2;
        // A face of four corners is cut from corner 1 to 3, and that diagonal is hidden in both
        // halves. Indices 1, -2, 3, 4 give the facet 1, 2, 3 with edges 2 + 4 = 6 and the facet 1,
        // 3, 4 with edges 1.
        if (v.index[2] < 0 || four) edges |= 4;
        if (idx[0] != idx[1] && idx[1] != idx[2] && idx[0] != idx[2])
          AppendImportedFacet(base + idx[0], base + idx[1], base + idx[2], edges);
        if (four && idx[0] != idx[2] && idx[2] != idx[3] && idx[0] != idx[3]) {
          std::uint8_t second = 1;
          if (v.index[2] < 0) second |= 2;
          if (v.index[3] < 0) second |= 4;
          AppendImportedFacet(base + idx[0], base + idx[2], base + idx[3], second);
        }
      }
    }
  }

  // One point of a 2D polyline's profile with the widths of the segment
  // that leaves it. join: 0 a vertex, -1 the first or last point of a bulge
  // arc, 1 an inner arc point.
  struct ProfilePoint {
    double x = 0, y = 0, startWidth = 0, endWidth = 0;
    int join = 0;
  };

  // A bulge arc from P to Q added to the profile, P itself first; false when
  // the profile would pass its capacity.
  static bool AddBulgeArc(const ProfilePoint& p, const ProfilePoint& q, double b, std::vector<ProfilePoint>& out) {
    // The bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle. Limiting it
    // to that fits the acos below, which yields at most half a turn.
    b = std::clamp(b, -1.0, 1.0);
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d == 0) return true;
    const double theta = 4 * std::atan(b);
    // r is the radius and s the height of the arc over its chord. The centre lies |r| - |s| from
    // the middle of the chord, to the left of P-Q for a positive bulge. For P = (0, 0), Q = (2, 0)
    // and b = 0.5, r is 1.25, s is 0.5 and the centre is (1, 0.75).
    const double r = d / (2 * std::sin(theta / 2));
    const double s = d * b / 2;
    double ux = -dy / d, uy = dx / d;
    if (b < 0) {
      ux = -ux;
      uy = -uy;
    }
    const double cx = (p.x + q.x) / 2 + (std::fabs(r) - std::fabs(s)) * ux;
    const double cy = (p.y + q.y) / 2 + (std::fabs(r) - std::fabs(s)) * uy;
    const double px = p.x - cx, py = p.y - cy, qx = q.x - cx, qy = q.y - cy;
    const double lp = std::sqrt(px * px + py * py), lq = std::sqrt(qx * qx + qy * qy);
    const double cosine = lp > 0 && lq > 0 ? std::clamp((px * qx + py * qy) / (lp * lq), -1.0, 1.0) : 1;
    const double alpha = std::acos(cosine);
    // Half up, with room for the rounding of the angle: a half circle of
    // 15 segments per circle is 8 segments.
    const int m = std::max(1, int(std::floor(DxfCircleSegments * alpha / (2 * M_PI) + 0.5 + 1e-9)));
    if (out.size() + std::size_t(m) > ProfileMax) return false;
    const double direction = b > 0 ? 1 : -1;
    // The width changes evenly over the arc: from 1 to 3 in 4 steps, the first piece runs from 1
    // to 1.5 and the second from 1.5 to 2.
    const double step = (p.endWidth - p.startWidth) / m;
    // Stops one step before Q. Q is the next vertex and enters the profile by itself, so adding it
    // here would double it.
    for (int j = 0; j < m; ++j) {
      const double a = direction * j * alpha / m;
      ProfilePoint point;
      point.x = cx + px * std::cos(a) - py * std::sin(a);
      point.y = cy + px * std::sin(a) + py * std::cos(a);
      point.startWidth = p.startWidth + j * step;
      point.endWidth = p.startWidth + (j + 1) * step;
      point.join = j == 0 || j == m - 1 ? -1 : 1;
      out.push_back(point);
    }
    return true;
  }

  // Where the line through a along u meets the line through b along v; a
  // itself when the two are (nearly) parallel.
  static std::array<double, 2> Meet(const std::array<double, 2>& a, const std::array<double, 2>& u,
                                    const std::array<double, 2>& b, const std::array<double, 2>& v) {
    // The determinant is zero for parallel directions, and the division below needs it clearly
    // away from zero. The lines through (0, 1) along (1, 0) and through (3, 0) along (0, 1) give s
    // = 3 and the point (3, 1).
    const double det = u[0] * v[1] - u[1] * v[0];
    if (std::fabs(det) <= 1e-9) return a;
    const double s = ((b[0] - a[0]) * v[1] - (b[1] - a[1]) * v[0]) / det;
    return {a[0] + s * u[0], a[1] + s * u[1]};
  }

  // The outline of a wide polyline: its left and its right side, one point
  // list each, of equal length. False when a side passes its capacity.
  static bool WideOutline(const std::vector<ProfilePoint>& pr, bool closed, std::vector<std::array<double, 2>>& left,
                          std::vector<std::array<double, 2>>& right) {
    const int c = int(pr.size());
    struct Offsets {
      std::array<double, 2> startLeft, startRight, endLeft, endRight, direction;
    };
    std::vector<Offsets> seg(static_cast<std::size_t>(c));
    // First lays a line on either side of each segment, half the width away; the second loop joins
    // neighbouring lines. The remainder also makes a closing segment for an open polyline, which
    // is not used there.
    for (int j = 0; j < c; ++j) {
      const ProfilePoint& a = pr[std::size_t(j)];
      const ProfilePoint& b = pr[std::size_t((j + 1) % c)];
      double dx = b.x - a.x, dy = b.y - a.y;
      const double l = std::sqrt(dx * dx + dy * dy);
      if (l > 0) {
        dx /= l;
        dy /= l;
      }
      // A width below 0.1 is raised to 0.1, so that a segment without width still gets a surface.
      const double h1 = std::max(a.startWidth, 0.1) / 2, h2 = std::max(a.endWidth, 0.1) / 2;
      Offsets& o = seg[std::size_t(j)];
      o.direction = {dx, dy};
      // Left is (-dy, dx) from the direction of travel: a segment from (0, 0) to (10, 0) of width
      // 2 has its left side at y = 1 and its right side at y = -1.
      o.startLeft = {a.x - dy * h1, a.y + dx * h1};
      o.startRight = {a.x + dy * h1, a.y - dx * h1};
      o.endLeft = {b.x - dy * h2, b.y + dx * h2};
      o.endRight = {b.x + dy * h2, b.y - dx * h2};
    }
    constexpr std::size_t SideMax = ProfileMax / 2;
    for (int j = 0; j < c; ++j) {
      if (!closed && j == 0) {
        left.push_back(seg[0].startLeft);
        right.push_back(seg[0].startRight);
      } else if (!closed && j == c - 1) {
        // The last point of an open polyline ends squarely on the segment before it, which is c -
        // 2. This needs at least two points, which Polyline2d makes sure of.
        left.push_back(seg[std::size_t(c - 2)].endLeft);
        right.push_back(seg[std::size_t(c - 2)].endRight);
      } else {
        const ProfilePoint& p = pr[std::size_t(j)];
        const ProfilePoint& prev = pr[std::size_t((j + c - 1) % c)];
        const ProfilePoint& next = pr[std::size_t((j + 1) % c)];
        const Offsets& in = seg[std::size_t((j + c - 1) % c)];
        const Offsets& out = seg[std::size_t(j)];
        const double ax = prev.x - p.x, ay = prev.y - p.y, bx = next.x - p.x, by = next.y - p.y;
        const double la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
        const double cosine = la > 0 && lb > 0 ? std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0) : -1;
        // The angle between the ways back and ahead: 180 is straight on, 90 a square corner.
        const double beta = std::acos(cosine) * 180 / M_PI;
        if (p.join == 1 || (p.join != -1 && beta < 152)) {
          // At a clear corner the side lines are carried on to where they meet. Going (0, 0), (10,
          // 0), (10, 10) with width 2 gives (9, 1) on the left and (11, -1) on the right.
          left.push_back(Meet(in.startLeft, in.direction, out.startLeft, out.direction));
          right.push_back(Meet(in.startRight, in.direction, out.startRight, out.direction));
        } else {
          std::array<double, 2> bisector = {la > 0 && lb > 0 ? bx / lb + ax / la : 0, la > 0 && lb > 0 ? by / lb + ay / la : 0};
          // On a straight run the two unit directions cancel out, so the line across the segment
          // takes the place of the bisector.
          if (std::fabs(bisector[0]) < 0.001 && std::fabs(bisector[1]) < 0.001) bisector = {ay, -ax};
          const std::array<double, 2> at = {p.x, p.y};
          const auto l1 = Meet(in.startLeft, in.direction, at, bisector), r1 = Meet(in.startRight, in.direction, at, bisector);
          const auto l2 = Meet(out.startLeft, out.direction, at, bisector), r2 = Meet(out.startRight, out.direction, at, bisector);
          left.push_back(l1);
          right.push_back(r1);
          auto near = [](const std::array<double, 2>& u, const std::array<double, 2>& v) {
            return std::fabs(u[0] - v[0]) <= 0.01 && std::fabs(u[1] - v[1]) <= 0.01;
          };
          // Where the width jumps, the point gets a second pair. Both sides grow or neither does,
          // because Band joins them index by index and needs equal lengths.
          if (!near(l1, l2) && !near(r1, r2)) {
            left.push_back(l2);
            right.push_back(r2);
          }
        }
      }
      if (left.size() > SideMax) return false;
    }
    return true;
  }

  static double SignedArea(const std::vector<std::array<double, 2>>& ring) {
    // Positive for a ring that runs counter-clockwise: (0, 0), (1, 0), (1, 1), (0, 1) gives 1.
    double a = 0;
    for (std::size_t k = 0; k < ring.size(); ++k) {
      const auto& p = ring[k];
      const auto& q = ring[(k + 1) % ring.size()];
      a += p[0] * q[1] - q[0] * p[1];
    }
    return a / 2;
  }

  // A flat band between two point rows of equal length (quads from each
  // pair of neighbours), at height z, with a second face at z + t and walls
  // when t is not 0. Open: the band's outline runs along a, across its end,
  // back along b; its walls go all round. Ring: a and b are closed rings and
  // each gets its walls.
  void Band(const std::vector<std::array<double, 2>>& a, const std::vector<std::array<double, 2>>& b, bool ring,
            double z, double t) {
    const int m = int(a.size());
    if (m < 2 || int(b.size()) != m) return;
    const int quads = ring ? m : m - 1;
    const int layers = t != 0 ? 2 : 1;
    const int wallEdges = 2 * m;  // open: along both sides and across both ends
    // An open band of m = 2 with thickness asks for 8 points and 4 + 8 = 12 facets, a closed box.
    // The wall count 2 * m holds for rings too, with m along each of them.
    if (!Room(layers * 2 * m, layers * 2 * quads + (t != 0 ? 2 * wallEdges : 0))) return;
    // Slots 0 to m - 1 hold row a and m to 2m - 1 row b, in both layers. The facet and wall
    // numbers below rely on this layout.
    std::vector<int> low(std::size_t(2 * m)), high(std::size_t(2 * m));
    for (int k = 0; k < m; ++k) {
      low[std::size_t(k)] = Point(a[std::size_t(k)][0], a[std::size_t(k)][1], z);
      low[std::size_t(m + k)] = Point(b[std::size_t(k)][0], b[std::size_t(k)][1], z);
    }
    if (t != 0)
      for (int k = 0; k < 2 * m; ++k) high[std::size_t(k)] = Point(PointX[low[std::size_t(k)]], PointY[low[std::size_t(k)]], z + t);
    for (int k = 0; k < quads; ++k) {
      const int k1 = (k + 1) % m;
      const int p0 = k, p1 = k1, p2 = m + k1, p3 = m + k;
      AppendImportedFacet(low[std::size_t(p0)], low[std::size_t(p1)], low[std::size_t(p2)], 4);
      AppendImportedFacet(low[std::size_t(p0)], low[std::size_t(p2)], low[std::size_t(p3)], 1);
      if (t != 0) {
        AppendImportedFacet(high[std::size_t(p0)], high[std::size_t(p2)], high[std::size_t(p1)], 1);
        AppendImportedFacet(high[std::size_t(p0)], high[std::size_t(p3)], high[std::size_t(p2)], 4);
      }
    }
    if (t == 0) return;
    auto wall = [&](int from, int to) {
      AppendImportedFacet(low[std::size_t(from)], low[std::size_t(to)], high[std::size_t(from)], 4);
      AppendImportedFacet(low[std::size_t(to)], high[std::size_t(to)], high[std::size_t(from)], 1);
    };
    if (ring) {
      for (int k = 0; k < m; ++k) wall(k, (k + 1) % m);          // along a
      for (int k = 0; k < m; ++k) wall(m + (k + 1) % m, m + k);  // along b, the other way
    } else {
      // Goes round the outline once: for m = 3 the walls are 0-1, 1-2, 2-5, 5-4, 4-3 and 3-0.
      for (int k = 0; k + 1 < m; ++k) wall(k, k + 1);
      wall(m - 1, 2 * m - 1);
      for (int k = m - 1; k > 0; --k) wall(m + k, m + k - 1);
      wall(m, 0);
    }
  }

  void Polyline2d(const DxfEntity& e, bool closed, double t) {
    // The vertices with their widths: the first takes the polyline's
    // defaults, a later one its own or what the one before it ends with.
    std::vector<ProfilePoint> vertices;
    std::vector<double> bulges;
    bool wide = false;
    for (const DxfVertex& v : e.vertices) {
      if (v.flags == 16) continue;  // a spline frame control point
      if (vertices.size() == ProfileMax) {
        // The rest of the vertices is dropped, and the polyline is left open so that no edge jumps
        // from the cut back to the start.
        closed = false;
        break;
      }
      ProfilePoint p;
      p.x = v.x;
      p.y = v.y;
      if (vertices.empty()) {
        p.startWidth = e.radius;
        p.endWidth = e.endWidth;
        wide = wide || p.startWidth != 0 || p.endWidth != 0;
      } else {
        wide = wide || v.startWidth > 0 || v.endWidth > 0;
        // -1 means not given and falls through to the inherited width. After a first vertex with 2
        // and 2, one that gives only an end width of 4 runs from 2 to 4, and the next without
        // widths from 4 to 4.
        p.startWidth = v.startWidth > 0 ? v.startWidth : vertices.back().endWidth;
        p.endWidth = v.endWidth > 0 ? v.endWidth : p.startWidth;
      }
      vertices.push_back(p);
      bulges.push_back(v.bulge);
    }
    const std::size_t k = vertices.size();
    // An open polyline with neither width nor thickness is a mere line and has no surface.
    if (k < 2 || (!closed && !wide && t == 0)) return;
    std::vector<ProfilePoint> profile;
    for (std::size_t i = 0; i < k; ++i) {
      const ProfilePoint& p = vertices[i];
      // The last vertex of an open polyline has no segment after it, so its bulge counts for
      // nothing.
      const bool follower = i + 1 < k || closed;
      if (bulges[i] != 0 && follower) {
        if (!AddBulgeArc(p, vertices[(i + 1) % k], bulges[i], profile)) {
          stop = true;
          return;
        }
        continue;
      }
      // A repeated point would make a segment of length zero, which has no direction for the
      // outline.
      if (!profile.empty() && profile.back().x == p.x && profile.back().y == p.y) continue;
      if (profile.size() == ProfileMax) {
        stop = true;
        return;
      }
      profile.push_back(p);
    }
    // Some closed polylines repeat their first point at the end. It is taken off, because the
    // closing segment is made from the last point to the first anyway.
    if (closed && profile.size() > 1 && profile.front().x == profile.back().x && profile.front().y == profile.back().y)
      profile.pop_back();
    if (closed && !profile.empty() && (profile.front().join == -1 || profile.back().join == -1))
      profile.front().join = profile.back().join = -1;
    if (profile.size() < 2) return;
    const int first = ObjectLastPoint[ObjectCount] + 1;
    if (!wide) {
      if (closed && profile.size() < 3) return;
      std::vector<std::array<double, 2>> ring;
      for (const ProfilePoint& p : profile) ring.push_back({p.x, p.y});
      Prism(ring, e.p[8], t, closed);
    } else {
      std::vector<std::array<double, 2>> left, right;
      if (!WideOutline(profile, closed, left, right)) {
        stop = true;
        return;
      }
      if (closed) {
        // The outer ring first; a ring winding counter-clockwise has the
        // inside on its left.
        if (SignedArea(left) > 0) std::swap(left, right);
        // By now `left` is the outer ring. If it runs clockwise both rings are turned round, which
        // keeps the points at each index facing each other across the band.
        if (SignedArea(left) < 0) {
          std::reverse(left.begin(), left.end());
          std::reverse(right.begin(), right.end());
        }
      } else if (SignedArea([&] {
                   auto outline = left;
                   outline.insert(outline.end(), right.rbegin(), right.rend());
                   return outline;
                 }()) < 0) {
        // A band from (0, 0) to (10, 0) of width 2 has the outline (0, 1), (10, 1), (10, -1), (0,
        // -1), which is clockwise. Swapping the sides makes it counter-clockwise, the direction
        // the closed case gives its outer ring.
        std::swap(left, right);
      }
      Band(left, right, closed, e.p[8], t);
    }
    ApplyObjectAxes(e, first);
  }

  // What a polyline holds, by its flags with the 128 taken off once.
  enum class PolylineKind { None, Flat, Polyface, Mesh };
  static PolylineKind KindOfPolyline(int flags) {
    // 129 becomes 1, a closed flat polyline. 8, a 3D polyline, falls between the ranges and gives
    // None, so it makes no geometry.
    const int f = flags >= 128 ? flags - 128 : flags;
    if (f >= 0 && f <= 5) return PolylineKind::Flat;
    if (f == 64) return PolylineKind::Polyface;
    if ((f >= 16 && f <= 63) || f >= 65) return PolylineKind::Mesh;
    return PolylineKind::None;
  }
  static int PolylineFlags(int flags) { return flags >= 128 ? flags - 128 : flags; }

  void Entity(const DxfEntity& e) {
    // The sign is turned here once for the entities that take a thickness, so a positive thickness
    // puts the second layer at a lower z in object coordinates.
    const double t = -e.thickness;
    if (e.type == "LINE") Line(e, t);
    else if (e.type == "CIRCLE") Circle(e, t);
    else if (e.type == "ARC") Arc(e, t);
    else if (e.type == "TRACE" || e.type == "SOLID") TraceOrSolid(e, t);
    else if (e.type == "3DFACE") Face3d(e);
    else if (e.type == "POLYLINE") {
      switch (KindOfPolyline(e.flags)) {
        case PolylineKind::Mesh: PolygonMesh(e); break;
        case PolylineKind::Polyface: PolyfaceMesh(e); break;
        case PolylineKind::Flat: Polyline2d(e, PolylineFlags(e.flags) & 1, t); break;
        case PolylineKind::None: break;
      }
    }
  }
};

// True when the entity makes geometry (checked before the scene changes).
bool MakesGeometry(const DxfEntity& e) {
  // A rough test that looks at the entity alone. It may accept one that Builder then leaves out,
  // such as a mesh with too few vertices; an object that ends up empty is dropped later.
  const auto& p = e.p;
  if (e.type == "LINE") return e.thickness != 0 && (p[0] != p[1] || p[4] != p[5] || p[8] != p[9]);
  if (e.type == "ARC") return e.thickness != 0;
  if (e.type == "CIRCLE") return true;
  if (e.type == "3DFACE" || e.type == "TRACE" || e.type == "SOLID") {
    int distinct = 0;
    for (int k = 0; k < 4; ++k) {
      bool seen = false;
      for (int j = 0; j < k; ++j) seen = seen || (p[std::size_t(k)] == p[std::size_t(j)] && p[std::size_t(4 + k)] == p[std::size_t(4 + j)] && p[std::size_t(8 + k)] == p[std::size_t(8 + j)]);
      if (!seen) ++distinct;
    }
    return distinct >= 3;
  }
  if (e.type != "POLYLINE") return false;
  switch (Builder::KindOfPolyline(e.flags)) {
    case Builder::PolylineKind::Mesh:
      return e.m >= 1 && e.nCount >= 1 && std::int64_t(e.m) * e.nCount <= MeshVertexMax && (e.m > 1 || e.nCount > 1);
    case Builder::PolylineKind::Polyface:
      for (const DxfVertex& v : e.vertices)
        if (v.flags == 128 && v.indexCount >= 3) return true;
      return false;
    case Builder::PolylineKind::Flat: {
      const bool closed = Builder::PolylineFlags(e.flags) & 1;
      bool wide = e.radius != 0 || e.endWidth != 0;
      for (const DxfVertex& v : e.vertices) wide = wide || v.startWidth > 0 || v.endWidth > 0;
      return e.vertices.size() >= 2 && (closed || wide || e.thickness != 0);
    }
    case Builder::PolylineKind::None:
      break;
  }
  return false;
}

// Lets waiting window events through; true when Esc was typed, which ends
// the reading (what was built so far stays).
bool EscapePressedWhileReading() {
  // The record is cleared before the pump so that an older key does not count, and again
  // afterwards so that this one is not left behind for others.
  ClearKeyRecord();
  PumpEvents();
  const bool escape = KeyMessage == MessageChar && KeyCode == VkEscape;
  ClearKeyRecord();
  return escape;
}

bool ImportDxf(ImportRun& run) {
  ExchangeLineReader first(run.bytes);
  std::string line;
  if (first.Next(line) && line == "AutoCAD Binary DXF") {
    ReportBinaryDxfUnsupported();
    AbandonImport(run);
    // True tells the caller that the run has been closed and the user informed, so no second
    // message follows.
    return true;
  }
  DxfReader reader(ReadGroups(run.bytes));
  // The last way out before the scene changes: with no entity that could make geometry, the run is
  // still open and the caller must abandon it.
  if (!reader.Read() || std::none_of(reader.entities_.begin(), reader.entities_.end(), MakesGeometry)) return false;
  BeginImportIntoScene(run);
  Builder builder;
  std::vector<int> colours;  // per new object
  std::uint32_t lastPump = TickMs();
  for (const DxfLayer& layer : reader.layers_) {
    for (std::size_t g = 0; g < layer.colours.size() && !builder.stop; ++g) {
      if (ObjectCount >= MaxObjectCount) {
        ReportOutOfMemory();
        builder.stop = true;
        break;
      }
      std::string name = layer.name.substr(0, 255);
      // The first colour of a layer keeps the plain name, later ones are numbered from 2: WALL,
      // WALL_2, WALL_3.
      if (g > 0) name += "_" + std::to_string(g + 1);
      StartImportedObject(name);
      ObjectOpen[ObjectCount] = 1;
      ShowImportProgress((LanguageCode == "D" ? "Lese Elemente f\xfcr Objekt(" : "Reading Elements For Object(") +
                         std::to_string(ObjectCount - ImportStartCount) + "): " + name);
      for (std::size_t k : layer.entities[g]) {
        if (builder.stop) break;
        builder.Entity(reader.entities_[k]);
        // Window events are let through at most about every 15 ms, because doing so after each
        // entity would slow down large files. The unsigned difference stays right when the tick
        // counter wraps round.
        if (TickMs() - lastPump >= 15u) {
          builder.stop = builder.stop || EscapePressedWhileReading();
          lastPump = TickMs();
        }
      }
      builder.stop = builder.stop || EscapePressedWhileReading();
      lastPump = TickMs();
      WeldObjectPoints(ObjectCount);
      RemoveUnusedPoints(ObjectCount);
      if (ObjectIsEmpty(ObjectCount)) {
        DropLastImportedObject();
      } else {
        // Only kept objects get an entry, so colours[i] belongs to object ImportStartCount + 1 +
        // i, which the material loop below counts on.
        colours.push_back(layer.colours[g]);
      }
    }
    // Leaves the loop but not the function: the objects built so far are still scaled, turned and
    // coloured below.
    if (builder.stop) break;
  }
  ImportActive = 0;
  if (ObjectCount > ImportStartCount) {
    ApplyImportScaling();
    for (int n = ImportStartCount + 1; n <= ObjectCount; ++n) {
      SwapObjectYZ(n);
      MarkEdgesByAngle(n, EdgeCosine);
      ShowImportedObject(n);
      const int colour = colours[std::size_t(n - ImportStartCount - 1)];
      // Without room for another material the object stays in the scene without this colour, and
      // the loop goes on with the next one.
      if (!AddMaterial(0)) continue;
      const int m = MaterialCount;
      const std::array<double, 3> rgb = {DxfColourTable[0][std::size_t(colour)], DxfColourTable[1][std::size_t(colour)],
                                         DxfColourTable[2][std::size_t(colour)]};
      MaterialColour1[std::size_t(m)] = rgb;
      MaterialColour2[std::size_t(m)] = rgb;
      AddMaterialLayer(n, m, 0, false, false);
      // Objects of one colour share one material, an equal one of the
      // scene included.
      MergeDuplicateMaterialsOfObject(n);
    }
  }
  EndImport(run, true);
  return true;
}

}  // namespace

void ImportDxfFile() {
  ImportRun run;
  if (!LoadImportFile(run)) return;
  // False means that ImportDxf has left the run open and the scene alone, so the run is closed
  // here and the refusal reported.
  if (!ImportDxf(run)) {
    AbandonImport(run);
    ReportImportFileRefused("DXF");
  }
}

bool ImportDxfBytes(std::string_view bytes) {
  ImportRun run;
  LoadImportBytes(run, bytes);
  if (ImportDxf(run)) return true;
  AbandonImport(run);
  return false;
}

// ---- Dialog ----------------------------------------------------------------------------------

namespace {

// Gadget numbers of the open dialog. 0 means that the gadget does not exist, and the code tests
// for it before use.
int g_dxfScaleBox = 0, g_segmentsField = 0, g_abortLine = 0;

void BuildDxfDialog() {
  LoadLanguageSection(84, 1, 16);
  const WindowId w = DialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  CreateLabelGadget(w, cw, lh / 2, 53 * cw, 3 * lh + lh / 2, "", AlignLeft, LabelStyleFramed);
  // The numbers 18, 7, 10 and 12 given to the gadgets here are the commands that HandleDxfCommand
  // switches on, so they must be changed in both places.
  g_dxfScaleBox = CreateButtonGadget(w, 18, 2 * cw, lh, 48 * cw, lh, LanguageTexts[11], ButtonStyleCheckBox, 0, "", "");
  if (g_dxfScaleBox) SetGadgetChecked(g_dxfScaleBox, ImportScaleToWindow == 1 ? 1 : 0, 0);
  g_segmentsField = CreateNumberFieldGadget(w, 7, 0, 4, 2 * cw, 2 * lh + lh / 2, 48 * cw, LanguageTexts[12],
                                            std::to_string(DxfCircleSegments), 1);
  CreateTextGadget(w, 2 * cw, 4 * lh + lh / 2, LanguageTexts[13] + ShortenPath(CurrentFilePath, 42));
  ImportProgressLabel = CreateTextGadget(w, 2 * cw, 5 * lh + lh / 2, std::string(51, '_'));
  g_abortLine = CreateTextGadget(w, 2 * cw, 6 * lh + lh / 2, std::string(50, ' '));
  CreateButtonGadget(w, 10, 10 * cw, 8 * lh, 12 * cw, 2 * lh, LanguageTexts[ReplaceScene ? 14 : 15], ButtonStyleDefault, 0,
                     "", "");
  CreateButtonGadget(w, 12, 33 * cw, 8 * lh, 12 * cw, 2 * lh, LanguageTexts[16], ButtonStylePush, 0, "", "");
}

bool HandleDxfCommand(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  switch (command) {
    case 7: {
      // Rounds to a whole number between 3, the fewest that enclose an area, and 999. The result
      // goes back into the field, so an entry of 2.2 shows as 3.
      const int n = std::clamp(int(std::floor(GadgetResultNumber + 0.5)), 3, 999);
      DxfCircleSegments = std::int16_t(n);
      if (g_segmentsField) SetFieldGadgetText(g_segmentsField, std::to_string(n));
      return true;
    }
    case 18:
      ImportScaleToWindow = std::int16_t(g_dxfScaleBox && GadgetChecked[g_dxfScaleBox] == 1 ? 1 : 0);
      return true;
    case 10:
      // The object limit matters only when adding to the scene, as replacing it makes room. Import
      // and cancel both return false, the settings above return true.
      if (ReplaceScene || ObjectCount < MaxObjectCount) {
        if (g_abortLine) SetGadgetCaption(g_abortLine, LanguageCode == "D" ? "ESC bricht Ladevorgang ab" : "Press ESC to Abort");
        ImportDxfFile();
      } else {
        ReportOutOfMemory();
      }
      return false;
    case 12:
      return false;
    default:
      return true;
  }
}

}  // namespace

void ShowDxfImportDialog() {
  const int cw = UiCharWidth, lh = UiLineHeight;
  RunExchangeDialog(DxfImportDialogId, 84, 55 * cw + 6, 11 * lh, BuildDxfDialog, HandleDxfCommand);
  // The gadgets belong to the dialog that has just been closed, so their numbers are reset and
  // later code does not write to them.
  ImportProgressLabel = 0;
  g_dxfScaleBox = g_segmentsField = g_abortLine = 0;
}

// ---- Export -----------------------------------------------------------------------------------------

std::vector<std::string> MakeDxfLayerNames() {
  std::vector<std::string> names(std::size_t(ObjectCount) + 1);
  for (int j = 1; j <= ObjectCount; ++j) {
    // Names are cut to 25 characters and reduced to capitals, digits, $, - and _, so "Wall 1"
    // becomes WALL_1.
    std::string name = ObjectName[j].substr(0, 25);
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '-' || c == '_';
      if (!ok) c = '_';
    }
    names[std::size_t(j)] = name;
  }
  // Equal names are told apart by the object number, set behind the name padded to 25 characters.
  // With two objects called BOX, the first becomes BOX, 22 underscores and 1. The second then no
  // longer finds an equal name and stays BOX.
  for (int j = 1; j <= ObjectCount; ++j) {
    std::string q = names[std::size_t(j)];
    for (int k = 1; k <= ObjectCount; ++k) {
      if (k == j || names[std::size_t(k)] != q) continue;
      if (q.size() < 25) q.resize(25, '_');
      q += std::to_string(j);
    }
    names[std::size_t(j)] = q;
  }
  return names;
}

int NearestDxfColour(double r, double g, double b) {
  int best = 7;
  double distance = 10000;
  for (int k = 1; k <= 255; ++k) {
    const double dr = r - DxfColourTable[0][std::size_t(k)], dg = g - DxfColourTable[1][std::size_t(k)],
                 db = b - DxfColourTable[2][std::size_t(k)];
    const double d = std::sqrt(dr * dr + dg * dg + db * db);
    // Only a smaller distance replaces the best one, so the lowest number wins a tie: white stands
    // in rows 7, 8, 9 and 255 and gives 7. Row 0 is not searched.
    if (d < distance) {
      distance = d;
      best = k;
    }
  }
  return best;
}

void WriteDxfExport(ExchangeWriter& out, int mode) {
  const std::vector<std::string> names = MakeDxfLayerNames();
  // The layer table states its size before its entries, so the chosen objects are counted first.
  // Layer 0 is written in addition, hence the chosen + 1 below.
  int chosen = 0;
  for (int n = 1; n <= ObjectCount; ++n)
    if (ExportChoosesObject(n, mode)) ++chosen;
  for (const char* l : {"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1009", "  0", "ENDSEC",
                        "  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "LTYPE", " 70"})
    out.Line(l);
  out.IntLine(1);
  for (const char* l : {"  0", "LTYPE", "  2", "CONTINUOUS", " 70"}) out.Line(l);
  out.IntLine(64);
  out.Line("  3");
  out.Line("Solid line");
  out.Line(" 72");
  out.IntLine(65);
  out.Line(" 73");
  out.IntLine(0);
  out.Line(" 40");
  out.Line("0.0");
  out.Line("  0");
  out.Line("ENDTAB");
  for (const char* l : {"  0", "TABLE", "  2", "LAYER", " 70"}) out.Line(l);
  out.IntLine(chosen + 1);
  out.Line("  0");
  out.Line("LAYER");
  out.Line("  2");
  out.IntLine(0);
  out.Line(" 70");
  out.IntLine(0);
  out.Line(" 62");
  out.IntLine(7);
  out.Line("  6");
  out.Line("CONTINUOUS");
  for (int n = 1; n <= ObjectCount; ++n) {
    if (!ExportChoosesObject(n, mode)) continue;
    const auto c = GetObjectDisplayColour(n);
    out.Line("  0");
    out.Line("LAYER");
    out.Line("  2");
    out.Line(names[std::size_t(n)]);
    out.Line(" 70");
    out.IntLine(64);
    out.Line(" 62");
    out.IntLine(NearestDxfColour(c[0], c[1], c[2]));
    out.Line("  6");
    out.Line("CONTINUOUS");
  }
  for (const char* l : {"  0", "ENDTAB", "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES"}) out.Line(l);
  static const char* const Codes[12] = {" 10", " 20", " 30", " 11", " 21", " 31", " 12", " 22", " 32", " 13", " 23", " 33"};
  for (int n = 1; n <= ObjectCount && !out.Failed(); ++n) {
    if (!ExportChoosesObject(n, mode)) continue;
    for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n] && !out.Failed(); ++f) {
      out.Line("  0");
      out.Line("3DFACE");
      out.Line("  8");
      out.Line(names[std::size_t(n)]);
      // A facet goes out as a four-cornered face with its third corner repeated, which Face3d
      // reads back as a single triangle.
      const int corners[4] = {FacetV1[f], FacetV2[f], FacetV3[f], FacetV3[f]};
      for (int k = 0; k < 4; ++k) {
        const int p = corners[k];
        out.Line(Codes[3 * k]);
        out.RealLine(PointDisplayX[p]);
        out.Line(Codes[3 * k + 1]);
        // The scene's z goes out as the file's y and its y as the file's z. The import changes the
        // two axes back with SwapObjectYZ.
        out.RealLine(PointDisplayZ[p]);
        out.Line(Codes[3 * k + 2]);
        out.RealLine(PointDisplayY[p]);
      }
      const int edges = FacetEdgeLines[f] & 7;
      out.Line(" 70");
      // The face's third edge has no length, as its third and fourth corners are the same. The
      // facet's real third edge is the file's fourth, so hiding it sets 8 as well: 5 becomes 13.
      out.IntLine(edges + ((edges & 4) ? 8 : 0));
    }
  }
  for (const char* l : {"  0", "ENDSEC", "  0", "EOF"}) out.Line(l);
}

void ExportDxfFile(int mode) {
  ExchangeWriter out;
  if (!out.Open(CurrentFilePath)) return;
  WriteDxfExport(out, mode);
  out.Finish();
}

}  // namespace hv
