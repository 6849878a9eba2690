// 3D Studio import and export (tds_format.h).
#include "exchange/tds_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/scene.h"
#include "environment/light_angles.h"
#include "environment/lights.h"
#include "exchange/exchange_frame.h"
#include "exchange/export_common.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "mesh/mesh_cleanup.h"
#include "persist/project_blocks.h"
#include "persist/project_file.h"
#include "scenetree/hierarchy.h"
#include "ui/alerts.h"
#include "ui/language.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Reads 3D Studio chunk files into the scene and builds such a file from it. On import a parser
// fills a plain TdsFile and throws when a length or string does not fit; only when that and a
// check of the corner numbers succeed are scene objects changed: materials first, then the meshes
// that refer to them, then lights. Export runs the other way into one string in memory, where a
// chunk's length is filled in when the chunk is closed. Both directions swap y and z and therefore
// reverse the corner order of each face.
constexpr std::size_t StringMax = 4095;

// ---- What a file holds ----------------------------------------------------------------

struct TdsMaterial {
  std::string name;
  std::array<double, 3> colour{1, 1, 1};
  std::array<double, 3> specular{1, 1, 1};
  // -1 marks a chunk the file did not have; AddTdsMaterials then keeps the new material's own
  // value. Percent yields 0..1, so a value read is never mistaken for it.
  double shininess = -1, reflection = -1, transparency = -1, gleaming = -1;
  bool twoSided = false;
  float uScale = 1, vScale = 1, uOffset = 0, vOffset = 0;
  std::array<std::string, 4> maps;  // colour, bump, reflection, transparency
  // The channel of the map chunk entered last, an index into maps; it tells a file name chunk
  // which map it belongs to.
  int lastMap = -1;
};

struct TdsFaceList {
  std::string material;
  std::vector<std::uint16_t> faces;
};

struct TdsObject {
  std::string name;
  std::vector<float> points;             // program axes
  std::vector<std::uint16_t> faces;      // a, b, c, flags as in the file
  std::vector<float> uv;                 // per point, v negated
  std::vector<TdsFaceList> faceLists;
  bool smooth = false;
};

struct TdsLight {
  std::array<float, 3> position{}, target{};
  std::array<double, 3> colour{1, 1, 1};
  float hotspot = 0, falloff = 0;
  bool spot = false, off = false;
};

struct TdsFile {
  std::vector<TdsMaterial> materials;
  std::vector<TdsObject> objects;
  std::vector<TdsLight> lights;
  bool hasAmbient = false;
  std::array<double, 3> ambient{};
};

// A damaged file: the parse stops and nothing is imported.
struct TdsDamaged {};

class TdsParser {
 public:
  explicit TdsParser(std::string_view bytes) : data_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()) {}

  // Returns false for data that does not begin as a 3DS file and throws TdsDamaged for a file that
  // breaks its own lengths; Import3ds turns both into a refusal.
  bool Parse(TdsFile& file) {
    if (size_ < 6 || LoadU16(data_) != 0x4D4D) return false;
    // Bytes after the main chunk are ignored. A file cut short is bounded by its real size, and an
    // inner chunk that reaches beyond it is then rejected in Walk.
    std::size_t end = std::min<std::size_t>(LoadU32(data_ + 2), size_);
    if (end < 6) throw TdsDamaged{};
    file_ = &file;
    Walk(6, end, 0);
    return true;
  }

 private:
  // Chunk headers of [at, end): each length at least 6 and within the parent.
  void Walk(std::size_t at, std::size_t end, int depth) {
    // A nested chunk costs a file only 6 bytes, so without a limit the recursion could grow with
    // the length of the file.
    if (depth > 16) throw TdsDamaged{};
    while (at + 6 <= end) {
      const std::uint16_t id = LoadU16(data_ + at);
      const std::uint32_t length = LoadU32(data_ + at + 2);
      // A length below 6 would not get past the header, and 0 would loop for ever. Comparing with
      // end - at instead of adding first avoids overflow; the loop condition keeps that difference
      // from wrapping.
      if (length < 6 || length > end - at) throw TdsDamaged{};
      Chunk(id, at + 6, at + length, depth);
      at += length;
    }
  }

  void Need(std::size_t at, std::size_t bytes, std::size_t end) const {
    if (at > end || bytes > end - at) throw TdsDamaged{};
  }

  std::string String(std::size_t& at, std::size_t end) const {
    std::size_t stop = at;
    while (stop < end && data_[stop] != 0) ++stop;
    if (stop >= end || stop - at > StringMax) throw TdsDamaged{};
    std::string text(reinterpret_cast<const char*>(data_ + at), stop - at);
    at = stop + 1;
    return text;
  }

  // A colour sub-chunk at [at, end); false when none is there.
  bool Colour(std::size_t at, std::size_t end, std::array<double, 3>& colour) const {
    if (at + 6 > end) return false;
    const std::uint16_t id = LoadU16(data_ + at);
    const std::uint32_t length = LoadU32(data_ + at + 2);
    if (length < 6 || length > end - at) throw TdsDamaged{};
    // Two of the ids hold floats, the other two bytes; only the first sub-chunk is looked at.
    // Without a known id the caller's colour is left as it was, so its default stays.
    if (id == 0x0010 || id == 0x0013) {
      Need(at + 6, 12, at + length);
      for (int c = 0; c < 3; ++c) colour[std::size_t(c)] = std::clamp(double(LoadF32(data_ + at + 6 + 4 * c)), 0.0, 1.0);
      return true;
    }
    if (id == 0x0011 || id == 0x0012) {
      Need(at + 6, 3, at + length);
      for (int c = 0; c < 3; ++c) colour[std::size_t(c)] = data_[at + 6 + std::size_t(c)] / 255.0;
      return true;
    }
    return false;
  }

  double Percent(std::size_t at, std::size_t end) const {
    // A missing or unknown sub-chunk gives 0, not -1, so the setting still counts as present. The
    // integer form is in whole percent (50 becomes 0.5), the float form is taken as a fraction.
    if (at + 6 > end) return 0;
    const std::uint16_t id = LoadU16(data_ + at);
    const std::uint32_t length = LoadU32(data_ + at + 2);
    if (length < 6 || length > end - at) throw TdsDamaged{};
    double value = 0;
    if (id == 0x0030) {
      Need(at + 6, 2, at + length);
      value = std::int16_t(LoadU16(data_ + at + 6)) / 100.0;
    } else if (id == 0x0031) {
      Need(at + 6, 4, at + length);
      value = LoadF32(data_ + at + 6);
    }
    if (!std::isfinite(value)) value = 0;
    return std::clamp(value, 0.0, 1.0);
  }

  static float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

  void Chunk(std::uint16_t id, std::size_t at, std::size_t end, int depth) {
    TdsFile& f = *file_;
    // The first switch handles what stands on its own; other ids go to the second, which needs a
    // current material. An id unknown to both is passed over, since Walk moves on by the chunk's
    // length.
    switch (id) {
      case 0x3D3D:
      case 0x4100:
      case 0xAFFF:
        Walk(at, end, depth + 1);
        return;
      case 0x4000: {
        // The object is added before its contents are walked, because the mesh chunks inside write
        // to the last object.
        f.objects.emplace_back();
        f.objects.back().name = String(at, end);
        Walk(at, end, depth + 1);
        return;
      }
      case 0x2100: {
        std::array<double, 3> colour{};
        if (Colour(at, end, colour)) {
          f.hasAmbient = true;
          f.ambient = colour;
        }
        return;
      }
      case 0x4110: {
        if (f.objects.empty()) return;
        Need(at, 2, end);
        const std::size_t n = LoadU16(data_ + at);
        // Checked before resizing, so the count cannot ask for more memory than the chunk has data
        // to back.
        Need(at + 2, 12 * n, end);
        std::vector<float>& p = f.objects.back().points;
        p.resize(3 * n);
        for (std::size_t k = 0; k < n; ++k) {
          const unsigned char* r = data_ + at + 2 + 12 * k;
          p[3 * k] = Finite(LoadF32(r));
          // The file's z goes to y and its y to z: the file point (1, 2, 3) becomes (1, 3, 2).
          p[3 * k + 1] = Finite(LoadF32(r + 8));
          p[3 * k + 2] = Finite(LoadF32(r + 4));
        }
        return;
      }
      case 0x4120: {
        if (f.objects.empty()) return;
        Need(at, 2, end);
        const std::size_t n = LoadU16(data_ + at);
        Need(at + 2, 8 * n, end);
        TdsObject& o = f.objects.back();
        o.faces.resize(4 * n);
        for (std::size_t k = 0; k < 4 * n; ++k) o.faces[k] = LoadU16(data_ + at + 2 + 2 * k);
        Walk(at + 2 + 8 * n, end, depth + 1);  // face materials, smoothing
        return;
      }
      case 0x4130: {
        if (f.objects.empty()) return;
        TdsFaceList list;
        list.material = String(at, end);
        Need(at, 2, end);
        const std::size_t n = LoadU16(data_ + at);
        Need(at + 2, 2 * n, end);
        list.faces.resize(n);
        for (std::size_t k = 0; k < n; ++k) list.faces[k] = LoadU16(data_ + at + 2 + 2 * k);
        f.objects.back().faceLists.push_back(std::move(list));
        return;
      }
      case 0x4140: {
        if (f.objects.empty()) return;
        Need(at, 2, end);
        const std::size_t n = LoadU16(data_ + at);
        Need(at + 2, 8 * n, end);
        TdsObject& o = f.objects.back();
        o.uv.resize(2 * n);
        for (std::size_t k = 0; k < n; ++k) {
          o.uv[2 * k] = Finite(LoadF32(data_ + at + 2 + 8 * k));
          o.uv[2 * k + 1] = -Finite(LoadF32(data_ + at + 6 + 8 * k));
        }
        return;
      }
      case 0x4150: {
        if (f.objects.empty()) return;
        // The chunk carries no count, so it is taken from the length. One non-zero mask makes the
        // whole object smooth.
        const std::size_t n = (end - at) / 4;
        for (std::size_t k = 0; k < n; ++k)
          if (LoadU32(data_ + at + 4 * k) != 0) f.objects.back().smooth = true;
        return;
      }
      case 0x4600: {
        Need(at, 12, end);
        TdsLight light;
        light.position = {Finite(LoadF32(data_ + at)), Finite(LoadF32(data_ + at + 8)), Finite(LoadF32(data_ + at + 4))};
        // Walked here instead of through Walk, because the light is a local that joins the file
        // only when complete; a damaged sub-chunk throws before that.
        std::size_t sub = at + 12;
        while (sub + 6 <= end) {
          const std::uint16_t sid = LoadU16(data_ + sub);
          const std::uint32_t length = LoadU32(data_ + sub + 2);
          if (length < 6 || length > end - sub) throw TdsDamaged{};
          if (sid == 0x4610) {
            Need(sub + 6, 20, sub + length);
            const unsigned char* r = data_ + sub + 6;
            light.target = {Finite(LoadF32(r)), Finite(LoadF32(r + 8)), Finite(LoadF32(r + 4))};
            light.hotspot = Finite(LoadF32(r + 12));
            light.falloff = Finite(LoadF32(r + 16));
            light.spot = true;
          } else if (sid == 0x4620) {
            light.off = true;
          } else {
            Colour(sub, sub + length, light.colour);
          }
          sub += length;
        }
        f.lights.push_back(light);
        return;
      }
      case 0xA000:
        // The name chunk starts a material, so the settings that follow belong to it until the
        // next name.
        f.materials.emplace_back();
        f.materials.back().name = String(at, end);
        return;
      default:
        break;
    }
    if (f.materials.empty()) return;
    TdsMaterial& m = f.materials.back();
    switch (id) {
      case 0xA020: Colour(at, end, m.colour); return;
      case 0xA030: Colour(at, end, m.specular); return;
      case 0xA040: m.shininess = Percent(at, end); return;
      case 0xA041: m.reflection = Percent(at, end); return;
      case 0xA050: m.transparency = Percent(at, end); return;
      case 0xA080: m.gleaming = Percent(at, end); return;
      case 0xA081: m.twoSided = true; return;
      // Each map chunk notes its channel before its contents are walked. The numbers 0 to 3 index
      // maps, and Write3dsMaterial lists the same four ids in the same order.
      case 0xA200: m.lastMap = 0; Walk(at, end, depth + 1); return;
      case 0xA230: m.lastMap = 1; Walk(at, end, depth + 1); return;
      case 0xA33C: m.lastMap = 2; Walk(at, end, depth + 1); return;
      case 0xA210: m.lastMap = 3; Walk(at, end, depth + 1); return;
      case 0xA300: {
        std::string name = String(at, end);
        if (m.lastMap >= 0 && m.lastMap < 4) m.maps[std::size_t(m.lastMap)] = std::move(name);
        return;
      }
      case 0xA354: case 0xA356: case 0xA358: case 0xA35A: {
        // One set of scales and offsets serves the material, whichever map it came with; the last
        // one read wins.
        Need(at, 4, end);
        const float v = Finite(LoadF32(data_ + at));
        (id == 0xA354 ? m.uScale : id == 0xA356 ? m.vScale : id == 0xA358 ? m.uOffset : m.vOffset) = v;
        return;
      }
      default:
        return;
    }
  }

  const unsigned char* data_;
  std::size_t size_;
  TdsFile* file_ = nullptr;
};

// ---- Building the scene ------------------------------------------------------------------

struct BuiltMaterial {
  int main = 0;
  int map = 0;
};

std::vector<BuiltMaterial> AddTdsMaterials(const TdsFile& file) {
  // The result runs parallel to file.materials, so BuildTdsObject can use one row for both. It is
  // shorter when AddMaterial fails, and the rows beyond its end count as unknown.
  std::vector<BuiltMaterial> built;
  for (const TdsMaterial& m : file.materials) {
    BuiltMaterial b;
    if (!AddMaterial(0)) break;
    b.main = MaterialCount;
    const std::size_t n = std::size_t(b.main);
    MaterialName[n] = m.name;
    MaterialColour1[n] = m.colour;
    MaterialRecord& r = MaterialRecords[n];
    for (int c = 0; c < 3; ++c) r.SpecularColour[std::size_t(c)] = float(m.specular[std::size_t(c)]);
    if (m.shininess >= 0) r.Shininess = float(m.shininess);
    if (m.reflection >= 0) r.Reflection = float(m.reflection);
    if (m.transparency >= 0) {
      // The chunk's presence switches transparency on, even at 0; the export writes it only when
      // it is on.
      r.Transparency = float(m.transparency);
      r.TransparentOn = 1;
    }
    if (m.gleaming >= 0) {
      r.Gleaming = float(m.gleaming);
      r.GleamOn = 1;
    }
    for (int channel = 0; channel < 4; ++channel) {
      if (m.maps[std::size_t(channel)].empty()) continue;
      const std::string path = ResolveImportedFile(m.maps[std::size_t(channel)]);
      if (path.empty()) continue;
      // The channels of a material share one map material, added when the first usable file turns
      // up; a channel whose path comes back empty adds nothing.
      if (b.map == 0) {
        if (!AddMaterial(1)) break;
        b.map = MaterialCount;
      }
      const std::size_t k = std::size_t(b.map);
      MaterialName[k] = m.maps[std::size_t(channel)];
      MaterialRecords[k].Kind = 1;
      MaterialBitmapFiles[k][std::size_t(channel)] = path;
      MaterialBitmaps[k][std::size_t(channel)].On = 1;
      MaterialBitmapMapping[k].Projection = 4;
    }
    built.push_back(b);
  }
  return built;
}

void TransformUv(int f, const TdsMaterial& m) {
  for (int c = 0; c < 3; ++c) {
    // Offset plus scale: with offset 0.25 and scale 2, u = 0.5 becomes 1.25. FacetUvA is the
    // source, and both sets receive the result.
    const float u = m.uOffset + m.uScale * FacetUvA[std::size_t(2 * c)][std::size_t(f)];
    const float v = m.vOffset + m.vScale * FacetUvA[std::size_t(2 * c + 1)][std::size_t(f)];
    FacetUvA[std::size_t(2 * c)][std::size_t(f)] = FacetUvB[std::size_t(2 * c)][std::size_t(f)] = u;
    FacetUvA[std::size_t(2 * c + 1)][std::size_t(f)] = FacetUvB[std::size_t(2 * c + 1)][std::size_t(f)] = v;
  }
}

bool BuildTdsObject(const TdsObject& o, const TdsFile& file, const std::vector<BuiltMaterial>& materials) {
  if (!StartImportedObject(o.name)) return false;
  const int n = ObjectCount;
  const std::size_t points = o.points.size() / 3, faces = o.faces.size() / 4;
  // Not an error: the object stays empty and the caller goes on with the next one.
  if (points == 0 || faces == 0) return true;
  if (!EnsureGeometryCapacity(std::int32_t(points), std::int32_t(faces))) {
    ReportOutOfMemory();
    return false;
  }
  // The last point before this object's own are added. File corners count from 0, so with base 100
  // corner 0 is point 101.
  const int base = ObjectLastPoint[n];
  for (std::size_t k = 0; k < points; ++k) AppendImportedPoint(o.points[3 * k], o.points[3 * k + 1], o.points[3 * k + 2]);
  // Texture coordinates are used only with exactly one pair per point; the lookup by corner number
  // could otherwise run past the end.
  const bool uv = !o.uv.empty() && o.uv.size() == 2 * points;
  const int firstFacet = ObjectLastFacet[n] + 1;
  for (std::size_t k = 0; k < faces; ++k) {
    const std::uint16_t a = o.faces[4 * k], b = o.faces[4 * k + 1], c = o.faces[4 * k + 2], flags = o.faces[4 * k + 3];
    // A set bit hides an edge here, while a set flag shows it in the file, and the bits are
    // numbered for the reversed corners. Flags 3 clear bits 4 and 1 and leave 2: only the edge
    // between b and a is hidden.
    std::uint8_t edges = 7;
    if (flags & 1) edges &= std::uint8_t(~4);
    if (flags & 2) edges &= std::uint8_t(~1);
    if (flags & 4) edges &= std::uint8_t(~2);
    // Swapping y and z mirrors the mesh, so the corners go in as c, b, a to keep the facets facing
    // the same way.
    const int f = AppendImportedFacet(base + 1 + c, base + 1 + b, base + 1 + a, edges);
    if (uv) {
      const std::uint16_t local[3] = {c, b, a};
      for (int j = 0; j < 3; ++j) {
        FacetUvA[std::size_t(2 * j)][std::size_t(f)] = FacetUvB[std::size_t(2 * j)][std::size_t(f)] = o.uv[2 * local[j]];
        FacetUvA[std::size_t(2 * j + 1)][std::size_t(f)] = FacetUvB[std::size_t(2 * j + 1)][std::size_t(f)] = o.uv[2 * local[j] + 1];
      }
    }
  }
  ObjectUvFlags[n] = uv ? 0xFFFFFFFFu : 0u;
  if (o.smooth) ObjectRecords[n].SmoothShading = 1;
  // Files whose faces mark no edge visible (some writers leave the flags 0)
  // would show nothing in the wireframe views: their edges follow the
  // angles between the facets instead.
  bool anyEdge = false;
  for (int f = firstFacet; f <= ObjectLastFacet[n] && !anyEdge; ++f) anyEdge = FacetEdgeLines[f] != 7;
  if (!anyEdge) {
    for (int f = firstFacet; f <= ObjectLastFacet[n]; ++f) FacetEdgeLines[f] = 0;
    MarkEdgesByAngle(n, 0.9999984769132877);
  }
  // Slot 0 is the whole object, slots from 1 up are named groups. A first list that leaves faces
  // out starts at slot 1: lists of 4 and 8 faces in a box of 12 get slots 1 and 2, while a list of
  // 12 gets slot 0.
  int slot = -1;
  for (const TdsFaceList& list : o.faceLists) {
    if (slot >= NamedGroupMax || list.faces.empty()) continue;
    std::size_t row = file.materials.size();
    for (std::size_t r = 0; r < file.materials.size() && r < materials.size(); ++r)
      if (file.materials[r].name == list.material) {
        row = r;
        break;
      }
    if (row >= materials.size()) continue;  // an unknown material: the list is left out
    ++slot;
    if (slot == 0 && list.faces.size() < faces) slot = 1;
    const TdsMaterial& m = file.materials[row];
    if (slot > 0) {
      ObjectRecords[n].NamedGroupCount = std::uint8_t(slot);
      ObjectGroupNames[n][std::size_t(slot - 1)] = list.material;
      ObjectGroupBits[n] |= 1u << slot;
    }
    // The plain material goes first and the map after it; SlotMaterialFor3ds searches from the
    // last layer back.
    AddMaterialLayer(n, materials[row].main, slot, false, false);
    if (materials[row].map) AddMaterialLayer(n, materials[row].map, slot, false, false);
    if (m.twoSided) ObjectOpen[n] = 1;
    const bool scaled = uv && (m.uScale != 1 || m.vScale != 1);
    if (slot > 0) {
      const std::uint32_t bit = 1u << slot;
      for (std::uint16_t face : list.faces) {
        // A number beyond the object's faces would mark a facet that is not its own.
        if (face >= faces) continue;
        const int f = firstFacet + face;
        FacetFlags[f] |= bit;
        PointFlags[FacetV1[f]] |= bit;
        PointFlags[FacetV2[f]] |= bit;
        PointFlags[FacetV3[f]] |= bit;
        if (scaled) TransformUv(f, m);
      }
    } else if (scaled) {
      for (int f = firstFacet; f <= ObjectLastFacet[n]; ++f) TransformUv(f, m);
    }
  }
  return true;
}

void MoveObjectBy(int n, const Coords3& d) {
  // Shifts the object's stored places by the same amount. Display and frame 0 points are
  // overwritten from the base points, so this suits an object without animation; BuildTdsLights
  // calls InitObjectAnimation afterwards.
  for (int p = ObjectFirstPoint[n]; p <= ObjectLastPoint[n]; ++p) {
    PointX[p] += d[0];
    PointY[p] += d[1];
    PointZ[p] += d[2];
    PointDisplayX[p] = PointFrame0X[p] = PointX[p];
    PointDisplayY[p] = PointFrame0Y[p] = PointY[p];
    PointDisplayZ[p] = PointFrame0Z[p] = PointZ[p];
  }
  auto shift = [&](Coords3& c) {
    for (int k = 0; k < 3; ++k) c[std::size_t(k)] += d[std::size_t(k)];
  };
  shift(ObjectCentre[n]);
  shift(ObjectCentreDisplay[n]);
  for (Coords3& c : ObjectAxisFrame[n]) shift(c);
  for (Coords3& c : ObjectAxisFrameDisplay[n]) shift(c);
  for (Coords3& c : ObjectOwnAxis[n]) shift(c);
  shift(ObjectBoxFrame[n][0]);
  shift(ObjectBoxFrameDisplay[n][0]);
  for (int k = 0; k < 6; ++k) {
    // Two box values per axis: k / 2 gives x for 0 and 1, y for 2 and 3, z for 4 and 5.
    ObjectBox[n][std::size_t(k)] += d[std::size_t(k / 2)];
    ObjectBoxDisplay[n][std::size_t(k)] += d[std::size_t(k / 2)];
  }
}

void BuildTdsLights(const TdsFile& file) {
  for (const TdsLight& light : file.lights) {
    const std::int32_t before = ObjectCount;
    const int n = CreateLightObject(light.spot ? LightSpot : LightLamp);
    if (n == 0 || ObjectCount == before) continue;
    ObjectShownInGroup[n][std::size_t(CurrentObjectGroup)] = light.off ? 0 : 1;
    const Coords3 centre = ObjectCentre[n];
    // The light is made at a place of its own, so the shift is the difference: centre x 10 and
    // file x 25 give 15.
    MoveObjectBy(n, {light.position[0] - centre[0], light.position[1] - centre[1], light.position[2] - centre[2]});
    for (int c = 0; c < 3; ++c) LightRecords[n].LightColour[std::size_t(c)] = float(light.colour[std::size_t(c)]);
    if (light.spot) {
      LightObjectReals[n][LightSpotRange] = std::clamp(double(light.falloff), 0.0, 180.0);
      // Hotspot 30 in falloff 40 gives 1 - 0.75 = 0.25, and Write3dsLight returns (1 - 0.25) * 40
      // = 30. The test keeps a falloff of 0 out of the division.
      if (light.hotspot != 0 && light.falloff > 0)
        LightRecords[n].SpotInterpolation = float(std::clamp(1.0 - light.hotspot / light.falloff, 0.0, 1.0));
      // The direction is target minus position, both already in program axes. The angles must be
      // read from it before the axes are set from them.
      ReadLightAngles(n, 1, light.target[0] - light.position[0], light.target[1] - light.position[1],
                      light.target[2] - light.position[2]);
      SetLightAxesFromAngles(n, LightObjectReals[n][LightAngle1], LightObjectReals[n][LightAngle2]);
    }
    ResizeLightMarker(n);
    InitObjectAnimation(n);
  }
}

bool Import3ds(ImportRun& run) {
  // False means refused, with the scene untouched and the run left for the caller to abandon; true
  // means the run has been closed here, even when memory ran out.
  TdsFile file;
  try {
    if (!TdsParser(run.bytes).Parse(file)) return false;
  } catch (const TdsDamaged&) {
    return false;
  }
  if (file.objects.empty() && file.lights.empty()) return false;
  // Totals for the whole file, later with the light markers, so that room is made once before
  // building. A corner number beyond its object's points refuses the file, because the build uses
  // these numbers as indexes without testing them.
  std::size_t points = 0, facets = 0;
  for (const TdsObject& o : file.objects) {
    points += o.points.size() / 3;
    facets += o.faces.size() / 4;
    // Corners must name points of their own object.
    for (std::size_t k = 0; k < o.faces.size(); ++k)
      if (k % 4 != 3 && o.faces[k] >= o.points.size() / 3) return false;
  }
  const std::size_t markerPoints = 4 * std::size_t(SpotMarkerSegments + 1);
  points += file.lights.size() * markerPoints;
  // A closed body of V points has 2 * (V - 2) triangles: 8 points give 12, as in a box.
  facets += file.lights.size() * 2 * (markerPoints - 2);
  const std::size_t objects = file.objects.size() + file.lights.size();
  if ((run.replace ? 4 : std::size_t(ObjectCount)) + objects > std::size_t(MaxObjectCount) ||
      !EnsureKeyCapacity(std::int32_t(objects) + (run.replace ? 4 : ObjectCount), KeyCapacity, -1, false)) {
    ReportOutOfMemory();
    AbandonImport(run);
    return true;
  }
  BeginImportIntoScene(run);
  ImportActive = 0;
  if (run.replace && !file.lights.empty()) {
    // The file brings its own lights: the default parallel light goes.
    for (int n = ObjectCount; n >= 1; --n)
      if (ObjectKind[n] == KindLight && LightMode[n] == LightParallel) {
        RemoveHierarchyRow(ListPositionOfObject(n));
        RemoveObjectReferences(n);
        break;
      }
    // The removal lowers ObjectCount; with the old start the first imported object would be taken
    // for one that was there before.
    ImportStartCount = ObjectCount;
  }
  if (!EnsureGeometryCapacity(std::int32_t(std::min<std::size_t>(points, 1u << 30)),
                              std::int32_t(std::min<std::size_t>(facets, 1u << 30))) ||
      !EnsureKeyCapacity(std::int32_t(objects) + ObjectCount, KeyCapacity, -1, false)) {
    ReportOutOfMemory();
    // The scene has already been begun, so the run is ended here, not abandoned as above.
    EndImport(run, true);
    return true;
  }
  ImportActive = 1;
  if (file.hasAmbient)
    for (int n = 1; n <= ObjectCount; ++n)
      if (ObjectKind[n] == KindLight && LightMode[n] == LightAmbient) {
        for (int c = 0; c < 3; ++c) LightRecords[n].LightColour[std::size_t(c)] = float(file.ambient[std::size_t(c)]);
        break;
      }
  const std::vector<BuiltMaterial> materials = AddTdsMaterials(file);
  for (const TdsObject& o : file.objects)
    if (!BuildTdsObject(o, file, materials)) break;
  // Catches the object a failed build left without geometry, or a last one that had no mesh.
  if (ObjectCount > ImportStartCount && ObjectIsEmpty(ObjectCount)) DropLastImportedObject();
  FinishImportedObjects();
  ImportActive = 0;
  BuildTdsLights(file);
  EndImport(run, true);
  return true;
}

}  // namespace

void Import3dsFile() {
  ImportRun run;
  if (!LoadImportFile(run)) return;
  if (!Import3ds(run)) {
    AbandonImport(run);
    ReportImportFileRefused("3DS");
  }
}

bool Import3dsBytes(std::string_view bytes) {
  ImportRun run;
  LoadImportBytes(run, bytes);
  if (Import3ds(run)) return true;
  AbandonImport(run);
  return false;
}

// ---- Export --------------------------------------------------------------------------------

namespace {

// Names cut to `limit` characters and unique among those before them.
std::vector<std::string> CutUniqueNames(const std::vector<std::string>& source, std::size_t limit) {
  std::vector<std::string> names;
  UniqueNames taken;
  for (const std::string& name : source) {
    std::string result;
    // Make may lengthen a name to tell it from earlier ones. Each round gives it one character
    // less (with limit 10: 10, 9, 8 and so on) until the result fits.
    for (std::size_t k = 0; k <= limit; ++k) {
      result = taken.Make(name.substr(0, limit - std::min(k, limit)));
      if (result.size() <= limit) break;
    }
    taken.Add(result);
    names.push_back(result);
  }
  return names;
}

class ChunkWriter {
 public:
  std::string bytes;
  std::size_t Open(std::uint16_t id) {
    // Returns where the chunk starts; the length behind the id stays 0 until Close gets this
    // position.
    PutU16(bytes, id);
    const std::size_t at = bytes.size();
    PutU32(bytes, 0);
    return at - 2;
  }
  void Close(std::size_t start) {
    // The length covers the 6-byte header and the nested chunks, so inner chunks are closed first.
    // In Colour the inner chunk takes 6 + 3 = 9 bytes and the outer one 15. The bytes go in lowest
    // first.
    const std::uint32_t length = std::uint32_t(bytes.size() - start);
    for (int k = 0; k < 4; ++k) bytes[start + 2 + std::size_t(k)] = char((length >> (8 * k)) & 0xFF);
  }
  void Colour(std::uint16_t id, double r, double g, double b) {
    const std::size_t c = Open(id);
    const std::size_t inner = Open(0x0011);
    for (double v : {r, g, b}) bytes += char(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    Close(inner);
    Close(c);
  }
  void Percent(std::uint16_t id, double value) {
    const std::size_t c = Open(id);
    const std::size_t inner = Open(0x0031);
    PutF32(bytes, value);
    Close(inner);
    Close(c);
  }
  void String(std::uint16_t id, const std::string& text) {
    const std::size_t c = Open(id);
    bytes += text;
    bytes += '\0';
    Close(c);
  }
};

int SlotMaterialFor3ds(int object, int slot) {
  // Picks one material for the slot, from the last layer back; 0 when there is none. A plain
  // material ends the search. A map material counts only with projection 4: with its colour map on
  // it also needs texture coordinates in this slot, and without one it is kept as a fallback that
  // a later hit overrides.
  const void* block = ObjectMaterialLayers[object][std::size_t(slot)];
  if (block == nullptr) return 0;
  int fallback = 0;
  for (int k = MaterialLayerCount(block) - 1; k >= 0; --k) {
    const int m = GetMaterialLayerEntry(block, k).Material;
    if (m < 1 || m > MaterialCount) continue;
    if (MaterialRecords[std::size_t(m)].Kind == 0) return m;
    if (MaterialBitmapMapping[std::size_t(m)].Projection != 4) continue;
    if (!MaterialBitmaps[std::size_t(m)][BitmapColour].On) {
      if (fallback == 0) fallback = m;
      continue;
    }
    if ((ObjectUvFlags[object] >> slot) & 1u) return m;
  }
  return fallback;
}

void WriteFaceMaterials(ChunkWriter& w, int object, const std::vector<std::string>& materialNames) {
  const int first = ObjectFirstFacet[object];
  // Named groups go first, from the highest down, and mark the faces they write; slot 0 then takes
  // the unmarked rest. With 12 facets, 4 in group 2 and 3 others in group 1, slot 0 lists 5. A
  // group without a usable material marks nothing, so its faces fall to slot 0.
  std::vector<std::uint8_t> marked(static_cast<std::size_t>(std::max(ObjectFacetCount[object], 0)), 0);
  for (int s = ObjectRecords[object].NamedGroupCount; s >= 0; --s) {
    if (ObjectMaterialLayers[object][std::size_t(s)] == nullptr || !SlotIsFacetGroup(object, s)) continue;
    const int m = SlotMaterialFor3ds(object, s);
    if (m == 0) continue;
    std::vector<std::uint16_t> faces;
    for (int f = first; f <= ObjectLastFacet[object]; ++f) {
      const std::size_t k = std::size_t(f - first);
      if (s > 0 ? ((FacetFlags[f] >> s) & 1u) != 0 : !marked[k]) {
        faces.push_back(std::uint16_t(k));
        if (s > 0) marked[k] = 1;
      }
    }
    if (faces.empty()) continue;
    const std::size_t c = w.Open(0x4130);
    w.bytes += materialNames[std::size_t(m)];
    w.bytes += '\0';
    PutU16(w.bytes, std::uint32_t(faces.size()));
    for (std::uint16_t face : faces) PutU16(w.bytes, face);
    w.Close(c);
  }
}

void Write3dsMaterial(ChunkWriter& w, int m, const std::string& name) {
  const std::size_t c = w.Open(0xAFFF);
  const MaterialRecord& r = MaterialRecords[std::size_t(m)];
  const auto& colour = MaterialColour1[std::size_t(m)];
  w.String(0xA000, name);
  // The same colour is written as ambient and as diffuse; the import reads only the second.
  w.Colour(0xA010, colour[0], colour[1], colour[2]);
  w.Colour(0xA020, colour[0], colour[1], colour[2]);
  w.Colour(0xA030, r.SpecularColour[0], r.SpecularColour[1], r.SpecularColour[2]);
  w.Percent(0xA040, r.Shininess);
  w.Percent(0xA041, r.Reflection);
  if (r.TransparentOn) w.Percent(0xA050, r.Transparency);
  if (r.GleamOn) w.Percent(0xA080, r.Gleaming);
  if (r.Kind != 0 && MaterialBitmapMapping[std::size_t(m)].Projection == 4) {
    static const std::uint16_t MapIds[4] = {0xA200, 0xA230, 0xA33C, 0xA210};
    for (int channel = 0; channel < 4; ++channel) {
      if (!MaterialBitmaps[std::size_t(m)][std::size_t(channel)].On) continue;
      const std::size_t map = w.Open(MapIds[channel]);
      w.String(0xA300, MaterialBitmapFiles[std::size_t(m)][std::size_t(channel)]);
      w.Close(map);
    }
  }
  w.Close(c);
}

void Write3dsLight(ChunkWriter& w, int n) {
  const std::size_t c = w.Open(0x4600);
  const Coords3& centre = ObjectCentreDisplay[n];
  PutF32(w.bytes, centre[0]);
  PutF32(w.bytes, centre[2]);
  PutF32(w.bytes, centre[1]);
  const LightRecord& r = LightRecords[n];
  const std::size_t colour = w.Open(0x0011);
  for (float v : r.LightColour) w.bytes += char(std::lround(std::clamp(double(v), 0.0, 1.0) * 255));
  w.Close(colour);
  if (ObjectShownInGroup[n][std::size_t(CurrentObjectGroup)] != 1) w.Close(w.Open(0x4620));
  if (LightMode[n] == LightSpot) {
    const std::size_t spot = w.Open(0x4610);
    const Coords3& d = LightDirectionDisplay[n];
    // The format wants a target point, so one is set 100 units along the light's direction; the
    // import gets the direction back as target minus position.
    PutF32(w.bytes, centre[0] + 100 * d[0]);
    PutF32(w.bytes, centre[2] + 100 * d[2]);
    PutF32(w.bytes, centre[1] + 100 * d[1]);
    const double range = LightObjectReals[n][LightSpotRange];
    PutF32(w.bytes, (1 - r.SpotInterpolation) * range);
    PutF32(w.bytes, range);
    w.Close(spot);
  }
  w.Close(c);
}

void Write3dsMesh(ChunkWriter& w, int n, const std::vector<std::string>& materialNames, ExportVertexTable& table) {
  BuildExportVertexTable(n, true, table);
  const std::size_t mesh = w.Open(0x4100);
  const std::size_t count = table.Count();
  const std::size_t points = w.Open(0x4110);
  PutU16(w.bytes, std::uint32_t(count));
  for (std::size_t k = 0; k < count; ++k) {
    PutF32(w.bytes, table.x[k]);
    PutF32(w.bytes, table.z[k]);
    PutF32(w.bytes, table.y[k]);
  }
  w.Close(points);
  const std::size_t facets = table.corners.size() / 3;
  const std::size_t faces = w.Open(0x4120);
  PutU16(w.bytes, std::uint32_t(facets));
  for (std::size_t k = 0; k < facets; ++k) {
    // The corners go out in reverse to make up for the mirroring by the y and z swap.
    PutU16(w.bytes, std::uint32_t(table.corners[3 * k + 2]));
    PutU16(w.bytes, std::uint32_t(table.corners[3 * k + 1]));
    PutU16(w.bytes, std::uint32_t(table.corners[3 * k]));
    // Corner triple k belongs to facet k of the object, so the same number finds the edge bits.
    // This undoes the step in BuildTdsObject: edge bits 2 give flags 1 + 2 = 3.
    const std::uint8_t edges = FacetEdgeLines[ObjectFirstFacet[n] + int(k)];
    std::uint32_t flags = 0;
    if (!(edges & 4)) flags |= 1;
    if (!(edges & 2)) flags |= 4;
    if (!(edges & 1)) flags |= 2;
    PutU16(w.bytes, flags);
  }
  // Written before the face chunk is closed, because the material lists belong inside it, behind
  // the face table.
  WriteFaceMaterials(w, n, materialNames);
  const std::size_t smoothing = w.Open(0x4150);
  for (std::size_t k = 0; k < facets; ++k) PutU32(w.bytes, 1);
  w.Close(smoothing);
  w.Close(faces);
  if (ObjectUvFlags[n] != 0) {
    const std::size_t uv = w.Open(0x4140);
    PutU16(w.bytes, std::uint32_t(count));
    for (std::size_t k = 0; k < count; ++k) {
      PutF32(w.bytes, table.u[k]);
      PutF32(w.bytes, -double(table.v[k]));
    }
    w.Close(uv);
  }
  w.Close(mesh);
}

// The key-framer section: one node a mesh, each still at the place its
// points give it (no pivot, no move, no turn, scale 1). Common readers
// wait for it once a file holds more than one mesh.
void Write3dsKeyframer(ChunkWriter& w, const std::vector<std::string>& meshNames) {
  constexpr std::uint32_t Frames = 100;
  const std::size_t keyframer = w.Open(0xB000);
  const std::size_t header = w.Open(0xB00A);
  PutU16(w.bytes, 5);
  w.bytes += "MAXSCENE";
  w.bytes += '\0';
  PutU32(w.bytes, Frames);
  w.Close(header);
  const std::size_t segment = w.Open(0xB008);
  PutU32(w.bytes, 0);
  PutU32(w.bytes, Frames);
  w.Close(segment);
  const std::size_t now = w.Open(0xB009);
  PutU32(w.bytes, 0);
  w.Close(now);
  // A track of one key at frame 0 with the given values.
  const auto track = [&w](std::uint16_t id, std::initializer_list<double> values) {
    const std::size_t c = w.Open(id);
    PutU16(w.bytes, 0);  // flags
    PutU32(w.bytes, 0);
    PutU32(w.bytes, 0);
    PutU32(w.bytes, 1);  // keys
    PutU32(w.bytes, 0);  // frame
    PutU16(w.bytes, 0);  // no spline values follow
    for (double v : values) PutF32(w.bytes, v);
    w.Close(c);
  };
  for (std::size_t k = 0; k < meshNames.size(); ++k) {
    const std::size_t node = w.Open(0xB002);
    const std::size_t id = w.Open(0xB030);
    PutU16(w.bytes, std::uint32_t(k));
    w.Close(id);
    const std::size_t nodeHeader = w.Open(0xB010);
    // Must match the name in the mesh's object chunk, which links node and mesh; that is why
    // meshNames holds the cut names.
    w.bytes += meshNames[k];
    w.bytes += '\0';
    PutU16(w.bytes, 0);
    PutU16(w.bytes, 0);
    PutU16(w.bytes, 0xFFFF);  // no parent
    w.Close(nodeHeader);
    const std::size_t pivot = w.Open(0xB013);
    for (int c = 0; c < 3; ++c) PutF32(w.bytes, 0);
    w.Close(pivot);
    track(0xB020, {0, 0, 0});
    track(0xB021, {0, 0, 0, 1});
    track(0xB022, {1, 1, 1});
    w.Close(node);
  }
  w.Close(keyframer);
}

}  // namespace

std::string Build3dsFile(int mode) {
  std::vector<std::string> source;
  for (int m = 1; m <= MaterialCount; ++m) source.push_back(MaterialName[std::size_t(m)]);
  std::vector<std::string> materialNames = CutUniqueNames(source, 15);
  // A blank at index 0 lets material numbers, which start at 1, index the list directly. Object
  // names below work the same way and include objects that are not written, so that the numbers
  // keep matching.
  materialNames.insert(materialNames.begin(), "");
  source.clear();
  for (int n = 1; n <= ObjectCount; ++n) source.push_back(ObjectName[n]);
  std::vector<std::string> objectNames = CutUniqueNames(source, 10);
  objectNames.insert(objectNames.begin(), "");

  ChunkWriter w;
  const std::size_t main = w.Open(0x4D4D);
  const std::size_t version = w.Open(0x0002);
  PutU32(w.bytes, 3);
  w.Close(version);
  const std::size_t editor = w.Open(0x3D3D);
  std::array<double, 3> ambient{};
  for (int n = 1; n <= ObjectCount; ++n)
    if (ObjectKind[n] == KindLight && LightMode[n] == LightAmbient) {
      for (int c = 0; c < 3; ++c) ambient[std::size_t(c)] = LightRecords[n].LightColour[std::size_t(c)];
      break;
    }
  w.Colour(0x2100, ambient[0], ambient[1], ambient[2]);
  for (int m = 1; m <= MaterialCount; ++m) Write3dsMaterial(w, m, materialNames[std::size_t(m)]);
  ExportVertexTable table;
  std::string leftOut;
  std::vector<std::string> meshNames;
  for (int n = 1; n <= ObjectCount; ++n) {
    if (ObjectKind[n] >= KindCamera) continue;
    if (mode == 2 && ObjectShownInGroup[n][std::size_t(CurrentObjectGroup)] != 1) continue;
    // Ambient light went out above as a colour, and parallel light gets no chunk.
    if (ObjectKind[n] == KindLight && (LightMode[n] == LightAmbient || LightMode[n] == LightParallel)) continue;
    // Counts and corner numbers are 16 bits wide. A larger mesh is left out whole and its name
    // gathered for the alert at the end.
    if (ObjectKind[n] != KindLight && (ObjectPointCount[n] > 65535 || ObjectFacetCount[n] > 65535)) {
      leftOut += (leftOut.empty() ? "" : ", ") + ObjectName[n];
      continue;
    }
    const std::size_t object = w.Open(0x4000);
    w.bytes += objectNames[std::size_t(n)];
    w.bytes += '\0';
    if (ObjectKind[n] == KindLight) {
      Write3dsLight(w, n);
    } else {
      Write3dsMesh(w, n, materialNames, table);
      meshNames.push_back(objectNames[std::size_t(n)]);
    }
    w.Close(object);
  }
  w.Close(editor);
  Write3dsKeyframer(w, meshNames);
  w.Close(main);
  if (!leftOut.empty()) {
    LoadLanguageSection(342, 1, 1);
    QueueAlert(LanguageTexts[1] + leftOut);
  }
  return std::move(w.bytes);
}

void Export3dsFile(int mode) {
  ExchangeWriter out;
  if (!out.Open(CurrentFilePath)) return;
  const std::string bytes = Build3dsFile(mode);
  // The file goes out as one block, leaving more than 100 bytes of room.
  if (out.Charge(std::int64_t(bytes.size()) + 100)) out.UnchargedBytes(bytes.data(), bytes.size());
  out.Finish();
}

}  // namespace hv
